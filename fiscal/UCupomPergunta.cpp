#include "UCupomPergunta.h"

CupomPerguntaVariaveis CupomPergunta;
TFCupomPergunta* FCupomPergunta = nullptr;

TFCupomPergunta::TFCupomPergunta(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FCupomPergunta"));
    setModal(true);
}

void TFCupomPergunta::showEvent(QShowEvent* e)
{
    CupomPergunta.CupomPerguntaConfirmado = false;
    QDialog::showEvent(e);
}
