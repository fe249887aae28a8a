// The complements tab: its write shapes fixed by golden files, the copy's
// code read as a number first, then the real form: a first item confirmed in
// a group never confirmed saves the group first and files the item under it.
#include "CadProdTela.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "products/UCadProdComplementos.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QSpinBox>

TEST(CadProdComplementos, WriteShapesAndTheCopysCode)
{
    const std::vector<std::pair<const char*, QString>> formas = {
        {"complemento_grupo_novo.sql", GrupoComplementoGravarSql(900, 0, "LANCHE D'ÁGUA", true, false, 1, 3)},
        {"complemento_grupo.sql", GrupoComplementoGravarSql(900, 2, "BEBIDAS", false, true, 0, 2)},
        {"complemento_item_novo.sql", ComplementoGravarSql(900, 2, 77, true, 1, 5, true)},
        {"complemento_item.sql", ComplementoGravarSql(900, 2, 77, false, 0, 4, false)},
        {"complemento_copiar.sql", *ComplementosCopiarSql(900, " 42 ")},
    };
    for (const auto& [arquivo, sql] : formas) EXPECT_EQ((sql + "\n").toStdString(), golden(arquivo).toStdString()) << arquivo;
    for (const char* c : {"", "12a", "42; drop table X", "-3", "0"}) EXPECT_FALSE(ComplementosCopiarSql(900, c)) << c;
}

namespace {

class CadProdComplementosTela : public CadProdTela {
public:
    void SetUp() override
    {
        CadProdTela::SetUp();
        db.on("FROM PRODUTO_COMPLEMENTOS_GRUPO where CODPRO=").rows({"CODGRU", "GRUNOM", "OBRIGATORIOSN", "ATIVSN", "MIMITENS", "MAXITENS"});
        CadProd.CadProdProduto = 900;
    }
};

}  // namespace

TEST_F(CadProdComplementosTela, FirstItemSavesItsGroupFirst)
{
    TFCadProd f;
    abrir(f);
    f.cxPageControl1->setCurrentWidget(f.cxTabSheet14);
    CadProdComplementos* c = f.Complementos;
    EXPECT_EQ(db.callsWith("FROM PRODUTO_COMPLEMENTOS_GRUPO where CODPRO=900").size(), 1u);
    EXPECT_EQ(c->cxGrid4->textoVazio(), "Nenhum grupo de Complemento informado");
    QTest::mouseClick(c->dxBarButton6, Qt::LeftButton);
    EXPECT_EQ(c->cxPageControl4->currentWidget(), c->cxTabSheet23);
    EXPECT_EQ(c->GrupoAtual, "0");
    c->cxTextEdit1->setFocus();
    QTest::keyClicks(c->cxTextEdit1, "LANCHES");
    // No product found yet: refused.
    QTest::mouseClick(c->cxButton3, Qt::LeftButton);
    EXPECT_EQ(operador.last(), "O Complemento deve ser informado!");
    EXPECT_TRUE(db.callsWith("INSERT INTO PRODUTO_COMPLEMENTOS").empty());
    db.on("where PRODCODBARRA='789'").row({"PRODUTO", "PRODNOME", "PRODCODBARRA", "PRODULTPCCOMP", "PRODPRECVEND", "VLRAVISTA"},
                                          {77, "BACON", "789", "2", "5.5", "5"});
    db.on("SELECT @COD CODIGO").row({"CODIGO"}, {1});
    c->cxButtonEdit2->setFocus();
    QTest::keyClicks(c->cxButtonEdit2, "789");
    c->cxSpinEdit5->setFocus();
    EXPECT_EQ(c->cxButtonEdit5->text(), "BACON");
    EXPECT_EQ(c->ComplVenda->valor(), *Money::parse(u"5.5"));
    c->cxSpinEdit5->setValue(3);
    QTest::mouseClick(c->cxButton3, Qt::LeftButton);
    const QStringList s = db.statements();
    const int grupo = int(s.indexOf(QRegularExpression("^DECLARE @COD INT,@OBRI.*", QRegularExpression::DotMatchesEverythingOption)));
    const int item = int(s.indexOf(QRegularExpression("^DECLARE @ATIVSN char\\(1\\),@ITEM INT.*", QRegularExpression::DotMatchesEverythingOption)));
    ASSERT_GE(grupo, 0) << operador.texts().join(" / ").toStdString();
    ASSERT_GT(item, grupo);
    EXPECT_TRUE(s[grupo].contains("VALUES(900,@COD,'LANCHES',@OBRI,@ATIVSN,0,0)"));
    EXPECT_TRUE(s[item].contains("VALUES(900,1,77,@ITEM,0,3,@ATIVSN)"));
    EXPECT_EQ(c->GrupoAtual, "1");
    EXPECT_EQ(c->Grupos->rowCount(), 1);
    EXPECT_EQ(c->Itens->rowCount(), 1);
    EXPECT_EQ(c->cxButtonEdit2->text(), "");   // a new item is prepared
    // Copy: a code that is not a number is refused before any statement.
    QTest::mouseClick(c->cxButton2, Qt::LeftButton);
    QTest::mouseClick(c->dxBarButton12, Qt::LeftButton);
    EXPECT_TRUE(c->cxButtonEdit6->isVisible());
    QTest::keyClicks(c->cxButtonEdit6, "12a");
    f.findChild<QAction*>("cxButtonEdit6Copiar")->trigger();
    EXPECT_EQ(operador.last(), QString::fromUtf8("O código do produto para copiar deve ser um número!"));
    EXPECT_TRUE(db.callsWith("DECLARE @COD INT,@COP INT").empty());
    c->cxButtonEdit6->setText("42");
    f.findChild<QAction*>("cxButtonEdit6Copiar")->trigger();
    ASSERT_EQ(db.callsWith("DECLARE @COD INT,@COP INT").size(), 1u);
    EXPECT_TRUE(db.callsWith("DECLARE @COD INT,@COP INT")[0].sql.contains("SELECT @COD=900,@COP=42"));
    EXPECT_FALSE(c->cxButtonEdit6->isVisible());
}
