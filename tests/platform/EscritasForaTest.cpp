// Outside Db::Gravar the data module refuses a writing statement: what counts
// as one, and what each mode does when it runs.
#include "platform/db/Escritas.h"
#include "platform/db/Gravacao.h"
#include "platform/db/Pendencia.h"
#include "platform/db/SqlConnection.h"
#include "platform/db/SqlQuery.h"
#include "platform/db/StoredProc.h"
#include "tests/support/ConexaoTeste.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

TEST(EscritasFora, OQueEscreve)
{
    struct Caso {
        const char* sql;
        const char* escrita;   // "" : nothing written
        const char* conexao = "ADOCExecut";
    };
    const Caso casos[] = {
        {"SELECT * FROM PRODUTO WHERE PROCODIGO=1", ""},
        {"select 'UPDATE X SET A=1' as t -- DELETE FROM Y", ""},
        {"/* INSERT INTO Z */ SELECT 1", ""},
        {"UPDATE PRODUTO SET PROATIVO='N' WHERE PROCODIGO=1", "UPDATE PRODUTO"},
        {"update [dbo].[SAIDA] set X=1", "UPDATE SAIDA"},
        {"insert into CAIXA_LANC(A) values(1)", "INSERT CAIXA_LANC"},
        {"INSERT CAIXA_LANC VALUES(1)", "INSERT CAIXA_LANC"},
        {"DELETE FROM PARCSAIDA WHERE PEDIDO=1", "DELETE PARCSAIDA"},
        {"DELETE PARCSAIDA WHERE PEDIDO=1", "DELETE PARCSAIDA"},
        {"MERGE INTO CONTRATO AS c USING (SELECT 1 A) s ON 1=0 WHEN NOT MATCHED THEN INSERT (A) VALUES (s.A);", "MERGE CONTRATO"},
        {"DECLARE @T TABLE(A int); INSERT INTO @T VALUES(1); UPDATE @T SET A=2; DELETE FROM @T", ""},
        {"CREATE TABLE #R(A int); INSERT INTO #R SELECT 1; SELECT A INTO #S FROM #R; DROP TABLE #R", ""},
        {"SELECT A INTO COPIA FROM PRODUTO", "SELECT INTO COPIA"},
        {"SELECT 1 FROM SAIDA WITH (UPDLOCK,HOLDLOCK) WHERE PEDIDO=1", ""},
        {"SELECT INSERTED_EM, DELETED FROM X", ""},
        {"DECLARE @x int; FETCH NEXT FROM c INTO @x", ""},
        {"DECLARE @CHE char(1) = ?;\nEXEC @RETURN_VALUE = [VENDA_FINAL] @CHE = @CHE OUTPUT;", "EXEC VENDA_FINAL"},
        {"DECLARE @CHE char(1) = ?;\nEXEC @RETURN_VALUE = [VENDA_VERIF_PAGTO] @CHE = @CHE OUTPUT;", ""},
        {"exec sp_pesquisas_cadastros 1", ""},
        {"exec dbo.SP_VENDA_PRODUTO_ITEM_EXCLUIR 1", "EXEC SP_VENDA_PRODUTO_ITEM_EXCLUIR"},
        {"EXECUTE sp_executesql @SQL", "EXEC SP_EXECUTESQL"},
        {"EXEC(@sql)", "EXEC (@sql"},
        {"SELECT EXECUTADO FROM TAREFA", ""},
        {"Insert into erro_sql(clicod) values(1)", ""},
        {"exec sp_log_sistema 1,94", ""},
        {"if not exists(select 1 from PARAMETRO_GRIDS) INSERT INTO PARAMETRO_GRIDS(A) VALUES(1)", ""},
        // The support database's copy of a note's XML is allowed there only: the
        // shop's own table of that name is written under the frame.
        {"UPDATE nota_fiscal_xml SET docxml=NULL", "", "DMS1.ADOCSuporte"},
        {"UPDATE NOTA_FISCAL_XML SET XMLNFE=NULL", "UPDATE NOTA_FISCAL_XML"},
        {"exec sp_import_cliente_json 7,'{}'", "", "ADOCPIX"},
        {"update WEBHOOK_BB_PIX set Processado=1 where TxId='x' and Processado=0", "", "DMPrint.ADOCPIX"},
        {"update WEBHOOK_BB_PIX set Processado=1 where TxId='x' and Processado=0", "UPDATE WEBHOOK_BB_PIX"},
        // The first write outside the lists names the batch.
        {"INSERT INTO ERRO_SQL(A) VALUES(1); UPDATE CLIENTE SET A=1", "UPDATE CLIENTE"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(Db::EscritaDoLote(QString::fromUtf8(c.sql), QString::fromUtf8(c.conexao)), QString::fromUtf8(c.escrita)) << c.sql;
}

TEST(EscritasFora, ListasDizemPorque)
{
    for (const auto* lista : {&Db::ProcedimentosLeitura(), &Db::EscritasPermitidas(), &Db::ProcedimentosVeredito()})
        for (const Db::Declarada& d : *lista) EXPECT_GT(qstrlen(d.porque), 10u) << d.nome;
}

struct EscritasForaModo : ::testing::Test {
    FakeDatabase db;
    ScriptedResponder operador;
    SqlConnection c{"ADOCExecut", specTeste()};
    QByteArray ambiente;
    void SetUp() override
    {
        ambiente = qgetenv("BALCAO_ESCRITAS_FORA");
        qunsetenv("BALCAO_ESCRITAS_FORA");
        // This test makes the refusal on purpose: the fake's hook would fail it.
        Db::EscritasForaObservador({});
    }
    void TearDown() override
    {
        if (ambiente.isNull()) qunsetenv("BALCAO_ESCRITAS_FORA");
        else qputenv("BALCAO_ESCRITAS_FORA", ambiente);
        Db::EscritasForaRegistrador({});
    }
    void escrever(const QString& sql)
    {
        SqlQuery q(&c);
        q.setText(sql);
        q.execSql();
    }
};

TEST_F(EscritasForaModo, CadaModoFazOQueDiz)
{
    // Inside the frame nothing is said, whatever the mode.
    qputenv("BALCAO_ESCRITAS_FORA", "erro");
    {
        const Db::EscopoGravar escopo;
        escrever(QStringLiteral("UPDATE PRODUTO SET A=1"));
    }
    EXPECT_TRUE(db.escritasFora().isEmpty());
    EXPECT_EQ(db.callsWith("UPDATE PRODUTO").size(), 1u);

    // Erro: refused before it reaches the server, naming the statement.
    try {
        escrever(QStringLiteral("UPDATE PRODUTO SET A=2"));
        ADD_FAILURE() << "a write outside the frame ran";
    } catch (const std::logic_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("UPDATE PRODUTO"))) << e.what();
    }
    EXPECT_TRUE(db.callsWith("A=2").empty());

    // A procedure component's batch is checked as it runs, too.
    StoredProc sp(&c, QStringLiteral("SP_VENDA_PRODUTO_ITEM_EXCLUIR"));
    sp.entrada(QStringLiteral("PED"), ParamTipo::Integer);
    EXPECT_THROW(sp.executar(), std::logic_error);
    StoredProc leitura(&c, QStringLiteral("VENDA_VERIF_PAGTO"));
    leitura.entrada(QStringLiteral("PED"), ParamTipo::Integer);
    EXPECT_NO_THROW(leitura.executar());
    // A procedure that lists and stores, called only to list: a read while
    // declared so around that call, and a write again after it.
    StoredProc lista(&c, QStringLiteral("SP_LIBERCAO_MENSAGEM"));
    lista.entrada(QStringLiteral("MEN"), ParamTipo::VarChar, 2000);
    {
        const Db::LeituraDeclarada soLista("@MEN vazio");
        EXPECT_NO_THROW(lista.executar());
    }
    EXPECT_THROW(lista.executar(), std::logic_error);

    // Log (the shipped program): it runs, and the log names it.
    qputenv("BALCAO_ESCRITAS_FORA", "log");
    QStringList log;
    Db::EscritasForaRegistrador([&](const QString& l) { log << l; });
    escrever(QStringLiteral("DELETE FROM PARCSAIDA WHERE PEDIDO=7"));
    EXPECT_EQ(db.callsWith("PEDIDO=7").size(), 1u);
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].contains(QStringLiteral("DELETE PARCSAIDA"))) << qPrintable(log[0]);
    EXPECT_TRUE(log[0].contains(QStringLiteral("ADOCExecut"))) << qPrintable(log[0]);

    // Lista (the tests while the areas are brought in): it runs and is kept.
    qputenv("BALCAO_ESCRITAS_FORA", "lista");
    escrever(QStringLiteral("INSERT INTO CLIENTE(A) VALUES(1)"));
    EXPECT_EQ(db.callsWith("INSERT INTO CLIENTE").size(), 1u);
    EXPECT_EQ(log.size(), 1);
    EXPECT_TRUE(db.escritasFora().last().contains(QStringLiteral("INSERT CLIENTE")));
}

TEST_F(EscritasForaModo, GravarAbreOEscopoSoParaAEscrita)
{
    qputenv("BALCAO_ESCRITAS_FORA", "erro");
    const Db::Linha linha{QStringLiteral("PRODUTO"), {{QStringLiteral("PROCODIGO"), 1}}, {{QStringLiteral("A"), 1}}};
    Db::Gravar(QStringLiteral("produto|1"), QStringLiteral("o produto"), Db::Envio{linha.enviado, {}, {}},
               [&] {
                   escrever(QStringLiteral("UPDATE PRODUTO SET A=1 WHERE PROCODIGO=1"));
                   return QVariant();
               },
               linha);
    EXPECT_FALSE(Db::DentroDeGravar());
    EXPECT_THROW(escrever(QStringLiteral("UPDATE PRODUTO SET A=1 WHERE PROCODIGO=1")), std::logic_error);
}

// A procedure that refuses without an error is written only with its verdict
// declared: without it, a refusal whose answer was lost would read as written.
TEST_F(EscritasForaModo, UmProcedimentoQueRecusaSemErroSoVaiComSeuVeredito)
{
    qputenv("BALCAO_ESCRITAS_FORA", "erro");
    for (const Db::Declarada& d : Db::ProcedimentosVeredito()) {
        const QString nome = QString::fromUtf8(d.nome);
        SCOPED_TRACE(d.nome);
        for (const bool comVeredito : {false, true}) {
            StoredProc sp(&c, nome);
            sp.entrada(QStringLiteral("PED"), ParamTipo::Integer).resposta();
            sp.set(QStringLiteral("PED"), 1);
            Db::Envio envio{{{QStringLiteral("PED"), 1}}, {}, {}};
            if (comVeredito) envio.veredito = Db::Veredito{QStringLiteral("@CHE='N'"), QStringLiteral("@MEN")};
            const auto gravar = [&] {
                Db::Gravar(QStringLiteral("venda|1"), QStringLiteral("a venda"), envio,
                           [&] {
                               sp.executar();
                               return QVariant();
                           },
                           Db::Leitura{});
            };
            if (comVeredito) EXPECT_NO_THROW(gravar());
            else EXPECT_THROW(gravar(), std::logic_error);
        }
    }
    // Calling one only inside a longer batch is caught as well.
    EXPECT_EQ(Db::ProcedimentosDoLote(QStringLiteral("DECLARE @CHE char(1);\nEXEC @R = [dbo].[VENDA_FINAL] @CHE=@CHE OUTPUT; exec('x')")),
              QStringList{QStringLiteral("VENDA_FINAL")});
}


// A write that makes a new row keeps the row's number with its token: read
// afterwards above a mark, another workstation's row could answer for it. A
// new row's write without that expression is a write outside the frame.
TEST_F(EscritasForaModo, UmaLinhaNovaSoVaiComSeuNumeroGuardadoNoToken)
{
    qputenv("BALCAO_ESCRITAS_FORA", "erro");
    struct Caso {
        const char* nome;
        bool linhaNova;
        const char* valor;
        const char* sql;
        bool recusada;
    };
    const Caso casos[] = {
        {"a new row, its number not kept", true, "", "INSERT INTO ACOMPANHAMENTO(ASSUNTO) VALUES('a')", true},
        {"a new row numbered by a procedure, not kept", true, "", "DECLARE @COD int; EXEC SP_CAIXA_LANC @COD=@COD OUTPUT", true},
        {"a new row, its identity kept", true, "SCOPE_IDENTITY()", "INSERT INTO ACOMPANHAMENTO(ASSUNTO) VALUES('b')", false},
        {"a new row, the batch's number kept", true, "@SEG", "DECLARE @SEG int=1; INSERT INTO SAIDA_ORCAMENTO(SEGORC) VALUES(@SEG)", false},
        {"an existing row needs no number", false, "", "UPDATE ACOMPANHAMENTO SET ASSUNTO='c' WHERE CODACOM=1", false},
        {"a read is no write", true, "", "SELECT MAX(CODACOM) FROM ACOMPANHAMENTO", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db.clearCalls();
        const QString sql = QString::fromUtf8(c.sql);
        const auto escrita = [&] {
            const Db::EscopoGravar escopo(Db::GravacaoNovoToken(), QString::fromUtf8(c.valor), {}, {}, c.linhaNova);
            escrever(sql);
        };
        if (c.recusada) {
            try {
                escrita();
                ADD_FAILURE() << "a new row went without its number kept";
            } catch (const std::logic_error& e) {
                EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("Envio::valor"))) << e.what();
            }
            EXPECT_TRUE(db.calls().empty()) << "nothing reaches the server";
        } else {
            EXPECT_NO_THROW(escrita());
            EXPECT_EQ(db.calls().size(), 1u);
        }
    }
}

} // namespace
