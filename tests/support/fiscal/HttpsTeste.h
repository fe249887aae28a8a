#pragma once
// HTTPS for the tests' own servers on 127.0.0.1: a server certificate signed
// by the tests' CA, and that CA trusted by the program's clients (which check
// against the system's CAs) while a CaTesteConfiavel lives.
#include "CertificadosTeste.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>

// Read once per test program: a sweep starts a server at each of its runs.
inline QSslConfiguration HttpsServidorTeste()
{
    static const QSslConfiguration ssl = [] {
        const auto& c = CertificadosTeste::obter();
        QFile cert(c.servidorCertPem), chave(c.servidorChavePem);
        cert.open(QIODevice::ReadOnly);
        chave.open(QIODevice::ReadOnly);
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setLocalCertificate(QSslCertificate(cert.readAll()));
        ssl.setPrivateKey(QSslKey(chave.readAll(), QSsl::Rsa));
        ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
        return ssl;
    }();
    return ssl;
}

class CaTesteConfiavel {
public:
    CaTesteConfiavel() : anterior_(QSslConfiguration::defaultConfiguration())
    {
        QFile ca(CertificadosTeste::obter().caPem);
        ca.open(QIODevice::ReadOnly);
        QSslConfiguration c = anterior_;
        c.setCaCertificates(c.caCertificates() + QSslCertificate::fromData(ca.readAll()));
        QSslConfiguration::setDefaultConfiguration(c);
    }
    ~CaTesteConfiavel() { QSslConfiguration::setDefaultConfiguration(anterior_); }
    CaTesteConfiavel(const CaTesteConfiavel&) = delete;
    CaTesteConfiavel& operator=(const CaTesteConfiavel&) = delete;

private:
    QSslConfiguration anterior_;
};
