#include "UMultFunct.h"

MultFunctDados MultFunct;
TFMultFunct* FMultFunct = nullptr;

TFMultFunct::TFMultFunct(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FMultFunct"));
    MultFunct.MultFunctConfirmado = false;
}
