/*
 * Gives each named connection its own physical Qt SQL connection on every thread. The physical
 * name joins the logical name, a process-wide sequence number and the thread id. Each name a
 * thread opens is recorded in g_porThread, so that thread can later close all of its own at once.
 * banco() adds and opens the handle on first use and, under QODBC, checks that the loaded ODBC
 * driver is the registered kind. For SQL Server it also reads the login's session options once and
 * builds a restore batch, which sessaoRestaurar() runs and, when that fails, closes the connection
 * instead.
 */
#include "SqlConnection.h"
#include "DbError.h"
#include "OdbcDriver.h"

#include <QAtomicInteger>
#include <QMutex>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QRegularExpression>
#include <QThread>

namespace {
// Guards the two driver names and g_porThread, not the physical connections.
QMutex g_mutex;
QString g_driverQt = QStringLiteral("QODBC");
QString g_driverOdbc = QStringLiteral("FreeTDS");
// Feeds every SqlConnection's id, so two objects with the same logical name never share a physical
// name.
QAtomicInteger<quint64> g_seq;
// Thread id to the physical names opened there: fechar removes one name, fecharConexoesDaThread
// takes the whole set.
QHash<quintptr, QSet<QString>> g_porThread;

quintptr threadAtual() { return reinterpret_cast<quintptr>(QThread::currentThreadId()); }

// Driver property under which banco() keeps the restore text that sessaoRestaurar reads.
const char* const kRestauro = "balcaoRestauro";

// The session as the login left it, read once at connect: each batch that
// changes it is followed by this text, which sets everything back.
QString restauroMontar(const QSqlRecord& r, const QVariantList& v)
{
    // Reads a named column as an integer. A missing column, an index past the values or a
    // non-numeric value gives the default, so an empty record yields every default.
    auto valor = [&](const char* nome, qint64 padrao) {
        const int i = r.indexOf(QLatin1String(nome));
        bool ok = false;
        const qint64 n = i >= 0 && i < v.size() ? v[i].toLongLong(&ok) : 0;
        return ok ? n : padrao;
    };
    // With the default 0x1538, ANSI_WARNINGS, ANSI_PADDING, ANSI_NULLS, QUOTED_IDENTIFIER,
    // CONCAT_NULL_YIELDS_NULL and ANSI_NULL_DFLT_ON come out ON and every other option OFF.
    const qint64 opcoes = valor("OPCOES", 0x0038 | 0x0100 | 0x1000 | 0x0400);   // the ODBC login's usual set
    // One SET per bit: with 0x4000 set in opcoes this gives "SET XACT_ABORT ON;", and with it
    // clear "SET XACT_ABORT OFF;".
    auto liga = [&](qint64 bit, const char* opcao) {
        return QStringLiteral("SET %1 %2;").arg(QLatin1String(opcao), QLatin1String(opcoes & bit ? "ON" : "OFF"));
    };
    // The rollback of any open transaction comes first, before any option is put back.
    QStringList l{Db::RestauroInicio};
    l << liga(0x4000, "XACT_ABORT") << liga(0x0002, "IMPLICIT_TRANSACTIONS") << liga(0x0004, "CURSOR_CLOSE_ON_COMMIT")
      << liga(0x0008, "ANSI_WARNINGS") << liga(0x0010, "ANSI_PADDING") << liga(0x0020, "ANSI_NULLS")
      << liga(0x0040, "ARITHABORT") << liga(0x0080, "ARITHIGNORE") << liga(0x0100, "QUOTED_IDENTIFIER")
      << liga(0x0200, "NOCOUNT") << liga(0x1000, "CONCAT_NULL_YIELDS_NULL") << liga(0x2000, "NUMERIC_ROUNDABORT");
    // The two null defaults exclude each other: at most one is on.
    if (opcoes & 0x0400) l << QStringLiteral("SET ANSI_NULL_DFLT_ON ON;");
    else if (opcoes & 0x0800) l << QStringLiteral("SET ANSI_NULL_DFLT_OFF ON;");
    else l << QStringLiteral("SET ANSI_NULL_DFLT_ON OFF;") << QStringLiteral("SET ANSI_NULL_DFLT_OFF OFF;");
    // SET LANGUAGE also sets DATEFIRST and DATEFORMAT, so it goes before them.
    const int idioma = r.indexOf(QLatin1String("IDIOMA"));
    // The language is set only when the login reported a non-blank one; single quotes are doubled
    // so the name stays one N'' literal.
    if (idioma >= 0 && idioma < v.size() && !v[idioma].toString().trimmed().isEmpty())
        l << QStringLiteral("SET LANGUAGE N'%1';").arg(v[idioma].toString().trimmed().replace(QLatin1Char('\''), QLatin1String("''")));
    // Isolation level, ROWCOUNT, DEADLOCK_PRIORITY and DATEFORMAT take fixed values; the rest use
    // the login's, or -1, 7 and 2147483647 when unread.
    l << QStringLiteral("SET TRANSACTION ISOLATION LEVEL READ COMMITTED;")
      << QStringLiteral("SET LOCK_TIMEOUT ") + QString::number(valor("ESPERA", -1)) + QLatin1Char(';')
      << QStringLiteral("SET DATEFIRST ") + QString::number(valor("PRIMEIRODIA", 7)) + QLatin1Char(';')
      << QStringLiteral("SET TEXTSIZE ") + QString::number(valor("TAMANHOTEXTO", 2147483647)) + QLatin1Char(';')
      << QStringLiteral("SET ROWCOUNT 0;") << QStringLiteral("SET DEADLOCK_PRIORITY NORMAL;")
      << QStringLiteral("SET DATEFORMAT ymd;");
    // One statement per line, sent as a single batch by sessaoRestaurar.
    return l.join(QLatin1Char('\n'));
}
}

namespace Db {
// Each setter and getter takes g_mutex, so a name read on one thread is never torn by a set on
// another.
void definirDriverQt(const QString& nome) { QMutexLocker l(&g_mutex); g_driverQt = nome; }
QString driverQt() { QMutexLocker l(&g_mutex); return g_driverQt; }
void definirDriverOdbc(const QString& nome) { QMutexLocker l(&g_mutex); g_driverOdbc = nome; }
QString driverOdbc() { QMutexLocker l(&g_mutex); return g_driverOdbc; }

bool alteraSessao(const QString& sql)
{
    // Scans the raw text, literals and comments included, so a match there also counts as a
    // session change.
    static const QRegularExpression re(
        QStringLiteral(R"(\bBEGIN\s+(?:DISTRIBUTED\s+)?TRAN(?:SACTION)?\b|\bSAVE\s+TRAN|\bSET\s+(?:XACT_ABORT|IMPLICIT_TRANSACTIONS|)"
                       R"(CURSOR_CLOSE_ON_COMMIT|ANSI_\w+|ARITHABORT|ARITHIGNORE|QUOTED_IDENTIFIER|CONCAT_NULL_YIELDS_NULL|)"
                       R"(NUMERIC_ROUNDABORT|TRANSACTION\s+ISOLATION|LOCK_TIMEOUT|DATEFIRST|DATEFORMAT|TEXTSIZE|ROWCOUNT|)"
                       R"(DEADLOCK_PRIORITY|LANGUAGE|CONTEXT_INFO|IDENTITY_INSERT|FMTONLY|NOEXEC|PARSEONLY)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(sql).hasMatch();
}

void fecharConexoesDaThread()
{
    QSet<QString> nomes;
    {
        QMutexLocker l(&g_mutex);
        // take removes the thread's entry under the lock, so the closing below runs without
        // g_mutex held.
        nomes = g_porThread.take(threadAtual());
    }
    for (const QString& n : nomes) {
        { QSqlDatabase db = QSqlDatabase::database(n, false); db.close(); }
        QSqlDatabase::removeDatabase(n);
    }
}
}

// ++g_seq is atomic, so objects built on different threads still get distinct ids.
SqlConnection::SqlConnection(const QString& nome, const ConnectionSpec& destino)
    : nome_(nome), id_(QString::number(++g_seq)), destino_(destino)
{
}

// Connections this object opened on other threads stay open until those threads call
// fecharConexoesDaThread.
SqlConnection::~SqlConnection()
{
    // Only this thread's handle can be removed safely here.
    fechar();
}

QString SqlConnection::nomeFisico() const
{
    // The hex thread id at the end makes the same object open a separate connection on each
    // thread.
    return nome_ + QLatin1Char('#') + id_ + QLatin1Char('@') + QString::number(threadAtual(), 16);
}

void SqlConnection::definirDestino(const ConnectionSpec& destino)
{
    // An equal target keeps the open connection; only a different one closes the calling thread's.
    if (destino == destino_) return;
    fechar();
    destino_ = destino;
}

void SqlConnection::fechar()
{
    const QString n = nomeFisico();
    // Nothing to do when this thread never opened this connection.
    if (!QSqlDatabase::contains(n)) return;
    { QSqlDatabase db = QSqlDatabase::database(n, false); db.close(); }
    QSqlDatabase::removeDatabase(n);
    QMutexLocker l(&g_mutex);
    // The name leaves the thread's set, so fecharConexoesDaThread will not try to close it again.
    g_porThread[threadAtual()].remove(n);
}

void SqlConnection::falhou()
{
    QSqlDatabase db = QSqlDatabase::database(nomeFisico(), false);
    // Closes but keeps the handle registered, so the next banco() reopens it with a fresh login.
    if (db.isValid()) db.close();
}

QSqlDatabase SqlConnection::banco()
{
    const QString n = nomeFisico();
    QSqlDatabase db = QSqlDatabase::database(n, false);
    if (!db.isValid()) {
        // First use on this thread: the handle is registered under its physical name and recorded
        // for fecharConexoesDaThread.
        db = QSqlDatabase::addDatabase(Db::driverQt(), n);
        if (!db.isValid() || !db.driver())
            throw DbError(QStringLiteral("Driver de banco de dados \"%1\" não disponível.").arg(Db::driverQt()));
        db.driver()->setProperty("balcaoConexao", nome_);
        QMutexLocker l(&g_mutex);
        g_porThread[threadAtual()].insert(n);
    }
    // An open handle is returned as it is; the checks and the session reading below run only on
    // each open or reopen.
    if (db.isOpen()) return db;
    // Only the ODBC path reads the settings file; a test's own driver answers without it.
    if (!destino_.erroConfiguracao.isEmpty() && Db::driverQt() == QLatin1String("QODBC"))
        throw DbError(destino_.erroConfiguracao);
    if (destino_.sqlServer && Db::driverQt() == QLatin1String("QODBC")) {
        // The keywords are chosen for the kind the driver's library is: one that
        // names itself as another kind never gets the login.
        const QString recusa = Db::driverRecusa(destino_.odbcDriver.isEmpty() ? Db::driverOdbc() : destino_.odbcDriver);
        // A non-empty refusal is thrown before any connection string is sent.
        if (!recusa.isEmpty()) throw DbError(recusa);
    }
    db.setDatabaseName(destino_.odbcString(Db::driverOdbc()));
    if (!db.open()) {
        const QSqlError e = db.lastError();
        QString texto = e.text().trimmed();
        // A driver may fail with no text: a generic message keeps the error readable, and the
        // native code is still passed on.
        if (texto.isEmpty()) texto = QStringLiteral("Não foi possível conectar ao banco de dados.");
        throw DbError(texto, {}, e.nativeErrorCode());
    }
    if (destino_.sqlServer && Db::driverQt() == QLatin1String("QODBC")) {
        // And the driver that answered must say the same of itself, or the link
        // is not what it seems.
        const Db::DriverTipo esperado =
            Db::driverTipo(destino_.odbcDriver.isEmpty() ? Db::driverOdbc() : destino_.odbcDriver);
        const QString carregado = Db::driverCarregado(db);
        // Refuses only when both sides are known: an unknown expected kind, or a loaded driver
        // with no reported name, lets the connection stand.
        if (esperado != Db::DriverTipo::Desconhecido && !carregado.isEmpty()
            && Db::driverTipoDaBiblioteca(carregado) != esperado) {
            // Closed before throwing, so a session on the wrong driver is never reused.
            db.close();
            throw DbError(QStringLiteral("O driver ODBC carregado (%1) não é o %2 registrado para \"%3\"; "
                                         "a conexão foi recusada.")
                              .arg(carregado, Db::driverTipoTexto(esperado),
                                   destino_.odbcDriver.isEmpty() ? Db::driverOdbc() : destino_.odbcDriver));
        }
    }
    if (destino_.sqlServer) {
        // 'yyyy-mm-dd' texts must mean the same date whatever the login's language;
        // the session's options are noted so that they can be put back.
        const QString texto = QStringLiteral(
            "SET DATEFORMAT ymd;\nSELECT @@OPTIONS AS OPCOES, @@LOCK_TIMEOUT AS ESPERA, @@DATEFIRST AS PRIMEIRODIA, "
            "@@TEXTSIZE AS TAMANHOTEXTO, @@LANGUAGE AS IDIOMA");
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(texto)) {
            const QString t = q.lastError().text();
            db.close();
            throw DbError(t, texto);
        }
        // SET DATEFORMAT yields no rows: results are skipped until the SELECT's.
        while (!q.isSelect() && q.nextResult()) {}
        QVariantList valores;
        QSqlRecord rec;
        // When no row comes back, rec and valores stay empty and restauroMontar falls back to its
        // defaults.
        if (q.isSelect() && q.next()) {
            rec = q.record();
            for (int i = 0; i < rec.count(); ++i) valores << q.value(i);
        }
        q.finish();
        // Stored on the driver object, so the text lives as long as this physical connection and
        // is rebuilt on each reopen.
        db.driver()->setProperty(kRestauro, restauroMontar(rec, valores));
    }
    return db;
}

void SqlConnection::sessaoRestaurar()
{
    QSqlDatabase db = QSqlDatabase::database(nomeFisico(), false);
    // A closed or unknown connection has no session left to put back.
    if (!db.isValid() || !db.isOpen()) return;
    const QString texto = db.driver()->property(kRestauro).toString();
    bool ok = false;
    // An empty text (no SQL Server session was read) leaves ok false, so the connection is closed.
    if (!texto.isEmpty()) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        ok = q.exec(texto);
        // A later statement's error arrives only with its own result.
        while (ok && q.nextResult()) {}
        // An error from any statement of the restore counts as failure.
        if (q.lastError().isValid()) ok = false;
        q.finish();
    }
    // Other engines (the local checks) have no way to ask: a fresh login is clean.
    if (!ok) db.close();
}
