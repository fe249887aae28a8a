// The product form as the operator uses it, on the fake database: opened by
// F1/F2 of the real search, filled through its widgets, saved with F10,
// closed with F11; the placeholder's life, the duplicate barcode and the lists.
#include "core/Sessao.h"
#include "core/UCadGeral.h"
#include "core/UDM1.h"
#include "platform/paths/Paths.h"
#include "platform/widgets/TabelaModelo.h"
#include "platform/widgets/ValorEdit.h"
#include "products/UCadProd.h"
#include "products/UPesqProd.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/SegundaExibicao.h"
#include "tests/support/Relogio.h"
#include "CadProdTela.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>


TEST_F(CadProdTela, F1InTheSearchMakesThePlaceholderAndF10SendsTheDocument)
{
    QVariantList chaves;
    for (const QString& c : kChaves) chaves << (c == "QUANTDEP" || c == "DEPOSITO" ? QVariant(2) : QVariant("N"));
    db.on("from PARAM_SISTEM where EMP=@EMP").row(kChaves, chaves);
    db.on("FROM PARAMPROG_PRODUTO").row({"TAB1NOME", "TAB2NOME", "TAB3NOME", "TAB4NOME", "APLICA"}, {"Varejo", "", "", "", "N"});
    // The ACCESS read gets its columns and no rows.
    db.on("From ACESSO Where USUCOD=").rows({"INCLUIR"});
    // The search procedure answers two rows, and the new product 5501 comes second, so row index 1
    // at the end means the search moved to the product just saved.
    db.proc("SP_PESQUISAS_CADASTROS").rows(kColunas, {{101, "7890", "TINTA AZUL", "", 0, "N"}, {5501, "7891000", "TINTA D'ÁGUA", "", 0, "N"}});
    configurar();
    QStringList vistos;
    bool gravado = false;
    QString codBarra;
    // F1 opens the product form as a modal dialog, so the test drives it from inside this handler;
    // the value returned here stands in for the dialog's exec result.
    operador.onModal("TFCadProd", [&](QDialog& d) {
        auto& f = static_cast<TFCadProd&>(d);
        f.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
        // Fires the load timer at once instead of waiting for it, then waits until the load
        // enables the page control.
        TimerDisparar(&f.TIniciar);
        EXPECT_TRUE(QTest::qWaitFor([&] { return f.cxPageControl1->isEnabled(); }));
        // The three header labels are taken before anything is typed, so they show what the
        // placeholder's load put there.
        vistos << f.Label1->text() << f.Label2->text() << f.Label3->text();
        preencher(f);
        QTest::keyClick(f.cxCurrencyEdit12, Qt::Key_F10);
        // The shared CadProd flags are read right after F10, while the form is still open inside
        // the handler.
        gravado = CadProd.CadProdGravado;
        codBarra = CadProd.CadProdCodBarra;
        return f.result();
    });
    TFPesqProd s;
    s.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
    // Timer1 is stopped so that only the keys below drive the search.
    s.Timer1.stop();
    s.EditQ->setFocus();
    QTest::keyClicks(s.EditQ, "tinta");
    QTest::keyClick(s.EditQ, Qt::Key_Return);
    // Calls are cleared after the search has run, so everything counted below comes from F1 and
    // the form it opened.
    db.clearCalls();
    QTest::keyClick(s.EditQ, Qt::Key_F1);

    // F1 makes exactly one placeholder, and SetUp's rule hands back 5501 as its number.
    const auto inc = db.callsTo("SP_PRODUTO_INCLUIR");
    ASSERT_EQ(inc.size(), 1u);
    // The COD input goes as "N" and the user as 7, the session's user.
    EXPECT_EQ(inc[0].input("COD").toString(), "N");
    EXPECT_EQ(inc[0].input("USU").toInt(), 7);
    // "Incluir" for a new product, the placeholder's number 5501, and the session user's name.
    EXPECT_EQ(vistos, (QStringList{"Incluir", "5501", "MARIA"}));
    // The company goes in the placeholder's own batch.
    EXPECT_TRUE(inc[0].contains("UPDATE PRODUTO SET EMP=3,DESCRVARISN='N',ATUALTABELFORN='N' Where PRODUTO=@PRO;")) << inc[0].sql.toStdString();
    // A clean save shows no message box at all; on failure the last text is printed.
    EXPECT_TRUE(operador.messages().empty()) << operador.last().toStdString();

    // The document, byte for byte.
    const QString esperado = "exec sp_produto_json '" + golden("produto_tela.json").replace("'", "''") + "',5501";
    // documento() keeps only the first line of the last document call, which drops whatever the
    // batch runs after it.
    EXPECT_EQ(documento().toStdString(), esperado.toStdString());
    // The save also stamps the alteration date and user 7 on product 5501.
    EXPECT_FALSE(db.callsWith("Update PRODUTO Set DATALTER=getdate(),USUALT=7 Where PRODUTO = 5501").empty());
    // Initial stock and three labels.
    const auto est = db.callsTo("SP_CONTAGEM_ESTOQUE");
    ASSERT_EQ(est.size(), 1u);
    // The stock goes to product 5501 in company 3, taken from the placeholder row, and to deposit
    // 2, taken from the DEPOSITO parameter.
    EXPECT_EQ(est[0].input("COD").toInt(), 5501);
    EXPECT_EQ(est[0].input("EMP").toInt(), 3);
    EXPECT_EQ(est[0].input("DEP").toInt(), 2);
    // The quantity is the "3" that preencher typed into cxCurrencyEdit12.
    EXPECT_EQ(Money::fromVariant(est[0].input("QUA")), Money(3));
    EXPECT_EQ(est[0].input("MEN").toString(), "Estoque inicial");
    // The three labels go as one transaction.
    const auto etiquetas = db.callsWith("Insert Into ETIQUETA_CODB");
    ASSERT_EQ(etiquetas.size(), 1u);
    // XACT_ABORT ON is checked in the label batch, so a failing insert ends the whole batch rather
    // than leaving part of it.
    EXPECT_TRUE(etiquetas[0].contains("SET XACT_ABORT ON")) << etiquetas[0].sql.toStdString();
    EXPECT_TRUE(etiquetas[0].contains("DECLARE @N INT=3")) << etiquetas[0].sql.toStdString();
    QStringList valores;
    for (const QVariant& v : etiquetas[0].binds) valores << v.toString();
    // The typed name "TINTA D'ÁGUA \"PREMIUM\"" reaches the label with the apostrophe turned into
    // a space and Á into A, while the double quotes stay; the price typed as "2075,50" goes as
    // 2075.50.
    EXPECT_EQ(valores.join("|").toStdString(), "7891000|7891000|7891000|TINTA D AGUA \"PREMIUM\"|2075.50|0.00");
    // Saved: kept, and the search found it again.
    EXPECT_TRUE(gravado);
    EXPECT_EQ(codBarra, "7891000");
    EXPECT_FALSE(excluido(5501));
    // The search procedure runs again after the save, and its second row, the new product, becomes
    // the current one.
    EXPECT_FALSE(db.callsTo("SP_PESQUISAS_CADASTROS").empty());
    EXPECT_EQ(s.linhaAtual(), 1);
}

// Restored after being minimised or shown again after a hide: a new product's
// typed fields stay, no second placeholder is made, nothing is sent, and F10
// then sends the document once.
TEST_F(CadProdTela, ASecondShowKeepsTheTypedProductAndMakesNoSecondPlaceholder)
{
    // Each way of showing the form a second time from SegundasExibicoes is tried on a new form,
    // with the calls and the shared CadProd state reset first.
    for (const SegundaExibicao& c : SegundasExibicoes()) {
        db.clearCalls();
        CadProdReiniciar();
        TFCadProd f;
        // The inclusion flag has to be set before abrir, because the load decides from it whether
        // to make a placeholder.
        CadProd.CadProdInclusao = true;
        abrir(f);
        preencher(f);
        // The first show made the placeholder once.
        ASSERT_EQ(db.callsTo("SP_PRODUTO_INCLUIR").size(), 1u);

        // The helper shows the form again in the way that case c names, checking that the database
        // receives no commands.
        SegundaExibicaoSemComandos(f, db, c);
        EXPECT_EQ(f.cxTextEdit2->text(), "7891000");
        // Both the typed barcode and the chosen group survive the second show.
        EXPECT_EQ(f.cxComboBox4->currentText(), "TINTAS");

        QTest::keyClick(f.cxCurrencyEdit12, Qt::Key_F10);
        // F10 must not make another placeholder, and it sends exactly one document.
        EXPECT_EQ(db.callsTo("SP_PRODUTO_INCLUIR").size(), 0u);
        EXPECT_EQ(db.callsWith("exec sp_produto_json").size(), 1u) << operador.last().toStdString();
    }
}

TEST_F(CadProdTela, ListsAreReadOnceAndLeavingAnUnchangedListQueriesNothing)
{
    TFCadProd f;
    CadProd.CadProdInclusao = true;
    abrir(f);
    // The group list and the unit list are each read once at open; one unit read fills both unit
    // combos, which is why cxComboBox14 holds the two units.
    EXPECT_EQ(db.callsWith("Select GRUPNOME from GRUPO").size(), 1u);
    EXPECT_EQ(db.callsWith("Select UNIDNOME from UNIDADE").size(), 1u);   // both unit lists
    EXPECT_TRUE(db.callsWith("from MAQCOR").empty());                     // colour row hidden: not read
    EXPECT_EQ(f.cxComboBox14->count(), 2);
    // Typing a name is not enough: the code is looked up only when focus leaves the combo, and the
    // rule answers 4.
    escolher(f.cxComboBox4, "TINTAS");
    f.cxTextEdit5->setFocus();
    EXPECT_EQ(f.Codigos[CadProdListaTipo::Grupo].codigo, "4");
    // The lookup carries the name quoted in its text.
    EXPECT_EQ(db.callsWith("Select GRUPO from GRUPO Where GRUPNOME='TINTAS'").size(), 1u);
    // Entering and leaving the combo again with the same name still shows one lookup, so an
    // unchanged list queries nothing.
    f.cxComboBox4->setFocus();
    f.cxTextEdit5->setFocus();
    EXPECT_EQ(db.callsWith("Select GRUPO from GRUPO Where GRUPNOME=").size(), 1u);
    // Another group: the subgroup of the former one is chosen again.
    escolher(f.cxComboBox5, "LATEX");
    f.cxTextEdit5->setFocus();
    // Subgroup LATEX resolves to code 2 through its own lookup rule.
    EXPECT_EQ(f.Codigos[CadProdListaTipo::Subgrupo].codigo, "2");
    // From here the group lookup answers 8, so a different group is chosen.
    db.on("Select GRUPO from GRUPO Where GRUPNOME=").row({"GRUPO"}, {8});
    escolher(f.cxComboBox4, "FERRAGENS");
    f.cxTextEdit5->setFocus();
    // Changing the group clears the subgroup's code to "0" and its text to empty, and reloads the
    // subgroup list filtered by group 8.
    EXPECT_EQ(f.Codigos[CadProdListaTipo::Subgrupo].codigo, "0");
    EXPECT_EQ(f.cxComboBox5->currentText(), "");
    EXPECT_TRUE(db.callsWith("Select SUBGNOME from SUBGRUPO Where SUBGNOME<>'' and GRUPO=8").size() == 1u);
}

TEST_F(CadProdTela, ValidationOnTheRealFormShowsTheBoxAndFocusesTheField)
{
    TFCadProd f;
    CadProd.CadProdInclusao = true;
    abrir(f);
    // F10 on the empty new form stops at the first missing field, the barcode.
    QTest::keyClick(f.cxTextEdit2, Qt::Key_F10);
    // Exactly one message is shown, an error box, and focus goes to the field it names.
    ASSERT_EQ(operador.messages().size(), 1u) << operador.texts().join(" / ").toStdString();
    EXPECT_EQ(operador.messages()[0].icone, ui::Icone::Erro);
    EXPECT_EQ(operador.last(), QString::fromUtf8("O Código de Barras deve ser Informado!"));
    EXPECT_EQ(QApplication::focusWidget(), f.cxTextEdit2);
    QTest::keyClicks(f.cxTextEdit2, "789");
    // Switching to another tab first checks that a missing name brings the form back to the first
    // tab and focuses the name field.
    f.cxPageControl1->setCurrentWidget(f.cxTabSheet3);
    // F10 works from the bar button too, not only from the edits.
    QTest::keyClick(f.dxBarLargeButton1, Qt::Key_F10);
    EXPECT_EQ(operador.last(), "O Nome do Produto deve ser Informado!");
    EXPECT_EQ(f.cxPageControl1->currentWidget(), f.cxTabSheet1);
    EXPECT_EQ(QApplication::focusWidget(), f.cxTextEdit5);
    QTest::keyClicks(f.cxTextEdit5, "TINTA");
    escolher(f.cxComboBox12, "UN");
    // With barcode, name and unit filled in, the group is the next field to be refused.
    QTest::keyClick(f.cxComboBox12, Qt::Key_F10);
    EXPECT_EQ(operador.last(), "O Grupo deve ser Informado!");
    // No validation failure sends the document or closes the form.
    EXPECT_TRUE(db.callsWith("exec sp_produto_json").empty());
    EXPECT_TRUE(f.isVisible());
}

TEST_F(CadProdTela, CloseTable)
{
    // Each case sets whether the form opens a new product, runs an action that ends by closing the
    // form, and says whether the placeholder row should be deleted.
    struct Caso {
        const char* nome;
        bool inclusao;
        std::function<void(CadProdTela&, TFCadProd&)> agir;
        bool placeholderExcluido;
    };
    const std::vector<Caso> casos = {
        {"new, cancelled", true, [](CadProdTela&, TFCadProd& f) { QTest::keyClick(f.cxTextEdit2, Qt::Key_F11); }, true},
        {"existing, cancelled", false, [](CadProdTela&, TFCadProd& f) { QTest::keyClick(f.cxTextEdit2, Qt::Key_F11); }, false},
        {"reactivated, cancelled", true,
         [](CadProdTela& t, TFCadProd& f) {
             // An inactive ("I") product 77 already holds barcode 111, and the operator answers
             // yes, so the form switches to reactivating it.
             t.db.on("From PRODUTO Where PRODUTO<>").row({"PRODUTO", "PRODNOME", "PRODATIV", "PRODCODBARRA"}, {77, "VELHO", "I", "111"});
             t.operador.answer(true);
             QTest::keyClicks(f.cxTextEdit2, "111");
             f.cxTextEdit5->setFocus();
             EXPECT_EQ(f.Label1->text(), " Reativar");
             QTest::keyClick(f.cxTextEdit5, Qt::Key_F11);
         },
         true},
        {"saved", true,
         [](CadProdTela& t, TFCadProd& f) {
             t.preencher(f);
             QTest::keyClick(f.cxTextEdit5, Qt::Key_F10);
         },
         false},
        {"failed after the document", true,
         [](CadProdTela& t, TFCadProd& f) {
             // The save fails at the stamp after the document; the form stays open and unsaved,
             // and F11 then closes it without deleting the placeholder, since the document has
             // already reached it.
             t.db.on("Update PRODUTO Set DATALTER").error("Deadlock");
             t.preencher(f);
             QTest::keyClick(f.cxTextEdit5, Qt::Key_F10);
             EXPECT_TRUE(f.isVisible());
             EXPECT_FALSE(CadProd.CadProdGravado);
             QTest::keyClick(f.cxTextEdit5, Qt::Key_F11);
         },
         false},
    };
    // Each case starts over: calls, rules and messages are cleared and SetUp puts the default
    // rules back.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db.clearCalls();
        db.clearRules();
        operador.clear();
        SetUp();
        CadProd.CadProdInclusao = c.inclusao;
        // An existing product opens as 900; a new one starts at 0 until its placeholder is made.
        CadProd.CadProdProduto = c.inclusao ? 0 : 900;
        TFCadProd f;
        abrir(f);
        // The product number is read after abrir, because for a new product it is only then the
        // placeholder's 5501.
        const int produto = CadProd.CadProdProduto;
        c.agir(*this, f);
        EXPECT_FALSE(f.isVisible());
        EXPECT_EQ(excluido(produto), c.placeholderExcluido);
        // Every case expects the minimum and maximum quantities to be written for the product on
        // close, whichever way the form closes.
        EXPECT_FALSE(db.callsWith("UPDATE PRODUTO SET QMINIMA=@QMIN,QMAXIMA=@QMAX WHERE PRODUTO=" + QString::number(produto)).empty());
        EXPECT_TRUE(db.callsWith("Delete from PRODUTO Where PRODUTO = 77").empty());
    }
}

TEST_F(CadProdTela, AnUnsavedNewProductTakesEveryRowWrittenForItWithItInOneTransaction)
{
    TFCadProd f;
    CadProd.CadProdInclusao = true;
    abrir(f);
    // F11 on an unsaved new product closes the form and removes its placeholder.
    QTest::keyClick(f.cxTextEdit2, Qt::Key_F11);
    EXPECT_FALSE(f.isVisible());
    // All the removals go in a single batch, found by the product row's delete.
    const auto c = db.callsWith("Delete from PRODUTO Where PRODUTO = 5501");
    ASSERT_EQ(c.size(), 1u);
    const QString lote = c[0].sql;
    EXPECT_TRUE(lote.contains("BEGIN TRAN"));
    EXPECT_TRUE(lote.contains("SET XACT_ABORT ON"));
    // Each child table that points at the product, by whichever column it uses, is cleared in the
    // same batch.
    for (const char* t : {"PRODUTO_RELACIONADOS Where PROCOD = 5501", "PRODUTO_LOCAL Where PRODUTO = 5501",
                          "PRODUTO_ICMS Where CODPRO = 5501", "MATPRIM_PROD Where PRODUTO = 5501",
                          "PRODUTO_GRADE Where PRODUTO = 5501", "PRODUTO_GRADE_COD Where PRODUTO = 5501",
                          "SERV_PROD Where PRODUTO = 5501", "PRODUTO_OPCIONAL Where CODPRO = 5501",
                          "PRODUTO_COMPLEMENTOS Where CODPRO = 5501", "PRODUTO_COND_PAG Where PROCOD = 5501"})
        EXPECT_TRUE(lote.contains(QStringLiteral("Delete from ") + t)) << t;
    // The product row goes last, after the rows that point at it.
    EXPECT_GT(lote.indexOf("Delete from PRODUTO Where"), lote.indexOf("Delete from PRODUTO_COND_PAG"));
    // A relation made while it was open put its partner in a group of the two:
    // a group left with one product goes whole, before the product's own rows.
    const int grupo = lote.indexOf("Delete R from PRODUTO_RELACIONADOS R Where R.CODREL in (Select CODREL from PRODUTO_RELACIONADOS "
                                   "Where PROCOD = 5501) and (Select COUNT(*) from PRODUTO_RELACIONADOS X Where X.CODREL = R.CODREL "
                                   "and X.PROCOD <> 5501) <= 1");
    // The relation-group delete runs inside the transaction and before the product's own relation
    // rows go; otherwise the count of the other members it relies on would already be missed.
    EXPECT_GT(grupo, lote.indexOf("BEGIN TRAN")) << lote.toStdString();
    EXPECT_LT(grupo, lote.indexOf("Delete from PRODUTO_RELACIONADOS Where PROCOD = 5501")) << lote.toStdString();
}

TEST_F(CadProdTela, AFailedRemovalOfAnUnsavedNewProductLeavesNoneOfItsRowsHalfGone)
{
    TFCadProd f;
    CadProd.CadProdInclusao = true;
    abrir(f);
    // The product row's delete is refused by a reference constraint.
    db.on("Delete from PRODUTO Where PRODUTO = 5501").error("The DELETE statement conflicted with the REFERENCE constraint");
    QTest::keyClick(f.cxTextEdit2, Qt::Key_F11);
    EXPECT_FALSE(f.isVisible());
    // Exactly one call is undone, the whole batch, so no child row is left deleted without its
    // product.
    EXPECT_EQ(db.undone().size(), 1u);
}

TEST_F(CadProdTela, ActiveDuplicateBarcodeAsksToCancel)
{
    TFCadProd f;
    CadProd.CadProdInclusao = true;
    abrir(f);
    // An active ("A") product 77 already holds barcode 7891.
    db.on("From PRODUTO Where PRODUTO<>").row({"PRODUTO", "PRODNOME", "PRODATIV", "PRODCODBARRA"}, {77, "TINTA BRANCA", "A", "7891"});
    // The operator answers no to "cancel?", so the form keeps the duplicate typed and only moves
    // focus back.
    operador.answer(false);
    QTest::keyClicks(f.cxTextEdit2, "7891");
    f.cxTextEdit5->setFocus();
    // Leaving the barcode field asks once and queries with the barcode typed.
    ASSERT_EQ(operador.questions().size(), 1u);
    EXPECT_EQ(operador.questions()[0], QString::fromUtf8("Este codigo de barra está cadastrado como \"TINTA BRANCA\". Deseja cancelar a Operação?"));
    EXPECT_EQ(QApplication::focusWidget(), f.cxTextEdit2);
    EXPECT_TRUE(db.callsWith("PRODCODBARRA='7891'").size() == 1u);
    // F10 checks again and refuses the duplicate.
    operador.answer(false);
    // F10 repeats the duplicate check and refuses the save with an error.
    QTest::keyClick(f.cxTextEdit2, Qt::Key_F10);
    EXPECT_EQ(operador.last(), QString::fromUtf8("O Código de Barras Informado ja esta cadastrado!"));
    // Yes closes the form, which removes the placeholder.
    operador.answer(true);
    // The rule matches any barcode query, so the new text still finds product 77, and the yes
    // answer closes the form and deletes the placeholder.
    f.cxTextEdit2->setText("78911");
    f.cxTextEdit5->setFocus();
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(excluido(5501));
}

namespace {

// The similar product's values as the copy reads them.
void similarResponder(FakeDatabase& db)
{
    // The values come back as text, the way the copy reads them from the similar product's row.
    db.on("Where PRODUTO.PRODUTO =")
        .row({"PRODPRECVEND", "PRODLUCRO", "PRODPESOL", "PRODPESOB", "PRODVOLUME", "PRODVALVEND2", "PRODCUSTMEDIO", "PRODULTPCCOMP",
              "PRODNOME", "CODINTERNO", "PRODDESRED", "CLASSFFISC", "ATLICAC", "MARGMIN", "CFOPD", "CFOPF"},
             {"59.9", "40", "3.6", "3.8", "3.6", "17.1", "42.8", "41", "TINTA BASE", "REF42", "TB", "32091010", "PAREDES", "30",
              "5102", "6102"});
}

}  // namespace

TEST_F(CadProdTela, SimilarProductIsCopiedOnceAndAnUnknownOneIsSaid)
{
    // With SIMILSN on, field 4 becomes the similar product's code.
    parametros["SIMILSN"] = "S";
    TFCadProd f;
    CadProd.CadProdInclusao = true;
    abrir(f);
    EXPECT_EQ(f.LabelTextEdit4->text(), "Produto Similar");
    // A lookup that finds no rows is reported as an unknown product.
    db.on("From PRODUTO Where PRODCODBARRA=").rows({"PRODUTO", "PRODNOME", "PRODATIV", "PRODCODBARRA"});
    f.cxTextEdit4->setFocus();
    // The code typed goes to the query as a bind value exactly as typed, quote and all, rather
    // than being pasted into its text.
    QTest::keyClicks(f.cxTextEdit4, "999' or 1=1 --");
    QTest::keyClick(f.cxTextEdit4, Qt::Key_Return);
    EXPECT_EQ(operador.last(), QString::fromUtf8("Produto Não Cadastrado!"));
    EXPECT_EQ(db.callsWith("From PRODUTO Where PRODCODBARRA=").back().binds.value(0).toString(), "999' or 1=1 --");
    // An unknown code copies nothing.
    EXPECT_TRUE(db.callsWith("Insert InTo").empty());

    // Now the code finds product 42.
    db.on("From PRODUTO Where PRODCODBARRA=").row({"PRODUTO", "PRODNOME", "PRODATIV", "PRODCODBARRA"}, {42, "TINTA BASE", "A", "4242"});
    similarResponder(db);
    f.cxTextEdit4->selectAll();
    QTest::keyClicks(f.cxTextEdit4, "4242");
    // Enter copies, and leaving the field afterwards must not copy again, which the single call of
    // each statement below shows.
    QTest::keyClick(f.cxTextEdit4, Qt::Key_Return);   // Enter, then leaving: one copy
    f.cxTextEdit3->setFocus();
    EXPECT_EQ(f.cxTextEdit5->text(), "TINTA BASE");
    EXPECT_EQ(f.cxButtonEdit8->text(), "32091010");
    // The price 59.9 read from the similar product shows as "59,90".
    EXPECT_EQ(f.cxCurrencyEdit32->text(), "59,90");
    // Each child table of product 42 is replaced on 5501: its rows are deleted, then selected from
    // 42 into it.
    const QStringList copia = {"Delete From PRODUTO_GRADE Where PRODUTO = 5501",
                               "Insert InTo PRODUTO_GRADE(PRODUTO,GRADE1,GRADE2,GRADE3,GRADE4,GRADE5,GRADE6,GRADE7,GRADE8,GRADE9,"
                               "GRADE10,GRADE11,GRADE12,GRADE13) Select 5501,GRADE1",
                               "Delete From MATPRIM_PROD Where PRODUTO = 5501",
                               "Select PRODMAT,5501,PRODMATQUANT,UNIDADE,SETOR FROM MATPRIM_PROD WHERE PRODUTO=42",
                               "Select 5501,SERCOD,DESCRI,TITD01,TITD02,DESC01,DESC02 FROM PRODUTO_SERV_EXT WHERE PROCOD=42",
                               "Select 5501,SERVICO,SERVPRODQUAT,UNIDADE FROM SERV_PROD WHERE PRODUTO=42",
                               "SELECT 5501,CODOPC,CODTIP,QUAOPC,VALUNI FROM PRODUTO_OPCIONAL WHERE CODPRO=42"};
    for (const QString& c : copia) EXPECT_EQ(db.callsWith(c).size(), 1u) << c.toStdString();
}

TEST_F(CadProdTela, SimilarCopyFailingHalfwayLeavesTheChildRowsAsTheyWereAndCanBeRetried)
{
    parametros["SIMILSN"] = "S";
    TFCadProd f;
    CadProd.CadProdInclusao = true;
    abrir(f);
    db.on("From PRODUTO Where PRODCODBARRA=").row({"PRODUTO", "PRODNOME", "PRODATIV", "PRODCODBARRA"}, {42, "TINTA BASE", "A", "4242"});
    // The options copy fails once with a deadlock.
    db.on("FROM PRODUTO_OPCIONAL WHERE CODPRO=42").error("Transaction was deadlocked").once();
    f.cxTextEdit4->setFocus();
    QTest::keyClicks(f.cxTextEdit4, "4242");
    QTest::keyClick(f.cxTextEdit4, Qt::Key_Return);
    EXPECT_TRUE(operador.last().contains("deadlocked"));
    // The sizes, composition and services already replaced go back with the options that failed.
    std::vector<FakeCall> desfeitas = db.undone();
    QStringList textos;
    for (const FakeCall& c : desfeitas) textos << c.sql;
    for (const char* t : {"Delete From PRODUTO_GRADE Where PRODUTO = 5501", "Delete From MATPRIM_PROD Where PRODUTO = 5501",
                          "Delete From PRODUTO_SERV_EXT Where PROCOD = 5501", "Delete From SERV_PROD Where PRODUTO = 5501"})
        EXPECT_TRUE(textos.join("\n").contains(t)) << t;
    // Not taken as copied: Enter again copies it.
    const size_t antes = db.callsWith("Delete From PRODUTO_GRADE").size();
    QTest::keyClick(f.cxTextEdit4, Qt::Key_Return);
    EXPECT_EQ(db.callsWith("Delete From PRODUTO_GRADE").size(), antes + 1);
    // The retry succeeds, so nothing more is undone.
    EXPECT_EQ(db.undone().size(), desfeitas.size());
}

TEST_F(CadProdTela, AnExistingProductKeepsItsDataWhenItsSimilarCodeIsTabbedThroughOrTheCopyDeclined)
{
    parametros["SIMILSN"] = "S";
    // The existing product loads with "4242" as its similar code and a price of 25.9.
    placeholder({{"PRODCODBARRA", "7890"}, {"PRODNOME", "TINTA AZUL"}, {"CODFINAME", "4242"}, {"PRODPRECVEND", "25.9"}});
    CadProd.CadProdProduto = 900;
    TFCadProd f;
    abrir(f);
    db.on("From PRODUTO Where PRODCODBARRA=").row({"PRODUTO", "PRODNOME", "PRODATIV", "PRODCODBARRA"}, {43, "TINTA BASE", "A", "4343"});
    similarResponder(db);
    // Calls are cleared after the load, so only what the similar field does is counted from here
    // on.
    db.clearCalls();
    // Tabbing through the code it was loaded with, and Enter on it: nothing is read or replaced.
    f.cxTextEdit4->setFocus();
    // Enter and Tab on the code the product was loaded with neither query nor ask.
    QTest::keyClick(f.cxTextEdit4, Qt::Key_Return);
    QTest::keyClick(f.cxTextEdit4, Qt::Key_Tab);
    EXPECT_TRUE(db.callsWith("From PRODUTO Where PRODCODBARRA=").empty());
    EXPECT_TRUE(db.callsWith("PRODUTO_GRADE").empty());
    EXPECT_TRUE(operador.questions().empty());

    // Another code: asked first; No replaces nothing and is not asked again on leaving.
    f.cxTextEdit4->setFocus();
    f.cxTextEdit4->selectAll();
    // A different code is typed, and the lookup finds product 43 as "TINTA BASE".
    QTest::keyClicks(f.cxTextEdit4, "4343");
    // The operator declines the copy.
    operador.answer(false);
    QTest::keyClick(f.cxTextEdit4, Qt::Key_Return);
    ASSERT_EQ(operador.questions().size(), 1u);
    EXPECT_TRUE(operador.questions()[0].contains("TINTA BASE"));
    // Leaving the field after the refusal does not ask a second time for the same code.
    QTest::keyClick(f.cxTextEdit4, Qt::Key_Tab);
    EXPECT_EQ(operador.questions().size(), 1u);
    // The loaded name and price stay, and no child table is touched.
    EXPECT_EQ(f.cxTextEdit5->text(), "TINTA AZUL");
    EXPECT_EQ(f.cxCurrencyEdit32->text(), "25,90");
    for (const char* t : {"PRODUTO_GRADE", "MATPRIM_PROD", "SERV_PROD", "PRODUTO_OPCIONAL"}) EXPECT_TRUE(db.callsWith(t).empty()) << t;

    // Yes copies.
    db.on("From PRODUTO Where PRODCODBARRA=").row({"PRODUTO", "PRODNOME", "PRODATIV", "PRODCODBARRA"}, {44, "TINTA BASE", "A", "4444"});
    f.cxTextEdit4->setFocus();
    f.cxTextEdit4->selectAll();
    QTest::keyClicks(f.cxTextEdit4, "4444");
    // The operator accepts, which is the second question so far.
    operador.answer(true);
    QTest::keyClick(f.cxTextEdit4, Qt::Key_Return);
    EXPECT_EQ(operador.questions().size(), 2u);
    EXPECT_EQ(f.cxTextEdit5->text(), "TINTA BASE");
    // The copy replaces the grade of product 900, the one on the form.
    EXPECT_EQ(db.callsWith("Delete From PRODUTO_GRADE Where PRODUTO = 900").size(), 1u);
}

TEST_F(CadProdTela, PlusButtonChoosesTheNewRecordAndTheSubgroupNeedsAGroup)
{
    TFCadProd f;
    CadProd.CadProdInclusao = true;
    abrir(f);
    // The subgroup's plus button with no group chosen shows an error and opens no dialog.
    QTest::mouseClick(f.cxButton15, Qt::LeftButton);
    EXPECT_EQ(operador.last(), "Erro: O Grupo deve ser Informado!");
    EXPECT_EQ(operador.messages().back().icone, ui::Icone::Erro);
    EXPECT_TRUE(operador.dialogs().empty());
    // Cancelled: nothing changes.
    operador.onModal("TFCadGeral", [](QDialog&) { return int(QDialog::Rejected); });
    QTest::mouseClick(f.cxButton14, Qt::LeftButton);
    EXPECT_EQ(f.Codigos[CadProdListaTipo::Grupo].codigo, "0");
    EXPECT_EQ(f.cxComboBox4->currentText(), "");
    // An accepted dialog hands back the new record through the shared CadGeral fields.
    operador.onModal("TFCadGeral", [](QDialog&) {
        // The group button opens the dialog on table "GRUP".
        EXPECT_EQ(CadGeral.CadGeralTabela, "GRUP");
        CadGeral.CadGeralGravado = true;
        CadGeral.CadGeralCodigo = 12;
        CadGeral.CadGeralDescricao = "VERNIZES";
        return int(QDialog::Accepted);
    });
    db.clearCalls();
    QTest::mouseClick(f.cxButton14, Qt::LeftButton);
    EXPECT_EQ(f.Codigos[CadProdListaTipo::Grupo].codigo, "12");
    EXPECT_EQ(f.cxComboBox4->currentText(), "VERNIZES");
    // After the new group 12, the group list is read again and the subgroup list is read filtered
    // by 12.
    EXPECT_EQ(db.callsWith("Select GRUPNOME from GRUPO").size(), 1u);
    EXPECT_EQ(db.callsWith("Select SUBGNOME from SUBGRUPO Where SUBGNOME<>'' and GRUPO=12").size(), 1u);
    // Leaving the list with the chosen name asks nothing more.
    f.cxComboBox4->setFocus();
    f.cxTextEdit5->setFocus();
    // Leaving the combo with the name the dialog set needs no lookup, since its code is already
    // known.
    EXPECT_TRUE(db.callsWith("Select GRUPO from GRUPO Where").empty());
}

TEST_F(CadProdTela, F10WhileStillInAListSavesTheNameJustTyped)
{
    TFCadProd f;
    CadProd.CadProdInclusao = true;
    abrir(f);
    preencher(f);
    // FERRAGENS resolves to group 8.
    db.on("Select GRUPO from GRUPO Where GRUPNOME='FERRAGENS'").row({"GRUPO"}, {8});
    // FERRAGENS is typed but focus does not leave the group combo, so only F10 can resolve it.
    escolher(f.cxComboBox4, "FERRAGENS");   // not left
    escolher(f.cxComboBox5, "LATEX");
    f.cxTextEdit5->setFocus();
    // LT is typed into the sale unit, and F10 is pressed from inside that combo.
    escolher(f.cxComboBox12, "LT");
    db.on("Select UNIDADE from UNIDADE Where UNIDNOME='LT'").row({"UNIDADE"}, {"LT"});
    QTest::keyClick(f.cxComboBox12, Qt::Key_F10);
    const auto c = db.callsWith("exec sp_produto_json");
    ASSERT_EQ(c.size(), 1u);
    // Before building the document, F10 resolves both names just typed; the document's fields are
    // separated by "\r".
    EXPECT_TRUE(c[0].sql.contains("\"produndvend\": \"LT\",\r"));
    EXPECT_TRUE(c[0].sql.contains("\"grupo\": 8,\r"));
    EXPECT_FALSE(f.isVisible());
}

TEST_F(CadProdTela, ExistingProductLoadsItsRowAndHasNoInitialStock)
{
    // An existing row with a NULL FORALINHA and CODMONTAG and currency 0, so the defaults for NULL
    // and zero are shown.
    placeholder({{"PRODCODBARRA", "7890"}, {"PRODNOME", "TINTA AZUL"}, {"GRUPO", 4}, {"GRUPNOME", "TINTAS"}, {"SUBGRUPO", 2},
                 {"SUBGNOME", "LATEX"}, {"FABRICANTE", 9}, {"FABRNOME", "SUVINIL"}, {"PRODUNDVEND", "UN"}, {"UNIVEN", "UN"},
                 {"PRODPRECVEND", "25.9"}, {"FORALINHA", QVariant()}, {"PRODMOEDA", 0}, {"INCLUIO", "JOSE"},
                 {"CODMONTAG", QVariant()}});
    CadProd.CadProdProduto = 900;
    // Rights are read but return no row, so the user holds none of them.
    db.on("USUACESSA = 'S'").rows({"INCLUIR", "ALTERAR", "EXCLUIR", "CONSULT", "USUACESSA"});   // no row: no right
    TFCadProd f;
    abrir(f);
    EXPECT_TRUE(db.callsTo("SP_PRODUTO_INCLUIR").empty());
    // For an existing product the load ensures its ICMS row and makes no placeholder.
    EXPECT_FALSE(db.callsWith("IF NOT EXISTS(SELECT CODPRO FROM PRODUTO_ICMS WHERE CODPRO=900)").empty());
    EXPECT_EQ(f.Label1->text(), "Alterar");
    EXPECT_EQ(f.Label3->text(), "JOSE");
    // With no rights the price panel is disabled; an existing product has no initial stock row.
    EXPECT_FALSE(f.PainelPrecos->isEnabled());
    EXPECT_TRUE(f.LinhaEstoque->isHidden());
    EXPECT_TRUE(f.cxCheckGroup1[0]->isChecked());   // NULL shows marked
    EXPECT_EQ(f.MoedaCodigo, "1");                  // currency 0 shows and saves 1
    EXPECT_EQ(f.cxComboBox5->currentText(), "LATEX");
    EXPECT_EQ(QApplication::focusWidget(), f.cxTextEdit2);
    // Its own barcode is no duplicate; the save sends no stock and no labels.
    QTest::keyClick(f.cxTextEdit2, Qt::Key_F10);
    // Its own barcode is not checked as a duplicate at all.
    EXPECT_TRUE(db.callsWith("PRODCODBARRA='7890'").empty());
    const auto c = db.callsWith("exec sp_produto_json");
    ASSERT_EQ(c.size(), 1u) << operador.texts().join(" / ").toStdString();
    // The document goes inside the save's condition: the row as this form read it.
    EXPECT_TRUE(c[0].sql.contains("\"prodmoeda\": 1,\r\"cor\": 0,\r\"comiss\": 0,\r\"codcolecao\": 0,\r\"qtdatacado\": 0\r}',900\n"));
    // The row is locked with UPDLOCK/HOLDLOCK before the document, as the save's condition.
    EXPECT_TRUE(c[0].sql.indexOf("WITH (UPDLOCK, HOLDLOCK) WHERE PRODUTO=900") < c[0].sql.indexOf("exec sp_produto_json"));
    // An existing product posts no stock and queues no labels, and it is not deleted.
    EXPECT_TRUE(db.callsTo("SP_CONTAGEM_ESTOQUE").empty());
    EXPECT_TRUE(db.callsWith("ETIQUETA_CODB").empty());
    EXPECT_FALSE(excluido(900));
}

TEST_F(CadProdTela, ChangeLogAndPromotionsAreReadWhenTheirTabsShow)
{
    CadProd.CadProdProduto = 900;
    TFCadProd f;
    abrir(f);
    // Opening the form does not read the change log.
    EXPECT_TRUE(db.callsWith("FROM PRODUTO_LOG").empty());
    db.on("FROM PRODUTO_LOG").rows({"CODLAN", "DATLAN", "PRONOM", "VALVEN", "CMEDIO", "VALCOM", "CODBAR", "CODREF", "CONF", "TIPLOG",
                                    "USUARIO", "MODNOME", "FABRNOME", "GRUPNOME", "SUBGNOME"},
                                   {{1, "2026-12-01", "TINTA", "25.9", "10", "11", "7890", "R1", "S", "INCLUIR", "JOSE", "Produtos",
                                     "SUVINIL", "TINTAS", "LATEX"}});
    db.on("FROM PRODUTO_PROMOCAO").rows({"PROCOD", "PROMOC", "DATCAD", "DATINI", "DATFIM", "VALVEN", "ESTOQC", "EMPFANTASIA",
                                         "USUARIO", "CONFSN", "DESCRI"},
                                        {{900, 3, "2026-11-01", "2026-12-01", "2026-12-31", "19.9", 0, "LOJA 3", "ANA", "S", "NATAL"}});
    // Showing the log's tab reads it once, bound to product 900.
    f.cxPageControl1->setCurrentWidget(f.cxTabSheet16);
    ASSERT_EQ(db.callsWith("FROM PRODUTO_LOG").size(), 1u);
    EXPECT_EQ(db.callsWith("FROM PRODUTO_LOG")[0].binds, QVariantList{900});
    EXPECT_EQ(f.ADOQRegistLog->rowCount(), 1);
    // The model keeps the rule's column order: 9 is TIPLOG and 14 is SUBGNOME.
    EXPECT_EQ(f.ADOQRegistLog->valor(0, 9).toString(), "INCLUIR");
    EXPECT_EQ(f.ADOQRegistLog->valor(0, 14).toString(), "LATEX");
    f.cxPageControl1->setCurrentWidget(f.cxTabSheet4);
    // The promotions model has its own column order: 6 is DESCRI and 3 is EMPFANTASIA.
    EXPECT_EQ(f.ADOQPromocaoProduto->valor(0, 6).toString(), "NATAL");
    EXPECT_EQ(f.ADOQPromocaoProduto->valor(0, 3).toString(), "LOJA 3");
    // Ctrl+Alt+T shows the diagnostic log with the product's statement; Ctrl+Alt+F hides it.
    f.cxPageControl1->setCurrentWidget(f.cxTabSheet1);
    // The diagnostic memo shows the product's load statement.
    QTest::keyClick(f.cxTextEdit2, Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(f.Memo1->isVisible());
    EXPECT_TRUE(f.Memo1->toPlainText().contains("Where PRODUTO=900"));
    QTest::keyClick(f.cxTextEdit2, Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(f.Memo1->isVisible());
}

TEST_F(CadProdTela, PhotoIsTheFolderAndTheFileName)
{
    // The photo folder is built in the temp folder as raiz/C/Fotos.
    QDir(pasta.path()).mkpath("raiz/C/Fotos");
    QFile cfg(pasta.filePath("configQX.sys"));
    ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
    // The config file names a C: folder, which the test expects to resolve under raiz/C/Fotos in
    // the temp folder.
    cfg.write("C:\\configQX=C:\\Fotos\r\n");
    cfg.close();
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(pasta.filePath("raiz/C/Fotos/azul.png")));
    // The row holds only the file name of the photo.
    placeholder({{"PRODFOTO", "azul.png"}});
    CadProd.CadProdProduto = 900;
    TFCadProd f;
    abrir(f);
    EXPECT_TRUE(CadProd.CadProdPastaFotos.endsWith("raiz/C/Fotos/"));
    EXPECT_FALSE(f.cxImage1->pixmap().isNull());
    // A name whose file does not exist clears the image.
    f.cxButtonEdit12->setText("falta.png");
    EXPECT_TRUE(f.cxImage1->pixmap().isNull());
    // A file picked inside the folder is kept by its name, as the display reads it.
    f.FotoEscolher = [](const QString& p) { return p + "azul.png"; };
    f.FotoEscolherClick();
    // Only the file name is kept, not the full path.
    EXPECT_EQ(f.cxButtonEdit12->text(), "azul.png");
    EXPECT_FALSE(f.cxImage1->pixmap().isNull());
}

// The initial stock refused by its procedure ('N' in @CHE), its answer come
// or lost: the server's words are told, never that the stock was written,
// no label is queued, and the saved product stays.
TEST_F(CadProdTela, RefusedInitialStockIsSaidAndTheSavedProductStays)
{
    // The refusal is run twice, once with the answer arriving and once with it lost after the
    // commit.
    for (const bool perdida : {false, true}) {
        SCOPED_TRACE(perdida ? "answer lost" : "answered");
        // recomecar clears everything and puts SetUp's rules back, so the stock rule below
        // replaces the default "S" answer.
        recomecar();
        FakeRule& r = db.proc("SP_CONTAGEM_ESTOQUE").outputs({{"CHE", "N"}, {"MEN", "Deposito bloqueado"}});
        // The lost answer fires once only.
        if (perdida) r.lost().once();
        TFCadProd f;
        CadProd.CadProdInclusao = true;
        abrir(f);
        preencher(f);
        QTest::keyClick(f.cxTextEdit5, Qt::Key_F10);
        // The procedure's own MEN text is shown in an error box.
        EXPECT_TRUE(operador.last().endsWith("Deposito bloqueado")) << operador.last().toStdString();
        EXPECT_EQ(operador.messages().back().icone, ui::Icone::Erro);
        EXPECT_FALSE(operador.texts().join('\n').contains("foi gravado")) << operador.texts().join('\n').toStdString();
        EXPECT_TRUE(db.callsWith("ETIQUETA_CODB").empty());
        EXPECT_TRUE(f.isVisible());
        EXPECT_FALSE(CadProd.CadProdGravado);
        // F11 closes without deleting 5501, because its document already committed.
        QTest::keyClick(f.cxTextEdit5, Qt::Key_F11);
        EXPECT_FALSE(excluido(5501));
    }
}

// A save that fails after the initial stock or at the labels: the form stays
// open, and F10 again does only what is left: the stock of 3 posted once,
// the labels queued once (a refused queue leaves none behind).
TEST_F(CadProdTela, ASaveThatFailsLateIsFinishedByF10WithoutPostingOrQueueingTwice)
{
    // estoques and rotulos count every attempt across both F10 presses, including the one that
    // failed.
    struct Caso {
        const char* nome;
        std::function<void(FakeDatabase&)> falhar;
        size_t estoques;   // SP_CONTAGEM_ESTOQUE runs in all
        size_t rotulos;    // label queues sent in all
    };
    const Caso casos[] = {
        {"the labels", [](FakeDatabase& d) { d.on("Insert Into ETIQUETA_CODB").error("Disco cheio").then().affected(3); }, 1, 2},
        {"the stock", [](FakeDatabase& d) { d.proc("SP_CONTAGEM_ESTOQUE").error("Disco cheio").then().outputs({{"CHE", "S"}, {"MEN", ""}}); }, 2, 1},
    };
    for (const Caso& c : casos) {
        db.clearCalls();
        operador.clear();
        // Rules accumulate across cases, which is why 860–861 reset them for the next case.
        c.falhar(db);
        TFCadProd f;
        CadProd.CadProdInclusao = true;
        abrir(f);
        preencher(f);
        QTest::keyClick(f.cxTextEdit5, Qt::Key_F10);
        EXPECT_TRUE(operador.last().contains("Disco cheio")) << c.nome << ": " << operador.last().toStdString();
        EXPECT_TRUE(f.isVisible()) << c.nome;
        EXPECT_FALSE(CadProd.CadProdGravado) << c.nome;
        // The second F10 finishes the save and closes the form.
        QTest::keyClick(f.cxTextEdit5, Qt::Key_F10);
        EXPECT_FALSE(f.isVisible()) << c.nome << ": " << operador.last().toStdString();
        EXPECT_TRUE(CadProd.CadProdGravado) << c.nome;
        EXPECT_EQ(db.callsTo("SP_CONTAGEM_ESTOQUE").size(), c.estoques) << c.nome;
        // Every stock run posts the quantity 3 typed, never a doubled one.
        for (const FakeCall& e : db.callsTo("SP_CONTAGEM_ESTOQUE")) EXPECT_EQ(Money::fromVariant(e.input("QUA")), Money(3)) << c.nome;
        EXPECT_EQ(db.callsWith("Insert Into ETIQUETA_CODB").size(), c.rotulos) << c.nome;
        // Only one label insert commits, whatever number was sent.
        EXPECT_EQ(db.committed("Insert Into ETIQUETA_CODB"), 1) << c.nome;
        EXPECT_EQ(db.callsWith("exec sp_produto_json").size(), 2u) << c.nome << ": the document is sent again, the server updates it";
        EXPECT_FALSE(excluido(5501)) << c.nome;
        db.clearRules();
        SetUp();
    }
}

// Once the initial stock is posted its quantity can no longer change on the form.
TEST_F(CadProdTela, ThePostedStockIsNoLongerEditable)
{
    // The label queue always fails, so the form stays open after the stock has been posted.
    db.on("Insert Into ETIQUETA_CODB").error("Disco cheio");
    TFCadProd f;
    CadProd.CadProdInclusao = true;
    abrir(f);
    preencher(f);
    // The quantity can be edited before the save and becomes read-only once the stock is posted,
    // still holding 3.
    EXPECT_FALSE(f.cxCurrencyEdit12->isReadOnly());
    QTest::keyClick(f.cxTextEdit5, Qt::Key_F10);
    EXPECT_TRUE(f.cxCurrencyEdit12->isReadOnly());
    EXPECT_EQ(f.cxCurrencyEdit12->valor(), Money(3));
}

TEST_F(CadProdTela, DuplicateDescriptionOnlyWithSwitch233)
{
    // Another product, 77, inactive, already holds the description TINTA.
    db.on("From PRODUTO Where PRODUTO<>5501 and PRODNOME=").row({"PRODUTO", "PRODNOME", "PRODATIV", "PRODCODBARRA"}, {77, "TINTA", "I", "111"});
    {
        TFCadProd f;
        CadProd.CadProdInclusao = true;
        abrir(f);
        f.cxTextEdit5->setFocus();
        QTest::keyClicks(f.cxTextEdit5, "TINTA");
        f.cxTextEdit3->setFocus();
        // Without switch 233, a duplicate description asks nothing.
        EXPECT_TRUE(operador.questions().empty());
        QTest::keyClick(f.cxTextEdit3, Qt::Key_F11);
    }
    // Switch 233 is enabled from here on.
    db.on("CODIGO=233)").row({"ABILIT", "VALOR"}, {"S", ""});
    // The shared CadProd state is reset before the second form.
    CadProdReiniciar();
    TFCadProd f;
    CadProd.CadProdInclusao = true;
    abrir(f);
    operador.answer(true);
    f.cxTextEdit5->setFocus();
    QTest::keyClicks(f.cxTextEdit5, "TINTA");
    f.cxTextEdit3->setFocus();
    ASSERT_EQ(operador.questions().size(), 1u);
    EXPECT_EQ(operador.questions()[0],
              QString::fromUtf8("Esta Descrição já está cadastrado com o codigo de barras \"111\" e esta inativo. Deseja Reativar este produto?"));
    // Accepting reactivation turns the form into an alteration of product 77: it is no longer an
    // inclusion.
    EXPECT_EQ(f.Label1->text(), " Reativar");
    EXPECT_FALSE(CadProd.CadProdInclusao);
}

// "Produto Similar" for a user without the price right: the description and
// the weights are copied, the price panel's values stay as loaded, and F10
// sends them as loaded. With the right the prices come along.
TEST_F(CadProdTela, ASimilarProductsPricesAreCopiedOnlyWithThePriceRight)
{
    // The same copy is run with and without the price right, the ALTERAR column of the rights row.
    for (const bool direito : {false, true}) {
        SCOPED_TRACE(direito ? "with the right" : "without the right");
        db.clearCalls();
        operador.clear();
        CadProdReiniciar();
        parametros["SIMILSN"] = "S";
        db.on("USUACESSA = 'S'").row({"INCLUIR", "ALTERAR", "EXCLUIR", "CONSULT", "USUACESSA"},
                                     {"S", direito ? "S" : "N", "N", "N", "S"});
        placeholder({{"PRODCODBARRA", "7890"}, {"PRODNOME", "TINTA AZUL"}, {"PRODUNDVEND", "UN"}, {"UNIVEN", "UN"}, {"GRUPO", 4},
                     {"GRUPNOME", "TINTAS"}, {"SUBGRUPO", 2}, {"SUBGNOME", "LATEX"}, {"FABRICANTE", 9}, {"FABRNOME", "SUVINIL"},
                     {"PRODPRECVEND", "25.9"}, {"PRODLUCRO", "10"}, {"PRODMARG", "5"}, {"PRODCUSTMEDIO", "12"},
                     {"PRODULTPCCOMP", "11"}, {"PRODVALVEND2", "3"}});
        CadProd.CadProdProduto = 900;
        TFCadProd f;
        abrir(f);
        // The price panel is enabled only with the right.
        EXPECT_EQ(f.PainelPrecos->isEnabled(), direito);
        db.on("From PRODUTO Where PRODCODBARRA=").row({"PRODUTO", "PRODNOME", "PRODATIV", "PRODCODBARRA"}, {43, "TINTA BASE", "A", "4343"});
        similarResponder(db);
        f.cxTextEdit4->setFocus();
        f.cxTextEdit4->selectAll();
        QTest::keyClicks(f.cxTextEdit4, "4343");
        operador.answer(true);
        QTest::keyClick(f.cxTextEdit4, Qt::Key_Return);
        EXPECT_EQ(f.cxTextEdit5->text(), "TINTA BASE");
        // The similar product's 3.6 weight shows with three decimals.
        EXPECT_EQ(f.cxCurrencyEdit24->text(), "3,600");
        QTest::keyClick(f.cxTextEdit5, Qt::Key_F10);
        ASSERT_FALSE(f.isVisible()) << operador.texts().join(" | ").toStdString();
        const QString doc = documento();
        // Each price either comes from the similar product (59.9, 40, 30, …) or stays at the value
        // loaded (25.9, 10, 5, …).
        const std::pair<const char*, const char*> precos[] = {
            {"\"prodprecvend\": ", direito ? "59.9," : "25.9,"}, {"\"prodlucro\": ", direito ? "40," : "10,"},
            {"\"prodmarg\": ", direito ? "30," : "5,"},         {"\"prodcustmedio\": ", direito ? "42.8," : "12,"},
            {"\"produltpccomp\": ", direito ? "41," : "11,"},   {"\"prodvalvend2\": ", direito ? "17.1," : "3,"}};
        for (const auto& [chave, valor] : precos)
            EXPECT_TRUE(doc.contains(QString(chave) + valor)) << chave << valor << "\n" << doc.toStdString();
        // Weights are copied in both cases.
        EXPECT_TRUE(doc.contains("\"prodpesol\": 3.6,")) << doc.toStdString();
        db.clearRules();
        SetUp();
    }
}

// A set-up read that the server refuses, or whose rows stop arriving, leaves
// nothing to write back: the form says so and closes, no document is sent
// (not even by an F10 pressed at once), and a new product's placeholder goes.
TEST_F(CadProdTela, ASetUpReadThatFailsClosesTheFormWithoutWriting)
{
    // trecho picks the read that goes wrong; cortada means its rows stop arriving instead of the
    // server refusing it.
    struct Caso {
        const char* nome;
        const char* trecho;
        bool cortada;
    };
    const Caso casos[] = {
        {"company settings", "left join PARAMPROG_PRODUTO", false},
        {"window switch", "CODIGO=252)", false},
        {"rights of the form", "USUACESSA = 'S'", false},
        {"rights cut short", "USUACESSA = 'S'", true},
        {"description switch", "CODIGO=233)", false},
        {"product row", "From PRODUTO P", false},
        {"product row cut short", "From PRODUTO P", true},
        {"group list", "Select GRUPNOME from GRUPO", false},
        {"size labels", "From PRODUTO_GRADE Where PRODUTO = ", false},
    };
    // Every failing read is tried for an existing product and for a new one.
    for (const bool novo : {false, true})
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(c.nome) + (novo ? " (new product)" : " (existing product)"));
            db.clearCalls();
            operador.clear();
            CadProdReiniciar();
            configurar();
            // A cut read answers one row that is cut off after zero rows, so none arrive.
            if (c.cortada) db.on(c.trecho).row({"X"}, {1}).cutAfter(0);
            else db.on(c.trecho).error("Login timeout expired");
            CadProd.CadProdInclusao = novo;
            CadProd.CadProdProduto = novo ? 0 : 900;
            TFCadProd f;
            // The form is shown without abrir, because the load is meant to fail rather than
            // enable the form.
            f.show();
            // An F10 pressed before the load must not send anything.
            QTest::keyClick(&f, Qt::Key_F10);
            // A read of the load fails when its timer fires; QTRY_VERIFY would leave the test quietly on a timeout.
            if (f.TIniciar.isActive()) TimerDisparar(&f.TIniciar);
            // The form closes on its own once the load fails.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !f.isVisible(); }));
            const QString dito = operador.texts().join(" | ");
            EXPECT_TRUE(dito.contains(QString::fromUtf8("Não foi possível carregar o cadastro do produto"))) << dito.toStdString();
            EXPECT_TRUE(db.callsWith("exec sp_produto_json").empty());
            EXPECT_FALSE(CadProd.CadProdGravado);
            // A placeholder made before the failing read is deleted; if the read fails before it
            // is made, there is nothing to delete.
            if (novo && !db.callsTo("SP_PRODUTO_INCLUIR").empty()) EXPECT_TRUE(excluido(5501));
            // Existing product 900 is never deleted.
            EXPECT_FALSE(excluido(900));
            // The rule added for the case is dropped and the default rules come back before the
            // next one.
            db.clearRules();
            SetUp();
        }
}
