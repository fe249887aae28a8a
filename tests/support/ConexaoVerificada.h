#pragma once
// A connection target that is encrypted with the server's certificate checked
// through the program's freetds.conf entry, as ConexaoConfigurar leaves the
// maker's databases when their CA file is in place.
#include "platform/db/ConnectionSpec.h"

#include <utility>
#include <vector>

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

// The same target configured, but with the driver left not checking the
// server's certificate, each under a name for the failure message.
inline std::vector<std::pair<const char*, ConnectionSpec>> ConexoesNaoVerificadasTeste(const QString& entrada)
{
    std::vector<std::pair<const char*, ConnectionSpec>> r(3, {"", ConexaoVerificadaTeste(entrada)});
    r[0].first = "certificado confiado";
    r[0].second.trustServerCertificate = true;
    r[1].first = "sem arquivo de autoridades";
    r[1].second.certificadoCA.clear();
    r[2].first = "sem criptografia";
    r[2].second.encrypt = false;
    return r;
}
