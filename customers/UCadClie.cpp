#include "UCadClie.h"

CadClieDados CadClie;

TFCadClie::TFCadClie(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FCadClie"));
    setWindowTitle(QStringLiteral("Cadastro de Cliente"));
    CadClie.CadClieGravado = false;
}
