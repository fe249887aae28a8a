// The sale screen's small dialogs against the fake database: operation,
// observation, sale release and the customer's payment terms.
#include "core/Sessao.h"
#include "VendaServidorTeste.h"
#include "core/UDM1.h"
#include "core/USolicitLiberacao.h"
#include "sale/UCondPagtoCliente.h"
#include "sale/UDMPE.h"
#include "sale/UFinalizacao.h"
#include "sale/UObserv.h"
#include "sale/UOperacao.h"
#include "sale/USolicitLiberaV.h"
#include "sale/UVendaEstado.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ModulosTeste.h"
#include "tests/support/Relogio.h"
#include "tests/support/ScriptedResponder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Each test builds a fresh fake database, scripted operator and session; the two ModuloGlobal
// members are given the globals DM1 and DMPE, and the destructor sets both globals back to null so
// no later code reaches a module that died with the fixture.
struct Dialogos : ::testing::Test {
    FakeDatabase db;
    ScriptedResponder operador;
    SessaoNova sessao;
    ModuloGlobal<TDM1> dm{DM1};
    ModuloGlobal<TDMPE> pe{DMPE};
    // The dialog modules keep their state in globals, so each one is reset before the test; the
    // session values set here reappear in the expected SQL, e.g. company 2 as EMPCODIGO=2, user 7
    // as USUCOD=7 and order 15 as PEDIDO=15.
    Dialogos()
    {
        VendaEstadoReiniciar();
        OperacaoReiniciar();
        ObservReiniciar();
        SolicitLiberaVReiniciar();
        CondPagtoClienteReiniciar();
        FinalizacaoReiniciar();
        Sessao.EmpresaCodigo = 2;
        Sessao.UsuarioCodigo = 7;
        Sessao.VendaPedido = QStringLiteral("15");
        // Customer "1" is the default customer, which the last test expects to be refused payment
        // terms.
        Sessao.ClientePadrao = QStringLiteral("1");
    }
    ~Dialogos() override
    {
        DMPE = nullptr;
        DM1 = nullptr;
    }
};

// Column order of the CLIENTE_PAG rows the tests feed: the row {42, 1, 20, 0, 0, 2, 5, "N",
// "30/60/90", null} reads as customer 42, CODPAG 1, DIAPAG 20, PRASOP 0, FORPAG 0, TIPFAT 2,
// CONDPAG 5, NFSN "N", the condition's description and an empty DATLAN.
const QStringList kPagtoDialogos{"CLIECODIGO", "CODPAG", "DIAPAG", "PRASOP", "FORPAG", "TIPFAT", "CONDPAG", "NFSN", "CONDPAGDESC", "DATLAN"};

} // namespace

// The first query lists the types the user may use, ordered by name; the second gives the user's
// default type, which wins when it returns a row and otherwise leaves the first listed type
// proposed.
TEST_F(Dialogos, OperationProposesTheDefaultOrTheFirstAllowedType)
{
    db.on("From USUARIO_CONTVEND U,TIPO_SAIDA T").rows({"TIPSAIDNOME"}, {{"Orçamento"}, {"Venda"}});
    // No default row here, so the proposal falls back to the first listed type, "Orçamento".
    db.on("from usuario,TIPO_SAIDA").rows({"TIPSAIDNOME"}, {});
    TFOperacao f;
    f.FormShow();
    EXPECT_EQ(f.cxComboBox1->currentText(), QString::fromUtf8("Orçamento"));
    EXPECT_EQ(Operacao.OperacaoTipo, 1);   // 0 becomes 1
    // The first statement sent is the allowed-type list, filtered by the session's user 7 and by
    // USUACESSA='S'.
    EXPECT_TRUE(db.statements().first().contains("Where USUCOD=7 and U.TIPSAID=T.TIPSAID and USUACESSA='S' Order by TIPSAIDNOME"));

    // On the second showing the default query names "Venda", which replaces the first listed type.
    db.on("from usuario,TIPO_SAIDA").rows({"TIPSAIDNOME"}, {{"Venda"}});
    f.FormShow();
    EXPECT_EQ(f.cxComboBox1->currentText(), "Venda");
}

// Confirming is refused for an empty name before any query, for a name with no TIPO_SAIDA row, and
// for a row whose PERMITIDA is "N"; only a permitted row confirms and sets the operation type from
// its TIPSAID.
TEST_F(Dialogos, OperationAcceptsOnlyARegisteredTypeTheUserMayUse)
{
    TFOperacao f;
    struct Caso {
        QString nome;
        std::vector<QVariantList> linhas;
        QString mensagem;
        bool confirmada;
    };
    const std::vector<Caso> casos = {
        {"", {}, QString::fromUtf8("A Operação deve ser informada!"), false},
        {"D'Ávila", {}, QString::fromUtf8("Operação não cadastrada!"), false},
        {"Transferência", {{9, "N"}}, QString::fromUtf8("Função não habilitada para este usuário!"), false},
        {"Venda", {{3, "S"}}, "", true},
    };
    // Each case clears the responder, the recorded calls and the confirmed flag, so one case's
    // message or confirmation cannot satisfy the next.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome.toStdString());
        operador.clear();
        db.clearCalls();
        Operacao.OperacaoConfirmada = false;
        // The lookup returns {TIPSAID, PERMITIDA}: no row means the name is not registered, "N"
        // means the user may not use it.
        db.on("from TIPO_SAIDA T where").rows({"TIPSAID", "PERMITIDA"}, c.linhas);
        f.cxComboBox1->setCurrentText(c.nome);
        f.BBConfirmarClick();
        EXPECT_EQ(Operacao.OperacaoConfirmada, c.confirmada);
        EXPECT_EQ(operador.last(), c.mensagem);
        // An empty name never reaches the database; any other name is matched in the WHERE with
        // each apostrophe doubled, so a name with a quote stays one SQL literal.
        if (!c.nome.isEmpty())
            EXPECT_TRUE(db.statements().last().endsWith("where T.TIPSAIDNOME='" + QString(c.nome).replace("'", "''") + "'"));
    }
    // The last case's row {3, "S"} is the one that set the type.
    EXPECT_EQ(Operacao.OperacaoTipo, 3);
    EXPECT_TRUE(db.statements().last().endsWith("where T.TIPSAIDNOME='Venda'"));
}

// The observation is read and written by order and company, and the memo's whole text goes into
// one quoted literal.
TEST_F(Dialogos, ObservationIsLoadedAndWrittenWhole)
{
    // Order 15 is what the expected statements show as PEDIDO=15.
    Observ.ObservVendaPedido = QStringLiteral("15");
    db.on("SELECT SAIDOBS").row({"SAIDOBS"}, {"Antiga"});
    TFObserv f;
    f.FormShow();
    EXPECT_EQ(f.cxMemo1->toPlainText(), "Antiga");
    EXPECT_EQ(db.statements().last(), "SELECT SAIDOBS from SAIDA Where PEDIDO=15 and EMPCODIGO=2");
    // The text carries apostrophes, a semicolon and a comment marker; the expected update shows
    // each apostrophe doubled, so all of it lands in SAIDOBS as text.
    f.cxMemo1->setPlainText(QString::fromUtf8("Casa da D'Ávila'; drop table SAIDA --"));
    f.BBConfirmarClick();
    EXPECT_EQ(SemCondicao(db.statements().last()),
              QString::fromUtf8("update SAIDA Set SAIDOBS='Casa da D''Ávila''; drop table SAIDA --' Where PEDIDO=15 and EMPCODIGO=2"));
    EXPECT_EQ(f.result(), QDialog::Accepted);
}

// The release window polls SP_LIBERCAO_ACOMPANHAMENTO on show and on each timer tick; the CHE
// output sets LiberacaoResultado and the status label, and with "A" the first button stays visible
// while the second is hidden.
TEST_F(Dialogos, ReleaseMessagesAndFailingPolls)
{
    db.proc("SP_LIBERCAO_ACOMPANHAMENTO").rows({"MEN", "STATUS", "COD"}, {{"Pedido", "A", 1}}).outputs({{"CHE", "A"}});
    TFSolicitLiberaV f;
    f.FormShow();
    EXPECT_EQ(SolicitLiberaV.LiberacaoResultado, "A");
    EXPECT_FALSE(f.cxButton1->isHidden());
    EXPECT_TRUE(f.cxButton2->isHidden());

    // With an empty memo the send is refused with a message.
    f.cxButton1Click();
    EXPECT_EQ(operador.last(), "A mensagem deve ser Informado!");
    // The spaces around the memo text are trimmed before it is passed as MEN, and the memo is
    // cleared once sent.
    f.cxMemo1->setPlainText("  Cliente antigo, pode liberar  ");
    f.cxButton1Click();
    EXPECT_EQ(db.callsTo("SP_LIBERCAO_ACOMPANHAMENTO").back().input("MEN").toString(), "Cliente antigo, pode liberar");
    EXPECT_TRUE(f.cxMemo1->toPlainText().isEmpty());

    // The supervisor refuses; then the server fails: the last status stays, the polling goes on.
    db.proc("SP_LIBERCAO_ACOMPANHAMENTO").rows({"MEN", "STATUS", "COD"}, {{"Pedido", "A", 1}}).outputs({{"CHE", "N"}});
    f.Timer1Timer();
    EXPECT_EQ(f.Label1->text(), QString::fromUtf8("Não Aprovada"));
    // From here every poll fails; three ticks of Timer1 follow.
    db.proc("SP_LIBERCAO_ACOMPANHAMENTO").error("Conexão perdida");
    for (int i = 0; i < 3; ++i) TimerDisparar(f.Timer1);
    EXPECT_EQ(f.Label1->text(), QString::fromUtf8("Não Aprovada"));
    EXPECT_EQ(SolicitLiberaV.LiberacaoResultado, "N");
    EXPECT_TRUE(f.Timer1->isActive());
    // One box for the failure, however many ticks failed.
    EXPECT_EQ(operador.texts(), (QStringList{"A mensagem deve ser Informado!", QString::fromUtf8("Conexão perdida")}));
}

TEST_F(Dialogos, PaymentTermsShowTheEmptyOrTheStoredState)
{
    CondPagtoCliente.CondPagtoClienteCliente = QStringLiteral("42");
    db.on("from CONDPAG where LIBERADO").rows({"CONDPAG", "CONDPAGDESC"}, {{4, "30/60"}, {5, "30/60/90"}});
    db.on("from PARAM_DIA_VENCIMENTO").rows({"DIAVEN", "DIAFEC"}, {{10, 25}, {20, 5}});
    db.on("from CLIENTE_PAG").rows(kPagtoDialogos, {});
    TFCondPagtoCliente f;
    f.FormShow();
    // Customer 42 reaches the CLIENTE_PAG query as the first bound value, not in the SQL text.
    EXPECT_EQ(db.callsWith("from CLIENTE_PAG").at(0).binds.value(0).toInt(), 42);
    // With no stored row the dialog is in its empty state: the three buttons are enabled, one set
    // of image buttons shown and the other hidden.
    for (QPushButton* b : {f.cxButton1, f.cxButton2, f.cxButton3}) EXPECT_TRUE(b->isEnabled());
    for (QToolButton* b : {f.Image7, f.Image2, f.Image10}) EXPECT_FALSE(b->isHidden());
    for (QToolButton* b : {f.Image6, f.Image4, f.Image9}) EXPECT_TRUE(b->isHidden());

    // A stored row with condition 5, NFSN "S" and a DATLAN.
    db.on("from CLIENTE_PAG").rows(kPagtoDialogos, {{42, 1, 20, 0, 0, 2, 5, "S", "30/60/90", QDateTime(QDate(2024, 1, 2), QTime())}});
    // Reopening the query alone switches the dialog to the stored state without showing it again.
    f.ADOQPagtoAbrir();
    EXPECT_FALSE(f.Panel1->isHidden());
    EXPECT_TRUE(f.Panel2->isHidden());
    EXPECT_TRUE(f.cxButton3->isEnabled());
    EXPECT_FALSE(f.cxButton1->isEnabled());
    EXPECT_FALSE(f.Image4->isHidden());
    EXPECT_TRUE(f.Image2->isHidden());
    // CheckBox3 follows NFSN "S", the list shows the stored condition's description and DATLAN is
    // shown as day/month/year.
    EXPECT_TRUE(f.CheckBox3->isChecked());
    EXPECT_EQ(f.cxLookupComboBox13->currentText(), "30/60/90");
    EXPECT_EQ(f.LData2->text(), "02/01/2024");
}

// The operator picks a condition on the real dialog and closes it with Esc:
// only a change made in change mode, by a user with the right to change and
// where no release is required, is stored; a refused save or release puts the
// stored terms back in the lists and leaves nothing to write at the close.
TEST_F(Dialogos, ClosingStoresOnlyAnAllowedChange)
{
    CondPagtoCliente.CondPagtoClienteCliente = QStringLiteral("42");
    db.on("from CONDPAG where LIBERADO").rows({"CONDPAG", "CONDPAGDESC"}, {{4, "30/60"}, {5, "30/60/90"}});
    db.on("from PARAM_DIA_VENCIMENTO").rows({"DIAVEN", "DIAFEC"}, {{10, 25}, {20, 5}});
    // Code 31 is the release request a save creates; a refused or waiting release deletes it
    // again.
    db.on("SELECT @CODIGO AS CODIGO").row({"CODIGO"}, {31});
    // The only write the close may make: condition 4 (30/60) for customer 42, CODPAG 1.
    const QString gravar = "UPDATE CLIENTE_PAG SET CONDPAG=4 WHERE CLIECODIGO=42 AND CODPAG=1";
    enum class Passo { Nenhum, Alterar, AlterarGravar };
    struct Caso {
        const char* nome;
        bool termos;            // the customer has monthly terms (condition 5)
        Passo passo;            // change mode entered; and its save clicked
        const char* alterar;    // ACESSO 228 ALTERAR
        // The ABILIT answered for CODIGO=211: with "S" a change needs the supervisor's release.
        const char* chave211;
        const char* liberacao;  // the supervisor's answer
        bool grava;             // the close stores condition 4
        const char* mensagem;   // the last thing the operator reads, empty: nothing
        const char* erroGravacao = nullptr;   // the server refuses the close's write
    };
    // In the server-refusing case the write still counts once: the attempt is recorded and its
    // error is the last message the operator reads.
    const Caso casos[] = {
        {"no stored terms", false, Passo::Nenhum, "S", "N", "", false, ""},
        {"stored terms, outside change mode", true, Passo::Nenhum, "S", "N", "", false, ""},
        {"change mode without the right", true, Passo::Alterar, "N", "N", "", false, "Usuario sem permissão!"},
        {"change mode needing a release", true, Passo::Alterar, "S", "S", "", false,
         "A condição de pagamento escolhida não foi gravada: a alteração precisa de liberação."},
        {"change mode with the right", true, Passo::Alterar, "S", "N", "", true, ""},
        {"change mode, the server refusing", true, Passo::Alterar, "S", "N", "", true, "Deadlock victim", "Deadlock victim"},
        {"save refused for the right", true, Passo::AlterarGravar, "N", "N", "", false, "Usuario sem permissão!"},
        {"save whose release is refused", true, Passo::AlterarGravar, "S", "S", "N", false, ""},
        {"save whose release is left waiting", true, Passo::AlterarGravar, "S", "S", "A", false, ""},
    };
    // Each pass starts from cleared calls and messages and sets its own answers, so cases do not
    // see each other's statements.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db.clearCalls();
        operador.clear();
        // With terms the stored row is condition 5 on day 20; without, CLIENTE_PAG returns no
        // rows.
        db.on("from CLIENTE_PAG").rows(kPagtoDialogos, c.termos ? std::vector<QVariantList>{{42, 1, 20, 0, 0, 2, 5, "N", "30/60/90", QVariant()}}
                                                        : std::vector<QVariantList>{});
        db.on("Select ALTERAR").row({"STAT"}, {QString::fromLatin1(c.alterar)});
        db.on("CODIGO=211)").row({"ABILIT", "VALOR"}, {QString::fromLatin1(c.chave211), ""});
        if (c.erroGravacao) db.on("UPDATE CLIENTE_PAG SET CONDPAG").error(c.erroGravacao).once();
        const QString liberacao = QString::fromLatin1(c.liberacao);
        // The release dialog is not shown: the responder sets the case's answer as the status and
        // returns 1 in its place.
        operador.onModal("TFSolicitLiberacao", [&](QDialog&) {
            SolicitLiberacao.SolicitLibStatus = liberacao;
            return 1;
        });

        TFCondPagtoCliente f;
        f.show();
        // Key and mouse events need the window exposed first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        auto* condicoes = f.findChild<QComboBox*>("cxLookupComboBox13");
        auto* dias = f.findChild<QComboBox*>("cxLookupComboBox2");
        auto* alterar = f.findChild<QToolButton*>("Image11");
        auto* salvar = f.findChild<QToolButton*>("Image2");
        ASSERT_TRUE(condicoes && dias && alterar && salvar);
        // Index 1 is 30/60/90, the second of conditions 4 and 5; with no stored terms nothing is
        // selected.
        EXPECT_EQ(condicoes->currentIndex(), c.termos ? 1 : -1);
        // Outside change mode the stored terms are only shown.
        EXPECT_EQ(condicoes->isEnabled(), !c.termos);
        if (c.termos) EXPECT_FALSE(dias->isEnabled());

        if (c.passo != Passo::Nenhum) {
            // The change button lives on Panel1, which cxButton3 shows when it is hidden.
            if (!f.Panel1->isVisible()) f.cxButton3->click();
            QTest::mouseClick(alterar, Qt::LeftButton);
            EXPECT_TRUE(condicoes->isEnabled());
            EXPECT_TRUE(dias->isEnabled());
        }
        // The operator picks 30/60 by keys; a disabled list does not move.
        condicoes->setFocus();
        // Up from 30/60/90, or Home from no selection, lands on 30/60, condition 4.
        QTest::keyClick(condicoes, c.termos ? Qt::Key_Up : Qt::Key_Home);
        if (c.passo == Passo::AlterarGravar) {
            dias->setFocus();
            QTest::keyClick(dias, Qt::Key_Home);   // day 10
            QTest::mouseClick(salvar, Qt::LeftButton);
            // The save wrote nothing, whichever check refused it.
            EXPECT_TRUE(db.callsWith("UPDATE CLIENTE_PAG SET DIAPAG").empty());
            // The refusal shows the stored terms again, outside change mode.
            EXPECT_TRUE(f.isVisible());
            EXPECT_EQ(condicoes->currentData().toInt(), 5);
            EXPECT_EQ(dias->currentText(), "20");
            EXPECT_FALSE(condicoes->isEnabled());
            EXPECT_FALSE(f.modoAlteracao());
            // For a release answered "N" or "A" the request 31 is deleted once.
            if (liberacao == u"N" || liberacao == u"A")
                EXPECT_EQ(db.callsWith("DELETE FROM LIBERACAO_PROCESSOS WHERE EMPCOD=2 and CODLIB=31").size(), 1u);
            QTest::keyClick(condicoes, Qt::Key_Up);   // disabled again
        }
        // Esc closes the dialog; the close is where a pending change of condition may be written.
        QTest::keyClick(&f, Qt::Key_Escape);
        EXPECT_FALSE(f.isVisible());

        const auto escritas = db.callsWith("UPDATE CLIENTE_PAG SET CONDPAG");
        // ASSERT, so the write below is only read when one exists.
        ASSERT_EQ(escritas.size(), c.grava ? 1u : 0u);
        if (c.grava) EXPECT_EQ(escritas[0].sql, gravar);
        if (*c.mensagem) EXPECT_TRUE(operador.last().contains(QString::fromUtf8(c.mensagem))) << operador.last().toStdString();
        else EXPECT_TRUE(operador.messages().empty()) << operador.texts().join(" | ").toStdString();
    }
}

// SalvarMensal checks the closing day first, then the condition, and only then inserts the monthly
// row and accepts the dialog.
TEST_F(Dialogos, MonthlyTermsAreSavedOnlyWhenComplete)
{
    CondPagtoCliente.CondPagtoClienteCliente = QStringLiteral("42");
    db.on("from CONDPAG where LIBERADO").rows({"CONDPAG", "CONDPAGDESC"}, {{5, "30/60/90"}});
    // No day rows, so the day list starts empty and the first save is refused for the closing day.
    db.on("from PARAM_DIA_VENCIMENTO").rows({"DIAVEN", "DIAFEC"}, {});
    db.on("from CLIENTE_PAG").rows(kPagtoDialogos, {});
    TFCondPagtoCliente f;
    f.FormShow();
    f.SalvarMensal();
    EXPECT_EQ(operador.last(), "O \"Dia do Fechamento\" deve ser informado!");
    f.cxLookupComboBox2->addItem("10");
    f.cxLookupComboBox2->setCurrentIndex(0);
    // A day but no condition: refused for the condition, still with no insert.
    f.cxLookupComboBox13->setCurrentIndex(-1);
    f.SalvarMensal();
    EXPECT_EQ(operador.last(), QString::fromUtf8("A \"Condição de Pagto\" deve ser informada!"));
    EXPECT_TRUE(db.callsWith("INSERT INTO CLIENTE_PAG").empty());

    // Complete: day 10, condition 5 and the checked box give DIAPAG 10, CONDPAG 5, NFSN 'S', with
    // TIPFAT 2.
    f.cxLookupComboBox13->setCurrentIndex(0);
    f.CheckBox3->setChecked(true);
    f.SalvarMensal();
    EXPECT_EQ(db.statements().last(),
              "INSERT INTO CLIENTE_PAG(CLIECODIGO,CODPAG,DIAPAG,FORPAG,TIPFAT,CONDPAG,NFSN)VALUES(42,1,10,0,2,5,'S')");
    EXPECT_EQ(f.result(), QDialog::Accepted);

    db.clearCalls();
    // The cash variant inserts TIPFAT 1 with null day and condition and NFSN 'N'.
    f.SalvarAvista();
    EXPECT_EQ(db.statements().last(),
              "INSERT INTO CLIENTE_PAG(CLIECODIGO,CODPAG,DIAPAG,FORPAG,TIPFAT,CONDPAG,NFSN)VALUES(42,1,null,0,1,null,'N')");
}

// Five cases by ALTERAR, switch 211 and release answer: without the right a message and no update;
// with the right and the switch off the update goes straight; with the switch on the release
// decides, "S" updating and keeping the request, "N" or "A" updating nothing and deleting request
// 31.
TEST_F(Dialogos, ChangingMonthlyTermsNeedsTheRightAndAnApprovedRelease)
{
    CondPagtoCliente.CondPagtoClienteCliente = QStringLiteral("42");
    db.on("from CONDPAG where LIBERADO").rows({"CONDPAG", "CONDPAGDESC"}, {{4, "30/60"}, {5, "30/60/90"}});
    db.on("from PARAM_DIA_VENCIMENTO").rows({"DIAVEN", "DIAFEC"}, {{10, 25}, {20, 5}});
    db.on("from CLIENTE_PAG").rows(kPagtoDialogos, {{42, 1, 20, 0, 0, 2, 5, "N", "30/60/90", QVariant()}});
    db.on("SELECT @CODIGO AS CODIGO").row({"CODIGO"}, {31});
    struct Caso {
        const char* alterar;
        const char* chave211;
        const char* resposta;   // of the release, empty: not asked
        bool atualiza;
        bool removePedido;
    };
    for (const Caso& c : {Caso{"N", "N", "", false, false}, Caso{"S", "N", "", true, false}, Caso{"S", "S", "N", false, true},
                          Caso{"S", "S", "A", false, true}, Caso{"S", "S", "S", true, false}}) {
        SCOPED_TRACE(std::string(c.alterar) + c.chave211 + c.resposta);
        db.clearCalls();
        operador.clear();
        db.on("Select ALTERAR").row({"STAT"}, {QString::fromLatin1(c.alterar)});
        db.on("CODIGO=211)").row({"ABILIT", "VALOR"}, {QString::fromLatin1(c.chave211), ""});
        const QString resposta = QString::fromLatin1(c.resposta);
        operador.onModal("TFSolicitLiberacao", [&](QDialog&) {
            SolicitLiberacao.SolicitLibStatus = resposta;
            // The request code read from SELECT @CODIGO is handed to the release dialog.
            EXPECT_EQ(SolicitLiberacao.SolicitLibCodigo, 31);
            return 1;
        });
        TFCondPagtoCliente f;
        f.FormShow();
        f.Alterar();
        f.cxLookupComboBox2->setCurrentText("10");
        f.cxLookupComboBox13->setCurrentIndex(0);
        f.SalvarMensal();
        EXPECT_EQ(!db.callsWith("UPDATE CLIENTE_PAG SET DIAPAG=10,CONDPAG=4,NFSN='N' WHERE CLIECODIGO=42 AND CODPAG=1").empty(), c.atualiza);
        EXPECT_EQ(!db.callsWith("DELETE FROM LIBERACAO_PROCESSOS WHERE EMPCOD=2 and CODLIB=31").empty(), c.removePedido);
        // The release dialog opens only in the cases that give it an answer, those with the right
        // and switch 211 on.
        EXPECT_EQ(!operador.dialogs().empty(), !resposta.isEmpty());
        if (QLatin1String(c.alterar) == u"N") EXPECT_EQ(operador.last(), QString::fromUtf8("Usuario sem permissão!"));
    }
    // Calls are cleared at each pass, so only the last case's request remains: one INSERT.
    const auto pedido = db.callsWith("INSERT INTO LIBERACAO_PROCESSOS");
    ASSERT_EQ(pedido.size(), 1u);
    // The insert carries UPDLOCK and HOLDLOCK hints in its company-filtered part, and its text
    // records the old day 20 with 30/60/90 and the new day 10 with 30/60, for customer 42 by user
    // 7.
    EXPECT_TRUE(pedido[0].sql.contains("WITH (UPDLOCK, HOLDLOCK) WHERE EMPCOD=2"));
    EXPECT_TRUE(pedido[0].sql.contains(QString::fromUtf8("VALUES(2,@CODIGO,0,9,7,GETDATE(),'Ateração de condição de pagto vencimento dia 20 em "
                                                         "30/60/90\r para vencimento dia 10 em 30/60',42)")));
}

// Removing asks first, and a "no" stops everything; with EXCLUIR "N" and switch 211 on, removal
// needs a release, here refused with "N"; with the switch off the row is deleted.
TEST_F(Dialogos, RemovingTermsAsksAndNeedsARightOrARelease)
{
    CondPagtoCliente.CondPagtoClienteCliente = QStringLiteral("42");
    db.on("from CONDPAG where LIBERADO").rows({"CONDPAG", "CONDPAGDESC"}, {});
    db.on("from PARAM_DIA_VENCIMENTO").rows({"DIAVEN", "DIAFEC"}, {});
    db.on("from CLIENTE_PAG").rows(kPagtoDialogos, {{42, 1, QVariant(), 0, 0, 1, QVariant(), "N", QVariant(), QVariant()}});
    db.on("Select EXCLUIR").row({"STAT"}, {"N"});
    db.on("CODIGO=211)").row({"ABILIT", "VALOR"}, {"S", ""});
    db.on("SELECT @CODIGO AS CODIGO").row({"CODIGO"}, {8});
    operador.onModal("TFSolicitLiberacao", [&](QDialog&) {
        SolicitLiberacao.SolicitLibStatus = QStringLiteral("N");
        return 1;
    });
    TFCondPagtoCliente f;
    f.FormShow();
    operador.answer(false);
    f.Remover();
    EXPECT_EQ(operador.questions().back(), "Deseja mesmo excluir este Registro?");
    // The refused question stops before any release request is created.
    EXPECT_TRUE(db.callsWith("SELECT @CODIGO AS CODIGO").empty());

    f.Remover();   // refused by the supervisor
    EXPECT_TRUE(db.callsWith("DELETE FROM CLIENTE_PAG").empty());

    db.on("CODIGO=211)").row({"ABILIT", "VALOR"}, {"N", ""});
    f.Remover();   // switch off: any user removes
    EXPECT_EQ(db.callsWith("DELETE FROM CLIENTE_PAG").at(0).sql, "DELETE FROM CLIENTE_PAG WHERE CLIECODIGO=42 and CODPAG=1");
}

// CondicaoClienteAbrir refuses the default customer "1" with a message and no dialog; for customer
// 42 it opens the terms dialog, shows the stored terms through ClienteCondicaoMostrar, then calls
// PagamentoGravar, and keeps DIAPAG as the condition's day.
TEST_F(Dialogos, SaleScreenOpensTermsOnlyForARegisteredCustomer)
{
    TelaFinalizacao t;
    QStringList eventos;
    // The two callbacks record the order in which the screen is told.
    t.ClienteCondicaoMostrar = [&](const ClienteCondicao& c) { eventos << c.forma; };
    t.PagamentoGravar = [&] { eventos << "gravar"; };
    Sessao.ClienteCodigo = QStringLiteral("1");
    CondicaoClienteAbrir(t);
    EXPECT_EQ(operador.last(), QString::fromUtf8("Este cliente não pode ser informado condição de pagamento!"));
    EXPECT_TRUE(operador.dialogs().empty());

    Sessao.ClienteCodigo = QStringLiteral("42");
    // The summary row: form "BOLETO" and DIAPAG 10.
    db.on("FROM CLIENTE_PAG\nLEFT JOIN FORMA_PAGTO")
        .row({"DIA", "FORMPAGTIPO", "CONDPAGDESC", "QUAPARC", "QUANDIA", "DIAPAG", "FORPAG"}, {"Dia do Vencimento 10", "BOLETO", "30", 1, 30, 10, 4});
    CondicaoClienteAbrir(t);
    EXPECT_EQ(operador.dialogs(), std::vector<QString>{"TFCondPagtoCliente"});
    EXPECT_EQ(CondPagtoCliente.CondPagtoClienteCliente, "42");
    EXPECT_EQ(eventos, QStringList({"BOLETO", "gravar"}));
    EXPECT_EQ(Finalizacao.ClienteCondicaoDia, 10);
}
