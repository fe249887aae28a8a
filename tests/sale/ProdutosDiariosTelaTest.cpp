// The product dialogs of the sale screen, run for real from their openers:
// promotions of the day, the price check and the daily stock count.
#include "PrincipalSupport.h"
#include "platform/widgets/Grade.h"
#include "products/UPromocao.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {
// Columns of the promotion query's answer, in the order the first test gives each row's nine
// values.
const QStringList kPromocao = {"PROCOD", "PROMOC", "DATINI", "DATFIM", "VALVEN", "PRODCODBARRA", "PRODNOME", "PRODPRECVEND", "PRENECTUAL"};

// The dialog shown, then the cart of the row whose barcode is given.
std::function<int(QDialog&)> CarrinhoClicar(const QString& barra)
{
    // The dialog is shown before the search so its grid is laid out and the click lands on the
    // centre of a row's first-column button; every row whose first column equals the barcode is
    // clicked, and nothing is clicked when the grid is missing.
    return [barra](QDialog& d) {
        d.show();
        auto* g = d.findChild<Grade*>("cxGrid1");
        for (int l = 0; g && l < g->modelo()->rowCount(); ++l)
            if (g->modelo()->valor(l, 0).toString() == barra)
                QTest::mouseClick(g->tabela()->viewport(), Qt::LeftButton, {}, g->botaoRetangulo(l, 0, 0).center());
        // The result is read after the click and before hiding, so the opener sees what the click
        // did to the dialog.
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
    // One promotion whose barcode, 789, is the one the handler clicks.
    t.db.on("FROM PRODUTO_PROMOCAO").rows(kPromocao, {{77, 4, "2026-12-01", "2026-12-31", "90", "789", "TINTA BRANCA", "100", "10"}});
    t.operador.onModal("TFPromocao", CarrinhoClicar("789"));
    f.sSpeedButton4->click();
    EXPECT_EQ(t.db.callsWith("EMPCOD=2 and CONFSN='S' AND DATINI<= GETDATE()").size(), 1u);
    const auto itens = t.db.callsTo("SP_VENDA_PRODUTO");
    // On failure, everything the operator was told is printed to show why no item was added.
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
        // The dialog is closed with nothing chosen, so the opener gets the rejected result.
        d.reject();
        return d.result();
    });
    t.f().sSpeedButton4->click();
    EXPECT_TRUE(t.db.callsTo("SP_VENDA_PRODUTO").empty());
    // Nothing is handed to the sale's field.
    EXPECT_TRUE(t.f().Edit1->text().isEmpty());
}

TEST(ProdutosDiariosTela, PriceCheckHandsTheBarcodeToTheSaleWithF9)
{
    TelaVenda t;
    t.iniciar();
    t.vendaResponder();
    TFPrincipal& f = t.f();
    // The product lookup is answered only for '789'.
    t.db.on("Where PRODCODBARRA = '789'").rows({"PRODUTO", "PRODNOME", "PRODCODBARRA", "CODINTERNO"}, {{77, "TINTA BRANCA", "789", "TB1"}});
    t.db.on("Select PRODPRECVEND,VALORG").row({"PRODPRECVEND", "VALORG"}, {"100", "100"});
    t.db.on("From PRODUTO_GRADE").rows({"GRADE1"}, {});
    QString parcela;
    t.operador.onModal("TFConsultPreco", [&](QDialog& d) {
        d.show();
        auto* campo = d.findChild<QLineEdit*>("Edit1");
        // The typed 000789 reaches the lookup as 789: only that rule answers with a product.
        QTest::keyClicks(campo, "000789");
        QTest::keyClick(campo, Qt::Key_Return);
        // The instalment label is read after Enter has loaded the product and before F9 hands it
        // over; with a price of 100 it shows 33,33, which is 100 divided by three.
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
        // If F9 with an empty list has already closed the dialog, -1 is returned instead of its
        // result.
        return aberto ? d.result() : -1;
    });
    EXPECT_TRUE(t.f().teclaTratar(Qt::Key_P, Qt::AltModifier));
    EXPECT_TRUE(t.db.callsTo("SP_VENDA_PRODUTO").empty());
}

TEST(ProdutosDiariosTela, DailyCountFromTheCdeButtonRunsAnAttempt)
{
    TelaVenda t;
    t.iniciar();
    t.db.on("SELECT @DEP DEP").row({"DEP", "COD", "QTD", "DAT"}, {4, 7, 1, "10/12/2026"});
    t.db.on("LEFT JOIN PRODUTO ON PRODUTO=CODPRO")
        .rows({"CODDEP", "CODPGE", "CODPRO", "DATLAN", "QUACON", "QUADIV", "PRODCODBARRA", "PRODNOME", "QUAEXC", "STACON"},
              {{4, 7, 101, "2026-12-10", "5", "0", "7891", "COLA", 0, "S"}});
    // Before finishing, the count's state has no counted quantity and status N.
    t.db.on("select @SEG qtd_cont").row({"qtd_cont", "qtd_div", "sta"}, {QVariant(), 0, "N"});
    QString cabecalho, situacao;
    t.operador.onModal("TFContagemDiariaEstoque", [&](QDialog& d) {
        d.show();
        cabecalho = d.findChild<QLabel*>("PCabecalho")->text();
        // This answer is set just before Finalizar, so the finish reads a counted item with no
        // divergence and status S.
        t.db.on("select @SEG qtd_cont").row({"qtd_cont", "qtd_div", "sta"}, {1, 0, "S"});
        QTest::mouseClick(d.findChild<QPushButton*>("BBFinalizar"), Qt::LeftButton);
        situacao = d.findChild<QLabel*>("PSituacao")->text();
        d.hide();
        // Rejected whatever the finish did: the test checks what was written and shown, not the
        // dialog's result.
        return int(QDialog::Rejected);
    });
    t.f().cxButton1->click();
    // The header joins the count number 7 and the date from the first row's COD and DAT.
    EXPECT_EQ(cabecalho, "CDE - 7 do dia 10/12/2026");
    EXPECT_EQ(situacao, QString::fromUtf8("CDE finalizada sem divergência"));
    const auto f = t.db.callsWith("INSERT INTO PRODUTO_GETAO_ESTOQUE_LOG");
    ASSERT_EQ(f.size(), 1u);
    // Depot 4 and count 7 from the first row are declared at the head of the log batch.
    EXPECT_TRUE(f[0].sql.contains("declare @seg int,@CDE INT =7,@DEP INT =4"));
    EXPECT_TRUE(f[0].sql.contains("SELECT CODDEP,CODPGE,CODPRO,7,@seg"));   // the session's user
}
