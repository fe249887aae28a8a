// The release request dialog against the fake database.
#include "core/UDM1.h"
#include "core/USolicitLiberacao.h"
#include "platform/db/Escrita.h"
#include "platform/db/Pendencia.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/MensagensLiberacao.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ScriptedResponder.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

namespace {

// The procedure's own column order; the dialog reads them by name.
const QStringList kColunas{"COD", "STATUS", "MEN"};

// The fake database is declared before TDM1, so it exists when the data module is built and is
// destroyed after it. The constructor points the global DM1 at this module and resets the global
// request. It then fills code 41, company 2 and user 7, which the first test expects as the COD,
// EMP and USU inputs.
struct AmbienteLiberacao {
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;
    AmbienteLiberacao()
    {
        DM1 = &dm;
        SolicitLiberacaoReiniciar();
        SolicitLiberacao.SolicitLibCodigo = 41;
        SolicitLiberacao.SolicitLibEmpresa = 2;
        SolicitLiberacao.SolicitLibUsuario = 7;
    }
    // The global is cleared so nothing later reaches the destroyed module through DM1.
    ~AmbienteLiberacao() { DM1 = nullptr; }
};

} // namespace

TEST(SolicitLiberacao, WaitsThenShowsTheApprovalWhenTheAnswerFlips)
{
    AmbienteLiberacao a;
    // Three scripted answers, one per call, are chained with then(). The first two are "A" with
    // two messages; the third is "S" with a third message.
    a.db.proc("SP_LIBERCAO_MENSAGEM")
        .rows(kColunas, {{1, "L", "Pedido de prazo"}, {2, "N", "Vou ver"}})
        .outputs({{"CHE", "A"}})
        .then()
        .rows(kColunas, {{1, "L", "Pedido de prazo"}, {2, "N", "Vou ver"}})
        .outputs({{"CHE", "A"}})
        .then()
        .rows(kColunas, {{1, "L", "Pedido de prazo"}, {2, "N", "Vou ver"}, {3, "S", "Liberado"}})
        .outputs({{"CHE", "S"}});
    TFSolicitLiberacao f;
    // FormShow polls once on opening and leaves the timer running every 5000 ms.
    f.FormShow();
    EXPECT_TRUE(f.Timer1->isActive());
    EXPECT_EQ(f.Timer1->interval(), 5000);
    EXPECT_EQ(SolicitLiberacao.SolicitLibStatus, "A");
    EXPECT_EQ(f.Label1->text(), QString::fromUtf8("Aguardando Aprovação"));
    EXPECT_FALSE(f.sBitBtn1->isHidden());
    EXPECT_TRUE(f.sBitBtn2->isHidden());
    EXPECT_FALSE(f.Image3->isHidden());
    // Column 1 holds the message text; column 0 keeps the message's COD under Qt::UserRole.
    ASSERT_EQ(f.DSAcompanha->rowCount(), 2);
    EXPECT_EQ(f.DSAcompanha->item(1, 1)->text(), "Vou ver");
    EXPECT_EQ(f.DSAcompanha->item(1, 0)->data(Qt::UserRole).toInt(), 2);

    // The opening poll runs on ADOCRelatorio with an empty MEN, SIS "T" and CHE "N".
    const auto call = a.db.callsTo("SP_LIBERCAO_MENSAGEM").at(0);
    EXPECT_EQ(call.connection, "ADOCRelatorio");
    EXPECT_EQ(call.input("COD").toInt(), 41);
    EXPECT_EQ(call.input("EMP").toInt(), 2);
    EXPECT_EQ(call.input("USU").toInt(), 7);
    EXPECT_EQ(call.input("MEN").toString(), "");
    EXPECT_EQ(call.input("SIS").toString(), "T");
    EXPECT_EQ(call.input("CHE").toString(), "N");

    // The selected message stays selected across polls.
    f.cxGrid1DBTableView1->setCurrentIndex(f.DSAcompanha->index(1, 1));
    // The first timer poll still gets "A". The second gets "S", which swaps the waiting image and
    // send button for the approved image and the OK button.
    f.Timer1Timer();
    EXPECT_EQ(SolicitLiberacao.SolicitLibStatus, "A");
    f.Timer1Timer();
    EXPECT_EQ(SolicitLiberacao.SolicitLibStatus, "S");
    EXPECT_EQ(f.Label1->text(), "Aprovado");
    EXPECT_FALSE(f.Image1->isHidden());
    EXPECT_TRUE(f.Image3->isHidden());
    EXPECT_FALSE(f.sBitBtn2->isHidden());
    EXPECT_TRUE(f.sBitBtn1->isHidden());
    EXPECT_EQ(f.DSAcompanha->rowCount(), 3);
    // Row 1 stays current even though the list was rebuilt with a third row.
    EXPECT_EQ(f.cxGrid1DBTableView1->currentIndex().row(), 1);

    emit f.sBitBtn2->clicked();   // "OK"
    EXPECT_FALSE(f.Timer1->isActive());
    EXPECT_EQ(SolicitLiberacao.SolicitLibStatus, "S");
}

TEST(SolicitLiberacao, ApprovedBeforeOpeningShowsItAtOnce)
{
    AmbienteLiberacao a;
    a.db.proc("SP_LIBERCAO_MENSAGEM").outputs({{"CHE", "S"}});   // no messages, only the status
    TFSolicitLiberacao f;
    f.FormShow();
    EXPECT_EQ(SolicitLiberacao.SolicitLibStatus, "S");
    EXPECT_EQ(f.Label1->text(), "Aprovado");
    EXPECT_FALSE(f.sBitBtn2->isHidden());
    EXPECT_EQ(f.DSAcompanha->rowCount(), 0);
    // With no rows returned, the Vazio widget is shown.
    EXPECT_FALSE(f.Vazio->isHidden());
}

TEST(SolicitLiberacao, ClosingWhileWaitingReturnsAwaiting)
{
    AmbienteLiberacao a;
    a.db.proc("SP_LIBERCAO_MENSAGEM").outputs({{"CHE", "A"}});
    TFSolicitLiberacao f;
    f.FormShow();
    // Closing stops the polling and leaves status "A", so the caller sees the request as still
    // waiting.
    f.reject();   // the window's close box
    EXPECT_FALSE(f.Timer1->isActive());
    EXPECT_EQ(SolicitLiberacao.SolicitLibStatus, "A");
}

TEST(SolicitLiberacao, CancelledOrRefusedIsReportedAsNotApproved)
{
    // Both "C" (cancelled) and "N" (refused) end as status "N" with the refusal image. Each pass
    // builds a fresh environment.
    for (const char* che : {"C", "N"}) {
        AmbienteLiberacao a;
        a.db.proc("SP_LIBERCAO_MENSAGEM").outputs({{"CHE", "A"}}).then().outputs({{"CHE", che}});
        TFSolicitLiberacao f;
        f.FormShow();
        f.Timer1Timer();
        EXPECT_EQ(SolicitLiberacao.SolicitLibStatus, "N") << che;
        EXPECT_EQ(f.Label1->text(), QString::fromUtf8("Não Aprovado"));
        EXPECT_FALSE(f.Image2->isHidden());
        EXPECT_FALSE(f.sBitBtn2->isHidden());
    }
}

TEST(SolicitLiberacao, MessagesAreSentTrimmedAndAnEmptyOneIsRefused)
{
    AmbienteLiberacao a;
    a.db.proc("SP_LIBERCAO_MENSAGEM").outputs({{"CHE", "A"}}).then().rows(kColunas, {{9, "L", "Preciso hoje"}}).outputs({{"CHE", "C"}});
    TFSolicitLiberacao f;
    f.FormShow();
    // Text made only of spaces and a line break counts as empty: one box appears and the procedure
    // is not called again.
    f.Memo1->setPlainText("   \n ");
    f.sBitBtn1Click();
    EXPECT_EQ(a.operador.last(), "A mensagem deve ser Informado!");
    EXPECT_EQ(a.db.callsTo("SP_LIBERCAO_MENSAGEM").size(), 1u);

    // Leading and trailing blanks are trimmed before sending, the apostrophe goes as typed, and
    // the memo is emptied. The answer to the send (CHE "C") is what sets status "N", and its
    // single-row listing becomes current.
    f.Memo1->setPlainText("  Preciso hoje, D'Ávila \n");
    f.sBitBtn1Click();
    const auto calls = a.db.callsTo("SP_LIBERCAO_MENSAGEM");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].input("MEN").toString(), QString::fromUtf8("Preciso hoje, D'Ávila"));
    EXPECT_TRUE(f.Memo1->toPlainText().isEmpty());
    EXPECT_EQ(SolicitLiberacao.SolicitLibStatus, "N");   // cancelled meanwhile
    EXPECT_EQ(f.cxGrid1DBTableView1->currentIndex().row(), 0);
}

TEST(SolicitLiberacao, AFailingPollShowsOneBoxAndPollingGoesOn)
{
    AmbienteLiberacao a;
    // The script is one good answer on opening, three timeouts, another good answer, then a
    // different error.
    a.db.proc("SP_LIBERCAO_MENSAGEM")
        .outputs({{"CHE", "A"}})
        .then().error("Timeout expired")
        .then().error("Timeout expired")
        .then().error("Timeout expired")
        .then().outputs({{"CHE", "A"}})
        .then().error("Connection reset");
    TFSolicitLiberacao f;
    f.FormShow();
    // Invoking the timer's timeout signal runs the poll as the timer would. Three failures in a
    // row give only one box, keep the timer running and keep the last known status.
    for (int i = 0; i < 3; ++i) QMetaObject::invokeMethod(f.Timer1, "timeout");
    ASSERT_EQ(a.operador.messages().size(), 1u);
    EXPECT_EQ(a.operador.last(), "Timeout expired");
    EXPECT_TRUE(f.Timer1->isActive());
    EXPECT_EQ(SolicitLiberacao.SolicitLibStatus, "A");
    // Once a poll works again, a new failure is worth a new box.
    QMetaObject::invokeMethod(f.Timer1, "timeout");
    QMetaObject::invokeMethod(f.Timer1, "timeout");
    EXPECT_EQ(a.operador.texts(), (QStringList{"Timeout expired", "Connection reset"}));
    f.reject();
    EXPECT_FALSE(f.Timer1->isActive());
}

namespace {

struct Mensagens : MensagensLiberacao {
    Mensagens() : MensagensLiberacao{QStringLiteral("SP_LIBERCAO_MENSAGEM"), kColunas} {}
};

} // namespace

// Every case of a message whose answer was lost, wherever the next "Mensagem"
// happens (the same dialog, the dialog opened again, another dialog on the
// same request): the message is stored once; while the server cannot tell,
// nothing is sent and the operator reads that it may already have gone. The
// text holds an en dash, which the column's code page keeps: the outcome is
// the token's, never a comparison of the stored text.
TEST(SolicitLiberacao, EveryLostMessageCaseStoresItOnceNeverSentBlind)
{
    // The pending writes are cleared at the start of each case, so one case's unresolved message
    // never carries into the next.
    for (const PerdaCaso& c : PerdaTabela()) {
        SCOPED_TRACE(PerdaCasoNome(c));
        Db::PendentesLimpar();
        AmbienteLiberacao a;
        Mensagens servidor;
        servidor.linhas = {{qint64(90), "L", "Pedido de liberação"}};
        servidor.instalar(a.db);
        auto f = std::make_unique<TFSolicitLiberacao>();
        f->FormShow();
        // The case's flags decide how the first write ends. It is "recusada" when refused,
        // "perdida" when it committed but the answer was lost, and "caiu" when it dropped before
        // the commit. linkCaiApos makes the check that follows fail as well.
        servidor.proximaEscrita = c.recusada ? "recusada" : c.commitou ? "perdida" : "caiu";
        servidor.linkCaiApos = c.conferenciaFalha;
        const auto enviar = [&f] {
            f->Memo1->setPlainText(QString::fromUtf8("Preciso hoje – D'Ávila"));
            emit f->sBitBtn1->clicked();
        };
        enviar();
        // The memo is emptied only when the first send was settled as stored.
        EXPECT_EQ(f->Memo1->toPlainText().isEmpty(), c.desfecho == PerdaDesfecho::Gravada);
        if (c.desfecho == PerdaDesfecho::Incerta)
            EXPECT_TRUE(a.operador.last().contains(QString::fromUtf8("não foi possível saber se a mensagem"))) << a.operador.last().toStdString();
        std::unique_ptr<TFSolicitLiberacao> primeiro;
        // An unsettled message is sent again from one of three places. It can be the same dialog,
        // or a new dialog replacing the old one, which is destroyed by the assignment. It can also
        // be a new dialog while the first is kept alive in primeiro. linkFora decides whether the
        // check fails again.
        if (c.desfecho != PerdaDesfecho::Gravada) {
            servidor.linkFora = c.conferenciaFalhaDeNovo;
            if (c.seguinte == PerdaSeguinte::OutroDialogo) primeiro = std::move(f);
            if (c.seguinte != PerdaSeguinte::MesmoDialogo) {
                f = std::make_unique<TFSolicitLiberacao>();
                f->FormShow();
            }
            enviar();
        }
        // When the check fails again, the operator is told the outcome is still unknown and the
        // text stays in the memo for another try.
        if (c.conferenciaFalhaDeNovo) {
            EXPECT_TRUE(a.operador.last().contains(QString::fromUtf8("ainda não é conhecido"))) << a.operador.last().toStdString();
            EXPECT_FALSE(f->Memo1->toPlainText().isEmpty());
        } else {
            EXPECT_TRUE(f->Memo1->toPlainText().isEmpty());
            // The list shows the message the server holds, once.
            EXPECT_EQ(f->DSAcompanha->rowCount(), 2);
            EXPECT_EQ(f->DSAcompanha->item(1, 1)->text(), QString::fromUtf8("Preciso hoje – D'Ávila"));
        }
        // The rows beyond the seeded one are the messages stored, and their count must match the
        // case's gravadas. Writes are expected to be 2 for a refused case and the case's
        // escritas() otherwise.
        EXPECT_EQ(int(servidor.linhas.size()) - 1, c.gravadas());
        EXPECT_EQ(servidor.escritas, c.recusada ? 2u : c.escritas());
        // The newer dialog is destroyed before the kept one, and both go before the environment.
        f.reset();
        primeiro.reset();
    }
}

// No poll has answered yet (the opening's failed) and the request already
// holds a message of the same text: a message dropped before its commit is
// told not written (its token, not the listing, decides), and the retry
// stores it.
TEST(SolicitLiberacao, BeforeAnyPollAnsweredAnEarlierSameTextIsNotTakenForTheMessage)
{
    Db::PendentesLimpar();
    AmbienteLiberacao a;
    Mensagens servidor;
    // The server already holds message 95 with the same text as the one about to be sent.
    servidor.linhas = {{qint64(90), "L", "Pedido de liberação"}, {qint64(95), "L", "Preciso hoje"}};
    servidor.instalar(a.db);
    TFSolicitLiberacao f;
    // The link is down during FormShow, so the opening poll fails and no listing is known before
    // the send.
    servidor.linkFora = true;
    f.FormShow();
    servidor.linkFora = false;
    a.operador.clear();
    // The write drops before its commit. The operator must be told nothing was written even though
    // a same-text row exists, and the text stays for the retry. The second click then stores it: 3
    // rows and 2 writes.
    servidor.proximaEscrita = "caiu";
    f.Memo1->setPlainText("Preciso hoje");
    emit f.sBitBtn1->clicked();
    EXPECT_EQ(a.operador.last(), Db::MensagemNadaGravado(QStringLiteral("a mensagem")));
    EXPECT_EQ(f.Memo1->toPlainText(), "Preciso hoje");
    emit f.sBitBtn1->clicked();
    EXPECT_EQ(servidor.linhas.size(), 3u);
    EXPECT_EQ(servidor.escritas, 2u);
    EXPECT_TRUE(f.Memo1->toPlainText().isEmpty());
}

// A message whose outcome is unknown, then another text: the earlier one's
// outcome is told in its own words and the new text is sent, never taken as sent.
TEST(SolicitLiberacao, AnotherMessageAfterAnUnknownOneIsSentAndTheEarlierIsTold)
{
    // For each case, message A is sent with its write ending as the case's flags say. Message B is
    // then sent only when A's outcome is still unknown.
    for (const PerdaCaso& c : PerdaTabelaOutroDocumento()) {
        SCOPED_TRACE(PerdaCasoNome(c));
        Db::PendentesLimpar();
        AmbienteLiberacao a;
        Mensagens servidor;
        servidor.linhas = {{qint64(90), "L", "Pedido de liberação"}};
        servidor.instalar(a.db);
        TFSolicitLiberacao f;
        f.FormShow();
        servidor.proximaEscrita = c.commitou ? "perdida" : "caiu";
        servidor.linkCaiApos = c.conferenciaFalha;
        f.Memo1->setPlainText("Mensagem A");
        emit f.sBitBtn1->clicked();
        if (c.desfecho != PerdaDesfecho::Incerta) continue;   // settled at once: nothing left for B
        servidor.linkFora = c.conferenciaFalhaDeNovo;
        a.operador.clear();
        f.Memo1->setPlainText("Mensagem B");
        emit f.sBitBtn1->clicked();
        // If the check fails again, B is neither sent nor cleared, and the box says A's outcome is
        // still unknown.
        if (c.conferenciaFalhaDeNovo) {
            EXPECT_EQ(a.operador.last(), Db::MensagemAindaDesconhecido(QStringLiteral("a mensagem")));
            EXPECT_EQ(f.Memo1->toPlainText(), "Mensagem B");
        } else {
            // Otherwise the first box reports A's outcome through MensagemAnterior, with an empty
            // second argument and the case's commitou. No box quotes the server check, B becomes
            // the last row and the memo empties.
            ASSERT_FALSE(a.operador.texts().isEmpty());
            EXPECT_EQ(a.operador.texts().first(), Db::MensagemAnterior(QStringLiteral("a mensagem"), QString(), c.commitou));
            EXPECT_FALSE(a.operador.texts().join('\n').contains(QStringLiteral("conferência no servidor mostra")));
            EXPECT_EQ(servidor.linhas.back().value(2).toString(), "Mensagem B");
            EXPECT_TRUE(f.Memo1->toPlainText().isEmpty());
        }
        EXPECT_EQ(int(servidor.linhas.size()) - 1, c.gravadas());
        EXPECT_EQ(servidor.escritas, c.escritas());
    }
}
