#pragma once
// A sale (or quote) of a company is one record for every write on it
// (Db::VendaRegistro), the sales history's included: its coupon start, its
// customer change, its status entry, its delivery, its cancellation. What a
// write sends names its kind, so an earlier unknown write of another kind (or
// of other values) is settled and told, never taken for this one.
#include "platform/db/Pendencia.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

// What a write of kind `tipo` ("cupom", "cliente", "status", "entrega",
// "cancelamento") sends to the sale: its values and its kind.
QVariantMap VendaEnviado(const char* tipo, QVariantMap valores);

// An audit line of the sale (`sp_log_sistema_valor`), a log line the data
// module lets through as an allowed write: a lost answer cannot be told, so it
// is told to the operator and the move goes on, never sent again blind. A
// refusal throws the server's error.
void VendaAuditoriaGravar(const QString& oQue, const QStringList& lote);
