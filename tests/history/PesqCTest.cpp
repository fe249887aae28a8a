// The quote folder and the quote status dialog on the real forms against the fake database.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "history/UMenusImpressao.h"
#include "history/UMultFunct.h"
#include "history/UPesqC.h"
#include "history/UStatusOrcamento.h"
#include "platform/widgets/DataHoraEdit.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "printing/UDMPrint.h"
#include "history/UPesqVendasSql.h"
#include "platform/db/Escrita.h"
#include "PesquisaTela.h"
#include "OrcamentoServidor.h"
#include "tests/support/MenuImpressaoLinha.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ServidorModelo.h"
#include "platform/db/Pendencia.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <utility>

namespace {

// The columns of the recheck the folder makes before changing or cancelling a quote. verificacao
// answers it for quote 40.
const QStringList kVerificar{"PEDIDO", "CANCELADO", "VISUTELVEND", "GERVEND"};

// Each test starts with the folder's and the status dialog's module state reset, the quote folder
// armed and the status entry server model installed. Prints are recorded, never run.
class PesqCTela : public PesquisaTela<TFPesqC> {
protected:
    // One (model, ImpParam.ImpDireto) pair per print request. The tests read true as printed and
    // false as previewed.
    std::vector<std::pair<int, bool>> impressoes;

    void SetUp() override
    {
        PesquisaTela::SetUp();
        // Resets the module flags such as PesqCConfirmado and StatusOrcConfirmado, so a value left
        // by one test cannot pass the next.
        PesqCReiniciar();
        StatusOrcReiniciar();
        PastaOrcamentosRegrar(db);
        // Replaces the print routine, so a key or button that prints only leaves a record here.
        PesqImpressaoExecutar = [this](PesqImpressao, int m) { impressoes.emplace_back(m, ImpParam.ImpDireto); };
        // servidor is a member built with the fixture on db, so it already exists when SetUp
        // installs the handler.
        OrcamentoStatusModelar(servidor);
    }
    // Built on db, so its write handlers see every batch the forms send through db.
    ServidorModelo servidor{db};
    // The status entries the server holds of a quote.
    std::vector<QVariantMap> entradas(int pedido) const
    {
        std::vector<QVariantMap> r;
        // A copy of the server's tables, so the vector returned does not change as later writes
        // land.
        ServidorModelo::Tabelas t = servidor.estado();
        // Filters by quote number only: every fixture here uses company 3.
        for (const QVariantMap& l : t["SAIDA_ORCAMENTO"].linhas)
            if (l["CODPED"].toInt() == pedido) r.push_back(l);
        return r;
    }
    TFPesqC& pesquisar()
    {
        TFPesqC& t = abrir();
        // Marks the form ready before searching. The tests show that, unready, F1 checks without
        // choosing and keys released in De do nothing. After this, quotes 40 and 41 are listed
        // with 40 focused.
        t.Pronto = true;
        t.SBPesquisar->click();
        return t;
    }
    void verificacao(const char* cancelado, const char* tela, const char* gervend)
    {
        // Answers the recheck of quote 40 with the given cancelled, confirmed-on-screen and
        // with-sale flags. ReopeningChecks calls it repeatedly and relies on each call governing
        // the next recheck.
        db.on("Select PEDIDO,CANCELADO,VISUTELVEND,GERVEND from SAIDA").row(kVerificar, {40, cancelado, tela, gervend});
    }
    // The status dialog with the one reason "PREÇO" (2): the operator picks it,
    // types "Achou caro" and confirms; with `deNovo` set, confirms once more
    // while it stays open (clearing it); then cancels a dialog still open.
    void statusResponder(bool* deNovo = nullptr)
    {
        // One active reason, so combo index 0 is PREÇO and its lookup answers ID 2.
        db.on("Select MOTIVO from MOTIVO_NAO_FECHAMENTO_ORCAMENTO where ATIVO='S'").rows({"MOTIVO"}, {{"PREÇO"}});
        db.on("Select ID from MOTIVO_NAO_FECHAMENTO_ORCAMENTO where MOTIVO='PREÇO'").row({"ID"}, {2});
        operador.onModal("TFStatusOrcamento", [deNovo](QDialog& d) {
            auto& s = static_cast<TFStatusOrcamento&>(d);
            s.show();
            s.cxComboBox1->setCurrentIndex(0);
            s.cxMemo1->setPlainText("Achou caro");
            s.BBConfirmar->click();
            // std::exchange clears the flag, so the extra Confirm happens at most once per arming.
            // The dialog still being open after a Confirm means the entry was not settled.
            if (s.isVisible() && deNovo && std::exchange(*deNovo, false)) s.BBConfirmar->click();
            // Whatever is still open is cancelled, so the modal always returns.
            if (s.isVisible()) s.BBCancelar->click();
            return s.result();
        });
    }
    // What the status dialog's first "Confirmar" left.
    struct StatusPrimeiro {
        QStringList dito;
        bool aberto = false;
        bool confirmado = false;
    };
    // The status dialog with the one reason "PREÇO" (2): the operator picks it,
    // types "Achou caro" and confirms, and confirms again while it stays open.
    void statusPreparar(StatusPrimeiro& primeiro)
    {
        db.on("Select MOTIVO from MOTIVO_NAO_FECHAMENTO_ORCAMENTO where ATIVO='S'").rows({"MOTIVO"}, {{"PREÇO"}});
        db.on("Select ID from MOTIVO_NAO_FECHAMENTO_ORCAMENTO where MOTIVO='PREÇO'").row({"ID"}, {2});
        operador.onModal("TFStatusOrcamento", [this, &primeiro](QDialog& d) {
            auto& s = static_cast<TFStatusOrcamento&>(d);
            s.show();
            s.cxComboBox1->setCurrentIndex(0);
            s.cxMemo1->setPlainText("Achou caro");
            s.BBConfirmar->click();
            // Records the operator's messages so far, whether the dialog stayed open and the
            // module's confirmed flag.
            primeiro = {operador.texts(), s.isVisible(), StatusOrc.StatusOrcConfirmado};
            // No cancel follows, unlike statusResponder: the tests using this expect the second
            // Confirm to record the entry.
            if (s.isVisible()) s.BBConfirmar->click();
            return s.result();
        });
    }
};

TEST_F(PesqCTela, OpensEmptyAndSearchesWithoutFiltersForTheChosenStatus)
{
    TFPesqC& t = abrir();
    // Opening alone runs no search, so the grid starts empty.
    EXPECT_TRUE(db.callsTo("SP_PESQUISAS_CADASTROS").empty());
    EXPECT_EQ(t.IBQSaida->rowCount(), 0);
    EXPECT_EQ(t.cxDateEdit1->text(), QDate::currentDate().toString("dd/MM/yyyy"));
    EXPECT_EQ(t.cxStatus->currentText(), "Todos");
    // NFIMP is not among the switches the folder reads.
    EXPECT_FALSE(db.callsWith("FROM PARAMPROG WHERE EMPCODIGO=@EMP").at(0).contains("NFIMP"));
    for (QLineEdit* g : t.Grades) EXPECT_TRUE(g->isHidden());

    // Clearing De drops the date filter: the expected clause below has no PEDDATA condition.
    t.cxDateEdit1->clear();
    t.cxStatus->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, which Qt only emits on user interaction, so the
    // signal is emitted by hand to start the search.
    emit t.cxStatus->activated(0);
    ASSERT_EQ(db.callsTo("SP_PESQUISAS_CADASTROS").size(), 1u);
    const QString sql = db.callsTo("SP_PESQUISAS_CADASTROS").at(0).input("SQL").toString();
    // Status index 0 shows as the ISNULL(TIPMOT,'A')='A' condition. Company 3 and user 7 come from
    // the session, and the list is ordered by quote.
    EXPECT_TRUE(sql.endsWith(" Where CANCELADO='N' and VENDSTAT<>'N' and S.EMPCODIGO=3 and VISUTELVEND<>'S' and UC.USUCOD=7 and USUACESSA='S' "
                             "and CONSULT='S' AND ORCASN='S' and ISNULL(TIPMOT,'A')='A' Order by PEDIDO"))
        << sql.toStdString();
    // Both rows answered by PastaOrcamentosRegrar are listed.
    EXPECT_EQ(t.IBQSaida->rowCount(), 2);
    // The plate and vehicle never show in the folder.
    EXPECT_FALSE(t.cxGrid1->colunaVisivel(5));
    EXPECT_FALSE(t.cxGrid1->colunaVisivel(6));
}

TEST_F(PesqCTela, TheFocusedItemShowsOnlyTheSizesItsProductHas)
{
    TFPesqC& t = pesquisar();
    const FakeCall g = db.callsWith("from PRODUTO_GRADE").back();
    // The size read is bound to company 3, quote 40 and product 77: the focused quote's single
    // item.
    EXPECT_EQ(g.binds, (QVariantList{3, 40, 77}));
    // Only the first three boxes show, matching P, M and G. Sizes with empty names stay hidden.
    for (int i = 0; i < 13; ++i) EXPECT_EQ(t.Grades[i]->isHidden(), i >= 3) << i;
    // The M box shows quantity 2, and the first label pairs the size name G with its number, "G
    // 01".
    EXPECT_EQ(t.Grades[1]->text(), "2");
    EXPECT_EQ(t.GradesRotulos[0]->text(), "G 01");
}

TEST_F(PesqCTela, ReopeningChecksTheQuoteAndAuditsTheChange)
{
    // One recheck answer per case, with the refusal the operator must be shown for it.
    struct Caso {
        const char *cancelado, *tela, *gervend;
        const char* mensagem;
    } casos[] = {
        {"S", "N", "N", "Este registro foi cancelado!"},
        {"N", "S", "N", "Este registro foi confirmado e não pode ser alterado!"},
        {"N", "N", "S", "Este registro foi confirmado com venda e não pode ser alterado!"},
    };
    TFPesqC& t = pesquisar();
    // Each refusal stops before VENDA_ALTERAR, as the check after the loop confirms.
    for (const Caso& c : casos) {
        verificacao(c.cancelado, c.tela, c.gervend);
        tecla(Qt::Key_F1);
        EXPECT_EQ(operador.last(), QString::fromUtf8(c.mensagem));
    }
    EXPECT_TRUE(db.callsTo("VENDA_ALTERAR").empty());
    // Column names with no row: the quote is no longer found, so the message is the deleted one.
    db.on("Select PEDIDO,CANCELADO,VISUTELVEND,GERVEND from SAIDA").rows(kVerificar);
    tecla(Qt::Key_F1);
    EXPECT_EQ(operador.last(), "Este registro foi excluido!");

    // Without the change right on the type.
    verificacao("N", "N", "N");
    // CHE "S" lets the reopen pass, so the user's rights decide what happens next.
    db.proc("VENDA_ALTERAR").outputs({{"CHE", "S"}, {"MEN", ""}});
    // ALTERAR is "N": the only right missing, and the one this refusal rests on.
    db.on("from USUARIO_CONTVEND where USUCOD=").row({"INCLUIR", "ALTERAR", "EXCLUIR", "CONSULT", "CONFIRMAR", "USUACESSA"},
                                                          {"S", "N", "S", "S", "S", "S"});
    tecla(Qt::Key_F1);
    EXPECT_EQ(operador.last(), QString::fromUtf8("Este usuário não tem permissão para modificar este registro!"));
    EXPECT_FALSE(PesqC.PesqCConfirmado);

    db.on("from USUARIO_CONTVEND where USUCOD=").row({"INCLUIR", "ALTERAR", "EXCLUIR", "CONSULT", "CONFIRMAR", "USUACESSA"},
                                                          {"S", "S", "S", "S", "S", "S"});
    // Enter on the grid reopens like F1. This time the rights allow it, so the quote is chosen.
    QTest::keyClick(t.cxGrid1->tabela(), Qt::Key_Return);
    EXPECT_TRUE(PesqC.PesqCConfirmado);
    EXPECT_EQ(PesqC.PesqCPedido, 40);
    // The audit batch doubles the type name's apostrophe in the varchar literal and passes the
    // quote's value 190.5 as listed. Exactly one such batch is sent.
    EXPECT_EQ(db.callsWith(QString::fromUtf8("declare @obs_log varchar(500)='Alterar Orçamento d''obra'\n"
                                             "exec sp_log_sistema_valor 3,94,7,2,40,6,@obs_log,190.5"))
                  .size(),
              1u);
    // The reopen asks VENDA_ALTERAR with TIP "A".
    EXPECT_EQ(db.callsTo("VENDA_ALTERAR").back().input("TIP").toString(), "A");
    // Choosing a quote closes the folder.
    EXPECT_FALSE(t.isVisible());
}

TEST_F(PesqCTela, BeforeTheFormIsReadyReopeningChecksButDoesNotChoose)
{
    TFPesqC& t = abrir();
    // Searches without setting Pronto, unlike pesquisar.
    t.SBPesquisar->click();
    verificacao("N", "N", "N");
    db.proc("VENDA_ALTERAR").outputs({{"CHE", "S"}, {"MEN", ""}});
    tecla(Qt::Key_F1);
    // The server is still asked to open quote 40, yet nothing is chosen and the folder stays open.
    EXPECT_EQ(db.callsTo("VENDA_ALTERAR").size(), 1u);
    EXPECT_FALSE(PesqC.PesqCConfirmado);
    EXPECT_TRUE(t.isVisible());
}

TEST_F(PesqCTela, CancellingAConfirmedQuoteIsRefusedAndAnOpenOneGoesToTheSaleActions)
{
    pesquisar();
    // A quote confirmed with a sale cannot be cancelled from the folder.
    verificacao("N", "N", "S");
    tecla(Qt::Key_F3);
    EXPECT_EQ(operador.last(), QString::fromUtf8("Este registro foi confirmado com venda e não pode ser excluida aqui!"));

    verificacao("N", "N", "N");
    db.proc("VENDA_ALTERAR").outputs({{"CHE", "S"}, {"MEN", ""}});
    db.on("from USUARIO_CONTVEND where USUCOD=").row({"INCLUIR", "ALTERAR", "EXCLUIR", "CONSULT", "CONFIRMAR", "USUACESSA"},
                                                          {"S", "S", "S", "S", "S", "S"});
    // For an open quote, after the question, the sale actions dialog opens in "Can" mode on quote
    // "40". The test answers for it as confirmed.
    operador.onModal("TFMultFunct", [](QDialog&) {
        EXPECT_EQ(MultFunct.MultFunctModo, "Can");
        EXPECT_EQ(MultFunct.MultFunctPedido, "40");
        MultFunct.MultFunctConfirmado = true;
        return int(QDialog::Accepted);
    });
    // Yes to "Deseja Excluir esta Venda?", so the cancel goes ahead to the sale actions.
    operador.answer(true);
    tecla(Qt::Key_F3);
    EXPECT_EQ(operador.questions().back(), "Deseja Excluir esta Venda?");
    // After the confirmed cancel the list is searched again, a second search in all, and focus
    // moves to quote 41.
    EXPECT_EQ(db.callsTo("SP_PESQUISAS_CADASTROS").size(), 2u);
    EXPECT_EQ(f->pedidoAtual(), 41);
}

TEST_F(PesqCTela, AStatusEntryIsNumberedInItsBatchAndTheListKeepsTheNextQuote)
{
    // Two reasons, so the combo has two entries. The second holds an apostrophe that its ID lookup
    // must double, as the rule below expects.
    db.on("Select MOTIVO from MOTIVO_NAO_FECHAMENTO_ORCAMENTO where ATIVO='S'").rows({"MOTIVO"}, {{"PREÇO"}, {"PRAZO D'ENTREGA"}});
    db.on("Select ID from MOTIVO_NAO_FECHAMENTO_ORCAMENTO where MOTIVO='PRAZO D''ENTREGA'").row({"ID"}, {4});
    int vezes = 0;
    operador.onModal("TFStatusOrcamento", [&](QDialog& d) {
        auto& s = static_cast<TFStatusOrcamento&>(d);
        s.show();
        // The first opening is for quote 40. The second comes after the list moved on to 41.
        EXPECT_EQ(StatusOrc.StatusOrcPedido, vezes == 0 ? "40" : "41");
        EXPECT_EQ(s.cxComboBox1->count(), 2);
        // Confirming with no reason chosen is refused and the dialog stays open, in both openings.
        s.BBConfirmar->click();
        EXPECT_EQ(operador.last(), "O Motivo deve ser informado!");
        // The first opening picks PRAZO D'ENTREGA, ID 4, with a text. The second only cancels.
        if (++vezes == 1) {
            s.cxComboBox1->setCurrentIndex(1);
            s.cxMemo1->setPlainText("Cliente vai pensar");
            s.BBConfirmar->click();
        } else s.BBCancelar->click();
        return s.result();
    });
    TFPesqC& t = pesquisar();
    // Clears the search's calls, so the counts below cover F2 alone.
    db.clearCalls();
    tecla(Qt::Key_F2);
    EXPECT_TRUE(StatusOrc.StatusOrcConfirmado);
    // One batch: a single transaction that works out @SEG under UPDLOCK,HOLDLOCK, inserts the
    // entry with an empty status, sets the quote's STORCAMENT to the reason ID 4 and commits.
    EXPECT_EQ(db.callsWith("SET XACT_ABORT ON\nBEGIN TRANSACTION\n"
                           "DECLARE @SEG INT SELECT @SEG=ISNULL(MAX(SEGORC),0)+1 FROM SAIDA_ORCAMENTO WITH (UPDLOCK,HOLDLOCK) "
                           "WHERE CODEMP=3 AND CODPED=40\n"
                           "INSERT INTO SAIDA_ORCAMENTO(CODEMP,CODPED,SEGORC,CODUSU,CODSTA,MENSAG,CODMOTIVO)\n"
                           "Values(3,40,@SEG,7,'','Cliente vai pensar',4)\n"
                           "UPDATE SAIDA SET STORCAMENT='4' WHERE EMPCODIGO=3 AND PEDIDO=40\n"
                           "COMMIT TRANSACTION")
                  .size(),
              1u);
    // Nothing was rolled back.
    EXPECT_TRUE(db.undone().empty());
    // The list is read again once after the entry, and focus lands on 41, the quote after the one
    // just given a status.
    EXPECT_EQ(db.callsTo("SP_PESQUISAS_CADASTROS").size(), 1u);
    EXPECT_EQ(t.pedidoAtual(), 41);

    db.clearCalls();
    tecla(Qt::Key_F2);
    // The second opening, on 41, is cancelled: no confirmation and no status batch sent.
    EXPECT_FALSE(StatusOrc.StatusOrcConfirmado);
    EXPECT_TRUE(db.callsWith("SAIDA_ORCAMENTO").empty());
}

TEST_F(PesqCTela, AFailedStatusBatchRecordsNothingAndTheRetryRecordsOneEntry)
{
    // The quote's reason cannot be written: the entry inserted before it goes back with it.
    db.on("UPDATE SAIDA SET STORCAMENT").error("Lock request time out period exceeded").once();
    StatusPrimeiro primeiro;
    statusPreparar(primeiro);
    TFPesqC& t = pesquisar();
    db.clearCalls();
    tecla(Qt::Key_F2);

    // The first Confirm told the lock error once, left the dialog open and did not confirm.
    ASSERT_EQ(primeiro.dito.size(), 1);
    EXPECT_TRUE(primeiro.dito[0].contains("Lock request time out")) << primeiro.dito[0].toStdString();
    EXPECT_TRUE(primeiro.aberto && !primeiro.confirmado);
    // Two batches were sent, first attempt and retry. Each is a complete transaction that takes
    // the lock.
    const auto lotes = db.callsWith("INSERT INTO SAIDA_ORCAMENTO");
    ASSERT_EQ(lotes.size(), 2u);
    for (const FakeCall& l : lotes) {
        EXPECT_TRUE(l.sql.startsWith("SET XACT_ABORT ON\nBEGIN TRANSACTION\n")) << l.sql.toStdString();
        EXPECT_TRUE(l.contains("WITH (UPDLOCK,HOLDLOCK)"));
        EXPECT_TRUE(l.sql.endsWith("\nCOMMIT TRANSACTION"));
    }
    // The first attempt is rolled back whole; only the retry's entry stays.
    const auto desfeitos = db.undone();
    ASSERT_EQ(desfeitos.size(), 1u);
    EXPECT_EQ(desfeitos[0].sql, lotes[0].sql);
    EXPECT_TRUE(StatusOrc.StatusOrcConfirmado);
    // As after a first-time success, the list is searched once and focus moves to 41.
    EXPECT_EQ(db.callsTo("SP_PESQUISAS_CADASTROS").size(), 1u);
    EXPECT_EQ(t.pedidoAtual(), 41);
}

// A status entry whose answer is lost after the server recorded it, or whose
// link dropped before: the quote's entries are read back, and Confirm again
// after nothing was written records one entry.
TEST_F(PesqCTela, ALostStatusEntryIsReadBackAndRecordedOnce)
{
    struct Caso {
        const char* nome;
        // Arms the first insert's failure: answer lost after commit, lost with the HYT00 timeout,
        // or link dropped before anything was written.
        std::function<void(FakeRule&)> primeiro;
        QString aviso;
        bool fechadoNoPrimeiro;
    };
    // The words each case's first message is built from.
    const QString oQue = QString::fromUtf8("o status do orçamento");
    const std::vector<Caso> casos{
        {"gravado e resposta perdida", [](FakeRule& r) { r.lost(); }, Db::MensagemGravadaAposQueda(oQue), true},
        {"tempo esgotado depois de gravar", [](FakeRule& r) { r.lost("HYT00"); }, Db::MensagemGravadaAposQueda(oQue), true},
        {"caiu antes de gravar", [](FakeRule& r) { r.dropped(); }, Db::MensagemNadaGravado(oQue), false},
    };
    const QString entrada = QStringLiteral("INSERT INTO SAIDA_ORCAMENTO");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        StatusPrimeiro primeiro;
        statusPreparar(primeiro);
        pesquisar();
        db.clearCalls();
        operador.clear();
        // once: only the first insert fails, and any retry is answered normally.
        c.primeiro(db.on(entrada).once());
        tecla(Qt::Key_F2);
        ASSERT_FALSE(primeiro.dito.isEmpty());
        EXPECT_TRUE(primeiro.dito.first().contains(c.aviso)) << primeiro.dito.join('\n').toStdString();
        // With the answer lost, the read-back finds the entry and the dialog closes on the first
        // Confirm. When dropped, it stays open and the second Confirm sends the entry again.
        EXPECT_EQ(!primeiro.aberto, c.fechadoNoPrimeiro);
        EXPECT_TRUE(StatusOrc.StatusOrcConfirmado);
        // Either way exactly one insert is committed, sent once or twice.
        EXPECT_EQ(db.committed(entrada), 1);
        EXPECT_EQ(db.callsWith(entrada).size(), c.fechadoNoPrimeiro ? 1u : 2u);
        // The server holds one entry for quote 40, with the typed text and an empty status.
        const auto guardadas = entradas(40);
        ASSERT_EQ(guardadas.size(), 1u);
        EXPECT_EQ(guardadas[0]["MENSAG"], "Achou caro");
        EXPECT_EQ(guardadas[0]["CODSTA"], "");
    }
}

// A status entry whose link dropped before it committed, while another entry
// of the same quote landed above the mark (another user, another reason,
// another text, another status): that entry is not this one; nothing is
// taken for written and the retry records this entry.
TEST_F(PesqCTela, AnotherEntryAboveTheMarkIsNotTakenForALostStatusEntry)
{
    struct Caso {
        const char* nome;
        // Only the fields listed here replace those of the operator's own entry in the row that
        // lands.
        QVariantMap outra;   // what differs in the entry that landed
    };
    const std::vector<Caso> casos{
        {"another user", {{"CODUSU", 9}}},
        {"another reason", {{"CODMOTIVO", 4}}},
        {"another text", {{"MENSAG", "Achou caro demais"}}},
        {"another status", {{"CODSTA", "F"}}},
    };
    const QString entrada = QStringLiteral("INSERT INTO SAIDA_ORCAMENTO");
    // Gets the status table again as a reference, so each case can empty it and the reply below
    // can add to it.
    ServidorModelo::Tabela& inicio = servidor.tabela("SAIDA_ORCAMENTO", {"CODEMP", "CODPED", "SEGORC", "CODUSU", "CODSTA", "MENSAG", "CODMOTIVO"});
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Clears pending entries and server rows, so each case starts with quote 40 having no
        // entries.
        Db::PendentesLimpar();
        inicio.linhas.clear();
        StatusPrimeiro primeiro;
        statusPreparar(primeiro);
        pesquisar();
        db.clearCalls();
        operador.clear();
        bool primeira = true;
        // The first insert adds a row differing from the operator's in one field and answers with
        // link state HYT00. Later inserts get a default answer.
        db.on(entrada).reply([&](const FakeCall&) {
            FakeAnswer a;
            if (!std::exchange(primeira, false)) return a;
            // The operator's own values at SEGORC 1, before the case's field is overridden.
            QVariantMap l{{"CODEMP", 3}, {"CODPED", 40}, {"SEGORC", 1}, {"CODUSU", 7}, {"CODSTA", ""}, {"MENSAG", "Achou caro"}, {"CODMOTIVO", 2}};
            for (auto it = c.outra.cbegin(); it != c.outra.cend(); ++it) l[it.key()] = it.value();
            inicio.linhas.push_back(l);
            a.linkState = QStringLiteral("HYT00");
            return a;
        });
        tecla(Qt::Key_F2);
        ASSERT_FALSE(primeiro.dito.isEmpty());
        // Because the row above the mark differs, the operator is told nothing was written, and
        // the dialog stays open.
        EXPECT_TRUE(primeiro.dito.first().contains(Db::MensagemNadaGravado(QString::fromUtf8("o status do orçamento"))))
            << primeiro.dito.join('\n').toStdString();
        EXPECT_TRUE(primeiro.aberto);
        EXPECT_TRUE(StatusOrc.StatusOrcConfirmado);
        EXPECT_EQ(db.callsWith(entrada).size(), 2u);
        const auto guardadas = entradas(40);
        // Two entries: the one that landed, and the retry's at SEGORC 2 carrying the operator's
        // user, reason, text and empty status.
        ASSERT_EQ(guardadas.size(), 2u);
        EXPECT_EQ(guardadas[1]["SEGORC"], 2);
        EXPECT_EQ(guardadas[1]["CODUSU"], 7);
        EXPECT_EQ(guardadas[1]["CODMOTIVO"], 2);
        EXPECT_EQ(guardadas[1]["MENSAG"], "Achou caro");
        EXPECT_EQ(guardadas[1]["CODSTA"], "");
    }
}

// Every case of a status entry whose answer was lost, wherever the operator's
// next Confirm happens (the same dialog, the dialog opened again on the quote,
// the quote folder opened again): one entry on the server, none sent blind.
TEST_F(PesqCTela, EveryLostStatusEntryCaseRecordsOneEntryNeverSentBlind)
{
    const QString entrada = QStringLiteral("INSERT INTO SAIDA_ORCAMENTO");
    bool deNovo = false;   // the same dialog confirms again when it stays open
    // One responder for all cases. Whether it confirms twice is switched per case through deNovo.
    statusResponder(&deNovo);
    // PerdaTabela gives the loss cases, each with where the next Confirm happens and the counts
    // expected.
    for (const PerdaCaso& c : PerdaTabela()) {
        SCOPED_TRACE(PerdaCasoNome(c));
        Db::PendentesLimpar();
        StatusOrcReiniciar();
        pesquisar();
        db.clearCalls();
        operador.clear();
        c.armar(db, db.on(entrada), QStringLiteral("/*conferencia*/"));
        // Only the same-dialog cases confirm twice within one opening.
        deNovo = c.seguinte == PerdaSeguinte::MesmoDialogo;
        tecla(Qt::Key_F2);
        // Otherwise, when the first opening ended unconfirmed, F2 is pressed again. For
        // OutroDialogo the folder is searched first.
        if (c.seguinte != PerdaSeguinte::MesmoDialogo && !StatusOrc.StatusOrcConfirmado) {
            if (c.seguinte == PerdaSeguinte::OutroDialogo) pesquisar();
            tecla(Qt::Key_F2);
        }
        // The entry ends confirmed unless the read-back fails once more.
        EXPECT_EQ(StatusOrc.StatusOrcConfirmado, !c.conferenciaFalhaDeNovo);
        if (c.conferenciaFalhaDeNovo)
            EXPECT_TRUE(operador.last().contains(QString::fromUtf8("ainda não é conhecido"))) << operador.last().toStdString();
        // A new opening's entry is a new one: the earlier, found only now, is
        // told and nothing is recorded twice; the quote's list is read again
        // for it, as after an entry of its own.
        if (c.anteriorIgual())
            EXPECT_TRUE(operador.last().contains("com os mesmos valores: nada foi enviado agora")) << operador.last().toStdString();
        // The commits and the inserts sent match the case's table. A refused case sends twice.
        EXPECT_EQ(db.committed(entrada), c.gravadas());
        EXPECT_EQ(db.callsWith(entrada).size(), c.recusada ? 2u : c.escritas());
    }
}

// A quote's status entry whose outcome stays unknown belongs to that quote:
// another quote's entry in between goes out and does not clear it; the first
// quote's next Confirm (a new opening of the status dialog) reads it back,
// tells it and records nothing more.
TEST_F(PesqCTela, AnUnknownStatusEntryStaysWithItsQuoteAcrossAnotherQuotes)
{
    const QString entrada = QStringLiteral("INSERT INTO SAIDA_ORCAMENTO");
    // Matches one quote's batch by its values prefix, e.g. 41 gives "Values(3,41,@SEG".
    const auto doOrcamento = [](int pedido) { return QStringLiteral("Values(3,%1,@SEG").arg(pedido); };
    statusResponder();
    TFPesqC& t = pesquisar();
    // The insert's answer is lost and its read-back dropped, so quote 40's outcome stays unknown.
    db.on(entrada).lost().once();
    db.on("/*conferencia*/").dropped().once();
    tecla(Qt::Key_F2);
    EXPECT_FALSE(StatusOrc.StatusOrcConfirmado);
    EXPECT_TRUE(operador.last().contains(QString::fromUtf8("não foi possível saber"))) << operador.last().toStdString();
    // F7 moves to quote 41, whose entry must go out despite 40's pending one.
    tecla(Qt::Key_F7);
    ASSERT_EQ(t.pedidoAtual(), 41);
    tecla(Qt::Key_F2);
    EXPECT_TRUE(StatusOrc.StatusOrcConfirmado);
    EXPECT_EQ(db.committed(doOrcamento(41)), 1);
    // Back on 40, F2 opens the dialog anew. The read-back now finds the earlier committed entry,
    // so nothing is sent: one batch and one commit in all.
    tecla(Qt::Key_F6);
    ASSERT_EQ(t.pedidoAtual(), 40);
    tecla(Qt::Key_F2);
    EXPECT_TRUE(StatusOrc.StatusOrcConfirmado) << "the quote's entry stands: its list is read again";
    EXPECT_EQ(db.callsWith(doOrcamento(40)).size(), 1u);
    EXPECT_EQ(db.committed(doOrcamento(40)), 1);
    EXPECT_TRUE(operador.last().contains("com os mesmos valores: nada foi enviado agora")) << operador.last().toStdString();
}

// The re-open's audit whose answer is lost: its table belongs to the audit
// procedure and cannot be read back, so it is never sent again; the quote,
// open for change already, is chosen and the operator is told.
TEST_F(PesqCTela, AReopenAuditWhoseAnswerIsLostIsNotWrittenTwice)
{
    verificacao("N", "N", "N");
    db.proc("VENDA_ALTERAR").outputs({{"CHE", "S"}, {"MEN", ""}});
    db.on("from USUARIO_CONTVEND where USUCOD=").row({"INCLUIR", "ALTERAR", "EXCLUIR", "CONSULT", "CONFIRMAR", "USUACESSA"},
                                                          {"S", "S", "S", "S", "S", "S"});
    // Only the first audit answer is lost.
    db.on("exec sp_log_sistema_valor").lost().once();
    TFPesqC& t = pesquisar();
    db.clearCalls();
    operador.clear();
    tecla(Qt::Key_F1);
    // The audit is sent once and never repeated.
    EXPECT_EQ(db.callsWith("exec sp_log_sistema_valor").size(), 1u);
    // The operator sees only the uncertain-audit message.
    EXPECT_EQ(operador.texts(), QStringList{AuditoriaIncertaMensagem(QString::fromUtf8("o registro da alteração do orçamento"))});
    // The quote was already opened for change, so it is still chosen and the folder closes.
    EXPECT_TRUE(PesqC.PesqCConfirmado);
    EXPECT_FALSE(t.isVisible());
}

TEST_F(PesqCTela, WithoutTheMenuRightTheButtonsPrintTheDefaultModels)
{
    TFPesqC& t = pesquisar();
    // The opening showed no message.
    EXPECT_TRUE(operador.texts().isEmpty());
    t.SBImprimir->click();
    t.SBVisualizar->click();
    ASSERT_EQ(impressoes.size(), 2u);
    // Print sends model 4 direct, and preview sends model 9 not direct. true == false is just
    // false.
    EXPECT_EQ(impressoes[0], std::make_pair(4, true));
    EXPECT_EQ(impressoes[1], std::make_pair(9, true == false));
}

TEST_F(PesqCTela, InDeF6AndF7MoveAndThenPreviewAndPrintTheDefaultModels)
{
    TFPesqC& t = pesquisar();
    // Alt+D puts the focus in De.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::AltModifier);
    ASSERT_EQ(QApplication::focusWidget(), t.cxDateEdit1);
    // In De, F7 moves to 41 and F6 back to 40, each then printing or previewing for the quote it
    // left focused.
    tecla(Qt::Key_F7);
    EXPECT_EQ(t.pedidoAtual(), 41);
    tecla(Qt::Key_F6);
    EXPECT_EQ(t.pedidoAtual(), 40);
    // Printed and previewed for the quote each key left focused.
    EXPECT_EQ(impressoes, (std::vector<std::pair<int, bool>>{{4, true}, {9, false}}));

    // Elsewhere the keys only move.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
    // Alt+A puts the focus in ate, where F7 only moves and nothing is added to the prints.
    ASSERT_EQ(QApplication::focusWidget(), t.cxDateEdit2);
    tecla(Qt::Key_F7);
    EXPECT_EQ(t.pedidoAtual(), 41);
    EXPECT_EQ(impressoes.size(), 2u);
}

TEST_F(PesqCTela, ReleasingF2OrF3InDeReopensOrCancelsTheFocusedQuote)
{
    // Column names of the user's rights read. All six are granted in every case.
    const QStringList direitos{"INCLUIR", "ALTERAR", "EXCLUIR", "CONSULT", "CONFIRMAR", "USUACESSA"};
    // VENDA_ALTERAR's answer lost: after its commit (its verdict and words
    // then come from its token), or while it still runs (refused at its commit).
    enum class Perda { Nenhuma, AposCommit, Tarde };
    struct Caso {
        int tecla;
        QVariant che;              // VENDA_ALTERAR's answer; invalid: the server fails
        bool reaberto;
        bool perguntou;
        Perda perda = Perda::Nenhuma;
    } casos[] = {
        {Qt::Key_F2, "S", true, false},
        {Qt::Key_F2, "N", false, false},
        {Qt::Key_F2, QVariant(), false, false},
        {Qt::Key_F3, "S", false, true},
        {Qt::Key_F3, "N", false, false},
        {Qt::Key_F3, QVariant(), false, false},
        {Qt::Key_F2, "S", true, false, Perda::AposCommit},
        {Qt::Key_F2, "N", false, false, Perda::AposCommit},
        {Qt::Key_F3, "N", false, false, Perda::AposCommit},
        {Qt::Key_F2, "S", false, false, Perda::Tarde},
    };
    for (const Caso& c : casos) {
        // Names the case by function key number: Key_F3 - Key_F1 + 1 gives 3.
        SCOPED_TRACE(QStringLiteral("F%1 %2 perda %3").arg(c.tecla - Qt::Key_F1 + 1).arg(c.che.toString()).arg(int(c.perda)).toStdString());
        // Clears pending outcomes and the folder's state, so each case starts unchosen.
        Db::PendentesLimpar();
        PesqCReiniciar();
        TFPesqC& t = pesquisar();
        operador.clear();
        db.clearCalls();
        verificacao("N", "N", "N");
        db.on("from USUARIO_CONTVEND where USUCOD=").row(direitos, {"S", "S", "S", "S", "S", "S"});
        FakeRule& alterar = c.che.isValid()
                                ? db.proc("VENDA_ALTERAR").outputs({{"CHE", c.che}, {"MEN", c.che == "N" ? "Venda aberta em outro terminal" : ""}})
                                : db.proc("VENDA_ALTERAR").error("Erro no procedimento VENDA_ALTERAR");
        // lost(): the server commits but its answer is lost. commitsLate(): it is still running
        // and is refused at its commit.
        if (c.perda == Perda::AposCommit) alterar.lost().once();
        if (c.perda == Perda::Tarde) alterar.commitsLate().once();
        // No to the delete question, so F3 with "S" stops after asking.
        operador.answer(false);
        t.cxDateEdit1->setFocus();
        // Only a key release is sent in De, and it acts on the focused quote 40.
        QTest::keyRelease(t.cxDateEdit1, Qt::Key(c.tecla));
        ASSERT_EQ(db.callsTo("VENDA_ALTERAR").size(), 1u);
        EXPECT_EQ(db.callsTo("VENDA_ALTERAR").at(0).input("COD").toInt(), 40);
        EXPECT_EQ(PesqC.PesqCConfirmado, c.reaberto);
        EXPECT_EQ(t.isVisible(), !c.reaberto);
        EXPECT_EQ(db.callsWith("exec sp_log_sistema_valor").size(), c.reaberto ? 1u : 0u);
        EXPECT_EQ(!operador.questions().empty(), c.perguntou);
        if (c.perguntou) EXPECT_EQ(operador.questions().back(), "Deseja Excluir esta Venda?");
        // The token is checked once whenever the answer was lost, and never otherwise.
        EXPECT_EQ(db.callsWith(kChecagemToken).size(), c.perda == Perda::Nenhuma ? 0u : 1u);
        // Committed once unless the server failed or the commit came too late.
        EXPECT_EQ(db.committed("VENDA_ALTERAR"), c.che.isValid() && c.perda != Perda::Tarde ? 1 : 0);
        // A refusal is told in the server's words, kept by its token when the answer was lost.
        if (c.che == "N")
            EXPECT_EQ(operador.last(), c.perda == Perda::Nenhuma ? QStringLiteral("Venda aberta em outro terminal")
                                                                 : Db::MensagemRecusa("a abertura da venda 40 para alteração",
                                                                                      "Venda aberta em outro terminal", true));
        // "não foi gravad" matches both gravado and gravada.
        if (c.perda == Perda::Tarde) EXPECT_TRUE(operador.texts().join(' ').contains(QString::fromUtf8("não foi gravad"))) << operador.texts().join('\n').toStdString();
        if (!c.che.isValid()) EXPECT_TRUE(operador.last().contains("Erro no procedimento VENDA_ALTERAR")) << operador.last().toStdString();
        // A status entry is not what a release asks for.
        EXPECT_TRUE(operador.dialogs().empty());
    }
}

TEST_F(PesqCTela, BeforeTheFolderIsReadyKeysReleasedInDeCancelAndPrintNothing)
{
    TFPesqC& t = abrir();
    // The search runs with Pronto left unset.
    t.SBPesquisar->click();
    db.clearCalls();
    // In De, F3, F6 and F7 released before the folder is ready cancel, print and ask nothing.
    for (int k : {Qt::Key_F3, Qt::Key_F6, Qt::Key_F7}) QTest::keyRelease(t.cxDateEdit1, Qt::Key(k));
    EXPECT_TRUE(impressoes.empty());
    EXPECT_TRUE(operador.questions().empty());
    EXPECT_TRUE(db.callsTo("VENDA_ALTERAR").empty());
}

TEST_F(PesqCTela, TheCalendarOfAteStartsFromDeAndTheDayChosenFiltersTheSearch)
{
    TFPesqC& t = abrir();
    // Alt+D focuses De, where the typed digits fill the date as 05/03/2026.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::AltModifier);
    t.cxDateEdit1->selectAll();
    QTest::keyClicks(t.cxDateEdit1, "05032026");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
    ASSERT_EQ(QApplication::focusWidget(), t.cxDateEdit2);
    // Alt+Down opens the calendar of ate. Empty, it takes De's date both as its text and as the
    // selected day.
    QTest::keyClick(t.cxDateEdit2, Qt::Key_Down, Qt::AltModifier);
    QCalendarWidget* c = t.cxDateEdit2->calendario();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(t.cxDateEdit2->text(), "05/03/2026");
    EXPECT_EQ(c->selectedDate(), QDate(2026, 3, 5));
    QTableView* dias = c->findChild<QTableView*>();
    // Right then Return picks the 6th and closes the calendar, leaving De unchanged.
    QTest::keyClick(dias, Qt::Key_Right);
    QTest::keyClick(dias, Qt::Key_Return);
    EXPECT_EQ(t.cxDateEdit2->calendario(), nullptr);
    EXPECT_EQ(t.cxDateEdit2->text(), "06/03/2026");
    EXPECT_EQ(t.cxDateEdit1->text(), "05/03/2026");

    ASSERT_EQ(QApplication::focusWidget(), t.cxDateEdit2);
    // Return in ate searches. Both dates become yyyyMMdd literals of an inclusive range.
    QTest::keyClick(t.cxDateEdit2, Qt::Key_Return);
    ASSERT_EQ(db.callsTo("SP_PESQUISAS_CADASTROS").size(), 1u);
    const QString sql = db.callsTo("SP_PESQUISAS_CADASTROS").at(0).input("SQL").toString();
    EXPECT_TRUE(sql.contains("and CONVERT(DATE,PEDDATA)>='20260305' and CONVERT(DATE,PEDDATA)<='20260306'")) << sql.toStdString();

    // With "De" empty the calendar of "ate" empties it and starts on today; the one of "De" starts from itself.
    t.cxDateEdit1->clear();
    // With De empty, opening ate's calendar empties ate and selects today.
    QTest::keyClick(t.cxDateEdit2, Qt::Key_Down, Qt::AltModifier);
    ASSERT_NE(t.cxDateEdit2->calendario(), nullptr);
    EXPECT_TRUE(t.cxDateEdit2->vazio());
    EXPECT_EQ(t.cxDateEdit2->calendario()->selectedDate(), QDate::currentDate());
    // Escape closes the calendar without choosing, so ate stays empty.
    QTest::keyClick(t.cxDateEdit2->calendario()->findChild<QTableView*>(), Qt::Key_Escape);
    EXPECT_TRUE(t.cxDateEdit2->vazio());
    t.cxDateEdit2->setText("10/03/2026");
    t.cxDateEdit1->setFocus();
    // De's own calendar starts from De, which is empty, and leaves ate's text alone.
    QTest::keyClick(t.cxDateEdit1, Qt::Key_Down, Qt::AltModifier);
    ASSERT_NE(t.cxDateEdit1->calendario(), nullptr);
    EXPECT_TRUE(t.cxDateEdit1->vazio());
    EXPECT_EQ(t.cxDateEdit2->text(), "10/03/2026");
}

} // namespace

// A status entry whose outcome stayed unknown, then another reason chosen (in
// the same dialog, or the dialog opened again on the quote): the earlier
// entry's outcome is told in its own words and the new reason is recorded,
// never "foi gravado" for a reason that was not sent.
TEST_F(PesqCTela, AnotherReasonAfterAnUnknownStatusEntryIsRecordedAndTheEarlierTold)
{
    const QString entrada = QStringLiteral("INSERT INTO SAIDA_ORCAMENTO");
    // The two reasons' batches: PREÇO (ID 2) with "Achou caro", and PRAZO (ID 4) with "Demorou".
    const QString a = QStringLiteral("Values(3,40,@SEG,7,'','Achou caro',2)"), b = QStringLiteral("Values(3,40,@SEG,7,'','Demorou',4)");
    db.on("Select MOTIVO from MOTIVO_NAO_FECHAMENTO_ORCAMENTO where ATIVO='S'").rows({"MOTIVO"}, {{"PREÇO"}, {"PRAZO"}});
    db.on("Select ID from MOTIVO_NAO_FECHAMENTO_ORCAMENTO where MOTIVO='PREÇO'").row({"ID"}, {2});
    db.on("Select ID from MOTIVO_NAO_FECHAMENTO_ORCAMENTO where MOTIVO='PRAZO'").row({"ID"}, {4});
    const QString oQue = QString::fromUtf8("o status do orçamento");
    for (const PerdaCaso& c : PerdaTabelaOutroDocumento()) {
        // Only cases whose outcome is left unknown keep an earlier entry for the next reason to
        // report.
        if (c.desfecho != PerdaDesfecho::Incerta) continue;   // settled at once: nothing left for the next reason
        // false: the second reason is confirmed in the same dialog. true: the dialog is cancelled
        // and F2 opens it again.
        for (bool reaberto : {false, true}) {
            SCOPED_TRACE(PerdaCasoNome(c) + (reaberto ? " / reopened" : " / same dialog"));
            Db::PendentesLimpar();
            StatusOrcReiniciar();
            pesquisar();
            db.clearCalls();
            operador.clear();
            c.armar(db, db.on(entrada), QStringLiteral("/*conferencia*/"));
            // Only the messages of the second Confirm go here, for the checks below.
            QStringList depois;   // what the second Confirm told
            int aberturas = 0;
            operador.onModal("TFStatusOrcamento", [&](QDialog& d) {
                auto& s = static_cast<TFStatusOrcamento&>(d);
                s.show();
                const auto confirmar = [&](int motivo, const char* texto) {
                    s.cxComboBox1->setCurrentIndex(motivo);
                    s.cxMemo1->setPlainText(texto);
                    s.BBConfirmar->click();
                };
                // The first opening confirms PREÇO. An unknown outcome keeps the dialog open.
                if (aberturas++ == 0) {
                    confirmar(0, "Achou caro");
                    EXPECT_TRUE(s.isVisible());
                    if (reaberto) {
                        s.BBCancelar->click();
                        return s.result();
                    }
                }
                // Counts the messages already shown, so the slice below holds only those of the
                // PRAZO Confirm.
                const int antes = int(operador.texts().size());
                confirmar(1, "Demorou");
                depois = operador.texts().mid(antes);
                if (s.isVisible()) s.BBCancelar->click();
                return s.result();
            });
            tecla(Qt::Key_F2);
            if (reaberto) tecla(Qt::Key_F2);
            // The first reason's batch counts as committed only when the case committed it.
            EXPECT_EQ(db.committed(a), c.commitou ? 1 : 0);
            EXPECT_EQ(db.callsWith(entrada).size(), c.escritas());
            // If the read-back fails again, the operator is told the outcome is still unknown, and
            // PRAZO is neither sent nor confirmed.
            if (c.conferenciaFalhaDeNovo) {
                ASSERT_FALSE(depois.isEmpty());
                EXPECT_EQ(depois.last(), Db::MensagemAindaDesconhecido(oQue));
                EXPECT_EQ(db.committed(b), 0);
                EXPECT_FALSE(StatusOrc.StatusOrcConfirmado);
                continue;
            }
            ASSERT_FALSE(depois.isEmpty());
            // The first message reports the earlier PREÇO entry's outcome in its own words. PRAZO
            // is then recorded once.
            EXPECT_EQ(depois.first(), Db::MensagemAnterior(oQue, QString::fromUtf8("motivo PREÇO"), c.commitou));
            EXPECT_EQ(db.committed(b), 1);
            EXPECT_TRUE(StatusOrc.StatusOrcConfirmado);
        }
    }
}

// The switches of the opening cannot be read: the folder's writes are off,
// and Sair, by key or button, closes it at once.
TEST_F(PesqCTela, AFailedSetUpReadKeepsTheFolderIdleAndSairClosesIt)
{
    // Each kind of failed read, tried with both the Sair button and F8.
    for (const LeituraFalha& falha : LeituraFalhas) {
        for (const bool botao : {false, true}) {
            SCOPED_TRACE(std::string(falha.nome) + (botao ? " / button" : " / F8"));
            operador.clear();
            // Arms the failure on the switches' read with their keys.
            falha.armar(db, "FROM PARAMPROG WHERE EMPCODIGO=@EMP", kPastaOrcamentosChaves);
            abrir();
            EXPECT_TRUE(operador.texts().join('|').contains(falha.texto())) << operador.texts().join('|').toStdString();
            // Change, status and cancel stay disabled after the failed read.
            for (const char* n : {"SBAlterar", "SBStatus", "SBExcluir"}) EXPECT_FALSE(f->findChild<QToolButton*>(n)->isEnabled()) << n;
            // Either road closes the folder at once.
            if (botao) f->findChild<QToolButton*>("SBSair")->click();
            else tecla(Qt::Key_F8);
            EXPECT_FALSE(f->isVisible());
        }
    }
}

// The print menus of an opening refused, the quotes of the last opening still
// listed: F1, F2, F3, Enter and the buttons write no status nor audit and
// open nothing; the search reads the set-up again and F2 writes the status.
TEST_F(PesqCTela, ARefusedPrintMenuReadKeepsTheStatusOffOnEveryRoadUntilASearchReadsIt)
{
    // A normal opening lists both quotes and is then closed, so the reopen below finds the last
    // rows.
    statusResponder();
    verificacao("N", "N", "N");
    TFPesqC& t = pesquisar();
    ASSERT_EQ(t.IBQSaida->rowCount(), 2);
    t.SBSair->click();
    ASSERT_FALSE(t.isVisible());
    // How many of each call the server has seen (the model's rows live on the calls).
    const auto vezes = [this](const char* s) { return db.callsWith(s).size(); };

    for (const LeituraFalha& falha : LeituraFalhas) {
        SCOPED_TRACE(falha.nome);
        // Only the print menu read fails on the reopen.
        falha.armar(db, "EMPRESA_MENU_IMPRESSAO");
        operador.clear();
        // The reopen keeps the two rows of the last search on screen.
        reabrir();
        ASSERT_TRUE(t.isVisible());
        ASSERT_EQ(t.IBQSaida->rowCount(), 2);
        for (const char* n : {"SBAlterar", "SBStatus", "SBExcluir"}) EXPECT_FALSE(t.findChild<QToolButton*>(n)->isEnabled()) << n;
        // Counts of entries, status writes, rights reads, menu reads and reopen calls before the
        // keys are tried.
        const size_t antes = entradas(40).size();
        const size_t orcamento = vezes("SAIDA_ORCAMENTO"), direitos = vezes("USUARIO_CONTVEND"), menus = vezes("EMPRESA_MENU_IMPRESSAO");
        const size_t alterar = db.callsTo("VENDA_ALTERAR").size();
        operador.clear();
        t.cxGrid1->tabela()->setFocus();
        // F1, F2, F3, Enter and the three buttons open no dialog, write no status nor audit, read
        // no rights and call no VENDA_ALTERAR.
        for (int k : {Qt::Key_F1, Qt::Key_F2, Qt::Key_F3, Qt::Key_Return}) tecla(k);
        for (const char* n : {"SBAlterar", "SBStatus", "SBExcluir"}) t.findChild<QToolButton*>(n)->click();
        EXPECT_TRUE(operador.dialogs().empty());
        EXPECT_EQ(entradas(40).size(), antes);
        EXPECT_EQ(vezes("SAIDA_ORCAMENTO"), orcamento);
        EXPECT_EQ(vezes("USUARIO_CONTVEND"), direitos);
        EXPECT_EQ(db.callsTo("VENDA_ALTERAR").size(), alterar);
        EXPECT_FALSE(PesqC.PesqCConfirmado);
        // Four messages in all, the last telling that the function stays off.
        EXPECT_EQ(operador.messages().size(), 4u) << operador.texts().join('|').toStdString();
        EXPECT_TRUE(operador.last().contains(QString::fromUtf8("fica desligado"))) << operador.last().toStdString();

        // A search reads the print menu again, once, and turns the three buttons back on.
        t.SBPesquisar->click();
        EXPECT_EQ(vezes("EMPRESA_MENU_IMPRESSAO"), menus + 1);
        for (const char* n : {"SBAlterar", "SBStatus", "SBExcluir"}) EXPECT_TRUE(t.findChild<QToolButton*>(n)->isEnabled()) << n;
        t.cxGrid1->tabela()->setFocus();
        // F2 now records one entry for quote 40.
        tecla(Qt::Key_F2);
        EXPECT_EQ(entradas(40).size(), antes + 1);
        EXPECT_TRUE(StatusOrc.StatusOrcConfirmado);
        // Resets the flag and closes the folder, so the next failure case starts closed and
        // unconfirmed.
        StatusOrcReiniciar();
        t.SBSair->click();
    }
}
