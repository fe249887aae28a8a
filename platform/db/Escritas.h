#pragma once
// Every write goes through the frame (Db::Gravar): outside it the data
// module refuses a writing statement.
//
// A writing statement is an INSERT, UPDATE, DELETE or MERGE of a table (a
// temporary table or a table variable does not count, nor a SELECT INTO one),
// a SELECT INTO a table, or an EXEC of a procedure not declared a read below.
// Db::Gravar holds a scope on its thread while its write runs; every batch
// (SqlQuery, and so StoredProc) is checked as it runs.
//
// Outside the scope, a writing statement is:
//  - in the tests and CI, an error (std::logic_error naming the statement), so
//    the test that reaches it fails;
//  - in the shipped program, one line of the error log naming it, and the
//    statement runs as before: a shop is never stopped by a write no test
//    reached.
// The environment variable BALCAO_ESCRITAS_FORA=erro|lista|log chooses over
// the program's own choice (EscritasForaDefinir).
//
// Two lists, each with its reasons, kept in Escritas.cpp and nowhere else:
// the procedures that only read, and the writes whose repetition is harmless
// by their nature (a log line, a saved grid layout). The second only shrinks.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace Db {

struct Declarada {
    const char* nome;     // a procedure, or the table a harmless write goes to
    const char* porque;
    // Set: allowed only on this connection (its name's last part,
    // "ADOCSuporte"), where the table is another database's, not the shop's.
    const char* conexao = nullptr;
};
// Procedures that change nothing on the server.
const std::vector<Declarada>& ProcedimentosLeitura();
// Writes allowed outside Db::Gravar: their repetition is harmless by nature.
const std::vector<Declarada>& EscritasPermitidas();
// Procedures that refuse without an error (a verdict in an output, 'N'): a
// Db::Gravar that calls one declares its verdict (Envio::veredito), or the
// batch is handled as a write outside the frame (an error in the tests).
const std::vector<Declarada>& ProcedimentosVeredito();
// The procedures a batch calls by name, as the server would run them.
QStringList ProcedimentosDoLote(const QString& sql);

// The batch's first writing statement outside the allowed list, as its start
// ("UPDATE PRODUTO", "EXEC SP_VENDA_PRODUTO"); empty when it writes nothing.
// `conexao` is the connection it runs on (the allowed list's entries bound to one).
QString EscritaDoLote(const QString& sql, const QString& conexao = {});

enum class EscritasFora {
    Log,     // the shipped program: logged, and it runs
    Lista,   // kept in a list the test reads (EscritasForaVistas), and it runs
    Erro,    // tests and CI: std::logic_error
};
void EscritasForaDefinir(EscritasFora modo);
// The mode in force: BALCAO_ESCRITAS_FORA when it is set, else the program's.
EscritasFora EscritasForaModo();
// What Lista kept (and Log saw), oldest first.
QStringList EscritasForaVistas();
void EscritasForaLimpar();
// Where Log writes its line (the program's error log); qWarning when unset.
void EscritasForaRegistrador(std::function<void(const QString& linha)> f);
// Told of each write seen outside the frame in Lista and Erro modes, before
// Erro throws (the tests' fake names the test that reached it, and fails it
// in Erro mode even where a screen's guard swallows the exception).
void EscritasForaObservador(std::function<void(const QString& linha)> f);

// Checks a batch about to run (the channel calls it) and answers the text to
// send. A writing statement outside Db::Gravar's scope is handled as the mode
// says and goes as it is. Inside the scope, the first writing batch goes
// inside its token's transaction (Gravacao.h); a second one is a fault of the
// code, handled as a write outside the frame (it goes without a token).
// `original` is the caller's text; the answer has the condition held on the
// thread around it, as Db::LoteCondicionar gives it.
// `servidor` and `banco` name the connection's database (Db::GravacaoNoBanco).
QString EscritaPreparar(const QString& original, const QString& conexao, const QString& servidor = {},
                        const QString& banco = {});

// Held around a call of a procedure that both lists and stores, made only to
// list (its store argument empty): the batch is a read by that argument, which
// the text cannot show (it is bound). `porque` says which argument.
class LeituraDeclarada {
public:
    explicit LeituraDeclarada(const char* porque);
    ~LeituraDeclarada();
    LeituraDeclarada(const LeituraDeclarada&) = delete;
    LeituraDeclarada& operator=(const LeituraDeclarada&) = delete;

private:
    [[maybe_unused]] const char* porque_;   // read in a debugger: why this batch counts as a read
};

// Held by Db::Gravar while its write runs (thread-local, nests: the innermost
// holds). With a token, the write's one batch carries it; without one (the
// channel's own tests) batches run as inside the frame, carrying nothing.
// `linhaNova`: the write's rows carry a new row's number (Linha::numero), which
// only its token can keep (`valorSql`): read afterwards above a mark, another
// workstation's row could answer it. Without `valorSql` the batch is handled
// as a write outside the frame (an error in the tests).
class EscopoGravar {
public:
    explicit EscopoGravar(QString token = {}, QString valorSql = {}, QString recusaSql = {}, QString mensagemSql = {},
                          bool linhaNova = false);
    ~EscopoGravar();
    EscopoGravar(const EscopoGravar&) = delete;
    EscopoGravar& operator=(const EscopoGravar&) = delete;
    // Whether its writing batch went out.
    bool enviou() const { return enviou_; }
    // Whether a writing batch went out without its token (another database,
    // a second write): its outcome cannot be told by the token.
    bool semToken() const { return semToken_ || (outroBanco_ && !enviou_); }

private:
    friend QString EscritaPreparar(const QString&, const QString&, const QString&, const QString&);
    QString token_, valorSql_, recusaSql_, mensagemSql_;
    bool enviou_ = false;
    bool semToken_ = false;
    bool outroBanco_ = false;   // an allowed write to another database went inside it
    bool linhaNova_ = false;
    EscopoGravar* anterior_;
};
bool DentroDeGravar();

// The text as the server parses it for statements: comments dropped, each
// string literal left empty ('' ), so that words inside them are not taken
// for statements.
QString SqlSemLiterais(const QString& sql);

} // namespace Db
