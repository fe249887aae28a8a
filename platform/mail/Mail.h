#pragma once
// E-mail through libcurl's SMTP: the message with its text and attachments
// (MIME, UTF-8), always over TLS: implicit TLS ("smtps", port 465) or STARTTLS,
// which a server must offer or the send is refused.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace mail {

struct Servidor {
    QString host;
    int porta = 465;
    QString usuario, senha;
    bool tlsImplicito = true;      // false: plain connection upgraded by STARTTLS
    QString autoridades;           // CA bundle to check the server against; empty: the system's
};

struct Anexo {
    QString nome;
    QByteArray dados;
    QString tipo = QStringLiteral("application/pdf");
};

struct Mensagem {
    QString remetenteNome, remetente;
    QStringList para;
    QString assunto, texto;
    std::vector<Anexo> anexos;
};

// Recipients written as "a@x; b@y, c@z".
QStringList Destinatarios(const QString& lista);

// False with the reason in Portuguese (never the password) when the server
// refuses or cannot be reached.
bool Enviar(const Servidor& s, const Mensagem& m, QString* erro);

} // namespace mail
