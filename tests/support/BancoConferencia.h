#pragma once
// The code-table registry's read-back of a bank, answered from what the server
// holds: the bank's row when its insert of that number was kept, else none.
#include "tests/support/FakeDatabase.h"

#include <QRegularExpression>

inline void BancoConferenciaResponder(FakeDatabase& db)
{
    db.on("/*conferencia*/ BANCNOME FROM BANCO").reply([&db](const FakeCall& c) {
        static const QRegularExpression nome("Values\\(\\d+,'((?:[^']|'')*)'\\)");
        FakeAnswer r;
        r.columns = QStringList{"BANCNOME"};
        const qint64 cod = c.binds.value(0).toLongLong();
        for (const FakeCall& k : db.held())
            if (k.sql.contains(QString("Insert Into BANCO(BANCO,BANCNOME)Values(%1,'").arg(cod)))
                r.rows.push_back({nome.match(k.sql).captured(1).replace("''", "'")});
        return r;
    });
}
