/*
 * Tests IniFile against Windows-style INI rules. Section and key names match without regard to
 * case, and values are taken verbatim. A missing or non-numeric value yields the default. Bytes
 * that are not valid UTF-8 are read as CP1252 and survive a save and reload.
 */
#include "platform/ini/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Writes the bytes exactly as given, CRLF endings included, to x.ini in the temporary directory,
// so each test controls the file's encoding.
QString escrever(const QTemporaryDir& d, const QByteArray& bytes)
{
    const QString p = d.filePath(QStringLiteral("x.ini"));
    QFile f(p);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return p;
}
}

TEST(IniFile, WindowsSemantics)
{
    QTemporaryDir d;
    const QString p = escrever(d, "; comentario\r\n[Telas]\r\nLista=1, 2\r\nCaminho=C:\\dados\\x\r\n[CONF]\r\nAtivo=1\r\nZero=0\r\nTexto=abc\r\n");
    IniFile ini(p);
    EXPECT_EQ(ini.readString("telas", "LISTA"), "1, 2");           // no list splitting
    EXPECT_EQ(ini.readString("Telas", "caminho"), "C:\\dados\\x");  // no escapes
    EXPECT_TRUE(ini.readBool("conf", "ativo"));
    // A stored 0 overrides the true default, unlike the non-number below.
    EXPECT_FALSE(ini.readBool("conf", "zero", true));
    EXPECT_TRUE(ini.readBool("conf", "texto", true));               // not a number: the default
    EXPECT_EQ(ini.readString("Falta", "x", "padrao"), "padrao");
    EXPECT_EQ(ini.readInteger("conf", "texto", 7), 7);
}

TEST(IniFile, Cp1252FallbackAndRoundTrip)
{
    QTemporaryDir d;
    // These bytes are not valid UTF-8, so the reader must fall back to CP1252, as the expected
    // texts confirm.
    const QString p = escrever(d, "[Impress\xe3o]\r\nmodelo=Or\xe7" "amento \x80\r\n");
    IniFile ini(p);
    EXPECT_EQ(ini.readString(QString::fromUtf8("Impressão"), "modelo"), QString::fromUtf8("Orçamento €"));

    ini.writeString(QString::fromUtf8("Impressão"), "imprimir", "S");
    ini.writeString("Nova", "chave", "valor; com = sinais");
    ASSERT_TRUE(ini.save());
    IniFile de_novo(p);
    EXPECT_EQ(de_novo.readString(QString::fromUtf8("IMPRESSÃO"), "MODELO"), QString::fromUtf8("Orçamento €"));
    EXPECT_EQ(de_novo.readString("nova", "chave"), "valor; com = sinais");
    // Keys come back in file order: the one read from disk, then the one appended by writeString.
    EXPECT_EQ(de_novo.keys(QString::fromUtf8("Impressão")), (QStringList{"modelo", "imprimir"}));
    de_novo.deleteKey("nova", "chave");
    // Section names match without regard to case even for the accented letter.
    de_novo.eraseSection(QString::fromUtf8("impressão"));
    EXPECT_FALSE(de_novo.valueExists("Nova", "chave"));
    EXPECT_FALSE(de_novo.sectionExists(QString::fromUtf8("Impressão")));
}
