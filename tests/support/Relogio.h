#pragma once
// The tests' clock for one-shot timers: a timer that is running fires at
// once, as if its time had come, through the timer's own event, so what its
// timeout is connected to runs exactly as in the program.
#include <QCoreApplication>
#include <QTimer>
#include <QTimerEvent>
#include <gtest/gtest.h>

inline void TimerDisparar(QTimer* t)
{
    ASSERT_TRUE(t->isActive()) << t->objectName().toStdString() << " is not waiting";
    QTimerEvent ev(t->timerId());
    QCoreApplication::sendEvent(t, &ev);
}
