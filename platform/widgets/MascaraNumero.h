#pragma once
// Numbers written through the Windows number masks the screens were drawn
// with, with Brazilian separators: "#,##0.00" (1.234,50), "0.000%" (12,345%,
// the '%' a literal), "###,###,###,###0 km" (12.345 km), "R$ ,0.00;-R$ ,0.00"
// (a section for negatives, and optionally one for zero).
//   '0' a digit always shown, '#' a digit shown when it counts, '.' the
//   decimal point, ',' anywhere in the integer part groups thousands; text
//   before and after the digits (in quotes or not) is written as it stands.
// Rounding is half away from zero, as the masks' own formatter rounded; places
// beyond the four an amount holds are written as the zeros they are.
#include "platform/money/Money.h"

#include <QString>

QString MascaraFormatar(const Money& valor, const QString& mascara);
