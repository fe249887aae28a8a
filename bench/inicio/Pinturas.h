#pragma once
// Shared by the start-up benches: when every visible window has painted.
#include <QApplication>
#include <QEvent>
#include <QSet>
#include <QWidget>

// Notes which top-level windows have painted since they were last shown.
class Pinturas : public QObject {
public:
    QSet<const QWidget*> pintadas;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (!o->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(o);
        if (e->type() == QEvent::Paint) pintadas.insert(w->window());
        else if (e->type() == QEvent::Show && w->isWindow()) pintadas.remove(w);
        return false;
    }
    // Every visible window painted: nothing the operator waits to see is left.
    bool tudoPintado() const
    {
        bool alguma = false;
        for (const QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) continue;
            alguma = true;
            if (!pintadas.contains(w)) return false;
        }
        return alguma;
    }
};
