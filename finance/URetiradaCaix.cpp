#include "URetiradaCaix.h"

RetiradaCaixEntrada RetiradaCaix;

TFRetiradaCaix::TFRetiradaCaix(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FRetiradaCaix"));
    setWindowTitle(QStringLiteral("Movimento do Caixa"));
}
