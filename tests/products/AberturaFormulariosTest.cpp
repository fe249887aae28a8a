// The product dialogs run their set-up once per opening: restored after being
// minimised or hidden and shown again, they send nothing and keep what the
// operator typed and chose; the next opening runs the set-up again.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "platform/widgets/Grade.h"
#include "products/UPesqCFOP.h"
#include "products/UPesqNCM.h"
#include "products/UPesqProd.h"
#include "products/UPesquisaCor.h"
#include "products/UProdutoRelacinamentos.h"
#include "products/UPromocao.h"
#include "tests/support/AberturaCaso.h"
#include "tests/support/ModulosTeste.h"

#include <QButtonGroup>
#include <QHeaderView>
#include <QTableView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Column names of the related-products result, in the same order relacProduto fills each row; the
// two must stay aligned.
const QStringList kRelacLista = {"PRODUTO", "PRODNOME", "PRODPRECVEND", "PRODCODBARRA", "CODINTERNO", "CORDES",
                                 "GRUPNOME", "FABRNOME", "SUBGNOME", "SIMILAR",      "RELACIONADO", "TIPO"};

QVariantList relacProduto(int codigo, const QString& nome)
{
    // The barcode is "78" followed by the code, so 20 gives "7820"; SIMILAR and RELACIONADO are
    // "N" and TIPO is "R".
    return {codigo, nome, "10", "78" + QString::number(codigo), "REF", "", "TINTAS", "SUVINIL", "LATEX", "N", "N", "R"};
}

struct AberturaProdutos : ::testing::Test {
    std::vector<AberturaCaso> casos();
    FakeDatabase db;
    SessaoNova sessao;
    ScriptedResponder operador;
    ModuloGlobal<TDM1> dm{DM1};

    // The Reiniciar calls run before every test, so the shared globals the cases check afterwards
    // (confirmed flags, chosen codes, chosen type) start the same way in each test.
    void SetUp() override
    {
        PesqNCMReiniciar();
        PesqCFOPReiniciar();
        PesquisaCorReiniciar();
        ProdRelacReiniciar();
        PromocaoReiniciar();
        PesqProdReiniciar();
        // Company 3 and user 7 are the session the dialogs open under.
        Sessao.EmpresaCodigo = 3;
        Sessao.UsuarioCodigo = 7;
    }
    // Looks the grid up by object name among the dialog's children; the EXPECT names the widget
    // when it is not found.
    static Grade& grade(QDialog& d, const char* nome)
    {
        Grade* g = d.findChild<Grade*>(QLatin1String(nome));
        EXPECT_NE(g, nullptr) << nome;
        return *g;
    }
    // Same lookup for any widget type, naming the missing widget in the failure.
    template <class T> static T* w(QDialog& d, const char* nome)
    {
        T* r = d.findChild<T*>(QLatin1String(nome));
        EXPECT_NE(r, nullptr) << nome;
        return r;
    }
    // Gives the field focus first, as the operator would, then types the text as key events; UTF-8
    // keeps accented text intact.
    static void digitar(QDialog& d, const char* campo, const char* texto)
    {
        auto* e = w<QLineEdit>(d, campo);
        e->setFocus();
        QTest::keyClicks(e, QString::fromUtf8(texto));
    }
    // Clicks the button cell of the given row in column 0; the ASSERT returns from this helper
    // alone when the row shows no button rectangle.
    static void botaoDaLinha(QDialog& d, const char* nome, int linha)
    {
        Grade& g = grade(d, nome);
        const QRect r = g.botaoRetangulo(linha, 0, 0);
        ASSERT_TRUE(r.isValid());
        // The click goes to the table's viewport, whose coordinates the rectangle uses, at its
        // centre.
        QTest::mouseClick(g.tabela()->viewport(), Qt::LeftButton, {}, r.center());
    }
};

} // namespace

// Each dialog as its caller opens it, with what the operator does in it.
std::vector<AberturaCaso> AberturaProdutos::casos()
{
    // Each case gives, in order: its name, the database answers it needs, how the dialog is built,
    // a statement text ("" for none), what the operator does, what must still be there after a
    // second show, a choice made in the dialog (nullptr for none), and what a fresh opening must
    // show.
    return {
        {"NCM search",
         [this] { db.on("FROM NCM").rows({"NCMCOD", "NCMDES", "NCMUN"}, {{"32091010", "Tintas acrílicas", "KG"}, {"32099011", "Vernizes", "KG"}}); },
         [] { return std::make_unique<TFPesqNCM>(); }, "",
         [](QDialog& d) {
             // Typing and then Return runs the search; the two NCM rows must reach the grid, or
             // the ASSERT ends the case here.
             digitar(d, "cxTextEdit2", "tinta");
             QTest::keyClick(w<QLineEdit>(d, "cxTextEdit2"), Qt::Key_Return);
             ASSERT_EQ(grade(d, "cxGrid1").modelo()->rowCount(), 2);
         },
         [](QDialog& d) { EXPECT_EQ(w<QLineEdit>(d, "cxTextEdit2")->text(), "tinta"); },
         [](QDialog& d) {
             // Confirming without moving the row takes the first one, so the code is 32091010.
             QTest::mouseClick(w<QPushButton>(d, "BBTransp"), Qt::LeftButton);
             EXPECT_TRUE(PesqNCM.PesqNCMConfirmado);
             EXPECT_EQ(PesqNCM.PesqNCMCodigo, "32091010");
         },
         [](QDialog&) { EXPECT_FALSE(PesqNCM.PesqNCMConfirmado); }},
        {"CFOP search",
         [this] {
             db.on("From COD_FISCAL").rows({"CODIGO", "DESCRICAO", "INFORMA", "ENTSAID"},
                                           {{"5102", "VENDA", "Venda de mercadoria", "S"}, {"6102", "VENDA", "Venda fora do estado", "S"}});
         },
         [] { return std::make_unique<TFPesqCFOP>(); }, "",
         [](QDialog& d) {
             // No Return here: the grid already holds both rows after the typing alone.
             digitar(d, "Edit1", "VENDA");
             ASSERT_EQ(grade(d, "cxGrid1").modelo()->rowCount(), 2);
         },
         [](QDialog& d) { EXPECT_EQ(w<QLineEdit>(d, "Edit1")->text(), "VENDA"); },
         [](QDialog& d) {
             // BBTransp confirms the row in focus; only the confirmed flag is checked.
             QTest::mouseClick(w<QPushButton>(d, "BBTransp"), Qt::LeftButton);
             EXPECT_TRUE(PesqCFOP.PesqCFOPConfirmado);
         },
         [](QDialog& d) {
             // A fresh opening clears both the confirmed flag and the typed filter.
             EXPECT_FALSE(PesqCFOP.PesqCFOPConfirmado);
             EXPECT_EQ(w<QLineEdit>(d, "Edit1")->text(), "");
         }},
        {"colour search",
         [this] {
             // The product is set to "0" before the dialog opens; the colour query's answer does
             // not depend on it.
             PesquisaCor.PesquisaCorProduto = "0";
             db.on("FROM FormulaSW where NOME_COR").rows({"Codigo", "Cor"}, {{"A12B", "AZUL CEU"}, {"A13", "AZUL MAR"}});
         },
         [] { return std::make_unique<TFPesquisaCor>(); }, "",
         [](QDialog& d) {
             digitar(d, "cxPesquisar", "AZUL");
             QTest::keyClick(w<QLineEdit>(d, "cxPesquisar"), Qt::Key_Return);
             ASSERT_EQ(grade(d, "cxGridCor").modelo()->rowCount(), 2);
         },
         [](QDialog& d) { EXPECT_EQ(w<QLineEdit>(d, "cxPesquisar")->text(), "AZUL"); },
         [](QDialog& d) {
             // Row 1 is the second row, so the chosen colour is A13, not A12B.
             botaoDaLinha(d, "cxGridCor", 1);
             EXPECT_TRUE(PesquisaCor.PesquisaCorSelecionou);
             EXPECT_EQ(PesquisaCor.PesquisaCorCodigo, "A13");
         },
         [](QDialog&) { EXPECT_FALSE(PesquisaCor.PesquisaCorSelecionou); }},
        {"related products",
         [this] {
             // Main product 10 with type 'S' is what the caller passes in before opening.
             ProdRelac.ProdRelacProdutoPrincipal = 10;
             ProdRelac.ProdRelacTipo = 'S';
             // Candidates not yet related to product 10: two rows, ROLO (20) and PINCEL (21).
             db.on("AND NOT EXISTS(SELECT CODREL FROM PRODUTO_RELACIONADOS AS TAB1")
                 .rows(kRelacLista, {relacProduto(20, "ROLO"), relacProduto(21, "PINCEL")});
             // Products already related to 10: none.
             db.on("PRODUTO<>10 AND EXISTS(SELECT CODREL FROM PRODUTO_RELACIONADOS AS TAB1").rows(kRelacLista, {});
         },
         [] { return std::make_unique<TFProdutoRelacinamentos>(); }, "AND NOT EXISTS",
         [](QDialog& d) {
             digitar(d, "cxButtonEdit4", "ROLO");
             QTest::keyClick(w<QLineEdit>(d, "cxButtonEdit4"), Qt::Key_Return);
             // The button with id 'R' is clicked inside it near its left edge, halfway down.
             QAbstractButton* r = static_cast<TFProdutoRelacinamentos&>(d).cxRadioGroup1->button('R');
             QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(6, r->height() / 2));
             ASSERT_TRUE(r->isChecked());
         },
         [](QDialog& d) {
             // After the second show, type R holds both on the radio button and in the shared
             // ProdRelacTipo.
             EXPECT_TRUE(static_cast<TFProdutoRelacinamentos&>(d).cxRadioGroup1->button('R')->isChecked());
             EXPECT_EQ(ProdRelac.ProdRelacTipo, QChar('R'));
             EXPECT_EQ(w<QLineEdit>(d, "cxButtonEdit4")->text(), "ROLO");
         },
         nullptr,
         [](QDialog& d) {
             // The caller's type again, and the list as the set-up searched it.
             EXPECT_TRUE(static_cast<TFProdutoRelacinamentos&>(d).cxRadioGroup1->button('S')->isChecked());
             // A fresh opening goes back to the caller's 'S' and to the two candidates the set-up
             // search returned, not the operator's ROLO filter.
             EXPECT_EQ(grade(d, "cxGrid1").modelo()->rowCount(), 2);
         }},
        // Its set-up reads the user's saved layout, written back at the close.
        {"product search",
         [this] {
             // VendaPedido is "0" while this dialog opens.
             Sessao.VendaPedido = "0";
             // The user keeps the description first.
             db.on("FROM PARAMETRO_GRIDS").rows({"COLUMA", "POSICAO", "TAMANHO", "TITULO", "VISIVEL"}, {{4, 0, 333, "Descrição", "S"}});
         },
         [] { return std::make_unique<TFPesqProd>(); }, "FROM PARAMETRO_GRIDS",
         [](QDialog& d) {
             // The dialog's own search edit is typed into directly, after it gets focus.
             auto& f = static_cast<TFPesqProd&>(d);
             f.EditQ->setFocus();
             QTest::keyClicks(f.EditQ, "tinta");
         },
         [](QDialog& d) { EXPECT_EQ(static_cast<TFPesqProd&>(d).EditQ->text(), "tinta"); },
         nullptr,
         [](QDialog& d) {
             QHeaderView* h = static_cast<TFPesqProd&>(d).cxGrid1->tabela()->horizontalHeader();
             // The saved layout row puts column 4 at POSICAO 0, so the description must be the
             // first visible column.
             EXPECT_EQ(h->visualIndex(PesqColuna::Descricao), 0);
         }},
        {"promotions",
         [this] {
             // Two promotions; the second, with barcode 7892, is the one the choice below picks.
             db.on("FROM PRODUTO_PROMOCAO")
                 .rows({"PROCOD", "PROMOC", "DATINI", "DATFIM", "VALVEN", "PRODCODBARRA", "PRODNOME", "PRODPRECVEND", "PRENECTUAL"},
                       {{101, 5, "2026-12-01", "2026-12-31", "9.9", "7891", "COLA", "12.5", "20.8"},
                        {102, 6, "2026-12-10", "2026-12-20", "3", "7892", "LIXA", "0", "0"}});
         },
         [] { return std::make_unique<TFPromocao>(); }, "FROM PRODUTO_PROMOCAO",
         [](QDialog& d) {
             Grade& g = grade(d, "cxGrid1");
             g.tabela()->setFocus();
             // Down moves the current row from 0 to 1.
             QTest::keyClick(g.tabela(), Qt::Key_Down);
             ASSERT_EQ(g.linhaAtual(), 1);
         },
         [](QDialog& d) { EXPECT_EQ(grade(d, "cxGrid1").linhaAtual(), 1); },
         [](QDialog& d) {
             // The button of row 1 selects that promotion's product, barcode 7892.
             botaoDaLinha(d, "cxGrid1", 1);
             EXPECT_TRUE(Promocao.PromocaoSelecionou);
             EXPECT_EQ(Promocao.PromocaoProduto, "7892");
         },
         [](QDialog& d) {
             // A fresh opening clears the selection and the product and puts the current row back
             // to 0.
             EXPECT_FALSE(Promocao.PromocaoSelecionou);
             EXPECT_TRUE(Promocao.PromocaoProduto.isEmpty());
             EXPECT_EQ(grade(d, "cxGrid1").linhaAtual(), 0);
         }},
    };
}

TEST_F(AberturaProdutos, ASecondShowChangesNothingAndANewOpeningRunsTheSetUpAgain)
{
    // Every case runs against the same database fake and scripted operator of this test.
    for (const AberturaCaso& c : casos()) AberturaConferir(c, db, operador);
}

TEST_F(AberturaProdutos, AFailingSetUpIsToldOnceAndTriedAgainOnlyByTheNextOpening)
{
    // Only the cases for which *c.preparo holds go through the failing set-up check.
    for (const AberturaCaso& c : casos())
        if (*c.preparo) AberturaFalhaConferir(c, db, operador);
}
