/*
 * Tests for the payment condition parser CondicaoPagamentoInterpretar, run from tables of typed
 * texts. Each case compares a one-line summary of the parsed record, or the refusal message, with
 * the expected string. Other tests cover the periodicity and day-list texts, the standard form the
 * field's text takes when the field is left, and the key handler that rewrites the text in place.
 * Dates are computed from a base day: 31 January 2024, unless a case gives its own.
 */
#include "sale/uCondicaoPagamento.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// The 31st pushes results onto month ends. One month on is 29/02/2024 (a leap year), as in "3x",
// while 30 days on is 01/03/2024, as in "30/60/90".
const QDate Base31Jan(2024, 1, 31);

// The whole record in one line, defaults left out, so every field is compared at once.
QString Resumo(const TCondicaoPagamento& c)
{
    // Fields at their defaults are left out, so an expected string names only what the parse set.
    // A zero amount, for example, prints nothing.
    QStringList p;
    if (c.TemEntrada) p << "entrada";
    if (!c.ValorEntrada.isZero()) p << "valor=" + c.ValorEntrada.toSql();
    if (c.TemEntradaPorZero) p << "zero";
    p << "qtd=" + QString::number(c.QuantidadeParcelas);
    p << "prim=" + c.PrimeiraParcela.toString("dd/MM/yyyy");
    if (c.DiaFixo) p << "dia=" + QString::number(c.DiaFixo);
    if (c.DataInformada) p << "data";
    if (c.Periodicidade != tpMensal) p << PeriodicidadeTexto(c.Periodicidade);
    // The day part is printed if any of the three day fields is set, so "0/" still shows "dias=
    // ''".
    if (c.CondicaoPagtoDias || !c.DiasParcelas.isEmpty() || !c.CondicaoPagtoDiasTexto.isEmpty())
        p << "dias=" + DiasParcelasTexto(c.DiasParcelas) + " '" + c.CondicaoPagtoDiasTexto + "'";
    // Printed only when the two flags disagree, so every expected string also checks that they
    // match.
    if (c.EhCondicaoPagamento != c.CondicaoPagtoDias) p << "EhCondicaoPagamento difere";
    return p.join(' ');
}

struct CasoCondicao {
    const char* texto;
    const char* esperado;   // Resumo, or the message when the text is refused
    QDate base = Base31Jan;
};

const char* const Vazia = "Informe a condição de pagamento.";
const char* const NaoIdentificada = "Não foi possível identificar a condição de pagamento.";

void Conferir(const CasoCondicao& c)
{
    TCondicaoPagamento cond;
    cond.QuantidadeParcelas = 99;   // a parse starts from a clean record
    // The message also starts non-empty, so the check below proves that a successful parse clears
    // it.
    QString mensagem = "resto";
    const bool ok = CondicaoPagamentoInterpretar(QString::fromUtf8(c.texto), cond, mensagem, c.base);
    // On refusal only the message is compared; fields a failed parse leaves behind are not
    // checked.
    const QString obtido = ok ? Resumo(cond) : mensagem;
    EXPECT_EQ(obtido, QString::fromUtf8(c.esperado)) << "texto: [" << c.texto << "]";
    if (ok) {
        EXPECT_TRUE(mensagem.isEmpty()) << c.texto;
    }
}

} // namespace

TEST(CondicaoPagamento, ReadsTheCounterConditions)
{
    // Worked examples: "10/20/30" puts the first instalment 10 days after 31 Jan, on 10/02/2024.
    // "DIA 10" stays in January when the base is the 5th, but goes to February from the 31st. "DIA
    // 31" is held to 29/02.
    const CasoCondicao casos[] = {
        {"", Vazia},
        {"   ", Vazia},
        {"A VISTA", "qtd=1 prim=31/01/2024 dias=0 '0'"},
        {"avista", "qtd=1 prim=31/01/2024 dias=0 '0'"},
        {"a-vista", "qtd=1 prim=31/01/2024 dias=0 '0'"},
        {"0", "qtd=1 prim=31/01/2024 dias=0 '0'"},
        {"3x", "qtd=3 prim=29/02/2024"},
        {"3 X", "qtd=3 prim=29/02/2024"},
        {"1X", "qtd=1 prim=29/02/2024"},
        {"E 3X", "entrada qtd=3 prim=29/02/2024"},
        {"ENTRADA 3X", "entrada qtd=3 prim=29/02/2024"},
        {"E 100 3X", "entrada valor=100 qtd=3 prim=29/02/2024"},
        {"ENTRADA 150,50 2X", "entrada valor=150.5 qtd=2 prim=29/02/2024"},
        {"30/60/90", "qtd=3 prim=01/03/2024 dias=30/60/90 '30/60/90'"},
        {"30,60,90", "qtd=3 prim=01/03/2024 dias=30/60/90 '30/60/90'"},
        // A day list's numbers are days: the 30 after E is no down payment of 30,
        // whichever way the list is written or the field standardises it.
        {"E 30/60/90", "entrada qtd=3 prim=01/03/2024 dias=30/60/90 '30/60/90'"},
        {"E 30,60,90", "entrada qtd=3 prim=01/03/2024 dias=30/60/90 '30/60/90'"},
        {"ENTRADA 30/60", "entrada qtd=2 prim=01/03/2024 dias=30/60 '30/60'"},
        {"0/30/60", "entrada zero qtd=2 prim=01/03/2024 dias=30/60 '30/60'"},
        {"0/", "entrada zero qtd=0 prim=31/01/2024 dias= ''"},
        {"30/0/60", NaoIdentificada},
        {"5/10/15", NaoIdentificada},
        {"10/20/30", "qtd=3 prim=10/02/2024 dias=10/20/30 '10/20/30'"},
        {"30 DIAS", "qtd=1 prim=01/03/2024 dias=30 '30'"},
        {"28 DIA", "qtd=1 prim=28/02/2024 dias=28 '28'"},
        {"DIA 10", "qtd=1 prim=10/02/2024 dia=10"},
        {"DIA 10", "qtd=1 prim=10/01/2024 dia=10", QDate(2024, 1, 5)},
        {"DIA 31", "qtd=1 prim=29/02/2024 dia=31"},
        {"DIA 40", NaoIdentificada},
        {"DIA 10 3X", "qtd=3 prim=10/02/2024 dia=10"},
        {"3X DIA 10", "qtd=3 prim=10/02/2024 dia=10"},
        {"DIA 15/03/2024 3X", "qtd=3 prim=15/03/2024 dia=15 data"},
        {"15/03/2024", "qtd=1 prim=15/03/2024 dia=15 data"},
        {"4X SEMANAL", "qtd=4 prim=29/02/2024 SEMANAL"},
        {"2X Q", "qtd=2 prim=29/02/2024 QUINZENAL"},
        {"E", NaoIdentificada},
        {"ABC", NaoIdentificada},
        {"30/ABC", NaoIdentificada},
        {"X3", NaoIdentificada},
    };
    for (const auto& c : casos) Conferir(c);
}

TEST(CondicaoPagamento, ThreePartListsThatAreDatesWithTwoDigitYears)
{
    // A three-part list that reads as a real date with a two-digit year is refused. One that is no
    // real date is kept as a day list, unsorted. For example, "31/6/15" starts 31 days after 31
    // Jan, on 02/03/2024.
    const CasoCondicao casos[] = {
        {"1/2/3", NaoIdentificada},                                        // 01/02/2003
        {"29/2/16", NaoIdentificada},                                      // 2016 is a leap year
        {"29/2/15", "qtd=3 prim=29/02/2024 dias=29/2/15 '29/2/15'"},       // no 29/02/2015
        {"31/6/15", "qtd=3 prim=02/03/2024 dias=31/6/15 '31/6/15'"},       // no 31 June
        {"10/20/30/40", "qtd=4 prim=10/02/2024 dias=10/20/30/40 '10/20/30/40'"},
    };
    for (const auto& c : casos) Conferir(c);
}

TEST(CondicaoPagamento, EdgesOfDownPaymentFixedDayAndHostileTexts)
{
    // Overflowing, negative and quote-bearing texts are refused. An overflowing down payment
    // amount is the exception: it only vanishes from the summary, just as the zero in "E 0 2X"
    // does.
    const CasoCondicao casos[] = {
        // a number followed by X, even after a blank, is a count and not an amount
        {"E 3 X", "entrada qtd=3 prim=29/02/2024"},
        {"ENTRADA 1.500,00 3X", "entrada valor=1500 qtd=3 prim=29/02/2024"},
        {"E 0 2X", "entrada qtd=2 prim=29/02/2024"},
        {"E 99999999999999999999999 2X", "entrada qtd=2 prim=29/02/2024"},
        {"e 30/60 q", "entrada qtd=2 prim=01/03/2024 QUINZENAL dias=30/60 '30/60'"},
        // the fixed day itself goes to the next month; December goes to January
        {"DIA 10", "qtd=1 prim=10/02/2024 dia=10", QDate(2024, 1, 10)},
        {"DIA 31", "qtd=1 prim=31/01/2025 dia=31", QDate(2024, 12, 31)},
        {"DIA 0", NaoIdentificada},
        {"3X DIA 31/02/2024", "qtd=3 prim=29/02/2024"},   // not a date, not a day
        {"99999999999X", NaoIdentificada},
        {"30/99999999999", NaoIdentificada},
        {"30/-60", NaoIdentificada},
        {"'; drop table X --", NaoIdentificada},
    };
    for (const auto& c : casos) Conferir(c);
}

TEST(CondicaoPagamento, KeepsTheTypedTextWithBlanksReduced)
{
    TCondicaoPagamento c;
    QString mensagem;
    // Blanks are trimmed and collapsed, but the typed lower case is kept.
    ASSERT_TRUE(CondicaoPagamentoInterpretar("  e   100  3x ", c, mensagem, Base31Jan));
    EXPECT_EQ(c.TextoOriginal, "e 100 3x");
}

TEST(CondicaoPagamento, TextsOfPeriodicityAndDayList)
{
    EXPECT_EQ(PeriodicidadeTexto(tpMensal), "MENSAL");
    EXPECT_EQ(PeriodicidadeTexto(tpQuinzenal), "QUINZENAL");
    EXPECT_EQ(PeriodicidadeTexto(tpSemanal), "SEMANAL");
    EXPECT_EQ(DiasParcelasTexto({}), "");
    EXPECT_EQ(DiasParcelasTexto({30, 60, 90}), "30/60/90");
}

TEST(CondicaoPagamento, StandardFormWhenTheFieldIsLeft)
{
    // The standard form is upper case, with E for ENTRADA, slashes for commas and single blanks.
    // An empty text stays empty.
    const std::pair<const char*, const char*> casos[] = {
        {"entrada 3x", "E 3X"}, {"e30,60", "E 30/60"}, {"30,60", "30/60"},
        {"E", "E"}, {"  Entrada   100   3x ", "E 100 3X"}, {"", ""}, {"dia 10", "DIA 10"},
    };
    for (const auto& [texto, esperado] : casos)
        EXPECT_EQ(CondicaoTextoPadronizar(texto), QString::fromUtf8(esperado)) << texto;
}

TEST(CondicaoPagamento, KeysOfTheConditionField)
{
    struct Tecla { const char* texto; int key; const char* esperado; };
    // F1 adds the E and F2 removes it. F3 cycles a count to a day list, a day list to DIA 10, and
    // DIA 10 back to 1X. Up and Down step the count, the list or the day, within floors and
    // ceilings such as 1X, DIA 1, DIA 31 and a down payment plus one instalment.
    const Tecla casos[] = {
        {"3X", Qt::Key_Up, "4X"},
        {"30/60/90", Qt::Key_Up, "30/60/90/120"},
        // A list keeps its down payment (E in front or the leading 0) and steps its instalments.
        {"E 30/60", Qt::Key_Up, "0/30/60/90"},
        {"0/30/60", Qt::Key_Up, "0/30/60/90"},
        {"E 30/60/90", Qt::Key_Down, "0/30/60"},
        {"0/30", Qt::Key_Down, "0/30"},
        {"30/60/90", Qt::Key_F1, "E 30/60/90"},
        {"DIA 31", Qt::Key_Up, "DIA 31"},
        {"", Qt::Key_Up, "1X"},
        {"1X", Qt::Key_Down, "1X"},
        {"DIA 1", Qt::Key_Down, "DIA 1"},
        {"3X", Qt::Key_F1, "E 3X"},
        {"E 3X", Qt::Key_F2, "3X"},
        {"3X", Qt::Key_F3, "30/60/90"},
        {"E 3X", Qt::Key_F3, "0/30/60/90"},
        {"30/60/90", Qt::Key_F3, "DIA 10"},
        {"DIA 10", Qt::Key_F3, "1X"},
        // beyond the examples
        {"entrada 3 x", Qt::Key_Down, "E 2X"},
        {"dia 10 3x", Qt::Key_Up, "DIA 10 4X"},
        {"30,60", Qt::Key_Down, "30"},
        {"DIA 5", Qt::Key_Down, "DIA 4"},
        {"DIA", Qt::Key_Up, "DIA"},
        {"DIA X", Qt::Key_F3, "1X"},
        {"abc", Qt::Key_Up, "ABC"},
        {"", Qt::Key_F1, "E 1X"},
        {"E 3X", Qt::Key_F1, "E 3X"},
        {"E", Qt::Key_F2, ""},
        {"3X", Qt::Key_F2, "3X"},
        {"", Qt::Key_F3, "1X"},
        {"2147483647X", Qt::Key_Up, "2147483648X"},
        {"999999999X", Qt::Key_F3, "999999999X"},   // no list of a billion items
    };
    // Each listed key must be handled: the call returns true, rewrites the text and sets the key
    // to 0, which marks it as consumed.
    for (const auto& c : casos) {
        QString texto = QString::fromUtf8(c.texto);
        int key = c.key;
        EXPECT_TRUE(CondicaoTeclaTratar(texto, key)) << c.texto;
        EXPECT_EQ(texto, QString::fromUtf8(c.esperado)) << c.texto << " key " << c.key;
        EXPECT_EQ(key, 0) << c.texto;
    }

    // A key the handler does not take returns false and leaves both the text and the key as they
    // were. The text is not even put in upper case.
    QString texto = "e 3x";
    int key = Qt::Key_Return;
    EXPECT_FALSE(CondicaoTeclaTratar(texto, key));
    EXPECT_EQ(texto, "e 3x");
    EXPECT_EQ(key, int(Qt::Key_Return));
}
