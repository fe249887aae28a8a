// The database channel against the fake database: statements, parameters,
// procedure batches and the answer rule.
#include "platform/db/Escritas.h"
#include "platform/db/DbError.h"
#include "platform/db/FreeTdsConf.h"
#include "platform/db/Resposta.h"
#include "platform/db/SqlConnection.h"
#include "platform/db/SqlQuery.h"
#include "platform/db/StoredProc.h"
#include "tests/support/ConexaoTeste.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/LojaTeste.h"
#include "tests/support/ScriptedResponder.h"

#include <gtest/gtest.h>


TEST(Channel, OpenReadsFieldsByNameAndRecordsTheCall)
{
    FakeDatabase db;
    db.on("from USUARIO").rows({"USUCOD", "NOME", "VALOR"}, {{7, "ANA", "12.3400"}, {8, QVariant(), "0"}});
    SqlConnection c("ADOCExecut", specTeste());
    SqlQuery q(&c);
    q.add("select USUCOD, NOME, VALOR");
    q.add("from USUARIO");
    q.open();
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.field("usucod").asInt(), 7);
    EXPECT_EQ(q.field("VALOR").asMoney(), Money::fromString(u"12.34"));
    q.next();
    EXPECT_TRUE(q.field("NOME").isNull());
    EXPECT_EQ(q.field("NOME").asString(), "");
    q.next();
    EXPECT_TRUE(q.eof());
    EXPECT_THROW(q.field("NAOEXISTE"), DbError);

    const auto calls = db.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].connection, "ADOCExecut");
    EXPECT_EQ(calls[0].sql, "select USUCOD, NOME, VALOR\nfrom USUARIO");
}

TEST(Channel, ParametersAreBoundNotComposed)
{
    FakeDatabase db;
    SqlConnection c("ADOCExecut", specTeste());
    SqlQuery q(&c);
    q.add("exec SP_VENDA_SOMA_PRODUTO_SERVICO_JSON :payload");
    const QString hostil = QString::fromUtf8("{\"nome\":\"D'Ávila'; drop table X --\"}");
    q.setParam("payload", hostil);
    q.open();
    const auto calls = db.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].sql, "exec SP_VENDA_SOMA_PRODUTO_SERVICO_JSON ?");
    ASSERT_EQ(calls[0].binds.size(), 1);
    EXPECT_EQ(calls[0].binds[0].toString(), hostil);
    EXPECT_EQ(calls[0].procedure, "SP_VENDA_SOMA_PRODUTO_SERVICO_JSON");
}

TEST(Channel, StoredProcedureRunsAsOneTypedBatch)
{
    const Db::EscopoGravar canal;   // the channel itself: its writes run as inside the frame, with no token
    FakeDatabase db;
    db.proc("VENDA_FINAL").outputs({{"CHE", "N"}, {"MEN", "Venda sem pagamento"}, {"TIT", "S"}});
    SqlConnection c("ADOCExecut", specTeste());
    StoredProc sp(&c, "VENDA_FINAL;1");
    sp.retorno()
        .entrada("@EMP", ParamTipo::Decimal, 4, 0)
        .entrada("@PED", ParamTipo::Integer)
        .entrada("@CER", ParamTipo::Decimal, 12, 2)
        .entrada("@NOM", ParamTipo::VarChar, 60)
        .entradaSaida("@TIT", ParamTipo::VarChar, 1)
        .resposta(200);
    sp.set("EMP", 1);
    sp.set("PED", 1234);
    sp.set("CER", QVariant::fromValue(Money::fromString(u"10.005")));
    sp.set("NOM", QString::fromUtf8("D'Ávila"));
    sp.executar();

    const auto calls = db.callsTo("VENDA_FINAL");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].input("EMP").toInt(), 1);
    EXPECT_EQ(calls[0].input("PED").toInt(), 1234);
    // Sent as given: the amount was rounded where it was taken, and the declared
    // decimal(12,2) rounds a finer one as the server does, never a second rule here.
    EXPECT_EQ(calls[0].input("CER").toString(), "10.005");
    EXPECT_EQ(calls[0].input("NOM").toString(), QString::fromUtf8("D'Ávila"));  // bound, never composed
    EXPECT_EQ(calls[0].input("CHE").toString(), "S");
    EXPECT_TRUE(calls[0].sql.contains("DECLARE @CER decimal(12,2) = ?;"));
    EXPECT_TRUE(calls[0].sql.contains("EXEC @RETURN_VALUE = [VENDA_FINAL] @EMP = @EMP, @PED = @PED"));
    EXPECT_TRUE(calls[0].sql.contains("@CHE = @CHE OUTPUT, @MEN = @MEN OUTPUT"));
    EXPECT_EQ(sp.che(), "N");
    EXPECT_EQ(sp.men(), "Venda sem pagamento");
    EXPECT_EQ(sp.get("TIT").asString(), "S");

    // the next run sends @CHE as 'S' again and keeps the other inputs
    db.clearRules();
    sp.executar();
    EXPECT_EQ(db.callsTo("VENDA_FINAL").back().input("CHE").toString(), "S");
    EXPECT_EQ(db.callsTo("VENDA_FINAL").back().input("PED").toInt(), 1234);
    EXPECT_EQ(sp.che(), "S");

    // a caller may send something else in @CHE for one run
    sp.set("CHE", "N");
    sp.executar();
    EXPECT_EQ(db.callsTo("VENDA_FINAL").back().input("CHE").toString(), "N");
    sp.executar();
    EXPECT_EQ(db.callsTo("VENDA_FINAL").back().input("CHE").toString(), "S");
}

TEST(Channel, AnswerRuleShowsMessageAndStopsOnN)
{
    ScriptedResponder r;
    EXPECT_TRUE(RespostaTratar("S", "  "));
    EXPECT_TRUE(r.messages().empty());
    EXPECT_TRUE(RespostaTratar("S", "Item alterado"));
    EXPECT_FALSE(RespostaTratar("N", "Sem estoque"));
    EXPECT_EQ(r.texts(), (QStringList{"Item alterado", "Sem estoque"}));
    EXPECT_THROW(RespostaExigir("N", ""), ui::Abort);
    EXPECT_NO_THROW(RespostaExigir("A", ""));
}

TEST(Channel, ServerErrorsAndConnectFailuresRaiseWithTheirText)
{
    const Db::EscopoGravar canal;   // the channel itself: its writes run as inside the frame, with no token
    FakeDatabase db;
    db.on("update SAIDA").error("Deadlock victim");
    SqlConnection c("ADOCExecut", specTeste());
    SqlQuery q(&c);
    q.add("update SAIDA set X=1");
    try {
        q.execSql();
        FAIL();
    } catch (const DbError& e) {
        EXPECT_EQ(e.mensagem(), "Deadlock victim");
    }

    db.failConnect("[unixODBC][Driver Manager]Data source name not found");
    SqlConnection outra("ADOConnection1", specTeste());
    SqlQuery q2(&outra);
    q2.add("select 1");
    EXPECT_THROW(q2.open(), DbError);
    db.failConnect({});
    EXPECT_NO_THROW(q2.open());
}

// A connection that was never pointed at the shop's database fails as the
// ODBC driver fails it, before any statement reaches the server.
TEST(Channel, ConnectionWithoutServerOrDatabaseIsRefusedAsTheDriverRefusesIt)
{
    struct Caso {
        const char* nome;
        QString servidor, banco;
        const char* erro;   // empty: the statement runs
    };
    const Caso casos[] = {
        {"never given a target", {}, {}, "Could not find Servername"},
        {"server without database", "srv", {}, "Cannot open database"},
        {"database without server", {}, "loja", "Could not find Servername"},
        {"blank server", "  ", "loja", "Could not find Servername"},
        {"server and database", "srv", "loja", nullptr},
    };
    for (const Caso& k : casos) {
        FakeDatabase db;
        ConnectionSpec destino = specTeste();
        destino.server = k.servidor;
        destino.database = k.banco;
        SqlConnection c("ADOCCupom", destino);
        SqlQuery q(&c);
        q.add("select 1");
        if (!k.erro) {
            EXPECT_NO_THROW(q.open()) << k.nome;
            EXPECT_EQ(db.calls().size(), 1u) << k.nome;
            continue;
        }
        try {
            q.open();
            ADD_FAILURE() << k.nome << ": the statement ran";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.mensagem().contains(QLatin1String(k.erro))) << k.nome << ": " << e.mensagem().toStdString();
            EXPECT_TRUE(e.mensagem().contains("QODBC: Unable to connect")) << k.nome;
        }
        EXPECT_TRUE(db.calls().empty()) << k.nome;
    }
    // The program's own file database (no server keys) needs only its DATABASE.
    EXPECT_TRUE(LojaTeste::ConexaoRecusa("DRIVER={SQLite3};DATABASE=/tmp/x.db;").isEmpty());
    EXPECT_FALSE(LojaTeste::ConexaoRecusa("DRIVER={SQLite3};DATABASE=;").isEmpty());
}

TEST(Channel, PhysicalConnectionIsKeptAndSetUpOnce)
{
    FakeDatabase db;
    SqlConnection c("ADOCExecut", specTeste());
    SqlQuery q(&c);
    for (int i = 0; i < 5; ++i) {
        q.clear();
        q.add("select 1");
        q.open();
        c.desconectar();
    }
    EXPECT_EQ(db.connects(), 1);
    EXPECT_EQ(db.calls().size(), 5u);   // the date-format set-up is not counted as a call
}

TEST(ConnectionSpec, OdbcValuesAreBraceQuoted)
{
    ConnectionSpec s = specTeste();
    s.server = "db.loja,1433";
    s.password = "a;b}c";
    const QString odbc = s.odbcString("FreeTDS");
    EXPECT_TRUE(odbc.contains("SERVER={db.loja};PORT={1433};")) << odbc.toStdString();
    EXPECT_TRUE(odbc.contains("PWD={a;b}}c};")) << odbc.toStdString();
    EXPECT_TRUE(odbc.startsWith("DRIVER={FreeTDS};"));
    s.odbcDriver = "ODBC Driver 18 for SQL Server";
    EXPECT_TRUE(s.odbcString("FreeTDS").contains("SERVER={db.loja,1433};"));
}

TEST(ChannelSession, AFailureInsideATransactionCannotMakeALaterStatementRollBack)
{
    const Db::EscopoGravar canal;   // the channel itself: its writes run as inside the frame, with no token
    FakeDatabase db;
    db.on("update ESTOQUE").error("The UPDATE statement conflicted with the CHECK constraint");
    SqlConnection c("ADOCExecut", specTeste());
    SqlQuery q(&c);
    q.setText("BEGIN TRAN\nupdate SAIDA set SITUACAO='F' where PEDIDO=1\nupdate ESTOQUE set QTD=QTD-1\nCOMMIT TRAN");
    EXPECT_THROW(q.execSql(), DbError);

    // The kept connection is the same physical one, and clean.
    q.clear();
    q.setText("insert into LOGVENDA(PEDIDO) values (1)");
    q.execSql();
    c.fechar();

    EXPECT_EQ(db.connects(), 1);
    const auto calls = db.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_FALSE(calls[1].inTransaction);
    const auto desfeitas = db.undone();
    ASSERT_EQ(desfeitas.size(), 1u);
    EXPECT_TRUE(desfeitas[0].contains("update ESTOQUE"));
    ASSERT_EQ(db.sessionStatements().size(), 2u);   // the set-up, then the restore after the failure
    EXPECT_TRUE(db.sessionStatements()[1].startsWith("IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION;"));
}

// A statement the server refused wrote nothing: it never counts as committed,
// whatever the session does afterwards. Inside a transaction, XACT_ABORT decides
// whether the refusal takes the earlier writes with it; without it a later
// COMMIT keeps them.
TEST(ChannelSession, ARefusedStatementIsNeverCommitted)
{
    const Db::EscopoGravar canal;   // the channel itself: its writes run as inside the frame, with no token
    struct Caso {
        const char* nome;
        QStringList lotes;   // batches of one session, in order; the one with "values (2)" is refused
        int primeira, segunda;   // what the server holds of "values (1)" and of "values (2)"
    };
    const std::vector<Caso> casos{
        {"no transaction", {"insert into T (N) values (1)", "insert into T (N) values (2)"}, 1, 0},
        {"no transaction, XACT_ABORT on",
         {"SET XACT_ABORT ON; insert into T (N) values (1)", "insert into T (N) values (2)"}, 1, 0},
        {"transaction committed after the refusal",
         {"BEGIN TRAN; insert into T (N) values (1)", "insert into T (N) values (2)", "COMMIT TRAN"}, 1, 0},
        {"transaction with XACT_ABORT: the refusal rolls it back",
         {"SET XACT_ABORT ON; BEGIN TRAN; insert into T (N) values (1)", "insert into T (N) values (2)", "COMMIT TRAN"}, 0, 0},
        {"the refused batch's own transaction",
         {"insert into T (N) values (1)", "BEGIN TRAN; insert into T (N) values (2); COMMIT TRAN"}, 1, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        FakeDatabase db;
        db.on("values (2)").error("Deadlock victim");
        FakeSession sessao;
        for (const QString& lote : c.lotes) {
            FakeCall chamada;
            chamada.sql = lote;
            const FakeAnswer a = db.answer(chamada, sessao);
            EXPECT_EQ(a.error.isEmpty(), !lote.contains("values (2)")) << lote.toStdString();
        }
        EXPECT_EQ(db.committed("values (1)"), c.primeira);
        EXPECT_EQ(db.committed("values (2)"), c.segunda);
        EXPECT_EQ(db.committed("insert into T"), c.primeira + c.segunda);
    }

    // Through the channel: refused, then the same statement again once the server takes it.
    FakeDatabase db;
    db.on("update SAIDA").once().error("Deadlock victim");
    SqlConnection c("ADOCExecut", specTeste());
    SqlQuery q(&c);
    q.add("update SAIDA set X=1 where PEDIDO=15");
    EXPECT_THROW(q.execSql(), DbError);
    EXPECT_EQ(db.committed("update SAIDA"), 0);
    EXPECT_TRUE(db.undone().empty()) << "a refusal undoes nothing that was written";
    q.execSql();
    EXPECT_EQ(db.committed("update SAIDA"), 1);
}

TEST(ChannelSession, ABatchThatChangesTheSessionLeavesItAsItFoundIt)
{
    const Db::EscopoGravar canal;   // the channel itself: its writes run as inside the frame, with no token
    FakeDatabase db;
    SqlConnection c("ADOCExecut", specTeste());
    SqlQuery q(&c);
    // Succeeds, but would leave XACT_ABORT on and a transaction open.
    q.setText("SET XACT_ABORT ON\nBEGIN TRANSACTION\nupdate SAIDA set X=1");
    q.execSql();
    q.clear();
    q.setText("select PEDIDO from SAIDA");
    q.open();
    const auto calls = db.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_FALSE(calls[1].xactAbort);
    EXPECT_FALSE(calls[1].inTransaction);
    ASSERT_EQ(db.undone().size(), 1u);   // the transaction nobody committed

    // Ordinary statements cost no extra round trip.
    const int antes = db.sessionStatements().size();
    for (const char* t : {"update SAIDA set OBS='x' where PEDIDO=1", "declare @X int\nset @X = 1", "exec VENDA_ALTERAR 1"}) {
        q.clear();
        q.setText(t);
        q.execSql();
    }
    EXPECT_EQ(db.sessionStatements().size(), antes);
}

TEST(ChannelSession, ABatchThatChangesTheLanguageLeavesTheLoginsLanguage)
{
    // Sale documents and tickets run "set language brazilian"; the next statement
    // on the same connection must read and write dates as the login's language does.
    FakeDatabase db;
    SqlConnection c("ADOCRelatorio", specTeste());
    SqlQuery q(&c);
    q.setText("set language brazilian\nselect PEDIDO, PEDDATA from SAIDA where PEDIDO=1");
    q.open();
    q.clear();
    q.setText("select PEDDATA from SAIDA where PEDDATA >= '2026-12-01'");
    q.open();
    const auto calls = db.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].language, "us_english");
    EXPECT_EQ(calls[1].language, "us_english");
    const QString restauro = db.sessionStatements().last();
    ASSERT_TRUE(restauro.startsWith(Db::RestauroInicio));
    // The language goes back before DATEFORMAT, which SET LANGUAGE would otherwise undo.
    EXPECT_LT(restauro.indexOf("SET LANGUAGE N'us_english';"), restauro.indexOf("SET DATEFORMAT ymd;"));
    EXPECT_GE(restauro.indexOf("SET LANGUAGE N'us_english';"), 0) << restauro.toStdString();
}

TEST(ChannelSession, ProcedureRowsComeBeforeItsOutputsAndItsNIsARefusal)
{
    const Db::EscopoGravar canal;   // the channel itself: its writes run as inside the frame, with no token
    FakeDatabase db;
    ScriptedResponder operador;
    db.proc("SP_LIBERCAO_ACOMPANHAMENTO")
        .rows({"MEN", "STATUS", "COD"}, {{"Pedido enviado", "L", 1}, {"Sem limite", "N", 2}})
        .outputs({{"CHE", "N"}, {"MEN", "Venda recusada"}});
    SqlConnection c("ADOCExecut", specTeste());
    StoredProc sp(&c, "SP_LIBERCAO_ACOMPANHAMENTO");
    sp.retorno().entrada("COD", ParamTipo::Integer).resposta(200);
    sp.set("COD", 10);
    sp.executar();   // run for its answer only
    EXPECT_EQ(sp.che(), "N");
    EXPECT_FALSE(RespostaTratar(sp.che(), sp.men()));
    sp.abrir();      // run for its rows as well
    EXPECT_EQ(sp.resultado().recordCount(), 2);
    EXPECT_EQ(sp.resultado().field("MEN").asString(), "Pedido enviado");
    EXPECT_EQ(sp.che(), "N");
}

TEST(FreeTdsConf, EntryOfACheckedServer)
{
    ConnectionSpec s = specTeste();
    s.encrypt = true;
    s.servidorNome = "balcao-suporte";
    s.certificadoCA = "/etc/ssl/certs/ca-certificates.crt";
    struct Caso { const char* server; const char* ondeFica; };
    const Caso casos[] = {
        {"sup.exemplo.com.br,1433", "\thost = sup.exemplo.com.br\n\tport = 1433\n"},
        {"sup.exemplo.com.br\\SQLEXPRESS", "\thost = sup.exemplo.com.br\n\tinstance = SQLEXPRESS\n"},
        {"sup.exemplo.com.br", "\thost = sup.exemplo.com.br\n"},
    };
    for (const Caso& c : casos) {
        s.server = c.server;
        EXPECT_EQ(FreeTdsConfTexto({s}), QString("[balcao-suporte]\n") + c.ondeFica
                                             + "\ttds version = 7.4\n\tencryption = require\n"
                                               "\tca file = /etc/ssl/certs/ca-certificates.crt\n"
                                               "\tcheck certificate hostname = yes\n")
            << c.server;
    }
    // The file the shop used before keeps its entries, ahead of ours.
    s.server = "sup";
    EXPECT_TRUE(FreeTdsConfTexto({s}, "[global]\n\ttds version = auto").startsWith("[global]\n\ttds version = auto\n\n[balcao-suporte]\n"));
}

TEST(FreeTdsConf, ValuesThatWouldAddLinesGiveNoEntry)
{
    ConnectionSpec s = specTeste();
    s.encrypt = true;
    s.servidorNome = "balcao-suporte";
    s.certificadoCA = "/etc/ssl/certs/ca-certificates.crt";
    for (const char* server : {"sup\n\tca file = /tmp/meu.pem", "sup;x", "sup]\n[global", "sup#x", ""}) {
        s.server = server;
        EXPECT_TRUE(FreeTdsConfTexto({s}).isEmpty()) << server;
    }
    s.server = "sup";
    for (const char* ca : {"/tmp/a.pem\n\tcheck certificate hostname = no", "/tmp/a#.pem", ""}) {
        s.certificadoCA = ca;
        EXPECT_TRUE(FreeTdsConfTexto({s}).isEmpty()) << ca;
    }
}
