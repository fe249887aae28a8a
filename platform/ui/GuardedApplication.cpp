/*
 * Runs every event Qt delivers inside Protegido, so an exception escaping a handler makes notify
 * return false.
 */
#include "GuardedApplication.h"
#include "Ui.h"

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    bool r = false;
    ui::Protegido([&] { r = QApplication::notify(receiver, event); });
    return r;
}
