// The sale data module's procedure components against the fake database.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "platform/db/DbError.h"
#include "platform/db/Escritas.h"
#include "platform/db/Pendencia.h"
#include "sale/UDMPE.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ModulosTeste.h"

#include <gtest/gtest.h>

namespace {

// Members are built in declaration order and destroyed in reverse, so the fake database exists
// before either module is set up and outlives both.
struct Modulos {
    FakeDatabase db;
    SessaoNova sessao;
    ModuloGlobal<TDM1> dm1{DM1};
    ModuloGlobal<TDMPE> dmpe{DMPE};
};

// Component, procedure, number of parameters after @RETURN_VALUE, and one
// input and one in-out parameter with their declared types.
struct CasoDmpe {
    // A pointer to member, so one table row can pick the same component out of whichever TDMPE the
    // test builds.
    StoredProc TDMPE::*componente;
    QString procedimento;
    int parametros;
    // An empty name means the case checks no input parameter, as for ADOSPConfig.
    QString entrada, tipoEntrada;
    // An empty name means no output is checked, as for the two SP_PESQUISAS_CADASTROS rows.
    QString saida, tipoSaida;
};

} // namespace

TEST(DMPE, EveryComponentCallsItsProcedureWithTypedNamedParameters)
{
    // ADOSPPesqProd and ADOSPCliente share SP_PESQUISAS_CADASTROS, so the table has one row per
    // component, not one per procedure name.
    const std::vector<CasoDmpe> casos = {
        {&TDMPE::ADOSPVendaInicio, "VENDA_INICIO", 5, "EMP", "decimal(4,0)", "PED", "int"},
        {&TDMPE::ADOSPProduto, "SP_VENDA_PRODUTO", 19, "CBP", "varchar(30)", "MEN", "varchar(3000)"},
        {&TDMPE::ADOSPProdutoAlterar, "VENDA_PRODUTO_ALTERAR_TAB", 19, "OPE", "varchar(1)", "PDE", "decimal(10,7)"},
        {&TDMPE::ADOSPProdutoExcluirItem, "SP_VENDA_PRODUTO_ITEM_EXCLUIR", 8, "USU", "int", "MEN", "varchar(2000)"},
        {&TDMPE::ADOSTabelaValores, "SP_VENDA_PRODUTO_VALOR_TAB", 18, "PRO", "int", "VAL3", "decimal(12,2)"},
        {&TDMPE::ADOSValores, "SP_API_VENDAS_PRODUTO_VALORES_TAB", 33, "QTD", "decimal(15,3)", "PEDDEV", "bigint"},
        {&TDMPE::ADOSPDescJuros, "SP_VENDA_DESC_JURO", 10, "OPE", "varchar(1)", "RES", "varchar(5000)"},
        {&TDMPE::ADOSPConfig, QString::fromUtf8("VENDA_CONFIGURACÃO"), 14, "", "", "N07", "varchar(50)"},
        {&TDMPE::ADOSPPagamento, "VENDA_VERIF_PAGTO", 7, "TIP", "int", "CHQ", "decimal(12,2)"},
        {&TDMPE::ADOSCliente, "VENDA_VERIF_CLIE", 8, "VAL", "decimal(12,2)", "MEN", "varchar(200)"},
        {&TDMPE::ADOSPConfEstoqC, "VENDA_CONFERI_ESTOQ", 4, "EMP", "int", "MEN", "varchar(4000)"},
        {&TDMPE::ADOSPVerifDadosClie, "VENDA_CLIENTE_DADOS_VERIF", 7, "EMP", "decimal(4,0)", "ABR", "varchar(1)"},
        {&TDMPE::ADOSPVerifCondicao, "VENDA_VERIF_FATURAMENTO", 6, "COD", "int", "MEN", "varchar(2000)"},
        {&TDMPE::ADOSPFinaliza, "VENDA_FINAL", 19, "KMR", "decimal(7,1)", "TIT", "varchar(1)"},
        {&TDMPE::ADOSPVendAlterar, "VENDA_ALTERAR", 6, "TIP", "varchar(1)", "MEN", "varchar(1000)"},
        {&TDMPE::ADOSPTransf, "SP_MOV_ESTOQ_ENVREC", 7, "OPE", "varchar(1)", "MEN", "varchar(500)"},
        {&TDMPE::ADOSPPesqProd, "SP_PESQUISAS_CADASTROS", 1, "SQL", "varchar(7000)", "", ""},
        {&TDMPE::ADOSPCliente, "SP_PESQUISAS_CADASTROS", 1, "SQL", "varchar(7000)", "", ""},
    };
    Modulos m;
    // Fails if the module holds a component that the table leaves out.
    EXPECT_EQ(m.dmpe.procedimentos().size(), casos.size());
    for (const CasoDmpe& c : casos) {
        SCOPED_TRACE(c.procedimento.toStdString());
        // Applies the member pointer to this module's instance.
        StoredProc& sp = m.dmpe.*c.componente;
        EXPECT_EQ(sp.procedimento(), c.procedimento);
        EXPECT_EQ(sp.conexao(), &m.dmpe.ADOCExecut);
        // ASSERT rather than EXPECT, so front() on the next line never reads an empty list.
        ASSERT_EQ(int(sp.parametros().size()), c.parametros + 1);
        EXPECT_EQ(sp.parametros().front().direcao, ParamDirecao::ReturnValue);

        // Calls and rules are cleared for each case, so callsTo sees only this run, and an output
        // rule from an earlier case with the same procedure name does not carry over.
        m.db.clearCalls();
        m.db.clearRules();
        const QString hostil = QString::fromUtf8("D'Ávila'; drop table X --");
        if (!c.entrada.isEmpty()) {
            // Text parameters get the hostile string and every other type gets 7, for example @EMP
            // decimal(4,0) of VENDA_INICIO receives 7.
            const bool texto = c.tipoEntrada.startsWith("varchar");
            sp.set(c.entrada, texto ? QVariant(hostil) : QVariant(7));
        }
        if (!c.saida.isEmpty()) m.db.proc(c.procedimento).outputs({{c.saida, "42"}});
        // Run as the program runs them: inside the frame (most of them write).
        Db::Envio envio{{{QStringLiteral("P"), c.procedimento}}, {}, {}};
        // Those that refuse without an error go with their verdict, as the program sends them.
        for (const Db::Declarada& d : Db::ProcedimentosVeredito())
            if (c.procedimento.compare(QString::fromUtf8(d.nome), Qt::CaseInsensitive) == 0)
                envio.veredito = Db::Veredito{QStringLiteral("@CHE='N'"), QStringLiteral("@MEN")};
        // The record is keyed by the procedure name; the lambda runs the component inside Gravar
        // and returns an empty QVariant because no value is read from it.
        Db::Gravar(Db::Registro(QStringLiteral("teste.componente"), {c.procedimento}), QStringLiteral("o procedimento"), envio,
                   [&] {
                       sp.executar();
                       return QVariant();
                   },
                   Db::Leitura{});

        const auto calls = m.db.callsTo(c.procedimento);
        // Exactly one call per execution: a retry or a duplicate send would fail here.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].connection, "DMPE.ADOCExecut");
        if (!c.entrada.isEmpty()) {
            // Each input is declared and bound, for example "DECLARE @CBP varchar(30) = ?;" for
            // SP_VENDA_PRODUTO.
            EXPECT_TRUE(calls[0].sql.contains(QStringLiteral("DECLARE @%1 %2 = ?;").arg(c.entrada, c.tipoEntrada)));
            if (c.tipoEntrada.startsWith("varchar")) EXPECT_EQ(calls[0].input(c.entrada).toString(), hostil);
            else EXPECT_EQ(calls[0].input(c.entrada).toInt(), 7);
            EXPECT_FALSE(calls[0].sql.contains("drop table"));
        }
        if (!c.saida.isEmpty()) {
            EXPECT_TRUE(calls[0].sql.contains(QStringLiteral("DECLARE @%1 %2 = ?;").arg(c.saida, c.tipoSaida)));
            // The in-out parameter is passed back by name, for example "@MEN = @MEN OUTPUT".
            EXPECT_TRUE(calls[0].sql.contains(QStringLiteral("@%1 = @%1 OUTPUT").arg(c.saida)));
            EXPECT_EQ(sp.get(c.saida).asString(), "42");
        }
    }
}

TEST(DMPE, ParametersKeepTheirOrderAndRangesExpand)
{
    Modulos m;
    QStringList nomes;
    for (const auto& p : m.dmpe.ADOSPConfig.parametros()) nomes << p.nome;
    // The range N01 to N07 appears as seven separate parameters, in declaration order after
    // @RETURN_VALUE and @TAB.
    EXPECT_EQ(nomes.join(','), "RETURN_VALUE,TAB,N01,N02,N03,N04,N05,N06,N07,TIP,JUR,JSN,TBJ,PESQCRED,USACRED");
    nomes.clear();
    for (const auto& p : m.dmpe.ADOSPPagamento.parametros()) nomes << p.nome;
    EXPECT_EQ(nomes.join(','), "RETURN_VALUE,PED,EMP,TIP,CHE,MEN,TIT,CHQ");
    // @CHE is sent as 'S' on every run
    m.dmpe.ADOSPPagamento.executar();
    EXPECT_EQ(m.db.callsTo("VENDA_VERIF_PAGTO").at(0).input("CHE").toString(), "S");

    // Built with no connection, only to test how declarations are parsed.
    StoredProc ruim(nullptr, "X");
    // A declaration with the type money throws, and so does one whose name lacks the leading @.
    EXPECT_THROW(ParametrosDeclarar(ruim, "@A money"), DbError);
    EXPECT_THROW(ParametrosDeclarar(ruim, "EMP int"), DbError);
}

TEST(DMPE, RowSourceKeepsTheProcedureRowsAndReadsTheOutputs)
{
    Modulos m;
    // One row plus output parameters, so both the row source and get() are checked after a single
    // open.
    m.db.proc("SP_API_VENDAS_PRODUTO_VALORES_TAB")
        .rows({"VDCT1", "CUSMED", "VENDEDOR_DV"}, {{"10.50", "4.2000", 3}})
        .outputs({{"CHE", "N"}, {"MEN", "Sem saldo"}, {"SAL", "2.000"}});
    TDMPE& d = m.dmpe;
    d.ADOSValores.set("PRO", 55);
    d.ADOSValores.abrir();
    SqlQuery& r = d.ADOSValores.resultado();
    ASSERT_EQ(r.recordCount(), 1);
    // "10.50" from the row compares equal to the money value 10.5.
    EXPECT_EQ(r.field("VDCT1").asMoney(), Money::fromString(u"10.5"));
    EXPECT_EQ(r.field("VENDEDOR_DV").asInt(), 3);
    EXPECT_EQ(d.ADOSValores.che(), "N");
    EXPECT_EQ(d.ADOSValores.men(), "Sem saldo");
    EXPECT_EQ(d.ADOSValores.get("SAL").asMoney(), Money::fromString(u"2"));

    // A procedure that answers no rows leaves an empty row source
    m.db.clearRules();
    // No rule answers this procedure after clearRules, so the fake returns no rows.
    d.ADOSPPesqProd.set("SQL", "select 1");
    d.ADOSPPesqProd.abrir();
    EXPECT_TRUE(d.ADOSPPesqProd.resultado().eof());
    EXPECT_EQ(d.ADOSPPesqProd.get("RETURN_VALUE").asInt(), 0);

    // A server error reaches the caller
    m.db.proc("SP_PESQUISAS_CADASTROS").error("Sintaxe incorreta");
    // The error rule is set by procedure name, so it reaches ADOSPCliente, which shares that
    // procedure with ADOSPPesqProd.
    EXPECT_THROW(d.ADOSPCliente.abrir(), DbError);
}

TEST(DMPE, QueriesRunOnTheirConnectionsWithBoundParameters)
{
    Modulos m;
    m.db.on("FROM SAIDA_PROD S").rows({"TIPO", "ITEM"}, {{"V", 1}, {"D", 2}});
    TDMPE& d = m.dmpe;
    d.IBQProd.setParam("EMP", 1);
    d.IBQProd.setParam("COD", 1500);
    d.IBQProd.setParam("TIP", 3);
    d.IBQProd.open();
    EXPECT_EQ(d.IBQProd.recordCount(), 2);
    auto c = m.db.callsWith("FROM SAIDA_PROD_ENT S");
    ASSERT_EQ(c.size(), 1u);
    // This query runs on ADOCListagemProd, while the procedures and ADOQConsig use
    // DMPE.ADOCExecut.
    EXPECT_EQ(c[0].connection, "ADOCListagemProd");
    // Binds follow the order in which the parameters were set: EMP 1, COD 1500, TIP 3.
    EXPECT_EQ(c[0].binds, (QVariantList{1, 1500, 3}));

    d.ADOQConsig.setParam("EMPCODIGO", 2);
    d.ADOQConsig.setParam("PEDIDO", 99);
    d.ADOQConsig.open();
    c = m.db.callsWith("FROM SAIDA WITH (NOLOCK)");
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].connection, "DMPE.ADOCExecut");

    d.ADOQPagto.setParam("CLI", 8);
    d.ADOQPagto.open();
    c = m.db.callsWith("FROM CLIENTE_PAG");
    ASSERT_EQ(c.size(), 1u);
    // CODPAG is literal text in the statement, so CLI is the only bound value.
    EXPECT_TRUE(c[0].sql.contains("CODPAG=1"));
    EXPECT_EQ(c[0].binds, QVariantList{8});
}
