#include "UVisulVenda.h"

VisulVendaEntrada VisulVenda;
TFVisulVenda* FVisulVenda = nullptr;

TFVisulVenda::TFVisulVenda(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FVisulVenda"));
    setWindowTitle(QStringLiteral("Visualizar Venda"));
}
