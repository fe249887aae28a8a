#pragma once
// What a write sets, as data: the frame derives its read-back from it.
//
// A write names the rows it sets (`Linha`: the table, the key of the row or
// the column the server numbers above a mark, and every column it sets with
// the value sent). Where no row can show a write (a procedure whose effect no
// row holds, a count across rows, a deletion spanning tables), it names a kind
// declared once in its module, with the reason, taking its parameters as data:
//
//   DB_CONFERENCIA_TIPO("venda.liberacao.mensagens",
//       "the request's messages carry no number of their own: they are counted",
//       [](const QVariantMap& p, const QVariantMap& marca) { ... return Db::Conferencia{...}; });
//   Db::Gravar(reg, oQue, envio, escrever, Db::Tipo{"venda.liberacao.mensagens", {{"PEDIDO", ped}}});
//
// Being data, a read-back outlives the form and the process (the workstation's
// journal keeps it), and no read-back is written at the call.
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
    bool gravada = false;
    QVariant valor;   // what the write made there, when the caller needs it (a code)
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

// A read-back no row can express, declared once with DB_CONFERENCIA_TIPO.
struct Tipo {
    QString nome;
    QVariantMap parametros;
};

struct Leitura {
    Leitura() = default;
    Leitura(Linha l) { linhas.push_back(std::move(l)); }
    Leitura(std::vector<Linha> ls) : linhas(std::move(ls)) {}
    Leitura(Tipo t) : tipo(std::move(t)) {}

    std::vector<Linha> linhas;
    Tipo tipo;
    // Why the write does more than these rows show (a procedure's other
    // effects). Empty: the rows are everything it sets, so rows that already
    // hold what is sent mean there is nothing to send.
    QString alemDasLinhas;
    // Read the rows before the write: when they already hold what is sent,
    // nothing is sent (the operator is told), and a lost answer is never
    // taken as written for a row as it stood. A write whose value may already
    // be on the server (a change confirmed as the screen shows it) asks for it.
    bool lerAntes = false;

    bool vazia() const { return linhas.empty() && tipo.nome.isEmpty(); }
    // Whether every row is an existing row (no insert above a mark).
    bool soLinhasExistentes() const;
};

// The read-back of a Leitura (throws DbError when the server cannot be read).
Conferencia LeituraConferir(const Leitura& l, const QVariantMap& marca);

// A read-back of a named kind: throws DbError when the server cannot be read.
using TipoConferir = std::function<Conferencia(const QVariantMap& parametros, const QVariantMap& marca)>;
bool TipoDeclarar(const char* nome, const char* porque, TipoConferir conferir);
bool TipoDeclarado(const QString& nome);
QString TipoPorque(const QString& nome);
QStringList TiposDeclarados();
TipoConferir TipoLeitura(const QString& nome);   // empty when not declared (here)

// The decimal places an amount column keeps, declared once for the program:
// the read-backs, the money fields and the tests' server model take them from
// here. -1: not an amount column the table knows.
int CasasColuna(const QString& coluna);

} // namespace Db

#define DB_CONFERENCIA_TIPO_JUNTA2(a, b) a##b
#define DB_CONFERENCIA_TIPO_JUNTA(a, b) DB_CONFERENCIA_TIPO_JUNTA2(a, b)
#define DB_CONFERENCIA_TIPO(nome, porque, ...)                                                                     \
    [[maybe_unused]] static const bool DB_CONFERENCIA_TIPO_JUNTA(dbConferenciaTipo_, __COUNTER__) =                 \
        ::Db::TipoDeclarar(nome, porque, __VA_ARGS__)
