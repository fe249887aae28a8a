// ConfigDB.ini, its scrambling and the connection texts built from it.
#include "core/Sessao.h"
#include "core/UConexao.h"
#include "core/UDM1.h"
#include "platform/ini/IniFile.h"
#include "platform/paths/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
struct PastaPrograma {
    QTemporaryDir dir;
    PastaPrograma() { Paths::definirPastaPrograma(dir.path()); SessaoReiniciar(); }
    ~PastaPrograma() { Paths::definirPastaPrograma({}); SessaoReiniciar(); }
    QString ini() const { return dir.filePath("ConfigDB.ini"); }
};
}

TEST(TextoEmbaralhar, RoundTripsAndDropsUnknownCharacters)
{
    for (const char* s : {"servidor\\SQLEXPRESS,1433", "Senha;Com}Chaves{e=Sinais", "sa", "192.168.0.10", "True"}) {
        const QString t = QString::fromUtf8(s);
        const QString e = TextoEmbaralhar(t);
        EXPECT_NE(e, t) << s;
        EXPECT_EQ(TextoEmbaralhar(e), t) << s;
    }
    EXPECT_EQ(TextoEmbaralhar(TextoEmbaralhar(QString::fromUtf8("  loja  "))), "loja");   // trimmed first
    EXPECT_EQ(TextoEmbaralhar(TextoEmbaralhar(QString::fromUtf8("ação"))), "ao");         // outside the tables
}

TEST(ConexaoConfigurar, BuildsBothTextsFromTheIni)
{
    PastaPrograma p;
    ConfigBanco c;
    c.servidor = "db01,1433";
    c.banco = "LOJA";
    c.usuario = "caixa";
    c.senha = "p;w}d";
    c.conf7 = "True";
    ASSERT_TRUE(ConfigDBGravar(p.ini(), c));
    EXPECT_EQ(QFile(p.ini()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    // nothing is stored in the clear
    QFile f(p.ini());
    f.open(QIODevice::ReadOnly);
    const QByteArray bruto = f.readAll();
    EXPECT_FALSE(bruto.contains("LOJA"));
    EXPECT_FALSE(bruto.contains("p;w}d"));

    ConexaoConfigurar();
    EXPECT_EQ(Sessao.StringConexao,
              "Provider=SQLOLEDB.1;Password=p;w}d;Persist Security Info=True;User ID=caixa;Initial Catalog=LOJA;Data Source=db01,1433");
    EXPECT_TRUE(Sessao.StringConexaoSuporte.startsWith("Provider=MSDASQL.1;Driver={ODBC Driver 17 for SQL Server};Server="));
    // Encrypted, and by default the server's certificate is checked, not trusted.
    EXPECT_TRUE(Sessao.StringConexaoSuporte.endsWith(";Encrypt=yes;TrustServerCertificate=no;"));
    EXPECT_TRUE(Sessao.StringConexaoSuporte.contains(";Uid=sa;Persist Security Info=True;Pwd=qdn*518349;"));
    // the password cannot add keywords to what the driver receives
    const QString odbc = Sessao.ConexaoPrincipal.odbcString("FreeTDS");
    EXPECT_TRUE(odbc.contains("PWD={p;w}}d};")) << odbc.toStdString();
    EXPECT_TRUE(Sessao.ConexaoSuporte.encrypt);
}

TEST(ConexaoConfigurar, Conf7DefaultsAndBlankServer)
{
    struct Caso { const char* conf7; const char* flag; };
    const Caso casos[] = {{"True", "yes"}, {"true", "no"}, {"TRUE", "no"}, {"", "no"}, {"1", "no"}};
    for (const auto& caso : casos) {
        ConfigBanco c;
        c.conf7 = QString::fromUtf8(caso.conf7);
        c.usuario = "sa";
        c.suporteVerificarCertificado = false;   // the flag written twice, as the maker's string has it
        const Conexoes r = ConexoesMontar(c);
        EXPECT_TRUE(r.StringConexaoSuporte.endsWith(QStringLiteral(";Encrypt=%1;TrustServerCertificate=%1;").arg(caso.flag)))
            << caso.conf7;
    }

    PastaPrograma p;
    {
        IniFile ini;
        ini.writeString("Config", "conf8", TextoEmbaralhar("9"));
        ini.saveAs(p.ini());
    }
    ConexaoConfigurar();    // conf3 absent: "sa"; conf8 has no effect
    EXPECT_EQ(Sessao.StringConexao,
              "Provider=SQLOLEDB.1;Password=;Persist Security Info=True;User ID=sa;Initial Catalog=;Data Source=");
    EXPECT_EQ(ConfigDBLer(p.ini()).conf8, "9");

    // a blank server leaves ADOConnection1 untouched while the shared pair gets the string
    TDM1 dm;
    EXPECT_TRUE(dm.ADOConnection1.destino().isEmpty());
    EXPECT_EQ(dm.ADOCExecut.destino().adoText, Sessao.StringConexao);
    EXPECT_EQ(dm.ADOCRelatorio.destino().adoText, Sessao.StringConexao);
}

TEST(ConexaoConfigurar, SupportCertificateIsCheckedUnlessTurnedOff)
{
    struct Caso {
        const char* conf7;
        bool verificar;
        const char* ca;
        bool encrypt, verificado;
        const char* adoFim;
        const char* caEsperado;
    };
    const Caso casos[] = {
        {"True", true, "", true, true, ";Encrypt=yes;TrustServerCertificate=no;", "/etc/ssl/certs/ca-certificates.crt"},
        {"True", true, "/opt/loja/ca.pem", true, true, ";Encrypt=yes;TrustServerCertificate=no;", "/opt/loja/ca.pem"},
        {"True", false, "", true, false, ";Encrypt=yes;TrustServerCertificate=yes;", ""},
        {"true", true, "", false, false, ";Encrypt=no;TrustServerCertificate=no;", ""},
        {"", true, "", false, false, ";Encrypt=no;TrustServerCertificate=no;", ""},
    };
    for (const Caso& k : casos) {
        ConfigBanco c;
        c.conf7 = k.conf7;
        c.suporteVerificarCertificado = k.verificar;
        c.suporteCertificadoCA = k.ca;
        const Conexoes r = ConexoesMontar(c);
        SCOPED_TRACE(std::string(k.conf7) + " " + (k.verificar ? "1" : "0") + " " + k.ca);
        EXPECT_EQ(r.suporte.encrypt, k.encrypt);
        EXPECT_EQ(r.suporte.certificadoVerificado("FreeTDS"), k.verificado);
        EXPECT_TRUE(r.StringConexaoSuporte.endsWith(k.adoFim)) << r.StringConexaoSuporte.toStdString();
        EXPECT_EQ(r.suporte.certificadoCA, k.caEsperado);
        const QString odbc = r.suporte.odbcString("FreeTDS");
        if (k.verificado) {
            // FreeTDS finds host, port, CA file and the name check in its entry.
            EXPECT_TRUE(odbc.contains("SERVERNAME={balcao-suporte};")) << odbc.toStdString();
            EXPECT_FALSE(odbc.contains("SERVER={"));
        } else {
            EXPECT_TRUE(odbc.contains("SERVER={suporte.nuvar.com.br};PORT={1433};")) << odbc.toStdString();
            EXPECT_FALSE(odbc.contains("SERVERNAME"));
        }
        EXPECT_EQ(odbc.contains("Encryption=require;"), k.encrypt);
    }
}

TEST(ConexaoConfigurar, CheckedSupportGoesByAPrivateFreeTdsEntry)
{
    PastaPrograma p;
    QTemporaryDir outra;
    const QString ca = outra.filePath("ca da loja.pem");
    {
        QFile f(ca);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("-----BEGIN CERTIFICATE-----\n");
    }
    ConfigBanco c;
    c.conf7 = "True";
    c.suporteServidor = "sup.exemplo.com.br,14330";
    c.suporteCertificadoCA = ca;
    ASSERT_TRUE(ConfigDBGravar(p.ini(), c));
    ConexaoConfigurar();

    ASSERT_TRUE(Sessao.ConexaoSuporte.certificadoVerificado("FreeTDS"));
    const QString conf = QString::fromLocal8Bit(qgetenv("FREETDSCONF"));
    ASSERT_FALSE(conf.isEmpty());
    QFile f(conf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(texto.contains("[balcao-suporte]\n\thost = sup.exemplo.com.br\n\tport = 14330\n")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("\tencryption = require\n"));
    EXPECT_TRUE(texto.contains("\tca file = " + ca + "\n"));
    EXPECT_TRUE(texto.contains("\tcheck certificate hostname = yes\n"));
    // Nobody else may swap the CA file it names.
    EXPECT_EQ(f.permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                  | QFileDevice::WriteUser),
              QFileDevice::Permissions());
    const QFileInfo pasta(QFileInfo(conf).path());
    EXPECT_EQ(pasta.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                     | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
              QFileDevice::Permissions());
    EXPECT_FALSE(texto.contains("qdn*518349"));

    // A CA file that is not there: connected as before, certificate trusted, scripts wait.
    c.suporteCertificadoCA = outra.filePath("nao-existe.pem");
    ASSERT_TRUE(ConfigDBGravar(p.ini(), c));
    ConexaoConfigurar();
    EXPECT_FALSE(Sessao.ConexaoSuporte.certificadoVerificado("FreeTDS"));
    EXPECT_TRUE(Sessao.ConexaoSuporte.odbcString("FreeTDS").contains("SERVER={sup.exemplo.com.br};PORT={14330};"));
}

TEST(ConexaoConfigurar, SupportCertificateCanBeCheckedInsteadOfTrusted)
{
    ConfigBanco c;
    c.conf7 = "True";
    c.suporteVerificarCertificado = true;
    const Conexoes r = ConexoesMontar(c);
    EXPECT_TRUE(r.suporte.encrypt);
    EXPECT_FALSE(r.suporte.trustServerCertificate);
    EXPECT_TRUE(r.StringConexaoSuporte.endsWith(";Encrypt=yes;TrustServerCertificate=no;"));
    EXPECT_TRUE(r.suporte.odbcString("FreeTDS").contains("Encryption=require;"));
    EXPECT_TRUE(r.suporte.odbcString("ODBC Driver 18 for SQL Server").contains("Encrypt=yes;TrustServerCertificate=no;"));
}

TEST(ConexaoConfigurar, MissingFileGivesDefaults)
{
    PastaPrograma p;
    ConexaoConfigurar();
    EXPECT_EQ(Sessao.ConexaoPrincipal.user, "sa");
    EXPECT_TRUE(Sessao.ConexaoPrincipal.server.isEmpty());
    EXPECT_EQ(Sessao.ConexaoSuporte.password, "qdn*518349");
    EXPECT_TRUE(Sessao.ConexaoPrincipal.erroConfiguracao.contains(p.ini()));
    EXPECT_TRUE(Sessao.ConexaoSuporte.erroConfiguracao.isEmpty());
}

TEST(ConexaoConfigurar, WritingTheFileBackStoresOnlyWhatWasGiven)
{
    // As the settings tool does: read, take the answers, write.
    PastaPrograma p;
    {
        IniFile ini;
        ini.writeString("Config", "conf1", TextoEmbaralhar("db01"));
        ini.saveAs(p.ini());
    }
    ConfigBanco c = ConfigDBLer(p.ini());
    EXPECT_TRUE(c.suporteSenha.isEmpty());
    c.banco = "LOJA";
    ASSERT_TRUE(ConfigDBGravar(p.ini(), c));
    IniFile gravado(p.ini());
    EXPECT_FALSE(gravado.valueExists("Suporte", "Senha"));
    EXPECT_FALSE(gravado.valueExists("Suporte", "Servidor"));
    QFile f(p.ini());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains(TextoEmbaralhar(SuportePadrao::Senha).toUtf8()));

    // Without it, the support connection still gets the built-in default; a given one wins.
    EXPECT_EQ(ConexoesMontar(ConfigDBLer(p.ini())).suporte.password, SuportePadrao::Senha);
    c.suporteSenha = "outra";
    ASSERT_TRUE(ConfigDBGravar(p.ini(), c));
    EXPECT_EQ(ConexoesMontar(ConfigDBLer(p.ini())).suporte.password, "outra");

    // The certificate check is the default: only turning it off is written.
    EXPECT_FALSE(IniFile(p.ini()).valueExists("Suporte", "VerificarCertificado"));
    c.suporteVerificarCertificado = false;
    ASSERT_TRUE(ConfigDBGravar(p.ini(), c));
    EXPECT_EQ(IniFile(p.ini()).readString("Suporte", "VerificarCertificado"), "0");
    EXPECT_FALSE(ConfigDBLer(p.ini()).suporteVerificarCertificado);
}
