#pragma once
// The tests hold the clock of the program's timers. While a test runs, the
// timer event of a program's QTimer never reaches it by real time, however
// long the test spins the event loop (a wait, a modal, a busy machine): the
// timer stays waiting until the test fires it with TimerDisparar, which
// delivers the timer's own event, so what its timeout is connected to runs
// exactly as in the program (a one-shot timer stops, a repeating one keeps
// waiting for the next).
//
// A program's timer is a QTimer with no parent or whose parent is not one of
// Qt's own objects. Qt's own timers (children of Qt's objects, such as a
// network reply's transfer limit), the timers behind QTimer::singleShot and
// QTest's waits keep real time, and so does a QTimer a test keeps for itself
// once given to RelogioReal.
#include <QCoreApplication>
#include <QTimer>
#include <QTimerEvent>
#include <QVariant>
#include <gtest/gtest.h>
#include <utility>

namespace relogio {
inline constexpr char kReal[] = "relogioReal";
// The timer TimerDisparar is delivering, the one event the filter lets through.
inline QObject*& disparando()
{
    static QObject* t = nullptr;
    return t;
}

inline bool DoPrograma(QObject* o)
{
    auto* t = qobject_cast<QTimer*>(o);
    if (!t || t->property(kReal).toBool()) return false;
    const QObject* pai = t->parent();
    return !pai || !QLatin1String(pai->metaObject()->className()).startsWith(QLatin1Char('Q'));
}

class Filtro : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        return e->type() == QEvent::Timer && o != disparando() && DoPrograma(o);
    }
};
}

// Installed once for the whole test program, before the first test.
inline void RelogioInstalar(QCoreApplication& app) { app.installEventFilter(new relogio::Filtro(&app)); }

// A test's own timer (a guard, a ticking clock) that must keep real time.
inline void RelogioReal(QTimer& t) { t.setProperty(relogio::kReal, true); }

inline void TimerDisparar(QTimer* t)
{
    ASSERT_TRUE(t->isActive()) << t->objectName().toStdString() << " is not waiting";
    QTimerEvent ev(t->timerId());
    QObject* antes = std::exchange(relogio::disparando(), t);
    QCoreApplication::sendEvent(t, &ev);
    relogio::disparando() = antes;
}
