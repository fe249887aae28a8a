#pragma once
// A release request's messages as the server keeps them, for a procedure that
// takes a message in @MEN and lists the request's messages: a message sent is
// stored unless its link drops before the commit; a lost answer stores it and
// the reply never comes; while the link is down every call fails, the token's
// outcome check included.
#include "tests/support/FakeDatabase.h"
#include "tests/support/RespostaPerdida.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <utility>
#include <vector>

struct MensagensLiberacao {
    QString procedimento;
    QStringList colunas;   // the listing's columns: MEN, STATUS and COD in the procedure's order
    std::vector<QVariantList> linhas;
    QString proximaEscrita;    // "", "recusada", "perdida", "caiu"
    bool linkCaiApos = false;  // the link goes down once a message was sent
    bool linkFora = false;
    size_t escritas = 0;

    void instalar(FakeDatabase& db)
    {
        db.proc(procedimento).reply([this](const FakeCall& c) {
            FakeAnswer a;
            if (linkFora) {
                a.linkState = QStringLiteral("08S01");
                return a;
            }
            const QString men = c.input("MEN").toString();
            if (!men.isEmpty()) {
                ++escritas;
                const QString falha = std::exchange(proximaEscrita, QString());
                linkFora = linkCaiApos;
                if (falha == u"recusada") {
                    a.error = QStringLiteral("Solicitação encerrada");
                    linkFora = false;
                    return a;
                }
                if (falha == u"caiu") {
                    a.linkState = QStringLiteral("HYT00");
                    return a;
                }
                QVariantList linha;
                for (const QString& coluna : colunas)
                    linha << (coluna == u"MEN" ? QVariant(men) : coluna == u"STATUS" ? QVariant("L") : QVariant(qint64(100 + linhas.size())));
                linhas.push_back(linha);
                if (falha == u"perdida") {
                    a.linkState = QStringLiteral("08S01");
                    a.lostAfterCommit = true;
                    return a;
                }
            }
            a.columns = colunas;
            a.rows = linhas;
            a.outputs = {{"CHE", "A"}};
            return a;
        });
        db.on(kChecagemToken).reply([this](const FakeCall&) {
            FakeAnswer a;
            if (linkFora) a.linkState = QStringLiteral("08S01");
            return a;
        });
    }
};
