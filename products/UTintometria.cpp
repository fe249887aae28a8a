#include "UTintometria.h"

TintometriaDados Tintometria;

TFTintometria::TFTintometria(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FTintometria"));
    setWindowTitle(QStringLiteral("Tintometria"));
}
