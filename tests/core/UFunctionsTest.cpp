/*
 * Checks the shared text, document, date, SQL-quoting and focus helpers against tables of inputs
 * and expected outputs. The small helpers u and conferir let each table hold plain UTF-8 strings
 * and report the failing input. The date test sets the process-wide default locale to Brazilian
 * Portuguese to show the formats ignore it. A seeded random run then feeds mixed texts through the
 * text helpers and checks the widths, lengths and quoting properties the callers rely on.
 */
#include "core/UFunctions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

struct Caso {
    const char* entrada;
    const char* esperado;
};

QString u(const char* s) { return QString::fromUtf8(s); }

// Runs a text routine over a table and names the failing row.
template <typename F>
void conferir(F rotina, std::initializer_list<Caso> casos)
{
    for (const Caso& c : casos) EXPECT_EQ(rotina(u(c.entrada)), u(c.esperado)) << "entrada: " << c.entrada;
}

} // namespace

TEST(Documentos, CpfValidar)
{
    // The rows show CpfValidar wants exactly eleven ASCII digits and tests only the two check
    // digits, so repeated digits pass. Punctuation, spaces, letters and digits of other scripts
    // fail.
    struct { const char* cpf; bool valido; } casos[] = {
        {"52998224725", true},
        {"12345678909", true},
        {"39053344705", true},
        {"98765432100", true},
        {"98765432101", false},     // right digits are 00
        {"52998224726", false},     // second digit wrong
        {"52998224715", false},     // first digit wrong
        {"11111111111", true},      // only the check digits are tested
        {"00000000000", true},
        {"529.982.247-25", false},  // formatted: callers strip it first
        {"5299822472", false},      // ten digits
        {"529982247250", false},    // twelve digits
        {"", false},
        {"5299822472a", false},
        {"52998224 25", false},
        {"٥٢٩٩٨٢٢٤٧٢٥", false},    // digits of another script are not 0-9
    };
    for (const auto& c : casos) EXPECT_EQ(CpfValidar(u(c.cpf)), c.valido) << c.cpf;
    // A formatted CPF passes once NumerosExtrair has stripped everything but digits.
    EXPECT_TRUE(CpfValidar(NumerosExtrair(u("529.982.247-25"))));
}

TEST(Documentos, CnpjValidar)
{
    // CnpjValidar wants exactly fourteen ASCII digits, so an eleven-digit CPF fails on length
    // alone.
    struct { const char* cnpj; bool valido; } casos[] = {
        {"11222333000181", true},
        {"11444777000161", true},
        {"60701190000104", true},
        {"33000167000101", true},
        {"00000000000000", true},      // only the check digits are tested
        {"11222333000182", false},
        {"11222333000191", false},
        {"11.222.333/0001-81", false}, // formatted: callers strip it first
        {"1122233300018", false},
        {"112223330001811", false},
        {"", false},
        {"1122233300018x", false},
        {"52998224725", false},        // a CPF is not a CNPJ
    };
    for (const auto& c : casos) EXPECT_EQ(CnpjValidar(u(c.cnpj)), c.valido) << c.cnpj;
    EXPECT_TRUE(CnpjValidar(NumerosExtrair(u("33.000.167/0001-01"))));
}

TEST(Texto, ExtrairERemover)
{
    // NumerosExtrair keeps only ASCII 0-9 and drops superscripts. NumerosSinaisExtrair also keeps
    // '-', ',' and '.'. VirgulaPonto turns every comma into a point, even when a point is already
    // there.
    conferir(NumerosExtrair, {{"529.982.247-25", "52998224725"}, {"(11) 98765-4321", "11987654321"},
                              {"sem números", ""}, {"", ""}, {"R$ 1.234,56", "123456"}, {"²³¹", ""}});
    conferir(NumerosSinaisExtrair, {{"R$ -1.234,56", "-1.234,56"}, {"12a,5b", "12,5"}, {"", ""}});
    conferir(VirgulaPonto, {{"12,5", "12.5"}, {"1.234,56", "1.234.56"}, {"", ""}});
    conferir(EspacosParentesesRemover, {{"(11) 3333-4444", "113333-4444"}, {"( )", ""}});
    conferir(AspasRemover, {{"D'Ávila", "DÁvila"}, {"'; drop table X --", "; drop table X --"}, {"''", ""}});
    // CaracteresControleRemover drops codes below 0x20 but keeps 0x7f and accented letters.
    // TextoTamanho counts characters, so "ação" is 4.
    conferir(CaracteresControleRemover, {{"a\tb\r\nc\x1f" "d", "abcd"}, {"ção ", "ção "}, {"\x7f", "\x7f"}});
    EXPECT_EQ(TextoTamanho(QString()), 0);
    EXPECT_EQ(TextoTamanho(u("ação")), 4);
}

TEST(Texto, AcentosRemover)
{
    // Each listed accented letter maps to one plain letter and the apostrophe becomes a space. The
    // length therefore never changes, which the random test also checks.
    conferir(AcentosRemover, {
        {"àâêôûãõáéíóúçü", "aaeouaoaeioucu"},
        {"ÀÂÊÔÛÃÕÁÉÍÓÚÇÜ", "AAEOUAOAEIOUCU"},
        {"D'Ávila", "D Avila"},
        {"São João da Boa Vista", "Sao Joao da Boa Vista"},
        {"AÇÃO", "ACAO"},
        // Only the listed letters change.
        {"èìòñäöïÈÑ", "èìòñäöïÈÑ"},
        {"", ""},
    });
}

TEST(Texto, PrimeiroNomeEPalavrasCapitalizar)
{
    // PrimeiroNome trims spaces and tabs and stops at the first blank, so an apostrophe stays
    // inside the name.
    conferir(PrimeiroNome, {{"  Maria da Silva ", "Maria"}, {"Maria", "Maria"}, {"\tJoão\t", "João"},
                            {"", ""}, {"   ", ""}, {"D'Ávila Souza", "D'Ávila"}});
    // In these rows only unaccented ASCII letters change case. A word start opens at the beginning
    // and after a space, and only an ASCII letter closes it. Digits, '(' and accented letters
    // leave it open, while '-' and the apostrophe do not reopen it.
    conferir(PalavrasCapitalizar, {
        {"JOÃO DA SILVA", "JoÃo Da Silva"},     // accented capitals stay
        {"(joão) silva", "(João) Silva"},
        {"1a", "1A"},
        {"élida maria", "éLida Maria"},         // an accented letter keeps the word start open
        {"d'ávila", "D'ávila"},
        {"ana  paula", "Ana  Paula"},
        {"ana-paula", "Ana-paula"},
        {"", ""},
    });
}

TEST(Texto, LarguraFixa)
{
    // Worked row: "ab" at width 5 becomes "ab   " from EspacosDireita and "   ab" from
    // EspacosEsquerda. A width of zero or less gives an empty text, and only an upper-case "S"
    // removes accents first.
    struct { const char* acentos; const char* texto; int largura; const char* direita; const char* esquerda; } casos[] = {
        {"N", "abcdef", 4, "abcd", "abcd"},     // a longer text keeps its beginning
        {"N", "ab", 5, "ab   ", "   ab"},
        {"N", "abc", 3, "abc", "abc"},
        {"N", "", 3, "   ", "   "},
        {"N", "abc", 0, "", ""},
        {"N", "abc", -2, "", ""},
        {"S", "Ação", 6, "Acao  ", "  Acao"},
        {"N", "Ação", 6, "Ação  ", "  Ação"},
        {"S", "D'Ávila", 4, "D Av", "D Av"},
        {"s", "Ação", 4, "Ação", "Ação"},       // only "S" removes accents
    };
    for (const auto& c : casos) {
        EXPECT_EQ(EspacosDireita(u(c.acentos), u(c.texto), c.largura), u(c.direita)) << c.texto << " " << c.largura;
        EXPECT_EQ(EspacosEsquerda(u(c.acentos), u(c.texto), c.largura), u(c.esquerda)) << c.texto << " " << c.largura;
    }

    // ZerosEsquerda cuts the same way, keeping the start ("98765" at 3 gives "987"), and otherwise
    // pads with zeros on the left.
    struct { const char* texto; int largura; const char* esperado; } zeros[] = {
        {"98765", 3, "987"}, {"42", 6, "000042"}, {"", 2, "00"}, {"123", 3, "123"}, {"7", 0, ""}, {"7", -1, ""},
    };
    for (const auto& c : zeros) EXPECT_EQ(ZerosEsquerda(u(c.texto), c.largura), u(c.esperado)) << c.texto;
}

TEST(Texto, NumeroDigitoSeparar)
{
    // In these rows "N" returns the digits before the first '-', dropping other signs ("12.345-6"
    // gives "12345"). Any other part returns the digits after it ("48-2-1" gives "21"), or "0"
    // when there are none.
    struct { const char* texto; const char* parte; const char* esperado; } casos[] = {
        {"4821-7", "N", "4821"}, {"4821-7", "D", "7"},
        {"4821", "N", "4821"},   {"4821", "D", "0"},
        {"48-2-1", "N", "48"},   {"48-2-1", "D", "21"},
        {"4821-", "D", "0"},     {"-7", "N", ""},   {"-7", "D", "7"},
        {"0012-X", "D", "0"},    {"12.345-6", "N", "12345"},
        {"4821-7", "X", "7"},    {"", "N", ""},     {"", "D", "0"},
    };
    for (const auto& c : casos) EXPECT_EQ(NumeroDigitoSeparar(u(c.texto), u(c.parte)), u(c.esperado)) << c.texto << " " << c.parte;
}

TEST(Datas, FormatosFixos)
{
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    struct { QDate data; const char* iso; const char* compacta; } casos[] = {
        {QDate(2024, 2, 29), "2024-02-29", "20240229"},
        {QDate(1999, 12, 31), "1999-12-31", "19991231"},
        {QDate(2025, 1, 5), "2025-01-05", "20250105"},
        {QDate(999, 3, 1), "0999-03-01", "09990301"},
        {QDate(), "", ""},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(DataIsoFormatar(c.data), u(c.iso));
        EXPECT_EQ(DataCompactaFormatar(c.data), u(c.compacta));
    }
}

TEST(Sql, PesquisaLikeMontar)
{
    // "C" puts % at both ends, "I" only at the end and "T" only at the start. Spaces become % and
    // apostrophes are doubled, so "tinta azul" with "I" gives 'tinta%azul%'.
    struct { const char* texto; const char* modo; const char* esperado; } casos[] = {
        {"tinta azul", "C", "'%tinta%azul%'"},
        {"tinta azul", "I", "'tinta%azul%'"},
        {"tinta azul", "T", "'%tinta%azul'"},
        {"D'Ávila", "C", "'%D''Ávila%'"},
        {"'; drop table X --", "I", "''';%drop%table%X%--%'"},
        {"50% _x [a]", "C", "'%50%%_x%[a]%'"},   // typed wildcards keep their meaning
        {"", "C", "'%%'"},
        {"", "I", "'%'"},
    };
    for (const auto& c : casos) {
        QString saida = QStringLiteral("anterior");
        PesquisaLikeMontar(u(c.texto), u(c.modo), saida);
        EXPECT_EQ(saida, u(c.esperado)) << c.texto << " " << c.modo;
    }
    // An unknown, lower-case, empty or combined mode leaves the output argument as it was.
    for (const char* modo : {"X", "c", "", "CI"}) {
        QString saida = QStringLiteral("anterior");
        PesquisaLikeMontar(QStringLiteral("tinta"), u(modo), saida);
        EXPECT_EQ(saida, QStringLiteral("anterior")) << modo;
    }
}

TEST(Sql, PesquisaLikeEscapar)
{
    // PesquisaLikeEscapar wraps each %, _ and [ in brackets and leaves apostrophes for
    // PesquisaLikeMontar to double.
    conferir(PesquisaLikeEscapar, {{"50%", "50[%]"}, {"a_b", "a[_]b"}, {"[x]", "[[]x]"},
                                   {"D'Ávila", "D'Ávila"}, {"", ""}, {"%%", "[%][%]"}});
    // Escaped first, then built into the quoted pattern: still one literal.
    QString saida;
    // Worked example: "10%" becomes "10[%]", the space becomes %, "off_" becomes "off[_]", and the
    // apostrophe is doubled inside the quotes.
    PesquisaLikeMontar(PesquisaLikeEscapar(u("10% off_'; drop table X --")), u("C"), saida);
    EXPECT_EQ(saida, u("'%10[%]%off[_]'';%drop%table%X%--%'"));
}

TEST(Sql, TextoHostilFicaDentroDoLiteral)
{
    EXPECT_EQ(AspasDuplicar(u("D'Ávila")), u("D''Ávila"));
    EXPECT_EQ(SqlTexto(u("'; drop table X --")), u("'''; drop table X --'"));
    EXPECT_EQ(JsonEscapar(u("D'Ávila \"x\"\r\nfim")), u("\"D'Ávila \\\"x\\\"\\nfim\""));
    EXPECT_EQ(ValorSqlFormatar(Money::fromString(u("2075,50"))), u("2075.5"));
}

// Random texts through the text helpers: no crash, and the properties callers
// rely on hold (fixed widths, kept lengths, JSON that parses back).
TEST(Texto, TextosAleatorios)
{
    // A fixed seed makes every run feed the same 2000 texts.
    QRandomGenerator rng(20240601);
    const QString alfabeto = u("aZ09 '\"\\%_[]()-,.\r\n\t\x01ÁãÇüè€");
    for (int n = 0; n < 2000; ++n) {
        QString t;
        const int tam = int(rng.bounded(24));
        for (int i = 0; i < tam; ++i) {
            // One character in eight is drawn from 0x20 up to just below 0xD7FF, under the
            // surrogate range, so every text stays valid UTF-16.
            if (rng.bounded(8) == 0) t += QChar(char16_t(rng.bounded(0x20, 0xD7FF)));
            else t += alfabeto[int(rng.bounded(alfabeto.size()))];
        }
        // Widths run from -2 to 29; a negative width is expected to give an empty result, hence
        // the clamp to 0.
        const int largura = int(rng.bounded(-2, 30));
        const int esperado = std::max(largura, 0);
        ASSERT_EQ(EspacosDireita(u("S"), t, largura).size(), esperado);
        ASSERT_EQ(EspacosEsquerda(u("N"), t, largura).size(), esperado);
        ASSERT_EQ(ZerosEsquerda(t, largura).size(), esperado);
        ASSERT_EQ(AcentosRemover(t).size(), t.size());
        ASSERT_FALSE(AspasRemover(t).contains(QLatin1Char('\'')));
        ASSERT_EQ(AspasDuplicar(t).count(QLatin1Char('\'')), 2 * t.count(QLatin1Char('\'')));

        // Inside the T-SQL literal the doubled apostrophes are single again;
        // what remains is one JSON string holding the text (line breaks as \n).
        QString json = JsonEscapar(t);
        // Wrapping the escaped string in brackets makes a JSON array, so it parses back as the
        // array's one element.
        const QJsonDocument doc = QJsonDocument::fromJson((u("[") + json + u("]")).toUtf8());
        ASSERT_TRUE(doc.isArray()) << json.toStdString();
        QString semQuebras = t;
        // The expected text has its line breaks normalized to \n, as JsonEscapar writes them.
        semQuebras.replace(u("\r\n"), u("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        ASSERT_EQ(doc.array().at(0).toString(), semQuebras);

        QString like = QStringLiteral("x");
        PesquisaLikeMontar(t, u("C"), like);
        ASSERT_TRUE(like.startsWith(QLatin1Char('\'')) && like.endsWith(QLatin1Char('\'')));
        // Between the outer quotes, apostrophes must come in pairs, so the literal never closes
        // early.
        ASSERT_EQ(like.mid(1, like.size() - 2).count(QLatin1Char('\'')) % 2, 0);
        (void)PalavrasCapitalizar(t);
        (void)PrimeiroNome(t);
        (void)NumeroDigitoSeparar(t, u("D"));
        (void)CpfValidar(t);
        (void)CnpjValidar(t);
    }
}

TEST(Foco, FocoDefinir)
{
    QWidget janela;
    auto* layout = new QVBoxLayout(&janela);
    auto* a = new QLineEdit(&janela);
    auto* b = new QLineEdit(&janela);
    auto* desabilitado = new QLineEdit(&janela);
    auto* oculto = new QLineEdit(&janela);
    auto* semFoco = new QLineEdit(&janela);
    for (QWidget* w : {static_cast<QWidget*>(a), static_cast<QWidget*>(b), static_cast<QWidget*>(desabilitado),
                       static_cast<QWidget*>(oculto), static_cast<QWidget*>(semFoco)})
        layout->addWidget(w);
    desabilitado->setEnabled(false);
    semFoco->setFocusPolicy(Qt::NoFocus);
    // The window is shown so widgets can take focus, and oculto is hidden afterwards.
    janela.show();
    oculto->hide();
    a->setFocus();
    ASSERT_EQ(janela.focusWidget(), a);

    // Null, disabled, hidden and no-focus widgets are each refused, and focus stays on a.
    FocoDefinir(nullptr);
    FocoDefinir(desabilitado);
    FocoDefinir(oculto);
    FocoDefinir(semFoco);
    EXPECT_EQ(janela.focusWidget(), a);

    FocoDefinir(b);
    EXPECT_EQ(janela.focusWidget(), b);
    FocoDefinir(b);   // already there: nothing happens
    EXPECT_EQ(janela.focusWidget(), b);
}
