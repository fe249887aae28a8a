#pragma once
// The script and reference-data update: once per program start a worker
// thread copies the scripts the maker released into the shop's ATUALIZARSQL
// and runs the pending ones, then refreshes the printable documents, the NCM
// tax tables, the module catalogue and the default user rights. It works on
// connections of its own; a script whose answer was lost is read back and
// told as any write is (the message is shown by the application's thread).
#include "platform/db/ConnectionSpec.h"

#include <QString>
#include <QStringList>
#include <QThread>

struct AtualizaSqlEntrada {
    ConnectionSpec loja;          // Sessao.ConexaoPrincipal
    ConnectionSpec suporte;       // Sessao.ConexaoSuporte
    QString AtualizaSqlVersao = QStringLiteral("2");
};

class ThreadAtualizaSQL : public QThread {
    Q_OBJECT
public:
    explicit ThreadAtualizaSQL(AtualizaSqlEntrada entrada, QObject* parent = nullptr);

protected:
    void run() override { Execute(); }

private:
    void Execute();
    AtualizaSqlEntrada entrada_;
};

// The script version this program asks for; the main form sets it ("2").
extern QString AtualizaSqlVersao;

// Timer8's tick: starts the thread once per program; false when already
// started, or when the maker's support database is not set up.
bool ThreadAtualizaSQLIniciar();
// Tests: wait for the thread and forget that it ran.
bool AtualizaSqlAguardar(int ms);
void AtualizaSqlReiniciar();

// Downloaded scripts run only over an encrypted support connection whose
// server certificate the driver verifies.
bool SuporteConexaoVerificada(const ConnectionSpec& suporte);

// The whole update, on the calling thread (the thread's body).
void AtualizaSqlExecutar(const AtualizaSqlEntrada& entrada);

// A number from the support database as it goes into a statement, decimal
// comma turned into a point; throws when the value is not a plain number.
QString NumeroSql(const QVariant& valor);
