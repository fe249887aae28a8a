// Preloaded into a Qt program (LD_PRELOAD): at the first turn of its event
// loop it writes the wall-clock time, the processor time used so far and the
// peak resident memory to the file named by PRIMEIRA_VOLTA_ARQUIVO and ends the
// process at once, so the program's teardown is not measured. With
// PRIMEIRA_VOLTA_ATE=espera it measures instead the first time the program
// waits for input with nothing left to do (its start-up finished: the window
// painted, or a dialog up). With PRIMEIRA_VOLTA_ATE=pintada it waits further,
// until every visible window has been painted and the loop is about to sleep
// with nothing queued: what the operator sees as a program ready for use.
// The program itself is left unchanged.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QFile>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include "Pinturas.h"

#include <ctime>
#include <sys/resource.h>
#include <unistd.h>

namespace {

qint64 picoKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& linha : f.readAll().split('\n'))
        if (linha.startsWith("VmHWM:")) return linha.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

void medirESair()
{
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    const qint64 ns = qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    const qint64 cpu = (qint64(uso.ru_utime.tv_sec) + uso.ru_stime.tv_sec) * 1000000 + uso.ru_utime.tv_usec + uso.ru_stime.tv_usec;
    QFile saida(QString::fromLocal8Bit(qgetenv("PRIMEIRA_VOLTA_ARQUIVO")));
    if (saida.open(QIODevice::WriteOnly | QIODevice::Truncate))
        saida.write(QByteArray::number(ns) + ' ' + QByteArray::number(cpu) + ' ' + QByteArray::number(picoKiB()) + '\n');
    saida.close();
    _exit(0);
}

void primeiraVolta()
{
    const QByteArray ate = qgetenv("PRIMEIRA_VOLTA_ATE");
    if (ate != "espera" && ate != "pintada") medirESair();
    // The dispatcher exists once the loop runs; it says when it is about to
    // sleep with no event, timer or posted work pending.
    if (ate == "espera") {
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, medirESair);
        return;
    }
    auto* p = new Pinturas;
    qApp->installEventFilter(p);
    // A nested loop (a message box) has its own dispatcher turns: the signal is
    // the thread's, so it fires in them too.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, [p] {
        if (p->tudoPintado()) medirESair();
    });
}

// Runs inside the QCoreApplication constructor: the zero timer fires at the
// first turn of whichever event loop runs first.
void aplicacaoCriada() { QTimer::singleShot(0, primeiraVolta); }

const bool registrado = (qAddPreRoutine(aplicacaoCriada), true);

} // namespace
