#pragma once
// The read-only sale viewer ("Visualizar Venda").
// The screen itself comes with its subsystem; until then the dialog opens
// empty and answers nothing.
#include <QDialog>

struct VisulVendaEntrada {
    int VisulVendaPedido = 0;    // SAIDA.PEDIDO
    int VisulVendaEmpresa = 0;   // SAIDA.EMPCODIGO
};
extern VisulVendaEntrada VisulVenda;
inline void VisulVendaReiniciar() { VisulVenda = VisulVendaEntrada{}; }

class TFVisulVenda : public QDialog {
    Q_OBJECT
public:
    explicit TFVisulVenda(QWidget* parent = nullptr);
};

extern TFVisulVenda* FVisulVenda;
