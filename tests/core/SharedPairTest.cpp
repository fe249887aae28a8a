// The shared pair against the fake database and against a real ODBC driver.
#include "core/Sessao.h"
#include "core/UConexao.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "platform/db/DbError.h"
#include "platform/db/SqlConnection.h"
#include "platform/paths/Paths.h"
#include "platform/db/Pendencia.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(SharedPair, JsonProcedureGoesAsOneLiteralWithApostrophesDoubled)
{
    FakeDatabase db;
    TDM1 dm;
    // The document keeps a raw \r between JSON tokens, and its value holds an apostrophe, quotes
    // and a tab. JsonEscapar turns the quotes and the tab into JSON escapes and leaves the
    // apostrophe for SqlTexto.
    const QString doc = QStringLiteral("{\r\"nome\": ") + JsonEscapar(QString::fromUtf8("D'Ávila \"Tintas\"\tLtda")) + QStringLiteral("\r}");
    // Run as the payment runs it: a write, inside the frame.
    Db::Gravar(Db::Registro(QStringLiteral("teste.pagamento"), {1}), QStringLiteral("o pagamento"), Db::Envio{{{QStringLiteral("doc"), doc}}, {}, {}},
               [&] {
                   // The whole document goes through SqlTexto as one T-SQL literal, so SqlTexto is
                   // the only step that doubles the apostrophe.
                   dm.Abrir(QStringLiteral("exec sp_venda_pagamento_json ") + SqlTexto(doc));
                   return QVariant();
               },
               Db::Leitura{});
    // Only the fake database's calls to this procedure are collected. Exactly one is expected, and
    // it runs on ADOCExecut, the connection used inside the write.
    const auto calls = db.callsTo("sp_venda_pagamento_json");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].connection, "ADOCExecut");
    // The apostrophe reaches the server doubled exactly once: the server reads D'Ávila back.
    EXPECT_EQ(calls[0].sql, QString::fromUtf8("exec sp_venda_pagamento_json '{\r\"nome\": \"D''Ávila \\\"Tintas\\\"\\tLtda\"\r}'"));
}

TEST(SharedPair, QuotingHelpersResistHostileText)
{
    struct Caso { const char* entrada; const char* aspas; const char* json; };
    const Caso casos[] = {
        {"D'Ávila", "D''Ávila", "\"D'Ávila\""},
        {"'; drop table X --", "''; drop table X --", "\"'; drop table X --\""},
        {"a\\b", "a\\b", "\"a\\\\b\""},
        {"linha1\r\nlinha2\rlinha3\nfim", "linha1\r\nlinha2\rlinha3\nfim", "\"linha1\\nlinha2\\nlinha3\\nfim\""},
        {"tab\there", "tab\there", "\"tab\\there\""},
        {"\x01", "\x01", "\"\\u0001\""},
        {"", "", "\"\""},
    };
    for (const auto& c : casos) {
        const QString e = QString::fromUtf8(c.entrada);
        EXPECT_EQ(AspasDuplicar(e), QString::fromUtf8(c.aspas)) << c.entrada;
        EXPECT_EQ(JsonEscapar(e), QString::fromUtf8(c.json)) << c.entrada;
    }
    // SqlTexto doubles the apostrophes and then wraps the text in one pair of them.
    // ValorSqlFormatar writes a point, drops trailing zeros and accepts a comma in its input, so
    // "-1234,5678" becomes "-1234.5678" and an empty Money becomes "0".
    EXPECT_EQ(SqlTexto("'; drop table X --"), "'''; drop table X --'");
    EXPECT_EQ(ValorSqlFormatar(Money::fromString(u"2075.50")), "2075.5");
    EXPECT_EQ(ValorSqlFormatar(Money::fromString(u"-1234,5678")), "-1234.5678");
    EXPECT_EQ(ValorSqlFormatar(Money()), "0");
}

TEST(SharedPair, WithoutConfigTheFirstUseNamesTheMissingFile)
{
    QTemporaryDir dir;
    // The empty temporary folder becomes the program folder, so ConfigDB.ini is looked for where
    // it does not exist.
    Paths::definirPastaPrograma(dir.path());
    SessaoReiniciar();
    ScriptedResponder operador;
    // The real ODBC path with no ConfigDB.ini: the box names the file and how
    // to write it, and the driver is never asked.
    Db::definirDriverQt("QODBC");
    TDM1 dm;
    // Both connections of TDM1 go through the same check. For each, Protegido must report the
    // failure by returning false, with exactly one error box. That box carries
    // ConfigDBAusenteTexto for the expected path, names the balcao-configdb command and never says
    // ODBC.
    for (SqlConnection* c : {&dm.ADOCExecut, &dm.ADOConnection1}) {
        SqlQuery q(c);
        q.setText("select 1");
        operador.clear();
        EXPECT_FALSE(ui::Protegido([&] { q.open(); }));
        ASSERT_EQ(operador.messages().size(), 1u);
        EXPECT_EQ(operador.messages()[0].icone, ui::Icone::Erro);
        EXPECT_EQ(operador.last(), ConfigDBAusenteTexto(dir.filePath("ConfigDB.ini")));
        EXPECT_TRUE(operador.last().contains("balcao-configdb --arquivo")) << operador.last().toStdString();
        EXPECT_FALSE(operador.last().contains("ODBC")) << operador.last().toStdString();
    }
    // The program folder is set back to empty, so later tests do not look in the deleted temporary
    // folder.
    Paths::definirPastaPrograma({});
}

namespace {
// SQLite's ODBC driver stands in for SQL Server: the same channel code, the real driver path.
ConnectionSpec sqliteLocal(const QTemporaryDir& dir)
{
    // This sets the process-wide Qt driver name before any connection is built. The spec then
    // names the SQLite3 ODBC driver and a file inside the temporary folder, with SQL Server
    // handling off.
    Db::definirDriverQt("QODBC");
    ConnectionSpec alvo;
    alvo.odbcDriver = "SQLite3";
    alvo.database = dir.filePath("loja.db");
    alvo.sqlServer = false;
    return alvo;
}
}

TEST(SharedPair, RealOdbcDriverRunsBoundStatements)
{
    QTemporaryDir dir;
    SqlConnection c("ADOCExecut", sqliteLocal(dir));
    SqlQuery q(&c);
    // Creating the table is the first statement that reaches the driver, so a failure here is
    // reported as a missing driver.
    try {
        q.setText("create table CLIENTE (CLIECODIGO integer, CLIENOME varchar(60), LIMITE numeric(12,2))");
        q.execSql();
    } catch (const DbError& e) {
        FAIL() << "SQLite ODBC driver (libsqliteodbc) must be installed: " << e.what();
    }
    q.clear();
    q.add("insert into CLIENTE values (:COD, :NOME, :LIM)");
    // The hostile name goes in only as a bound parameter. Reading it back unchanged, with the
    // table still present, shows the text stayed a value.
    q.setParam("COD", 7);
    q.setParam("NOME", QString::fromUtf8("D'Ávila'; drop table CLIENTE --"));
    q.setParam("LIM", QVariant::fromValue(Money::fromString(u"1500.25")));
    EXPECT_NO_THROW(q.execSql());
    q.clear();
    q.add("select CLIECODIGO, CLIENOME, LIMITE from CLIENTE where CLIENOME = :NOME");
    // The lower-case names "nome" and "clienome" are expected to match :NOME and CLIENOME. The
    // limit is expected back through numeric(12,2) as exactly the same Money.
    q.setParam("nome", QString::fromUtf8("D'Ávila'; drop table CLIENTE --"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.field("CLIECODIGO").asInt(), 7);
    EXPECT_EQ(q.field("clienome").asString(), QString::fromUtf8("D'Ávila'; drop table CLIENTE --"));
    EXPECT_EQ(q.field("LIMITE").asMoney(), Money::fromString(u"1500.25"));
    c.fechar();
}

TEST(SharedPair, RealOdbcDriverLetsNoFailedTransactionReachTheNextStatement)
{
    QTemporaryDir dir;
    SqlConnection c("ADOCExecut", sqliteLocal(dir));
    SqlQuery q(&c);
    q.setText("create table LOGVENDA (PEDIDO integer)");
    q.execSql();

    // A transaction opened and then a failure: the kept connection must not carry it on.
    q.clear();
    // An explicit transaction is opened, and then a statement fails with DbError inside it.
    q.setText("BEGIN TRANSACTION");
    q.execSql();
    q.clear();
    q.setText("insert into TABELA_QUE_NAO_EXISTE values (1)");
    EXPECT_THROW(q.execSql(), DbError);
    q.clear();
    q.setText("insert into LOGVENDA values (7)");
    // The insert runs after the failure. fechar would roll back a transaction still open, so the
    // count of 1 read after closing shows the row was committed.
    EXPECT_NO_THROW(q.execSql());
    // The end of the connection would roll back anything still open.
    c.fechar();

    // The query is reused after fechar; the test expects its connection to open again for this
    // select.
    q.clear();
    q.setText("select count(*) AS N from LOGVENDA");
    q.open();
    EXPECT_EQ(q.field("N").asInt(), 1);
    c.fechar();
}
