#include "UEntragaVendaFutura.h"

EntregaVendaFuturaDados EntregaVendaFutura;
TFEntragaVendaFutura* FEntragaVendaFutura = nullptr;

TFEntragaVendaFutura::TFEntragaVendaFutura(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FEntragaVendaFutura"));
    setWindowTitle(QStringLiteral("Entrega de Venda Futura"));
}
