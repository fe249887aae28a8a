// The product dialogs of the sale screen, run for real from their openers:
// promotions of the day, the price check and the daily stock count.
#include "PrincipalSupport.h"
#include "platform/widgets/Grade.h"
#include "products/UPromocao.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {
const QStringList kPromocao = {"PROCOD", "PROMOC", "DATINI", "DATFIM", "VALVEN", "PRODCODBARRA", "PRODNOME", "PRODPRECVEND", "PRENECTUAL"};

// The dialog shown, then the cart of the row whose barcode is given.
std::function<int(QDialog&)> CarrinhoClicar(const QString& barra)
{
    return [barra](QDialog& d) {
        d.show();
        auto* g = d.findChild<Grade*>("cxGrid1");
        for (int l = 0; g && l < g->modelo()->rowCount(); ++l)
            if (g->modelo()->valor(l, 0).toString() == barra)
                QTest::mouseClick(g->tabela()->viewport(), Qt::LeftButton, {}, g->botaoRetangulo(l, 0, 0).center());
        const int r = d.result();
        d.hide();
        return r;
    };
}
}  // namespace

TEST(ProdutosDiariosTela, PromotionCartPutsTheBarcodeIntoTheSaleAndAddsTheItem)
{
    TelaVenda t;
    t.iniciar();
    t.vendaResponder();
    TFPrincipal& f = t.f();
    t.db.on("FROM PRODUTO_PROMOCAO").rows(kPromocao, {{77, 4, "2026-12-01", "2026-12-31", "90", "789", "TINTA BRANCA", "100", "10"}});
    t.operador.onModal("TFPromocao", CarrinhoClicar("789"));
    f.sSpeedButton4->click();
    EXPECT_EQ(t.db.callsWith("EMPCOD=2 and CONFSN='S' AND DATINI<= GETDATE()").size(), 1u);
    const auto itens = t.db.callsTo("SP_VENDA_PRODUTO");
    ASSERT_EQ(itens.size(), 1u) << t.operador.texts().join('|').toStdString();
    EXPECT_EQ(itens[0].input("CBP").toString(), "789");
    EXPECT_TRUE(Venda.VendaAberta);
}

TEST(ProdutosDiariosTela, PromotionClosedWithoutTheCartAddsNothing)
{
    TelaVenda t;
    t.iniciar();
    t.vendaResponder();
    t.db.on("FROM PRODUTO_PROMOCAO").rows(kPromocao, {});
    t.operador.onModal("TFPromocao", [](QDialog& d) {
        d.show();
        d.reject();
        return d.result();
    });
    t.f().sSpeedButton4->click();
    EXPECT_TRUE(t.db.callsTo("SP_VENDA_PRODUTO").empty());
    EXPECT_TRUE(t.f().Edit1->text().isEmpty());
}

TEST(ProdutosDiariosTela, PriceCheckHandsTheBarcodeToTheSaleWithF9)
{
    TelaVenda t;
    t.iniciar();
    t.vendaResponder();
    TFPrincipal& f = t.f();
    t.db.on("Where PRODCODBARRA = '789'").rows({"PRODUTO", "PRODNOME", "PRODCODBARRA", "CODINTERNO"}, {{77, "TINTA BRANCA", "789", "TB1"}});
    t.db.on("Select PRODPRECVEND,VALORG").row({"PRODPRECVEND", "VALORG"}, {"100", "100"});
    t.db.on("From PRODUTO_GRADE").rows({"GRADE1"}, {});
    QString parcela;
    t.operador.onModal("TFConsultPreco", [&](QDialog& d) {
        d.show();
        auto* campo = d.findChild<QLineEdit*>("Edit1");
        QTest::keyClicks(campo, "000789");
        QTest::keyClick(campo, Qt::Key_Return);
        parcela = d.findChild<QLabel*>("LParcela")->text();
        QTest::keyClick(campo, Qt::Key_F9);
        const int r = d.result();
        d.hide();
        return r;
    });
    EXPECT_TRUE(f.teclaTratar(Qt::Key_P, Qt::AltModifier));
    EXPECT_EQ(parcela, "33,33");
    const auto itens = t.db.callsTo("SP_VENDA_PRODUTO");
    ASSERT_EQ(itens.size(), 1u) << t.operador.texts().join('|').toStdString();
    EXPECT_EQ(itens[0].input("CBP").toString(), "789");
}

TEST(ProdutosDiariosTela, PriceCheckClosedWithoutAProductAddsNothing)
{
    TelaVenda t;
    t.iniciar();
    t.vendaResponder();
    t.operador.onModal("TFConsultPreco", [&](QDialog& d) {
        d.show();
        QTest::keyClick(d.findChild<QLineEdit*>("Edit1"), Qt::Key_F9);   // empty list
        const bool aberto = d.isVisible();
        d.reject();
        return aberto ? d.result() : -1;
    });
    EXPECT_TRUE(t.f().teclaTratar(Qt::Key_P, Qt::AltModifier));
    EXPECT_TRUE(t.db.callsTo("SP_VENDA_PRODUTO").empty());
}
