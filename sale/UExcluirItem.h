#pragma once
// Removing a line of the open sale, and what every change of the sale's lines
// made outside the item fields asks of the sale screen afterwards.
#include <QString>
#include <functional>

class QObject;

// The sale screen's routines the removals call after a change. The screen
// sets them; an empty one falls back to what the removals can do alone.
struct ItensGanchos {
    std::function<void()> ItensCarregar;       // refills the item list
    std::function<void()> VendaSomarProduto;   // recomputes and shows the totals
    std::function<void()> VendaExcluir;        // deletes the sale left without lines
    std::function<void()> PagamentoRefazer;    // records the payment again
    std::function<QObject*()> ItensLista;      // the item list, marked when a read fails
};
extern ItensGanchos ItensAtualizacao;

// The one call point after the lines changed: the item list is refilled
// (the screen's routine, or the item query of the sale data module when the
// screen set none), the totals recomputed and, when the payment was already
// recorded and lines remain, the payment recorded again. Returns whether the
// sale still has lines.
// When the lines or the totals cannot be read, the item list stays marked as
// not current and the payment is not recorded again.
bool VendaItensRecarregar();
// The totals, through the screen's routine.
void VendaTotaisRecalcular();

// The focused line of the item list.
struct ItemLinha {
    int item = 0;
    int produto = 0;
    QString tipo;      // 'V' sold, 'D' returned
};

// Asks, removes the line through the server and refreshes the screen; a sale
// left without lines is deleted. Returns whether the line went; the server's
// refusal (@CHE 'N', answered or found after a lost answer) throws DbError
// (recusada) in its words, with the screen as it was.
bool ItemExcluir(const ItemLinha& linha);
