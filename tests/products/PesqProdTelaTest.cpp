// The product search as the operator uses it, on the fake database: typing,
// keys, the pick, sizes, items sent to the sale, side panels and the layout.
#include "core/Sessao.h"
#include "core/VendaAberta.h"
#include "core/UDM1.h"
#include "platform/paths/Paths.h"
#include "platform/widgets/Grade.h"
#include "products/UCadProd.h"
#include "products/UPesqProd.h"
#include "products/UPesqProdHistorico.h"
#include "platform/widgets/DataHoraEdit.h"
#include <QCheckBox>
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/ServidorModelo.h"
#include "tests/support/SegundaExibicao.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include "platform/ui/Ui.h"
#include <QTest>
#include <QCoreApplication>
#include "tests/support/RespostaPerdida.h"
#include "tests/support/Relogio.h"
#include <gtest/gtest.h>

namespace {

// Column names of the fake search procedure's result. produto() fills a row in this same order, so
// a column added here must be added there too.
const QStringList kColunas = {"PRODUTO", "CODINTERNO", "PRODCODBARRA", "CODFINAME", "PRODNOME", "GRUPNOME", "FABRNOME",
                              "PRODUNDVEND", "LOCALIZ", "CORDES", "QESTOQUE", "PRODULTPCCOMP", "ATLICAC", "MARGEM",
                              "QESTOQ", "MOSTSN", "FORALINHA", "VALVENP", "PROMOCAO", "PROMOCAOSN", "STAVEN", "PRODFOTO",
                              "QUANT", "STAT", "VLRAVISTA", "VALTAB2", "VALTAB3", "VALVENA", "PRODDESRED", "SUBGNOME"};

// One result row. estoque lands in QESTOQUE and estoqueLoja in QESTOQ, the two stocks the row
// colours depend on. quant and stat fill QUANT and STAT. PRODDESRED takes the first ten characters
// of the name.
QVariantList produto(int codigo, const QString& barra, const QString& nome, const QString& quant = "0", const QString& stat = "N",
                     const QString& estoque = "5", const QString& estoqueLoja = "2", const QString& foto = "")
{
    return {codigo, "REF" + QString::number(codigo), barra, "FAB", nome, "TINTAS", "SUVINIL", "UN", "A1", "AZUL", estoque,
            "10.5", "", "30", estoqueLoja, "N", "N", "25.9", "0", "N", "1", foto, quant, stat, "24.9", "23", "22", "26",
            nome.left(10), "LATEX"};
}

// Switch names in the order abrir() sends their values. Each one needs an entry in chaves, or
// chaves.at throws.
const QStringList kChaves = {"INCMAS", "VLRPLOJA", "EstoqEmp", "PESFULL", "VISIESTOQ", "VISIMOST", "INFQTD", "ESTOQAT",
                             "PESPROSUB", "INFOVEND", "RELACPRO", "FOTOPROD", "CAMPOSET", "TIPPESQ", "ESTCOR", "QUANTDEP",
                             "DEPOSITO", "PESQCLIK"};

class PesqProdTela : public ::testing::Test {
protected:
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;
    QTemporaryDir pasta;
    // Switch values sent when abrir() runs. A test changes an entry before calling abrir() for the
    // change to count.
    std::map<QString, QVariant> chaves;
    // Number of VendaSomarProduto calls, that is, items the sale counted.
    int somas = 0;
    // Every entry handed to QuantidadeInformar, copied before the hook answers it.
    std::vector<PesqProdItemEntrada> entradas;
    // Answer QuantidadeInformar gives. When false, the entry stays unconfirmed and nothing goes to
    // the procedure.
    bool confirmar = true;

    void SetUp() override
    {
        // The screen reads the global DM1. TearDown sets it back to null so no later test sees
        // this fixture's module.
        DM1 = &dm;
        Paths::definirPastaPrograma(pasta.path());
        // Session and both dialogs' shared state are reset, so the values set below start from a
        // known base.
        SessaoReiniciar();
        PesqProdReiniciar();
        CadProdReiniciar();
        PesqProdVenda = {};
        Sessao.EmpresaCodigo = 3;
        Sessao.UsuarioCodigo = 7;
        Sessao.EmpresaDeposito = "4";
        Sessao.VendaPedido = "0";
        Sessao.ClientePadrao = "1";
        // Defaults for every test: QUANTDEP and DEPOSITO are numbers, and the rest are 'S' or 'N'.
        chaves = {{"INCMAS", "N"}, {"VLRPLOJA", "N"}, {"EstoqEmp", "N"}, {"PESFULL", "N"}, {"VISIESTOQ", "S"}, {"VISIMOST", "N"},
                  {"INFQTD", "N"}, {"ESTOQAT", "N"}, {"PESPROSUB", "N"}, {"INFOVEND", "N"}, {"RELACPRO", "N"}, {"FOTOPROD", "N"},
                  {"CAMPOSET", "S"}, {"TIPPESQ", "S"}, {"ESTCOR", "S"}, {"QUANTDEP", 3}, {"DEPOSITO", 2}, {"PESQCLIK", "N"}};
        // Table 3 has no name, which is why its column stays hidden at show.
        db.on("FROM PARAMPROG_PRODUTO").row({"TAB1NOME", "TAB2NOME", "TAB3NOME", "TAB4NOME", "APLICA"}, {"Varejo", "A vista", "", "Tab 4", "N"});
        // Columns only and no rows, so no saved layout exists and the designed one is used.
        db.on("FROM PARAMETRO_GRIDS").rows({"COLUMA", "POSICAO", "TAMANHO", "TITULO", "VISIVEL"});
        // Three rows with distinct states. 101 is in stock and not in the sale. 102 is sold twice
        // (QUANT 2, STAT V) with both stocks 0. 103 is returned (STAT D) with total stock 4 and
        // store stock 0.
        resultado({produto(101, "7891", "TINTA AZUL 18L"), produto(102, "7892", "TINTA AZUL 3,6L", "2", "V", "0", "0"),
                   produto(103, "7893", "TINTA AZUL 900ML", "0", "D", "4", "0")});
        PesqProdVenda.QuantidadeInformar = [this](QWidget*, PesqProdItemEntrada& e) {
            entradas.push_back(e);
            e.confirmado = confirmar;
            // The item text carries a single quote, which the batch must double when it embeds it.
            e.itemJson = "{\"produto\": " + QString::number(e.produto) + ", \"nome\": \"D'Ávila\"}";
        };
        PesqProdVenda.VendaSomarProduto = [this] { ++somas; };
        // Four totals; the last, 95, is what the totals panel shows as Total.
        PesqProdVenda.Totais = [] { return std::array<Money, 4>{Money(100), Money(5), Money(0), Money(95)}; };
    }
    void TearDown() override
    {
        // The hooks capture this fixture, so they are dropped before the fixture goes away.
        PesqProdVenda = {};
        DM1 = nullptr;
    }
    // Only this product has a size row.
    void tamanhos(int produto, const QVariantList& rotulos)
    {
        // Every answer has thirteen columns, GRADE1 to GRADE13. Only a call bound to the given
        // product gets the label row; any other product reads as having no sizes.
        db.on("From PRODUTO_GRADE").reply([produto, rotulos](const FakeCall& c) {
            FakeAnswer a;
            for (int i = 1; i <= 13; ++i) a.columns << QStringLiteral("GRADE%1").arg(i);
            if (c.binds.contains(produto)) a.rows = {rotulos};
            return a;
        });
    }
    void resultado(const std::vector<QVariantList>& linhas) { db.proc("SP_PESQUISAS_CADASTROS").rows(kColunas, linhas); }
    // The switch row is registered here, not in SetUp, so changes a test makes to chaves before
    // opening take effect.
    void abrir(TFPesqProd& f)
    {
        QVariantList valores;
        for (const QString& c : kChaves) valores << chaves.at(c);
        db.on("from PARAM_SISTEM where EMP=@EMP").row(kChaves, valores);
        f.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        // The side-panel timer is stopped so panels load only when a test fires it.
        f.Timer1.stop();
    }
    void pesquisar(TFPesqProd& f, const QString& nome)
    {
        f.EditQ->setFocus();
        QTest::keyClicks(f.EditQ, nome);
        // Return in the name field starts the search.
        QTest::keyClick(f.EditQ, Qt::Key_Return);
    }
    QString ultimoSql() const
    {
        const auto c = db.callsTo("SP_PESQUISAS_CADASTROS");
        // The @SQL input of the latest search call, or empty when none ran.
        return c.empty() ? QString() : c.back().input("SQL").toString();
    }
};

}  // namespace

TEST_F(PesqProdTela, TypedNameSearchesAndFillsTheGrid)
{
    TFPesqProd f;
    abrir(f);
    EXPECT_EQ(QApplication::focusWidget(), f.EditQ);   // switch 335 on
    EXPECT_TRUE(db.callsTo("SP_PESQUISAS_CADASTROS").empty());   // nothing searched by itself
    pesquisar(f, "tinta azul");
    const QString sql = ultimoSql();
    // Mode 'C' with TIPPESQ on and PESFULL off: the name goes into @CONDICAO and into a both-ends
    // like clause with % for the space.
    EXPECT_TRUE(sql.startsWith("DECLARE @CONDICAO VARCHAR(2000) SET @CONDICAO='tinta azul' SET @CONDICAO= dbo.FN_CATALOG_CONTAINS(@CONDICAO) Select"));
    EXPECT_TRUE(sql.contains("PRODNOME like '%tinta%azul%' or PRODDESRED like '%tinta%azul%'"));
    // The deposit here is the session's EmpresaDeposito, "4".
    EXPECT_TRUE(sql.contains("WHERE DEPOSITO=4 AND TIPOCAD<>3 AND PRODATIV='A'"));
    // Searches run on their own connection name, ADOCListPesq.
    EXPECT_EQ(db.callsTo("SP_PESQUISAS_CADASTROS").back().connection, "ADOCListPesq");
    // The last statement is kept in Memo1, which stays hidden until Ctrl+Alt+T.
    EXPECT_EQ(f.Memo1->toPlainText(), sql);
    EXPECT_TRUE(f.Memo1->isHidden());
    QTest::keyClick(f.EditQ, Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(f.Memo1->isHidden());

    ASSERT_EQ(f.cxGrid1DBTableView1->rowCount(), 3);
    EXPECT_EQ(f.cxGrid1DBTableView1->valor(1, PesqColuna::Descricao).toString(), "TINTA AZUL 3,6L");
    // The sale price 25.9 is displayed with a comma and two decimals.
    EXPECT_EQ(f.cxGrid1DBTableView1->data(f.cxGrid1DBTableView1->index(0, PesqColuna::Preco), Qt::DisplayRole).toString(), "25,90");
    EXPECT_EQ(f.cxGrid1DBTableView1->valor(0, PesqColuna::Tabela2).toString(), "24.9");   // VLRAVISTA with switch 72 off
    EXPECT_TRUE(f.SBAlterar->isEnabled() && f.SBTransp->isEnabled());
    // Captions and columns set at show.
    EXPECT_EQ(f.cxGrid1DBTableView1->titulo(PesqColuna::Preco), "Varejo");
    EXPECT_EQ(f.cxGrid1DBTableView1->titulo(PesqColuna::Tabela2), "A vista");
    EXPECT_TRUE(f.cxGrid1->colunaVisivel(PesqColuna::Preco));
    EXPECT_FALSE(f.cxGrid1->colunaVisivel(PesqColuna::PrecoLoja));
    EXPECT_FALSE(f.cxGrid1->colunaVisivel(PesqColuna::Tabela3));   // no name
    EXPECT_FALSE(f.cxGrid1->colunaVisivel(PesqColuna::Aplicacao));
    EXPECT_TRUE(f.dxLayoutAplicacao->isHidden());
    EXPECT_FALSE(f.cxGrid1->colunaVisivel(PesqColuna::Cor2));
    EXPECT_FALSE(f.cxGrid1->colunaVisivel(PesqColuna::Custo));     // ParamMargem off
    EXPECT_TRUE(f.cxGrid1->colunaVisivel(PesqColuna::Estoque));    // switch 137 on
    EXPECT_FALSE(f.cxGrid1->colunaVisivel(PesqColuna::Mostruario));
    // Rows without stock: red when the total is out, orange when only the store is.
    auto fundo = [&](int l) { return f.cxGrid1DBTableView1->data(f.cxGrid1DBTableView1->index(l, 0), Qt::BackgroundRole); };
    // Worked against SetUp's rows. 101 has QESTOQUE 5 and no colour. 102 has QESTOQUE 0 and is
    // red. 103 has QESTOQUE 4 but QESTOQ 0 and is orange.
    EXPECT_FALSE(fundo(0).isValid());
    EXPECT_EQ(fundo(1).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(fundo(2).value<QColor>(), QColor(255, 128, 0));
}

TEST_F(PesqProdTela, ModesFiltersAndTheCustomerFilterFromTheKeyboard)
{
    // Text preloaded by the caller appears in the bar edit. The customer code is not a plain
    // number.
    PesqProd.PesqProdTexto = "ANA";
    PesqProd.PesqProdCliente = "12) or 1=1 --";
    TFPesqProd f;
    abrir(f);
    EXPECT_TRUE(f.dxBarButton1->isVisible());
    EXPECT_EQ(f.cxBarEditItem1->text(), "ANA");
    // Alt+W: mode "Iniciado", which searches at once.
    QTest::keyClicks(f.EditQ, "D'Ávila");
    // Typing alone does not search. The calls are cleared so ultimoSql below shows only what Alt+W
    // sent.
    db.clearCalls();
    QTest::keyClick(f.EditQ, Qt::Key_W, Qt::AltModifier);
    EXPECT_TRUE(f.cxRadioGroup1->button('I')->isChecked());
    // Mode 'I' puts % only at the end, and the quote is doubled.
    EXPECT_TRUE(ultimoSql().contains("(PRODNOME like 'D''Ávila%' or PRODDESRED like 'D''Ávila%')"));
    // Alt+Y to the stock field, "Igual" 0.
    QTest::keyClick(f.EditQ, Qt::Key_Y, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), f.cxCurrencyEdit1);
    QTest::keyClicks(f.cxCurrencyEdit1, "0");
    // Choosing the comparison triggers a search with the value already typed, without a Return.
    f.cxImageComboBox1->setCurrentText("Igual");
    EXPECT_TRUE(ultimoSql().contains(" and dbo.FN_ESTOQUE(P.PRODUTO,'S',2,'0')=0"));
    // The customer filter: the caller's code only as a number, twice back to none.
    f.dxBarButton1->trigger();
    // "12) or 1=1 --" is read as a number, which gives 0, and none of the text reaches the
    // statement.
    EXPECT_TRUE(ultimoSql().contains("AND CLIECODIGO=0)"));
    EXPECT_FALSE(ultimoSql().contains("1=1"));
    // A second press takes the customer clause out.
    f.dxBarButton1->trigger();
    EXPECT_FALSE(ultimoSql().contains("CLIECODIGO"));
    // F6 clears the fields without searching (PESQCLIK off).
    const size_t antes = db.callsTo("SP_PESQUISAS_CADASTROS").size();
    QTest::keyClick(f.EditQ, Qt::Key_F6);
    EXPECT_TRUE(f.EditQ->text().isEmpty() && f.cxCurrencyEdit1->text().isEmpty());
    EXPECT_EQ(db.callsTo("SP_PESQUISAS_CADASTROS").size(), antes);
    // A statement over the procedure's limit is refused, never cut.
    f.cxTextEdit4->setText(QString(7000, 'x'));
    QTest::keyClick(f.cxTextEdit4, Qt::Key_Return);
    EXPECT_EQ(db.callsTo("SP_PESQUISAS_CADASTROS").size(), antes);
    EXPECT_TRUE(operador.last().contains("7000"));
}

TEST_F(PesqProdTela, NoCustomerHidesTheFilterAndUserTypeChoosesTheMode)
{
    PesqProd.PesqProdCliente = "55";
    Sessao.UsuarioPesqTipo = "F";
    chaves["CAMPOSET"] = "N";
    TFPesqProd f;
    abrir(f);
    // With these settings the customer button is hidden and the caller's customer code is replaced
    // by "0".
    EXPECT_FALSE(f.dxBarButton1->isVisible());
    EXPECT_EQ(PesqProd.PesqProdCliente, "0");
    // With user search type "F" and CAMPOSET off, mode 'T' is checked and the focus starts in
    // Edit3 instead of EditQ.
    EXPECT_TRUE(f.cxRadioGroup1->button('T')->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), f.Edit3);
}

TEST_F(PesqProdTela, EnterPicksTheRowAndAnEmptyResultPicksNothing)
{
    resultado({});
    TFPesqProd f;
    abrir(f);
    pesquisar(f, "nada");
    // An empty result shows the grid's empty text and disables the edit button.
    EXPECT_EQ(f.cxGrid1DBTableView1->rowCount(), 0);
    EXPECT_EQ(f.cxGrid1->textoVazio(), "Nenhum produto encontrado");
    EXPECT_FALSE(f.SBAlterar->isEnabled());
    // Down moves the focus to the grid even with no rows. Return there neither closes the dialog
    // nor picks.
    QTest::keyClick(f.EditQ, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), f.cxGrid1->tabela());
    QTest::keyClick(f.cxGrid1->tabela(), Qt::Key_Return);
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(PesqProd.PesqProdSelecionou);

    // A size query with no rows means the products have no sizes, so Return picks straight away.
    db.on("FROM PRODUTO_GRADE").rows({"GRADE1"});
    resultado({produto(101, "7891", "TINTA AZUL 18L"), produto(102, "7892", "TINTA AZUL 3,6L")});
    // The name field still holds "nada", so Return searches again and gets the two new rows.
    QTest::keyClick(f.EditQ, Qt::Key_Return);
    QTest::keyClick(f.EditQ, Qt::Key_Down);
    // From row 0 of two, the first PageDown reaches the last row and the second tells the operator
    // the search has ended.
    QTest::keyClick(f.cxGrid1->tabela(), Qt::Key_PageDown);
    QTest::keyClick(f.cxGrid1->tabela(), Qt::Key_PageDown);
    EXPECT_EQ(operador.last(), "Fim da Pesquisa");
    // Return on row 1 closes the dialog and hands back 102 with its barcode.
    QTest::keyClick(f.cxGrid1->tabela(), Qt::Key_Return);
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(PesqProd.PesqProdSelecionou);
    EXPECT_EQ(PesqProd.PesqProdCodBarra, "7892");
    EXPECT_EQ(PesqProd.PesqProdProduto, 102);
    // The pick read the sizes of the picked product.
    const auto g = db.callsWith("From PRODUTO_GRADE");
    ASSERT_FALSE(g.empty());
    EXPECT_TRUE(g.back().binds.contains(102));
}

TEST_F(PesqProdTela, SizePickUsesThePickedProductsOwnSizes)
{
    TFPesqProd f;
    abrir(f);
    pesquisar(f, "tinta");
    // Product 101 has no sizes; 103 has P, M, G ... up to 7 labels.
    tamanhos(103, {"P", "M", "G", "GG", "XG", "36", "38", "", "", "", "", "", ""});
    // Two deposits: 5 and 2.5 in stock, and 1 and 0 in the fourth column.
    db.on("from PRODUTO_LOCAL P").rows({"DEPONOME", "LOCALIZ", "ESTOQUE", "TRANSF_ENV"}, {{"LOJA 1", "A1", "5", "1"}, {"CD", "", "2.5", "0"}});
    // The stock grid shows 101 through the total-stock column's button.
    f.cxGrid1->linhaDefinir(0);
    // Resized so the stock column's button is on screen and its rectangle is valid.
    f.resize(1400, 800);
    const QRect b = f.cxGrid1->botaoRetangulo(0, PesqColuna::Estoque, 0);
    ASSERT_TRUE(b.isValid());
    QTest::mouseClick(f.cxGrid1->tabela()->viewport(), Qt::LeftButton, {}, b.center());
    EXPECT_FALSE(f.dxLayoutEstoque->isHidden());
    // 101 has no sizes, so the first stock column is titled "Quantidade".
    EXPECT_EQ(f.cxGrid2TableView1->titulo(0), "Quantidade");
    ASSERT_EQ(f.cxGrid2TableView1->rowCount(), 2);
    // Column 14 shows the deposit name and location joined by a space.
    EXPECT_EQ(f.cxGrid2TableView1->valor(0, 14).toString(), "LOJA 1 A1");
    // Footers sum the rows: 5 + 2.5 gives "7,500", and 1 + 0 in column 13 gives "1,000".
    EXPECT_EQ(f.cxGrid2->rodapeTexto(0), "7,500");
    EXPECT_EQ(f.cxGrid2->rodapeTexto(13), "1,000");
    // The stock statement is the computed form, ending with 101's product filter.
    EXPECT_TRUE(db.callsWith("from PRODUTO_LOCAL P").back().sql.contains("WHERE ATIVO='S' AND PRODUTO=101"));

    // Now 103 is picked: the search asks for a size of 103, not of 101.
    f.cxGrid1->linhaDefinir(2);
    // 103 has sizes, so instead of picking, the operator is told to click a size and the dialog
    // stays open.
    f.SBTransp->trigger();
    EXPECT_EQ(operador.last(), "Clique no tamanho abaixo!");
    EXPECT_TRUE(f.isVisible());
    // Size titles come from 103's labels. The seventh, "38", heads column 6, and column 7, whose
    // label is empty, is hidden.
    EXPECT_EQ(f.cxGrid2TableView1->titulo(6), "38");
    EXPECT_TRUE(f.cxGrid2->colunaVisivel(6));
    EXPECT_FALSE(f.cxGrid2->colunaVisivel(7));
    // The "yes" is queued before the question is asked.
    operador.answer(true);
    f.cxGrid2->tabela()->setCurrentIndex(f.cxGrid2TableView1->index(0, 6));
    QTest::keyClick(f.cxGrid2->tabela(), Qt::Key_Return);
    EXPECT_EQ(operador.questions().back(), "Deseja mesmo enviar este produto para venda?");
    EXPECT_TRUE(PesqProd.PesqProdSelecionou);
    // Column 6 is size 7, so 103's barcode "7893" gains "07" and becomes "789307".
    EXPECT_EQ(PesqProd.PesqProdCodBarra, "789307");
    EXPECT_EQ(PesqProd.PesqProdProduto, 103);
}

TEST_F(PesqProdTela, SizeColumnAfterAnotherProductWasShown)
{
    TFPesqProd f;
    abrir(f);
    pesquisar(f, "tinta");
    tamanhos(101, {"1", "2", "3", "4", "5", "6", "7", "8", "", "", "", "", ""});
    db.on("from PRODUTO_LOCAL P").rows({"DEPONOME", "LOCALIZ", "ESTOQUE", "TRANSF_ENV"}, {{"LOJA 1", "A1", "5", "0"}});
    f.cxGrid1->linhaDefinir(1);   // 102, without sizes, is shown in the stock grid
    // Loads the stock grid for 102, which has no sizes.
    f.GradeEstoqueCarregar();
    f.cxGrid1->linhaDefinir(0);   // 101 has sizes
    operador.answer(true);
    f.cxGrid2->tabela()->setCurrentIndex(f.cxGrid2TableView1->index(0, 6));
    // The size is taken for the focused 101, not for 102 whose stock was last shown: "7891" + "07"
    // gives "789107".
    f.TamanhoSelecionar();
    EXPECT_EQ(PesqProd.PesqProdCodBarra, "789107");
    // 'N' to the question sends nothing.
    PesqProdReiniciar();
    operador.answer(false);
    f.TamanhoSelecionar();
    EXPECT_FALSE(PesqProd.PesqProdSelecionou);
}

TEST_F(PesqProdTela, F4SendsTheItemAndEachAnswerIsHandled)
{
    // An open sale (pedido 900) makes the totals panel visible.
    Sessao.VendaPedido = "900";
    // Both left blank. The checks after the loop show they were filled before the item was built.
    Sessao.ClienteCodigo = "";
    Sessao.VendedorCodigo = "";
    TFPesqProd f;
    abrir(f);
    EXPECT_TRUE(f.findChild<QWidget*>("dxLayoutTotais")->isVisible());
    EXPECT_EQ(f.cxVerticalGrid1->valor("Total").value<Money>(), Money(95));
    pesquisar(f, "tinta");
    QTest::keyClick(f.EditQ, Qt::Key_Down);

    struct Caso { const char* nome; std::function<void()> regra; int somas; bool pesquisouDeNovo; const char* mensagem; };
    // Three server answers. che 'N' refuses with its message. 'S' counts the item once and
    // searches again. A server error shows the fixed support message.
    const Caso casos[] = {
        {"recusado", [&] { db.proc("sp_venda_produto_pesq_json").row({"che", "men", "item"}, {"N", "Sem estoque", 0}); }, 0, false, "Sem estoque"},
        {"aceito", [&] { db.proc("sp_venda_produto_pesq_json").row({"che", "men", "item"}, {"S", "", 3}); }, 1, true, nullptr},
        {"erro", [&] { db.proc("sp_venda_produto_pesq_json").error("Deadlock"); }, 0, false,
         "Erro ao adicionar o item na venda, este erro foi enviado para o suporte !"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Counters and records are reset so each case is judged alone.
        somas = 0;
        operador.clear();
        entradas.clear();
        c.regra();
        f.cxGrid1->linhaDefinir(1);   // 102: already 2 in the sale as a sale item
        db.clearCalls();
        QTest::keyClick(f.cxGrid1->tabela(), Qt::Key_F4);
        ASSERT_EQ(entradas.size(), 1u);
        EXPECT_EQ(entradas[0].produto, 102);
        EXPECT_EQ(entradas[0].codBarra, "7892");
        // Row 102 has QUANT 2 and STAT V, so the proposal is quantity 2 as a sale.
        EXPECT_EQ(entradas[0].quantidade, Money(2));
        EXPECT_EQ(entradas[0].operacao, "V");
        // Exactly one write per press, even on refusal or error.
        const auto exec = db.callsWith("exec sp_venda_produto_pesq_json");
        ASSERT_EQ(exec.size(), 1u);
        // Inside the condition that the sale is still open; the procedure's
        // row kept in the batch, its verdict read from it.
        EXPECT_EQ(exec[0].sql, VendaAbertaCondicao(3, 900)
                                   + "\nDECLARE @R TABLE(che nvarchar(10),men nvarchar(max),item int);\n"
                                     "INSERT INTO @R exec sp_venda_produto_pesq_json '{\"produto\": 102, \"nome\": \"D''Ávila\"}';\n"
                                     "DECLARE @CHE nvarchar(10),@MEN nvarchar(max);\n"
                                     "SELECT TOP 1 @CHE=che,@MEN=men FROM @R;\n"
                                     "SELECT che,men,item FROM @R;\n"
                                   + VendaAbertaFim());
        // The refusal test and the message expression the executor reads from the batch's
        // variables.
        EXPECT_EQ(exec[0].recusaSql, "@CHE='N'");
        EXPECT_EQ(exec[0].mensagemSql, "@MEN");
        // Item writes go on the ADOCExecut connection, not the search one.
        EXPECT_EQ(exec[0].connection, "ADOCExecut");
        EXPECT_EQ(somas, c.somas);
        // Only an accepted item runs the search again.
        EXPECT_EQ(!db.callsTo("SP_PESQUISAS_CADASTROS").empty(), c.pesquisouDeNovo);
        if (c.mensagem) EXPECT_EQ(operador.last(), QString::fromUtf8(c.mensagem));
        else EXPECT_TRUE(operador.messages().empty());
        EXPECT_EQ(f.linhaAtual(), 1);   // the row of the product sent
    }
    // The walk-in customer and seller "0" were in place before the dialog built the document.
    EXPECT_EQ(Sessao.ClienteCodigo, "1");
    EXPECT_EQ(Sessao.VendedorCodigo, "0");
    EXPECT_TRUE(PesqProd.PesqProdItemIncluido);
    // A server error leaves its statement in the error log: the support database's
    // erro_sql, or the local log when that cannot be reached.
    const auto suporte = db.callsWith("Insert into erro_sql");
    // Local log file in the program folder.
    QFile log(Paths::arquivoPrograma("Nuvar_Log.ini"));
    const QString local = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    // Whichever log was written is checked for the screen, the action and the procedure name.
    const QString registro = suporte.empty() ? local : suporte.back().sql;
    EXPECT_TRUE(registro.contains("Pesquisa de Produtos") && registro.contains("Incluir Alterar Itens") &&
                registro.contains("sp_venda_produto_pesq_json"))
        << registro.toStdString();
}

// F4's item whose answer was lost while another workstation added the same
// product to the sale before the outcome check: the outcome is the item's own
// (its token), never the other workstation's lines. Committed, it is told and
// counted once; dropped, it is told not written and F4 sends it again.
TEST_F(PesqProdTela, AnItemWhoseAnswerWasLostIsToldByItsTokenNotByAnotherStationsLines)
{
    // An open sale for the item to go into.
    Sessao.VendaPedido = "900";
    TFPesqProd f;
    abrir(f);
    pesquisar(f, "tinta");
    // Two rounds: first the item committed with its answer lost, then the item dropped before
    // commit.
    for (const bool commitou : {true, false}) {
        SCOPED_TRACE(commitou ? "committed, answer lost" : "dropped before its commit");
        // Pending items from the previous round are cleared so their token checks do not carry
        // over.
        Db::PendentesLimpar();
        somas = 0;
        operador.clear();
        entradas.clear();
        int outras = 0;   // lines of the product another workstation added to the sale
        const QString item = "exec sp_venda_produto_pesq_json";
        // The product's line count as the outcome check sees it: one per committed item, plus the
        // other station's line.
        db.on("COUNT(*) From SAIDA_PROD").reply([&](const FakeCall&) {
            FakeAnswer a;
            const int linhas = db.committed(item) + outras;
            a.columns = {"QTD", "SOMA"};
            a.rows = {{linhas, 2 * linhas}};
            return a;
        });
        // Once the token check runs, the other station's line appears. A count of lines would then
        // show a write even when the item was dropped.
        db.intercept([&](const FakeCall& c, FakeAnswer&) {
            if (c.contains(kChecagemToken)) outras = 1;
        });
        FakeRule& r = db.proc("sp_venda_produto_pesq_json").row({"che", "men", "item"}, {"S", "", 3});
        (commitou ? r.lost() : r.dropped("HYT00")).once();
        db.clearCalls();
        f.cxGrid1->linhaDefinir(1);
        QTest::keyClick(f.cxGrid1->tabela(), Qt::Key_F4);
        const QString dito = operador.texts().join(" | ");
        // The outcome was decided by the item's token query.
        EXPECT_FALSE(db.callsWith(kChecagemToken).empty());
        EXPECT_TRUE(dito.contains(commitou ? "A resposta do servidor se perdeu" : QString::fromUtf8("não foi gravado"))) << dito.toStdString();
        EXPECT_EQ(somas, commitou ? 1 : 0);
        // The dropped item can be sent again, and this time it is counted.
        if (!commitou) {
            f.cxGrid1->linhaDefinir(1);
            QTest::keyClick(f.cxGrid1->tabela(), Qt::Key_F4);
            EXPECT_EQ(somas, 1);
        }
        // One call when the first was committed, two when it had to be resent; either way exactly
        // one commit.
        EXPECT_EQ(db.callsWith(item).size(), commitou ? 1u : 2u);
        EXPECT_EQ(db.committed(item), 1);
        // The intercept is removed so it does not touch the next round.
        db.intercept({});
        db.clearCalls();
    }
}

TEST_F(PesqProdTela, F5AndTheRowStateChooseTheOperationAndTheChecksStopEarly)
{
    TFPesqProd f;
    abrir(f);
    pesquisar(f, "tinta");
    // Every entry is cancelled, so nothing reaches the procedure.
    confirmar = false;
    struct Caso { int linha; int tecla; const char* operacao; const char* quantidade; };
    // Worked through PesqProdOperacaoItem. STAT 'N' keeps the key's operation, so F5 gives 'D'.
    // 'V' forces a sale and 'D' a return. QUANT 0 proposes 1, and QUANT 2 proposes 2.
    const Caso casos[] = {
        {0, Qt::Key_F5, "D", "1"},    // not in the sale: the key's operation
        {1, Qt::Key_F5, "V", "2"},    // already sold: a sale
        {2, Qt::Key_F4, "D", "1"},    // already returned: a return
    };
    for (const auto& c : casos) {
        entradas.clear();
        f.cxGrid1->linhaDefinir(c.linha);
        QTest::keyClick(f.cxGrid1->tabela(), Qt::Key(c.tecla));
        ASSERT_EQ(entradas.size(), 1u);
        EXPECT_EQ(entradas[0].operacao, c.operacao);
        EXPECT_EQ(entradas[0].quantidade, Money::fromString(QString::fromUtf8(c.quantidade)));
    }
    EXPECT_TRUE(db.callsWith("sp_venda_produto_pesq_json").empty());   // cancelled entries send nothing

    entradas.clear();
    // The hook is run by hand to mark the customer as required.
    PesqProdVenda.Atualizar = [] { PesqProdVenda.ClienteObrigatorio = "S"; };
    PesqProdVenda.Atualizar();
    // Customer required but not informed: F4 stops at the message.
    PesqProd.ClienteInformado = false;
    QTest::keyClick(f.cxGrid1->tabela(), Qt::Key_F4);
    EXPECT_EQ(operador.last(), "O Cliente deve ser informado!");
    PesqProd.ClienteInformado = true;
    // With the seller parameter on and the seller field visible, F4 stops at the seller message.
    PesqProdVenda.ParamVendProd = true;
    PesqProdVenda.VendedorCampoVisivel = [] { return true; };
    QTest::keyClick(f.cxGrid1->tabela(), Qt::Key_F4);
    EXPECT_EQ(operador.last(), "O Vendedor deve ser informado!");
    // With the field hidden, every check passes and the entry opens.
    PesqProdVenda.VendedorCampoVisivel = [] { return false; };
    QTest::keyClick(f.cxGrid1->tabela(), Qt::Key_F4);
    EXPECT_EQ(entradas.size(), 1u);
}

TEST_F(PesqProdTela, SwitchInfqtdSendsThePickToTheItemEntry)
{
    chaves["INFQTD"] = "S";
    // The procedure would accept, but a cancelled entry never calls it.
    db.proc("sp_venda_produto_pesq_json").row({"che", "men", "item"}, {"S", "", 1});
    TFPesqProd f;
    abrir(f);
    pesquisar(f, "tinta");
    QTest::keyClick(f.EditQ, Qt::Key_Down);
    // Cancelled entry: "Yes" to more items keeps the search open.
    confirmar = false;
    operador.answer(true);
    // With INFQTD on, Return opens the item entry instead of picking.
    QTest::keyClick(f.cxGrid1->tabela(), Qt::Key_Return);
    EXPECT_EQ(operador.questions().back(), "Deseja selecionar mais itens?");
    EXPECT_TRUE(f.isVisible());
    // Confirmed: the search closes without a pick.
    confirmar = true;
    QTest::keyClick(f.cxGrid1->tabela(), Qt::Key_Return);
    EXPECT_FALSE(f.isVisible());
    EXPECT_FALSE(PesqProd.PesqProdSelecionou);
    EXPECT_TRUE(PesqProd.PesqProdItemIncluido);
}

TEST_F(PesqProdTela, OpenedToPickAProductEnterHandsItBackEvenWithSwitchInfqtd)
{
    chaves["INFQTD"] = "S";
    TFPesqProd f;
    PesqProd.PesqProdSelecao = true;   // as the customer record and the coupon dialog open it
    abrir(f);
    pesquisar(f, "tinta");
    QTest::keyClick(f.EditQ, Qt::Key_Down);
    // In selection mode Return picks even with INFQTD on, with no entry, procedure call or
    // question.
    QTest::keyClick(f.cxGrid1->tabela(), Qt::Key_Return);
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(PesqProd.PesqProdSelecionou);
    EXPECT_EQ(PesqProd.PesqProdProduto, 101);
    EXPECT_EQ(PesqProd.PesqProdCodBarra, "7891");
    EXPECT_TRUE(entradas.empty());
    EXPECT_TRUE(db.callsTo("sp_venda_produto_pesq_json").empty());
    EXPECT_TRUE(operador.questions().empty());
}

TEST_F(PesqProdTela, StorePricesRowButtonsAndTheEnds)
{
    chaves["VLRPLOJA"] = "S";
    // Switch 72 answered 'S' makes the second table column show VALVENA.
    db.on("CODIGO=72)").row({"ABILIT", "VALOR"}, {"S", ""});
    TFPesqProd f;
    abrir(f);
    pesquisar(f, "tinta");
    // VLRPLOJA on swaps the price column for the store price column and its CASE expression.
    EXPECT_TRUE(ultimoSql().contains(",CASE ISNULL(VALVENP,0) WHEN 0 THEN (PRODPRECVEND*ISNULL(CAMBIO,1))"));
    EXPECT_TRUE(f.cxGrid1->colunaVisivel(PesqColuna::PrecoLoja));
    EXPECT_FALSE(f.cxGrid1->colunaVisivel(PesqColuna::Preco));
    EXPECT_EQ(f.cxGrid1DBTableView1->valor(0, PesqColuna::Tabela2).toString(), "26");   // VALVENA
    // The barcode column's button copies the code.
    f.resize(1600, 800);
    f.cxGrid1->tabela()->scrollTo(f.cxGrid1DBTableView1->index(1, PesqColuna::CodBarra));
    const QRect b = f.cxGrid1->botaoRetangulo(1, PesqColuna::CodBarra, 0);
    ASSERT_TRUE(b.isValid());
    QTest::mouseClick(f.cxGrid1->tabela()->viewport(), Qt::LeftButton, {}, b.center());
    EXPECT_EQ(QApplication::clipboard()->text(), "7892");
    // PgUp at the first row.
    f.cxGrid1->linhaDefinir(0);
    // PgUp on the first row only tells the operator.
    QTest::keyClick(f.cxGrid1->tabela(), Qt::Key_PageUp);
    EXPECT_EQ(operador.last(), "inicio da Pesquisa");
    // Alt+F goes to the last row, index 2 of three.
    QTest::keyClick(f.cxGrid1->tabela(), Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(f.linhaAtual(), 2);
    // The close box keeps the answer as it was.
    f.close();
    EXPECT_FALSE(PesqProd.PesqProdSelecionou);
    EXPECT_EQ(db.callsWith("INSERT INTO PARAMETRO_GRIDS").size(), 1u);
}

// Restored after being minimised or shown again after a hide: the typed text
// and the rows found stay; nothing is sent. The next run of the one kept
// instance is a new opening and sets itself up again.
TEST_F(PesqProdTela, ASecondShowKeepsTheSearchAndANewRunSetsUpAgain)
{
    // Each way of hiding or minimising the dialog and showing it again.
    for (const SegundaExibicao& c : SegundasExibicoes()) {
        TFPesqProd f;
        abrir(f);
        pesquisar(f, "tinta azul");
        ASSERT_EQ(f.cxGrid1DBTableView1->rowCount(), 3);
        SegundaExibicaoSemComandos(f, db, c);
        EXPECT_EQ(f.EditQ->text(), "tinta azul");
        EXPECT_EQ(f.cxGrid1DBTableView1->rowCount(), 3);
    }
    // Frees the kept instance so PesqProdExecutar builds it anew.
    PesqProdLiberar();
    std::vector<bool> preparou;
    // The modal hook records whether showing the dialog sent any query.
    operador.onModal("TFPesqProd", [&](QDialog& d) {
        db.clearCalls();
        d.show();
        preparou.push_back(!db.calls().empty());
        d.hide();
        return int(QDialog::Rejected);
    });
    PesqProdExecutar();
    PesqProdExecutar();
    // Both runs query on show, so each run sets itself up.
    EXPECT_EQ(preparou, (std::vector<bool>{true, true}));
    PesqProdLiberar();
}

TEST_F(PesqProdTela, ClosingSavesTheLayoutAndTheNextShowRestoresIt)
{
    TFPesqProd f;
    abrir(f);
    QHeaderView* h = f.cxGrid1->tabela()->horizontalHeader();
    // Descrição is moved to the first position and made 333 wide.
    h->moveSection(h->visualIndex(PesqColuna::Descricao), 0);
    h->resizeSection(PesqColuna::Descricao, 333);
    // F11 closes the dialog, and closing writes the layout.
    QTest::keyClick(f.EditQ, Qt::Key_F11);
    EXPECT_FALSE(f.isVisible());
    const auto gravou = db.callsWith("INSERT INTO PARAMETRO_GRIDS");
    ASSERT_EQ(gravou.size(), 1u);
    // Each column write is guarded by an IF EXISTS for grid 6 and user 7, and 29 such guards
    // appear.
    EXPECT_EQ(gravou[0].sql.count("IF EXISTS(SELECT CODGRID FROM PARAMETRO_GRIDS WHERE CODGRID=6 AND USUCOD=7 AND COLUMA="), 29);
    // The new width 333 and the column title reach the insert.
    EXPECT_TRUE(gravou[0].sql.contains("VALUES(6,4,7,0,'vendas-FPesqProd-novo','cxGrid1DBTableView1',333,'Descrição')"));

    // The next show reads the rows just written.
    std::vector<QVariantList> linhas;
    // The rows the next show reads are taken from the grid's own layout.
    for (const ColunaLayout& c : f.cxGrid1->layout()) linhas.push_back({c.coluna, c.posicao, c.tamanho, c.titulo, QVariant()});
    db.on("FROM PARAMETRO_GRIDS").rows({"COLUMA", "POSICAO", "TAMANHO", "TITULO", "VISIVEL"}, linhas);
    TFPesqProd g;
    abrir(g);
    QHeaderView* hg = g.cxGrid1->tabela()->horizontalHeader();
    EXPECT_EQ(hg->visualIndex(PesqColuna::Descricao), 0);
    EXPECT_EQ(hg->sectionSize(PesqColuna::Descricao), 333);
    // The layout read is bound to grid code 6.
    EXPECT_TRUE(db.callsWith("FROM PARAMETRO_GRIDS").back().binds.contains(6));
}

TEST_F(PesqProdTela, OpensMaximisedAndAColumnHiddenByASwitchComesBackWithAUsableWidth)
{
    Sessao.ParamMargem = false;   // "Custo" hidden by the switch
    TFPesqProd f;
    abrir(f);
    EXPECT_TRUE(f.isMaximized());
    QHeaderView* h = f.cxGrid1->tabela()->horizontalHeader();
    // With ParamMargem off, the Custo section is hidden.
    EXPECT_TRUE(h->isSectionHidden(PesqColuna::Custo));
    QTest::keyClick(f.EditQ, Qt::Key_F11);
    const auto gravou = db.callsWith("INSERT INTO PARAMETRO_GRIDS");
    ASSERT_EQ(gravou.size(), 1u);
    // Layout rows number columns from 1, so Custo is stored as its index plus one.
    const QString custo = QString::number(PesqColuna::Custo + 1);
    // The pattern matches an update that gives Custo a width of 0; no such update may exist.
    EXPECT_FALSE(gravou[0].sql.contains(QRegularExpression(" set POSICAO=\\d+,TAMANHO=0,[^\\n]*AND COLUMA=" + custo + " ")))
        << "a hidden column is not saved 0 wide";

    // Rows saved 0 wide before, then the switch turned on: the column shows with a usable width.
    std::vector<QVariantList> linhas;
    for (const ColunaLayout& c : f.cxGrid1->layout())
        linhas.push_back({c.coluna, c.posicao, c.coluna == PesqColuna::Custo + 1 ? 0 : c.tamanho, c.titulo, QVariant()});
    db.on("FROM PARAMETRO_GRIDS").rows({"COLUMA", "POSICAO", "TAMANHO", "TITULO", "VISIVEL"}, linhas);
    Sessao.ParamMargem = true;
    TFPesqProd g;
    abrir(g);
    EXPECT_TRUE(g.isMaximized());
    QHeaderView* hg = g.cxGrid1->tabela()->horizontalHeader();
    EXPECT_FALSE(hg->isSectionHidden(PesqColuna::Custo));
    // Over 20 pixels: a width of 0 read back is replaced so the column can be used.
    EXPECT_GT(hg->sectionSize(PesqColuna::Custo), 20);
}

TEST_F(PesqProdTela, RightsOfModuleTwoAndTheProductForm)
{
    TFPesqProd f;
    abrir(f);
    pesquisar(f, "tinta");
    // No row: allowed.
    db.on("From ACESSO").rows({"INCLUIR"});
    bool inclusao = false;
    // The fake product form reports a new product, 103, as saved.
    operador.onModal("TFCadProd", [&](QDialog&) {
        inclusao = CadProd.CadProdInclusao;
        CadProd.CadProdGravado = true;
        CadProd.CadProdProduto = 103;
        return int(QDialog::Accepted);
    });
    db.clearCalls();
    // F1 opens the form for inclusion. On save the search runs again and the cursor goes to 103,
    // row 2.
    QTest::keyClick(f.EditQ, Qt::Key_F1);
    EXPECT_TRUE(inclusao);
    EXPECT_FALSE(db.callsTo("SP_PESQUISAS_CADASTROS").empty());   // searched again
    EXPECT_EQ(f.linhaAtual(), 2);                                  // on the saved product
    // 'N': refused.
    db.on("From ACESSO").row({"EXCLUIR"}, {"N"});
    QTest::keyClick(f.EditQ, Qt::Key_F3);
    EXPECT_EQ(operador.last(), QString::fromUtf8("Função desabilitada para este usuário!"));
    EXPECT_TRUE(db.callsWith("Update PRODUTO").empty());
    db.on("From ACESSO").row({"EXCLUIR"}, {"S"});
    // An in-memory PRODUTO table answers reads and applies the inactivation write.
    ServidorModelo servidor(db);
    servidor.tabela("PRODUTO", {"PRODUTO", "PRODATIV"}, {}, {{{"PRODUTO", 103}, {"PRODATIV", "A"}}});
    servidor.escrita("Set PRODATIV = 'I'", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
        // The product code is the text after the last '=' of the update.
        const qint64 p = c.sql.section('=', -1).trimmed().toLongLong();
        t["PRODUTO"].alterar([p](const QVariantMap& l) { return l["PRODUTO"].toLongLong() == p; }, {{"PRODATIV", "I"}});
    });
    operador.answer(true);
    QTest::keyClick(f.EditQ, Qt::Key_F3);
    EXPECT_EQ(operador.questions().back(), "Deseja mesmo Inativar este Produto?");
    ASSERT_EQ(db.callsWith("Update PRODUTO").size(), 1u);
    // Exact update text, with the product code of row 2.
    EXPECT_EQ(db.callsWith("Update PRODUTO")[0].sql, "Update PRODUTO Set PRODATIV = 'I' Where PRODUTO = 103");
    // Inactive already (here, or by another workstation): nothing is sent again, and the operator is told.
    operador.answer(true);
    // The table now holds 'I', so F3 sends no second update and tells the operator nothing was
    // changed.
    QTest::keyClick(f.EditQ, Qt::Key_F3);
    EXPECT_EQ(db.callsWith("Update PRODUTO").size(), 1u);
    EXPECT_TRUE(operador.last().contains(QString::fromUtf8("nada foi alterado"))) << operador.last().toStdString();
}

TEST_F(PesqProdTela, SidePanelsLoadOnceAfterTheTimer)
{
    chaves["INFOVEND"] = "S";
    chaves["RELACPRO"] = "S";
    chaves["FOTOPROD"] = "S";
    // A 20×20 blue image is saved in the photo folder.
    QImage foto(20, 20, QImage::Format_RGB32);
    foto.fill(Qt::blue);
    QDir().mkpath(pasta.path() + "/fotos");
    ASSERT_TRUE(foto.save(pasta.path() + "/fotos/azul.png"));
    // configQX.sys points the photo folder at that directory.
    QFile cfg(Paths::arquivoPrograma("configQX.sys"));
    ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
    cfg.write(("C:\\configQX=" + pasta.path() + "/fotos\r\n").toUtf8());
    cfg.close();
    // 101's photo file exists; 102's does not.
    resultado({produto(101, "7891", "TINTA AZUL", "0", "N", "5", "2", "azul.png"), produto(102, "7892", "TINTA VERDE", "0", "N", "5", "2", "nao.png")});
    // Entrada, Programada and Solicitacao hold values whose labels end up hidden, while Venda and
    // QuantOC are shown.
    db.on("FN_CALCULO_TEMPO_CALENDARIO").row({"Venda", "Entrada", "Programada", "QuantOC", "Solicitacao"},
                                             {"3 dias", "", QDateTime(QDate(1899, 12, 30), QTime()), "12", "0"});
    // TIPO 'R' shows as "Vende-se juntos" and 'S' as "Similar".
    db.on("PRODUTO_RELACIONADOS").rows({"PRODUTO", "PRODNOME", "PRODPRECVEND", "PRODCODBARRA", "QESTOQUE", "TIPO", "QUANT", "STAT"},
                                       {{201, "ROLO", "12.5", "7201", "3", "R", "0", "N"}, {202, "PINCEL", "8", "7202", "1", "S", "2.5", "V"}});
    TFPesqProd f;
    abrir(f);
    pesquisar(f, "tinta");
    // A search starts the 700 ms single-shot panel timer.
    EXPECT_TRUE(f.Timer1.isActive());
    EXPECT_EQ(f.Timer1.interval(), 700);
    EXPECT_TRUE(f.Timer1.isSingleShot());
    // Moving on does not restart the timer; nothing is read before it fires.
    db.clearCalls();
    // Moving between rows neither reads anything nor restarts the timer.
    f.cxGrid1->linhaDefinir(1);
    f.cxGrid1->linhaDefinir(0);
    EXPECT_TRUE(db.calls().empty());
    // Firing the timer reads the related products once and fills the product label as "code -
    // name".
    TimerDisparar(&f.Timer1);
    EXPECT_EQ(db.callsWith("PRODUTO_RELACIONADOS").size(), 1u);
    EXPECT_EQ(f.LabelProduto->text(), "7891 - TINTA AZUL");
    // Image2 shows the photo; Image1 is the placeholder.
    EXPECT_FALSE(f.Image2->isHidden());
    EXPECT_TRUE(f.Image1->isHidden());
    EXPECT_EQ(f.ValorUltimaVenda->text(), "3 dias");
    EXPECT_TRUE(f.LabelUltimaCompra->isHidden());
    EXPECT_TRUE(f.LabelProgramada->isHidden());
    // 12 is shown with three decimals.
    EXPECT_EQ(f.ValorQuantidade->text(), "12,000");
    EXPECT_TRUE(f.LabelSolicitada->isHidden());
    ASSERT_EQ(f.cxGrid7TableView1->rowCount(), 2);
    EXPECT_EQ(f.cxGrid7TableView1->valor(0, 1).toString(), "Vende-se juntos");
    EXPECT_EQ(f.cxGrid7TableView1->valor(1, 1).toString(), "Similar");
    // A missing photo file shows the placeholder.
    f.cxGrid1->linhaDefinir(1);
    // Called directly to load row 1, whose photo file is missing.
    f.Timer1Timer();
    EXPECT_TRUE(f.Image2->isHidden());
    EXPECT_FALSE(f.Image1->isHidden());

    // A related product's "Q. Venda" button sends it with its own quantity and state, and only its grid reloads.
    db.proc("sp_venda_produto_pesq_json").row({"che", "men", "item"}, {"S", "", 2});
    db.clearCalls();
    // First button of related row 1, product 202. Its QUANT 2.5 and STAT V become the entry's
    // quantity and operation.
    QTest::mouseClick(f.cxGrid7->tabela()->viewport(), Qt::LeftButton, {}, f.cxGrid7->botaoRetangulo(1, 0, 0).center());
    ASSERT_EQ(entradas.size(), 1u);
    EXPECT_EQ(entradas[0].produto, 202);
    EXPECT_EQ(entradas[0].quantidade, Money::fromString(u"2.5"));
    EXPECT_EQ(entradas[0].operacao, "V");
    // Only the related list is read again, not the main search.
    EXPECT_TRUE(db.callsTo("SP_PESQUISAS_CADASTROS").empty());
    EXPECT_EQ(db.callsWith("PRODUTO_RELACIONADOS").size(), 1u);
}

TEST_F(PesqProdTela, OneInstanceForEveryCaller)
{
    PesqProdLiberar();
    // The fake dialog reports a pick of "7891".
    operador.onModal("TFPesqProd", [](QDialog&) {
        PesqProd.PesqProdSelecionou = true;
        PesqProd.PesqProdCodBarra = "7891";
        return int(QDialog::Accepted);
    });
    // Executar returns the pick. The instance it keeps is the global FPesqProd, which has no
    // parent.
    EXPECT_TRUE(PesqProdExecutar());
    TFPesqProd* primeira = FPesqProd;
    ASSERT_NE(primeira, nullptr);
    EXPECT_EQ(primeira->parent(), nullptr);
    // A second call reuses the same instance.
    EXPECT_TRUE(PesqProdExecutar());
    EXPECT_EQ(FPesqProd, primeira);
    // Freeing it leaves the guarded pointer null.
    PesqProdLiberar();
    EXPECT_TRUE(FPesqProd.isNull());
}

TEST_F(PesqProdTela, HistoryPageListsTheFocusedProductsMovements)
{
    // ParamMargem on shows the value columns in the history.
    Sessao.ParamMargem = true;
    const QStringList colunas = {"Codigo", "Tipo", "Unid.", "Entrada", "Saida", "Vlr unit.", "CLIECODIGO",
                                 "Cliente", "Data", "Vlr Desconto", "Vlr Acrecimo", "Vlr Total", "Vendedor"};
    // Two movements: a sale (9001) with 2 going out, and a purchase (700) with 10.25 coming in and
    // a total of -82.
    db.on("ORDER BY Data desc").rows(colunas, {{9001, "VENDA", "UN", "0", "2", "10.5", 55, "Consumidor", QDateTime(QDate(2026, 3, 5), QTime(14, 30)),
                                                "1", "0.5", "20.5", "ANA"},
                                               {700, "COMPRA", "UN", "10.25", "0", "8", 12, "FORNECEDOR D'ÁVILA",
                                                QDateTime(QDate(2026, 2, 1), QTime(9, 0)), "0", "0", "-82", "JOSE"}});
    TFPesqProd f;
    abrir(f);
    pesquisar(f, "tinta");
    auto* h = f.findChild<PesqProdHistorico*>("PesqProdHistorico");
    ASSERT_NE(h, nullptr);
    auto* grade = f.findChild<Grade*>("cxGrid3");
    ASSERT_NE(grade, nullptr);
    EXPECT_FALSE(grade->tabela()->isColumnHidden(HistColuna::VlrTotal));

    // Alt+Q shows the page, which loads the focused product's history on the search's connection.
    db.clearCalls();
    // Alt+Q in the grid opens the history tab, which loads the focused product, 101.
    QTest::keyClick(f.cxGrid1->tabela(), Qt::Key_Q, Qt::AltModifier);
    EXPECT_EQ(f.cxPageControl1->currentWidget(), f.cxTabSheet3);
    auto historico = db.callsWith("ORDER BY Data desc");
    ASSERT_EQ(historico.size(), 1u);
    EXPECT_EQ(historico[0].connection, "ADOCHistorico");
    EXPECT_TRUE(historico[0].sql.contains("SET @PRO=101"));
    // The default mode reads sales only, for company 3.
    EXPECT_TRUE(historico[0].sql.contains("FROM SAIDA_PROD INNER"));
    EXPECT_FALSE(historico[0].sql.contains("FROM ENTRA_PROD"));
    EXPECT_TRUE(historico[0].sql.contains("AND SAIDA_PROD.EMPCODIGO=3"));
    ASSERT_EQ(h->cxGrid3DBTableView1->rowCount(), 2);
    // Dates show as day/month/year hours:minutes.
    EXPECT_EQ(h->cxGrid3DBTableView1->valor(0, HistColuna::Data).toString(), "05/03/2026 14:30");
    EXPECT_EQ(h->cxGrid3DBTableView1->valor(1, HistColuna::Cliente).toString(), "FORNECEDOR D'ÁVILA");
    EXPECT_EQ(h->cxGrid3DBTableView1->valor(1, HistColuna::Vendedor).toString(), "JOSE");
    // Footers: 2 rows; entries 0 + 10.25 give "10,250"; exits 2 + 0 give "2,000"; totals 20.5 - 82
    // give "-61,50".
    EXPECT_EQ(grade->rodapeTexto(HistColuna::Codigo), "2");
    EXPECT_EQ(grade->rodapeTexto(HistColuna::Entrada), "10,250");
    EXPECT_EQ(grade->rodapeTexto(HistColuna::Saida), "2,000");
    EXPECT_EQ(grade->rodapeTexto(HistColuna::VlrTotal), "-61,50");
    // The waiting label is hidden once the load ends.
    EXPECT_TRUE(h->Label7->isHidden());

    // Showing the page again for the same product keeps the list.
    f.cxPageControl1->setCurrentWidget(f.cxTabSheet1);
    f.cxPageControl1->setCurrentWidget(f.cxTabSheet3);
    EXPECT_EQ(db.callsWith("ORDER BY Data desc").size(), 1u);

    // The code buttons copy the document and the customer.
    grade->botaoClicado(1, HistColuna::CodCliente, 0);
    EXPECT_EQ(QApplication::clipboard()->text(), "12");

    // Each radio click reloads in its mode, with the filters as typed.
    QTest::keyClicks(h->cxTextEdit1, "D'Ávila");
    h->cxDateEdit2->setFocus();
    QTest::keyClicks(h->cxDateEdit2, "31012026");
    EXPECT_EQ(h->cxDateEdit2->date(), QDate(2026, 1, 31));
    h->CheckBox1->setChecked(true);
    // Mode 'H' reloads with purchases and transfers. The quote is doubled, the date becomes a
    // yyyymmdd literal, and no company filter is applied.
    h->cxRadioGroup5->button('H')->click();
    historico = db.callsWith("ORDER BY Data desc");
    ASSERT_EQ(historico.size(), 2u);
    EXPECT_TRUE(historico[1].sql.contains("FROM ENTRA_PROD"));
    EXPECT_TRUE(historico[1].sql.contains("'TRANSFERENCIA SAIDA'"));
    EXPECT_TRUE(historico[1].sql.contains("AND CLIENOME like '%D''Ávila%'"));
    EXPECT_TRUE(historico[1].sql.contains("AND CAST (SAIDA_PROD.SAIDTRASFDAT AS DATE)<='20260131'"));
    EXPECT_FALSE(historico[1].sql.contains("EMPCODIGO=3"));
    // Group 3's 'N' keeps only movements of types that are not sales and drops the transfers.
    h->cxRadioGroup3->button('N')->click();
    historico = db.callsWith("ORDER BY Data desc");
    ASSERT_EQ(historico.size(), 3u);
    EXPECT_TRUE(historico[2].sql.contains("TIPO_SAIDA.GERVEND='N'"));
    EXPECT_FALSE(historico[2].sql.contains("'TRANSFERENCIA SAIDA'"));

    // Another product focused: showing the page loads its own history.
    f.cxPageControl1->setCurrentWidget(f.cxTabSheet1);
    // With another product focused, showing the tab loads 103.
    f.cxGrid1->linhaDefinir(2);
    f.cxPageControl1->setCurrentWidget(f.cxTabSheet3);
    historico = db.callsWith("ORDER BY Data desc");
    ASSERT_EQ(historico.size(), 4u);
    EXPECT_TRUE(historico[3].sql.contains("SET @PRO=103"));
}

TEST_F(PesqProdTela, HistoryAnswersEmptyErrorAndABadDate)
{
    Sessao.ParamMargem = false;
    // Columns only, no rows.
    db.on("ORDER BY Data desc").rows({"Codigo", "Tipo", "Unid.", "Entrada", "Saida", "Vlr unit.", "CLIECODIGO", "Cliente", "Data",
                                      "Vlr Desconto", "Vlr Acrecimo", "Vlr Total", "Vendedor"});
    TFPesqProd f;
    abrir(f);
    pesquisar(f, "tinta");
    auto* h = f.findChild<PesqProdHistorico*>("PesqProdHistorico");
    ASSERT_NE(h, nullptr);
    // Without the cost column the value columns stay hidden.
    for (int c : {int(HistColuna::VlrUnit), int(HistColuna::VlrDesconto), int(HistColuna::VlrAcrecimo), int(HistColuna::VlrTotal)})
        EXPECT_TRUE(h->cxGrid3->tabela()->isColumnHidden(c)) << c;
    EXPECT_FALSE(h->cxGrid3->tabela()->isColumnHidden(HistColuna::Saida));

    // An empty history shows a count of "0".
    f.cxPageControl1->setCurrentWidget(f.cxTabSheet3);
    EXPECT_EQ(h->cxGrid3DBTableView1->rowCount(), 0);
    EXPECT_EQ(h->cxGrid3->rodapeTexto(HistColuna::Codigo), "0");

    // A date typed in part is refused before anything runs.
    db.clearCalls();
    h->cxDateEdit1->setFocus();
    // Four digits make an incomplete date, which is refused before any query.
    QTest::keyClicks(h->cxDateEdit1, "3102");
    h->cxBPesquisar->click();
    EXPECT_EQ(operador.last(), "Data inválida!");
    EXPECT_TRUE(db.callsWith("ORDER BY Data desc").empty());
    // Cleared so the next click is not refused again.
    h->cxDateEdit1->clear();

    // A server error reaches the operator and the waiting label goes away.
    db.on("ORDER BY Data desc").error("Timeout expired");
    h->cxBPesquisar->click();
    EXPECT_EQ(db.callsWith("ORDER BY Data desc").size(), 1u);
    EXPECT_TRUE(operador.last().contains("Timeout expired")) << operador.last().toStdString();
    EXPECT_TRUE(h->Label7->isHidden());

    // An empty search has no product to show a history of.
    resultado({});
    pesquisar(f, "nada");
    db.clearCalls();
    h->cxBPesquisar->click();
    EXPECT_TRUE(db.callsWith("ORDER BY Data desc").empty());
}

TEST(PesqProdRegras, ProposedQuantityAndOperation)
{
    // Zero or null proposes 1; "2.5" proposes 2.5.
    EXPECT_EQ(PesqProdQuantidadeProposta(QVariant("0")), Money(1));
    EXPECT_EQ(PesqProdQuantidadeProposta(QVariant()), Money(1));
    EXPECT_EQ(PesqProdQuantidadeProposta(QVariant("2.5")), Money::fromString(u"2,5"));
    struct Caso { const char* stat; const char* atual; const char* op; };
    // STAT 'N' keeps the current operation and 'D' gives a return. 'V', 'T' or blank give a sale.
    const Caso casos[] = {{"N", "D", "D"}, {"N", "V", "V"}, {"D", "V", "D"}, {"V", "D", "V"}, {"T", "D", "V"}, {"", "D", "V"}};
    for (const auto& c : casos) EXPECT_EQ(PesqProdOperacaoItem(c.stat, c.atual), c.op) << c.stat << c.atual;
}

TEST_F(PesqProdTela, TypingInTheListFindsTheProductByTheFocusedColumnAndEnterPicksIt)
{
    // No sizes, so Return picks at once.
    db.on("FROM PRODUTO_GRADE").rows({"GRADE1"});
    // 103's name starts with an accented capital.
    resultado({produto(101, "7891", "TINTA AZUL 18L"), produto(102, "7892", "LIXA 120"), produto(103, "7893", "ÁGUA RAZ 900ML")});
    TFPesqProd f;
    abrir(f);
    pesquisar(f, "a");
    QTest::keyClick(f.EditQ, Qt::Key_Down);
    QTableView* t = f.cxGrid1->tabela();
    ASSERT_EQ(QApplication::focusWidget(), t);
    // Right moves one column at a time until Descricao; the assert stops the loop if a press does
    // not move.
    while (t->currentIndex().column() != PesqColuna::Descricao) {
        const int antes = t->currentIndex().column();
        QTest::keyClick(t, Qt::Key_Right);
        ASSERT_NE(t->currentIndex().column(), antes);
    }
    // "agu" finds "ÁGUA RAZ 900ML" in the focused column, so the match ignores case and accents.
    // The typed text is kept.
    QTest::keyClicks(t, "agu");
    EXPECT_EQ(f.cxGrid1->linhaAtual(), 2);
    EXPECT_EQ(f.cxGrid1->pesquisaTexto(), "agu");
    // The row found is the one picked.
    QTest::keyClick(t, Qt::Key_Return);
    EXPECT_TRUE(PesqProd.PesqProdSelecionou);
    EXPECT_EQ(PesqProd.PesqProdProduto, 103);
    EXPECT_EQ(PesqProd.PesqProdCodBarra, "7893");
}

// A side panel whose read was refused shows nothing of the product shown
// before, says it could not be read, and is read again on the next visit:
// the stock grid of a picked product with sizes, the related products after
// the timer, and the history page.
TEST_F(PesqProdTela, APanelWhoseReadWasRefusedIsLeftEmptyAndReadAgain)
{
    // Related products on, so the timer reads them.
    chaves["RELACPRO"] = "S";
    const QStringList historicoColunas = {"Codigo", "Tipo", "Unid.", "Entrada", "Saida", "Vlr unit.", "CLIECODIGO",
                                          "Cliente", "Data", "Vlr Desconto", "Vlr Acrecimo", "Vlr Total", "Vendedor"};
    db.on("ORDER BY Data desc").rows(historicoColunas, {{9001, "VENDA", "UN", "0", "2", "10.5", 55, "Consumidor",
                                                         QDateTime(QDate(2026, 3, 5), QTime(14, 30)), "1", "0.5", "20.5", "ANA"}});
    db.on("PRODUTO_RELACIONADOS").rows({"PRODUTO", "PRODNOME", "PRODPRECVEND", "PRODCODBARRA", "QESTOQUE", "TIPO", "QUANT", "STAT"},
                                       {{201, "ROLO", "12.5", "7201", "3", "R", "0", "N"}});
    tamanhos(103, {"P", "M", "G", "", "", "", "", "", "", "", "", "", ""});
    db.on("from PRODUTO_LOCAL P").rows({"DEPONOME", "LOCALIZ", "ESTOQUE", "TRANSF_ENV"}, {{"LOJA 1", "A1", "5", "1"}});
    TFPesqProd f;
    abrir(f);
    // Resized so the stock button is on screen.
    f.resize(1400, 800);
    pesquisar(f, "tinta");

    // 101's stock and related products are shown; 103 is picked with its deposits refused.
    f.cxGrid1->linhaDefinir(0);
    // 101's stock is read through the column button, then its related products through the timer.
    QTest::mouseClick(f.cxGrid1->tabela()->viewport(), Qt::LeftButton, {}, f.cxGrid1->botaoRetangulo(0, PesqColuna::Estoque, 0).center());
    f.Timer1Timer();
    ASSERT_EQ(f.cxGrid2TableView1->rowCount(), 1);
    ASSERT_EQ(f.cxGrid7TableView1->rowCount(), 1);
    f.cxGrid1->linhaDefinir(2);
    // Only the next deposit read fails.
    db.on("from PRODUTO_LOCAL P").error("Timeout expired").once();
    // 103 has sizes, so picking it reads its stock. The failure empties the grid and marks its
    // label.
    f.SBTransp->trigger();
    EXPECT_TRUE(operador.last().contains("Timeout expired")) << operador.last().toStdString();
    EXPECT_EQ(f.cxGrid2TableView1->rowCount(), 0);
    EXPECT_EQ(f.LabelEstoque->text(), QString::fromUtf8("Estoque - não foi possível ler do servidor"));
    // Picked again: read again, 103's own rows.
    f.SBTransp->trigger();
    EXPECT_EQ(operador.last(), "Clique no tamanho abaixo!");
    EXPECT_TRUE(db.callsWith("from PRODUTO_LOCAL P").back().sql.contains("PRODUTO=103"));
    EXPECT_EQ(f.cxGrid2TableView1->rowCount(), 1);
    EXPECT_EQ(f.LabelEstoque->text(), "Estoque");

    // The timer for 103 with the related products refused: that panel empty and marked, the stock still read.
    db.on("PRODUTO_RELACIONADOS").error("Timeout expired").once();
    db.clearCalls();
    operador.clear();
    ui::Protegido([&] { f.Timer1Timer(); });
    EXPECT_TRUE(operador.last().contains("Timeout expired")) << operador.last().toStdString();
    EXPECT_EQ(f.cxGrid7TableView1->rowCount(), 0);
    EXPECT_EQ(f.LabelRelacionados->text(), QString::fromUtf8("Relacionamento do produto - não foi possível ler do servidor"));
    // The product label still moves to 103 even though its related list failed.
    EXPECT_EQ(f.LabelProduto->text(), "7893 - TINTA AZUL 900ML");

    // The history of 101, then 103's refused: nothing of 101 stays; shown again, 103's is read.
    f.cxGrid1->linhaDefinir(0);
    auto* h = f.findChild<PesqProdHistorico*>("PesqProdHistorico");
    f.cxPageControl1->setCurrentWidget(f.cxTabSheet3);
    ASSERT_EQ(h->cxGrid3DBTableView1->rowCount(), 1);
    f.cxPageControl1->setCurrentWidget(f.cxTabSheet1);
    // 103 is focused, and its history read fails once.
    f.cxGrid1->linhaDefinir(2);
    db.on("ORDER BY Data desc").error("Timeout expired").once();
    f.cxPageControl1->setCurrentWidget(f.cxTabSheet3);
    // The failed read leaves none of 101's rows.
    EXPECT_EQ(h->cxGrid3DBTableView1->rowCount(), 0);
    f.cxPageControl1->setCurrentWidget(f.cxTabSheet1);
    db.clearCalls();
    // Shown again for the same product, the history is read again because the last read failed.
    f.cxPageControl1->setCurrentWidget(f.cxTabSheet3);
    ASSERT_EQ(db.callsWith("ORDER BY Data desc").size(), 1u);
    EXPECT_TRUE(db.callsWith("ORDER BY Data desc")[0].sql.contains("SET @PRO=103"));
    EXPECT_EQ(h->cxGrid3DBTableView1->rowCount(), 1);
}

// The user's saved layout could not be read: the search closes, and its close
// writes nothing, so the designed layout it showed never replaces the
// user's; the next opening reads it and its close saves.
TEST_F(PesqProdTela, AnUnreadLayoutClosesTheSearchAndItsCloseWritesNoLayout)
{
    // Each kind of failed read, armed on the layout query.
    for (const LeituraFalha& falha : LeituraFalhas) {
        SCOPED_TRACE(falha.nome);
        db.clearCalls();
        operador.clear();
        falha.armar(db, "FROM PARAMETRO_GRIDS", {"COLUMA", "POSICAO", "TAMANHO", "TITULO", "VISIVEL"});
        QVariantList valores;
        for (const QString& c : kChaves) valores << chaves.at(c);
        // The switch row is needed because show is called here without abrir().
        db.on("from PARAM_SISTEM where EMP=@EMP").row(kChaves, valores);
        TFPesqProd f;
        f.show();
        // The close happens after show, once pending events run.
        QCoreApplication::processEvents();
        EXPECT_FALSE(f.isVisible());
        // One message naming the failure, and no layout write.
        ASSERT_EQ(operador.messages().size(), 1u);
        EXPECT_TRUE(operador.last().contains(falha.texto())) << operador.last().toStdString();
        EXPECT_TRUE(db.callsWith("INTO PARAMETRO_GRIDS").empty());

        // Reopened with the layout now readable, so its F11 close writes once.
        abrir(f);
        ASSERT_TRUE(f.isVisible());
        QTest::keyClick(f.EditQ, Qt::Key_F11);
        EXPECT_FALSE(f.isVisible());
        EXPECT_EQ(db.callsWith("INSERT INTO PARAMETRO_GRIDS").size(), 1u);
    }
}

// Moving on the information page to a product whose read was refused: none
// of the last product's status, description, barcode and price stays under
// the new row, and the page says why it is empty; the next product is read.
TEST_F(PesqProdTela, TheInformationPageShowsOnlyTheProductItRead)
{
    // Each answer is built from the bound product: 101 gives "TINTA 101", "789101" and 11.5, and
    // 103 gives 13.5.
    db.on("SELECT P.PRODATIV,P.FORALINHA").reply([](const FakeCall& c) {
        FakeAnswer a;
        a.columns = QStringList{"PRODATIV", "PRODNOME", "PRODCODBARRA", "PRODPRECVEND"};
        const qint64 p = c.binds.value(0).toLongLong();
        a.rows.push_back({"A", "TINTA " + QString::number(p), "789" + QString::number(p), QString::number(p - 90) + ".5"});
        return a;
    });
    TFPesqProd f;
    abrir(f);
    pesquisar(f, "tinta");
    f.cxGrid1->linhaDefinir(0);
    // Opening the information tab reads row 0.
    f.cxPageControl1->setCurrentWidget(f.cxTabSheet2);
    GradeVertical* g = f.cxDBVerticalGrid1;
    ASSERT_EQ(g->valor("Descricao").toString(), "TINTA 101");
    EXPECT_EQ(g->valor("Status").toString(), "Ativo");
    EXPECT_EQ(g->valor("CodBarra").toString(), "789101");
    // 11.5 is displayed with a comma, as "11,50".
    EXPECT_EQ(g->valor("VlrVenda").toString(), "11,50");
    auto* aviso = f.findChild<QLabel*>("LabelInformacao");
    ASSERT_NE(aviso, nullptr);
    EXPECT_TRUE(aviso->isHidden());

    // Only the next information read fails.
    db.on("SELECT P.PRODATIV,P.FORALINHA").error("Timeout expired").once();
    operador.clear();
    f.SBProximo->trigger();
    EXPECT_TRUE(operador.last().contains("Timeout expired")) << operador.last().toStdString();
    // The cursor still moves to row 1, but the fields are emptied and the notice is shown.
    EXPECT_EQ(f.linhaAtual(), 1);
    for (const char* n : {"Status", "Descricao", "CodBarra", "VlrVenda"}) EXPECT_TRUE(g->valor(n).toString().isEmpty()) << n;
    EXPECT_FALSE(aviso->isHidden());

    // Row 2's read works: 103's values appear and the notice is hidden again.
    f.SBProximo->trigger();
    EXPECT_EQ(g->valor("Descricao").toString(), "TINTA 103");
    EXPECT_EQ(g->valor("VlrVenda").toString(), "13,50");
    EXPECT_TRUE(aviso->isHidden());
}
