#pragma once
// A record's save never overwrites another workstation's change in silence.
//
// The form keeps the columns of the row it read; its save carries them to the
// server in its own batch, under a lock on the row. When another workstation
// changed any of them since (or removed the row, or added a row above a mark
// the form read), the batch refuses whole, nothing of the save is written, and
// the form tells the operator, shows the server's row and lets him decide.
//
//   ComoLido lido{"CLIENTE", {{"CLIECODIGO", 5}}, {{"CLIENOME", "JOSE"}, {"CLIELIMICRED", "100.00"}}, {"CLIELIMICRED"}};
//   try {
//       ComoLidoEscrever({lido}, [&] { sp.executar(); return QVariant(); });
//   } catch (const DbError& e) {
//       if (!ComoLidoAlterado(e)) throw;
//       ...read the row again, show it, tell ComoLidoMensagem("O cliente")...
//   }
#include "platform/db/DbError.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <vector>

struct ComoLido {
    QString tabela;
    QVariantMap chave;        // the columns that name the row (numbers)
    QVariantMap lido;         // column -> value as the form read it (null: read empty)
    QSet<QString> numericas;  // columns of numbers (a null one reads as 0, not as '')
    // Rows of the key added since the form read (a list it rebuilds from):
    // none of them above `marca` in column `acima`. Empty: not asked.
    QString acima;
    qint64 marca = 0;
    // The row was absent when the form read: any row of the key now refuses
    // (an insert lands only where the row is still absent).
    bool ausente = false;
};

// The columns of a row as read (a map of one result row), for the form to keep.
QVariantMap ComoLidoColunas(const QVariantMap& linha, const QStringList& colunas);

// The text that opens the batch (lock, comparisons, transaction) and the one that closes it.
QString ComoLidoCondicao(const std::vector<ComoLido>& linhas);
QString ComoLidoFim();

// Runs `escrever` with its batches inside the condition.
QVariant ComoLidoEscrever(const std::vector<ComoLido>& linhas, const std::function<QVariant()>& escrever);

// Whether the batch was refused because the row is no longer as read.
bool ComoLidoAlterado(const DbError& e);

// "O cliente foi alterado em outra estação depois de aberto aqui: nada foi gravado. ..."
QString ComoLidoMensagem(const QString& oQue);
// For a row absent when read: "A condição ... foi gravada" + " em outra estação enquanto ...".
QString ComoLidoMensagemGravadoFora(const QString& oQueFoiGravado);
