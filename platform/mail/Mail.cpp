#include "Mail.h"

#include <QRegularExpression>

#include <curl/curl.h>

#include <memory>

namespace mail {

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
    const QByteArray u = texto.toUtf8();
    bool ascii = true;
    for (char c : u)
        if (static_cast<unsigned char>(c) > 126) ascii = false;
    return ascii ? u : "=?UTF-8?B?" + u.toBase64() + "?=";
}

struct Curl {
    CURL* h = curl_easy_init();
    curl_slist* rcpt = nullptr;
    curl_slist* cabecalhos = nullptr;
    curl_mime* mime = nullptr;
    ~Curl()
    {
        curl_slist_free_all(rcpt);
        curl_slist_free_all(cabecalhos);
        curl_mime_free(mime);
        curl_easy_cleanup(h);
    }
};

} // namespace

bool Enviar(const Servidor& s, const Mensagem& m, QString* erro)
{
    auto falha = [erro](const QString& t) {
        if (erro) *erro = t;
        return false;
    };
    if (s.host.trimmed().isEmpty() || s.usuario.trimmed().isEmpty() || s.senha.isEmpty())
        return falha(QStringLiteral("O servidor de e-mail da empresa não está configurado (servidor, usuário e senha)."));
    const QStringList para = m.para;
    if (para.isEmpty()) return falha(QStringLiteral("Nenhum destinatário informado para o e-mail."));
    Curl c;
    if (!c.h) return falha(QStringLiteral("Não foi possível iniciar o envio de e-mail."));
    const QByteArray url = QStringLiteral("%1://%2:%3").arg(s.tlsImplicito ? QStringLiteral("smtps") : QStringLiteral("smtp"), s.host.trimmed()).arg(s.porta).toUtf8();
    curl_easy_setopt(c.h, CURLOPT_URL, url.constData());
    // The password never crosses the network in the clear.
    curl_easy_setopt(c.h, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    const QByteArray usuario = s.usuario.toUtf8(), senha = s.senha.toUtf8(), ca = s.autoridades.toUtf8();
    curl_easy_setopt(c.h, CURLOPT_USERNAME, usuario.constData());
    curl_easy_setopt(c.h, CURLOPT_PASSWORD, senha.constData());
    if (!ca.isEmpty()) curl_easy_setopt(c.h, CURLOPT_CAINFO, ca.constData());
    const QByteArray de = "<" + m.remetente.toUtf8() + ">";
    curl_easy_setopt(c.h, CURLOPT_MAIL_FROM, de.constData());
    std::vector<QByteArray> guardados;
    for (const QString& p : para) {
        guardados.push_back("<" + p.toUtf8() + ">");
        c.rcpt = curl_slist_append(c.rcpt, guardados.back().constData());
    }
    curl_easy_setopt(c.h, CURLOPT_MAIL_RCPT, c.rcpt);
    const QByteArray from = "From: " + Cabecalho(m.remetenteNome) + " <" + m.remetente.toUtf8() + ">";
    const QByteArray to = "To: " + para.join(QStringLiteral(", ")).toUtf8();
    const QByteArray assunto = "Subject: " + Cabecalho(m.assunto);
    for (const QByteArray* h : {&from, &to, &assunto}) c.cabecalhos = curl_slist_append(c.cabecalhos, h->constData());
    curl_easy_setopt(c.h, CURLOPT_HTTPHEADER, c.cabecalhos);
    c.mime = curl_mime_init(c.h);
    curl_mimepart* corpo = curl_mime_addpart(c.mime);
    const QByteArray texto = m.texto.toUtf8();
    curl_mime_data(corpo, texto.constData(), size_t(texto.size()));
    curl_mime_type(corpo, "text/plain; charset=UTF-8");
    curl_mime_encoder(corpo, "quoted-printable");
    for (const Anexo& a : m.anexos) {
        curl_mimepart* p = curl_mime_addpart(c.mime);
        curl_mime_data(p, a.dados.constData(), size_t(a.dados.size()));
        const QByteArray nome = a.nome.toUtf8(), tipo = a.tipo.toUtf8();
        curl_mime_filename(p, nome.constData());
        curl_mime_type(p, tipo.constData());
        curl_mime_encoder(p, "base64");
    }
    curl_easy_setopt(c.h, CURLOPT_MIMEPOST, c.mime);
    curl_easy_setopt(c.h, CURLOPT_CONNECTTIMEOUT, 20L);
    curl_easy_setopt(c.h, CURLOPT_TIMEOUT, 120L);
    char detalhe[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c.h, CURLOPT_ERRORBUFFER, detalhe);
    const CURLcode r = curl_easy_perform(c.h);
    if (r == CURLE_OK) return true;
    if (r == CURLE_USE_SSL_FAILED)
        return falha(QStringLiteral("O servidor de e-mail %1 não oferece conexão segura (STARTTLS); o e-mail não foi enviado.").arg(s.host));
    if (r == CURLE_LOGIN_DENIED) return falha(QStringLiteral("O servidor de e-mail recusou o usuário ou a senha."));
    return falha(QStringLiteral("Falha no envio do e-mail: %1").arg(QString::fromUtf8(*detalhe ? detalhe : curl_easy_strerror(r))));
}

} // namespace mail
