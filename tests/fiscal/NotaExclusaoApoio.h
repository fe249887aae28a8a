#pragma once
// The answer of the coupon note's deletion batch as the server gives it: its
// result ('E' deleted, 'M' a higher number made meanwhile, 'N' the note moved
// since it was read) and, when nothing was deleted, the words the batch sets
// for that result.
#include "tests/support/FakeDatabase.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

inline FakeAnswer NotaExclusaoResposta(const FakeCall& c, const QString& resultado)
{
    FakeAnswer a;
    a.columns = QStringList{QStringLiteral("RESULTADO"), QStringLiteral("MENSAGEM")};
    QVariant palavras;
    if (resultado != QLatin1String("E")) {
        const QRegularExpression re(QStringLiteral(R"(@RESULTADO='%1',@MENSAGEM='((?:[^']|'')*)')").arg(resultado));
        const auto m = re.match(c.sql);
        EXPECT_TRUE(m.hasMatch()) << c.sql.toStdString();
        palavras = m.captured(1).replace(QStringLiteral("''"), QStringLiteral("'"));
    }
    a.rows.push_back({resultado, palavras});
    return a;
}
