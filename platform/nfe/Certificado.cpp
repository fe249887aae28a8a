/*
 * Wraps an A1 certificate read by the fiscal plugin. The loaders turn file and plugin failures
 * into NFeErro. The accessors return empty values until a load has succeeded, so a default or
 * moved-from Certificado reads as empty.
 */
#include "Certificado.h"

#include "BibliotecaFiscal.h"
#include "NFeErro.h"

#include <QFile>

namespace nfe {

Certificado::Certificado() = default;
Certificado::~Certificado() = default;
Certificado::Certificado(Certificado&&) noexcept = default;
Certificado& Certificado::operator=(Certificado&&) noexcept = default;

Certificado Certificado::carregarPfx(const QString& arquivo, const QString& senha)
{
    QFile f(arquivo);
    // Missing and unreadable files get different messages.
    if (!f.exists()) throw NFeErro(QStringLiteral("Arquivo do certificado não encontrado: %1").arg(arquivo));
    if (!f.open(QIODevice::ReadOnly)) throw NFeErro(QStringLiteral("Arquivo do certificado não pode ser lido: %1").arg(arquivo));
    return carregarPfxDados(f.readAll(), senha);
}

Certificado Certificado::carregarPfxDados(const QByteArray& pfx, const QString& senha)
{
    BibliotecaFiscal& b = BibliotecaFiscalObter();
    // The data is attached only after pfxLer succeeds, so a failed read throws and leaves no
    // half-filled certificate. Dropping the data zeroes the key it held.
    auto d = std::make_unique<Dados>();
    QString erro;
    if (!b.pfxLer(pfx, senha, *d, erro)) throw NFeErro(erro);
    Certificado c;
    c.d_ = std::move(d);
    return c;
}

// Loaded means there is data with a non-empty certificate; every accessor below checks this.
bool Certificado::carregado() const { return d_ && !d_->der.isEmpty(); }

QDateTime Certificado::vencimento() const { return carregado() ? d_->vencimento : QDateTime(); }
QDateTime Certificado::inicio() const { return carregado() ? d_->inicio : QDateTime(); }
QString Certificado::titular() const { return carregado() ? d_->titular : QString(); }
QString Certificado::cnpj() const { return carregado() ? d_->cnpj : QString(); }
QString Certificado::numeroSerie() const { return carregado() ? d_->numeroSerie : QString(); }
QByteArray Certificado::certificadoDer() const { return carregado() ? d_->der : QByteArray(); }
QByteArray Certificado::chavePrivadaPem() const { return carregado() ? d_->chavePem : QByteArray(); }

QSslCertificate Certificado::certificadoQt() const { return QSslCertificate(certificadoDer(), QSsl::Der); }

QSslKey Certificado::chaveQt() const
{
    // The key type follows what the plugin found in the file: EC, or RSA otherwise.
    return QSslKey(chavePrivadaPem(), carregado() && d_->chaveEc ? QSsl::Ec : QSsl::Rsa, QSsl::Pem, QSsl::PrivateKey);
}

QList<QSslCertificate> Certificado::cadeiaQt() const
{
    QList<QSslCertificate> r;
    if (!carregado()) return r;
    for (const QByteArray& der : d_->cadeiaDer) r << QSslCertificate(der, QSsl::Der);
    return r;
}

int CertificadoDiasParaVencer(const QDateTime& vencimento, const QDate& hoje)
{
    // Counts calendar days to the expiry's local date: expiry the day after hoje gives 1, and an
    // expired certificate gives a negative number.
    return int(hoje.daysTo(vencimento.toLocalTime().date()));
}

} // namespace nfe
