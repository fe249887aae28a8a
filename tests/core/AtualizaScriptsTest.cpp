// The script and reference-data update against fake shop and support databases.
#include "core/Sessao.h"
#include "core/UAtualizaScripts.h"
#include "core/UDM1.h"
#include "platform/db/Pendencia.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ServidorModelo.h"
#include "tests/support/Varredura.h"
#include "tests/support/VarreduraParada.h"

#include "platform/paths/Paths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <iostream>

namespace {

AtualizaSqlEntrada entrada(bool verificada)
{
    AtualizaSqlEntrada e;
    e.loja.server = QStringLiteral("loja");
    e.loja.database = QStringLiteral("lojateste");
    e.suporte.server = QStringLiteral("suporte");
    e.suporte.database = QStringLiteral("NuvarSuporte");
    e.suporte.encrypt = verificada;
    e.suporte.trustServerCertificate = false;
    e.suporte.certificadoCA = QStringLiteral("/etc/ssl/certs/ca-certificates.crt");
    e.suporte.servidorNome = QStringLiteral("balcao-suporte");
    return e;
}

const QStringList kScripts{"CODIGO", "TEXSQL", "DATCRI"};
const QStringList kLocais{"CODIGO", "TEXSQL", "DATCRI", "DATATU", "STAATU"};

// Three released scripts, all pending locally; the middle one fails.
void tresScripts(FakeDatabase& db)
{
    const QDateTime d(QDate(2024, 3, 5), QTime(14, 7, 9));
    db.on("FROM  ATUALIZARSQL WHERE STAATU='S'").rows(kScripts, {{1, "exec um", d}, {2, "exec dois", d}, {3, "exec tres", d}});
    db.on("FROM ATUALIZARSQL WHERE STAATU='N'")
        .rows(kLocais, {{1, "exec um", d, {}, "N"}, {2, "exec dois", d, {}, "N"}, {3, "exec tres", d, {}, "N"}});
    // The batch of script 2 (its text is bound) is refused.
    db.on("where CODIGO=2 AND STAATU='N'\nEND\nCOMMIT").error("Invalid object name 'X'");
}

// Each script's batch as "text -> the mark it carries", and the marks sent alone.
QStringList executados(const FakeDatabase& db)
{
    QStringList r;
    for (const auto& c : db.calls()) {
        if (c.sql.contains("EXEC sp_executesql @SQL")) {
            const QString marca = c.sql.section('\n', 7, 7).trimmed();
            r << c.binds.value(0).toString() + " -> " + marca;
        } else if (c.sql.startsWith("Update ATUALIZARSQL SET STAATU")) {
            r << c.sql;
        }
    }
    return r;
}

} // namespace

TEST(AtualizaScripts, PendingScriptsRunInOrderAndAFailureDoesNotStopTheNext)
{
    FakeDatabase db;
    tresScripts(db);
    AtualizaSqlExecutar(entrada(true));

    const auto calls = db.calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].connection, "AtualizaSQL.Execucao");
    EXPECT_TRUE(calls[0].contains("if not exists(Select name from sysobjects where name='ATUALIZARSQL')"));
    EXPECT_TRUE(calls[0].contains(" STAATU char(1) DEFAULT ('N') NULL\n PRIMARY KEY (CODIGO));\nend"));

    // Copied with the text bound, never composed: the text and its row are one transaction.
    const auto copias = db.callsWith("update ATUALIZARSQL SET TEXSQL=");
    ASSERT_EQ(copias.size(), 3u);
    EXPECT_EQ(copias[1].sql, "SET XACT_ABORT ON;\nBEGIN TRANSACTION;\nDECLARE @TEX NVARCHAR(MAX);\nSET @TEX=?;\n"
                             "update ATUALIZARSQL SET TEXSQL=@TEX where CODIGO=2\n"
                             "if not exists(select CODIGO from ATUALIZARSQL where CODIGO=2)\nbegin\n"
                             " insert into ATUALIZARSQL(CODIGO,TEXSQL,DATCRI)VALUES(2,@TEX,'20240305 14:07:09')\nend\nCOMMIT TRANSACTION;");
    EXPECT_EQ(copias[1].binds, QVariantList({"exec dois"}));
    EXPECT_FALSE(copias[1].token.isEmpty());
    const auto insercoes = db.callsWith("insert into ATUALIZARSQL");
    ASSERT_EQ(insercoes.size(), 3u);
    EXPECT_TRUE(insercoes[0].contains("VALUES(1,@TEX,'20240305 14:07:09')"));
    EXPECT_EQ(db.callsWith("FROM  ATUALIZARSQL").at(0).connection, "AtualizaSQL.Suporte");
    const auto pendentes = db.callsWith("WHERE STAATU='N'");
    ASSERT_EQ(pendentes.size(), 1u);
    EXPECT_EQ(pendentes[0].connection, "AtualizaSQL.Leitura");
    EXPECT_TRUE(pendentes[0].contains("Order by CODIGO"));

    EXPECT_EQ(executados(db), QStringList({
                                  "exec um -> Update ATUALIZARSQL SET STAATU='S',DATATU=getdate() where CODIGO=1 AND STAATU='N'",
                                  "exec dois -> Update ATUALIZARSQL SET STAATU='S',DATATU=getdate() where CODIGO=2 AND STAATU='N'",
                                  "Update ATUALIZARSQL SET STAATU='E',DATATU=getdate() where CODIGO=2 AND STAATU='N'",
                                  "exec tres -> Update ATUALIZARSQL SET STAATU='S',DATATU=getdate() where CODIGO=3 AND STAATU='N'",
                              }));
    // The script and its mark are one transaction; the text is bound, never composed.
    const FakeCall lote = db.callsWith("EXEC sp_executesql @SQL").at(0);
    EXPECT_EQ(lote.sql, "SET XACT_ABORT ON\nDECLARE @SQL NVARCHAR(MAX)\nSET @SQL=?\nBEGIN TRAN\n"
                        "IF EXISTS(SELECT 1 FROM ATUALIZARSQL WITH (UPDLOCK,HOLDLOCK) WHERE CODIGO=1 AND STAATU='N')\nBEGIN\n"
                        " EXEC sp_executesql @SQL\n Update ATUALIZARSQL SET STAATU='S',DATATU=getdate() where CODIGO=1 AND STAATU='N'\nEND\nCOMMIT");
    EXPECT_EQ(lote.connection, "AtualizaSQL.Execucao");
}

TEST(AtualizaScripts, UnverifiedSupportCopiesButRunsNothing)
{
    struct Caso { bool encrypt; bool trust; };
    for (const Caso c : {Caso{false, false}, Caso{true, true}, Caso{false, true}}) {
        QTemporaryDir dir;
        Paths::definirPastaPrograma(dir.path());
        FakeDatabase db;
        tresScripts(db);
        AtualizaSqlEntrada e = entrada(c.encrypt);
        e.suporte.trustServerCertificate = c.trust;
        EXPECT_FALSE(SuporteConexaoVerificada(e.suporte));
        AtualizaSqlExecutar(e);
        EXPECT_EQ(db.callsWith("insert into ATUALIZARSQL").size(), 3u);
        EXPECT_TRUE(executados(db).isEmpty()) << c.encrypt << c.trust;
        // The error log says why, from the user-interface thread (here: its local file).
        QCoreApplication::processEvents();
#if __has_include("core/UErroSql.h")
        QFile log(dir.filePath("Nuvar_Log.ini"));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QString linha = QString::fromUtf8(log.readAll());
        EXPECT_TRUE(linha.contains("ATUALIZARSQL CODIGO 1,2,3")) << linha.toStdString();
        EXPECT_TRUE(linha.contains(QString::fromUtf8("Scripts não executados"))) << linha.toStdString();
#endif
    }
}

TEST(AtualizaScripts, OnlyScriptsRefreshedOverTheVerifiedConnectionRun)
{
    FakeDatabase db;
    // Script 9 is pending locally but no longer published: its text cannot be trusted.
    db.on("FROM  ATUALIZARSQL WHERE STAATU='S'").rows(kScripts, {{1, "exec um", QDateTime()}});
    db.on("FROM ATUALIZARSQL WHERE STAATU='N'").rows(kLocais, {{1, "exec um", {}, {}, "N"}, {9, "exec nove", {}, {}, "N"}});
    AtualizaSqlExecutar(entrada(true));
    EXPECT_EQ(executados(db), QStringList({"exec um -> Update ATUALIZARSQL SET STAATU='S',DATATU=getdate() where CODIGO=1 AND STAATU='N'"}));
    EXPECT_TRUE(db.callsWith("insert into ATUALIZARSQL").at(0).contains("VALUES(1,@TEX,NULL)"));
}

TEST(AtualizaScripts, FailedMarkingEndsTheScriptsButNotTheOtherGroups)
{
    FakeDatabase db;
    tresScripts(db);
    // Script 1's batch is refused, and so is marking it failed.
    db.on("where CODIGO=1 AND STAATU='N'\nEND\nCOMMIT").error("deadlock");
    db.on("SET STAATU='E',DATATU=getdate() where CODIGO=1 AND STAATU='N'").error("deadlock");
    db.on("FROM MENU_IMPRESSAO ORDER BY CODSET").rows({"CODSET", "CODIMP", "DESIMP", "IMPSN", "VISUALSN", "VISDESCPSN",
                                                       "VISDESCTSN", "PADRAOVIS", "PADRAOIMP", "OBS"},
                                                      {{1, 2, "Pedido", "S", "N", "S", "N", "S", "N", "obs"}});
    AtualizaSqlExecutar(entrada(true));
    EXPECT_TRUE(db.callsWith("where CODIGO=2 AND STAATU='N'\nEND\nCOMMIT").empty());
    EXPECT_EQ(db.callsWith("IF EXISTS(SELECT CODSET FROM MENU_IMPRESSAO").size(), 1u);
}

// A script's batch whose answer is lost: the server is read back; a script it
// holds as done is not marked failed nor run again by the next run, one it
// does not hold stays pending and runs once in the next run.
// Scripts 1, 2... pending in the shop, on the server model: each one's batch
// marks its own row done; the released and the pending lists are read from
// there. A lost answer is read back through the data module, as any write's.
struct ScriptsNoServidor {
    FakeDatabase db;
    TDM1 dm;
    ScriptedResponder operador;
    ServidorModelo s{db};
    explicit ScriptsNoServidor(const QStringList& textos)
    {
        DM1 = &dm;
        const QDateTime d(QDate(2024, 3, 5), QTime(14, 7, 9));
        std::vector<QVariantMap> locais;
        std::vector<QVariantList> liberados;
        for (int i = 0; i < textos.size(); ++i) {
            locais.push_back({{"CODIGO", i + 1}, {"TEXSQL", textos[i]}, {"DATCRI", d}, {"STAATU", "N"}});
            liberados.push_back({i + 1, textos[i], d});
        }
        s.tabela("ATUALIZARSQL", kLocais, {}, locais);
        s.escrita("EXEC sp_executesql @SQL", [](ServidorModelo::Tabelas& t, const FakeCall& b) {
            static const QRegularExpression codigo(R"(WHERE CODIGO=(\d+) AND STAATU='N'\))");
            const qint64 k = codigo.match(b.sql).captured(1).toLongLong();
            t["ATUALIZARSQL"].alterar([k](const QVariantMap& l) { return l.value("CODIGO").toLongLong() == k; }, {{"STAATU", "S"}});
        });
        s.escrita("SET STAATU='E'", [](ServidorModelo::Tabelas&, const FakeCall&) {});
        db.on("FROM  ATUALIZARSQL WHERE STAATU='S'").rows(kScripts, liberados);
        s.linhas("FROM ATUALIZARSQL WHERE STAATU='N'", "ATUALIZARSQL", kLocais,
                 [](const QVariantMap& l, const FakeCall&) { return l.value("STAATU") == "N"; });
    }
    ~ScriptsNoServidor() { DM1 = nullptr; }
};

// A script whose answer was lost is read back by its row marked done, through
// the data module as any write: written, it is told and not run again; not
// written, it stays pending and the next start runs it; unknown, it stays in
// the workstation's journal and the next start settles it before anything.
// Only a refusal of the server marks a script failed.
TEST(AtualizaScripts, AScriptWhoseAnswerIsLostRunsOnce)
{
    struct Caso {
        const char* nome;
        std::function<void(FakeRule&)> falha;
        bool feito;          // the server holds script 1 and its mark
        bool conferenciaFalha;
        const char* dito;    // what the operator is told (a script left pending is told nothing: it runs at the next start)
    };
    const std::vector<Caso> casos{
        {"lost after commit", [](FakeRule& r) { r.lost(); }, true, false, "mostra que o script 1 foi gravado"},
        {"wait ran out after commit", [](FakeRule& r) { r.lost("HYT00"); }, true, false, "mostra que o script 1 foi gravado"},
        {"dropped before commit", [](FakeRule& r) { r.dropped(); }, false, false, ""},
        {"lost and the outcome check fails", [](FakeRule& r) { r.lost(); }, true, true, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir estacao;
        Db::DiarioAbrir(estacao.filePath("Pendencias.json"));
        ScriptsNoServidor servidor({"exec um", "exec dois"});
        FakeDatabase& db = servidor.db;
        const ScriptedResponder& operador = servidor.operador;
        if (c.conferenciaFalha) db.on(kChecagemToken).error("Login failed");
        const char* lote1 = "where CODIGO=1 AND STAATU='N'\nEND\nCOMMIT";
        c.falha(db.on(lote1).once());
        AtualizaSqlExecutar(entrada(true));
        EXPECT_EQ(db.committed(lote1), c.feito ? 1 : 0);
        if (*c.dito) EXPECT_TRUE(operador.texts().join(" | ").contains(QString::fromUtf8(c.dito))) << operador.texts().join(" | ").toStdString();
        else EXPECT_TRUE(operador.texts().isEmpty()) << operador.texts().join(" | ").toStdString();
        // Never marked failed: the script went through or may still run.
        EXPECT_TRUE(db.callsWith("SET STAATU='E'").empty());
        // The next script still runs in this run.
        EXPECT_EQ(db.committed("where CODIGO=2 AND STAATU='N'\nEND\nCOMMIT"), 1);

        // The program started again: only the journal is left.
        Db::DiarioRecarregar();
        AtualizaSqlExecutar(entrada(true));
        EXPECT_EQ(db.committed(lote1), 1);
        EXPECT_EQ(db.callsWith(lote1).size(), c.feito ? 1u : 2u);
        EXPECT_EQ(db.committed("where CODIGO=2 AND STAATU='N'\nEND\nCOMMIT"), 1);
        EXPECT_TRUE(db.callsWith("SET STAATU='E'").empty());
        EXPECT_EQ(Db::HaPendente(QStringLiteral("atualizasql.script|1")), c.conferenciaFalha);
        Db::PendentesLimpar();
        Db::DiarioFechar();
    }
}

// Two workstations started together after an update both read script 7 as
// pending; A runs it, then B's batch (which waited on A's lock) runs. The
// script's change is made once: a change that cannot be made twice (a column
// added) is not refused on B and marked failed over A's mark, and one that
// could (a row inserted) is not made twice. The row ends 'S'.
TEST(AtualizaScripts, TwoWorkstationsRunAPendingScriptOnce)
{
    const std::pair<const char*, bool> casos[] = {
        {"ALTER TABLE SAIDA ADD OBS2 VARCHAR(10)", true},
        {"INSERT INTO MODULO(MODULO,MODNOME) VALUES(90,'ETIQUETAS')", false},
    };
    for (const auto& [script, unico] : casos) {
        SCOPED_TRACE(script);
        FakeDatabase db;
        ServidorModelo s(db);
        const QDateTime d(QDate(2024, 3, 5), QTime(14, 7, 9));
        s.tabela("ATUALIZARSQL", kLocais, {}, {{{"CODIGO", 7}, {"TEXSQL", script}, {"DATCRI", d}, {"STAATU", "N"}}});
        s.tabela("MUDANCAS", {"SCRIPT"});   // each change a script made
        db.on("FROM  ATUALIZARSQL WHERE STAATU='S'").rows(kScripts, {{7, script, d}});
        // Whether a batch runs the script, as the server evaluates it: its
        // condition read under lock (when it has one) on the row as it stands.
        const auto roda = [](const ServidorModelo::Tabelas& t, const FakeCall& c) {
            const bool condicional = c.contains("WITH (UPDLOCK,HOLDLOCK) WHERE CODIGO=7 AND STAATU='N'");
            return !condicional || t.at("ATUALIZARSQL").linhas.front().value("STAATU") == "N";
        };
        s.escrita("EXEC sp_executesql @SQL", [roda](ServidorModelo::Tabelas& t, const FakeCall& c) {
            if (!roda(t, c)) return;
            t["MUDANCAS"].inserir({{"SCRIPT", 7}});
            t["ATUALIZARSQL"].alterar([](const QVariantMap&) { return true; }, {{"STAATU", "S"}});
        });
        s.escrita("SET STAATU='E'", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            const bool soPendente = c.contains("where CODIGO=7 AND STAATU='N'");
            t["ATUALIZARSQL"].alterar([soPendente](const QVariantMap& l) { return !soPendente || l.value("STAATU") == "N"; }, {{"STAATU", "E"}});
        });
        // A column added twice is refused by the server.
        if (unico)
            FakeDatabaseVerificar(db, [&s, roda](const FakeCall& c) {
                const ServidorModelo::Tabelas t = s.estado();
                if (!c.contains("EXEC sp_executesql @SQL") || !roda(t, c) || t.at("MUDANCAS").linhas.empty()) return QString();
                return QStringLiteral("Column names in each table must be unique. Column name 'OBS2' in table 'SAIDA' is specified more than once.");
            });
        // Both workstations read the pending list at the same moment, before either ran it.
        std::vector<QVariantList> vistos;
        int leituras = 0;
        db.on("FROM ATUALIZARSQL WHERE STAATU='N'").reply([&](const FakeCall&) {
            const ServidorModelo::Tabelas t = s.estado();
            if (leituras++ == 0)
                for (const QVariantMap& l : t.at("ATUALIZARSQL").linhas)
                    if (l.value("STAATU") == "N") vistos.push_back({l.value("CODIGO"), l.value("TEXSQL"), l.value("DATCRI"), {}, "N"});
            FakeAnswer a;
            a.columns = kLocais;
            a.rows = vistos;
            return a;
        });

        AtualizaSqlExecutar(entrada(true));   // workstation A
        AtualizaSqlExecutar(entrada(true));   // workstation B
        ASSERT_EQ(leituras, 2);
        EXPECT_EQ(db.callsWith("EXEC sp_executesql @SQL").size(), 2u) << "B sent its batch";
        const ServidorModelo::Tabelas t = s.estado();
        EXPECT_EQ(t.at("MUDANCAS").linhas.size(), 1u) << "the script ran once";
        EXPECT_EQ(t.at("ATUALIZARSQL").linhas.front().value("STAATU"), "S");
    }
}

TEST(AtualizaScripts, PrintMenusCopyTextsAsLiteralsAndRefuseNonNumbers)
{
    FakeDatabase db;
    const QStringList col{"CODSET", "CODIMP", "DESIMP", "IMPSN", "VISUALSN", "VISDESCPSN", "VISDESCTSN", "PADRAOVIS",
                          "PADRAOIMP", "OBS"};
    db.on("FROM MENU_IMPRESSAO ORDER BY CODSET")
        .rows(col, {{1, 2, "Pedido d'água", "S", "N", "S", "N", "S", "N", "'; drop table X --"},
                    {"1; drop table X", 3, "x", "S", "S", "S", "S", "S", "S", ""},
                    {4, 5, "depois", "S", "S", "S", "S", "S", "S", ""}});
    AtualizaSqlExecutar(entrada(true));
    const auto lotes = db.callsWith("IF EXISTS(SELECT CODSET FROM MENU_IMPRESSAO");
    ASSERT_EQ(lotes.size(), 1u) << "a value that is not a number ends the group";
    EXPECT_EQ(lotes[0].sql,
              QString::fromUtf8(
                  "IF EXISTS(SELECT CODSET FROM MENU_IMPRESSAO WHERE CODSET=1 AND CODIMP=2)\nBEGIN\n"
                  " UPDATE MENU_IMPRESSAO SET DESIMP='Pedido d''água',OBS='''; drop table X --' WHERE CODSET=1 AND CODIMP=2\n"
                  "END\nELSE\nBEGIN\n"
                  " INSERT INTO MENU_IMPRESSAO(CODSET,CODIMP,DESIMP,IMPSN,VISUALSN,VISDESCPSN,VISDESCTSN,PADRAOVIS,PADRAOIMP,OBS)\n"
                  " VALUES(1,2,'Pedido d''água','S','N','S','N','S','N','''; drop table X --')\nEND"));
}

TEST(AtualizaScripts, NcmRowsOnlyWhenTheCountsDiffer)
{
    const QStringList col{"ID_NCM", "UF_NCM", "COD_NCM", "DES_NCM", "EX_NCM", "TIPO_NCM", "ALIQ_NACIONAL",
                          "ALIQ_INTERNACIONAL", "ALIQ_ETADUAL", "ALIQ_MUNICIPAL", "SEG_NCM"};
    {
        FakeDatabase db;
        db.on("QTD FROM NCM_IBPT").row({"QTD"}, {10});
        db.on("QTD,ISNULL(MAX(SEG_NCM),0) SEG FROM NCM_IBPT").row({"QTD", "SEG"}, {10, 55});
        AtualizaSqlExecutar(entrada(true));
        EXPECT_TRUE(db.callsWith("WHERE SEG_NCM>=").empty());
    }
    FakeDatabase db;
    db.on("QTD FROM NCM_IBPT").row({"QTD"}, {11});
    db.on("QTD,ISNULL(MAX(SEG_NCM),0) SEG FROM NCM_IBPT").row({"QTD", "SEG"}, {10, 55});
    db.on("WHERE SEG_NCM>=55").rows(col, {{"X1", "SP", "01012100", "Cavalos d'raça", "", 0, "4,2", "6.5", "18", 0.25, 56}});
    AtualizaSqlExecutar(entrada(true));
    const auto lotes = db.callsWith("INSERT INTO NCM_IBPT");
    ASSERT_EQ(lotes.size(), 1u);
    EXPECT_TRUE(lotes[0].contains("VALUES('X1','SP','01012100','Cavalos d''raça','',0,4.2,6.5,18,0.25,56)"));
    EXPECT_TRUE(lotes[0].contains(" VALUES('01012100','Cavalos d''raça',(4.2+18+0.25),6.5)"));
    EXPECT_EQ(lotes[0].connection, "AtualizaSQL.Execucao");
}

TEST(AtualizaScripts, ModulesAndDefaultRights)
{
    FakeDatabase db;
    db.on("isnull(MODTIP,0) MODTIP FROM MODULO")
        .rows({"MODULO", "MODNOME", "TIP", "SUBTIP", "APLICATE", "GESTAO", "MODTIP"}, {{63, "Configuração d'loja", "A", "B", "1", "N", 0}});
    AtualizaSqlExecutar(entrada(true));
    const auto mod = db.callsWith("INSERT INTO MODULO(");
    ASSERT_EQ(mod.size(), 1u);
    EXPECT_TRUE(mod[0].contains(" VALUES(63,'Configuração d''loja','A','B','1','N',0)"));
    const auto direitos = db.callsWith("DECLARE @tab TABLE");
    ASSERT_EQ(direitos.size(), 1u);
    EXPECT_TRUE(direitos[0].contains("FROM USUARIO WHERE ATIVO='S' AND USUNIV>=3 AND"));
    EXPECT_TRUE(direitos[0].contains("SELECT USUCOD,@codmod,1,'S','S','S','S','S' FROM USUARIO WHERE ATIVO='S' AND USUNIV<3"));
    EXPECT_TRUE(direitos[0].contains("RIGHT('00000'+CONVERT(VARCHAR,ACESSO.USUCOD),6))"));
}

// Print menus, NCM rates and the module catalogue from a support link whose
// certificate is not checked are not read, and nothing of them is written.
TEST(AtualizaScripts, ReferenceTablesWaitForACheckedLink)
{
    FakeDatabase db;
    db.on("FROM MENU_IMPRESSAO ORDER BY CODSET")
        .rows({"CODSET", "CODIMP", "DESIMP", "IMPSN", "VISUALSN", "VISDESCPSN", "VISDESCTSN", "PADRAOVIS", "PADRAOIMP", "OBS"},
              {{1, 2, "Pedido", "S", "N", "S", "N", "S", "N", ""}});
    db.on("QTD FROM NCM_IBPT").row({"QTD"}, {11});
    db.on("QTD,ISNULL(MAX(SEG_NCM),0) SEG FROM NCM_IBPT").row({"QTD", "SEG"}, {10, 55});
    db.on("isnull(MODTIP,0) MODTIP FROM MODULO")
        .rows({"MODULO", "MODNOME", "TIP", "SUBTIP", "APLICATE", "GESTAO", "MODTIP"}, {{63, "Configuração", "A", "B", "1", "N", 0}});
    AtualizaSqlEntrada e = entrada(true);
    e.suporte.trustServerCertificate = true;
    AtualizaSqlExecutar(e);
    for (const char* t : {"MENU_IMPRESSAO", "NCM_IBPT", "MODULO", "DECLARE @tab TABLE"})
        EXPECT_TRUE(db.callsWith(t).empty()) << t;
    // The same rows over the checked link are taken.
    AtualizaSqlExecutar(entrada(true));
    for (const char* t : {"IF EXISTS(SELECT CODSET FROM MENU_IMPRESSAO", "INSERT INTO MODULO("})
        EXPECT_FALSE(db.callsWith(t).empty()) << t;
}

TEST(AtualizaScripts, NumbersFromTheSupportDatabase)
{
    struct Caso { QVariant v; const char* esperado; };
    const Caso bons[] = {{12, "12"}, {"4,25", "4.25"}, {" 7 ", "7"}, {0.25, "0.25"}, {"-3", "-3"}};
    for (const auto& c : bons) EXPECT_EQ(NumeroSql(c.v), c.esperado);
    for (const QVariant& v : {QVariant("1; drop table X"), QVariant(""), QVariant(), QVariant("1e5")})
        EXPECT_THROW(NumeroSql(v), std::exception) << v.toString().toStdString();
}

TEST(AtualizaScripts, StartsOnceOnAThreadOfItsOwn)
{
    AtualizaSqlReiniciar();
    SessaoReiniciar();
    FakeDatabase db;
    Sessao.ConexaoPrincipal = entrada(true).loja;
    Sessao.ConexaoSuporte = entrada(true).suporte;
    tresScripts(db);
    ASSERT_TRUE(ThreadAtualizaSQLIniciar());
    EXPECT_FALSE(ThreadAtualizaSQLIniciar());
    ASSERT_TRUE(AtualizaSqlAguardar(10000));
    // Three scripts with their marks, and the failed one marked apart.
    EXPECT_EQ(executados(db).size(), 4);
    AtualizaSqlReiniciar();
}

// On its own thread, a script whose answer was lost is read back there and
// told to the operator by the application's thread, which owns the windows:
// nothing is shown from the worker.
TEST(AtualizaScripts, WhatTheThreadTellsIsShownByTheApplicationsThread)
{
    QCoreApplication::processEvents();   // messages other tests left queued
    AtualizaSqlReiniciar();
    SessaoReiniciar();
    ScriptsNoServidor servidor({"exec um"});
    FakeDatabase& db = servidor.db;
    const ScriptedResponder& operador = servidor.operador;
    db.on("EXEC sp_executesql @SQL").lost().once();
    Sessao.ConexaoPrincipal = entrada(true).loja;
    Sessao.ConexaoSuporte = entrada(true).suporte;
    ASSERT_TRUE(ThreadAtualizaSQLIniciar());
    ASSERT_TRUE(AtualizaSqlAguardar(10000));
    EXPECT_EQ(db.committed("EXEC sp_executesql @SQL"), 1);
    EXPECT_TRUE(operador.texts().isEmpty()) << operador.texts().join(" | ").toStdString();
    QCoreApplication::processEvents();
    EXPECT_TRUE(operador.texts().join(" | ").contains("mostra que o script 1 foi gravado")) << operador.texts().join(" | ").toStdString();
    AtualizaSqlReiniciar();
}

TEST(AtualizaScripts, HeldBackScriptsLeaveOneLogLinePerStart)
{
    QCoreApplication::processEvents();   // lines other tests left queued
    AtualizaSqlReiniciar();
    SessaoReiniciar();
    QTemporaryDir dir;
    Paths::definirPastaPrograma(dir.path());
    FakeDatabase db;
    tresScripts(db);
    Sessao.ConexaoPrincipal = entrada(true).loja;
    Sessao.ConexaoSuporte = entrada(true).suporte;
    Sessao.ConexaoSuporte.certificadoCA.clear();   // encrypted, but nothing to check the certificate against
    ASSERT_TRUE(ThreadAtualizaSQLIniciar());
    EXPECT_FALSE(ThreadAtualizaSQLIniciar());
    ASSERT_TRUE(AtualizaSqlAguardar(10000));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    EXPECT_TRUE(executados(db).isEmpty());
    int linhas = int(db.callsWith("Scripts não executados").size());
    QFile log(dir.filePath("Nuvar_Log.ini"));
    if (log.open(QIODevice::ReadOnly)) linhas += QString::fromUtf8(log.readAll()).count(QString::fromUtf8("Scripts não executados"));
#if __has_include("core/UErroSql.h")
    EXPECT_EQ(linhas, 1);
#endif
    AtualizaSqlReiniciar();
    Paths::definirPastaPrograma({});
}

// The script runner's road swept: script 7 released on the support database
// and pending in the shop's, copied and run with its done-mark in one batch;
// each write lost, dropped or refused, then the program started again (the
// runner has no operator: a script not run stays pending for the next start).
// Another workstation runs the same script between the writes.
namespace {

const QString kScript = QStringLiteral("INSERT INTO MODULO(MODULO,MODNOME) VALUES(90,'ETIQUETAS')");

bool Pendente(const ServidorModelo::Tabelas& t)
{
    for (const QVariantMap& l : t.at("ATUALIZARSQL").linhas)
        if (l.value("CODIGO").toLongLong() == 7) return l.value("STAATU") == "N";
    return false;
}

// What running script 7 does: its change (a row of MUDANCAS) and its done-mark.
void Rodar(ServidorModelo::Tabelas& t)
{
    t["MUDANCAS"].inserir({{"SCRIPT", 7}});
    t["ATUALIZARSQL"].alterar([](const QVariantMap& l) { return l.value("CODIGO").toLongLong() == 7; }, {{"STAATU", "S"}});
}

// Script 7 pending in the shop; MUDANCAS holds each change a script made.
struct MundoScripts : Varredura::Mundo {
    MundoScripts()
    {
        const QDateTime d(QDate(2024, 3, 5), QTime(14, 7, 9));
        modelo.tabela("ATUALIZARSQL", kLocais, {}, {{{"CODIGO", 7}, {"TEXSQL", kScript}, {"DATCRI", d}, {"STAATU", "N"}}});
        modelo.tabela("MUDANCAS", {"SCRIPT"});
        banco.on("FROM  ATUALIZARSQL WHERE STAATU='S'").rows({"CODIGO", "TEXSQL", "DATCRI"}, {{7, kScript, d}});
        // The copy, one batch: the text refreshed (the same), the row inserted only when missing.
        modelo.escrita(QStringLiteral("update ATUALIZARSQL SET TEXSQL=@TEX where CODIGO="), [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            const qint64 codigo = QRegularExpression("where CODIGO=(\\d+)").match(c.sql).captured(1).toLongLong();
            auto deste = [codigo](const QVariantMap& l) { return l.value("CODIGO").toLongLong() == codigo; };
            for (const QVariantMap& l : t["ATUALIZARSQL"].linhas)
                if (deste(l)) {
                    t["ATUALIZARSQL"].alterar(deste, {{"TEXSQL", c.binds.value(0)}});
                    return;
                }
            t["ATUALIZARSQL"].inserir({{"CODIGO", codigo}, {"TEXSQL", c.binds.value(0)}, {"STAATU", "N"}});
        });
        // The script's batch, as the server runs it: only while its row, read under lock, is still pending.
        modelo.escrita(QStringLiteral("EXEC sp_executesql @SQL"), [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            const bool condicional = c.contains("WITH (UPDLOCK,HOLDLOCK) WHERE CODIGO=7 AND STAATU='N'");
            if (!condicional || Pendente(t)) Rodar(t);
        });
        modelo.escrita(QStringLiteral("SET STAATU='E'"), [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            const bool soPendente = c.contains("where CODIGO=7 AND STAATU='N'");
            t["ATUALIZARSQL"].alterar([soPendente](const QVariantMap& l) { return !soPendente || l.value("STAATU") == "N"; }, {{"STAATU", "E"}});
        });
        // The default rights: the shop holds no user, so they add nothing.
        modelo.escrita(QStringLiteral("DECLARE @tab TABLE (cod INT IDENTITY,codmod INT)"), [](ServidorModelo::Tabelas&, const FakeCall&) {});
        modelo.linhas("FROM ATUALIZARSQL WHERE STAATU='N'", "ATUALIZARSQL", kLocais,
                      [](const QVariantMap& l, const FakeCall&) { return l.value("STAATU") == "N"; });
        // A lost answer is read back through the data module, as any write's.
        DM1 = &dm;
    }
    ~MundoScripts() override { DM1 = nullptr; }
    void percorrer() override { AtualizaSqlExecutar(entrada(true)); }
    TDM1 dm;
};

TEST(VarreduraScripts, OScriptPendenteRodaUmaVezComOuSemOutraEstacao)
{
    Varredura v{QStringLiteral("scripts pendentes"), [] { return std::make_unique<MundoScripts>(); }};
    // A start with nothing after it leaves a script not run pending, told to
    // no one: the next start is the move that follows every failure.
    v.semProximoNenhum();
    // A script the server refused is marked failed: that mark is the record of it.
    v.registroDeFalha(QStringLiteral("ATUALIZARSQL"), [](const QVariantMap& l) { return l.value("STAATU") == "E"; });
    // The next start: the runner's state as fresh, the login settles the
    // journal, and only then, from its timer, the scripts run.
    v.reinicio(QStringLiteral("a partida seguinte"), [](Varredura::Execucao& e) {
        AtualizaSqlReiniciar();
        Db::DiarioAcertar();
        static_cast<MundoScripts&>(e).percorrer();
    });
    v.outraEstacao(
        QStringLiteral("outra estação roda o script 7"),
        [](ServidorModelo::Tabelas& t, const FakeCall&) {
            if (Pendente(t)) Rodar(t);
        },
        [](Varredura::Execucao& e, int) {
            const ServidorModelo::Tabelas t = e.servidor().estado();
            if (t.at("MUDANCAS").linhas.size() > 1) return QStringLiteral("o script 7 rodou duas vezes");
            for (const QVariantMap& l : t.at("ATUALIZARSQL").linhas)
                if (l.value("STAATU") != "S") return QStringLiteral("o script 7 ficou ") + l.value("STAATU").toString() + QStringLiteral(" depois de rodar");
            return QString();
        });
    const Varredura::Relatorio r = v.rodar();
    // The copy (the text, the row when missing: one batch), the script's batch and the default rights.
    EXPECT_EQ(r.escritas, 3) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
    std::cout << "scripts: " << r.escritas << " escritas, " << r.execucoes << " execuções, " << r.quebras.size() << " quebras\n";
}

// The program stopped between any two writes of the runner: the next start
// settles the journal and only then runs what is still pending; a start the
// next day finds nothing left. The script's change is made once, its row
// ends done, and its text is copied no more often than the straight run held it.
TEST(VarreduraScripts, OScriptParadoEntreDuasEscritasRodaUmaVezNaPartidaSeguinte)
{
    Varredura v{QStringLiteral("scripts pendentes, programa parado"), [] { return std::make_unique<MundoScripts>(); }};
    v.registroDeFalha(QStringLiteral("ATUALIZARSQL"), [](const QVariantMap& l) { return l.value("STAATU") == "E"; });
    VarreduraParada p{v};
    const auto partida = [](Varredura::Execucao& e) {
        AtualizaSqlReiniciar();
        static_cast<MundoScripts&>(e).percorrer();
    };
    p.reabertura(partida);
    p.depois(QStringLiteral("a partida do dia seguinte"), partida);
    const Varredura::Relatorio r = p.rodar();
    EXPECT_EQ(r.escritas, 3) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
}

} // namespace
