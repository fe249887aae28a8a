/*
 * Checks once per run for a newer program version on the support database. ThreadAtualexeIniciar
 * starts the worker on the user-interface thread. The worker waits until
 * AtualizacaoEmpresaCarregada or AtualizacaoFinalizar wakes it. It then registers the workstation
 * and reads any offer. A found offer is stored in the shared state under its lock and announced
 * through a queued signal, so Entrega::aplicar runs on the user-interface thread and either shows
 * the strip or schedules the updater. With no offer, the last-use date is written instead.
 */
#include "UAtualizacao.h"
#include "UConexao.h"

#include "Sessao.h"
#include "UFunctions.h"
#include "platform/db/SqlConnection.h"
#include "platform/db/SqlQuery.h"
#include "platform/ini/IniFile.h"
#include "platform/paths/Paths.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QMutex>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QWaitCondition>
#include <atomic>

namespace {

// Everything the worker and the user-interface thread share, under one lock.
struct Compartilhado {
    // Guards every field below; the worker also waits on empresaPronta with it held.
    QMutex mutex;
    QWaitCondition empresaPronta;
    // Set only by AtualizacaoEmpresaCarregada and cleared only by AtualizacaoReiniciar. A company
    // loaded before the worker starts therefore still lets it through.
    bool empresaCarregada = false;
    int empresaCliCod = 0;
    bool finalizar = false;
    AtualizacaoOferta oferta;
    QString maquina;
    // Makes ThreadAtualexeIniciar start the worker at most once until AtualizacaoReiniciar.
    bool iniciada = false;
    // QPointer turns null once deleteLater destroys the finished thread, so AtualizacaoAguardar
    // then sees nothing to wait for.
    QPointer<ThreadAtualexe> thread;
};
Compartilhado& comp()
{
    static Compartilhado c;
    return c;
}

// Read by the polling functions; set in aplicar, and cleared by AtualizacaoTimerAtexe and
// AtualizacaoReiniciar.
std::atomic<bool> g_faixa{false};
std::atomic<bool> g_executar{false};
// When empty, AtualizadorExecutar falls back to QCoreApplication::quit.
std::function<void()> g_encerrar;

// Hand-over object: the worker emits, the user-interface thread applies.
class Entrega : public QObject {
    Q_OBJECT
public:
    explicit Entrega(TAtualizacaoSinais* sinais) : sinais_(sinais)
    {
        // Entrega lives on the thread that created it, so the queued slot runs in that thread's
        // event loop, not on the emitting worker.
        connect(this, &Entrega::ofertaEncontrada, this, &Entrega::aplicar, Qt::QueuedConnection);
    }
signals:
    void ofertaEncontrada();
private:
    void aplicar()
    {
        // The offer comes from the copy the worker left under the lock, not from the signal, which
        // carries nothing.
        const AtualizacaoOferta o = AtualizacaoOfertaLer();
        Sessao.AppVersao = o.AppVersao;
        if (o.AtualizacaoMensagem == QLatin1String("S")) {
            g_faixa = true;
            emit sinais_->faixaMostrar();
        } else {
            g_executar = true;
            emit sinais_->atualizadorAgendar();
        }
    }
    TAtualizacaoSinais* sinais_;
};

Entrega* entrega()
{
    // Runs once. Parenting to the signals object makes that object the owner, and both belong to
    // the first calling thread.
    static Entrega* e = [] {
        auto* x = new Entrega(AtualizacaoSinais());
        x->setParent(AtualizacaoSinais());
        return x;
    }();
    return e;
}

// Plain numbers only reach the composed statements.
bool ehNumero(const QString& s)
{
    // Up to 18 digits with an optional point and 1 to 9 decimals. "5" and "5.1" pass; "", "5." and
    // "-1" fail. The values it checks are spliced unquoted into SQL.
    static const QRegularExpression re(QStringLiteral("^[0-9]{1,18}(\\.[0-9]{1,9})?$"));
    return re.match(s).hasMatch();
}

} // namespace

#include "UAtualizacao.moc"

TAtualizacaoSinais* AtualizacaoSinais()
{
    static TAtualizacaoSinais* s = new TAtualizacaoSinais;
    return s;
}

QString MaquinaIdDeArquivos(const QStringList& caminhos)
{
    static const QRegularExpression re(QStringLiteral("^[0-9a-fA-F]{32}$"));
    for (const QString& c : caminhos) {
        QFile f(c);
        // An unreadable file or one not holding exactly 32 hex digits moves on to the next path.
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QString id = QString::fromLatin1(f.readAll()).trimmed();
        if (!re.match(id).hasMatch()) continue;
        // Fold the 128 bits into 32 so that every part of the id counts.
        quint32 v = 0;
        // Example: words 00000001, 00000002, 00000003 and 00000004 give 1^2=3, 3^3=0, 0^4=4, so
        // "00000004".
        for (int i = 0; i < 32; i += 8) v ^= id.mid(i, 8).toUInt(nullptr, 16);
        return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper();
    }
    return QStringLiteral("00000000");
}

QString VolumeSerialObter(const QString& letra)
{
    // The system drive stands for the machine; there is no other volume id to give.
    if (letra.compare(QLatin1String("C"), Qt::CaseInsensitive) != 0) return QStringLiteral("00000000");
    return MaquinaIdDeArquivos({QStringLiteral("/etc/machine-id"), QStringLiteral("/var/lib/dbus/machine-id")});
}

QString MaquinaIdObter() { return VolumeSerialObter(QStringLiteral("C")); }

QString ComputadorNomeObter()
{
    // Only the first label of the host name counts, e.g. "caixa1.loja.local" gives "caixa1", cut
    // to 15 characters.
    const QString nome = QHostInfo::localHostName().section(QLatin1Char('.'), 0, 0).trimmed();
    if (nome.isEmpty()) return QStringLiteral("UNKNOWN");
    return nome.left(15);
}

QString MaquinaIdAtual()
{
    QMutexLocker l(&comp().mutex);
    return comp().maquina;
}

QStringList AtualizacaoRegistroSql(const QString& maquina, const QString& appId, int empresaCliCod, int usuario,
                                   const QString& computador, const QString& versao)
{
    // Quotes in the machine id are doubled. appId and versao go in unquoted, so they must be plain
    // numbers, which Execute checks.
    const QString m = AspasDuplicar(maquina);
    const QString cli = QString::number(empresaCliCod);
    return {
        QStringLiteral("if not exists(select id_maquina from app_modelo_maquinas_cliente where id_maquina='") + m
            + QStringLiteral("' and id_app=") + appId + QStringLiteral(")"),
        QStringLiteral("begin"),
        QStringLiteral(" INSERT INTO app_modelo_maquinas_cliente(id_maquina,id_app,id_cliente,id_user,nome,ver_cod,ver_dat)"),
        QStringLiteral(" VALUES('") + m + QStringLiteral("',") + appId + QLatin1Char(',') + cli + QLatin1Char(',')
            + QString::number(usuario) + QStringLiteral(",") + SqlTexto(computador) + QLatin1Char(',') + versao
            + QStringLiteral(",getdate())"),
        QStringLiteral("end"),
        QStringLiteral("select link,versao,mensg,fechar from app_modelo_atualizacao where ISNULL(id_maquina,'") + m
            + QStringLiteral("')='") + m + QStringLiteral("' AND id_app=") + appId
            + QStringLiteral(" and ativosn='S' and (id_cliente=0 or id_cliente=") + cli + QStringLiteral(") and versao>")
            + versao,
    };
}

void AtualizacaoUltimoUsoGravar(SqlQuery& q, const QString& maquina, const QString& appId, int usuario)
{
    // On the support database: no token goes there, and the date written
    // again is the same (declared with the allowed writes).
    q.clear();
    q.setText(QStringLiteral("update app_modelo_maquinas_cliente set dat_ultimo_log=getdate(),id_user=") + QString::number(usuario)
              + QStringLiteral(" where id_maquina='") + AspasDuplicar(maquina) + QStringLiteral("' AND id_app=") + appId);
    q.execSql();
}

ThreadAtualexe::ThreadAtualexe(AtualizacaoEntrada entrada, QObject* parent)
    : QThread(parent), entrada_(std::move(entrada))
{
}

void ThreadAtualexe::Execute()
{
    Compartilhado& c = comp();
    // The id is computed before the wait, so MaquinaIdAtual has it even while the company is still
    // loading.
    const QString maquina = MaquinaIdObter();
    int cliCod = 0;
    {
        QMutexLocker l(&c.mutex);
        c.maquina = maquina;
        c.oferta.MaquinaId = maquina;
        // The client number is only known once the company is loaded.
        while (!c.empresaCarregada && !c.finalizar) c.empresaPronta.wait(&c.mutex);
        // Ending here opens no connection, so there is nothing to close.
        if (c.finalizar) return;
        cliCod = c.empresaCliCod;
    }
    const QString appId = entrada_.AppId.trimmed();
    const QString versao = entrada_.AppVersao.trimmed();
    // Anything but plain numbers ends the check, because both are spliced unquoted into the batch.
    if (!ehNumero(appId) || !ehNumero(versao)) return;
    try {
        // The worker's own connection. Whether the statements succeed or throw, control reaches
        // fecharConexoesDaThread below.
        SqlConnection suporte(QStringLiteral("ADOCAtualexe"), entrada_.suporte);
        SqlQuery q(&suporte);
        q.sql() = AtualizacaoRegistroSql(maquina, appId, cliCod, entrada_.UsuarioCodigo, ComputadorNomeObter(), versao);
        q.open();
        if (!q.isEmpty()) {
            // The select has no ORDER BY, so which qualifying row comes first is up to the server.
            q.first();
            AtualizacaoOferta o;
            o.MaquinaId = maquina;
            o.AppVersaoAnterior = versao;
            o.AppVersao = q.field(QStringLiteral("versao")).asTrimmed();
            o.AtualizacaoLink = q.field(QStringLiteral("link")).asString();
            o.AtualizacaoMensagem = q.field(QStringLiteral("mensg")).asTrimmed();
            o.AtualizacaoFechar = q.field(QStringLiteral("fechar")).asTrimmed();
            // The updater's address and the order to close are obeyed only when
            // read over a checked link; otherwise the offer is a notice.
            // So is the offered version: it replaces the running one only when
            // it is a number read over a checked link.
            if (!entrada_.suporte.certificadoVerificado(Db::driverOdbc()) || !ehNumero(o.AppVersao)) {
                o.AtualizacaoMensagem = QStringLiteral("S");
                o.AtualizacaoLink.clear();
                o.AtualizacaoFechar = QStringLiteral("N");
                // Falling back to the running version leaves Sessao.AppVersao unchanged when
                // aplicar assigns it.
                o.AppVersao = versao;
            }
            {
                QMutexLocker l(&c.mutex);
                // Stored before the emit so that aplicar, which reads the shared copy, sees this
                // offer.
                c.oferta = o;
            }
            emit entrega()->ofertaEncontrada();
        } else {
            {
                QMutexLocker l(&c.mutex);
                // With no offer, AppVersao stays empty and only the previous version is recorded.
                c.oferta.AppVersaoAnterior = versao;
            }
            AtualizacaoUltimoUsoGravar(q, maquina, appId, entrada_.UsuarioCodigo);
        }
    } catch (...) {
        // Without the support database the program simply works on.
    }
    Db::fecharConexoesDaThread();
}

bool ThreadAtualexeIniciar()
{
    Compartilhado& c = comp();
    // Creating the hand-over here ties it to this thread before any worker can emit through it.
    entrega();   // the hand-over objects belong to this (the user-interface) thread
    AtualizacaoEntrada e{Sessao.ConexaoSuporte, Sessao.AppId, Sessao.AppVersao, Sessao.UsuarioCodigo};
    // Without the maker's support settings there is nothing to ask (logged at start).
    if (!SuporteConfigurado(e.suporte)) return false;
    // Test and set under one lock, so two concurrent calls cannot both start a worker.
    QMutexLocker l(&c.mutex);
    if (c.iniciada) return false;
    c.iniciada = true;
    c.finalizar = false;
    auto* t = new ThreadAtualexe(std::move(e));
    // The finished thread deletes itself, which also nulls c.thread.
    QObject::connect(t, &QThread::finished, t, &QObject::deleteLater);
    c.thread = t;
    t->start(QThread::LowPriority);
    return true;
}

void AtualizacaoEmpresaCarregada(int empresaCliCod)
{
    Compartilhado& c = comp();
    QMutexLocker l(&c.mutex);
    c.empresaCliCod = empresaCliCod;
    c.empresaCarregada = true;
    // A worker already blocked in Execute wakes; a later one finds the flag set and does not wait.
    c.empresaPronta.wakeAll();
}

void AtualizacaoFinalizar()
{
    Compartilhado& c = comp();
    QMutexLocker l(&c.mutex);
    c.finalizar = true;
    // Lets a worker still waiting for the company return without touching the database.
    c.empresaPronta.wakeAll();
}

AtualizacaoOferta AtualizacaoOfertaLer()
{
    QMutexLocker l(&comp().mutex);
    return comp().oferta;
}

bool AtualizacaoFaixaVisivel() { return g_faixa; }
bool AtualizacaoExecutarPendente() { return g_executar; }

void AtualizacaoTimerAtexe()
{
    // Cleared before launching, so AtualizacaoExecutarPendente no longer reports the run.
    g_executar = false;
    AtualizadorExecutar();
}

QString AtualizadorExecutavel(const QString& appId)
{
    // Only application "4" has a name; any other id passes an empty argument.
    if (appId.trimmed() == QLatin1String("4")) return QStringLiteral("PBalcao.exe");
    return {};
}

QString AtualizadorPrograma()
{
    const IniFile ini(Paths::iniPrograma());
    QString nome = ini.readString(QStringLiteral("Atualizacao"), QStringLiteral("Programa")).trimmed();
    if (nome.isEmpty()) nome = QStringLiteral("PNuvarAtualiza.exe");
    // A relative or bare name resolves against the program folder.
    if (QFileInfo(nome).isAbsolute()) return nome;
    return Paths::arquivoPrograma(nome);
}

QStringList AtualizadorParametros(const AtualizacaoOferta& o, const QString& appId, int usuario)
{
    // Order: machine, application, offered version, previous version, link, executable, user,
    // close flag.
    return {o.MaquinaId, appId, o.AppVersao, o.AppVersaoAnterior, o.AtualizacaoLink,
            AtualizadorExecutavel(appId), QString::number(usuario), o.AtualizacaoFechar};
}

bool AtualizadorExecutar()
{
    const AtualizacaoOferta o = AtualizacaoOfertaLer();
    try {
        // An argument list, never a shell: the link from the server stays one argument.
        QProcess::startDetached(AtualizadorPrograma(), AtualizadorParametros(o, Sessao.AppId, Sessao.UsuarioCodigo),
                                Paths::pastaPrograma());
    } catch (...) {
    }
    // An offer not read over a checked link has Fechar forced to "N", so the program never closes
    // for it.
    if (o.AtualizacaoFechar == QLatin1String("S")) {
        if (g_encerrar) g_encerrar();
        else QCoreApplication::quit();
    }
    return true;
}

void AtualizacaoDefinirEncerramento(std::function<void()> encerrar) { g_encerrar = std::move(encerrar); }

bool AtualizacaoAguardar(int ms)
{
    QPointer<ThreadAtualexe> t;
    {
        QMutexLocker l(&comp().mutex);
        t = comp().thread;
    }
    // No thread, never started or already deleted, counts as finished; otherwise wait up to ms.
    return !t || t->wait(ms);
}

void AtualizacaoReiniciar()
{
    // Finalizar comes first so that a worker still waiting for the company returns before the
    // five-second wait runs out.
    AtualizacaoFinalizar();
    AtualizacaoAguardar(5000);
    Compartilhado& c = comp();
    {
        QMutexLocker l(&c.mutex);
        c.empresaCarregada = false;
        c.empresaCliCod = 0;
        c.finalizar = false;
        c.oferta = {};
        c.maquina.clear();
        // With iniciada and the thread cleared, the next ThreadAtualexeIniciar starts afresh.
        c.iniciada = false;
        c.thread = nullptr;
    }
    g_faixa = false;
    g_executar = false;
    g_encerrar = nullptr;
}
