#include "UTransfCaixa.h"

TransfCaixaEntrada TransfCaixa;

TFTransfCaixa::TFTransfCaixa(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FTransfCaixa"));
    setWindowTitle(QStringLiteral("Transferencia de Valor"));
}
