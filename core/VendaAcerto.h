#pragma once
// The one settle of a sale's earlier write, whatever area moves on the sale
// next (the sale screen, the product search, the tinting form): the earlier
// outcome is read back and told (Db::Acertar), then what the sale screen does
// after a settle (its lists marked as not current, a retry it kept cleared, a
// payment found recorded) runs at once, not when the other area's form closes.
// The sale's road (sale/UVendaEscritas) sets that follow-up; without the sale
// screen's code in the program there is none.
//
// An outcome the program's start already told was settled before any screen
// read the sale: what the screens show holds it, so it stops no move. Its
// follow-up still runs (told so), and the move goes on as if nothing had been
// pending, unless it ended the sale (a cancel or delete found written).
#include "platform/db/Pendencia.h"

#include <QtGlobal>
#include <functional>
#include <optional>

// What follows a settle of a sale's earlier write (set once by the sale's road):
// the outcome, whether the program's start told it already, and the sale's record.
std::function<void(const Db::Anterior&, bool ditoNaPartida, const QString& registro)>& VendaAcertoSeguir();

// Settles the sale's pending write: nullopt when there was none, or when the
// start told it and it left the sale open. Throws DbError (incerto) while the
// server still cannot tell.
std::optional<Db::Anterior> VendaAcertoFazer(int empresa, qint64 pedido);
