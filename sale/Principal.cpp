#include "Principal.h"

TFPrincipal* FPrincipal = nullptr;

TFPrincipal::TFPrincipal(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FPrincipal"));
    setWindowTitle(QStringLiteral("Orçamento"));
    resize(1024, 700);
}
