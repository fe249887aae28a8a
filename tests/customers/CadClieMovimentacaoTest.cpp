// The record's product movement: the typed filters and sale numbers, the last
// unit value, the chart period and averages, then the page on the real record
// with its lists, charts (drawn by the real plugin), prints and the sale viewer.
#include "CadClieSupport.h"
#include "customers/UCadClieMovimentacao.h"
#include "history/UVisulVenda.h"
#include "platform/report/Report.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "tests/support/PdfTexto.h"
#include "core/Unit_Imp_Padrao_Geral.h"

#include <QBarSeries>
#include <QGuiApplication>
#include <QtDataVisualization/Q3DBars>
#include <QtDataVisualization/Q3DSurface>
#include <QtDataVisualization/QBar3DSeries>
#include <QtDataVisualization/QBarDataProxy>
#include <QtDataVisualization/QSurface3DSeries>
#include <QtDataVisualization/QSurfaceDataProxy>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

namespace {

Money M(const char* t) { return *Money::parse(QString::fromLatin1(t)); }

TEST(MovimentacaoFiltros, NumerosDasVendasSoComoListaDeNumeros)
{
    const struct { const char *texto, *lista; } aceitos[] = {{"12,15", "12,15"}, {" 12 , 015 ", "12,15"}, {"7", "7"}, {"", ""}, {"  ", ""}};
    for (const auto& c : aceitos) EXPECT_EQ(PedidosListaLer(c.texto), QString(c.lista)) << c.texto;
    for (const char* t : {"1) or 1=1", "12;15", "12,", ",12", "-1", "1e3", "12 15", "0x1F"}) EXPECT_FALSE(PedidosListaLer(t)) << t;

    ProdutosVendidosFiltroDados d;
    d.empresa = 3;
    d.pedidos = "12,15";
    EXPECT_EQ(ProdutosVendidosFiltroMontar(d).sql, " and S.PEDIDO not in(12,15) AND S.EMPCODIGO=3");
    d.retirar = 1;
    d.consolidar = true;
    d.financeiro = 1;
    d.de = "01/02/2026";
    d.descricao = "D'Ávila";
    d.cor = "'; drop table X --";
    EXPECT_EQ(ProdutosVendidosFiltroMontar(d).sql, " and (CAST (SAIDATA as date))>='20260201' and S.PEDIDO in(12,15) and PRODNOME like "
                                                   "'%D''Ávila%' and CORDES like '%''; drop table X --%' AND ENVFIN='N'");
    d.pedidos = "1) or 1=1";
    HistoricoFiltro f = ProdutosVendidosFiltroMontar(d);
    EXPECT_EQ(f.campoInvalido, "EditPedidos");
    EXPECT_TRUE(f.sql.isEmpty());
    d.pedidos.clear();
    d.ate = "31/02/2026";
    EXPECT_EQ(ProdutosVendidosFiltroMontar(d).campoInvalido, "EditProdAte");

    VendasFiltroDados v;
    v.vendedor = "ANA'";
    EXPECT_EQ(VendasFiltroMontar(v).sql, " and VENDSTAT<>'N' and GERVEND='S' and VENDENOME like '%ANA''%' and CANCELADO='N'");
    v = VendasFiltroDados{2, "", "10/03/2026", "", "", 1};
    EXPECT_EQ(VendasFiltroMontar(v).sql, " and VENDSTAT<>'N' and (CAST (SAIDATA as date))<='20260310' and CANCELADO='S'");

    ComprasFiltroDados c;
    c.empresa = 2;
    EXPECT_EQ(ComprasFiltroMontar(c).sql, " AND ENTRADA.EMPCODIGO=2");
    c = ComprasFiltroDados{"01/01/2026", "31/01/2026", true, 2, 1};
    EXPECT_EQ(ComprasFiltroMontar(c).sql, " AND ENTPRODATEFET>='20260101' AND ENTPRODATEFET<='20260131' AND GERENT='N'");
    // The filter goes into the quantity and the existence sub-selects alike.
    EXPECT_EQ(ComprasProdutosSql(20, " AND GERENT='N'").count("FORNCODIGO=20 AND GERENT='N' AND ENTRA_PROD.PRODUTO=PRODUTO.PRODUTO"), 2);
    EXPECT_EQ(ProdutosVendidosSql(20, " AND ENVFIN='S'").count("S.CLIECODIGO=20 AND ENVFIN='S' Group by"), 2);
}

TEST(MovimentacaoValores, UltimoValorPeriodoEMediasDoGrafico)
{
    const struct { const char *q, *v, *qd, *vd, *ultimo; } casos[] = {
        {"10", "100", "2", "20", "10"},    // net value over net quantity
        {"2", "30", "2", "20", "15"},      // all returned: the sold unit value
        {"0", "0", "3", "45", "15"},       // only returned
        {"0", "0", "0", "0", "0"},
        {"3", "10", "0", "0", "3.3333"},
    };
    for (const auto& c : casos) EXPECT_EQ(UltimoValorCalcular(M(c.q), M(c.v), M(c.qd), M(c.vd)), M(c.ultimo)) << c.q << "/" << c.qd;

    GraficoPeriodo p = GraficoPeriodoLer("__/__/____ __/__/____");
    EXPECT_EQ(p.erro, "A Data deve ser informada!");
    p = GraficoPeriodoLer("05/03/2026 __/__/____");
    ASSERT_TRUE(p.erro.isEmpty());
    EXPECT_EQ(GraficoPeriodoSql(p), " and (CAST (SAIDATA as date)) >= '20260305' and (CAST (SAIDATA as date)) <= '20260305'");
    p = GraficoPeriodoLer("01/01/2026 31/03/2026");
    EXPECT_EQ(p.ate, QDate(2026, 3, 31));
    EXPECT_EQ(GraficoPeriodoLer("01/13/2026 __/__/____").erro, "Data invalida!");

    EXPECT_EQ(GraficoTipo(0), GraficoSerie::Tipo::Barras);
    EXPECT_EQ(GraficoTipo(1), GraficoSerie::Tipo::Barras);
    EXPECT_EQ(GraficoTipo(2), GraficoSerie::Tipo::Linha);
    const GraficoMedias m = GraficoMediasCalcular(QDate(2026, 1, 1), QDate(2026, 1, 31), 4, M("1000.10"));
    EXPECT_EQ(m.dias, M("7.5"));   // (last - first) / count
    EXPECT_EQ(m.valor, M("250.03"));
    EXPECT_EQ(GraficoMediasCalcular({}, {}, 0, Money()).valor, Money());
}

class Movimentacao : public CadClieAlterar {
protected:
    void SetUp() override
    {
        CadClieAlterar::SetUp();
        VisulVendaReiniciar();
        GraficoPluginDefinir(BALCAO_GRAFICOS_PLUGIN);
        db.on("FROM PARAMPROG").row({"QGRAU", "MULTA", "DIAATRASO", "JUROCAP", "MORA"}, {0, "2", 0, "N", "3"});
        db.on("From SAIDA,VENDEDOR,TIPO_SAIDA,EMPRESA")
            .rows({"PEDIDO", "SAIDATA", "SAIDVALPROD", "VALDESCADI", "TOTSERV", "VALFRETCOB", "VALJURO", "VENDENOME", "TIPSAIDNOME", "FATENV",
                   "SAIDA", "GERVEND", "EMPNOME", "EMPCODIGO", "TOTAL"},
                  {{501, QDate(2026, 3, 1), "100", "10", "0", "5", "0", "ANA", "VENDA", "S", 1, "S", "LOJA 1", 1, "95"},
                   {502, QDate(2026, 3, 9), "50", "0", "0", "0", "0", "ANA", "VENDA", "S", 1, "S", "LOJA 2", 2, "50"}});
        db.proc("VENDA_PRODUTO_LISTAGEM")
            .rows({"TIP", "ITEM", "PRO", "QUANT", "UNID", "VALUNI", "CODBARR", "NOME", "DESJUR", "VALTOT", "REF", "COR", "MARCA", "MARGEM",
                   "NROSERIE", "CUSTO", "QESTOQ"},
                  {{"V", 1, 77, "2", "UN", "50", "789", "TINTA", "0", "100", "", "", "", "35", "", "30", "4"}});
        db.on("From PARCELSAIDA,FORMA_PAGTO").rows({"PARCEL", "PARCVAL", "PARCVENC", "FORMPAGTIPO"}, {{1, "95", QDate(2026, 4, 1), "BOLETO"}});
    }
    void abrirPagina(TFCadClie& f)
    {
        abrir(f);
        f.PageControl1->setCurrentWidget(f.TSMovimentacao);
    }
    void produtos()
    {
        db.on("union all").rows({"PRODNOME", "PRODUTO", "PRODCODBARRA", "PRODATIV", "MARCA", "QUANT", "VALOR", "QUANT_D", "VALOR_D", "QUANT_T", "VALOR_T"},
                                {{"PINCEL", 80, "111", "I", "X", "0", "0", "3", "45", "-3", "-45"},
                                 {"TINTA", 77, "789", "A", "Y", "10", "100", "2", "20", "8", "80"}});
    }
    void vendasDoProduto(int vendas)
    {
        std::vector<QVariantList> linhas;
        for (int i = 0; i < vendas; ++i)
            linhas.push_back({"1", "UN", QString::number(10 + i), "0", QDate(2026, 3, 9 - i), QString::number(10 + i), "LOJA 1", "ANA", 600 - i,
                              "VENDA", "S", 1, QDate(2026, 3, 9 - i)});
        db.on("Order by SAIDTRASFDAT DESC").rows({"SAIDPRODQUANT", "SAIDPRODUNID", "SAIDPRODVALUN", "SAIDPRODVALDESC", "SAIDTRASFDAT", "VLRTOTAL",
                                               "EMPNOME", "VENDENOME", "PEDIDO", "TIPSAIDNOME", "GERVEND", "EMPCODIGO", "SAIDATA"},
                                              std::move(linhas));
    }
    static QAbstractSeries::SeriesType tipo(TFCadClie& f, const char* nome)
    {
        auto* v = f.findChild<QChartView*>(nome);
        if (!v || v->chart()->series().isEmpty()) return QAbstractSeries::SeriesType(-1);
        return v->chart()->series().at(0)->type();
    }
};

TEST_F(Movimentacao, VendasComItensEParcelasEMargemSoComODireito249)
{
    TFCadClie f;
    abrirPagina(f);
    const FakeCall direito = db.callsWith("MODULO=249").at(0);
    EXPECT_EQ(direito.binds.value(0).toInt(), 7);
    auto* itens = w<Grade>(f, "GradeVendaItens");
    EXPECT_TRUE(itens->tabela()->isColumnHidden(13));   // no row: 'N'
    EXPECT_EQ(itens->modelo()->headerData(15, Qt::Horizontal, Qt::DisplayRole).toString(), "Custo");
    EXPECT_TRUE(itens->tabela()->isColumnHidden(15)) << "the cost tells the margin";

    auto* de = w<QLineEdit>(f, "EditVendaDe");
    de->setFocus();
    de->setCursorPosition(0);
    QTest::keyClicks(de, "01032026");
    QTest::keyClicks(w<QLineEdit>(f, "EditVendaVendedor"), "D'Ávila");
    QTest::mouseClick(w<QPushButton>(f, "cxButton19"), Qt::LeftButton);
    const QString sql = db.callsWith("From SAIDA,VENDEDOR,TIPO_SAIDA,EMPRESA").back().sql;
    EXPECT_TRUE(sql.contains("SAIDA.CLIECODIGO=20 and")) << sql.toStdString();
    EXPECT_TRUE(sql.endsWith(" and VENDSTAT<>'N' and GERVEND='S' and (CAST (SAIDATA as date))>='20260301' and VENDENOME like '%D''Ávila%' "
                             "and CANCELADO='N' Order by SAIDATA"))
        << sql.toStdString();
    auto* vendas = w<Grade>(f, "GradeVendas");
    ASSERT_EQ(vendas->modelo()->rowCount(), 2);
    EXPECT_EQ(vendas->rodapeTexto(8), "145,00");
    EXPECT_EQ(db.callsTo("VENDA_PRODUTO_LISTAGEM").back().input("PED").toInt(), 501);
    EXPECT_EQ(itens->modelo()->rowCount(), 1);
    EXPECT_EQ(w<Grade>(f, "GradeVendaParcelas")->modelo()->rowCount(), 1);

    vendas->linhaDefinir(1);   // the second sale is of the other shop
    const FakeCall lista = db.callsTo("VENDA_PRODUTO_LISTAGEM").back();
    EXPECT_EQ(lista.input("PED").toInt(), 502);
    EXPECT_EQ(lista.input("EMP").toInt(), 2);
    EXPECT_EQ(db.callsWith("From PARCELSAIDA,FORMA_PAGTO").back().binds, (QVariantList{2, 502}));
}

TEST_F(Movimentacao, MargemVisivelComODireitoEErroDoServidorNaListaDeItens)
{
    db.on("MODULO=249").row({"CONSULTA"}, {"S"});
    db.proc("VENDA_PRODUTO_LISTAGEM").error("Deadlock");
    TFCadClie f;
    abrirPagina(f);
    EXPECT_FALSE(w<Grade>(f, "GradeVendaItens")->tabela()->isColumnHidden(13));
    EXPECT_FALSE(w<Grade>(f, "GradeVendaItens")->tabela()->isColumnHidden(15));
    QTest::mouseClick(w<QPushButton>(f, "cxButton19"), Qt::LeftButton);
    EXPECT_TRUE(operador.last().contains("Deadlock")) << operador.last().toStdString();
    EXPECT_EQ(w<Grade>(f, "GradeVendas")->modelo()->rowCount(), 2);   // as far as it got
    f.PageControl1->setCurrentWidget(f.TSDados);
    f.PageControl1->setCurrentWidget(f.TSMovimentacao);
    EXPECT_EQ(db.callsWith("MODULO=249").size(), 1u);   // read once per opening
}

TEST_F(Movimentacao, ProdutosVendidosRetiraVendasDigitadasERecusaTextoQueNaoENumero)
{
    produtos();
    vendasDoProduto(3);
    TFCadClie f;
    abrirPagina(f);
    w<QTabWidget>(f, "PageControlMov")->setCurrentIndex(1);
    auto* pedidos = w<QLineEdit>(f, "EditPedidos");
    QTest::keyClicks(pedidos, "12,15");
    QTest::keyClick(pedidos, Qt::Key_Return);
    const QString sql = db.callsWith("union all").back().sql;
    EXPECT_EQ(sql.count(" and S.PEDIDO not in(12,15) AND S.EMPCODIGO=1 Group by"), 2) << sql.toStdString();

    auto* lista = w<Grade>(f, "GradeProdVendidos");
    ASSERT_EQ(lista->modelo()->rowCount(), 2);
    EXPECT_EQ(lista->modelo()->valor(0, 1).toString(), "Inativo");
    EXPECT_EQ(Money::fromVariant(lista->modelo()->valor(0, 9)), M("15"));   // only returned: VALOR_D / QUANT_D
    EXPECT_EQ(Money::fromVariant(lista->modelo()->valor(1, 9)), M("10"));
    const FakeCall vendas = db.callsWith("Order by SAIDTRASFDAT DESC").back();
    EXPECT_EQ(vendas.binds, (QVariantList{80, 20}));
    EXPECT_EQ(w<Grade>(f, "GradeProdVendas")->modelo()->rowCount(), 3);
    EXPECT_EQ(tipo(f, "GraficoPrecoDesenho"), QAbstractSeries::SeriesTypeLine);
    auto* linha = static_cast<QLineSeries*>(f.findChild<QChartView*>("GraficoPrecoDesenho")->chart()->series().at(0));
    ASSERT_EQ(linha->count(), 3);
    EXPECT_EQ(linha->at(0).y(), 12);   // oldest sale first
    EXPECT_EQ(db.callsWith("From PARCELSAIDA,FORMA_PAGTO").back().binds, (QVariantList{1, 600}));

    const size_t antes = db.callsWith("union all").size();
    pedidos->clear();
    QTest::keyClicks(pedidos, "1) or 1=1");
    QTest::mouseClick(w<QPushButton>(f, "SBClieProd"), Qt::LeftButton);
    EXPECT_EQ(db.callsWith("union all").size(), antes);
    EXPECT_EQ(operador.messages().back().icone, ui::Icone::Erro);
    EXPECT_EQ(QApplication::focusWidget(), pedidos);

    // The sale's button opens the viewer on that sale and its shop.
    int pedido = 0, empresa = 0;
    operador.onModal("TFVisulVenda", [&](QDialog&) {
        pedido = VisulVenda.VisulVendaPedido;
        empresa = VisulVenda.VisulVendaEmpresa;
        return int(QDialog::Rejected);
    });
    auto* compras = w<Grade>(f, "GradeProdVendas");
    compras->show();
    const QRect r = compras->botaoRetangulo(1, 8, 0);
    QTest::mouseClick(compras->tabela()->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(pedido, 599);
    EXPECT_EQ(empresa, 1);
}

TEST_F(Movimentacao, UmaVendaDaBarrasDuasDaoLinhaEPeriodoEmBrancoERecusado)
{
    db.on("Count(PEDIDO)").row({"QUANT", "PRIMEIRA", "ULTIMA", "MENOR", "MAIOR", "TOTAL"}, {1, QDate(2026, 3, 1), QDate(2026, 3, 1), "95", "95", "95"});
    db.on("Select SAIDATA,((SAIDVALPROD").rows({"SAIDATA", "TOTAL"}, {{QDate(2026, 3, 1), "95"}});
    TFCadClie f;
    abrirPagina(f);
    w<QTabWidget>(f, "PageControlMov")->setCurrentIndex(2);
    QTest::mouseClick(w<QPushButton>(f, "SBGrafComp"), Qt::LeftButton);
    EXPECT_TRUE(db.callsWith("Count(PEDIDO)").back().sql.endsWith("Where EMPCODIGO = 1 and CLIECODIGO = 20 and FATENV <>'N'"));
    EXPECT_EQ(tipo(f, "GraficoVendasDesenho"), QAbstractSeries::SeriesTypeBar);
    auto* resumo = w<GradeVertical>(f, "ResumoGrafico");
    EXPECT_EQ(resumo->valor("MediaValor").toString(), "95,00 ");
    EXPECT_EQ(resumo->valor("Primeira").toString(), "01/03/2026");

    db.on("Count(PEDIDO)").row({"QUANT", "PRIMEIRA", "ULTIMA", "MENOR", "MAIOR", "TOTAL"},
                               {2, QDate(2026, 3, 1), QDate(2026, 3, 9), "50", "12000", "12050"});
    db.on("Select SAIDATA,((SAIDVALPROD").rows({"SAIDATA", "TOTAL"}, {{QDate(2026, 3, 1), "50"}, {QDate(2026, 3, 9), "12000"}});
    auto* periodo = w<QLineEdit>(f, "EditPeriodo");
    periodo->setFocus();
    periodo->setCursorPosition(0);
    QTest::keyClick(periodo, Qt::Key_Return);
    EXPECT_EQ(operador.last(), "A Data deve ser informada!");
    EXPECT_EQ(db.callsWith("Count(PEDIDO)").size(), 1u);
    QTest::keyClicks(periodo, "01032026");
    QTest::keyClick(periodo, Qt::Key_Return);
    const QString serie = db.callsWith("Select SAIDATA,((SAIDVALPROD").back().sql;
    EXPECT_TRUE(serie.endsWith("FATENV <>'N' and (CAST (SAIDATA as date)) >= '20260301' and (CAST (SAIDATA as date)) <= '20260301' Order by SAIDATA"))
        << serie.toStdString();
    EXPECT_EQ(tipo(f, "GraficoVendasDesenho"), QAbstractSeries::SeriesTypeLine);
    EXPECT_EQ(resumo->valor("MediaDias").toString(), "4,00 ");
    EXPECT_EQ(resumo->valor("MediaValor").toString(), "6.025,00 ");
    QTest::mouseClick(w<QPushButton>(f, "SBBarras"), Qt::LeftButton);
    EXPECT_EQ(tipo(f, "GraficoVendasDesenho"), QAbstractSeries::SeriesTypeBar);
    w<QCheckBox>(f, "CKLegenda")->setChecked(true);
    auto* barras = static_cast<QBarSeries*>(f.findChild<QChartView*>("GraficoVendasDesenho")->chart()->series().at(0));
    EXPECT_TRUE(barras->isLabelsVisible());
}

// "3D" draws the sales chart with Qt Data Visualization, loaded on first use.
// It needs OpenGL: the offscreen platform has none, so there the operator is
// told and the flat chart stays; the same test runs again under Xvfb (xcb),
// where the chart is drawn in 3D.
TEST_F(Movimentacao, GraficoDeVendasEm3DPeloSeuBotao)
{
    Grafico3DPluginDefinir(BALCAO_GRAFICOS3D_PLUGIN);
    db.on("Count(PEDIDO)").row({"QUANT", "PRIMEIRA", "ULTIMA", "MENOR", "MAIOR", "TOTAL"},
                               {2, QDate(2026, 3, 1), QDate(2026, 3, 9), "50", "120", "170"});
    db.on("Select SAIDATA,((SAIDVALPROD").rows({"SAIDATA", "TOTAL"}, {{QDate(2026, 3, 1), "50"}, {QDate(2026, 3, 9), "120"}});
    TFCadClie f;
    abrirPagina(f);
    w<QTabWidget>(f, "PageControlMov")->setCurrentIndex(2);
    QTest::mouseClick(w<QPushButton>(f, "SBGrafComp"), Qt::LeftButton);
    auto* plano = f.findChild<QChartView*>("GraficoVendasDesenho");
    ASSERT_NE(plano, nullptr);
    auto* tres = w<QCheckBox>(f, "CK3D");
    EXPECT_EQ(tres->text(), "3D");
    QTest::mouseClick(tres, Qt::LeftButton);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        EXPECT_TRUE(operador.last().startsWith(QString::fromUtf8("Não foi possível abrir o gráfico 3D: "))) << operador.last().toStdString();
        EXPECT_FALSE(tres->isChecked());
        EXPECT_TRUE(plano->isVisible());
        EXPECT_EQ(f.findChild<QWidget*>("GraficoVendas3D"), nullptr);
        return;
    }
    ASSERT_TRUE(operador.messages().empty()) << operador.last().toStdString();
    auto* vista = f.findChild<QWidget*>("GraficoVendas3D");
    ASSERT_NE(vista, nullptr);
    EXPECT_TRUE(vista->isVisible());
    EXPECT_FALSE(plano->isVisible());
    // Two sales: a line, as a ribbon through both values.
    auto* superficie = qobject_cast<Q3DSurface*>(vista->property("grafico3d").value<QObject*>());
    ASSERT_NE(superficie, nullptr);
    EXPECT_EQ(superficie->title(), "Grafico de Compras");
    const QSurfaceDataProxy* p = superficie->seriesList().at(0)->dataProxy();
    ASSERT_EQ(p->columnCount(), 2);
    EXPECT_FLOAT_EQ(p->itemAt(0, 0)->y(), 50.0f);
    EXPECT_FLOAT_EQ(p->itemAt(0, 1)->y(), 120.0f);
    // "Barras" in 3D, and "Legenda" on its values.
    QTest::mouseClick(w<QPushButton>(f, "SBBarras"), Qt::LeftButton);
    auto* barras = qobject_cast<Q3DBars*>(vista->property("grafico3d").value<QObject*>());
    ASSERT_NE(barras, nullptr);
    const QBarDataProxy* b = barras->seriesList().at(0)->dataProxy();
    ASSERT_EQ(b->rowCount(), 1);
    EXPECT_FLOAT_EQ(b->itemAt(0, 1)->value(), 120.0f);
    EXPECT_EQ(b->columnLabels().size(), 2);
    w<QCheckBox>(f, "CKLegenda")->setChecked(true);
    EXPECT_TRUE(barras->seriesList().at(0)->isItemLabelVisible());
    // Off again: the flat chart, as bars.
    QTest::mouseClick(tres, Qt::LeftButton);
    EXPECT_FALSE(vista->isVisible());
    EXPECT_TRUE(plano->isVisible());
    EXPECT_EQ(tipo(f, "GraficoVendasDesenho"), QAbstractSeries::SeriesTypeBar);
}

TEST_F(Movimentacao, ImpressaoDosProdutosVendidosNaSaidaDeRelatorios)
{
    produtos();
    vendasDoProduto(0);
    TFCadClie f;
    abrirPagina(f);
    f.EditNome->setText("MARIA D'ÁVILA");
    w<QTabWidget>(f, "PageControlMov")->setCurrentIndex(1);
    auto* de = w<QLineEdit>(f, "EditProdDe");
    de->setFocus();
    de->setCursorPosition(0);
    QTest::keyClicks(de, "01022026");
    QString texto;
    operador.onModal("TFrm_Imp_Padrao_Geral", [&](QDialog& d) {
        auto& saida = static_cast<TFrm_Imp_Padrao_Geral&>(d);
        texto = PdfTexto(saida.PP_Relatorio->toPdf(false), pasta.filePath("produtos.pdf"));
        return int(QDialog::Rejected);
    });
    QTest::mouseClick(w<QPushButton>(f, "cxButton18"), Qt::LeftButton);
    const FakeCall c = db.callsWith("union all").back();
    EXPECT_EQ(c.connection, "ADOCRelatorio");
    EXPECT_TRUE(c.contains("(CAST (SAIDATA as date))>='20260201'"));
    EXPECT_TRUE(texto.contains("Relatório de Produtos Comprados")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("MARIA D'ÁVILA De 01/02/2026 ate")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("PINCEL"));
    EXPECT_TRUE(texto.contains("15,00"));   // its last unit value
    EXPECT_TRUE(texto.contains("Quant de Itens"));
}

TEST_F(Movimentacao, ProdutosCompradosDoFornecedorComSuasLinhasEPrevia)
{
    db.on("SELECT ENTRA_PROD.PRODUTO,ENTPRODQUANT").rows({"PRODUTO", "ENTPRODQUANT", "VALUNIT", "ENTPRODVALTOT", "ENTPRODUNID", "ENTPRODATEFET"},
                                                        {{77, "5", "10", "50", "UN", QDate(2026, 2, 1)},
                                                         {77, "1", "11", "11", "UN", QDate(2026, 1, 1)},
                                                         {80, "2", "3", "6", "UN", QDate(2026, 1, 5)}});
    db.on("SELECT PRODUTO.PRODUTO,PRODCODBARRA").rows({"PRODUTO", "PRODCODBARRA", "PRODNOME", "PRODPRECVEND", "PRODATIV", "PRODCUSTMEDIO",
                                                       "PRODULTPCCOMP", "GRUPNOME", "FABRNOME", "QUANT"},
                                                      {{77, "789", "TINTA AZUL", "20", "A", "10", "11", "TINTAS", "ACME", "6"},
                                                       {80, "111", "PINCEL", "5", "A", "3", "3", "", "", "2"}});
    db.proc("SP_CLIENTE_VEICULOS").rows({"CODIGO", "NPLACA", "NCHASSI", "COMP", "SERV", "ANO", "DMODELO", "DMARCA"},
                                        {{1, "ABC1D23", "9BW", "S", "N", 2020, "GOL", "VW"}});
    TFCadClie f;
    abrirPagina(f);
    auto* paginas = w<QTabWidget>(f, "PageControlMov");
    paginas->setCurrentIndex(3);
    QTest::mouseClick(w<QPushButton>(f, "BitBtn5"), Qt::LeftButton);
    EXPECT_TRUE(db.callsWith("SELECT ENTRA_PROD.PRODUTO,ENTPRODQUANT").back().sql.contains("FORNCODIGO=20 AND ENTRADA.EMPCODIGO=1 Order by"));
    auto* produtos = w<Grade>(f, "GradeProdComprados");
    ASSERT_EQ(produtos->modelo()->rowCount(), 2);
    auto* linhas = w<Grade>(f, "GradeCompraLinhas");
    EXPECT_EQ(linhas->modelo()->rowCount(), 2);   // the first product's lines
    produtos->linhaDefinir(1);
    EXPECT_EQ(linhas->modelo()->rowCount(), 1);

    QString previa;
    produtos->colunaVisivel(7, false);
    operador.onModal("QPrintPreviewDialog", [&](QDialog& d) {
        previa = PreviaTexto(d, pasta.filePath("previa.pdf"));
        return int(QDialog::Rejected);
    });
    QTest::mouseClick(w<QPushButton>(f, "BitBtn6"), Qt::LeftButton);
    EXPECT_TRUE(previa.contains("TINTA AZUL")) << previa.toStdString();
    EXPECT_TRUE(previa.contains("Quant. Comprada"));
    EXPECT_FALSE(previa.contains("ACME"));   // the column the operator hid

    paginas->setCurrentIndex(4);
    EXPECT_EQ(db.callsTo("SP_CLIENTE_VEICULOS").back().input("CLI").toInt(), 20);
    EXPECT_EQ(w<Grade>(f, "GradeVeiculos")->modelo()->valor(0, 0).toString(), "ABC1D23");
}

}  // namespace
