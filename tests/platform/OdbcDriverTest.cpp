// What a driver is comes from the library unixODBC loads, not from the name
// the shop registered it under. The real FreeTDS driver is registered under
// other names in an odbcinst.ini of the test's own (ODBCSYSINI, which the
// driver manager reads once per process, so those cases run in a child
// process) and tried against peers on 127.0.0.1: one that declines
// encryption, and one that speaks TLS with certificates of the test's own.
#include "platform/db/DbError.h"
#include "platform/db/OdbcDriver.h"
#include "platform/db/SqlConnection.h"
#include "tests/support/TdsTlsPar.h"

#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>
#include <QTcpSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tdstls;

namespace {
const char* const kFilho = "BALCAO_ODBC_FILHO";
const QString kFreeTds = QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so");

bool filho() { return qEnvironmentVariableIsSet(kFilho); }
}

TEST(OdbcDriver, KindComesFromTheLibraryFile)
{
    QTemporaryDir dir;
    const QString ligacao = dir.filePath("libmsodbcsql-18.so");   // a link that only looks like Microsoft's
    ASSERT_TRUE(QFile::link(kFreeTds, ligacao));
    struct Caso { QString biblioteca; Db::DriverTipo tipo; };
    const Caso casos[] = {
        {QStringLiteral("libtdsodbc.so"), Db::DriverTipo::FreeTds},
        {kFreeTds, Db::DriverTipo::FreeTds},
        {ligacao, Db::DriverTipo::FreeTds},
        {QStringLiteral("/opt/microsoft/msodbcsql18/lib64/libmsodbcsql-18.3.so.2.1"), Db::DriverTipo::Microsoft},
        {QStringLiteral("libsqlite3odbc.so"), Db::DriverTipo::Sqlite},
        {QStringLiteral("sqlite3odbc.so"), Db::DriverTipo::Sqlite},
        {QStringLiteral("/opt/loja/libdriverloja.so"), Db::DriverTipo::Desconhecido},
        {QString(), Db::DriverTipo::Desconhecido},
    };
    for (const Caso& k : casos) EXPECT_EQ(Db::driverTipoDaBiblioteca(k.biblioteca), k.tipo) << k.biblioteca.toStdString();
}

// The parent: a private odbcinst.ini registers FreeTDS as "SQL Server" and a
// renamed copy of it as "Driver Loja"; the child runs the cases below with it.
TEST(OdbcDriver, FreeTdsUnderAnotherNameIsRecognisedAndAnUnknownDriverNeverCountsAsChecked)
{
    if (filho()) GTEST_SKIP() << "the child runs the cases";
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC"))) GTEST_SKIP() << "no QODBC driver";
    ASSERT_TRUE(QFileInfo::exists(kFreeTds)) << "FreeTDS (tdsodbc) must be installed";
    QTemporaryDir dir;
    const QString copia = dir.filePath("libdriverloja.so");
    ASSERT_TRUE(QFile::copy(kFreeTds, copia));
    QFile ini(dir.filePath("odbcinst.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // FreeTDS copied under Microsoft's file name: it still names itself libtdsodbc.
    const QString disfarce = dir.filePath("libmsodbcsql-18.3.so.2.1");
    ASSERT_TRUE(QFile::copy(kFreeTds, disfarce));
    ini.write(("[SQL Server]\nDriver=" + kFreeTds + "\n\n[Driver Loja]\nDriver=" + copia
               + "\n\n[ODBC Driver 18 for SQL Server]\nDriver=" + disfarce + "\n").toUtf8());
    ini.close();

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kFilho), QStringLiteral("1"));
    // The child runs its own tests whole, whatever share of them this process was given.
    env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    env.insert(QStringLiteral("ODBCSYSINI"), dir.path());
    env.insert(QStringLiteral("ODBCINSTINI"), QStringLiteral("odbcinst.ini"));
    env.insert(QStringLiteral("HOME"), dir.path());   // no user odbcinst.ini of the machine
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=OdbcDriverFilho.*")});
    ASSERT_TRUE(p.waitForFinished(290000));
    const QString saida = QString::fromUtf8(p.readAll());
    EXPECT_EQ(p.exitCode(), 0) << saida.toStdString();
    EXPECT_TRUE(saida.contains("[  PASSED  ] 3 tests")) << saida.toStdString();
}

TEST(OdbcDriverFilho, RegisteredNamesResolveToTheirLibraries)
{
    if (!filho()) GTEST_SKIP() << "runs inside the parent's private odbcinst.ini";
    EXPECT_EQ(Db::driverBiblioteca("SQL Server"), kFreeTds);
    EXPECT_EQ(Db::driverTipo("SQL Server"), Db::DriverTipo::FreeTds);
    EXPECT_EQ(Db::driverTipo("Driver Loja"), Db::DriverTipo::Desconhecido);
    EXPECT_EQ(Db::driverTipo("ODBC Driver 17 for SQL Server"), Db::DriverTipo::Desconhecido);   // not registered
    EXPECT_EQ(Db::bibliotecaNomeProprio(kFreeTds), "libtdsodbc.so.0");
    EXPECT_EQ(Db::bibliotecaNomeProprio("libtdsodbc.so"), "libtdsodbc.so.0");   // found where drivers are installed
    // Its file says Microsoft, the library says FreeTDS: neither is believed.
    EXPECT_EQ(Db::driverTipo("ODBC Driver 18 for SQL Server"), Db::DriverTipo::Desconhecido);
    for (const char* nome : {"SQL Server", "Driver Loja", "ODBC Driver 17 for SQL Server"})
        EXPECT_TRUE(Db::driverRecusa(nome).isEmpty()) << nome;
    const QString recusa = Db::driverRecusa("ODBC Driver 18 for SQL Server");
    EXPECT_TRUE(recusa.contains("\"ODBC Driver 18 for SQL Server\"")) << recusa.toStdString();
    EXPECT_TRUE(recusa.contains("se identifica como FreeTDS (libtdsodbc.so.0), não como Microsoft ODBC Driver for SQL Server"))
        << recusa.toStdString();

    ConnectionSpec d;
    d.server = "suporte.exemplo";
    d.database = "Suporte";
    d.user = "loja12";
    d.password = "x";
    d.encrypt = true;
    d.odbcDriver = "SQL Server";
    EXPECT_TRUE(d.odbcString({}).contains("Encryption=require;")) << d.odbcString({}).toStdString();
    EXPECT_FALSE(d.odbcString({}).contains("Encrypt=yes"));
    d.odbcDriver = "Driver Loja";
    EXPECT_TRUE(d.odbcString({}).contains("Encrypt=yes;TrustServerCertificate=no;"));
    d.certificadoCA = "/etc/ssl/certs/ca-certificates.crt";
    d.servidorNome = "balcao-suporte";
    EXPECT_FALSE(d.certificadoVerificado({})) << "an unknown driver is never counted as checking";
    d.odbcDriver = "SQL Server";
    EXPECT_TRUE(d.certificadoVerificado({}));
}

// A driver whose library names itself as another kind than its file says is
// refused before it connects: the peer's first connection is the test's knock.
TEST(OdbcDriverFilho, ADriverNamingItselfAnotherKindIsRefusedBeforeTheLogin)
{
    if (!filho()) GTEST_SKIP() << "runs inside the parent's private odbcinst.ini";
    Certificados c;
    ASSERT_TRUE(c.criar()) << "openssl";
    QProcess par;
    par.start(QStringLiteral("python3"), {c.caminho("sem-tls.py")});
    ASSERT_TRUE(par.waitForReadyRead(90000));
    const quint16 porta = QString::fromUtf8(par.readLine()).trimmed().toUShort();
    ConnectionSpec d;
    d.server = QStringLiteral("127.0.0.1,%1").arg(porta);
    d.database = "LOJA";
    d.user = "caixa";
    d.password = "x";
    d.odbcDriver = "ODBC Driver 18 for SQL Server";
    const QString qt = Db::driverQt();
    Db::definirDriverQt("QODBC");
    {
        SqlConnection loja("ADOC", d);
        try {
            loja.banco();
            ADD_FAILURE() << "connected through a driver that is not what its file says";
        } catch (const DbError& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), Db::driverRecusa(d.odbcDriver));
        }
    }
    Db::definirDriverQt(qt);
    QTcpSocket batida;
    batida.connectToHost(QHostAddress::LocalHost, porta);
    batida.waitForConnected(10000);
    batida.disconnectFromHost();
    ASSERT_TRUE(par.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(par.readAll()).trimmed(), "RECUSADO EOFError");
}

TEST(OdbcDriverFilho, WhatThePeersSee)
{
    if (!filho()) GTEST_SKIP() << "runs inside the parent's private odbcinst.ini";
    Certificados c;
    ASSERT_TRUE(c.criar()) << "openssl";

    ConnectionSpec base;
    base.server = "localhost";   // the peer's port is added when connecting
    base.database = "Suporte";
    base.user = "loja12";
    base.password = "x";
    base.encrypt = true;
    ConnectionSpec checado = base;       // as ConexaoConfigurar leaves a checked connection
    checado.certificadoCA = c.caminho("ca.pem");
    checado.servidorNome = "balcao-suporte";
    ConnectionSpec confiando = base;     // encrypted, certificate trusted
    confiando.trustServerCertificate = true;

    struct Caso {
        const char* nome;
        const char* driver;
        const ConnectionSpec* destino;
        bool comTls;               // the peer speaks TLS; otherwise it declines encryption
        const char* cert;
        bool verificado;
        const char* visto;
    };
    const Caso casos[] = {
        {"FreeTDS as \"SQL Server\", checked, a peer without TLS", "SQL Server", &checado, false, "", true, "RECUSADO"},
        {"FreeTDS as \"SQL Server\", trusting, a peer without TLS", "SQL Server", &confiando, false, "", false, "RECUSADO"},
        {"FreeTDS as \"SQL Server\", checked, the right certificate", "SQL Server", &checado, true, "localhost", true, "LOGIN"},
        {"FreeTDS as \"SQL Server\", checked, another name", "SQL Server", &checado, true, "outro.exemplo", true, "RECUSADO"},
        // A driver we cannot tell may ignore what it is asked: this one sends the
        // login in clear, and the program never counted the link as checked.
        {"a renamed driver, a peer without TLS", "Driver Loja", &checado, false, "", false, "LOGIN"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        ConnectionSpec d = *k.destino;
        d.odbcDriver = QString::fromUtf8(k.driver);
        EXPECT_EQ(d.certificadoVerificado({}), k.verificado);
        const QString visto = k.comTls ? conectar(c, QString::fromUtf8(k.cert), d) : conectarSemTls(c, d);
        EXPECT_EQ(visto, k.visto);
    }
}
