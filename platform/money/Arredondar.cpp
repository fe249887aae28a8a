/*
 * Each rule is Money::rounded with its own mode; only the column rule returns the value unchanged
 * for negative places.
 */
#include "Arredondar.h"

Money ArredondarCalculo(const Money& valor, int casas) { return valor.rounded(casas, kRegraCalculo); }

Money ArredondarColuna(const Money& valor, int casas) { return casas < 0 ? valor : valor.rounded(casas, kRegraColuna); }

Money ArredondarFiscal(const Money& valor, int casas) { return valor.rounded(casas, kRegraFiscal); }
