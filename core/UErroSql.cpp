/*
 * Records a failed SQL statement. It first tries to insert it into erro_sql through the maker's
 * support query. When that query has no connection, its destination fails SuporteVerificado, or
 * any step throws, it appends one timestamped line to Nuvar_Log.ini instead. Both attempts swallow
 * every exception, so recording never throws to the caller.
 */
#include "UErroSql.h"

#include "Sessao.h"
#include "UFunctions.h"
#include "UServicosFabricante.h"
#include "UConexao.h"
#include "platform/db/SqlConnection.h"
#include "platform/db/SqlQuery.h"
#include "platform/paths/Paths.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>

#include <stdexcept>

namespace {

// Every kind of line break becomes a space, so one record stays one line of the file.
QString UmaLinha(QString texto)
{
    static const QRegularExpression quebras(QStringLiteral("\r\n|\r|\n"));
    return texto.replace(quebras, QStringLiteral(" "));
}

void ArquivoAcrescentar(const QString& linha)
{
    // Failed statements carry customer data: the file is its owner's only,
    // created so and put back so when it was made before.
    const QFileDevice::Permissions dono = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile f(Paths::arquivoPrograma(QStringLiteral("Nuvar_Log.ini")));
    // Opened read-write rather than append so the last byte can be read. A failed open drops the
    // line silently.
    if (!f.open(QIODevice::ReadWrite, dono)) return;
    const QFileDevice::Permissions outros = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Any group or other bit, from a file made earlier, puts the file back to owner-only.
    if (f.permissions() & outros) f.setPermissions(dono);
    QByteArray dados = linha.toUtf8() + '\n';
    // A last line without its line break keeps its own line.
    if (f.size() > 0 && f.seek(f.size() - 1)) {
        char c = 0;
        if (f.getChar(&c) && c != '\n') dados.prepend('\n');
    }
    f.seek(f.size());
    f.write(dados);
}

} // namespace

// Gives "[<locale short date> 14:03:07 App A tela T comando C] <sql>" on one line. Only the time
// format is fixed.
QString ErroSqlLinha(const QDateTime& quando, const QString& sql, const QString& app, const QString& tela,
                     const QString& comando)
{
    const QLocale local;
    const QString data = local.toString(quando.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                         + quando.time().toString(QStringLiteral("HH:mm:ss"));
    return UmaLinha(QStringLiteral("[%1] %2")
                        .arg(data + QStringLiteral(" App ") + app + QStringLiteral(" tela ") + tela
                                 + QStringLiteral(" comando ") + comando,
                             sql));
}

void ErroSqlRegistrar(const QString& sql, const QString& app, const QString& tela, const QString& comando)
{
    try {
        SqlQuery& q = ServicosImpressaoAtual().SuporteConsulta();
        // Without the maker's support settings, or over a link whose certificate
        // is not checked, the line goes straight to the local file.
        if (!q.conexao() || !SuporteVerificado(q.conexao()->destino())) throw std::runtime_error("sem suporte");
        q.conexao()->desconectar();
        q.clear();
        q.add(QStringLiteral("Insert into erro_sql(clicod,usucli,app,tela,comando,tex_sql)"));
        // app and tela are cut to 50 characters and comando to 500. The statement goes whole, each
        // value through SqlTexto.
        q.add(QStringLiteral("values(") + QString::number(Sessao.EmpresaCliCod) + QLatin1Char(',')
              + QString::number(Sessao.UsuarioCodigo) + QLatin1Char(',') + SqlTexto(app.left(50)) + QLatin1Char(',')
              + SqlTexto(tela.left(50)) + QLatin1Char(',') + SqlTexto(comando.left(500)) + QLatin1Char(',')
              + SqlTexto(sql) + QLatin1Char(')'));
        q.execSql();
        q.clear();
        return;
    } catch (...) {
    }
    // Reached after any failure of the insert, including the deliberate throw when support is
    // missing.
    try {
        ArquivoAcrescentar(ErroSqlLinha(QDateTime::currentDateTime(), sql, app, tela, comando));
    } catch (...) {
    }
}
