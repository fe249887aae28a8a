#pragma once
// The one owner of a write whose outcome is unknown.
//
// A write whose answer was lost and whose read-back failed too belongs to the
// record it wrote (a till closing of a user and day, a settlement batch, a
// sale), not to the dialog that sent it: the dialog may be closed, opened
// again, or another window may write to the same record. So the pending
// outcome is kept here, process-wide, with what was sent and its token, until
// the token's check settles it. Every move on that record settles it first;
// while the server still cannot tell, nothing is sent.
//
// The attempt decides (Tentativa.cpp). An earlier write found on the server
// is the earlier write, not this one: it stands for this one (nothing is sent
// again) only when it is the same attempt, of exactly the same values: the
// operator's retry in the same run of the program, the same day and the same
// opening of the dialog the operator works in (ui::Abertura, every dialog's
// set-up; a new opening is a new attempt); or, for one a stopped program left
// outside every dialog that the start could not tell, the record's next move
// there that same day. What the start told never stands for a later write. Otherwise the operator is
// told the earlier outcome once, written or not, and this write goes out
// under its own mark, read after the earlier one was settled; only when that
// earlier write, of the same values, is found written right then (never told
// before) nothing goes: the operator reads it, and the next press is the new
// write.
//
//   const Db::Linha linha{"CAIXA_LANC", {{"EMPRESA", empresa}}, {{"DOC", doc}, {"VALOR", valor}}, {}, "COD"};
//   Db::Envio envio{linha.enviado, "documento " + doc, Db::MarcaNumero(linha)};
//   envio.valor = "SCOPE_IDENTITY()";   // the new row's number, kept with the token
//   const Db::Gravacao g = Db::Gravar(reg, "o lançamento de caixa", envio,
//       [&] { return DM1->Abrir(sql).field("COD").asInt(); },
//       linha);
//   if (g.jaGravada) ...this same write was found written: show what the server holds...
//
// The outcome after a lost answer comes from the write's token (Gravacao.h);
// the rows it names (Leitura.h) are data too, so what the screen shows after
// a settle outlives the form and the program. Where the server cannot answer,
// the outcome stays unknown (DbError); where it answers that the token can no
// longer tell (too old, or removed before its age: GravacaoTokenApagado), it
// is told once and leaves its record. Nothing is guessed from rows.
#include "DbError.h"
#include "Leitura.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>

namespace Db {

// Reads the server back; throws DbError when it cannot.
using Conferir = std::function<Conferencia()>;

// The key of a record: its kind and the values that name it. Writes that must
// wait for each other, or could be taken one for another, share one record.
QString Registro(const QString& tipo, std::initializer_list<QVariant> chave);
// Every write on a sale (an item by code or from the search, a tinted item, a
// formula, the payment, a removal, the cancel) belongs to the sale: the next
// move on it settles whatever it holds. `enviado` says which write it was.
inline QString VendaRegistro(int empresa, qint64 pedido) { return Registro(QStringLiteral("venda"), {empresa, pedido}); }

// How a write's server refuses without an error: a procedure that answers
// its verdict in an output ('N'), a batch that keeps a count it requires.
// Declared once with the write; the frame decides (Gravacao.h): the batch
// commits what the procedure did before refusing, the token's row keeps the
// refusal and its words, and Db::Gravar throws DbError (recusada) with them,
// the answer come or lost. Empty recusaSql: an error is its only refusal.
struct Veredito {
    // A T-SQL condition of one line, true when refused, evaluated at the end
    // of the write's batch in its transaction: "@CHE='N'", "@N=0" (the batch
    // kept SET @N=@@ROWCOUNT itself).
    QString recusaSql;
    // A T-SQL expression of one line for the server's words ("@MEN"; may be empty).
    QString mensagemSql;
};

// What a write sends.
struct Envio {
    // Every value the write sets, and what kind of write it is where a record
    // takes several kinds. An earlier unknown write stands for this one only
    // when it sent exactly these. Never empty.
    QVariantMap enviado;
    // How the operator knows the write: "documento 1234" (may be empty).
    QString documento;
    // Reads the mark just before the write, after any earlier write of the
    // record was settled (may be empty: no mark).
    std::function<QVariantMap()> marcar;
    // Only the record's next move settles it, never the program's start: its
    // read-back asks more than the database (the tax authority), which the
    // start does not wait on.
    bool acertarNoProximo = false;
    // What the write made, when the caller needs it after a lost answer: a
    // T-SQL expression of one line evaluated at the end of the write's batch
    // ("@COD", "SCOPE_IDENTITY()") and kept in its token's row in the same
    // transaction. Empty: a written outcome found after a lost answer has no
    // value (no number is read from rows), so a write that makes a new row
    // (Db::Linha::numero) declares one.
    QString valor;
    Veredito veredito;
    // Which opening sends it: a kept outcome of another opening never stands
    // for this write. 0: the opening the operator works in
    // (ui::Abertura::atual; none outside every dialog).
    quint64 abertura = 0;
    // A write whose repeat is harmless and whose outcome nobody waits on (the
    // open-sale signal, sent again every few seconds): it goes without a
    // token and without a journal entry, so a lost answer leaves nothing to
    // settle and nothing for the start to tell; the next repeat sends it again.
    bool repetivel = false;
    // Called with the write's token once the journal holds the write and
    // before its batch goes (never for a write that does not go): a step owed
    // after this write keeps it, so that after a stop the next opening tells
    // "not sent" (no token kept) from "sent" and asks the server which
    // (Db::GravacaoConferir), even when the start already settled the journal.
    // A DbError thrown here stops the write: nothing is sent, nothing kept of
    // it, and Db::Gravar throws it on as it came (a step that could not be
    // kept as owed: PassosDevidos::Guardar).
    std::function<void(const QString& token)> aoEnviar;
    // Called once aoEnviar ran, when the write ends known not written: an
    // error or a refusal of its batch (a verdict, a count of 0, the
    // procedure's own rollback), or its token's check after a lost answer
    // finding nothing of it. Never for a written or an unknown outcome (what
    // aoEnviar kept then stays, with the token that tells it). What aoEnviar
    // kept for a write that did not happen goes here (PassosDevidos::Levar).
    // It may hold the caller's locals: it is never kept past Db::Gravar.
    std::function<void()> aoNaoGravar;
};

// Whether this thread is inside a write's Envio::aoEnviar, its batch not yet gone.
bool AntesDoEnvio();

// A new opening outside the frame's dialogs (no ui::Abertura takes it), for
// Envio::abertura and JaGravada.
quint64 AberturaNova();
// The day an attempt is made on is the clock's moved on by `dias` (a test's
// night passing with a dialog open); 0: the clock's.
void TentativaDiasAdiantar(int dias);

struct Pendente {
    QString oQue;          // what the operator is told about: "o fechamento do caixa"
    QVariantMap enviado;   // what the write sent
    QVariantMap marca;     // the mark read just before it
    // How it is settled: its token's check, its owed step's declared settling,
    // or, for an older program's entry, its rows above the mark.
    Conferir conferir;
    QString documento;     // how the operator knows it
    // The rows the write names (what the screen shows after a settle).
    Leitura leitura;
    bool acertarNoProximo = false;   // see Envio
    // Settled at the program's start: what the server held then, kept for the
    // record's next move, which takes it as settled (nothing read again, nothing
    // told twice) and does its own follow-up from it.
    std::optional<Conferencia> achada;
    // The write's token (Gravacao.h): its outcome check. Empty only for an
    // owed step (`devido`) and for an outcome an older program kept in the
    // journal (read back from its rows).
    QString token;
    QDateTime momento;   // when it was sent: a token outlives it kGravacaoDias
    // An owed step its declared settling tells (Leitura.h, DB_PASSO_DEVIDO).
    Devido devido;
    // The attempt that kept it (Tentativa.cpp); empty when kept, the attempt
    // in progress. One an earlier run left in the journal keeps only its day
    // and opening.
    QString tentativa;
};

// Whether the record has a write whose outcome is still unknown.
bool HaPendente(const QString& registro);
std::optional<Pendente> PendenteLer(const QString& registro);
// Keeps a write's unknown outcome (replacing one kept before for the record).
void PendenteGuardar(const QString& registro, Pendente p);
// Keeps a step the record owes whose outcome no token can tell, only its
// declared settling (the tax authority holds it): settled at the record's
// next move, never by the program's start.
void DevidoGuardar(const QString& registro, const QString& oQue, const QVariantMap& enviado, const QString& documento,
                   const Devido& devido);
// Every pending outcome is dropped (tests, and a new session of another company).
void PendentesLimpar();

// An earlier write of a record, settled.
struct Anterior {
    bool gravada = false;   // the server holds that earlier write (not this one)
    QVariant valor;
    bool recusada = false;  // its batch committed but the server refused it (never gravada)
    QString mensagem;       // the server's words for that refusal, when it gave any
    QVariantMap enviado;    // what that earlier write sent
    QString oQue;
    QString documento;
    QString tentativa;      // the attempt that sent it (Pendente::tentativa)
};

// Settles the record's unknown outcome before any other move on it (a
// deletion, a change, the next step of a sale): nothing pending gives nullopt;
// otherwise the outcome is forgotten, the operator told it in its own words
// (written or not), and it is returned: the caller decides from what the
// server holds. The check failing again keeps it and throws DbError
// (incerto) with MensagemAindaDesconhecido. One nothing can tell any more
// (an older program's, too old, its token removed before its age) is told so
// once, leaves, and gives nullopt: the move goes on.
std::optional<Anterior> Acertar(const QString& registro);
// As Acertar, for a screen that read its list after the program's start: one
// the start settled was told then and the list shows it, so it leaves its
// record and gives nullopt, as nothing pending does.
std::optional<Anterior> AcertarNaoDito(const QString& registro);

// For a retry of a write: settles the record as Acertar does and answers the
// earlier outcome only when it was this same attempt (the same run, day and
// opening, or one outside every dialog the start could not tell, that day;
// `enviado` equal) and the server holds it. An earlier write of
// another attempt, of other values, or not written, is told (unless the start
// told it already) and gives nullopt: this write is still to be sent. One of
// another attempt and the same values, found written only now (never told),
// throws AnteriorIgualErro (MensagemAnteriorIgual): nothing goes, the next move sends.
std::optional<Conferencia> JaGravada(const QString& registro, const QVariantMap& enviado, quint64 abertura = 0);
// "O pagamento anterior foi gravado(a), com os mesmos valores: nada foi enviado agora. ..."
QString MensagemAnteriorIgual(const QString& oQue, const QString& documento);
// What JaGravada (and so Gravar) throws for that earlier write found written
// only now: nothing went, and the record no longer holds it. It carries that
// write, its value kept with its token: what it owed (its receipt, its
// coupon) was never done, and is the caller's to do here, once; the next
// move finds nothing to settle and owes nothing.
class AnteriorIgualErro : public DbError {
public:
    AnteriorIgualErro(const QString& mensagem, Anterior anterior)
        : DbError(mensagem, {}, QStringLiteral("ANTERIOR_IGUAL")), anterior_(std::move(anterior)) {}
    const Anterior& anterior() const { return anterior_; }

private:
    Anterior anterior_;
};
// Whether `e` is that refusal (the earlier write of these values is on the
// server): the earlier write it carries, or null. The one test for it.
inline const Anterior* AnteriorIgualDe(const std::exception& e)
{
    const auto* a = dynamic_cast<const AnteriorIgualErro*>(&e);
    return a ? &a->anterior() : nullptr;
}

struct Gravacao {
    bool jaGravada = false;   // this same write, sent before, was found on the server: nothing was sent now
    QVariant valor;           // what the write made
    bool respostaPerdida = false;   // the answer was lost and the token's check found the write
    bool nadaMudou = false;   // the rows already held every value: nothing was sent (the operator was told)
};

// A write under the rule: the record's pending outcome is settled first (the
// same attempt found written there stands, jaGravada, nothing sent; another
// one is told and this one goes on); the mark is read; then `escrever` runs, and its one
// writing batch carries a new token (Gravacao.h). A refusal throws the
// server's error. After a lost answer the token's check tells the outcome:
// written, the operator is told and the write stands (its value from the
// token's row, Envio::valor); not written, DbError "nada foi gravado" (a
// retry is a new attempt with a new token); the check failing, the outcome
// is kept, with the token, in the workstation's journal and DbError
// (incerto); the token gone at once with nothing older kept
// (GravacaoTokenApagado), DbError (incerto) MensagemDesfechoSemConferencia,
// nothing kept: no later check could tell it. The rows (`leitura`, may be
// empty) serve only what the screen shows: with Leitura::lerAntes they are
// read before the write, and when every row already holds what is sent and
// the rows are all the write sets, nothing is sent and the operator is told
// (nadaMudou). Without the token table (the login could not create it), with
// a journal that cannot hold the write before it goes (MensagemDiarioSemVoo),
// or with none the start could take (MensagemDiarioAusenteSemVoo), nothing is
// sent: DbError.
// A write harmless to repeat (Envio::repetivel) is never journalled and goes
// all the same.
Gravacao Gravar(const QString& registro, const QString& oQue, const Envio& envio,
                const std::function<QVariant()>& escrever, const Leitura& leitura);

// A write whose repeat is harmless (Envio::repetivel) whose answer was lost.
QString MensagemRepetivelPerdida(const QString& oQue);

// "O alerta já está assim no servidor: nada foi alterado."
QString MensagemNadaMudou(const QString& oQue);

// The workstation's journal of unknown outcomes: a file in the program
// folder, owner-only (it holds customers' names and documents), rewritten
// whole at every change through a temporary file renamed over it, so a crash
// mid-write leaves the previous one. Each running copy of the program holds
// its own file under a lock (Pendencias.json, then Pendencias-2.json... for a
// second copy in the same folder), so no copy rewrites or settles another's;
// opening takes over the files of copies that ended. A file that is not a
// journal is set aside under another name (never overwritten) and told; a
// journal that cannot be written is told (DiarioFalha). Opening loads what it
// holds (an outcome it holds is settled at its record's next move, as any other).
void DiarioAbrir(const QString& arquivo);
void DiarioFechar();                 // no journal (the outcomes stay in memory only)
QString DiarioArquivo();             // the file this copy holds (empty: none)
// Forgets what is in memory and loads the journal again (a restart, in tests).
void DiarioRecarregar();
// The database this copy works on ("server/database"): every entry names
// the one it was written to; those of another database are left as they are
// (kept in the file, never settled against this one) and told at the start.
void DiarioBancoDefinir(const QString& banco);
// Why the journal cannot keep outcomes now (empty: it can).
QString DiarioFalha();
// What the journal has to tell the operator (a damaged file set aside, a
// journal that cannot be written), taken once.
QStringList DiarioAvisosTomar();
// How long an outcome the start settled as written waits for its record's
// next move before it leaves the journal.
inline constexpr int DiarioAcertadasDias = 7;
// Settles at start every outcome the journal brought back (an earlier run of
// the program left it unknown) that the server can already tell, and tells them
// in one message, with how many are still unknown and what the journal itself
// has to say. One found written stays with its record, settled, until the
// record's next move takes it (so that move still does its follow-up; it
// never stands for that move's own write), a week at most; one found not
// written leaves once told, and so does one nothing can tell any more (an
// older program's, too old, its token removed before its age), told as such.
// Those the server still cannot tell stay unknown, and so do those only
// their record's move settles (Envio::acertarNoProximo).
// A record another thread is settling is left to it (told once).
// Answers how many are still unknown.
int DiarioAcertar();
QString MensagemAindaDesconhecidasNaPartida(int n);
// An entry an older program kept, settled by a read-back this one no longer
// has: it cannot be told, so it is told as such once and leaves the journal.
QString MensagemSemConferencia(const QString& oQue, const QString& documento);
// An unknown outcome older than the tokens the server keeps (kGravacaoDias):
// told once, and it no longer holds its record.
QString MensagemVelha(const QString& oQue, const QString& documento);
// An unknown outcome whose token the server no longer holds while it keeps
// none older (the token table emptied, the database restored): it may have
// been written and removed since. Told once, and it no longer holds its record.
QString MensagemTokenApagado(const QString& oQue, const QString& documento);
QString MensagemDiarioFalha(const QString& porque);
// A write the journal could not hold before its batch (a folder read-only,
// a full disk): nothing was sent.
QString MensagemDiarioSemVoo(const QString& oQue, const QString& arquivo, const QString& porque);
// The start could not take a journal (its folder not writable, every copy's
// journal in use): `porque`, and what the operator does (`fazer`). Told once
// at the start; until then each journalled write is refused with the second.
QString MensagemDiarioAusente(const QString& porque, const QString& fazer);
QString MensagemDiarioAusenteSemVoo(const QString& oQue, const QString& porque, const QString& fazer);
QString MensagemDiarioDanificado(const QString& arquivo, bool postoDeLado);
// Every record with an unknown outcome (its key), oldest first; one the start
// settled is no longer unknown (it waits, settled, for its record's move).
QStringList PendentesRegistros();
// Every record the journal holds, unknown or settled and waiting for its
// move, whose kind is `tipo` or below it ("cliente" takes "cliente.pix") and
// whose key names `valor`: what goes with a record that is removed.
QStringList RegistrosGuardados(const QString& tipo, const QVariant& valor);

QString MensagemAindaDesconhecido(const QString& oQue);
// "O lançamento de caixa anterior, documento 1234, foi gravado(a)." / "não foi gravado(a)." /
// "... foi recusado(a) pelo servidor: <palavras>"
QString MensagemAnterior(const QString& oQue, const QString& documento, const Conferencia& c);
inline QString MensagemAnterior(const QString& oQue, const QString& documento, bool gravada)
{
    return MensagemAnterior(oQue, documento, Conferencia{gravada, {}});
}
// A refusal: the server's words when they came (`perdida`: from the token
// after the answer was lost), else that they were lost or that it gave none.
QString MensagemRecusa(const QString& oQue, const QString& palavras, bool perdida);

} // namespace Db
