#pragma once
// How SqlQuery runs a batch. Every batch goes with SET NOCOUNT ON, whatever
// the statement before left on the session, and every result of it is read:
// under ODBC the error of a statement after the first result arrives only
// when the client moves on to it. An error in any result throws DbError, a
// refusal when nothing of the batch can stand, incerto() when part of it may
// (or the answer was lost). No row count comes back: a caller that needs one
// selects it (SELECT @@ROWCOUNT AS N) and opens the batch.
#include <QString>

namespace Db {
// True when a refusal of any of the batch's statements leaves nothing of it:
// it writes with at most one statement (a procedure call counts as one), or
// every write lies inside one transaction opened after SET XACT_ABORT ON.
// Writes to temporary tables and table variables do not count.
bool loteIndivisivel(const QString& sql);
}
