#include "UContagemDiariaEstoque.h"

TFContagemDiariaEstoque::TFContagemDiariaEstoque(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FContagemDiariaEstoque"));
    setWindowTitle(QStringLiteral("CDE Contagem Diária Estoque"));
}
