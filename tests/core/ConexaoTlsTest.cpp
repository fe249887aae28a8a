// The maker's databases as ConfigDB.ini sets them up, against a TLS peer on
// 127.0.0.1 with certificates of the test's own: the central database is
// encrypted with its certificate checked, the support connection is encrypted
// whatever conf7 says, and the shop's connection whose check cannot be set up
// never reaches the server.
#include "core/Sessao.h"
#include "core/UConexao.h"
#include "platform/db/DbError.h"
#include "platform/db/SqlConnection.h"
#include "platform/paths/Paths.h"
#include "tests/support/TdsTlsPar.h"

#include <QHostAddress>
#include <QTcpSocket>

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

// The shop asked for its server's certificate to be checked and the check
// cannot be set up: the connection is refused with the reason before the
// driver connects, so the peer never sees a login, while a readable CA reaches
// it. The peer's first connection is then the test's own empty one.
TEST(ConexaoTls, TheShopCheckThatCannotBeSetUpStopsTheConnectionBeforeTheLogin)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC"))) GTEST_SKIP() << "no QODBC driver";
    Certificados certs;
    ASSERT_TRUE(certs.criar()) << "openssl";
    QFile::copy(certs.caminho("ca.pem"), certs.caminho("ca#loja.pem"));
    QTemporaryDir pasta;
    Paths::definirPastaPrograma(pasta.path());
    const QString qt = Db::driverQt();
    Db::definirDriverQt(QStringLiteral("QODBC"));
    struct Caso { const char* nome; const char* ca; const char* visto; };
    const Caso casos[] = {
        {"the shop's CA: the login goes inside TLS", "ca.pem", "LOGIN"},
        {"a CA file that is not there", "sumiu.pem", "RECUSADO EOFError"},
        {"a CA file whose path freetds.conf cannot hold", "ca#loja.pem", "RECUSADO EOFError"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        QProcess par;
        par.start(QStringLiteral("python3"), {certs.caminho("par.py"), certs.caminho("localhost.pem"), certs.caminho("localhost.key")});
        ASSERT_TRUE(par.waitForReadyRead(90000));
        const quint16 porta = QString::fromUtf8(par.readLine()).trimmed().toUShort();
        ConfigBanco c;
        c.servidor = QStringLiteral("localhost,%1").arg(porta);
        c.banco = QStringLiteral("LOJA");
        c.usuario = QStringLiteral("caixa");
        c.senha = QStringLiteral("x");
        c.verificarCertificado = true;
        c.certificadoCA = certs.caminho(QString::fromUtf8(k.ca));
        ASSERT_TRUE(ConfigDBGravar(pasta.filePath(QStringLiteral("ConfigDB.ini")), c));
        ConexaoConfigurar();
        const bool recusado = QString::fromUtf8(k.visto) != QLatin1String("LOGIN");
        {
            SqlConnection loja(QStringLiteral("ADOC"), Sessao.ConexaoPrincipal);
            try {
                loja.banco();
                ADD_FAILURE() << "the peer never answers a login";
            } catch (const DbError& e) {
                const QString texto = QString::fromUtf8(e.what());
                EXPECT_EQ(texto == Sessao.ConexaoPrincipal.erroConfiguracao, recusado) << texto.toStdString();
                if (recusado) EXPECT_TRUE(texto.contains(k.ca)) << texto.toStdString();
            }
        }
        // Knock, so that a peer that saw nothing says so at once.
        QTcpSocket batida;
        batida.connectToHost(QHostAddress::LocalHost, porta);
        batida.waitForConnected(10000);
        batida.disconnectFromHost();
        ASSERT_TRUE(par.waitForFinished(60000));
        // Refused, the driver never connected: the peer's first connection was the knock.
        EXPECT_EQ(QString::fromUtf8(par.readAll()).trimmed(), k.visto);
    }
    Db::definirDriverQt(qt);
    Paths::definirPastaPrograma({});
    SessaoReiniciar();
}
