#pragma once
// Pieces the finance dialogs build their screens from.
#include "platform/db/Pendencia.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class QDialog;
class QEvent;
class QObject;
class QPushButton;
class QWidget;

namespace financeiro {

// A button that Enter never presses by itself: Enter belongs to the fields.
QPushButton* Botao(QWidget* pai, const char* nome, const QString& legenda);
// A field with its caption above it.
QWidget* Painel(QWidget* pai, const QString& legenda, QWidget* campo);
// The keys of a payment entry dialog, for its fields' event filter: F10
// confirms, F9 cancels, Enter presses a button, confirms in a field that
// `confirmaNoCampo` names and moves to the next field elsewhere. True when
// the key was taken.
bool EntradaTeclaTratar(QDialog* dialogo, QObject* o, QEvent* e, const std::function<void()>& confirmar,
                        const std::function<bool(QObject*)>& confirmaNoCampo);

// A write whose server may refuse it (Envio::veredito, or its procedure's own
// rollback): what it made, or nullopt when the server refused it, which is
// shown in the server's words (an error box) with nothing done after it.
std::optional<QVariant> GravarSalvoRecusa(const QString& registro, const QString& oQue, const Db::Envio& envio,
                                          const std::function<QVariant()>& escrever, const Db::Leitura& leitura = Db::Leitura{});

} // namespace financeiro
