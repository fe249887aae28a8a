// The grid layer: model with source-column mapping, images, check boxes,
// footers, buttons in cells and the column layout.
#include "platform/money/Money.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/MascaraNumero.h"
#include "platform/widgets/ValorEdit.h"
#include "tests/support/Relogio.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTreeView>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {
std::vector<QVariantList> linhas(std::initializer_list<QVariantList> l) { return std::vector<QVariantList>(l); }
}

TEST(TabelaModelo, CarregarShowsSourceColumnsThroughTheMap)
{
    TabelaModelo m({"Nome", "Valor", "Nada"});
    // Source rows come as the server sent them: VALOR, X, NOME.
    m.carregar(linhas({{QString("12.5"), 1, QString("Tinta")}, {QString("0.3333"), 2, QString("Pincel")}}), {2, 0, -1});
    ASSERT_EQ(m.rowCount(), 2);
    EXPECT_EQ(m.valor(0, 0).toString(), "Tinta");
    EXPECT_EQ(m.valor(1, 1).toString(), "0.3333");
    EXPECT_FALSE(m.valor(0, 2).isValid());
    m.definir(1, 0, QString("Rolo"));
    EXPECT_EQ(m.valor(1, 0).toString(), "Rolo");
    m.definirCasas(1, 2);
    EXPECT_EQ(m.data(m.index(0, 1), Qt::DisplayRole).toString(), "12,50");
    // A row added later follows the same map.
    const int n = m.adicionar({QString("1"), 0, QString("Lixa")});
    EXPECT_EQ(m.valor(n, 0).toString(), "Lixa");
}

TEST(TabelaModelo, FooterSumsMoneyExactlyAndCountsRows)
{
    TabelaModelo m({"Produto", "Valor"});
    m.definirCasas(1, 2);
    m.definirResumo(0, TabelaModelo::Resumo::Contagem);
    m.definirResumo(1, TabelaModelo::Resumo::Soma);
    for (int i = 0; i < 10; ++i) m.adicionar({QString("p%1").arg(i), QString("0.1")});
    EXPECT_EQ(m.resumoTexto(0), "10");
    // Ten times 0.1 is exactly 1, as money must be.
    EXPECT_EQ(m.resumoTexto(1), "1,00");
    m.limpar();
    EXPECT_EQ(m.resumoTexto(0), "0");
    EXPECT_EQ(m.resumoTexto(1), "0,00");

    // A currency prefix goes after the sign; a removed row leaves the sum.
    m.definirResumo(1, TabelaModelo::Resumo::Soma, "R$ ");
    m.adicionar({"a", QString("1234.5")});
    m.adicionar({"b", QString("-2000")});
    m.adicionar({"c", QString("0.25")});
    EXPECT_EQ(m.resumoTexto(1), "-R$ 765,25");
    m.remover(1);
    m.remover(7);
    EXPECT_EQ(m.rowCount(), 2);
    EXPECT_EQ(m.valor(1, 0).toString(), "c");
    EXPECT_EQ(m.resumoTexto(1), "R$ 1.234,75");
}

TEST(TabelaModelo, FooterAverageIsExactAndRoundedOnce)
{
    struct Caso {
        const char* nome;
        QVariantList valores;
        int casas;
        QString prefixo;
        const char* esperado;
    };
    const Caso casos[] = {
        {"days, half away from zero", {1, 2}, 0, {}, "2"},
        {"negative days", {-1, -2}, 0, {}, "-2"},
        {"no rows", {}, 0, {}, "0"},
        {"a third of money", {QString("0.1"), QString("0.2"), QString("0.2")}, 2, {}, "0,17"},
        // 0.0149 / 3 = 0.00497: rounding first to four places would give 0.0050 and then 0,01.
        {"rounded once", {QString("0.01"), QString("0.0049"), QString("0")}, 2, {}, "0,00"},
        {"exact half", {QString("0.0049"), QString("0.0051")}, 2, {}, "0,01"},
        {"empty cells left out", {QString("10"), QVariant(), QString(""), QString("20")}, 2, {}, "15,00"},
        {"large money", {QString("1000000000.125"), QVariant::fromValue(*Money::parse(u"1000000000.125"))}, 2, {}, "1.000.000.000,13"},
        {"prefix after the sign", {-5, -6}, 2, "R$ ", "-R$ 5,50"},
    };
    for (const Caso& c : casos) {
        TabelaModelo m({"Documento", "Valor"});
        if (c.casas >= 0) m.definirCasas(1, c.casas);
        m.definirResumo(1, TabelaModelo::Resumo::Media, c.prefixo);
        for (const QVariant& v : c.valores) m.adicionar({"d", v});
        EXPECT_EQ(m.resumoTexto(1), c.esperado) << c.nome;
    }
}

TEST(TabelaModelo, GroupsByValueWithTheirOwnSummaries)
{
    TabelaModelo m({"Cliente", "Código", "Vlr. Total", "Pontual"});
    m.definirCasas(2, 2);
    m.definirResumo(1, TabelaModelo::Resumo::Contagem);
    m.definirResumo(2, TabelaModelo::Resumo::Soma);
    m.definirResumo(3, TabelaModelo::Resumo::Media);
    m.adicionar({QString::fromUtf8("Bia D'Ávila"), 1, QString("100"), 3});
    m.adicionar({"ana", 2, QString("0.1"), -2});
    m.adicionar({QString::fromUtf8("Bia D'Ávila"), 3, QString("-40.5"), 4});
    m.adicionar({QVariant(), 4, QString("7"), 0});
    m.adicionar({"ana", 5, QString("0.2"), 5});

    const auto g = m.grupos(0);
    ASSERT_EQ(g.size(), 3u);
    // Empty first, then as a person sorts names (not by case).
    EXPECT_TRUE(g[0].valor.isNull());
    EXPECT_EQ(g[1].valor.toString(), "ana");
    EXPECT_EQ(g[1].linhas, (std::vector<int>{1, 4}));
    EXPECT_EQ(g[2].linhas, (std::vector<int>{0, 2}));
    EXPECT_EQ(m.resumoTexto(1, g[2].linhas), "2");
    EXPECT_EQ(m.resumoTexto(2, g[2].linhas), "59,50");
    EXPECT_EQ(m.resumoTexto(2, g[1].linhas), "0,30");
    EXPECT_EQ(m.resumoTexto(3, g[1].linhas), "1,50");
    // The whole footer is unchanged by grouping.
    EXPECT_EQ(m.resumoTexto(2), "66,80");

    // Numbers group by their value, not their text.
    const auto n = m.grupos(3);
    ASSERT_EQ(n.size(), 5u);
    EXPECT_EQ(n.front().valor.toInt(), -2);
    EXPECT_EQ(n.back().valor.toInt(), 5);
    EXPECT_TRUE(m.grupos(9).empty());
}

TEST(ValorEdit, TypedMoneyAndEmptiness)
{
    struct Caso {
        const char* texto;
        std::optional<Money> valor;
    };
    const Caso casos[] = {
        {"1.234,56", *Money::parse(u"1234.56")}, {"12,5", *Money::parse(u"12.5")}, {"12.5", *Money::parse(u"12.5")},
        {"-3", Money(-3)}, {"", std::nullopt}, {"1.2.3", std::nullopt},
    };
    for (const Caso& c : casos) EXPECT_EQ(ValorEdit::Ler(c.texto), c.valor) << c.texto;

    ValorEdit e;
    EXPECT_TRUE(e.vazio());
    EXPECT_EQ(e.valor(), Money());
    e.definirValor(*Money::parse(u"1234.5"));
    EXPECT_EQ(e.text(), "1.234,50");
    EXPECT_FALSE(e.vazio());
    // Letters never get in.
    e.clear();
    QTest::keyClicks(&e, "a7b,5");
    EXPECT_EQ(e.text(), "7,5");
}

TEST(ValorEdit, ExactValueKeptUnderFewerPlacesUntilTypedOver)
{
    const Money preco = *Money::parse(u"14.2857");
    ValorEdit e;
    e.definirValor(preco);
    EXPECT_EQ(e.valor(), *Money::parse(u"14.29"));   // by default the text is the value
    e.manterExato(true);
    e.definirValor(preco);
    EXPECT_EQ(e.text(), "14,29");
    EXPECT_EQ(e.valor(), preco);
    // Leaving the field without typing keeps it; typing replaces it.
    e.setFocus();
    e.clearFocus();
    EXPECT_EQ(e.valor(), preco);
    e.selectAll();
    QTest::keyClicks(&e, "14,29");
    EXPECT_EQ(e.valor(), *Money::parse(u"14.29"));
    e.definirValor(preco);
    e.clear();
    EXPECT_EQ(e.valor(), Money());
}

TEST(ValorEdit, TheValueUsedIsTheValueShownBeforeOrAfterLeaving)
{
    struct Caso {
        const char* digitado;
        bool exato;            // a field that keeps the exact value it was given
        const char* mostrado;  // once left
        const char* valor;
    };
    const Caso casos[] = {
        {"100,005", false, "100,01", "100.01"}, {"10,004", false, "10,00", "10"},
        {"-2,345", false, "-2,35", "-2.35"},     {"10,005", true, "10,01", "10.01"},
    };
    for (const Caso& c : casos) {
        QWidget janela;
        auto* e = new ValorEdit(&janela);
        auto* outro = new QLineEdit(&janela);
        e->manterExato(c.exato);
        janela.show();
        janela.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
        e->setFocus();
        QTest::keyClicks(e, QString::fromLatin1(c.digitado));
        // Still in the field, as when Enter or F10 confirms.
        EXPECT_EQ(e->valor(), Money::fromString(QString::fromLatin1(c.valor))) << c.digitado;
        outro->setFocus();
        EXPECT_EQ(e->text(), QString::fromLatin1(c.mostrado)) << c.digitado;
        EXPECT_EQ(e->valor(), Money::fromString(QString::fromLatin1(c.valor))) << c.digitado;
    }
    // A field of four places shows and uses four.
    ValorEdit quatro(nullptr, 4);
    QTest::keyClicks(&quatro, "1,23456");
    EXPECT_EQ(quatro.valor(), Money::fromString(u"1.2346"));
}

TEST(TabelaModelo, ImageCheckAndRowColours)
{
    TabelaModelo m({"Situação", "Mostruário", "Estoque"});
    QPixmap px(8, 8);
    px.fill(Qt::red);
    m.definirImagem(0, "S", QIcon(px), "Fora de Linha");
    m.definirMarca(1);
    m.definirCores([&m](int l) -> TabelaModelo::Cores {
        if (Money::fromVariant(m.valor(l, 2)) <= Money()) return std::make_pair(QColor(Qt::red), QColor(Qt::white));
        return std::nullopt;
    });
    m.adicionar({"S", "S", 0});
    m.adicionar({"N", "n", 3});
    EXPECT_TRUE(m.data(m.index(0, 0), Qt::DecorationRole).canConvert<QIcon>());
    EXPECT_EQ(m.data(m.index(0, 0), Qt::ToolTipRole).toString(), "Fora de Linha");
    EXPECT_FALSE(m.data(m.index(0, 0), Qt::DisplayRole).isValid());   // the image, not the letter
    EXPECT_FALSE(m.data(m.index(1, 0), Qt::DecorationRole).isValid());
    EXPECT_EQ(m.data(m.index(0, 1), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(m.data(m.index(1, 1), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(m.data(m.index(0, 2), Qt::BackgroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_FALSE(m.data(m.index(1, 2), Qt::BackgroundRole).isValid());
}

TEST(Grade, ButtonClickedWithTheMouseReportsRowColumnAndButton)
{
    Grade g;
    auto* m = new TabelaModelo({"Código", "Q. Vendida"}, &g);
    g.definirModelo(m);
    g.definirBotoes(1, {"F4", "F5"});
    m->adicionar({"1", 2});
    m->adicionar({"2", 0});
    g.resize(400, 200);
    g.tabela()->horizontalHeader()->resizeSection(1, 150);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    QSignalSpy spy(&g, &Grade::botaoClicado);
    const QRect r = g.botaoRetangulo(1, 1, 1);
    ASSERT_TRUE(r.isValid());
    QTest::mouseClick(g.tabela()->viewport(), Qt::LeftButton, {}, r.center());
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toInt(), 1);
    EXPECT_EQ(spy[0][1].toInt(), 1);
    EXPECT_EQ(spy[0][2].toInt(), 1);
    EXPECT_EQ(g.linhaAtual(), 1);
    // A click beside the buttons is an ordinary click.
    QTest::mouseClick(g.tabela()->viewport(), Qt::LeftButton, {}, g.tabela()->visualRect(m->index(0, 0)).center());
    EXPECT_EQ(spy.count(), 1);
}

TEST(GradeVertical, RowButtonsReportTheirRowAndHideWithIt)
{
    GradeVertical g;
    g.linhaAdicionar("Desconto", "Desconto", "10,00");
    g.linhaAdicionar("Total", "Vlr Total", "90,00");
    g.definirBotoes("Total", {"...", "X"});
    g.resize(300, 120);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    EXPECT_FALSE(g.botaoRetangulo("Desconto", 0).isValid());
    QSignalSpy spy(&g, &GradeVertical::botaoClicado);
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.botaoRetangulo("Total", 1).center());
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toString(), "Total");
    EXPECT_EQ(spy[0][1].toInt(), 1);

    // Hidden buttons take no click.
    const QPoint onde = g.botaoRetangulo("Total", 0).center();
    g.botoesVisiveis("Total", false);
    EXPECT_FALSE(g.botoesVisiveis("Total"));
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, onde);
    EXPECT_EQ(spy.count(), 1);
    g.botoesVisiveis("Total", true);
    EXPECT_TRUE(g.botoesVisiveis("Total"));
}

TEST(Grade, LayoutReadBackAndAppliedToAFreshGrid)
{
    auto montar = [](Grade& g) {
        auto* m = new TabelaModelo({"A", "B", "C", "D"}, &g);
        g.definirModelo(m);
    };
    Grade a;
    montar(a);
    QHeaderView* h = a.tabela()->horizontalHeader();
    h->moveSection(h->visualIndex(3), 0);    // D first
    h->resizeSection(1, 222);
    a.colunaVisivel(2, false);
    const auto l = a.layout();
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[3].coluna, 4);
    EXPECT_EQ(l[3].posicao, 0);
    EXPECT_EQ(l[1].tamanho, 222);
    EXPECT_FALSE(l[2].visivel);
    EXPECT_EQ(l[0].titulo, "A");

    Grade b;
    montar(b);
    b.aplicarLayout(l);
    EXPECT_EQ(b.layout(), l);
    // Saved rows out of range or with width -1 change nothing else.
    Grade c;
    montar(c);
    c.aplicarLayout({{9, 0, 50, true, {}}, {2, 1, -1, true, {}}});
    EXPECT_EQ(c.tabela()->horizontalHeader()->visualIndex(1), 1);
    EXPECT_EQ(c.tabela()->horizontalHeader()->sectionSize(1), c.tabela()->horizontalHeader()->defaultSectionSize());
}

TEST(Grade, EmptyTextAndFooterFollowTheModel)
{
    Grade g;
    g.definirTextoVazio(QString::fromUtf8("Nenhum produto encontrado"));
    auto* m = new TabelaModelo({"Produto", "Valor"}, &g);
    m->definirResumo(1, TabelaModelo::Resumo::Soma);
    g.definirModelo(m);
    EXPECT_TRUE(g.rodapeVisivel());
    EXPECT_EQ(g.textoVazio(), QString::fromUtf8("Nenhum produto encontrado"));
    m->carregar(linhas({{"x", QString("2.5")}, {"y", QString("-1")}}));
    EXPECT_EQ(g.rodapeTexto(1), "1,50");
    g.linhaDefinir(1);
    EXPECT_EQ(g.linhaAtual(), 1);
}

TEST(Grade, GroupedByTheHeaderMenuShowsGroupsAndKeepsTheModelsRows)
{
    Grade g;
    auto* m = new TabelaModelo({"Baixado", "Código", "Cliente", "Vlr. Total", "Vlr. Comiss."}, &g);
    m->definirMarca(0);
    m->definirCasas(3, 2);
    m->definirCasas(4, 2);
    m->definirResumo(1, TabelaModelo::Resumo::Contagem);
    m->definirResumo(3, TabelaModelo::Resumo::Soma);
    m->definirResumo(4, TabelaModelo::Resumo::Soma);
    g.definirModelo(m);
    m->carregar(linhas({{"S", 87, "ANA", QString("200"), QString("10")},
                        {"N", 88, "BIA", QString("100"), QString("5")},
                        {"N", 89, "ANA", QString("50.5"), QString("2.525")}}));
    EXPECT_FALSE(g.agrupavel());   // only where a form asks for it
    g.definirAgrupavel(true);
    g.resize(700, 300);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    g.linhaDefinir(1);

    QMenu* menu = g.cabecalhoMenu(2);
    auto* desagrupar = menu->findChild<QAction*>("acaoDesagrupar");
    ASSERT_NE(desagrupar, nullptr);
    EXPECT_FALSE(desagrupar->isEnabled());
    QSignalSpy mudou(&g, &Grade::linhaMudou);
    menu->findChild<QAction*>("acaoAgrupar")->trigger();
    ASSERT_EQ(g.agrupamento(), 2);
    QTreeView* arvore = g.findChild<QTreeView*>("grupos");
    ASSERT_NE(arvore, nullptr);
    EXPECT_TRUE(arvore->isVisible());
    EXPECT_FALSE(g.tabela()->isVisible());
    const QAbstractItemModel* a = arvore->model();
    ASSERT_EQ(a->rowCount(), 2);
    EXPECT_EQ(a->index(0, 0).data().toString(), "Cliente: ANA (Quant 2, Vlr. Total 250,50, Vlr. Comiss. 12,53)");
    EXPECT_EQ(a->index(1, 0).data().toString(), "Cliente: BIA (Quant 1, Vlr. Total 100,00, Vlr. Comiss. 5,00)");
    const QModelIndex segunda = a->index(1, 0, a->index(0, 0));
    EXPECT_EQ(a->index(1, 3, a->index(0, 0)).data().toString(), "50,50");
    EXPECT_EQ(a->index(0, 0, a->index(0, 0)).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // The focused row stays the same row of the model, and moves with the tree.
    EXPECT_EQ(g.linhaAtual(), 1);
    arvore->setCurrentIndex(segunda);
    EXPECT_EQ(g.linhaAtual(), 2);
    EXPECT_EQ(mudou.last().at(0).toInt(), 2);
    // The footer keeps the grid's totals.
    EXPECT_TRUE(g.rodapeVisivel());
    EXPECT_EQ(g.rodapeTexto(3), "350,50");

    // A new search regroups.
    m->carregar(linhas({{"N", 90, "CAIO", QString("1"), QString("0.1")}}));
    ASSERT_EQ(a->rowCount(), 1);
    EXPECT_EQ(a->index(0, 0).data().toString(), "Cliente: CAIO (Quant 1, Vlr. Total 1,00, Vlr. Comiss. 0,10)");

    g.linhaDefinir(0);
    ASSERT_TRUE(g.cabecalhoMenu(0)->findChild<QAction*>("acaoDesagrupar")->isEnabled());
    g.cabecalhoMenu(0)->findChild<QAction*>("acaoDesagrupar")->trigger();
    EXPECT_EQ(g.agrupamento(), -1);
    EXPECT_TRUE(g.tabela()->isVisible());
    EXPECT_FALSE(arvore->isVisible());
    EXPECT_EQ(g.linhaAtual(), 0);
}

TEST(Grade, FilterRowKeepsMatchingRowsInTheViewFooterAndGroups)
{
    Grade g;
    auto* m = new TabelaModelo({"Tipo", "Documento", "Vlr. Debito"}, &g);
    m->definirCasas(2, 2);
    m->definirResumo(0, TabelaModelo::Resumo::Contagem);
    m->definirResumo(2, TabelaModelo::Resumo::Soma);
    g.definirModelo(m);
    m->carregar(linhas({{"Venda", "1050", QString("10")}, {"Crédito", "2050", QString("20")}, {"venda", "3051", QString("30.5")}}));
    EXPECT_FALSE(g.filtroVisivel());
    EXPECT_EQ(g.filtroCampo(0), nullptr);   // no filter row unless asked
    g.definirFiltro(true, QStringLiteral("Clique aqui para pesquisar"));
    g.resize(600, 300);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    ASSERT_TRUE(g.filtroVisivel());
    QLineEdit* tipo = g.findChild<QLineEdit*>("filtro0");
    QLineEdit* doc = g.findChild<QLineEdit*>("filtro1");
    ASSERT_NE(tipo, nullptr);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(tipo->placeholderText(), "Clique aqui para pesquisar");
    // Each field stands over its column.
    EXPECT_EQ(doc->x() - tipo->x(), g.tabela()->horizontalHeader()->sectionSize(0));

    g.linhaDefinir(1);
    QTest::keyClicks(tipo, "VEN");   // case aside
    EXPECT_TRUE(tipo->placeholderText().isEmpty());
    EXPECT_EQ(g.linhasVisiveis(), (std::vector<int>{0, 2}));
    EXPECT_TRUE(g.tabela()->isRowHidden(1));
    EXPECT_EQ(g.rodapeTexto(0), "2");
    EXPECT_EQ(g.rodapeTexto(2), "40,50");
    EXPECT_NE(g.linhaAtual(), 1);   // the focus leaves a row the filter hides
    // Fields add up; a money column matches its text as shown.
    g.filtrar(2, QStringLiteral("30,5"));
    EXPECT_EQ(g.linhasVisiveis(), (std::vector<int>{2}));
    g.filtrar(2, {});

    // A new search is filtered as it comes.
    m->carregar(linhas({{"Venda", "7", QString("1")}, {"Troca", "8", QString("2")}}));
    EXPECT_FALSE(g.tabela()->isRowHidden(0));
    EXPECT_TRUE(g.tabela()->isRowHidden(1));
    EXPECT_EQ(g.rodapeTexto(2), "1,00");

    // Grouped, the groups hold only the rows kept.
    g.agrupar(0);
    ASSERT_EQ(g.arvore()->model()->rowCount(), 1);
    EXPECT_EQ(g.arvore()->model()->index(0, 0).data().toString(), "Tipo: Venda (Quant 1, Vlr. Debito 1,00)");
    g.agrupar(-1);

    g.filtroLimpar();
    EXPECT_FALSE(g.tabela()->isRowHidden(1));
    EXPECT_EQ(g.rodapeTexto(2), "3,00");
    EXPECT_EQ(tipo->placeholderText(), "Clique aqui para pesquisar");
}

TEST(MascaraNumero, WindowsMasksWithBrazilianSeparators)
{
    struct Caso {
        const char* valor;
        const char* mascara;
        const char* esperado;
    };
    const Caso casos[] = {
        {"12345", "###,###,###,###0 km", "12.345 km"},
        {"0", "###,###,###,###0 km", "0 km"},
        {"1234567.5", "###,###,###,###0 km", "1.234.568 km"},   // half away from zero
        {"12.3456", "0.000%", "12,346%"},                         // '%' is a literal
        {"1234.5", "0.000%", "1234,500%"},                        // no ',' in the mask: no grouping
        {"1234", "#,#0.0%", "1.234,0%"},
        {"5", "R$ ,0.00;-R$ ,0.00", "R$ 5,00"},
        {"-5", "R$ ,0.00;-R$ ,0.00", "-R$ 5,00"},
        {"-1234.5", "#,##0.00", "-1.234,50"},                    // one section: the sign goes first
        {"-0.001", "#,##0.00", "0,00"},                          // shown as zero, so no sign
        {"0", "#,##0.00;-#,##0.00;'zero'", "zero"},
        {"-2", "#,##0.00;;'zero'", "-2,00"},                    // an empty section falls back to the first
        {"0.5", "#.##", ",5"},
        {"3", "00", "03"},
        {"1.5", "0.0#", "1,5"},
        {"1.256", "0.0#", "1,26"},
        {"1234567.891", "\"Total: \"#,##0.00", "Total: 1.234.567,89"},
        {"2.5", "#,######0.000000", "2,500000"},                  // more places than an amount holds
    };
    for (const Caso& c : casos)
        EXPECT_EQ(MascaraFormatar(*Money::parse(QString::fromUtf8(c.valor)), QString::fromUtf8(c.mascara)), QString::fromUtf8(c.esperado))
            << c.valor << " " << c.mascara;
}

TEST(TabelaModelo, MaskedColumnShowsValuesAndFooterThroughItsMask)
{
    TabelaModelo m({"Placa", "Odometro"});
    m.definirMascara(1, "###,###,###,###0 km");
    m.definirResumo(1, TabelaModelo::Resumo::Soma);
    m.adicionar({"ABC1234", 12345});
    m.adicionar({"XYZ9876", QString("98765.4")});
    m.adicionar({"SEM0000", QVariant()});
    m.adicionar({"VAZ0000", QString()});
    EXPECT_EQ(m.texto(0, 1), "12.345 km");
    EXPECT_EQ(m.texto(1, 1), "98.765 km");
    // No odometer is no odometer, not "0 km".
    EXPECT_EQ(m.texto(2, 1), "");
    EXPECT_EQ(m.texto(3, 1), "");
    EXPECT_EQ(m.data(m.index(0, 1), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(m.resumoTexto(1), "111.110 km");
    // The value itself is untouched.
    EXPECT_EQ(m.valor(1, 1).toString(), "98765.4");
}

namespace {
// A grid of products as the operator sees it, focused on the last row.
struct GradePesquisa {
    Grade g;
    TabelaModelo* m = new TabelaModelo({"Descrição", "Código", "Situação"}, &g);
    GradePesquisa()
    {
        m->definirImagem(2, "S", QIcon(), "Fora de Linha");
        m->definirImagem(2, "N", QIcon(), "Ativo");
        for (const QVariantList& l : std::initializer_list<QVariantList>{{"Banana prata", "770", "N"},
                                                                       {"Bala de coco", "120", "N"},
                                                                       {"AÇÚCAR cristal", "12", "S"},
                                                                       {"ÁGUA mineral", "1200", "N"},
                                                                       {"Abacate", "9", "N"},
                                                                       {"Balde 10 l", "55", "N"}})
            m->adicionar(l);
        g.definirModelo(m);
        g.definirPesquisaIncremental(true);
        g.definirPesquisaIntervalo(300);
    }
    // Types a script: '\b' Backspace, '\x1b' Esc, '|' the pause running out.
    void digitar(const QString& roteiro)
    {
        for (QChar c : roteiro) {
            if (c == u'\b') QTest::keyClick(g.tabela(), Qt::Key_Backspace);
            else if (c == u'\x1b') QTest::keyClick(g.tabela(), Qt::Key_Escape);
            else if (c == u'|') TimerDisparar(g.tabela()->findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly));
            else QTest::keyClicks(g.tabela(), QString(c));
        }
    }
};
}

TEST(Grade, IncrementalSearchMovesToTheFirstRowStartingWithWhatWasTyped)
{
    struct Caso {
        const char* nome;
        int coluna;
        const char* roteiro;
        int linha;             // focused row afterwards
        const char* texto;     // search text afterwards
    };
    const Caso casos[] = {
        {"first match from the top, not from the focused row", 0, "ba", 0, "ba"},
        {"a longer prefix moves on", 0, "bald", 5, "bald"},
        {"case and accents aside", 0, "acu", 2, "acu"},
        {"typed accent finds the plain and the accented", 0, "ÁGUA", 3, "ÁGUA"},
        {"space inside a name", 0, "acucar c", 2, "acucar c"},
        {"a key that finds nothing is refused", 0, "balx", 1, "bal"},
        {"nothing found leaves the row", 0, "z", 5, ""},
        {"leading space is not a search", 0, " ba", 0, "ba"},
        {"backspace takes one key back", 0, "bald\b", 1, "bal"},
        {"backspace to nothing ends the search", 0, "b\b", 0, ""},
        {"esc ends the search and keeps the row", 0, "acu\x1b", 2, ""},
        {"after esc the search starts over", 0, "bal\x1b" "ag", 3, "ag"},
        {"a pause starts over", 0, "ban|a", 2, "a"},
        {"digits in the focused column", 1, "12", 1, "12"},
        {"the shortest number first in order, not in size", 1, "120", 1, "120"},
        {"image column by its caption", 2, "fora", 2, "fora"},
    };
    for (const Caso& c : casos) {
        GradePesquisa t;
        t.g.tabela()->setCurrentIndex(t.m->index(5, c.coluna));
        t.digitar(QString::fromUtf8(c.roteiro));
        EXPECT_EQ(t.g.linhaAtual(), c.linha) << c.nome;
        EXPECT_EQ(t.g.tabela()->currentIndex().column(), c.coluna) << c.nome;
        EXPECT_EQ(t.g.pesquisaTexto(), QString::fromUtf8(c.texto)) << c.nome;
    }
}

TEST(Grade, IncrementalSearchOnlyWhereAskedAndEndsWhenTheFocusMoves)
{
    {
        // Off by default: typing in another grid moves nothing.
        Grade g;
        auto* m = new TabelaModelo({"Descrição"}, &g);
        m->adicionar({"Banana"});
        m->adicionar({"Bala"});
        g.definirModelo(m);
        g.linhaDefinir(0);
        QTest::keyClicks(g.tabela(), "bal");
        EXPECT_EQ(g.linhaAtual(), 0);
        EXPECT_EQ(g.pesquisaTexto(), "");
    }
    {
        // An arrow key moves the row and ends the search; the next key starts afresh.
        GradePesquisa t;
        t.g.linhaDefinir(5);
        t.digitar("ba");
        QTest::keyClick(t.g.tabela(), Qt::Key_Down);
        EXPECT_EQ(t.g.linhaAtual(), 1);
        EXPECT_EQ(t.g.pesquisaTexto(), "");
        t.digitar("ab");
        EXPECT_EQ(t.g.linhaAtual(), 4);
    }
    {
        // A new list ends the search.
        GradePesquisa t;
        t.digitar("ban");
        t.m->carregar({{QString("Banana nanica"), QString("1"), QString("N")}});
        EXPECT_EQ(t.g.pesquisaTexto(), "");
    }
    {
        // Rows the filter row hides are not found.
        GradePesquisa t;
        t.g.definirFiltro(true, QString());
        t.g.filtroCampo(1)->setText("2");   // Bala, Açúcar and Água stay
        t.g.tabela()->setCurrentIndex(t.m->index(3, 0));
        t.digitar("ba");
        EXPECT_EQ(t.g.linhaAtual(), 1);
        EXPECT_EQ(t.g.pesquisaTexto(), "ba");
    }
    {
        // Esc with no search under way is left to the window (a dialog closes on it).
        GradePesquisa t;
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(t.g.tabela(), &esc);
        EXPECT_FALSE(esc.isAccepted());
    }
}
