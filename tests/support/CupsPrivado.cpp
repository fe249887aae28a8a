/*
 * Runs a CUPS scheduler of the test's own and points the CUPS client at it. The constructor calls
 * iniciar, which lays out folders in a temporary directory, writes the two configuration files and
 * a shell backend, starts cupsd in the foreground on a free loopback port and polls that port
 * until it answers. Any failure leaves a reason in erro_, which makes ativo false, and then the
 * queue methods return false at once. Queues are added through lpadmin, and each one's jobs land
 * in saida/<queue>.bin, which aguardarSaida polls. The destructor stops cupsd and puts CUPS_SERVER
 * back as it was.
 */
#include "CupsPrivado.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <cups/cups.h>

namespace {

bool gravar(const QString& caminho, const QByteArray& conteudo, QFile::Permissions permissoes = {})
{
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    f.write(conteudo);
    f.close();
    // Empty permissions leave the file with the mode it was created with.
    return permissoes ? f.setPermissions(permissoes) : true;
}

int portaLivre()
{
    QTcpServer s;
    if (!s.listen(QHostAddress::LocalHost, 0)) return 0;
    // The port is read while the listener holds it and released when s is destroyed, so cupsd can
    // bind it later; 0 means listen failed.
    return s.serverPort();
}

// The queue's backend: "arquivo:/path" writes the job's bytes to that file, unchanged.
const QByteArray kBackend =
    "#!/bin/sh\n"
    "[ $# -eq 0 ] && { echo 'file arquivo \"Unknown\" \"Arquivo de teste\"'; exit 0; }\n"
    "saida=\"${DEVICE_URI#arquivo:}\"\n"
    "if [ -n \"$6\" ]; then cat \"$6\" > \"$saida.tmp\"; else cat > \"$saida.tmp\"; fi\n"
    "mv \"$saida.tmp\" \"$saida\"\n";

} // namespace

CupsPrivado::CupsPrivado()
{
    // Both are read before iniciar overwrites CUPS_SERVER, so the destructor can tell an unset
    // variable from an empty one.
    tinhaServidor_ = qEnvironmentVariableIsSet("CUPS_SERVER");
    servidorAnterior_ = qgetenv("CUPS_SERVER");
    // iniciar sets its own reason for most failures; the generic one covers returns that give
    // none, such as an invalid temporary directory.
    if (!iniciar() && erro_.isEmpty()) erro_ = QStringLiteral("cupsd não iniciou");
}

CupsPrivado::~CupsPrivado()
{
    if (cupsd_ && cupsd_->state() != QProcess::NotRunning) {
        cupsd_->terminate();
        // Waits 5 s after terminate, then kills and waits 2 s more.
        if (!cupsd_->waitForFinished(5000)) {
            cupsd_->kill();
            cupsd_->waitForFinished(2000);
        }
    }
    if (tinhaServidor_) qputenv("CUPS_SERVER", servidorAnterior_);
    else qunsetenv("CUPS_SERVER");
    // A null server makes the CUPS library fall back to its default lookup.
    cupsSetServer(nullptr);
}

QString CupsPrivado::servidor() const { return QStringLiteral("127.0.0.1:%1").arg(porta_); }
// For queue "caixa" this gives <temp>/saida/caixa.bin, the path the queue's device URI names.
QString CupsPrivado::arquivo(const QString& fila) const { return pasta_.filePath(QStringLiteral("saida/") + fila + ".bin"); }

QString CupsPrivado::log() const
{
    QFile f(pasta_.filePath(QStringLiteral("log/error_log")));
    // Only the last 4000 bytes are kept, enough for a failure message.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll().right(4000)) : QString();
}

bool CupsPrivado::iniciar()
{
    const QString cupsdBin = QFileInfo::exists(QStringLiteral("/usr/sbin/cupsd")) ? QStringLiteral("/usr/sbin/cupsd") : QString();
    if (cupsdBin.isEmpty() || !QFileInfo::exists(QStringLiteral("/usr/sbin/lpadmin"))) {
        erro_ = QStringLiteral("cupsd ou lpadmin não instalados (scripts/deps.sh)");
        return false;
    }
    if (!pasta_.isValid()) return false;
    const QString raiz = pasta_.path();
    // cupsd runs the backends through helpers of the system's folder; everything else is ours.
    QFile::setPermissions(raiz, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                                    | QFile::ReadOther | QFile::ExeOther);
    // These are the folders the two configuration files name.
    for (const char* d : {"conf", "spool", "spool/tmp", "log", "cache", "state", "bin/backend", "saida"})
        QDir().mkpath(raiz + '/' + d);
    // Missing helper folders are skipped.
    for (const char* d : {"daemon", "filter", "notifier", "monitor"}) {
        const QString origem = QStringLiteral("/usr/lib/cups/") + d;
        if (QFileInfo::exists(origem)) QFile::link(origem, raiz + "/bin/" + d);
    }
    // The backend is named "arquivo" so that cupsd runs it for the "arquivo:" device URIs that
    // adicionarFila sets; it must be executable.
    if (!gravar(raiz + "/bin/backend/arquivo", kBackend, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) return false;

    porta_ = portaLivre();
    if (porta_ == 0) return false;
    // Every location is allowed and the default policy restricts nothing, so lpadmin and job
    // submission need no authentication.
    const QByteArray conf = QStringLiteral(
        "Listen 127.0.0.1:%1\nLogLevel warn\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
        "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
        "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n").arg(porta_).toUtf8();
    // ServerBin points at the temporary bin, where the backend and the linked helpers are; DataDir
    // stays the system's.
    const QByteArray arquivos = QStringLiteral(
        "FileDevice Yes\nServerRoot %1/conf\nRequestRoot %1/spool\nTempDir %1/spool/tmp\nCacheDir %1/cache\n"
        "StateDir %1/state\nAccessLog %1/log/access_log\nErrorLog %1/log/error_log\nPageLog %1/log/page_log\n"
        "ServerBin %1/bin\nDataDir /usr/share/cups\n").arg(raiz).toUtf8();
    if (!gravar(raiz + "/conf/cupsd.conf", conf) || !gravar(raiz + "/conf/cups-files.conf", arquivos)) return false;

    cupsd_ = std::make_unique<QProcess>();
    cupsd_->setProcessChannelMode(QProcess::MergedChannels);
    // -f keeps cupsd in the foreground so that QProcess owns it and can stop it.
    cupsd_->start(cupsdBin, {"-f", "-c", raiz + "/conf/cupsd.conf", "-s", raiz + "/conf/cups-files.conf"});
    if (!cupsd_->waitForStarted(5000)) {
        erro_ = QStringLiteral("cupsd não iniciou: %1").arg(cupsd_->errorString());
        return false;
    }
    const QDeadlineTimer prazo(10000);
    bool pronto = false;
    // Polls for up to 10 s: each connection attempt waits 200 ms, then the loop sleeps 100 ms; it
    // gives up early if cupsd exits.
    while (!prazo.hasExpired() && cupsd_->state() == QProcess::Running) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, quint16(porta_));
        if (s.waitForConnected(200)) {
            pronto = true;
            break;
        }
        QThread::msleep(100);
    }
    if (!pronto) {
        erro_ = QStringLiteral("cupsd não respondeu: %1 %2").arg(QString::fromUtf8(cupsd_->readAll()), log());
        return false;
    }
    // The variable serves child processes; cupsSetServer serves the library already loaded in this
    // process.
    qputenv("CUPS_SERVER", servidor().toUtf8());
    cupsSetServer(servidor().toUtf8().constData());
    return true;
}

bool CupsPrivado::adicionarFila(const QString& nome, bool padrao, bool aceitando)
{
    if (!ativo()) return false;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QStringList args{"-h", servidor(), "-p", nome, "-v", QStringLiteral("arquivo:") + arquivo(nome)};
    // -E enables the queue and makes it accept jobs; without it every job is refused.
    if (aceitando) args << "-E";
    p.start(QStringLiteral("/usr/sbin/lpadmin"), args);
    if (!p.waitForFinished(10000) || p.exitCode() != 0) {
        erro_ = QStringLiteral("lpadmin: %1").arg(QString::fromUtf8(p.readAll()));
        return false;
    }
    if (padrao) {
        p.start(QStringLiteral("/usr/sbin/lpadmin"), {"-h", servidor(), "-d", nome});
        if (!p.waitForFinished(10000) || p.exitCode() != 0) return false;
    }
    return true;
}

bool CupsPrivado::umTrabalhoSo(const QString& fila)
{
    if (!ativo()) return false;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // job-k-limit=1 is a one-kilobyte quota, so the first job fills it and the next is refused.
    p.start(QStringLiteral("/usr/sbin/lpadmin"), {"-h", servidor(), "-p", fila, "-o", "job-k-limit=1"});
    if (!p.waitForFinished(10000) || p.exitCode() != 0) {
        erro_ = QStringLiteral("lpadmin: %1").arg(QString::fromUtf8(p.readAll()));
        return false;
    }
    return true;
}

QByteArray CupsPrivado::aguardarSaida(const QString& fila, int milissegundos)
{
    const QDeadlineTimer prazo(milissegundos);
    while (!prazo.hasExpired()) {
        cups_job_t* jobs = nullptr;
        // cupsGetJobs2 returns -1 on error, which is not 0, so polling goes on.
        const int ativos = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, fila.toUtf8().constData(), 0, CUPS_WHICHJOBS_ACTIVE);
        cupsFreeJobs(ativos, jobs);
        QFile f(arquivo(fila));
        // The backend writes to a .tmp file and renames it, so an existing, non-empty file with no
        // active job holds the whole job; after the deadline the result is empty.
        if (ativos == 0 && f.exists() && f.open(QIODevice::ReadOnly)) {
            const QByteArray dados = f.readAll();
            if (!dados.isEmpty()) return dados;
        }
        QThread::msleep(100);
    }
    return {};
}
