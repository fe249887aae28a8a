/*
 * Tests the wording of a money amount in Portuguese, with singular and plural names for the whole
 * unit and for the cents, along with the 0 to 999 helper and the left-padding helper. Each amount
 * is written with dots between thousands and a comma before the cents. It is parsed into Money and
 * worded by ValorExtenso, and the text is compared with the expected one.
 */
#include "core/UValorExtenso.h"

#include <gtest/gtest.h>

namespace {

// Passes the real's and the cent's singular and plural names, then parses the text into Money, so
// the table below lists only the amount and the expected words.
QString reais(const char* valor)
{
    return ValorExtenso(QStringLiteral("Real"), QStringLiteral("Reais"), QStringLiteral("Centavo"),
                        QStringLiteral("Centavos"), Money::fromString(QString::fromUtf8(valor)));
}

} // namespace

TEST(ValorExtenso, Reais)
{
    // The singular is used only at exactly one (1,00 gives Um Real, 2,00 gives Dois Reais). Cem is
    // used only for exactly one hundred and Cento e above it. A round million or billion takes de
    // Reais. From one trillion the text is Valor Muito Extenso, and zero gives an empty string. A
    // third decimal rounds half away from zero: 0,004 gives nothing, 0,005 gives Um Centavo, and
    // 1,995 becomes Dois Reais. A negative amount is prefixed with Menos.
    struct { const char* valor; const char* esperado; } casos[] = {
        {"0,01", "Um Centavo"},
        {"0,75", "Setenta e Cinco Centavos"},
        {"1,00", "Um Real"},
        {"1,01", "Um Real e Um Centavo"},
        {"1,99", "Um Real e Noventa e Nove Centavos"},
        {"2,00", "Dois Reais"},
        {"2,50", "Dois Reais e Cinquenta Centavos"},
        {"10,10", "Dez Reais e Dez Centavos"},
        {"14,00", "Quatorze Reais"},
        {"17,00", "Dezessete Reais"},
        {"21,50", "Vinte e Um Reais e Cinquenta Centavos"},
        {"100,00", "Cem Reais"},
        {"101,00", "Cento e Um Reais"},
        {"110,00", "Cento e Dez Reais"},
        {"245,00", "Duzentos e Quarenta e Cinco Reais"},
        {"600,00", "Seiscentos Reais"},
        {"999,99", "Novecentos e Noventa e Nove Reais e Noventa e Nove Centavos"},
        {"1.000,00", "Um Mil Reais"},
        {"1.001,00", "Um Mil e Um Reais"},
        {"1.234,56", "Um Mil, Duzentos e Trinta e Quatro Reais e Cinquenta e Seis Centavos"},
        {"100.000,00", "Cem Mil Reais"},
        {"1.000.000,00", "Um Milhão de Reais"},
        {"1.000.000,50", "Um Milhão de Reais e Cinquenta Centavos"},
        {"2.000.000,00", "Dois Milhões de Reais"},
        {"2.300.000,00", "Dois Milhões e Trezentos Mil Reais"},
        {"1.234.567,89", "Um Milhão, Duzentos e Trinta e Quatro Mil, Quinhentos e Sessenta e Sete Reais "
                         "e Oitenta e Nove Centavos"},
        {"1.000.000.000,00", "Um Bilhão de Reais"},
        {"3.000.000.001,00", "Três Bilhões e Um Reais"},
        {"999.999.999.999,99", "Novecentos e Noventa e Nove Bilhões, Novecentos e Noventa e Nove Milhões, "
                               "Novecentos e Noventa e Nove Mil, Novecentos e Noventa e Nove Reais "
                               "e Noventa e Nove Centavos"},
        {"1.000.000.000.000,00", "Valor Muito Extenso"},
        {"999.999.999.999,995", "Valor Muito Extenso"},   // rounds up past the limit
        {"0,00", ""},
        {"0,004", ""},
        {"0,005", "Um Centavo"},                         // cents round half away from zero
        {"1,995", "Dois Reais"},
        {"-21,50", "Menos Vinte e Um Reais e Cinquenta Centavos"},
        {"-1,00", "Menos Um Real"},
    };
    // The amount is streamed after a failure, so the report names the case that failed.
    for (const auto& c : casos) EXPECT_EQ(reais(c.valor), QString::fromUtf8(c.esperado)) << c.valor;
}

// The same function words a day of the month. The unit is passed as both singular and plural with
// empty cent names, so a whole Money(15) gives the number, a space and the unit.
TEST(ValorExtenso, DiaDoMes)
{
    const QString p = QStringLiteral(")");
    EXPECT_EQ(ValorExtenso(p, p, {}, {}, Money(15)), QStringLiteral("Quinze )"));
    EXPECT_EQ(ValorExtenso(p, p, {}, {}, Money(1)), QStringLiteral("Um )"));
    EXPECT_EQ(ValorExtenso(p, p, {}, {}, Money(31)), QStringLiteral("Trinta e Um )"));
}

TEST(ValorExtenso, CentenaExtenso)
{
    // Zero words to an empty string and the teens are single words; anything outside 0 to 999,
    // such as 1000 or -1, gives the error marker text.
    struct { int n; const char* esperado; } casos[] = {
        {0, ""}, {1, "Um"}, {10, "Dez"}, {11, "Onze"}, {17, "Dezessete"}, {20, "Vinte"}, {99, "Noventa e Nove"},
        {100, "Cem"}, {101, "Cento e Um"}, {115, "Cento e Quinze"}, {200, "Duzentos"}, {245, "Duzentos e Quarenta e Cinco"},
        {603, "Seiscentos e Três"}, {999, "Novecentos e Noventa e Nove"},
        {1000, "<Erro Extenso1_999>"}, {-1, "<Erro Extenso1_999>"},
    };
    for (const auto& c : casos) EXPECT_EQ(CentenaExtenso(c.n), QString::fromUtf8(c.esperado)) << c.n;
}

TEST(ValorExtenso, EsquerdaPreencher)
{
    // Pads on the left up to the width. A longer text keeps its rightmost characters, so abcdef at
    // width 4 gives cdef. A fill of ab before 7 at width 4 gives bab7, the repeated fill cut so
    // that its right end touches the text. An empty fill acts as a space, and width 0 gives an
    // empty string.
    EXPECT_EQ(EsquerdaPreencher(QStringLiteral("1234.56"), 15, QStringLiteral("0")), QStringLiteral("000000001234.56"));
    EXPECT_EQ(EsquerdaPreencher(QStringLiteral("abc"), 5), QStringLiteral("  abc"));
    EXPECT_EQ(EsquerdaPreencher(QStringLiteral("abcdef"), 4), QStringLiteral("cdef"));   // keeps the right end
    EXPECT_EQ(EsquerdaPreencher(QStringLiteral("7"), 4, QStringLiteral("ab")), QStringLiteral("bab7"));
    EXPECT_EQ(EsquerdaPreencher(QStringLiteral("7"), 3, QString()), QStringLiteral("  7"));
    EXPECT_EQ(EsquerdaPreencher(QStringLiteral("7"), 0), QString());
}
