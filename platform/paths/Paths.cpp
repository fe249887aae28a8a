#include "Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

namespace {
QMutex g_mutex;
QString g_pasta;
QString g_raiz;
}

namespace Paths {

QString pastaPrograma()
{
    QMutexLocker l(&g_mutex);
    if (!g_pasta.isEmpty()) return g_pasta;
    const QString env = qEnvironmentVariable("BALCAO_PASTA");
    if (!env.isEmpty()) return QDir(env).absolutePath();
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

QString raizWindows()
{
    {
        QMutexLocker l(&g_mutex);
        if (!g_raiz.isEmpty()) return g_raiz;
    }
    const QString env = qEnvironmentVariable("BALCAO_RAIZ");
    if (!env.isEmpty()) return QDir(env).absolutePath();
    return pastaPrograma() + QStringLiteral("/raiz");
}

QString arquivoPrograma(const QString& nome) { return pastaPrograma() + QLatin1Char('/') + nome; }

QString iniPrograma()
{
    QString nome = QCoreApplication::instance() ? QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()
                                                : QStringLiteral("balcao");
    if (nome.isEmpty()) nome = QStringLiteral("balcao");
    return arquivoPrograma(nome + QStringLiteral(".ini"));
}

QString caminhoWindows(const QString& caminho)
{
    QString c = caminho;
    c.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString drive;
    if (c.size() >= 2 && c[1] == QLatin1Char(':')) {
        drive = c.left(1).toUpper();
        c = c.mid(2);
    }
    // Parent-folder steps never climb out of the root.
    QStringList partes;
    for (const QString& p : c.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (p == QLatin1String("..")) { if (!partes.isEmpty()) partes.removeLast(); }
        else if (p != QLatin1String(".")) partes << p;
    }
    QString r = raizWindows();
    if (!drive.isEmpty()) r += QLatin1Char('/') + drive;
    if (!partes.isEmpty()) r += QLatin1Char('/') + partes.join(QLatin1Char('/'));
    return r;
}

QString pastaTemporaria() { return QDir::tempPath(); }

void definirPastaPrograma(const QString& pasta) { QMutexLocker l(&g_mutex); g_pasta = pasta; }
void definirRaizWindows(const QString& raiz) { QMutexLocker l(&g_mutex); g_raiz = raiz; }

} // namespace Paths
