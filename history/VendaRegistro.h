#pragma once
// A sale (or quote) of a company is one record for the writes of the sales
// history: its coupon start, its customer change, its status entry, its
// delivery, its cancellation. A write of any of them whose outcome stayed
// unknown is kept with the sale (platform/db/Pendencia), whatever dialog sent
// it, and every other write to the same sale reads it back first.
#include "platform/db/Pendencia.h"

#include <QString>
#include <optional>

// The key of one kind of write to a sale ("cupom", "cliente", "status", "entrega", "cancelamento").
QString VendaRegistro(const char* tipo, qint64 empresa, qint64 pedido);

// Settles the sale's unknown outcomes before a write of kind `tipo`: the other
// kinds first (a write found there is told and stands), then its own, whose
// read-back is returned (nullopt when none was pending). Throws DbError while
// the server still cannot tell: nothing may be sent to the sale then.
std::optional<Db::Conferencia> VendaAcertar(const char* tipo, qint64 empresa, qint64 pedido);
