#pragma once
// Steps owed after a write whose outcome is known, kept on the workstation
// until they are done: a settlement batch made and not yet finished or undone
// (its cancel, or the payout and receipt after its finish), a till whose count
// is final and whose closing is not yet recorded. A form that stops (closed,
// killed, the program stopped) leaves them here, and the next opening of the
// record's kind does them or offers them, without the form that began them.
//
// Kept apart from the journal of unknown outcomes, beside it: a JSON list in
// the same folder, named after it, rewritten whole and atomically, owner-only,
// under a lock file (two copies of the program never rewrite each other's
// entries). Each entry names its server and database: another database's
// entries are left alone. With no journal (no program folder) nothing is kept.
#include <QString>
#include <QVariantMap>
#include <optional>
#include <vector>

namespace PassosDevidos {

struct Passo {
    QString tipo;        // "baixa", "caixa.fechamento"
    QString registro;    // the record's key (Db::Registro)
    QVariantMap dados;   // what the step needs to be done without its form
};

// Keeps the step (replacing the one of the same kind and record). A store that
// cannot be written is told to the operator: the step lives only in the form.
void Guardar(const Passo& p);
void Remover(const QString& tipo, const QString& registro);
std::optional<Passo> Ler(const QString& tipo, const QString& registro);
// This server and database's steps of a kind, oldest first.
std::vector<Passo> Listar(const QString& tipo);
// The file beside the journal (empty: no journal, nothing kept).
QString Arquivo();

} // namespace PassosDevidos
