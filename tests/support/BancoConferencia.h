#pragma once
// The code-table registry's read-back of a bank, answered from what the server
// holds: the bank's code when its insert of that number and name was kept, else 0.
#include "tests/support/FakeDatabase.h"

#include <QRegularExpression>

inline void BancoConferenciaResponder(FakeDatabase& db)
{
    db.on("COD From BANCO Where BANCO = ").reply([&db](const FakeCall& c) {
        const QRegularExpressionMatch m = QRegularExpression("BANCO = (\\d+) and BANCNOME = '([^']*)'").match(c.sql);
        FakeAnswer r;
        r.columns = QStringList{"COD"};
        const int cod = m.captured(1).toInt();
        r.rows.push_back({db.committed(QString("Values(%1,'%2')").arg(cod).arg(m.captured(2))) > 0 ? cod : 0});
        return r;
    });
}
