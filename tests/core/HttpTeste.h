#pragma once
// A small HTTP/1.1 server of the tests' own on 127.0.0.1: records each
// request (method, path, headers, body) and answers with a set status and text.
// Given a certificate and key it speaks HTTPS.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <memory>
#include <vector>

struct HttpPedido {
    QByteArray metodo, caminho;
    QMap<QByteArray, QByteArray> cabecalhos;   // names in lower case
    QByteArray corpo;
};

// A part of a multipart body.
struct ParteMultipart {
    QByteArray cabecalhos;   // the header lines as sent, CRLF between them
    QByteArray nome;         // the name="" of Content-Disposition
    QByteArray conteudo;
};

class HttpTeste : public QObject {
public:
    HttpTeste() : servidor_(std::make_unique<QTcpServer>()) { iniciar(); }
    explicit HttpTeste(const QSslConfiguration& tls)
    {
        auto s = std::make_unique<QSslServer>();
        s->setSslConfiguration(tls);
        servidor_ = std::move(s);
        iniciar();
    }
    quint16 porta() const { return servidor_->serverPort(); }
    int status = 200;
    QByteArray resposta = "{\"ok\":true}";
    std::vector<HttpPedido> pedidos;
    // Runs as each request arrives, while the client still waits for the answer.
    std::function<void()> aoReceber;
    // The request is read whole and the connection closed with no answer: the
    // gateway may have acted on it, the client never hears.
    bool semResposta = false;

    static std::vector<ParteMultipart> partes(const QByteArray& corpo, const QByteArray& boundary)
    {
        std::vector<ParteMultipart> r;
        const QByteArray sep = "--" + boundary + "\r\n";
        qsizetype pos = 0;
        while ((pos = corpo.indexOf(sep, pos)) >= 0) {
            pos += sep.size();
            const qsizetype fimCab = corpo.indexOf("\r\n\r\n", pos);
            ParteMultipart p;
            p.cabecalhos = corpo.mid(pos, fimCab - pos);
            const qsizetype proxima = corpo.indexOf("\r\n--" + boundary, fimCab + 4);
            p.conteudo = corpo.mid(fimCab + 4, proxima - fimCab - 4);
            const qsizetype n = p.cabecalhos.indexOf("name=\"") + 6;
            p.nome = p.cabecalhos.mid(n, p.cabecalhos.indexOf('"', n) - n);
            r.push_back(p);
            pos = proxima + 2;
        }
        return r;
    }

private:
    void iniciar()
    {
        servidor_->listen(QHostAddress::LocalHost, 0);
        // An HTTPS connection is handed over once its handshake is done.
        QObject::connect(servidor_.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* s = servidor_->nextPendingConnection()) {
                auto* buffer = new QByteArray;
                QObject::connect(s, &QTcpSocket::disconnected, s, [s, buffer] { delete buffer; s->deleteLater(); });
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] { ler(s, *buffer); });
            }
        });
    }
    void ler(QTcpSocket* s, QByteArray& b)
    {
        b += s->readAll();
        const qsizetype fim = b.indexOf("\r\n\r\n");
        if (fim < 0) return;
        HttpPedido p;
        const QList<QByteArray> linhas = b.left(fim).split('\n');
        const QList<QByteArray> primeira = linhas.value(0).trimmed().split(' ');
        p.metodo = primeira.value(0);
        p.caminho = primeira.value(1);
        for (int i = 1; i < linhas.size(); ++i) {
            const qsizetype dp = linhas[i].indexOf(':');
            if (dp > 0) p.cabecalhos.insert(linhas[i].left(dp).trimmed().toLower(), linhas[i].mid(dp + 1).trimmed());
        }
        const int tamanho = p.cabecalhos.value("content-length").toInt();
        if (b.size() < fim + 4 + tamanho) return;
        p.corpo = b.mid(fim + 4, tamanho);
        pedidos.push_back(p);
        if (aoReceber) aoReceber();
        b.clear();   // the socket may go, and the buffer with it, while disconnecting
        if (semResposta) {
            s->abort();
            return;
        }
        s->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\nContent-Length: "
                 + QByteArray::number(resposta.size()) + "\r\nConnection: close\r\n\r\n" + resposta);
        s->flush();
        s->disconnectFromHost();
    }
    std::unique_ptr<QTcpServer> servidor_;
};
