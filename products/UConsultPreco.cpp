#include "UConsultPreco.h"

ConsultPrecoDados ConsultPreco;

TFConsultPreco::TFConsultPreco(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FConsultPreco"));
    setWindowTitle(QStringLiteral("Consulta de Preço"));
    ConsultPreco.ConsultPrecoSelecionou = false;
}
