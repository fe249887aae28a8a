#pragma once
// A write on a sale goes to the server only for a sale still open there.
//
// Reading the sale before a move races with the other workstations: counter B
// may finish, cancel or delete sale 15 between A's read and A's write. So
// every write of a sale carries the condition in its own batch: the server
// locks the sale's header (SAIDA, UPDLOCK and HOLDLOCK, kept to the end of the
// transaction), checks that it is still there, not cancelled and not finished,
// and only then runs the write, in the same transaction. A sale no longer open
// refuses the batch with a marked error naming why; nothing of the write is
// done, the operator is told in plain words and the sale screen is reset.
//
// The sale screen's own writes reach this through its road
// (sale/UVendaEscritas); the forms of other areas that write on the sale (the
// product search, the tinting form, the formula) call VendaAbertaGravar.
#include "core/VendaAcerto.h"
#include "platform/db/Pendencia.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

// The kinds of write (enviado["escrita"]) after which, found written, the sale
// is no longer open: nothing more is sent for it.
inline const QString kVendaCancelamento = QStringLiteral("cancelamento");
inline const QString kVendaExclusao = QStringLiteral("exclusao");

// The batch's opening (lock and checks) and closing for the sale.
QString VendaAbertaCondicao(int empresa, qint64 pedido);
QString VendaAbertaFim();
// Why the server refused a write of the sale: "finalizada", "cancelada",
// "excluída"; nullopt for any other error.
std::optional<QString> VendaForaMotivo(const DbError& e);
// "A venda 15 foi finalizada em outra estação."
QString VendaForaMensagem(qint64 pedido, const QString& motivo);
// An earlier write of the sale, settled: a cancel or a delete found written.
bool VendaEncerrada(const Db::Anterior& a);

// The sale screen resets itself when a write finds its sale no longer open
// (set by the screen; the text is told first when not empty). Without a
// screen the text is only told.
extern std::function<void(const QString& texto)> VendaForaGancho;
// Tells, resets the screen and ends the move silently (ui::Abortar).
[[noreturn]] void VendaForaEncerrar(const QString& texto);

// Runs `escrever` with the sale's condition in each batch it sends.
QVariant VendaAbertaEscrever(int empresa, qint64 pedido, const std::function<QVariant()>& escrever);

// Db::Gravar on the sale's record with the sale's condition: an earlier write
// the sale holds is settled first (a cancel or delete found written ends the
// move: the screen is reset, nothing sent); a refusal because the sale is no
// longer open is told and ends the move.
// The write says what it sets (rows or a named kind); rows already holding it send nothing.
Db::Gravacao VendaAbertaGravar(int empresa, qint64 pedido, const QString& oQue, const Db::Envio& envio,
                               const std::function<QVariant()>& escrever, const Db::Leitura& leitura);
