#include "UCupomSATC.h"

CupomSATCVariaveis CupomSATC;
TFCupomSATC* FCupomSATC = nullptr;

TFCupomSATC::TFCupomSATC(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FCupomSATC"));
    setModal(true);
}
