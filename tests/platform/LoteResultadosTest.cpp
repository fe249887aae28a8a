// Whether a refusal of any statement of a batch leaves nothing of it, and a
// statement refused after the first results of its batch on the fake database.
#include "platform/db/Escritas.h"
#include "platform/db/DbError.h"
#include "platform/db/Lote.h"
#include "platform/db/SqlConnection.h"
#include "platform/db/SqlQuery.h"
#include "tests/support/ConexaoTeste.h"
#include "tests/support/FakeDatabase.h"

#include <gtest/gtest.h>

TEST(LoteIndivisivel, OneStatementOrOneTransactionUnderXactAbort)
{
    struct Caso {
        const char* sql;
        bool indivisivel;
    } casos[] = {
        {"UPDATE A SET X=1 WHERE K=2", true},
        {"IF NOT EXISTS(SELECT K FROM A WHERE K=1) INSERT INTO A (K) VALUES (1)", true},
        {"DECLARE @N INT = ?;\nEXEC @RETURN_VALUE = [SP_X] @N = @N;\nSELECT @N AS [N];", true},
        {"SELECT K FROM A", true},
        {"UPDATE A SET X=1\nUPDATE B SET Y=2", false},
        {"DELETE FROM A WHERE K=1; INSERT INTO A (K) VALUES (1)", false},
        {"BEGIN TRAN\nUPDATE A SET X=1\nUPDATE B SET Y=2\nCOMMIT", false},
        {"SET XACT_ABORT ON\nBEGIN TRAN\nUPDATE A SET X=1\nUPDATE B SET Y=2\nCOMMIT TRAN", true},
        {"SET XACT_ABORT ON\nDECLARE @C INT\nBEGIN TRANSACTION\nINSERT INTO A (K) VALUES (1)\nSELECT @C=SCOPE_IDENTITY()\n"
         "UPDATE B SET C=@C\nCOMMIT TRANSACTION\nSELECT @C COD",
         true},
        {"SET XACT_ABORT ON\nBEGIN TRY\nBEGIN TRAN\nUPDATE A SET X=1\nDELETE B\nCOMMIT TRAN\nEND TRY\n"
         "BEGIN CATCH\nIF XACT_STATE() <> 0 ROLLBACK TRAN;\nTHROW;\nEND CATCH;",
         true},
        {"SET XACT_ABORT ON\nUPDATE A SET X=1\nBEGIN TRAN\nUPDATE B SET Y=2\nCOMMIT", false},
        {"SET XACT_ABORT ON\nBEGIN TRAN\nUPDATE A SET X=1\nCOMMIT\nUPDATE B SET Y=2", false},
        {"BEGIN TRAN\nSET XACT_ABORT ON\nUPDATE A SET X=1\nUPDATE B SET Y=2\nCOMMIT", false},
        // Words inside texts and comments, and work tables, are not writes.
        {"UPDATE A SET OBS='apagado; DELETE FROM B e UPDATE C' -- e INSERT INTO D\n/* EXEC X */", true},
        {"SELECT K INTO #T FROM A\nUPDATE #T SET K=2\nINSERT INTO @V (K) SELECT K FROM #T\nDROP TABLE #T\nUPDATE A SET X=1", true},
        {"UPDATE A SET X=1 FROM A WITH (UPDLOCK) WHERE COLUMNS_UPDATED() > 0", true},
        // Branches of which one runs.
        {"DECLARE @I CHAR(1)\nif exists(select K from A where K=1)\nbegin\n SET @I='N'\n update A set X=1 where K=1\nend\n"
         "else\nbegin\n SET @I='S'\n INSERT INTO A(K,X)VALUES(1,1)\nend\nSELECT @I INC",
         true},
        {"DELETE FROM B WHERE K=1\nIF @@ROWCOUNT=1 SELECT 1 ELSE INSERT INTO A (K) VALUES (1)", false},
        {"IF @X=1 UPDATE A SET X=1 ELSE UPDATE A SET X=2\nINSERT INTO C (K) VALUES (1)", false},
        {"UPDATE A SET X=CASE WHEN K=1 THEN 1 ELSE 2 END\nIF @X=1 SELECT 1\nUPDATE B SET Y=2", false},
    };
    for (const Caso& k : casos) EXPECT_EQ(Db::loteIndivisivel(QString::fromUtf8(k.sql)), k.indivisivel) << k.sql;
}

// The fake refuses a later statement of a batch as the driver reports it, and
// keeps what the server would: the statements before it, unless one
// transaction under XACT_ABORT rolls them back with it.
TEST(LoteResultados, ARefusalAfterTheFirstResultsRaisesAndKeepsWhatTheServerKeeps)
{
    const Db::EscopoGravar canal;   // the channel itself: its writes run as inside the frame, with no token
    struct Caso {
        const char* nome;
        const char* sql;
        bool abrir;          // open() rather than execSql()
        int resultados;      // results that arrive before the refusal
        bool incerto;
        bool fica;           // the server holds the batch's earlier writes
    } casos[] = {
        {"two writes, the second refused", "UPDATE A SET X=1\nUPDATE B SET Y=2", false, 0, true, true},
        {"two writes, a selected count, then the refusal", "UPDATE A SET X=1\nSELECT @@ROWCOUNT AS N\nUPDATE B SET Y=2",
         false, 1, true, true},
        {"one transaction under XACT_ABORT", "SET XACT_ABORT ON\nBEGIN TRAN\nUPDATE A SET X=1\nUPDATE B SET Y=2\nCOMMIT TRAN",
         false, 0, false, false},
        {"one transaction, its rows read first",
         "SET XACT_ABORT ON\nBEGIN TRAN\nUPDATE A SET X=1\nSELECT X FROM A\nUPDATE B SET Y=2\nCOMMIT TRAN", true, 1, false,
         false},
        {"a transaction without XACT_ABORT goes on to its COMMIT",
         "BEGIN TRAN\nUPDATE A SET X=1\nUPDATE B SET Y=2\nCOMMIT TRAN", false, 0, true, true},
        {"rows, then the one write after them refused", "SELECT X FROM A\nUPDATE B SET Y=2", true, 1, false, true},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        FakeDatabase db;
        db.on("UPDATE B").rows({"X"}, {{7}}).errorAfter(k.resultados, "The UPDATE statement conflicted with FK_B");
        SqlConnection c("ADOCExecut", specTeste());
        SqlQuery q(&c);
        q.setText(QString::fromUtf8(k.sql));
        try {
            if (k.abrir) q.open();
            else q.execSql();
            ADD_FAILURE() << "a refused statement read as success";
        } catch (const DbError& e) {
            EXPECT_EQ(e.incerto(), k.incerto);
            EXPECT_TRUE(e.mensagem().contains("FK_B")) << e.mensagem().toStdString();
        }
        // Nothing of the failed batch is kept, and the session is put back.
        EXPECT_FALSE(q.active());
        EXPECT_EQ(q.recordCount(), 0);
        ASSERT_FALSE(db.sessionStatements().isEmpty());
        EXPECT_TRUE(db.sessionStatements().back().startsWith(Db::RestauroInicio));
        EXPECT_EQ(db.committed("UPDATE B"), k.fica ? 1 : 0);
        // The next batch on the kept connection runs clean.
        q.setText("UPDATE C SET Z=1");
        EXPECT_NO_THROW(q.execSql());
        const auto ultimo = db.calls().back();
        EXPECT_FALSE(ultimo.inTransaction);
        EXPECT_FALSE(ultimo.xactAbort);
        EXPECT_EQ(db.committed("UPDATE C"), 1);
    }
}
