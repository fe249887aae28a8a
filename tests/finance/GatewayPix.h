#pragma once
// HTTPS servers of the test's own on 127.0.0.1 standing in for the maker's PIX
// gateway and the chat gateway, with a certificate only the test trusts.
#include "finance/UBaixaPIX.h"
#include "tests/core/HttpTeste.h"
#include "tests/support/fiscal/CertificadosTeste.h"
#include "tests/support/fiscal/HttpsTeste.h"

#include <QFile>
#include <QProcess>
#include <QSslKey>
#include <QTemporaryDir>

inline QSslConfiguration ServidorTlsTeste() { return HttpsServidorTeste(); }

inline QList<QSslCertificate> CaTeste()
{
    QFile ca(CertificadosTeste::obter().caPem);
    ca.open(QIODevice::ReadOnly);
    return QSslCertificate::fromData(ca.readAll());
}

// The PIX gateway, where the dialog's settings point while it lives.
class GatewayPix {
public:
    GatewayPix()
    {
        PixGatewayReiniciar();
        PixGateway.host = QStringLiteral("127.0.0.1");
        PixGateway.porta = http.porta();
        PixGateway.paginaBase = QStringLiteral("https://pagar.example/");
        PixGateway.caExtra = CaTeste();
        PixGateway.lido = true;
    }
    ~GatewayPix() { PixGatewayReiniciar(); }
    void responder(const QString& json) { http.resposta = json.toUtf8(); }
    const HttpPedido& ultimo() const { return http.pedidos.back(); }
    HttpTeste http{ServidorTlsTeste()};
};

// The chat gateway; the client checks certificates against the system's CAs,
// to which the test adds its own while it lives (`confiavel`).
class GatewayChat {
public:
    explicit GatewayChat(bool confiavel = true) : anterior_(QSslConfiguration::defaultConfiguration())
    {
        if (!confiavel) return;
        QSslConfiguration c = anterior_;
        c.setCaCertificates(c.caCertificates() + CaTeste());
        QSslConfiguration::setDefaultConfiguration(c);
    }
    ~GatewayChat() { QSslConfiguration::setDefaultConfiguration(anterior_); }
    QString url() const { return QStringLiteral("https://127.0.0.1:%1/api/messages/send").arg(http.porta()); }
    // The parts of the last request by name.
    std::map<QByteArray, QByteArray> partes() const
    {
        std::map<QByteArray, QByteArray> r;
        if (http.pedidos.empty()) return r;
        const HttpPedido& p = http.pedidos.back();
        const QByteArray tipo = p.cabecalhos.value("content-type");
        for (const auto& x : HttpTeste::partes(p.corpo, tipo.mid(tipo.indexOf("boundary=") + 9))) r[x.nome] = x.conteudo;
        return r;
    }
    // The file name the last request gave its card.
    QString arquivoEnviado() const
    {
        const HttpPedido& p = http.pedidos.back();
        const QByteArray tipo = p.cabecalhos.value("content-type");
        for (const auto& x : HttpTeste::partes(p.corpo, tipo.mid(tipo.indexOf("boundary=") + 9))) {
            const qsizetype i = x.cabecalhos.indexOf("filename=\"");
            if (x.nome == "medias" && i >= 0)
                return QString::fromUtf8(x.cabecalhos.mid(i + 10, x.cabecalhos.indexOf('"', i + 10) - i - 10));
        }
        return {};
    }
    HttpTeste http{ServidorTlsTeste()};

private:
    QSslConfiguration anterior_;
};

// What zbarimg reads in a picture file.
inline QString ZbarLer(const QString& arquivo)
{
    QProcess p;
    p.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), arquivo});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}
inline QString ZbarLer(const QImage& img)
{
    QTemporaryDir dir;
    const QString arq = dir.filePath(QStringLiteral("qr.png"));
    img.save(arq);
    return ZbarLer(arq);
}
inline QString ZbarLer(const QByteArray& png)
{
    return ZbarLer(QImage::fromData(png));
}
