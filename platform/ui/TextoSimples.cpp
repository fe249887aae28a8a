#include "TextoSimples.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>

namespace ui {

namespace {

// A label is polished before it is first laid out or drawn: one left to guess
// its format (AutoText) becomes plain text there.
class TextoSimples : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Polish)
            if (auto* l = qobject_cast<QLabel*>(o); l && l->textFormat() == Qt::AutoText) l->setTextFormat(Qt::PlainText);
        return false;
    }
};

} // namespace

void TextoSimplesPadraoInstalar()
{
    auto* app = QCoreApplication::instance();
    if (!app || app->property("balcaoTextoSimples").toBool()) return;
    app->setProperty("balcaoTextoSimples", true);
    app->installEventFilter(new TextoSimples(app));
}

} // namespace ui
