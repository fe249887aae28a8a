// The complements tab: its write shapes fixed by golden files, the copy's
// code read as a number first, then the real form: a first item confirmed in
// a group never confirmed saves the group first and files the item under it;
// the description's type-ahead takes the product picked from its list.
#include "CadProdTela.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "products/UCadProdComplementos.h"
#include "tests/support/ServidorModelo.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QSpinBox>

// Each built statement, with a newline added, must equal its golden file's text exactly.
TEST(CadProdComplementos, WriteShapesAndTheCopysCode)
{
    // All are built for product 900: a new group (code 0) whose name holds an apostrophe, an
    // existing group 2, a new and an existing item 77 of group 2, and a copy whose code " 42 " has
    // spaces around it.
    const std::vector<std::pair<const char*, QString>> formas = {
        {"complemento_grupo_novo.sql", GrupoComplementoGravarSql(900, 0, "LANCHE D'ÁGUA", true, false, 1, 3)},
        {"complemento_grupo.sql", GrupoComplementoGravarSql(900, 2, "BEBIDAS", false, true, 0, 2)},
        {"complemento_item_novo.sql", ComplementoGravarSql(900, 2, 77, true, 1, 5, true)},
        {"complemento_item.sql", ComplementoGravarSql(900, 2, 77, false, 0, 4, false)},
        {"complemento_copiar.sql", *ComplementosCopiarSql(900, " 42 ")},
    };
    // The newline is added because each golden file's text ends with one.
    for (const auto& [arquivo, sql] : formas) EXPECT_EQ((sql + "\n").toStdString(), golden(arquivo).toStdString()) << arquivo;
    // No copy statement for an empty code, letters, a statement tail, a negative number or zero,
    // so only positive numbers get one.
    for (const char* c : {"", "12a", "42; drop table X", "-3", "0"}) EXPECT_FALSE(ComplementosCopiarSql(900, c)) << c;
}

namespace {

class CadProdComplementosTela : public CadProdTela {
public:
    std::unique_ptr<ServidorModelo> modelo;

    void SetUp() override
    {
        CadProdTela::SetUp();
        // Product 900 starts with no groups: the list query returns its columns and no rows.
        db.on("FROM PRODUTO_COMPLEMENTOS_GRUPO where CODPRO=").rows({"CODGRU", "GRUNOM", "OBRIGATORIOSN", "ATIVSN", "MIMITENS", "MAXITENS"});
        CadProd.CadProdProduto = 900;
        // The groups and items as the server holds them: each insert numbers
        // its row after the highest of the product (of the group, an item's),
        // so marks and read-backs are read from these rows.
        modelo = std::make_unique<ServidorModelo>(db);
        // Rows the insert handlers below add to, keyed by the same column names the statements
        // use.
        modelo->tabela("PRODUTO_COMPLEMENTOS_GRUPO", {"CODPRO", "CODGRU", "GRUNOM", "OBRIGATORIOSN", "ATIVSN", "MIMITENS", "MAXITENS"});
        modelo->tabela("PRODUTO_COMPLEMENTOS", {"CODPRO", "GRUCOM", "CODCOM", "ITEM", "QUAGRA", "QUAMAX", "ATIVSN"});
        // Takes the one character a statement assigns with SET, so "SET @OBRI='S'" gives "S"; it
        // is empty when there is no such assignment.
        const auto texto = [](const FakeCall& c, const char* variavel) {
            return QRegularExpression(QString("SET %1='(\\w)'").arg(variavel)).match(c.sql).captured(1);
        };
        // Highest value of the column among the rows that pass the filter, or 0 when none do, so
        // the first number handed out is 1.
        const auto maior = [](const ServidorModelo::Tabela& t, const char* coluna, const std::function<bool(const QVariantMap&)>& de) {
            qint64 m = 0;
            for (const QVariantMap& l : t.linhas)
                if (de(l)) m = std::max(m, l.value(coluna).toLongLong());
            return m;
        };
        // Reads the product, name, minimum and maximum from the VALUES list and numbers the group
        // one past the product's highest, so product 900's first group gets 1.
        modelo->escrita("INSERT INTO PRODUTO_COMPLEMENTOS_GRUPO", [texto, maior](ServidorModelo::Tabelas& t, const FakeCall& c) {
            // The name may hold doubled quotes; the replace below undoes them, so 'LANCHE D''ÁGUA'
            // is stored as LANCHE D'ÁGUA.
            const auto m = QRegularExpression(R"(VALUES\((\d+),@COD,'((?:[^']|'')*)',@OBRI,@ATIVSN,(\d+),(\d+)\))").match(c.sql);
            // On a statement of another shape the ASSERT fails and returns from the handler,
            // leaving the table as it was.
            ASSERT_TRUE(m.hasMatch()) << c.sql.toStdString();
            const qint64 p = m.captured(1).toLongLong();
            auto& g = t["PRODUTO_COMPLEMENTOS_GRUPO"];
            g.inserir({{"CODPRO", p}, {"CODGRU", maior(g, "CODGRU", [p](const QVariantMap& l) { return l["CODPRO"].toLongLong() == p; }) + 1},
                       {"GRUNOM", m.captured(2).replace("''", "'")}, {"OBRIGATORIOSN", texto(c, "@OBRI")}, {"ATIVSN", texto(c, "@ATIVSN")},
                       {"MIMITENS", m.captured(3).toInt()}, {"MAXITENS", m.captured(4).toInt()}});
        });
        // The "(" matters: "INSERT INTO PRODUTO_COMPLEMENTOS" alone would also match the group
        // insert, whose table name begins the same way.
        modelo->escrita("INSERT INTO PRODUTO_COMPLEMENTOS(", [texto, maior](ServidorModelo::Tabelas& t, const FakeCall& c) {
            const auto m = QRegularExpression(R"(VALUES\((\d+),(\d+),(\d+),@ITEM,(\d+),(\d+),@ATIVSN\))").match(c.sql);
            ASSERT_TRUE(m.hasMatch()) << c.sql.toStdString();
            const qint64 p = m.captured(1).toLongLong(), g = m.captured(2).toLongLong();
            auto& i = t["PRODUTO_COMPLEMENTOS"];
            const auto doGrupo = [p, g](const QVariantMap& l) { return l["CODPRO"].toLongLong() == p && l["GRUCOM"].toLongLong() == g; };
            // ITEM counts within one product and group, so the first item of group 1 gets 1
            // whatever other groups hold.
            i.inserir({{"CODPRO", p}, {"GRUCOM", g}, {"CODCOM", m.captured(3).toLongLong()}, {"ITEM", maior(i, "ITEM", doGrupo) + 1},
                       {"QUAGRA", m.captured(4).toInt()}, {"QUAMAX", m.captured(5).toInt()}, {"ATIVSN", texto(c, "@ATIVSN")}});
        });
    }
};

}  // namespace

TEST_F(CadProdComplementosTela, FirstItemSavesItsGroupFirst)
{
    TFCadProd f;
    // Opens the form for product 900, then shows the complements tab.
    abrir(f);
    f.cxPageControl1->setCurrentWidget(f.cxTabSheet14);
    CadProdComplementos* c = f.Complementos;
    // Opening reads the product's group list exactly once.
    EXPECT_EQ(db.callsWith("FROM PRODUTO_COMPLEMENTOS_GRUPO where CODPRO=900").size(), 1u);
    EXPECT_EQ(c->cxGrid4->textoVazio(), "Nenhum grupo de Complemento informado");
    // A new group opens cxTabSheet23 with GrupoAtual "0", meaning the group is not on the server
    // yet.
    QTest::mouseClick(c->dxBarButton6, Qt::LeftButton);
    EXPECT_EQ(c->cxPageControl4->currentWidget(), c->cxTabSheet23);
    EXPECT_EQ(c->GrupoAtual, "0");
    c->cxTextEdit1->setFocus();
    QTest::keyClicks(c->cxTextEdit1, "LANCHES");
    // No product found yet: refused.
    QTest::mouseClick(c->cxButton3, Qt::LeftButton);
    // Confirming with a group name but no product is refused before any insert is sent.
    EXPECT_EQ(operador.last(), "O Complemento deve ser informado!");
    EXPECT_TRUE(db.callsWith("INSERT INTO PRODUTO_COMPLEMENTOS").empty());
    // The barcode 789 lookup finds product 77, BACON, with sale price 5.5 and cash price 5.
    db.on("where PRODCODBARRA='789'").row({"PRODUTO", "PRODNOME", "PRODCODBARRA", "PRODULTPCCOMP", "PRODPRECVEND", "VLRAVISTA"},
                                          {77, "BACON", "789", "2", "5.5", "5"});
    // The group number read back after its insert is 1.
    db.on("SELECT @COD CODIGO").row({"CODIGO"}, {1});
    c->cxButtonEdit2->setFocus();
    QTest::keyClicks(c->cxButtonEdit2, "789");
    // Leaving the barcode field looks it up and fills in the name and the price.
    c->cxSpinEdit5->setFocus();
    EXPECT_EQ(c->cxButtonEdit5->text(), "BACON");
    // The price taken is PRODPRECVEND, 5.5, not VLRAVISTA, 5.
    EXPECT_EQ(c->ComplVenda->valor(), *Money::parse(u"5.5"));
    // This spin sets the item's maximum: the 3 shows up as the fifth value of the item's insert.
    c->cxSpinEdit5->setValue(3);
    QTest::mouseClick(c->cxButton3, Qt::LeftButton);
    const QStringList s = db.statements();
    // The group and item statements are found by their DECLARE heads; indexOf gives -1 when a
    // statement is missing.
    const int grupo = int(s.indexOf(QRegularExpression("^DECLARE @COD INT,@OBRI.*", QRegularExpression::DotMatchesEverythingOption)));
    const int item = int(s.indexOf(QRegularExpression("^DECLARE @ATIVSN char\\(1\\),@ITEM INT.*", QRegularExpression::DotMatchesEverythingOption)));
    ASSERT_GE(grupo, 0) << operador.texts().join(" / ").toStdString();
    // The group's insert must come before its item's.
    ASSERT_GT(item, grupo);
    EXPECT_TRUE(s[grupo].contains("VALUES(900,@COD,'LANCHES',@OBRI,@ATIVSN,0,0)"));
    // The item goes under group 1, the number read back, with minimum 0 and maximum 3.
    EXPECT_TRUE(s[item].contains("VALUES(900,1,77,@ITEM,0,3,@ATIVSN)"));
    // GrupoAtual takes the read-back number, so later items go under the saved group.
    EXPECT_EQ(c->GrupoAtual, "1");
    EXPECT_EQ(c->Grupos->rowCount(), 1);
    EXPECT_EQ(c->Itens->rowCount(), 1);
    EXPECT_EQ(c->cxButtonEdit2->text(), "");   // a new item is prepared
    // Copy: a code that is not a number is refused before any statement.
    QTest::mouseClick(c->cxButton2, Qt::LeftButton);
    // dxBarButton12 shows the edit for the product to copy from.
    QTest::mouseClick(c->dxBarButton12, Qt::LeftButton);
    EXPECT_TRUE(c->cxButtonEdit6->isVisible());
    QTest::keyClicks(c->cxButtonEdit6, "12a");
    // The copy runs from the edit's action named cxButtonEdit6Copiar.
    f.findChild<QAction*>("cxButtonEdit6Copiar")->trigger();
    EXPECT_EQ(operador.last(), QString::fromUtf8("O código do produto para copiar deve ser um número!"));
    EXPECT_TRUE(db.callsWith("DECLARE @COD INT,@COP INT").empty());
    c->cxButtonEdit6->setText("42");
    f.findChild<QAction*>("cxButtonEdit6Copiar")->trigger();
    ASSERT_EQ(db.callsWith("DECLARE @COD INT,@COP INT").size(), 1u);
    // Target 900 and source 42 are written as numbers in the copy batch.
    EXPECT_TRUE(db.callsWith("DECLARE @COD INT,@COP INT")[0].sql.contains("SELECT @COD=900,@COP=42"));
    // The edit is hidden only after the copy has gone through.
    EXPECT_FALSE(c->cxButtonEdit6->isVisible());
}

TEST_F(CadProdComplementosTela, ACopyStoppedByAKeyViolationLeavesTheComplementsAsTheyWere)
{
    TFCadProd f;
    abrir(f);
    f.cxPageControl1->setCurrentWidget(f.cxTabSheet14);
    CadProdComplementos* c = f.Complementos;
    // The copy batch fails the way a duplicate key would.
    db.on("DECLARE @COD INT,@COP INT").error("Violation of PRIMARY KEY constraint 'PK_PRODUTO_COMPLEMENTOS'");
    QTest::mouseClick(c->dxBarButton12, Qt::LeftButton);
    QTest::keyClicks(c->cxButtonEdit6, "42");
    f.findChild<QAction*>("cxButtonEdit6Copiar")->trigger();
    EXPECT_TRUE(operador.last().contains("PRIMARY KEY"));
    const auto copia = db.callsWith("DECLARE @COD INT,@COP INT");
    ASSERT_EQ(copia.size(), 1u);
    // The items go with their groups, and the whole batch is undone.
    EXPECT_TRUE(copia[0].sql.contains("DELETE FROM PRODUTO_COMPLEMENTOS WHERE CODPRO=@COD"));
    // The single failed batch is rolled back as one unit.
    EXPECT_EQ(db.undone().size(), 1u);
    EXPECT_TRUE(c->cxButtonEdit6->isVisible());   // not taken as copied
}

TEST_F(CadProdComplementosTela, DescriptionTypeAheadTakesTheChosenProduct)
{
    TFCadProd f;
    abrir(f);
    f.cxPageControl1->setCurrentWidget(f.cxTabSheet14);
    CadProdComplementos* c = f.Complementos;
    QTest::mouseClick(c->dxBarButton6, Qt::LeftButton);
    // The type-ahead list's three columns; the prices come only from the barcode lookups below.
    const QStringList colunas = {"PRODUTO", "PRODNOME", "PRODCODBARRA"};
    const QStringList precos = {"PRODUTO", "PRODNOME", "PRODCODBARRA", "PRODULTPCCOMP", "PRODPRECVEND", "VLRAVISTA"};
    db.on("where PRODCODBARRA='790'").row(precos, {78, "BACON DUPLO", "790", "3", "8", "7.5"});
    db.on("where PRODCODBARRA='789'").row(precos, {77, "BACON", "789", "2", "5.5", "5"});

    // Nothing found: no result shown; the typed text goes quoted into the search.
    db.proc("SP_PESQUISAS_CADASTROS").rows(colunas, {});
    c->cxButtonEdit5->setFocus();
    QTest::keyClicks(c->cxButtonEdit5, "D'A");
    auto chamadas = db.callsTo("SP_PESQUISAS_CADASTROS");
    // One search per key typed: "D'A" is three characters, so three calls.
    ASSERT_EQ(chamadas.size(), 3u);
    EXPECT_EQ(chamadas.back().connection, "ADOCPesquisas");
    // The apostrophe is doubled inside the like, only active products are searched, and product
    // 900 itself is left out.
    EXPECT_EQ(chamadas.back().input("SQL").toString(),
              "Select PRODUTO,PRODNOME,PRODCODBARRA From PRODUTO Where PRODATIV='A' and PRODNOME like '%D''A%' and PRODUTO <> 900 "
              "Order by PRODNOME");
    // With no rows the list stays hidden.
    EXPECT_FALSE(c->DBGrid1->isVisible());

    // Found: the list drops below the description; Down enters it, Enter takes the row.
    db.proc("SP_PESQUISAS_CADASTROS").rows(colunas, {{77, "BACON", "789"}, {78, "BACON DUPLO", "790"}});
    c->cxButtonEdit5->clear();
    QTest::keyClicks(c->cxButtonEdit5, "BAC");
    EXPECT_TRUE(db.callsTo("SP_PESQUISAS_CADASTROS").back().input("SQL").toString().contains("like '%BAC%'"));
    ASSERT_TRUE(c->DBGrid1->isVisible());
    // The list is placed just below the description: the edit's point (1, 20) mapped onto the tab
    // sheet.
    EXPECT_EQ(c->DBGrid1->geometry().topLeft(), c->cxButtonEdit5->mapTo(c->cxTabSheet23, QPoint(1, 20)));
    // Down moves focus into the list and leaves the typed text as it was.
    QTest::keyClick(c->cxButtonEdit5, Qt::Key_Down);
    ASSERT_EQ(QApplication::focusWidget(), c->DBGrid1->tabela());
    EXPECT_EQ(c->cxButtonEdit5->text(), "BAC");
    // The second Down moves to BACON DUPLO; Return takes it, and the price 8 comes from barcode
    // 790's lookup, since the list carries no prices.
    QTest::keyClick(c->DBGrid1->tabela(), Qt::Key_Down);
    QTest::keyClick(c->DBGrid1->tabela(), Qt::Key_Return);
    EXPECT_FALSE(c->DBGrid1->isVisible());
    EXPECT_EQ(c->cxButtonEdit2->text(), "790");
    EXPECT_EQ(c->cxButtonEdit5->text(), "BACON DUPLO");
    EXPECT_EQ(c->ItemProduto, "78");
    EXPECT_EQ(c->ComplVenda->valor(), *Money::parse(u"8"));
    // After the choice, focus goes back to the barcode field.
    EXPECT_EQ(QApplication::focusWidget(), c->cxButtonEdit2);

    // Typed but not taken: leaving brings back the barcode's own product, and no search runs once the edit is left.
    c->cxButtonEdit2->setText("789");
    c->cxButtonEdit5->setFocus();
    c->cxButtonEdit5->clear();
    // The last search answer still returns two rows, so typing shows the list.
    QTest::keyClicks(c->cxButtonEdit5, "X");
    ASSERT_TRUE(c->DBGrid1->isVisible());
    // Leaving without taking a row hides the list and brings back barcode 789's product, BACON,
    // code 77.
    c->cxSpinEdit5->setFocus();
    EXPECT_FALSE(c->DBGrid1->isVisible());
    EXPECT_EQ(c->cxButtonEdit5->text(), "BACON");
    EXPECT_EQ(c->ItemProduto, "77");
    const size_t antes = db.callsTo("SP_PESQUISAS_CADASTROS").size();
    // The edit has lost focus, so this text-edited signal runs no search.
    c->cxButtonEdit5->setText("Y");
    emit c->cxButtonEdit5->textEdited("Y");
    EXPECT_EQ(db.callsTo("SP_PESQUISAS_CADASTROS").size(), antes);

    // A server error while typing is said and leaves the editors as they were.
    db.proc("SP_PESQUISAS_CADASTROS").error("Timeout expired");
    c->cxButtonEdit5->setFocus();
    // The search error is shown to the operator, and the barcode keeps 789.
    QTest::keyClicks(c->cxButtonEdit5, "Z");
    EXPECT_TRUE(operador.last().contains("Timeout expired")) << operador.last().toStdString();
    EXPECT_EQ(c->cxButtonEdit2->text(), "789");
}

// The first item of a new group whose answers were lost after the server wrote
// them, and whose link dropped before: one group and one item on the server,
// the lists as the server has them, the operator told.
TEST_F(CadProdComplementosTela, AGroupAndAnItemWhoseAnswersWereLostAreWrittenOnce)
{
    enum class Qual { Grupo, Item };
    // Four runs: the group or the item insert fails once, with the write done and its answer lost,
    // or with the link dropped before the write.
    for (const Qual qual : {Qual::Grupo, Qual::Item})
        for (const bool perdida : {true, false}) {
            SCOPED_TRACE(std::string(qual == Qual::Grupo ? "group" : "item") + (perdida ? ", answer lost" : ", link dropped"));
            // Calls and messages are cleared at the start of each run, so the counts below cover
            // that run alone.
            db.clearCalls();
            operador.clear();
            db.on("where PRODCODBARRA='789'").row({"PRODUTO", "PRODNOME", "PRODCODBARRA", "PRODULTPCCOMP", "PRODPRECVEND", "VLRAVISTA"},
                                                  {77, "BACON", "789", "2", "5.5", "5"});
            db.on("SELECT @COD CODIGO").row({"CODIGO"}, {1});
            // The lists as the server holds them.
            db.on("SELECT CODGRU,GRUNOM,OBRIGATORIOSN,ATIVSN,MIMITENS,MAXITENS FROM").reply([this](const FakeCall&) {
                FakeAnswer a;
                a.columns = {"CODGRU", "GRUNOM", "OBRIGATORIOSN", "ATIVSN", "MIMITENS", "MAXITENS"};
                if (db.committed("INSERT INTO PRODUTO_COMPLEMENTOS_GRUPO")) a.rows = {{1, "LANCHES", "S", "S", 0, 0}};
                return a;
            });
            // Same for the item list: one row only once the item insert has been committed.
            db.on("PRODUTO_COMPLEMENTOS \nleft join PRODUTO").reply([this](const FakeCall&) {
                FakeAnswer a;
                a.columns = {"ITEM", "PRODNOME", "PRODCODBARRA", "CODCOM", "PRODULTPCCOMP", "PRODPRECVEND", "VLRAVISTA", "ATIVSN", "QUAMAX", "QUAGRA"};
                if (db.committed("INSERT INTO PRODUTO_COMPLEMENTOS(")) a.rows = {{1, "BACON", "789", 77, "2", "5.5", "5", "S", 0, 0}};
                return a;
            });
            // The failure is put on the insert this run is about; the other insert goes through
            // normally.
            FakeRule& r = db.on(qual == Qual::Grupo ? "INSERT INTO PRODUTO_COMPLEMENTOS_GRUPO" : "INSERT INTO PRODUTO_COMPLEMENTOS(");
            // A group's number as its token keeps it.
            if (qual == Qual::Grupo) r.valor(1);
            (perdida ? r.lost() : r.dropped()).once();
            // A fresh form in each run, opened on the complements tab.
            TFCadProd f;
            abrir(f);
            f.cxPageControl1->setCurrentWidget(f.cxTabSheet14);
            CadProdComplementos* c = f.Complementos;
            QTest::mouseClick(c->dxBarButton6, Qt::LeftButton);
            c->cxTextEdit1->setFocus();
            QTest::keyClicks(c->cxTextEdit1, "LANCHES");
            c->cxButtonEdit2->setFocus();
            QTest::keyClicks(c->cxButtonEdit2, "789");
            c->cxSpinEdit5->setFocus();
            QTest::mouseClick(c->cxButton3, Qt::LeftButton);
            // With a dropped link the operator is told nothing was saved and confirms again; with
            // a lost answer there is no second click, yet each insert is still committed once.
            if (!perdida) {
                EXPECT_TRUE(operador.last().contains(QString::fromUtf8("não foi gravado"))) << operador.last().toStdString();
                QTest::mouseClick(c->cxButton3, Qt::LeftButton);   // tried again
            } else {
                EXPECT_TRUE(operador.texts().join("|").contains("A resposta do servidor se perdeu")) << operador.last().toStdString();
            }
            // Each run must end with one group and one item committed, whichever insert failed.
            EXPECT_EQ(db.committed("INSERT INTO PRODUTO_COMPLEMENTOS_GRUPO"), 1);
            EXPECT_EQ(db.committed("INSERT INTO PRODUTO_COMPLEMENTOS("), 1);
            EXPECT_EQ(c->GrupoAtual, "1");
            EXPECT_EQ(c->Grupos->rowCount(), 1);
            EXPECT_EQ(c->Itens->rowCount(), 1);
            // The group's number is its token's, never a group read above a mark.
            EXPECT_TRUE(db.callsWith("/*marca*/ ISNULL(MAX(CODGRU)").empty());
            // The form is closed before the next run builds its own.
            f.reject();
        }
}
