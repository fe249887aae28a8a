#pragma once
// The one owner of a write whose outcome is unknown.
//
// A write whose answer was lost and whose read-back failed too belongs to the
// record it wrote (a till closing of a user and day, a settlement batch of a
// company, a customer being registered), not to the dialog that sent it: the
// dialog may be closed, opened again, or another window may write to the same
// record. So the pending outcome is kept here, process-wide, with what was sent
// and the mark read just before the write, until a read-back settles it. Every
// write to that record settles it first; while the server still cannot tell,
// nothing is sent.
//
//   const QString reg = Db::Registro("caixa.fechamento", {empresa, usuario, dia});
//   const Db::Gravacao g = Db::Gravar(reg, "o fechamento do caixa",
//       [&] { return DM1->Abrir(sql).field("COD").asInt(); },
//       [empresa, acima] { ...read COD > acima in this company...; return Db::Conferencia{achou, cod}; });
//   if (g.jaGravada) ...the earlier write stands: show what the server holds...
//
// The read-back is kept after the form is gone, so it captures what it needs by
// value (what was sent, the mark), never the form or what the screen shows now.
#include "DbError.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <initializer_list>
#include <optional>

namespace Db {

// What a read-back found on the server.
struct Conferencia {
    bool gravada = false;
    QVariant valor;   // what the write made there, when the caller needs it (a code)
};
// Reads the server back; throws DbError when it cannot.
using Conferir = std::function<Conferencia()>;

// The key of a record: its kind and the values that name it.
QString Registro(const QString& tipo, std::initializer_list<QVariant> chave);

struct Pendente {
    QString oQue;          // what the operator is told about: "o fechamento do caixa"
    QVariantMap enviado;   // what the write sent
    QVariantMap marca;     // the mark read just before it
    Conferir conferir;
};

// Whether the record has a write whose outcome is still unknown.
bool HaPendente(const QString& registro);
std::optional<Pendente> PendenteLer(const QString& registro);
// Keeps a write's unknown outcome (replacing one kept before for the record).
void PendenteGuardar(const QString& registro, Pendente p);
// Every pending outcome is dropped (tests, and a new session of another company).
void PendentesLimpar();

// Settles the record's unknown outcome before anything else writes to it:
//  - nothing pending: nullopt;
//  - read back as written: forgotten, the operator told once, returned with gravada;
//  - read back as not written: forgotten, returned without gravada (the write may be sent);
//  - the read-back fails again: kept, and DbError (incerto) with MensagemAindaDesconhecido.
// A write of another kind (a deletion, a change) to the record calls it first
// and decides from what the server holds.
std::optional<Conferencia> PendenteAcertar(const QString& registro);

struct Gravacao {
    bool jaGravada = false;   // an earlier write of this record was found on the server: nothing was sent
    QVariant valor;           // what the write (or the earlier one) made
    bool respostaPerdida = false;   // the answer was lost and the read-back found the write
};

// A write under the rule: the record's pending outcome is settled first (a
// write found there is returned as jaGravada, nothing is sent); then `escrever`
// runs. A refusal throws the server's error. A lost answer is read back with
// `conferir`: found, the operator is told and the write stands; not found,
// DbError "nada foi gravado"; the read-back failing, the outcome is kept here
// with `enviado` and `marca`, and DbError (incerto).
Gravacao Gravar(const QString& registro, const QString& oQue, const std::function<QVariant()>& escrever,
                const Conferir& conferir, const QVariantMap& enviado = {}, const QVariantMap& marca = {});

QString MensagemAindaDesconhecido(const QString& oQue);

} // namespace Db
