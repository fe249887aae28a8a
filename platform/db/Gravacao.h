#pragma once
// The write token: how a write's outcome is known after its answer was lost.
//
// Every write attempt under Db::Gravar gets a new token (a GUID). The one
// writing batch it runs goes inside a transaction of its own whose first
// statement inserts the token into the program's table BALCAO_GRAVACAO:
//
//   DECLARE @BALCAO_RECUSA nvarchar(2048), @BALCAO_XA int = @@OPTIONS & 16384;
//   SET XACT_ABORT ON;
//   BEGIN TRY
//   BEGIN TRANSACTION;
//   INSERT INTO BALCAO_GRAVACAO(TOKEN,ESTACAO,USUCOD,SITUACAO) VALUES('<token>',N'<station>',<user>,'G'); /*gravacao*/
//   <the batch, with the condition held on the thread>
//   UPDATE BALCAO_GRAVACAO SET VALOR=CONVERT(nvarchar(400),<expression>) WHERE TOKEN='<token>'; /*gravacao*/  -- when asked
//   IF (<refusal>) BEGIN SET @BALCAO_RECUSA=<words>; UPDATE BALCAO_GRAVACAO SET SITUACAO='R',VALOR=... END; /*gravacao*/
//   IF @@TRANCOUNT > 0 COMMIT TRANSACTION;
//   END TRY
//   BEGIN CATCH
//   IF @@TRANCOUNT > 0 BEGIN ROLLBACK TRANSACTION; THROW; END;
//   IF ERROR_NUMBER()<>266 THROW;
//   SET @BALCAO_RECUSA=<words>;
//   THROW 59266, @BALCAO_RECUSA, 1;
//   END CATCH; /*gravacao*/
//   IF @BALCAO_RECUSA IS NOT NULL THROW 59001, @BALCAO_RECUSA, 1; /*gravacao*/  -- with a verdict
//   IF @BALCAO_XA = 0 SET XACT_ABORT OFF; /*gravacao*/   -- the session's own option, put back
//   <the batch's answer after its LoteResposta mark, if any: a procedure's outputs>
//
// A refusal is part of the outcome. A procedure that answers a verdict
// (Db::Veredito) keeps what it did before refusing, as the shop's database
// expects: the batch commits, the token's row says 'R' with the server's
// words, and the client gets them as error 59001 after the commit. A
// procedure that rolls back its own transaction takes the token with it
// (not written, right) and, returning inside the caller's transaction, makes
// the server raise 266, which the CATCH turns into 59266 with the procedure's
// words, answer to come or not: a refusal, never a silent success. Any other
// error rolls back and reaches the client as it came. Nested BEGIN/COMMIT
// only count down.
// So the token is on the server exactly when the batch committed: a batch
// that rolls back (its own procedure's ROLLBACK, XACT_ABORT at an error, the
// link dropping before the commit) takes the token with it.
//
// The outcome check inserts the same token as blocked ('B'). A key violation
// means the write committed (its VALOR is read from the token's row; 'R':
// committed refused, VALOR the server's words);
// success means it did not and never can: its own insert of the token would
// now fail and roll it back. While the lost write's transaction still runs,
// the check waits on its lock on the token's key, so it cannot answer early.
// A missing token proves "not written" only while the table still keeps a
// token older than the write: the login removes tokens oldest first, so one
// younger than those kept was never there. A table that keeps none older (an
// administrator emptied it, the database was restored) may have lost it: the
// check then says it cannot tell (GravacaoTokenApagado).
#include "DbError.h"
#include "Leitura.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace Db {

// Tokens older than this are removed at the login; an outcome kept longer
// than that can no longer be told.
inline constexpr int kGravacaoDias = 30;
// Whether a token made at `momento` may be gone from the server: a day short
// of kGravacaoDias, for the server's clock against this one's. A missing
// token then says nothing: it may have been written and removed since.
bool GravacaoTokenVencido(const QDateTime& momento);

// The table, as an administrator creates it.
QString GravacaoTabelaSql();
// The login's first batch starts with this: it creates the table when it is
// missing and removes the tokens older than kGravacaoDias, answering no
// result set; a failure to create is no error of the batch.
QString GravacaoPreparoSql();
// ... and ends with this: one row, BALCAO_GRAVACAO = 1 when this login may
// insert tokens, else 0.
QString GravacaoSituacaoSql();
inline const QString GravacaoPreparoMarca = QStringLiteral("/*balcao_gravacao*/");

// Whether writes can be sent: the login found the table usable (true until a
// login says otherwise). A write whose outcome could not be known is not sent.
void GravacaoTabelaDefinir(bool disponivel);
bool GravacaoTabelaDisponivel();
QString MensagemGravacaoSemTabela();
// What the login tells an administrator can act on.
QString MensagemGravacaoTabelaAdministrador();

// Who writes (the token's row names them).
void GravacaoIdentidadeDefinir(const QString& estacao, int usuario);
// The shop's database, where the token table is (set at the login; until
// then every connection counts as the shop's). A write inside Db::Gravar to
// another database cannot carry a token there: it is a write outside the frame.
void GravacaoBancoDefinir(const QString& servidor, const QString& banco);
bool GravacaoNoBanco(const QString& servidor, const QString& banco);

QString GravacaoNovoToken();
// The batch inside the token's transaction (`valorSql`, `recusaSql` and
// `mensagemSql` may be empty; see Db::Veredito): `lote` goes inside,
// `resposta` after the end (temResposta: the batch had a mark).
QString GravacaoEnvolver(const QString& lote, const QString& resposta, bool temResposta, const QString& token,
                         const QString& valorSql, const QString& recusaSql = {}, const QString& mensagemSql = {});
// Whether a batch as sent leaves the session changed, so that it must be
// restored: for a wrapped write, only what the caller's batch changes beyond
// the wrapper's own XACT_ABORT and transaction, which it puts back itself.
bool GravacaoAlteraSessao(const QString& texto);
// The words a refusal's error carries when the server gave none.
inline const QString GravacaoRecusaSemPalavras = QStringLiteral("-");
// Whether a server error is a refusal the wrapper made (59001: a verdict;
// 59266: a procedure's own rollback), and its words (empty: none).
bool GravacaoRecusa(const DbError& e, QString* palavras = nullptr);
// The wrapper taken off, strictly: the caller's batch, the token and the
// expression. A text that starts as a wrapper and breaks its form is an error
// (`erro` says why); a text that is no wrapper gives false and no error.
struct GravacaoEnvolvida {
    QString lote;   // as LoteCondicionar gives it: the answer after a line break
    QString token;
    QString valorSql;
    QString recusaSql;     // the verdict declared (empty: none)
    QString mensagemSql;
    QString estacao;
    int usuario = 0;
};
bool GravacaoDesembrulhar(const QString& texto, GravacaoEnvolvida* g, QString* erro);

// How long the outcome check waits for a lost write's transaction that the
// server still keeps (its lock on the token) before it answers unknown.
inline constexpr int kConferenciaEsperaMs = 10000;
// The outcome check's statements (all carry /*conferencia*/).
QString GravacaoConferenciaSql(const QString& token);
QString GravacaoValorSql(const QString& token);
// One row, ANTERIOR = 1 when the table keeps a token older than a write made
// at `momento` (by this workstation's clock), else 0. The write's age is
// measured here and taken from the server's clock there, so the two clocks
// need not agree; a margin (kGravacaoFolgaSegundos) covers this clock being
// set back since.
QString GravacaoAnterioresSql(const QDateTime& momento);
inline constexpr int kGravacaoFolgaSegundos = 3600;
// The server answered, but its token table cannot tell the outcome any more:
// the token is missing and the table keeps none older than the write (or it
// is older than the tokens kept). Unknown for good: no later check can tell it.
class GravacaoTokenApagado : public DbError {
public:
    GravacaoTokenApagado()
        : DbError(QStringLiteral("O token da gravação pode não estar mais no servidor: nada lá diz se ela foi gravada."), {}, {}, true)
    {
    }
};
// Whether the token is on the server: a key violation on the blocked insert
// means written (with VALOR), or refused by its verdict (recusada, with the
// server's words); a successful insert means not, for good, once the table
// is found to keep a token older than the write made at `momento`
// (GravacaoTokenApagado otherwise; an invalid `momento` skips that question).
// Throws DbError when the server cannot tell.
Conferencia GravacaoConferir(const QString& token, const QDateTime& momento = {});
// A primary key or unique index violation (2627, 2601).
bool ChaveDuplicada(const DbError& e);

} // namespace Db
