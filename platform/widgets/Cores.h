#pragma once
// Background colour of a panel, label or field, painted even where the style
// would leave it transparent.
#include <QColor>

class QWidget;

void FundoColorir(QWidget* w, const QColor& cor);
