/*
 * Builds the shared pieces of the finance dialogs: buttons that Enter does not press by default,
 * captioned field panels, the F10/F9/Enter handling for entry fields, and a write wrapper that
 * turns a server refusal into an error box and nullopt while passing every other error on.
 */
#include "UFinanceiroTela.h"

#include "platform/ui/Ui.h"

#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace financeiro {

QPushButton* Botao(QWidget* pai, const char* nome, const QString& legenda)
{
    auto* b = new QPushButton(legenda, pai);
    b->setObjectName(QLatin1String(nome));
    // Both autoDefault and default are off, so QDialog never routes an Enter typed in a field to
    // this button.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QWidget* Painel(QWidget* pai, const QString& legenda, QWidget* campo)
{
    auto* w = new QWidget(pai);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new QLabel(legenda, w));
    l->addWidget(campo);
    return w;
}

bool EntradaTeclaTratar(QDialog* dialogo, QObject* o, QEvent* e, const std::function<void()>& confirmar,
                        const std::function<bool(QObject*)>& confirmaNoCampo)
{
    if (e->type() != QEvent::KeyPress) return false;
    const int tecla = static_cast<QKeyEvent*>(e)->key();
    if (tecla == Qt::Key_F10) {
        ui::Protegido(confirmar);
        return true;
    }
    if (tecla == Qt::Key_F9) {
        dialogo->reject();
        return true;
    }
    if (tecla != Qt::Key_Return && tecla != Qt::Key_Enter) return false;
    // Enter on a focused button clicks it; in a field the caller names it runs the confirmation
    // through ui::Protegido; anywhere else a synthetic Tab is sent to that field instead.
    if (auto* b = qobject_cast<QPushButton*>(o)) b->click();
    else if (confirmaNoCampo(o)) ui::Protegido(confirmar);
    else {
        // A Tab to the field moves on as the dialog's own focus chain says.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(o, &tab);
    }
    return true;
}

std::optional<QVariant> GravarSalvoRecusa(const QString& registro, const QString& oQue, const Db::Envio& envio,
                                          const std::function<QVariant()>& escrever, const Db::Leitura& leitura)
{
    try {
        return Db::Gravar(registro, oQue, envio, escrever, leitura).valor;
    } catch (const DbError& e) {
        // Only refusals are shown and turned into nullopt; any other DbError, and any non-refusal,
        // propagates to the caller unchanged.
        if (!e.recusada()) throw;
        ui::Erro(e.mensagem());
        return std::nullopt;
    }
}

} // namespace financeiro
