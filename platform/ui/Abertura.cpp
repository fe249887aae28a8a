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
    if (e->type() == QEvent::Show && o == parent() && !aberta_) {
        aberta_ = true;
        Protegido(preparo_);
    }
    return false;
}

} // namespace ui
