#pragma once
// A named connection of a data module or screen (ADOCExecut, ADOConnection1...).
// Each thread gets its own physical connection, opened on first use and kept:
// "disconnecting" after a use only ends the statement; a connection that
// failed is closed so that the next use logs in again.
#include "ConnectionSpec.h"

#include <QSqlDatabase>
#include <QString>

namespace Db {
// Qt SQL driver behind every connection ("QODBC"; tests install their own).
void definirDriverQt(const QString& nome);
QString driverQt();
// The ODBC driver used when a connection names none ("FreeTDS").
void definirDriverOdbc(const QString& nome);
QString driverOdbc();
// Closes and removes every physical connection the calling thread opened.
void fecharConexoesDaThread();
// True when a batch's text opens a transaction or changes a session option,
// so that the kept connection must be put back as it was after it.
bool alteraSessao(const QString& sql);
// The first line of the batch that puts a kept SQL Server session back.
inline const QString RestauroInicio = QStringLiteral("IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION;");
}

class SqlConnection {
public:
    explicit SqlConnection(const QString& nome, const ConnectionSpec& destino = {});
    ~SqlConnection();
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    const QString& nome() const { return nome_; }
    const ConnectionSpec& destino() const { return destino_; }
    // Assigning a new target drops the physical connections to the old one.
    void definirDestino(const ConnectionSpec& destino);

    // "Disconnecting" after a use: nothing to do, statements never outlive their use.
    void desconectar() {}
    // Really closes this thread's physical connection.
    void fechar();

    // This thread's open connection; throws DbError with the driver's text.
    QSqlDatabase banco();
    // Marks this thread's connection as broken after a failure.
    void falhou();
    // After a failed batch, or one that touched the session: rolls back what is
    // still open and puts every session option back as the connection found
    // them. When that cannot be done the connection is closed, which makes the
    // server roll back instead.
    void sessaoRestaurar();

private:
    QString nomeFisico() const;
    QString nome_;
    QString id_;
    ConnectionSpec destino_;
};
