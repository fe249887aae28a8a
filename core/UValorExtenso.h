#pragma once
// Amounts in Portuguese words, as contracts and promissory documents print them.
#include "platform/money/Money.h"

#include <QString>

// The amount in words: the whole part in groups of billions, millions,
// thousands and units joined by ", ", the last ", " turned into " e"; " de"
// before the currency when the words end in "ão" or "ões" and the amount is 2
// or more; then a blank and the currency plural (the singular below 2.00);
// then the cents with the cent singular (1 cent) or plural. Rounded to cents,
// ties away from zero. 0 gives ""; above 999.999.999.999,99 gives
// "Valor Muito Extenso"; a negative amount is written as "Menos " and the
// words of its size.
// ValorExtenso("Real", "Reais", "Centavo", "Centavos", 1234.56) gives
// "Um Mil, Duzentos e Trinta e Quatro Reais e Cinquenta e Seis Centavos".
// A day of the month in words passes ")" as both currency names and no cent
// names: 15 gives "Quinze )".
// Some callers name the out text among the arguments, or put the cent plural
// after it: here the names come first, singular before plural, units before
// cents, then the amount, and the text is the result.
QString ValorExtenso(const QString& moedaSingular, const QString& moedaPlural,
                     const QString& centavoSingular, const QString& centavoPlural,
                     const Money& valor);

// The words of a whole number 0..999 ("" for 0); anything else gives
// "<Erro Extenso1_999>".
QString CentenaExtenso(int n);

// The text padded on the left with the fill text (a blank when empty) until it
// is at least `tamanho` long, then its rightmost `tamanho` characters.
QString EsquerdaPreencher(const QString& texto, int tamanho, const QString& preenchimento = QStringLiteral(" "));
