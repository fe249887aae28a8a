// The PIX charge dialog as the operator uses it: a gateway of the test's own
// over HTTPS on 127.0.0.1, the fake database, and QR codes read back by zbarimg.
#include "BaixaServidor.h"
#include "CentralPix.h"
#include "core/UFunctionsPreco.h"
#include "GatewayPix.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UServicosFabricante.h"
#include "finance/PassosDevidos.h"
#include "finance/UBaixaPIX.h"
#include "finance/UBaixaSelect.h"
#include "platform/db/Escrita.h"
#include "platform/db/Pendencia.h"
#include "tests/support/RespostaPerdida.h"
#include "finance/uNuvarLogoResource.h"
#include "platform/db/SqlConnection.h"
#include "platform/db/SqlQuery.h"
#include "platform/paths/Paths.h"
#include "tests/support/AberturaCaso.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/Relogio.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/fiscal/CertificadosTeste.h"
#include "tests/support/PassosEspera.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonDocument>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QProcess>
#include <QPushButton>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const char* kCopia = "00020101021226860014br.gov.bcb.pix2564qrpix.bb.com.br/pix/v2/cobv/0a1b2c3d5204000053039865406" "10.505802BR6304ABCD";

class Pix : public ::testing::Test {
protected:
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;
    CentralPix central;
    std::unique_ptr<GatewayPix> gw;
    std::unique_ptr<TFBaixaPIX> f;
    std::unique_ptr<ServidorModelo> servidor;

    // The charges and the batch's payment rows as the server holds them (the
    // charge numbered from 502), for the read-back of the charge's rows; made
    // again after the rules are cleared.
    void modelar(std::vector<QVariantMap> pagamentos = {})
    {
        servidor = std::make_unique<ServidorModelo>(db);
        servidor->tabela("CAIXA_PIX", {"IdPix", "IdEmpresa", "IdLancamento", "TxId", "Valor", "Status"}, "IdPix").proxima = 502;
        servidor->tabela("RECEB_TIT_PAGAMENTO", {"RECEBTIT", "EMPCODIGO", "PARCEL", "FROPAG", "VALPAR", "pix_txid", "pix_idcaixa"}, {},
                         std::move(pagamentos));
        servidor->escrita("INSERT INTO CAIXA_PIX", baixa_servidor::PixInserir);
    }

    void SetUp() override
    {
        DM1 = &dm;
        SessaoReiniciar();
        BaixaPIXReiniciar();
        PixCobrancasGuardadasLimpar();
        ServicosImpressaoDefinir(&central);
        Sessao.ClientePadrao = "1";
        Sessao.UsuarioCodigo = 7;
        gw = std::make_unique<GatewayPix>();
        entradas(db);
        db.on("SET @CODIGO=SCOPE_IDENTITY()").row({"codigo"}, {501});
        db.on("SELECT @PAR parcela").row({"parcela"}, {2});
    }
    // A new charge of 10.50 for customer 11, as the settlement sets it before each opening.
    static void entradas(FakeDatabase& db)
    {
        BaixaPIXReiniciar();
        db.on("FROM PIX_CONFIG_EMPRESA").row(
            {"IdCompany", "DescBanco", "ChavePix", "ExpiracaoClieSegundos", "ExpiracaoConsumidorSegundos"},
            {"C77", "bb", "chave@pix", 86400, 3600});
        db.on("FROM CLIENTE_FONE").rows({"fone"}, {{"(11) 98765-4321 - Recado"}, {"11999990000"}});
        BaixaPIX.PixFormaPagamento = "9";
        BaixaPIX.PixCliente = "11";
        BaixaPIX.PixDocumento = "123.456.789-09";
        BaixaPIX.PixNome = " D'Ávila Souza ";
        BaixaPIX.PixValor = Money::fromString(u"10,50");
        BaixaPIX.PixTipoLancamento = "2";
        BaixaPIX.PixLancamento = "55";
        BaixaPIX.PixEmpresa = "3";
    }
    void TearDown() override
    {
        f.reset();
        ServicosImpressaoDefinir(nullptr);
        gw.reset();
        DM1 = nullptr;
    }
    void abrir()
    {
        f = std::make_unique<TFBaixaPIX>();
        f->show();
        QApplication::processEvents();
    }
    // The bank answers with charge TXA1, and the workstation keeps its
    // journal and owed steps in `pasta`; the dialog opened with no phone chosen.
    void cobrancaComDiario(const QTemporaryDir& pasta)
    {
        Db::DiarioAbrir(pasta.filePath("Pendencias.json"));
        modelar();
        gw->responder(QStringLiteral(R"({"txid":"TXA1","status":"ATIVA","pixCopiaECola":"%1",)"
                                     R"("calendario":{"criacao":"2026-12-13T01:02:03.456Z"}})").arg(QString::fromLatin1(kCopia)));
    }
    void abrirSemCelular()
    {
        abrir();
        f->CBCelular->setCurrentText("");
    }
};

TEST(PixCobranca, TheChargeDocumentByDebtor)
{
    const QString semDevedor = QStringLiteral(
        "{\r\n  \"params_pix\": {\r\n    \"calendario\": {\r\n      \"expiracao\": 3600\r\n    },\r\n"
        "    \"valor\": {\r\n      \"original\": \"10.00\",\r\n      \"modalidadeAlteracao\": 0\r\n    },\r\n"
        "    \"chave\": \"chave@pix\"\r\n  }\r\n}");
    EXPECT_EQ(PixCobrancaJson(3600, "", "Consumidor", Money(10), "chave@pix"), semDevedor);
    struct Caso { const char* documento; const char* membro; const char* digitos; };
    for (const Caso& c : {Caso{"12.345.678/0001-95", "cnpj", "12345678000195"}, Caso{"123.456.789-09", "cpf", "12345678909"}}) {
        const QString j = PixCobrancaJson(86400, c.documento, QString::fromUtf8(" Zé \"Bar\" "), Money::fromString(u"10,5"), "k");
        EXPECT_TRUE(j.contains(QStringLiteral("    \"devedor\": {\r\n      \"%1\": \"%2\",\r\n      \"nome\": \"Zé \\\"Bar\\\"\"\r\n    },\r\n")
                                   .arg(c.membro, c.digitos)))
            << j.toStdString();
        EXPECT_TRUE(j.contains("\"original\": \"10.50\""));
        const QJsonDocument d = QJsonDocument::fromJson(j.toUtf8());
        EXPECT_EQ(d["params_pix"]["devedor"][c.membro].toString(), c.digitos);
    }
}

TEST(PixCobranca, RepliesAndCreationTimes)
{
    const PixResposta r = PixRespostaLer(
        R"({"txid":"TX1","status":"ATIVA","pixCopiaECola":"000201","calendario":{"criacao":"2026-12-13T01:02:03.456Z"}})");
    EXPECT_EQ(r.txid, "TX1");
    EXPECT_EQ(PixCriacaoData(r.criacao), "2026-12-13 01:02:03");
    EXPECT_EQ(PixCriacaoData("13/12/2026'; drop table X --"), "");
    EXPECT_TRUE(PixRespostaLer(R"({"message":"Chave inválida"})").txid.isEmpty());
    EXPECT_THROW(PixRespostaLer("<html>502</html>"), PixErro);
    EXPECT_THROW(PixRespostaLer("[1]"), PixErro);
}

TEST(PixCobranca, TheScreenQrCodeDecodesToTheCode)
{
    const QImage img = QRCodeExibirImagem(QString::fromLatin1(kCopia));
    EXPECT_EQ(img.size(), QSize(400, 400));
    EXPECT_EQ(ZbarLer(img), QString::fromLatin1(kCopia));
}

// The amount typed with more than two decimals: the gateway, the charge's row,
// the payment row and the field all hold the same cents.
TEST_F(Pix, TheChargeUsesTheAmountShownInCents)
{
    struct Caso {
        const char *digitado, *mostrado, *json, *sql;
    } casos[] = {
        {"100,005", "100,01", "100.01", "100.01"},
        {"100,004", "100,00", "100.00", "100"},
        {"0,125", "0,13", "0.13", "0.13"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.digitado);
        f.reset();
        BaixaPIX.PixTxId.clear();
        db.clearCalls();
        gw->responder(QStringLiteral(R"({"txid":"TXA1","status":"ATIVA","pixCopiaECola":"%1",)"
                                     R"("calendario":{"criacao":"2026-12-13T01:02:03.456Z"}})").arg(QString::fromLatin1(kCopia)));
        abrir();
        f->EValor->clear();
        QTest::keyClicks(f->EValor, QString::fromLatin1(c.digitado));
        QTest::keyClick(f.get(), Qt::Key_F10);
        const QJsonDocument enviado = QJsonDocument::fromJson(gw->ultimo().corpo);
        EXPECT_EQ(enviado["params_pix"]["valor"]["original"].toString(), QString::fromLatin1(c.json));
        EXPECT_EQ(f->EValor->text(), QString::fromLatin1(c.mostrado));
        const auto caixa = db.callsWith("INSERT INTO CAIXA_PIX");
        ASSERT_EQ(caixa.size(), 1u);
        EXPECT_TRUE(caixa[0].contains(QStringLiteral("?,'',?,%1,?").arg(QLatin1String(c.sql)))) << caixa[0].sql.toStdString();
        const auto parcela = db.callsWith("INSERT INTO RECEB_TIT_PAGAMENTO");
        ASSERT_EQ(parcela.size(), 1u);
        EXPECT_TRUE(parcela[0].contains(QStringLiteral("VALUES (55,3,@PAR,%1,@FOR").arg(QLatin1String(c.sql)))) << parcela[0].sql.toStdString();
    }
}

TEST_F(Pix, GeneratingPostsTheChargeAndWritesItsRows)
{
    gw->responder(QStringLiteral(R"({"txid":"TXA1","status":"ATIVA","pixCopiaECola":"%1",)"
                                 R"("calendario":{"criacao":"2026-12-13T01:02:03.456Z"}})").arg(QString::fromLatin1(kCopia)));
    abrir();
    EXPECT_EQ(f->CBCelular->count(), 2);
    EXPECT_EQ(f->CBCelular->currentText(), "(11) 98765-4321 - Recado");
    EXPECT_EQ(f->EValor->text(), "10,50");
    EXPECT_TRUE(db.callsWith("where len(dbo.FN_SNumeros(FONE))=11 and CLIECODIGO=11").size() == 1);
    f->CBCelular->setCurrentText("");
    QTest::keyClick(f.get(), Qt::Key_F10);

    ASSERT_EQ(gw->http.pedidos.size(), 1u);
    EXPECT_EQ(gw->ultimo().metodo, "POST");
    EXPECT_EQ(gw->ultimo().caminho, "/bb/pix");
    EXPECT_EQ(gw->ultimo().cabecalhos.value("company"), "C77");
    const QJsonDocument enviado = QJsonDocument::fromJson(gw->ultimo().corpo);
    EXPECT_EQ(enviado["params_pix"]["devedor"]["cpf"].toString(), "12345678909");
    EXPECT_EQ(enviado["params_pix"]["calendario"]["expiracao"].toInt(), 86400);
    EXPECT_EQ(enviado["params_pix"]["valor"]["original"].toString(), "10.50");

    const auto caixa = db.callsWith("INSERT INTO CAIXA_PIX");
    ASSERT_EQ(caixa.size(), 1u);
    EXPECT_TRUE(caixa[0].contains("VALUES (3,NULL,55,2,?,'',?,10.5,?,?,?,@DATA,DATEADD(SECOND,86400,@DATA),NULL,7,?,0,0,getdate(),NULL,11,9)"))
        << caixa[0].sql.toStdString();
    EXPECT_EQ(caixa[0].binds, (QVariantList{"2026-12-13 01:02:03", "TXA1", "chave@pix", QString::fromUtf8(" D'Ávila Souza  - 123.456.789-09"),
                                            "", QString::fromLatin1(kCopia), "ATIVA", "TXA1"}));
    const auto parcela = db.callsWith("INSERT INTO RECEB_TIT_PAGAMENTO");
    ASSERT_EQ(parcela.size(), 1u);
    EXPECT_TRUE(parcela[0].contains("where RECEBTIT=55 and EMPCODIGO=3),1)"));
    EXPECT_TRUE(parcela[0].contains("VALUES (55,3,@PAR,10.5,@FOR,?,'N',@CODIGO)"));
    EXPECT_EQ(BaixaPIX.PixTxId, "TXA1");
    EXPECT_TRUE(BaixaPIX.PixAlterado);
    EXPECT_EQ(f->LId->text(), "ID: TXA1");
    EXPECT_TRUE(f->BBGerar->isHidden());
    EXPECT_TRUE(f->EValor->isReadOnly());
    EXPECT_TRUE(f->BBCopiaCola->isVisible());
    EXPECT_TRUE(f->TimerPix->isActive());
    EXPECT_EQ(ZbarLer(f->IQRCode->pixmap().toImage()), QString::fromLatin1(kCopia));
    EXPECT_TRUE(operador.texts().isEmpty()) << operador.last().toStdString();

    // A second F10 changes nothing.
    QTest::keyClick(f.get(), Qt::Key_F10);
    EXPECT_EQ(db.callsWith("INSERT INTO CAIXA_PIX").size(), 1u);
}

// The value typed for a new charge survives a restore or a hide/show, and
// nothing is read again; the next opening reads the company's settings again
// and starts from the caller's value. Settings that cannot be read are told
// once, and read again only by the next opening.
TEST_F(Pix, ASecondShowKeepsTheValueTypedAndANewOpeningSetsUpAgain)
{
    const AberturaCaso pix{
        "PIX charge", [this] { entradas(db); }, [] { return std::make_unique<TFBaixaPIX>(); }, "FROM PIX_CONFIG_EMPRESA",
        [](QDialog& d) {
            auto* valor = d.findChild<QLineEdit*>("EValor");
            valor->setFocus();
            valor->selectAll();
            QTest::keyClicks(valor, "20,00");
        },
        [](QDialog& d) { EXPECT_EQ(d.findChild<QLineEdit*>("EValor")->text(), "20,00"); }, nullptr,
        [](QDialog& d) {
            EXPECT_EQ(d.findChild<QLineEdit*>("EValor")->text(), "10,50");
            EXPECT_FALSE(d.findChild<QLineEdit*>("EValor")->isReadOnly());
        }};
    AberturaConferir(pix, db, operador);
    AberturaFalhaConferir(pix, db, operador);
}

TEST_F(Pix, RepliesWithoutAChargeWriteNothing)
{
    QFile log(Paths::arquivoPrograma("Nuvar_Log.ini"));
    log.remove();
    abrir();
    gw->responder(QString::fromUtf8(R"({"message":"Chave PIX não cadastrada"})"));
    QTest::keyClick(f.get(), Qt::Key_F10);
    EXPECT_EQ(operador.last(), QString::fromUtf8("Chave PIX não cadastrada"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString registrado = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(registrado.contains(QString::fromUtf8("Chave PIX não cadastrada")) && registrado.contains("Gerar PIX"))
        << registrado.toStdString();
    EXPECT_FALSE(registrado.contains("C77")) << "the company header is never logged";

    gw->responder(QStringLiteral("<html>Bad Gateway</html>"));
    QTest::keyClick(f.get(), Qt::Key_F10);
    EXPECT_EQ(operador.last(), QString::fromUtf8("Resposta JSON inválida: <html>Bad Gateway</html>"));
    EXPECT_TRUE(db.callsWith("INSERT INTO CAIXA_PIX").empty());
    EXPECT_TRUE(db.callsWith("INSERT INTO RECEB_TIT_PAGAMENTO").empty());
    EXPECT_FALSE(f->BBGerar->isHidden());

    // A gateway nobody answers.
    PixGateway.porta = 1;
    QTest::keyClick(f.get(), Qt::Key_F10);
    EXPECT_EQ(operador.last(), "Falha ao conectar com o servidor");
    EXPECT_FALSE(BaixaPIX.PixAlterado);

    f->EValor->setText("0");
    QTest::keyClick(f.get(), Qt::Key_F10);
    EXPECT_EQ(operador.last(), "O Valor deve ser informado!");
}

TEST_F(Pix, AnExistingChargeIsWatchedUntilPaidThenTheDialogCloses)
{
    BaixaPIX.PixTxId = "TX9";
    BaixaPIX.PixCliente = "1";
    db.on("where TxId=?").row({"IdPix", "Eid", "PixCopiaECola", "Status"}, {77, "", QString::fromLatin1(kCopia), "ATIVA"});
    abrir();
    EXPECT_TRUE(db.callsWith("FROM CLIENTE_FONE").empty()) << "the walk-in customer has no phones";
    EXPECT_EQ(f->LId->text(), "ID: TX9");
    EXPECT_TRUE(BaixaPIX.PixAlterado);
    EXPECT_TRUE(f->LRecebido->isHidden());
    EXPECT_EQ(ZbarLer(f->IQRCode->pixmap().toImage()), QString::fromLatin1(kCopia));
    EXPECT_EQ(db.callsWith("TipoEvento='PIX_RECEBIDO'").size(), 1u) << "checked at once";

    // The poll finds nothing yet, then the bank's notification.
    TimerDisparar(f->TimerPix);
    EXPECT_TRUE(f->LRecebido->isHidden());
    db.on("TipoEvento='PIX_RECEBIDO'").rows({"JsonRetorno"}, {{"{\"txid\":\"TX9\"}"}});
    TimerDisparar(f->TimerPix);
    EXPECT_TRUE(f->LRecebido->isVisible());
    EXPECT_TRUE(f->ICheck->isVisible());
    EXPECT_FALSE(f->TimerPix->isActive());
    EXPECT_EQ(db.callsWith("exec SP_WEBHOOK_BB_PIX_JSON_BX").size(), 1u);
    TimerDisparar(f->TimerFechar);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(db.callsWith("exec SP_WEBHOOK_BB_PIX_JSON_BX").size(), 1u) << "a paid charge is not settled again on close";
}

// The charge's two rows are one transaction, under the batch's record. A
// refusal writes nothing; a lost answer is read back by the charge and its
// value: written, the charge goes on; not written, F10 records the same charge
// (the bank is not asked for a second one); unknown, the outcome stays with
// the batch (past the dialog) and no second charge is made.
TEST_F(Pix, ChargeRowsThatFailToWriteAreReadBackBeforeAnythingElse)
{
    struct Caso {
        const char* nome;
        std::function<void(FakeDatabase&)> falhar;
        bool gravada, lida, incerta;
        QString mensagem;
    };
    const Caso casos[] = {
        {"refused", [](FakeDatabase& d) { d.on("INSERT INTO CAIXA_PIX").error("Deadlock victim").once(); }, false, false, false,
         QString::fromUtf8("O PIX não foi gravado:\nDeadlock victim")},
        // Lost with its answer, the charge's code (the model's next, 502) kept by its token.
        {"committed, the answer lost", [](FakeDatabase& d) { d.on("INSERT INTO CAIXA_PIX").row({"codigo"}, {502}).lost().once(); }, true, true, false,
         Db::MensagemGravadaAposQueda(QStringLiteral("o PIX"))},
        {"dropped before commit", [](FakeDatabase& d) { d.on("INSERT INTO CAIXA_PIX").dropped().once(); }, false, true, false,
         QString::fromUtf8("O PIX não foi gravado:\n") + Db::MensagemNadaGravado(QStringLiteral("o PIX"))},
        {"committed, the read-back fails",
         [](FakeDatabase& d) {
             d.on("INSERT INTO CAIXA_PIX").lost().once();
             d.on(kChecagemToken).dropped().once();
         },
         false, true, true,
         QString::fromUtf8("Não foi possível saber se o PIX TXA1 foi gravado:\n") + Db::MensagemDesfechoDesconhecido(QStringLiteral("o PIX"))
             + QString::fromUtf8("\nFeche e confira os pagamentos da baixa.")},
    };
    gw->responder(QStringLiteral(R"({"txid":"TXA1","status":"ATIVA","pixCopiaECola":"%1",)"
                                 R"("calendario":{"criacao":"2026-12-13T01:02:03.456Z"}})").arg(QString::fromLatin1(kCopia)));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Db::PendentesLimpar();
        f.reset();
        db.clearRules();
        entradas(db);
        db.on("SET @CODIGO=SCOPE_IDENTITY()").row({"codigo"}, {501});
        operador.clear();
        db.clearCalls();
        modelar();
        c.falhar(db);
        abrir();
        f->CBCelular->setCurrentText("");
        QTest::keyClick(f.get(), Qt::Key_F10);
        const auto lote = db.callsWith("INSERT INTO CAIXA_PIX");
        ASSERT_EQ(lote.size(), 1u);
        EXPECT_TRUE(lote[0].contains("INSERT INTO RECEB_TIT_PAGAMENTO")) << "one batch";
        EXPECT_EQ(db.callsWith(kChecagemToken).size(), c.lida ? 1u : 0u) << "the outcome told by the charge's own token";
        EXPECT_EQ(f->BBGerar->isHidden(), c.gravada);
        EXPECT_EQ(f->TimerPix->isActive(), c.gravada);
        EXPECT_EQ(f->IQRCode->pixmap().isNull(), !c.gravada);
        EXPECT_EQ(operador.last(), c.mensagem);
        EXPECT_EQ(Db::HaPendente(BaixaLinhasRegistro(3, 55)), c.incerta);
        if (c.gravada) EXPECT_EQ(BaixaPIX.PixIdCaixa, "502");
        if (c.incerta) {
            // Unknown: F10 makes no second charge, and the settlement reloads its payments.
            EXPECT_EQ(BaixaPIX.PixTxId, "TXA1");
            EXPECT_TRUE(BaixaPIX.PixAlterado);
            const size_t pedidos = gw->http.pedidos.size();
            QTest::keyClick(f.get(), Qt::Key_F10);
            EXPECT_EQ(gw->http.pedidos.size(), pedidos);
            // The batch's next move reads it back, by the charge and its value.
            EXPECT_TRUE(Db::Acertar(BaixaLinhasRegistro(3, 55)).value().gravada);
        } else if (!c.gravada) {
            // Nothing written: the screen offers F10 again, which writes the charge the bank already made.
            EXPECT_TRUE(BaixaPIX.PixTxId.isEmpty());
            EXPECT_FALSE(BaixaPIX.PixAlterado);
            EXPECT_EQ(f->LId->text(), " ");
            EXPECT_FALSE(f->EValor->isReadOnly());
            const size_t pedidos = gw->http.pedidos.size();
            QTest::keyClick(f.get(), Qt::Key_F10);
            EXPECT_EQ(gw->http.pedidos.size(), pedidos) << "no second charge at the bank";
            EXPECT_EQ(db.committed("INSERT INTO CAIXA_PIX"), 1);
            EXPECT_EQ(BaixaPIX.PixTxId, "TXA1");
            EXPECT_TRUE(f->BBGerar->isHidden());
            EXPECT_TRUE(f->TimerPix->isActive());
        }
    }
}

// A charge the bank made whose rows were not recorded belongs to that
// payment: the dialog closed and opened again for the same batch and amount
// records it, and the bank is asked once. A charge whose rows the server does
// hold after all, another amount, or another batch is a new charge.
TEST_F(Pix, AChargeWhoseRowsWereNotWrittenIsTheSamePaymentsChargeWhenAskedAgain)
{
    struct Caso {
        const char* nome;
        const char* valor;
        const char* lote;
        bool linhaNoServidor;   // the first charge's rows are on the server when asked again
        size_t pedidos;         // charges the bank was asked for in all
        const char* txid;       // the charge the second write records
    };
    const Caso casos[] = {
        {"same batch and amount", "10,50", "55", false, 1, "TXA1"},
        {"its rows found written", "10,50", "55", true, 2, "TXB2"},
        {"another amount", "12,00", "55", false, 2, "TXB2"},
        {"another batch", "10,50", "56", false, 2, "TXB2"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        PixCobrancasGuardadasLimpar();
        Db::PendentesLimpar();
        f.reset();
        db.clearRules();
        db.clearCalls();
        operador.clear();
        gw->http.pedidos.clear();
        entradas(db);
        db.on("SET @CODIGO=SCOPE_IDENTITY()").row({"codigo"}, {501});
        // The first charge's row, there after all where the case says so.
        std::vector<QVariantMap> pagamentos;
        if (c.linhaNoServidor)
            pagamentos.push_back({{"RECEBTIT", 55}, {"EMPCODIGO", 3}, {"PARCEL", 1}, {"FROPAG", 9}, {"VALPAR", "10.50"}, {"pix_txid", "TXA1"},
                                  {"pix_idcaixa", 501}});
        modelar(pagamentos);
        db.on("INSERT INTO CAIXA_PIX").error("Deadlock victim").once();
        gw->responder(QStringLiteral(R"({"txid":"TXA1","status":"ATIVA","pixCopiaECola":"%1",)"
                                     R"("calendario":{"criacao":"2026-12-13T01:02:03.456Z"}})").arg(QString::fromLatin1(kCopia)));
        abrir();
        f->CBCelular->setCurrentText("");
        QTest::keyClick(f.get(), Qt::Key_F10);
        EXPECT_EQ(operador.last(), QString::fromUtf8("O PIX não foi gravado:\nDeadlock victim"));
        f->BBSair->click();
        ASSERT_FALSE(f->isVisible());

        // The settlement opens the dialog again.
        f.reset();
        entradas(db);
        BaixaPIX.PixValor = Money::fromString(QString::fromLatin1(c.valor));
        BaixaPIX.PixLancamento = QString::fromLatin1(c.lote);
        gw->responder(QStringLiteral(R"({"txid":"TXB2","status":"ATIVA","pixCopiaECola":"%1",)"
                                     R"("calendario":{"criacao":"2026-12-13T01:02:03.456Z"}})").arg(QString::fromLatin1(kCopia)));
        abrir();
        f->CBCelular->setCurrentText("");
        QTest::keyClick(f.get(), Qt::Key_F10);
        EXPECT_EQ(gw->http.pedidos.size(), c.pedidos);
        const auto lotes = db.callsWith("INSERT INTO CAIXA_PIX");
        ASSERT_EQ(lotes.size(), 2u);
        EXPECT_EQ(lotes[1].binds.value(1).toString(), QString::fromLatin1(c.txid)) << lotes[1].sql.toStdString();
        EXPECT_EQ(db.committed("INSERT INTO CAIXA_PIX"), 1);
        EXPECT_EQ(BaixaPIX.PixTxId, QString::fromLatin1(c.txid));
        EXPECT_EQ(f->LId->text(), QStringLiteral("ID: ") + QString::fromLatin1(c.txid));
        EXPECT_EQ(ZbarLer(f->IQRCode->pixmap().toImage()), QString::fromLatin1(kCopia));
    }
}

// Over a central link whose certificate is not checked the bank's
// notification is never read: the watch goes on, nothing is settled, and the
// operator hears once that the payment could not be confirmed safely.
TEST_F(Pix, APaymentIsNotSettledOverAnUncheckedCentralLink)
{
    ConnectionSpec confiada = central.ADOCPIX.destino();
    confiada.trustServerCertificate = true;
    central.ADOCPIX.definirDestino(confiada);
    BaixaPIX.PixTxId = "TX-SEM-VERIFICACAO";
    BaixaPIX.PixCliente = "1";
    db.on("where TxId=?").row({"IdPix", "Eid", "PixCopiaECola", "Status"}, {77, "", QString::fromLatin1(kCopia), "ATIVA"});
    db.on("TipoEvento='PIX_RECEBIDO'").rows({"JsonRetorno"}, {{"{\"txid\":\"TX-SEM-VERIFICACAO\"}"}});
    abrir();
    TimerDisparar(f->TimerPix);
    QTest::keyClick(f.get(), Qt::Key_F5);
    EXPECT_EQ(operador.texts(), QStringList{PixNaoVerificadoTexto});
    EXPECT_TRUE(db.callsWith("WEBHOOK_BB_PIX").empty());
    EXPECT_TRUE(db.callsWith("SP_WEBHOOK_BB_PIX_JSON_BX").empty());
    EXPECT_TRUE(f->LRecebido->isHidden());
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(f->TimerPix->isActive());
    EXPECT_EQ(ZbarLer(f->IQRCode->pixmap().toImage()), QString::fromLatin1(kCopia));
}

// "Enviar Link" on an existing charge: the card and the greeting reach the
// chat gateway over HTTPS, and the operator hears how it went.
TEST_F(Pix, TheLinkAndTheCardGoToTheChatNumber)
{
    struct Caso {
        const char* nome;
        const char* cliente;
        const char* fone;
        const char* token;
        bool confiavel;
        int status;
        const char* numero;       // sent; empty: nothing reaches the gateway
        const char* saudacao;
        const char* mensagem;     // what the operator reads first
        bool mantido;             // the card stays on disk
    };
    const Caso casos[] = {
        {"sent", "11", nullptr, "tok", true, 200, "5511987654321", "Oi D'Ávila, aqui", "PDF enviado com sucesso via WhatsApp!", false},
        {"any 2xx", "11", nullptr, "tok", true, 201, "5511987654321", "Oi D'Ávila, aqui", "PDF enviado com sucesso via WhatsApp!", false},
        {"refused", "11", nullptr, "tok", true, 500, "5511987654321", "Oi D'Ávila, aqui",
         "Falha ao enviar PDF pelo Vozelo.\r\nStatus: 500\r\nResposta: {\"erro\":\"fila cheia\"}\r\nArquivo mantido em: ", true},
        {"walk-in", "1", "55 (11) 3456-7890", "tok", true, 200, "551134567890", "Oi , aqui", "PDF enviado com sucesso via WhatsApp!", false},
        {"untrusted", "11", nullptr, "tok", false, 200, "", "", "Falha ao conectar no servidor Vozelo\r\nArquivo mantido em: ", true},
        {"short", "11", "98765-4321", "tok", true, 200, "", "", "Número de Celular invalido!", false},
        {"no token", "11", nullptr, "", true, 200, "", "", "O envio pelo WhatsApp não está configurado para esta empresa.", false},
    };
    db.on("where TxId=?").row({"IdPix", "Eid", "PixCopiaECola", "Status"}, {77, "", QString::fromLatin1(kCopia), "ATIVA"});
    Sessao.EmpFantasia = QString::fromUtf8("LOJA SÃO JOÃO");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        GatewayChat chat(c.confiavel);
        chat.http.status = c.status;
        chat.http.resposta = "{\"erro\":\"fila cheia\"}";
        Sessao.TokenVozelo = QString::fromLatin1(c.token);
        Sessao.VozeloUrl = chat.url();
        BaixaPIX.PixTxId = "TX9";
        BaixaPIX.PixCliente = c.cliente;
        operador.clear();
        abrir();
        if (c.fone) f->CBCelular->setCurrentText(QString::fromUtf8(c.fone));
        f->BBEnviarLink->click();

        ASSERT_FALSE(operador.texts().isEmpty());
        EXPECT_TRUE(operador.texts().first().startsWith(QString::fromUtf8(c.mensagem))) << operador.texts().first().toStdString();
        EXPECT_EQ(chat.http.pedidos.size(), *c.numero ? 1u : 0u);
        if (*c.numero) {
            const auto partes = chat.partes();
            EXPECT_EQ(chat.http.pedidos[0].cabecalhos.value("authorization"), "Bearer tok");
            EXPECT_EQ(partes.at("number"), c.numero);
            EXPECT_EQ(QString::fromUtf8(partes.at("body")),
                      QString::fromUtf8(c.saudacao) + QString::fromUtf8(" esta seu link de pagamento do PIX da LOJA SÃO JOÃO\r\n"
                                                                        "https://pagar.example/pix/C77/bb/TX9"));
            EXPECT_EQ(ZbarLer(partes.at("medias")), QString::fromLatin1(kCopia)) << "the card sent";
        }
        // The screen shows the card or the QR code, either one the customer can scan.
        EXPECT_EQ(ZbarLer(f->IQRCode->pixmap().toImage()), QString::fromLatin1(kCopia));
        if (c.mantido) {
            const QString texto = operador.texts().first();
            const QString arquivo = texto.mid(texto.indexOf(QStringLiteral("Arquivo mantido em: ")) + 20);
            EXPECT_TRUE(arquivo.startsWith(PixPastaPrivada())) << arquivo.toStdString();
            EXPECT_EQ(ZbarLer(arquivo), QString::fromLatin1(kCopia));
            QFile::remove(arquivo);
        } else if (*c.numero) {
            const QString enviado = chat.arquivoEnviado();
            EXPECT_TRUE(enviado.startsWith(QStringLiteral("pix_fintech_"))) << enviado.toStdString();
            EXPECT_FALSE(QFile::exists(PixPastaPrivada() + enviado)) << "a sent card is deleted";
        }
        f.reset();
    }
}

// A charge made with a phone sends the link at once; with no chat token the
// QR code is drawn and nobody is bothered with a message.
TEST_F(Pix, GeneratingWithAPhoneSendsTheLinkOrDrawsTheQrCode)
{
    GatewayChat chat;
    Sessao.VozeloUrl = chat.url();
    gw->responder(QStringLiteral(R"({"txid":"TXA1","status":"ATIVA","pixCopiaECola":"%1",)"
                                 R"("calendario":{"criacao":"2026-12-13T01:02:03.456Z"}})").arg(QString::fromLatin1(kCopia)));
    for (const char* token : {"tok", ""}) {
        SCOPED_TRACE(token);
        Sessao.TokenVozelo = QString::fromLatin1(token);
        BaixaPIX.PixTxId.clear();
        operador.clear();
        chat.http.pedidos.clear();
        abrir();
        ASSERT_EQ(f->CBCelular->currentText(), "(11) 98765-4321 - Recado");
        QTest::keyClick(f->CBCelular, Qt::Key_Return);
        EXPECT_EQ(BaixaPIX.PixTxId, "TXA1");
        EXPECT_EQ(db.callsWith("INSERT INTO CAIXA_PIX").back().binds.value(4), "(11) 98765-4321 - Recado");
        EXPECT_TRUE(f->TimerPix->isActive());
        EXPECT_EQ(ZbarLer(f->IQRCode->pixmap().toImage()), QString::fromLatin1(kCopia));
        if (*token) {
            ASSERT_EQ(chat.http.pedidos.size(), 1u);
            EXPECT_EQ(chat.partes().at("number"), "5511987654321");
            EXPECT_EQ(operador.texts(), QStringList{"PDF enviado com sucesso via WhatsApp!"});
        } else {
            EXPECT_TRUE(chat.http.pedidos.empty());
            EXPECT_TRUE(operador.texts().isEmpty()) << operador.last().toStdString();
        }
        f.reset();
    }
}

// A charge whose code is not found has no card to send: the operator is told
// and nothing reaches the chat.
TEST_F(Pix, NoCardNoSend)
{
    GatewayChat chat;
    Sessao.TokenVozelo = "tok";
    Sessao.VozeloUrl = chat.url();
    BaixaPIX.PixTxId = "TX404";
    abrir();
    f->BBEnviarLink->click();
    EXPECT_EQ(operador.last(), QString::fromUtf8("Não foi possível gerar a imagem do PIX; o QR Code continua na tela."));
    EXPECT_TRUE(chat.http.pedidos.empty());
}

} // namespace

// The company's PIX settings could not be read: told, and F10 or "Gerar"
// makes no charge (it would go out without the company and key); the next
// opening reads them again and charges.
// A charge is asked of the bank only once the workstation keeps that it was
// asked: with the owed-steps file held by another copy of the program (its
// lock) nothing is sent to the bank, the operator reads why, and the dialog
// stays ready to generate; once the file is free the next F10 asks once and
// records the charge, leaving nothing owed.
TEST_F(Pix, AChargeWhoseRequestCannotBeKeptIsNotAskedOfTheBank)
{
    const PassosEsperaCurta espera;
    QTemporaryDir pasta;
    cobrancaComDiario(pasta);
    auto outra = std::make_unique<QLockFile>(PassosDevidos::Arquivo() + ".lock");
    ASSERT_TRUE(outra->tryLock(0));
    abrirSemCelular();
    QTest::keyClick(f.get(), Qt::Key_F10);
    EXPECT_TRUE(gw->http.pedidos.empty()) << "asked of the bank with nothing kept of it";
    // Told last, after what the reads of the file could not read.
    EXPECT_EQ(operador.last(), QString::fromUtf8("O PIX não foi gerado: ")
                                   + PassosDevidos::MensagemPassoSemArquivo(
                                       QString::fromUtf8("Os passos pendentes desta estação estão em uso por outra cópia do programa (")
                                       + PassosDevidos::Arquivo() + ")."));
    EXPECT_FALSE(operador.texts().join('|').contains("gravad")) << operador.texts().join('|').toStdString();
    EXPECT_TRUE(db.callsWith("INSERT INTO CAIXA_PIX").empty());
    EXPECT_TRUE(BaixaPIX.PixTxId.isEmpty());
    EXPECT_FALSE(f->BBGerar->isHidden());
    EXPECT_FALSE(f->EValor->isReadOnly());

    outra.reset();
    operador.clear();
    QTest::keyClick(f.get(), Qt::Key_F10);
    EXPECT_EQ(gw->http.pedidos.size(), 1u);
    EXPECT_EQ(db.committed("INSERT INTO CAIXA_PIX"), 1);
    EXPECT_EQ(BaixaPIX.PixTxId, "TXA1");
    EXPECT_TRUE(f->BBGerar->isHidden());
    EXPECT_TRUE(operador.texts().isEmpty()) << operador.texts().join('|').toStdString();
    EXPECT_TRUE(PassosDevidos::Listar("pix.pedido").empty()) << "answered and recorded: nothing owed";
    f.reset();
    Db::DiarioFechar();
}

// The program stops while the bank answers a charge: what the workstation
// holds on disk then says the charge was asked. The batch's next charge
// tells it (the bank may have made it, and the customer may pay it) and asks
// before a new one goes to the bank: "No" sends nothing, "Yes" asks once.
TEST_F(Pix, AChargeTheProgramStoppedWhileTheBankAnsweredIsToldBeforeANewOne)
{
    QTemporaryDir pasta;
    cobrancaComDiario(pasta);
    QByteArray noMomento;
    gw->http.aoReceber = [&] {
        QFile passos(PassosDevidos::Arquivo());
        ASSERT_TRUE(passos.open(QIODevice::ReadOnly)) << "the bank asked with nothing kept of it";
        noMomento = passos.readAll();
    };
    abrirSemCelular();
    QTest::keyClick(f.get(), Qt::Key_F10);
    ASSERT_EQ(gw->http.pedidos.size(), 1u);
    gw->http.aoReceber = nullptr;

    // The program had stopped there: its disk as it was then, its memory gone.
    f.reset();
    {
        QFile passos(PassosDevidos::Arquivo());
        ASSERT_TRUE(passos.open(QIODevice::WriteOnly | QIODevice::Truncate));
        passos.write(noMomento);
    }
    PixCobrancasGuardadasLimpar();
    entradas(db);
    operador.clear();
    abrirSemCelular();
    const QString pergunta = QString::fromUtf8("Um PIX de R$ 10,50 desta baixa foi pedido ao banco em %1 e o programa parou antes da resposta: "
                                               "o banco pode tê-lo gerado, e o cliente pode pagá-lo.\nConfira no banco antes de receber. "
                                               "Gerar um novo PIX agora?");
    operador.answer(false);
    QTest::keyClick(f.get(), Qt::Key_F10);
    ASSERT_EQ(operador.questions().size(), 1u) << operador.texts().join('|').toStdString();
    EXPECT_TRUE(operador.questions()[0].startsWith(pergunta.section("%1", 0, 0)) && operador.questions()[0].endsWith(pergunta.section("%1", 1)))
        << operador.questions()[0].toStdString();
    EXPECT_EQ(gw->http.pedidos.size(), 1u) << "asked again with no word";
    EXPECT_FALSE(f->BBGerar->isHidden());

    operador.clear();
    operador.answer(true);
    QTest::keyClick(f.get(), Qt::Key_F10);
    EXPECT_EQ(operador.questions().size(), 1u);
    EXPECT_EQ(gw->http.pedidos.size(), 2u);
    EXPECT_EQ(BaixaPIX.PixTxId, "TXA1");
    EXPECT_TRUE(PassosDevidos::Listar("pix.pedido").empty());
    f.reset();
    Db::DiarioFechar();
}

TEST_F(Pix, NoChargeWithoutTheCompanysPixSettings)
{
    gw->responder(QStringLiteral(R"({"txid":"TXA1","status":"ATIVA","pixCopiaECola":"%1",)"
                                 R"("calendario":{"criacao":"2026-12-13T01:02:03.456Z"}})").arg(QString::fromLatin1(kCopia)));
    db.on("FROM PIX_CONFIG_EMPRESA").error("Timeout expired").once();
    abrir();
    EXPECT_TRUE(operador.last().contains("Timeout expired")) << operador.last().toStdString();
    EXPECT_FALSE(f->BBGerar->isEnabled());
    f->CBCelular->setCurrentText("");
    QTest::keyClick(f.get(), Qt::Key_F10);
    QTest::mouseClick(f->BBGerar, Qt::LeftButton);
    EXPECT_TRUE(gw->http.pedidos.empty());
    EXPECT_TRUE(db.callsWith("INSERT INTO CAIXA_PIX").empty());

    f.reset();
    abrir();
    EXPECT_TRUE(f->BBGerar->isEnabled());
    f->CBCelular->setCurrentText("");
    QTest::keyClick(f.get(), Qt::Key_F10);
    EXPECT_EQ(gw->http.pedidos.size(), 1u);
}
