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
// The steps of a copy that ended go with its journal: the copy that opens
// after it takes both (Acolher).
#include "platform/db/Leitura.h"

#include <QDateTime>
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
// cannot keep it (its lock held by another copy for 5 s, the file unreadable
// or not written) is told to the operator, and false: the step lives only in
// the form. Called from a write's Db::Envio::aoEnviar, for a step that write
// makes owed, it throws DbError instead (MensagemPassoSemArquivo, nothing
// shown): that write is not sent, and its caller tells it as a refusal.
bool Guardar(const Passo& p);
// As Guardar, for a step kept before a call outside a write that the program
// cannot take back (a charge asked of the bank): not kept, it throws DbError
// (MensagemPassoSemArquivo, nothing shown), and the caller does not call.
void Exigir(const Passo& p);
// "Nada foi enviado: <porque>\nO que fica devido depois desta gravação não pôde ser anotado ..."
QString MensagemPassoSemArquivo(const QString& porque);
void Remover(const QString& tipo, const QString& registro);
std::optional<Passo> Ler(const QString& tipo, const QString& registro);
// This server and database's steps of a kind, oldest first.
std::vector<Passo> Listar(const QString& tipo);
// The file beside the journal (empty: no journal, nothing kept).
QString Arquivo();
// Run right after the journal opens (Db::DiarioAbrir), which takes over the
// journals of the copies of the program that ended: their steps are taken
// into this copy's file too, so that what they owed (a sale's receivables, a
// PIX charge made at the bank) is done once, here, and never begun again. A
// copy still running keeps its own.
void Acolher();

// A step that waits on a write's outcome keeps that write's token under
// `chave`, and when the token was made beside it: the server keeps tokens
// only Db::kGravacaoDias, and a token it no longer has reads as "not written".
void TokenAnotar(QVariantMap& dados, const QString& chave, const QString& token,
                 const QDateTime& quando = QDateTime::currentDateTime());
void TokenEsquecer(QVariantMap& dados, const QString& chave);
// What the server holds of that write, asked by its token; nullopt, nothing
// asked, when the token may be gone from the server (too old, or its date
// never noted): "not written" could then be false. The caller tells it once
// (MensagemTokenVelho) and drops what waited on it. Throws DbError when the
// server cannot answer.
std::optional<Db::Conferencia> TokenConferir(const QVariantMap& dados, const QString& chave);
// "<oQue>, enviado(a) em 10/11/2026 às 14:03, ficou sem resposta há mais de
// 29 dias, e o servidor não guarda mais como conferi-lo: ..." (the caller
// adds what the operator checks before doing it again).
QString MensagemTokenVelho(const QString& oQue, const QVariantMap& dados, const QString& chave);

} // namespace PassosDevidos
