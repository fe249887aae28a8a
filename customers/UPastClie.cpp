#include "UPastClie.h"

PastClieDados PastClie;

TFPastClie::TFPastClie(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FPastClie"));
    setWindowTitle(QStringLiteral("Financeiro do Cliente"));
}
