#pragma once
// Shared helper routines used by every subsystem to prepare texts for SQL,
// JSON and printing. None touches the database or keeps state.
#include "platform/money/Money.h"

#include <QString>

// Each apostrophe doubled; no enclosing apostrophes are added.
QString AspasDuplicar(const QString& texto);
// A T-SQL text literal: the text between apostrophes, its apostrophes doubled.
QString SqlTexto(const QString& texto);
// The value in its shortest plain form with a decimal point (2075.5, -3, 0.5678).
QString ValorSqlFormatar(const Money& valor);
// A JSON string literal ready to stand inside a T-SQL string literal:
// backslashes and double quotes escaped, apostrophes doubled, enclosed in
// double quotes, line breaks as \n, tab as \t and other control characters as \uXXXX.
QString JsonEscapar(const QString& texto);
