#include "ConnectionSpec.h"
#include "OdbcDriver.h"

QString OdbcValorQuotar(const QString& valor)
{
    QString v = valor;
    v.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + v + QLatin1Char('}');
}

namespace {
// What the connection's driver is, by the library its registration loads.
Db::DriverTipo tipoDe(const ConnectionSpec& c, const QString& driverPadrao)
{
    return Db::driverTipo(c.odbcDriver.isEmpty() ? driverPadrao : c.odbcDriver);
}

// Braces only where the value needs them: SQLite's ODBC driver, used for
// local checks, does not read braced values.
QString quotarSePreciso(const QString& v)
{
    static const QString especiais = QStringLiteral("[]{}(),;?*=!@");
    bool precisa = v.trimmed() != v;
    for (QChar c : v) precisa = precisa || especiais.contains(c);
    return precisa ? OdbcValorQuotar(v) : v;
}
}

QString ConnectionSpec::odbcString(const QString& driverPadrao) const
{
    if (!sqlServer) {
        QString s = QStringLiteral("DRIVER=") + OdbcValorQuotar(odbcDriver.isEmpty() ? driverPadrao : odbcDriver)
                    + QStringLiteral(";DATABASE=") + quotarSePreciso(database) + QLatin1Char(';');
        if (!user.isEmpty()) s += QStringLiteral("UID=") + quotarSePreciso(user) + QLatin1Char(';');
        if (!password.isEmpty()) s += QStringLiteral("PWD=") + quotarSePreciso(password) + QLatin1Char(';');
        return s;
    }
    const QString driver = odbcDriver.isEmpty() ? driverPadrao : odbcDriver;
    const bool freetds = tipoDe(*this, driverPadrao) == Db::DriverTipo::FreeTds;
    QString s = QStringLiteral("DRIVER=") + OdbcValorQuotar(driver) + QLatin1Char(';');
    if (freetds && certificadoVerificado(driverPadrao)) {
        // Host and port come from the entry, so the name checked is the one configured.
        s += QStringLiteral("SERVERNAME=") + OdbcValorQuotar(servidorNome) + QLatin1Char(';');
    } else {
        QString host = server;
        QString porta;
        // FreeTDS wants the port apart; other SQL Server drivers take "host,port".
        if (freetds && host.contains(QLatin1Char(','))) {
            porta = host.section(QLatin1Char(','), 1).trimmed();
            host = host.section(QLatin1Char(','), 0, 0).trimmed();
        }
        s += QStringLiteral("SERVER=") + OdbcValorQuotar(host) + QLatin1Char(';');
        if (!porta.isEmpty()) s += QStringLiteral("PORT=") + OdbcValorQuotar(porta) + QLatin1Char(';');
    }
    s += QStringLiteral("DATABASE=") + OdbcValorQuotar(database) + QLatin1Char(';');
    s += QStringLiteral("UID=") + OdbcValorQuotar(user) + QLatin1Char(';');
    s += QStringLiteral("PWD=") + OdbcValorQuotar(password) + QLatin1Char(';');
    if (sqlServer) {
        if (freetds) {
            // FreeTDS names encryption its own way; the certificate check is in its entry.
            s += QStringLiteral("TDS_Version=7.4;ClientCharset=UTF-8;");
            // Not required: asked for, so the login goes inside TLS whenever the
            // server has it, and a server without TLS still works.
            s += encrypt ? QStringLiteral("Encryption=require;") : QStringLiteral("Encryption=request;");
        } else {
            // Microsoft's driver. It has no "TLS if the server has it": its
            // Encrypt=no sends everything after the login in clear, so asking
            // means Encrypt=yes, trusting any certificate unless it is checked
            // (every SQL Server offers TLS, at least with its own certificate).
            // An unknown driver gets the same keywords, but nothing counts on it
            // applying them (certificadoVerificado).
            const bool confiar = trustServerCertificate || !encrypt;
            s += QStringLiteral("Encrypt=yes;TrustServerCertificate=") + QLatin1String(confiar ? "yes" : "no")
                 + QLatin1Char(';');
        }
    }
    return s;
}

bool ConnectionSpec::usaFreeTds(const QString& driverPadrao) const
{
    // Decided by the driver's library, never by the name it is registered under.
    return tipoDe(*this, driverPadrao) == Db::DriverTipo::FreeTds;
}

bool ConnectionSpec::certificadoVerificado(const QString& driverPadrao) const
{
    // No server named, no name to check the certificate against: FreeTDS would
    // take the entry's name for a host and trust whatever answers there.
    if (!sqlServer || !encrypt || trustServerCertificate || server.trimmed().isEmpty()) return false;
    // Only a driver known to take the keywords given counts.
    switch (tipoDe(*this, driverPadrao)) {
    case Db::DriverTipo::FreeTds:
        // Without a CA file FreeTDS encrypts but accepts any certificate.
        return !certificadoCA.isEmpty() && !servidorNome.isEmpty();
    case Db::DriverTipo::Microsoft:
        return true;
    default:
        // A driver we do not know may ignore Encrypt= and send the login in clear.
        return false;
    }
}
