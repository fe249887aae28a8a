// The maker's databases as ConfigDB.ini sets them up, against a TLS peer on
// 127.0.0.1 with certificates of the test's own: the central database is
// encrypted with its certificate checked, the support connection is encrypted
// whatever conf7 says.
#include "core/UConexao.h"
#include "tests/support/TdsTlsPar.h"

#include <gtest/gtest.h>

using namespace tdstls;

// The shop's own connection as [Config] sets it up, against a peer that
// speaks TLS and one that declines encryption.
TEST(ConexaoTls, TheShopConnectionAsksForTlsAndRequiresItWhenSet)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC"))) GTEST_SKIP() << "no QODBC driver";
    Certificados certs;
    ASSERT_TRUE(certs.criar()) << "openssl";
    struct Caso {
        const char* nome;
        bool exigir, verificar;
        const char* certServidor;   // empty: the peer declines encryption
        const char* visto;
    };
    const Caso casos[] = {
        {"default, a server with TLS: the login goes inside it", false, false, "outro.exemplo", "LOGIN"},
        {"default, a server without TLS still works", false, false, "", "LOGIN"},
        {"required, a server without TLS: no login", true, false, "", "RECUSADO"},
        {"required, any certificate", true, false, "outro.exemplo", "LOGIN"},
        {"checked, the shop's CA and the right name", false, true, "localhost", "LOGIN"},
        {"checked, a certificate for another name", false, true, "outro.exemplo", "RECUSADO"},
        {"checked, a server without TLS: no login", false, true, "", "RECUSADO"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        ConfigBanco c;
        c.servidor = QStringLiteral("localhost");
        c.banco = QStringLiteral("LOJA");
        c.usuario = QStringLiteral("caixa");
        c.senha = QStringLiteral("x");
        c.criptografiaExigida = k.exigir;
        c.verificarCertificado = k.verificar;
        c.certificadoCA = certs.caminho(QStringLiteral("ca.pem"));
        const ConnectionSpec d = ConexoesMontar(c).principal;
        EXPECT_EQ(d.certificadoVerificado(QStringLiteral("FreeTDS")), k.verificar);
        const QString visto = *k.certServidor ? conectar(certs, QString::fromUtf8(k.certServidor), d) : conectarSemTls(certs, d);
        EXPECT_EQ(visto, k.visto);
    }
}

TEST(ConexaoTls, CentralAndSupportAreEncryptedAndCheckedAsConfigured)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC"))) GTEST_SKIP() << "no QODBC driver";
    Certificados certs;
    ASSERT_TRUE(certs.criar()) << "openssl";

    struct Caso {
        const char* nome;
        bool central;          // the central database, else the support
        bool verificar;        // [..] VerificarCertificado
        const char* certServidor;
        const char* visto;
    };
    const Caso casos[] = {
        {"central, the shop's CA and the right name", true, true, "localhost", "LOGIN"},
        {"central, a certificate for another name", true, true, "outro.exemplo", "RECUSADO"},
        {"central, check relaxed: encrypted all the same", true, false, "outro.exemplo", "LOGIN"},
        {"support without conf7, checked", false, true, "localhost", "LOGIN"},
        {"support without conf7, another name", false, true, "outro.exemplo", "RECUSADO"},
        {"support without conf7, check relaxed: encrypted", false, false, "outro.exemplo", "LOGIN"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        ConfigBanco c;
        c.conf7 = QString();   // the file as most shops have it
        c.centralServidor = QStringLiteral("localhost");
        c.centralBanco = QStringLiteral("NuvarApp");
        c.centralUsuario = QStringLiteral("app");
        c.centralSenha = QStringLiteral("x");
        c.suporteServidor = QStringLiteral("localhost");
        c.suporteBanco = QStringLiteral("Suporte");
        c.suporteUsuario = QStringLiteral("loja12");
        c.suporteSenha = QStringLiteral("x");
        c.centralVerificarCertificado = c.suporteVerificarCertificado = k.verificar;
        c.centralCertificadoCA = c.suporteCertificadoCA = certs.caminho(QStringLiteral("ca.pem"));
        const Conexoes r = ConexoesMontar(c);
        const ConnectionSpec& d = k.central ? r.central : r.suporte;
        EXPECT_EQ(d.certificadoVerificado(QStringLiteral("FreeTDS")), k.verificar);
        EXPECT_EQ(conectar(certs, QString::fromUtf8(k.certServidor), d), k.visto);
    }
}
