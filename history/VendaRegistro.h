#pragma once
// A sale (or quote) of a company is one record for every write on it
// (Db::VendaRegistro), the sales history's included: its coupon start, its
// customer change, its status entry, its delivery, its cancellation. What a
// write sends names its kind, so an earlier unknown write of another kind (or
// of other values) is settled and told, never taken for this one.
#include "platform/db/Pendencia.h"

#include <QString>
#include <QVariantMap>
#include <functional>

// What a write of kind `tipo` ("cupom", "cliente", "status", "entrega",
// "cancelamento") sends to the sale: its values and its kind.
QVariantMap VendaEnviado(const char* tipo, QVariantMap valores);

// An audit line of the sale (`sp_log_sistema_valor`): its procedure's table
// cannot be read, so a lost answer stays unknown in the workstation's journal,
// under the sale and the text, and that same audit is never sent again; the
// operator is told and the move goes on. A refusal throws the server's error.
void VendaAuditoriaGravar(int empresa, qint64 pedido, const QString& oQue, const QString& texto, const std::function<void()>& escrever);
