#include "URenegociacao.h"

RenegociacaoVariaveis Renegociacao;
TFRenegociacao* FRenegociacao = nullptr;

TFRenegociacao::TFRenegociacao(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FRenegociacao"));
    setWindowTitle(QString::fromUtf8("Renegociação"));
    Renegociacao.RenegociacaoConfirmou = false;
}
