// The sale screen reaches the verification, finishing and cancelling through
// its pages, keys and buttons.
#include "PrincipalSupport.h"
#include "VendaServidorTeste.h"

#include "sale/UFinalizacao.h"
#include "sale/UItemEdicao.h"
#include "sale/USolicitLiberaV.h"
#include "sale/UTabelaModelo.h"
#include "sale/UVendaCliente.h"
#include "sale/UVerificacao.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

// Built from UTF-8 so that the non-ASCII letter in the procedure name is kept; its output is
// scripted before FormShow runs.
const QString kConfig = QString::fromUtf8("VENDA_CONFIGURACÃO");

// Each test gets a freshly shown sale screen with a scripted database and operator, and an open
// sale 15 for client 42 held in the global sale state.
struct Ligacao : ::testing::Test {
    TelaVenda t;

    Ligacao()
    {
        // The global verification, finishing, release, items and client states are reset before
        // the screen is built, so one test's leftovers cannot reach the next; the destructor
        // repeats most of these resets.
        VerificacaoReiniciar();
        FinalizacaoReiniciar();
        SolicitLiberaVReiniciar();
        ItensEstadoReiniciar();
        ClienteVendaReiniciar();
        t.ini("[Inicio]\nParametroInicial=1\n");
        t.db.on("from USUARIO where USUCOD=").row({"VEND"}, {5});
        t.db.proc(kConfig).outputs({{"N04", "N"}});
        Sessao.UsuarioNome = ParametroMontar(7, 2, "MARIA");
        t.f().FormShow();
        // The operator and database records are cleared after FormShow, so assertions such as an
        // empty call list see only what the test itself triggers.
        t.operador.clear();
        t.db.clearCalls();

        // An open sale of a type that generates a sale.
        Sessao.VendaPedido = "15";
        Sessao.ClienteCodigo = "42";
        Venda.VendaAberta = true;
        Venda.VendaTipo = "1";
        Venda.Tipo.VendaTipoNome = "Venda";
        Venda.Tipo.TipoGeraVenda = "S";
        Venda.Tipo.TipoPagamento = "S";
        Itens.VendaCriadaAqui = true;
        ClienteVenda.ClienteEscolhido = "42";
        // All four flags are N; the verification test expects only the C and E rows, so these
        // flags turn the discount and payment checks off.
        t.db.on("CODIGO=371").row({"TRANSF", "DESCONT", "ESTOQUE", "PAGAMENTO"}, {"N", "N", "N", "N"});
        // By default the client check passes, and tests that need a failing check override this
        // before the page is shown.
        t.db.proc("VENDA_VERIF_CLIE").outputs({{"CHE", "S"}, {"MEN", ""}});
        VendaServidorResponder(t.db);
    }
    ~Ligacao() override
    {
        VerificacaoReiniciar();
        FinalizacaoReiniciar();
        ItensEstadoReiniciar();
        ClienteVendaReiniciar();
    }
    // Sends a key with no modifier through the screen's key handler, as if the operator had
    // pressed it.
    void tecla(int k) { t.f().teclaTratar(k, Qt::NoModifier); }
    // Selecting cxTabSheet5 is what starts the checks and the repeat timer.
    void verificacaoMostrar() { t.f().cxPageControl2->setCurrentWidget(t.f().cxTabSheet5); }
};

TEST_F(Ligacao, VerificationPageRunsTheChecksAndRepeatsThemOnlyWhileShown)
{
    // The failing answer has to be scripted before the page is shown, because showing it runs the
    // checks at once.
    t.db.proc("VENDA_VERIF_CLIE").outputs({{"CHE", "N"}, {"MEN", "Cliente sem limite"}});
    verificacaoMostrar();

    TabelaModelo* g = t.f().cxGrid4TableView1;
    ASSERT_EQ(g->columnCount(), 4);
    ASSERT_EQ(g->rowCount(), 2);   // C and E: the discount and payment checks are off
    EXPECT_EQ(g->valor(0, 0).toString(), "C");
    EXPECT_EQ(g->valor(0, 1).toString(), "Cliente");
    EXPECT_EQ(g->valor(0, 2).toString(), "N");
    EXPECT_EQ(g->valor(0, 3).toString(), "Cliente sem limite");
    EXPECT_EQ(g->valor(1, 0).toString(), "E");
    // Client 42 from the session reaches the procedure as the integer input CLI.
    EXPECT_EQ(t.db.callsTo("VENDA_VERIF_CLIE").at(0).input("CLI").toInt(), 42);
    EXPECT_EQ(t.f().findChild<QLabel*>("dxLayoutControl5Item13")->text(), QString::fromUtf8("Status de verificação Venda"));
    EXPECT_TRUE(t.f().Timer6.isActive());

    // The repetition rewrites the rows in place and stops once verified.
    t.db.proc("VENDA_VERIF_CLIE").outputs({{"CHE", "S"}, {"MEN", ""}});
    // Stopping the timer and calling its tick directly avoids waiting on the clock, and it lets
    // the test see that a passing check leaves the timer off.
    t.f().Timer6.stop();
    t.f().VendaVerificar();   // the timer's tick
    EXPECT_EQ(g->rowCount(), 2);
    EXPECT_EQ(g->valor(0, 2).toString(), "S");
    EXPECT_TRUE(Verificacao.VendaVerificada);
    EXPECT_FALSE(t.f().Timer6.isActive());

    // Leaving the page stops it.
    t.db.proc("VENDA_VERIF_CLIE").outputs({{"CHE", "N"}, {"MEN", "Cliente sem limite"}});
    verificacaoMostrar();
    // Leaving the page and coming back restarts the repetition, while moving to cxTabSheet4 stops
    // it.
    t.f().cxPageControl2->setCurrentWidget(t.f().cxTabSheet3);
    t.f().cxPageControl2->setCurrentWidget(t.f().cxTabSheet5);
    EXPECT_TRUE(t.f().Timer6.isActive());
    t.f().cxPageControl2->setCurrentWidget(t.f().cxTabSheet4);
    EXPECT_FALSE(t.f().Timer6.isActive());
}

TEST_F(Ligacao, F10OnAnUnverifiedSaleOpensTheReleaseAndFinishesNothingWhileWaiting)
{
    t.db.proc("VENDA_VERIF_CLIE").outputs({{"CHE", "N"}, {"MEN", "Cliente sem limite"}});
    verificacaoMostrar();
    ASSERT_FALSE(Verificacao.VendaVerificada);
    // This answer covers only the confirmation question; the release dialog is scripted to return
    // "A", and afterwards the sale must still be open and unfinished.
    t.operador.answer(true);   // "Deseja Confimar esta Venda?"
    QString motivo;
    t.operador.onModal("TFSolicitLiberaV", [&](QDialog&) {
        motivo = SolicitLiberaV.LiberacaoMotivo;
        SolicitLiberaV.LiberacaoResultado = "A";
        return 0;
    });
    tecla(Qt::Key_F10);

    ASSERT_EQ(t.operador.dialogs().size(), 1u);
    EXPECT_EQ(t.operador.dialogs().at(0), "TFSolicitLiberaV");
    // The failed check's message is passed on as the release reason.
    EXPECT_EQ(motivo, "Cliente sem limite");
    EXPECT_TRUE(t.db.callsTo("VENDA_FINAL").empty());
    EXPECT_TRUE(Venda.VendaAberta);
    EXPECT_TRUE(t.f().Timer6.isActive());
    EXPECT_FALSE(Finalizacao.VendaFinalizando);
}

TEST_F(Ligacao, F10OnTheItemsPageWithoutASaleRefuses)
{
    // With no open sale, F10 only shows a message, stays on the items page cxTabSheet3, and
    // touches no database.
    Venda.VendaAberta = false;
    tecla(Qt::Key_F10);
    EXPECT_EQ(t.operador.texts(), QStringList{QString::fromUtf8("Não consta venda para confirmar!")});
    EXPECT_EQ(t.f().cxPageControl2->currentWidget(), t.f().cxTabSheet3);
    EXPECT_TRUE(t.db.calls().empty());
}

TEST_F(Ligacao, F11CancelsAnOpenSaleAndNeverAFinishedOne)
{
    // The default answer of true accepts the cancel question.
    t.operador.setDefaultAnswer(true);
    tecla(Qt::Key_F11);
    EXPECT_EQ(t.operador.questions().at(0), QString::fromUtf8("Deseja Cancelar esta Venda?"));
    // Order 15 comes from Sessao.VendaPedido; the status update and the cancel procedure must each
    // run exactly once.
    EXPECT_EQ(t.db.callsWith("UPDATE SAIDA SET VENDSTAT='S' WHERE PEDIDO=15 AND EMPCODIGO=2").size(), 1u);
    EXPECT_EQ(t.db.callsWith("EXEC VENDA_CANCELAR 15,2").size(), 1u);
    EXPECT_EQ(Sessao.VendaPedido, "0");
    EXPECT_FALSE(Venda.VendaAberta);

    // A sale the server finished stays finished, by key or by closing the screen.
    t.db.clearCalls();
    Sessao.VendaPedido = "16";
    Venda.VendaAberta = true;
    // Moving the sale to Pendente at the Titulos step marks it as finished, so neither F11 nor
    // closing the screen may change its status or cancel it.
    VidaMover(EstadoVenda::Pendente, PassoFinal::Titulos);
    tecla(Qt::Key_F11);
    t.f().close();
    EXPECT_TRUE(t.db.callsWith("VENDSTAT").empty());
    EXPECT_TRUE(t.db.callsWith("VENDA_CANCELAR").empty());
}

TEST_F(Ligacao, ClosingTheScreenCancelsTheOpenSale)
{
    // Closing the screen cancels the open sale without asking the operator.
    t.f().close();
    EXPECT_EQ(t.db.callsWith("EXEC VENDA_CANCELAR 15,2").size(), 1u);
    EXPECT_TRUE(t.operador.questions().empty());
}

TEST_F(Ligacao, OpeningASaleEndsThePreviousFinishing)
{
    // A finishing flag is left over from order 14; opening order 15 must clear it and return the
    // state to Aberta.
    Finalizacao.VendaFinalizando = true;
    Sessao.VendaPedido = "14";
    VidaMover(EstadoVenda::Pendente, PassoFinal::Titulos);
    Sessao.VendaPedido = "15";
    t.f().VendaAbertaMarcar(true);
    EXPECT_FALSE(Finalizacao.VendaFinalizando);
    EXPECT_EQ(VidaEstado(), EstadoVenda::Aberta);
}

} // namespace
