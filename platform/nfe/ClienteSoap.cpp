/*
 * Sends fiscal messages to the authorities' SOAP web services and reads their answers.
 * ServicoEnviar finds the address in the web-service table, checks the message's environment and
 * hands the component's settings, built by ConfigSoapMontar, to SoapEnviar. SoapEnviar wraps the
 * message with SoapEnvelope and posts it with the company's certificate. It then waits in a local
 * event loop bounded by a timer and extracts the result element with the fiscal library. The
 * request and answer of each exchange can be saved under one timestamped name with owner-only
 * permissions.
 */
#include "ClienteSoap.h"

#include "BibliotecaFiscal.h"
#include "Certificado.h"
#include "ComponenteNFe.h"
#include "NFeErro.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

namespace nfe {

namespace {

// Model 57 takes the CT-e path and every other model the NF-e path, followed by the operation
// name; this is both the message namespace and the base of the SOAP action.
QString espacoWsdl(const WebServiceEndereco& ws)
{
    const char* doc = ws.modelo == 57 ? "cte" : "nfe";
    return QStringLiteral("http://www.portalfiscal.inf.br/%1/wsdl/%2").arg(QLatin1String(doc), ws.operacao);
}

} // namespace

QByteArray XmlPrimeiroFilho(const QByteArray& xml, const QString& pai)
{
    BibliotecaFiscal* b = BibliotecaFiscalCarregar();
    // Also empty when the fiscal library cannot be loaded.
    return b ? b->xmlPrimeiroFilho(xml, pai) : QByteArray();
}

bool ArquivoPrivadoGravar(const QString& pasta, const QString& nome, const QByteArray& dados)
{
    if (!QDir().mkpath(pasta)) return false;
    // The folder is narrowed to its owner even when it already existed.
    QFile::setPermissions(pasta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile f(pasta + QLatin1Char('/') + nome);
    // Created owner-only; one made before is narrowed before anything is written.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate, QFile::ReadOwner | QFile::WriteOwner)) return false;
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return f.write(dados) == dados.size();
}

QList<QSslCertificate> AutoridadesServidores(const QString& caBundle, QString* erro)
{
    const QList<QSslCertificate> cas = QSslCertificate::fromPath(caBundle, QSsl::Pem);
    if (cas.isEmpty()) {
        if (erro) *erro = QStringLiteral("Arquivo de autoridades certificadoras inválido ou ausente: %1").arg(caBundle);
        return {};
    }
    // Added to the system's store: a server the system trusts stays trusted.
    // The store is read once: parsing its hundred-odd certificates took longer
    // than the request itself, on every request.
    static const QList<QSslCertificate> sistema = QSslConfiguration::systemCaCertificates();
    return sistema + cas;
}

QByteArray SoapEnvelope(const WebServiceEndereco& ws, const QByteArray& dados)
{
    QByteArray corpo = dados;
    // The message's own XML declaration is dropped because the message goes inside the envelope
    // body, where a second declaration is not allowed.
    if (corpo.startsWith("<?xml")) corpo = corpo.mid(corpo.indexOf("?>") + 2);
    const QByteArray elemento = ws.modelo == 57 ? "cteDadosMsg" : "nfeDadosMsg";
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body><"
        + elemento + " xmlns=\"" + espacoWsdl(ws).toUtf8() + "\">" + corpo + "</" + elemento + "></soap12:Body></soap12:Envelope>";
}

RespostaSoap SoapEnviar(const ConfigSoap& cfg, const WebServiceEndereco& ws, const QByteArray& dados, const QString& nomeTroca)
{
    RespostaSoap r;
    const QUrl url(ws.url);
    // Checked first: a non-HTTPS address returns only the error, with no library load, no saved
    // file and no request.
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        r.erro = QStringLiteral("Endereço do web service não é HTTPS: %1").arg(ws.url);
        return r;
    }
    // Without it the answer could not be read: nothing leaves.
    BibliotecaFiscal* biblioteca = BibliotecaFiscalCarregar(&r.erro);
    if (!biblioteca) return r;
    const QByteArray envelope = SoapEnvelope(ws, dados);
    // Milliseconds in the stamp keep close exchanges apart. The same stamp names both the -env and
    // the -ret file, so they pair up.
    const QString marca = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz")) + QLatin1Char('-')
        + (nomeTroca.isEmpty() ? ws.operacao : nomeTroca);
    if (!cfg.pastaTrocas.isEmpty()) ArquivoPrivadoGravar(cfg.pastaTrocas, marca + QStringLiteral("-env.xml"), envelope);

    QNetworkRequest req(url);
    req.setHeader(QNetworkRequest::ContentTypeHeader,
                  QStringLiteral("application/soap+xml; charset=utf-8; action=\"%1/%2\"").arg(espacoWsdl(ws), ws.metodo));
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!cfg.caBundle.isEmpty()) {
        const QList<QSslCertificate> cas = AutoridadesServidores(cfg.caBundle, &r.erro);
        // An unreadable CA bundle ends the call with AutoridadesServidores' message before
        // anything is sent.
        if (cas.isEmpty()) return r;
        ssl.setCaCertificates(cas);
    }
    if (cfg.certificado && cfg.certificado->carregado()) {
        ssl.setLocalCertificate(cfg.certificado->certificadoQt());
        ssl.setPrivateKey(cfg.certificado->chaveQt());
        QList<QSslCertificate> cadeia = cfg.certificado->cadeiaQt();
        // The chain is sent leaf first: the company's certificate, then the file's other
        // certificates.
        if (!cadeia.isEmpty()) ssl.setLocalCertificateChain(QList<QSslCertificate>{cfg.certificado->certificadoQt()} + cadeia);
    }
    req.setSslConfiguration(ssl);
    // The transfer timeout covers a stalled transfer, and the timer below bounds the whole wait
    // with the same value.
    req.setTransferTimeout(cfg.timeoutMs);

    QNetworkAccessManager nam;
    if (!cfg.proxyHost.trimmed().isEmpty())
        nam.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, cfg.proxyHost.trimmed(), quint16(cfg.proxyPorta), cfg.proxyUsuario,
                                   cfg.proxySenha.revelar()));
    else
        nam.setProxy(QNetworkProxy::NoProxy);
    QNetworkReply* resp = nam.post(req, envelope);
    QEventLoop laco;
    QTimer limite;
    limite.setSingleShot(true);
    bool esgotado = false;
    // The flag is set before the abort, because the abort finishes the reply and its finished
    // signal ends the loop.
    QObject::connect(&limite, &QTimer::timeout, &laco, [&] { esgotado = true; resp->abort(); });
    QObject::connect(resp, &QNetworkReply::finished, &laco, &QEventLoop::quit);
    limite.start(cfg.timeoutMs);
    // Runs only when the reply is not already finished, since a finished signal already sent would
    // never wake the loop. User input is held back while it waits; painting goes on.
    if (!resp->isFinished()) laco.exec(QEventLoop::ExcludeUserInputEvents);
    limite.stop();

    r.http = resp->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (resp->isOpen()) r.envelope = resp->readAll();
    const auto erroRede = resp->error();
    // The error code and text are read before deleteLater, which frees the reply once control
    // returns to an event loop.
    const QString textoErro = resp->errorString();
    resp->deleteLater();
    if (!cfg.pastaTrocas.isEmpty() && !r.envelope.isEmpty()) ArquivoPrivadoGravar(cfg.pastaTrocas, marca + QStringLiteral("-ret.xml"), r.envelope);

    // The timer's abort surfaces as OperationCanceledError and the transfer timeout as
    // TimeoutError, so both are reported as a time-out.
    if (esgotado || erroRede == QNetworkReply::OperationCanceledError || erroRede == QNetworkReply::TimeoutError) {
        r.erro = QStringLiteral("Tempo esgotado aguardando o web service (%1 ms): %2").arg(cfg.timeoutMs).arg(ws.url);
        return r;
    }
    // A network error that still brings a body, such as an HTTP error carrying a SOAP fault, goes
    // on to be read below.
    if (erroRede != QNetworkReply::NoError && r.envelope.isEmpty()) {
        r.erro = QStringLiteral("Falha na comunicação com o web service %1: %2").arg(ws.url, textoErro);
        return r;
    }
    r.retorno = biblioteca->xmlPrimeiroFilho(r.envelope, ws.modelo == 57 ? QStringLiteral("cteResultMsg") : QStringLiteral("nfeResultMsg"));
    if (r.retorno.isEmpty()) {
        // Without a result element, the envelope's fault text is preferred to the bare HTTP
        // status.
        const QString falha = biblioteca->soapFalhaTexto(r.envelope);
        r.erro = falha.isEmpty() ? QStringLiteral("Resposta inválida do web service %1 (HTTP %2).").arg(ws.url, QString::number(r.http))
                                 : QStringLiteral("Web service recusou a mensagem: %1").arg(falha);
        return r;
    }
    r.ok = true;
    return r;
}

RespostaSoap ServicoEnviar(ComponenteDocumentos& c, const QString& servico, const QByteArray& dados, const QString& nomeTroca)
{
    const int modelo = int(c.geral.modelo);
    const QString pasta = c.webServices.pastaTabelas.isEmpty() ? WebServicesPasta() : c.webServices.pastaTabelas;
    // The address is looked up, and may throw, before the environment check.
    const WebServiceEndereco ws = TabelaWebServices::carregar(pasta).exigir(modelo, c.webServices.uf, c.webServices.ambiente, servico);
    const QByteArray marca = "<tpAmb>";
    const int p = dados.indexOf(marca);
    // Reads the single character after the first <tpAmb>. An absent tag gives 0, so the message is
    // refused whenever the configured environment is 1 or 2.
    const int amb = p < 0 ? 0 : dados.mid(p + marca.size(), 1).toInt();
    if (amb != c.webServices.ambiente) {
        RespostaSoap r;
        r.erro = QStringLiteral("Ambiente do documento (%1) difere do ambiente configurado (%2): nada foi enviado.").arg(amb).arg(c.webServices.ambiente);
        return r;
    }
    return SoapEnviar(ConfigSoapMontar(c), ws, dados, nomeTroca);
}

ConfigSoap ConfigSoapMontar(ComponenteDocumentos& c)
{
    ConfigSoap s;
    // Loads the certificate now, so a missing or unreadable one throws here rather than at send
    // time.
    s.certificado = &c.certificadoCarregado();
    s.caBundle = c.webServices.caBundle;
    s.proxyHost = c.webServices.proxyHost;
    s.proxyPorta = c.webServices.proxyPorta.trimmed().toInt();
    s.proxyUsuario = c.webServices.proxyUsuario;
    s.proxySenha = c.webServices.proxySenha;
    // A zero or negative timeout falls back to 20000 ms.
    s.timeoutMs = c.webServices.timeout > 0 ? c.webServices.timeout : 20000;
    if (c.webServices.salvar) {
        // An empty save folder falls back to a fixed Windows path, which CaminhoFiscal maps like
        // any stored one.
        const QString base = c.arquivos.pathSalvar.trimmed().isEmpty() ? QStringLiteral("C:\\Nota Fiscal-e") : c.arquivos.pathSalvar;
        s.pastaTrocas = CaminhoFiscal(base) + QStringLiteral("/Trocas");
    }
    return s;
}

} // namespace nfe
