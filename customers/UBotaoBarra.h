#pragma once
// A toolbar button of the registry's screens: named for tests, never the
// default button and never taking the focus, so Enter and the keys stay with
// the fields and lists.
#include <QPushButton>

inline QPushButton* BotaoBarraCriar(QWidget* pai, const char* nome, const QString& texto)
{
    auto* b = new QPushButton(texto, pai);
    b->setObjectName(QLatin1String(nome));
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}
