// The settlement when a call fails after the batch exists: a finish whose
// answer was lost, the referrer payout, the boletos of the real print module,
// and the undo of a batch that holds PIX payments.
#include "BaixaTela.h"
#include "CentralPix.h"
#include "finance/PassosDevidos.h"
#include "platform/db/Escrita.h"
#include "platform/db/Pendencia.h"
#include "tests/support/PassosEspera.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ServidorModelo.h"

#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>

namespace {

// What the workstation keeps on disk (the journal and the steps owed) as it
// stood at one moment: put back, the program is as if it had stopped then.
struct BaixaEstacaoFoto {
    std::optional<QByteArray> diario, passos;
    static std::optional<QByteArray> ler(const QString& arquivo)
    {
        QFile f(arquivo);
        if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
        return f.readAll();
    }
    static void escrever(const QString& arquivo, const std::optional<QByteArray>& conteudo)
    {
        QFile::remove(arquivo);
        if (!conteudo) return;
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(*conteudo);
    }
    void tirar()
    {
        diario = ler(Db::DiarioArquivo());
        passos = ler(PassosDevidos::Arquivo());
    }
    void repor() const
    {
        escrever(Db::DiarioArquivo(), diario);
        escrever(PassosDevidos::Arquivo(), passos);
    }
};

class BaixaFalhas : public Baixa {
public:
    // The statements the settlement sent since the last clear, as "what" lines.
    int desfeitas() const { return int(passos().count("desfazer")); }
    void confirmarCancelamento()
    {
        operador.answer(true);
        tecla(Qt::Key_F11);
    }
    // Title 800's boletos as the print module reads them: one instalment, on account 12345-7 of bank `banco`.
    void boletoRegras(const char* banco, const char* nome)
    {
        db.on("DATEDIFF ( day ,PARTITRECVENC").row({"EMPCODIGO", "TITREC", "NROBANCO", "NROCONTA", "EMPBAN", "VENBOLETO", "DIA"},
                                                   {3, 800, banco, "12345-7", 3, QDate(2030, 5, 10), -5});
        db.on("FROM CONT_BANC C LEFT JOIN BANCO")
            .row({"DOCUMENT", "CONTAGENCIA", "CARTEIRA", "CONTBANCTITULAR", "CONTRATO", "Convenio", "ClientSecret", "BANCNOME", "VARIACAO",
                  "DIGITO", "DIGAGE", "EMPCEP", "EMPBAIRRO", "EMPCIDADE", "EMPENDERECO", "EMPUF", "EMPFONE1"},
                 {"12.345.678/0001-90", "0057", "109", "LOJA CENTRO LTDA", "54321", "1234567", "", nome, "", "", "", "13000-000", "CENTRO",
                  "CAMPINAS", "AV BRASIL, 10", "SP", "(19) 3333-4444"});
        db.on("VALBOLETO VALOR")
            .row({"CLIENOME", "CLIE", "EMPCODIGO", "TITREC", "PARCTITREC", "BOLOBST", "BOLOBSP", "MORADIA", "DOCP", "DOCT", "VALOR", "VENBOLETO",
                  "TITRECDATA", "NOSSONRO", "CARTEIRA", "MULTA"},
                 {"JOSE SILVA", 11, 3, 800, "01-02", "", "", "0.50", "12345678909", "800 1", "47.50", QDate(2030, 5, 10), QDate(2030, 4, 10),
                  "12345678", "109", "2.00"});
        db.on("TIT_REC_BAIXA TB").rows({"TIPO", "NOME", "DOC", "DATA", "VALOR"});
    }
    // The program stopped and started again, the journal settled, and the settlement opened for customer 11.
    void reabrir()
    {
        f.reset();
        Db::DiarioRecarregar();
        BaixaSelectReiniciar();
        BaixaSelect.BaixaCliente = "11";
        BaixaSelect.BaixaClienteNome = "JOSE SILVA";
        BaixaSelect.BaixaClienteDocumento = "123.456.789-09";
        Db::DiarioAcertar();
        operador.clear();
        impressos.clear();
        abrir();
    }
};

// The finish refused, committed with its answer lost, dropped, and with its
// outcome check failing once or twice. The operator's next move: "Confirmar (F10)"
// again (the same dialog), "Cancelar" (the form would close and undo), or
// "excluir" a payment row (another write to the same batch). A batch the
// server may have finished is never undone nor written to before its token
// says so; the server ends with one finish or a clean undo.
TEST_F(BaixaFalhas, AFinishWhoseOutcomeIsUnknownIsReadBackBeforeAnythingWritesToTheBatch)
{
    const QString gravada = QString::fromUtf8("A resposta do servidor se perdeu, mas a conferência no servidor mostra que a baixa 55 foi "
                                              "gravado(a).");
    const QString ainda = Db::MensagemAindaDesconhecido(QStringLiteral("a baixa 55"));
    const char* const kExclusao = "DELETE FROM RECEB_TIT_PAGAMENTO WHERE RECEBTIT=@COD";
    for (const PerdaCaso& c : PerdaTabela()) {
        SCOPED_TRACE(PerdaCasoNome(c));
        Db::PendentesLimpar();
        f.reset();
        impressos.clear();
        operador.clear();
        db.clearCalls();
        pagarComTroco();
        c.armar(db, db.proc("SP_TITULO_REC_BLOCO_FIM"), QString());
        tecla(Qt::Key_F10);
        if (c.desfecho == PerdaDesfecho::Gravada) {
            EXPECT_TRUE(operador.texts().contains(gravada)) << operador.texts().join('|').toStdString();
            EXPECT_EQ(f->result(), QDialog::Accepted);
            EXPECT_EQ(impressos, (std::vector<QString>{"recibo 55 tela"}));
            continue;
        }
        EXPECT_TRUE(operador.last().startsWith("Problema na baixa!\n")) << operador.last().toStdString();
        EXPECT_TRUE(f->isVisible());
        EXPECT_TRUE(impressos.empty());
        EXPECT_EQ(Db::HaPendente(BaixaRegistro(3, 55)), c.desfecho == PerdaDesfecho::Incerta);

        operador.clear();
        if (c.seguinte == PerdaSeguinte::MesmoDialogo) {
            tecla(Qt::Key_F10);
        } else if (c.seguinte == PerdaSeguinte::Reaberto) {
            confirmarCancelamento();
        } else {
            f->GradePagamentos->linhaDefinir(0);
            operador.answer(true);
            tecla(Qt::Key_E, Qt::AltModifier);
        }
        const bool lida = c.desfecho == PerdaDesfecho::Incerta && !c.conferenciaFalhaDeNovo;
        if (c.conferenciaFalhaDeNovo) {
            // Nothing sent: not the finish, not the undo, not the deletion.
            EXPECT_TRUE(operador.last().startsWith(ainda)) << operador.last().toStdString();
            EXPECT_TRUE(f->isVisible());
            EXPECT_EQ(db.callsTo("SP_TITULO_REC_BLOCO_FIM").size(), 1u);
            EXPECT_EQ(desfeitas(), 0);
            EXPECT_TRUE(db.callsWith(kExclusao).empty());
            EXPECT_TRUE(Db::HaPendente(BaixaRegistro(3, 55)));
            continue;
        }
        if (lida && c.commitou) {
            // Finished on the server: the form closes as after a confirmation and nothing else is sent.
            EXPECT_EQ(operador.texts().value(0), Db::MensagemAnterior(QStringLiteral("a baixa 55"), {}, true));
            EXPECT_EQ(db.callsTo("SP_TITULO_REC_BLOCO_FIM").size(), 1u);
            EXPECT_TRUE(db.callsWith(kExclusao).empty());
            EXPECT_EQ(desfeitas(), 0);
            EXPECT_EQ(f->result(), QDialog::Accepted);
            EXPECT_FALSE(f->isVisible());
            EXPECT_EQ(impressos, (std::vector<QString>{"recibo 55 tela"}));
            continue;
        }
        // Known unfinished (or refused): the move goes on as on any open batch.
        EXPECT_FALSE(Db::HaPendente(BaixaRegistro(3, 55)));
        EXPECT_EQ(db.committed("SP_TITULO_REC_BLOCO_FIM"), c.seguinte == PerdaSeguinte::MesmoDialogo ? 1 : 0);
        if (c.seguinte == PerdaSeguinte::MesmoDialogo) {
            // Refused, or read back as unfinished: F10 confirms again and finishes it.
            EXPECT_EQ(db.callsTo("SP_TITULO_REC_BLOCO_FIM").size(), 2u);
            EXPECT_FALSE(f->isVisible());
        } else if (c.seguinte == PerdaSeguinte::Reaberto) {
            EXPECT_EQ(desfeitas(), 1);
            EXPECT_EQ(f->result(), QDialog::Rejected);
        } else {
            EXPECT_EQ(db.callsWith(kExclusao).size(), 1u);
            EXPECT_TRUE(f->isVisible());
        }
    }
}

// While the finish's outcome cannot be read, "Renegociar" (whose close would
// delete the new title), "A vista" and "Banco" open nothing and write nothing;
// once the server answers that the batch was finished, the next of them closes
// the form as after a confirmation.
TEST_F(BaixaFalhas, WhileTheFinishIsUnknownThePaymentButtonsWriteNothing)
{
    pagarComTroco();
    db.proc("SP_TITULO_REC_BLOCO_FIM").lost().once();
    db.on(kChecagemToken).dropped();
    tecla(Qt::Key_F10);
    ASSERT_TRUE(Db::HaPendente(BaixaRegistro(3, 55)));
    const size_t marca = db.calls().size();
    operador.clear();
    for (const Qt::Key k : {Qt::Key_F6, Qt::Key_F1, Qt::Key_F7}) {
        tecla(k);
        EXPECT_EQ(operador.last(), Db::MensagemAindaDesconhecido(QStringLiteral("a baixa 55"))) << k;
    }
    EXPECT_TRUE(operador.dialogs().empty());
    const std::vector<FakeCall> todas = db.calls();
    for (size_t i = marca; i < todas.size(); ++i)
        EXPECT_TRUE(todas[i].contains(kChecagemToken)) << todas[i].sql.toStdString();
    EXPECT_TRUE(f->isVisible());

    // The server answers again: the finish's token is there.
    db.on(kChecagemToken).rows({});
    tecla(Qt::Key_F6);
    EXPECT_TRUE(operador.dialogs().empty()) << "no renegotiation of a finished batch";
    EXPECT_TRUE(db.callsWith("SCOPE_IDENTITY()").empty());
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(impressos, (std::vector<QString>{"recibo 55 tela"}));
}

// The finish committed with the server's refusal (no error raised) and its
// answer lost: the refusal its token keeps is told with the server's words,
// the batch stays open and nothing after the finish runs; F10 then finishes it.
TEST_F(BaixaFalhas, AFinishTheServerRefusedIsNotTakenForOneAfterALostAnswer)
{
    pagarComTroco();
    db.proc("SP_TITULO_REC_BLOCO_FIM").outputs({{"CHE", "N"}, {"RES", "Parcela alterada"}}).lost().once();
    tecla(Qt::Key_F10);
    EXPECT_EQ(db.callsWith(kChecagemToken).size(), 1u);
    EXPECT_EQ(operador.last(), Db::MensagemRecusa(QStringLiteral("a baixa 55"), QStringLiteral("Parcela alterada"), true));
    EXPECT_EQ(operador.messages().back().icone, ui::Icone::Erro);
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(impressos.empty());
    EXPECT_FALSE(Db::HaPendente(BaixaRegistro(3, 55)));
    tecla(Qt::Key_F10);
    EXPECT_EQ(db.callsTo("SP_TITULO_REC_BLOCO_FIM").size(), 2u);
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(impressos, (std::vector<QString>{"recibo 55 tela"}));
}

// The read-back itself fails at "Cancelar": nothing is deleted, the operator is
// told and the form stays; the next try reads back again.
TEST_F(BaixaFalhas, ACancelWhileTheFinishCannotBeReadDeletesNothing)
{
    pagarComTroco();
    db.proc("SP_TITULO_REC_BLOCO_FIM").dropped().once();
    db.on(kChecagemToken).dropped().then().dropped().once();
    tecla(Qt::Key_F10);
    db.clearCalls();
    operador.clear();
    confirmarCancelamento();
    EXPECT_EQ(desfeitas(), 0);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(operador.last(), Db::MensagemAindaDesconhecido(QStringLiteral("a baixa 55")) + QString::fromUtf8("\nNada foi desfeito."));
    confirmarCancelamento();
    EXPECT_EQ(desfeitas(), 1);
    EXPECT_FALSE(f->isVisible());
}

// Known unfinished after a lost answer, and a paid PIX keeps the batch from the
// undo: the operator, asked, does not leave it open, and confirms again instead.
TEST_F(BaixaFalhas, ABatchReadAsUnfinishedCanBeConfirmedAgain)
{
    pagarComTroco();
    db.proc("SP_TITULO_REC_BLOCO_FIM").error("Timeout expired").then().outputs({{"CHE", "S"}, {"RES", ""}});
    db.on("COUNT(*) FINALIZADA").row({"FINALIZADA"}, {0});
    db.on("SELECT pix_txid,pix_status").rows({"pix_txid", "pix_status"}, {{"TX1", "S"}});
    tecla(Qt::Key_F10);
    EXPECT_TRUE(operador.last().startsWith("Problema na baixa!"));
    // A paid PIX keeps the batch: it cannot be undone, so it must be finished.
    operador.answerTo(QString::fromUtf8("Fechar a tela deixando"), false);
    confirmarCancelamento();
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(desfeitas(), 0);
    EXPECT_FALSE(f->ConfirmacaoExecutando);
    tecla(Qt::Key_F10);
    EXPECT_EQ(db.callsTo("SP_TITULO_REC_BLOCO_FIM").size(), 2u);
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(desfeitas(), 0);
}

// The batch start's answer lost after it made the batch, before it, and with
// its outcome check failing too; the operator confirms the selection again:
// one batch on the server, the review of the batch the token names, the
// operator told.
TEST_F(BaixaFalhas, ABatchStartWhoseAnswerWasLostIsToldByItsTokenAndNeverMadeTwice)
{
    for (const PerdaCaso& c : PerdaCasos) {
        SCOPED_TRACE(c.nome);
        f.reset();
        db.clearCalls();
        operador.clear();
        BaixaSelectReiniciar();
        BaixaSelect.BaixaCliente = "11";
        BaixaSelect.BaixaClienteNome = "JOSE SILVA";
        c.armar(db, db.proc("SP_TITULO_REC_BAIXA_CLIENTE_INI").outputs({{"CHE", "S"}, {"COD", 55}, {"RES", ""}}), QString());
        abrir();
        marcar({0, 1});
        tecla(Qt::Key_F10);
        TimerDisparar(f->Timer2);
        if (c.desfecho != PerdaDesfecho::Gravada) {
            EXPECT_EQ(pagina(), f->TabSelecao);
            EXPECT_EQ(BaixaSelect.BaixaCodigo, "-1");
            tecla(Qt::Key_F10);
            TimerDisparar(f->Timer2);
        }
        EXPECT_EQ(db.committed("SP_TITULO_REC_BAIXA_CLIENTE_INI"), 1);
        EXPECT_EQ(db.callsTo("SP_TITULO_REC_BAIXA_CLIENTE_INI").size(), c.escritas());
        EXPECT_EQ(BaixaSelect.BaixaCodigo, "55");
        EXPECT_EQ(pagina(), f->TabBaixa);
        EXPECT_EQ(f->SimuladaLista->rowCount(), 2);
        // Found by the token at once, or taken up as the batch begun before.
        if (c.commitou)
            EXPECT_TRUE(operador.texts().contains(QString::fromUtf8("A resposta do servidor se perdeu, mas a conferência no servidor "
                                                                    "mostra que a baixa foi gravado(a)."))
                        || operador.texts().contains(QString::fromUtf8("A baixa anterior foi gravado(a).")))
                << operador.texts().join('|').toStdString();
    }
}

// The start refused by the procedure (it found nothing to settle) with its
// answer lost: the refusal its token keeps is told with the server's words,
// and the operator stays on the selection, no batch taken.
TEST_F(BaixaFalhas, ABatchStartWrittenWithoutABatchIsNotTakenForOne)
{
    BaixaSelect.BaixaCliente = "11";
    BaixaSelect.BaixaClienteNome = "JOSE SILVA";
    db.proc("SP_TITULO_REC_BAIXA_CLIENTE_INI").outputs({{"CHE", "N"}, {"COD", 0}, {"RES", "Nenhuma parcela em aberto"}}).lost().once();
    abrir();
    marcar({0, 1});
    tecla(Qt::Key_F10);
    TimerDisparar(f->Timer2);
    EXPECT_EQ(db.callsWith(kChecagemToken).size(), 1u);
    EXPECT_EQ(pagina(), f->TabSelecao);
    EXPECT_EQ(BaixaSelect.BaixaCodigo, "-1");
    EXPECT_EQ(operador.last(), Db::MensagemRecusa(QStringLiteral("a baixa"), QStringLiteral("Nenhuma parcela em aberto"), true));
}

// The surplus of the amount to receive, sent as interest, with its answer lost
// (or refused): the review shows the server's sums, and the same amount typed
// again adds nothing a second time.
TEST_F(BaixaFalhas, ASurplusWhoseAnswerWasLostIsNotAddedTwice)
{
    for (const PerdaToken& c : kPerdasToken) {
        SCOPED_TRACE(c.nome);
        f.reset();
        Db::PendentesLimpar();
        db.clearCalls();
        operador.clear();
        criarBaixa();
        if (c.checagemFalha) db.on(kChecagemToken).dropped().once();
        db.on("From TIT_REC_BAIXA_SIMULADA S").reply([this](const FakeCall&) {
            FakeAnswer a;
            a.columns = kSimulada;
            if (db.committed("SP_TITULO_REC_BAIXA_CLIENTE_ACERTO"))
                a.rows = {simulada("01/02", "56.5", "5.5", "1", "56.5"), simulada("02/02", "43.5", "0", "0", "43.5")};
            else
                a.rows = {simulada("01/02", "51.5", "0.5", "1", "51.5"), simulada("02/02", "43.5", "0", "0", "43.5")};
            return a;
        });
        if (c.commitou) db.proc("SP_TITULO_REC_BAIXA_CLIENTE_ACERTO").lost().once();
        else db.proc("SP_TITULO_REC_BAIXA_CLIENTE_ACERTO").dropped().once();
        f->EditReceber->selectAll();
        QTest::keyClicks(f->EditReceber, "100");
        TimerDisparar(f->TReceber);
        const QString oQue = QStringLiteral("o acerto da baixa");
        const QString dito = operador.texts().join('\n');
        EXPECT_TRUE(dito.contains(c.mensagem(oQue))) << dito.toStdString();
        EXPECT_EQ(Db::HaPendente(BaixaLinhasRegistro(3, 55)), c.checagemFalha);
        EXPECT_EQ(f->EditJuros->text(), c.commitou ? "5,50" : "0,50") << "the server's interest";
        EXPECT_EQ(f->EditReceber->text(), c.commitou ? "100,00" : "95,00");

        f->EditReceber->selectAll();
        QTest::keyClicks(f->EditReceber, "100");
        TimerDisparar(f->TReceber);
        const auto acertos = db.callsTo("SP_TITULO_REC_BAIXA_CLIENTE_ACERTO");
        for (const FakeCall& a : acertos) EXPECT_EQ(Money::fromVariant(a.input("VAL")), Money::fromString(u"5.5"));
        EXPECT_EQ(db.committed("SP_TITULO_REC_BAIXA_CLIENTE_ACERTO"), 1);
        EXPECT_EQ(f->EditJuros->text(), "5,50");
        EXPECT_EQ(BaixaSelect.BaixaValorTotal, Money(100));
    }
}

// The payout of the commission taken as payment fails: told, with the amount
// left unpaid; the finished batch keeps its receipt and closes.
TEST_F(BaixaFalhas, ACommissionPayoutThatFailsIsToldAndTheBatchStaysFinished)
{
    struct Caso {
        const char* nome;
        std::function<void(FakeDatabase&)> falhar;
        bool desconhecido;   // the answer was lost and could not be read back
    };
    const Caso casos[] = {
        {"server error", [](FakeDatabase& d) { d.on("EXEC SP_COMISSAO_INICADOR_BAIXA_JSON").error("Saldo de comissão insuficiente"); }, false},
        {"answer lost, not read back",
         [](FakeDatabase& d) {
             d.on("EXEC SP_COMISSAO_INICADOR_BAIXA_JSON").lost();
             d.on(kChecagemToken).dropped();
         },
         true},
    };
    CentralPix central;
    ServicosImpressaoDefinir(&central);
    for (const Caso& c : casos) {
        f.reset();
        impressos.clear();
        operador.clear();
        pagarComTroco();
        c.falhar(db);
        linhasServidor({{1, "87.5", "DINHEIRO", "A", 1}, {2, "12.5", "COMISSAO", "S", 4}});
        db.clearCalls();
        tecla(Qt::Key_F10);
        EXPECT_EQ(db.callsWith("EXEC SP_COMISSAO_INICADOR_BAIXA_JSON").size(), 1u) << c.nome;
        ASSERT_EQ(operador.messages().size(), 1u) << c.nome;
        EXPECT_EQ(operador.messages()[0].icone, ui::Icone::Erro);
        EXPECT_EQ(operador.last(),
                  c.desconhecido ? QString::fromUtf8("A baixa foi finalizada, mas não foi possível saber se o pagamento da comissão do indicador "
                                                     "(R$ 12,50) foi gravado: o servidor não respondeu.\nConfira o saldo de comissão do cliente "
                                                     "antes de pagá-la de novo.")
                                 : QString::fromUtf8("A baixa foi finalizada, mas o pagamento da comissão do indicador (R$ 12,50) não foi "
                                                     "gravado!\nConfira o saldo de comissão do cliente antes de pagá-la de novo."));
        EXPECT_EQ(BaixaSelect.BaixaComissaoUsada, Money::fromString(u"12.5")) << "not reported as paid";
        EXPECT_TRUE(central.extratos.isEmpty());
        EXPECT_EQ(impressos, (std::vector<QString>{"recibo 55 tela"}));
        EXPECT_EQ(f->result(), QDialog::Accepted);
        EXPECT_EQ(desfeitas(), 0) << "a finished batch is never undone";
    }
    ServicosImpressaoDefinir(nullptr);
}

// The owed-steps file held by another copy of the program (its lock) when the
// finish, or the referral payout after it, would keep what it owes: that write
// is not sent, the operator reads why and nothing reads as recorded. Once the
// file is free, the next F10 finishes (the screen still on its payment page)
// or the next opening of the settlement pays what a finish that went left
// owed; each once, the receipt printed once.
TEST_F(BaixaFalhas, AFinishOrPayoutWhoseOwedStepCannotBeKeptIsNotSent)
{
    struct Caso {
        const char* nome;
        bool naFinalizacao;   // the file taken as the finish commits (else before F10)
        const char* dito;     // what the operator reads, up to the file's name
    };
    const Caso casos[] = {
        {"before the finish", false, "Problema na baixa!\nNada foi enviado: Os passos pendentes desta estação estão em uso por outra cópia do programa ("},
        {"before the payout", true,
         "A baixa 55 foi finalizada, mas o pagamento da comissão do indicador (R$ 12,50) não foi enviado, nem o recibo impresso:\n"
         "Nada foi enviado: Os passos pendentes desta estação estão em uso por outra cópia do programa ("},
    };
    CentralPix central;
    ServicosImpressaoDefinir(&central);
    db.on("EXEC SP_COMISSAO_INICADOR_BAIXA_JSON").row({"CODCOM"}, {32});
    const PassosEsperaCurta espera;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir pasta;
        Db::DiarioAbrir(pasta.filePath("Pendencias.json"));
        std::unique_ptr<QLockFile> outra;
        const auto tomar = [&] {
            outra = std::make_unique<QLockFile>(PassosDevidos::Arquivo() + ".lock");
            EXPECT_TRUE(outra->tryLock(0));
        };
        db.proc("SP_TITULO_REC_BLOCO_FIM").reply([&](const FakeCall&) {
            if (c.naFinalizacao) tomar();
            FakeAnswer a;
            a.outputs = {{"CHE", "S"}, {"RES", ""}};
            return a;
        });
        f.reset();
        impressos.clear();
        central.extratos.clear();
        operador.clear();
        pagarComTroco();
        linhasServidor({{1, "87.5", "DINHEIRO", "A", 1}, {2, "12.5", "COMISSAO", "S", 4}});
        if (!c.naFinalizacao) tomar();
        db.clearCalls();
        operador.clear();
        tecla(Qt::Key_F10);
        const QString dito = operador.texts().join('|');
        EXPECT_EQ(db.committed("SP_TITULO_REC_BLOCO_FIM"), c.naFinalizacao ? 1 : 0) << dito.toStdString();
        EXPECT_TRUE(db.callsWith("EXEC SP_COMISSAO_INICADOR_BAIXA_JSON").empty()) << "the payout went with nothing kept of it";
        EXPECT_TRUE(dito.contains(QString::fromUtf8(c.dito) + PassosDevidos::Arquivo() + ").")) << dito.toStdString();
        EXPECT_FALSE(dito.contains("gravad")) << dito.toStdString();
        EXPECT_TRUE(impressos.empty()) << "no receipt of a payout not sent";
        EXPECT_TRUE(central.extratos.isEmpty());
        EXPECT_EQ(desfeitas(), 0);
        outra.reset();
        operador.clear();
        if (c.naFinalizacao) {
            // Finished: the form closed as it does after a finish; the next
            // opening reads both instalments settled and pays.
            EXPECT_EQ(f->result(), QDialog::Accepted);
            db.on("SELECT COUNT(*) FINALIZADA FROM (VALUES").row({"FINALIZADA"}, {2});
            f.reset();
            BaixaSelectReiniciar();
            BaixaSelect.BaixaCliente = "11";
            BaixaSelect.BaixaClienteNome = "JOSE SILVA";
            abrir();
            EXPECT_TRUE(operador.texts().join('|').contains(QString::fromUtf8("A baixa 55 foi finalizada, mas a tela dela foi fechada antes de concluí-la.")))
                << operador.texts().join('|').toStdString();
        } else {
            // Still on its payment page, as the operator left it.
            ASSERT_TRUE(f->isVisible());
            EXPECT_EQ(pagina(), f->TabPagamento);
            EXPECT_NE(f->result(), QDialog::Accepted);
            tecla(Qt::Key_F10);
            EXPECT_EQ(f->result(), QDialog::Accepted) << operador.texts().join('|').toStdString();
        }
        EXPECT_EQ(db.committed("SP_TITULO_REC_BLOCO_FIM"), 1);
        EXPECT_EQ(db.callsWith("EXEC SP_COMISSAO_INICADOR_BAIXA_JSON").size(), 1u);
        EXPECT_EQ(impressos, (std::vector<QString>{"recibo 55 tela"}));
        EXPECT_TRUE(PassosDevidos::Listar("baixa").empty()) << "nothing owed once done";
        f.reset();
        Db::DiarioFechar();
    }
    ServicosImpressaoDefinir(nullptr);
}

// The renegotiation's boletos through the real print module: its refusal or
// failure is shown, and the batch stays finished.
TEST_F(BaixaFalhas, BoletosThePrintModuleRefusesOrFailsAreShownAndTheBatchStaysFinished)
{
    struct Caso {
        const char* nome;
        std::function<void(FakeDatabase&)> preparar;
        const char* motivo;
    };
    const Caso casos[] = {
        {"bank without boletos", [this](FakeDatabase&) { boletoRegras("25", "BANCO ALFA"); }, "O banco 025 (BANCO ALFA) não é suportado"},
        {"the titles cannot be read", [this](FakeDatabase& d) {
             boletoRegras("341", "ITAU");
             d.on("VALBOLETO VALOR").error("Conexão perdida");
         },
         "Conexão perdida"},
    };
    TDMPrint modulo;
    DMPrint = &modulo;
    FinanceiroImprimirReiniciar();
    for (const Caso& c : casos) {
        f.reset();
        operador.clear();
        pagarComTroco();
        // No receipt asked for: the boletos are the only print.
        db.on("from PARAM_SISTEM where EMP=3 and CODIGO=187)").row({"ABILIT", "VALOR"}, {"S", ""});
        db.on("select @conf conf").row({"conf"}, {"S"});
        c.preparar(db);
        linhasServidor({{1, "50", "DINHEIRO", "A", 1}, {2, "50", "RENEGOCIACAO", "R", 8, 800}});
        operador.answer(false);
        db.clearCalls();
        tecla(Qt::Key_F10);
        ASSERT_EQ(operador.messages().size(), 1u) << c.nome << ": " << operador.texts().join('|').toStdString();
        EXPECT_EQ(operador.messages()[0].icone, ui::Icone::Erro);
        EXPECT_TRUE(operador.last().startsWith(QString::fromUtf8("A baixa foi finalizada, mas os boletos da renegociação não foram impressos:\n")))
            << operador.last().toStdString();
        EXPECT_TRUE(operador.last().contains(QString::fromUtf8(c.motivo))) << operador.last().toStdString();
        EXPECT_TRUE(db.callsWith("UPDATE PARCEL_TITREC SET BOLCODBARRA").empty()) << c.nome;
        EXPECT_FALSE(db.callsWith("DATEDIFF ( day ,PARTITRECVENC").empty()) << "the real module read the title";
        EXPECT_EQ(f->result(), QDialog::Accepted);
        EXPECT_TRUE(f->FinalizadaOuRecusada);
        EXPECT_EQ(desfeitas(), 0);
    }
    DMPrint = nullptr;
}

// The renegotiation's boletos (title 800) through the real print module
// after the finish, not printed: the preview closed without printing, the
// codes' write committed with its answer lost and its check failing, or the
// program stopped with the preview open. Their codes may be on the server, so
// its list of boletos never printed no longer shows them; the workstation
// keeps them owed, and the next opening of the customer's settlement offers
// them (the receipt, printed once, is not printed again). Printed then, they
// are owed no more.
TEST_F(BaixaFalhas, RenegotiationBoletosStayOwedUntilTheyPrint)
{
    enum class Fim { FechadaSemImprimir, CodigosPerdidos, ParadaComAVisualizacaoAberta };
    const std::pair<Fim, const char*> casos[] = {
        {Fim::FechadaSemImprimir, "preview closed without printing"},
        {Fim::CodigosPerdidos, "codes committed, answer and check lost"},
        {Fim::ParadaComAVisualizacaoAberta, "program stopped with the preview open"},
    };
    const QString oferta = QString::fromUtf8("Os boletos da renegociação (título 800) deste cliente ainda não foram impressos.\nImprimir agora?");
    for (const auto& [fim, nome] : casos) {
        SCOPED_TRACE(nome);
        QTemporaryDir pasta;
        Db::DiarioAbrir(pasta.filePath("Pendencias.json"));
        f.reset();
        db.clearCalls();
        {
            // The instalments as the server holds them: the batch's two, and title 800's, whose codes the print writes.
            ServidorModelo servidor(db);
            const auto parcela = [](int emp, int tit, const char* par) {
                return QVariantMap{{"EMPCODIGO", emp}, {"TITREC", tit}, {"PARCTITREC", par}, {"PARTITRECABFEC", "A"}, {"BOLCODBARRA", ""}};
            };
            servidor.tabela("PARCEL_TITREC", {"EMPCODIGO", "TITREC", "PARCTITREC", "PARTITRECABFEC", "BOLCODBARRA"}, {},
                            {parcela(1, 500, "01/02"), parcela(1, 500, "02/02"), parcela(3, 800, "01-02")});
            servidor.escrita("UPDATE PARCEL_TITREC SET BOLCODBARRA=", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
                static const QRegularExpression codigo(QStringLiteral(R"(BOLCODBARRA='(\d+)'.* WHERE EMPCODIGO=(\d+) AND TITREC=(\d+) AND PARCTITREC='([^']*)')"));
                for (auto it = codigo.globalMatch(c.sql); it.hasNext();) {
                    const auto m = it.next();
                    t["PARCEL_TITREC"].alterar(
                        [&](const QVariantMap& p) {
                            return p["EMPCODIGO"].toString() == m.captured(2) && p["TITREC"].toString() == m.captured(3)
                                   && p["PARCTITREC"].toString() == m.captured(4);
                        },
                        {{"BOLCODBARRA", m.captured(1)}});
                }
            });
            // Title 800 is the renegotiation of batch 55, finished when the finish settles it.
            servidor.tabela("TIT_REC_BAIXA", {"RECEBTIT"});
            servidor.escrita("SP_TITULO_REC_BLOCO_FIM", [](ServidorModelo::Tabelas& t, const FakeCall&) { t["TIT_REC_BAIXA"].inserir({{"RECEBTIT", 55}}); });
            // Once finished, it is owed while an open instalment has no code, or when the workstation names it.
            db.on("SELECT DISTINCT T.TITREC FROM TIT_REC T JOIN FORMA_PAGTO F").reply([&servidor](const FakeCall& c) {
                FakeAnswer a;
                a.columns = QStringList{"TITREC"};
                const ServidorModelo::Tabelas t = servidor.estado();
                if (t.at("TIT_REC_BAIXA").linhas.empty()) return a;
                bool devida = c.sql.contains(QRegularExpression(QStringLiteral(R"(T\.TITREC IN\([^)]*\b800\b)")));
                for (const QVariantMap& p : t.at("PARCEL_TITREC").linhas)
                    devida = devida || (p["TITREC"] == 800 && p["PARTITRECABFEC"] == "A" && p["BOLCODBARRA"].toString().isEmpty());
                if (devida) a.rows.push_back({800});
                return a;
            });
            TDMPrint modulo;
            DMPrint = &modulo;
            boletoRegras("341", "ITAU");
            db.on("select @conf conf").row({"conf"}, {"S"});
            FinanceiroImprimir = [this, &modulo](FinanceiroImpressao m) {
                if (m == FinanceiroImpressao::Boleto) modulo.ImpressaoBoleto();
                else if (m == FinanceiroImpressao::ReciboTituloRec) impressos.push_back("recibo " + ImpParam.ImpReciboCodigo);
            };
            BaixaEstacaoFoto foto;
            int previas = 0;
            bool imprime = false;
            operador.onModal("QPrintPreviewDialog", [&](QDialog&) {
                ++previas;
                if (fim == Fim::ParadaComAVisualizacaoAberta && !imprime) foto.tirar();
                return int(imprime || fim == Fim::ParadaComAVisualizacaoAberta ? QDialog::Accepted : QDialog::Rejected);
            });
            if (fim == Fim::CodigosPerdidos) {
                db.on("UPDATE PARCEL_TITREC SET BOLCODBARRA").lost().once();
                db.on(kChecagemToken).dropped().once();
            }
            operador.clear();
            impressos.clear();
            pagarComTroco();
            linhasServidor({{1, "50", "DINHEIRO", "A", 1}, {2, "50", "RENEGOCIACAO", "R", 8, 800}});
            tecla(Qt::Key_F10);
            ASSERT_EQ(f->result(), QDialog::Accepted) << operador.texts().join('|').toStdString();
            EXPECT_EQ(impressos, std::vector<QString>{"recibo 55"});
            EXPECT_EQ(previas, fim == Fim::CodigosPerdidos ? 0 : 1) << operador.texts().join('|').toStdString();
            EXPECT_EQ(db.committed("UPDATE PARCEL_TITREC SET BOLCODBARRA"), 1) << "the codes are on the server";
            if (fim != Fim::ParadaComAVisualizacaoAberta) {
                EXPECT_TRUE(operador.last().startsWith(QString::fromUtf8("A baixa foi finalizada, mas os boletos da renegociação não foram impressos:\n")))
                    << operador.last().toStdString();
                EXPECT_TRUE(operador.last().endsWith(QString::fromUtf8("\nEles serão oferecidos de novo na próxima abertura da baixa deste cliente.")))
                    << operador.last().toStdString();
            } else {
                foto.repor();
            }

            // Started again: the customer's settlement offers them, and the receipt is not printed again.
            imprime = true;
            operador.answerTo(QString::fromUtf8("Os boletos da renegociação (título 800)"), true);
            reabrir();
            EXPECT_EQ(operador.questions(), std::vector<QString>{oferta}) << operador.texts().join('|').toStdString();
            EXPECT_TRUE(impressos.empty()) << "the receipt printed once";
            EXPECT_EQ(previas, fim == Fim::CodigosPerdidos ? 1 : 2);
            EXPECT_TRUE(PassosDevidos::Listar("baixa").empty());
            EXPECT_TRUE(PassosDevidos::Listar("baixa.boletos").empty()) << "printed: owed no more";

            // Opened once more: nothing offered.
            reabrir();
            EXPECT_TRUE(operador.questions().empty()) << operador.texts().join('|').toStdString();
        }
        DMPrint = nullptr;
        Db::DiarioFechar();
    }
}

// The program stopped while the referrer's payout (12.50 of commission taken
// as payment) was on its way after the finish: what the workstation kept then
// holds the payout's token. The next opening asks the server for it: written
// (its answer never seen), the batch is concluded without sending it again;
// never written, it is paid there, once; the server unable to tell, it is not
// sent again and the operator is told to check the balance. The receipt
// prints in each case.
struct ComissaoParadaCaso {
    const char* nome;
    bool chegou;        // the payout's batch committed before the stop
    bool servidorSabe;  // the token's check answers at the next opening
    size_t envios;      // payouts sent, both runs
    bool dito;          // the operator is told it cannot be known
};
class BaixaComissaoParada : public BaixaFalhas, public ::testing::WithParamInterface<ComissaoParadaCaso> {};

TEST_P(BaixaComissaoParada, AReferralPayoutUnderWayWhenTheProgramStopsIsPaidOnce)
{
    const ComissaoParadaCaso& c = GetParam();
    QTemporaryDir pasta;
    Db::DiarioAbrir(pasta.filePath("Pendencias.json"));
    CentralPix central;
    ServicosImpressaoDefinir(&central);
    BaixaEstacaoFoto foto;
    bool primeira = true;
    db.on("EXEC SP_COMISSAO_INICADOR_BAIXA_JSON").reply([&](const FakeCall&) {
        FakeAnswer a;
        a.columns = QStringList{"CODCOM"};
        a.rows = {{31}};
        if (std::exchange(primeira, false)) {
            foto.tirar();
            // The program stops here: the link goes with it.
            if (!c.chegou) a.linkState = QStringLiteral("08S01");
        }
        return a;
    });
    pagarComTroco();
    linhasServidor({{1, "87.5", "DINHEIRO", "A", 1}, {2, "12.5", "COMISSAO", "S", 4}});
    tecla(Qt::Key_F10);
    ASSERT_EQ(f->result(), QDialog::Accepted) << operador.texts().join('|').toStdString();
    ASSERT_EQ(db.callsWith("EXEC SP_COMISSAO_INICADOR_BAIXA_JSON").size(), 1u);

    // The program had stopped there.
    foto.repor();
    if (!c.servidorSabe) db.on(kChecagemToken).dropped();
    reabrir();
    EXPECT_EQ(db.callsWith("EXEC SP_COMISSAO_INICADOR_BAIXA_JSON").size(), c.envios);
    EXPECT_EQ(db.committed("EXEC SP_COMISSAO_INICADOR_BAIXA_JSON"), 1);
    QStringList ditos{QString::fromUtf8("A baixa 55 foi finalizada, mas a tela dela foi fechada antes de concluí-la.\n"
                                        "O que faltava (comissão do indicador, recibo, boletos da renegociação) é feito agora.")};
    if (c.dito)
        ditos << QString::fromUtf8("A baixa 55 foi finalizada, mas o programa parou durante o pagamento da comissão do indicador "
                                   "(R$ 12,50): não é possível saber se ele foi gravado, e ele não é enviado de novo.\n"
                                   "Confira o saldo de comissão do cliente antes de pagá-la de novo.");
    EXPECT_EQ(operador.texts(), ditos);
    ASSERT_FALSE(impressos.empty());
    EXPECT_EQ(impressos.front(), "recibo 55 tela");
    EXPECT_TRUE(PassosDevidos::Listar("baixa").empty());
    ServicosImpressaoDefinir(nullptr);
    Db::DiarioFechar();
}

INSTANTIATE_TEST_SUITE_P(Casos, BaixaComissaoParada,
                         ::testing::Values(ComissaoParadaCaso{"escrita", true, true, 1, false},
                                           ComissaoParadaCaso{"nao_chegou", false, true, 2, false},
                                           ComissaoParadaCaso{"servidor_nao_sabe", true, false, 1, true}),
                         [](const ::testing::TestParamInfo<ComissaoParadaCaso>& i) { return std::string(i.param.nome); });

// The undo of a batch that holds PIX payments: a charge the bank paid is never
// dropped (the form closes only when the operator leaves the batch open with
// it), and one whose status cannot be read is not dropped either.
TEST_F(BaixaFalhas, TheUndoNeverDropsAPaidPixNorOneItCannotRead)
{
    struct Caso {
        const char* nome;
        const char* status;
        std::function<void(FakeDatabase&)> central;
        bool desfaz;
        const char* mensagem;
    };
    const QString pago = QString::fromUtf8("Existe PIX pago nesta baixa: ela não pode ser desfeita.\nFechar a tela deixando a baixa 55 "
                                           "aberta, com o PIX recebido nela? As parcelas dela continuam em aberto, e ela será oferecida "
                                           "para ser finalizada na próxima abertura da baixa de títulos nesta estação.");
    const Caso casos[] = {
        {"settled already", "S", [](FakeDatabase&) {}, false, "pago"},
        {"paid, notified to the bank only",
         "N",
         [](FakeDatabase& d) { d.on("TipoEvento='PIX_RECEBIDO'").rows({"JsonRetorno"}, {{"{\"txid\":\"TX1\"}"}}); },
         false,
         "pago"},
        {"pending and unpaid", "N", [](FakeDatabase& d) { d.on("TipoEvento='PIX_RECEBIDO'").rows({"JsonRetorno"}); }, true, nullptr},
        {"the notifications cannot be read",
         "N",
         [](FakeDatabase& d) { d.on("TipoEvento='PIX_RECEBIDO'").error("Servidor central fora do ar"); },
         false,
         "Não foi possível saber se os PIX da baixa 55 foram pagos:\nServidor central fora do ar\nNada foi desfeito."},
        // [Central] VerificarCertificado=0: the notifications are never read, so the charge may be paid.
        {"unchecked central link",
         "N",
         [](FakeDatabase& d) { d.on("TipoEvento='PIX_RECEBIDO'").rows({"JsonRetorno"}, {{"{\"txid\":\"TX1\"}"}}); },
         false,
         "Não foi possível saber se os PIX da baixa 55 foram pagos:\nO pagamento do PIX TX1 não pôde ser consultado com "
         "segurança.\nNada foi desfeito."},
    };
    CentralPix central;
    ServicosImpressaoDefinir(&central);
    const ConnectionSpec verificada = central.ADOCPIX.destino();
    for (const Caso& c : casos) {
        ConnectionSpec destino = verificada;
        destino.trustServerCertificate = QString::fromLatin1(c.nome).startsWith(QStringLiteral("unchecked"));
        central.ADOCPIX.definirDestino(destino);
        f.reset();
        pagarComTroco();
        db.on("SELECT pix_txid,pix_status FROM RECEB_TIT_PAGAMENTO WHERE RECEBTIT=55 and EMPCODIGO=3 and ISNULL(pix_txid,'')<>''")
            .rows({"pix_txid", "pix_status"}, {{"TX1", c.status}});
        c.central(db);
        db.clearCalls();
        operador.clear();
        const bool deixada = QString::fromUtf8(c.mensagem ? c.mensagem : "") == u"pago";
        // A paid one: the operator leaves the batch open with it, and the form closes.
        if (deixada) operador.answerTo(QString::fromUtf8("Fechar a tela deixando"), true);
        confirmarCancelamento();
        EXPECT_EQ(desfeitas(), c.desfaz ? 1 : 0) << c.nome;
        EXPECT_EQ(f->isVisible(), !c.desfaz && !deixada) << c.nome;
        if (c.mensagem) {
            if (deixada) EXPECT_EQ(operador.questions().back(), pago) << c.nome;
            else EXPECT_EQ(operador.last(), QString::fromUtf8(c.mensagem)) << c.nome;
            EXPECT_EQ(BaixaSelect.BaixaCodigo, "55") << c.nome;
        }
        // The notification found is settled on the server before anything else.
        EXPECT_EQ(db.callsWith("exec SP_WEBHOOK_BB_PIX_JSON_BX").size(), QString::fromLatin1(c.nome).startsWith(QStringLiteral("paid")) ? 1u : 0u) << c.nome;
    }
    ServicosImpressaoDefinir(nullptr);
}

// "Excluir" (Alt+E) on a PIX payment row: only a charge the server holds as
// pending, with no payment at the bank, is deleted; a paid one, or one whose
// status cannot be read, stays, the operator is told and the list is the server's.
TEST_F(BaixaFalhas, DeletingAPixPaymentRowNeverDropsAPaidOrUnreadableCharge)
{
    struct Caso {
        const char* nome;
        const char* status;             // the server's pix_status of the row
        std::function<void(FakeDatabase&)> preparar;
        bool verificada;
        bool exclui;
        const char* mensagem;
    };
    const Caso casos[] = {
        {"paid", "S", [](FakeDatabase&) {}, true, false, "Este PIX já foi pago: o recebimento não pode ser excluído."},
        {"paid, notified to the bank only", "N",
         [](FakeDatabase& d) { d.on("TipoEvento='PIX_RECEBIDO'").rows({"JsonRetorno"}, {{"{\"txid\":\"TX1\"}"}}); }, true, false,
         "Este PIX já foi pago: o recebimento não pode ser excluído."},
        {"pending and unpaid", "N", [](FakeDatabase& d) { d.on("TipoEvento='PIX_RECEBIDO'").rows({"JsonRetorno"}); }, true, true,
         nullptr},
        {"unchecked central link", "N",
         [](FakeDatabase& d) { d.on("TipoEvento='PIX_RECEBIDO'").rows({"JsonRetorno"}, {{"{\"txid\":\"TX1\"}"}}); }, false, false,
         "Não foi possível confirmar se este PIX foi pago. O recebimento não foi excluído."},
        {"the notifications cannot be read", "N",
         [](FakeDatabase& d) { d.on("TipoEvento='PIX_RECEBIDO'").error("Servidor central fora do ar"); }, true, false,
         "Não foi possível saber se este PIX foi pago:\nServidor central fora do ar\nO recebimento não foi excluído."},
        {"the row cannot be read", "N",
         [](FakeDatabase& d) { d.on("SELECT pix_txid,pix_status FROM RECEB_TIT_PAGAMENTO").dropped().once(); }, true, false,
         nullptr},
    };
    CentralPix central;
    ServicosImpressaoDefinir(&central);
    const ConnectionSpec verificada = central.ADOCPIX.destino();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ConnectionSpec destino = verificada;
        destino.trustServerCertificate = !c.verificada;
        central.ADOCPIX.definirDestino(destino);
        f.reset();
        pagarComTroco();
        db.on("from RECEB_TIT_PAGAMENTO\nLeft Join")
            .rows({"PARCEL", "VALPAR", "FORMPAGTIPO", "TITINT", "pix_status", "pix_txid", "FROPAG", "NRODOC"},
                  {{1, "80", "DINHEIRO", "A", QVariant(), QVariant(), 1, QVariant()}, {2, "20", "PIX", "B", c.status, "TX1", 9, QVariant()}});
        f->PagamentosCarregar();   // the batch holds a PIX payment too
        ASSERT_EQ(f->GradePagamentos->linhas(), 2);
        db.on("SELECT pix_txid,pix_status FROM RECEB_TIT_PAGAMENTO WHERE RECEBTIT=55 and EMPCODIGO=3 and ISNULL(pix_txid,'')<>''")
            .rows({"pix_txid", "pix_status"}, {{"TX1", c.status}});
        c.preparar(db);
        db.clearCalls();
        operador.clear();
        f->GradePagamentos->linhaDefinir(1);
        operador.answer(true);
        tecla(Qt::Key_E, Qt::AltModifier);
        const auto exclusao = db.callsWith("DELETE FROM RECEB_TIT_PAGAMENTO WHERE RECEBTIT=@COD AND EMPCODIGO=@EMP AND PARCEL=@PAR");
        EXPECT_EQ(exclusao.size(), c.exclui ? 1u : 0u);
        if (c.exclui) {
            EXPECT_EQ(f->GradePagamentos->linhas(), 1);
            continue;
        }
        EXPECT_EQ(f->GradePagamentos->linhas(), 2) << "the server's list";
        EXPECT_FALSE(db.callsWith("from RECEB_TIT_PAGAMENTO\nLeft Join").empty()) << "reloaded from the server";
        if (c.mensagem) EXPECT_EQ(operador.last(), QString::fromUtf8(c.mensagem));
        else EXPECT_TRUE(operador.last().startsWith(QString::fromUtf8("Não foi possível saber se este PIX foi pago:"))) << operador.last().toStdString();
    }
    ServicosImpressaoDefinir(nullptr);
}

} // namespace

// The finish's lost answer is told by its own token, never by the rows: the
// batch's instalments seen settled under its code (another company's batch of
// the same code, here company 1 for a batch of company 3) do not make a
// dropped finish finished, and none seen does not make a committed one open.
TEST_F(BaixaFalhas, TheFinishIsToldByItsOwnTokenWhateverTheInstalmentsShow)
{
    struct Caso {
        const char* nome;
        bool commitou;
        int vistas;   // instalments the rows show settled under code 55
    } casos[] = {
        {"committed, no instalment seen", true, 0},
        {"committed, one seen", true, 1},
        {"dropped, both seen under another company's batch", false, 2},
        {"dropped, one seen", false, 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Db::PendentesLimpar();
        f.reset();
        operador.clear();
        db.clearCalls();
        pagarComTroco();
        if (c.commitou) db.proc("SP_TITULO_REC_BLOCO_FIM").lost().once();
        else db.proc("SP_TITULO_REC_BLOCO_FIM").dropped("HYT00").once();
        db.on("COUNT(*) FINALIZADA").row({"FINALIZADA"}, {c.vistas});
        tecla(Qt::Key_F10);
        EXPECT_FALSE(Db::HaPendente(BaixaRegistro(3, 55)));
        EXPECT_EQ(db.callsWith(kChecagemToken).size(), 1u);
        if (c.commitou) {
            EXPECT_EQ(f->result(), QDialog::Accepted);
            continue;
        }
        EXPECT_TRUE(f->isVisible());
        EXPECT_TRUE(operador.last().startsWith("Problema na baixa!\n")) << operador.last().toStdString();
        EXPECT_FALSE(f->ConfirmacaoExecutando) << "F10 may finish it";
        tecla(Qt::Key_F10);
        EXPECT_EQ(db.committed("SP_TITULO_REC_BLOCO_FIM"), 1);
        EXPECT_EQ(f->result(), QDialog::Accepted);
    }
}
