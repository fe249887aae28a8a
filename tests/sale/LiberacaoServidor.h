#pragma once
// The customer's release requests as the server holds them, for the terms
// dialog's request: the one the dialog files is 31, with the text its batch
// sent.
#include "tests/support/FakeDatabase.h"

#include <QRegularExpression>
#include <QString>
#include <gtest/gtest.h>

inline const QString kLiberacaoPedido = QStringLiteral("INSERT INTO LIBERACAO_PROCESSOS");
inline const QString kLiberacaoConferencia = QStringLiteral("/*conferencia*/ CODLIB,DESLIB FROM LIBERACAO_PROCESSOS");

inline void LiberacaoPedidosResponder(FakeDatabase& db)
{
    db.on(kLiberacaoConferencia).reply([&db](const FakeCall&) {
        FakeAnswer a;
        a.columns = QStringList{"CODLIB", "DESLIB"};
        if (db.committed(kLiberacaoPedido) > 0) {
            static const QRegularExpression texto(QStringLiteral("GETDATE\\(\\),'((?:[^']|'')*)'"));
            const QString feito = db.callsWith(kLiberacaoPedido).front().sql;
            a.rows = {{31, texto.match(feito).captured(1).replace(QStringLiteral("''"), QStringLiteral("'"))}};
        }
        return a;
    });
}
