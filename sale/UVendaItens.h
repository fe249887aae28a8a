#pragma once
// Opening a sale, loading a saved one, and adding an item by the code or
// barcode typed or scanned into the product field.
#include "UItemEdicao.h"

// Opens a new sale: operation type, VENDA_INICIO, the open-sale flags. A
// failure after the type is chosen leaves the sale closed and is shown. An
// opening whose answer was lost and could not be read back stays pending on
// VendaInicioRegistro; the next opening in the same run and day takes the
// sale it left. One of another day or run found written only then is told
// ("... com os mesmos valores: nada foi enviado agora ...") and nothing is
// sent; the next opening is a new sale.
void VendaIncluir(ItensTela& t);

// The record of the sale opening of a user in a company.
QString VendaInicioRegistro(int empresa, int usuario);

// With no sale open, an opening of this user still pending is settled: the
// sale its token found written (the number it kept, @PED) becomes the
// screen's open sale, its number shown, so that what the operator
// does next (a customer change, a cancel, loading another sale) applies to it
// and nothing is left open behind; only as its retry, in the same run and on
// the same day. Nothing pending, nothing found, or one of another day or run:
// nothing changes (the start told it, or it is told now). While the server
// cannot tell, throws DbError (incerto) with "O resultado da última gravação
// ainda não é conhecido ...".
void VendaAberturaAcertar(ItensTela& t);

// Loads the sale Sessao.VendaPedido back onto the screen with its customer,
// seller and lines. A finished sale that still owes its receivables or coupon
// comes back to be concluded, with nothing written to it.
void VendaCarregar(ItensTela& t);
// The same for the sale already open ("Atualizar"): the stock withdrawals
// recorded for it stay.
void VendaRecarregar(ItensTela& t);

// Adds the text of the product field to the open sale, opening one first.
// An add whose answer is lost is read back from the lines of its product
// newer than those read before it; while that cannot be read, its outcome is
// kept for the sale, and every add or removal of the sale reads it back first.
void ProdutoIncluir(ItensTela& t);

// Before a move on the items (a removal, a change): whatever write of the
// sale is still unknown is settled (told) and, when one was, the list and
// totals are read again. Returns whether one was. Throws, sending nothing,
// while the server still cannot tell.
bool VendaItensAcertar(ItensTela& t);
// An add settled by any move leaves its code in the product field; leaving
// the field would add that code once more: it is cleared.
void CodigoAcertadoLimpar(ItensTela& t, const QVariantMap& enviado);


// Before a finishing: whether the item list is what the server holds. Any
// write of the sale whose outcome is unknown is settled first and, written or
// not, the list is read again and the operator checks the sale before
// finishing it; a list whose last read failed is read again. False (the operator told why) when the finishing must wait.
bool ItensAtuaisConferir(ItensTela& t);

// "The product of a typed code", as the server resolves the code an add
// sends: the product's barcode, internal code or product code; with sizes, a
// 12-character code is a size code naming its product through
// PRODUTO_GRADE_COD, and any other code begins with five characters of
// barcode. `condicao` is a condition on PRODUTO P against the typed code C.COD
// (and C.BAR); `cruzamento` the derived table C that binds them, to be joined
// as "cross join <cruzamento> C" with ProdutoCodigoVincular on the query.
struct ProdutoCodigo {
    QString condicao;
    QString cruzamento;
    QString codigo, barra;   // the bound values (:COD, and :BAR when not empty)
};
ProdutoCodigo ProdutoDoCodigo(const QString& codigo, bool comGrade);
class SqlQuery;
void ProdutoCodigoVincular(SqlQuery& q, const ProdutoCodigo& p);

// Enter in the product field: adds the text, or on an empty field with a
// sale open asks to go on to the payment.
void Edit1Enter(ItensTela& t);

class QAction;

// The price menu of the current item: the four tables and the promotion.
struct MenuPreco {
    std::array<QAction*, 4> T{};
    QAction* P1 = nullptr;
};

// Asks the server the current item's prices in each table and prepares the
// menu: captions, the tables that exist, the item's table checked. Returns
// false when the server refused (the menu is left as it was).
bool TabelasPrecoCarregar(ItensTela& t, const MenuPreco& m);

// A table of the menu (1 to 4; 0 the promotional price) chosen: its price goes
// to the unit price, which is applied as when the operator leaves that field.
void TabelaPrecoEscolher(ItensTela& t, int tabela);

// The statement of the description search: active products whose name holds
// the typed text, which matches itself ("%" and "_" are not wildcards).
QString ProdutoListaSql(const QString& texto);

// The description typed into Label1 (while it has the focus): searches the
// products into lista when the field has been entered, the line's description
// is not editable and the text is not blank. Returns whether it searched.
bool ProdutoListaPesquisar(ItensTela& t, TabelaModelo* lista);

// Opens the product search (created on first use and kept) with the sale's
// customer and operation; afterwards refills the list when the search sent
// items to the sale, or adds the product it handed back.
void ProdutoPesquisaAbrir(ItensTela& t, QWidget* dono);

// "Escolher cor" of the product field: a new tinting item for the sale's
// customer and seller; the list is refilled when the form wrote one.
void TintometriaIncluir(ItensTela& t, QWidget* dono);

// The description's buttons: the focused line's tinting changed; the list is
// refilled and that line focused again when the form wrote it.
void TintometriaAlterar(ItensTela& t, QWidget* dono);

// The operation ("Saida" / "Devolução") changed: the current line is shown
// again and, with tinting on, "Escolher cor" only for a sale.
void OperacaoMudar(ItensTela& t, QWidget* escolherCor);
