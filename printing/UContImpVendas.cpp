#include "UContImpVendas.h"

ContImpVendasVariaveis ContImpVendas;
TFContImpVendas* FContImpVendas = nullptr;

TFContImpVendas::TFContImpVendas(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FContImpVendas"));
    setWindowTitle(QStringLiteral("Imprimir"));
    setModal(true);
}
