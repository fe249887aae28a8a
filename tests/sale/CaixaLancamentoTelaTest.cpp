// A cash movement recorded from the sale screen's till menu, through the real
// movement dialog.
#include "PrincipalSupport.h"
#include "core/PassosDevidos.h"
#include "finance/UFinanceiroImpressao.h"
#include "finance/URetiradaCaix.h"
#include "printing/UDMPrint.h"
#include "platform/db/Pendencia.h"
#include "sale/UBarraFerramentas.h"
#include "tests/support/RespostaPerdida.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The server's answers for a withdrawal ("RETIRADA", type 5) in cash on till 4.
void SangriaResponder(FakeDatabase& db)
{
    // Each rule answers any query whose text contains the given fragment. The single "RETIRADA"
    // row is why the test expects the dialog's movement-type combo to hold exactly one entry.
    db.on("FROM TIPO_MOV_CAIXA Where CAIVISISN='S' ORDER BY DESMOV").rows({"DESMOV"}, {{"RETIRADA"}});
    db.on("FROM FORMA_PAGTO Where VISCAIX='S' ORDER BY").rows({"FORMPAGTIPO"}, {{"DINHEIRO"}});
    // The QGRAU row carries till 4. That number reappears as "caixa": 4 in the JSON sent to
    // sp_caixa_lancamento_json.
    db.on("QGRAU").row({"QGRAU", "CAIXA"}, {1, 4});
    // Movement code 5 with CREDEB "D" is what the call later carries as "codop": 5 and "tipo": "D"
    // for the "RETIRADA" type picked in the dialog.
    db.on("DESMOV='RETIRADA'").row({"CODMOV", "CREDEB", "FORNECSN", "CONTA", "LIBERASN"}, {5, "D", "N", "", "N"});
    db.on("DECLARE @TIP INT=5").rows({"FORMPAGTIPO"}, {{"DINHEIRO"}});
}

// A withdrawal of 120,50 in cash, "Sangria", document 15, typed in the dialog and confirmed.
void SangriaDigitar(QDialog& d)
{
    // Finds a line edit by its object name, so the dialog's field names are part of what this test
    // depends on.
    auto campo = [&](const char* n) { return d.findChild<QLineEdit*>(QLatin1String(n)); };
    d.findChild<QComboBox*>("cxTipoMov")->setCurrentText("RETIRADA");
    d.findChild<QComboBox*>("cxFormaPagto")->setCurrentText("DINHEIRO");
    // The value is typed with a comma decimal separator. The JSON later asserts 120.5, so the
    // dialog must turn "120,50" into a decimal value.
    QTest::keyClicks(campo("cxValor"), "120,50");
    QTest::keyClick(campo("cxValor"), Qt::Key_Return);
    QTest::keyClicks(campo("cxHistorico"), "Sangria");
    QTest::keyClicks(campo("cxDocumento"), "15");
    // The confirm button is clicked inside the modal handler; the handler then reads d.result() as
    // the dialog's outcome.
    d.findChild<QPushButton*>("BBConfirma")->click();
}

} // namespace

TEST(CaixaLancamentoTela, TillMenuRecordsAMovementForTheSessionUserAndCompany)
{
    TelaVenda t;
    // The "CAIXA" key is set to "S" before start-up; the test then requires the toolbar action
    // holding SBCaixa to be visible.
    t.chaves({{"CAIXA", "S"}});
    t.iniciar();
    TFPrincipal& f = t.f();
    // The screen is marked ready with no sale open before the till menu is used.
    Venda.TelaPronta = true;
    Venda.VendaAberta = false;
    SangriaResponder(t.db);
    // The procedure answers code 3001. The print hook must later record exactly that code.
    t.db.proc("sp_caixa_lancamento_json").row({"codigo"}, {3001});
    std::vector<QString> impressos;
    // Replaces the print entry point with a hook that records ImpParam.ImpLancamentoCodigo at
    // print time. FinanceiroImprimirReiniciar restores it at the end, since the lambda holds a
    // reference to this test's local vector.
    FinanceiroImprimir = [&](FinanceiroImpressao) { impressos.push_back(ImpParam.ImpLancamentoCodigo); };

    // Stays empty unless a check inside the modal handler fails. It is reported after the click,
    // together with the other expectations.
    QString estado;
    // Runs when TFRetiradaCaix is shown modally. It shows the dialog, fills it and returns its
    // result, as exec would.
    t.operador.onModal("TFRetiradaCaix", [&](QDialog& d) {
        d.show();
        if (d.findChild<QComboBox*>("cxTipoMov")->count() != 1) estado = "tipos";
        SangriaDigitar(d);
        const int r = d.result();
        d.hide();
        return r;
    });
    // Answers are queued in the order the questions come after the dialog closes: yes to printing,
    // then no to recording another movement.
    t.operador.answer(true);    // print the voucher
    t.operador.answer(false);   // no further movement

    bool botaoMostrado = false;
    // Checks the visibility of the toolbar action that owns SBCaixa, not the button's own flag.
    for (QAction* a : f.dxBarManager1Bar1->actions())
        if (f.dxBarManager1Bar1->widgetForAction(a) == f.SBCaixa) botaoMostrado = a->isVisible();
    ASSERT_TRUE(botaoMostrado);
    f.SBCaixa->click();
    QMenu* menu = f.barra->PopupMenu6;
    ASSERT_TRUE(menu->isVisible());
    QAction* item = f.findChild<QAction*>("Movimentao1");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QString::fromUtf8("Lançamento de Caixa"));
    // Clicks at the item's centre inside the menu rather than triggering the action, so the menu's
    // own mouse handling is exercised.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());

    EXPECT_TRUE(estado.isEmpty()) << estado.toStdString();
    // The last dialog opened must be the movement dialog itself.
    EXPECT_EQ(t.operador.dialogs().back(), "TFRetiradaCaix");
    const auto c = t.db.callsWith("exec sp_caixa_lancamento_json");
    ASSERT_EQ(c.size(), 1u);
    // The JSON uses \r between fields. The asserted prefix carries company 2 and user 7 of the
    // session, till 4 from QGRAU, document 15, movement 5, the history and the value 120,50
    // written as 120.5.
    EXPECT_TRUE(c[0].sql.contains("exec sp_caixa_lancamento_json '{\r\"empcod\": 2,\r\"usucx\": 7,\r\"caixa\": 4,\r\"doc\": 15,\r"
                                    "\"codop\": 5,\r\"operacao\": \"RETIRADA\",\r\"historico\": \"Sangria\",\r\"tipo\": \"D\",\r"
                                    "\"centcust\": \"N\",\r\"valor\": 120.5, \r"))
        << c[0].sql.toStdString();
    // One print only, under the code the procedure returned.
    EXPECT_EQ(impressos, std::vector<QString>{"3001"});
    FinanceiroImprimirReiniciar();
}

// A movement confirmed from the till menu whose answer was lost, its check
// failing, the dialog closed on it (or the program stopped there): its voucher
// is offered once, under the code its token kept, without the dialog, by the
// main window's next start or by the next opening of "Lançamento de Caixa";
// later openings offer nothing.
TEST(CaixaLancamentoTela, AVoucherLeftOwedIsOfferedOnceAtTheNextStartOrOpening)
{
    // Runs the same scenario twice: once recovered by a restart of the main window, once by
    // reopening "Lançamento de Caixa".
    for (const bool reinicio : {true, false}) {
        SCOPED_TRACE(reinicio ? "the program started again" : "the cash movement opened again");
        QTemporaryDir pasta;
        // Each pass keeps its journal in a fresh temporary directory, so pending entries from one
        // pass cannot reach the next.
        Db::DiarioAbrir(pasta.filePath("Pendencias.json"));
        TelaVenda t;
        t.chaves({{"CAIXA", "S"}});
        t.iniciar();
        Venda.TelaPronta = true;
        Venda.VendaAberta = false;
        SangriaResponder(t.db);
        // The fake server commits the call but loses its answer, once only. The check of the token
        // is dropped once as well, so the outcome stays unknown to the client.
        t.db.proc("sp_caixa_lancamento_json").row({"codigo"}, {3001}).lost().once();
        t.db.on(kChecagemToken).dropped().once();
        std::vector<QString> impressos;
        FinanceiroImprimir = [&](FinanceiroImpressao) { impressos.push_back(ImpParam.ImpLancamentoCodigo); };
        // Repeats the first test's menu path without assertions, so it can be called for each
        // opening.
        const auto abrir = [&] {
            t.f().SBCaixa->click();
            QMenu* menu = t.f().barra->PopupMenu6;
            QAction* item = t.f().findChild<QAction*>("Movimentao1");
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        };
        t.operador.onModal("TFRetiradaCaix", [&](QDialog& d) {
            d.show();
            SangriaDigitar(d);
            d.hide();
            // Rejected after typing and confirming: the dialog is closed on the failed check.
            return int(QDialog::Rejected);
        });
        abrir();
        // The movement was written once on the server despite the lost answer.
        ASSERT_EQ(t.db.committed("exec sp_caixa_lancamento_json"), 1);
        // No question comes at this point; the voucher offer is left for later.
        ASSERT_TRUE(t.operador.questions().empty());

        // From here on the dialog is rejected at once, so a recorded dialog only marks that an
        // opening happened.
        t.operador.onModal("TFRetiradaCaix", [](QDialog&) { return int(QDialog::Rejected); });
        t.operador.clear();
        t.operador.answer(true);   // the voucher is printed
        // Restart path: reload the journal from its file, restart the window, accept the due
        // steps, settle the journal, then start again.
        if (reinicio) {
            Db::DiarioRecarregar();
            t.reiniciar();
            PassosDevidos::Acolher();
            Db::DiarioAcertar();
            t.iniciar();
        } else {
            abrir();
        }
        // The question names 3001, the code the token kept from the lost answer.
        const QString anterior = QString::fromUtf8("Deseja imprimir o lançamento anterior, código 3001?");
        EXPECT_EQ(t.operador.questions(), std::vector<QString>{anterior});
        EXPECT_EQ(impressos, std::vector<QString>{"3001"});
        // Still one call in total: recovery prints without sending the movement again.
        EXPECT_EQ(t.db.callsWith("exec sp_caixa_lancamento_json").size(), 1u);

        t.operador.clear();
        abrir();
        // The third opening asks nothing, because the voucher was already offered.
        EXPECT_TRUE(t.operador.questions().empty()) << "offered once";
        // After clear(), only this opening's dialog is recorded: the movement dialog opens
        // normally once nothing is owed.
        EXPECT_EQ(t.operador.dialogs(), std::vector<QString>{"TFRetiradaCaix"});
        FinanceiroImprimirReiniciar();
        // Clears pending entries and closes the journal so the next pass begins empty.
        Db::PendentesLimpar();
        Db::DiarioFechar();
    }
}
