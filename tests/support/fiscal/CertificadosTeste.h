#pragma once
// Certificates made by the tests with OpenSSL: a CA, a company's A1 (PFX with
// a password, the CNPJ in the CN and in the ICP-Brasil otherName), an expired
// one, and a server certificate for 127.0.0.1. Made once per test program in a
// temporary folder, on RSA keys kept in the build tree.
#include <QDateTime>
#include <QString>

#include <functional>

struct CertificadosTeste {
    QString pasta;
    QString caPem;            // the CA certificate (trust anchor for both sides)
    QString empresaPfx;       // valid A1 of CNPJ below, password `senha`
    QString servidorCertPem;  // "localhost" / 127.0.0.1
    QString servidorChavePem;
    QString senha = QStringLiteral("s3nh@ A1");
    QString cnpj = QStringLiteral("12345678000195");
    QString outroCnpj = QStringLiteral("11222333000181");

    static const CertificadosTeste& obter();
    // Made at their first call (an RSA key each, and a CA's for the last: few tests need them).
    QString vencidoPfx() const;       // expired two days ago, same password
    QString outraEmpresaPfx() const;  // valid A1 of another CNPJ
    QString estranhoPfx() const;      // valid A1 issued by a CA nobody trusts
    // A PFX of the test CA for the CNPJ that expires `dias` from now (negative: already expired).
    QString pfxVencendoEm(int dias) const;

private:
    QString feito(const QString& nome, const std::function<QByteArray()>& fazer) const;
};
