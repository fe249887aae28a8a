#pragma once
// A connection target that is encrypted with the server's certificate checked
// through the program's freetds.conf entry, as ConexaoConfigurar leaves the
// maker's databases when their CA file is in place.
#include "platform/db/ConnectionSpec.h"

inline ConnectionSpec ConexaoVerificadaTeste(const QString& entrada = QStringLiteral("balcao-central"))
{
    ConnectionSpec d;
    d.server = QStringLiteral("central.exemplo.com.br,1433");
    d.database = QStringLiteral("NuvarApp");
    d.user = QStringLiteral("app");
    d.password = QStringLiteral("x");
    d.encrypt = true;
    d.certificadoCA = QStringLiteral("/etc/ssl/certs/ca-certificates.crt");
    d.servidorNome = entrada;
    return d;
}
