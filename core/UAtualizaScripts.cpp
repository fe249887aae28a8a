/*
 * Refreshes the shop's database from the maker's support database on one background thread per
 * process, which ThreadAtualizaSQLIniciar starts. AtualizaSqlExecutar opens two connections to the
 * shop and one to support. It makes sure ATUALIZARSQL exists, copies the released scripts for the
 * version, settles outcomes left unknown by an earlier start, and runs the pending scripts copied
 * in this run over a verified connection. Only when that connection is verified does it also copy
 * print menus, NCM rates, modules and access rights. Each write goes through Db::Gravar under a
 * journal record, each group fails on its own, and AtualizaSqlAguardar and AtualizaSqlReiniciar
 * wait for the thread and reset the state.
 */
#include "UAtualizaScripts.h"
#include "UConexao.h"

#include "Sessao.h"
#include "UFunctions.h"
#include "platform/db/DbError.h"
#include "platform/db/SqlConnection.h"
#include "platform/db/SqlQuery.h"
#include "platform/db/Conferencia.h"
#include "platform/db/Pendencia.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>

#if __has_include("core/UErroSql.h")
#include "core/UErroSql.h"
// Defined only when the error-log header exists; without it, registrarNaoExecutados builds its
// line and drops it.
#define BALCAO_TEM_ERRO_SQL 1
#endif

// The version appended to the support query. It must pass NumeroSql, or the script group is
// skipped. AtualizaSqlReiniciar puts it back to "2".
QString AtualizaSqlVersao = QStringLiteral("2");

namespace {

// Guards g_iniciada and g_thread, which the starting, waiting and resetting functions share.
QMutex g_mutex;
// Set by the first start that gets this far, and cleared only by AtualizaSqlReiniciar. A finished
// thread does not clear it, so a second start never runs.
bool g_iniciada = false;
// Becomes null by itself once the finished thread is deleted through deleteLater.
QPointer<ThreadAtualizaSQL> g_thread;

// Reads a field as text for placing between single quotes in the built statements, after passing
// it through AspasDuplicar.
QString texto(const SqlQuery& q, const char* campo) { return AspasDuplicar(q.field(QLatin1String(campo)).asString()); }
// Reads a field as a number through NumeroSql. A value that fails the check throws DbError, which
// ends the group it runs in.
QString numero(const SqlQuery& q, const char* campo) { return NumeroSql(q.field(QLatin1String(campo)).value()); }

// The error log belongs to the user-interface thread: the line is handed to it.
void registrarNaoExecutados(const QList<qint64>& codigos)
{
    // For example, codes 7 and 9 give the line "ATUALIZARSQL CODIGO 7,9".
    QStringList lista;
    for (qint64 c : codigos) lista << QString::number(c);
    const QString sql = QStringLiteral("ATUALIZARSQL CODIGO ") + lista.join(QLatin1Char(','));
#ifdef BALCAO_TEM_ERRO_SQL
    // The call is queued on the application object, so it runs in that object's thread. Without an
    // application instance, nothing is logged.
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [sql] {
            ErroSqlRegistrar(sql, QStringLiteral("ERP"), QStringLiteral("Atualização de scripts"),
                             QStringLiteral("Scripts não executados: a conexão com o suporte não é criptografada "
                                            "com certificado do servidor verificado"));
        }, Qt::QueuedConnection);
#else
    Q_UNUSED(sql);
#endif
}

// A batch of the refresh under the frame: its text and the values bound to
// it are what it sends, so a lost answer is told by its token.
void gravarLote(SqlQuery& exec, const QString& registro, const QString& oQue, QVariantMap enviado = {})
{
    // The batch text is added as LOTE next to any values the caller passes, such as the script
    // text TEX.
    enviado.insert(QStringLiteral("LOTE"), exec.text());
    // The statement runs only inside the callback handed to Db::Gravar, and it returns no value.
    Db::Gravar(registro, oQue, Db::Envio{enviado, QString(), {}},
               [&exec] {
                   exec.execSql();
                   return QVariant();
               },
               Db::Leitura{});
}

void criarTabela(SqlQuery& exec)
{
    // The batch creates the table only when sysobjects lacks it, so every run may send it.
    exec.clear();
    exec.sql() = QStringList{
        QStringLiteral("if not exists(Select name from sysobjects where name='ATUALIZARSQL')"),
        QStringLiteral("begin"),
        QStringLiteral(" CREATE TABLE ATUALIZARSQL("),
        QStringLiteral(" CODIGO int NOT NULL,"),
        QStringLiteral(" TEXSQL text NULL,"),
        QStringLiteral(" DATCRI datetime NULL,"),
        QStringLiteral(" DATATU datetime NULL,"),
        QStringLiteral(" STAATU char(1) DEFAULT ('N') NULL"),
        QStringLiteral(" PRIMARY KEY (CODIGO));"),
        QStringLiteral("end"),
    };
    gravarLote(exec, Db::Registro(QStringLiteral("atualizacao.tabela"), {}), QStringLiteral("a tabela de scripts"));
}

// Copies the released scripts; returns the codes whose text came in this run.
QSet<qint64> copiarScripts(SqlQuery& sup, SqlQuery& exec, const QString& versao)
{
    // Only codes whose write returned without throwing are added. A code missing here is never run
    // by executarPendentes in this run.
    QSet<qint64> copiados;
    sup.clear();
    // STAATU='S' on the support side selects released scripts. versao is already a checked number,
    // so it goes in unquoted.
    sup.setText(QStringLiteral("SELECT CODIGO,TEXSQL,DATCRI FROM  ATUALIZARSQL WHERE STAATU='S' and VERSAO=") + versao
                + QStringLiteral(" Order by CODIGO"));
    sup.open();
    for (sup.first(); !sup.eof(); sup.next()) {
        try {
            // A CODIGO that fails NumeroSql throws, and the catch below skips that row.
            const qint64 codigo = NumeroSql(sup.field(QStringLiteral("CODIGO")).value()).toLongLong();
            const QString cod = QString::number(codigo);
            const QString tex = sup.field(QStringLiteral("TEXSQL")).asString();
            const QDateTime criado = sup.field(QStringLiteral("DATCRI")).asDateTime();
            // The text and its row are one write: an existing row takes the new
            // text, a missing one is created with it.
            exec.clear();
            // With XACT_ABORT ON, any error in the batch rolls back the whole transaction, so the
            // update and the insert land together or not at all. DATCRI goes in as 'yyyyMMdd
            // HH:mm:ss', or NULL when the support value is not a valid date.
            exec.sql() = QStringList{
                QStringLiteral("SET XACT_ABORT ON;"),
                QStringLiteral("BEGIN TRANSACTION;"),
                QStringLiteral("DECLARE @TEX NVARCHAR(MAX);"),
                QStringLiteral("SET @TEX=:TEX;"),
                QStringLiteral("update ATUALIZARSQL SET TEXSQL=@TEX where CODIGO=") + cod,
                QStringLiteral("if not exists(select CODIGO from ATUALIZARSQL where CODIGO=") + cod + QStringLiteral(")"),
                QStringLiteral("begin"),
                QStringLiteral(" insert into ATUALIZARSQL(CODIGO,TEXSQL,DATCRI)VALUES(") + cod + QStringLiteral(",@TEX,")
                    + (criado.isValid() ? QLatin1Char('\'') + criado.toString(QStringLiteral("yyyyMMdd HH:mm:ss")) + QLatin1Char('\'')
                                        : QStringLiteral("NULL"))
                    + QStringLiteral(")"),
                QStringLiteral("end"),
                QStringLiteral("COMMIT TRANSACTION;"),
            };
            // The text is bound as TEX and also listed among the sent values, so the journal keeps
            // it with the batch.
            exec.setParam(QStringLiteral("TEX"), tex);
            gravarLote(exec, Db::Registro(QStringLiteral("atualizasql.copia"), {codigo}), QStringLiteral("a cópia do script ") + cod,
                       {{QStringLiteral("TEX"), tex}});
            copiados.insert(codigo);
        } catch (const std::exception&) {
            // A row that cannot be copied is skipped; the others still come.
        }
    }
    sup.close();
    return copiados;
}

// A script's unknown outcome is kept under its own record, in the
// workstation's journal: the next start settles it before anything else.
QString scriptRegistro(qint64 codigo) { return Db::Registro(QStringLiteral("atualizasql.script"), {codigo}); }

// Outcomes an earlier start could not tell, of scripts this start may no
// longer list as pending (done meanwhile): read back and told now.
void anterioresAcertar()
{
    // Takes a script record up to its first '|', plus the '|', as the prefix that picks script
    // records out of the journal's pending ones.
    const QString prefixo = scriptRegistro(0).section(QLatin1Char('|'), 0, 0) + QLatin1Char('|');
    for (const QString& registro : Db::PendentesRegistros()) {
        if (!registro.startsWith(prefixo)) continue;
        try {
            Db::Acertar(registro);
        } catch (const DbError&) {
            // Still unknown: it stays for the next start.
        }
    }
}

void executarPendentes(SqlQuery& leitura, SqlQuery& exec, const QSet<qint64>& copiados, bool verificada)
{
    anterioresAcertar();
    leitura.clear();
    // The query reads every pending row of the shop's table in code order, whatever its version,
    // on the connection kept only for reading.
    leitura.setText(QStringLiteral("SELECT CODIGO,TEXSQL,DATCRI,DATATU,STAATU FROM ATUALIZARSQL WHERE STAATU='N' Order by CODIGO"));
    leitura.open();
    QList<qint64> naoExecutados;
    for (leitura.first(); !leitura.eof(); leitura.next()) {
        // The code goes through NumeroSql, so a non-numeric CODIGO throws and ends the script
        // group.
        const qint64 codigo = NumeroSql(leitura.field(QStringLiteral("CODIGO")).value()).toLongLong();
        // Only a text that came over a verified connection in this run is trusted;
        // anything else waits, pending, for a run that can verify it.
        if (!verificada || !copiados.contains(codigo)) {
            // Skipped codes are gathered and logged together in one line after the loop.
            naoExecutados << codigo;
            continue;
        }
        const QString cod = QString::number(codigo);
        // Marked only while still pending: another workstation's mark stands.
        const QString marca = QStringLiteral("Update ATUALIZARSQL SET STAATU='%1',DATATU=getdate() where CODIGO=") + cod
                              + QStringLiteral(" AND STAATU='N'");
        // The script and its done-mark are one unit: both stay or neither does,
        // so a run never marks a script it did not finish nor runs one twice.
        // Its row is read again under lock inside the transaction: a second
        // workstation that also read it as pending waits, then finds it done
        // and runs nothing. The row marked done is what shows it ran.
        const Db::Linha feito{QStringLiteral("ATUALIZARSQL"), {{QStringLiteral("CODIGO"), codigo}},
                              {{QStringLiteral("STAATU"), QStringLiteral("S")}}};
        // perdida records whether the execution's own error was uncertain. recusada is decided
        // only after Db::Gravar has returned or thrown.
        bool perdida = false, recusada = false;
        try {
            Db::Gravar(
                scriptRegistro(codigo), QStringLiteral("o script ") + cod, Db::Envio{feito.enviado, QString(), {}},
                [&] {
                    exec.clear();
                    // The script text is bound into @SQL and run with sp_executesql, so it is
                    // never pasted into this batch. UPDLOCK with HOLDLOCK holds the row until
                    // COMMIT, and the done-mark sits in the same IF block as the script.
                    exec.sql() = QStringList{
                        QStringLiteral("SET XACT_ABORT ON"),
                        QStringLiteral("DECLARE @SQL NVARCHAR(MAX)"),
                        QStringLiteral("SET @SQL=:TEX"),
                        QStringLiteral("BEGIN TRAN"),
                        QStringLiteral("IF EXISTS(SELECT 1 FROM ATUALIZARSQL WITH (UPDLOCK,HOLDLOCK) WHERE CODIGO=") + cod
                            + QStringLiteral(" AND STAATU='N')"),
                        QStringLiteral("BEGIN"),
                        QStringLiteral(" EXEC sp_executesql @SQL"),
                        QLatin1Char(' ') + marca.arg(QLatin1Char('S')),
                        QStringLiteral("END"),
                        QStringLiteral("COMMIT"),
                    };
                    // TEXSQL comes from the shop row that copiarScripts wrote in this run.
                    exec.setParam(QStringLiteral("TEX"), leitura.field(QStringLiteral("TEXSQL")).asString());
                    try {
                        exec.execSql();
                    } catch (const DbError& e) {
                        // The flag is kept before rethrowing, so the decision below weighs the
                        // execution's own uncertainty as well as the error that reaches the outer
                        // catch.
                        perdida = e.incerto();
                        throw;
                    }
                    return QVariant();
                },
                Db::ConferirLinhaAcima(feito));
        } catch (const DbError& e) {
            // Only the server's own refusal fails the script; one whose answer
            // was lost, not done or still unknown, stays pending for the next run.
            recusada = !perdida && !e.incerto();
        }
        // For example, a script the server rejects for its syntax has neither error uncertain, so
        // it is marked 'E'. A dropped connection leaves it 'N' for the next run.
        if (recusada) {
            exec.clear();
            exec.setText(marca.arg(QLatin1Char('E')));
            // The failure mark is written under the script's own journal record.
            gravarLote(exec, scriptRegistro(codigo), QStringLiteral("a falha do script ") + cod);
        }
    }
    leitura.close();
    if (!naoExecutados.isEmpty()) registrarNaoExecutados(naoExecutados);
}

void documentosImpressao(SqlQuery& sup, SqlQuery& exec)
{
    // Every support row is copied. An existing row with the same CODSET and CODIMP gets only
    // DESIMP and OBS updated, so its other columns stay as the shop has them, while a missing row
    // gets every column.
    sup.clear();
    sup.setText(QStringLiteral("SELECT CODSET,CODIMP,DESIMP,IMPSN,VISUALSN,VISDESCPSN,VISDESCTSN,PADRAOVIS,PADRAOIMP,OBS "
                               "FROM MENU_IMPRESSAO ORDER BY CODSET"));
    sup.open();
    for (sup.first(); !sup.eof(); sup.next()) {
        const QString set = numero(sup, "CODSET");
        const QString imp = numero(sup, "CODIMP");
        QStringList textos;
        // The order of these fields matches the INSERT column list after CODSET and CODIMP.
        for (const char* c : {"DESIMP", "IMPSN", "VISUALSN", "VISDESCPSN", "VISDESCTSN", "PADRAOVIS", "PADRAOIMP", "OBS"})
            textos << texto(sup, c);
        exec.clear();
        exec.sql() = QStringList{
            QStringLiteral("IF EXISTS(SELECT CODSET FROM MENU_IMPRESSAO WHERE CODSET=") + set + QStringLiteral(" AND CODIMP=")
                + imp + QStringLiteral(")"),
            QStringLiteral("BEGIN"),
            QStringLiteral(" UPDATE MENU_IMPRESSAO SET DESIMP='") + texto(sup, "DESIMP") + QStringLiteral("',OBS='")
                + texto(sup, "OBS") + QStringLiteral("' WHERE CODSET=") + set + QStringLiteral(" AND CODIMP=") + imp,
            QStringLiteral("END"),
            QStringLiteral("ELSE"),
            QStringLiteral("BEGIN"),
            QStringLiteral(" INSERT INTO MENU_IMPRESSAO(CODSET,CODIMP,DESIMP,IMPSN,VISUALSN,VISDESCPSN,VISDESCTSN,PADRAOVIS,PADRAOIMP,OBS)"),
            QStringLiteral(" VALUES(") + set + QLatin1Char(',') + imp + QStringLiteral(",'")
                + textos.join(QStringLiteral("','")) + QStringLiteral("')"),
            QStringLiteral("END"),
        };
        gravarLote(exec, Db::Registro(QStringLiteral("atualizacao.impressao"), {set, imp}),
                   QStringLiteral("o documento de impressão ") + set);
    }
    sup.close();
}

void tabelasNcm(SqlQuery& sup, SqlQuery& exec)
{
    sup.clear();
    sup.setText(QStringLiteral("SELECT COUNT(ID_NCM) QTD FROM NCM_IBPT"));
    sup.open();
    const qint64 qtdSuporte = sup.field(QStringLiteral("QTD")).asInt();
    exec.clear();
    exec.setText(QStringLiteral("SELECT COUNT(ID_NCM) QTD,ISNULL(MAX(SEG_NCM),0) SEG FROM NCM_IBPT"));
    exec.open();
    const qint64 qtdLocal = exec.field(QStringLiteral("QTD")).asInt();
    // SEG is the shop's highest SEG_NCM, or 0 when the table is empty.
    const QString seg = NumeroSql(exec.field(QStringLiteral("SEG")).value());
    exec.close();
    // Equal row counts skip the copy completely, even when the rows themselves differ.
    if (qtdSuporte == qtdLocal) return;
    sup.clear();
    sup.setText(QStringLiteral("SELECT ID_NCM,UF_NCM,COD_NCM,DES_NCM,EX_NCM,TIPO_NCM,ALIQ_NACIONAL,ALIQ_INTERNACIONAL,"
                               "ALIQ_ETADUAL,ALIQ_MUNICIPAL,SEG_NCM FROM NCM_IBPT WHERE SEG_NCM>=")
                + seg);
    // With >=, the rows of the shop's last segment are read again, for example segment 12 when the
    // maximum is 12. The IF NOT EXISTS checks on ID_NCM and NCMCOD skip rows that are already
    // present.
    sup.open();
    for (sup.first(); !sup.eof(); sup.next()) {
        QStringList textos;
        for (const char* c : {"ID_NCM", "UF_NCM", "COD_NCM", "DES_NCM", "EX_NCM"}) textos << texto(sup, c);
        const QString nac = numero(sup, "ALIQ_NACIONAL"), inter = numero(sup, "ALIQ_INTERNACIONAL");
        const QString est = numero(sup, "ALIQ_ETADUAL"), mun = numero(sup, "ALIQ_MUNICIPAL");
        exec.clear();
        // NCM gets the code only when it is missing. ALIQNASC is the sum the server computes of
        // the national, state and municipal rates, for example 4.2+17+0 gives 21.2, and ALIQIMPR
        // is the international rate.
        exec.sql() = QStringList{
            QStringLiteral("IF NOT EXISTS(SELECT COD_NCM FROM NCM_IBPT WHERE ID_NCM='") + texto(sup, "ID_NCM") + QStringLiteral("')"),
            QStringLiteral("BEGIN"),
            QStringLiteral(" INSERT INTO NCM_IBPT(ID_NCM,UF_NCM,COD_NCM,DES_NCM,EX_NCM,TIPO_NCM,ALIQ_NACIONAL,"
                           "ALIQ_INTERNACIONAL,ALIQ_ETADUAL,ALIQ_MUNICIPAL,SEG_NCM)"),
            QStringLiteral("VALUES('") + textos.join(QStringLiteral("','")) + QStringLiteral("',") + numero(sup, "TIPO_NCM")
                + QLatin1Char(',') + nac + QLatin1Char(',') + inter + QLatin1Char(',') + est + QLatin1Char(',') + mun
                + QLatin1Char(',') + numero(sup, "SEG_NCM") + QStringLiteral(")"),
            QStringLiteral("END"),
            QStringLiteral("IF NOT EXISTS(SELECT NCMCOD FROM NCM WHERE NCMCOD='") + texto(sup, "COD_NCM") + QStringLiteral("')"),
            QStringLiteral("BEGIN"),
            QStringLiteral(" INSERT INTO NCM(NCMCOD,NCMDES,ALIQNASC,ALIQIMPR)"),
            QStringLiteral(" VALUES('") + texto(sup, "COD_NCM") + QStringLiteral("','") + texto(sup, "DES_NCM")
                + QStringLiteral("',(") + nac + QLatin1Char('+') + est + QLatin1Char('+') + mun + QStringLiteral("),") + inter
                + QStringLiteral(")"),
            QStringLiteral("END"),
        };
        gravarLote(exec, Db::Registro(QStringLiteral("atualizacao.ncm"), {texto(sup, "ID_NCM")}),
                   QStringLiteral("o NCM ") + texto(sup, "COD_NCM"));
    }
    sup.close();
}

void modulosEDireitos(SqlQuery& sup, SqlQuery& exec)
{
    sup.clear();
    sup.setText(QStringLiteral("SELECT MODULO,MODNOME,TIP,SUBTIP,APLICATE,GESTAO,isnull(MODTIP,0) MODTIP FROM MODULO"));
    sup.open();
    // Modules are only inserted when missing. Existing modules keep their local names and types.
    for (sup.first(); !sup.eof(); sup.next()) {
        const QString mod = numero(sup, "MODULO");
        exec.clear();
        exec.sql() = QStringList{
            QStringLiteral("if not exists(select MODULO from MODULO where MODULO=") + mod + QStringLiteral(")"),
            QStringLiteral("BEGIN"),
            QStringLiteral(" INSERT INTO MODULO(MODULO,MODNOME,TIP,SUBTIP,APLICATE,GESTAO,MODTIP)"),
            QStringLiteral(" VALUES(") + mod + QStringLiteral(",'") + texto(sup, "MODNOME") + QStringLiteral("','")
                + texto(sup, "TIP") + QStringLiteral("','") + texto(sup, "SUBTIP") + QStringLiteral("','")
                + texto(sup, "APLICATE") + QStringLiteral("','") + texto(sup, "GESTAO") + QStringLiteral("',")
                + numero(sup, "MODTIP") + QStringLiteral(")"),
            QStringLiteral("END"),
        };
        gravarLote(exec, Db::Registro(QStringLiteral("atualizacao.modulo"), {mod}), QStringLiteral("o módulo ") + mod);
    }
    sup.close();
    exec.clear();
    // The batch walks every module by a numbered table variable. Active users with USUNIV of 3 or
    // more who lack a row for the module get all rights 'N', and those below 3 get 'S'.
    // LOCALIZADOR is then rebuilt for every ACESSO row as the module followed by the user padded
    // to six digits: module 12 and user 34 give 12000034.
    exec.sql() = QStringList{
        QStringLiteral("DECLARE @tab TABLE (cod INT IDENTITY,codmod INT)"),
        QStringLiteral("INSERT INTO @tab (codmod) SELECT MODULO FROM MODULO"),
        QStringLiteral("DECLARE @qt INT,@qv INT,@codmod INT "),
        QStringLiteral("SELECT @qt=MAX(cod),@qv=0 FROM @tab "),
        QStringLiteral("WHILE @qt>@qv "),
        QStringLiteral("BEGIN"),
        QStringLiteral(" SET @qv=(@qv+1)"),
        QStringLiteral(" SELECT @codmod=codmod FROM @tab WHERE cod=@qv"),
        QStringLiteral(" INSERT INTO ACESSO(USUCOD,MODULO,APLICATE,INCLUIR,ALTERAR,EXCLUIR,CONSULT,USUACESSA)"),
        QStringLiteral(" SELECT USUCOD,@codmod,1,'N','N','N','N','N' FROM USUARIO WHERE ATIVO='S' AND USUNIV>=3 AND"),
        QStringLiteral(" NOT EXISTS(SELECT USUCOD FROM ACESSO WHERE ACESSO.USUCOD=USUARIO.USUCOD AND MODULO=@codmod)"),
        QStringLiteral("INSERT INTO ACESSO(USUCOD,MODULO,APLICATE,INCLUIR,ALTERAR,EXCLUIR,CONSULT,USUACESSA) "),
        QStringLiteral(" SELECT USUCOD,@codmod,1,'S','S','S','S','S' FROM USUARIO WHERE ATIVO='S' AND USUNIV<3 AND"),
        QStringLiteral(" NOT EXISTS(SELECT USUCOD FROM ACESSO WHERE ACESSO.USUCOD=USUARIO.USUCOD AND MODULO=@codmod)"),
        QStringLiteral("END"),
        QStringLiteral("UPDATE ACESSO SET LOCALIZADOR = CONVERT(NUMERIC(12,0),CONVERT(VARCHAR,ACESSO.MODULO)"
                       "+RIGHT('00000'+CONVERT(VARCHAR,ACESSO.USUCOD),6))"),
    };
    gravarLote(exec, Db::Registro(QStringLiteral("atualizacao.direitos"), {}), QStringLiteral("os direitos dos módulos"));
}

template <class F>
void protegido(F f)
{
    try {
        // Any exception, of any type, is caught here.
        f();
    } catch (...) {
        // Every failure is swallowed; the next group still runs.
    }
}

} // namespace

// A double is written with 10 decimals, then trailing zeros and the dot are cut: 2.5 gives "2.5"
// and 3.0 gives "3". Other values are trimmed and a comma becomes a dot, so "1,25" gives "1.25".
QString NumeroSql(const QVariant& valor)
{
    static const QRegularExpression re(QStringLiteral("^-?[0-9]{1,30}(\\.[0-9]{1,30})?$"));
    QString s;
    if (valor.typeId() == QMetaType::Double || valor.typeId() == QMetaType::Float) {
        s = QString::number(valor.toDouble(), 'f', 10);
        while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.')))) s.chop(1);
    } else {
        s = valor.toString().trimmed();
        s.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    // Only an optional minus, 1 to 30 digits and an optional fraction of 1 to 30 digits pass.
    // "1e5", "1.234,5" and an empty text all throw DbError.
    if (!re.match(s).hasMatch()) throw DbError(QStringLiteral("Valor numérico inválido: %1").arg(valor.toString()));
    return s;
}

bool SuporteConexaoVerificada(const ConnectionSpec& suporte)
{
    // The check uses the ODBC driver's view of the support connection's certificate.
    return suporte.certificadoVerificado(Db::driverOdbc());
}

void AtualizaSqlExecutar(const AtualizaSqlEntrada& e)
{
    {
        // Three connections are used. leitura keeps the pending list open while exec writes on a
        // second connection, and sup reads the support database.
        SqlConnection cLeitura(QStringLiteral("AtualizaSQL.Leitura"), e.loja);
        SqlConnection cExec(QStringLiteral("AtualizaSQL.Execucao"), e.loja);
        SqlConnection cSup(QStringLiteral("AtualizaSQL.Suporte"), e.suporte);
        SqlQuery leitura(&cLeitura), exec(&cExec), sup(&cSup);
        // Decided once, and the same answer applies to the whole run.
        const bool verificada = SuporteConexaoVerificada(e.suporte);

        protegido([&] {
            // The version is checked first, so a non-numeric one skips creating the table, copying
            // and running the scripts.
            const QString versao = NumeroSql(e.AtualizaSqlVersao);
            criarTabela(exec);
            const QSet<qint64> copiados = copiarScripts(sup, exec, versao);
            executarPendentes(leitura, exec, copiados, verificada);
        });
        // Print menus, NCM rates and the module catalogue shape what the shop
        // prints, charges and may do: refreshed only from a checked link.
        if (verificada) {
            protegido([&] { documentosImpressao(sup, exec); });
            protegido([&] { tabelasNcm(sup, exec); });
            protegido([&] { modulosEDireitos(sup, exec); });
        }
    }
    // This is reached after the block above closes, so the queries and connections are destroyed
    // first.
    Db::fecharConexoesDaThread();
}

ThreadAtualizaSQL::ThreadAtualizaSQL(AtualizaSqlEntrada entrada, QObject* parent)
    : QThread(parent), entrada_(std::move(entrada))
{
}

void ThreadAtualizaSQL::Execute() { AtualizaSqlExecutar(entrada_); }

bool ThreadAtualizaSQLIniciar()
{
    // The entry is built from the current session before any lock is taken.
    AtualizaSqlEntrada e{Sessao.ConexaoPrincipal, Sessao.ConexaoSuporte, AtualizaSqlVersao};
    // Without the maker's support settings there is nothing to fetch (logged at start).
    if (!SuporteConfigurado(e.suporte)) return false;
    QMutexLocker l(&g_mutex);
    // A second call returns false whether the first thread is still running or has finished.
    if (g_iniciada) return false;
    g_iniciada = true;
    auto* t = new ThreadAtualizaSQL(std::move(e));
    // The thread deletes itself once it finishes, and g_thread then reads null.
    QObject::connect(t, &QThread::finished, t, &QObject::deleteLater);
    g_thread = t;
    t->start(QThread::LowPriority);
    return true;
}

bool AtualizaSqlAguardar(int ms)
{
    // The pointer is copied under the lock, and the wait happens outside it, so a start or a reset
    // is not blocked during the wait.
    QPointer<ThreadAtualizaSQL> t;
    {
        QMutexLocker l(&g_mutex);
        t = g_thread;
    }
    // With no thread, never started or already deleted, this returns true. Otherwise it returns
    // wait's result, which is false when ms runs out first.
    return !t || t->wait(ms);
}

void AtualizaSqlReiniciar()
{
    // The state is reset whether or not the thread finished within the 10 seconds.
    AtualizaSqlAguardar(10000);
    QMutexLocker l(&g_mutex);
    g_iniciada = false;
    g_thread = nullptr;
    AtualizaSqlVersao = QStringLiteral("2");
}
