#include "UBaixaSelect.h"

BaixaSelectEntrada BaixaSelect;
TFBaixaSelect* FBaixaSelect = nullptr;

TFBaixaSelect::TFBaixaSelect(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FBaixaSelect"));
    setWindowTitle(QStringLiteral("Recebimento de titulos"));
}
