#pragma once
// Pieces the finance dialogs build their screens from.
#include <QString>

class QPushButton;
class QWidget;

namespace financeiro {

// A button that Enter never presses by itself: Enter belongs to the fields.
QPushButton* Botao(QWidget* pai, const char* nome, const QString& legenda);
// A field with its caption above it.
QWidget* Painel(QWidget* pai, const QString& legenda, QWidget* campo);

} // namespace financeiro
