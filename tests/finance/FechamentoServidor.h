#pragma once
// The till closing's attempt row as its first attempt inserts it into
// CAIXA_FECHAMENTO_CONF_VAL: every column of the statement with the value it
// carries (the company and user from the batch's header; the number is the
// server's).
#include "tests/support/FakeDatabase.h"

#include <QRegularExpression>
#include <QVariantMap>

inline QVariantMap FechamentoConferenciaInserida(const FakeCall& c)
{
    const QString sql = c.sql.simplified();
    const QStringList colunas =
        QRegularExpression(QStringLiteral(R"(INSERT INTO CAIXA_FECHAMENTO_CONF_VAL\(([^)]*)\))")).match(sql).captured(1).split(u',');
    const QStringList valores = QRegularExpression(QStringLiteral(R"(VALUES\s*\(([^)]*)\))")).match(sql).captured(1).split(u',');
    const QString empresa = QRegularExpression(QStringLiteral(R"(@EMP INT=(\d+))")).match(sql).captured(1);
    const QString usuario = QRegularExpression(QStringLiteral(R"(@USU INT=(\d+))")).match(sql).captured(1);
    QVariantMap l;
    for (int i = 0; i < colunas.size() && i < valores.size(); ++i) {
        const QString coluna = colunas[i].trimmed();
        QString v = valores[i].trimmed();
        if (coluna == u"CODFECHA") continue;
        if (v == u"@EMP") v = empresa;
        else if (v == u"@USU") v = usuario;
        if (v.startsWith(u'\'')) l.insert(coluna, v.mid(1).chopped(1));
        else l.insert(coluna, v.toLongLong());
        if (!v.startsWith(u'\'') && v.contains(u'.')) l.insert(coluna, v);
    }
    return l;
}
