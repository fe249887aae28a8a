// Whether a refusal of any statement of a batch leaves nothing of it.
#include "platform/db/Lote.h"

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
