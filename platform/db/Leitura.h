#pragma once
// What a write sets, as data.
//
// A write's outcome after a lost answer comes from its token (Gravacao.h),
// never from rows. The rows a write names (`Linha`: the table, the key of the
// row or the column the server numbers above a mark, and every column it sets
// with the value sent) serve what the screen shows: with `lerAntes` they are
// read before the write ("nothing changed, nothing sent"), and a new row's
// number is read above the mark after a settle. A write no row shows passes
// an empty Leitura. Being data, they outlive the form and the process (the
// workstation's journal keeps them).
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <vector>

namespace Db {

// What a read-back found on the server.
struct Conferencia {
    Conferencia(bool g = false, QVariant v = {}) : gravada(g), valor(std::move(v)) {}
    bool gravada = false;
    QVariant valor;   // what the write made there, when the caller needs it (a code)
    // The batch committed but the server refused the write by its verdict
    // (never gravada): its words, when it gave any.
    bool recusada = false;
    QString mensagem;
};

struct Linha {
    QString tabela;
    QVariantMap chave;          // the columns that name the row (equality; a null value is IS NULL)
    QVariantMap enviado;        // every column the write sets, with the value sent
    QHash<QString, int> casas;  // decimal places an amount column keeps (beside the shared table)
    QString numero;             // a new row: the column the server numbers (empty: the row exists)
    bool exclusao = false;      // the write deletes the rows of the key
    QHash<QString, int> tamanhos;   // the length a text column (or the parameter it passes) keeps
};

struct Leitura {
    Leitura() = default;
    Leitura(Linha l) { linhas.push_back(std::move(l)); }
    Leitura(std::vector<Linha> ls) : linhas(std::move(ls)) {}

    std::vector<Linha> linhas;
    // Why the write does more than these rows show (a procedure's other
    // effects). Empty: the rows are everything it sets, so rows that already
    // hold what is sent mean there is nothing to send.
    QString alemDasLinhas;
    // Read the rows before the write: when they already hold what is sent,
    // nothing is sent (the operator is told), and a lost answer is never
    // taken as written for a row as it stood. A write whose value may already
    // be on the server (a change confirmed as the screen shows it) asks for it.
    bool lerAntes = false;

    bool vazia() const { return linhas.empty(); }
    // Whether every row is an existing row (no insert above a mark).
    bool soLinhasExistentes() const;
};

// What the rows hold of what was sent (throws DbError when the server cannot
// be read): what a journal entry an older program kept without a token is
// settled by, and where a written outcome's new number is read.
Conferencia LeituraConferir(const Leitura& l, const QVariantMap& marca);

// A step a record owes whose outcome no token can tell, because a peer other
// than the database holds it (the tax authority): declared once by name with
// the reason and how it is settled, which may ask that peer and store its
// answer. Throws DbError (incerto) while it cannot tell.
struct Devido {
    QString nome;
    QVariantMap parametros;
};
using DevidoAcertar = std::function<Conferencia(const QVariantMap& parametros)>;
bool DevidoDeclarar(const char* nome, const char* porque, DevidoAcertar acertar);
bool DevidoDeclarado(const QString& nome);
QString DevidoPorque(const QString& nome);
QStringList DevidosDeclarados();
DevidoAcertar DevidoLeitura(const QString& nome);   // empty when not declared (here)

// The decimal places an amount column keeps, declared once for the program:
// the read-backs, the money fields and the tests' server model take them from
// here. -1: not an amount column the table knows.
int CasasColuna(const QString& coluna);

} // namespace Db

#define DB_PASSO_DEVIDO_JUNTA2(a, b) a##b
#define DB_PASSO_DEVIDO_JUNTA(a, b) DB_PASSO_DEVIDO_JUNTA2(a, b)
#define DB_PASSO_DEVIDO(nome, porque, ...)                                                                         \
    [[maybe_unused]] static const bool DB_PASSO_DEVIDO_JUNTA(dbPassoDevido_, __COUNTER__) =                         \
        ::Db::DevidoDeclarar(nome, porque, __VA_ARGS__)
