// The read-only sale viewer on the real form against the fake database.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "history/UVisulVenda.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

// The thirteen size columns, shared by the size-name reply and both quantity rows, so the value in
// GRADEn is expected on LBTamanhon and LBQuantidaden.
const QStringList kGrades{"GRADE1", "GRADE2", "GRADE3", "GRADE4", "GRADE5", "GRADE6", "GRADE7",
                          "GRADE8", "GRADE9", "GRADE10", "GRADE11", "GRADE12", "GRADE13"};

TEST(VisulVendaCabecalho, TheIndicatorIsACustomerOrAnExternalSalespersonBySwitch217)
{
    // The third argument picks the indicator's join: true reads it from CLIENTE through VENDEXTR,
    // false from VENDEDOR_EXTERNO.
    const QString cliente = VisulVendaCabecalhoSql(3, 1501, true);
    const QString externo = VisulVendaCabecalhoSql(3, 1501, false);
    // DESCCLIE is used when it is not empty; an empty DESCCLIE falls back to the customer's own
    // name, C.CLIENOME.
    EXPECT_TRUE(cliente.startsWith("Select PEDIDO,SAIDATA,VENDENOME,TIPSAIDNOME,SAIDOBS,DESCSER,CASE DESCCLIE WHEN '' THEN C.CLIENOME "
                                   "ELSE DESCCLIE END CLIENTE,I.CLIENOME INDICADOR,SAIDVALPROD,"));
    EXPECT_TRUE(cliente.contains("\nleft join CLIENTE I on I.CLIECODIGO=VENDEXTR\n"));
    EXPECT_TRUE(externo.contains("CLIENTE,VENDNOME as INDICADOR,SAIDVALPROD"));
    EXPECT_TRUE(externo.contains("\nleft join VENDEDOR_EXTERNO ON SAIDA.VENDEXTR=VENDEDOR_EXTERNO.VENDEXTR \n"));
    for (const QString& s : {cliente, externo}) {
        // Both variants compute the net total in SQL. With the fixture's row, (1234.50 + 15.00 +
        // 100.00 + 5.00) − (20.00 + 10.00) = 1324.50, which is the VLRTOTAL it returns.
        EXPECT_TRUE(s.contains("((SAIDVALPROD+VALFRETCOB+TOTSERV+VALJURO)-(VALDESCADI+VALHAVER)) VLRTOTAL,RETIRADPOR\nFrom SAIDA\n"));
        // Company and order are written into the SQL text as literals, so tests can match them as
        // part of the text.
        EXPECT_TRUE(s.endsWith("Where\nSAIDA.EMPCODIGO=3 and SAIDA.PEDIDO=1501"));
    }
}

// Runs the real form against FakeDatabase. A test may replace replies after SetUp, because the
// form only exists once abrir is called.
class VisulVendaTela : public ::testing::Test {
protected:
    FakeDatabase db;
    // Collects whatever the form shows the operator; the test for a sale that does not exist
    // expects it to stay empty.
    ScriptedResponder operador;
    TDM1 dm;
    std::unique_ptr<TFVisulVenda> f;

    void SetUp() override
    {
        // DM1 is global. It points at this fixture's dm here and is cleared in TearDown.
        DM1 = &dm;
        SessaoReiniciar();
        VisulVendaReiniciar();
        // The session company 2 differs from the sale's company 3, so each query shows which one
        // it received: the switch query carries EMP=2, and the sale queries carry 3.
        Sessao.EmpresaCodigo = 2;
        VisulVenda.VisulVendaEmpresa = 3;
        VisulVenda.VisulVendaPedido = 1501;
        // db.on matches by a piece of the SQL text. ABILIT "S" turns switch 217 on, so the header
        // query joins the customer as indicator.
        db.on("CODIGO=217)").row({"ABILIT", "VALOR"}, {"S", ""});
        // The header row. Numbers arrive as text and are shown in Brazilian format, so 1234.50
        // becomes "1.234,50".
        db.on("From SAIDA\n")
            .row({"PEDIDO", "SAIDATA", "VENDENOME", "TIPSAIDNOME", "SAIDOBS", "DESCSER", "CLIENTE", "INDICADOR", "SAIDVALPROD", "TOTSERV",
                  "VALFRETCOB", "VALJURO", "VALDESCADI", "VALHAVER", "VLRTOTAL", "RETIRADPOR"},
                 {1501, "2024-05-10", "JOANA", "VENDA", "Entregar à tarde", "Cliente reclamou", "D'ÁVILA", "MARIA", "1234.50", "100.00",
                  "15.00", "5.00", "20.00", "10.00", "1324.50", "PEDRO"});
        // Two items: a V sale of product 77, and a D row for product 78 that the grid marks with
        // the tooltip "Devolução".
        db.proc("VENDA_PRODUTO_LISTAGEM")
            .rows({"TIP", "ITEM", "PRO", "QUANT", "UNID", "VALUNI", "CODBARR", "NOME", "VALTOT", "DESJUR", "MARGEM", "COR", "MARCA"},
                  {{"V", 1, 77, "3", "UN", "50.00", "789", "CAMISA", "150.00", "0", "30", "AZUL", "X"},
                   {"D", 2, 78, "1", "UN", "20.00", "790", "MEIA", "-20.00", "0", "10", "", ""}});
        // Two instalments of 662.25, which together make the 1324.50 net total.
        db.on("From PARCELSAIDA,FORMA_PAGTO")
            .rows({"PARCEL", "PARCVAL", "PARCVENC", "FORMPAGTIPO"}, {{1, "662.25", "2024-06-10", "BOLETO"}, {2, "662.25", "2024-07-10", "BOLETO"}});
        // Product 77's size names: slot 1 is "P", slot 2 is two blanks and slot 13 is "G13". The
        // blank-named slot shows no quantity, although the sold row has 1 there.
        tamanhos(77, {"P", "  ", "", "", "", "", "", "", "", "", "", "", "G13"});
        // Sold quantities per slot for the current item; slot 3 holds a null QVariant.
        db.on("From SAIDA_PROD_GRAD Where").row(kGrades, {"2", "1", QVariant(), "", "", "", "", "", "", "", "", "", "5"});
        // Returned quantities, which are shown only after BBDevolvidos is clicked.
        db.on("From SAIDA_PROD_GRAD_ENT Where").row(kGrades, {"1", "", "", "", "", "", "", "", "", "", "", "", "0"});
    }
    void TearDown() override
    {
        // The form is destroyed while DM1 still points at dm. DM1 is then left null, so no later
        // test reaches this fixture's object.
        f.reset();
        DM1 = nullptr;
    }
    void tamanhos(int produto, QVariantList nomes)
    {
        // One reply serves every PRODUTO_GRADE query. The columns always come back, but the row
        // comes back only when the bound values include produto, so product 78 gets an empty
        // result.
        db.on(QRegularExpression(QStringLiteral("From PRODUTO_GRADE"))).reply([=](const FakeCall& c) {
            FakeAnswer a;
            a.columns = kGrades;
            if (c.binds.contains(produto)) a.rows = {nomes};
            return a;
        });
    }
    void abrir()
    {
        // The form runs its opening queries here, so any reply a test replaces must be in place
        // before this call.
        f = std::make_unique<TFVisulVenda>();
        f->show();
    }
    template <class T>
    T* w(const char* nome)
    {
        return f->findChild<T*>(QLatin1String(nome));
    }
    QString texto(const char* nome) { return w<QLabel>(nome)->text(); }
};

TEST_F(VisulVendaTela, ShowsTheSalesHeaderItemsSizesAndInstalments)
{
    abrir();
    // The order number gets a thousands dot, and the ISO date becomes dd/MM/yyyy.
    EXPECT_EQ(texto("LBTitulo"), QString::fromUtf8("Nº 1.501  VENDA  10/05/2024"));
    EXPECT_EQ(texto("LBCliente"), QString::fromUtf8("D'ÁVILA"));
    EXPECT_EQ(texto("LBIndicador"), "MARIA");
    EXPECT_EQ(texto("LBRetirado"), "PEDRO");
    EXPECT_EQ(w<QTextEdit>("MemoObservacao")->toPlainText(), QString::fromUtf8("Entregar à tarde"));
    EXPECT_EQ(w<QPlainTextEdit>("MemoOcorrencia")->toPlainText(), "Cliente reclamou");
    EXPECT_EQ(texto("LBProdutos"), "1.234,50");
    EXPECT_EQ(texto("LBDescontos"), "20,00");
    EXPECT_EQ(texto("LBTotalLiquido"), "1.324,50");
    EXPECT_EQ(texto("LBCodigo"), QString::fromUtf8("Código : 1501"));
    EXPECT_EQ(texto("LBData"), "Data : 10/05/2024");
    // The header query is the customer-indicator variant and ends with the sale's company 3, not
    // the session's 2.
    EXPECT_TRUE(db.callsWith("From SAIDA\n").at(0).sql.contains("I.CLIENOME INDICADOR"));
    EXPECT_TRUE(db.callsWith("From SAIDA\n").at(0).sql.endsWith("SAIDA.EMPCODIGO=3 and SAIDA.PEDIDO=1501"));
    EXPECT_TRUE(db.callsWith("CODIGO=217)").at(0).sql.contains("EMP=2"));

    const FakeCall itens = db.callsTo("VENDA_PRODUTO_LISTAGEM").at(0);
    // The item procedure receives the order and the sale's company as named inputs.
    EXPECT_EQ(itens.input("PED").toInt(), 1501);
    EXPECT_EQ(itens.input("EMP").toInt(), 3);
    TabelaModelo* m = w<Grade>("GradeItens")->modelo();
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->valor(0, 3), "CAMISA");
    // Row 1 has TIP "D", so its first column carries a tooltip naming it a return.
    EXPECT_EQ(m->data(m->index(1, 0), Qt::ToolTipRole).toString(), QString::fromUtf8("Devolução"));
    EXPECT_EQ(w<Grade>("GradeParcelas")->modelo()->rowCount(), 2);
    EXPECT_TRUE(db.callsWith("From PARCELSAIDA").at(0).binds.contains(3));

    // The first item's sizes: a size named with two blanks shows nothing; size 13 its own quantity.
    EXPECT_TRUE(w<QWidget>("FaixaTamanhos")->isVisible());
    EXPECT_EQ(texto("LBTamanho1"), "P");
    EXPECT_EQ(texto("LBQuantidade1"), "2");
    // Slot 2's name is two blanks, so its sold quantity of 1 is not shown.
    EXPECT_EQ(texto("LBQuantidade2"), "");
    EXPECT_EQ(texto("LBQuantidade13"), "5");
    EXPECT_TRUE(db.callsWith("From SAIDA_PROD_GRAD Where").at(0).binds.contains(77));

    // The returned quantities, from the button.
    w<QPushButton>("BBDevolvidos")->click();
    // After the button, the legend changes and the labels take the returned row's values.
    EXPECT_EQ(texto("LBTamanhoLegenda"), "Devolvido:");
    EXPECT_EQ(texto("LBQuantidade1"), "1");
    EXPECT_EQ(texto("LBQuantidade13"), "0");

    // A product without sizes folds the strip away.
    w<Grade>("GradeItens")->linhaDefinir(1);
    // Row 1 is product 78, for which the reply gives no size names, so the strip is hidden.
    EXPECT_FALSE(w<QWidget>("FaixaTamanhos")->isVisible());
}

TEST_F(VisulVendaTela, ServicesAndCheckListLoadWhenTheirTabsAreShown)
{
    db.on("From SAIDA_SERV,SERVICO")
        .row({"SERVDESC", "DATINI", "DATFIM", "DATVENC", "QUANT", "VALUNI", "COLUMN1", "IMPL1", "TIPO", "TERCEIRO"},
             {"INSTALACAO", "2024-05-10", "2024-05-11", "2024-06-10", "2", "50.00", "100.00", "S", "N", "S"});
    db.on("From SAIDA_VISTORIA")
        .rows({"CHEC", "CONFSN", "DESVIS", "DESSERV", "DATAGE", "STAVDE"},
              {{"S", "N", "PNEUS", "", "2024-05-12", "OK"}, {"N", "S", "FREIOS", "Pastilha gasta", "2024-05-13", "REVER"}});
    abrir();
    // Services are not read when the form opens, only when their tab is shown.
    EXPECT_TRUE(db.callsWith("From SAIDA_SERV").empty());
    auto* paginas = w<QTabWidget>("Paginas");
    paginas->setCurrentIndex(2);
    paginas->setCurrentIndex(3);
    paginas->setCurrentIndex(2);
    // Tab 2 was shown twice, so services were read twice: each showing reads again instead of
    // keeping the first result.
    EXPECT_EQ(db.callsWith("From SAIDA_SERV").size(), 2u);
    TabelaModelo* s = w<Grade>("GradeServicos")->modelo();
    ASSERT_EQ(s->rowCount(), 1);
    // IMPL1 "S" and TIPO "N" land in columns 7 and 8 as check states.
    EXPECT_EQ(s->data(s->index(0, 7), Qt::CheckStateRole), Qt::Checked);
    EXPECT_EQ(s->data(s->index(0, 8), Qt::CheckStateRole), Qt::Unchecked);
    // COLUMN1, the line total of 2 × 50.00, reads back as money.
    EXPECT_EQ(Money::fromVariant(s->valor(0, 6)), Money(100));
    TabelaModelo* v = w<Grade>("GradeVistoria")->modelo();
    ASSERT_EQ(v->rowCount(), 2);
    EXPECT_EQ(v->valor(1, 3), "Pastilha gasta");
    for (const char* q : {"From SAIDA_SERV", "From SAIDA_VISTORIA"}) {
        EXPECT_TRUE(db.callsWith(q).at(0).binds.contains(3)) << q;
        EXPECT_TRUE(db.callsWith(q).at(0).binds.contains(1501)) << q;
    }
}

TEST_F(VisulVendaTela, ASaleThatDoesNotExistShowsEmptyAndSwitch217OffNamesTheSalesperson)
{
    // An empty switch reply counts as off, and the header then names the salesperson.
    db.on("CODIGO=217)").rows({"ABILIT", "VALOR"});
    db.on("From SAIDA\n").rows({"PEDIDO"});
    db.proc("VENDA_PRODUTO_LISTAGEM").rows({"TIP", "ITEM", "PRO"});
    db.on("From PARCELSAIDA,FORMA_PAGTO").rows({"PARCEL"});
    abrir();
    EXPECT_TRUE(db.callsWith("From SAIDA\n").at(0).sql.contains("VENDNOME as INDICADOR"));
    // With no header row, each label is left with only its fixed text.
    EXPECT_EQ(texto("LBCodigo"), QString::fromUtf8("Código : "));
    EXPECT_EQ(texto("LBTitulo"), "");
    EXPECT_EQ(w<Grade>("GradeItens")->modelo()->rowCount(), 0);
    EXPECT_TRUE(db.callsWith("From PRODUTO_GRADE").empty());
    EXPECT_TRUE(operador.messages().empty());
}

} // namespace

TEST_F(VisulVendaTela, TypingInTheItemListFindsTheItemAndShowsItsSizes)
{
    abrir();
    Grade* g = w<Grade>("GradeItens");
    QTableView* t = g->tabela();
    // Clicking inside column 3, the name, makes it the column that the typed search looks in.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(g->modelo()->index(0, 3)).center());
    ASSERT_EQ(g->linhaAtual(), 0);
    ASSERT_EQ(t->currentIndex().column(), 3);
    // Typing "mei" searches that column and moves to MEIA, row 1, which has no sizes.
    QTest::keyClicks(t, "mei");
    EXPECT_EQ(g->linhaAtual(), 1);
    EXPECT_FALSE(w<QWidget>("FaixaTamanhos")->isVisible());
    // The picture column by what each picture stands for.
    QTest::keyClick(t, Qt::Key_Home);
    // Home returns to the first column and clears the typed text. There the search matches what
    // each row's picture stands for, so "ven" selects the V item in row 0 and its size strip comes
    // back.
    EXPECT_EQ(g->pesquisaTexto(), "");
    QTest::keyClicks(t, "ven");
    EXPECT_EQ(g->linhaAtual(), 0);
    EXPECT_TRUE(w<QWidget>("FaixaTamanhos")->isVisible());
}
