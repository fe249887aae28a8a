// Promotions of the day on the fake database: the statement, the list, the
// cart button, an empty answer and a failing server.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "products/UPromocao.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/Relogio.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTreeView>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// PRENECTUAL is the discount percentage the list query computes from VALVEN and PRODPRECVEND.
const QStringList kColunasPromocao = {"PROCOD", "PROMOC", "DATINI", "DATFIM", "VALVEN", "PRODCODBARRA", "PRODNOME", "PRODPRECVEND", "PRENECTUAL"};

// Company 3 is what the list query must filter by, as EMPCOD=3.
class PromocaoTela : public ::testing::Test {
protected:
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;
    void SetUp() override
    {
        DM1 = &dm;
        SessaoReiniciar();
        PromocaoReiniciar();
        Sessao.EmpresaCodigo = 3;
    }
    void TearDown() override { DM1 = nullptr; }
};

}  // namespace

TEST(PromocaoSql, TheCompanysConfirmedPromotionsInForce)
{
    // The discount is 100 minus VALVEN*100/PRODPRECVEND, rounded to one decimal, and 0 when the
    // price is not positive. For 9.9 over 12.5 that is 100 - 79.2 = 20.8, as in the fixture rows.
    EXPECT_EQ(PromocaoListaSql(3),
              "SELECT PROCOD,PROMOC,DATINI,DATFIM,VALVEN,PRODCODBARRA,PRODNOME,PRODPRECVEND,CASE WHEN (PRODPRECVEND>0) THEN "
              "ROUND((100-(VALVEN*100)/PRODPRECVEND),1) ELSE 0 END AS PRENECTUAL FROM PRODUTO_PROMOCAO,PRODUTO  WHERE "
              "PRODATIV='A' and PRODUTO=PROCOD AND EMPCOD=3 and CONFSN='S' AND DATINI<= GETDATE() AND DATFIM >= GETDATE() "
              "ORDER BY PRODNOME ");
}

TEST_F(PromocaoTela, ListsTheRowsAndTheCartHandsTheBarcodeBack)
{
    // These are leftovers from an earlier use. Constructing the form must clear them before
    // anything is shown.
    Promocao.PromocaoSelecionou = true;
    Promocao.PromocaoProduto = "velho";
    // Product 101 has two promotions, 5 and 6. Product 102 has promotion 6 and a sale price of 0,
    // so its discount is 0.
    db.on("FROM PRODUTO_PROMOCAO").rows(kColunasPromocao, {{101, 5, "2026-12-01", "2026-12-31", "9.9", "7891", "COLA", "12.5", "20.8"},
                                                   {101, 6, "2026-12-10", "2026-12-20", "11", "7891", "COLA", "12.5", "12"},
                                                   {102, 6, "2026-12-10", "2026-12-20", "3", "7892", "LIXA", "0", "0"}});
    TFPromocao d;
    EXPECT_FALSE(Promocao.PromocaoSelecionou);
    EXPECT_TRUE(Promocao.PromocaoProduto.isEmpty());
    d.show();
    const auto q = db.callsWith("FROM PRODUTO_PROMOCAO");
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].connection, "FPromocao.ADOConnection1");
    EXPECT_TRUE(q[0].sql.contains("EMPCOD=3 and CONFSN='S'"));

    auto* g = d.findChild<Grade*>("cxGrid1");
    ASSERT_NE(g, nullptr);
    TabelaModelo* m = g->modelo();
    ASSERT_EQ(m->rowCount(), 3);
    // Column 0 shows the barcode. Column 2 shows the promotional value with comma and two decimals
    // (9.9 as "9,90"). Column 4 shows the discount as received, and column 5 the promotion number.
    EXPECT_EQ(m->data(m->index(0, 0), Qt::DisplayRole).toString(), "7891");
    EXPECT_EQ(m->data(m->index(0, 2), Qt::DisplayRole).toString(), "9,90");
    EXPECT_EQ(m->data(m->index(0, 4), Qt::DisplayRole).toString(), "20.8");
    EXPECT_EQ(m->data(m->index(1, 5), Qt::DisplayRole).toString(), "6");
    EXPECT_EQ(g->rodapeTexto(0), "3");

    // The cart button of row 2 (LIXA) hands back its barcode, sets the selected flag and accepts
    // the dialog.
    const QRect b = g->botaoRetangulo(2, 0, 0);
    ASSERT_TRUE(b.isValid());
    QTest::mouseClick(g->tabela()->viewport(), Qt::LeftButton, {}, b.center());
    EXPECT_TRUE(Promocao.PromocaoSelecionou);
    EXPECT_EQ(Promocao.PromocaoProduto, "7892");
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST_F(PromocaoTela, GroupedByAColumnFromItsHeaderEachGroupCountsItsRows)
{
    db.on("FROM PRODUTO_PROMOCAO").rows(kColunasPromocao, {{101, 5, "2026-12-01", "2026-12-31", "9.9", "7891", "COLA", "12.5", "20.8"},
                                                   {101, 6, "2026-12-10", "2026-12-20", "11", "7891", "COLA", "12.5", "12"},
                                                   {102, 6, "2026-12-10", "2026-12-20", "3", "7892", "LIXA", "0", "0"}});
    TFPromocao d;
    d.show();
    auto* g = d.findChild<Grade*>("cxGrid1");
    // The operator's right click on the header of "Promoção" offers the grouping.
    QHeaderView* h = g->tabela()->horizontalHeader();
    // The point lies just inside header section 5, the "Promoção" column.
    const QPoint p(h->sectionViewportPosition(5) + 5, 5);
    // The header's signal is emitted directly, in place of a real right click.
    emit h->customContextMenuRequested(p);
    auto* agrupar = g->findChild<QAction*>("acaoAgrupar");
    ASSERT_NE(agrupar, nullptr) << "the header offers no grouping";
    agrupar->trigger();
    ASSERT_EQ(g->agrupamento(), 5);
    auto* arvore = g->findChild<QTreeView*>("grupos");
    ASSERT_NE(arvore, nullptr);
    const QAbstractItemModel* a = arvore->model();
    // Promotion 5 groups one row and promotion 6 groups two, while the footer still counts all
    // three.
    ASSERT_EQ(a->rowCount(), 2);
    EXPECT_EQ(a->index(0, 0).data().toString(), QString::fromUtf8("Promoção: 5 (Quant. 1)"));
    EXPECT_EQ(a->index(1, 0).data().toString(), QString::fromUtf8("Promoção: 6 (Quant. 2)"));
    EXPECT_EQ(g->rodapeTexto(0), "3");
    // Open menus are closed so no popup outlives the form.
    for (QMenu* m : g->findChildren<QMenu*>()) m->close();
}

TEST_F(PromocaoTela, EmptyListFailingServerAndClosingWithoutTheCart)
{
    db.on("FROM PRODUTO_PROMOCAO").rows(kColunasPromocao, {});
    {
        TFPromocao d;
        d.show();
        auto* g = d.findChild<Grade*>("cxGrid1");
        EXPECT_EQ(g->modelo()->rowCount(), 0);
        EXPECT_EQ(g->textoVazio(), "Nenhum produmo em Promoção");
        d.reject();
        EXPECT_FALSE(Promocao.PromocaoSelecionou);
    }
    db.on("FROM PRODUTO_PROMOCAO").error("Timeout expired");
    TFPromocao d;
    d.show();
    // A failing list query shows the server's text to the operator and selects nothing.
    EXPECT_TRUE(operador.last().contains("Timeout expired"));
    EXPECT_FALSE(Promocao.PromocaoSelecionou);
}

TEST_F(PromocaoTela, TheHintTurnsRedHalfASecondAfterCreation)
{
    db.on("FROM PRODUTO_PROMOCAO").rows(kColunasPromocao, {});
    TFPromocao d;
    auto* dica = d.findChild<QLabel*>("Label2");
    EXPECT_EQ(dica->text(), "Clique no carrinho da tabela para transportar para venda");
    EXPECT_NE(dica->palette().color(QPalette::WindowText), QColor(Qt::red));
    auto* t = d.findChild<QTimer*>("Timer1");
    ASSERT_TRUE(t->isActive());
    EXPECT_EQ(t->interval(), 500);
    EXPECT_TRUE(t->isSingleShot());
    // TimerDisparar fires the single-shot timer without waiting the 500 ms.
    TimerDisparar(t);
    EXPECT_EQ(dica->palette().color(QPalette::WindowText), QColor(Qt::red));
}

// Grouped, every product row keeps its cart, and Enter on a row is the cart too.
TEST_F(PromocaoTela, TheCartAndEnterHandTheBarcodeBackWhileGrouped)
{
    // One row in each promotion, so grouping by column 5 gives two groups with one product line
    // each.
    db.on("FROM PRODUTO_PROMOCAO").rows(kColunasPromocao, {{101, 5, "2026-12-01", "2026-12-31", "9.9", "7891", "COLA", "12.5", "20.8"},
                                                   {102, 6, "2026-12-10", "2026-12-20", "3", "7892", "LIXA", "0", "0"}});
    for (const bool enter : {false, true}) {
        SCOPED_TRACE(enter ? "Enter" : "cart");
        PromocaoReiniciar();
        TFPromocao d;
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        auto* g = d.findChild<Grade*>("cxGrid1");
        // Grouping is set directly, and the pending events are processed so the tree and its row
        // widgets exist before they are looked up.
        g->agrupar(5);
        QApplication::processEvents();
        auto* arvore = g->findChild<QTreeView*>("grupos");
        ASSERT_NE(arvore, nullptr);
        const QAbstractItemModel* a = arvore->model();
        // The first child of the second group (promotion 6) is the LIXA line, shown by its
        // barcode.
        const QModelIndex lixa = a->index(0, 0, a->index(1, 0));
        ASSERT_EQ(lixa.data().toString(), "7892");
        if (enter) {
            arvore->setFocus();
            arvore->setCurrentIndex(lixa);
            QTest::keyClick(arvore, Qt::Key_Return);
        } else {
            auto* carrinho = arvore->indexWidget(lixa) ? arvore->indexWidget(lixa)->findChild<QAbstractButton*>("carrinho") : nullptr;
            ASSERT_NE(carrinho, nullptr) << "the grouped row has no cart";
            // Only product lines carry a cart, so two rows give exactly two buttons; group lines
            // have none.
            EXPECT_EQ(arvore->viewport()->findChildren<QAbstractButton*>("carrinho").size(), 2);
            QTest::mouseClick(carrinho, Qt::LeftButton);
        }
        EXPECT_TRUE(Promocao.PromocaoSelecionou);
        EXPECT_EQ(Promocao.PromocaoProduto, "7892");
        EXPECT_FALSE(d.isVisible());
    }
    // A group's own line hands nothing back.
    PromocaoReiniciar();
    TFPromocao d;
    d.show();
    auto* g = d.findChild<Grade*>("cxGrid1");
    g->agrupar(5);
    auto* arvore = g->findChild<QTreeView*>("grupos");
    arvore->setFocus();
    // Index (0, 0) at the top level is a group line, so Enter there must neither select nor close.
    arvore->setCurrentIndex(arvore->model()->index(0, 0));
    QTest::keyClick(arvore, Qt::Key_Return);
    EXPECT_FALSE(Promocao.PromocaoSelecionou);
    EXPECT_TRUE(d.isVisible());
}
