#include "QrCodeNFCe.h"

#include "ChaveAcesso.h"
#include "NFeErro.h"

#include <QCryptographicHash>

namespace nfe {

QString QrCodeNFCeMontar(const QrCodeDados& d)
{
    if (!ChaveValida(d.chave)) throw NFeErro(QStringLiteral("QR Code: chave de acesso inválida."));
    if (d.tpAmb != 1 && d.tpAmb != 2) throw NFeErro(QStringLiteral("QR Code: ambiente inválido."));
    QString url = d.urlConsulta.trimmed();
    if (!url.startsWith(QLatin1String("http"), Qt::CaseInsensitive)) url.prepend(QStringLiteral("https://"));
    // When the address already carries a query string, p joins it as a further parameter with "&".
    const QString sep = url.contains(QLatin1Char('?')) ? QStringLiteral("&p=") : QStringLiteral("?p=");
    if (d.versao == 3) return url + sep + d.chave + QStringLiteral("|3|") + QString::number(d.tpAmb);
    if (d.versao == 2) {
        bool ok = false;
        const int id = d.idCsc.trimmed().toInt(&ok);
        if (!ok || id <= 0 || d.csc.trimmed().isEmpty())
            throw NFeErro(QStringLiteral("QR Code: identificador do CSC ou CSC não informado."));
        const QString p = d.chave + QStringLiteral("|2|") + QString::number(d.tpAmb) + QLatin1Char('|') + QString::number(id);
        // The hash covers the p text followed by the trimmed CSC, written as uppercase hex, so the
        // CSC shapes the result but never appears in it.
        const QByteArray hash = QCryptographicHash::hash((p + d.csc.trimmed()).toUtf8(), QCryptographicHash::Sha1).toHex().toUpper();
        return url + sep + p + QLatin1Char('|') + QString::fromLatin1(hash);
    }
    throw NFeErro(QStringLiteral("QR Code: versão %1 não suportada.").arg(d.versao));
}

} // namespace nfe
