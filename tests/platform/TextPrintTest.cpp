// Text for text and dot-matrix printers: Windows-1252 bytes.
#include "platform/textprint/TextPrint.h"

#include <gtest/gtest.h>

TEST(TextPrint, Cp1252BytesOfPortugueseTexts)
{
    struct Caso { QString texto; QByteArray bytes; };
    const std::vector<Caso> casos{
        {"AÇÃO ação", QByteArray("A\xC7\xC3O a\xE7\xE3o")},
        {"Nº 15 – R$ 1,00 €", QByteArray("N\xBA 15 \x96 R$ 1,00 \x80")},
        {"“D’Ávila”", QByteArray("\x93""D\x92\xC1vila\x94")},
        {"\x1b@\r\n", QByteArray("\x1b@\r\n")},
        {"✓ 中", QByteArray("? ?")},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(textprint::toCp1252(c.texto), c.bytes) << c.texto.toStdString();
        if (!c.bytes.contains('?')) EXPECT_EQ(textprint::fromCp1252(c.bytes), c.texto);
    }
}

// The raw path can be taken over (tests of documents read what would be sent).
TEST(TextPrint, RawSenderCanBeReplaced)
{
    QByteArray enviado;
    textprint::setSender([&](const textprint::Job& j, QString*) {
        EXPECT_EQ(j.format, textprint::JobFormat::Raw);
        enviado = j.printer.toUtf8() + ":" + j.data;
        return true;
    });
    EXPECT_TRUE(textprint::sendRaw("TM20", "Vendas Nuvar", textprint::toCp1252("Olá")));
    EXPECT_EQ(enviado, QByteArray("TM20:Ol\xE1"));
    textprint::setSender({});
}
