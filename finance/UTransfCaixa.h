#pragma once
// Transfer of values between cash registers ("Transferencia de Valor").
// An empty form until the cash-register screens are built.
#include <QDialog>

struct TransfCaixaEntrada {
    int TransfCaixaUsuario = 0;   // the register's user, 0 for the shared register
};
extern TransfCaixaEntrada TransfCaixa;
inline void TransfCaixaReiniciar() { TransfCaixa = TransfCaixaEntrada{}; }

class TFTransfCaixa : public QDialog {
    Q_OBJECT
public:
    explicit TFTransfCaixa(QWidget* parent = nullptr);
};
