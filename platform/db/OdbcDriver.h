#pragma once
// What an ODBC driver is, decided by the driver itself and never by the name
// a shop registered it under: the library unixODBC loads for that name and
// the name that library gives itself (its SONAME), both read before any login.
#include <QString>

class QSqlDatabase;

namespace Db {
enum class DriverTipo { FreeTds, Microsoft, Sqlite, Desconhecido };

// The library unixODBC loads for a driver name (odbcinst.ini as the driver
// manager reads it), or the name itself when it is a library path; empty
// when neither.
QString driverBiblioteca(const QString& nome);
// The kind of a driver library by its file (symbolic links followed);
// unknown when the library names itself as another kind.
DriverTipo driverTipoDaBiblioteca(const QString& biblioteca);
// The name a library file gives itself (ELF DT_SONAME); empty when it gives
// none or the file cannot be found or read. A bare file name is looked for
// where the driver manager finds drivers.
QString bibliotecaNomeProprio(const QString& biblioteca);
// Why a connection through the driver registered as `nome` must not be
// opened: its library's file says one known kind and the library names
// itself as another. Empty when nothing stands against it.
QString driverRecusa(const QString& nome);
// The kind of the driver a connection string naming `nome` loads.
DriverTipo driverTipo(const QString& nome);
// The name the driver behind an open QODBC connection gives for itself
// (SQL_DRIVER_NAME); empty for another Qt driver.
QString driverCarregado(const QSqlDatabase& db);
QString driverTipoTexto(DriverTipo t);
}
