#include "UCadProd.h"

CadProdDados CadProd;

TFCadProd::TFCadProd(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FCadProd"));
    setWindowTitle(QStringLiteral("Cadastrar Produto"));
}
