#include "SefazFalsa.h"

#include "CertificadosTeste.h"
#include "platform/nfe/ChaveAcesso.h"
#include "platform/nfe/ClienteSoap.h"
#include "platform/nfe/XmlAssinatura.h"
#include "platform/nfe/XmlEsquema.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QXmlStreamReader>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>
#include <openssl/pem.h>

namespace {

// The verAplic value reported in every answer this server builds.
const char* kVerAplic = "SP_NFE_PL009_V4";

// BALCAO_ESQUEMAS_NFE and BALCAO_ESQUEMAS_CTE must expand to string literals, because they are
// pasted next to "/" inside QStringLiteral.
QString esquema(const char* arquivo) { return QStringLiteral(BALCAO_ESQUEMAS_NFE "/") + QLatin1String(arquivo); }
QString esquemaCTe(const char* arquivo) { return QStringLiteral(BALCAO_ESQUEMAS_CTE "/") + QLatin1String(arquivo); }

// The text of the first element of that local name.
QString campo(const QByteArray& xml, const QString& nome, const QString& atributo = {})
{
    // Matches on local name only, ignoring namespaces, and returns the first match in document
    // order. With atributo set it returns that attribute of the first such element. It returns an
    // empty string when nothing matches or when the reader stops on malformed XML. Text of child
    // elements is concatenated in.
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement() || r.name() != nome) continue;
        if (!atributo.isEmpty()) return r.attributes().value(atributo).toString();
        return r.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    return {};
}

// The services as the authority publishes them: operation (the address's
// service and the SOAP namespace's last part), method (the SOAP action's last part).
struct Servico { const char* servico; const char* operacao; const char* metodo; const char* versao; };
// Each row feeds both the CSV written by tabelaEscrever and the lookup in servicoDe. versao is
// used only in the CSV.
const Servico kServicosNFe[] = {{"NfeStatusServico", "NFeStatusServico4", "nfeStatusServicoNF", "4.00"},
                                {"NfeAutorizacao", "NFeAutorizacao4", "nfeAutorizacaoLote", "4.00"},
                                {"NfeConsultaProtocolo", "NFeConsultaProtocolo4", "nfeConsultaNF", "4.00"},
                                {"RecepcaoEvento", "NFeRecepcaoEvento4", "nfeRecepcaoEvento", "1.00"},
                                {"NfeInutilizacao", "NFeInutilizacao4", "nfeInutilizacaoNF", "4.00"}};
const Servico kServicoCTe{"RecepcaoEvento", "CTeRecepcaoEventoV4", "cteRecepcaoEvento", "4.00"};

// Each model has its own host part, as the authority's NF-e and NFC-e hosts differ.
QString raizModelo(int modelo) { return modelo == 65 ? QStringLiteral("nfce") : modelo == 57 ? QStringLiteral("cte") : QStringLiteral("nfe"); }

// Model 57 accepts only the single CT-e operation. Models 55 and 65 share the NF-e table, so a
// CT-e operation at an NF-e address, or the reverse, yields null.
const Servico* servicoDe(int modelo, const QString& operacao)
{
    if (modelo == 57) return operacao == QLatin1String(kServicoCTe.operacao) ? &kServicoCTe : nullptr;
    for (const Servico& s : kServicosNFe)
        if (operacao == QLatin1String(s.operacao)) return &s;
    return nullptr;
}

// The action parameter of a SOAP 1.2 Content-Type header.
QString acaoSoap(const QByteArray& cabecalho)
{
    // Lines are split on '\n', so each keeps its trailing '\r', which trimmed removes. Only the
    // first Content-Type line is read. A quoted action is cut at its closing quote and an unquoted
    // one at the next ';'. The result is empty when there is no action parameter.
    for (const QByteArray& l : cabecalho.split('\n')) {
        if (!l.toLower().startsWith("content-type:")) continue;
        const int i = l.indexOf("action=");
        if (i < 0) return {};
        QByteArray v = l.mid(i + 7).trimmed();
        if (v.startsWith('"')) v = v.mid(1, v.indexOf('"', 1) - 1);
        else v = v.split(';').first();
        return QString::fromUtf8(v);
    }
    return {};
}

// The envelope's SOAP namespace and the namespace of its data element.
std::pair<QString, QString> envelopeEspacos(const QByteArray& envelope, const QString& dados)
{
    // The search stops at the first element named dados. The SOAP namespace is taken from the
    // first Envelope seen before it. Either part stays empty if its element is absent.
    QXmlStreamReader r(envelope);
    QString soap, espaco;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement()) continue;
        if (r.name() == QLatin1String("Envelope") && soap.isEmpty()) soap = r.namespaceUri().toString();
        if (r.name() == dados) {
            espaco = r.namespaceUri().toString();
            break;
        }
    }
    return {soap, espaco};
}

// Gives the current time at a fixed -03:00 offset, for example 2026-12-01T10:30:00-03:00.
QString agora() { return QDateTime::currentDateTime().toOffsetFromUtc(-3 * 3600).toString(Qt::ISODate); }

// The signer's certificate against the tests' CA: 0 when it is good, else the authority's code.
int certificadoAssinaturaConferir(const QByteArray& der, const QString& cnpjEmitente, QString* motivo)
{
    // motivo must be non-null, since every failure writes through it. The result is 290 when the
    // DER does not parse.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
    X509* x = d2i_X509(nullptr, &p, der.size());
    if (!x) { *motivo = QStringLiteral("Rejeição: Certificado Assinatura inválido"); return 290; }
    // The store holds only the tests' CA read from caPem, so a chain to any other root fails with
    // 293.
    X509_STORE* store = X509_STORE_new();
    FILE* f = fopen(QFile::encodeName(CertificadosTeste::obter().caPem).constData(), "r");
    X509* ca = f ? PEM_read_X509(f, nullptr, nullptr, nullptr) : nullptr;
    if (f) fclose(f);
    X509_STORE_add_cert(store, ca);
    X509_STORE_CTX* ctx = X509_STORE_CTX_new();
    X509_STORE_CTX_init(ctx, store, x, nullptr);
    const int ok = X509_verify_cert(ctx);
    const int erro = X509_STORE_CTX_get_error(ctx);
    X509_STORE_CTX_free(ctx);
    X509_STORE_free(store);
    X509_free(ca);
    int cStat = 0;
    if (ok != 1) {
        // Expired or not-yet-valid certificates get 291. Every other verification error becomes
        // 293.
        if (erro == X509_V_ERR_CERT_HAS_EXPIRED || erro == X509_V_ERR_CERT_NOT_YET_VALID) {
            cStat = 291;
            *motivo = QStringLiteral("Rejeição: Certificado Assinatura Data Validade");
        } else {
            cStat = 293;
            *motivo = QStringLiteral("Rejeição: Certificado Assinatura - erro Cadeia de Certificação");
        }
    } else {
        // The CNPJ of the certificate, from the ICP-Brasil otherName or the CN.
        X509_NAME* n = X509_get_subject_name(x);
        char cn[256] = {};
        // Only the subject CN is read here. The CNPJ is whatever follows its last ':', or the
        // whole CN if it has none. Only the first 8 characters are compared, so a CN ending
        // ":12345678000195" matches any emitter CNPJ starting 12345678.
        X509_NAME_get_text_by_NID(n, NID_commonName, cn, sizeof cn);
        const QString s = QString::fromUtf8(cn);
        const QString cnpjCert = s.mid(s.lastIndexOf(QLatin1Char(':')) + 1);
        if (cnpjCert.left(8) != cnpjEmitente.left(8)) {
            cStat = 213;
            *motivo = QStringLiteral("Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital");
        }
    }
    X509_free(x);
    return cStat;
}

// A document of the other model at a model's address.
QString modeloMotivo(int modelo)
{
    // The text depends on the address's model, not the document's. An NF-e sent to the NFC-e
    // address is told the model must be 65.
    return modelo == 65 ? QStringLiteral("Rejeição: Modelo da NFC-e diferente de 65")
                        : QStringLiteral("Rejeição: Modelo da NF-e diferente de 55");
}

QByteArray envelopeResposta(const QString& operacao, const QByteArray& conteudo)
{
    // Wraps the result in nfeResultMsg or cteResultMsg. Its namespace ends with the operation, for
    // example .../nfe/wsdl/NFeAutorizacao4. conteudo is inserted without escaping.
    const QByteArray doc = operacao.startsWith(QLatin1String("CTe")) ? "cte" : "nfe";
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body>"
           "<" + doc + "ResultMsg xmlns=\"http://www.portalfiscal.inf.br/" + doc + "/wsdl/"
        + operacao.toUtf8() + "\">" + conteudo + "</" + doc + "ResultMsg></soap:Body></soap:Envelope>";
}

QByteArray falhaSoap(const QString& texto)
{
    // Only the reason text is escaped. ler answers HTTP 500 for any body containing
    // "<soap:Fault>".
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
           "<soap:Fault><soap:Code><soap:Value>soap:Receiver</soap:Value></soap:Code><soap:Reason><soap:Text xml:lang=\"pt-BR\">"
        + texto.toHtmlEscaped().toUtf8() + "</soap:Text></soap:Reason></soap:Fault></soap:Body></soap:Envelope>";
}

} // namespace

SefazFalsa::SefazFalsa() : SefazFalsa(Opcoes{}) {}

// The TLS configuration is built once per process, in a static, and shared by every instance.
// Listening on port 0 lets the system pick a free port, which porta() then reports.
SefazFalsa::SefazFalsa(const Opcoes& o) : o_(o), servidor_(std::make_unique<QSslServer>())
{
    // The same for every stand-in of the process, so read once: a sweep makes
    // a stand-in for each of its runs.
    static const QSslConfiguration c = [] {
        const auto& t = CertificadosTeste::obter();
        QSslConfiguration c = QSslConfiguration::defaultConfiguration();
        QFile fc(t.servidorCertPem), fk(t.servidorChavePem);
        fc.open(QIODevice::ReadOnly);
        fk.open(QIODevice::ReadOnly);
        c.setLocalCertificate(QSslCertificate(fc.readAll(), QSsl::Pem));
        c.setPrivateKey(QSslKey(fk.readAll(), QSsl::Rsa, QSsl::Pem));
        // Replacing the CA list means the client's certificate must chain to the tests' CA alone.
        c.setCaCertificates(QSslCertificate::fromPath(t.caPem, QSsl::Pem));
        // Like the authority: no client certificate of a trusted chain, no conversation.
        c.setPeerVerifyMode(QSslSocket::VerifyPeer);
        return c;
    }();
    servidor_->setSslConfiguration(c);
    connect(servidor_.get(), &QSslServer::pendingConnectionAvailable, this, &SefazFalsa::conexaoNova);
    // Each socket error raised through the server, such as a failed handshake from a client with
    // no acceptable certificate, is counted in recusadas_.
    connect(servidor_.get(), &QSslServer::errorOccurred, this, [this](QSslSocket*, QAbstractSocket::SocketError) { ++recusadas_; });
    connect(servidor_.get(), &QSslServer::peerVerifyError, this, [this](QSslSocket*, const QSslError&) {});
    servidor_->listen(QHostAddress::LocalHost, 0);
}

SefazFalsa::~SefazFalsa() = default;

quint16 SefazFalsa::porta() const { return servidor_->serverPort(); }

QString SefazFalsa::url(int modelo, const QString& operacao) const
{
    return QStringLiteral("https://127.0.0.1:%1/%2/ws/%3.asmx").arg(porta()).arg(raizModelo(modelo), operacao);
}

void SefazFalsa::tabelaEscrever(const QString& pasta) const
{
    QDir().mkpath(pasta);
    // Rows are written for both environments 1 and 2, whatever o_.tpAmb is, so the program finds
    // this server in either environment. A request from the other environment then gets 252. That
    // makes 2 models × 2 environments × 5 services = 20 NF-e rows, plus 2 QR-code rows and 2 CT-e
    // rows.
    QByteArray ws = "model,uf,tpAmb,service,operation,method,version,url\n";
    for (int modelo : {55, 65})
        for (const char* amb : {"1", "2"}) {
            for (const Servico& s : kServicosNFe)
                ws += QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8\n").arg(QString::number(modelo), o_.uf, QLatin1String(amb), QLatin1String(s.servico),
                                                                      QLatin1String(s.operacao), QLatin1String(s.metodo), QLatin1String(s.versao),
                                                                      url(modelo, QLatin1String(s.operacao))).toUtf8();
            if (modelo == 65)
                ws += QStringLiteral("65,%1,%2,NfeConsultaQR,NfeConsultaQR,QR-CODE,300,https://127.0.0.1:%3/qrcode\n")
                          .arg(o_.uf, QLatin1String(amb)).arg(porta()).toUtf8();
        }
    // Truncates on open, so calling this again for the same folder replaces the earlier tables.
    auto gravar = [&](const char* nome, const QByteArray& d) {
        QFile f(pasta + QLatin1Char('/') + QLatin1String(nome));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(d);
    };
    for (const char* amb : {"1", "2"})
        ws += QStringLiteral("57,%1,%2,RecepcaoEvento,CTeRecepcaoEventoV4,cteRecepcaoEvento,4.00,%3\n")
                  .arg(o_.uf, QLatin1String(amb), url(57, QStringLiteral("CTeRecepcaoEventoV4")))
                  .toUtf8();
    gravar("webservices.csv", ws);
    // Each of the three models is authorised by the configured UF itself.
    gravar("authorisers.csv", QStringLiteral("model,uf,authoriser\n55,%1,%1\n65,%1,%1\n57,%1,%1\n").arg(o_.uf).toUtf8());
    // The consultation URL is written without a scheme and points at this server's port for both
    // environments.
    gravar("nfce-consulta.csv", QStringLiteral("tpAmb,uf,urlChave\n1,%1,127.0.0.1:%2/consulta\n2,%1,127.0.0.1:%2/consulta\n")
                                    .arg(o_.uf).arg(porta()).toUtf8());
}

void SefazFalsa::denegar(const QString& chave, int cStat)
{
    // Code 301 gets the emitter's denial text, and any other code gets the recipient's. autorizar
    // answers this entry for the key ahead of the duplicate checks.
    respostas_.insert(chave, {cStat, cStat == 301 ? QStringLiteral("Uso Denegado: Irregularidade fiscal do emitente")
                                                   : QStringLiteral("Uso Denegado: Irregularidade fiscal do destinatário")});
}

// autorizar returns this code and text for the key. No note is stored, so the same key can later
// be authorised once this entry is gone.
void SefazFalsa::rejeitar(const QString& chave, int cStat, const QString& xMotivo) { respostas_.insert(chave, {cStat, xMotivo}); }

// Seeds an authorised note without any request, so it has no digVal.
void SefazFalsa::registrarAutorizada(const QString& chave)
{
    Nota n;
    n.chave = chave;
    n.nProt = protocoloNovo();
    n.autorizacao = QDateTime::currentDateTime();
    notas_.insert(chave, n);
    // Serie and number pass through toInt, which drops the key's zero padding to match the
    // unpadded serie and nNF of the XML. For example, serie "001" and number "000000042" give
    // CNPJ|65|1|42.
    porNumero_.insert(chave.mid(6, 14) + QLatin1Char('|') + chave.mid(20, 2) + QLatin1Char('|') + QString::number(chave.mid(22, 3).toInt())
                          + QLatin1Char('|') + QString::number(chave.mid(25, 9).toLongLong()),
                      chave);
}

QString SefazFalsa::protocoloNovo()
{
    // Builds "1", then cUF in two digits, the two-digit year and a ten-digit sequence, 15
    // characters in all. With cUF 35 in year 26, the first call gives 135260000000001. The
    // sequence is per instance.
    return QStringLiteral("1%1%2%3").arg(o_.cUF, 2, 10, QLatin1Char('0')).arg(QDate::currentDate().toString(QStringLiteral("yy"))).arg(++seqProt_, 10, 10, QLatin1Char('0'));
}

void SefazFalsa::conexaoNova()
{
    // Drains every pending connection. A socket that is not a QSslSocket is discarded.
    while (QTcpSocket* t = servidor_->nextPendingConnection()) {
        auto* s = qobject_cast<QSslSocket*>(t);
        if (!s) { t->deleteLater(); continue; }
        connect(s, &QSslSocket::readyRead, this, [this, s] { ler(s); });
        // The buffer is dropped on disconnect, so a later socket at the same address cannot
        // inherit old bytes.
        connect(s, &QSslSocket::disconnected, this, [this, s] { buffers_.remove(s); s->deleteLater(); });
        // Data may already be buffered before readyRead is connected, and readyRead would not fire
        // again for it.
        if (s->bytesAvailable()) ler(s);
    }
}

void SefazFalsa::ler(QSslSocket* s)
{
    // Bytes accumulate until the blank line and Content-Length bytes have arrived. A header ending
    // at offset 200 with Content-Length 1500 waits for 1704 bytes. A missing Content-Length means
    // an empty body.
    QByteArray& b = buffers_[s];
    b += s->readAll();
    const int fim = b.indexOf("\r\n\r\n");
    if (fim < 0) return;
    const QByteArray cab = b.left(fim);
    qsizetype tamanho = 0;
    for (const QByteArray& l : cab.split('\n'))
        if (l.toLower().startsWith("content-length:")) tamanho = l.mid(15).trimmed().toLongLong();
    if (b.size() < fim + 4 + tamanho) return;
    const QByteArray corpo = b.mid(fim + 4, tamanho);
    const QList<QByteArray> primeira = cab.left(cab.indexOf("\r\n")).split(' ');
    const QString caminho = primeira.size() > 1 ? QString::fromLatin1(primeira[1]) : QString();
    // Bytes past the body are discarded with the buffer. Only one request is served per
    // connection, matching the Connection: close of the reply.
    b.clear();
    // A dropped consultation is aborted before atender runs, so it is not recorded in pedidos_ and
    // changes no state.
    if (consultasDerrubadas_ > 0 && caminho.endsWith(QLatin1String("NFeConsultaProtocolo4.asmx"))) {
        --consultasDerrubadas_;
        s->abort();
        return;
    }
    const QByteArray resposta = atender(caminho, acaoSoap(cab), corpo);
    // Here atender has already run, so the event is recorded and any cancellation stored. The
    // client gets no reply, and resending the same event then finds the note cancelled and gets
    // 573.
    if (eventosPerdidos_ > 0 && caminho.endsWith(QLatin1String("RecepcaoEvento4.asmx"))) {
        --eventosPerdidos_;
        s->abort();
        return;
    }
    const bool falha = resposta.contains("<soap:Fault>");
    const QByteArray http = (falha ? "HTTP/1.1 500 Internal Server Error\r\n" : "HTTP/1.1 200 OK\r\n")
        + QByteArray("Content-Type: application/soap+xml; charset=utf-8\r\nContent-Length: ") + QByteArray::number(resposta.size())
        + "\r\nConnection: close\r\n\r\n" + resposta;
    // std::exchange consumes the delay, so only the next authorisation waits. QPointer and the
    // state check skip the write if the socket was closed or deleted meanwhile.
    if (atraso_ > 0 && caminho.endsWith(QLatin1String("NFeAutorizacao4.asmx"))) {
        QPointer<QSslSocket> alvo(s);
        QTimer::singleShot(std::exchange(atraso_, 0), this, [alvo, http] {
            if (!alvo || alvo->state() != QAbstractSocket::ConnectedState) return;
            alvo->write(http);
            alvo->disconnectFromHost();
        });
        return;
    }
    s->write(http);
    s->disconnectFromHost();
}

QByteArray SefazFalsa::atender(const QString& caminho, const QString& acao, const QByteArray& envelope)
{
    // The address names the model and the service: /nfe/ws/NFeAutorizacao4.asmx.
    const QStringList partes = caminho.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    int modelo = 0;
    QString servico;
    // For example, /nfce/ws/NFeAutorizacao4.asmx splits into nfce, ws and NFeAutorizacao4.asmx,
    // giving model 65 and service NFeAutorizacao4. Any other shape leaves model 0.
    if (partes.size() == 3 && partes[1] == QLatin1String("ws") && partes[2].endsWith(QLatin1String(".asmx"))) {
        for (int m : {55, 65, 57})
            if (partes[0] == raizModelo(m)) modelo = m;
        servico = partes[2].chopped(5);
    }
    Pedido p;
    p.servico = servico;
    p.modelo = modelo;
    p.acao = acao;
    // Unknown addresses are still recorded in pedidos_, with no cStat.
    const Servico* s = modelo ? servicoDe(modelo, servico) : nullptr;
    if (!s) {
        p.xMotivo = QStringLiteral("Endereço desconhecido: ") + caminho;
        pedidos_.push_back(p);
        return falhaSoap(p.xMotivo);
    }
    // The service answers only its own operation: the SOAP action and the
    // data's namespace must both be this address's.
    const QString doc = modelo == 57 ? QStringLiteral("cte") : QStringLiteral("nfe");
    const QString espaco = QStringLiteral("http://www.portalfiscal.inf.br/%1/wsdl/%2").arg(doc, servico);
    const QString dados = doc + QStringLiteral("DadosMsg");
    const auto [soap, espacoDados] = envelopeEspacos(envelope, dados);
    if (acao != espaco + QLatin1Char('/') + QLatin1String(s->metodo)) {
        p.xMotivo = QStringLiteral("Ação SOAP não reconhecida por %1: %2").arg(servico, acao);
        pedidos_.push_back(p);
        return falhaSoap(p.xMotivo);
    }
    // The envelope must be SOAP 1.2, and the data element must be in the address's own wsdl
    // namespace.
    if (soap != QLatin1String("http://www.w3.org/2003/05/soap-envelope") || espacoDados != espaco) {
        p.xMotivo = QStringLiteral("Envelope SOAP de outro serviço: %1 em %2").arg(espacoDados.isEmpty() ? soap : espacoDados, servico);
        pedidos_.push_back(p);
        return falhaSoap(p.xMotivo);
    }
    p.mensagem = nfe::XmlPrimeiroFilho(envelope, dados);
    // An empty data element is recorded with cStat 244, although the client receives only a fault.
    if (p.mensagem.isEmpty()) {
        p.cStat = 244;
        p.xMotivo = QStringLiteral("Rejeição: Falha na descompactação da área de dados");
        pedidos_.push_back(p);
        return falhaSoap(QStringLiteral("Mensagem SOAP sem nfeDadosMsg"));
    }
    QByteArray r;
    if (servico == QLatin1String("NFeAutorizacao4")) r = autorizar(p);
    else if (servico == QLatin1String("NFeConsultaProtocolo4")) r = consultar(p);
    else if (servico == QLatin1String("NFeRecepcaoEvento4")) r = evento(p);
    else if (servico == QLatin1String("NFeStatusServico4")) r = status(p);
    else if (servico == QLatin1String("NFeInutilizacao4")) r = inutilizar(p);
    else if (servico == QLatin1String("CTeRecepcaoEventoV4")) r = eventoCTe(p);
    else {
        pedidos_.push_back(p);
        return falhaSoap(QStringLiteral("Serviço desconhecido: ") + servico);
    }
    // Every request is appended to pedidos_ in arrival order, including faults. The handlers fill
    // in cStat, xMotivo and chave along the way.
    p.resposta = r;
    pedidos_.push_back(p);
    return envelopeResposta(servico, r);
}

QByteArray SefazFalsa::autorizar(Pedido& p)
{
    // Batch-level rejections carry no protNFe. The checks run as schema, signature, certificate,
    // environment, then model, and the first failure answers.
    auto lote = [&](int cStat, const QString& motivo) {
        p.cStat = cStat;
        p.xMotivo = motivo;
        return QStringLiteral("<retEnviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>%1</tpAmb><verAplic>%2</verAplic>"
                              "<cStat>%3</cStat><xMotivo>%4</xMotivo><cUF>%5</cUF><dhRecbto>%6</dhRecbto></retEnviNFe>")
            .arg(o_.tpAmb).arg(QLatin1String(kVerAplic)).arg(cStat).arg(motivo.toHtmlEscaped()).arg(o_.cUF).arg(agora())
            .toUtf8();
    };
    if (!nfe::XmlValidar(p.mensagem, esquema("enviNFe_v4.00.xsd")))
        return lote(225, QStringLiteral("Rejeição: Falha no Schema XML do lote de NFe"));
    const nfe::VerificacaoAssinatura v = nfe::XmlVerificarAssinatura(p.mensagem);
    if (!v.valida) return lote(297, QStringLiteral("Rejeição: Assinatura difere do calculado"));
    const QString cnpj = campo(p.mensagem, QStringLiteral("CNPJ"));
    QString motivo;
    if (const int c = certificadoAssinaturaConferir(v.certificadoDer, cnpj, &motivo)) return lote(c, motivo);
    if (campo(p.mensagem, QStringLiteral("tpAmb")).toInt() != o_.tpAmb)
        return lote(252, QStringLiteral("Rejeição: Ambiente informado diverge do Ambiente de recebimento"));
    if (campo(p.mensagem, QStringLiteral("mod")).toInt() != p.modelo) return lote(450, modeloMotivo(p.modelo));

    // campo reads the first occurrence of each field, so only the first document of a batch is
    // judged and answered.
    const QString chave = campo(p.mensagem, QStringLiteral("infNFe"), QStringLiteral("Id")).mid(3);
    p.chave = chave;
    // Uses the same CNPJ|mod|serie|nNF shape as porNumero_ and inutilizados_, with serie and nNF
    // as the XML writes them.
    const QString numero = cnpj + QLatin1Char('|') + campo(p.mensagem, QStringLiteral("mod")) + QLatin1Char('|')
        + campo(p.mensagem, QStringLiteral("serie")) + QLatin1Char('|') + campo(p.mensagem, QStringLiteral("nNF"));
    QString nProt, digVal = campo(p.mensagem, QStringLiteral("DigestValue"));
    int cStat = 100;
    QString xMotivo = QStringLiteral("Autorizado o uso da NF-e");
    // The decision order is: key invalid or not matching the CNPJ, number voided, scripted answer,
    // duplicate, then authorise. Only the last branch stores a note, so rejected documents leave
    // the number free.
    if (!nfe::ChaveValida(chave) || chave.mid(6, 14) != cnpj) {
        cStat = 502;
        xMotivo = QStringLiteral("Rejeição: Erro na Chave de Acesso - Campo Id não corresponde à concatenação dos campos correspondentes");
    } else if (inutilizados_.contains(numero)) {
        cStat = 206;
        xMotivo = QStringLiteral("Rejeição: NF-e já está inutilizada na Base de dados da SEFAZ");
    } else if (respostas_.contains(chave)) {
        cStat = respostas_[chave].first;
        xMotivo = respostas_[chave].second;
        // Denials get a protocol and go into denegadas_ but not into notas_ or porNumero_.
        // Resending the same key is denied again under a new protocol.
        if (cStat == 301 || cStat == 302) {
            // A denied note stays in the authority's base with its denial.
            nProt = protocoloNovo();
            denegadas_.insert(chave, {cStat, xMotivo, nProt});
        }
    } else if (porNumero_.contains(numero)) {
        const QString existente = porNumero_[numero];
        const Nota& n = notas_[existente];
        // The same key repeats the stored protocol and authorisation time with 204. A different
        // key for the same number gets 539 naming the key on record.
        if (existente == chave) {
            cStat = 204;
            xMotivo = QStringLiteral("Rejeição: Duplicidade de NF-e [nProt:%1][dhAut:%2]").arg(n.nProt, n.autorizacao.toString(Qt::ISODate));
        } else {
            // The authority's text: the other key starts at character 71, so its
            // numeric code is at 106 to 113.
            cStat = 539;
            // nRec takes the first 15 characters of the protocol, which is the whole of a protocol
            // made by protocoloNovo.
            xMotivo = QStringLiteral("Rejeição: Duplicidade de NF-e com diferença na Chave de Acesso [chNFe:%1][nRec:%2]")
                          .arg(existente, n.nProt.left(15));
        }
    } else {
        Nota n;
        n.chave = chave;
        n.nProt = nProt = protocoloNovo();
        n.digVal = digVal;
        n.autorizacao = QDateTime::currentDateTime();
        notas_.insert(chave, n);
        porNumero_.insert(numero, chave);
    }
    p.cStat = cStat;
    p.xMotivo = xMotivo;
    QString prot = QStringLiteral("<protNFe versao=\"4.00\"><infProt><tpAmb>%1</tpAmb><verAplic>%2</verAplic><chNFe>%3</chNFe><dhRecbto>%4</dhRecbto>")
                       .arg(o_.tpAmb).arg(QLatin1String(kVerAplic), chave, agora());
    // nProt appears only for an authorisation or a denial. digVal echoes the first DigestValue of
    // the message whenever one exists.
    if (!nProt.isEmpty()) prot += QStringLiteral("<nProt>%1</nProt>").arg(nProt);
    if (!digVal.isEmpty()) prot += QStringLiteral("<digVal>%1</digVal>").arg(digVal);
    prot += QStringLiteral("<cStat>%1</cStat><xMotivo>%2</xMotivo></infProt></protNFe>").arg(cStat).arg(xMotivo.toHtmlEscaped());
    // The outer cStat is 104 whenever the note was judged. The note's own result is inside
    // protNFe.
    return QStringLiteral("<retEnviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>%1</tpAmb><verAplic>%2</verAplic>"
                          "<cStat>104</cStat><xMotivo>Lote processado</xMotivo><cUF>%3</cUF><dhRecbto>%4</dhRecbto>%5</retEnviNFe>")
        .arg(o_.tpAmb).arg(QLatin1String(kVerAplic)).arg(o_.cUF).arg(agora(), prot)
        .toUtf8();
}

QByteArray SefazFalsa::consultar(Pedido& p)
{
    // The key is recorded even when the schema check fails.
    const QString chave = campo(p.mensagem, QStringLiteral("chNFe"));
    p.chave = chave;
    QString corpo;
    if (!nfe::XmlValidar(p.mensagem, esquema("consSitNFe_v4.00.xsd"))) {
        p.cStat = 215;
        p.xMotivo = QStringLiteral("Rejeição: Falha no schema XML");
    } else if (chave.mid(20, 2).toInt() != p.modelo) {
        p.cStat = 450;
        p.xMotivo = modeloMotivo(p.modelo);
    } else if (consultasForcadas_ > 0) {
        --consultasForcadas_;
        p.cStat = consultaForcada_.first;
        p.xMotivo = consultaForcada_.second;
    } else if (!notas_.contains(chave) && inutilizados_.contains(chave.mid(6, 14) + QLatin1Char('|') + chave.mid(20, 2) + QLatin1Char('|')
                                                                   + QString::number(chave.mid(22, 3).toInt()) + QLatin1Char('|')
                                                                   + QString::number(chave.mid(25, 9).toLongLong()))) {
        p.cStat = 102;
        p.xMotivo = QStringLiteral("Inutilização de número homologado");
    } else if (denegadas_.contains(chave)) {
        const Denegada& d = denegadas_[chave];
        p.cStat = d.cStat;
        p.xMotivo = d.xMotivo;
        corpo = QStringLiteral("<protNFe versao=\"4.00\"><infProt><tpAmb>%1</tpAmb><verAplic>%2</verAplic><chNFe>%3</chNFe><dhRecbto>%4</dhRecbto>"
                               "<nProt>%5</nProt><cStat>%6</cStat><xMotivo>%7</xMotivo></infProt></protNFe>")
                    .arg(o_.tpAmb).arg(QLatin1String(kVerAplic), chave, agora(), d.nProt).arg(d.cStat).arg(d.xMotivo.toHtmlEscaped());
    } else if (!notas_.contains(chave)) {
        p.cStat = 217;
        p.xMotivo = QStringLiteral("Rejeição: NF-e não consta na base de dados da SEFAZ");
    } else {
        const Nota& n = notas_[chave];
        p.cStat = n.cancelada ? 101 : 100;
        p.xMotivo = n.cancelada ? QStringLiteral("Cancelamento de NF-e homologado") : QStringLiteral("Autorizado o uso da NF-e");
        // The inner protNFe always keeps cStat 100 and the authorisation time at -03:00. A
        // cancellation shows in the outer 101 and in the appended procEventoNFe.
        corpo = QStringLiteral("<protNFe versao=\"4.00\"><infProt><tpAmb>%1</tpAmb><verAplic>%2</verAplic><chNFe>%3</chNFe><dhRecbto>%4</dhRecbto>"
                               "<nProt>%5</nProt>%6<cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>")
                    .arg(o_.tpAmb).arg(QLatin1String(kVerAplic), chave, n.autorizacao.toOffsetFromUtc(-3 * 3600).toString(Qt::ISODate), n.nProt,
                         n.digVal.isEmpty() ? QString() : QStringLiteral("<digVal>%1</digVal>").arg(n.digVal));
        // The events registered for the note follow its protocol, as the authority answers.
        if (n.cancelada) corpo += QString::fromUtf8(n.procEvento);
    }
    return QStringLiteral("<retConsSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>%1</tpAmb><verAplic>%2</verAplic>"
                          "<cStat>%3</cStat><xMotivo>%4</xMotivo><cUF>%5</cUF><dhRecbto>%6</dhRecbto><chNFe>%7</chNFe>%8</retConsSitNFe>")
        .arg(o_.tpAmb).arg(QLatin1String(kVerAplic)).arg(p.cStat).arg(p.xMotivo.toHtmlEscaped()).arg(o_.cUF).arg(agora(), chave, corpo)
        .toUtf8();
}

QByteArray SefazFalsa::evento(Pedido& p)
{
    // idLote is echoed back, or "0" when absent.
    const QString idLote = campo(p.mensagem, QStringLiteral("idLote"));
    auto lote = [&](int cStat, const QString& motivo, const QString& retEvento) {
        return QStringLiteral("<retEnvEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>%1</idLote><tpAmb>%2</tpAmb>"
                              "<verAplic>%3</verAplic><cOrgao>%4</cOrgao><cStat>%5</cStat><xMotivo>%6</xMotivo>%7</retEnvEvento>")
            .arg(idLote.isEmpty() ? QStringLiteral("0") : idLote).arg(o_.tpAmb).arg(QLatin1String(kVerAplic)).arg(o_.cUF).arg(cStat)
            .arg(motivo.toHtmlEscaped(), retEvento)
            .toUtf8();
    };
    // Used for checks that fail before the note is looked up. These answer without any retEvento.
    auto recusa = [&](int cStat, const QString& motivo) {
        p.cStat = cStat;
        p.xMotivo = motivo;
        return lote(cStat, motivo, {});
    };
    const QString tpEvento = campo(p.mensagem, QStringLiteral("tpEvento"));
    // Only cancellation events (110111) that pass the cancellation schema go further.
    if (tpEvento != QLatin1String("110111") || !nfe::XmlValidar(p.mensagem, esquema("envEventoCancNFe_v1.00.xsd")))
        return recusa(215, QStringLiteral("Rejeição: Falha no schema XML"));
    const nfe::VerificacaoAssinatura v = nfe::XmlVerificarAssinatura(p.mensagem);
    if (!v.valida) return recusa(297, QStringLiteral("Rejeição: Assinatura difere do calculado"));
    QString motivo;
    if (const int c = certificadoAssinaturaConferir(v.certificadoDer, campo(p.mensagem, QStringLiteral("CNPJ")), &motivo)) return recusa(c, motivo);
    if (campo(p.mensagem, QStringLiteral("tpAmb")).toInt() != o_.tpAmb)
        return recusa(252, QStringLiteral("Rejeição: Ambiente informado diverge do Ambiente de recebimento"));
    const QString chave = campo(p.mensagem, QStringLiteral("chNFe"));
    p.chave = chave;
    // A key of the other fiscal model has no place here (other keys are no note of either).
    const int modeloChave = chave.mid(20, 2).toInt();
    // A model-55 key at the NFC-e address gets 450. A key of any other model passes on and gets
    // 217 unless it is registered.
    if ((modeloChave == 55 || modeloChave == 65) && modeloChave != p.modelo) return recusa(450, modeloMotivo(p.modelo));
    // The batch is reported as 128 even when the event itself ends in 217, 573 or 222. The event's
    // result is inside retEvento.
    QString nProtEvento;
    if (!notas_.contains(chave)) {
        p.cStat = 217;
        p.xMotivo = QStringLiteral("Rejeição: NF-e não consta na base de dados da SEFAZ");
    } else if (notas_[chave].cancelada) {
        p.cStat = 573;
        p.xMotivo = QStringLiteral("Rejeição: Duplicidade de evento");
    } else if (campo(p.mensagem, QStringLiteral("nProt")) != notas_[chave].nProt) {
        p.cStat = 222;
        p.xMotivo = QStringLiteral("Rejeição: Protocolo de Autorização de Uso difere do cadastrado");
    } else {
        Nota& n = notas_[chave];
        n.cancelada = true;
        n.protCancelamento = nProtEvento = protocoloNovo();
        p.cStat = 135;
        p.xMotivo = QStringLiteral("Evento registrado e vinculado a NF-e");
    }
    QString ret = QStringLiteral("<retEvento versao=\"1.00\"><infEvento><tpAmb>%1</tpAmb><verAplic>%2</verAplic><cOrgao>%3</cOrgao>"
                                 "<cStat>%4</cStat><xMotivo>%5</xMotivo><chNFe>%6</chNFe><tpEvento>110111</tpEvento><xEvento>Cancelamento registrado</xEvento>"
                                 "<nSeqEvento>%7</nSeqEvento><dhRegEvento>%8</dhRegEvento>")
                      .arg(o_.tpAmb).arg(QLatin1String(kVerAplic)).arg(o_.cUF).arg(p.cStat)
                      .arg(p.xMotivo.toHtmlEscaped(), chave, campo(p.mensagem, QStringLiteral("nSeqEvento")), agora());
    if (!nProtEvento.isEmpty()) ret += QStringLiteral("<nProt>%1</nProt>").arg(nProtEvento);
    ret += QStringLiteral("</infEvento></retEvento>");
    if (!nProtEvento.isEmpty()) {
        // Kept as registered: the signed event and this result.
        const int i = p.mensagem.indexOf("<evento"), f = p.mensagem.indexOf("</evento>");
        if (i >= 0 && f > i)
            notas_[chave].procEvento = "<procEventoNFe versao=\"1.00\">" + p.mensagem.mid(i, f + 9 - i) + ret.toUtf8() + "</procEventoNFe>";
    }
    return lote(128, QStringLiteral("Lote de Evento Processado"), ret);
}

QByteArray SefazFalsa::status(Pedido& p)
{
    // Only the schema is checked. Any valid request gets 107.
    if (!nfe::XmlValidar(p.mensagem, esquema("consStatServ_v4.00.xsd"))) {
        p.cStat = 215;
        p.xMotivo = QStringLiteral("Rejeição: Falha no schema XML");
    } else {
        p.cStat = 107;
        p.xMotivo = QStringLiteral("Serviço em Operação");
    }
    return QStringLiteral("<retConsStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>%1</tpAmb><verAplic>%2</verAplic>"
                          "<cStat>%3</cStat><xMotivo>%4</xMotivo><cUF>%5</cUF><dhRecbto>%6</dhRecbto><tMed>1</tMed></retConsStatServ>")
        .arg(o_.tpAmb).arg(QLatin1String(kVerAplic)).arg(p.cStat).arg(p.xMotivo.toHtmlEscaped()).arg(o_.cUF).arg(agora())
        .toUtf8();
}

QByteArray SefazFalsa::inutilizar(Pedido& p)
{
    // These values are read before deciding, so a successful reply can echo them.
    const QString cnpj = campo(p.mensagem, QStringLiteral("CNPJ")), mod = campo(p.mensagem, QStringLiteral("mod"));
    const QString serie = campo(p.mensagem, QStringLiteral("serie"));
    const qint64 ini = campo(p.mensagem, QStringLiteral("nNFIni")).toLongLong(), fin = campo(p.mensagem, QStringLiteral("nNFFin")).toLongLong();
    QString nProt;
    auto decidir = [&]() {
        if (!nfe::XmlValidar(p.mensagem, esquema("inutNFe_v4.00.xsd"))) return std::pair{215, QStringLiteral("Rejeição: Falha no schema XML")};
        const nfe::VerificacaoAssinatura v = nfe::XmlVerificarAssinatura(p.mensagem);
        if (!v.valida) return std::pair{297, QStringLiteral("Rejeição: Assinatura difere do calculado")};
        QString motivo;
        if (const int c = certificadoAssinaturaConferir(v.certificadoDer, cnpj, &motivo)) return std::pair{c, motivo};
        if (campo(p.mensagem, QStringLiteral("tpAmb")).toInt() != o_.tpAmb)
            return std::pair{252, QStringLiteral("Rejeição: Ambiente informado diverge do Ambiente de recebimento")};
        if (mod.toInt() != p.modelo) return std::pair{450, modeloMotivo(p.modelo)};
        // For example, CNPJ 12345678000195, model 65, serie 1 and range 5 to 7 give
        // 12345678000195|65|1|5|7. Only an identical range counts as repeated.
        const QString faixa = QStringLiteral("%1|%2|%3|%4|%5").arg(cnpj, mod, serie).arg(ini).arg(fin);
        if (faixas_.contains(faixa))
            return std::pair{563, QStringLiteral("Rejeição: Já existe pedido de Inutilização com a mesma faixa de inutilização")};
        // The range is inclusive. If fin is below ini, no number is checked or voided, yet the
        // answer is still 102.
        for (qint64 n = ini; n <= fin; ++n)
            if (porNumero_.contains(QStringLiteral("%1|%2|%3|%4").arg(cnpj, mod, serie).arg(n)))
                return std::pair{241, QStringLiteral("Rejeição: Um número da faixa já foi utilizado")};
        faixas_.insert(faixa);
        // Each voided number uses the porNumero_ key shape, so autorizar's numero and consultar's
        // key-derived string find it.
        for (qint64 n = ini; n <= fin; ++n) inutilizados_.insert(QStringLiteral("%1|%2|%3|%4").arg(cnpj, mod, serie).arg(n));
        nProt = protocoloNovo();
        return std::pair{102, QStringLiteral("Inutilização de número homologado")};
    };
    const auto [cStat, xMotivo] = decidir();
    p.cStat = cStat;
    p.xMotivo = xMotivo;
    QString corpo = QStringLiteral("<tpAmb>%1</tpAmb><verAplic>%2</verAplic><cStat>%3</cStat><xMotivo>%4</xMotivo><cUF>%5</cUF>")
                        .arg(o_.tpAmb).arg(QLatin1String(kVerAplic)).arg(cStat).arg(xMotivo.toHtmlEscaped()).arg(o_.cUF);
    // The range is echoed only on success, and the protocol below is set only then.
    if (cStat == 102)
        corpo += QStringLiteral("<ano>%1</ano><CNPJ>%2</CNPJ><mod>%3</mod><serie>%4</serie><nNFIni>%5</nNFIni><nNFFin>%6</nNFFin>")
                     .arg(campo(p.mensagem, QStringLiteral("ano")), cnpj, mod, serie).arg(ini).arg(fin);
    corpo += QStringLiteral("<dhRecbto>%1</dhRecbto>").arg(agora());
    if (!nProt.isEmpty()) corpo += QStringLiteral("<nProt>%1</nProt>").arg(nProt);
    return QStringLiteral("<retInutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infInut>%1</infInut></retInutNFe>").arg(corpo).toUtf8();
}

void SefazFalsa::registrarCancelada(const QString& chave)
{
    // Seeds an authorised note with a new protocol, marks it cancelled under another, and stores a
    // procEventoNFe pairing the built event with a 135 result. consultar returns that
    // procEventoNFe for the key.
    registrarAutorizada(chave);
    Nota& n = notas_[chave];
    n.cancelada = true;
    n.protCancelamento = protocoloNovo();
    // The event as registered (by another emitter: the stand-in holds no
    // signature of it), with its result, as the consultation returns it.
    const QString evento =
        QStringLiteral("<evento versao=\"1.00\"><infEvento Id=\"ID110111%101\"><cOrgao>%2</cOrgao><tpAmb>%3</tpAmb><CNPJ>%4</CNPJ>"
                       "<chNFe>%1</chNFe><dhEvento>%5</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento>"
                       "<detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento><nProt>%6</nProt>"
                       "<xJust>Cancelamento registrado por outro emissor</xJust></detEvento></infEvento></evento>")
            .arg(chave).arg(o_.cUF).arg(o_.tpAmb).arg(chave.mid(6, 14), agora(), n.nProt);
    const QString ret =
        QStringLiteral("<retEvento versao=\"1.00\"><infEvento><tpAmb>%1</tpAmb><verAplic>%2</verAplic><cOrgao>%3</cOrgao><cStat>135</cStat>"
                       "<xMotivo>Evento registrado e vinculado a NF-e</xMotivo><chNFe>%4</chNFe><tpEvento>110111</tpEvento>"
                       "<xEvento>Cancelamento registrado</xEvento><nSeqEvento>1</nSeqEvento><dhRegEvento>%5</dhRegEvento><nProt>%6</nProt>"
                       "</infEvento></retEvento>")
            .arg(o_.tpAmb).arg(QLatin1String(kVerAplic)).arg(o_.cUF).arg(chave, agora(), n.protCancelamento);
    n.procEvento = ("<procEventoNFe versao=\"1.00\">" + evento + ret + "</procEventoNFe>").toUtf8();
}

// The CT-e note is stored under the given protocol but not in porNumero_, so no number check sees
// it.
void SefazFalsa::registrarCTe(const QString& chave, const QString& nProt)
{
    Nota n;
    n.chave = chave;
    n.nProt = nProt;
    n.autorizacao = QDateTime::currentDateTime();
    notas_.insert(chave, n);
}

QByteArray SefazFalsa::eventoCTe(Pedido& p)
{
    // The key is recorded before any check, so rejected requests keep it in pedidos_ as well.
    const QString chave = campo(p.mensagem, QStringLiteral("chCTe"));
    p.chave = chave;
    QString nProtEvento;
    auto decidir = [&]() -> std::pair<int, QString> {
        // The whole event and its detEvento must both pass their CT-e schemas, and only type
        // 110111 is accepted.
        if (campo(p.mensagem, QStringLiteral("tpEvento")) != QLatin1String("110111") || !nfe::XmlValidar(p.mensagem, esquemaCTe("eventoCTe_v4.00.xsd"))
            || !nfe::XmlValidar(nfe::XmlPrimeiroFilho(p.mensagem, QStringLiteral("detEvento")), esquemaCTe("evCancCTe_v4.00.xsd")))
            return {215, QStringLiteral("Rejeição: Falha no schema XML")};
        const nfe::VerificacaoAssinatura v = nfe::XmlVerificarAssinatura(p.mensagem);
        if (!v.valida) return {297, QStringLiteral("Rejeição: Assinatura difere do calculado")};
        QString motivo;
        if (const int c = certificadoAssinaturaConferir(v.certificadoDer, campo(p.mensagem, QStringLiteral("CNPJ")), &motivo)) return {c, motivo};
        if (campo(p.mensagem, QStringLiteral("tpAmb")).toInt() != o_.tpAmb)
            return {252, QStringLiteral("Rejeição: Ambiente informado diverge do Ambiente de recebimento")};
        if (!notas_.contains(chave)) return {217, QStringLiteral("Rejeição: CT-e não consta na base de dados da SEFAZ")};
        Nota& n = notas_[chave];
        // A second cancellation of the same CT-e gets 631.
        if (n.cancelada) return {631, QStringLiteral("Rejeição: Duplicidade de evento")};
        if (campo(p.mensagem, QStringLiteral("nProt")) != n.nProt)
            return {222, QStringLiteral("Rejeição: Protocolo de Autorização de Uso difere do cadastrado")};
        n.cancelada = true;
        n.protCancelamento = nProtEvento = protocoloNovo();
        return {135, QStringLiteral("Evento registrado e vinculado a CT-e")};
    };
    const auto [cStat, xMotivo] = decidir();
    p.cStat = cStat;
    p.xMotivo = xMotivo;
    // The answer is a bare retEventoCTe with no batch wrapper. The key, event details and protocol
    // are added only on 135.
    QString ret = QStringLiteral("<retEventoCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\"><infEvento><tpAmb>%1</tpAmb>"
                                 "<verAplic>%2</verAplic><cOrgao>%3</cOrgao><cStat>%4</cStat><xMotivo>%5</xMotivo>")
                      .arg(o_.tpAmb).arg(QLatin1String(kVerAplic)).arg(o_.cUF).arg(cStat).arg(xMotivo.toHtmlEscaped());
    if (cStat == 135)
        ret += QStringLiteral("<chCTe>%1</chCTe><tpEvento>110111</tpEvento><xEvento>Cancelamento</xEvento><nSeqEvento>%2</nSeqEvento>"
                              "<dhRegEvento>%3</dhRegEvento><nProt>%4</nProt>")
                   .arg(chave, campo(p.mensagem, QStringLiteral("nSeqEvento")), agora(), nProtEvento);
    ret += QStringLiteral("</infEvento></retEventoCTe>");
    return ret.toUtf8();
}
