#pragma once
// The renegotiation of a settlement batch's balance into a new title.
// The screen itself comes with its own work; until then the dialog opens
// empty and confirms nothing.
#include "platform/money/Money.h"

#include <QDialog>
#include <QString>

struct RenegociacaoVariaveis {
    QString RenegociacaoBaixa;        // in: the settlement batch
    QString RenegociacaoCliente;      // in/out: customer code
    Money RenegociacaoValor;          // in/out: amount to renegotiate; out: "Valor Total" less "R$"
    Money RenegociacaoAcrescimo;      // in/out: surcharge
    Money RenegociacaoTotal;          // in: total of the title
    QString RenegociacaoTitulo = QStringLiteral("0");   // out: TITREC of the title, "0" when none
    bool RenegociacaoConfirmou = false;                 // out
};
extern RenegociacaoVariaveis Renegociacao;
inline void RenegociacaoReiniciar() { Renegociacao = RenegociacaoVariaveis{}; }

class TFRenegociacao : public QDialog {
    Q_OBJECT
public:
    explicit TFRenegociacao(QWidget* parent = nullptr);
};

extern TFRenegociacao* FRenegociacao;
