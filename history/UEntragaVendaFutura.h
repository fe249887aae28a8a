#pragma once
// "Entrega de Venda Futura": a delivery of part of a sale sold for later
// delivery. Calling order: set EntregaVendaFutura's inputs, create the dialog,
// run it modally (ui::ModalExecutar). Nothing is read back.

#include <QDialog>
#include <QString>

struct EntregaVendaFuturaDados {
    QString EntregaEmpresa;   // the sale's company code as text
    QString EntregaPedido;    // the sale number as text
    // The last delivery type validated; kept for the life of the process.
    QString EntregaTipoNome;
    QString EntregaTipoCodigo;
    int EntregaNumero = 0;        // the delivery document made by the server
    bool EntregaGravada = false;  // this showing's delivery was recorded
};
extern EntregaVendaFuturaDados EntregaVendaFutura;
inline void EntregaVendaFuturaReiniciar() { EntregaVendaFutura = EntregaVendaFuturaDados{}; }

class TFEntragaVendaFutura : public QDialog {
    Q_OBJECT
public:
    explicit TFEntragaVendaFutura(QWidget* parent = nullptr);
};

extern TFEntragaVendaFutura* FEntragaVendaFutura;
