#pragma once
// The tinting form: a tinting item of the sale.
// The screen itself comes with its subsystem; until then the dialog opens
// empty and answers nothing.
#include "platform/money/Money.h"

#include <QDialog>
#include <QString>

// Inputs and outputs of the dialog.
struct TintometriaDados {
    int TintometriaPedido = 0;
    int TintometriaCliente = 0;
    int TintometriaVendedor = 0;
    QString TintometriaModo;
    int TintometriaCodigo = 0;
    int TintometriaItem = 0;
    Money TintometriaQuantidade = Money(1);
    bool TintometriaIncluiu = false;
};
extern TintometriaDados Tintometria;
inline void TintometriaReiniciar() { Tintometria = TintometriaDados{}; }

class TFTintometria : public QDialog {
    Q_OBJECT
public:
    explicit TFTintometria(QWidget* parent = nullptr);
};
