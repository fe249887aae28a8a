// ConfigDB.ini, its scrambling and the connection texts built from it.
#include "core/Sessao.h"
#include "core/UConexao.h"
#include "core/UDM1.h"
#include "platform/ini/IniFile.h"
#include "platform/paths/Paths.h"

#include <QFile>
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
    EXPECT_TRUE(Sessao.StringConexaoSuporte.endsWith(";Encrypt=yes;TrustServerCertificate=yes;"));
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
}
