/*
 * Sends one e-mail over SMTP through libcurl, which is loaded at run time. Enviar first checks the
 * server settings and every address. It then fills one Curl handle with the URL and TLS demand,
 * the credentials, the envelope sender and recipients, and the From, To and Subject headers. The
 * MIME body is a quoted-printable text part followed by one base64 part per attachment, and a
 * single blocking transfer sends it. Curl owns each libcurl object made along the way and frees it
 * on any return.
 */
#include "Mail.h"

#include "platform/paths/BibliotecaTardia.h"

#include <QRegularExpression>

#include <curl/curl.h>

#include <memory>

namespace mail {

// Splits on both ';' and ',', trims each piece and drops blank ones: " a@x ;; b@y, " gives a@x and
// b@y.
QStringList Destinatarios(const QString& lista)
{
    QStringList r;
    for (const QString& p : lista.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts))
        if (!p.trimmed().isEmpty()) r << p.trimmed();
    return r;
}

namespace {

// A header text outside ASCII, as RFC 2047 writes it.
QByteArray Cabecalho(const QString& texto)
{
    // Any byte above 126, as each byte of a multi-byte UTF-8 character is, turns the whole text
    // into one base64 encoded word: "José" becomes =?UTF-8?B?Sm9zw6k=?=.
    const QByteArray u = texto.toUtf8();
    bool ascii = true;
    for (char c : u)
        if (static_cast<unsigned char>(c) > 126) ascii = false;
    return ascii ? u : "=?UTF-8?B?" + u.toBase64() + "?=";
}

// A header's text on one line: a line break in it would start a header of its own.
QString UmaLinha(QString texto)
{
    texto.remove(QLatin1Char('\r'));
    texto.remove(QLatin1Char('\n'));
    return texto;
}

// Addresses are refused outright when this holds, while display names and subjects are stripped by
// UmaLinha instead.
bool QuebraContem(const QString& t) { return t.contains(QLatin1Char('\r')) || t.contains(QLatin1Char('\n')); }

// libcurl brings some twenty-five libraries (GnuTLS, LDAP, Kerberos...) of
// its own: it is loaded at the first e-mail.
struct CurlApi {
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_perform) easy_perform;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
    decltype(&::curl_mime_init) mime_init;
    decltype(&::curl_mime_addpart) mime_addpart;
    decltype(&::curl_mime_data) mime_data;
    decltype(&::curl_mime_type) mime_type;
    decltype(&::curl_mime_encoder) mime_encoder;
    decltype(&::curl_mime_filename) mime_filename;
    decltype(&::curl_mime_free) mime_free;
};

const CurlApi* curlApi()
{
    // Built once, at the first call, under the language's rule for function-local statics. A
    // failed load or a missing symbol is kept as null, so later calls fail at once without loading
    // again.
    static const CurlApi* api = []() -> const CurlApi* {
        static BibliotecaTardia lib{"libcurl.so.4"};
        static CurlApi a{};
        const bool ok = lib.carregar()
                        && lib.resolver(std::pair{&a.easy_init, "curl_easy_init"}, std::pair{&a.easy_setopt, "curl_easy_setopt"},
                                        std::pair{&a.easy_perform, "curl_easy_perform"},
                                        std::pair{&a.easy_cleanup, "curl_easy_cleanup"},
                                        std::pair{&a.easy_strerror, "curl_easy_strerror"},
                                        std::pair{&a.slist_append, "curl_slist_append"},
                                        std::pair{&a.slist_free_all, "curl_slist_free_all"},
                                        std::pair{&a.mime_init, "curl_mime_init"}, std::pair{&a.mime_addpart, "curl_mime_addpart"},
                                        std::pair{&a.mime_data, "curl_mime_data"}, std::pair{&a.mime_type, "curl_mime_type"},
                                        std::pair{&a.mime_encoder, "curl_mime_encoder"},
                                        std::pair{&a.mime_filename, "curl_mime_filename"}, std::pair{&a.mime_free, "curl_mime_free"});
        return ok ? &a : nullptr;
    }();
    return api;
}

// Frees the handle and everything attached to it in the destructor, so each early return in Enviar
// releases what was made so far; pieces still null are passed as null, which these libcurl calls
// accept.
struct Curl {
    explicit Curl(const CurlApi& api) : a(api), h(api.easy_init()) {}
    const CurlApi& a;
    CURL* h;
    curl_slist* rcpt = nullptr;
    curl_slist* cabecalhos = nullptr;
    curl_mime* mime = nullptr;
    ~Curl()
    {
        a.slist_free_all(rcpt);
        a.slist_free_all(cabecalhos);
        a.mime_free(mime);
        a.easy_cleanup(h);
    }
};

} // namespace

bool Enviar(const Servidor& s, const Mensagem& m, QString* erro)
{
    // Writes the reason only when the caller gave a place for it, and always yields false so each
    // check can return it directly.
    auto falha = [erro](const QString& t) {
        if (erro) *erro = t;
        return false;
    };
    if (s.host.trimmed().isEmpty() || s.usuario.trimmed().isEmpty() || s.senha.isEmpty())
        return falha(QStringLiteral("O servidor de e-mail da empresa não está configurado (servidor, usuário e senha)."));
    const QStringList para = m.para;
    if (para.isEmpty()) return falha(QStringLiteral("Nenhum destinatário informado para o e-mail."));
    // An address with a line break would add commands or headers of its own.
    QStringList enderecos = para;
    // The sender is checked too, since it goes into both MAIL FROM and the From header.
    enderecos << m.remetente;
    for (const QString& e : enderecos)
        if (QuebraContem(e)) return falha(QStringLiteral("Endereço de e-mail inválido: ") + UmaLinha(e));
    const CurlApi* api = curlApi();
    if (!api) return falha(QStringLiteral("Não foi possível iniciar o envio de e-mail: a biblioteca libcurl não foi encontrada."));
    const CurlApi& lc = *api;
    Curl c(lc);
    if (!c.h) return falha(QStringLiteral("Não foi possível iniciar o envio de e-mail."));
    const QByteArray url = QStringLiteral("%1://%2:%3").arg(s.tlsImplicito ? QStringLiteral("smtps") : QStringLiteral("smtp"), s.host.trimmed(), QString::number(s.porta)).toUtf8();
    lc.easy_setopt(c.h, CURLOPT_URL, url.constData());
    // The password never crosses the network in the clear.
    lc.easy_setopt(c.h, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    const QByteArray usuario = s.usuario.toUtf8(), senha = s.senha.toUtf8(), ca = s.autoridades.toUtf8();
    lc.easy_setopt(c.h, CURLOPT_USERNAME, usuario.constData());
    lc.easy_setopt(c.h, CURLOPT_PASSWORD, senha.constData());
    // Without a bundle, libcurl's default CA store is used.
    if (!ca.isEmpty()) lc.easy_setopt(c.h, CURLOPT_CAINFO, ca.constData());
    // The SMTP MAIL FROM and RCPT TO commands take addresses in angle brackets.
    const QByteArray de = "<" + m.remetente.toUtf8() + ">";
    lc.easy_setopt(c.h, CURLOPT_MAIL_FROM, de.constData());
    std::vector<QByteArray> guardados;
    for (const QString& p : para) {
        guardados.push_back("<" + p.toUtf8() + ">");
        c.rcpt = lc.slist_append(c.rcpt, guardados.back().constData());
    }
    lc.easy_setopt(c.h, CURLOPT_MAIL_RCPT, c.rcpt);
    // The To header can join the addresses unchanged because any address with a line break was
    // already refused above.
    const QByteArray from = "From: " + Cabecalho(UmaLinha(m.remetenteNome)) + " <" + m.remetente.toUtf8() + ">";
    const QByteArray to = "To: " + para.join(QStringLiteral(", ")).toUtf8();
    const QByteArray assunto = "Subject: " + Cabecalho(UmaLinha(m.assunto));
    // For a MIME post, libcurl sends this list as the message's own headers.
    for (const QByteArray* h : {&from, &to, &assunto}) c.cabecalhos = lc.slist_append(c.cabecalhos, h->constData());
    lc.easy_setopt(c.h, CURLOPT_HTTPHEADER, c.cabecalhos);
    c.mime = lc.mime_init(c.h);
    curl_mimepart* corpo = lc.mime_addpart(c.mime);
    const QByteArray texto = m.texto.toUtf8();
    lc.mime_data(corpo, texto.constData(), size_t(texto.size()));
    lc.mime_type(corpo, "text/plain; charset=UTF-8");
    lc.mime_encoder(corpo, "quoted-printable");
    for (const Anexo& a : m.anexos) {
        curl_mimepart* p = lc.mime_addpart(c.mime);
        lc.mime_data(p, a.dados.constData(), size_t(a.dados.size()));
        const QByteArray nome = a.nome.toUtf8(), tipo = a.tipo.toUtf8();
        lc.mime_filename(p, nome.constData());
        lc.mime_type(p, tipo.constData());
        lc.mime_encoder(p, "base64");
    }
    lc.easy_setopt(c.h, CURLOPT_MIMEPOST, c.mime);
    // Twenty seconds to connect, and two minutes for the whole exchange, attachments included.
    lc.easy_setopt(c.h, CURLOPT_CONNECTTIMEOUT, 20L);
    lc.easy_setopt(c.h, CURLOPT_TIMEOUT, 120L);
    // Zero-filled, so a buffer still empty after a failure falls back to the generic text for the
    // code.
    char detalhe[CURL_ERROR_SIZE] = {};
    lc.easy_setopt(c.h, CURLOPT_ERRORBUFFER, detalhe);
    const CURLcode r = lc.easy_perform(c.h);
    if (r == CURLE_OK) return true;
    // With STARTTLS demanded, a server that does not offer it ends here, before the credentials
    // are sent.
    if (r == CURLE_USE_SSL_FAILED)
        return falha(QStringLiteral("O servidor de e-mail %1 não oferece conexão segura (STARTTLS); o e-mail não foi enviado.").arg(s.host));
    if (r == CURLE_LOGIN_DENIED) return falha(QStringLiteral("O servidor de e-mail recusou o usuário ou a senha."));
    return falha(QStringLiteral("Falha no envio do e-mail: %1").arg(QString::fromUtf8(*detalhe ? detalhe : lc.easy_strerror(r))));
}

} // namespace mail
