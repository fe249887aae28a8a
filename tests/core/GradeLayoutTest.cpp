// Saved grid layouts in PARAMETRO_GRIDS: read with bound values, written as
// one batch with captions quoted, and a save read back restores the grid.
#include "core/UDM1.h"
#include "core/UGradeLayout.h"
#include "tests/support/FakeDatabase.h"

#include <QHeaderView>
#include <gtest/gtest.h>

namespace {
void montar(Grade& g) { g.definirModelo(new TabelaModelo({"Cód. Barras", "D'Ávila", "Preço"}, &g)); }
}

TEST(GradeLayout, SaveThenLoadRestoresOrderWidthsAndHiddenColumns)
{
    FakeDatabase db;
    TDM1 dm;
    DM1 = &dm;
    Grade a;
    montar(a);
    QHeaderView* h = a.tabela()->horizontalHeader();
    h->moveSection(h->visualIndex(2), 0);
    h->resizeSection(0, 171);
    GradeLayoutGravar(a, 6, 15, "vendas-FPesqProd-novo", "cxGrid1DBTableView1");
    const auto gravou = db.callsWith("PARAMETRO_GRIDS");
    ASSERT_EQ(gravou.size(), 1u);
    EXPECT_EQ(gravou[0].connection, "ADOCExecut");
    const QString sql = gravou[0].sql;
    EXPECT_TRUE(sql.contains("IF EXISTS(SELECT CODGRID FROM PARAMETRO_GRIDS WHERE CODGRID=6 AND USUCOD=15 AND COLUMA=3)"));
    EXPECT_TRUE(sql.contains(" update PARAMETRO_GRIDS set POSICAO=0,TAMANHO=") );
    EXPECT_TRUE(sql.contains("update PARAMETRO_GRIDS set POSICAO=1,TAMANHO=171,TITULO='Cód. Barras' where CODGRID=6 AND COLUMA=1 AND USUCOD=15"));
    // The caption's apostrophe stays inside its literal.
    EXPECT_TRUE(sql.contains("VALUES(6,2,15,2,'vendas-FPesqProd-novo','cxGrid1DBTableView1',100,'D''Ávila')"));
    EXPECT_FALSE(sql.contains("VISIVEL"));

    // The next show reads the rows back with bound values and applies them.
    db.clearCalls();
    db.on("FROM PARAMETRO_GRIDS").rows({"COLUMA", "POSICAO", "TAMANHO", "TITULO", "VISIVEL"},
                                       {{3, 0, -1, "Preço", "S"}, {1, 1, 171, "x", QVariant()}, {2, 2, 90, "y", "N"}});
    Grade b;
    montar(b);
    SqlConnection conexao(QStringLiteral("ADOCExecut"), dm.ADOCExecut.destino());
    GradeLayoutCarregar(b, &conexao, 6, 15);
    const auto leu = db.callsWith("FROM PARAMETRO_GRIDS");
    ASSERT_EQ(leu.size(), 1u);
    EXPECT_TRUE(leu[0].binds.contains(6) && leu[0].binds.contains(15));
    const QHeaderView* hb = b.tabela()->horizontalHeader();
    EXPECT_EQ(hb->visualIndex(2), 0);
    EXPECT_EQ(hb->visualIndex(0), 1);
    EXPECT_EQ(hb->sectionSize(0), 171);
    EXPECT_TRUE(hb->isSectionHidden(1));
    // The caption is not taken from the saved row.
    EXPECT_EQ(b.modelo()->titulo(0), QString::fromUtf8("Cód. Barras"));
    DM1 = nullptr;
}
