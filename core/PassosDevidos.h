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
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <vector>

namespace Db {
struct Envio;
}

namespace PassosDevidos {

struct Passo {
    QString tipo;        // "baixa", "caixa.fechamento"
    QString registro;    // the record's key (Db::Registro)
    QVariantMap dados;   // what the step needs to be done without its form
};

// How long a change of the store waits for another copy's lock before it is
// told as not made: 5 s in the program. Tests that hold the lock on purpose
// shorten it (tests/support/PassosEspera.h).
inline constexpr int kTravaEsperaPadrao = 5000;
void TravaEsperaDefinir(int milissegundos);
int TravaEspera();

// Keeps the step (replacing the one of the same kind and record). A store that
// cannot keep it (its lock held by another copy for TravaEspera, the file unreadable
// or not written) is told to the operator, and false: the step lives only in
// the form. Called from a write's Db::Envio::aoEnviar, for a step that write
// makes owed, it throws DbError instead (MensagemPassoSemArquivo, nothing
// shown): that write is not sent, and its caller tells it as a refusal.
bool Guardar(const Passo& p);
// As Guardar, for a step kept before a call outside a write that the program
// cannot take back (a charge asked of the bank): not kept, it throws DbError
// (MensagemPassoSemArquivo, nothing shown), and the caller does not call.
void Exigir(const Passo& p);
// A step a write makes owed, carried by that write: built from its token
// (`passo`) and kept once the journal holds the write, before its batch goes
// (Guardar: not kept, the write does not go); removed when the write ends
// known not written, refused or found not written by its token's check
// (Db::Envio::aoNaoGravar); left while its outcome is unknown, for its token
// to tell at the next opening. Written, it is the caller's to do and remove.
// What `envio` already did before its batch and after a write not written
// stays, this step after it. `token`, when given, gets the write's token once
// the step is kept (the caller removes the step by it).
void Levar(Db::Envio& envio, std::function<Passo(const QString& token)> passo, QString* token = nullptr);
// The usual such step: of `tipo`, named by the write's token (one per write:
// an earlier write left unknown keeps its own beside a later one's), its
// `dados` holding the token under `chave` (TokenAnotar).
Passo PassoDoToken(const QString& tipo, QVariantMap dados, const QString& chave, const QString& token);
void Levar(Db::Envio& envio, const QString& tipo, const QVariantMap& dados, const QString& chave, QString* token = nullptr);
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

// What became of the write a step waits on: the one answer every place that
// offers a step left after a stop takes, so that each only says what its own
// kind does for each.
struct Desfecho {
    enum Estado {
        Gravada,        // the server holds it; `valor` what it made (a code), when known
        NaoGravada,     // nothing of it stayed (refused, or never arrived)
        Desconhecida,   // the server could not answer: nothing done, the step stays
        Velha,          // its token may be gone from the server: it cannot be told any more
    };
    Estado estado = Desconhecida;
    QVariant valor;
    // Desconhecida: why (the server's words, or the journal's "ainda não é
    // conhecido"). Velha: "<oQue>, enviado(a) em ..., ... não se sabe se foi
    // gravado(a)." (MensagemTokenVelho), to which the caller adds what the
    // operator checks before doing it again.
    QString mensagem;
    // The operator was told the outcome just now, in the frame's words: the
    // journal still held that write and settling it told it ("... anterior foi
    // gravado(a)", or an outcome too old, "confira no servidor antes de
    // repetir"). The caller then tells no more of the write itself.
    bool dito = false;
    // What the operator reads of a Velha or Desconhecida one: `mensagem`, and
    // on a line of its own `depois` (what the caller's kind does, what to
    // check); `depois` alone when the frame already told it.
    QString texto(const QString& depois) const;
};
// The journal still holding that very write (the token kept under `chave`,
// on `registro`) settles it there, as the record's next move would
// (Db::Acertar: told once, even when the start already settled it, and it no
// longer holds the record); a journal entry of another write of the record
// is left to that record's move. Otherwise the server is asked by the token
// (TokenConferir), nothing told. `oQue` names the write in Velha's text ("O
// lançamento de caixa do documento 12"). Never throws for the server: a check
// that cannot run answers Desconhecida.
Desfecho DesfechoLer(const Passo& p, const QString& chave, const QString& registro, const QString& oQue);

// A step kept as its write went, under that write's token (`chave`), because
// the number the write makes (a sale, a batch, a customer, a transfer) comes
// only with its answer. Once that number is known it is found again and kept
// under it:
//
// At the next opening, what that write made (DesfechoLer): the step is
// removed unless the write made a number (Gravada, `valor` > 0) or its outcome
// is unknown (Desconhecida: it stays for the next opening). The caller tells
// Velha and Desconhecida in its kind's words and takes the number on.
Desfecho NumeroLer(const Passo& p, const QString& chave, const QString& registro, const QString& oQue);
// The step `enviado` as it is under the number: `numero` added to its data,
// the token under `chave` forgotten, named `registro`.
Passo Numerado(const Passo& enviado, const QString& registro, const QVariantMap& numero, const QString& chave);
// Keeps `numerado` (the step under the number) and then removes `enviado`
// (the one kept as the write went; the same entry is only replaced). False
// when it could not be kept (told): `enviado` stays, and its token still finds
// the number.
bool Numerar(const Passo& enviado, const Passo& numerado);

} // namespace PassosDevidos
