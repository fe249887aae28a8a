#pragma once
// The cheque register ("Cadastro de Cheques").
// The screen itself comes with its own work; until then the dialog opens
// empty and saves nothing.
#include "platform/money/Money.h"

#include <QDialog>
#include <QString>

struct CadCheqVariaveis {
    bool CadCheqInclusao = false;     // in: a new cheque
    QString CadCheqAcao;              // in: "N" new
    int CadCheqEmpresa = 0;           // in: company of the cheque
    QString CadCheqBaixa;             // in: settlement batch (RECEBCHEQ)
    QString CadCheqCliente;           // in: customer code
    QString CadCheqClienteNome;       // in
    QString CadCheqPedido;            // in: sale, "0" for none
    Money CadCheqValor;               // in: amount preset in "Valor"
    bool CadCheqValorInformado = false;
    int CadCheqCaixa = 0;             // in: cash register (@CAIREC)
    bool CadCheqGravou = false;       // out: a cheque was saved
};
extern CadCheqVariaveis CadCheq;
inline void CadCheqReiniciar() { CadCheq = CadCheqVariaveis{}; }

class TFCadCheq : public QDialog {
    Q_OBJECT
public:
    explicit TFCadCheq(QWidget* parent = nullptr);
};

extern TFCadCheq* FCadCheq;
