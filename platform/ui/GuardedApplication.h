#pragma once
#include <QApplication>

// Last line of the event guard: an exception that escapes a handler ends only
// that event, never the program.
class GuardedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};
