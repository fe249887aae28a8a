#pragma once
// The three rules of rounding an amount, one function each. docs/architecture.md
// says which amount follows which; nothing else chooses a rounding.
//
//   ArredondarCalculo(juros, 2)          // what the program computes
//   ArredondarColuna(digitado, 4)        // taken for a column of 4 places
//   ArredondarFiscal(item, 2)            // a value of the coupon's total
#include "platform/money/Money.h"

// What the program computes (a product, a quotient, a share, interest, a
// percentage) is kept at four decimals, ties to even; where a computation
// itself asks for fewer places (an instalment in cents), the same rule. Money's
// own products and quotients follow it.
Money ArredondarCalculo(const Money& valor, int casas = Money::Casas);

// A value going to a column, a field or a tag with fewer places is rounded
// once, when it is taken, as the server converts a decimal into the column's
// type: ties away from zero. That value is shown, sent, stored and compared.
// A text with more places than Money keeps is taken the same way.
Money ArredondarColuna(const Money& valor, int casas);

// A fiscal document's computed values (the consumer coupon's item totals and
// taxes): ABNT NBR 5891, the rounding the fiscal rules for the coupon refer
// to, keeps an even last digit on an exact half (ties to even), so that sums
// of many items do not drift up.
Money ArredondarFiscal(const Money& valor, int casas = 2);

// The rounding mode of each rule, for Money's own arithmetic and parsing.
inline constexpr Arredondamento kRegraCalculo = Arredondamento::MetadePar;
inline constexpr Arredondamento kRegraColuna = Arredondamento::MetadeAcima;
inline constexpr Arredondamento kRegraFiscal = Arredondamento::MetadePar;
