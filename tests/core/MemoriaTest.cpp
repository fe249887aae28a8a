#include "core/UMemoria.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {
struct Contador : QObject {
    int eventos = 0;
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User) {
            ++eventos;
            return true;
        }
        return QObject::event(e);
    }
};
}

// The first show calls it; an event delivered inside would re-enter that show.
TEST(Memoria, TrimsWithoutRunningPendingEvents)
{
    Contador alvo;
    QCoreApplication::postEvent(&alvo, new QEvent(QEvent::User));
    {
        // Freed blocks are what the trim hands back; it must cope with them.
        std::vector<std::unique_ptr<char[]>> blocos;
        for (int i = 0; i < 256; ++i) blocos.emplace_back(new char[64 * 1024]);
    }
    MemoriaLiberar();
    EXPECT_EQ(alvo.eventos, 0);
    QCoreApplication::sendPostedEvents(&alvo, QEvent::User);
    EXPECT_EQ(alvo.eventos, 1);
}
