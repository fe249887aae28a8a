#pragma once
// The print dialog of a finished sale ("Imprimir"): offers and runs the
// sale's prints. The printing subsystem builds its contents; the sale screen
// gives it the sale and reads nothing back.
#include <QDialog>
#include <QString>

struct ContImpVendasVariaveis {
    int ContImpPedido = 0;       // the sale
    QString ContImpCliente;      // its customer
    int ContImpTipoSaida = 0;    // its sale type
};
extern ContImpVendasVariaveis ContImpVendas;
inline void ContImpVendasReiniciar() { ContImpVendas = ContImpVendasVariaveis{}; }

class TFContImpVendas : public QDialog {
    Q_OBJECT
public:
    explicit TFContImpVendas(QWidget* parent = nullptr);
};

extern TFContImpVendas* FContImpVendas;
