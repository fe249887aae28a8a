/*
 * Writes amounts in Portuguese words from tables of digit words: CentenaExtenso spells one group
 * of 0..999, and ValorExtenso splits a rounded amount into billions, millions, thousands, units
 * and cents, spells each group, joins the groups with ", " and turns the last one into " e ".
 * EsquerdaPreencher pads text on the left to a fixed width.
 */
#include "UValorExtenso.h"

#include <QStringList>

namespace {

// Each table is indexed by one digit; an empty entry means no word, and juntar in CentenaExtenso
// skips it.
const char* const Unidades[10] = {"", "Um", "Dois", "Três", "Quatro", "Cinco", "Seis", "Sete", "Oito", "Nove"};
const char* const DezADezenove[10] = {"Dez", "Onze", "Doze", "Treze", "Quatorze",
                                      "Quinze", "Dezesseis", "Dezessete", "Dezoito", "Dezenove"};
const char* const Dezenas[10] = {"", "", "Vinte", "Trinta", "Quarenta",
                                 "Cinquenta", "Sessenta", "Setenta", "Oitenta", "Noventa"};
const char* const Centenas[10] = {"", "Cento", "Duzentos", "Trezentos", "Quatrocentos",
                                  "Quinhentos", "Seiscentos", "Setecentos", "Oitocentos", "Novecentos"};

// Amounts whose cents exceed this give "Valor Muito Extenso".
constexpr int64_t Limite = 99999999999999;   // 999.999.999.999,99 in cents

} // namespace

QString EsquerdaPreencher(const QString& texto, int tamanho, const QString& preenchimento)
{
    if (tamanho <= 0) return {};
    const QString fill = preenchimento.isEmpty() ? QStringLiteral(" ") : preenchimento;
    QString r = texto;
    while (r.size() < tamanho) r.prepend(fill);
    return r.right(tamanho);
}

QString CentenaExtenso(int n)
{
    if (n < 0 || n > 999) return QStringLiteral("<Erro Extenso1_999>");
    // 100 alone is "Cem"; 123 gives c=1, d=2, u=3, "Cento e Vinte e Três"; 115 takes the teens
    // table, "Cento e Quinze"; 0 gives "".
    if (n == 100) return QStringLiteral("Cem");
    const int c = n / 100, d = n / 10 % 10, u = n % 10;
    QStringList partes;
    auto juntar = [&partes](const char* palavra) {
        if (*palavra) partes << QString::fromUtf8(palavra);
    };
    juntar(Centenas[c]);
    if (d == 1) {
        juntar(DezADezenove[u]);
    } else {
        juntar(Dezenas[d]);
        juntar(Unidades[u]);
    }
    return partes.join(QStringLiteral(" e "));
}

QString ValorExtenso(const QString& moedaSingular, const QString& moedaPlural,
                     const QString& centavoSingular, const QString& centavoPlural,
                     const Money& valor)
{
    const Money arredondado = valor.rounded(2, Arredondamento::MetadeAcima);
    if (arredondado.raw() < 0) {
        // Written out as its size after "Menos": a sign lost on paper would change the amount.
        const QString r = ValorExtenso(moedaSingular, moedaPlural, centavoSingular, centavoPlural, -arredondado);
        // An empty result or "Valor Muito Extenso" passes through without "Menos ".
        return r.isEmpty() || r == QLatin1String("Valor Muito Extenso") ? r : QStringLiteral("Menos ") + r;
    }
    // raw() divided by 100 is taken as the count of cents.
    const int64_t centavosTotal = arredondado.raw() / 100;
    if (centavosTotal > Limite) return QStringLiteral("Valor Muito Extenso");

    const int64_t inteiro = centavosTotal / 100;
    const int centavos = int(centavosTotal % 100);
    // 1234.56 gives 123456 cents, inteiro 1234, centavos 56, milhares 1, unidades 234.
    const int bilhoes = int(inteiro / 1000000000 % 1000);
    const int milhoes = int(inteiro / 1000000 % 1000);
    const int milhares = int(inteiro / 1000 % 1000);
    const int unidades = int(inteiro % 1000);

    QString texto;
    int ultimaVirgula = -1;   // where the last ", " of the groups and cents was put
    auto juntar = [&](const QString& parte) {
        if (parte.isEmpty()) return;
        if (!texto.isEmpty()) {
            ultimaVirgula = int(texto.size());
            texto += QStringLiteral(", ");
        }
        texto += parte;
    };
    auto grupo = [](int n, const char* singular, const char* plural) {
        QString w = CentenaExtenso(n);
        if (!w.isEmpty()) w += QString::fromUtf8(n == 1 ? singular : plural);
        return w;
    };
    juntar(grupo(bilhoes, " Bilhão", " Bilhões"));
    juntar(grupo(milhoes, " Milhão", " Milhões"));
    juntar(grupo(milhares, " Mil", " Mil"));
    juntar(CentenaExtenso(unidades));

    if (!texto.isEmpty()) {
        // The " de" test only succeeds for round millions or billions: 2.000.000 gives "Dois
        // Milhões de Reais", while 1.50 takes the singular, "Um Real".
        if (arredondado >= Money(2)) {
            if (texto.endsWith(QStringLiteral("ão")) || texto.endsWith(QStringLiteral("ões")))
                texto += QStringLiteral(" de");
            texto += QLatin1Char(' ') + moedaPlural;
        } else {
            texto += QLatin1Char(' ') + moedaSingular;
        }
    }
    QString cents = CentenaExtenso(centavos);
    if (!cents.isEmpty()) cents += QLatin1Char(' ') + (centavos == 1 ? centavoSingular : centavoPlural);
    juntar(cents);

    // "Um Mil, Duzentos e Trinta e Quatro Reais, Cinquenta e Seis Centavos" becomes "... Reais e
    // Cinquenta e Seis Centavos"; with a single part nothing is replaced.
    if (ultimaVirgula >= 0) texto.replace(ultimaVirgula, 2, QStringLiteral(" e "));
    return texto;
}
