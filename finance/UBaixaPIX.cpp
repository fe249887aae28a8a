/*
 * Makes a PIX charge for a settlement batch through an HTTPS gateway, records it together with its
 * payment row, then waits for the payment. GerarPix is the core path. It builds the charge JSON
 * and reuses a kept charge for the same batch and request if there is one. Otherwise it leaves a
 * 'pix.pedido' trace before posting, and replaces it with a kept 'pix.cobranca' once the answer
 * arrives. It then writes CAIXA_PIX and RECEB_TIT_PAGAMENTO in one transaction through Db::Gravar.
 * The dialog's state lives in the global BaixaPIX, which FormShow reads. A timer polls
 * PixWebhookBaixar every five seconds, and linkEnviar sends the payment card over WhatsApp.
 */
#include "UBaixaPIX.h"

#include "core/UHttpEspera.h"
#include "core/uVozeloWinHttpMultipart.h"
#include "finance/uPixReceiptFintech.h"
#include "finance/PassosDevidos.h"

#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UErroSql.h"
#include "core/UFunctions.h"
#include "core/Telefone.h"
#include "core/UFunctionsPreco.h"
#include "finance/UBaixaSelect.h"
#include "platform/db/DbError.h"
#include "platform/db/Conferencia.h"
#include "platform/db/Pendencia.h"
#include "platform/db/SqlQuery.h"
#include "platform/ini/IniFile.h"
#include "platform/money/Arredondar.h"
#include "platform/paths/Paths.h"
#include "platform/report/QRCode.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSslConfiguration>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <vector>

// The dialog's inputs and outputs, shared with the settlement that opens it. It outlives each
// dialog, so FormShow can resume an open charge from PixTxId.
BaixaPIXVariaveis BaixaPIX;
// Set by logoAtualizar and read by linkEnviar.
QString PixLogo;
// Filled from the program's INI by gatewayLer, once per process. Fields already set in code are
// kept.
PixGatewayConfig PixGateway;
TFBaixaPIX* FBaixaPIX = nullptr;

namespace {
// Upper bound, in milliseconds, on the wait for the gateway's answer.
constexpr int kTempoRespostaMs = 60000;

// A charge the gateway made whose rows the shop does not hold yet (their
// write was refused, dropped or is still unknown): the next charge of the
// same batch asking the same (debtor, amount, key), while it has not expired,
// is this one. The gateway's reply is kept whole. Kept on the workstation
// too (PassosDevidos), since the customer may pay it while the program is
// stopped: after a restart it is not asked of the bank a second time.
struct CobrancaGuardada {
    // pedido is the whole request JSON, so a changed amount, debtor, expiry or key never matches
    // an old charge. retorno is the reply, replayed as if it had just arrived.
    qint64 empresa = 0, baixa = 0;
    QString pedido, txid, retorno;
    QDateTime expira;
};
const QString kPassoCobranca = QStringLiteral("pix.cobranca");
std::vector<CobrancaGuardada>& CobrancasGuardadas()
{
    // Process-wide list, which a lookup tries before the workstation store.
    static std::vector<CobrancaGuardada> c;
    return c;
}
void CobrancaGuardadaEsquecer(const QString& txid)
{
    auto& c = CobrancasGuardadas();
    // Drops the charge from memory and from the workstation, so the same txid is never matched
    // again.
    c.erase(std::remove_if(c.begin(), c.end(), [&](const CobrancaGuardada& g) { return g.txid == txid; }), c.end());
    PassosDevidos::Remover(kPassoCobranca, txid);
}
// False (told) when the workstation could not keep it: it lives in memory only.
bool CobrancaGuardar(CobrancaGuardada g)
{
    // Forgets any earlier copy first, so one txid has a single entry.
    CobrancaGuardadaEsquecer(g.txid);
    const bool guardada =
        PassosDevidos::Guardar({kPassoCobranca, g.txid,
                                {{QStringLiteral("EMPRESA"), g.empresa}, {QStringLiteral("BAIXA"), g.baixa}, {QStringLiteral("PEDIDO"), g.pedido},
                                 {QStringLiteral("RETORNO"), g.retorno}, {QStringLiteral("EXPIRA"), g.expira.toString(Qt::ISODate)}}});
    // Kept in memory even when the workstation refused it, so this process still does not ask for
    // a second charge.
    CobrancasGuardadas().push_back(std::move(g));
    return guardada;
}

// A charge asked of the bank whose answer this workstation has not kept: kept
// before the bank is asked, so that a program stopped while the bank answers
// leaves a trace, told at the batch's next charge (the bank may have made it,
// and the customer may pay it). Not kept, the bank is not asked.
const QString kPassoPedido = QStringLiteral("pix.pedido");
// The trace is keyed by company and batch only, not by amount, so a batch has at most one request
// trace.
QString PedidoRegistro(qint64 empresa, qint64 baixa) { return Db::Registro(kPassoPedido, {empresa, baixa}); }
std::optional<CobrancaGuardada> CobrancaGuardadaLer(qint64 empresa, qint64 baixa, const QString& pedido)
{
    auto& c = CobrancasGuardadas();
    const QDateTime agora = QDateTime::currentDateTimeUtc();
    // Expired charges are dropped first, so any match is still valid now.
    c.erase(std::remove_if(c.begin(), c.end(), [&](const CobrancaGuardada& g) { return g.expira <= agora; }), c.end());
    for (const CobrancaGuardada& g : c)
        if (g.empresa == empresa && g.baixa == baixa && g.pedido == pedido) return g;
    // One a process before this one kept.
    for (const PassosDevidos::Passo& p : PassosDevidos::Listar(kPassoCobranca)) {
        const QVariantMap& d = p.dados;
        CobrancaGuardada g{d.value(QStringLiteral("EMPRESA")).toLongLong(), d.value(QStringLiteral("BAIXA")).toLongLong(),
                           d.value(QStringLiteral("PEDIDO")).toString(), p.registro, d.value(QStringLiteral("RETORNO")).toString(),
                           QDateTime::fromString(d.value(QStringLiteral("EXPIRA")).toString(), Qt::ISODate)};
        // An entry whose expiry is missing or unreadable counts as expired and is removed from the
        // workstation.
        if (!g.expira.isValid() || g.expira <= agora) {
            PassosDevidos::Remover(kPassoCobranca, p.registro);
            continue;
        }
        if (g.empresa == empresa && g.baixa == baixa && g.pedido == pedido) {
            // A match found on the workstation is cached in memory for the next lookup.
            c.push_back(g);
            return g;
        }
    }
    return std::nullopt;
}

} // namespace

// Clears only the in-memory list. Entries on the workstation remain, and CobrancaGuardadaLer finds
// them again.
void PixCobrancasGuardadasLimpar() { CobrancasGuardadas().clear(); }

namespace {

// The charge's payment row in the batch: the bank's id of the charge names it,
// and the charge's own row (CAIXA_PIX, same transaction) numbers it, so its
// number is the charge's code. Its status is left out: it is written 'N' and
// the bank's confirmation changes it, so a read-back after the payment still
// finds the row.
Db::Linha PixLinha(qint64 baixa, qint64 empresa, const QString& txid, const Money& valor, qint64 forma)
{
    // Batch, company and txid name the row. The value, compared to 2 decimals, and the payment
    // form are what must also match.
    return Db::Linha{QStringLiteral("RECEB_TIT_PAGAMENTO"),
                     {{QStringLiteral("RECEBTIT"), baixa}, {QStringLiteral("EMPCODIGO"), empresa}, {QStringLiteral("pix_txid"), txid}},
                     {{QStringLiteral("VALPAR"), QVariant::fromValue(valor)}, {QStringLiteral("FROPAG"), forma}},
                     {{QStringLiteral("VALPAR"), 2}},
                     QStringLiteral("pix_idcaixa")};
}

void gatewayLer()
{
    // Runs once per process, so later edits to the INI are not seen.
    if (PixGateway.lido) return;
    IniFile ini(Paths::iniPrograma());
    // Host and page are read from the INI only when they are empty. The port is taken only when
    // the INI gives a positive number; otherwise PixGateway's own value stays.
    if (PixGateway.host.isEmpty())
        PixGateway.host = ini.readString(QStringLiteral("PIX"), QStringLiteral("Servidor")).trimmed();
    const int porta = ini.readString(QStringLiteral("PIX"), QStringLiteral("Porta")).trimmed().toInt();
    if (porta > 0) PixGateway.porta = porta;
    if (PixGateway.paginaBase.isEmpty())
        PixGateway.paginaBase = ini.readString(QStringLiteral("PIX"), QStringLiteral("PaginaPagamento")).trimmed();
    PixGateway.lido = true;
}

QString numero(const QString& texto)
{
    // Passes through CodigoNumero, so the SQL receives a formatted number rather than the raw
    // text.
    return QString::number(CodigoNumero(texto));
}
}

// Built by hand as text, with CRLF lines and fixed indentation. The exact text matters, because
// GerarPix compares it whole with a kept charge's request.
QString PixCobrancaJson(int expiracao, const QString& documento, const QString& nome, const Money& valor,
                        const QString& chave)
{
    const QString nl = QStringLiteral("\r\n");
    const QString digitos = NumerosExtrair(documento);
    QString j = QStringLiteral("{") + nl + QStringLiteral("  \"params_pix\": {") + nl;
    j += QStringLiteral("    \"calendario\": {") + nl;
    j += QStringLiteral("      \"expiracao\": ") + QString::number(expiracao) + nl;
    j += QStringLiteral("    },") + nl;
    // The debtor block is left out when the document has no digits.
    if (!digitos.isEmpty()) {
        j += QStringLiteral("    \"devedor\": {") + nl;
        // Fourteen digits are sent as a CNPJ and any other count as a CPF, so 12345678000199 goes
        // as a CNPJ and 12345678909 as a CPF.
        j += (digitos.size() == 14 ? QStringLiteral("      \"cnpj\": ") : QStringLiteral("      \"cpf\": "))
             + JsonEscapar(digitos) + QLatin1Char(',') + nl;
        j += QStringLiteral("      \"nome\": ") + JsonEscapar(nome.trimmed()) + nl;
        j += QStringLiteral("    },") + nl;
    }
    j += QStringLiteral("    \"valor\": {") + nl;
    // The amount goes as a JSON string with two decimals.
    j += QStringLiteral("      \"original\": \"") + valor.toFixed(2) + QStringLiteral("\",") + nl;
    j += QStringLiteral("      \"modalidadeAlteracao\": 0") + nl;
    j += QStringLiteral("    },") + nl;
    j += QStringLiteral("    \"chave\": ") + JsonEscapar(chave) + nl;
    j += QStringLiteral("  }") + nl + QStringLiteral("}");
    return j;
}

QString PixCobrancaEnviar(const QString& idCompany, const QString& json)
{
    gatewayLer();
    QUrl destino;
    destino.setScheme(QStringLiteral("https"));
    destino.setHost(PixGateway.host);
    destino.setPort(PixGateway.porta);
    destino.setPath(QStringLiteral("/bb/pix"));
    // An empty host can still give a URL, so it is checked on its own. Both cases are reported as
    // a connection failure.
    if (PixGateway.host.isEmpty() || !destino.isValid())
        throw PixErro(QStringLiteral("Falha ao conectar com o servidor"));
    QNetworkRequest req(destino);
    // Redirects are not followed, so a 3xx status counts as an answer and its body is returned.
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    req.setRawHeader("Content-Type", "application/json");
    req.setRawHeader("company", idCompany.toUtf8());
    req.setRawHeader("User-Agent", "Balcao PIX");
    // The extra CAs are added to the default list instead of replacing it.
    if (!PixGateway.caExtra.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        QList<QSslCertificate> cas = ssl.caCertificates();
        cas += PixGateway.caExtra;
        ssl.setCaCertificates(cas);
        req.setSslConfiguration(ssl);
    }
    QNetworkAccessManager rede;
    // Uses the application-wide proxy setting.
    rede.setProxy(QNetworkProxy::DefaultProxy);
    QNetworkReply* reply = rede.post(req, json.toUtf8());
    // The wait's result is kept to choose between the send and receive messages below.
    const bool enviado = HttpRespostaAguardar(reply, kTempoRespostaMs);
    const QVariant codigo = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError e = reply->error();
    const QByteArray corpo = reply->readAll();
    reply->deleteLater();
    // The gateway's answer is judged by its content, whatever its status.
    if (codigo.isValid() && codigo.toInt() > 0) return QString::fromUtf8(corpo);
    // With no HTTP status at all, these connection-level errors mean the server was never reached.
    // Any other error is blamed on sending or on receiving, depending on the wait's result.
    switch (e) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        throw PixErro(QStringLiteral("Falha ao conectar com o servidor"));
    default:
        if (!enviado) throw PixErro(QStringLiteral("Falha ao enviar requisição"));
        throw PixErro(QStringLiteral("Falha ao receber resposta"));
    }
}

PixResposta PixRespostaLer(const QString& texto)
{
    QJsonParseError erro{};
    const QJsonDocument d = QJsonDocument::fromJson(texto.toUtf8(), &erro);
    // A body that is not a JSON object throws with the raw text, so the operator sees exactly what
    // came back.
    if (erro.error != QJsonParseError::NoError || !d.isObject())
        throw PixErro(QString::fromUtf8("Resposta JSON inválida: ") + texto);
    const QJsonObject o = d.object();
    // Numbers become text with 17 significant digits, so a numeric id keeps its digits. Objects,
    // arrays, null and missing keys become empty.
    auto texto_ = [](const QJsonValue& v) {
        if (v.isString()) return v.toString();
        if (v.isDouble()) return QString::number(v.toDouble(), 'g', 17);
        return QString();
    };
    PixResposta r;
    r.txid = texto_(o.value(QStringLiteral("txid")));
    r.status = texto_(o.value(QStringLiteral("status")));
    r.pixCopiaECola = texto_(o.value(QStringLiteral("pixCopiaECola")));
    r.message = texto_(o.value(QStringLiteral("message")));
    // A missing calendario gives an empty object, so criacao comes back empty instead of raising
    // an error.
    r.criacao = texto_(o.value(QStringLiteral("calendario")).toObject().value(QStringLiteral("criacao")));
    return r;
}

QString PixCriacaoData(const QString& criacao)
{
    // Cuts an ISO time to its first 19 characters and swaps the T for a space. That drops
    // fractions and zone and gives the form that style 120 reads in GerarPix.
    QString t = criacao.left(19);
    t.replace(QLatin1Char('T'), QLatin1Char(' '));
    const QDateTime d = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Anything that does not parse gives an empty string, which GerarPix treats as an invalid
    // reply.
    return d.isValid() ? t : QString();
}

QString PixLinkPagamento(const QString& idCompany, const QString& banco, const QString& txId)
{
    gatewayLer();
    QString base = PixGateway.paginaBase;
    // A slash is added only when the base lacks one. An empty base gives a relative 'pix/...'
    // path.
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    return base + QStringLiteral("pix/") + idCompany + QLatin1Char('/') + banco + QLatin1Char('/') + txId;
}

QImage QRCodeExibirImagem(const QString& texto) { return QRCodeQuadroGerar(texto, 400); }

QString PixLogoArquivo(const QString& logo)
{
    const QString l = logo.trimmed();
    if (l.isEmpty()) return {};
    // A backslash or a drive letter marks a Windows path, which Paths::caminhoWindows converts.
    // Anything else is used as given.
    const bool windows = l.contains(QLatin1Char('\\')) || (l.size() >= 2 && l[1] == QLatin1Char(':'));
    return windows ? Paths::caminhoWindows(l) : l;
}

// --- the dialog ---------------------------------------------------------------

TFBaixaPIX::TFBaixaPIX(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FBaixaPIX"));
    setWindowTitle(QStringLiteral("Baixa com PIX"));
    // Without the company's settings no charge can be made; the form stays
    // open with its log, and F10 goes through the same guard as "Gerar".
    ui::Abertura::instalar(this, [this] { FormShow(); }, {QStringLiteral("BBGerar")});
    // Reset each time the dialog is built. Every later step that records or finds a charge or a
    // payment sets it again for the settlement to read.
    BaixaPIX.PixAlterado = false;

    auto* lay = new QVBoxLayout(this);
    auto* campos = new QGridLayout;
    campos->addWidget(new QLabel(QStringLiteral("Valor do PIX"), this), 0, 0);
    EValor = new QLineEdit(this);
    EValor->setObjectName(QStringLiteral("EValor"));
    campos->addWidget(EValor, 0, 1);
    campos->addWidget(new QLabel(QStringLiteral("Celular para envio"), this), 1, 0);
    CBCelular = new QComboBox(this);
    CBCelular->setObjectName(QStringLiteral("CBCelular"));
    CBCelular->setEditable(true);
    campos->addWidget(CBCelular, 1, 1);
    lay->addLayout(campos);

    auto* idLinha = new QHBoxLayout;
    LId = new QLabel(this);
    LId->setObjectName(QStringLiteral("LId"));
    BBCopiarId = new QPushButton(QStringLiteral("⧉"), this);
    BBCopiarId->setObjectName(QStringLiteral("BBCopiarId"));
    BBCopiarId->setFlat(true);
    idLinha->addWidget(LId, 1);
    idLinha->addWidget(BBCopiarId);
    lay->addLayout(idLinha);

    IQRCode = new QLabel(this);
    IQRCode->setObjectName(QStringLiteral("IQRCode"));
    // The size matches the 400 that QRCodeExibirImagem asks for, so the code is shown unscaled.
    IQRCode->setFixedSize(400, 400);
    IQRCode->setAlignment(Qt::AlignCenter);
    lay->addWidget(IQRCode, 0, Qt::AlignHCenter);
    ICheck = new QLabel(QStringLiteral("✔"), this);
    ICheck->setObjectName(QStringLiteral("ICheck"));
    ICheck->setStyleSheet(QStringLiteral("font-size: 96px; color: rgb(107,178,24);"));
    ICheck->setAlignment(Qt::AlignCenter);
    lay->addWidget(ICheck);
    LRecebido = new QLabel(QStringLiteral("PIX Recebido"), this);
    LRecebido->setObjectName(QStringLiteral("LRecebido"));
    LRecebido->setAlignment(Qt::AlignCenter);
    lay->addWidget(LRecebido);

    auto* botoes = new QHBoxLayout;
    // autoDefault is off, so Enter in the fields reaches the event filter instead of pressing a
    // button.
    auto botao = [&](QPushButton*& b, const char* nome, const QString& texto) {
        b = new QPushButton(texto, this);
        b->setObjectName(QLatin1String(nome));
        b->setAutoDefault(false);
        botoes->addWidget(b);
    };
    botao(BBGerar, "BBGerar", QStringLiteral("Gerar PIX (F10)"));
    botao(BBCopiaCola, "BBCopiaCola", QStringLiteral("PIX Copia e Cola"));
    botao(BBEnviarLink, "BBEnviarLink", QStringLiteral("Enviar Link"));
    botao(BBCopiarLink, "BBCopiarLink", QStringLiteral("Copiar o Link do Pagto"));
    botao(BBSair, "BBSair", QStringLiteral("Sair (F4)"));
    lay->addLayout(botoes);

    MLog = new QPlainTextEdit(this);
    MLog->setObjectName(QStringLiteral("MLog"));
    MLog->setReadOnly(true);
    MLog->hide();
    lay->addWidget(MLog);

    TimerPix = new QTimer(this);
    TimerPix->setObjectName(QStringLiteral("TimerPix"));
    // Polls every five seconds while waiting. TimerFechar closes the dialog five seconds after the
    // payment is seen.
    TimerPix->setInterval(5000);
    TimerFechar = new QTimer(this);
    TimerFechar->setObjectName(QStringLiteral("TimerFechar"));
    TimerFechar->setInterval(5000);
    TimerFechar->setSingleShot(true);

    // Handlers that can abort or throw run through ui::guardado.
    connect(TimerPix, &QTimer::timeout, this, ui::guardado([this] { PixPagamentoVerificar(); }));
    connect(TimerFechar, &QTimer::timeout, this, [this] { close(); });
    connect(BBGerar, &QPushButton::clicked, this, ui::guardado([this] { GerarPix(); }));
    connect(BBSair, &QPushButton::clicked, this, [this] { close(); });
    connect(BBEnviarLink, &QPushButton::clicked, this, ui::guardado([this] { PixLinkEnviar(); }));
    connect(BBCopiaCola, &QPushButton::clicked, this,
            [] { QApplication::clipboard()->setText(BaixaPIX.PixCopiaECola); });
    connect(BBCopiarLink, &QPushButton::clicked, this, [] {
        QApplication::clipboard()->setText(PixLinkPagamento(BaixaPIX.PixIdCompany, BaixaPIX.PixBanco, BaixaPIX.PixTxId));
    });
    connect(BBCopiarId, &QPushButton::clicked, this, [] { QApplication::clipboard()->setText(BaixaPIX.PixTxId); });

    auto atalho = [this](const QKeySequence& k, std::function<void()> f) {
        auto* s = new QShortcut(k, this);
        s->setContext(Qt::WindowShortcut);
        // Window context, so the keys work from any child, the value field included.
        connect(s, &QShortcut::activated, this, ui::guardado(std::move(f)));
    };
    atalho(QKeySequence(Qt::Key_F10), [this] { GerarPix(); });
    atalho(QKeySequence(Qt::Key_F4), [this] { close(); });
    atalho(QKeySequence(Qt::Key_F5), [this] { PixPagamentoVerificar(); });
    // The log starts hidden: Ctrl+Alt+T shows it and Ctrl+Alt+F hides it again.
    atalho(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T), [this] { MLog->show(); });
    atalho(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F), [this] { MLog->hide(); });

    EValor->installEventFilter(this);
    CBCelular->installEventFilter(this);
    // The dialog filters its own keys as well, so any key press refreshes the logo.
    installEventFilter(this);
}

TFBaixaPIX::~TFBaixaPIX()
{
    // Filters and timers are cleared before the child widgets go, so no event or timeout reaches a
    // dialog being destroyed.
    EValor->removeEventFilter(this);
    CBCelular->removeEventFilter(this);
    removeEventFilter(this);
    TimerPix->stop();
    TimerFechar->stop();
}

bool TFBaixaPIX::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        // Each key press re-reads the company logo inside ui::Protegido, and then the key is
        // handled as usual.
        ui::Protegido([this] { logoAtualizar(); });
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Enter on the value moves to the phone, and Enter on the phone generates the charge.
            // Both are consumed, so the dialog never takes them as accept.
            if (o == EValor) {
                CBCelular->setFocus();
                return true;
            }
            if (o == CBCelular) {
                ui::Protegido([this] { GerarPix(); });
                return true;
            }
        }
    }
    return QDialog::eventFilter(o, e);
}

void TFBaixaPIX::logoAtualizar()
{
    const QString padrao = QDir(Paths::pastaPrograma()).filePath(QStringLiteral("LogoMarca.JPG"));
    // Falls back to LogoMarca.JPG in the program folder when the company's logo_marcar is null.
    SqlQuery& q = DM1->Abrir(QStringList{QStringLiteral("declare @EMP INT =") + numero(BaixaPIX.PixEmpresa),
                                         QStringLiteral("select"),
                                         QStringLiteral("isnull((SELECT logo_marcar from EMPRESA where EMPCODIGO=@EMP),")
                                             + SqlTexto(padrao) + QStringLiteral(") IMAGEM")});
    // An empty result leaves PixLogo as it was.
    if (!q.isEmpty()) PixLogo = q.field(QStringLiteral("IMAGEM")).asString();
    q.close();
}

void TFBaixaPIX::logar(const QString& titulo, const QString& texto)
{
    MLog->appendPlainText(QStringLiteral("-----------------") + titulo + QLatin1Char(' ')
                          + QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                          + QStringLiteral("--------------------"));
    MLog->appendPlainText(texto);
}

void TFBaixaPIX::FormShow()
{
    BaixaPIXVariaveis& v = BaixaPIX;
    // Everything is reset before reading. preparado_ stays false and BBGerar disabled until the
    // company settings query has run.
    v.PixRecebido = false;
    preparado_ = false;
    BBGerar->setEnabled(false);
    TimerPix->stop();
    TimerFechar->stop();
    LId->setText(QStringLiteral(" "));
    IQRCode->show();
    BBGerar->show();
    ICheck->hide();
    LRecebido->hide();
    BBEnviarLink->hide();
    BBCopiaCola->hide();
    BBCopiarLink->hide();
    EValor->setReadOnly(false);
    CBCelular->clear();
    // Comparing with the session's default customer decides both which expiry applies and whether
    // phones are listed.
    const bool consumidor = v.PixCliente.trimmed() == Sessao.ClientePadrao.trimmed();
    if (!consumidor && !v.PixCliente.trimmed().isEmpty()) {
        // Only phones with 11 digits are offered, each shown with its note when it has one.
        SqlQuery& q = DM1->Abrir(QStringList{
            QStringLiteral("SELECT case RTRIM(ISNULL(OBS,'')) when '' then FONE else FONE+' - '+OBS end fone"),
            QStringLiteral("FROM CLIENTE_FONE"),
            QStringLiteral("where len(dbo.FN_SNumeros(FONE))=11 and CLIECODIGO=") + numero(v.PixCliente)});
        for (q.first(); !q.eof(); q.next()) CBCelular->addItem(q.field(QStringLiteral("fone")).asString());
        q.close();
        // The first phone is preselected, so GerarPix can send the link right after the charge.
        if (CBCelular->count() > 0) CBCelular->setCurrentIndex(0);
    }
    SqlQuery& c = DM1->Abrir(QStringList{
        QStringLiteral("SELECT IdCompany,DescBanco,ChavePix,ExpiracaoClieSegundos,ExpiracaoConsumidorSegundos"),
        QStringLiteral("FROM PIX_CONFIG_EMPRESA"),
        QStringLiteral("where Ativo='S' and IdEmpresa=") + numero(v.PixEmpresa)});
    // Without an active configuration row, the company, bank, key and expiry keep their previous
    // values in BaixaPIX.
    if (!c.isEmpty()) {
        c.first();
        v.PixIdCompany = c.field(QStringLiteral("IdCompany")).asString();
        v.PixBanco = c.field(QStringLiteral("DescBanco")).asString();
        v.PixChave = c.field(QStringLiteral("ChavePix")).asString();
        // The expiry, in seconds, depends on whether the payer is the default customer.
        v.PixExpiracao = c.field(consumidor ? QStringLiteral("ExpiracaoConsumidorSegundos")
                                            : QStringLiteral("ExpiracaoClieSegundos")).asInt();
    }
    c.close();
    preparado_ = true;
    BBGerar->setEnabled(true);
    // A charge already made for this payment is resumed instead of making a new one. Its
    // copy-and-paste text and CAIXA_PIX id are reloaded, the screen switches to waiting, and the
    // payment is checked at once.
    if (!v.PixTxId.trimmed().isEmpty()) {
        SqlQuery q(&DM1->ADOCExecut);
        q.setText(QStringLiteral("SELECT IdPix,Eid,PixCopiaECola,Status\nFROM CAIXA_PIX\nwhere TxId=:TxId"));
        q.setParam(QStringLiteral("TxId"), v.PixTxId);
        q.open();
        if (!q.isEmpty()) {
            q.first();
            v.PixCopiaECola = q.field(QStringLiteral("PixCopiaECola")).asString();
            v.PixIdCaixa = q.field(QStringLiteral("IdPix")).asString();
        }
        q.close();
        LId->setText(QStringLiteral("ID: ") + v.PixTxId);
        v.PixAlterado = true;
        QRCodeExibir();
        aguardando();
        PixPagamentoVerificar();
    }
    // The value is written last, in Brazilian format with two decimals.
    EValor->setText(v.PixValor.toBr(2, false));
}

void TFBaixaPIX::aguardando()
{
    // Waiting state: no second Gerar, the value locked, polling on and the share buttons shown.
    BBGerar->hide();
    TimerPix->start();
    EValor->setReadOnly(true);
    BBCopiaCola->show();
    BBEnviarLink->show();
    BBCopiarLink->show();
}

void TFBaixaPIX::GerarPix()
{
    BaixaPIXVariaveis& v = BaixaPIX;
    // Refuses when the settings have not been read yet or a charge is already open, and ends the
    // handler.
    if (!preparado_ || !v.PixTxId.isEmpty()) ui::Abortar();
    // The charge, its row and the field all hold the amount in cents, as shown.
    const Money valor = ArredondarColuna(Money::fromString(EValor->text()), 2);
    EValor->setText(valor.toBr(2, false));
    // A zero amount stops here, with the focus back on the field.
    if (valor.isZero()) {
        EValor->setFocus();
        ui::Avisar(QStringLiteral("O Valor deve ser informado!"));
        ui::Abortar();
    }
    // Batch and company as numbers. They key both the kept charge and the request trace.
    const qint64 baixa = CodigoNumero(v.PixLancamento), empresa = CodigoNumero(v.PixEmpresa);
    // A charge the bank already made for this payment, whose rows the shop
    // does not hold, is this payment's charge: never a second one at the bank.
    const QString json = PixCobrancaJson(v.PixExpiracao, v.PixDocumento, v.PixNome, valor, v.PixChave);
    // The request JSON is itself the match key, so a kept charge is reused only for the same
    // expiry, debtor, amount and key.
    std::optional<CobrancaGuardada> guardada = CobrancaGuardadaLer(empresa, baixa, json);
    // Before reusing a kept charge, the server is asked whether its payment row exists. If it
    // does, that charge is already recorded and this request is a new payment.
    if (guardada && Db::ConferirLinha(PixLinha(baixa, empresa, guardada->txid, valor, CodigoNumero(v.PixFormaPagamento))).gravada) {
        // Its rows are on the server after all: that payment is recorded, this is another one.
        CobrancaGuardadaEsquecer(guardada->txid);
        guardada.reset();
    }
    QString retorno;
    if (guardada) {
        // The kept reply goes through the same parsing and recording as a fresh one, and nothing
        // is sent to the bank.
        retorno = guardada->retorno;
        logar(QString::fromUtf8("PIX já gerado no banco para este pagamento, sem registro na baixa"), retorno);
    } else {
        const QString pedido = PedidoRegistro(empresa, baixa);
        // A leftover trace means an earlier request may have reached the bank without its answer
        // being kept. The operator sees its amount and time and must confirm before a new charge.
        if (const std::optional<PassosDevidos::Passo> p = PassosDevidos::Ler(kPassoPedido, pedido)) {
            // The stored UTC moment is shown in local time.
            const QDateTime quando = QDateTime::fromString(p->dados.value(QStringLiteral("MOMENTO")).toString(), Qt::ISODate).toLocalTime();
            if (!ui::Confirmar(QString::fromUtf8("Um PIX de R$ %1 desta baixa foi pedido ao banco em %2 e o programa parou antes da resposta: "
                                                 "o banco pode tê-lo gerado, e o cliente pode pagá-lo.\nConfira no banco antes de receber. "
                                                 "Gerar um novo PIX agora?")
                                   .arg(Money::fromString(p->dados.value(QStringLiteral("VALOR")).toString()).toBr(2, false),
                                        quando.toString(QStringLiteral("dd/MM/yyyy 'às' HH:mm")))))
                ui::Abortar();
        }
        try {
            // If the trace cannot be written, Exigir throws DbError and nothing is sent.
            PassosDevidos::Exigir({kPassoPedido, pedido,
                                   {{QStringLiteral("VALOR"), valor.toSql()},
                                    {QStringLiteral("MOMENTO"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}}});
        } catch (const DbError& e) {
            ui::Erro(QString::fromUtf8("O PIX não foi gerado: ") + e.mensagem());
            ui::Abortar();
        }
        MLog->appendPlainText(json);
        try {
            retorno = PixCobrancaEnviar(v.PixIdCompany, json);
        } catch (...) {
            // The bank's failure is told as it came: the operator has seen it.
            PassosDevidos::Remover(kPassoPedido, pedido);
            throw;
        }
        logar(QStringLiteral("Retorno API PIX NUVAR"), retorno);
    }
    // A reply that is not JSON throws here and leaves the request trace in place.
    const PixResposta r = PixRespostaLer(retorno);
    v.PixTxId = r.txid;
    LId->setText(QStringLiteral("ID: ") + r.txid);
    // No txid means the bank made no charge. The trace goes, but only if the bank was really
    // asked. The gateway's message is shown and logged, and the handler ends.
    if (r.txid.isEmpty()) {
        // The bank made none.
        if (!guardada) PassosDevidos::Remover(kPassoPedido, PedidoRegistro(empresa, baixa));
        if (!r.message.isEmpty()) {
            ui::Erro(r.message);
            ErroSqlRegistrar(r.message, QCoreApplication::applicationFilePath(), QStringLiteral("Baixa com PIX"),
                             QStringLiteral("Gerar PIX"));
        }
        ui::Abortar();
    }
    const QString criacao = PixCriacaoData(r.criacao);
    if (criacao.isEmpty()) {
        // Without a creation time the row cannot say when the charge expires.
        v.PixTxId.clear();
        throw PixErro(QString::fromUtf8("Resposta JSON inválida: ") + retorno);
    }
    v.PixCopiaECola = r.pixCopiaECola;
    // The charge kept under its own id, the request's trace goes; not kept, the trace stays.
    if (!guardada && CobrancaGuardar({empresa, baixa, json, r.txid, retorno, QDateTime::currentDateTimeUtc().addSecs(v.PixExpiracao)}))
        PassosDevidos::Remover(kPassoPedido, PedidoRegistro(empresa, baixa));

    // The charge and its payment row are one transaction: a charge without its
    // payment would never be settled, a payment without its charge never paid.
    const QString lanc = numero(v.PixLancamento), emp = numero(v.PixEmpresa);
    // One batch does it all. XACT_ABORT makes any error roll back both inserts, and the charge's
    // identity becomes the payment row's pix_idcaixa. The parcel is the batch's highest plus one,
    // or 1 for the first: parcels 1 and 2 give 3. The final SELECT returns both numbers.
    SqlQuery q(&DM1->ADOCExecut);
    q.setText(QStringList{
        QStringLiteral("SET XACT_ABORT ON"),
        QStringLiteral("BEGIN TRAN"),
        QStringLiteral("DECLARE @CODIGO INT,@PAR INT,@FOR INT=") + numero(v.PixFormaPagamento),
        QStringLiteral("DECLARE @DATA DATETIME=CONVERT(DATETIME,:DataGeracao,120)"),
        QStringLiteral("INSERT INTO CAIXA_PIX (IdEmpresa,IdCaixa,IdLancamento,tiplancamento,TxId,Eid,ChavePix,Valor,"
                       "SolicitacaoPagador,celular,PixCopiaECola,DataGeracao,DataExpiracao,DataPagamento,IdUsuarioBaixa,"
                       "Status,Revisao,pixValorPago,DataCadastro,DataAlteracao,pix_idclie,IdForPagto)"),
        QStringLiteral("VALUES (") + emp + QStringLiteral(",NULL,") + lanc
            + QLatin1Char(',') + numero(v.PixTipoLancamento)
            + QStringLiteral(",:TxId,'',:ChavePix,") + ValorSqlFormatar(valor)
            + QStringLiteral(",:Solicitacao,:Celular,:PixCopiaECola,@DATA,DATEADD(SECOND,")
            + QString::number(v.PixExpiracao) + QStringLiteral(",@DATA),NULL,") + QString::number(Sessao.UsuarioCodigo)
            + QStringLiteral(",:Status,0,0,getdate(),NULL,") + numero(v.PixCliente) + QLatin1Char(',')
            + numero(v.PixFormaPagamento) + QLatin1Char(')'),
        QStringLiteral("SET @CODIGO=SCOPE_IDENTITY()"),
        QStringLiteral("SELECT @PAR= ISNULL((SELECT MAX(PARCEL)+1 from RECEB_TIT_PAGAMENTO where RECEBTIT=") + lanc
            + QStringLiteral(" and EMPCODIGO=") + emp + QStringLiteral("),1)"),
        QStringLiteral("INSERT INTO RECEB_TIT_PAGAMENTO (RECEBTIT,EMPCODIGO,PARCEL,VALPAR,FROPAG,pix_txid,pix_status,pix_idcaixa)"),
        QStringLiteral("VALUES (") + lanc + QLatin1Char(',') + emp + QStringLiteral(",@PAR,") + ValorSqlFormatar(valor)
            + QStringLiteral(",@FOR,:TxIdPagamento,'N',@CODIGO)"),
        QStringLiteral("COMMIT TRAN"),
        QStringLiteral("SELECT @CODIGO codigo,@PAR parcela")}.join(QLatin1Char('\n')));
    // The bank's creation time is in the 'yyyy-MM-dd HH:mm:ss' form, which style 120 reads. The
    // server computes the expiry as that time plus PixExpiracao seconds.
    q.setParam(QStringLiteral("DataGeracao"), criacao);
    q.setParam(QStringLiteral("TxId"), r.txid);
    q.setParam(QStringLiteral("ChavePix"), v.PixChave);
    // The payer is stored as name and document joined by ' - '.
    q.setParam(QStringLiteral("Solicitacao"), v.PixNome + QStringLiteral(" - ") + v.PixDocumento);
    q.setParam(QStringLiteral("Celular"), CBCelular->currentText());
    q.setParam(QStringLiteral("PixCopiaECola"), r.pixCopiaECola);
    q.setParam(QStringLiteral("Status"), r.status);
    q.setParam(QStringLiteral("TxIdPagamento"), r.txid);
    // The log gets the statement text with its parameter placeholders.
    logar(QStringLiteral("Incluir CAIXA PIX e PARCELA da BAIXA PIX"), q.text());
    // The charge's rows belong to the batch's rows: an outcome still unknown
    // is kept with the batch, past this dialog, and read back (by the charge
    // and its value) before the batch's next payment, deletion or finish.
    const QString txid = r.txid;
    // The charge's row number, kept with the write's token.
    Db::Envio envio{{{QStringLiteral("pix_txid"), txid}, {QStringLiteral("VALPAR"), valor.toSql()},
                     {QStringLiteral("FROPAG"), CodigoNumero(v.PixFormaPagamento)}},
                    txid, {}};
    envio.valor = QStringLiteral("@CODIGO");
    try {
        // On success, g.valor is the charge's code from the batch's final SELECT, kept as
        // PixIdCaixa. The kept charge is then forgotten, because its rows are on the server.
        const Db::Gravacao g = Db::Gravar(
            BaixaLinhasRegistro(empresa, baixa), QStringLiteral("o PIX"), envio,
            [&] {
                // Closes the query on every way out of the lambda, including when open throws.
                struct Fechar {
                    SqlQuery& q;
                    ~Fechar() { q.close(); }
                } fechar{q};
                q.open();
                // An empty result gives an empty code instead of an error.
                return QVariant(q.isEmpty() ? QString() : q.field(QStringLiteral("codigo")).asString());
            },
            Db::ConferirLinhaAcima(PixLinha(baixa, empresa, txid, valor, CodigoNumero(v.PixFormaPagamento))));
        v.PixIdCaixa = g.valor.toString();
        CobrancaGuardadaEsquecer(txid);
    } catch (const DbError& e) {
        // An uncertain write keeps PixTxId and the kept charge, so F10 stays refused and the
        // operator is sent to check the batch.
        if (e.incerto()) {
            // No second charge from here; the settlement reloads its payments.
            v.PixAlterado = true;
            ui::Erro(QString::fromUtf8("Não foi possível saber se o PIX %1 foi gravado:\n%2\nFeche e confira os pagamentos da baixa.")
                         .arg(txid, e.mensagem()));
            return;
        }
        // Nothing of the charge is recorded: F10 records this same charge, kept above.
        v.PixTxId.clear();
        v.PixCopiaECola.clear();
        v.PixIdCaixa.clear();
        LId->setText(QStringLiteral(" "));
        ui::Erro(QString::fromUtf8("O PIX não foi gravado:\n") + e.mensagem());
        return;
    }

    // Set only once the rows are written.
    v.PixAlterado = true;
    // The QR code first: whatever happens to the link, the customer can scan.
    QRCodeExibir();
    aguardando();
    // With a phone already chosen, the link goes out at once. Any failure there leaves the QR code
    // on screen.
    if (!CBCelular->currentText().trimmed().isEmpty()) ui::Protegido([this] { linkEnviar(true); });
}

void TFBaixaPIX::QRCodeExibir()
{
    // The copy-and-paste text is the QR payload.
    IQRCode->setPixmap(QPixmap::fromImage(QRCodeExibirImagem(BaixaPIX.PixCopiaECola)));
}

void TFBaixaPIX::PixPagamentoVerificar()
{
    BaixaPIXVariaveis& v = BaixaPIX;
    // There is nothing to ask without a charge and nothing more once it is paid, so the timer, F5
    // and done can all call this.
    if (v.PixTxId.isEmpty() || v.PixRecebido) return;
    // Only a true answer from PixWebhookBaixar moves the screen to received.
    if (!PixWebhookBaixar(v.PixTxId)) return;
    IQRCode->hide();
    BBGerar->hide();
    ICheck->show();
    LRecebido->show();
    TimerPix->stop();
    // The dialog closes itself five seconds later.
    TimerFechar->start();
    v.PixRecebido = true;
    v.PixAlterado = true;
}

void TFBaixaPIX::PixLinkEnviar() { linkEnviar(false); }

void TFBaixaPIX::linkEnviar(bool automatico)
{
    BaixaPIXVariaveis& v = BaixaPIX;
    const QString numero = TelefoneChatNumero(CBCelular->currentText());
    // An empty TelefoneChatNumero result means the phone cannot be used. The warning shows even on
    // an automatic send.
    if (numero.isEmpty()) {
        ui::Avisar(QStringLiteral("Número de Celular invalido!"));
        return;
    }
    // With no Vozelo token the send is skipped, and only a manual request tells the operator.
    if (Sessao.TokenVozelo.trimmed().isEmpty()) {
        // The QR code stays on the screen for the customer to scan.
        QRCodeExibir();
        if (!automatico)
            ui::Informar(QString::fromUtf8("O envio pelo WhatsApp não está configurado para esta empresa."));
        return;
    }
    // The logo as the company has it now, not as it was at the last key press.
    try {
        // A failure reading the logo is ignored, and the previous PixLogo is used.
        logoAtualizar();
    } catch (const std::exception&) {
    }
    const QString link = PixLinkPagamento(v.PixIdCompany, v.PixBanco, v.PixTxId);
    TPixReceiptOptions o;
    o.ClientLogoPath = PixLogoArquivo(PixLogo);
    o.LinkUrl = link;
    o.Title = QStringLiteral("Pagamento via PIX");
    o.Subtitle = QStringLiteral("Escaneie para pagar");
    // The card image combines the copy-and-paste text, the logo and the link. When a send fails,
    // its file is kept and the message names it.
    const QString arquivo = PixReciboGerar(v.PixCopiaECola, QStringList{QString()}, o);
    if (arquivo.isEmpty() || !QFileInfo::exists(arquivo)) {
        ui::Erro(QString::fromUtf8("Não foi possível gerar a imagem do PIX; o QR Code continua na tela."));
        return;
    }
    const QPixmap cartao(arquivo);
    // The card replaces the plain QR code on screen, scaled to fit.
    IQRCode->setPixmap(cartao.scaled(IQRCode->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));

    const bool consumidor = v.PixCliente.trimmed() == Sessao.ClientePadrao.trimmed();
    // The default customer is greeted without a name.
    const QString mensagem = QStringLiteral("Oi ") + PrimeiroNome(consumidor ? QString() : v.PixNome)
                             + QStringLiteral(", aqui esta seu link de pagamento do PIX da ") + Sessao.EmpFantasia
                             + QStringLiteral("\r\n") + link;
    QString resposta;
    int status = 0;
    try {
        ArquivoWhatsAppEnviar(Sessao.TokenVozelo, Sessao.VozeloUrl, numero, resposta, status, arquivo, mensagem);
    } catch (const VozeloErro& e) {
        ui::Erro(QString::fromUtf8(e.what()) + QStringLiteral("\r\nArquivo mantido em: ") + arquivo);
        return;
    }
    // A status that VozeloSucesso refuses is shown with the reply, and the file stays.
    if (!VozeloSucesso(status)) {
        ui::Erro(QStringLiteral("Falha ao enviar PDF pelo Vozelo.\r\nStatus: ") + QString::number(status)
                 + QStringLiteral("\r\nResposta: ") + resposta + QStringLiteral("\r\nArquivo mantido em: ") + arquivo);
        return;
    }
    // The file is removed only after a successful send.
    QFile::remove(arquivo);
    ui::Informar(QStringLiteral("PDF enviado com sucesso via WhatsApp!"));
}

void TFBaixaPIX::done(int r)
{
    TimerPix->stop();
    TimerFechar->stop();
    // One last payment check before closing. It runs inside ui::Protegido, so a failure cannot
    // stop the close.
    ui::Protegido([this] { PixPagamentoVerificar(); });
    // A payment found by that check starts TimerFechar, which is stopped again so it never fires
    // on a closed dialog.
    TimerFechar->stop();
    QDialog::done(r);
}
