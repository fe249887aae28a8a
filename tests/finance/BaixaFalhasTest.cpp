// The settlement when a call fails after the batch exists: a finish whose
// answer was lost, the referrer payout, the boletos of the real print module,
// and the undo of a batch that holds PIX payments.
#include "BaixaTela.h"
#include "CentralPix.h"

namespace {

class BaixaFalhas : public Baixa {
public:
    // The statements the settlement sent since the last clear, as "what" lines.
    int desfeitas() const { return int(passos().count("desfazer")); }
    void confirmarCancelamento()
    {
        operador.answer(true);
        tecla(Qt::Key_F11);
    }
};

// "Problema na baixa!": before anything is undone the batch's receipt header
// says whether the server finished it.
TEST_F(BaixaFalhas, AFinishWhoseAnswerWasLostIsReadFromTheDatabaseBeforeAnyUndo)
{
    struct Caso {
        const char* nome;
        QVariant finalizada;      // invalid: the read fails
        bool fecha;
        bool desfaz;
        QString mensagem;
    };
    const Caso casos[] = {
        {"finished on the server", 1, true, false, QString::fromUtf8("A baixa 55 foi finalizada pelo servidor.")},
        {"not finished", 0, true, true, QString()},
        {"cannot be read", QVariant(), false, false, QString::fromUtf8("Não foi possível saber se a baixa 55 foi finalizada:\nConexão perdida\n"
                                                                      "Nada foi desfeito; tente de novo.")},
    };
    for (const Caso& c : casos) {
        f.reset();
        impressos.clear();
        operador.clear();
        pagarComTroco();
        db.proc("SP_TITULO_REC_BLOCO_FIM").error("Timeout expired");
        tecla(Qt::Key_F10);
        ASSERT_EQ(operador.last(), "Problema na baixa!") << c.nome;
        EXPECT_TRUE(impressos.empty()) << c.nome;
        if (c.finalizada.isValid()) db.on("COUNT(*) FINALIZADA").row({"FINALIZADA"}, {c.finalizada});
        else db.on("COUNT(*) FINALIZADA").error("Conexão perdida");
        db.clearCalls();
        operador.clear();
        confirmarCancelamento();
        const auto leitura = db.callsWith("COUNT(*) FINALIZADA");
        ASSERT_EQ(leitura.size(), 1u) << c.nome;
        EXPECT_EQ(leitura[0].sql, "SELECT COUNT(*) FINALIZADA FROM RECEB_TIT WHERE RECEBTIT=55 and EMPCODIGO=3");
        EXPECT_EQ(desfeitas(), c.desfaz ? 1 : 0) << c.nome;
        EXPECT_EQ(f->isVisible(), !c.fecha) << c.nome;
        if (!c.mensagem.isEmpty()) EXPECT_TRUE(operador.texts().contains(c.mensagem)) << c.nome << ": " << operador.texts().join('|').toStdString();
        if (c.finalizada == 1) {
            // Treated as finished: the receipt as after a confirmation, the form accepted.
            EXPECT_EQ(impressos, (std::vector<QString>{"recibo 55 tela"}));
            EXPECT_EQ(f->result(), QDialog::Accepted);
            EXPECT_TRUE(f->FinalizadaOuRecusada);
        }
        if (c.finalizada == 0) EXPECT_EQ(f->result(), QDialog::Rejected);
    }
    // The read works again: the next cancel finds the batch unfinished and undoes it.
    db.on("COUNT(*) FINALIZADA").row({"FINALIZADA"}, {0});
    db.clearCalls();
    confirmarCancelamento();
    EXPECT_EQ(desfeitas(), 1);
    EXPECT_FALSE(f->isVisible());
}

// Known unfinished after a lost answer: the operator may confirm again instead of cancelling.
TEST_F(BaixaFalhas, ABatchReadAsUnfinishedCanBeConfirmedAgain)
{
    pagarComTroco();
    db.proc("SP_TITULO_REC_BLOCO_FIM").error("Timeout expired").then().outputs({{"CHE", "S"}, {"RES", ""}});
    db.on("COUNT(*) FINALIZADA").row({"FINALIZADA"}, {0});
    db.on("SELECT pix_txid,pix_status").rows({"pix_txid", "pix_status"}, {{"TX1", "S"}});
    tecla(Qt::Key_F10);
    EXPECT_EQ(operador.last(), "Problema na baixa!");
    // A paid PIX keeps the batch: it cannot be undone, so it must be finished.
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

// The payout of the commission taken as payment fails: told, with the amount
// left unpaid; the finished batch keeps its receipt and closes.
TEST_F(BaixaFalhas, ACommissionPayoutThatFailsIsToldAndTheBatchStaysFinished)
{
    struct Caso {
        const char* nome;
        std::function<void(FakeDatabase&)> falhar;
    };
    const Caso casos[] = {
        {"server error", [](FakeDatabase& d) { d.on("EXEC SP_COMISSAO_INICADOR_BAIXA_JSON").error("Saldo de comissão insuficiente"); }},
        {"no payout answered", [](FakeDatabase& d) { d.on("EXEC SP_COMISSAO_INICADOR_BAIXA_JSON").rows({"CODCOM"}); }},
    };
    CentralPix central;
    ServicosImpressaoDefinir(&central);
    for (const Caso& c : casos) {
        f.reset();
        impressos.clear();
        operador.clear();
        pagarComTroco();
        c.falhar(db);
        BaixaSelect.BaixaComissaoUsada = Money::fromString(u"12.5");
        BaixaSelect.BaixaComissaoForma = "4";
        db.clearCalls();
        tecla(Qt::Key_F10);
        EXPECT_EQ(db.callsWith("EXEC SP_COMISSAO_INICADOR_BAIXA_JSON").size(), 1u) << c.nome;
        ASSERT_EQ(operador.messages().size(), 1u) << c.nome;
        EXPECT_EQ(operador.messages()[0].icone, ui::Icone::Erro);
        EXPECT_EQ(operador.last(), QString::fromUtf8("A baixa foi finalizada, mas o pagamento da comissão do indicador (R$ 12,50) não foi "
                                                     "gravado!\nConfira o saldo de comissão do cliente antes de pagá-la de novo."));
        EXPECT_EQ(BaixaSelect.BaixaComissaoUsada, Money::fromString(u"12.5")) << "not reported as paid";
        EXPECT_TRUE(central.extratos.isEmpty());
        EXPECT_EQ(impressos, (std::vector<QString>{"recibo 55 tela"}));
        EXPECT_EQ(f->result(), QDialog::Accepted);
        EXPECT_EQ(desfeitas(), 0) << "a finished batch is never undone";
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
    auto conta = [](FakeDatabase& d, const char* banco, const char* nome) {
        d.on("DATEDIFF ( day ,PARTITRECVENC").row({"EMPCODIGO", "TITREC", "NROBANCO", "NROCONTA", "EMPBAN", "VENBOLETO", "DIA"},
                                                  {3, 800, banco, "12345-7", 3, QDate(2030, 5, 10), -5});
        d.on("FROM CONT_BANC C LEFT JOIN BANCO")
            .row({"DOCUMENT", "CONTAGENCIA", "CARTEIRA", "CONTBANCTITULAR", "CONTRATO", "Convenio", "ClientSecret", "BANCNOME", "VARIACAO",
                  "DIGITO", "DIGAGE", "EMPCEP", "EMPBAIRRO", "EMPCIDADE", "EMPENDERECO", "EMPUF", "EMPFONE1"},
                 {"12.345.678/0001-90", "0057", "109", "LOJA CENTRO LTDA", "54321", "1234567", "", nome, "", "", "", "13000-000", "CENTRO",
                  "CAMPINAS", "AV BRASIL, 10", "SP", "(19) 3333-4444"});
        d.on("VALBOLETO VALOR")
            .row({"CLIENOME", "CLIE", "EMPCODIGO", "TITREC", "PARCTITREC", "BOLOBST", "BOLOBSP", "MORADIA", "DOCP", "DOCT", "VALOR", "VENBOLETO",
                  "TITRECDATA", "NOSSONRO", "CARTEIRA", "MULTA"},
                 {"JOSE SILVA", 11, 3, 800, "01-02", "", "", "0.50", "12345678909", "800 1", "47.50", QDate(2030, 5, 10), QDate(2030, 4, 10),
                  "12345678", "109", "2.00"});
        d.on("TIT_REC_BAIXA TB").rows({"TIPO", "NOME", "DOC", "DATA", "VALOR"});
    };
    const Caso casos[] = {
        {"bank without boletos", [&](FakeDatabase& d) { conta(d, "422", "BANCO SAFRA"); }, "O banco 422 (BANCO SAFRA) não é suportado"},
        {"the titles cannot be read", [&](FakeDatabase& d) {
             conta(d, "341", "ITAU");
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
        BaixaSelect.BaixaRenegociacaoTitulo = "800";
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

// The undo of a batch that holds PIX payments: a charge the bank paid is never
// dropped, and one whose status cannot be read is not dropped either.
TEST_F(BaixaFalhas, TheUndoNeverDropsAPaidPixNorOneItCannotRead)
{
    struct Caso {
        const char* nome;
        const char* status;
        std::function<void(FakeDatabase&)> central;
        bool desfaz;
        const char* mensagem;
    };
    const QString pago = QString::fromUtf8("Existe PIX pago nesta baixa: ela não pode ser desfeita.\nConfirme a baixa (F10).");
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
    };
    CentralPix central;
    ServicosImpressaoDefinir(&central);
    for (const Caso& c : casos) {
        f.reset();
        pagarComTroco();
        db.on("SELECT pix_txid,pix_status FROM RECEB_TIT_PAGAMENTO WHERE RECEBTIT=55 and EMPCODIGO=3 and ISNULL(pix_txid,'')<>''")
            .rows({"pix_txid", "pix_status"}, {{"TX1", c.status}});
        c.central(db);
        db.clearCalls();
        operador.clear();
        confirmarCancelamento();
        EXPECT_EQ(desfeitas(), c.desfaz ? 1 : 0) << c.nome;
        EXPECT_EQ(f->isVisible(), !c.desfaz) << c.nome;
        if (c.mensagem) {
            const QString esperado = QString::fromUtf8(c.mensagem) == u"pago" ? pago : QString::fromUtf8(c.mensagem);
            EXPECT_EQ(operador.last(), esperado) << c.nome;
            EXPECT_EQ(BaixaSelect.BaixaCodigo, "55") << c.nome;
        }
        // The notification found is settled on the server before anything else.
        EXPECT_EQ(db.callsWith("exec SP_WEBHOOK_BB_PIX_JSON_BX").size(), QString::fromLatin1(c.nome).startsWith(QStringLiteral("paid")) ? 1u : 0u) << c.nome;
    }
    ServicosImpressaoDefinir(nullptr);
}

} // namespace
