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

private:
    QString nomeFisico() const;
    QString nome_;
    QString id_;
    ConnectionSpec destino_;
};
