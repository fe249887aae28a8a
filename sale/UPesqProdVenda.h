#pragma once
// What the product search asks of the sale screen: the checks before an item,
// the item entry dialog, the totals. Filled while the screen exists.
class TFPrincipal;
struct ItensTela;

void PesqProdVendaLigar(TFPrincipal& f, ItensTela& t);
