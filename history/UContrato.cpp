#include "UContrato.h"

ContratoDados Contrato;
TFContrato* FContrato = nullptr;

TFContrato::TFContrato(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FContrato"));
    setWindowTitle(QStringLiteral("Impressão de Contrato"));
}
