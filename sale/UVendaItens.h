#pragma once
// Opening a sale, loading a saved one, and adding an item by the code or
// barcode typed or scanned into the product field.
#include "UItemEdicao.h"

// Opens a new sale: operation type, VENDA_INICIO, the open-sale flags. A
// failure after the type is chosen leaves the sale closed and is shown.
void VendaIncluir(ItensTela& t);

// Loads the sale Sessao.VendaPedido back onto the screen with its customer,
// seller and lines.
void VendaCarregar(ItensTela& t);

// Adds the text of the product field to the open sale, opening one first.
void ProdutoIncluir(ItensTela& t);

// Enter in the product field: adds the text, or on an empty field with a
// sale open asks to go on to the payment.
void Edit1Enter(ItensTela& t);
