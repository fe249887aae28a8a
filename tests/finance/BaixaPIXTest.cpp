// The PIX charge dialog as the operator uses it: a gateway of the test's own
// over HTTPS on 127.0.0.1, the fake database, and QR codes read back by zbarimg.
#include "CentralPix.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UServicosFabricante.h"
#include "finance/UBaixaPIX.h"
#include "platform/db/SqlConnection.h"
#include "platform/db/SqlQuery.h"
#include "platform/paths/Paths.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/Relogio.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/fiscal/CertificadosTeste.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonDocument>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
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

QString zbar(const QImage& img)
{
    QTemporaryDir dir;
    const QString arq = dir.filePath(QStringLiteral("qr.png"));
    img.save(arq);
    QProcess p;
    p.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), arq});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The maker's PIX gateway: answers every POST with the reply the test set.
class GatewayFalso {
public:
    GatewayFalso()
    {
        const auto& c = CertificadosTeste::obter();
        QFile cert(c.servidorCertPem), chave(c.servidorChavePem);
        cert.open(QIODevice::ReadOnly);
        chave.open(QIODevice::ReadOnly);
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setLocalCertificate(QSslCertificate(cert.readAll()));
        ssl.setPrivateKey(QSslKey(chave.readAll(), QSsl::Rsa));
        ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
        servidor.setSslConfiguration(ssl);
        QObject::connect(&servidor, &QSslServer::pendingConnectionAvailable, [this] {
            while (QTcpSocket* s = servidor.nextPendingConnection()) {
                auto buf = std::make_shared<QByteArray>();
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buf] {
                    *buf += s->readAll();
                    const int fim = buf->indexOf("\r\n\r\n");
                    if (fim < 0) return;
                    const QByteArray cab = buf->left(fim);
                    int tam = 0;
                    for (const QByteArray& l : cab.split('\n'))
                        if (l.toLower().startsWith("content-length:")) tam = l.mid(15).trimmed().toInt();
                    if (buf->size() < fim + 4 + tam) return;
                    cabecalhos = QString::fromUtf8(cab);
                    corpo = QString::fromUtf8(buf->mid(fim + 4, tam));
                    const QByteArray r = resposta.toUtf8();
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                             + QByteArray::number(r.size()) + "\r\n\r\n" + r);
                    s->disconnectFromHost();
                });
            }
        });
        servidor.listen(QHostAddress::LocalHost, 0);
        QFile ca(c.caPem);
        ca.open(QIODevice::ReadOnly);
        PixGatewayReiniciar();
        PixGateway.host = QStringLiteral("127.0.0.1");
        PixGateway.porta = servidor.serverPort();
        PixGateway.paginaBase = QStringLiteral("https://pagar.example/");
        PixGateway.caExtra = QSslCertificate::fromData(ca.readAll());
        PixGateway.lido = true;
    }
    QSslServer servidor;
    QString resposta, cabecalhos, corpo;
};

const char* kCopia = "00020101021226860014br.gov.bcb.pix2564qrpix.bb.com.br/pix/v2/cobv/0a1b2c3d5204000053039865406" "10.505802BR6304ABCD";

class Pix : public ::testing::Test {
protected:
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;
    CentralPix central;
    std::unique_ptr<GatewayFalso> gw;
    std::unique_ptr<TFBaixaPIX> f;

    void SetUp() override
    {
        DM1 = &dm;
        SessaoReiniciar();
        BaixaPIXReiniciar();
        ServicosImpressaoDefinir(&central);
        Sessao.ClientePadrao = "1";
        Sessao.UsuarioCodigo = 7;
        gw = std::make_unique<GatewayFalso>();
        db.on("FROM PIX_CONFIG_EMPRESA").row(
            {"IdCompany", "DescBanco", "ChavePix", "ExpiracaoClieSegundos", "ExpiracaoConsumidorSegundos"},
            {"C77", "bb", "chave@pix", 86400, 3600});
        db.on("FROM CLIENTE_FONE").rows({"fone"}, {{"(11) 98765-4321 - Recado"}, {"11999990000"}});
        db.on("SET @CODIGO=SCOPE_IDENTITY()").row({"codigo"}, {501});
        db.on("SELECT @PAR parcela").row({"parcela"}, {2});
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
        PixGatewayReiniciar();
        DM1 = nullptr;
    }
    void abrir()
    {
        f = std::make_unique<TFBaixaPIX>();
        f->show();
        QApplication::processEvents();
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

TEST(PixCobranca, PhoneNumbersForTheChat)
{
    struct Caso { const char* digitado; const char* numero; };
    for (const Caso& c : {Caso{"(11) 98765-4321", "5511987654321"}, Caso{"(11) 3456-7890", "551134567890"},
                          Caso{"+55 11 98765-4321", "5511987654321"}, Caso{"55 11 3456-7890", "551134567890"},
                          Caso{"98765-4321", ""}, Caso{"44 11 98765-4321", ""}, Caso{"", ""},
                          Caso{"5511987654321 0", ""}})
        EXPECT_EQ(PixTelefoneNormalizar(QString::fromUtf8(c.digitado)), QString::fromUtf8(c.numero)) << c.digitado;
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
    EXPECT_EQ(zbar(img), QString::fromLatin1(kCopia));
}

TEST_F(Pix, GeneratingPostsTheChargeAndWritesItsRows)
{
    gw->resposta = QStringLiteral(R"({"txid":"TXA1","status":"ATIVA","pixCopiaECola":"%1",)"
                                  R"("calendario":{"criacao":"2026-12-13T01:02:03.456Z"}})").arg(QString::fromLatin1(kCopia));
    abrir();
    EXPECT_EQ(f->CBCelular->count(), 2);
    EXPECT_EQ(f->CBCelular->currentText(), "(11) 98765-4321 - Recado");
    EXPECT_EQ(f->EValor->text(), "10,50");
    EXPECT_TRUE(db.callsWith("where len(dbo.FN_SNumeros(FONE))=11 and CLIECODIGO=11").size() == 1);
    f->CBCelular->setCurrentText("");
    QTest::keyClick(f.get(), Qt::Key_F10);

    EXPECT_TRUE(gw->cabecalhos.startsWith("POST /bb/pix ")) << gw->cabecalhos.toStdString();
    EXPECT_TRUE(gw->cabecalhos.contains("company: C77", Qt::CaseInsensitive));
    const QJsonDocument enviado = QJsonDocument::fromJson(gw->corpo.toUtf8());
    EXPECT_EQ(enviado["params_pix"]["devedor"]["cpf"].toString(), "12345678909");
    EXPECT_EQ(enviado["params_pix"]["calendario"]["expiracao"].toInt(), 86400);
    EXPECT_EQ(enviado["params_pix"]["valor"]["original"].toString(), "10.50");

    const auto caixa = db.callsWith("INSERT INTO CAIXA_PIX");
    ASSERT_EQ(caixa.size(), 1u);
    EXPECT_TRUE(caixa[0].contains("VALUES (3,NULL,55,2,?,'',?,10.5,?,?,?,@DATA,DATEADD(SECOND,86400,@DATA),NULL,7,?,0,0,getdate(),NULL,11,9)"))
        << caixa[0].sql.toStdString();
    EXPECT_EQ(caixa[0].binds, (QVariantList{"2026-12-13 01:02:03", "TXA1", "chave@pix", QString::fromUtf8(" D'Ávila Souza  - 123.456.789-09"),
                                            "", QString::fromLatin1(kCopia), "ATIVA"}));
    const auto parcela = db.callsWith("INSERT INTO RECEB_TIT_PAGAMENTO");
    ASSERT_EQ(parcela.size(), 1u);
    EXPECT_TRUE(parcela[0].contains("where RECEBTIT=55 and EMPCODIGO=3),1)"));
    EXPECT_TRUE(parcela[0].contains("VALUES (55,3,@PAR,10.5,@FOR,?,'N',501)"));
    EXPECT_EQ(BaixaPIX.PixTxId, "TXA1");
    EXPECT_TRUE(BaixaPIX.PixAlterado);
    EXPECT_EQ(f->LId->text(), "ID: TXA1");
    EXPECT_TRUE(f->BBGerar->isHidden());
    EXPECT_TRUE(f->EValor->isReadOnly());
    EXPECT_TRUE(f->BBCopiaCola->isVisible());
    EXPECT_TRUE(f->TimerPix->isActive());
    EXPECT_EQ(zbar(f->IQRCode->pixmap().toImage()), QString::fromLatin1(kCopia));
    EXPECT_TRUE(operador.texts().isEmpty()) << operador.last().toStdString();

    // A second F10 changes nothing.
    QTest::keyClick(f.get(), Qt::Key_F10);
    EXPECT_EQ(db.callsWith("INSERT INTO CAIXA_PIX").size(), 1u);
}

TEST_F(Pix, RepliesWithoutAChargeWriteNothing)
{
    QFile log(Paths::arquivoPrograma("Nuvar_Log.ini"));
    log.remove();
    abrir();
    gw->resposta = QString::fromUtf8(R"({"message":"Chave PIX não cadastrada"})");
    QTest::keyClick(f.get(), Qt::Key_F10);
    EXPECT_EQ(operador.last(), QString::fromUtf8("Chave PIX não cadastrada"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString registrado = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(registrado.contains(QString::fromUtf8("Chave PIX não cadastrada")) && registrado.contains("Gerar PIX"))
        << registrado.toStdString();
    EXPECT_FALSE(registrado.contains("C77")) << "the company header is never logged";

    gw->resposta = QStringLiteral("<html>Bad Gateway</html>");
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
    EXPECT_EQ(zbar(f->IQRCode->pixmap().toImage()), QString::fromLatin1(kCopia));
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

} // namespace
