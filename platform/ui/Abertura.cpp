#include "Abertura.h"

#include "Ui.h"

#include <QDialog>
#include <QEvent>

namespace ui {

Abertura::Abertura(QDialog* form, std::function<void()> preparo) : QObject(form), preparo_(std::move(preparo))
{
    setObjectName(QStringLiteral("Abertura"));
    form->installEventFilter(this);
    connect(form, &QDialog::finished, this, [this] { aberta_ = false; });
}

Abertura* Abertura::instalar(QDialog* form, std::function<void()> preparo)
{
    return new Abertura(form, std::move(preparo));
}

Abertura* Abertura::de(const QDialog& form) { return form.findChild<Abertura*>(QString(), Qt::FindDirectChildrenOnly); }

bool Abertura::eventFilter(QObject* o, QEvent* e)
{
    // A show that arrives while the set-up runs (a set-up that closed its form
    // and showed it again) belongs to the same opening: it runs no set-up, and
    // the form still shown when the set-up ends is that opening's.
    if (e->type() == QEvent::Show && o == parent() && !aberta_ && !preparando_) {
        aberta_ = true;
        {
            struct Volta {
                bool& b;
                ~Volta() { b = false; }
            } volta{preparando_};
            preparando_ = true;
            Protegido(preparo_);
        }
        if (static_cast<QWidget*>(o)->isVisible()) aberta_ = true;
    }
    return false;
}

} // namespace ui
