#pragma once
// The PIX charge of a settlement payment ("Baixa com PIX").
// The screen itself comes with its own work; until then the dialog opens
// empty and changes nothing.
#include "platform/money/Money.h"

#include <QDialog>
#include <QString>

struct BaixaPIXVariaveis {
    QString PixChave;                 // in: the company's PIX key
    QString PixFormaPagamento;        // in: FORMPAG of PIX payments
    QString PixCliente;               // in
    QString PixDocumento;             // in: CPF or CNPJ
    QString PixNome;                  // in
    Money PixValor;                   // in: amount proposed
    QString PixTipoLancamento;        // in: "2", a settlement payment
    QString PixLancamento;            // in: the settlement batch
    QString PixEmpresa;               // in: company code as text
    QString PixTxId;                  // in/out: an existing charge; empty for a new one
    QString PixReciboLinha;           // in: emptied by the settlement
    bool PixAlterado = false;         // out: a charge was created, shown or seen paid
};
extern BaixaPIXVariaveis BaixaPIX;
inline void BaixaPIXReiniciar() { BaixaPIX = BaixaPIXVariaveis{}; }

class TFBaixaPIX : public QDialog {
    Q_OBJECT
public:
    explicit TFBaixaPIX(QWidget* parent = nullptr);
};

extern TFBaixaPIX* FBaixaPIX;
