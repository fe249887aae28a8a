#pragma once
// A database of the tests' own: a Qt SQL driver that records every statement
// (connection, text, bound values) and answers by rules the test sets.
//
//   FakeDatabase db;                                   // installs itself
//   db.proc("VENDA_FINAL").outputs({{"CHE","N"},{"MEN","Sem estoque"}});
//   db.on("from USUARIO").rows({"USUCOD","USUSENHA"}, {{7, "X"}});
//   db.on("update SAIDA").error("deadlock");            // refused: nothing of it stays
//   db.proc("SP_X").lost();        // runs and commits, then the link drops: the answer is lost
//   db.proc("SP_X").dropped();     // the link drops before it commits: nothing stays, no answer
//   db.on("from X").rows(...).cutAfter(2);   // two rows arrive, then the link drops
//   db.on("update B").errorAfter(1, "FK");   // its first result arrives, then a later statement is refused
//   db.committed("SP_X");          // how many such calls the server holds (read-backs ask this)
//   ... run the screen ...
//   EXPECT_EQ(db.callsTo("VENDA_FINAL").at(0).input("PED"), 15);
//
// The most recently added matching rule answers. A rule given several answers
// with then() gives them in order and repeats the last one.
#include "platform/money/Money.h"

#include <QMutex>
#include <QRecursiveMutex>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

struct FakeCall {
    QString connection;          // logical name: "ADOCExecut", "ADOCSuporte"...
    QString sql;                 // as run, less the channel's "SET NOCOUNT ON;" prefix
    QVariantList binds;          // positional bound values
    QString procedure;           // for procedure batches: the procedure called
    std::map<QString, QVariant> inputs;   // procedure inputs by name (upper case, no '@')
    // The session as the statement found it: a transaction left open by an
    // earlier batch, XACT_ABORT left on.
    bool inTransaction = false;
    bool xactAbort = false;
    QString language;            // the session's language (SET LANGUAGE)
    // A write under Db::Gravar: its token, and the expression whose value its
    // token's row keeps. `sql` is then the caller's batch, the data layer's
    // wrapper taken off (a malformed wrapper fails the call and the test).
    QString token;
    int usuario = 0;             // the user named in its token's row
    QString valorSql;
    // The verdict the write declared (Db::Veredito): the refusal's condition
    // and the server's words, evaluated on the procedure's outputs.
    QString recusaSql;
    QString mensagemSql;
    // The server refused it by that verdict: the batch committed, and the
    // procedure did nothing a server model applies (its refusal).
    bool recusadaPorVeredito = false;
    // The call's number among every fake database's calls, from 1 (0: a call
    // a test made up): what a model may remember of a call is kept by it.
    quint64 serie = 0;
    QVariant input(const QString& nome) const;
    bool contains(const QString& texto) const { return sql.contains(texto, Qt::CaseInsensitive); }
};

// The text in lower case when every character of it is ASCII (where folding
// the case is only A-Z to a-z, so that a case-sensitive search of lower-case
// texts answers as a case-insensitive one); false, and nothing, otherwise.
bool FakeAsciiMinusculo(const QString& texto, QString* minusculo);

// A further result set of a batch.
struct FakeSet {
    QStringList columns;
    std::vector<QVariantList> rows;
};

struct FakeAnswer {
    QStringList columns;
    std::vector<QVariantList> rows;
    std::map<QString, QVariant> outputs;   // procedure outputs by name
    int affected = 0;
    QString error;                         // non-empty: the statement fails with this text
    // Non-empty: the link drops with this SQLSTATE. `lost` after the batch ran
    // (its writes stay as they would have), otherwise before it committed.
    QString linkState;
    bool lostAfterCommit = false;
    // From this row on (0-based) the rows stop arriving: the link drops while
    // the result is read (08S01). The batch itself ran and committed. -1: never.
    int cutAfter = -1;
    // >= 0: the batch's first n results arrive (0: none, the error comes at
    // once), then a later statement of it is refused with `error`, as the
    // driver reports it when the client moves on. What ran before it stands,
    // unless the batch runs in a transaction with XACT_ABORT on: then the
    // whole transaction rolls back.
    int errorAfter = -1;
    // The procedure ends with a ROLLBACK of its own: the session's whole
    // transaction goes, and returning inside a transaction the server raises
    // 266 in the caller, which a CATCH that lets 266 pass swallows (the
    // outputs then answer); otherwise 266 is the batch's error.
    bool ownRollback = false;
    // Result sets after the first. A procedure batch that a rule answers with
    // rows gets its outputs row here, as a procedure returning rows does.
    std::vector<FakeSet> more;
    // The server's error number with `error` (a key violation is 2627).
    QString errorCode = QStringLiteral("50000");
    // What a token's write made (its VALOR): set by a rule, else the write's
    // expression read from the batch (@NAME: its output or declared input; a
    // number: itself).
    QVariant valor;
    // The batch runs, its answer is lost, and it has not committed yet when
    // the next statement arrives: the outcome check for its token wins (the
    // write is then refused at its commit, nothing of it stays); any other
    // statement finds it committed.
    bool lateCommit = false;
    // Non-empty: the procedure refuses by the verdict its write declared
    // (Db::Veredito), with these words, whatever its outputs say. A write
    // that declared none is answered as it would be.
    QString recusaForcada;
};

class FakeDatabase;

// One physical connection's session, as the server keeps it between batches:
// BEGIN TRAN / COMMIT / ROLLBACK and SET XACT_ABORT / NOCOUNT in the texts move
// it. A failing batch keeps what it opened, unless XACT_ABORT is on, which
// rolls it all back; closing the connection rolls back what is still open.
struct FakeSession {
    int trancount = 0;
    bool xactAbort = false;
    bool nocount = false;
    std::vector<size_t> pending;   // calls whose writes wait for a COMMIT
    const FakeDatabase* owner = nullptr;
    QString language = QStringLiteral("us_english");   // the login's default
};

class FakeRule {
public:
    FakeRule& rows(const QStringList& columns, const std::vector<QVariantList>& rows = {});
    FakeRule& row(const QStringList& columns, const QVariantList& values) { return rows(columns, {values}); }
    FakeRule& outputs(const std::map<QString, QVariant>& values);
    FakeRule& affected(int n);
    FakeRule& error(const QString& message);
    // The batch's first n results arrive, then a later statement of it is refused.
    FakeRule& errorAfter(int n, const QString& message);
    // The batch runs in full, then its answer is lost (a dropped link, 08S01,
    // or a wait that ran out, HYT00): what it committed stays.
    FakeRule& lost(const QString& sqlState = QStringLiteral("08S01"));
    // The link drops before the batch commits: nothing of it stays.
    FakeRule& dropped(const QString& sqlState = QStringLiteral("08S01"));
    FakeRule& next(const QStringList& columns, const std::vector<QVariantList>& rows = {});  // a further result set
    // The batch runs, then its rows stop arriving after the first n: the link drops mid-result.
    FakeRule& cutAfter(int n);
    // The procedure rolls back its own transaction (and answers its outputs).
    FakeRule& ownRollback();
    // The answer is lost while the write still runs; it commits late (FakeAnswer::lateCommit).
    FakeRule& commitsLate(const QString& sqlState = QStringLiteral("08S01"));
    // What a token's write made (FakeAnswer::valor).
    FakeRule& valor(const QVariant& v);
    FakeRule& then();          // starts the next answer of this rule
    FakeRule& once();          // the rule is removed after its answers are used
    // Computes the answer from the call.
    FakeRule& reply(std::function<FakeAnswer(const FakeCall&)> f);

private:
    friend class FakeDatabase;

    FakeAnswer& atual();
    std::function<bool(const FakeCall&)> match;
    // on(fragment) with an ASCII fragment: it in lower case, matched against
    // the call's text in lower case where that text is ASCII too (the same
    // answer as match, without folding the case of both at every call).
    QString trechoMinusculo;
    bool trechoAscii = false;
    std::vector<FakeAnswer> answers{FakeAnswer{}};
    std::function<FakeAnswer(const FakeCall&)> dynamic;
    size_t cursor = 0;
    bool single = false;
    bool consumed = false;
};

class FakeDatabase {
public:
    FakeDatabase();     // registers the driver and makes the channel use it
    ~FakeDatabase();    // puts the real driver back
    static FakeDatabase* instance();

    // A statement whose text contains this (case-insensitive).
    FakeRule& on(const QString& fragment);
    FakeRule& on(const QRegularExpression& pattern);
    // A stored-procedure batch, an "exec NAME ..." statement or a call by name.
    FakeRule& proc(const QString& name);
    // Sees every call with the answer its rule gave, and may change that
    // answer (a fault injected by a harness: lost, dropped, refused). Runs
    // under the database's lock; it must not wait for another thread.
    void intercept(std::function<void(const FakeCall&, FakeAnswer&)> f) { QMutexLocker l(&mutex_); intercept_ = std::move(f); }
    // The writing statements run outside Db::Gravar since this database was
    // made (platform/db/Escritas.h), each as "Escrita fora de Db::Gravar (...)".
    // While a FakeDatabase lives, such a write fails the test that reaches it
    // (mode kEscritasForaNosTestes); BALCAO_ESCRITAS_FORA=lista only keeps it
    // here and tells it on the test's output.
    QStringList escritasFora() const;
    // Makes opening any connection fail with this text (empty: open works).
    void failConnect(const QString& message) { QMutexLocker l(&mutex_); connectError_ = message; }

    std::vector<FakeCall> calls() const;
    std::vector<FakeCall> callsTo(const QString& procedure) const;
    std::vector<FakeCall> callsWith(const QString& fragment) const;
    QStringList statements() const;        // just the texts, in order
    // The calls whose writes a ROLLBACK, or the end of their connection, undid.
    std::vector<FakeCall> undone() const;
    // What the channel itself ran on its sessions: the set-up at connect and
    // the restore after a batch that failed or touched the session.
    QStringList sessionStatements() const { QMutexLocker l(&mutex_); return sessionCalls_; }
    int connects() const { QMutexLocker l(&mutex_); return connects_; }
    QStringList connectStrings() const { QMutexLocker l(&mutex_); return connectStrings_; }
    void clearCalls();
    void clearRules();
    // Calls containing this text (or to this procedure) whose writes the server
    // holds: not refused, not rolled back, not undone by their connection's end.
    // Safe to call from a reply().
    int committed(const QString& fragmentOrProcedure) const;
    // Every call whose writes the server holds, in the order they ran.
    std::vector<FakeCall> held() const;
    // Every call in order, each with whether the server holds it.
    std::vector<std::pair<FakeCall, bool>> callsHeld() const;

    // The program's token table (BALCAO_GRAVACAO), as the server keeps it: a
    // write's token is there exactly when the write is held; the outcome
    // check's blocked insert is there for good. 'G', 'B', or empty: absent.
    QString tokenSituacao(const QString& token) const;
    // The tokens the server holds as written, in the order their writes ran.
    QStringList tokensGravados() const;
    // The login finds the token table missing and cannot create it.
    void semTabelaDeGravacao(bool sem = true) { QMutexLocker l(&mutex_); semTabela_ = sem; }
    // The rights the login's user holds on the token table ("INSERT",
    // "UPDATE", "SELECT"...): the login's check answers from them as the
    // server's HAS_PERMS_BY_NAME would. All of them unless told.
    void direitosDeGravacao(QStringList direitos) { QMutexLocker l(&mutex_); direitos_ = std::move(direitos); }
    // Every token held so far is gone (the login's removal of old ones, an
    // administrator emptying the table): from then on the table keeps no token
    // older than a write made before. Until then it keeps a shop's older ones.
    void tokensExpurgar();

    // Used by the driver.
    FakeAnswer answer(FakeCall& call, FakeSession& session);
    QString openConnection(const QString& connectString);
    void closeConnection(FakeSession& session);

private:
    mutable QRecursiveMutex mutex_;
    std::vector<std::unique_ptr<FakeRule>> rules_;
    std::vector<FakeCall> calls_;
    std::vector<bool> undone_;
    std::vector<bool> refused_;     // answered with an error: nothing of them stays
    std::vector<bool> late_;        // answer lost, not committed yet (FakeAnswer::lateCommit)
    std::map<QString, size_t> tokenCall_;      // a token's write (its absolute call number)
    std::map<QString, QString> tokenFixo_;     // tokens whose write was cleared away: their last state
    std::map<QString, QVariant> tokenValor_;
    std::map<QString, QString> tokenRecusa_;   // a token whose write its verdict refused: the server's words
    std::set<QString> bloqueados_;             // the outcome check's blocked tokens
    bool semTabela_ = false;
    bool tokensAntigos_ = true;
    std::optional<QStringList> direitos_;
    QString tokenSituacaoTravado(const QString& token) const;
    void tardiasResolver(const QString& tokenDaConferencia);
    size_t base_ = 0;               // calls cleared before calls_[0]
    void undo(size_t call);
    QStringList sessionCalls_;
    QString connectError_;
    std::function<void(const FakeCall&, FakeAnswer&)> intercept_;
    QStringList connectStrings_;
    int connects_ = 0;
    QString previousDriver_;
};
