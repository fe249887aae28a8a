// A grid printed as shown: the visible columns in their screen order, the rows
// its filter keeps, cells as displayed and the footer's totals.
#include "core/UGradeRelatorio.h"
#include "platform/report/Report.h"
#include "platform/widgets/Grade.h"

#include <QDate>
#include <QHeaderView>
#include <gtest/gtest.h>

TEST(GradeRelatorio, PrintsTheColumnsRowsAndTotalsTheOperatorSees)
{
    Grade g;
    auto* m = new TabelaModelo({"Tipo", "Documento", "Valor", "Loja"}, &g);
    m->definirCasas(2, 2);
    m->definirResumo(0, TabelaModelo::Resumo::Contagem);
    m->definirResumo(2, TabelaModelo::Resumo::Soma);
    g.definirModelo(m);
    m->carregar({{"VENDA", "10", QString("1.5"), "CENTRO"}, {"TROCA", "11", QString("2"), "SUL"}, {"VENDA", "12", QString("3"), "SUL"}});
    QHeaderView* h = g.tabela()->horizontalHeader();
    h->moveSection(h->visualIndex(2), 0);   // "Valor" first on screen
    g.colunaVisivel(3, false);
    g.definirFiltro(true);
    g.filtrar(0, "venda");

    report::Report r;
    r.page(report::PageSetup::A4Landscape());
    GradeRelatorioMontar(r, g);
    EXPECT_EQ(r.columns(), (QStringList{"C2", "C0", "C1"}));
    ASSERT_EQ(r.rowCount(), 2);
    EXPECT_EQ(r.value(0, "C2").toString(), "1,50");   // as the grid shows it
    EXPECT_EQ(r.value(1, "C1").toString(), "12");
    // The summary carries the footer of the rows kept.
    QStringList resumo;
    for (const auto& e : r.summary().elements()) resumo << e.text;
    EXPECT_TRUE(resumo.contains("2")) << resumo.join('|').toStdString();
    EXPECT_TRUE(resumo.contains("4,50")) << resumo.join('|').toStdString();

    // A date prints as the screen writes it, not as its stored form.
    m->definir(2, 1, QDate(2024, 5, 2));
    report::Report datas;
    GradeRelatorioMontar(datas, g);
    EXPECT_EQ(datas.value(1, "C1").toString(), g.tabela()->locale().toString(QDate(2024, 5, 2), QLocale::ShortFormat));
}
