#include "OdbcDriver.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>

namespace {
QString perfil(const QString& secao, const char* chave)
{
    char buf[4096] = {};
    const QByteArray s = secao.toUtf8();
    SQLGetPrivateProfileString(s.constData(), chave, "", buf, int(sizeof buf), "ODBCINST.INI");
    return QString::fromUtf8(buf).trimmed();
}
}

namespace Db {

QString driverBiblioteca(const QString& nome)
{
    const QString n = nome.trimmed();
    if (n.isEmpty()) return {};
    // The driver manager's own lookup, so the answer is the library it will load.
    QString lib = perfil(n, "Driver64");
    if (lib.isEmpty()) lib = perfil(n, "Driver");
    if (lib.isEmpty() && n.contains(QLatin1Char('/'))) lib = n;
    return lib;
}

DriverTipo driverTipoDaBiblioteca(const QString& biblioteca)
{
    if (biblioteca.isEmpty()) return DriverTipo::Desconhecido;
    QString arquivo = biblioteca;
    const QFileInfo fi(biblioteca);
    if (fi.isAbsolute() && fi.exists()) arquivo = fi.canonicalFilePath();
    QString base = QFileInfo(arquivo).fileName().toLower();
    // Drivers name themselves with or without the "lib" of their file.
    if (base.startsWith(QLatin1String("lib"))) base = base.mid(3);
    if (base.startsWith(QLatin1String("tdsodbc."))) return DriverTipo::FreeTds;
    if (base.startsWith(QLatin1String("msodbcsql"))) return DriverTipo::Microsoft;
    if (base.startsWith(QLatin1String("sqliteodbc")) || base.startsWith(QLatin1String("sqlite3odbc")))
        return DriverTipo::Sqlite;
    return DriverTipo::Desconhecido;
}

DriverTipo driverTipo(const QString& nome) { return driverTipoDaBiblioteca(driverBiblioteca(nome)); }

QString driverCarregado(const QSqlDatabase& db)
{
    if (!db.isOpen() || !db.driver()) return {};
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "SQLHANDLE") != 0) return {};
    SQLHANDLE hdbc = *static_cast<const SQLHANDLE*>(h.data());
    if (!hdbc) return {};
    SQLCHAR buf[512] = {};
    SQLSMALLINT tam = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(hdbc, SQL_DRIVER_NAME, buf, SQLSMALLINT(sizeof buf), &tam))) return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(buf)).trimmed();
}

QString driverTipoTexto(DriverTipo t)
{
    switch (t) {
    case DriverTipo::FreeTds: return QStringLiteral("FreeTDS");
    case DriverTipo::Microsoft: return QStringLiteral("Microsoft ODBC Driver for SQL Server");
    case DriverTipo::Sqlite: return QStringLiteral("SQLite");
    case DriverTipo::Desconhecido: break;
    }
    return QStringLiteral("desconhecido");
}

}
