#include "UBaixaPIX.h"

BaixaPIXVariaveis BaixaPIX;
TFBaixaPIX* FBaixaPIX = nullptr;

TFBaixaPIX::TFBaixaPIX(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FBaixaPIX"));
    setWindowTitle(QStringLiteral("Baixa com PIX"));
    BaixaPIX.PixAlterado = false;
}
