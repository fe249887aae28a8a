// The SOAP client against the tests' stand-in of the tax authority, over
// HTTPS with client certificates, and the shipped web-service address table.
#include "platform/nfe/Certificado.h"
#include "platform/nfe/ClienteSoap.h"
#include "platform/nfe/ComponenteNFe.h"
#include "platform/nfe/NFeErro.h"
#include "platform/nfe/QrCodeNFCe.h"
#include "platform/nfe/WebServices.h"
#include "platform/nfe/XmlAssinatura.h"
#include "platform/nfe/XmlEsquema.h"
#include "platform/paths/Paths.h"
#include "tests/support/fiscal/CertificadosTeste.h"
#include "tests/support/fiscal/NFCeExemplo.h"
#include "tests/support/fiscal/SefazFalsa.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nfe;

namespace {

// Text between the first opening tag and the next closing tag after it; for "<cStat>107</cStat>"
// and "cStat" it gives "107", and an empty string when the tag is absent.
QString campo(const QByteArray& xml, const char* nome)
{
    const QByteArray a = QByteArray("<") + nome + ">", f = QByteArray("</") + nome + ">";
    const int i = xml.indexOf(a);
    return i < 0 ? QString() : QString::fromUtf8(xml.mid(i + a.size(), xml.indexOf(f, i) - i - a.size()));
}

// A field of the document's answer: inside infProt when the answer carries one.
QString nota(const RespostaSoap& r, const char* nome)
{
    // Starting at infProt skips the batch-level fields that come before it, so cStat here is the
    // document's own status.
    const int i = r.retorno.indexOf("<infProt>");
    return campo(i < 0 ? r.retorno : r.retorno.mid(i), nome);
}

// The stand-in's answers are what the authority's own schemas allow.
::testing::AssertionResult respostaValida(const RespostaSoap& r, const char* esquema)
{
    QStringList erros;
    // On failure, prints the schema errors and the whole answer.
    if (XmlValidar(r.retorno, QStringLiteral(BALCAO_ESQUEMAS_NFE "/") + QLatin1String(esquema), &erros)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << erros.join(QLatin1Char('\n')).toStdString() << "\n" << r.retorno.toStdString();
}

class WebServicesNFe : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto& t = CertificadosTeste::obter();
        cert = Certificado::carregarPfx(t.empresaPfx, t.senha);
        // cfg keeps a pointer to the fixture's cert, so cert must stay alive for as long as cfg is
        // used.
        cfg.certificado = &cert;
        cfg.caBundle = t.caPem;
        // The stand-in checks schema and signature in this process: under the
        // sanitizers on a loaded machine an answer can take over 10 s. The
        // time-out itself is tested with a short one of its own.
        cfg.timeoutMs = 60000;
        sefaz.tabelaEscrever(dir.path());
        tabela = TabelaWebServices::carregar(dir.path());
    }
    // Always model 65, SP and environment 2; exigir throws if the service is missing from the
    // table.
    WebServiceEndereco ws(const char* servico) { return tabela.exigir(65, QStringLiteral("SP"), 2, QLatin1String(servico)); }
    QByteArray assinada(const NFCeExemploDados& d, const Certificado& c)
    {
        // Signs one NFC-e and wraps it in a batch that holds only that document.
        return EnviNFeMontarTeste({XmlAssinar(NFCeExemplo(d), QStringLiteral("infNFe"), c)});
    }
    RespostaSoap autorizar(const QByteArray& lote) { return SoapEnviar(cfg, ws("NfeAutorizacao"), lote); }

    QTemporaryDir dir;
    SefazFalsa sefaz;
    TabelaWebServices tabela;
    Certificado cert;
    ConfigSoap cfg;
};

} // namespace

TEST(TabelaWebServices, EnderecosDaTabelaEnviada)
{
    const TabelaWebServices t = TabelaWebServices::carregar(QStringLiteral(BALCAO_TABELAS_NFE));
    const auto sp = t.endereco(65, QStringLiteral("SP"), 1, QStringLiteral("NfeAutorizacao"));
    ASSERT_TRUE(sp);
    EXPECT_EQ(sp->url, "https://nfce.fazenda.sp.gov.br/ws/NFeAutorizacao4.asmx");
    EXPECT_EQ(sp->operacao, "NFeAutorizacao4");
    EXPECT_EQ(sp->metodo, "nfeAutorizacaoLote");
    // A state served by SVRS takes SVRS's address; its own QR address stays its own.
    const auto ac = t.endereco(65, QStringLiteral("AC"), 2, QStringLiteral("NfeAutorizacao"));
    ASSERT_TRUE(ac);
    EXPECT_EQ(ac->origem, "SVRS");
    EXPECT_TRUE(ac->url.contains("nfce-homologacao.svrs.rs.gov.br"));
    const auto qr = t.endereco(65, QStringLiteral("AC"), 2, QStringLiteral("NfeConsultaQR"));
    ASSERT_TRUE(qr);
    EXPECT_EQ(qr->versao, "300");
    // The key-lookup URL is for environment 1 and comes without a scheme.
    EXPECT_EQ(t.urlConsultaChave(1, QStringLiteral("AC")), "www.sefaznet.ac.gov.br/nfce/consulta");
    // An unknown UF gives an empty result from endereco, while exigir throws with the UF and
    // environment named.
    EXPECT_FALSE(t.endereco(65, QStringLiteral("XX"), 1, QStringLiteral("NfeAutorizacao")));
    try {
        t.exigir(65, QStringLiteral("XX"), 2, QStringLiteral("NfeAutorizacao"));
        ADD_FAILURE();
    } catch (const NFeErro& e) {
        EXPECT_TRUE(e.mensagem().contains("UF XX no ambiente de homologação"));
    }
    // A table directory that does not exist throws instead of giving an empty table.
    EXPECT_THROW(TabelaWebServices::carregar(QStringLiteral("/nao/existe")), NFeErro);
}

TEST_F(WebServicesNFe, StatusEConsultas)
{
    RespostaSoap r = SoapEnviar(cfg, ws("NfeStatusServico"), ConsStatServTeste(2));
    ASSERT_TRUE(r.ok) << r.erro.toStdString();
    EXPECT_EQ(campo(r.retorno, "cStat"), "107");
    // The answer begins at the result element itself, in the NF-e namespace, with no SOAP envelope
    // around it.
    EXPECT_TRUE(r.retorno.startsWith("<retConsStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\""));
    EXPECT_TRUE(respostaValida(r, "retConsStatServ_v4.00.xsd"));

    NFCeExemploDados d;
    r = SoapEnviar(cfg, ws("NfeConsultaProtocolo"), ConsSitNFeTeste(2, NFCeExemploChave(d)));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(campo(r.retorno, "cStat"), "217");
    sefaz.registrarAutorizada(NFCeExemploChave(d));
    r = SoapEnviar(cfg, ws("NfeConsultaProtocolo"), ConsSitNFeTeste(2, NFCeExemploChave(d)));
    EXPECT_EQ(campo(r.retorno, "cStat"), "100");
    EXPECT_TRUE(respostaValida(r, "retConsSitNFe_v4.00.xsd"));
    EXPECT_EQ(campo(r.retorno, "nProt"), sefaz.notas()[NFCeExemploChave(d)].nProt);
}

TEST_F(WebServicesNFe, AutorizaDuplicaENega)
{
    NFCeExemploDados d;
    RespostaSoap r = autorizar(assinada(d, cert));
    ASSERT_TRUE(r.ok) << r.erro.toStdString();
    EXPECT_EQ(nota(r, "cStat"), "100");
    EXPECT_EQ(nota(r, "xMotivo"), "Autorizado o uso da NF-e");
    // The protocol number has 15 characters.
    EXPECT_EQ(nota(r, "nProt").size(), 15);
    EXPECT_EQ(nota(r, "chNFe"), NFCeExemploChave(d));
    EXPECT_TRUE(respostaValida(r, "retEnviNFe_v4.00.xsd"));

    // The same document again: duplicate with the protocol already given.
    r = autorizar(assinada(d, cert));
    EXPECT_EQ(nota(r, "cStat"), "204");

    // Same number, another numeric code: 539, the held key's code at characters 106 to 113.
    NFCeExemploDados outro = d;
    outro.cNF = 87654321;
    r = autorizar(assinada(outro, cert));
    EXPECT_EQ(nota(r, "cStat"), "539");
    EXPECT_TRUE(respostaValida(r, "retEnviNFe_v4.00.xsd"));
    const QString motivo = sefaz.pedidos().back().xMotivo;
    // mid(105, 8) starts at index 105 counted from zero, which is characters 106 to 113 counted
    // from one; they must hold the numeric code of the key already on record, 12345678, not the
    // new 87654321.
    EXPECT_EQ(motivo.mid(105, 8), "12345678");

    NFCeExemploDados negada = d;
    negada.numero = 3;
    sefaz.denegar(NFCeExemploChave(negada));
    r = autorizar(assinada(negada, cert));
    EXPECT_EQ(nota(r, "cStat"), "302");
    EXPECT_FALSE(nota(r, "nProt").isEmpty());

    NFCeExemploDados rejeitada = d;
    rejeitada.numero = 4;
    // A rejection with a chosen code and text, returned as-is for that key.
    sefaz.rejeitar(NFCeExemploChave(rejeitada), 778, QStringLiteral("Rejeição: Informado NCM inexistente [nItem:1]"));
    r = autorizar(assinada(rejeitada, cert));
    EXPECT_EQ(nota(r, "cStat"), "778");
}

TEST_F(WebServicesNFe, MensagemSemAssinaturaForaDoEsquemaOuAlteradaNuncaEAutorizada)
{
    NFCeExemploDados d;
    struct Caso { const char* nome; QByteArray lote; const char* cStat; };
    QByteArray alterada = assinada(d, cert);
    // Every "<vPag>" gets a leading 1, so the value still fits the schema but its digest no longer
    // matches.
    alterada.replace("<vPag>", "<vPag>1");   // still a number, no longer what was signed
    QByteArray foraEsquema = assinada(d, cert);
    // A letter where the schema wants a digit.
    foraEsquema.replace("<tpAmb>2</tpAmb>", "<tpAmb>X</tpAmb>");
    const Caso casos[] = {
        {"sem assinatura", EnviNFeMontarTeste({NFCeExemplo(d)}), "225"},
        {"fora do esquema", foraEsquema, "225"},
        {"alterada depois de assinada", alterada, "297"},
        {"certificado de outro CNPJ", assinada(d, Certificado::carregarPfx(CertificadosTeste::obter().outraEmpresaPfx(), CertificadosTeste::obter().senha)), "213"},
        {"assinada com certificado vencido", assinada(d, Certificado::carregarPfx(CertificadosTeste::obter().vencidoPfx(), CertificadosTeste::obter().senha)), "291"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const RespostaSoap r = autorizar(c.lote);
        // These are rejections by the service, not transport failures, so ok must be true.
        ASSERT_TRUE(r.ok) << r.erro.toStdString();
        EXPECT_EQ(nota(r, "cStat"), c.cStat);
        // No rejected document may get a protocol element.
        EXPECT_FALSE(r.retorno.contains("<protNFe"));
    }
    // None of the five cases registered a document.
    EXPECT_TRUE(sefaz.notas().isEmpty());
    // The valid one still goes through.
    EXPECT_EQ(nota(autorizar(assinada(d, cert)), "cStat"), "100");

    // A document of production sent to homologation.
    NFCeExemploDados producao = d;
    producao.tpAmb = 1;
    producao.numero = 9;
    // A production document sent to the homologation address is answered with 252.
    EXPECT_EQ(nota(autorizar(assinada(producao, cert)), "cStat"), "252");
}

TEST_F(WebServicesNFe, CancelamentoPorEvento)
{
    NFCeExemploDados d;
    const QString chave = NFCeExemploChave(d);
    ASSERT_EQ(nota(autorizar(assinada(d, cert)), "cStat"), "100");
    const QString nProt = sefaz.notas()[chave].nProt;

    // The cancellation event is signed on its infEvento element, the same way as the document.
    const QByteArray evento = XmlAssinar(EventoCancelamentoTeste(2, d.cnpj, chave, nProt), QStringLiteral("infEvento"), cert);
    RespostaSoap r = SoapEnviar(cfg, ws("RecepcaoEvento"), evento);
    ASSERT_TRUE(r.ok) << r.erro.toStdString();
    // campo() takes the first cStat, the batch-level 128; the event's own 135 comes later in the
    // answer.
    EXPECT_EQ(campo(r.retorno, "cStat"), "128");
    EXPECT_TRUE(r.retorno.contains("<cStat>135</cStat>"));
    EXPECT_EQ(sefaz.pedidos().back().cStat, 135);
    EXPECT_TRUE(respostaValida(r, "retEnvEventoCancNFe_v1.00.xsd"));
    // After cancellation a protocol query answers 101.
    EXPECT_EQ(campo(SoapEnviar(cfg, ws("NfeConsultaProtocolo"), ConsSitNFeTeste(2, chave)).retorno, "cStat"), "101");
    r = SoapEnviar(cfg, ws("RecepcaoEvento"), evento);
    // Cancelling the same document a second time gives 573.
    EXPECT_TRUE(r.retorno.contains("<cStat>573</cStat>"));

    // Unsigned event: schema rejection, nothing registered.
    NFCeExemploDados outra = d;
    outra.numero = 5;
    ASSERT_EQ(nota(autorizar(assinada(outra, cert)), "cStat"), "100");
    r = SoapEnviar(cfg, ws("RecepcaoEvento"), EventoCancelamentoTeste(2, d.cnpj, NFCeExemploChave(outra), sefaz.notas()[NFCeExemploChave(outra)].nProt));
    EXPECT_EQ(nota(r, "cStat"), "215");
    // The rejected event left the document uncancelled.
    EXPECT_FALSE(sefaz.notas()[NFCeExemploChave(outra)].cancelada);
}

TEST_F(WebServicesNFe, InutilizacaoDeNumeros)
{
    NFCeExemploDados usada;
    usada.numero = 10;
    ASSERT_EQ(nota(autorizar(assinada(usada, cert)), "cStat"), "100");
    // Voids numbers ini to fin of model 65, series 1, for the same CNPJ, signed on infInut.
    auto inutilizar = [&](qint64 ini, qint64 fin) {
        return SoapEnviar(cfg, ws("NfeInutilizacao"),
                          XmlAssinar(InutilizacaoTeste(2, usada.cnpj, 65, 1, ini, fin), QStringLiteral("infInut"), cert));
    };
    RespostaSoap r = inutilizar(20, 22);
    ASSERT_TRUE(r.ok) << r.erro.toStdString();
    EXPECT_EQ(campo(r.retorno, "cStat"), "102");
    EXPECT_EQ(campo(r.retorno, "nProt").size(), 15);
    EXPECT_TRUE(respostaValida(r, "retInutNFe_v4.00.xsd"));
    // Voiding the same range again gives 563.
    EXPECT_EQ(campo(inutilizar(20, 22).retorno, "cStat"), "563");
    // The range 9 to 11 includes number 10, which is already authorised, so it gives 241.
    EXPECT_EQ(campo(inutilizar(9, 11).retorno, "cStat"), "241");
    // Unsigned: refused by the schema.
    EXPECT_EQ(campo(SoapEnviar(cfg, ws("NfeInutilizacao"), InutilizacaoTeste(2, usada.cnpj, 65, 1, 30, 30)).retorno, "cStat"), "215");

    // A voided number sent later.
    NFCeExemploDados inutilizada = usada;
    inutilizada.numero = 21;
    // 21 lies inside the voided range 20 to 22, so authorising it gives 206.
    EXPECT_EQ(nota(autorizar(assinada(inutilizada, cert)), "cStat"), "206");
}

TEST_F(WebServicesNFe, FalhasDeConexaoNuncaViramSucesso)
{
    // No client certificate: the authority closes the door.
    ConfigSoap semCert = cfg;
    // No client certificate at all; the TLS handshake fails before any SOAP exchange.
    semCert.certificado = nullptr;
    RespostaSoap r = SoapEnviar(semCert, ws("NfeStatusServico"), ConsStatServTeste(2));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.erro.startsWith("Falha na comunicação com o web service")) << r.erro.toStdString();

    // A certificate of a CA the authority does not trust.
    Certificado estranho = Certificado::carregarPfx(CertificadosTeste::obter().estranhoPfx(), CertificadosTeste::obter().senha);
    ConfigSoap outro = cfg;
    outro.certificado = &estranho;
    EXPECT_FALSE(SoapEnviar(outro, ws("NfeStatusServico"), ConsStatServTeste(2)).ok);

    // The server's certificate is checked: without the CA that signed it, no conversation.
    ConfigSoap semCa = cfg;
    semCa.caBundle.clear();
    EXPECT_FALSE(SoapEnviar(semCa, ws("NfeStatusServico"), ConsStatServTeste(2)).ok);
    EXPECT_TRUE(sefaz.pedidos().empty());

    // A server that accepts and never answers: the time-out ends the wait.
    QTcpServer mudo;
    ASSERT_TRUE(mudo.listen(QHostAddress::LocalHost, 0));
    ConfigSoap rapido = cfg;
    rapido.timeoutMs = 300;
    WebServiceEndereco w = ws("NfeStatusServico");
    w.url = QStringLiteral("https://127.0.0.1:%1/ws/NFeStatusServico4").arg(mudo.serverPort());
    QElapsedTimer t;
    t.start();
    r = SoapEnviar(rapido, w, ConsStatServTeste(2));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.erro.startsWith("Tempo esgotado")) << r.erro.toStdString();
    EXPECT_LT(t.elapsed(), 15000);   // ended by its own 300 ms, not by the 20 s default

    // A plain-HTTP address is refused before anything is sent.
    w.url = QStringLiteral("http://127.0.0.1:%1/ws").arg(sefaz.porta());
    EXPECT_FALSE(SoapEnviar(cfg, w, ConsStatServTeste(2)).ok);
}

// As the authority's table has it, each model and each service has its own
// address: a document of the other model is refused there, and an address
// answers no other service's SOAP action or namespace.
TEST_F(WebServicesNFe, CadaModeloEServicoNoSeuEndereco)
{
    const WebServiceEndereco nfce = ws("NfeAutorizacao");
    // The NF-e (model 55) address, which differs from the NFC-e one.
    const WebServiceEndereco nfe = tabela.exigir(55, QStringLiteral("SP"), 2, QStringLiteral("NfeAutorizacao"));
    EXPECT_NE(nfce.url, nfe.url);
    EXPECT_NE(ws("NfeStatusServico").url, tabela.exigir(55, QStringLiteral("SP"), 2, QStringLiteral("NfeStatusServico")).url);

    // The NFC-e at the NF-e's address: refused, nothing authorised.
    NFCeExemploDados d;
    RespostaSoap r = SoapEnviar(cfg, nfe, assinada(d, cert));
    ASSERT_TRUE(r.ok) << r.erro.toStdString();
    // The model-65 document sent to the model-55 address is rejected with 450.
    EXPECT_EQ(campo(r.retorno, "cStat"), "450");
    EXPECT_EQ(campo(r.retorno, "xMotivo"), QString::fromUtf8("Rejeição: Modelo da NF-e diferente de 55"));
    EXPECT_TRUE(respostaValida(r, "retEnviNFe_v4.00.xsd"));
    EXPECT_TRUE(sefaz.notas().isEmpty());
    r = SoapEnviar(cfg, tabela.exigir(55, QStringLiteral("SP"), 2, QStringLiteral("NfeConsultaProtocolo")),
                   ConsSitNFeTeste(2, NFCeExemploChave(d)));
    // A model-65 key queried at the model-55 address also gives 450.
    EXPECT_EQ(campo(r.retorno, "cStat"), "450");
    // At its own address it is authorised.
    r = SoapEnviar(cfg, nfce, assinada(d, cert));
    EXPECT_EQ(nota(r, "cStat"), "100");

    // Another service's message at the authorisation's address: its action
    // and namespace are the status service's, and the address refuses it.
    WebServiceEndereco outro = ws("NfeStatusServico");
    // The status service's action and namespace sent to the authorisation URL.
    outro.url = nfce.url;
    r = SoapEnviar(cfg, outro, ConsStatServTeste(2));
    EXPECT_FALSE(r.ok);
    // The error must name the service the address expected, NFeAutorizacao4.
    EXPECT_TRUE(r.erro.startsWith("Web service recusou a mensagem")) << r.erro.toStdString();
    EXPECT_TRUE(r.erro.contains("NFeAutorizacao4")) << r.erro.toStdString();

    // The right action over another service's namespace is refused too.
    QNetworkRequest req{QUrl(nfce.url)};
    req.setHeader(QNetworkRequest::ContentTypeHeader,
                  QStringLiteral("application/soap+xml; charset=utf-8; action=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4/nfeAutorizacaoLote\""));
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    // Trusts the test CA and presents the company certificate, matching what the client does.
    ssl.setCaCertificates(QSslCertificate::fromPath(CertificadosTeste::obter().caPem, QSsl::Pem));
    ssl.setLocalCertificate(cert.certificadoQt());
    ssl.setPrivateKey(cert.chaveQt());
    req.setSslConfiguration(ssl);
    QNetworkAccessManager nam;
    // No proxy, so a proxy set in the environment cannot intercept the local connection.
    nam.setProxy(QNetworkProxy::NoProxy);
    QNetworkReply* resp = nam.post(req, SoapEnvelope(ws("NfeStatusServico"), ConsStatServTeste(2)));
    QEventLoop laco;
    QObject::connect(resp, &QNetworkReply::finished, &laco, &QEventLoop::quit);
    // Waits only if the reply has not already finished, so the loop is never started after the
    // finished signal has gone.
    if (!resp->isFinished()) laco.exec();
    const QByteArray corpo = resp->readAll();
    EXPECT_EQ(resp->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 500);
    EXPECT_TRUE(corpo.contains("Envelope SOAP de outro serviço")) << corpo.toStdString();
    // The reply belongs to the caller once post() returns, so it is deleted here.
    delete resp;
    // Neither refused request reached a service.
    EXPECT_EQ(sefaz.pedidos().back().cStat, 0);
    // Only the document authorised at its own address is registered.
    EXPECT_EQ(sefaz.notas().size(), 1);
}

// [Certificado] CAServidores adds the authorities' chains to the system's
// store: what the system trusts stays trusted, and the file's CA is trusted too.
TEST(AutoridadesServidores, ArquivoSomaAoRepositorioDoSistema)
{
    const QList<QSslCertificate> sistema = QSslConfiguration::systemCaCertificates();
    const QList<QSslCertificate> ca = QSslCertificate::fromPath(CertificadosTeste::obter().caPem, QSsl::Pem);
    ASSERT_FALSE(ca.isEmpty());
    // The returned list holds the file's CA plus every certificate from the system store.
    const QList<QSslCertificate> todas = AutoridadesServidores(CertificadosTeste::obter().caPem);
    EXPECT_TRUE(todas.contains(ca.first()));
    // The test CA is not in the system store, so finding it in the result proves the file was
    // read.
    EXPECT_FALSE(sistema.contains(ca.first()));
    for (const QSslCertificate& c : sistema) EXPECT_TRUE(todas.contains(c)) << c.subjectDisplayName().toStdString();
    QString erro;
    // A missing file gives an empty list and an error that names the path.
    EXPECT_TRUE(AutoridadesServidores(QStringLiteral("/nao/existe.pem"), &erro).isEmpty());
    EXPECT_TRUE(erro.contains("/nao/existe.pem"));
}

namespace {
// An HTTP proxy of the test: CONNECT with Basic credentials, then a tunnel.
class ProxyTeste : public QObject {
public:
    // Compared in base64 against the Proxy-Authorization header.
    QByteArray credencial;   // expected "user:password"
    QList<QByteArray> pedidos;
    QTcpServer servidor;
    ProxyTeste()
    {
        // Listens on any free local port; the test reads the port from servidor.
        servidor.listen(QHostAddress::LocalHost, 0);
        connect(&servidor, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* c = servidor.nextPendingConnection()) {
                // One header buffer per connection, freed when that connection closes.
                auto* buf = new QByteArray;
                connect(c, &QTcpSocket::readyRead, this, [this, c, buf] {
                    // Once tunnelled, the forwarding handler below copies the bytes, and this
                    // handler must no longer parse them as headers.
                    if (c->property("tunel").toBool()) return;
                    *buf += c->readAll();
                    // Waits until the request headers are complete.
                    if (!buf->contains("\r\n\r\n")) return;
                    pedidos << *buf;
                    const bool autorizado = buf->contains("Proxy-Authorization: Basic " + credencial.toBase64());
                    const QByteArray alvo = buf->split(' ').value(1);
                    buf->clear();
                    if (!autorizado) {
                        // Asks for Basic credentials; the client is expected to retry with them.
                        c->write("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"teste\"\r\nContent-Length: 0\r\n\r\n");
                        return;
                    }
                    // The upstream socket is a child of the client socket, so it is deleted along
                    // with it.
                    auto* s = new QTcpSocket(c);
                    s->connectToHost(QString::fromLatin1(alvo.split(':').value(0)), alvo.split(':').value(1).toUShort());
                    // Marked as a tunnel before the upstream connects, so bytes that arrive in
                    // between are not taken for a new request.
                    c->setProperty("tunel", true);
                    // 200 is sent only once the upstream is connected.
                    connect(s, &QTcpSocket::connected, c, [c] { c->write("HTTP/1.1 200 Connection established\r\n\r\n"); });
                    connect(s, &QTcpSocket::readyRead, c, [c, s] { c->write(s->readAll()); });
                    connect(c, &QTcpSocket::readyRead, s, [c, s] { s->write(c->readAll()); });
                    // When the upstream closes, the client side is closed too.
                    connect(s, &QTcpSocket::disconnected, c, &QTcpSocket::disconnectFromHost);
                });
                connect(c, &QTcpSocket::disconnected, c, [c, buf] { delete buf; c->deleteLater(); });
            }
        });
    }
};
} // namespace

TEST_F(WebServicesNFe, ProxyComSenha)
{
    ProxyTeste proxy;
    proxy.credencial = "loja:s3gr3d0";
    cfg.proxyHost = QStringLiteral("127.0.0.1");
    cfg.proxyPorta = proxy.servidor.serverPort();
    cfg.proxyUsuario = QStringLiteral("loja");
    cfg.proxySenha = Segredo(QStringLiteral("s3gr3d0"));
    const RespostaSoap r = SoapEnviar(cfg, ws("NfeStatusServico"), ConsStatServTeste(2));
    ASSERT_TRUE(r.ok) << r.erro.toStdString();
    EXPECT_EQ(campo(r.retorno, "cStat"), "107");
    ASSERT_FALSE(proxy.pedidos.isEmpty());
    EXPECT_TRUE(proxy.pedidos.back().startsWith("CONNECT 127.0.0.1:"));
}

TEST_F(WebServicesNFe, TrocasGuardadasSoParaOUsuarioDoPrograma)
{
    cfg.pastaTrocas = dir.filePath(QStringLiteral("Trocas"));
    // The label "status" ends up in the names of the saved files.
    ASSERT_TRUE(SoapEnviar(cfg, ws("NfeStatusServico"), ConsStatServTeste(2), QStringLiteral("status")).ok);
    QDir trocas(cfg.pastaTrocas);
    const QStringList arquivos = trocas.entryList(QDir::Files);
    // Exactly two files: the envelope sent and the answer received.
    ASSERT_EQ(arquivos.size(), 2);
    // The directory gives no read or search permission to group or others.
    EXPECT_EQ(QFileInfo(cfg.pastaTrocas).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther | QFile::ExeGroup), 0);
    for (const QString& a : arquivos) {
        EXPECT_TRUE(a.endsWith("-status-env.xml") || a.endsWith("-status-ret.xml"));
        EXPECT_EQ(QFileInfo(trocas.filePath(a)).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
        QFile f(trocas.filePath(a));
        f.open(QIODevice::ReadOnly);
        EXPECT_FALSE(f.readAll().contains(CertificadosTeste::obter().senha.toUtf8()));
    }
}

TEST_F(WebServicesNFe, ComponenteEnviaSoNoAmbienteConfigurado)
{
    // Windows paths are mapped under dir/raiz, so "C:\Cert\a1.pfx" resolves to raiz/C/Cert/a1.pfx.
    Paths::definirRaizWindows(dir.filePath(QStringLiteral("raiz")));
    QDir().mkpath(dir.filePath(QStringLiteral("raiz/C/Cert")));
    QFile::copy(CertificadosTeste::obter().empresaPfx, dir.filePath(QStringLiteral("raiz/C/Cert/a1.pfx")));
    ComponenteDocumentos c;
    c.certificado.arquivoPFX = QStringLiteral("C:\\Cert\\a1.pfx");
    c.certificado.senha = Segredo(CertificadosTeste::obter().senha);
    c.geral.modelo = ModeloDF::NFCe;
    c.webServices.uf = QStringLiteral("SP");
    c.webServices.ambiente = 2;
    c.webServices.caBundle = CertificadosTeste::obter().caPem;
    c.webServices.pastaTabelas = dir.path();
    c.webServices.salvar = true;
    // With salvar set, exchanges are kept in the Trocas folder under this path, which maps to
    // raiz/C/Nota Fiscal-e/Trocas.
    c.arquivos.pathSalvar = QStringLiteral("C:\\Nota Fiscal-e");
    RespostaSoap r = ServicoEnviar(c, QStringLiteral("NfeStatusServico"), ConsStatServTeste(2));
    ASSERT_TRUE(r.ok) << r.erro.toStdString();
    EXPECT_EQ(campo(r.retorno, "cStat"), "107");
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("raiz/C/Nota Fiscal-e/Trocas"))).entryList(QDir::Files).isEmpty());

    // A production message while the settings say homologation never leaves.
    const size_t antes = sefaz.pedidos().size();
    // The message says tpAmb 1 while the settings say environment 2; it is refused locally.
    r = ServicoEnviar(c, QStringLiteral("NfeStatusServico"), ConsStatServTeste(1));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.erro.contains("nada foi enviado"));
    EXPECT_EQ(sefaz.pedidos().size(), antes);
    // Clears the root so other tests see the default mapping.
    Paths::definirRaizWindows({});
}

TEST(CaminhoFiscal, AbaixoDaRaizOuRecusado)
{
    Paths::definirRaizWindows(QStringLiteral("/srv/balcao/raiz"));
    struct Caso { const char* windows; const char* local; };
    // A drive letter becomes a directory under the root, ".." that stays inside is resolved, and a
    // relative or Unix path is also placed under the root.
    const Caso casos[] = {
        {"C:\\Certificados\\loja.pfx", "/srv/balcao/raiz/C/Certificados/loja.pfx"},
        {"c:\\Nota Fiscal-e\\..\\PDF", "/srv/balcao/raiz/C/PDF"},
        {"Certificados\\loja.pfx", "/srv/balcao/raiz/Certificados/loja.pfx"},
        {"/etc/shadow", "/srv/balcao/raiz/etc/shadow"},
        {"C:\\..\\..\\etc\\passwd", nullptr},
        {"..\\fora.pfx", nullptr},
        {"C:\\a\\..\\..\\b", nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.windows);
        if (c.local) EXPECT_EQ(CaminhoFiscal(QString::fromUtf8(c.windows)), QString::fromUtf8(c.local));
        else EXPECT_THROW(CaminhoFiscal(QString::fromUtf8(c.windows)), NFeErro);
    }
    Paths::definirRaizWindows({});
}
