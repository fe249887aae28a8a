/*
 * Provides one private folder per user under the temporary folder, fixed once per run, and writes
 * the embedded logo resource into it on demand. LogoRecursoExtrair depends on PixPastaPrivada and
 * reports every failure as std::runtime_error.
 */
#include "uNuvarLogoResource.h"

#include "platform/paths/Paths.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

// Q_INIT_RESOURCE cannot be used inside a namespace, so it sits in this file-level helper, run
// before the resource is opened.
static void recursoIniciar() { Q_INIT_RESOURCE(uNuvarLogoResource); }

namespace {
// A folder we made ourselves: a directory (not a link), ours, closed to others.
bool pastaNossa(const QByteArray& caminho)
{
    struct stat s {};
    // lstat does not follow links, so a symbolic link to a directory fails the S_ISDIR test.
    if (lstat(caminho.constData(), &s) != 0) return false;
    // Accepted only when every group and other permission bit is clear.
    return S_ISDIR(s.st_mode) && s.st_uid == geteuid() && (s.st_mode & 077) == 0;
}
}

QString PixPastaPrivada()
{
    // Worked out once per process: an empty result stays empty, so every later call throws.
    static const QString pasta = [] {
        const QString fixa = QDir(Paths::pastaTemporaria()).filePath(QStringLiteral("balcao-pix-%1").arg(geteuid()));
        const QByteArray c = QFile::encodeName(fixa);
        // EEXIST lets a folder left by an earlier run be reused, but only when pastaNossa accepts
        // it.
        if ((mkdir(c.constData(), 0700) == 0 || errno == EEXIST) && pastaNossa(c)) return fixa + QLatin1Char('/');
        // Someone else holds that name: a fresh folder of our own for this run.
        QTemporaryDir nova(QDir(Paths::pastaTemporaria()).filePath(QStringLiteral("balcao-pix-XXXXXX")));
        // Kept after this object dies so the returned path stays usable for the whole run.
        nova.setAutoRemove(false);
        return nova.isValid() ? nova.path() + QLatin1Char('/') : QString();
    }();
    if (pasta.isEmpty()) throw std::runtime_error("Não foi possível criar a pasta temporária do PIX");
    return pasta;
}

QString LogoRecursoExtrair(const QString& nome)
{
    const QString arquivo = PixPastaPrivada() + nome;
    // A file already there is returned as it stands and not rewritten.
    if (QFile::exists(arquivo)) return arquivo;
    recursoIniciar();
    QFile recurso(QStringLiteral(":/NUVAR_LOGO"));
    if (!recurso.open(QIODevice::ReadOnly)) throw std::runtime_error("Recurso NUVAR_LOGO não encontrado");
    QSaveFile destino(arquivo);
    // QSaveFile only renames its temporary onto the name at commit, so a failed write leaves no
    // partial logo behind.
    if (!destino.open(QIODevice::WriteOnly) || destino.write(recurso.readAll()) < 0 || !destino.commit())
        throw std::runtime_error(("Não foi possível gravar " + arquivo).toStdString());
    return arquivo;
}
