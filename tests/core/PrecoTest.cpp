// Price calculators and interest, to the ten-thousandth.
#include "core/UFunctionsPreco.h"

#include <gtest/gtest.h>

namespace {
// Builds a Money from Latin-1 text, so the tables below can hold their figures as strings with a
// point as the decimal separator.
Money M(const char* s) { return Money::fromString(QString::fromLatin1(s)); }

// One table row. modo picks the calculation ("P" or "M"), and percentual and custo are the inputs.
// preco is the expected return, and margem, markup and lucro are the figures the call is expected
// to leave in the global Preco.
struct CasoPreco {
    const char* modo;
    const char* percentual;
    const char* custo;
    const char* preco, *margem, *markup, *lucro;
};
}

TEST(Preco, PorPercentual)
{
    // Worked row: "P" 50 on cost 10 returns 20 and leaves margin 50, markup 100 and profit 10 (20
    // - 10). "M" 50 on cost 10 returns 15, with profit 5 and margin 33.3333 (5 out of 15).
    const CasoPreco casos[] = {
        {"P", "100", "10", "10", "0", "0", "0"},             // margin of 100: price is the cost
        {"P", "50", "10", "20", "50", "100", "10"},
        {"P", "30", "10", "14.2857", "30", "42.857", "4.2857"},
        {"P", "50", "0", "0", "50", "0", "0"},               // zero cost: no markup
        {"M", "50", "10", "15", "33.3333", "50", "5"},
        {"M", "0", "0", "0", "0", "0", "0"},                 // zero price: no margin
        {"M", "33.3333", "7.77", "10.36", "25", "33.3333", "2.59"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.modo) + " " + c.percentual + " " + c.custo);
        // Preco carries figures from one call to the next, as the zero-price case of
        // PercentualLucro shows, so each row starts from a reset.
        PrecoReiniciar();
        EXPECT_EQ(PrecoPorPercentualCalcular(c.modo, M(c.percentual), M(c.custo)), M(c.preco));
        EXPECT_EQ(Preco.PrecoMargem, M(c.margem));
        EXPECT_EQ(Preco.PrecoMarkup, M(c.markup));
        EXPECT_EQ(Preco.PrecoLucro, M(c.lucro));
    }
}

TEST(Preco, PercentualLucro)
{
    PrecoReiniciar();
    // Price 10 on cost 0 in "P" mode returns the margin 100, leaves markup 0 because there is no
    // cost, and leaves a profit of 10.
    EXPECT_EQ(PercentualLucroCalcular("P", M("10"), M("0")), M("100"));
    EXPECT_EQ(Preco.PrecoMarkup, M("0"));
    EXPECT_EQ(Preco.PrecoLucro, M("10"));

    // In "M" mode the return is the markup: 15 over 10 gives 50, while the margin left in Preco is
    // 5 out of 15.
    EXPECT_EQ(PercentualLucroCalcular("M", M("15"), M("10")), M("50"));
    EXPECT_EQ(Preco.PrecoMargem, M("33.3333"));

    // A zero price keeps the previous percentages; only the profit follows.
    EXPECT_EQ(PercentualLucroCalcular("P", M("0"), M("4")), M("33.3333"));
    // The 33.3333 and markup 50 returned here are the ones left by the "M" call just above; only
    // the profit becomes 0 - 4.
    EXPECT_EQ(Preco.PrecoMarkup, M("50"));
    EXPECT_EQ(Preco.PrecoLucro, M("-4"));
}

TEST(Preco, PorLucroLeavesTheProfitAlone)
{
    PrecoReiniciar();
    // The profit is preset to a marker value that the call must leave untouched.
    Preco.PrecoLucro = M("1.23");
    EXPECT_EQ(PrecoPorLucroCalcular(M("5"), M("10")), M("15"));
    EXPECT_EQ(Preco.PrecoMargem, M("33.3333"));
    EXPECT_EQ(Preco.PrecoMarkup, M("50"));
    EXPECT_EQ(Preco.PrecoLucro, M("1.23"));

    // A profit of -10 on cost 10 brings the price to 0, and both percentages come out as 0. A
    // profit of 8 on cost 0 gives price 8 with margin 100.
    EXPECT_EQ(PrecoPorLucroCalcular(M("-10"), M("10")), M("0"));
    EXPECT_EQ(Preco.PrecoMargem, M("0"));
    EXPECT_EQ(Preco.PrecoMarkup, M("0"));

    EXPECT_EQ(PrecoPorLucroCalcular(M("8"), M("0")), M("8"));
    EXPECT_EQ(Preco.PrecoMargem, M("100"));
    EXPECT_EQ(Preco.PrecoMarkup, M("0"));
}

TEST(Juros, Figures)
{
    // Each row holds the mode, the amount, the rate, the days and the expected total, all as text,
    // with results to four places.
    struct Caso {
        const char* modo;
        const char* valor, *taxa, *dias, *esperado;
    } casos[] = {
        {"N", "100", "2", "45", "103.0215"},    // one period and 15 days
        {"S", "100", "2", "45", "103.0607"},
        {"N", "100", "2.5", "30", "102.4990"},  // the daily rate is rounded before the period
        {"N", "100", "3", "29", "102.9000"},    // daily interest only
        {"S", "100", "3", "29", "102.9000"},
        {"N", "100", "2", "30", "102.0010"},    // exactly one period, no daily part
        {"S", "100", "2", "30", "102.0398"},
        {"N", "1000", "2", "60", "1040.4204"},  // two periods compound
        {"N", "100", "2", "0", "100"},
        {"N", "100", "0", "90", "100"},
        {"N", "-100", "2", "45", "-103.0215"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.modo) + " " + c.valor + " " + c.taxa + " " + c.dias);
        EXPECT_EQ(JurosCalcular(c.modo, M(c.valor), M(c.taxa), M(c.dias)), M(c.esperado));
    }
}

TEST(Juros, DiscountModeNeedsARateBelowHundred)
{
    // In "S" mode the rows expect rates of 100 and 150 to be refused with std::invalid_argument.
    EXPECT_THROW(JurosCalcular("S", M("100"), M("100"), M("30")), std::invalid_argument);
    EXPECT_THROW(JurosCalcular("S", M("100"), M("150"), M("45")), std::invalid_argument);
    // Other modes take any rate.
    EXPECT_EQ(JurosCalcular("N", M("100"), M("100"), M("30")), M("199.999"));
}
