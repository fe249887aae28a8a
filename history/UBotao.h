#pragma once
// A button of the history screens: named for tests and never the default
// button, so Enter stays with the fields and lists.
#include <QPushButton>

inline QPushButton* BotaoHistoricoCriar(QWidget* pai, const char* nome, const QString& legenda)
{
    auto* b = new QPushButton(legenda, pai);
    b->setObjectName(QLatin1String(nome));
    b->setAutoDefault(false);
    return b;
}
