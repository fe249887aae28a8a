// ConfigDB.ini, its scrambling and the connection texts built from it.
#include "core/Sessao.h"
#include "core/UConexao.h"
#include "core/UAtualizaScripts.h"
#include "core/UAtualizacao.h"
#include "core/UDM1.h"
#include "core/UErroSql.h"
#include "platform/db/DbError.h"
#include "platform/db/SqlConnection.h"
#include "platform/db/SqlQuery.h"
#include "tests/support/FakeDatabase.h"
#include "platform/ini/IniFile.h"
#include "platform/paths/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
struct PastaPrograma {
    // Removed with the object; the destructor body runs before this member is destroyed, so the
    // program folder is cleared while the directory still exists.
    QTemporaryDir dir;
    PastaPrograma()
    {
        // From here on, calls that take no path (ConexaoConfigurar, the log writer) work inside
        // this folder.
        Paths::definirPastaPrograma(dir.path());
        SessaoReiniciar();
        ConexaoAvisosReiniciar();   // each case is a start of its own
    }
    // Points the program folder at nothing and resets the session, so later tests never read this
    // folder's file or Sessao values.
    ~PastaPrograma() { Paths::definirPastaPrograma({}); SessaoReiniciar(); }
    // The file name ConexaoConfigurar reads, which the cases write through ConfigDBGravar.
    QString ini() const { return dir.filePath("ConfigDB.ini"); }
};

// The maker's support database as an installer gives it.
void SuporteDefinir(ConfigBanco& c, const QString& servidor = QStringLiteral("sup.exemplo.com.br,1433"))
{
    c.suporteServidor = servidor;
    c.suporteBanco = QStringLiteral("Suporte");
    c.suporteUsuario = QStringLiteral("loja12");
    c.suporteSenha = QStringLiteral("s3nha-da-loja");
}

// A readable CA file (its contents are not looked at here); empty when it could not be written.
QString CaArquivo(const QTemporaryDir& dir, const char* nome)
{
    // Writes one header line only. An open failure, or a write of zero bytes, returns an empty
    // path, and every caller asserts on that.
    QFile f(dir.filePath(nome));
    if (!f.open(QIODevice::WriteOnly) || f.write("-----BEGIN CERTIFICATE-----\n") <= 0) return {};
    // The file is closed when f goes out of scope; only its path is handed back.
    return f.fileName();
}
}

// TextoEmbaralhar is its own inverse: applied twice it gives back the trimmed input, minus any
// character its tables lack.
TEST(TextoEmbaralhar, RoundTripsAndDropsUnknownCharacters)
{
    // Samples hold a backslash, comma, semicolon, braces and '=', the separators a connection
    // string would react to.
    for (const char* s : {"servidor\\SQLEXPRESS,1433", "Senha;Com}Chaves{e=Sinais", "sa", "192.168.0.10", "True"}) {
        const QString t = QString::fromUtf8(s);
        const QString e = TextoEmbaralhar(t);
        // Each sample must come out changed, so nothing is stored in the clear.
        EXPECT_NE(e, t) << s;
        // The same call unscrambles, so reading and writing the ini share one function.
        EXPECT_EQ(TextoEmbaralhar(e), t) << s;
    }
    // Outer blanks are dropped before scrambling, so "  loja  " comes back as "loja".
    EXPECT_EQ(TextoEmbaralhar(TextoEmbaralhar(QString::fromUtf8("  loja  "))), "loja");   // trimmed first
    // The two accented letters are dropped and "ação" comes back as "ao", so a value with such
    // letters cannot round-trip.
    EXPECT_EQ(TextoEmbaralhar(TextoEmbaralhar(QString::fromUtf8("ação"))), "ao");         // outside the tables
}

// Writes a full ini, checks that nothing readable leaks from it, then checks the main and support
// strings ConexaoConfigurar builds.
TEST(ConexaoConfigurar, BuildsBothTextsFromTheIni)
{
    PastaPrograma p;
    ConfigBanco c;
    c.servidor = "db01,1433";
    c.banco = "LOJA";
    c.usuario = "caixa";
    // Holds ';' and '}', which would end or close a value in an ODBC string unless escaped.
    c.senha = "p;w}d";
    c.conf7 = "True";
    SuporteDefinir(c);
    ASSERT_TRUE(ConfigDBGravar(p.ini(), c));
    // ConfigDBGravar itself leaves the file unreadable by group and others.
    EXPECT_EQ(QFile(p.ini()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    // nothing is stored in the clear
    QFile f(p.ini());
    f.open(QIODevice::ReadOnly);
    const QByteArray bruto = f.readAll();
    // The raw bytes hold neither the database name nor the password, which only holds if each
    // value is scrambled.
    EXPECT_FALSE(bruto.contains("LOJA"));
    EXPECT_FALSE(bruto.contains("p;w}d"));

    ConexaoConfigurar();
    // The ADO text puts the password in verbatim, in the fixed order Password, Persist Security
    // Info, User ID, Initial Catalog, Data Source.
    EXPECT_EQ(Sessao.StringConexao,
              "Provider=SQLOLEDB.1;Password=p;w}d;Persist Security Info=True;User ID=caixa;Initial Catalog=LOJA;Data Source=db01,1433");
    // The support string goes through the ODBC Driver 17 name, not through SQLOLEDB like the main
    // one.
    EXPECT_TRUE(Sessao.StringConexaoSuporte.startsWith("Provider=MSDASQL.1;Driver={ODBC Driver 17 for SQL Server};Server="));
    // Encrypted, and by default the server's certificate is checked, not trusted.
    EXPECT_TRUE(Sessao.StringConexaoSuporte.endsWith(";Encrypt=yes;TrustServerCertificate=no;"));
    EXPECT_TRUE(Sessao.StringConexaoSuporte.contains(
        "Server=sup.exemplo.com.br,1433;Database=Suporte;Uid=loja12;Persist Security Info=True;Pwd=s3nha-da-loja;"));
    // The support password is scrambled on disk like the main one.
    EXPECT_FALSE(bruto.contains("s3nha-da-loja"));
    // the password cannot add keywords to what the driver receives
    const QString odbc = Sessao.ConexaoPrincipal.odbcString("FreeTDS");
    // In the FreeTDS string the value is wrapped in braces and its '}' doubled, so "p;w}d" becomes
    // {p;w}}d}. Its ';' then stays inside the value instead of starting a new keyword.
    EXPECT_TRUE(odbc.contains("PWD={p;w}}d};")) << odbc.toStdString();
    EXPECT_TRUE(Sessao.ConexaoSuporte.encrypt);
}

TEST(ConexaoConfigurar, Conf7DefaultsAndBlankServer)
{
    // conf7 no longer turns the support connection's encryption off.
    for (const char* conf7 : {"True", "true", "TRUE", "", "1", "False"}) {
        ConfigBanco c;
        c.conf7 = QString::fromUtf8(conf7);
        c.usuario = "sa";
        SuporteDefinir(c);
        // Only this flag relaxes the check: the link stays encrypted and the server's certificate
        // is trusted.
        c.suporteVerificarCertificado = false;
        const Conexoes r = ConexoesMontar(c);
        EXPECT_TRUE(r.StringConexaoSuporte.endsWith(";Encrypt=yes;TrustServerCertificate=yes;")) << conf7;
        EXPECT_TRUE(r.suporte.encrypt) << conf7;
        // For FreeTDS the same setting shows as Encryption=require.
        EXPECT_TRUE(r.suporte.odbcString("FreeTDS").contains("Encryption=require;")) << conf7;
    }

    PastaPrograma p;
    {
        IniFile ini;
        // Only conf8 is present, scrambled; every other value is read as absent.
        ini.writeString("Config", "conf8", TextoEmbaralhar("9"));
        ini.saveAs(p.ini());
    }
    // Reads the file from the program folder set by p.
    ConexaoConfigurar();    // conf3 absent: "sa"; conf8 has no effect
    EXPECT_EQ(Sessao.StringConexao,
              "Provider=SQLOLEDB.1;Password=;Persist Security Info=True;User ID=sa;Initial Catalog=;Data Source=");
    // ConfigDBLer unscrambles conf8 even though it plays no part in the strings.
    EXPECT_EQ(ConfigDBLer(p.ini()).conf8, "9");

    // a blank server leaves ADOConnection1 untouched while the shared pair gets the string
    TDM1 dm;
    // ADOConnection1 gets no destination while the server is blank.
    EXPECT_TRUE(dm.ADOConnection1.destino().isEmpty());
    // The executor and report connections take the session's string even when it names no server.
    EXPECT_EQ(dm.ADOCExecut.destino().adoText, Sessao.StringConexao);
    EXPECT_EQ(dm.ADOCRelatorio.destino().adoText, Sessao.StringConexao);
}

TEST(ConexaoConfigurar, SupportCertificateIsCheckedUnlessTurnedOff)
{
    // Per case: conf7, the verify flag and the CA setting, then the expected encryption, verified
    // state, end of the ADO string and CA path.
    struct Caso {
        const char* conf7;
        bool verificar;
        const char* ca;
        bool encrypt, verificado;
        const char* adoFim;
        const char* caEsperado;
    };
    // With the check on and no CA given, the CA defaults to the system bundle path; with it off
    // the CA is empty. conf7 changes nothing across the rows.
    const Caso casos[] = {
        {"True", true, "", true, true, ";Encrypt=yes;TrustServerCertificate=no;", "/etc/ssl/certs/ca-certificates.crt"},
        {"True", true, "/opt/loja/ca.pem", true, true, ";Encrypt=yes;TrustServerCertificate=no;", "/opt/loja/ca.pem"},
        {"True", false, "", true, false, ";Encrypt=yes;TrustServerCertificate=yes;", ""},
        {"true", true, "", true, true, ";Encrypt=yes;TrustServerCertificate=no;", "/etc/ssl/certs/ca-certificates.crt"},
        {"", true, "", true, true, ";Encrypt=yes;TrustServerCertificate=no;", "/etc/ssl/certs/ca-certificates.crt"},
        {"", false, "", true, false, ";Encrypt=yes;TrustServerCertificate=yes;", ""},
    };
    for (const Caso& k : casos) {
        ConfigBanco c;
        c.conf7 = k.conf7;
        c.suporteVerificarCertificado = k.verificar;
        c.suporteCertificadoCA = k.ca;
        SuporteDefinir(c);
        const Conexoes r = ConexoesMontar(c);
        // Names the case in failures by conf7, the flag as 1 or 0, and the CA.
        SCOPED_TRACE(std::string(k.conf7) + " " + (k.verificar ? "1" : "0") + " " + k.ca);
        EXPECT_EQ(r.suporte.encrypt, k.encrypt);
        // Whether the certificate counts as verified is asked per driver; here the FreeTDS name.
        EXPECT_EQ(r.suporte.certificadoVerificado("FreeTDS"), k.verificado);
        EXPECT_TRUE(r.StringConexaoSuporte.endsWith(k.adoFim)) << r.StringConexaoSuporte.toStdString();
        EXPECT_EQ(r.suporte.certificadoCA, k.caEsperado);
        const QString odbc = r.suporte.odbcString("FreeTDS");
        // A verified link names a FreeTDS entry instead of a host, since the entry carries host,
        // port, CA and the name check.
        if (k.verificado) {
            // FreeTDS finds host, port, CA file and the name check in its entry.
            EXPECT_TRUE(odbc.contains("SERVERNAME={balcao-suporte};")) << odbc.toStdString();
            EXPECT_FALSE(odbc.contains("SERVER={"));
        } else {
            // Unverified, the host and port are split from "host,1433" and given directly.
            EXPECT_TRUE(odbc.contains("SERVER={sup.exemplo.com.br};PORT={1433};")) << odbc.toStdString();
            EXPECT_FALSE(odbc.contains("SERVERNAME"));
        }
        // Encryption=require appears exactly when encrypt is set, whichever branch ran.
        EXPECT_EQ(odbc.contains("Encryption=require;"), k.encrypt);
    }
}

TEST(ConexaoConfigurar, CheckedSupportGoesByAPrivateFreeTdsEntry)
{
    PastaPrograma p;
    QTemporaryDir outra;
    const QString ca = CaArquivo(outra, "ca da loja.pem");
    ASSERT_FALSE(ca.isEmpty());
    ConfigBanco c;
    c.conf7 = "True";
    SuporteDefinir(c, "sup.exemplo.com.br,14330");
    c.suporteCertificadoCA = ca;
    ASSERT_TRUE(ConfigDBGravar(p.ini(), c));
    // With a readable CA and the check on, this writes a freetds.conf and names it in FREETDSCONF.
    ConexaoConfigurar();

    ASSERT_TRUE(Sessao.ConexaoSuporte.certificadoVerificado("FreeTDS"));
    // The file is found only through the environment variable ConexaoConfigurar set.
    const QString conf = QString::fromLocal8Bit(qgetenv("FREETDSCONF"));
    ASSERT_FALSE(conf.isEmpty());
    QFile f(conf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(texto.contains("[balcao-suporte]\n\thost = sup.exemplo.com.br\n\tport = 14330\n")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("\tencryption = require\n"));
    // The CA path is written as given, space included.
    EXPECT_TRUE(texto.contains("\tca file = " + ca + "\n"));
    EXPECT_TRUE(texto.contains("\tcheck certificate hostname = yes\n"));
    // Nobody else may swap the CA file it names.
    EXPECT_EQ(f.permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                  | QFileDevice::WriteUser),
              QFileDevice::Permissions());
    // The folder holding the conf must also be closed to group and others, or the file could be
    // swapped inside it.
    const QFileInfo pasta(QFileInfo(conf).path());
    EXPECT_EQ(pasta.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                     | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
              QFileDevice::Permissions());
    // The generated conf carries no password.
    EXPECT_FALSE(texto.contains("s3nha-da-loja"));

    // A CA file that is not there: encrypted, certificate trusted, scripts wait;
    // one line in the error log however often the connections are set up.
    c.suporteCertificadoCA = outra.filePath("nao-existe.pem");
    ASSERT_TRUE(ConfigDBGravar(p.ini(), c));
    ConexaoConfigurar();
    EXPECT_FALSE(Sessao.ConexaoSuporte.certificadoVerificado("FreeTDS"));
    const QString odbc = Sessao.ConexaoSuporte.odbcString("FreeTDS");
    // Back to a direct host and port, with encryption still required.
    EXPECT_TRUE(odbc.contains("SERVER={sup.exemplo.com.br};PORT={14330};")) << odbc.toStdString();
    EXPECT_TRUE(odbc.contains("Encryption=require;"));
    // Configured a second time within the same start, which must not add a warning or a log line.
    ConexaoConfigurar();
    ASSERT_EQ(ConexaoAvisosCertificado().size(), 1);
    EXPECT_TRUE(ConexaoAvisosCertificado()[0].contains("[Suporte]"));
    EXPECT_TRUE(ConexaoAvisosCertificado()[0].contains(c.suporteCertificadoCA));
    QFile log(p.dir.filePath("Nuvar_Log.ini"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList linhas = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    // Two ConexaoConfigurar calls, yet a single log line.
    ASSERT_EQ(linhas.size(), 1);
    EXPECT_TRUE(linhas[0].contains(c.suporteCertificadoCA)) << linhas[0].toStdString();
}

// The central application database: encrypted, its certificate checked by
// default through an entry of its own, settings like the support's.
TEST(ConexaoConfigurar, CentralIsEncryptedAndCheckedByDefault)
{
    PastaPrograma p;
    QTemporaryDir outra;
    const QString ca = CaArquivo(outra, "central.pem");
    ASSERT_FALSE(ca.isEmpty());
    ConfigBanco c;
    c.centralServidor = "app.exemplo.com.br,1444";
    c.centralBanco = "NuvarApp";
    c.centralUsuario = "app";
    c.centralSenha = "s";
    c.centralCertificadoCA = ca;
    SuporteDefinir(c);
    c.suporteCertificadoCA = ca;
    ASSERT_TRUE(ConfigDBGravar(p.ini(), c));
    // The check being on is the default, so ConfigDBGravar writes no key for it.
    EXPECT_FALSE(IniFile(p.ini()).valueExists("Central", "VerificarCertificado"));
    // The CA path is read back with readString alone, so it is stored as given, not scrambled.
    EXPECT_EQ(IniFile(p.ini()).readString("Central", "CertificadoCA"), ca);
    ConexaoConfigurar();
    // Both CA files exist, so no warning is raised.
    EXPECT_TRUE(ConexaoAvisosCertificado().isEmpty()) << ConexaoAvisosCertificado().join('\n').toStdString();
    const ConnectionSpec& central = Sessao.ConexaoCentral;
    EXPECT_TRUE(central.encrypt);
    ASSERT_TRUE(central.certificadoVerificado("FreeTDS"));
    EXPECT_TRUE(central.odbcString("FreeTDS").contains("SERVERNAME={balcao-central};")) << central.odbcString("FreeTDS").toStdString();
    // The check is expressed for another driver name too: encrypted and certificate not trusted.
    EXPECT_TRUE(central.odbcString("ODBC Driver 18 for SQL Server").contains("Encrypt=yes;TrustServerCertificate=no;"));
    QFile f(QString::fromLocal8Bit(qgetenv("FREETDSCONF")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(texto.contains("[balcao-central]\n\thost = app.exemplo.com.br\n\tport = 1444\n")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("[balcao-suporte]\n"));
    // Neither entry holds a password line.
    EXPECT_FALSE(texto.contains("\tpassword"));

    // Relaxed by the setting: encrypted, any certificate trusted.
    c.centralVerificarCertificado = false;
    ASSERT_TRUE(ConfigDBGravar(p.ini(), c));
    // Turning the check off is the only state written, as "0".
    EXPECT_EQ(IniFile(p.ini()).readString("Central", "VerificarCertificado"), "0");
    ConexaoConfigurar();
    EXPECT_TRUE(Sessao.ConexaoCentral.encrypt);
    EXPECT_FALSE(Sessao.ConexaoCentral.certificadoVerificado("FreeTDS"));
    // With no check, no entry is used: host and port go in directly.
    EXPECT_TRUE(Sessao.ConexaoCentral.odbcString("FreeTDS").contains("SERVER={app.exemplo.com.br};PORT={1444};"));
    EXPECT_TRUE(Sessao.ConexaoCentral.odbcString("FreeTDS").contains("Encryption=require;"));

    // Its CA file missing: encrypted and trusting, logged.
    c.centralVerificarCertificado = true;
    // The check back on, but the CA file is missing.
    c.centralCertificadoCA = outra.filePath("sumiu.pem");
    ASSERT_TRUE(ConfigDBGravar(p.ini(), c));
    ConexaoConfigurar();
    EXPECT_FALSE(Sessao.ConexaoCentral.certificadoVerificado("FreeTDS"));
    // One connection's missing CA leaves the other connection's check in place.
    EXPECT_TRUE(Sessao.ConexaoSuporte.certificadoVerificado("FreeTDS"));
    // Exactly one warning, tagged with the section it came from.
    ASSERT_EQ(ConexaoAvisosCertificado().size(), 1);
    EXPECT_TRUE(ConexaoAvisosCertificado()[0].contains("[Central]"));
}

TEST(ConexaoConfigurar, SupportCertificateCanBeCheckedInsteadOfTrusted)
{
    ConfigBanco c;
    c.conf7 = "True";
    SuporteDefinir(c);
    c.suporteVerificarCertificado = true;
    const Conexoes r = ConexoesMontar(c);
    EXPECT_TRUE(r.suporte.encrypt);
    // The check means the certificate is not trusted outright.
    EXPECT_FALSE(r.suporte.trustServerCertificate);
    EXPECT_TRUE(r.StringConexaoSuporte.endsWith(";Encrypt=yes;TrustServerCertificate=no;"));
    EXPECT_TRUE(r.suporte.odbcString("FreeTDS").contains("Encryption=require;"));
    // Checked under the ODBC Driver 18 name too.
    EXPECT_TRUE(r.suporte.odbcString("ODBC Driver 18 for SQL Server").contains("Encrypt=yes;TrustServerCertificate=no;"));
}

TEST(ConexaoConfigurar, MissingFileGivesDefaults)
{
    PastaPrograma p;
    // No ConfigDB.ini exists in the folder.
    ConexaoConfigurar();
    // The user falls back to "sa" as with an absent conf3, and the server stays empty.
    EXPECT_EQ(Sessao.ConexaoPrincipal.user, "sa");
    EXPECT_TRUE(Sessao.ConexaoPrincipal.server.isEmpty());
    // The error names the file that was looked for.
    EXPECT_TRUE(Sessao.ConexaoPrincipal.erroConfiguracao.contains(p.ini()));
    // No support login of the program's own: the maker's services are off.
    EXPECT_FALSE(SuporteConfigurado(Sessao.ConexaoSuporte));
    EXPECT_TRUE(Sessao.ConexaoSuporte.password.isEmpty());
    EXPECT_TRUE(Sessao.StringConexaoSuporte.isEmpty());
}

// The program has no support login of its own: without all four [Suporte]
// values the maker's services are off, which the log says once per start.
TEST(ConexaoConfigurar, WithoutSupportSettingsTheMakersServicesAreOff)
{
    // Each case clears one of the four support values.
    struct Caso { const char* nome; void (*tirar)(ConfigBanco&); };
    const Caso casos[] = {
        {"no server", [](ConfigBanco& c) { c.suporteServidor.clear(); }},
        {"no database", [](ConfigBanco& c) { c.suporteBanco.clear(); }},
        {"no login", [](ConfigBanco& c) { c.suporteUsuario.clear(); }},
        {"no password", [](ConfigBanco& c) { c.suporteSenha.clear(); }},
    };
    for (const Caso& k : casos) {
        ConfigBanco c;
        SuporteDefinir(c);
        // Complete before the removal, so the single missing value is what fails each case.
        ASSERT_TRUE(SuporteConfigurado(c));
        k.tirar(c);
        const Conexoes r = ConexoesMontar(c);
        EXPECT_FALSE(SuporteConfigurado(c)) << k.nome;
        EXPECT_FALSE(SuporteConfigurado(r.suporte)) << k.nome;
        // One missing value empties the whole support login, not only the missing part.
        EXPECT_TRUE(r.suporte.server.isEmpty() && r.suporte.user.isEmpty() && r.suporte.password.isEmpty()) << k.nome;
        EXPECT_TRUE(r.StringConexaoSuporte.isEmpty()) << k.nome;
    }

    PastaPrograma p;
    ConfigBanco c;
    c.servidor = "db01";
    c.banco = "LOJA";
    // A main connection with no [Suporte] section at all.
    ASSERT_TRUE(ConfigDBGravar(p.ini(), c));
    FakeDatabase db;
    ConexaoConfigurar();
    // A second call in the same start must not log the support-off notice again.
    ConexaoConfigurar();
    EXPECT_FALSE(SuporteConfigurado(Sessao.ConexaoSuporte));
    // Neither worker starts, nothing is asked of any database.
    AtualizacaoReiniciar();
    AtualizaSqlReiniciar();
    // Neither worker thread starts without the support connection.
    EXPECT_FALSE(ThreadAtualexeIniciar());
    EXPECT_FALSE(ThreadAtualizaSQLIniciar());
    // An error goes straight to the local log.
    ErroSqlRegistrar("select 1", "ERP", "Teste", "Sem suporte");
    EXPECT_TRUE(db.calls().empty());
    QFile log(p.dir.filePath("Nuvar_Log.ini"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList linhas = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    // One support-off line despite two configurations, plus the one error.
    ASSERT_EQ(linhas.size(), 2) << linhas.join('\n').toStdString();
    EXPECT_TRUE(linhas[0].contains(SuporteDesligadoTexto())) << linhas[0].toStdString();
    EXPECT_TRUE(linhas[1].contains("Sem suporte"));

    // Through the real driver the support connection fails with that text, before any driver is asked.
    const QString qt = Db::driverQt();
    Db::definirDriverQt("QODBC");
    SqlConnection sup("ADOCSuporte", Sessao.ConexaoSuporte);
    try {
        // Opening fails with the support-off text before any driver is asked.
        sup.banco();
        ADD_FAILURE() << "connected without support settings";
    } catch (const DbError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), SuporteDesligadoTexto());
    }
    Db::definirDriverQt(qt);

    // Given in the file, they are used.
    SuporteDefinir(c);
    ASSERT_TRUE(ConfigDBGravar(p.ini(), c));
    ConexaoConfigurar();
    EXPECT_TRUE(SuporteConfigurado(Sessao.ConexaoSuporte));
    EXPECT_EQ(Sessao.ConexaoSuporte.user, "loja12");
}

// A ConfigDB.ini copied in readable by others is narrowed to its owner, and
// the log says so once.
TEST(ConexaoConfigurar, AFileReadableByOthersIsNarrowedOnce)
{
    PastaPrograma p;
    ConfigBanco c;
    c.servidor = "db01";
    SuporteDefinir(c);
    ASSERT_TRUE(ConfigDBGravar(p.ini(), c));
    // Group and others may read: the state a copied-in file can have.
    const QFileDevice::Permissions aberto = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                            | QFileDevice::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(p.ini(), aberto));
    // Narrows the file to its owner and logs that it did.
    ConexaoConfigurar();
    // ReadUser and WriteUser are masked out because they describe the current user, not extra
    // rights.
    EXPECT_EQ(QFile::permissions(p.ini()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Opened again during the same start.
    ASSERT_TRUE(QFile::setPermissions(p.ini(), aberto));   // copied in again during the same start
    ConexaoConfigurar();
    QFile log(p.dir.filePath("Nuvar_Log.ini"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList linhas = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    // Two narrowings, but one log line.
    ASSERT_EQ(linhas.size(), 1) << linhas.join('\n').toStdString();
    EXPECT_TRUE(linhas[0].contains("restrito ao dono: " + p.ini())) << linhas[0].toStdString();
    EXPECT_EQ(Sessao.ConexaoPrincipal.server, "db01");
}

// The shop's own connection: TLS asked for by default, required with the
// certificate checked when the shop says so; a check asked for that cannot be
// set up stops the connection with the reason, never trusts any certificate.
TEST(ConexaoConfigurar, TheShopConnectionAsksForEncryptionAndChecksWhenSet)
{
    PastaPrograma p;
    QTemporaryDir outra;
    const QString ca = CaArquivo(outra, "loja.pem");
    ASSERT_FALSE(ca.isEmpty());
    // The path is readable, but a '#' in it would start a comment in freetds.conf.
    const QString caRuim = CaArquivo(outra, "loja#1.pem");   // readable, but '#' opens a comment in freetds.conf
    ASSERT_FALSE(caRuim.isEmpty());
    // Per case: name, require flag, verify flag, CA choice, driver, expected encryption and
    // verified state, an expected text, and the server.
    struct Caso {
        const char* nome;
        bool exigir, verificar;
        const char* ca;             // "ca", "ruim", another file name or empty
        const char* driver;         // [ODBC] Driver; empty: FreeTDS
        bool encrypt, verificado;
        const char* trecho;         // in the ODBC string, or in the refusal
        // Overridden only by the last case, which leaves the server blank.
        const char* servidor = "db01,1433";
    };
    // Asked for, the link requests TLS; required, it requires it but trusts the certificate.
    // Checked, it goes by the loja entry. Every check that cannot be set up is refused, whether
    // the CA is missing, the path does not fit freetds.conf, the driver is unknown or the server
    // is blank.
    const Caso casos[] = {
        {"default: asked for", false, false, "", "", false, false, "SERVER={db01};PORT={1433};"},
        {"required, certificate trusted", true, false, "", "", true, false, "SERVER={db01};PORT={1433};"},
        {"checked: required, by its entry", false, true, "ca", "", true, true, "SERVERNAME={balcao-loja};"},
        {"checked, CA file missing: refused", true, true, "sumiu", "", true, false, "não pôde ser lido"},
        {"checked, CA path unfit for freetds.conf: refused", false, true, "ruim", "", true, false, "não cabe no freetds.conf"},
        {"checked, a driver the program does not know: refused", false, true, "ca", "Driver Loja", true, false,
         "\"Driver Loja\" (não registrado)"},
        {"checked, no server: refused, never the entry's name taken for a host", false, true, "ca", "", true, false,
         "([Config] conf1) está em branco", ""},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        ConexaoAvisosReiniciar();
        ConfigBanco c;
        c.servidor = QString::fromUtf8(k.servidor);
        c.banco = "LOJA";
        c.criptografiaExigida = k.exigir;
        c.verificarCertificado = k.verificar;
        c.driverOdbc = QString::fromUtf8(k.driver);
        const QString nomeCa = QString::fromUtf8(k.ca);
        // Maps "ca" and "ruim" to the files made above, any other name to a missing file in the
        // same folder, and blank to no CA.
        c.certificadoCA = nomeCa == "ca" ? ca : nomeCa == "ruim" ? caRuim : *k.ca ? outra.filePath(k.ca) : QString();
        ASSERT_TRUE(ConfigDBGravar(p.ini(), c));
        const ConfigBanco lido = ConfigDBLer(p.ini());
        // Both flags survive a write and a read.
        EXPECT_EQ(lido.criptografiaExigida, k.exigir);
        EXPECT_EQ(lido.verificarCertificado, k.verificar);
        ConexaoConfigurar();
        const ConnectionSpec& d = Sessao.ConexaoPrincipal;
        EXPECT_EQ(d.encrypt, k.encrypt);
        // A check asked for that did not come out verified means the connection was refused.
        const bool recusado = k.verificar && !k.verificado;
        if (!recusado) EXPECT_EQ(d.certificadoVerificado("FreeTDS"), k.verificado);
        // Asking for the check never ends with a trusted certificate.
        EXPECT_FALSE(d.trustServerCertificate && k.verificar) << "a check asked for is never dropped";
        // Problems on the shop connection go into erroConfiguracao, never the certificate
        // warnings.
        EXPECT_FALSE(ConexaoAvisosCertificado().join('\n').contains("[Config]"));
        if (recusado) {
            EXPECT_TRUE(d.erroConfiguracao.startsWith("A conexão com o banco de dados da loja não foi aberta: "))
                << d.erroConfiguracao.toStdString();
            EXPECT_TRUE(d.erroConfiguracao.contains(k.trecho)) << d.erroConfiguracao.toStdString();
            EXPECT_TRUE(d.erroConfiguracao.contains(p.ini()));
            // Through the real driver every use fails with that text before any driver is asked.
            const QString qt = Db::driverQt();
            Db::definirDriverQt("QODBC");
            SqlConnection loja("ADOC", d);
            try {
                // Every use fails with the same error text before any driver is asked.
                loja.banco();
                ADD_FAILURE() << "connected although the check could not be set up";
            } catch (const DbError& e) {
                EXPECT_EQ(QString::fromUtf8(e.what()), d.erroConfiguracao);
            }
            Db::definirDriverQt(qt);
        } else {
            EXPECT_TRUE(d.erroConfiguracao.isEmpty()) << d.erroConfiguracao.toStdString();
            const QString odbc = d.odbcString("FreeTDS");
            EXPECT_TRUE(odbc.contains(k.trecho)) << odbc.toStdString();
            // Without requiring, FreeTDS is told to request TLS; required or checked, to require
            // it.
            EXPECT_TRUE(odbc.contains(k.encrypt ? "Encryption=require;" : "Encryption=request;")) << odbc.toStdString();
        }
    }
    // The error log has the refusal, once per start.
    ConexaoConfigurar();
    QFile log(p.dir.filePath("Nuvar_Log.ini"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(log.readAll()).count("\"Driver Loja\" (não registrado)"), 1);

    // Microsoft's driver has no "TLS when the server has it": asked for, it is
    // required and any certificate trusted; checked, the certificate is checked.
    const QString microsoft = "/opt/microsoft/msodbcsql18/lib64/libmsodbcsql-18.3.so.2.1";
    ConfigBanco c;
    c.servidor = "db01";
    // With nothing asked for, this driver still encrypts and trusts any certificate, since it has
    // no request-only mode.
    EXPECT_TRUE(ConexoesMontar(c).principal.odbcString(microsoft).contains("Encrypt=yes;TrustServerCertificate=yes;"));
    EXPECT_FALSE(ConexoesMontar(c).principal.odbcString(microsoft).contains("Encrypt=no"));
    c.criptografiaExigida = true;
    EXPECT_TRUE(ConexoesMontar(c).principal.odbcString(microsoft).contains("Encrypt=yes;TrustServerCertificate=yes;"));
    // Only the check makes this driver stop trusting the certificate.
    c.verificarCertificado = true;
    EXPECT_TRUE(ConexoesMontar(c).principal.odbcString(microsoft).contains("Encrypt=yes;TrustServerCertificate=no;"));
    EXPECT_TRUE(ConexoesMontar(c).principal.certificadoVerificado(microsoft));
    // Written only when it differs from the default.
    ConfigBanco padrao;
    ASSERT_TRUE(ConfigDBGravar(p.ini(), padrao));
    // The file already held a Criptografia key, so writing the defaults over it keeps the key with
    // the value "solicitar".
    EXPECT_EQ(IniFile(p.ini()).readString("Config", "Criptografia"), "solicitar");   // the earlier value put back
    QTemporaryDir nova;
    // A fresh file gets neither key, because both values are defaults.
    ASSERT_TRUE(ConfigDBGravar(nova.filePath("ConfigDB.ini"), padrao));
    EXPECT_FALSE(IniFile(nova.filePath("ConfigDB.ini")).valueExists("Config", "Criptografia"));
    EXPECT_FALSE(IniFile(nova.filePath("ConfigDB.ini")).valueExists("Config", "VerificarCertificado"));
}

// Reading a file and writing it back stores no keys the file did not have.
TEST(ConexaoConfigurar, WritingTheFileBackStoresOnlyWhatWasGiven)
{
    // As the settings tool does: read, take the answers, write.
    PastaPrograma p;
    {
        IniFile ini;
        // Only conf1 is given.
        ini.writeString("Config", "conf1", TextoEmbaralhar("db01"));
        ini.saveAs(p.ini());
    }
    ConfigBanco c = ConfigDBLer(p.ini());
    EXPECT_TRUE(c.suporteSenha.isEmpty());
    c.banco = "LOJA";
    // Writes back after taking one answer, as the settings tool does.
    ASSERT_TRUE(ConfigDBGravar(p.ini(), c));
    IniFile gravado(p.ini());
    // No support password or server is invented on the way back.
    EXPECT_FALSE(gravado.valueExists("Suporte", "Senha"));
    EXPECT_FALSE(gravado.valueExists("Suporte", "Servidor"));

    // Without it the support connection has no login at all; the given ones are used.
    EXPECT_TRUE(ConexoesMontar(ConfigDBLer(p.ini())).suporte.password.isEmpty());
    SuporteDefinir(c);
    c.suporteSenha = "outra";
    ASSERT_TRUE(ConfigDBGravar(p.ini(), c));
    // A given support password is used as written.
    EXPECT_EQ(ConexoesMontar(ConfigDBLer(p.ini())).suporte.password, "outra");
    EXPECT_EQ(ConfigDBLer(p.ini()).suporteUsuario, "loja12");

    // The certificate check is the default: only turning it off is written.
    EXPECT_FALSE(IniFile(p.ini()).valueExists("Suporte", "VerificarCertificado"));
    c.suporteVerificarCertificado = false;
    ASSERT_TRUE(ConfigDBGravar(p.ini(), c));
    EXPECT_EQ(IniFile(p.ini()).readString("Suporte", "VerificarCertificado"), "0");
    EXPECT_FALSE(ConfigDBLer(p.ini()).suporteVerificarCertificado);
}

namespace {
// A codigo of -1 means the tool did not finish in time or crashed.
struct Execucao {
    int codigo = -1;
    QString saida, erros;
};
// Runs the tool at BALCAO_CONFIGDB on a given file and feeds it all of the input at once.
Execucao ConfigDBRodar(const QString& arquivo, const QByteArray& entrada)
{
    QProcess p;
    p.start(QStringLiteral(BALCAO_CONFIGDB), {QStringLiteral("--arquivo"), arquivo});
    p.write(entrada);
    // Closing stdin lets the tool see the end of the input, which one of the cases depends on.
    p.closeWriteChannel();
    Execucao r;
    // Waits up to 30 s; on a timeout the empty result, with codigo -1, is returned.
    if (!p.waitForFinished(30000)) return r;
    // A crash gives -1 rather than whatever exit code was left.
    r.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.saida = QString::fromUtf8(p.readAllStandardOutput());
    r.erros = QString::fromUtf8(p.readAllStandardError());
    return r;
}
}

// Fed from a pipe, the tool takes one answer per line as from a terminal, and
// says "gravado" only when the file gives back what was typed.
TEST(ConfigDBFerramenta, PipedAnswersAreSavedOrNothingIsReported)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("ConfigDB.ini");
    // The answers, one per line: server, database, user, password, driver (blank gives FreeTDS),
    // "exigir", "s" to check, then the four support values.
    Execucao r = ConfigDBRodar(ini, "db01,1433\nLOJA\ncaixa\np;w}d\n\nexigir\ns\nsup.exemplo.com.br\nSuporte\nloja12\ns3nha\n");
    EXPECT_EQ(r.codigo, 0) << r.erros.toStdString();
    EXPECT_TRUE(r.saida.contains(ini + " gravado.")) << r.saida.toStdString();
    ConfigBanco c = ConfigDBLer(ini);
    EXPECT_EQ(c.servidor, "db01,1433");
    EXPECT_EQ(c.banco, "LOJA");
    EXPECT_EQ(c.usuario, "caixa");
    EXPECT_EQ(c.senha, "p;w}d");
    // The blank fifth answer gave the FreeTDS driver.
    EXPECT_EQ(c.driverOdbc, "FreeTDS");
    EXPECT_TRUE(c.criptografiaExigida);
    EXPECT_TRUE(c.verificarCertificado);
    EXPECT_TRUE(SuporteConfigurado(c));
    EXPECT_EQ(c.suporteServidor, "sup.exemplo.com.br");
    EXPECT_EQ(c.suporteSenha, "s3nha");
    QFile gravado(ini);
    ASSERT_TRUE(gravado.open(QIODevice::ReadOnly));
    // The support password was typed in the clear but is stored scrambled.
    EXPECT_FALSE(gravado.readAll().contains("s3nha"));
    EXPECT_EQ(QFile(ini).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    // Enter keeps each value the file holds.
    r = ConfigDBRodar(ini, "\n\n\n\n\n\n\n\n\n\n\n");
    EXPECT_EQ(r.codigo, 0) << r.erros.toStdString();
    c = ConfigDBLer(ini);
    EXPECT_EQ(c.banco, "LOJA");
    EXPECT_EQ(c.senha, "p;w}d");
    EXPECT_EQ(c.suporteSenha, "s3nha");
    EXPECT_TRUE(c.verificarCertificado);
    // Only the encryption answer and the check answer change, to "solicitar" and "n".
    r = ConfigDBRodar(ini, "\n\n\n\n\nsolicitar\nn\n\n\n\n\n");
    EXPECT_EQ(r.codigo, 0) << r.erros.toStdString();
    c = ConfigDBLer(ini);
    EXPECT_FALSE(c.criptografiaExigida);
    EXPECT_FALSE(c.verificarCertificado);

    struct Caso {
        const char* nome;
        QByteArray entrada;
        const char* motivo;
    };
    // Each input must be rejected: one ends early, one has a password with characters
    // TextoEmbaralhar drops, one has blanks around the database, one has such a support password,
    // and one gives an unknown encryption word.
    const Caso casos[] = {
        {"the input ends before the password", "db02\nOUTRA\n", "terminou antes"},
        {"a password the file cannot keep", "db02\nOUTRA\nsa\nsenha-ação\n\n\n\n\n\n\n\n", "Senha"},
        {"blanks around the database", "db02\n OUTRA \nsa\nx\n\n\n\n\n\n\n\n", "Banco de dados"},
        {"a support password the file cannot keep", "db02\nOUTRA\nsa\nx\n\n\n\n\n\n\nsenha-ç\n", "Senha do suporte"},
        {"an encryption the tool does not know", "db02\nOUTRA\nsa\nx\n\ntalvez\n\n\n\n\n\n", "Criptografia"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        // The file's bytes are saved before each run.
        QFile antes(ini);
        ASSERT_TRUE(antes.open(QIODevice::ReadOnly));
        const QByteArray conteudo = antes.readAll();
        antes.close();
        r = ConfigDBRodar(ini, k.entrada);
        // A rejection means a non-zero exit, no "gravado", the reason on stderr, and the file
        // unchanged.
        EXPECT_NE(r.codigo, 0);
        EXPECT_FALSE(r.saida.contains("gravado")) << r.saida.toStdString();
        EXPECT_TRUE(r.erros.contains(k.motivo)) << r.erros.toStdString();
        QFile depois(ini);
        ASSERT_TRUE(depois.open(QIODevice::ReadOnly));
        EXPECT_EQ(depois.readAll(), conteudo);
    }
}
