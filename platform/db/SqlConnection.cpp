#include "SqlConnection.h"
#include "DbError.h"

#include <QAtomicInteger>
#include <QMutex>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

namespace {
QMutex g_mutex;
QString g_driverQt = QStringLiteral("QODBC");
QString g_driverOdbc = QStringLiteral("FreeTDS");
QAtomicInteger<quint64> g_seq;
QHash<quintptr, QSet<QString>> g_porThread;

quintptr threadAtual() { return reinterpret_cast<quintptr>(QThread::currentThreadId()); }
}

namespace Db {
void definirDriverQt(const QString& nome) { QMutexLocker l(&g_mutex); g_driverQt = nome; }
QString driverQt() { QMutexLocker l(&g_mutex); return g_driverQt; }
void definirDriverOdbc(const QString& nome) { QMutexLocker l(&g_mutex); g_driverOdbc = nome; }
QString driverOdbc() { QMutexLocker l(&g_mutex); return g_driverOdbc; }

void fecharConexoesDaThread()
{
    QSet<QString> nomes;
    {
        QMutexLocker l(&g_mutex);
        nomes = g_porThread.take(threadAtual());
    }
    for (const QString& n : nomes) {
        { QSqlDatabase db = QSqlDatabase::database(n, false); db.close(); }
        QSqlDatabase::removeDatabase(n);
    }
}
}

SqlConnection::SqlConnection(const QString& nome, const ConnectionSpec& destino)
    : nome_(nome), id_(QString::number(++g_seq)), destino_(destino)
{
}

SqlConnection::~SqlConnection()
{
    // Only this thread's handle can be removed safely here.
    fechar();
}

QString SqlConnection::nomeFisico() const
{
    return nome_ + QLatin1Char('#') + id_ + QLatin1Char('@') + QString::number(threadAtual(), 16);
}

void SqlConnection::definirDestino(const ConnectionSpec& destino)
{
    if (destino == destino_) return;
    fechar();
    destino_ = destino;
}

void SqlConnection::fechar()
{
    const QString n = nomeFisico();
    if (!QSqlDatabase::contains(n)) return;
    { QSqlDatabase db = QSqlDatabase::database(n, false); db.close(); }
    QSqlDatabase::removeDatabase(n);
    QMutexLocker l(&g_mutex);
    g_porThread[threadAtual()].remove(n);
}

void SqlConnection::falhou()
{
    QSqlDatabase db = QSqlDatabase::database(nomeFisico(), false);
    if (db.isValid()) db.close();
}

QSqlDatabase SqlConnection::banco()
{
    const QString n = nomeFisico();
    QSqlDatabase db = QSqlDatabase::database(n, false);
    if (!db.isValid()) {
        db = QSqlDatabase::addDatabase(Db::driverQt(), n);
        if (!db.isValid() || !db.driver())
            throw DbError(QStringLiteral("Driver de banco de dados \"%1\" não disponível.").arg(Db::driverQt()));
        db.driver()->setProperty("balcaoConexao", nome_);
        QMutexLocker l(&g_mutex);
        g_porThread[threadAtual()].insert(n);
    }
    if (db.isOpen()) return db;
    db.setDatabaseName(destino_.odbcString(Db::driverOdbc()));
    if (!db.open()) {
        const QSqlError e = db.lastError();
        QString texto = e.text().trimmed();
        if (texto.isEmpty()) texto = QStringLiteral("Não foi possível conectar ao banco de dados.");
        throw DbError(texto, {}, e.nativeErrorCode());
    }
    if (destino_.sqlServer) {
        // 'yyyy-mm-dd' texts must mean the same date whatever the login's language.
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SET DATEFORMAT ymd"))) {
            const QString t = q.lastError().text();
            db.close();
            throw DbError(t, QStringLiteral("SET DATEFORMAT ymd"));
        }
    }
    return db;
}
