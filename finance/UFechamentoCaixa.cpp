#include "UFechamentoCaixa.h"

FechamentoCaixaSaida FechamentoCaixa;

TFFechamentoCaixa::TFFechamentoCaixa(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FFechamentoCaixa"));
    setWindowTitle(QStringLiteral("Fechamento de Caixa"));
}

void TFFechamentoCaixa::showEvent(QShowEvent* e)
{
    // Outputs are cleared at every showing, so a cancelled closing reads as none.
    FechamentoCaixa.FechamentoConferido = false;
    FechamentoCaixa.FechamentoCodigo = QStringLiteral("0");
    FechamentoCaixa.FechamentoTexto.clear();
    QDialog::showEvent(e);
}
