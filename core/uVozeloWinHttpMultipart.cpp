#include "uVozeloWinHttpMultipart.h"

#include "UHttpEspera.h"
#include "platform/db/Pendencia.h"
#include "platform/ui/Ui.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLockFile>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSet>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

namespace {

const QByteArray kCrlf("\r\n");
const QByteArray kAgente("Balcao-Vozelo/1.0");
// Name resolution and connect 5 s, send 15 s, receive 20 s.
constexpr int kTempoInatividadeMs = 20000;
constexpr int kTempoTotalMs = 5000 + 5000 + 15000 + 20000;

void Utf8Escrever(QByteArray& corpo, const QString& texto) { corpo += texto.toUtf8(); }

// A header value cannot carry a quote or a line break: they go percent-encoded.
QString CabecalhoValor(QString s)
{
    s.replace(QLatin1Char('"'), QLatin1String("%22"));
    s.replace(QLatin1Char('\r'), QLatin1String("%0D"));
    s.replace(QLatin1Char('\n'), QLatin1String("%0A"));
    return s;
}

void CampoTextoEscrever(QByteArray& corpo, const QString& boundary, const QString& nome, const QString& valor)
{
    Utf8Escrever(corpo, QStringLiteral("--") + boundary);
    corpo += kCrlf;
    Utf8Escrever(corpo, QStringLiteral("Content-Disposition: form-data; name=\"%1\"").arg(nome));
    corpo += kCrlf;
    corpo += kCrlf;
    Utf8Escrever(corpo, valor);
    corpo += kCrlf;
}

bool CampoArquivoEscrever(QByteArray& corpo, const QString& boundary, const QString& nome, const QString& arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) return false;
    Utf8Escrever(corpo, QStringLiteral("--") + boundary);
    corpo += kCrlf;
    Utf8Escrever(corpo, QStringLiteral("Content-Disposition: form-data; name=\"%1\"; filename=\"%2\"")
                            .arg(nome, CabecalhoValor(QFileInfo(arquivo).fileName())));
    corpo += kCrlf;
    Utf8Escrever(corpo, QStringLiteral("Content-Type: ") + MimeTipoObter(arquivo));
    corpo += kCrlf;
    corpo += kCrlf;
    corpo.reserve(corpo.size() + f.size() + 64);
    char bloco[8192];
    for (qint64 n; (n = f.read(bloco, sizeof bloco)) > 0;) corpo.append(bloco, n);
    corpo += kCrlf;
    return true;
}

QString RespostaLer(QNetworkReply& r) { return QString::fromUtf8(r.readAll()); }

// The body, readable once. Qt sends a request again on its own when the
// connection closes before the first byte of the answer; the gateway may have
// taken the message already, so such a resend fails instead of reaching the
// customer twice (or four times) behind the operator's back.
class CorpoUmaVez : public QIODevice {
public:
    CorpoUmaVez(QByteArray dados, QObject* pai) : QIODevice(pai), dados_(std::move(dados)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override { return dados_.size() - pos_ + QIODevice::bytesAvailable(); }
    bool atEnd() const override { return pos_ >= dados_.size() && QIODevice::bytesAvailable() == 0; }

protected:
    qint64 readData(char* destino, qint64 maximo) override
    {
        if (pos_ >= dados_.size()) return -1;
        const qint64 n = std::min<qint64>(maximo, dados_.size() - pos_);
        std::memcpy(destino, dados_.constData() + pos_, size_t(n));
        pos_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray dados_;
    qint64 pos_ = 0;
};

} // namespace

namespace {

QMutex talvezMutex;
// This run's list: it still serves when the workstation's cannot be written.
QSet<QString>& talvezEnviados()
{
    static QSet<QString> s;
    return s;
}
// A digest of number and document: the kept list names no customer.
QString talvezChave(const QString& telefone, const QByteArray& documento)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(telefone.trimmed().toUtf8() + '|' + documento, QCryptographicHash::Sha256).toHex());
}

// The workstation's list, beside its journal, so that a restart still asks
// (no journal: this run's list only).
QString talvezArquivo()
{
    const QString diario = Db::DiarioArquivo();
    return diario.isEmpty() ? QString() : QFileInfo(diario).dir().filePath(QStringLiteral("VozeloTalvezEnviados.json"));
}

// Reads the workstation's list under its lock (every copy of the program on
// the workstation shares it) and rewrites it, owner-only and whole, when
// `alterar` changed it. False when it could not be read or written: a list
// that cannot be read is never written over.
bool talvezLista(const std::function<bool(QJsonArray&)>& alterar, QString* erro = nullptr)
{
    const QString arquivo = talvezArquivo();
    if (arquivo.isEmpty()) return true;
    QLockFile trava(arquivo + QStringLiteral(".lock"));
    if (!trava.tryLock(5000)) {
        if (erro) *erro = QString::fromUtf8("em uso por outra cópia do programa");
        return false;
    }
    QJsonArray lista;
    QFile f(arquivo);
    if (f.exists()) {
        if (!f.open(QIODevice::ReadOnly)) {
            if (erro) *erro = f.errorString();
            return false;
        }
        QJsonParseError e{};
        const QJsonDocument d = QJsonDocument::fromJson(f.readAll(), &e);
        if (e.error != QJsonParseError::NoError || !d.isArray()) {
            if (erro) *erro = QString::fromUtf8("arquivo danificado");
            return false;
        }
        lista = d.array();
    }
    if (!alterar(lista)) return true;
    QSaveFile g(arquivo);
    const bool ok = g.open(QIODevice::WriteOnly) && g.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
                    && g.write(QJsonDocument(lista).toJson(QJsonDocument::Compact)) >= 0 && g.commit();
    if (!ok && erro) *erro = g.errorString();
    return ok;
}

} // namespace

bool VozeloReenvioPermitido(const QString& telefone, const QByteArray& documento)
{
    const QString chave = talvezChave(telefone, documento);
    bool talvez = false;
    {
        QMutexLocker l(&talvezMutex);
        talvez = talvezEnviados().contains(chave);
    }
    if (!talvez) {
        bool naLista = false;
        const bool lida = talvezLista([&](QJsonArray& lista) {
            naLista = lista.contains(chave);
            return false;
        });
        // A list that cannot be read cannot say the document never went.
        talvez = naLista || !lida;
    }
    return !talvez || ui::Confirmar(VozeloReenviarPergunta);
}

void VozeloTalvezEnviadosLimpar()
{
    QMutexLocker l(&talvezMutex);
    talvezEnviados().clear();
}

UrlPartes UrlDecompor(const QString& url)
{
    UrlPartes p;
    QString s = url.trimmed();
    if (s.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        p.seguro = true;
        p.porta = 443;
        s.remove(0, 8);
    } else if (s.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)) {
        s.remove(0, 7);
    }
    const qsizetype q = s.indexOf(QLatin1Char('?'));
    if (q >= 0) s.truncate(q);
    const qsizetype barra = s.indexOf(QLatin1Char('/'));
    QString host = barra >= 0 ? s.left(barra) : s;
    p.caminho = barra >= 0 ? s.mid(barra) : QStringLiteral("/");
    const qsizetype doisPontos = host.indexOf(QLatin1Char(':'));
    if (doisPontos >= 0) {
        bool ok = false;
        const int porta = host.mid(doisPontos + 1).toInt(&ok);
        if (ok && porta > 0 && porta <= 65535) p.porta = porta;
        host.truncate(doisPontos);
    }
    p.host = host;
    if (!p.caminho.startsWith(QLatin1Char('/'))) p.caminho.prepend(QLatin1Char('/'));
    return p;
}

QString BoundaryGerar()
{
    static const char hex[] = "0123456789ABCDEF";
    QString b = QStringLiteral("----VozeloBoundary");
    for (int i = 0; i < 24; ++i) b += QLatin1Char(hex[QRandomGenerator::global()->bounded(16)]);
    return b;
}

QString MimeTipoObter(const QString& arquivo)
{
    const QString ext = QFileInfo(arquivo).suffix().toLower();
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) return QStringLiteral("image/jpeg");
    if (ext == QLatin1String("png")) return QStringLiteral("image/png");
    if (ext == QLatin1String("gif")) return QStringLiteral("image/gif");
    if (ext == QLatin1String("pdf")) return QStringLiteral("application/pdf");
    if (ext == QLatin1String("mp4")) return QStringLiteral("video/mp4");
    if (ext == QLatin1String("mp3")) return QStringLiteral("audio/mpeg");
    return QStringLiteral("application/octet-stream");
}

QByteArray MultipartCorpoMontar(const QString& boundary, const QString& telefone, const QString& mensagem,
                                bool semArquivo, const QString& arquivo)
{
    QByteArray corpo;
    CampoTextoEscrever(corpo, boundary, QStringLiteral("number"), telefone);
    if (!mensagem.isEmpty()) CampoTextoEscrever(corpo, boundary, QStringLiteral("body"), mensagem);
    CampoTextoEscrever(corpo, boundary, QStringLiteral("userId"), QString());
    CampoTextoEscrever(corpo, boundary, QStringLiteral("queueId"), QString());
    if (semArquivo) CampoTextoEscrever(corpo, boundary, QStringLiteral("medias"), QString());
    else if (!arquivo.isEmpty() && QFileInfo(arquivo).isFile())
        CampoArquivoEscrever(corpo, boundary, QStringLiteral("medias"), arquivo);
    CampoTextoEscrever(corpo, boundary, QStringLiteral("sendSignature"), QStringLiteral("false"));
    CampoTextoEscrever(corpo, boundary, QStringLiteral("closeTicket"), QStringLiteral("false"));
    Utf8Escrever(corpo, QStringLiteral("--") + boundary + QStringLiteral("--"));
    corpo += kCrlf;
    return corpo;
}

void MultipartEnviar(const QString& token, const QString& url, const QString& telefone, QString& resposta,
                     int& status, bool semArquivo, const QString& arquivo, const QString& mensagem)
{
    status = 0;
    resposta.clear();
    const UrlPartes partes = UrlDecompor(url);
    // The bearer token and the customer's documents never travel in the clear.
    if (!partes.seguro)
        throw VozeloErro(QStringLiteral("O endereço do Vozelo deve começar com https:// (campo vozelourl da empresa): ")
                         + url.trimmed());
    QUrl destino;
    destino.setScheme(QStringLiteral("https"));
    destino.setHost(partes.host);
    destino.setPort(partes.porta);
    destino.setPath(partes.caminho);
    if (partes.host.isEmpty() || !destino.isValid())
        throw VozeloErro(QStringLiteral("Falha ao criar requisição HTTP (Vozelo)"));

    const QString boundary = BoundaryGerar();
    const QByteArray corpo = MultipartCorpoMontar(boundary, telefone, mensagem, semArquivo, arquivo);

    QNetworkRequest req(destino);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    req.setTransferTimeout(kTempoInatividadeMs);
    req.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    req.setHeader(QNetworkRequest::ContentLengthHeader, corpo.size());
    req.setRawHeader("Content-Type", "multipart/form-data; boundary=" + boundary.toLatin1());
    req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    req.setRawHeader("Accept", "application/json");
    req.setRawHeader("User-Agent", kAgente);

    QNetworkAccessManager rede;
    rede.setProxy(QNetworkProxy::DefaultProxy);
    QNetworkReply* reply = rede.post(req, new CorpoUmaVez(corpo, &rede));
    const bool enviado = HttpRespostaAguardar(reply, kTempoTotalMs);

    const QVariant codigo = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (codigo.isValid() && codigo.toInt() > 0) {
        // An error status is the gateway's answer, not a failure of the transport.
        status = codigo.toInt();
        resposta = RespostaLer(*reply);
        reply->deleteLater();
        // A proxy's 502 or 504 says the gateway behind it did not answer in
        // time, not that it never got the request: the message may have gone.
        if (status == 502 || status == 504)
            throw VozeloErro(QStringLiteral("Falha ao receber resposta (Vozelo): o servidor intermediário respondeu %1\n").arg(status) +
                                 VozeloTalvezEnviadoTexto,
                             true);
        return;
    }
    const QNetworkReply::NetworkError e = reply->error();
    reply->deleteLater();
    switch (e) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        throw VozeloErro(QStringLiteral("Falha ao conectar no servidor Vozelo"));
    default:
        if (!enviado) throw VozeloErro(QStringLiteral("Falha ao enviar requisição (Vozelo)"));
        throw VozeloErro(QStringLiteral("Falha ao receber resposta (Vozelo)\n") + VozeloTalvezEnviadoTexto, true);
    }
}

void ArquivoWhatsAppEnviar(const QString& token, const QString& url, const QString& telefone, QString& resposta,
                           int& status, const QString& arquivo, const QString& mensagem)
{
    MultipartEnviar(token, url, telefone, resposta, status, false, arquivo, mensagem);
}

void VozeloDocumentoEnviar(const QString& token, const QString& url, const QString& telefone, const QByteArray& documento,
                           QString& resposta, int& status, const QString& arquivo, const QString& mensagem)
{
    const QString chave = talvezChave(telefone, documento);
    try {
        ArquivoWhatsAppEnviar(token, url, telefone, resposta, status, arquivo, mensagem);
    } catch (const VozeloErro& e) {
        if (!e.talvezEnviado()) throw;
        {
            QMutexLocker l(&talvezMutex);
            talvezEnviados().insert(chave);
        }
        QString erro;
        const bool guardado = talvezLista(
            [&](QJsonArray& lista) {
                if (lista.contains(chave)) return false;
                lista.append(chave);
                return true;
            },
            &erro);
        if (guardado) throw;
        throw VozeloErro(QString::fromUtf8(e.what())
                             + QString::fromUtf8("\nEste envio não pôde ser anotado nesta estação (%1: %2): depois de reiniciar o programa, "
                                                 "enviar de novo não será perguntado.")
                                   .arg(QDir::toNativeSeparators(talvezArquivo()), erro),
                         true);
    }
    if (VozeloSucesso(status)) {
        {
            QMutexLocker l(&talvezMutex);
            talvezEnviados().remove(chave);
        }
        // Left in a list that cannot be rewritten, it is asked about once more: the safe side.
        talvezLista([&](QJsonArray& lista) {
            const qsizetype antes = lista.size();
            for (qsizetype i = antes - 1; i >= 0; --i)
                if (lista.at(i) == QJsonValue(chave)) lista.removeAt(i);
            return lista.size() != antes;
        });
    }
}
