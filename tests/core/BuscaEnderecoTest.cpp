// The address map: the search address it builds and the browser it loads on first use.
#include "core/BuscaEndereco.h"
#include "platform/ini/IniFile.h"
#include "platform/paths/Paths.h"
#include "tests/support/ScriptedResponder.h"

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(BuscaEndereco, QueriesFromTheFilledFields)
{
    // Each filled city, state and street is followed by a comma and the postcode is appended as it
    // is, so a city alone gives "Campinas," and all four empty give "".
    struct Caso { const char* cidade; const char* uf; const char* rua; const char* cep; const char* consulta; };
    const Caso casos[] = {
        {"Campinas", "", "", "", "Campinas,"},
        {"", "", "", "", ""},
        {"São Paulo", "SP", "Rua das Flores 10", "01001-000", "São Paulo,SP,Rua das Flores 10,01001-000"},
        {"", "MG", "", "30000-000", "MG,30000-000"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(BuscaEnderecoConsulta(QString::fromUtf8(c.cidade), c.uf, QString::fromUtf8(c.rua), c.cep),
                  QString::fromUtf8(c.consulta));
    EXPECT_EQ(BuscaCoordenadaConsulta("-23.5", "-46.6"), "-23.5,-46.6");
    // An empty latitude leaves only the longitude, with no leading comma.
    EXPECT_EQ(BuscaCoordenadaConsulta("", "-46.6"), "-46.6");
}

TEST(BuscaEndereco, TypedTextIsEncodedAndCannotReshapeTheAddress)
{
    const QString base = "https://mapa.exemplo/maps";
    // q= is appended even to an empty query; blanks become %20, & %26, # %23, ã its UTF-8 bytes
    // %C3%A3, and commas are kept, so typed text stays inside the query.
    EXPECT_EQ(MapaPesquisaEndereco(base, ""), "https://mapa.exemplo/maps?q=");
    EXPECT_EQ(MapaPesquisaEndereco(base, QString::fromUtf8("Rua A & B #2,São")),
              "https://mapa.exemplo/maps?q=Rua%20A%20%26%20B%20%232,S%C3%A3o");
}

TEST(BuscaEndereco, OpensTheMapOfTheInputsAtTheConfiguredAddress)
{
    ScriptedResponder operador;
    // Tests run as root, where the browser process needs its sandbox off.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QTemporaryDir dir;
    // The program folder is a temporary directory, so the ini written next is the one the form
    // reads its map address from.
    Paths::definirPastaPrograma(dir.path());
    {
        IniFile ini;
        ini.writeString("Mapa", "Endereco", "http://127.0.0.1:9/mapa");
        ini.saveAs(Paths::iniPrograma());
    }
    BuscaEnderecoReiniciar();
    BuscaEnd.BuscaEndCidade = "Campinas";
    BuscaEnd.BuscaEndUF = "SP";
    BuscaEnd.BuscaEndEndereco = "Av Brasil 5";
    // The plugin is set only for this test and cleared before its last check, so later tests start
    // without it.
    MapaPluginDefinir(BALCAO_MAPA_PLUGIN);
    TfmBuscaEndereco f;
    EXPECT_EQ(f.WebBrowser1, nullptr);   // no browser until the first search
    f.FormShow();
    EXPECT_EQ(f.Rua->text(), "Av Brasil 5");
    EXPECT_EQ(f.windowTitle(), "http://127.0.0.1:9/mapa?q=Campinas,SP,Av%20Brasil%205,");
    ASSERT_NE(f.WebBrowser1, nullptr);
    EXPECT_TRUE(f.WebBrowser1->inherits("QWebEngineView"));
    EXPECT_EQ(f.enderecoNavegador().toString(QUrl::FullyEncoded), "http://127.0.0.1:9/mapa?q=Campinas,SP,Av%20Brasil%205,");

    f.Latitude->setText("-22.9");
    f.Longitude->setText("-47.06");
    // A coordinate search replaces the address search, and the browser follows the new address.
    f.BitBtn2Click();
    EXPECT_EQ(f.enderecoAtual(), "http://127.0.0.1:9/mapa?q=-22.9,-47.06");
    EXPECT_EQ(f.enderecoNavegador().toString(QUrl::FullyEncoded), "http://127.0.0.1:9/mapa?q=-22.9,-47.06");
    MapaPluginDefinir({});
    Paths::definirPastaPrograma({});
    EXPECT_TRUE(operador.messages().empty());
}

TEST(BuscaEndereco, WithoutTheBrowserPluginTheMapSaysSoOnceAndKeepsTheAddress)
{
    ScriptedResponder operador;
    QTemporaryDir dir;
    Paths::definirPastaPrograma(dir.path());
    // The plugin path names a file that does not exist in the temporary folder, so no browser can
    // be created.
    MapaPluginDefinir(dir.filePath("balcao_mapa"));
    BuscaEnderecoReiniciar();
    BuscaEnd.BuscaEndCidade = "Campinas";
    TfmBuscaEndereco f;
    f.FormShow();
    f.BitBtn2Click();
    // Plugin and folder are cleared before the checks, so a failing ASSERT_EQ, which returns at
    // once, does not leave them set for later tests.
    MapaPluginDefinir({});
    Paths::definirPastaPrograma({});
    EXPECT_EQ(f.WebBrowser1, nullptr);
    // The form searched twice, at FormShow and at BitBtn2Click, yet the operator gets one message.
    ASSERT_EQ(operador.messages().size(), 1u);
    EXPECT_TRUE(operador.last().startsWith(QString::fromUtf8("Não foi possível abrir o mapa neste computador.")));
    // With no ini written, the title begins with the Google Maps search address.
    EXPECT_TRUE(f.windowTitle().startsWith("https://www.google.com/maps?q="));
}
