#include "platform/money/Arredondar.h"
#include "platform/money/Money.h"

#include <gtest/gtest.h>

TEST(Money, ParsesSqlAndBrazilianTexts)
{
    struct Caso { const char* texto; int64_t raw; };
    const Caso casos[] = {
        {"12.5", 125000}, {"-0,25", -2500}, {"1.234,56", 12345600}, {"R$ 10,00", 100000},
        // A text with more places is taken as a column takes it: ties away from zero.
        {"0.00005", 1}, {"0.00015", 2}, {"0.00025", 3}, {"-0.00025", -3}, {"2075.50", 20755000}, {"-3", -30000},
    };
    for (const auto& c : casos) {
        auto m = Money::parse(QString::fromUtf8(c.texto));
        ASSERT_TRUE(m.has_value()) << c.texto;
        EXPECT_EQ(m->raw(), c.raw) << c.texto;
    }
    for (const char* ruim : {"", "abc", "1.2.3", "12a"}) EXPECT_FALSE(Money::parse(QString::fromUtf8(ruim))) << ruim;
}

TEST(Money, SqlTextIsShortestWithPoint)
{
    EXPECT_EQ(Money::fromString(u"2075.50").toSql(), "2075.5");
    EXPECT_EQ(Money::fromString(u"-3").toSql(), "-3");
    EXPECT_EQ(Money::fromString(u"0.5678").toSql(), "0.5678");
    EXPECT_EQ(Money().toSql(), "0");
    EXPECT_EQ(Money::fromString(u"-0.0001").toSql(), "-0.0001");
}

TEST(Money, RoundingTiesToEvenAtFourDecimals)
{
    // products and quotients round once, ties to even
    EXPECT_EQ((Money::fromString(u"0.0001") * Money::fromString(u"0.5")).raw(), 0);    // 0.00005 -> 0
    EXPECT_EQ((Money::fromString(u"0.0003") * Money::fromString(u"0.5")).raw(), 2);    // 0.00015 -> 0.0002
    EXPECT_EQ((Money(10) / Money(3)).toSql(), "3.3333");
    EXPECT_EQ((Money(20) / Money(3)).toSql(), "6.6667");
    EXPECT_EQ(Money::fromDouble(1.00005L).toSql(), "1");
    EXPECT_EQ(Money::fromDouble(1.00015L).toSql(), "1.0002");
    EXPECT_EQ(Money::fromDouble(-1.00015L).toSql(), "-1.0002");
    EXPECT_EQ(Money::fromString(u"2.345").rounded(2).toSql(), "2.34");
    EXPECT_EQ(Money::fromString(u"2.355").rounded(2).toSql(), "2.36");
    EXPECT_EQ(Money::fromString(u"2.345").rounded(2, Arredondamento::MetadeAcima).toSql(), "2.35");
    EXPECT_THROW(Money(1) / Money(), std::domain_error);
}

TEST(Money, BrazilianDisplayAndVariants)
{
    EXPECT_EQ(Money::fromString(u"1234567.891").toBr(2), "1.234.567,89");
    EXPECT_EQ(Money::fromString(u"-0.005").toBr(2), "-0,01");
    EXPECT_EQ(Money::fromString(u"12").toBr(3, false), "12,000");
    // Each with its own digits, grouping, sign and rounding at the edge of the decimals kept.
    const struct {
        const char16_t* valor;
        int casas;
        bool agrupar;
        const char* texto;
    } casos[] = {
        {u"0", 2, true, "0,00"},           {u"-0.004", 2, true, "0,00"},        {u"999.995", 2, true, "1.000,00"},
        {u"-1234.5", 0, true, "-1.235"},   {u"100000", 0, true, "100.000"},     {u"1234567.1234", 4, true, "1.234.567,1234"},
        {u"1234567.1234", 7, false, "1234567,1234"}, {u"0.05", 1, true, "0,1"}, {u"-922337203685477.5807", 2, true, "-922.337.203.685.477,58"},
    };
    for (const auto& c : casos) EXPECT_EQ(Money::fromString(c.valor).toBr(c.casas, c.agrupar), c.texto) << QString::fromUtf16(c.valor).toStdString();
    EXPECT_EQ(Money::fromVariant(QVariant(QStringLiteral("12.3400"))).toSql(), "12.34");
    EXPECT_EQ(Money::fromVariant(QVariant(7)).toSql(), "7");
    EXPECT_EQ(Money::fromVariant(QVariant(0.1 + 0.2)).toSql(), "0.3");
    EXPECT_EQ(Money::fromVariant(QVariant()).toSql(), "0");
}

// The three rules, on exact halves and just off them: what the program
// computes (ties to even), a value taken for a column (ties away from zero, as
// the server converts it) and a fiscal document's value (NBR 5891, ties to even).
TEST(Money, EachRuleRoundsItsOwnWay)
{
    struct Caso {
        const char16_t* valor;
        int casas;
        const char *calculo, *coluna, *fiscal;
    };
    const Caso casos[] = {
        {u"2.345", 2, "2.34", "2.35", "2.34"},     {u"2.355", 2, "2.36", "2.36", "2.36"},
        {u"-2.345", 2, "-2.34", "-2.35", "-2.34"}, {u"2.3451", 2, "2.35", "2.35", "2.35"},
        {u"100.005", 2, "100", "100.01", "100"},   {u"2.0005", 3, "2", "2.001", "2"},
        {u"0.5", 0, "0", "1", "0"},                {u"1.5", 0, "2", "2", "2"},
        {u"10.1234", 4, "10.1234", "10.1234", "10.1234"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(QString::fromUtf16(c.valor).toStdString() + " at " + std::to_string(c.casas));
        const Money v = Money::fromString(c.valor);
        EXPECT_EQ(ArredondarCalculo(v, c.casas).toSql(), c.calculo);
        EXPECT_EQ(ArredondarColuna(v, c.casas).toSql(), c.coluna);
        EXPECT_EQ(ArredondarFiscal(v, c.casas).toSql(), c.fiscal);
    }
    // A column whose places the table does not know keeps the value.
    EXPECT_EQ(ArredondarColuna(Money::fromString(u"2.34567"), -1).toSql(), "2.3457");
    // What is shown is what the column keeps.
    EXPECT_EQ(Money::fromString(u"100.005").toBr(2), "100,01");
}
