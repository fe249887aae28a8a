#include "UAgenda.h"

TFAgenda::TFAgenda(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FAgenda"));
    setWindowTitle(QStringLiteral("Agenda"));
}
