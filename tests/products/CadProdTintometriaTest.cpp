// The product form's tab "Tintometria" on the real form: the cascade of
// capacity, base and formula product from the formula tables, the values
// remembered apart from what the pickers show, and the document the save sends.
#include "CadProdTela.h"
#include "products/UCadProdTintometria.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

// Each list query puts its values inside single quotes with every embedded quote doubled, so any
// text stays one SQL literal.
TEST(CadProdTintometria, ListTextsAreQuoted)
{
    EXPECT_EQ(TintaSwBasesSql("18"), "SELECT distinct BASE FROM FormulaSW where CAPACIDADE='18'");
    EXPECT_EQ(TintaSwProdutosSql("18", "D'ÁGUA"), "SELECT distinct PRODUTO FROM FormulaSW where CAPACIDADE='18' and BASE='D''ÁGUA' Order by PRODUTO");
    // The packaging value begins with a quote, so it comes out as three quotes: the opening one
    // plus the doubled one, and the rest stays inside the literal.
    EXPECT_EQ(TintaEucProdutosSql("'; drop table X --", "B"),
              "select distinct cod_produto from Formula_eucatex where embalagem='''; drop table X --' and base='B' Order by cod_produto");
}

namespace {

// The fixture gives product 900 and canned answers for the SW formula lists. Capacity 18 has bases
// B1 and B2, and only 18/B1 has products. Capacity 36 offers only B3.
class CadProdTintometriaTela : public CadProdTela {
public:
    void SetUp() override
    {
        CadProdTela::SetUp();
        CadProd.CadProdProduto = 900;
        // The test below expects the Tintometria tab to be visible when the parameter query for
        // code 244 is answered with ABILIT "S".
        db.on("CODIGO=244)").row({"ABILIT", "VALOR"}, {"S", ""});
        db.on("SELECT distinct convert(int,CAPACIDADE) CAPACIDADE FROM FormulaSW").rows({"CAPACIDADE"}, {{3}, {18}, {36}});
        db.on("SELECT distinct BASE FROM FormulaSW where CAPACIDADE='18'").rows({"BASE"}, {{"B1"}, {"B2"}});
        db.on("SELECT distinct BASE FROM FormulaSW where CAPACIDADE='36'").rows({"BASE"}, {{"B3"}});
        db.on("SELECT distinct PRODUTO FROM FormulaSW where CAPACIDADE='18' and BASE='B1'").rows({"PRODUTO"}, {{"SUPER"}, {"METALATEX"}});
        db.on("SELECT distinct CORANTE FROM FormulaSW").rows({"CORANTE"}, {{"AXX"}, {"KX"}});
    }
    // Gives one entry per picker of a system: its text if the picker is visible, "-" if hidden. An
    // empty visible picker ("") is therefore told apart from a hidden one.
    QStringList visiveis(const CadProdTintometria::Sistema& s) const
    {
        QStringList v;
        for (QComboBox* c : s.combos) v << (c->isVisible() ? c->currentText() : QStringLiteral("-"));
        return v;
    }
    static void escolherTexto(QComboBox* c, const QString& texto)
    {
        // The picker gets focus before its index changes so the change counts as the user's pick.
        // The steps then move focus elsewhere to leave the picker.
        c->setFocus();
        c->setCurrentIndex(c->findText(texto));
    }
};

}  // namespace

TEST_F(CadProdTintometriaTela, CascadeStatesAndWhatTheSaveKeeps)
{
    // The stored record has no tinting ("N") but keeps capacity 18, base B1, product SUPER,
    // Eucatex type C and colourant 7.
    placeholder({{"PRODCODBARRA", "7900"}, {"PRODNOME", "TINTA"}, {"TINTOMETRIA", "N"}, {"MEDIDA", "18"}, {"BASE", "B1"},
                 {"PRODTNOME", "SUPER"}, {"EUC_TIP", "C"}, {"EUC_CORANT", "7"}});
    TFCadProd f;
    abrir(f);
    CadProdTintometria* t = f.Tintometria;
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(f.cxPageControl1->isTabVisible(f.cxPageControl1->indexOf(f.cxTabSheet20)));
    // The log is cleared after opening, so the checks below count only the reads the tab itself
    // makes.
    db.clearCalls();
    f.cxPageControl1->setCurrentWidget(f.cxTabSheet20);

    // Stored without tinting: every picker hidden and nothing read.
    EXPECT_TRUE(t->cxRadioGroup3->button('N')->isChecked());
    EXPECT_EQ(visiveis(t->SW), (QStringList{"-", "-", "-", "-"}));
    EXPECT_TRUE(db.callsWith("FormulaSW").empty());
    // Eucatex colourant: its eleven numbers, the stored one shown.
    t->cxPageControl5->setCurrentWidget(t->cxTabSheet6);
    EXPECT_EQ(visiveis(t->Eucatex), (QStringList{"-", "-", "-", "7"}));
    // The colourant list holds the numbers 1 to 11, so item 10 reads "11".
    EXPECT_EQ(t->cxComboBox22->count(), 11);
    EXPECT_EQ(t->cxComboBox22->itemText(10), "11");
    t->cxPageControl5->setCurrentWidget(t->cxTabSheet24);

    // Each step runs an action and then expects the four SW picker texts.
    struct Passo {
        const char* acao;
        std::function<void()> fazer;
        QStringList esperado;   // capacity, base, product, colourant ("-" hidden)
    };
    const std::vector<Passo> passos = {
        {"Base brings the stored capacity, base and product back", [&] { t->cxRadioGroup3->button('B')->click(); },
         {"18", "B1", "SUPER", "-"}},
        {"Corante shows only the colourant, nothing remembered", [&] { t->cxRadioGroup3->button('C')->click(); }, {"-", "-", "-", ""}},
        {"Base again reads nothing new", [&] { t->cxRadioGroup3->button('B')->click(); }, {"18", "B1", "SUPER", "-"}},
        {"a capacity without the remembered base leaves base and product empty",
         [&] {
             // Capacity 36 offers only B3, so the remembered B1 cannot be shown and the base is
             // left empty. With no base there is no product list to show.
             escolherTexto(t->cxComboBox15, "36");
             // Moving focus to the radio button leaves the capacity picker, which commits the new
             // capacity.
             t->cxRadioGroup3->button('B')->setFocus();
         },
         {"36", "", "", "-"}},
        {"Sem Tintometria hides them all", [&] { t->cxRadioGroup3->button('N')->click(); }, {"-", "-", "-", "-"}},
    };
    for (const Passo& p : passos) {
        p.fazer();
        EXPECT_EQ(visiveis(t->SW), p.esperado) << p.acao;
    }
    // The capacity list is read once, even though Base is chosen twice.
    EXPECT_EQ(db.callsWith("SELECT distinct convert(int,CAPACIDADE)").size(), 1u);
    EXPECT_EQ(db.callsWith("where CAPACIDADE='18' and BASE='B1'").size(), 1u);
    // This text also matches any product query for capacity 36. A count of 1 shows that only the
    // base list was read, and no products were read while the base was empty.
    EXPECT_EQ(db.callsWith("where CAPACIDADE='36'").size(), 1u);

    // A typed Eucatex colourant, still focused at the save, is kept as typed.
    t->cxPageControl5->setCurrentWidget(t->cxTabSheet6);
    // "12" replaces the whole text and is not among the eleven listed numbers.
    t->cxComboBox22->setFocus();
    t->cxComboBox22->lineEdit()->selectAll();
    QTest::keyClicks(t->cxComboBox22->lineEdit(), "12");
    f.cxTextEdit5->setText("TINTA");
    preencher(f);
    t->cxPageControl5->setCurrentWidget(t->cxTabSheet6);
    f.cxPageControl1->setCurrentWidget(f.cxTabSheet20);
    t->cxComboBox22->setFocus();
    // F10 is pressed while the typed colourant still has focus.
    QTest::keyClick(t->cxComboBox22, Qt::Key_F10);
    const QString doc = documento();
    // If no document was sent, the operator's messages tell why.
    ASSERT_FALSE(doc.isEmpty()) << operador.texts().join(" / ").toStdString();
    // Tinting "N" comes from the last step and capacity 36 from the pick. Base B1 and product
    // SUPER are the remembered values, not the empty pickers. Colourant 12 is what was typed.
    for (const char* par : {"\"tintometria\": \"N\"", "\"medida\": \"36\"", "\"base\": \"B1\"", "\"prodtnome\": \"SUPER\"",
                            "\"euc_tip\": \"C\"", "\"euc_corant\": \"12\""})
        EXPECT_TRUE(doc.contains(QString::fromLatin1(par))) << par << "\n" << doc.toStdString();
}

TEST_F(CadProdTintometriaTela, EucatexBaseCascadeFollowsTheBaseLeft)
{
    db.on("select distinct embalagem from Formula_eucatex").rows({"embalagem"}, {{"3,6"}, {"18"}});
    db.on("where embalagem='3,6' Order by base").rows({"base"}, {{"P"}, {"T"}});
    db.on("where embalagem='3,6' and base='P'").rows({"cod_produto"}, {{"123"}, {"124"}});
    db.on("where embalagem='3,6' and base='T'").rows({"cod_produto"}, {{"200"}});
    // The stored record uses Eucatex type B with packaging 3,6, base P and product 123.
    placeholder({{"PRODCODBARRA", "7900"}, {"PRODNOME", "TINTA"}, {"EUC_TIP", "B"}, {"EUC_EMBA", "3,6"}, {"EUC_BASE", "P"}, {"EUC_PROD", "123"}});
    TFCadProd f;
    abrir(f);
    CadProdTintometria* t = f.Tintometria;
    f.cxPageControl1->setCurrentWidget(f.cxTabSheet20);
    t->cxPageControl5->setCurrentWidget(t->cxTabSheet6);
    EXPECT_EQ(visiveis(t->Eucatex), (QStringList{"3,6", "P", "123", "-"}));
    // Another base: its products are read and the remembered product is not among them.
    escolherTexto(t->cxComboBox20, "T");
    t->cxRadioGroup4->button('B')->setFocus();
    // Base T lists only 200, so the remembered 123 is not shown.
    EXPECT_EQ(visiveis(t->Eucatex), (QStringList{"3,6", "T", "", "-"}));
    EXPECT_EQ(f.TintaTextos[7], "T");
    // The remembered texts keep product 123 even though the picker shows it empty.
    EXPECT_EQ(f.TintaTextos[8], "123");
    // The product chosen and left is remembered.
    escolherTexto(t->cxComboBox21, "200");
    t->cxRadioGroup4->button('B')->setFocus();
    EXPECT_EQ(f.TintaTextos[8], "200");
    // There are four reads: the packagings, the bases for 3,6, and the products for P and for T.
    // Each list is read only once.
    EXPECT_EQ(db.callsWith("from Formula_eucatex").size(), 4u);
}
