// The certificate check of a connection that goes by an entry of the
// program's own freetds.conf, against a TLS peer on 127.0.0.1: the real
// FreeTDS driver either reaches the login (certificate accepted) or gives up
// during the handshake.
#include "tests/support/TdsTlsPar.h"

#include <gtest/gtest.h>

using namespace tdstls;

TEST(FreeTdsTls, TheServerCertificateIsCheckedThroughThePrivateEntry)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC"))) GTEST_SKIP() << "no QODBC driver";
    Certificados c;
    ASSERT_TRUE(c.criar()) << "openssl";

    ConnectionSpec verificado;
    verificado.database = "NuvarSuporte";
    verificado.user = "sa";
    verificado.password = "x";
    verificado.encrypt = true;
    verificado.servidorNome = "balcao-suporte";
    verificado.server = "localhost";   // the peer's port is added when connecting
    ConnectionSpec semEntrada = verificado;   // encrypted, no CA file: what the driver does on its own
    semEntrada.servidorNome.clear();

    struct Caso { const char* nome; const char* ca; const char* cert; bool entrada; const char* visto; };
    const Caso casos[] = {
        {"the shop's CA and the right name", "ca.pem", "localhost", true, "LOGIN"},
        {"a CA that did not sign it", "/etc/ssl/certs/ca-certificates.crt", "localhost", true, "RECUSADO"},
        {"a certificate for another name", "ca.pem", "outro.exemplo", true, "RECUSADO"},
        {"without the entry anything passes", "", "outro.exemplo", false, "LOGIN"},
    };
    for (const Caso& k : casos) {
        ConnectionSpec d = k.entrada ? verificado : semEntrada;
        d.certificadoCA = QString::fromUtf8(k.ca).startsWith('/') || !*k.ca ? QString::fromUtf8(k.ca) : c.caminho(k.ca);
        EXPECT_EQ(d.certificadoVerificado("FreeTDS"), k.entrada) << k.nome;
        EXPECT_EQ(conectar(c, k.cert, d), k.visto) << k.nome;
    }
}
