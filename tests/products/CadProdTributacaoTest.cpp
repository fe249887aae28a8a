// The tax tab: rows made on first touch with their defaults and stored by the
// save, situations that fill and enable fields, the origin, the NCM and CFOP
// fields with their pickers; the pickers as the operator uses them.
#include "CadProdTela.h"
#include "platform/db/Pendencia.h"
#include "tests/support/RespostaPerdida.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "products/UCadProdTributacao.h"
#include "products/UPesqCFOP.h"
#include "products/UPesqNCM.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>

// TributoOrigemItem maps the origin text to a selector index. A single digit from 0 to 7 gives
// that digit as the index. An empty text gives -1, meaning no selection. "8", a letter or two
// digits give no value at all.
TEST(CadProdTributacao, OriginDigitsAndRowStatements)
{
    struct Caso {
        const char* texto;
        std::optional<int> item;
    };
    for (const Caso& c : {Caso{"0", 0}, Caso{"7", 7}, Caso{"", -1}, Caso{"8", std::nullopt}, Caso{"a", std::nullopt},
                          Caso{"10", std::nullopt}})
        EXPECT_EQ(TributoOrigemItem(c.texto), c.item) << c.texto;

    // The first column is the key. The select binds it as :COD, the insert binds each column under
    // its own name, and the update sets every other column and keys on the first. So the update's
    // binds end with CODPRO, as the ICMS test's expected list does with "900".
    TributoLinha l("PRODUTO_PIS", {"CODPRO", "STPIS", "STPISTIPC"});
    EXPECT_EQ(l.selecionarSql(), "Select CODPRO,STPIS,STPISTIPC From PRODUTO_PIS Where CODPRO = :COD");
    EXPECT_EQ(l.inserirSql(), "Insert into PRODUTO_PIS(CODPRO,STPIS,STPISTIPC)Values(:CODPRO,:STPIS,:STPISTIPC)");
    EXPECT_EQ(l.atualizarSql(), "Update PRODUTO_PIS set STPIS=:STPIS,STPISTIPC=:STPISTIPC Where CODPRO=:CODPRO");
}

// Each non-empty filter adds a LIKE with % on both sides, and the two filters are joined by AND.
// With both empty there is no WHERE. A quote is doubled, so the "drop table" text stays inside the
// literal.
TEST(PesqNCM, SearchStatements)
{
    struct Caso {
        const char* codigo;
        const char* descricao;
        const char* sql;
    };
    const Caso casos[] = {
        {"", "", "SELECT NCMCOD,NCMDES,NCMUN FROM NCM ORDER BY NCMCOD"},
        {"3209", "", "SELECT NCMCOD,NCMDES,NCMUN FROM NCM WHERE NCMCOD LIKE '%3209%' ORDER BY NCMCOD"},
        {"", "D'água", "SELECT NCMCOD,NCMDES,NCMUN FROM NCM WHERE NCMDES LIKE '%D''água%' ORDER BY NCMCOD"},
        {"32", "'; drop table NCM --",
         "SELECT NCMCOD,NCMDES,NCMUN FROM NCM WHERE NCMCOD LIKE '%32%' AND NCMDES LIKE '%''; drop table NCM --%' ORDER BY NCMCOD"},
    };
    for (const Caso& c : casos) EXPECT_EQ(PesqNCMSql(QString::fromUtf8(c.codigo), QString::fromUtf8(c.descricao)), QString::fromUtf8(c.sql));
}

// The first text filters DESCRICAO, the second INFORMA and the third CODIGO, in that order. The
// direction comes last: tipo 0 adds ENTSAID = 'E', 1 adds 'S' and 2 adds nothing. Only the first
// argument goes through QString::fromUtf8 here; the others are passed as plain literals.
TEST(PesqCFOP, SearchStatements)
{
    struct Caso {
        const char *natureza, *descricao, *codigo;
        int tipo;
        const char* sql;
    };
    const QString base = "Select CODIGO,DESCRICAO,INFORMA,ENTSAID From COD_FISCAL";
    const Caso casos[] = {
        {"", "", "", 2, " Order by CODIGO"},
        {"", "", "", 1, " Where ENTSAID = 'S' Order by CODIGO"},
        {"VENDA", "", "", 0, " Where DESCRICAO like '%VENDA%' and ENTSAID = 'E' Order by CODIGO"},
        {"D'Ávila", "merc", "51", 2, " Where DESCRICAO like '%D''Ávila%' and INFORMA like '%merc%' and CODIGO like '%51%' Order by CODIGO"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(PesqCFOPSql(QString::fromUtf8(c.natureza), c.descricao, c.codigo, c.tipo), base + QString::fromUtf8(c.sql));
}

namespace {

// The rows scripted in SetUp are positional, so each value lines up with the column at the same
// place in this list.
const QStringList kSitIcms = {"CSTICMS", "CSTICMSDESC", "CSTICMSTRIB", "CSTICMSREDU", "CSTICMSALIQ", "CSTICMSSUBS",
                              "TBC",     "TBCST",       "IVA",         "REDBCST",     "ALIQST"};
const QStringList kSitPis = {"CSTPIS", "CSTDESCPIS", "GERACRED", "TIPBC", "VALUNI", "REDUBC", "TIPBCS", "VALUNS", "REDBCS"};

// The fixture scripts the tax tables on the fake database before each form opens. The product
// under edit is 900.
class CadProdTributacaoTela : public CadProdTela {
public:
    void SetUp() override
    {
        CadProdTela::SetUp();
        placeholder({{"PRODCODBARRA", "7890"}, {"PRODNOME", "TINTA"}, {"PRODUNDVEND", "UN"}, {"UNIVEN", "UN"}, {"GRUPO", 4},
                     {"GRUPNOME", "TINTAS"}, {"SUBGRUPO", 2}, {"SUBGNOME", "LATEX"}, {"FABRICANTE", 9}, {"FABRNOME", "SUVINIL"}});
        // The company's default ICMS situation, 102, shows up twice in the bind list of a new
        // product's ICMS insert.
        db.on("Select STICMSPADR From EMPRESA_NFE").row({"STICMSPADR"}, {"102"});
        // Situation "10" carries ST: TBC 3, TBCST 4, IVA "40", REDBCST "10" and ALIQST "18". These
        // are the values the ICMS test expects the update to store after "10" is typed.
        db.on("From TIPO_CST_ICMS")
            .rows(kSitIcms, {{"00", "Tributada integralmente", "S", "0", "18", "N", 3, 0, "0", "0", "0"},
                             {"10", "Tributada com ST", "S", "0", "18", "S", 3, 4, "40", "10", "18"},
                             {"40", "Isenta", "N", "0", "0", "N", 0, 0, "0", "0", "0"}});
        // The single PIS situation has TIPBC 0 and TIPBCS 1. The PIS test reads these back as the
        // "P" and "V" it binds. COFINS has no situations at all.
        db.on("From TIPO_CST_PIS").rows(kSitPis, {{"01", "Operação tributável", "S", 0, "1.65", "0", 1, "0.5", "10"}});
        db.on("From TIPO_CST_COFINS").rows({"CSTCOFINS", "CSTDESCCOFINS", "GERACRED", "TIPBC", "VALUNI", "REDUBC", "TIPBCS", "VALUNS", "REDBCS"});
        // Each tax table answers with no row for the product, so the tab starts with no rows. A
        // row only exists once a field is touched.
        for (const char* t : {"PRODUTO_ICMS", "PRODUTO_IPI", "PRODUTO_PIS", "PRODUTO_COFINS"})
            db.on(QString("From %1 Where CODPRO").arg(t)).rows({"CODPRO"});
        CadProd.CadProdProduto = 900;
    }
    // Selecting cxTabSheet3 is what puts the tax tab in front. The caller then works on the
    // returned tab widget.
    CadProdTributacao* aba(TFCadProd& f)
    {
        f.cxPageControl1->setCurrentWidget(f.cxTabSheet3);
        return f.Tributacao;
    }
    // Focusing, selecting all and typing replaces any old text and runs the field's key handling,
    // as an operator's typing would.
    void digitar(QWidget* w, const QString& texto)
    {
        auto* e = qobject_cast<QLineEdit*>(w);
        ASSERT_TRUE(e);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, texto);
    }
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so it is emitted here
    // to run the handlers tied to that choice.
    void escolherItem(QComboBox* c, int i)
    {
        c->setCurrentIndex(i);
        emit c->activated(i);
    }
    // Null binds become "NULL" so whole bind lists can be compared as strings.
    static QStringList valores(const FakeCall& c)
    {
        QStringList r;
        for (const QVariant& v : c.binds) r << (v.isNull() ? QString("NULL") : v.toString());
        return r;
    }
};

}  // namespace

TEST_F(CadProdTributacaoTela, RowsAreMadeOnFirstTouchWithTheirDefaultsAndStoredByTheSave)
{
    struct Caso {
        const char* nome;
        bool inclusao;
        std::function<void(CadProdTributacaoTela&, CadProdTributacao*)> tocar;
        const char* escrita;   // the statement the save sends
        // The expected binds, in the column order of the insert.
        QStringList binds;
    };
    // Typed "1,65" is bound as "1.65". The untouched type fields bind "P", and the clicked second
    // button binds "V". The new product's ICMS row gets 102 for both situations from the company
    // default.
    const std::vector<Caso> casos = {
        {"IPI: a class typed", false,
         [](CadProdTributacaoTela& t, CadProdTributacao* x) { t.digitar(x->campo("STIPICLAS"), "CL1"); },
         "Insert into PRODUTO_IPI", {"900", "NULL", "NULL", "CL1", "NULL", "NULL", "NULL", "P", "NULL", "NULL"}},
        {"PIS: a rate typed", false,
         [](CadProdTributacaoTela& t, CadProdTributacao* x) { t.digitar(x->campo("STPISALIQ"), "1,65"); },
         "Insert into PRODUTO_PIS", {"900", "NULL", "P", "1.65", "NULL", "P", "NULL", "NULL"}},
        {"COFINS: the substitution type clicked", false,
         [](CadProdTributacaoTela&, CadProdTributacao* x) {
             // The click lands near the left edge at mid-height, on the radio mark rather than
             // past the end of its caption.
             QAbstractButton* b = x->cxDBRadioGroup6->button(1);
             QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
         },
         "Insert into PRODUTO_COFINS", {"900", "NULL", "P", "NULL", "NULL", "V", "NULL", "NULL"}},
        {"ICMS of a new product: an origin typed", true,
         [](CadProdTributacaoTela& t, CadProdTributacao* x) { t.digitar(x->cxDBTextEdit13, "5"); },
         "Insert into PRODUTO_ICMS", {"5501", "102", "102", "5", "0", "NULL", "NULL", "0", "NULL", "NULL", "NULL"}},
    };
    // Each case starts from cleared calls and a reset form state, so the count of writes covers
    // this case alone.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db.clearCalls();
        CadProdReiniciar();
        CadProd.CadProdInclusao = c.inclusao;
        // A new product has code 0 until saved; an edited one keeps 900.
        CadProd.CadProdProduto = c.inclusao ? 0 : 900;
        TFCadProd f;
        abrir(f);
        if (c.inclusao) {
            f.cxTextEdit2->setText("7891");
            f.cxTextEdit5->setText("TINTA");
        }
        CadProdTributacao* x = aba(f);
        c.tocar(*this, x);
        // Moving the focus off the touched field first lets its exit handling run before F10
        // starts the save.
        f.cxButtonEdit9->setFocus();
        QTest::keyClick(f.cxButtonEdit9, Qt::Key_F10);
        const auto w = db.callsWith(c.escrita);
        // On failure, what the operator was told is printed to explain the missing write.
        ASSERT_EQ(w.size(), 1u) << operador.texts().join(" / ").toStdString();
        EXPECT_EQ(valores(w[0]), c.binds);
        // Only the row touched is written, before the product document.
        EXPECT_EQ(db.statements().filter(QRegularExpression("^Insert into PRODUTO_")).size(), 1);
        // The IPI row was never read from the server, so touching it leads to an insert, never an
        // update.
        EXPECT_TRUE(db.callsWith("Update PRODUTO_IPI").empty());
        const QStringList s = db.statements();
        EXPECT_LT(s.indexOf(w[0].sql), s.indexOf(QRegularExpression(".*exec sp_produto_json.*", QRegularExpression::DotMatchesEverythingOption)));
        // A successful save closes the form.
        EXPECT_FALSE(f.isVisible());
    }
}

TEST_F(CadProdTributacaoTela, ExitSituationFillsAndEnablesTheIcmsGroups)
{
    // The stored row has situation "00", origin "0", modality 4 and ST modality 5.
    db.on("From PRODUTO_ICMS Where CODPRO").row({"CODPRO", "CSTICMSS", "CSTICMSE", "ORGIGEM", "MODALBC", "REDUCBC", "ALIQUOT", "MODBCST",
                                                 "PERCIVA", "REDBCIV", "ALIQUST"},
                                                {900, "00", "00", "0", 4, "0", "18", 5, "0", "0", "0"});
    TFCadProd f;
    abrir(f);
    CadProdTributacao* x = aba(f);
    EXPECT_EQ(x->cxDBLookupComboBox16->count(), 3);
    EXPECT_EQ(x->cxDBLookupComboBox16->currentText(), "Tributada integralmente");
    // The selectors show origin 0 at index 0, modality 4 at index 3 and ST modality 5 at index 4.
    EXPECT_EQ(x->cxComboBox1->currentIndex(), 0);
    EXPECT_EQ(x->cxComboBox2->currentIndex(), 3);
    EXPECT_EQ(x->cxComboBox3->currentIndex(), 4);
    // "40": not taxed, its group is disabled.
    x->cxDBLookupComboBox16->setFocus();
    // findData picks the item whose data is the code "40", whatever its position in the list.
    escolherItem(x->cxDBLookupComboBox16, x->cxDBLookupComboBox16->findData("40"));
    // Leaving the lookup copies its code into cxDBTextEdit12 and enables or disables the groups.
    x->cxDBTextEdit11->setFocus();
    EXPECT_EQ(x->cxDBTextEdit12->text(), "40");
    EXPECT_FALSE(x->GrupoIcms->isEnabled());
    EXPECT_FALSE(x->GrupoIcmsSt->isEnabled());
    // "10" typed: taxed with substitution, its values and modalities.
    digitar(x->cxDBTextEdit12, "10");
    x->cxDBTextEdit11->setFocus();
    EXPECT_TRUE(x->GrupoIcms->isEnabled());
    EXPECT_TRUE(x->GrupoIcmsSt->isEnabled());
    EXPECT_EQ(x->cxDBLookupComboBox16->currentText(), "Tributada com ST");
    // IVA 40 is shown with two decimals and a comma.
    EXPECT_EQ(qobject_cast<QLineEdit*>(x->campo("PERCIVA"))->text(), "40,00");
    EXPECT_EQ(x->cxComboBox2->currentIndex(), 2);
    // Situation "10" brings TBC 3 and TBCST 4, shown at indexes 2 and 3.
    EXPECT_EQ(x->cxComboBox3->currentIndex(), 3);
    // The origin: "8" is refused, the selector writes its digit.
    digitar(x->cxDBTextEdit13, "8");
    EXPECT_EQ(operador.last(), QString::fromUtf8("Origem não cadastrada!"));
    // The refused origin is cleared from the field, not kept.
    EXPECT_EQ(x->cxDBTextEdit13->text(), "");
    escolherItem(x->cxComboBox1, 2);
    EXPECT_EQ(x->cxDBTextEdit13->text(), "2");
    QTest::keyClick(x->cxDBTextEdit11, Qt::Key_F10);
    const auto u = db.callsWith("Update PRODUTO_ICMS");
    ASSERT_EQ(u.size(), 1u) << operador.texts().join(" / ").toStdString();
    // Per the update shape: situations "10" and "00", origin "2", TBC "3", reduction "0", rate
    // "18", TBCST "4", then "40", "10", "18" from situation "10", and the key 900 last.
    EXPECT_EQ(valores(u[0]), (QStringList{"10", "00", "2", "3", "0", "18", "4", "40", "10", "18", "900"}));
}

TEST_F(CadProdTributacaoTela, PisSituationFillsTheRowAndIpiTypeChangesItsFields)
{
    TFCadProd f;
    abrir(f);
    CadProdTributacao* x = aba(f);
    // The PIS situation list is found by object name.
    auto* lista = f.findChild<QComboBox*>("ListaSTPIS");
    ASSERT_TRUE(lista);
    // Item 0 is situation "01". It fills the code and the rate, shown as "1,65", and sets the two
    // radio groups from TIPBC 0 and TIPBCS 1.
    escolherItem(lista, 0);
    EXPECT_EQ(qobject_cast<QLineEdit*>(x->campo("STPIS"))->text(), "01");
    EXPECT_EQ(qobject_cast<QLineEdit*>(x->campo("STPISALIQ"))->text(), "1,65");
    EXPECT_EQ(x->cxDBRadioGroup3->checkedId(), 0);
    EXPECT_EQ(x->cxDBRadioGroup4->checkedId(), 1);
    // IPI by value: its caption, and no reduction.
    EXPECT_EQ(x->LabelSTIPIALIQ->text(), QString::fromUtf8("Alíquota %"));
    QAbstractButton* valor = x->cxDBRadioGroup2->button(1);
    QTest::mouseClick(valor, Qt::LeftButton, {}, QPoint(6, valor->height() / 2));
    EXPECT_EQ(x->LabelSTIPIALIQ->text(), "Valor por unidade $");
    EXPECT_FALSE(x->campo("STIPIREDB")->isEnabled());
    // Leaving the tab and coming back keeps what was typed.
    f.cxPageControl1->setCurrentWidget(f.cxTabSheet1);
    aba(f);
    EXPECT_EQ(x->cxDBRadioGroup2->checkedId(), 1);
    // The PIS row is read only once, so returning to the tab does not reload it and drop what was
    // typed.
    EXPECT_EQ(db.callsWith("From PRODUTO_PIS Where CODPRO").size(), 1u);
    QTest::keyClick(f.cxButtonEdit9, Qt::Key_F10);
    const auto p = db.callsWith("Insert into PRODUTO_PIS");
    ASSERT_EQ(p.size(), 1u);
    // TIPBC 0 binds as "P" and TIPBCS 1 as "V"; "0.5" and "10" come from the situation.
    EXPECT_EQ(valores(p[0]), (QStringList{"900", "01", "P", "1.65", "0", "V", "0.5", "10"}));
    // The IPI radio click alone made an IPI row, inserted with "V" as its eighth bind where
    // untouched rows bind "P".
    EXPECT_EQ(valores(db.callsWith("Insert into PRODUTO_IPI").at(0)).at(7), "V");
}

TEST_F(CadProdTributacaoTela, FailedTaxRowIsToldAndTheSaveGoesOn)
{
    // The PIS insert fails on the server while the other rows and the document go ahead.
    db.on("Insert into PRODUTO_PIS").error("FK violation");
    TFCadProd f;
    abrir(f);
    CadProdTributacao* x = aba(f);
    digitar(x->campo("STPISALIQ"), "1");
    digitar(x->campo("STIPICELO"), "S1");
    QTest::keyClick(f.cxButtonEdit9, Qt::Key_F10);
    // One informational message is all the operator sees for the failed row.
    EXPECT_EQ(operador.texts(), QStringList{QString::fromUtf8("Ocorreu um erro na gravação da tributação!")});
    EXPECT_EQ(operador.messages().back().icone, ui::Icone::Informacao);
    EXPECT_EQ(db.callsWith("Insert into PRODUTO_IPI").size(), 1u);
    EXPECT_EQ(db.callsWith("exec sp_produto_json").size(), 1u);
    EXPECT_TRUE(CadProd.CadProdGravado);
}

TEST_F(CadProdTributacaoTela, NcmKeepsItsDigitsAndThePickersFillTheirFields)
{
    TFCadProd f;
    abrir(f);
    aba(f);
    // Leaving the field strips the dots: "3209.10.10" becomes "32091010".
    digitar(f.cxButtonEdit8, "3209.10.10");
    f.cxButtonEdit9->setFocus();
    EXPECT_EQ(f.cxButtonEdit8->text(), "32091010");
    // The scripted dialog sets the picker's shared results the way the real dialog does before
    // closing.
    operador.onModal("TFPesqNCM", [](QDialog&) {
        PesqNCM.PesqNCMCodigo = "32089010";
        PesqNCM.PesqNCMConfirmado = true;
        return int(QDialog::Accepted);
    });
    f.findChild<QAction*>("cxButtonEdit8Botao")->trigger();
    EXPECT_EQ(f.cxButtonEdit8->text(), "32089010");
    // A rejected picker leaves the CFOP field untouched.
    operador.onModal("TFPesqCFOP", [](QDialog&) { return int(QDialog::Rejected); });
    f.findChild<QAction*>("cxButtonEdit11Botao")->trigger();
    EXPECT_EQ(f.cxButtonEdit11->text(), "");
    operador.onModal("TFPesqCFOP", [](QDialog&) {
        PesqCFOP.PesqCFOPCodigo = "6102";
        PesqCFOP.PesqCFOPConfirmado = true;
        return int(QDialog::Accepted);
    });
    f.findChild<QAction*>("cxButtonEdit11Botao")->trigger();
    EXPECT_EQ(f.cxButtonEdit11->text(), "6102");
    // Picking for cxButtonEdit11 does not fill cxButtonEdit10.
    EXPECT_EQ(f.cxButtonEdit10->text(), "");
    QTest::keyClick(f.cxButtonEdit9, Qt::Key_F10);
    const auto c = db.callsWith("exec sp_produto_json");
    ASSERT_EQ(c.size(), 1u);
    // Each line of the product document ends with a carriage return after its comma.
    EXPECT_TRUE(c[0].sql.contains("\"classffisc\": \"32089010\",\r"));
    EXPECT_TRUE(c[0].sql.contains("\"cfopf\": \"6102\",\r"));
}

namespace {

// A bare fixture for the two pickers. It sets the data module as DM1 and resets the pickers'
// shared results so no earlier test leaks in.
class Pickers : public ::testing::Test {
public:
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;
    void SetUp() override
    {
        DM1 = &dm;
        PesqNCMReiniciar();
        PesqCFOPReiniciar();
    }
    // DM1 is cleared so it does not outlive dm, which the fixture destroys.
    void TearDown() override { DM1 = nullptr; }
};

}  // namespace

TEST_F(Pickers, NcmSearchesOnEnterAndTransportsTheFocusedRow)
{
    db.on("FROM NCM").rows({"NCMCOD", "NCMDES", "NCMUN"}, {{"32091010", "Tintas acrílicas", "KG"}, {"32099011", "Vernizes", "KG"}});
    TFPesqNCM d;
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    // Showing the dialog sends no search; the grid shows its empty text.
    EXPECT_EQ(d.ADOQNCM->rowCount(), 0);
    EXPECT_EQ(d.cxGrid1->textoVazio(), "Nenhum NCM encontrado");
    QTest::mouseClick(d.BBTransp, Qt::LeftButton);   // no row: nothing
    EXPECT_FALSE(PesqNCM.PesqNCMConfirmado);
    EXPECT_TRUE(d.isVisible());
    d.cxTextEdit2->setFocus();
    QTest::keyClicks(d.cxTextEdit2, "tinta");
    // Enter in the description field searches by description only.
    QTest::keyClick(d.cxTextEdit2, Qt::Key_Return);
    ASSERT_EQ(db.callsWith("FROM NCM").size(), 1u);
    EXPECT_EQ(db.callsWith("FROM NCM")[0].connection, "ADOConnection1");
    EXPECT_TRUE(db.callsWith("FROM NCM")[0].sql.contains("WHERE NCMDES LIKE '%tinta%'"));
    d.cxGrid1->tabela()->setFocus();
    d.cxGrid1->linhaDefinir(1);
    // Enter on the focused row 1 confirms and hands back its code "32099011", then closes the
    // dialog.
    QTest::keyClick(d.cxGrid1->tabela(), Qt::Key_Return);
    EXPECT_TRUE(PesqNCM.PesqNCMConfirmado);
    EXPECT_EQ(PesqNCM.PesqNCMCodigo, "32099011");
    EXPECT_FALSE(d.isVisible());
}

TEST_F(Pickers, CfopSearchesAsTypedAndTakesADoubleClickedRow)
{
    db.on("From COD_FISCAL").rows({"CODIGO", "DESCRICAO", "INFORMA", "ENTSAID"},
                                  {{"5102", "VENDA", "Venda de mercadoria", "S"}, {"6102", "VENDA", "Venda fora do estado", "S"}});
    // The result is preset to true to show that opening the dialog resets it.
    PesqCFOP.PesqCFOPConfirmado = true;
    TFPesqCFOP d;
    d.Edit1->setText("antigo");
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_EQ(d.Edit1->text(), "");
    EXPECT_FALSE(PesqCFOP.PesqCFOPConfirmado);
    // Opening clears Edit1 and sends no search.
    EXPECT_TRUE(db.callsWith("From COD_FISCAL").empty());
    QAbstractButton* saida = d.RadioGroup1->button(1);
    QTest::mouseClick(saida, Qt::LeftButton, {}, QPoint(6, saida->height() / 2));
    ASSERT_TRUE(saida->isChecked());
    EXPECT_TRUE(db.callsWith("From COD_FISCAL").empty());   // the direction alone does not search
    QTest::mouseClick(d.BBPesquisar, Qt::LeftButton);
    EXPECT_EQ(db.callsWith("From COD_FISCAL").back().sql,
              "Select CODIGO,DESCRICAO,INFORMA,ENTSAID From COD_FISCAL Where ENTSAID = 'S' Order by CODIGO");
    d.Edit3->setFocus();
    QTest::keyClicks(d.Edit3, "61");
    // The button search plus one search per typed key ("6", then "1") makes 3 queries.
    EXPECT_EQ(db.callsWith("From COD_FISCAL").size(), 3u);
    // The direction chosen earlier stays in the query while typing.
    EXPECT_TRUE(db.callsWith("From COD_FISCAL").back().sql.contains("CODIGO like '%61%' and ENTSAID = 'S'"));
    QTest::mouseClick(d.BBUltimo, Qt::LeftButton);
    const QRect r = d.cxGrid1->tabela()->visualRect(d.ADOQCFOP->index(1, 0));
    ASSERT_TRUE(r.isValid());
    // A single click selects row 1, then the double click takes it: "6102".
    QTest::mouseClick(d.cxGrid1->tabela()->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(d.cxGrid1->tabela()->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_TRUE(PesqCFOP.PesqCFOPConfirmado);
    EXPECT_EQ(PesqCFOP.PesqCFOPCodigo, "6102");
    EXPECT_FALSE(d.isVisible());
}

// A new ICMS row whose answer was lost: it is read back before anything else
// is sent for it, so neither the ICMS pass after the document nor a later F10
// inserts it a second time; a read-back that fails again sends nothing.
TEST_F(CadProdTributacaoTela, ALostTaxRowIsReadBackAndNeverInsertedAgain)
{
    // The read-back statement shared by the scripted reply and each case's setup.
    const QString leitura = " FROM PRODUTO_ICMS WHERE CODPRO=";
    for (const PerdaCaso& caso : PerdaTabela()) {
        if (caso.seguinte != PerdaSeguinte::MesmoDialogo) continue;   // the row belongs to this form's product
        SCOPED_TRACE(PerdaCasoNome(caso));
        // Pending rows from the previous case are dropped so each case starts with none.
        Db::PendentesLimpar();
        db.clearCalls();
        operador.clear();
        CadProdReiniciar();
        CadProd.CadProdInclusao = true;
        CadProd.CadProdProduto = 0;
        // The row the server holds: the values of the insert it committed.
        db.on(leitura).reply([this](const FakeCall& c) {
            FakeAnswer a;
            // The read-back's columns are the text between "Select " (7 characters) and " FROM ",
            // split on commas.
            a.columns = c.sql.mid(7, c.sql.indexOf(" FROM ") - 7).split(',');
            for (const FakeCall& i : db.callsWith("Insert into PRODUTO_ICMS")) {
                // An insert the server did not commit leaves no row to read back.
                if (db.committed(i.sql) == 0) continue;
                // The insert's column list sits between its parentheses. Each read column takes
                // the bind at that position; a column not inserted gets value(-1), an invalid
                // QVariant.
                const QString lista = i.sql.mid(i.sql.indexOf('(') + 1, i.sql.indexOf(')') - i.sql.indexOf('(') - 1);
                const QStringList cols = lista.split(',');
                QVariantList linha;
                for (const QString& col : a.columns) linha << i.binds.value(cols.indexOf(col));
                // The last committed insert is the row the server holds.
                a.rows = {linha};
            }
            return a;
        });
        caso.armar(db, db.on("Insert into PRODUTO_ICMS"), leitura);
        TFCadProd f;
        abrir(f);
        f.cxTextEdit2->setText("7891");
        f.cxTextEdit5->setText("TINTA");
        digitar(aba(f)->cxDBTextEdit13, "5");
        f.cxButtonEdit9->setFocus();
        QTest::keyClick(f.cxButtonEdit9, Qt::Key_F10);   // the ICMS pass after the document is the next move
        EXPECT_EQ(db.callsWith("Insert into PRODUTO_ICMS").size(), caso.escritas()) << operador.texts().join(" / ").toStdString();
        EXPECT_EQ(db.committed("Insert into PRODUTO_ICMS"), caso.gravadas());
        if (caso.conferenciaFalhaDeNovo)
            EXPECT_TRUE(operador.texts().join(" ").contains(QString::fromUtf8("ainda não é conhecido")))
                << operador.texts().join(" / ").toStdString();
        // A form a case left open is closed so the next case opens a fresh one.
        if (f.isVisible()) f.reject();
    }
}
