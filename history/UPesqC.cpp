#include "UPesqC.h"

PesqCDados PesqC;

TFPesqC::TFPesqC(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FPesqC"));
    setWindowTitle(QStringLiteral("Pasta de Orçamentos"));
    PesqC.PesqCConfirmado = false;
}
