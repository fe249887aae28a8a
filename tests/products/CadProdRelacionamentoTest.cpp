// The product form's tab "Relacionamento" on the real form: the list of
// relatives, the other product found by its barcode (bound), the add in each
// case (already related, in another group through the dialog, a new pair)
// and the removal, straight or through the dialog.
#include "CadProdTela.h"
#include "platform/widgets/Grade.h"
#include "products/UCadProdRelacionamento.h"
#include "products/UProdutoRelacinamentos.h"

#include <QAction>
#include <QButtonGroup>
#include <QPushButton>
#include <QRadioButton>

namespace {

const QStringList kRelacionados = {"PRODUTO", "PRODCODBARRA", "PRODNOME", "RELACIONADO", "TIPRELAC"};

class CadProdRelacionamentoTela : public CadProdTela {
public:
    void SetUp() override
    {
        CadProdTela::SetUp();
        CadProd.CadProdProduto = 900;
        placeholder({{"PRODCODBARRA", "7900"}, {"PRODNOME", "TINTA D'ÁGUA"}});
        lista({{30, "7830", "MASSA", "S", "S"}, {31, "7831", "SELADOR", "D", "R"}});
        // Barcodes of active products, looked up by a bound value.
        db.on("FROM PRODUTO WHERE PRODATIV='A' AND PRODCODBARRA=").reply([](const FakeCall& c) {
            FakeAnswer a;
            a.columns = {"PRODUTO", "PRODNOME", "PRODCODBARRA"};
            const QString b = c.binds.value(0).toString();
            if (b == "7820") a.rows = {{20, "ROLO", "7820"}};
            if (b == "7821") a.rows = {{21, "PINCEL", "7821"}};
            if (b == "7830") a.rows = {{30, "MASSA", "7830"}};
            return a;
        });
        db.on("PROCOD=30 AND EXISTS").rows({"PRODUTO"}, {{30}});
        db.on("PROCOD=20 AND EXISTS").rows({"PRODUTO"});
        db.on("PROCOD=21 AND EXISTS").rows({"PRODUTO"});
        db.on("TAB2.CODREL=TAB1.CODREL AND PROCOD=20)").rows({"PRODUTO"});
        db.on("ATIVSN='S' AND EXISTS(SELECT CODREL FROM PRODUTO_RELACIONADOS AS TAB2 WHERE TAB2.CODREL=TAB1.CODREL AND PROCOD=21)")
            .rows({"PRODUTO"}, {{21}, {44}});
    }
    void lista(const std::vector<QVariantList>& linhas) { db.on("SELECT DISTINCT PRODUTO,PRODCODBARRA,PRODNOME").rows(kRelacionados, linhas); }
    CadProdRelacionamento* abrirAba(TFCadProd& f)
    {
        abrir(f);
        f.cxPageControl1->setCurrentWidget(f.cxTabSheet5);
        return f.Relacionamento;
    }
    void digitar(CadProdRelacionamento* r, const QString& barra)
    {
        r->cxButtonEdit3->setFocus();
        r->cxButtonEdit3->selectAll();
        QTest::keyClicks(r->cxButtonEdit3, barra);
        r->cxButtonEdit4->setFocus();
    }
    std::vector<FakeCall> escritas() const
    {
        std::vector<FakeCall> r;
        for (const FakeCall& c : db.calls())
            if (c.contains("INSERT INTO PRODUTO_RELACIONADOS") || c.contains("DELETE FROM PRODUTO_RELACIONADOS")) r.push_back(c);
        return r;
    }
};

}  // namespace

TEST_F(CadProdRelacionamentoTela, TheListAndEachWayOfAdding)
{
    TFCadProd f;
    CadProdRelacionamento* r = abrirAba(f);
    ASSERT_NE(r, nullptr);
    auto lidas = db.callsWith("SELECT DISTINCT PRODUTO,PRODCODBARRA,PRODNOME");
    ASSERT_EQ(lidas.size(), 1u);
    EXPECT_TRUE(lidas[0].contains("PROCOD<>900 AND EXISTS"));
    ASSERT_EQ(r->ADOQProdRelacionados->rowCount(), 2);
    EXPECT_EQ(r->ADOQProdRelacionados->valor(0, 1).toString(), "Similar");
    EXPECT_EQ(r->ADOQProdRelacionados->valor(1, 2).toString(), "Mais de um grupo");

    // Nothing typed; a barcode of no active product empties both fields.
    r->cxButton11->click();
    EXPECT_EQ(operador.last(), "O produto deve ser informado!");
    digitar(r, "0000");
    EXPECT_EQ(operador.last(), "Produto não localizado!");
    EXPECT_TRUE(r->cxButtonEdit3->text().isEmpty());
    EXPECT_EQ(r->OutroProduto, 0);

    // Already a relative.
    digitar(r, "7830");
    EXPECT_EQ(r->cxButtonEdit4->text(), "MASSA");
    r->cxButton11->click();
    EXPECT_EQ(operador.last(), "Este produto já esta cadastrado como similar!");
    EXPECT_TRUE(escritas().empty());

    // In a group of its own: the dialog chooses, with the type the operator picked.
    r->cxRadioGroup1->button('S')->click();
    digitar(r, "7821");
    std::vector<ProdRelacDadosT> pedidos;
    bool alterar = false;
    operador.onModal("TFProdutoRelacinamentos", [&](QDialog&) {
        pedidos.push_back(ProdRelac);
        ProdRelac.ProdRelacAlterado = alterar;
        return int(QDialog::Accepted);
    });
    r->cxButton11->click();
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].ProdRelacModo, QChar('I'));
    EXPECT_EQ(pedidos[0].ProdRelacProdutoPrincipal, 900);
    EXPECT_EQ(pedidos[0].ProdRelacProdutoSimilar, "21");
    EXPECT_EQ(pedidos[0].ProdRelacCodBarra, "7821");
    EXPECT_EQ(pedidos[0].ProdRelacDescricao, "PINCEL");
    EXPECT_EQ(pedidos[0].ProdRelacTipo, QChar('S'));
    EXPECT_EQ(pedidos[0].Legenda, "Produtos Similares de: 7900 - TINTA D'ÁGUA");
    EXPECT_EQ(operador.last(), "Este produto não foi confirmado com simalar!");
    alterar = true;
    db.clearCalls();
    r->cxButton11->click();
    EXPECT_EQ(db.callsWith("SELECT DISTINCT PRODUTO,PRODCODBARRA,PRODNOME").size(), 1u);
    EXPECT_TRUE(r->cxButtonEdit3->text().isEmpty());

    // Neither in a group: one batch, the chosen type.
    r->cxRadioGroup1->button('R')->click();
    digitar(r, "7820");
    db.clearCalls();
    r->cxButton11->click();
    const auto w = escritas();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].sql, RelacParSql(900, 20, 'R'));
    EXPECT_EQ(db.callsWith("SELECT DISTINCT PRODUTO,PRODCODBARRA,PRODNOME").size(), 1u);

    // The fields' buttons open the search page of the dialog.
    r->cxButtonEdit3->findChild<QAction*>("cxButtonEdit3Botao")->trigger();
    ASSERT_EQ(pedidos.size(), 3u);
    EXPECT_EQ(pedidos[2].ProdRelacModo, QChar('P'));
    EXPECT_EQ(pedidos[2].ProdRelacProdutoSimilar, "0");
    EXPECT_EQ(pedidos[2].ProdRelacTipo, QChar('R'));
    EXPECT_EQ(pedidos[2].Legenda, "Produtos Relacionados de: 7900 - TINTA D'ÁGUA");
}

TEST_F(CadProdRelacionamentoTela, RemovingStraightOrThroughTheDialog)
{
    TFCadProd f;
    CadProdRelacionamento* r = abrirAba(f);
    std::vector<ProdRelacDadosT> pedidos;
    operador.onModal("TFProdutoRelacinamentos", [&](QDialog&) {
        pedidos.push_back(ProdRelac);
        return int(QDialog::Rejected);
    });
    // In several groups: the dialog's group page, and nothing done is said.
    operador.answer(true);
    r->cxGrid3->botaoClicado(1, 0, 0);
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].ProdRelacModo, QChar('E'));
    EXPECT_EQ(pedidos[0].ProdRelacProdutoGrupos, "31");
    EXPECT_EQ(pedidos[0].ProdRelacDescricao, "SELADOR");
    EXPECT_EQ(pedidos[0].ProdRelacTipo, QChar('R'));
    EXPECT_EQ(operador.last(), "Exclusão não confirmada!");
    EXPECT_TRUE(escritas().empty());

    // Declined: nothing.
    operador.answer(false);
    r->cxGrid3->botaoClicado(0, 0, 0);
    EXPECT_TRUE(escritas().empty());

    // In one group, the batch failing: nothing of it stays, the list is as it was.
    db.on("DELETE FROM PRODUTO_RELACIONADOS WHERE CODREL=@COD AND PROCOD=30").error("Lock request time out period exceeded").once();
    operador.answer(true);
    r->cxGrid3->botaoClicado(0, 0, 0);
    EXPECT_TRUE(operador.last().contains("Lock request"));
    EXPECT_EQ(db.undone().size(), 1u);
    EXPECT_EQ(r->ADOQProdRelacionados->rowCount(), 2);

    // In one group: out of it, and the product's own row too when nobody stays, in one transaction.
    db.clearCalls();
    lista({});
    operador.answer(true);
    r->cxGrid3->botaoClicado(0, 0, 0);
    const auto w = escritas();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].sql, RelacRetirarDissolverSql(900, 30));
    EXPECT_TRUE(w[0].sql.contains("BEGIN TRAN"));
    EXPECT_TRUE(w[0].sql.contains(RelacRetirarSql(900, 30)));
    EXPECT_TRUE(w[0].sql.contains("PROCOD<>900"));
    EXPECT_TRUE(w[0].sql.contains(RelacDissolverSql(900)));
    EXPECT_EQ(r->ADOQProdRelacionados->rowCount(), 0);
    EXPECT_EQ(r->cxGrid3->textoVazio(), "Nenhum produto relacionado cadastrado");
}
