#pragma once
// The 40-column text sale documents of models 2 and 3, from the sale datasets
// the print service opened (Abrirtabelas), one copy each.
#include "UImpressaoTexto.h"

class TDMPrint;

// Model 2: the raw spooler document.
void Impressao40CMMontar(const TDMPrint& dm, const QDateTime& agora, TextoLinhas& t);
// Model 3: separators of 53 dashes with the condensed font, 40 without.
void Impressao40CVDOMontar(const TDMPrint& dm, const QDateTime& agora, bool condensada, TextoLinhas& t);
