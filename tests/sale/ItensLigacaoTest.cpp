// The items page's keys and buttons reach the removal, quantity, consignment
// and return-release dialogs, and the removals call back into the screen.
#include "PrincipalSupport.h"
#include "sale/UExcluirItem.h"
#include "sale/UInfoQuantVenda.h"
#include "sale/UInformarQauntidade.h"
#include "sale/UItemEdicao.h"
#include "sale/UTabelaModelo.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Adds one item line with every column null except type, item 3, barcode "789" and product 77;
// later tests check these values in the removal call's ITE and PRO inputs and in the quantity
// dialog's label.
void linhaAcrescentar(TFPrincipal& f)
{
    QVariantList l;
    for (int c = 0; c < ItemColuna::Quantas; ++c) l << QVariant();
    l[ItemColuna::Tipo] = "V";
    l[ItemColuna::Item] = 3;
    l[ItemColuna::CodBarra] = "789";
    l[ItemColuna::Produto] = 77;
    f.cxGrid2TableView1->adicionar(l);
}

// The screen with sale 15 open.
TFPrincipal& vendaAberta(TelaVenda& t)
{
    // The sale state lives in the globals Venda and Sessao, so they are set before t.f() hands
    // back the screen.
    Venda.TelaPronta = true;
    Venda.VendaAberta = true;
    Venda.VendaTipo = "5";
    Sessao.VendaPedido = "15";
    Sessao.ClienteCodigo = "1";
    return t.f();
}

} // namespace

TEST(ItensLigacao, KeysAndButtonsReachTheirDialogs)
{
    // A case expects either a named dialog or a question; a null dialogo means no dialog may open,
    // while a null pergunta leaves questions unchecked.
    struct Caso {
        const char* nome;
        std::function<void(TFPrincipal&)> acionar;
        const char* dialogo;     // or
        const char* pergunta;
    };
    // The two Alt+Q cases differ only in whether dxLayoutCQtd is shown first; with it hidden, the
    // same key opens nothing.
    const Caso casos[] = {
        {"cxBTQtd", [](TFPrincipal& f) { f.cxBTQtd->click(); }, "TFInformarQauntidade", nullptr},
        {"Alt+Q", [](TFPrincipal& f) { f.dxLayoutCQtd->show(); f.teclaTratar(Qt::Key_Q, Qt::AltModifier); }, "TFInformarQauntidade", nullptr},
        {"Alt+Q without the button", [](TFPrincipal& f) { f.teclaTratar(Qt::Key_Q, Qt::AltModifier); }, nullptr, nullptr},
        {"F3", [](TFPrincipal& f) { f.teclaTratar(Qt::Key_F3, {}); }, "TFExcProd", nullptr},
        {"Alt+U", [](TFPrincipal& f) { f.teclaTratar(Qt::Key_U, Qt::AltModifier); }, nullptr, "Deseja mesmo Excluir este item?"},
        {"BBExcluirProdConsg", [](TFPrincipal& f) { f.BBExcluirProdConsg->click(); }, "TFExcItemConsigna", nullptr},
    };
    for (const Caso& c : casos) {
        // Each case gets a new screen, so dialogs and questions from earlier cases are not
        // counted.
        TelaVenda t;
        TFPrincipal& f = vendaAberta(t);
        linhaAcrescentar(f);
        // A declined answer makes Alt+U stop at its confirmation question, so no line is removed.
        t.operador.setDefaultAnswer(false);
        // Drops anything recorded while the screen was set up, so the count of one covers only the
        // action.
        t.operador.clear();
        c.acionar(f);
        if (c.dialogo) {
            ASSERT_EQ(t.operador.dialogs().size(), 1u) << c.nome;
            EXPECT_EQ(t.operador.dialogs().front(), QLatin1String(c.dialogo)) << c.nome;
        } else {
            EXPECT_TRUE(t.operador.dialogs().empty()) << c.nome;
        }
        if (c.pergunta) {
            ASSERT_EQ(t.operador.questions().size(), 1u) << c.nome;
            EXPECT_EQ(t.operador.questions().front(), QLatin1String(c.pergunta)) << c.nome;
        }
    }
}

TEST(ItensLigacao, ConfirmedQuantityIsSentForTheFocusedLine)
{
    TelaVenda t;
    TFPrincipal& f = vendaAberta(t);
    linhaAcrescentar(f);
    f.Label1->setText("TINTA");
    f.Edit2->setText("2,000");
    QString codigo;
    // The handler does the user's part: it shows the form, records the code in Label1, types 5 and
    // confirms, then reports the dialog as accepted.
    t.operador.onModal("TFInformarQauntidade", [&codigo](QDialog& d) {
        auto& q = static_cast<TFInformarQauntidade&>(d);
        q.FormShow();
        codigo = q.Label1->text();
        q.cxCurrencyEdit1->setText("5");
        q.cxButton1Click();
        return QDialog::Accepted;
    });
    // The stored procedure answers CHE "S" so the quantity change goes through.
    t.db.proc("VENDA_PRODUTO_ALTERAR_TAB").outputs({{"CHE", "S"}});
    // Only calls made by the button click are counted from here on.
    t.db.clearCalls();
    f.cxBTQtd->click();
    EXPECT_EQ(codigo, "789");
    // Edit2 went from "2,000" to the typed 5, so the screen took the confirmed value.
    EXPECT_EQ(Money::fromString(f.Edit2->text()), Money(5));
    ASSERT_EQ(t.db.callsTo("VENDA_PRODUTO_ALTERAR_TAB").size(), 1u);
    EXPECT_EQ(Money::fromVariant(t.db.callsTo("VENDA_PRODUTO_ALTERAR_TAB").at(0).input("QUA")), Money(5));
}

TEST(ItensLigacao, ReturnNeedingReleaseOpensTheReleaseDialog)
{
    TelaVenda t;
    TFPrincipal& f = vendaAberta(t);
    t.db.on("CODIGO=372").row({"ABILIT", "VALOR"}, {"S", ""});
    t.db.proc("SP_VENDA_PRODUTO").outputs({{"CHE", "S"}, {"PRO", 77}, {"ITE", 0}, {"IDI", 0}});
    t.db.on("from SAIDA_PROD_ENT S").row({"PRODUTO", "SAIDPRODVALUN", "PRODCODBARRA", "SAIDPRODQUANT", "PRODNOME"},
                                       {77, "10", "789", "1", "TINTA"});
    // Rejecting the release dialog stands for a return that was not released.
    t.operador.onModal("TFLiberarDevolucao", [](QDialog&) { return QDialog::Rejected; });
    // Selects the combo's second entry; with the stubs above, adding barcode "789" then asks for
    // release.
    f.cxImageComboBox1->setCurrentIndex(1);
    f.Edit1->setText("789");
    t.db.clearCalls();
    ui::Protegido([&f] { f.ProdutoIncluir(); });
    ASSERT_EQ(t.operador.dialogs().size(), 1u);
    EXPECT_EQ(t.operador.dialogs().front(), "TFLiberarDevolucao");
    // Not released: the add ends there, and the list is read again so that a
    // line the server kept (its removal refused) shows.
    EXPECT_FALSE(t.db.callsWith("FROM SAIDA_PROD_ENT S WITH (NOLOCK)").empty());
}

TEST(ItensLigacao, RemovingTheLastLineRefreshesTheScreenAndDeletesTheReopenedSale)
{
    TelaVenda t;
    TFPrincipal& f = vendaAberta(t);
    // With the sale reopened and OpcaoExclVendP on, removing its last line also deletes the sale.
    Venda.VendaReaberta = true;
    Venda.Opcoes.OpcaoExclVendP = true;
    linhaAcrescentar(f);
    t.db.proc("SP_VENDA_PRODUTO_ITEM_EXCLUIR").outputs({{"CHE", "S"}});
    // The column list matches what the screen reads back; no rows means the refill leaves the list
    // empty.
    t.db.on("FROM SAIDA_PROD_ENT S WITH (NOLOCK)")
        .rows({"TIPO", "ITEM", "PRODCODBARRA", "DESCRICAO", "SAIDPRODQUANT", "QUANTDV", "SAIDPRODVALUN",
               "SAIDPRODVALDESC", "VLRTOTAL", "PRODUTO", "DESCRVARISN", "STADES", "TABPRECO"},
              {});
    TotaisResponder(t.db);
    // Confirms the removal question that Alt+U asks.
    t.operador.answer(true);
    t.db.clearCalls();
    f.teclaTratar(Qt::Key_U, Qt::AltModifier);
    ASSERT_EQ(t.db.callsTo("SP_VENDA_PRODUTO_ITEM_EXCLUIR").size(), 1u);
    // Item 3 and product 77 come from the line linhaAcrescentar added.
    EXPECT_EQ(t.db.callsTo("SP_VENDA_PRODUTO_ITEM_EXCLUIR").at(0).input("ITE").toInt(), 3);
    EXPECT_EQ(t.db.callsTo("SP_VENDA_PRODUTO_ITEM_EXCLUIR").at(0).input("PRO").toInt(), 77);
    // The list was refilled by the screen (empty now) and the sale deleted.
    EXPECT_EQ(f.cxGrid2TableView1->rowCount(), 0);
    EXPECT_FALSE(t.db.callsWith("Delete from SAIDA Where PEDIDO=15").empty());
    EXPECT_FALSE(Venda.VendaAberta);
    // One totals request after the removal, not one per refresh step.
    EXPECT_EQ(t.db.callsWith("SP_VENDA_SOMA_PRODUTO_SERVICO_JSON").size(), 1u);
}

TEST(ItensLigacao, EachTotalShowsOnceOnTheScreensGrids)
{
    TelaVenda t;
    TFPrincipal& f = vendaAberta(t);
    TotaisResponder(t.db);
    GradeVertical* const grades[] = {f.cxVerticalGrid1, f.cxVerticalGrid2, f.cxVerticalGrid5};
    std::vector<int> antes;
    // Row counts before the totals request; the sum must fill existing rows, not add more.
    for (GradeVertical* g : grades) antes.push_back(g->modelo()->rowCount());
    ItensAtualizacao.VendaSomarProduto();
    ASSERT_EQ(t.db.callsWith("SP_VENDA_SOMA_PRODUTO_SERVICO_JSON").size(), 1u);
    for (size_t i = 0; i < std::size(grades); ++i) {
        GradeVertical* g = grades[i];
        EXPECT_EQ(g->modelo()->rowCount(), antes[i]) << g->objectName().toStdString();
        QStringList legendas;
        for (int r = 0; r < g->modelo()->rowCount(); ++r) legendas << g->modelo()->valor(r, 0).toString();
        // removeDuplicates returns how many it dropped, so 0 means each caption appears once on
        // that grid.
        EXPECT_EQ(legendas.removeDuplicates(), 0) << g->objectName().toStdString();
    }
}
