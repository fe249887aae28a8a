#pragma once
// An A1 certificate: the company's key and certificate from a PKCS#12 (PFX)
// file. The password is used to open the file and not kept.
#include <QByteArray>
#include <QDateTime>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <memory>

namespace nfe {

class Certificado {
public:
    Certificado();
    ~Certificado();
    Certificado(Certificado&&) noexcept;
    Certificado& operator=(Certificado&&) noexcept;

    // Throws NFeErro: file missing or unreadable, wrong password, no key in it.
    static Certificado carregarPfx(const QString& arquivo, const QString& senha);
    static Certificado carregarPfxDados(const QByteArray& pfx, const QString& senha);

    bool carregado() const;
    QDateTime vencimento() const;      // notAfter, UTC
    QDateTime inicio() const;          // notBefore, UTC
    QString titular() const;           // subject CN
    QString cnpj() const;              // ICP-Brasil otherName 2.16.76.1.3.3, else the digits after ':' in the CN
    QString numeroSerie() const;       // hex, upper case

    QByteArray certificadoDer() const;     // the company's certificate only
    QByteArray chavePrivadaPem() const;    // unencrypted PEM, kept in memory only
    QSslCertificate certificadoQt() const;
    QSslKey chaveQt() const;
    QList<QSslCertificate> cadeiaQt() const;   // the other certificates of the file

    struct Dados;
    const Dados* dados() const { return d_.get(); }

private:
    std::unique_ptr<Dados> d_;
};

// Whole days from today to the expiry date (negative when already past).
int CertificadoDiasParaVencer(const QDateTime& vencimento, const QDate& hoje);

} // namespace nfe
