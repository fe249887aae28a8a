// The price panel and the payment terms: the arithmetic as a table of cases,
// then the real form: fields left with the keyboard, the currency and the
// assembly table looked up, the terms written with their NULLs.
#include "CadProdTela.h"
#include "core/UFunctionsPreco.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "platform/widgets/ValorEdit.h"
#include "platform/db/Pendencia.h"
#include "products/UCadProdPrecos.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ServidorModelo.h"

#include <QApplication>
#include <QPushButton>
#include <QSpinBox>

namespace {

// Parses a decimal literal written with a dot, such as "14.2857", so the expected values in the
// tables below stay readable and exact.
Money M(const char* s) { return *Money::parse(QString::fromLatin1(s)); }

}  // namespace

// Each case fills a panel, leaves one field through its exit routine, and compares the returned
// step and all four derived values. For example, margin 30 on average cost 10 gives price
// 10/(1-0.30)=14.2857, markup (14.2857-10)/10=42.857% and profit 4.2857.
TEST(CadProdPrecos, LeavingEachFieldKeepsThePanelConsistent)
{
    enum class Campo { Margem, Markup, Preco, Lucro, CustoMedio, UltimaCompra };
    // One exit from one field. margemNaVenda picks how a margin of 100 is handled, and passo is
    // the step the routine must report.
    struct Caso {
        const char* nome;
        PrecoPainel p;
        Campo campo;
        bool margemNaVenda;
        // The cost fields report only Feito or Nada, because CustoSair returns a bool that the
        // switch below maps to these two.
        PrecoPasso passo;    // for the cost fields: Feito when the price moved
        Money preco, margem, markup, lucro;
    };
    // Builds a panel from text literals. base "C" makes the average cost the basis and "U" makes
    // the last purchase the basis, as the cases show.
    auto painel = [](const char* base, const char* medio, const char* ultima, const char* margem, const char* markup,
                     const char* preco, const char* lucro) {
        PrecoPainel p;
        p.base = QString::fromLatin1(base);
        p.custoMedio = M(medio);
        p.ultimaCompra = M(ultima);
        p.margem = M(margem);
        p.markup = M(markup);
        p.preco = M(preco);
        p.lucro = M(lucro);
        return p;
    };
    // Worked rows. With basis U on last purchase 8 and margin 20, the price is 8/0.8=10, the
    // markup 25 and the profit 2. Markup 50 on 10 gives 15, whose margin is 5/15=33.3333. Profit 5
    // gives 15 the same way. A basis of 0 leaves every field as typed and reports Nada.
    const std::vector<Caso> casos = {
        {"margin 30 on average cost 10", painel("C", "10", "8", "30", "0", "0", "0"), Campo::Margem, true, PrecoPasso::Feito,
         M("14.2857"), M("30"), M("42.857"), M("4.2857")},
        {"margin on the last purchase", painel("U", "10", "8", "20", "0", "0", "0"), Campo::Margem, true, PrecoPasso::Feito, M("10"),
         M("20"), M("25"), M("2")},
        {"margin 100 refused by MARGVEND P", painel("C", "10", "8", "100", "5", "7", "1"), Campo::Margem, true, PrecoPasso::Recusado,
         M("7"), M("100"), M("5"), M("1")},
        {"margin 100 passed on otherwise: price = cost", painel("C", "10", "8", "100", "5", "7", "1"), Campo::Margem, false,
         PrecoPasso::Feito, M("10"), M("100"), M("0"), M("0")},
        {"empty basis cost changes nothing", painel("C", "0", "8", "30", "5", "7", "1"), Campo::Margem, true, PrecoPasso::Nada, M("7"),
         M("30"), M("5"), M("1")},
        {"markup 50", painel("C", "10", "8", "0", "50", "0", "0"), Campo::Markup, true, PrecoPasso::Feito, M("15"), M("33.3333"),
         M("50"), M("5")},
        {"price 20", painel("C", "10", "8", "0", "0", "20", "0"), Campo::Preco, true, PrecoPasso::Feito, M("20"), M("50"), M("100"),
         M("10")},
        {"profit 5", painel("C", "10", "8", "0", "0", "0", "5"), Campo::Lucro, true, PrecoPasso::Feito, M("15"), M("33.3333"), M("50"),
         M("5")},
        {"basis cost moves the price at the same margin", painel("C", "20", "8", "30", "42.857", "14.2857", "4.2857"),
         Campo::CustoMedio, true, PrecoPasso::Feito, M("28.5714"), M("30"), M("42.857"), M("8.5714")},
        {"no profit yet: a typed cost keeps the price", painel("C", "20", "8", "30", "0", "14", "0"), Campo::CustoMedio, true,
         PrecoPasso::Nada, M("14"), M("30"), M("0"), M("0")},
        {"a cost that is not the basis keeps the price", painel("U", "20", "8", "30", "42.857", "14.2857", "4.2857"),
         Campo::CustoMedio, true, PrecoPasso::Nada, M("14.2857"), M("30"), M("42.857"), M("4.2857")},
        {"the last purchase as basis", painel("U", "20", "7", "30", "0", "14", "4"), Campo::UltimaCompra, true, PrecoPasso::Feito,
         M("10"), M("30"), M("42.8571"), M("3")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case starts from PrecoReiniciar, so nothing one case set carries into the next.
        PrecoReiniciar();
        PrecoPainel p = c.p;
        PrecoPasso passo = PrecoPasso::Nada;
        switch (c.campo) {
        // Only the margin exit takes the flag. With it true, margin 100 is refused and the panel
        // keeps 7/5/1. With it false, the price becomes the cost, 10, and markup and profit become
        // 0.
        case Campo::Margem: passo = MargemSair(p, c.margemNaVenda); break;
        case Campo::Markup: passo = MarkupSair(p); break;
        case Campo::Preco: passo = PrecoSair(p); break;
        case Campo::Lucro: passo = LucroSair(p); break;
        // A changed cost moves the price only when that cost is the basis and a profit already
        // exists. For example, cost 20 at margin 30 gives 20/0.7=28.5714 and profit 8.5714. With
        // profit 0 the typed price 14 stays.
        case Campo::CustoMedio: passo = CustoSair(p, PrecoCusto::Medio) ? PrecoPasso::Feito : PrecoPasso::Nada; break;
        case Campo::UltimaCompra: passo = CustoSair(p, PrecoCusto::Ultima) ? PrecoPasso::Feito : PrecoPasso::Nada; break;
        }
        EXPECT_EQ(passo, c.passo);
        // The values are compared through toSql, so the test checks the exact text sent to the
        // server and not only equal amounts.
        EXPECT_EQ(p.preco.toSql(), c.preco.toSql());
        EXPECT_EQ(p.margem.toSql(), c.margem.toSql());
        EXPECT_EQ(p.markup.toSql(), c.markup.toSql());
        EXPECT_EQ(p.lucro.toSql(), c.lucro.toSql());
    }
}

// Variable cost is tax percent plus commission percent of the price, plus the assembly value. Here
// 10% and 5% of 100 plus 2 gives 17. It is then added to each cost: 40+17=57 and 35.5+17=52.5.
TEST(CadProdPrecos, VariableCostAndTheCurrencyRates)
{
    PrecoPainel p;
    p.preco = M("100");
    p.pimpost = M("10");
    p.percom = M("5");
    p.valtab = M("2");
    p.custoMedio = M("40");
    p.ultimaCompra = M("35.5");
    CustoVariavelCalcular(p);
    EXPECT_EQ(p.custoVariavel, M("17"));
    EXPECT_EQ(p.custoMedioTotal, M("57"));
    EXPECT_EQ(p.ultimaCompraTotal, M("52.5"));

    // Another currency converts at its rates; a recomputation puts both back to 1.
    p.moedaCodigo = "2";
    // The sale rate converts the price and the cash price, and the purchase rate converts the
    // costs. So 100*5.1234=512.34, 95*5.1234=486.723, 40*4.9=196 and 35.5*4.9=173.95.
    p.cambioVenda = M("5.1234");
    p.cambioCompra = M("4.9");
    p.avista = M("95");
    PrecosMoedaCalcular(p);
    EXPECT_EQ(p.convPreco, M("512.34"));
    EXPECT_EQ(p.convAvista, M("486.723"));
    EXPECT_EQ(p.convMedio, M("196"));
    EXPECT_EQ(p.convUltima, M("173.95"));
    // The basis cost stays the unconverted average 40, not 196, and after the conversion both
    // rates read 1 again.
    EXPECT_EQ(CustoBaseObter(p), M("40"));
    EXPECT_EQ(p.cambioVenda, Money(1));
    EXPECT_EQ(p.cambioCompra, Money(1));
}

// Each case passes the five typed values through CondPagtoMontar and renders each result as "NULL"
// or as its bound text, in the column order given by esperado.
TEST(CadProdPrecos, PaymentTermNulls)
{
    struct Caso {
        const char* nome;
        int jurapa;
        std::optional<Money> taxa, entrada;
        int jurap2;
        std::optional<Money> taxaEntrada;
        QStringList esperado;   // JURAPA, TAXJUR, PERENT, JURAP2, TAXESP; "NULL" for none
    };
    // A zero installment count becomes NULL and an empty rate becomes 0. Without a down payment,
    // PERENT, JURAP2 and TAXESP are all NULL even when typed. A down payment of 0 keeps PERENT and
    // TAXESP as 0, and its zero count still becomes NULL.
    const std::vector<Caso> casos = {
        {"nothing typed", 0, {}, {}, 0, {}, {"NULL", "0", "NULL", "NULL", "NULL"}},
        {"no down payment drops its terms", 3, M("2.5"), {}, 4, M("1.5"), {"3", "2.5", "NULL", "NULL", "NULL"}},
        {"down payment with its terms", 3, M("2.5"), M("20"), 4, M("1.5"), {"3", "2.5", "20", "4", "1.5"}},
        {"down payment, its rate empty", 0, {}, M("0"), 0, {}, {"NULL", "0", "0", "NULL", "0"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const CondPagtoValores v = CondPagtoMontar(c.jurapa, c.taxa, c.entrada, c.jurap2, c.taxaEntrada);
        QStringList obtido;
        for (const QVariant& x : {v.jurapa, v.taxjur, v.perent, v.jurap2, v.taxesp})
            obtido << (x.isNull() ? QString("NULL") : ValorVincular(x).toString());
        EXPECT_EQ(obtido, c.esperado);
    }
}

// Each name is embedded with its single quotes doubled, so D'Ávila becomes 'D''Ávila' and a
// quote-led text stays inside one literal.
TEST(CadProdPrecos, LookupNamesAreQuoted)
{
    EXPECT_EQ(MoedaConsultaSql("D'Ávila"),
              QString::fromUtf8("Select CODIGO,ISNULL(CAMBIO,1) CAMBIOV,ISNULL(CAMBCOMP,1) CAMBIOC from MOEDA Where MOEDA='D''Ávila'"));
    EXPECT_EQ(TabelaMontagemConsultaSql("'; drop table X --"),
              "Select CODTAB,VALTAB from TABELA_MONTAGEM Where DESTAB='''; drop table X --'");
}

// --- The real form ---------------------------------------------------------------------

namespace {

// The payment-term columns in the order the insert binds them and the grid query returns them.
// condicoesModelar maps the binds by this position.
const QStringList kCondicaoColunas = {"PROCOD", "FORPAG", "JURAPA", "TAXJUR", "JURAP2", "TAXESP", "PERENT"};

class CadProdPrecosTela : public CadProdTela {
public:
    // Focus, select-all and then moving focus away make the typed text replace the old value and
    // fire the field's exit handler, which is what recomputes the panel.
    void digitar(ValorEdit* e, const QString& texto, QWidget* depois)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, texto);
        depois->setFocus();
    }
    // The product's payment terms on the server model: the batch changes the
    // row of its key or inserts it; the tab's list is read from the rows.
    void condicoesModelar(ServidorModelo& modelo)
    {
        // The model's table, the insert's bind order and the grid reply all use these same
        // columns, so a reorder here changes all three together.
        const QStringList colunas = kCondicaoColunas;
        modelo.tabela("PRODUTO_COND_PAG", colunas);
        // The batch's binds become a row keyed by PROCOD and FORPAG. When alterar changes no row
        // with that key, the row is inserted, so a repeat Confirmar updates in place and never
        // duplicates.
        modelo.escrita("INSERT INTO PRODUTO_COND_PAG(", [colunas](ServidorModelo::Tabelas& t, const FakeCall& c) {
            QVariantMap l;
            for (int i = 0; i < colunas.size(); ++i) l[colunas[i]] = c.binds.value(i);
            auto chave = [&l](const QVariantMap& x) { return x["PROCOD"].toLongLong() == l["PROCOD"].toLongLong() && x["FORPAG"].toInt() == l["FORPAG"].toInt(); };
            if (t["PRODUTO_COND_PAG"].alterar(chave, l) == 0) t["PRODUTO_COND_PAG"].inserir(l);
        });
        db.on("FROM FORMA_PAGTO Order by FORMPAGTIPO").rows({"FORMPAG", "FORMPAGTIPO"}, {{1, "A VISTA"}, {5, "CARTAO"}});
        // The grid query is answered from the model's current rows, so the tab rereads what the
        // model holds. FORMPAGTIPO is derived from FORPAG, with 5 giving CARTAO and anything else
        // giving A VISTA. The lambda holds modelo by reference, so modelo must outlive every call
        // that reaches this rule.
        db.on("FROM PRODUTO_COND_PAG INNER JOIN FORMA_PAGTO").reply([&modelo, colunas](const FakeCall&) {
            FakeAnswer a;
            a.columns = colunas + QStringList{"FORMPAGTIPO"};
            const ServidorModelo::Tabelas t = modelo.estado();
            for (const QVariantMap& l : t.at("PRODUTO_COND_PAG").linhas) {
                QVariantList r;
                for (const QString& k : colunas) r << l.value(k);
                a.rows.push_back(r << (l["FORPAG"].toInt() == 5 ? "CARTAO" : "A VISTA"));
            }
            return a;
        });
    }
};

}  // namespace

TEST_F(CadProdPrecosTela, MarginOnTheAverageCostThenAChangedCostKeepsTheMargin)
{
    // A placeholder with average cost 10 and last purchase 9 lets the margin and cost exits be
    // checked on the real widgets.
    placeholder({{"PRODCODBARRA", "7890"}, {"PRODNOME", "TINTA"}, {"PRODUNDVEND", "UN"}, {"UNIVEN", "UN"}, {"GRUPO", 4},
                 {"GRUPNOME", "TINTAS"}, {"SUBGRUPO", 2}, {"SUBGNOME", "LATEX"}, {"FABRICANTE", 9}, {"FABRNOME", "SUVINIL"},
                 {"PRODCUSTMEDIO", "10"}, {"PRODULTPCCOMP", "9"}});
    CadProd.CadProdProduto = 900;
    TFCadProd f;
    abrir(f);
    auto* base = f.findChild<QComboBox*>("cxImageComboBox1");
    ASSERT_TRUE(base);
    EXPECT_EQ(base->currentText(), QString::fromUtf8("Custo Médio"));   // FVVMEDCUT 'M'
    auto* margem = f.findChild<ValorEdit*>("cxCurrencyEdit30");
    auto* preco = f.findChild<ValorEdit*>("cxCurrencyEdit32");
    auto* markup = f.findChild<ValorEdit*>("cxCurrencyEdit31");
    auto* lucro = f.findChild<ValorEdit*>("cxCurrencyEdit35");
    auto* medio = f.findChild<ValorEdit*>("cxCurrencyEdit27");
    digitar(margem, "30", f.cxTextEdit5);
    // The field shows two decimals with a comma, but it keeps the full 14.2857 that the save
    // sends.
    EXPECT_EQ(preco->text(), "14,29");
    EXPECT_EQ(preco->valor(), M("14.2857"));
    EXPECT_EQ(markup->valor(), M("42.857"));
    EXPECT_EQ(lucro->valor(), M("4.2857"));
    // The average cost is the basis here, so 20 at margin 30 moves the price to 28.5714 and the
    // profit to 8.5714, while the margin stays 30.
    digitar(medio, "20", f.cxTextEdit5);
    EXPECT_EQ(preco->valor(), M("28.5714"));
    EXPECT_EQ(margem->valor(), M("30"));
    EXPECT_EQ(lucro->valor(), M("8.5714"));
    // The last purchase is not the basis: nothing moves.
    digitar(f.findChild<ValorEdit*>("cxCurrencyEdit28"), "50", f.cxTextEdit5);
    EXPECT_EQ(preco->valor(), M("28.5714"));
    // F10 sends one JSON document. Each value line in it ends with ",\r", which the contains
    // checks rely on.
    QTest::keyClick(f.cxTextEdit5, Qt::Key_F10);
    const auto c = db.callsWith("exec sp_produto_json");
    ASSERT_EQ(c.size(), 1u) << operador.texts().join(" / ").toStdString();
    EXPECT_TRUE(c[0].sql.contains("\"prodprecvend\": 28.5714,\r")) << c[0].sql.toStdString();
    EXPECT_TRUE(c[0].sql.contains("\"prodmarg\": 30,\r"));
    EXPECT_TRUE(c[0].sql.contains("\"prodvalvend2\": 8.5714,\r"));
    // The whole flow must run without any message to the operator.
    EXPECT_TRUE(operador.messages().empty()) << operador.last().toStdString();
}

// With MARGVEND P, margin 100 is refused at the field's exit, as in the table case above.
TEST_F(CadProdPrecosTela, MarginOf100RefusedWithMargvendP)
{
    placeholder({{"PRODCUSTMEDIO", "10"}});
    CadProd.CadProdProduto = 900;
    TFCadProd f;
    abrir(f);
    auto* margem = f.findChild<ValorEdit*>("cxCurrencyEdit30");
    digitar(margem, "100", f.cxTextEdit5);
    // Exactly one informational message is shown, and focus returns to the margin so the operator
    // corrects it there.
    ASSERT_EQ(operador.texts(), QStringList{"A margem deve ser menor que 100%!"});
    EXPECT_EQ(operador.messages().back().icone, ui::Icone::Informacao);
    EXPECT_EQ(QApplication::focusWidget(), margem);
    EXPECT_TRUE(f.findChild<ValorEdit*>("cxCurrencyEdit32")->text().isEmpty() ||
                f.findChild<ValorEdit*>("cxCurrencyEdit32")->valor().isZero());
}

TEST_F(CadProdPrecosTela, CurrencyAndAssemblyTableAreLookedUpAndSaved)
{
    // FATORC and TABMONTSN turn on the currency and assembly-table lookups, and PIMPOST 10 is the
    // tax percent used by the variable cost.
    parametros["FATORC"] = "S";
    parametros["TABMONTSN"] = "S";
    parametros["PIMPOST"] = 10;
    placeholder({{"PRODCODBARRA", "7890"}, {"PRODNOME", "TINTA"}, {"PRODUNDVEND", "UN"}, {"UNIVEN", "UN"}, {"GRUPO", 4},
                 {"GRUPNOME", "TINTAS"}, {"SUBGRUPO", 2}, {"SUBGNOME", "LATEX"}, {"FABRICANTE", 9}, {"FABRNOME", "SUVINIL"},
                 {"PRODPRECVEND", "100"}, {"CODMONTAG", 3}, {"DESTAB", "SIMPLES"}, {"VALTAB", "2"}});
    db.on("Select MOEDA from MOEDA").rows({"MOEDA"}, {{"DOLAR"}, {"Reais"}});
    db.on("Select DESTAB from TABELA_MONTAGEM").rows({"DESTAB"}, {{"COMPLETA"}, {"SIMPLES"}});
    // This generic rule answers any currency other than DOLAR with no row, and that gives code 0.
    db.on("from MOEDA Where MOEDA=").rows({"CODIGO", "CAMBIOV", "CAMBIOC"});
    db.on("from MOEDA Where MOEDA='DOLAR'").row({"CODIGO", "CAMBIOV", "CAMBIOC"}, {2, "5.5", "5.25"});
    db.on("from TABELA_MONTAGEM Where DESTAB='COMPLETA'").row({"CODTAB", "VALTAB"}, {7, "12.5"});
    CadProd.CadProdProduto = 900;
    TFCadProd f;
    abrir(f);
    // The currency combo lists both names from the MOEDA query. It opens on "Reais", and the
    // assembly combo opens on the product's SIMPLES.
    EXPECT_EQ(f.cxComboBox13->count(), 2);
    EXPECT_EQ(f.cxComboBox13->currentText(), "Reais");
    EXPECT_EQ(f.cxComboBox10->currentText(), "SIMPLES");
    // Tax 10% of 100 plus the assembly value.
    auto* variavel = f.findChild<ValorEdit*>("cxCurrencyEdit4");
    // 10% of price 100 plus assembly value 2 gives 12.
    EXPECT_EQ(variavel->valor(), M("12"));
    escolher(f.cxComboBox10, "COMPLETA");
    f.cxTextEdit5->setFocus();
    // Choosing COMPLETA looks up code 7 and value 12.5 when focus leaves, so the variable cost
    // becomes 10+12.5=22.5.
    EXPECT_EQ(f.MontagemCodigo, "7");
    EXPECT_EQ(variavel->valor(), M("22.5"));
    // A currency that does not exist gives code 0, which the save sends.
    escolher(f.cxComboBox13, "EURO");
    f.cxTextEdit5->setFocus();
    // The unknown EURO still counts as a lookup, so together with DOLAR there are two.
    EXPECT_EQ(f.MoedaCodigo, "0");
    escolher(f.cxComboBox13, "DOLAR");
    f.cxTextEdit5->setFocus();
    EXPECT_EQ(f.MoedaCodigo, "2");
    // DOLAR's sale rate 5.5 converts price 100 to 550.
    EXPECT_EQ(f.findChild<ValorEdit*>("cxCurrencyEdit5")->valor(), M("550"));
    EXPECT_EQ(db.callsWith("from MOEDA Where MOEDA=").size(), 2u);
    // Leaving it unchanged asks nothing again.
    f.cxComboBox13->setFocus();
    f.cxTextEdit5->setFocus();
    EXPECT_EQ(db.callsWith("from MOEDA Where MOEDA=").size(), 2u);
    QTest::keyClick(f.cxTextEdit5, Qt::Key_F10);
    const auto c = db.callsWith("exec sp_produto_json");
    ASSERT_EQ(c.size(), 1u) << operador.texts().join(" / ").toStdString();
    // The save sends the looked-up codes, not the names shown in the combos.
    EXPECT_TRUE(c[0].sql.contains("\"prodmoeda\": 2,\r"));
    EXPECT_TRUE(c[0].sql.contains("\"codmontag\": 7,\r"));
}

TEST_F(CadProdPrecosTela, PaymentTermsTabWritesOneRowWithItsNulls)
{
    CadProd.CadProdProduto = 900;
    db.on("FROM FORMA_PAGTO Order by FORMPAGTIPO").rows({"FORMPAG", "FORMPAGTIPO"}, {{1, "A VISTA"}, {5, "CARTAO"}});
    // One stored term for product 900 on CARTAO, with its down-payment columns NULL, fills the
    // grid when the tab opens.
    db.on("FROM PRODUTO_COND_PAG").rows({"PROCOD", "FORPAG", "JURAPA", "TAXJUR", "JURAP2", "TAXESP", "PERENT", "FORMPAGTIPO"},
                                       {{900, 5, 3, "2.5", QVariant(), QVariant(), QVariant(), "CARTAO"}});
    TFCadProd f;
    abrir(f);
    f.cxPageControl1->setCurrentWidget(f.cxTabSheet17);
    auto* forma = f.findChild<QComboBox*>("cxLookupComboBox1");
    auto* grade = f.findChild<Grade*>("cxGrid3");
    ASSERT_TRUE(forma && grade);
    EXPECT_EQ(forma->count(), 2);
    ASSERT_EQ(grade->modelo()->rowCount(), 1);
    EXPECT_EQ(grade->modelo()->valor(0, 0).toString(), "CARTAO");
    // The grid query binds the product number instead of embedding it in the SQL.
    EXPECT_EQ(db.callsWith("INNER JOIN FORMA_PAGTO").back().binds, QVariantList{900});

    auto* confirmar = f.findChild<QPushButton*>("BBConfirmar");
    // With no payment form chosen, Confirmar is refused with a message and writes nothing.
    QTest::mouseClick(confirmar, Qt::LeftButton);
    EXPECT_EQ(operador.last(), "A forma de pagto deve ser informada!");
    EXPECT_TRUE(db.callsWith("PRODUTO_COND_PAG SET").empty());

    // Index 1 is CARTAO, code 5, since the forms come ordered by FORMPAGTIPO.
    forma->setCurrentIndex(1);
    f.findChild<QSpinBox*>("cxSpinEdit1")->setValue(3);
    auto* taxa = f.findChild<ValorEdit*>("cxCurrencyEdit1");
    taxa->setFocus();
    QTest::keyClicks(taxa, "2,5");
    // A count for the down payment with no down payment typed is dropped, as in the
    // PaymentTermNulls case, so JURAP2 binds NULL.
    f.findChild<QSpinBox*>("cxSpinEdit2")->setValue(4);   // no down payment: not kept
    const size_t lidas = db.callsWith("INNER JOIN FORMA_PAGTO").size();
    QTest::mouseClick(confirmar, Qt::LeftButton);
    const auto g = db.callsWith("PRODUTO_COND_PAG SET");
    ASSERT_EQ(g.size(), 1u);
    const QVariantList b = g[0].binds;
    // The seven binds follow kCondicaoColunas: PROCOD, FORPAG, JURAPA, TAXJUR, JURAP2, TAXESP,
    // PERENT.
    ASSERT_EQ(b.size(), 7);
    EXPECT_EQ(b[0].toInt(), 900);
    EXPECT_EQ(b[1].toInt(), 5);
    EXPECT_EQ(b[2].toInt(), 3);
    EXPECT_EQ(b[3].toString(), "2.5");
    EXPECT_TRUE(b[4].isNull());   // JURAP2
    EXPECT_TRUE(b[5].isNull());   // TAXESP
    EXPECT_TRUE(b[6].isNull());   // PERENT
    // A successful batch rereads the grid exactly once.
    EXPECT_EQ(db.callsWith("INNER JOIN FORMA_PAGTO").size(), lidas + 1);   // the grid read again

    // A server error is shown and nothing else changes.
    db.on("PRODUTO_COND_PAG SET").error("Deadlock");
    // A failing batch shows the server's text, does not reread the grid and leaves the form open.
    QTest::mouseClick(confirmar, Qt::LeftButton);
    EXPECT_TRUE(operador.last().contains("Deadlock"));
    EXPECT_EQ(db.callsWith("INNER JOIN FORMA_PAGTO").size(), lidas + 1);
    EXPECT_TRUE(f.isVisible());
}

// A payment form the list did not show goes in only where it is still absent:
// another workstation's row of it, saved after the list was read or between a
// dropped write and Confirmar again, refuses the batch whole; the operator is
// told, the list shows the server's row, and the next Confirmar goes over it
// as now listed.
TEST_F(CadProdPrecosTela, APaymentTermSavedElsewhereSinceTheListWasReadIsNeverWrittenOver)
{
    // Each case either lets the batch in or shows the guard refusing it whole.
    struct Caso {
        const char* nome;
        bool outra;           // another workstation saves CARTAO before this Confirmar lands
        bool primeiraCaiu;    // this Confirmar's first batch dropped before its commit, its answer lost
    };
    const Caso casos[] = {
        {"nobody else: the row is inserted", false, false},
        {"saved elsewhere between the list's read and Confirmar", true, false},
        {"saved elsewhere between a dropped write and Confirmar again", true, true},
    };
    // The other workstation's row for the same key, with values that differ from this tab's 3 and
    // 2.5 so that which row won is visible.
    const QVariantMap daOutra{{"PROCOD", 900}, {"FORPAG", 5}, {"JURAPA", 6}, {"TAXJUR", "1.5"}};
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // recomecar gives each case fresh fake server state, before a new model is laid over it.
        recomecar();
        ServidorModelo modelo(db);
        condicoesModelar(modelo);
        const auto linha = [&modelo] {
            const auto l = modelo.estado().at("PRODUTO_COND_PAG").linhas;
            return l.empty() ? QVariantMap() : l.front();
        };
        CadProd.CadProdProduto = 900;
        TFCadProd f;
        abrir(f);
        f.cxPageControl1->setCurrentWidget(f.cxTabSheet17);
        auto* forma = f.findChild<QComboBox*>("cxLookupComboBox1");
        auto* grade = f.findChild<Grade*>("cxGrid3");
        auto* confirmar = f.findChild<QPushButton*>("BBConfirmar");
        ASSERT_TRUE(forma && grade && confirmar);
        ASSERT_EQ(grade->modelo()->rowCount(), 0);
        forma->setCurrentIndex(1);
        f.findChild<QSpinBox*>("cxSpinEdit1")->setValue(3);
        auto* taxa = f.findChild<ValorEdit*>("cxCurrencyEdit1");
        taxa->setFocus();
        QTest::keyClicks(taxa, "2,5");
        // The number tells the model at which write the other workstation's insert lands. Case two
        // uses 0, with no earlier write. Case three uses 1, after the dropped batch.
        const auto outraGrava = [&](int antesDaEscrita) {
            modelo.outraEstacao(antesDaEscrita, [daOutra](ServidorModelo::Tabelas& t, const FakeCall&) { t["PRODUTO_COND_PAG"].inserir(daOutra); });
        };
        // The first batch is dropped before its commit. The operator is told it was not written,
        // the outcome check runs, and the table is still empty.
        if (caso.primeiraCaiu) {
            db.on("INSERT INTO PRODUTO_COND_PAG(").dropped(QStringLiteral("HYT00")).once();
            QTest::mouseClick(confirmar, Qt::LeftButton);
            EXPECT_TRUE(operador.texts().join('\n').contains(QString::fromUtf8("não foi gravad"))) << operador.texts().join('\n').toStdString();
            EXPECT_FALSE(db.callsWith(kChecagemToken).empty());
            EXPECT_TRUE(linha().isEmpty());
            outraGrava(1);
        } else if (caso.outra) {
            outraGrava(0);
        }
        operador.clear();
        QTest::mouseClick(confirmar, Qt::LeftButton);
        const FakeCall lote = db.callsWith("INSERT INTO PRODUTO_COND_PAG(").back();
        // The batch inserts only where no row for FORPAG 5 and PROCOD 900 exists. It locks that
        // key while checking and throws otherwise, so the other row is never overwritten.
        EXPECT_TRUE(lote.contains("IF EXISTS(SELECT 1 FROM PRODUTO_COND_PAG WITH (UPDLOCK, HOLDLOCK) WHERE FORPAG=5 AND PROCOD=900) THROW"))
            << lote.sql.toStdString();
        const QString dito = operador.texts().join('\n');
        if (!caso.outra) {
            EXPECT_EQ(linha()["JURAPA"].toInt(), 3);
            EXPECT_EQ(Money::fromVariant(linha()["TAXJUR"]), M("2.5"));
            EXPECT_TRUE(dito.isEmpty()) << dito.toStdString();
            continue;
        }
        // Nothing of this Confirmar landed; the operator is told and sees the server's row.
        EXPECT_EQ(modelo.estado().at("PRODUTO_COND_PAG").linhas.size(), 1u);
        EXPECT_EQ(linha()["JURAPA"].toInt(), 6);
        EXPECT_EQ(Money::fromVariant(linha()["TAXJUR"]), M("1.5"));
        EXPECT_EQ(operador.last(), QString::fromUtf8("A condição de pagamento CARTAO foi gravada em outra estação enquanto esta tela "
                                                     "estava aberta: nada foi gravado aqui. Os dados do servidor foram carregados; "
                                                     "confira e grave de novo."));
        // The grid now shows the server's row, with its count 6 in column 1.
        ASSERT_EQ(grade->modelo()->rowCount(), 1);
        EXPECT_EQ(grade->modelo()->valor(0, 1).toInt(), 6);

        // The operator decides: Confirmar again goes over the row as now listed.
        operador.clear();
        // Now that the row is listed, Confirmar updates it in place. The values become 3 and 2.5,
        // there is still one row, and no message is shown.
        QTest::mouseClick(confirmar, Qt::LeftButton);
        EXPECT_TRUE(operador.texts().isEmpty()) << operador.texts().join('\n').toStdString();
        EXPECT_EQ(linha()["JURAPA"].toInt(), 3);
        EXPECT_EQ(Money::fromVariant(linha()["TAXJUR"]), M("2.5"));
        EXPECT_EQ(modelo.estado().at("PRODUTO_COND_PAG").linhas.size(), 1u);
        EXPECT_EQ(grade->modelo()->valor(0, 1).toInt(), 3);
    }
}

// This tab's own Confirmar whose answer was lost and whose outcome check
// failed is settled at the next one: committed, the row it inserted is what
// the tab read, so Confirmar with another rate changes it (never "gravada em
// outra estação"); dropped, it goes in where the row is still absent.
TEST_F(CadProdPrecosTela, ItsOwnPaymentTermOfUnknownOutcomeIsNeverAnotherWorkstations)
{
    // The batch's answer is lost after commit or dropped before it, and then the outcome check
    // fails as well.
    for (const bool commitou : {true, false}) {
        SCOPED_TRACE(commitou ? "committed, answer lost" : "dropped before its commit");
        recomecar();
        ServidorModelo modelo(db);
        condicoesModelar(modelo);
        CadProd.CadProdProduto = 900;
        TFCadProd f;
        abrir(f);
        f.cxPageControl1->setCurrentWidget(f.cxTabSheet17);
        auto* forma = f.findChild<QComboBox*>("cxLookupComboBox1");
        auto* confirmar = f.findChild<QPushButton*>("BBConfirmar");
        auto* taxa = f.findChild<ValorEdit*>("cxCurrencyEdit1");
        forma->setCurrentIndex(1);
        f.findChild<QSpinBox*>("cxSpinEdit1")->setValue(3);
        digitar(taxa, "2,5", confirmar);
        FakeRule& lote = db.on("INSERT INTO PRODUTO_COND_PAG(");
        (commitou ? lote.lost() : lote.dropped(QStringLiteral("HYT00"))).once();
        db.on(kChecagemToken).dropped().once();
        QTest::mouseClick(confirmar, Qt::LeftButton);
        // Only a committed batch leaves a row, so both later paths start from a known table.
        EXPECT_EQ(modelo.estado().at("PRODUTO_COND_PAG").linhas.size(), commitou ? 1u : 0u);

        operador.clear();
        forma->setCurrentIndex(1);
        // The second Confirmar uses another rate, 3,5, so the test can see it land either as an
        // update of the committed row or as the first insert.
        digitar(taxa, "3,5", confirmar);
        QTest::mouseClick(confirmar, Qt::LeftButton);
        const QString dito = operador.texts().join('\n');
        // This tab's own earlier batch must never be reported as another workstation's save.
        EXPECT_FALSE(dito.contains(QString::fromUtf8("outra estação"))) << dito.toStdString();
        const auto linhas = modelo.estado().at("PRODUTO_COND_PAG").linhas;
        // Either way, exactly one row ends up holding the new rate 3.5.
        ASSERT_EQ(linhas.size(), 1u) << dito.toStdString();
        EXPECT_EQ(Money::fromVariant(linhas.front()["TAXJUR"]), M("3.5"));
        // F11 closes the form before the next case starts.
        QTest::keyClick(f.cxTextEdit2, Qt::Key_F11);
    }
}
