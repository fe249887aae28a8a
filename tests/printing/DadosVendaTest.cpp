// The sale datasets every sale document stands on: the statements sent for
// fixture sales across the company switches and model options (golden files in
// golden/), what the answers settle, and the failures.
#include "ImpressaoTeste.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Chaves {
    QString vendedor, indCli, indicador, infDesAv, marca;
};

class DadosVendaTest : public ImpressaoTeste {
protected:
    void chaves(const Chaves& c)
    {
        db.on("CODIGO=175").rows({"VENDEDOR", "INDCLI", "INDICADOR", "INFDESAV", "MARCA", "IMAGEM"},
                                 {{c.vendedor, c.indCli, c.indicador, c.infDesAv, c.marca, "/logos/loja2.jpg"}});
    }
    void modelo(const QString& vis, const QString& venc)
    {
        db.on("EMPRESA_MENU_IMPRESSAO").rows({"VISDESCPSN", "IMP_VENCIMENTO"}, {{vis, venc}});
    }
    void cabecalho(const QString& cliente, const QString& orcasn, const QString& descAdi, const QString& descItens,
                   const QVariant& qvias, const QVariant& maqcod = QVariant())
    {
        db.on("VENDSTAT='S'").rows({"PEDIDO", "CLIECODIGO", "ORCASN", "VALDESCADI", "SAIDVALDESC", "QVIAS", "MAQCOD", "RETIRADPOR"},
                                   {{1500, cliente, orcasn, descAdi, descItens, qvias, maqcod, "Assinatura"}});
    }
};

} // namespace

// Fixture sales across the seller switch (175), the referrer switches (267, 217),
// the model's discount option and the colour-description flag.
TEST_F(DadosVendaTest, StatementsOfTheFixtureSalesMatchTheGoldenTexts)
{
    struct Caso {
        const char* golden;
        Chaves chaves;
        QString visDesc, corDescricao;
        QString cliente, orcasn, descAdi, descItens;
        QVariant qvias;
        QString infoAvista;
        int vias;
    };
    const std::vector<Caso> casos{
        // A walk-in sale whose address is its own (SAIDA_CLIENTE): seller by name, referrer by code.
        {"avulsa.sql", {"S", "N", "N", "N", "N"}, "S", "", "1", "N", "0", "0", 2, "N", 2},
        // A registered customer with a delivery address: seller by code, referrer a customer.
        {"cadastrado.sql", {"N", "S", "S", "N", "S"}, "N", "S", "88", "N", "5.00", "0", 3, "N", 3},
        // A quote of a company with 299 on and no discount: cash prices shown; referrer an external seller.
        {"orcamento.sql", {"S", "N", "S", "S", "N"}, "S", "S", "88", "S", "0", "0", QVariant(), "S", 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.golden);
        db.clearRules();
        db.clearCalls();
        ImpParamReiniciar();
        ImpEstReiniciar();
        ImpEst.ImpCorDescricao = c.corDescricao;
        ImpParam.ImpPedido = "1500";
        ImpParam.ImpEmpresa = "2";
        // A fixed program folder keeps the proposed logo path in the golden text.
        Paths::definirPastaPrograma("/opt/balcao");
        chaves(c.chaves);
        modelo(c.visDesc, "N");
        cabecalho(c.cliente, c.orcasn, c.descAdi, c.descItens, c.qvias, 31);
        db.proc("SP_IMPRESS_VENDA_TOTAL").rows({"DESCR", "VAL"}, {{"SUBTOTAL", "100.00"}, {"TOTAL", "95.00"}});
        TDMPrint dm;
        dm.Abrirtabelas();
        dm.AbrirTabelaProdVedDev();

        ConferirGolden(c.golden, Registro(db.calls()));
        EXPECT_EQ(ImpParam.ImpCliente, "1");   // the walk-in customer of the company
        EXPECT_EQ(ImpEst.ImpInfoAvista, c.infoAvista);
        EXPECT_EQ(ImpParam.ImpVias, c.vias);
        EXPECT_EQ(ImpEst.ImpVendedorNome, c.chaves.vendedor);
        EXPECT_EQ(ImpEst.ImpMostraMarca, c.chaves.marca == "S");
        EXPECT_EQ(ImpEst.ImpVisualizaDesconto, c.visDesc);
        EXPECT_EQ(ImpEst.ImpVencimento, "N");
        EXPECT_EQ(ImpEst.ImpLogoArquivo, "/logos/loja2.jpg");
        EXPECT_EQ(ImpEst.ImpOrcamento, c.orcasn);
        EXPECT_EQ(ImpEst.ImpFatorAvista, "0.95");
        EXPECT_EQ(dm.ADOSPTotalVenda.resultado().recordCount(), 2);
        for (const FakeCall& call : db.calls()) EXPECT_TRUE(call.connection.startsWith("DMPrint.")) << call.sql.toStdString();
    }
    EXPECT_TRUE(operador.messages().empty());
}

// The quote shows cash prices only without any discount; an ordinary sale never.
TEST_F(DadosVendaTest, CashPricesOnlyOnAQuoteWithoutDiscount)
{
    struct Caso { QString orcasn, descAdi, descItens, chave299, esperado; };
    const std::vector<Caso> casos{
        {"S", "0", "0", "S", "S"},   {"S", "0", "0", "N", "N"},   {"S", "0", "2.50", "S", "N"},
        {"S", "1.00", "0", "S", "N"}, {"N", "0", "0", "S", "N"},  {"", "0", "0", "S", "N"},
    };
    for (const Caso& c : casos) {
        db.clearRules();
        ImpParam.ImpPedido = "9";
        ImpParam.ImpEmpresa = "2";
        chaves({"N", "N", "N", c.chave299, "N"});
        cabecalho("1", c.orcasn, c.descAdi, c.descItens, 1);
        TDMPrint dm;
        dm.ConfigParam();
        dm.AbrirtabelasVenda();
        EXPECT_EQ(ImpEst.ImpInfoAvista, c.esperado) << c.orcasn.toStdString() << c.descAdi.toStdString() << c.descItens.toStdString();
    }
}

// ImpVias 0 takes the company's QVIAS (0 without a row); a number of copies given stays.
TEST_F(DadosVendaTest, CopiesZeroTakeTheCompanysNumber)
{
    struct Caso { int vias; QVariant qvias; bool semVenda; int esperado; };
    const std::vector<Caso> casos{{0, 3, false, 3}, {0, QVariant(), false, 0}, {2, 3, false, 2}, {0, 3, true, 0}};
    for (const Caso& c : casos) {
        db.clearRules();
        ImpParam.ImpPedido = "9";
        ImpParam.ImpEmpresa = "2";
        ImpParam.ImpVias = c.vias;
        if (c.semVenda) db.on("VENDSTAT='S'").rows({"PEDIDO", "QVIAS", "ORCASN"}, {});
        else cabecalho("1", "N", "0", "0", c.qvias);
        TDMPrint dm;
        dm.AbrirtabelasVenda();
        EXPECT_EQ(ImpParam.ImpVias, c.esperado);
    }
}

// Model options: the model's own row, company 1's, or both shown without any row;
// an empty model reads model 1.
TEST_F(DadosVendaTest, ModelOptionsFallBackToShowingBoth)
{
    TDMPrint dm;
    ImpEst.ImpModelo = "";
    db.on("EMPRESA_MENU_IMPRESSAO").rows({"VISDESCPSN", "IMP_VENCIMENTO"}, {});
    dm.DescontoProduto();
    EXPECT_EQ(ImpEst.ImpModelo, "1");
    EXPECT_EQ(ImpEst.ImpVisualizaDesconto, "S");
    EXPECT_EQ(ImpEst.ImpVencimento, "S");
    ASSERT_EQ(db.calls().size(), 1u);
    EXPECT_TRUE(db.calls()[0].contains("SELECT @EMP=2,@MOD=1\n"));
    EXPECT_TRUE(db.calls()[0].contains("ELSE SELECT ISNULL(VISDESCPSN,'S') VISDESCPSN,ISNULL(IMP_VENCIMENTO,'S') IMP_VENCIMENTO "
                                       "FROM EMPRESA_MENU_IMPRESSAO WHERE EMPCOD=1 AND CODMOD=1 and CODIMP=@MOD"));

    ImpEst.ImpModelo = "9";
    db.on("EMPRESA_MENU_IMPRESSAO").rows({"VISDESCPSN", "IMP_VENCIMENTO"}, {{"N", ""}});
    dm.DescontoProduto();
    EXPECT_EQ(ImpEst.ImpVisualizaDesconto, "N");
    EXPECT_EQ(ImpEst.ImpVencimento, "S");
    EXPECT_TRUE(db.calls().back().contains("@MOD=9"));
}

// The footer message comes from the server through the shared pair.
TEST_F(DadosVendaTest, FooterMessageFromTheServer)
{
    TDMPrint dm;
    ImpParam.ImpEmpresa = "2";
    ImpParam.ImpPedido = "1500";
    db.proc("SP_VENDA_IMPRIMIR_RODAPE").rows({"MENSAGEM"}, {{"Trocas em até 7 dias"}});
    dm.MensagensRodape();
    EXPECT_EQ(ImpEst.ImpRodape, "Trocas em até 7 dias");
    ASSERT_EQ(db.calls().size(), 1u);
    EXPECT_EQ(db.calls()[0].sql, "exec SP_VENDA_IMPRIMIR_RODAPE 2,1500,''");
    EXPECT_EQ(db.calls()[0].connection, "ADOCExecut");
}

// A sale or company that is not a number never reaches the statement; a
// failing statement reaches the caller.
TEST_F(DadosVendaTest, BadCodesAndServerErrorsStopTheDocument)
{
    TDMPrint dm;
    for (const QString& pedido : {QString("15; drop table SAIDA"), QString("D'Ávila"), QString()}) {
        ImpParam.ImpPedido = pedido;
        ImpParam.ImpEmpresa = "2";
        try {
            dm.AbrirtabelasVenda();
            ADD_FAILURE() << "aceitou " << pedido.toStdString();
        } catch (const std::exception& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QString::fromUtf8("Pedido inválido"))) << e.what();
        }
    }
    EXPECT_TRUE(db.calls().empty());

    ImpParam.ImpPedido = "1500";
    db.on("VENDSTAT='S'").error("Invalid column name 'VENDAV'");
    EXPECT_THROW(dm.AbrirtabelasVenda(), std::exception);
}

// The logo path reaches the switch statement quoted.
TEST_F(DadosVendaTest, LogoPathIsQuoted)
{
    const QStringList l = ConfigParamSql(2, "/lojas/D'Ávila/LogoMarca.JPG");
    EXPECT_EQ(l.last(), "isnull((SELECT logo_marcar from EMPRESA where EMPCODIGO=@EMP),'/lojas/D''Ávila/LogoMarca.JPG') IMAGEM");
}

// The workstation options of [Impressao] default to true; "0" turns one off.
TEST_F(DadosVendaTest, WorkstationPrintOptions)
{
    QFile ini(Paths::iniPrograma());
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Impressao]\r\nDOC=0\r\nFCOND=1\r\nENDEMP=0\r\n");
    ini.close();
    ImpParam.ImpPedido = "1";
    ImpParam.ImpEmpresa = "2";
    chaves({"N", "N", "N", "N", "N"});
    TDMPrint dm;
    dm.Abrirtabelas();
    EXPECT_FALSE(ImpEst.ImpDocumentoCliente);
    EXPECT_TRUE(ImpEst.ImpEnderecoCliente);
    EXPECT_TRUE(ImpEst.ImpLocalEntrega);
    EXPECT_FALSE(ImpEst.ImpEnderecoEmpresa);
    EXPECT_TRUE(ImpEst.ImpFonteCondensada);
}

// Every division by an item's quantity, sold or returned, is guarded for zero.
TEST(DadosVendaSql, ZeroQuantityNeverDivides)
{
    ImpressaoEstado e;
    e.ImpFatorAvista = "0.95";
    e.ImpNomeProduto = NomeProdutoSql("");
    for (const QString& vis : {QString("S"), QString("N")}) {
        e.ImpVisualizaDesconto = vis;
        for (const QString& sql : {VendaItensSql(1, 2, e).join('\n'), VendaItensDevolvidosSql(1, 2, vis).join('\n'), ProdDevSql}) {
            const auto divisoes = sql.count("/SAIDPRODQUANT");
            EXPECT_GT(divisoes, 0);
            EXPECT_EQ(sql.count("case SAIDPRODQUANT when 0 then"), divisoes) << sql.toStdString();
        }
    }
}
