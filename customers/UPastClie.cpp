#include "UPastClie.h"

PastClieDados PastClie;
TFPastClie* FPastClie = nullptr;

TFPastClie::TFPastClie(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FPastClie"));
    setWindowTitle(QStringLiteral("Financeiro do Cliente"));
}
