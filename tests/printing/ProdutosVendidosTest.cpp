// The products sold and returned in the sales a search found, by product, by
// customer and by sale, and the delivery list: the search travels as typed
// values bound into both branches; what the report output shows.
#include "ImpressaoTeste.h"

#include "printing/UDMPrintRelatorios.h"

namespace {

// Fixture for the products-sold reports. Each fake result is served to any statement whose text
// contains the given fragment, so each report reaches only its own rows. The filter's indicator
// name carries a quote and a statement, so a composed query would show them.
class ProdutosVendidos : public ImpressaoTeste {
protected:
    void SetUp() override
    {
        ImpressaoTeste::SetUp();
        Sessao.EmpFantasia = "LOJA CENTRO";
        Sessao.UsuarioCodigo = 7;
        saidaLer();
        // Columns shared by the product and customer reports; the sale report has columns of its
        // own.
        const QStringList colunas{"CLIENOME", "DESCRICAO", "Q_VENDA", "Q_VOLUME_V", "VLR_TOT_V", "VLR_UNIT_V", "Q_DEVOL", "Q_VOLUME_D", "VLR_UNIT_D",
                                  "VLR_TOT_D", "TOTAL"};
        // Worked product totals: volumes 3+5=8, returned 0+1=1, sold 73.50+999.50=1073.00,
        // returned value 199.90, and 73.50+799.60=873.10. These give the expected "TOTAL 8,000
        // 1,000 1.073,00 199,90 873,10".
        db.on("group by DESCRICAO").rows(colunas, {{"", "ROLO DE LA", 2, "3", "73.50", "24.50", 0, "0", "0", "0", "73.50"},
                                                   {"", "TINTA ACRILICA", 3, "5", "999.50", "199.90", 1, "1", "199.90", "199.90", "799.60"}});
        // ANA sums to 3 volumes and 24.50+399.80=424.30. With BRUNO added, the general line is 6
        // volumes, 1 returned, 1024.00, 199.90 and 824.10.
        db.on("group by CLIENOME,DESCRICAO").rows(colunas, {{"ANA", "ROLO DE LA", 1, "1", "24.50", "24.50", 0, "0", "0", "0", "24.50"},
                                                           {"ANA", "TINTA ACRILICA", 1, "2", "399.80", "199.90", 0, "0", "0", "0", "399.80"},
                                                           {"BRUNO", "TINTA ACRILICA", 2, "3", "599.70", "199.90", 1, "1", "199.90", "199.90", "399.80"}});
        // Sale 1500 has a sold row and a return row whose TOTAL is negative, so its "VALOR TOTAL"
        // is 399.80-199.90=199.90. Adding sale 1501's 73.50 gives 273.40. The weights 36+18+1.5
        // give the delivery list's 55,500.
        db.on("order by PEDIDO,DAT,DESCRICAO")
            .rows({"PEDIDO", "DAT", "DESCRICAO", "QTD", "VLR_TOT_V", "VLR_UNIT_V", "VLR_UNIT_D", "Q_DEVOL", "VLR_TOT_D", "NOME", "clicod", "TOTAL", "PESO"},
                  {{1500, QDate(2026, 12, 1), "789 - TINTA", "2", "399.80", "199.90", "0", "0", "0", "ANA", 88, "399.80", "36"},
                   {1500, QDate(2026, 12, 1), "789 - TINTA", "0", "0", "0", "199.90", "1", "199.90", "ANA", 88, "-199.90", "18"},
                   {1501, QDate(2026, 12, 2), "790 - ROLO", "3", "73.50", "24.50", "0", "0", "0", "BRUNO", 90, "73.50", "1.5"}});
        // The final date is inclusive, so the bound upper limit is the start of the following day,
        // 2027-01-01.
        ImpVendasFiltro.empresa = 2;
        ImpVendasFiltro.dataInicial = QDate(2026, 12, 1);
        ImpVendasFiltro.dataFinal = QDate(2026, 12, 31);
        // With the customer join chosen, the indicator name becomes a LIKE condition in each
        // branch of the query.
        ImpVendasFiltro.indicadorJuncao = VendasPesquisaFiltro::Indicador::Cliente;
        ImpVendasFiltro.indicadorNome = "D'Ávila'; drop table SAIDA --";
        ImpParam.ImpRelatorioSubtitulo = "Dezembro de 2026";
    }
};

} // namespace

// Each report's lines and totals in the report output, the search filtered by
// the indicator's name through its join in both branches, every value bound.
TEST_F(ProdutosVendidos, ByProductCustomerAndSaleWithTheirTotals)
{
    // Each case pairs a report method with the statement fragment that finds its query and the
    // texts expected in its output.
    struct Caso {
        const char* nome;
        void (TDMPrint::*relatorio)();
        const char* consulta;
        std::vector<const char*> textos;
    };
    const std::vector<Caso> casos{
        {"produto", &TDMPrint::ImprimirProdutosVenDev, "group by DESCRICAO",
         {"LOJA CENTRO", "Relatório de Produtos Vendidos", "Dezembro de 2026", "TINTA ACRILICA 5,000 1,000 199,90 199,90 999,50 199,90 799,60",
          "TOTAL 8,000 1,000 1.073,00 199,90 873,10"}},
        {"cliente", &TDMPrint::ImprimirProdutosVenDev_clie, "group by CLIENOME,DESCRICAO",
         {"Cliente ANA", "TOTAL DO CLIENTE 3,000 0,000 424,30 0,00 424,30", "Cliente BRUNO",
          "TOTAL DO CLIENTE 3,000 1,000 599,70 199,90 399,80", "TOTAL DO GERAL 6,000 1,000 1.024,00 199,90 824,10"}},
        {"venda", &TDMPrint::ImprimirProdutosVenDev_Venda, "order by PEDIDO,DAT,DESCRICAO",
         {"Venda 1500 01/12/2026 ANA 88", "789 - TINTA 2,000 0,000 199,90 0,00 399,80 0,00", "VALOR TOTAL $ 199,90", "Venda 1501", "VALOR TOTAL $ 73,50",
          "TOTAL GERAL 5,000 1,000 473,30 199,90", "VALOR TOTAL $ 273,40"}},
    };
    // Calls and output are cleared for each case, so the checks see only the report just run.
    for (const Caso& c : casos) {
        db.clearCalls();
        saidaTexto.clear();
        TDMPrint dm;
        (dm.*c.relatorio)();
        // Simplifying collapses the report's column spacing into single spaces, which lets the
        // expected lines match as plain text.
        const QString t = saidaTexto.simplified();
        for (const char* s : c.textos) EXPECT_TRUE(t.contains(QString::fromUtf8(s))) << c.nome << ": " << s << "\n" << saidaTexto.toStdString();
        const FakeCall q = db.callsWith(c.consulta).at(0);
        // Each condition appears twice, once in the sold branch and once in the returned branch.
        EXPECT_EQ(q.sql.count("LEFT JOIN CLIENTE I ON I.CLIECODIGO=S.VENDEXTR"), 2) << c.nome;
        EXPECT_EQ(q.sql.count("and I.CLIENOME LIKE ?"), 2) << c.nome;
        EXPECT_FALSE(q.sql.contains("drop table")) << c.nome;
        // A product whose quantities add up to nothing gives no unit value rather than a failed report.
        EXPECT_FALSE(q.sql.contains("/sum(", Qt::CaseInsensitive)) << c.nome;
        // No date is written into the statement; dates travel only as bound values.
        EXPECT_FALSE(q.sql.contains("2026")) << c.nome;
        // One branch's binds are the user, the company as a 64-bit integer, both day starts and
        // the name wrapped in %. The branches bind the same list one after the other.
        const QVariantList ramo{7, qint64(2), QDateTime(QDate(2026, 12, 1), QTime(0, 0)), QDateTime(QDate(2027, 1, 1), QTime(0, 0)),
                                QString::fromUtf8("%D'Ávila'; drop table SAIDA --%")};
        EXPECT_EQ(q.binds, ramo + ramo) << c.nome;
    }
}

// The delivery list by sale: its number zero-padded, name, vehicle, date, the
// weights and quantities per sale and in all, and the fields to sign.
TEST_F(ProdutosVendidos, DeliveryListBySale)
{
    // Without an indicator search, the query must carry neither the join nor a LIKE.
    ImpVendasFiltro.indicadorJuncao = VendasPesquisaFiltro::Indicador::Nenhum;
    TDMPrint dm;
    // The report takes its values as text. "42" is padded to ten digits in the output as "Nro
    // 0000000042". For sale 1500, quantity 2, 1 returned and 36+18=54 of weight make "2,000 1,000
    // 54,000".
    dm.ImprimirRomaneioVendaProdutos("42", "ROTA NORTE", "CAMINHAO ABC1D23", "13/12/2026");
    const QString t = saidaTexto.simplified();
    for (const char* s : {"Romaneio de Entrega", "Nro 0000000042", "ROTA NORTE", "CAMINHAO ABC1D23", "13/12/2026", "Q. Devolução",
                          "2,000 1,000 54,000", "Qtd. Volume 5,000", "Total Peso 55,500", "Total Retorno 1,000", "Qtd. venda 3",
                          "Separador da Garga", "Conferente", "Data Saida", "Hora Saida"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(s))) << s << "\n" << saidaTexto.toStdString();
    const FakeCall q = db.callsWith("order by PEDIDO,DAT,DESCRICAO").at(0);
    EXPECT_FALSE(q.sql.contains(" I ON ")) << "no indicator join without a search on it";
    EXPECT_FALSE(q.sql.contains("LIKE"));
}

// The filters of the sales search and of the quote folder: each typed value a
// bound condition in the search's sub-select, the texts matched as typed.
TEST(VendasPesquisaCondicoes, TheSearchFiltersTravelAsBoundValues)
{
    VendasPesquisaFiltro f;
    f.empresa = 3;
    f.usuario = 7;
    f.dataInicial = QDate(2024, 5, 1);
    f.dataDoPedido = true;
    f.consulta = true;
    f.telaVenda = "N";
    f.orcamento = "S";
    f.pedido = 15;
    // Customer text yields two binds: a %-wrapped pattern for the name and the exact text compared
    // with the customer code.
    f.clienteTexto = "D'Ávila";
    f.tipoNome = "Orç";
    f.placa = "ABC";
    // The % typed in the description is matched literally, so it is bound as "[%]" inside the
    // wrapping %.
    f.produtoDescricao = "50%";
    f.orcamentoStatus = "C";
    // The "V" prefix names the placeholders :V1, :V2 and so on, numbered in the order the
    // conditions are appended.
    const Condicoes c = VendasPesquisaCondicoes(f, "V");
    EXPECT_EQ(c.sql(), QString::fromUtf8(
                           " and UC.USUCOD=:V1 and S.EMPCODIGO=:V2 and S.PEDDATA>=:V3 and S.VENDSTAT<>'N' and UC.CONSULT='S' and T.VISUTELVEND<>'S'"
                           " and S.PEDIDO=:V4 and (CASE S.DESCCLIE WHEN '' THEN C.CLIENOME ELSE S.DESCCLIE END LIKE :V5 or "
                           "convert(varchar,S.CLIECODIGO)=:V6) and T.TIPSAIDNOME LIKE :V7"
                           " and EXISTS(SELECT 1 FROM MAQUINAS M WHERE M.MAQCOD=S.MAQCOD AND M.PLACA LIKE :V8)"
                           " and EXISTS(SELECT 1 FROM SAIDA_PROD SPP JOIN PRODUTO PP ON PP.PRODUTO=SPP.PRODUTO WHERE SPP.EMPCODIGO=S.EMPCODIGO AND "
                           "SPP.PEDIDO=S.PEDIDO AND CASE SPP.DESCRICAO WHEN '' THEN PP.PRODNOME ELSE SPP.DESCRICAO END LIKE :V9)"
                           " and ISNULL((SELECT TIPMOT FROM MOTIVO_NAO_FECHAMENTO_ORCAMENTO MO WHERE MO.ID=S.STORCAMENT),'A')=:V10"
                           " and ISNULL(S.ORCASN,'N')=:V11"));
    // The values are taken in placeholder order, so the expected list lines up with :V1 to :V11.
    std::vector<QVariant> valores;
    for (const auto& v : c.valores()) valores.push_back(v.second);
    EXPECT_EQ(valores, (std::vector<QVariant>{qint64(7), qint64(3), QDate(2024, 5, 1).startOfDay(), qint64(15), QString::fromUtf8("%D'Ávila%"),
                                              QString::fromUtf8("D'Ávila"), QString::fromUtf8("%Orç%"), QString("%ABC%"), QString("%50[%]%"),
                                              QString("C"), QString("S")}));
}
