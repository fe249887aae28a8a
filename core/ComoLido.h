#pragma once
// A record's save never overwrites another workstation's change in silence.
//
// The form keeps the columns of the row it read; its save carries them to the
// server in its own batch, under a lock on the row. When another workstation
// changed any of them since (or removed the row, or added a row above a mark
// the form read), the batch refuses whole, nothing of the save is written, and
// the form tells the operator, shows the server's row and lets him decide.
//
// One list per record names the columns (ComoLidoColunas): the form reads
// them, the save compares every one it writes, and what the form read follows
// the form's own writes (what they set once written, settled first when their
// outcome was unknown), never a read of the server's row after them.
//
//   ComoLidoLinha lido("CLIENTE", {{"CLIECODIGO", 5}}, ClienteColunas());
//   lido.ler(linhaCarregada);
//   try {
//       ComoLidoGravar(lido, registro, "o cadastro do cliente", envio, colunasEnviadas,
//                      [&] { sp.executar(); return QVariant(); }, leitura);
//   } catch (const DbError& e) {
//       if (!ComoLidoAlterado(e)) throw;
//       ...read the row again (lido.ler), show it, tell ComoLidoMensagem("O cliente")...
//   }
#include "platform/db/DbError.h"
#include "platform/db/Pendencia.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <vector>

struct ComoLido {
    QString tabela;
    QVariantMap chave;        // the columns that name the row (numbers; a text one as text)
    QVariantMap lido;         // column -> value as the form read it (null: read empty)
    QSet<QString> numericas;  // columns of numbers (a null one reads as 0, not as '')
    // Rows of the key added since the form read (a list it rebuilds from):
    // none of them above `marca` in column `acima`. Empty: not asked.
    QString acima;
    qint64 marca = 0;
    // The row was absent when the form read: any row of the key now refuses
    // (an insert lands only where the row is still absent).
    bool ausente = false;
    // What the form reads where a column is NULL (its load's ISNULL): a value
    // read equal to it stands for NULL as well, so NULL is as read too.
    QVariantMap nulos;
};


// The text that opens the batch (lock, comparisons, transaction) and the one that closes it.
QString ComoLidoCondicao(const std::vector<ComoLido>& linhas);
QString ComoLidoFim();
// The comparisons alone, for a batch whose opening another condition already
// wrote (a sale's: its lock and transaction, then these rows as read).
QString ComoLidoComparacoes(const std::vector<ComoLido>& linhas);

// Runs `escrever` with its batches inside the condition.
QVariant ComoLidoEscrever(const std::vector<ComoLido>& linhas, const std::function<QVariant()>& escrever);

// Whether the batch was refused because the row is no longer as read.
bool ComoLidoAlterado(const DbError& e);
// The refusal of a comparison the batch writes itself (a value only a
// procedure answers, captured in the batch): " THROW ...;" naming what changed
// ("TABELA.COLUNA"), which ComoLidoAlterado recognises.
QString ComoLidoRecusa(const QString& oQueMudou);

// "O cliente foi alterado em outra estação depois de aberto aqui: nada foi gravado. ..."
QString ComoLidoMensagem(const QString& oQue);
// For a row absent when read: "A condição ... foi gravada" + " em outra estação enquanto ...".
QString ComoLidoMensagemGravadoFora(const QString& oQueFoiGravado);

// One record's row, as one list: every column its form reads, its save
// compares and writes, and how the server keeps what is sent to it.
struct ComoLidoColuna {
    QString nome;
    enum Tipo { Texto, Numero, Data } tipo = Texto;
    // A text as the column keeps it: cut at `tamanho` characters (-1: as sent).
    int tamanho = -1;
    // An amount at `casas` places (-1: the program's table of columns, else as sent).
    int casas = -1;
    // What the form reads where the column is NULL (ComoLido::nulos).
    QVariant nulo = {};
};
using ComoLidoColunas = std::vector<ComoLidoColuna>;

// What a form read of one row of its record, following the form's own writes.
// The load (or a list's row) is what it read; after a write of this form is on
// the server, each column that write set is what it read, as the server keeps
// it, never the server's row read again (another workstation's may be there).
// A write of the form whose outcome is unknown is settled before its next save;
// found written by that save's frame (a new day, a new opening, the same
// values: nothing sent), the form read what it set all the same.
class ComoLidoLinha {
public:
    ComoLidoLinha() = default;
    ComoLidoLinha(QString tabela, QVariantMap chave, const ComoLidoColunas& colunas);

    // The row as read: every column of the list (absent from `linha`: read empty).
    void ler(const QVariantMap& linha);
    // Read absent: a write goes in only where the row is still absent.
    void lerAusente();
    bool lida() const { return lida_; }
    bool ausente() const { return ausente_; }
    QVariant valor(const QString& coluna) const { return lido_.value(coluna); }
    const QVariantMap& valores() const { return lido_; }
    // Whether the list has the column.
    bool tem(const QString& coluna) const;
    bool mesmaChave(const QVariantMap& chave) const { return !tabela_.isEmpty() && chave_ == chave; }

    // The batch's comparison: the row as read (empty when nothing was read).
    std::vector<ComoLido> condicao() const;
    // This form's write is on the server: what it set (columns of the list and
    // the values sent) is what the form read, as the server keeps each one.
    void gravada(const QVariantMap& colunas);
    // This form's write removed the row.
    void excluida();
    // This form's write `registro` whose outcome is unknown: settled before the next save.
    void desconhecida(const QString& registro, const QVariantMap& colunas, bool exclusao = false);
    // Settles every write of this form still unknown (a write to `registro`
    // sending `enviado` again is left to its retry): written, what the form read
    // follows it. Throws DbError while the server cannot tell. `seguem`: the
    // other rows the same writes set (a sale's lines with the sale), each
    // following every outcome as this one does.
    void acertar(const QString& registro = {}, const QVariantMap& enviado = {}, const std::vector<ComoLidoLinha*>& seguem = {});
    // The write `registro` was settled by its retry: nothing of it is left to settle.
    void acertada(const QString& registro);
    // The write `registro` still unknown here was found written by a later
    // attempt of the same values, which sent nothing (Db::AnteriorIgual): what
    // the form read follows it, as after a written outcome.
    void anteriorGravada(const QString& registro);

private:
    struct Desconhecida {
        QString registro;
        QVariantMap colunas;
        bool exclusao = false;
    };
    QString tabela_;
    QVariantMap chave_;
    ComoLidoColunas colunas_;
    QVariantMap lido_;
    bool lida_ = false, ausente_ = false;
    std::vector<Desconhecida> desconhecidas_;
};

// A write of a record's row under the rule, the one road of every record's
// save: its columns (`colunas`, the values sent) must all be columns of the
// row's list, compared in its batch as read (std::logic_error otherwise); the
// form's earlier writes still unknown are settled first; the batch carries the
// row as read and `outras` (other rows the save goes over) under a lock; and
// what the form read follows the outcome. `colunas` empty with
// `leitura`'s row a deletion: the row removed.
Db::Gravacao ComoLidoGravar(ComoLidoLinha& linha, const QString& registro, const QString& oQue, const Db::Envio& envio,
                            const QVariantMap& colunas, const std::function<QVariant()>& escrever, const Db::Leitura& leitura,
                            const std::vector<ComoLido>& outras = {});
// A write of the form that sets columns of its row outside the save (a text
// rebuilt, another step of the save): what the form read follows it.
Db::Gravacao ComoLidoSeguir(ComoLidoLinha& linha, const QString& registro, const QVariantMap& colunas,
                            const std::function<Db::Gravacao()>& gravar);
// A value as the column keeps it when it is sent (a text cut at its length, an
// amount at its places, a date from the text typed).
QVariant ComoLidoGuardado(const ComoLidoColuna& c, const QVariant& enviado);
