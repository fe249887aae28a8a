#pragma once
// A CUPS scheduler of the test's own: cupsd in the foreground on a loopback
// port, with its own configuration, spool and log folders, and raw queues
// whose backend writes each job to a file the test reads back. The program's
// CUPS client is pointed at it while it runs; stopping puts nothing back in
// the system's CUPS, which it never touched.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class CupsPrivado {
public:
    CupsPrivado();
    ~CupsPrivado();   // stops the scheduler

    // Empty when the scheduler runs; otherwise why it could not start.
    const QString& erro() const { return erro_; }
    bool ativo() const { return erro_.isEmpty(); }
    QString servidor() const;   // "127.0.0.1:port"

    // Adds a raw queue; its jobs land in arquivo(nome). `padrao` makes it the
    // default; a queue not `aceitando` refuses every job.
    bool adicionarFila(const QString& nome, bool padrao = false, bool aceitando = true);
    QString arquivo(const QString& fila) const;
    // A quota of one job's size: the queue takes one job and refuses the next.
    bool umTrabalhoSo(const QString& fila);
    // Waits (bounded) until every job is done and the queue's file holds data.
    QByteArray aguardarSaida(const QString& fila, int milissegundos = 20000);
    QString log() const;

private:
    bool iniciar();
    QTemporaryDir pasta_;
    std::unique_ptr<QProcess> cupsd_;
    int porta_ = 0;
    QString erro_;
    QByteArray servidorAnterior_;
    bool tinhaServidor_ = false;
};

// In a test's body: a scheduler that cannot start here skips the test, but
// fails it under CI, where cupsd must run.
#define CUPS_PRIVADO_EXIGIR(cups)                                                   \
    do {                                                                            \
        if (!(cups).ativo()) {                                                      \
            if (qEnvironmentVariableIsSet("CI")) FAIL() << (cups).erro().toStdString(); \
            GTEST_SKIP() << (cups).erro().toStdString();                            \
        }                                                                           \
    } while (0)
