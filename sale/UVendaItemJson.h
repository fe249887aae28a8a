#pragma once
// The item document that the product search sends to the server when the
// item entry dialog is confirmed.
#include "platform/money/Money.h"

#include <QString>

struct VendaItemDados {
    QString codigo;          // the open sale
    int empcod = 0;
    QString tipyop;          // sale type
    QString item = QStringLiteral("0");   // "0" for a new line
    QString cli;
    QString operacao;        // 'V' sale or 'D' return
    int usucod = 0;
    QString produto;
    QString nome;            // custom description, empty when none
    QString promossao;       // promotion flag 'S'/'N'
    int tabela = 1;
    Money quat;
    Money qtdAtacado;
    Money qtdTotal;
    Money valUnit;
    Money valDesc;
    Money valPromo;
    Money valCusmed;
    Money valUltcus;
    QString deposito;
    QString vendedor;
    QString vendedorDv;
    qint64 codDevolucao = 0;
    Money quatEstoq;
};

// One key per line, lines ended by a carriage return alone, a blank after each
// colon. Codes go in bare; an empty code goes as 0 so the document stays valid.
// The description is a JSON string whose apostrophes are left for the literal
// that carries the document.
QString VendaItemJson(const VendaItemDados& d);

// The statement that hands the document to the server: one T-SQL literal, so
// an apostrophe of the description reaches the server doubled exactly once.
QString VendaItemJsonSql(const QString& documento);
