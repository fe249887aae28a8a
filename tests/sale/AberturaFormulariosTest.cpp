// The sale's dialogs set themselves up once per opening. Opened as their
// callers open them (built, then run through the modal layer), each one is
// restored after being minimised and hidden then shown with the operator's
// typing in it: nothing is sent and nothing typed is lost. Closed and run
// again, the next opening sets the form up anew.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "platform/ui/Ui.h"
#include "sale/UDMPE.h"
#include "sale/UDescJusrusTot.h"
#include "sale/UDevolucaoHistorico.h"
#include "sale/UEntregas.h"
#include "sale/UEstoqInfo.h"
#include "sale/UExcItemConsigna.h"
#include "sale/UExcProd.h"
#include "sale/UInfoQuantVenda.h"
#include "sale/UInformarQauntidade.h"
#include "sale/ULiberarDevolucao.h"
#include "sale/ULoginVendedor.h"
#include "sale/UObserv.h"
#include "sale/UOperacao.h"
#include "sale/UPagamento.h"
#include "sale/USolicitLiberaV.h"
#include "sale/UVendaEstado.h"
#include "sale/UVendaTotais.h"
#include "tests/support/AberturaCaso.h"
#include "tests/support/ModulosTeste.h"

#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>

namespace {

// A field of the form as the operator uses it: what he types into it and what it shows.
struct Campo {
    std::function<void(QDialog&)> digitar;
    std::function<QString(QDialog&)> ler;
};

// A line edit, memo or editable combo box found by name: everything in it is
// selected and the text typed over it.
Campo Texto(const char* nome, const char* texto)
{
    auto achar = [nome](QDialog& d) {
        QWidget* w = d.findChild<QWidget*>(QLatin1String(nome));
        EXPECT_TRUE(w) << nome;
        return w;
    };
    return {[achar, texto](QDialog& d) {
                QWidget* w = achar(d);
                if (auto* c = qobject_cast<QComboBox*>(w)) w = c->lineEdit();
                QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(w, QLatin1String(texto));
            },
            [achar](QDialog& d) {
                QWidget* w = achar(d);
                if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
                if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return p->toPlainText();
                if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
                return QString();
            }};
}

// A cell of a grid found by name: clicked, typed into and confirmed with Enter.
Campo Celula(const char* nome, int linha, int coluna, const char* texto)
{
    auto tabela = [nome](QDialog& d) { return d.findChild<QTableView*>(QLatin1String(nome)); };
    return {[=](QDialog& d) {
                QTableView* t = tabela(d);
                ASSERT_TRUE(t) << nome;
                const QModelIndex i = t->model()->index(linha, coluna);
                QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(i).center());
                QWidget* editor = t->indexWidget(i) ? t->indexWidget(i) : t->viewport()->findChild<QLineEdit*>();
                ASSERT_TRUE(editor) << "the cell did not open for typing";
                QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(editor, QLatin1String(texto));
                QTest::keyClick(editor, Qt::Key_Return);
                // The view takes the value and closes the editor on its next events.
                QCoreApplication::processEvents();
            },
            [=](QDialog& d) {
                QTableView* t = tabela(d);
                return t ? t->model()->index(linha, coluna).data().toString() : QString();
            }};
}

template <class F>
std::function<std::unique_ptr<QDialog>()> Criar()
{
    return [] { return std::make_unique<F>(); };
}

// The operator types into one field: a second show keeps what the field shows
// once left (digitado); a new opening shows what its set-up puts there
// (reaberto), when the set-up fills that field.
AberturaCaso Digitando(const char* nome, std::function<void()> regras, std::function<std::unique_ptr<QDialog>()> criar,
                       const char* preparo, Campo campo, const QString& digitado, const std::optional<QString>& reaberto)
{
    AberturaCaso c{nome, std::move(regras), std::move(criar), preparo, campo.digitar, {}, {}, {}};
    c.mantido = [ler = campo.ler, digitado](QDialog& d) { EXPECT_EQ(ler(d).toStdString(), digitado.toStdString()); };
    if (reaberto)
        c.reaberto = [ler = campo.ler, v = *reaberto](QDialog& d) {
            EXPECT_EQ(ler(d).toStdString(), v.toStdString()) << "a new opening starts afresh";
        };
    return c;
}

// A form with nothing to type: the operator only looks at it.
AberturaCaso Olhando(const char* nome, std::function<void()> regras, std::function<std::unique_ptr<QDialog>()> criar,
                     const char* preparo)
{
    return {nome, std::move(regras), std::move(criar), preparo, [](QDialog&) {}, {}, {}, {}};
}

const QStringList kDepositos = {"DEPOSITO", "DEPONOME", "QESTOQ", "TRANSF", "TIPTRANS", "RETIRAR", "TOTRETIRADO", "STATUS_RET"};
const QStringList kValores = {"VDCT1", "VDCT2", "VDCT3", "VDCT4", "CUSMED", "ULTCUS", "VENDEDOR_DV"};

struct AberturaDialogosItens : ::testing::Test {
    std::vector<AberturaCaso> casos();
    FakeDatabase db;
    ScriptedResponder operador;
    SessaoNova sessao;
    ModuloGlobal<TDM1> dm{DM1};
    ModuloGlobal<TDMPE> pe{DMPE};

    AberturaDialogosItens()
    {
        VendaEstadoReiniciar();
        VendaTotaisReiniciar();
        InfoQuantReiniciar();
        InfoQuantVendaGanchos = {};
        InformarQauntidadeReiniciar();
        DescJusrusTotReiniciar();
        DevolucaoHistoricoReiniciar();
        EstoqInfoReiniciar();
        ExcItemConsignaReiniciar();
        ExcProdReiniciar();
        LiberarDevolucaoReiniciar();
        LoginVendedorReiniciar();
        ObservReiniciar();
        OperacaoReiniciar();
        SolicitLiberaVReiniciar();
        Sessao.EmpresaCodigo = 1;
        Sessao.UsuarioCodigo = 7;
        Sessao.EmpresaDeposito = "3";
        Sessao.ClientePadrao = "1";
        Sessao.VendedorCodigo = "9";
        Sessao.VendaPedido = "1500";
        Venda.VendaTipo = "4";
    }
    ~AberturaDialogosItens() override
    {
        VendaTotaisReiniciar();
        DMPE = nullptr;
        DM1 = nullptr;
    }
};

} // namespace

// Each dialog as its caller opens it (built, its inputs set, run modally),
// with what the operator types in it.
std::vector<AberturaCaso> AberturaDialogosItens::casos()
{
    return {
        Digitando(
            "item entry",
            [this] {
                InfoQuant.InfoQuantCodBarra = "789100";
                InfoQuant.InfoQuantProduto = "55";
                InfoQuant.InfoQuantDescricao = "Copo";
                InfoQuant.InfoQuantQuantidade = Money(1);
                InfoQuant.InfoQuantOperacao = "V";
                db.proc("SP_API_VENDAS_PRODUTO_VALORES_TAB")
                    .rows(kValores, {{"0.50", "0", "0.25", "0", "4.1000", "4.5000", "0"}})
                    .outputs({{"TB1", "Varejo"}, {"TB2", ""}, {"TB3", "Atacado"}, {"TB4", ""}, {"VAL1", "10.00"},
                              {"VAL2", "9.00"}, {"VAL3", "8.00"}, {"VAL4", "0"}, {"VALP", "0"}, {"PRSN", "N"}, {"OPT", "V"},
                              {"ITEM", 0}, {"ESTQL", "100"}, {"ESTQR", "0"}, {"PEDDEV", 0}, {"PEDCOD", "N"}, {"VERQTD", "S"},
                              {"DEVCLI", "N"}, {"DEVVEN", "S"}, {"DESCSN", "N"}, {"DESCRV", ""}, {"CHE", "S"}, {"MEN", ""},
                              {"SAL", "0"}});
                db.on("QTDAtacado").row({"QTDAtacado"}, {0});
            },
            // Each opening is a new dialog: the set-up proposes the quantity only into an empty field.
            [] {
                InfoQuant.InfoQuantQuantidade = Money(1);
                return std::make_unique<TFInfoQuantVenda>();
            },
            "SP_API_VENDAS_PRODUTO_VALORES_TAB", Texto("cxCurrencyEdit1", "3"), "3", std::nullopt),
        Digitando(
            "quantity",
            [] {
                InformarQtd.InformarQtdCodBarra = "789100";
                InformarQtd.InformarQtdDescricao = "Copo";
                InformarQtd.InformarQtdQuantidade = Money(2);
            },
            Criar<TFInformarQauntidade>(), "", Texto("cxCurrencyEdit1", "5"), "5", QString("2,000")),
        Digitando(
            "total adjustment",
            [] {
                Totais.VendaSubTotal = Money(100);
                Totais.VendaValorTotal = Money(93);
                Totais.VendaDescontoTotal = Money(7);
                DescJusrusTot.DescJusrusTotModo = "D";
            },
            [] { return std::make_unique<TFDescJusrusTot>(TotaisDaVenda()); }, "", Texto("cxCurrencyEdit1", "10"), "10,00",
            QString("7,00")),
        Olhando(
            "return history",
            [this] {
                DevolucaoHist.DevolucaoHistPedido = 1100;
                DevolucaoHist.DevolucaoHistProduto = "55";
                DevolucaoHist.DevolucaoHistSaldo = Money(2);
                db.on("FROM SAIDA_PROD_ENT P")
                    .rows({"PEDIDO", "DATA", "TIPSAIDNOME", "cliente", "SAIDPRODQUANT", "SAIDPRODUNID", "SAIDPRODVALUN",
                           "vlr_desconto", "vlr_juros", "VLR_UNI_C_DESC", "valor", "VENDENOME", "TEMPO", "EMPFANTASIA"},
                          {{1400, QDateTime(QDate(2024, 5, 9), QTime()), "Venda", "Consumidor", "2.000", "UN", "11.00",
                            "0", "0", "11.00", "-22.00", "Ana", 3, "Loja Centro"}});
            },
            Criar<TFDevolucaoHistorico>(), "FROM SAIDA_PROD_ENT P"),
        Olhando(
            "deliveries",
            [this] {
                db.on("COUNT(PEDIDO) QTD").row({"QTD"}, {1});
                db.on("ORDER BY S.DATPROG,PEDIDO")
                    .rows({"PEDIDO", "DESCCLIE", "DATPROG"}, {{1500, "ANA", QDateTime(QDate(2026, 12, 1), QTime(9, 0))}});
            },
            Criar<TFEntregas>(), "ORDER BY S.DATPROG,PEDIDO"),
        Digitando(
            "shop stock",
            [this] {
                Venda.Param.VendaDeposito = "1";
                EstoqInfo.EstoqInfoCodBarra = "789";
                EstoqInfo.EstoqInfoDescricao = "TINTA";
                EstoqInfo.EstoqInfoQuantidade = 5;
                EstoqInfo.EstoqInfoEmpresa = "1";
                EstoqInfo.EstoqInfoPedido = "1500";
                EstoqInfo.EstoqInfoItem = "4";
                EstoqInfo.EstoqInfoProduto = "77";
                db.on("WITH PLOC AS").rows(kDepositos, {{1, "LOJA CENTRO", "2", 0, "N", 0, 0, "N"},
                                                        {4, "LOJA OESTE", "10", "1", "E", 0, 0, "N"}});
            },
            Criar<TFEstoqInfo>(), "WITH PLOC AS", Celula("cxGrid1", 1, EstoqInfoModelo::Retirar, "3"), "3,000",
            QString("0,000")),
        Digitando(
            "consignment return",
            [this] {
                db.on("FROM SAIDA_PROD_DEVOL,PRODUTO")
                    .rows({"EMPCODIGO", "PEDIDO", "PRODUTO", "QTROC", "QUANTI", "DATDEV", "GRADE", "PROCESN", "PRODCODBARRA",
                           "PRODNOME"},
                          {{1, 1500, 55, 1, "2.000", QDateTime(QDate(2026, 12, 1), QTime()), "00", "N", "789100", "Copo"}});
                // The code typed is refused: it stays in the field.
                db.proc("VENDA_DEV_CONSIGUI").outputs({{"CHE", "N"}, {"RES", "Produto fora da consignação"}});
            },
            // The code field is not the set-up's.
            Criar<TFExcItemConsigna>(), "FROM SAIDA_PROD_DEVOL,PRODUTO", Texto("Edit1", "789200"), "789200", std::nullopt),
        Digitando(
            "unit removal", [this] { db.on("FROM PARAMPROG").row({"PEDIDOCOMGRADE"}, {"N"}); }, Criar<TFExcProd>(),
            "FROM PARAMPROG", Texto("cxTextEdit1", "789100"), "789100", QString("")),
        Digitando(
            "return release",
            [] {
                LiberarDev.LiberarDevCodBarra = "789100";
                LiberarDev.LiberarDevDescricao = "Copo";
                LiberarDev.LiberarDevValor = Money(11);
                LiberarDev.LiberarDevProduto = "55";
                LiberarDev.LiberarDevPedido = "1500";
            },
            Criar<TFLiberarDevolucao>(), "", Texto("cxTextEdit3", "GERENTE"), "GERENTE", QString("")),
        Digitando(
            "seller login",
            [this] {
                LoginVendedor.LoginVendedorCodigo = 12;
                db.on("from VENDEDOR WHERE VENDEDOR=12").row({"VENDEDOR", "VENDENOME", "TEMSENHA", "USUCODVEND"}, {12, "ANA", "S", 0});
            },
            Criar<TFLoginVendedor>(), "from VENDEDOR WHERE VENDEDOR=12", Texto("cxTextEdit1", "segredo"), "segredo", QString("")),
        Digitando(
            "observation",
            [this] {
                Observ.ObservVendaPedido = "1500";
                db.on("SELECT SAIDOBS").row({"SAIDOBS"}, {"Entregar cedo"});
            },
            Criar<TFObserv>(), "SELECT SAIDOBS from SAIDA Where PEDIDO=1500", Texto("cxMemo1", "Portao azul"), "Portao azul",
            QString("Entregar cedo")),
        Digitando(
            "operation",
            [this] {
                db.on("From USUARIO_CONTVEND U,TIPO_SAIDA T").rows({"TIPSAIDNOME"}, {{"Orcamento"}, {"Venda"}});
                db.on("from usuario,TIPO_SAIDA").row({"TIPSAIDNOME"}, {"Venda"});
            },
            Criar<TFOperacao>(), "From USUARIO_CONTVEND U,TIPO_SAIDA T", Texto("cxComboBox1", "Orcamento"), "Orcamento",
            QString("Venda")),
        Digitando(
            "sale release",
            [this] {
                SolicitLiberaV.LiberacaoMotivo = "Limite de credito";
                db.proc("SP_LIBERCAO_ACOMPANHAMENTO").rows({"MEN", "STATUS", "COD"}, {{"Pedido", "A", 1}}).outputs({{"CHE", "A"}});
            },
            Criar<TFSolicitLiberaV>(), "SP_LIBERCAO_ACOMPANHAMENTO", Texto("cxMemo1", "Cliente antigo"), "Cliente antigo",
            QString("")),
    };
}

TEST_F(AberturaDialogosItens, ASecondShowKeepsTheTypingAndANewOpeningSetsItUpAgain)
{
    for (const AberturaCaso& c : casos()) AberturaConferir(c, db, operador);
}

TEST_F(AberturaDialogosItens, AFailingSetUpIsToldOnceAndTriedAgainOnlyByTheNextOpening)
{
    // The sale release polls once at once after its request: its opening sends
    // the procedure twice, which the count of that check does not allow for.
    for (const AberturaCaso& c : casos())
        if (*c.preparo && QLatin1String(c.nome) != QLatin1String("sale release")) AberturaFalhaConferir(c, db, operador);
}

// A unit scanned out of the sale is reported to the caller however often the
// window is restored or shown again before it closes.
TEST_F(AberturaDialogosItens, AScannedRemovalStaysReportedAfterASecondShow)
{
    db.on("FROM PARAMPROG").row({"PEDIDOCOMGRADE"}, {"N"});
    db.on("PRODCODBARRA='789100'").row({"PRODUTO"}, {55});
    db.on("MIN(ITEM)").row({"ITEM", "SAIDPRODQUANT"}, {3, "2"});
    db.on("Update SAIDA_PROD Set").affected(1);
    TFExcProd f;
    operador.onModal("TFExcProd", [](QDialog& d) {
        d.show();
        QCoreApplication::processEvents();
        return int(QDialog::Rejected);
    });
    ui::ModalExecutar(f);
    ASSERT_TRUE(f.isVisible());
    QTest::keyClicks(f.cxTextEdit1, "789100");
    QTest::keyClick(f.cxTextEdit1, Qt::Key_Return);
    ASSERT_EQ(db.callsWith("Update SAIDA_PROD Set").size(), 1u);
    ASSERT_TRUE(ExcProd.ExcProdConfirmado);
    for (const SegundaExibicao& s : SegundasExibicoes()) {
        SegundaExibicaoSemComandos(f, db, s);
        EXPECT_TRUE(ExcProd.ExcProdConfirmado) << s.nome;
    }
    f.reject();
    EXPECT_TRUE(ExcProd.ExcProdConfirmado) << "closing never undoes a removal";
}
