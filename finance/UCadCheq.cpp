#include "UCadCheq.h"

CadCheqVariaveis CadCheq;
TFCadCheq* FCadCheq = nullptr;

TFCadCheq::TFCadCheq(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FCadCheq"));
    setWindowTitle(QStringLiteral("Cadastro de Cheques"));
    CadCheq.CadCheqGravou = false;
}
