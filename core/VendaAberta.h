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
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

// The kinds of write (enviado["escrita"]) after which, found written, the sale
// is no longer open: nothing more is sent for it.
inline const QString kVendaCancelamento = QStringLiteral("cancelamento");
inline const QString kVendaExclusao = QStringLiteral("exclusao");

// The batch's opening (lock and checks) and closing for the sale. With
// `status`, the write was decided by the sale's VENDSTAT as read (the load of
// a picked sale marks it open from either): instead of "not finished", the
// status must still be the one read, so a finish landing after the read is
// never undone ("finalizada"), nor a sale another workstation opened again
// since loaded twice ("reaberta").
QString VendaAbertaCondicao(int empresa, qint64 pedido, const std::optional<QString>& status = std::nullopt);
QString VendaAbertaFim();
// The opening every condition on a sale shares: the sale's row locked, the
// transaction begun, and a refusal (`recusa`, given the reason) when the sale
// no longer exists or was cancelled. `venda` is set to the locked select, for
// the caller's further checks.
QStringList VendaCondicaoInicio(int empresa, const QString& pedido, const std::function<QString(const QString& motivo)>& recusa,
                                QString* venda);
// Why the server refused a write of the sale: "finalizada", "cancelada",
// "excluída", "reaberta"; nullopt for any other error.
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

// The sale's gate, which every write of a sale passes before anything is
// sent, whatever control or form it came from: the sale screen sets it to ask
// the sale's state (a sale this counter finished, or may have, takes no
// edit). It tells the operator and ends the move (ui::Abortar) when the state
// refuses; `escrita` is the write's kind (enviado["escrita"]), empty for an
// edit of the sale's lines. Empty: no screen, nothing to ask.
std::function<void(int empresa, qint64 pedido, const QString& escrita)>& VendaAbertaPortao();

// Runs `escrever` with the sale's condition in each batch it sends, once the
// sale's gate let it through.
QVariant VendaAbertaEscrever(int empresa, qint64 pedido, const std::function<QVariant()>& escrever, const QString& escrita = {});
// The same for a write decided by the sale's status as read (see VendaAbertaCondicao).
QVariant VendaStatusEscrever(int empresa, qint64 pedido, const QString& status, const std::function<QVariant()>& escrever,
                             const QString& escrita);

// Db::Gravar on the sale's record with the sale's condition: an earlier write
// the sale holds is settled first (a cancel or delete found written ends the
// move: the screen is reset, nothing sent); a refusal because the sale is no
// longer open is told and ends the move.
// The write says what it sets (rows or a named kind); rows already holding it send nothing.
Db::Gravacao VendaAbertaGravar(int empresa, qint64 pedido, const QString& oQue, const Db::Envio& envio,
                               const std::function<QVariant()>& escrever, const Db::Leitura& leitura);
