#include "OdbcDriver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <cstring>
#include <elf.h>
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

template <typename T>
bool ler(QFile& f, quint64 pos, T& v)
{
    return f.seek(qint64(pos)) && f.read(reinterpret_cast<char*>(&v), sizeof v) == qint64(sizeof v);
}

// DT_SONAME of a 64-bit ELF file, through its dynamic section and the string
// table that section links to.
QString soname(const QString& caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) return {};
    Elf64_Ehdr eh;
    if (!ler(f, 0, eh) || memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64
        || eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shnum > 4096)
        return {};
    for (unsigned i = 0; i < eh.e_shnum; ++i) {
        Elf64_Shdr dyn;
        if (!ler(f, eh.e_shoff + quint64(i) * sizeof dyn, dyn)) return {};
        if (dyn.sh_type != SHT_DYNAMIC) continue;
        Elf64_Shdr str;
        if (dyn.sh_link >= eh.e_shnum || !ler(f, eh.e_shoff + quint64(dyn.sh_link) * sizeof str, str)) return {};
        for (quint64 o = 0; o + sizeof(Elf64_Dyn) <= dyn.sh_size && o < 1 << 20; o += sizeof(Elf64_Dyn)) {
            Elf64_Dyn d;
            if (!ler(f, dyn.sh_offset + o, d) || d.d_tag == DT_NULL) break;
            if (d.d_tag != DT_SONAME || d.d_un.d_val >= str.sh_size || !f.seek(qint64(str.sh_offset + d.d_un.d_val)))
                continue;
            const QByteArray b = f.read(256);
            return QString::fromUtf8(b.left(b.indexOf('\0'))).trimmed();
        }
        return {};
    }
    return {};
}

// The file the driver manager opens for a library name: a path as it is, a
// bare name in the folders where drivers are installed.
QString bibliotecaArquivo(const QString& biblioteca)
{
    if (biblioteca.contains(QLatin1Char('/'))) return QFileInfo::exists(biblioteca) ? biblioteca : QString();
    QStringList pastas = qEnvironmentVariable("LD_LIBRARY_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    pastas << QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc") << QStringLiteral("/usr/lib/x86_64-linux-gnu")
           << QStringLiteral("/usr/local/lib") << QStringLiteral("/usr/lib64") << QStringLiteral("/usr/lib");
    for (const QString& p : pastas)
        if (QFileInfo::exists(QDir(p).filePath(biblioteca))) return QDir(p).filePath(biblioteca);
    return {};
}

// The kind a library's file name gives.
Db::DriverTipo tipoDoNome(const QString& arquivo)
{
    QString base = QFileInfo(arquivo).fileName().toLower();
    // Drivers name themselves with or without the "lib" of their file.
    if (base.startsWith(QLatin1String("lib"))) base = base.mid(3);
    if (base.startsWith(QLatin1String("tdsodbc."))) return Db::DriverTipo::FreeTds;
    if (base.startsWith(QLatin1String("msodbcsql"))) return Db::DriverTipo::Microsoft;
    if (base.startsWith(QLatin1String("sqliteodbc")) || base.startsWith(QLatin1String("sqlite3odbc")))
        return Db::DriverTipo::Sqlite;
    return Db::DriverTipo::Desconhecido;
}

// The kind by the file's name, and the kind by the name the library gives itself.
std::pair<Db::DriverTipo, Db::DriverTipo> tipos(const QString& biblioteca)
{
    if (biblioteca.isEmpty()) return {Db::DriverTipo::Desconhecido, Db::DriverTipo::Desconhecido};
    QString arquivo = biblioteca;
    const QFileInfo fi(biblioteca);
    if (fi.isAbsolute() && fi.exists()) arquivo = fi.canonicalFilePath();
    const QString proprio = Db::bibliotecaNomeProprio(biblioteca);
    return {tipoDoNome(arquivo), proprio.isEmpty() ? Db::DriverTipo::Desconhecido : tipoDoNome(proprio)};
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

QString bibliotecaNomeProprio(const QString& biblioteca)
{
    const QString arquivo = bibliotecaArquivo(biblioteca);
    return arquivo.isEmpty() ? QString() : soname(arquivo);
}

DriverTipo driverTipoDaBiblioteca(const QString& biblioteca)
{
    const auto [doArquivo, proprio] = tipos(biblioteca);
    // A library whose own name says another known kind is not what its file says.
    if (proprio != DriverTipo::Desconhecido && proprio != doArquivo) return DriverTipo::Desconhecido;
    return doArquivo;
}

DriverTipo driverTipo(const QString& nome) { return driverTipoDaBiblioteca(driverBiblioteca(nome)); }

QString driverRecusa(const QString& nome)
{
    const QString biblioteca = driverBiblioteca(nome);
    const auto [doArquivo, proprio] = tipos(biblioteca);
    if (doArquivo == DriverTipo::Desconhecido || proprio == DriverTipo::Desconhecido || proprio == doArquivo) return {};
    return QStringLiteral("O driver ODBC registrado como \"%1\" (%2) se identifica como %3 (%4), não como %5; "
                          "a conexão foi recusada antes de enviar o login.")
        .arg(nome.trimmed(), biblioteca, driverTipoTexto(proprio), bibliotecaNomeProprio(biblioteca),
             driverTipoTexto(doArquivo));
}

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
