// The real sale screen hands every widget and routine to the units that work
// through it: an empty pointer or hook would make a handler silently do nothing.
#include "PrincipalSupport.h"

#include "sale/UClienteStatus.h"
#include "sale/UEntrega.h"
#include "sale/UFinalizacao.h"
#include "sale/UItemEdicao.h"
#include "sale/UPagamento.h"
#include "sale/UVendaCliente.h"
#include "sale/UVendaTotais.h"
#include "sale/UVendedor.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/TabelaModelo.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QLayout>
#include <QLineEdit>
#include <QStackedWidget>
#include <gtest/gtest.h>

namespace {

// Names of the members left empty, less those a struct documents as optional.
class Vazios {
public:
    explicit Vazios(QStringList opcionais = {}) : opcionais_(std::move(opcionais)) {}
    template <class T>
    void operator()(const char* nome, const T& membro)
    {
        if (!opcionais_.contains(QLatin1String(nome)) && !cheio(membro)) r << QLatin1String(nome);
    }
    QStringList r;

private:
    template <class T>
    static bool cheio(const T& m)
    {
        if constexpr (requires { m.size(); m[0]; }) {
            for (const auto& x : m)
                if (!x) return false;
            return true;
        } else {
            return bool(m);
        }
    }
    QStringList opcionais_;
};
#define M(v, s, m) v(#m, s.m)

QStringList TotaisVazios(const TotaisTela& t, const QString& prefixo)
{
    Vazios v;
    M(v, t, cxCurrencyEdit2), M(v, t, cxSpinEdit2), M(v, t, cxImageComboBox2), M(v, t, cxVerticalGrid1);
    M(v, t, cxVerticalGrid2), M(v, t, cxVerticalGrid4), M(v, t, cxVerticalGrid5), M(v, t, Label3), M(v, t, Label4);
    M(v, t, dxLayoutControl6Item5);
    QStringList r;
    for (const QString& s : v.r) r << prefixo + s;
    return r;
}

QStringList LimiteVazios(const LimiteTela& t)
{
    Vazios v;
    M(v, t, item10), M(v, t, icone10), M(v, t, Label10), M(v, t, icone11), M(v, t, Label11);
    return v.r;
}

// The screen as the program creates it, before the first turn of its event loop.
TFPrincipal& TelaNova(TelaVenda& t)
{
    FPrincipal = nullptr;
    t.tela = std::make_unique<TFPrincipal>();
    FPrincipal = t.tela.get();
    return t.f();
}

} // namespace

TEST(TelaReal, EveryStructTheScreenFillsHasItsWidgetsAndRoutines)
{
    TelaVenda t;
    TFPrincipal& f = t.f();

    {
        SCOPED_TRACE("ItensTela");
        ASSERT_TRUE(f.itensTela);
        const ItensTela& s = *f.itensTela;
        Vazios v({"Focar", "Totalizar"});   // empty, they do the plain thing (FocoDefinir, the totals request)
        M(v, s, Edit1), M(v, s, Label1), M(v, s, Edit2), M(v, s, Edit3), M(v, s, Edit4), M(v, s, Edit5), M(v, s, Edit6);
        M(v, s, cxImageComboBox1), M(v, s, ComboBox2), M(v, s, cxComboBox1), M(v, s, cxComboBox2);
        M(v, s, dxLayoutCVendedor), M(v, s, cxCurrencyEdit1), M(v, s, cxTextEdit2), M(v, s, cxDateEdit3);
        M(v, s, cxMemo2), M(v, s, cxMemo3), M(v, s, cxGrid2TableView1), M(v, s, cxGrid2), M(v, s, Label5);
        M(v, s, Label6), M(v, s, Label7), M(v, s, Label24), M(v, s, BBVisuEstoque), M(v, s, BBExcluirProdConsg);
        M(v, s, dxLayoutCQtd), M(v, s, dxLayoutQtd), M(v, s, Label1Cor), M(v, s, Label1Descricao), M(v, s, cxCBLoja), M(v, s, dxLayoutControl1Item5);
        M(v, s, cxPageControl1), M(v, s, cxTabSheet2), M(v, s, dxLayoutTamanho), M(v, s, dxLayoutTamanhoN);
        M(v, s, cxCTam), M(v, s, cxVerticalGrid3);
        M(v, s, Focar), M(v, s, ConexaoVerificar), M(v, s, Totalizar), M(v, s, OperacaoEscolher);
        M(v, s, VendaCancelar), M(v, s, TipoSaidaCarregar), M(v, s, VendaAbertaMarcar), M(v, s, PagamentoReiniciar);
        M(v, s, ClienteAnexar), M(v, s, VendedorIndicadorMostrar), M(v, s, IndicadorMostrar);
        M(v, s, QuantidadeDialogo), M(v, s, DevolucaoLiberar), M(v, s, Avancar);
        const QStringList vazios = v.r + TotaisVazios(s.totais, "totais.");
        EXPECT_TRUE(vazios.isEmpty()) << vazios.join(", ").toStdString();
    }
    {
        SCOPED_TRACE("TotaisTela");
        const QStringList vazios = TotaisVazios(TotaisTelaMontar(f), QString());
        EXPECT_TRUE(vazios.isEmpty()) << vazios.join(", ").toStdString();
    }
    {
        SCOPED_TRACE("ClienteTela and LimiteTela");
        auto* cliente = f.findChild<TClienteVenda*>();
        ASSERT_TRUE(cliente);
        const ClienteTela& s = cliente->tela();
        Vazios v;
        M(v, s, ComboBox2), M(v, s, legenda), M(v, s, cxCurrencyEdit1), M(v, s, DBGrid7), M(v, s, lista);
        M(v, s, cxMemo1), M(v, s, infoItem), M(v, s, infoLegenda), M(v, s, Memo1), M(v, s, Panel1), M(v, s, Memo2);
        M(v, s, Panel3), M(v, s, cxImageComboBox2), M(v, s, Label4), M(v, s, Label4Icone), M(v, s, cxTextEdit2);
        M(v, s, cxTextEdit1), M(v, s, Image12), M(v, s, Edit1), M(v, s, Timer4), M(v, s, TimerListClient);
        M(v, s, TCorMensagem);
        M(v, s, ConexaoVerificar), M(v, s, VendaSomarProduto), M(v, s, ControleSeguinte), M(v, s, ResumoCliente);
        M(v, s, ResumoCredito), M(v, s, ResumosLimpar), M(v, s, VendaValorTotal), M(v, s, VendaParcelasAnalise);
        M(v, s, EnderecosCarregar), M(v, s, EnderecoVendaMostrar), M(v, s, EntregaLimpar), M(v, s, EntregaDadosAbrir);
        M(v, s, VendaAberturaAcertar);
        const QStringList vazios = v.r + LimiteVazios(s.limite);
        EXPECT_TRUE(vazios.isEmpty()) << vazios.join(", ").toStdString();
    }
    {
        SCOPED_TRACE("EntregaTela");
        auto* entrega = f.findChild<TEntregaVenda*>();
        ASSERT_TRUE(entrega);
        const EntregaTela& s = entrega->tela();
        Vazios v;
        M(v, s, cxTextEdit1), M(v, s, ComboBox2), M(v, s, Timer4), M(v, s, ResumoCliente);
        EXPECT_TRUE(v.r.isEmpty()) << v.r.join(", ").toStdString();
    }
    {
        SCOPED_TRACE("PagamentoTela");
        ASSERT_TRUE(PaginaPagamento);
        const PagamentoTela& s = PaginaPagamento->tela();
        Vazios v;
        M(v, s, cxComboBox3), M(v, s, cxComboBox4), M(v, s, cxCurrencyEdit3), M(v, s, cxButtonEdit1);
        M(v, s, cxGrid1TableView2), M(v, s, cxGrid1);
        EXPECT_TRUE(v.r.isEmpty()) << v.r.join(", ").toStdString();
    }
    {
        SCOPED_TRACE("VendedorTela");
        const VendedorTela s = VendedorTelaMontar(f);
        Vazios v;
        M(v, s, cxComboBox1), M(v, s, ConexaoVerificar), M(v, s, VendaSomarProduto), M(v, s, UsuarioMostrar);
        EXPECT_TRUE(v.r.isEmpty()) << v.r.join(", ").toStdString();
    }
    {
        SCOPED_TRACE("TelaFinalizacao");
        const TelaFinalizacao s = f.FinalizacaoTela();
        Vazios v({"LiberacaoSolicitar", "LoginMostrar"});   // empty, they open the real dialogs
        M(v, s, pai), M(v, s, ConexaoVerificar), M(v, s, Focar), M(v, s, PaginaMostrar), M(v, s, VendedorResolver);
        M(v, s, IndicadorResolver), M(v, s, VendedorNomeMostrar), M(v, s, EntregaDadosAbrir), M(v, s, ClienteLimpar);
        M(v, s, ValorPagamentoMostrar), M(v, s, PagamentoRefazer), M(v, s, PagamentoAVista), M(v, s, PagamentoGravar);
        M(v, s, CondicaoDefinir), M(v, s, ClienteCondicaoMostrar), M(v, s, CondicaoBotaoMostrar), M(v, s, OpcoesIniLer), M(v, s, ItemPosicionar);
        M(v, s, DevolucaoPosicionar), M(v, s, Timer6Parar), M(v, s, Timer6Iniciar), M(v, s, TimerAterarParar), M(v, s, TimerAterarIniciar);
        M(v, s, VendaVerificar), M(v, s, LiberacaoSolicitar), M(v, s, VendaTelaLimpar), M(v, s, gravarcodigovenda);
        M(v, s, LoginMostrar), M(v, s, ParcelasAtuais), M(v, s, ItensAtuais), M(v, s, TotaisAtualizar), M(v, s, ParcelasRecarregar);
        EXPECT_TRUE(v.r.isEmpty()) << v.r.join(", ").toStdString();
    }
    // VendaEstadoTela holds the screen's state only: no widget and no routine to hand over.
}

TEST(TelaReal, TheWindowComesUpEmptyAndTheStartUpBuildsTheScreen)
{
    TelaVenda t;
    TFPrincipal& f = TelaNova(t);
    EXPECT_FALSE(f.telaCompleta());
    EXPECT_EQ(f.cxPageControl2, nullptr);
    EXPECT_EQ(f.cxTabSheet3, nullptr);
    EXPECT_EQ(f.itensTela, nullptr);
    EXPECT_EQ(f.findChild<QLineEdit*>(), nullptr);
    EXPECT_EQ(f.findChild<TClienteVenda*>(), nullptr);

    t.iniciar();   // the start-up, which the first turn of the event loop runs
    EXPECT_TRUE(f.telaCompleta());
    ASSERT_TRUE(f.cxPageControl2);
    ASSERT_EQ(f.cxPageControl2->count(), 3);
    EXPECT_EQ(f.cxPageControl2->widget(0), f.cxTabSheet3);
    EXPECT_EQ(f.cxPageControl2->widget(1), f.cxTabSheet4);
    EXPECT_EQ(f.cxPageControl2->widget(2), f.cxTabSheet5);
    EXPECT_EQ(f.cxPageControl2->currentWidget(), f.cxTabSheet3);
    EXPECT_TRUE(f.itensTela);
    EXPECT_TRUE(f.findChild<TClienteVenda*>());
    EXPECT_EQ(f.findChild<QLineEdit*>("cxButtonEdit1"), f.cxButtonEdit1);

    // Built once: a second start-up adds no pages.
    f.TelaCompletar();
    EXPECT_EQ(f.cxPageControl2->count(), 3);
}

// The login comes up over the items page alone; the payment and verification
// pages and the handlers come once it is answered, with what the start-up read
// before them, and the sale goes through them with the keys.
TEST(TelaReal, ThePaymentAndVerificationPagesAreBuiltOnceTheLoginIsAnswered)
{
    TelaVenda t;
    TFPrincipal& f = TelaNova(t);
    t.ini("[Conf]\nCalculoJur=1\n");
    bool soItens = false, ganchos = false;
    t.operador.onModal("TFLogin", [&](QDialog&) {
        soItens = f.cxTabSheet3 && f.cxPageControl2->count() == 1 && !f.cxTabSheet4 && !f.cxTabSheet5
            && !f.findChild<QWidget*>("cxTabSheet4") && !f.findChild<QWidget*>("cxTabSheet5") && !f.itensTela
            && f.cxPageControl1->count() == 1 && !f.cxTabSheet2 && !f.findChild<QWidget*>("DBGrid1")
            && !f.findChild<QWidget*>("cxCTam01");
        // The screen's timers run from its creation: what they call is there while the login is up.
        ganchos = f.PaineisColorir && f.EntregasContar;
        Sessao.UsuarioCodigo = 3;
        Sessao.UsuarioNome = "JOSE";
        Sessao.UsuarioModulo = 1;
        Sessao.LoginEfetuado = true;
        return 1;
    });
    t.db.on("SELECT TIPSAIDNOME,GERVEND").row({"TIPSAIDNOME", "GERVEND", "TRANSFOFIC", "ESTOQUE", "CUSTO", "QVIAS", "PAGAMENT",
                                               "VENDDIRET", "VENDEDOR", "DATPROG"},
                                              {"VENDA", "S", "N", "S", "N", 1, "S", "N", "N", "N"});
    t.db.proc(QString::fromUtf8("VENDA_CONFIGURACÃO")).outputs({{"N04", "N"}});
    f.FormShow();
    EXPECT_TRUE(soItens);
    EXPECT_TRUE(ganchos);
    ASSERT_EQ(f.cxPageControl2->count(), 3);
    EXPECT_EQ(f.findChild<QWidget*>("cxTabSheet4"), f.cxTabSheet4);
    EXPECT_EQ(f.findChild<QWidget*>("cxTabSheet5"), f.cxTabSheet5);
    EXPECT_EQ(f.cxPageControl2->currentWidget(), f.cxTabSheet3);
    ASSERT_EQ(f.cxPageControl1->count(), 2);
    EXPECT_EQ(f.cxPageControl1->widget(1), f.cxTabSheet2);
    EXPECT_EQ(f.findChild<QWidget*>("DBGrid1"), f.DBGrid1);
    // The sizes in their group, in order, hidden until a product with sizes.
    for (int n : {0, 12}) {
        EXPECT_EQ(f.dxLayoutTamanho->layout()->indexOf(f.dxLayoutTamanhoN[size_t(n)]), n);
        EXPECT_TRUE(f.dxLayoutTamanhoN[size_t(n)]->isHidden());
    }
    EXPECT_EQ(f.findChild<QLineEdit*>("cxCTam13"), f.cxCTam[12]);
    EXPECT_EQ(f.cxVerticalGrid1->valor("cxVerticalGrid1EditorRow1").toString(), "VENDA");
    // The workstation's option, read while the page did not exist yet.
    EXPECT_FALSE(f.SBCalcParcel->isHidden());
    EXPECT_EQ(f.cxVerticalGrid4->valor("cxVerticalGrid4EditorRow1").toString(), "VENDA");

    f.ParametrosEmpresaCarregar();
    t.vendaResponder();
    t.clienteEscolher("10", "ANA");
    f.cxTextEdit2->setText("Maria");
    t.produtoDigitar("789");
    EXPECT_EQ(t.vendaConcluir().toStdString(), "");
}

// A start-up stopped by the server before the login leaves the items page,
// closed; the operator's first key on it builds the rest, and its action is
// refused with what failed.
TEST(TelaReal, AStartUpStoppedBeforeTheLoginBuildsThePagesAtTheFirstKey)
{
    TelaVenda t;
    TFPrincipal& f = TelaNova(t);
    t.loginResponder(3, "JOSE");
    t.db.on("SELECT MIN(EMPCODIGO)").error("Servidor fora do ar");
    EXPECT_FALSE(ui::Protegido([&] { f.FormShow(); }));
    ASSERT_EQ(t.operador.messages().size(), 1u);
    EXPECT_TRUE(t.operador.last().contains("Servidor fora do ar"));
    ASSERT_TRUE(f.cxPageControl2);
    EXPECT_EQ(f.cxPageControl2->count(), 1);
    EXPECT_FALSE(f.findChild<QWidget*>("cxTabSheet4"));

    QKeyEvent e(QEvent::KeyPress, Qt::Key_D, Qt::AltModifier);   // Alt+D: the return operation
    QApplication::sendEvent(f.Edit1, &e);
    ASSERT_EQ(f.cxPageControl2->count(), 3);
    EXPECT_EQ(f.findChild<QWidget*>("cxTabSheet4"), f.cxTabSheet4);
    EXPECT_EQ(t.operador.last(), QString::fromUtf8("O início do balcão não foi concluído: Servidor fora do ar\rTecle F5 para tentar de novo."));
    EXPECT_NE(f.cxImageComboBox1->currentData().toString(), "D");
    EXPECT_FALSE(f.cxPageControl2->isEnabled());
}

TEST(TelaReal, AScreenClosedBeforeItsFirstTurnLeavesCleanly)
{
    TelaVenda t;
    FPrincipal = nullptr;
    t.tela = std::make_unique<TFPrincipal>();
    t.tela->show();
    const size_t antes = t.db.calls().size();
    t.tela.reset();   // the start-up queued by the show must not run on a screen that is gone
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(t.db.calls().size(), antes);
}

// The program's opening: the login comes up before the screen, alone; the
// screen appears once it is answered, already started, with the focus on the
// customer's code, and its showing runs no second start-up.
TEST(TelaReal, TheProgramsOpeningShowsTheLoginAloneAndTheScreenOnceItIsAnswered)
{
    TelaVenda t;
    TFPrincipal& f = TelaNova(t);
    bool telaVisivel = true, sairAoFechar = true;
    t.operador.onModal("TFLogin", [&](QDialog&) {
        telaVisivel = f.isVisible();
        sairAoFechar = QApplication::quitOnLastWindowClosed();
        Sessao.UsuarioCodigo = 3;
        Sessao.UsuarioNome = "JOSE";
        Sessao.LoginEfetuado = true;
        return 1;
    });
    t.db.proc(QString::fromUtf8("VENDA_CONFIGURACÃO")).outputs({{"N04", "N"}});
    const bool sair = QApplication::quitOnLastWindowClosed();
    f.Abrir();
    EXPECT_FALSE(f.isVisible());   // nothing before the event loop's first turn
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.isVisible(); }, 5000));
    EXPECT_FALSE(telaVisivel);
    EXPECT_FALSE(sairAoFechar);   // a message of the start-up, the only window, must not end the program
    EXPECT_EQ(QApplication::quitOnLastWindowClosed(), sair);
    EXPECT_TRUE(Venda.TelaIniciada);
    EXPECT_TRUE(f.telaCompleta());
    EXPECT_EQ(f.Label2->text(), "JOSE");
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    EXPECT_EQ(QApplication::focusWidget(), f.cxCurrencyEdit1);
    Esperar(50);
    EXPECT_EQ(t.db.callsTo(QString::fromUtf8("VENDA_CONFIGURACÃO")).size(), 1u);
    EXPECT_EQ(t.db.callsWith("SELECT MIN(EMPCODIGO)").size(), 1u);
    EXPECT_EQ(t.operador.dialogs(), std::vector<QString>{"TFLogin"});
}

// A start-up the server stops before the login says so, then shows the screen,
// which works from the operator's first key; a login that ends the program
// shows nothing.
TEST(TelaReal, TheProgramsOpeningAfterAStoppedStartUpOrARefusedLogin)
{
    {
        TelaVenda t;
        TFPrincipal& f = TelaNova(t);
        t.loginResponder(3, "JOSE");
        t.db.on("SELECT MIN(EMPCODIGO)").error("Servidor fora do ar");
        f.Abrir();
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.isVisible(); }, 5000));
        ASSERT_EQ(t.operador.messages().size(), 1u);
        EXPECT_TRUE(t.operador.last().contains("Servidor fora do ar"));
        EXPECT_TRUE(t.operador.dialogs().empty());
        ASSERT_TRUE(f.cxPageControl2);
        EXPECT_EQ(f.cxPageControl2->currentWidget(), f.cxTabSheet3);
        QKeyEvent e(QEvent::KeyPress, Qt::Key_D, Qt::AltModifier);
        QApplication::sendEvent(f.Edit1, &e);
        EXPECT_EQ(f.cxPageControl2->count(), 3);
    }
    {
        TelaVenda t;
        TFPrincipal& f = TelaNova(t);
        int encerramentos = 0;
        ProgramaEncerrarDefinir([&] { ++encerramentos; });
        t.operador.onModal("TFLogin", [](QDialog&) {
            ProgramaEncerrar();
            return 0;
        });
        f.Abrir();
        ASSERT_TRUE(QTest::qWaitFor([&] { return encerramentos > 0; }, 5000));
        Esperar(50);
        EXPECT_FALSE(f.isVisible());
        EXPECT_TRUE(t.operador.messages().empty());
        ProgramaEncerrarDefinir({});
    }
}
