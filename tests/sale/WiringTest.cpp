// Every toolbar button, menu entry and key of the sale screen reaches its routine.
#include "PrincipalSupport.h"
#include "VendaServidorTeste.h"
#include "sale/UVendaVida.h"
#include "core/UAltenticarUsu.h"
#include "history/UPesqV.h"
#include "core/UFunctions.h"
#include "products/UPromocao.h"
#include "sale/UBarraFerramentas.h"
#include "sale/UClienteStatus.h"
#include "sale/UListaSuspensa.h"
#include "sale/UTabelaModelo.h"
#include "sale/UVendaCliente.h"
#include "sale/UVendaTotais.h"
#include "sale/UVendedor.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

struct LigacaoWiring {
    const char* controle;       // a toolbar button or cash-menu entry by object name, or a key
    // Nonzero selects the key path through teclaTratar; zero means controle is an object name,
    // looked up first as a QToolButton and then as a QAction.
    int tecla;
    // Modifiers sent with the key; only the Alt+P row sets one, and every other key row is a plain
    // function key.
    Qt::KeyboardModifiers mod;
    // Copied into Venda.VendaAberta before the control fires; only SBObs, SBPesqVend and F1 expect
    // an open sale.
    bool vendaAberta;
    const char* dialogo;        // the dialog it opens, or
    // Matched as a substring of any recorded statement through callsWith; a row may set dialogo,
    // sql or both, and each one that is not null is checked.
    const char* sql;            // the statement it runs
};

// Several keys repeat a control's expectation: F1 matches SBObs, F2 matches SBComiss, F6 matches
// BBConfig, F8 matches BBAgenda and F12 matches BBLogoff. F5 expects TFPesqV with the sale closed,
// while SBPesqVend expects it with the sale open.
const LigacaoWiring kLigacoes[] = {
    {"SBObs", 0, {}, true, "TFObserv", nullptr},
    {"SBComiss", 0, {}, false, "TFAltenticarUsu", nullptr},
    {"SBPesqPend", 0, {}, false, "TFPesqC", nullptr},
    {"SBPesqVend", 0, {}, true, "TFPesqV", nullptr},
    {"BBConfig", 0, {}, false, nullptr, "from ACESSO"},
    {"sSpeedButton4", 0, {}, false, "TFPromocao", nullptr},
    {"cxButton1", 0, {}, false, "TFContagemDiariaEstoque", nullptr},
    {"BBAgenda", 0, {}, false, "TFAgenda", nullptr},
    {"dxBarLargeButton1", 0, {}, false, "TFEntregas", nullptr},
    {"dxBarButton1", 0, {}, false, nullptr, "select COUNT(CODMOV) QUANT"},
    {"dxBarButton2", 0, {}, false, nullptr, "DEPRET=DEPOSITO"},
    {"Movimentao1", 0, {}, false, "TFRetiradaCaix", nullptr},
    {"TransferenciadeCaixa1", 0, {}, false, "TFTransfCaixa", nullptr},
    {"ImprimirCaixa1", 0, {}, false, nullptr, "CODIGO=250)"},
    {"FecharoCaixa1", 0, {}, false, "QPrintPreviewDialog", nullptr},
    {"FecharCaixa1", 0, {}, false, nullptr, "CODIGO=142)"},
    {"I1", 0, {}, false, nullptr, "CODIGO=55)"},
    {"sSpeedButton2", 0, {}, false, nullptr, "FROM PARAMPROG"},
    {"BBLogoff", 0, {}, false, nullptr, "FROM PRODUTO_PROMOCAO"},
    {"F1", Qt::Key_F1, {}, true, "TFObserv", nullptr},
    {"F2", Qt::Key_F2, {}, false, "TFAltenticarUsu", nullptr},
    {"F5", Qt::Key_F5, {}, false, "TFPesqV", nullptr},
    {"F6", Qt::Key_F6, {}, false, nullptr, "from ACESSO"},
    {"F8", Qt::Key_F8, {}, false, "TFAgenda", nullptr},
    {"Alt+P", Qt::Key_P, Qt::AltModifier, false, "TFConsultPreco", nullptr},
    {"F12", Qt::Key_F12, {}, false, nullptr, "FROM PRODUTO_PROMOCAO"},
};

} // namespace

TEST(Ligacoes, EveryControlAndKeyReachesItsRoutine)
{
    // Each row builds its own TelaVenda, so dialogs and calls recorded for one control never count
    // for the next. The globals Venda and Sessao are set again on every pass.
    for (const LigacaoWiring& l : kLigacoes) {
        TelaVenda t;
        TFPrincipal& f = t.f();
        Venda.TelaPronta = true;
        Venda.VendaAberta = l.vendaAberta;
        Sessao.VendaPedido = "15";
        // The customer query is answered with only a CLIENTE column and no row data, so routines
        // that read the sale's customer get an answer without a database.
        t.db.on("FROM SAIDA LEFT JOIN CLIENTE").rows({"CLIENTE"});
        // Calls made while the screen was built are dropped, so callsWith sees only what the
        // triggered control sent.
        t.db.clearCalls();
        // Any question the routine asks that is not scripted is answered no, so a routine that
        // asks before going on stops there.
        t.operador.setDefaultAnswer(false);
        if (l.tecla) {
            // teclaTratar must report the key as handled; the control name is streamed into the
            // failure message to show which row failed.
            EXPECT_TRUE(f.teclaTratar(l.tecla, l.mod)) << l.controle;
        } else if (auto* b = f.findChild<QToolButton*>(QLatin1String(l.controle))) {
            b->click();
        } else {
            // Menu entries such as Movimentao1 or I1 are actions, not buttons, so they are
            // triggered rather than clicked.
            auto* a = f.findChild<QAction*>(QLatin1String(l.controle));
            // ASSERT ends the test at a name that no widget carries, instead of dereferencing
            // null.
            ASSERT_NE(a, nullptr) << l.controle;
            a->trigger();
        }
        if (l.dialogo) {
            ASSERT_FALSE(t.operador.dialogs().empty()) << l.controle;
            // Only the first modal is compared. SBComiss, for example, opens TFAltenticarUsu
            // before any later dialog.
            EXPECT_EQ(t.operador.dialogs().front(), QLatin1String(l.dialogo)) << l.controle;
        }
        if (l.sql) {
            EXPECT_FALSE(t.db.callsWith(QLatin1String(l.sql)).empty()) << l.controle;
        }
    }
}

// With a sale open, the pending-search and cash buttons do nothing: no dialog opens and PopupMenu6
// stays hidden. With the sale closed, SBObs opens nothing, the reverse of its table row.
TEST(Ligacoes, QuotesAndCashMenuWaitForTheOpenSale)
{
    TelaVenda t;
    TFPrincipal& f = t.f();
    Venda.VendaAberta = true;
    f.SBPesqPend->click();
    f.SBCaixa->click();
    EXPECT_TRUE(t.operador.dialogs().empty());
    EXPECT_FALSE(f.barra->PopupMenu6->isVisible());
    Venda.VendaAberta = false;
    f.SBObs->click();
    EXPECT_TRUE(t.operador.dialogs().empty());
}

TEST(Ligacoes, SettingsNeedRight63)
{
    TelaVenda t;
    // Every flag is S except the sixth column, USUACESSA, and that row is enough for the settings
    // button to be refused.
    t.db.on("from ACESSO").row({"APLICATE", "INCLUIR", "ALTERAR", "EXCLUIR", "CONSULT", "USUACESSA"}, {"S", "S", "S", "S", "S", "N"});
    t.f().BBConfig->click();
    EXPECT_EQ(t.operador.last(), QString::fromUtf8("Usuario sem permissão!"));
    // The refusal is shown with the error icon, and no dialog opens after it.
    EXPECT_EQ(t.operador.messages().back().icone, ui::Icone::Erro);
    EXPECT_TRUE(t.operador.dialogs().empty());
}

TEST(Ligacoes, CommissionsKeepTheSessionsUser)
{
    TelaVenda t;
    Sessao.UsuarioCodigo = 7;
    // The handler replaces the modal run. It sets the authentication globals as an accepted login
    // for user 12 and returns Accepted.
    t.operador.onModal("TFAltenticarUsu", [](QDialog&) {
        Autenticar.AutenticarOk = true;
        Autenticar.AutenticarUsuario = 12;
        return int(QDialog::Accepted);
    });
    t.f().SBComiss->click();
    EXPECT_EQ(t.operador.dialogs(), (std::vector<QString>{"TFAltenticarUsu", "TFComissao"}));
    // Although user 12 authenticated, the session keeps user 7, so commissions never switch the
    // logged-in user.
    EXPECT_EQ(Sessao.UsuarioCodigo, 7);

    t.operador.onModal("TFAltenticarUsu", [](QDialog&) { return int(QDialog::Rejected); });
    // The recorded dialogs are cleared so the next expectation lists only this click's dialogs; a
    // rejected login opens nothing after TFAltenticarUsu.
    t.operador.clear();
    t.f().SBComiss->click();
    EXPECT_EQ(t.operador.dialogs(), std::vector<QString>{"TFAltenticarUsu"});
}

TEST(Ligacoes, AnotherSaleFromTheSearchAsksBeforeReplacingTheOpenOne)
{
    TelaVenda t;
    TFPrincipal& f = t.f();
    int cancelou = 0, carregou = 0;
    // Both routines are replaced by counters. The cancel hook also clears VendaAberta, so anything
    // run after it sees the sale as closed.
    f.VendaPendenteCancelar = [&] {
        ++cancelou;
        Venda.VendaAberta = false;
    };
    f.VendaCarregar = [&] { ++carregou; };
    t.operador.onModal("TFPesqV", [](QDialog&) {
        PesqV.PesqVSelecionou = true;
        PesqV.PesqVPedido = 20;
        return int(QDialog::Accepted);
    });
    Venda.VendaAberta = true;
    Sessao.VendaPedido = "15";
    // The first click is answered no: the question names sale 15 and sale 20, neither hook runs,
    // and the order stays 15. Answered yes, cancel and load each run once and the order becomes
    // 20.
    t.operador.answer(false);
    f.SBPesqVend->click();
    EXPECT_EQ(t.operador.questions(), std::vector<QString>{QString::fromUtf8("A venda 15 está aberta e será cancelada. Deseja carregar a venda 20?")});
    EXPECT_EQ(cancelou + carregou, 0);
    EXPECT_EQ(Sessao.VendaPedido, "15");

    t.operador.answer(true);
    f.SBPesqVend->click();
    EXPECT_EQ(cancelou, 1);
    EXPECT_EQ(carregou, 1);
    EXPECT_EQ(Sessao.VendaPedido, "20");
}

TEST(Ligacoes, PanelColoursFollowTheCustomersSituation)
{
    struct Caso {
        const char* situacao;
        QColor cor;
    };
    // N and L map to green (0,128,0), S and B to red, P to magenta (255,0,255), and an unknown
    // letter such as X to an invalid QColor.
    const Caso casos[] = {{"N", QColor(0, 128, 0)},   {"L", QColor(0, 128, 0)},   {"S", QColor(255, 0, 0)},
                          {"B", QColor(255, 0, 0)},   {"P", QColor(255, 0, 255)}, {"X", QColor()}};
    for (const Caso& c : casos) EXPECT_EQ(PainelSituacaoCor(c.situacao), c.cor) << c.situacao;

    TelaVenda t;
    TFPrincipal& f = t.f();
    f.Panel1->show();
    // With Panel1 shown, PaineisColorir paints Memo1's base orange (255,128,0).
    f.barra->PaineisColorir();
    EXPECT_EQ(f.Memo1->palette().color(QPalette::Base), QColor(255, 128, 0));
}

namespace {


} // namespace

TEST(Ligacoes, RefreshReloadsTheOpenSaleInsteadOfTheCompany)
{
    TelaVenda t;
    TFPrincipal& f = t.f();
    int carregou = 0;
    f.VendaRecarregar = [&] { ++carregou; };
    Venda.VendaAberta = true;
    Sessao.VendaPedido = "15";
    // The server's answers are scripted before calls are cleared, so the check on PARAMPROG sees
    // only what the click sent.
    VendaServidorResponder(t.db);
    t.db.clearCalls();
    f.sSpeedButton2->click();
    EXPECT_EQ(carregou, 1);
    // With a sale open, refresh reloads it once through VendaRecarregar and never rereads the
    // company settings.
    EXPECT_TRUE(t.db.callsWith("FROM PARAMPROG").empty());
}

// "Atualizar" with no sale open reads the company's settings again; when
// they cannot be read the counter closes, as a failed start-up does, instead
// of selling on the last settings.
TEST(Ligacoes, RefreshWhoseSettingsCannotBeReadClosesTheCounter)
{
    TelaVenda t;
    // Start-up must finish first, so that concluido turning false can only come from the refresh.
    // The error on PARAMPROG is scripted after start-up for the same reason.
    t.iniciar();
    ASSERT_TRUE(Balcao.concluido);
    t.db.on("FROM PARAMPROG").error("Communication link failure");
    t.operador.clear();
    t.f().sSpeedButton2->click();
    EXPECT_FALSE(Balcao.concluido);
    EXPECT_TRUE(t.operador.texts().join(" ").contains(QString::fromUtf8("As configurações da empresa não puderam ser lidas")))
        << t.operador.texts().join(" | ").toStdString();
    EXPECT_TRUE(t.f().StatusVenda->text().contains(QString::fromUtf8("balcão fechado"))) << t.f().StatusVenda->text().toStdString();
    t.operador.clear();
    t.db.clearCalls();
    t.f().Edit1->setText("789");
    // After the counter closes, a product code entered in Edit1 is refused with a message and
    // SP_VENDA_PRODUTO is never called.
    emit t.f().Edit1->returnPressed();
    EXPECT_TRUE(t.operador.texts().join(" ").contains(QString::fromUtf8("O início do balcão não foi concluído")))
        << t.operador.texts().join(" | ").toStdString();
    EXPECT_TRUE(t.db.callsTo("SP_VENDA_PRODUTO").empty());
}

TEST(Ligacoes, PromotionTakesTheTypedSellerBeforeTheProduct)
{
    TelaVenda t;
    TFPrincipal& f = t.f();
    std::vector<QString> passos;
    f.VendedorSair = [&] { passos.push_back("vendedor"); };
    // Edit1's text is recorded at inclusion time, which proves the promoted code 789 is in the
    // field before ProdutoIncluir runs, and after VendedorSair.
    f.ProdutoIncluir = [&] { passos.push_back("produto " + f.Edit1->text()); };
    t.operador.onModal("TFPromocao", [](QDialog&) {
        Promocao.PromocaoSelecionou = true;
        Promocao.PromocaoProduto = "789";
        return int(QDialog::Accepted);
    });
    f.sSpeedButton4->click();
    EXPECT_EQ(passos, (std::vector<QString>{"vendedor", "produto 789"}));
}

TEST(Ligacoes, MessagePanelsCloseAndTheWarningCaptionReopensTheBanner)
{
    TelaVenda t;
    TFPrincipal& f = t.f();
    f.Panel1->show();
    // Image6 recolours Memo1 orange, Image5 hides Panel1, and Image7 hides Panel3.
    f.Image6->click();
    EXPECT_EQ(f.Memo1->palette().color(QPalette::Base), QColor(255, 128, 0));
    f.Image5->click();
    EXPECT_TRUE(f.Panel1->isHidden());

    f.Panel3->show();
    f.Image7->click();
    EXPECT_TRUE(f.Panel3->isHidden());

    auto clicar = [&] {
        // A left-button release at (2,2) is sent straight to the caption widget. Only a release is
        // delivered, with no press before it.
        QMouseEvent e(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(f.dxLayoutControl1Item2, &e);
    };
    clicar();   // no warning on the caption
    EXPECT_TRUE(f.Panel3->isHidden());
    // Situation S is chosen so that Memo2's expected red matches PainelSituacaoCor("S"). The
    // caption reopens Panel3 only when its icone property is aviso.
    ClienteVenda.ClienteSituacao = "S";
    f.dxLayoutControl1Item2->setProperty("icone", QStringLiteral("aviso"));
    clicar();
    EXPECT_FALSE(f.Panel3->isHidden());
    EXPECT_EQ(f.Memo2->palette().color(QPalette::Base), QColor(255, 0, 0));
}

TEST(Ligacoes, DropDownListHandsTheKeyboardBack)
{
    QWidget janela;
    auto* l = new QVBoxLayout(&janela);
    auto* campo = new QLineEdit;
    auto* depois = new QLineEdit;
    auto* lista = new QTableView;
    auto* m = new TabelaModelo({"Código", "Nome"}, &janela);
    m->adicionar({1, "ANA"});
    m->adicionar({2, "BIA"});
    lista->setModel(m);
    for (QWidget* w : {static_cast<QWidget*>(campo), static_cast<QWidget*>(lista), static_cast<QWidget*>(depois)}) l->addWidget(w);
    std::vector<QString> feito;
    ListaSuspensa::Acoes a;
    a.enter = [&] { feito.push_back("enter " + QString::number(lista->currentIndex().row())); };
    a.clique = [&] { feito.push_back("clique"); };
    a.entrada = [&] { feito.push_back("entrada"); };
    a.saida = [&] { feito.push_back("saida"); };
    // The helper is parented to janela, which frees it, so no pointer to it is kept.
    new ListaSuspensa(lista, campo, a, &janela);
    // The list starts hidden, so mostrar has to show it itself.
    lista->hide();
    janela.show();
    janela.activateWindow();
    // Focus checks need an active window; without one, focusWidget would not follow setFocus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    campo->setFocus();

    // Shown as a child of its page: the field keeps the keyboard.
    ASSERT_TRUE(ListaSuspensa::mostrar(lista));
    // mostrar selects row 0 and leaves the keyboard with campo.
    EXPECT_EQ(lista->currentIndex().row(), 0);
    EXPECT_EQ(QApplication::focusWidget(), campo);

    lista->setFocus();
    lista->setCurrentIndex(m->index(1, 0));
    Tecla(lista, Qt::Key_Up);   // to the first row, the list keeps the focus
    EXPECT_EQ(QApplication::focusWidget(), lista);
    // Return fires enter with the current row, 0. Together with entering and leaving the list, the
    // recorded order is entrada, enter 0, saida.
    Tecla(lista, Qt::Key_Return);
    Tecla(lista, Qt::Key_Up);   // on the first row: back to the field
    EXPECT_EQ(QApplication::focusWidget(), campo);
    EXPECT_EQ(feito, (std::vector<QString>{"entrada", "enter 0", "saida"}));

    lista->setFocus();
    // Focus is moved away before the click, so clique is shown to fire from a mouse click on row 1
    // whatever widget holds the focus.
    depois->setFocus();
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, lista->visualRect(m->index(1, 1)).center());
    EXPECT_EQ(feito.back(), "clique");

    m->limpar();
    lista->hide();
    // With the model empty, mostrar returns false and the list stays hidden.
    EXPECT_FALSE(ListaSuspensa::mostrar(lista));
    EXPECT_TRUE(lista->isHidden());
}

TEST(Ligacoes, CustomerListEnterAttachesTheRowAndMovesOn)
{
    TelaVenda t;
    TFPrincipal& f = t.f();
    ASSERT_TRUE(Ativar(f));
    // The customer's name carries an apostrophe, so both lookups must still match and the name
    // must reach the grid unchanged.
    t.db.on("CLIESITUACAO NOT IN('E') and CLIECODIGO=42").row({"CLIENOME"}, {"D'ÁVILA"});
    t.db.on("WHERE CLIECODIGO=42 AND CLIESITUACAO<>'E'")
        .row({"nome", "fone", "nascimento", "CLIEOBS", "classif", "limit", "CLIESITUACAO", "lib", "DOC", "NDOC", "cred"},
             {"D'ÁVILA", "", QDate(1980, 1, 5), "", "", "0", "A", "N", "", "", "0"});
    auto* lista = qobject_cast<TabelaModelo*>(f.DBGrid7->model());
    lista->limpar();
    lista->adicionar({"41", "ANA", ""});
    lista->adicionar({"42", "D'ÁVILA", ""});
    ClienteVenda.ClientePesquisaTexto = "avi";
    f.ComboBox2->setEditText("avi");
    FocoDefinir(f.ComboBox2);   // the field with text shows its list again
    EXPECT_TRUE(f.DBGrid7->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), f.ComboBox2);

    Tecla(f.ComboBox2, Qt::Key_Down);
    FocoDefinir(f.DBGrid7);
    f.DBGrid7->setCurrentIndex(lista->index(1, 0));
    // Return on row 1 takes code 42 from its first column, hides the grid, and moves the focus to
    // cxTextEdit1.
    Tecla(f.DBGrid7, Qt::Key_Return);
    EXPECT_EQ(Sessao.ClienteCodigo, "42");
    EXPECT_TRUE(f.DBGrid7->isHidden());
    EXPECT_EQ(QApplication::focusWidget(), f.cxTextEdit1);   // the delivery address, shown on this screen
}

TEST(Ligacoes, CustomerCodeEnterAttachesOnlyAChangedCode)
{
    TelaVenda t;
    TFPrincipal& f = t.f();
    // The scripted prefix matches a lookup for any code, so only the code actually sent decides
    // what callsWith finds.
    t.db.on("CLIESITUACAO NOT IN('E') and CLIECODIGO=").rows({"CLIENOME"}, {{"ANA"}});
    ClienteVenda.ClienteEscolhido = "7";
    f.cxCurrencyEdit1->setText("7");
    t.db.clearCalls();
    Tecla(f.cxCurrencyEdit1, Qt::Key_Return);
    // An Enter that repeats the chosen code 7 sends no lookup; code 8 is looked up and becomes
    // ClienteEscolhido.
    EXPECT_TRUE(t.db.callsWith("CLIECODIGO=").empty());

    f.cxCurrencyEdit1->setText("8");
    Tecla(f.cxCurrencyEdit1, Qt::Key_Return);
    EXPECT_EQ(ClienteVenda.ClienteEscolhido, "8");
    EXPECT_FALSE(t.db.callsWith("CLIECODIGO=8").empty());
}

TEST(Ligacoes, UnknownIndicatorIsRefusedWithTheItemsCaption)
{
    TelaVenda t;
    TFPrincipal& f = t.f();
    ASSERT_TRUE(Ativar(f));
    f.dxLayoutIndicador->show();
    f.LIndicador->setText("Arquiteto");
    // VENDEDOR_EXTERNO returns no rows, so the typed name Zé is unknown. The message is the
    // caption Arquiteto followed by não cadastrado!, and the focus returns to the combo.
    t.db.on("VENDEDOR_EXTERNO").rows({"CODIGO"});
    f.cxComboBox2->setEditText("Zé");
    FocoDefinir(f.cxComboBox2);
    FocoDefinir(f.Edit1);
    EXPECT_EQ(t.operador.last(), QString::fromUtf8("Arquiteto não cadastrado!"));
    EXPECT_EQ(QApplication::focusWidget(), f.cxComboBox2);
}

TEST(Ligacoes, DeliveryValueRecomputesTotalsOnlyWhenChangedOnAnOpenSaleAndReadable)
{
    TelaVenda t;
    t.chaves({{"ENTREGA", "S"}});   // the shop charges deliveries: the field is shown
    TFPrincipal& f = t.f();
    ASSERT_TRUE(Ativar(f));
    int totais = 0;
    f.VendaSomarProduto = [&] { ++totais; };
    Totais.VendaEntregaValor = Money::fromString(QStringLiteral("10,00"));
    Totais.VendaEntregaCusto = Money::fromString(QStringLiteral("3,00"));
    // The helper types the value and then moves the focus from the field to Edit1, which runs the
    // field's leaving logic.
    auto sair = [&](const char* valor) {
        f.cxCurrencyEdit2->setText(valor);
        FocoDefinir(f.cxCurrencyEdit2);
        FocoDefinir(f.Edit1);
    };
    Venda.VendaAberta = true;
    // Trace: 10,00 equals the stored value, so nothing is recomputed. 1O,00 has a letter O, so it
    // is refused, 10,00 comes back and the cost stays 3,00. 12,00 recomputes once and resets the
    // cost to an empty Money. 15,00 on a closed sale recomputes nothing.
    sair("10,00");
    EXPECT_EQ(totais, 0);
    // A typing slip is refused and the value shown comes back; nothing is recomputed.
    sair("1O,00");
    EXPECT_EQ(totais, 0);
    EXPECT_EQ(t.operador.last(), QString::fromUtf8("Valor inválido!"));
    EXPECT_EQ(f.cxCurrencyEdit2->text(), "10,00");
    EXPECT_EQ(QApplication::focusWidget(), f.cxCurrencyEdit2);
    EXPECT_EQ(Totais.VendaEntregaCusto, Money::fromString(QStringLiteral("3,00")));
    sair("12,00");
    EXPECT_EQ(totais, 1);
    EXPECT_EQ(Totais.VendaEntregaCusto, Money());
    Venda.VendaAberta = false;
    sair("15,00");
    EXPECT_EQ(totais, 1);
}

// Sale 15 open on the screen.
static void VendaQuinzeAbrir()
{
    Venda.VendaAberta = true;
    Venda.VendaTipo = "5";
    Sessao.VendaPedido = "15";
    Sessao.ClienteCodigo = "1";
}

TEST(Ligacoes, DescriptionTypingListsProductsAndAPickAddsIt)
{
    TelaVenda t;
    TFPrincipal& f = t.f();
    ASSERT_TRUE(Ativar(f));
    VendaQuinzeAbrir();
    const QStringList colunas = {"PRODCODBARRA", "PRODNOME", "FABRNOME", "PRODPRECVEND", "PRODULTPCCOMP", "PRODLUCRO", "QESTOQUE"};
    t.db.proc("SP_PESQUISAS_CADASTROS").rows(colunas, {{"789", "TINTA 50%", "CORAL", 10, 5, 1, 3},
                                                       {"790", "TINTA 50% FOSCA", "CORAL", 12, 6, 1, 0}});
    // The product procedure answers CHE N with an empty MEN, so items are accepted without a
    // message; the next test shows MEN's text reaching the operator.
    t.db.proc("SP_VENDA_PRODUTO").outputs({{"CHE", "N"}, {"MEN", ""}});

    FocoDefinir(f.Label1);
    // The four keys 5, 0, % and ' each start one search, which gives the four calls counted below.
    QTest::keyClicks(f.Label1, "50%'");
    const auto pesquisas = t.db.callsTo("SP_PESQUISAS_CADASTROS");
    ASSERT_EQ(pesquisas.size(), 4u);   // one search per key typed
    // In the LIKE, the percent sign is bracketed as [%] and the apostrophe is doubled, inside the
    // '%…%' wildcards, and cadastral types are limited to TIPOCAD<3.
    EXPECT_TRUE(pesquisas.back().input("SQL").toString().contains("PRODNOME like '%50[%]''%' and TIPOCAD<3"));
    EXPECT_TRUE(f.DBGrid1->isVisible());

    // Down arrow into the list, Enter on the second row: that product goes
    // to the sale and the focus to the quantity.
    Tecla(f.Label1, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), f.DBGrid1);
    // Moving into the list with Down leaves the typed description unchanged.
    EXPECT_EQ(f.Label1->text(), "50%'");
    f.DBGrid1->setCurrentIndex(f.DBGrid1->model()->index(1, 0));
    Tecla(f.DBGrid1, Qt::Key_Return);
    const auto itens = t.db.callsTo("SP_VENDA_PRODUTO");
    ASSERT_EQ(itens.size(), 1u);
    // CBP carries the picked row's barcode: row 1 gives 790.
    EXPECT_EQ(itens[0].input("CBP").toString(), "790");
    EXPECT_TRUE(f.DBGrid1->isHidden());
    EXPECT_EQ(QApplication::focusWidget(), f.Edit2);

    // Enter in the description with the list shown adds its row and goes back to the code.
    FocoDefinir(f.Label1);
    QTest::keyClicks(f.Label1, "x");
    ASSERT_TRUE(f.DBGrid1->isVisible());
    // Enter pressed in the description adds the current row, row 0 or 789, and sends the focus to
    // Edit1 instead of the quantity field.
    Tecla(f.Label1, Qt::Key_Return);
    ASSERT_EQ(t.db.callsTo("SP_VENDA_PRODUTO").size(), 2u);
    EXPECT_EQ(t.db.callsTo("SP_VENDA_PRODUTO")[1].input("CBP").toString(), "789");
    EXPECT_TRUE(f.DBGrid1->isHidden());
    EXPECT_EQ(QApplication::focusWidget(), f.Edit1);
}

TEST(Ligacoes, ProductFieldLeavingAddsItsCodeAndItsButtonOpensTheSearch)
{
    TelaVenda t;
    TFPrincipal& f = t.f();
    ASSERT_TRUE(Ativar(f));
    VendaQuinzeAbrir();
    t.db.proc("SP_VENDA_PRODUTO").outputs({{"CHE", "N"}, {"MEN", "Produto inativo"}});

    FocoDefinir(f.Edit1);
    f.Edit1->setText("123");
    FocoDefinir(f.Edit2);
    ASSERT_EQ(t.db.callsTo("SP_VENDA_PRODUTO").size(), 1u);
    EXPECT_EQ(t.db.callsTo("SP_VENDA_PRODUTO")[0].input("CBP").toString(), "123");
    EXPECT_EQ(t.operador.last(), "Produto inativo");
    // The refused code stays in the field; moving on again does not resend it.
    FocoDefinir(f.Edit2);
    // The refused code 123 is remembered; leaving the field again with the same text sends no
    // second call.
    FocoDefinir(f.Edit1);
    FocoDefinir(f.Edit2);
    EXPECT_EQ(t.db.callsTo("SP_VENDA_PRODUTO").size(), 1u);
    EXPECT_EQ(f.Edit1->text(), "123");

    // A refusal on the screen that moves the focus away is shown once.
    Venda.ClienteObrigatorio = "S";
    // With a customer required and the combo empty, Enter on 456 shows exactly one message and
    // sends no item.
    f.ComboBox2->setCurrentText(QString());
    f.Edit1->setText("456");
    FocoDefinir(f.Edit1);
    t.operador.clear();
    Tecla(f.Edit1, Qt::Key_Return);
    EXPECT_EQ(t.operador.texts(), QStringList{"O Cliente deve ser informado!"});
    EXPECT_EQ(t.db.callsTo("SP_VENDA_PRODUTO").size(), 1u);

    bool aberta = false;
    t.operador.onModal("TFPesqProd", [&](QDialog&) {
        aberta = true;
        return 0;
    });
    // The field's first side button, found by its object name, opens the product search.
    f.findChild<QToolButton*>("Edit1Botao0")->click();
    EXPECT_TRUE(aberta);
}

TEST(Ligacoes, ACustomerTypedRecomputesTheTotalsAndTheLimitFollowsTheTotal)
{
    TelaVenda t;
    TFPrincipal& f = t.f();
    VendaQuinzeAbrir();
    // The totals answer is scripted at 1200; with ClienteSaldo at 1000, the label shows the
    // balance and a limit of 1000 − 1200 = −200.
    TotaisResponder(t.db, 1200);
    t.db.on("CLIESITUACAO NOT IN('E') and CLIECODIGO=").rows({"CLIENOME"}, {{"ANA"}});
    t.db.on("WHERE CLIECODIGO=8 AND CLIESITUACAO<>'E'")
        .row({"nome", "fone", "nascimento", "CLIEOBS", "classif", "limit", "CLIESITUACAO", "lib", "DOC", "NDOC", "cred"},
             {"ANA", "", QDate(1980, 1, 5), "", "", "0", "A", "N", "", "", "0"});
    ClienteVenda.ClienteEscolhido = "1";
    f.cxCurrencyEdit1->setText("8");
    Tecla(f.cxCurrencyEdit1, Qt::Key_Return);
    // Typing code 8 over customer 1 updates the sale's customer and recomputes the totals exactly
    // once.
    EXPECT_FALSE(t.db.callsWith("Update SAIDA set CLIECODIGO=8").empty());
    EXPECT_EQ(t.db.callsWith("SP_VENDA_SOMA_PRODUTO_SERVICO_JSON").size(), 1u);

    ClienteStatus.ClienteSaldo = Money(1000);
    f.VendaSomarProduto();
    EXPECT_EQ(f.Label10->text(), "R$ 1.000,00  Limite atualizado -R$ 200,00 ");
    // The limit line's layout item is shown once the label is filled.
    EXPECT_FALSE(f.dxLayoutControl1Item44->isHidden());
}

TEST(Ligacoes, PromotionalPriceClickGoesToTheUnitPrice)
{
    TelaVenda t;
    TFPrincipal& f = t.f();
    ASSERT_TRUE(Ativar(f));
    f.Label24->setText("80,00");
    f.Label24->show();
    EXPECT_TRUE(f.Image4->isVisible());
    // A click on the promotional price, or on Image4, copies 80,00 into the unit price Edit3.
    QTest::mouseClick(f.Label24, Qt::LeftButton);
    EXPECT_EQ(f.Edit3->text(), "80,00");
    f.Edit3->clear();
    f.Image4->click();
    EXPECT_EQ(f.Edit3->text(), "80,00");
    f.Label24->hide();
    // Image4 follows Label24's visibility: it is shown with the label and hidden with it.
    EXPECT_TRUE(f.Image4->isHidden());
}

TEST(Ligacoes, ItemsCaptionClickReloadsTheItems)
{
    TelaVenda t;
    TFPrincipal& f = t.f();
    ASSERT_TRUE(Ativar(f));
    VendaQuinzeAbrir();
    t.db.clearCalls();
    QTest::mouseClick(f.dxLayoutControl1Item7, Qt::LeftButton);
    // A click on the items caption rereads the open sale's items exactly once.
    EXPECT_EQ(t.db.callsWith("FROM SAIDA_PROD_ENT S WITH (NOLOCK)").size(), 1u);
}
