/*
 * Builds and installs a freetds.conf private to the process. entrada turns one ConnectionSpec into
 * a section named after the server name, holding the host, an optional port or instance, TDS 7.4,
 * required encryption, the CA file and the host-name check. FreeTdsConfTexto appends those
 * sections to the text of the file FREETDSCONF named before. FreeTdsConfInstalar reads that
 * earlier file once, writes the result into a temporary folder made on the first call, and points
 * FREETDSCONF at it. The folder and the earlier text are shared under one mutex, so a later call
 * rewrites the same file.
 */
#include "FreeTdsConf.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>

#include <memory>

namespace {
QMutex g_mutex;
std::unique_ptr<QTemporaryDir> g_pasta;
QString g_anterior;
bool g_anteriorLido = false;

QString entrada(const ConnectionSpec& d)
{
    QString host = d.server.trimmed();
    QString porta, instancia;
    // A comma wins over a backslash: "db01,1433" gives host db01 and port 1433, and "db01\LOJA"
    // gives host db01 and instance LOJA.
    if (host.contains(QLatin1Char(','))) {
        porta = host.section(QLatin1Char(','), 1).trimmed();
        host = host.section(QLatin1Char(','), 0, 0).trimmed();
    } else if (host.contains(QLatin1Char('\\'))) {
        instancia = host.section(QLatin1Char('\\'), 1).trimmed();
        host = host.section(QLatin1Char('\\'), 0, 0).trimmed();
    }
    // One value that could break the file's syntax drops the whole entry, rather than writing part
    // of it; an empty port or instance is not checked.
    for (const QString& v : {d.servidorNome, host, porta, instancia, d.certificadoCA})
        if (!v.isEmpty() && !FreeTdsValorAceito(v)) return {};
    // Without a host, a section name or a CA file there is no entry, and FreeTdsConfTexto skips
    // the empty answer.
    if (host.isEmpty() || d.servidorNome.isEmpty() || d.certificadoCA.isEmpty()) return {};
    QString t = QLatin1Char('[') + d.servidorNome + QStringLiteral("]\n");
    t += QStringLiteral("\thost = ") + host + QLatin1Char('\n');
    if (!porta.isEmpty()) t += QStringLiteral("\tport = ") + porta + QLatin1Char('\n');
    if (!instancia.isEmpty()) t += QStringLiteral("\tinstance = ") + instancia + QLatin1Char('\n');
    t += QStringLiteral("\ttds version = 7.4\n\tencryption = require\n");
    t += QStringLiteral("\tca file = ") + d.certificadoCA + QLatin1Char('\n');
    t += QStringLiteral("\tcheck certificate hostname = yes\n");
    return t;
}
}

bool FreeTdsValorAceito(const QString& valor)
{
    // Characters below 0x20 cover line breaks and tabs; surrounding spaces are refused because the
    // file would trim them off.
    if (valor.isEmpty() || valor.trimmed() != valor) return false;
    for (QChar c : valor)
        if (c.unicode() < 0x20 || c == QLatin1Char(';') || c == QLatin1Char('#') || c == QLatin1Char('[')
            || c == QLatin1Char(']') || c == QLatin1Char('='))
            return false;
    return true;
}

QString FreeTdsConfTexto(const QList<ConnectionSpec>& destinos, const QString& anterior)
{
    QString t = anterior;
    // The earlier text must end its last line, and a blank line separates each section from the
    // one before.
    if (!t.isEmpty() && !t.endsWith(QLatin1Char('\n'))) t += QLatin1Char('\n');
    for (const ConnectionSpec& d : destinos) {
        const QString e = entrada(d);
        if (e.isEmpty()) continue;
        if (!t.isEmpty()) t += QLatin1Char('\n');
        t += e;
    }
    return t;
}

QString FreeTdsConfInstalar(const QList<ConnectionSpec>& destinos)
{
    QMutexLocker l(&g_mutex);
    if (!g_anteriorLido) {
        // A file the shop pointed FreeTDS at keeps serving its own entries.
        g_anteriorLido = true;
        const QString antes = QString::fromLocal8Bit(qgetenv("FREETDSCONF"));
        QFile f(antes);
        // One inherited from another instance of the program is not the shop's.
        if (!antes.isEmpty() && !antes.contains(QLatin1String("/balcao-tds-")) && f.open(QIODevice::ReadOnly))
            g_anterior = QString::fromUtf8(f.readAll());
    }
    if (!g_pasta) {
        // QTemporaryDir creates the folder readable by its owner only.
        g_pasta = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/balcao-tds-XXXXXX"));
        if (!g_pasta->isValid()) {
            // Reset, so the next call tries to create the folder again.
            g_pasta.reset();
            return {};
        }
        QFile::setPermissions(g_pasta->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QString caminho = g_pasta->filePath(QStringLiteral("freetds.conf"));
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray dados = FreeTdsConfTexto(destinos, g_anterior).toUtf8();
    if (f.write(dados) != dados.size()) return {};
    f.close();
    // Set only when it differs, so repeated calls leave the environment as it is.
    if (qgetenv("FREETDSCONF") != QFile::encodeName(caminho)) qputenv("FREETDSCONF", QFile::encodeName(caminho));
    return caminho;
}
