/*
 * Gives one table view the keyboard behaviour of a drop-down list under a field. An event filter
 * on the view runs the enter action, sends Up on the first row back to the field, and runs the
 * entrada and saida actions on focus changes. Clicks run clique only while the list is visible.
 * The static mostrar shows a list only when its model has rows, and makes sure a row is current.
 */
#include "UListaSuspensa.h"

#include "core/UFunctions.h"
#include "platform/ui/Ui.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QTableView>

ListaSuspensa::ListaSuspensa(QTableView* lista, QWidget* campo, Acoes acoes, QObject* pai)
    : QObject(pai), lista_(lista), campo_(campo), acoes_(std::move(acoes))
{
    lista_->setFocusPolicy(Qt::StrongFocus);
    lista_->installEventFilter(this);
    if (acoes_.clique)
        connect(lista_, &QTableView::clicked, this, ui::guardado([this] {
                    // A click reaching a hidden list does nothing.
                    if (lista_->isVisible()) acoes_.clique();
                }));
}

bool ListaSuspensa::mostrar(QTableView* lista)
{
    // A list without a model or without rows stays hidden and returns false.
    if (!lista->model() || lista->model()->rowCount() == 0) return false;
    lista->show();
    lista->raise();
    // Gives Enter a row to act on right away.
    if (!lista->currentIndex().isValid()) lista->setCurrentIndex(lista->model()->index(0, 0));
    return true;
}

bool ListaSuspensa::eventFilter(QObject* o, QEvent* e)
{
    if (o != lista_) return QObject::eventFilter(o, e);
    switch (e->type()) {
    case QEvent::KeyPress: {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if ((k == Qt::Key_Return || k == Qt::Key_Enter) && acoes_.enter) {
            ui::Protegido(acoes_.enter);
            // Returning true consumes the key, so the view does not act on it too.
            return true;
        }
        // row() is -1 when no row is current, so Up then also returns to the field.
        if (k == Qt::Key_Up && lista_->currentIndex().row() <= 0) {
            FocoDefinir(campo_);
            return true;
        }
        break;
    }
    case QEvent::FocusIn:
        if (acoes_.entrada) ui::Protegido(acoes_.entrada);
        break;
    case QEvent::FocusOut: {
        // A message box or another window taking over is not leaving the list.
        const Qt::FocusReason r = static_cast<QFocusEvent*>(e)->reason();
        if (acoes_.saida && r != Qt::PopupFocusReason && r != Qt::ActiveWindowFocusReason) ui::Protegido(acoes_.saida);
        break;
    }
    default: break;
    }
    return QObject::eventFilter(o, e);
}
