#pragma once
// What an ODBC driver is, decided by the driver itself and never by the name
// a shop registered it under: the library unixODBC loads for that name, and
// after connecting the name the loaded driver gives for itself.
#include <QString>

class QSqlDatabase;

namespace Db {
enum class DriverTipo { FreeTds, Microsoft, Sqlite, Desconhecido };

// The library unixODBC loads for a driver name (odbcinst.ini as the driver
// manager reads it), or the name itself when it is a library path; empty
// when neither.
QString driverBiblioteca(const QString& nome);
// The kind of a driver library by its file (symbolic links followed).
DriverTipo driverTipoDaBiblioteca(const QString& biblioteca);
// The kind of the driver a connection string naming `nome` loads.
DriverTipo driverTipo(const QString& nome);
// The name the driver behind an open QODBC connection gives for itself
// (SQL_DRIVER_NAME); empty for another Qt driver.
QString driverCarregado(const QSqlDatabase& db);
QString driverTipoTexto(DriverTipo t);
}
