#include "platform/widgets/Cores.h"

#include <QPalette>
#include <QWidget>

void FundoColorir(QWidget* w, const QColor& cor)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, cor);
    p.setColor(QPalette::Base, cor);   // fields paint their Base, panels their Window
    w->setPalette(p);
    w->setAutoFillBackground(true);
}
