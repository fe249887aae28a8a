// The sizes tab: the generation and its refusals as tables, the statements
// fixed by golden files, then the real form: labels left one by one, the
// generation over an existing row, the codes added, changed and removed.
#include "CadProdTela.h"
#include "platform/db/Pendencia.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "products/UCadProdGrade.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ServidorModelo.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

namespace {

QStringList rotulos(const GradeRotulos& r)
{
    QStringList l;
    for (const QString& s : r)
        if (!s.isEmpty()) l << s;
    return l;
}

}  // namespace

// Each case pairs start, end and step with the non-empty labels expected. For example, 35..40 by 2
// yields 35, 37 and 39 because 41 would pass 40. A start above the end yields nothing. 1..100 by 1
// stops after 13 labels. A zero or negative step also yields nothing from the generator itself,
// even though validation refuses such a step before generation is reached.
TEST(CadProdGrade, GenerationNeverPassesTheLastNumber)
{
    struct Caso {
        int inicio, fim, passo;
        QStringList esperado;
    };
    const Caso casos[] = {
        {35, 40, 2, {"35", "37", "39"}},
        {33, 38, 2, {"33", "35", "37"}},
        {38, 38, 1, {"38"}},
        {40, 38, 1, {}},
        {40, 38, 5, {}},
        {1, 100, 1, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13"}},
        {10, 20, 0, {}},
        {10, 20, -2, {}},
    };
    // The streamed range and step name the failing case, since every case shares one assertion.
    for (const Caso& c : casos) EXPECT_EQ(rotulos(GradeGerar(c.inicio, c.fim, c.passo)), c.esperado) << c.inicio << ".." << c.fim << "/" << c.passo;

    struct Falha {
        const char *inicio, *fim, *passo;
        const char* mensagem;
        int campo;
    };
    // Each refusal carries its message, which is compared exactly, and the index of the field to
    // focus: 0 for the start, 1 for the end, 2 for the step. Empty fields are checked in that
    // order, and then the step's sign.
    const Falha falhas[] = {
        {"", "40", "2", "Erro: O Campo Grade Inicial deve ser Informado!", 0},
        {"35", "", "2", "Erro: O Campo Grade Final deve ser Informado!", 1},
        {"35", "40", "", "Erro: O Campo Entervalo entre Grade deve ser Informado!", 2},
        {"35", "40", "0", "Erro: O Campo Entervalo não pode ter valor Zero!", 2},
        {"35", "40", "-2", "Erro: O Campo Entervalo deve ser maior que Zero!", 2},
    };
    for (const Falha& f : falhas) {
        const auto r = GradeGeracaoValidar(f.inicio, f.fim, f.passo);
        // A result exists only for a refusal, so it is asserted before being dereferenced; a
        // complete, positive input gives none, as the last check shows.
        ASSERT_TRUE(r) << f.mensagem;
        // fromUtf8 is needed because the expected messages hold non-ASCII letters such as "ã".
        EXPECT_EQ(r->mensagem, QString::fromUtf8(f.mensagem));
        EXPECT_EQ(r->campo, f.campo);
    }
    EXPECT_FALSE(GradeGeracaoValidar("35", "40", "2"));
}

TEST(CadProdGrade, WriteShapesMatchTheirGoldenBatches)
{
    // "D'A" makes every shape quote its text, and " G " shows whether surrounding spaces reach the
    // statement; the golden files decide what is right.
    GradeRotulos r;
    r[0] = "P";
    r[1] = "D'A";
    r[2] = " G ";
    const std::vector<std::pair<const char*, QString>> formas = {
        {"grade_gerar.sql", GradeInserirSql(900, r)},
        {"grade_excluir.sql", GradeExcluirSql(900)},
        {"grade_rotulo1_novo.sql", GradeRotulo1Sql(900, "D'A", false).join('\n')},
        {"grade_rotulo1.sql", GradeRotulo1Sql(900, "P", true).join('\n')},
        {"grade_rotulo.sql", GradeRotuloSql(900, 7, "D'A").join('\n')},
        {"grade_gravar.sql", GradeGravarSql(5501, r).join('\n')},
        {"grade_codigo.sql", GradeCodigoIncluirSql("789'1", "02", 900, 0)},
        {"grade_codigo_excluir.sql", GradeCodigoExcluirSql(900, "02", "789'1")},
    };
    // The trailing newline matches the golden files' last line; multi-statement shapes are joined
    // with newlines before the comparison.
    for (const auto& [arquivo, sql] : formas) EXPECT_EQ((sql + "\n").toStdString(), golden(arquivo).toStdString()) << arquivo;
}

namespace {

// The fixture opens the product form on product 900 with no sizes row, no size codes, and two
// colours, AZUL with id 3 and VERDE with id 5, ordered by name as the lookup reads them.
class CadProdGradeTela : public CadProdTela {
public:
    void SetUp() override
    {
        CadProdTela::SetUp();
        // The column list with no rows means that, unless gradeExistente is called, the product
        // has no sizes row.
        db.on("From PRODUTO_GRADE Where PRODUTO = ").rows(colunas());
        db.on("From PRODUTO_GRADE_COD").rows({"GRADE", "CODIGO", "DESGRADE", "CORDES"});
        db.on("From MAQCOR Order by CORDES").rows({"MAQCOR", "CORDES"}, {{3, "AZUL"}, {5, "VERDE"}});
        CadProd.CadProdProduto = 900;
    }
    static QStringList colunas()
    {
        QStringList c;
        for (int i = 1; i <= 13; ++i) c << QString("GRADE%1").arg(i);
        return c;
    }
    // QStringList::value gives an empty string past the list's end, so a short list such as {"P",
    // "M", "G"} becomes a full 13-column row with the rest blank.
    void gradeExistente(const QStringList& r)
    {
        QVariantList v;
        for (int i = 0; i < 13; ++i) v << r.value(i);
        db.on("From PRODUTO_GRADE Where PRODUTO = ").row(colunas(), v);
    }
    // The sizes tab is made current first, so its widgets are shown and the visibility checks mean
    // something.
    CadProdGrade* aba(TFCadProd& f)
    {
        f.cxPageControl1->setCurrentWidget(f.cxTabSheet21);
        return f.Tamanhos;
    }
    // Selecting all first makes the typed text replace what the field held instead of being
    // appended to it.
    void digitar(QLineEdit* e, const QString& t)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, t);
    }
    // The three fields are filled in the order start, end, step, and only then is generate
    // clicked, so validation sees all three.
    void gerar(CadProdGrade* g, const char* a, const char* b, const char* c)
    {
        digitar(g->cxCurrencyEdit9, a);
        digitar(g->cxCurrencyEdit10, b);
        digitar(g->cxCurrencyEdit11, c);
        QTest::mouseClick(g->BBGeraG, Qt::LeftButton);
    }
};

}  // namespace

TEST_F(CadProdGradeTela, GenerationReplacesTheRowOnlyWithTheOperatorsConsent)
{
    // An existing row P, M, G makes generation a replacement, which must be confirmed, and shows
    // the remove button.
    gradeExistente({"P", "M", "G"});
    TFCadProd f;
    abrir(f);
    CadProdGrade* g = aba(f);
    EXPECT_EQ(f.findChild<QLineEdit*>("EG02")->text(), "M");
    EXPECT_TRUE(g->BBExcluir->isVisible());
    // A zero or negative step asks nothing and writes nothing.
    gerar(g, "35", "40", "-2");
    // The refusal moves the focus to the step field, index 2 in the validation table, and no
    // question is asked before it.
    EXPECT_EQ(operador.last(), "Erro: O Campo Entervalo deve ser maior que Zero!");
    EXPECT_EQ(QApplication::focusWidget(), g->cxCurrencyEdit11);
    EXPECT_TRUE(operador.questions().empty());
    // Declined: the labels stay.
    operador.answer(false);
    // With a valid step the replacement question is asked; declining it must leave both the server
    // and label 1 as they were.
    gerar(g, "35", "40", "2");
    EXPECT_EQ(operador.questions().back(), "Deseja mesmo Excluir das as grade deste Produto?");
    EXPECT_TRUE(db.callsWith("Delete from PRODUTO_GRADE").empty());
    EXPECT_EQ(g->EG[0]->text(), "P");
    // Accepted: removed, then the generated labels inserted at once.
    operador.answer(true);
    // The fields still hold 35, 40 and 2, so a second click repeats the same generation, and this
    // time it is confirmed.
    QTest::mouseClick(g->BBGeraG, Qt::LeftButton);
    EXPECT_EQ(db.callsWith("Delete from PRODUTO_GRADE Where PRODUTO = 900").size(), 1u);
    const auto ins = db.callsWith("Insert InTo PRODUTO_GRADE(PRODUTO,GRADE1,GRADE2");
    ASSERT_EQ(ins.size(), 1u);
    // There is one value per label column: the three generated labels, then ten empty strings for
    // the unused slots.
    EXPECT_TRUE(ins[0].sql.endsWith("Values (900,'35','37','39','','','','','','','','','','')"));
    EXPECT_EQ(g->EG[2]->text(), "39");
    EXPECT_EQ(g->EG[3]->text(), "");
}

TEST_F(CadProdGradeTela, LabelsAreWrittenAsTheyAreLeftAndLabelOneComesFirst)
{
    TFCadProd f;
    abrir(f);
    CadProdGrade* g = aba(f);
    // With no sizes row the remove button is hidden.
    EXPECT_FALSE(g->BBExcluir->isVisible());
    // Typing label 5 while label 1 is empty is refused on leaving: its text is cleared, focus
    // returns to label 1 and nothing is written.
    digitar(g->EG[4], "G");
    g->EG[5]->setFocus();
    EXPECT_EQ(operador.last(), "A Grade 1 deve ser a primeira a ser informada!");
    EXPECT_EQ(g->EG[4]->text(), "");
    EXPECT_EQ(QApplication::focusWidget(), g->EG[0]);
    EXPECT_TRUE(db.callsWith("PRODUTO_GRADE Set").empty());
    // Label 1 already has the focus from the refusal, so plain key clicks are enough; the quote is
    // doubled in both statements.
    QTest::keyClicks(g->EG[0], "P'");
    g->EG[1]->setFocus();
    EXPECT_EQ(db.callsWith("Insert InTo PRODUTO_GRADE(PRODUTO,GRADE1)Values(900,'P''')").size(), 1u);
    // Leaving a label writes the row and also renames the description of that size's codes, here
    // size '01'.
    EXPECT_EQ(db.callsWith("Update PRODUTO_GRADE_COD Set DESGRADE='P''' Where PRODUTO=900 and GRADE='01'").size(), 1u);
    // From here the read answers with a row, so leaving label 2 updates the column instead of
    // inserting a row.
    gradeExistente({"P'"});
    QTest::keyClicks(g->EG[1], "MED");
    g->EG[2]->setFocus();
    EXPECT_EQ(db.callsWith("Update PRODUTO_GRADE Set GRADE2='MED' Where PRODUTO=900").size(), 1u);
    EXPECT_EQ(db.callsWith("DESGRADE='MED' Where PRODUTO=900 and GRADE='02'").size(), 1u);
    // Labels are limited to three characters.
    EXPECT_EQ(g->EG[1]->maxLength(), 3);
    // Blanking label 1 and declining the removal brings the stored label back.
    operador.answer(false);
    // Blanking label 1 asks to remove the sizes; declining restores the stored "P'", and no Delete
    // is sent.
    g->EG[0]->setFocus();
    g->EG[0]->clear();
    g->EG[2]->setFocus();
    EXPECT_EQ(g->EG[0]->text(), "P'");
    EXPECT_TRUE(db.callsWith("Delete from PRODUTO_GRADE").empty());
}

TEST_F(CadProdGradeTela, CodesAddedWithTheirColourChangedAndRemoved)
{
    // One code, 7891-P for size 01 in AZUL, replaces the fixture's empty code list for this test.
    db.on("From PRODUTO_GRADE_COD").rows({"GRADE", "CODIGO", "DESGRADE", "CORDES"}, {{"01", "7891-P", "P", "AZUL"}});
    TFCadProd f;
    abrir(f);
    CadProdGrade* g = aba(f);
    ASSERT_EQ(g->Codigos->rowCount(), 1);
    // The footer counts the rows, and the colour lookup holds the fixture's two colours.
    EXPECT_EQ(g->cxGrid2->rodapeTexto(0), "1");
    EXPECT_EQ(g->cxLookupComboBox8->count(), 2);
    // Empty code.
    g->cxButtonEdit1->setFocus();
    QTest::keyClick(g->cxButtonEdit1, Qt::Key_Return);
    EXPECT_EQ(operador.last(), QString::fromUtf8("O Código deve ser informado!"));
    // No colour: 0; inserted: appended; the position moves on.
    db.proc("SP_PRODUTO_GRADE_CODIGO").rows({"OPERACAO", "DESCRICAO"}, {{"I", "P"}});
    QTest::keyClicks(g->cxButtonEdit1, "7891-X");
    QTest::keyClick(g->cxButtonEdit1, Qt::Key_Return);
    ASSERT_EQ(db.callsWith("EXEC SP_PRODUTO_GRADE_CODIGO").size(), 1u);
    // With no colour chosen the colour id is sent as 0; the arguments are code, size, product, an
    // empty string and the colour.
    EXPECT_EQ(db.callsWith("EXEC SP_PRODUTO_GRADE_CODIGO")[0].sql, "EXEC SP_PRODUTO_GRADE_CODIGO '7891-X','01',900,'',0");
    EXPECT_EQ(g->Codigos->rowCount(), 2);
    // After an insert the image combo moves on to "T2", and the code field is cleared for the next
    // code.
    EXPECT_EQ(g->cxImageComboBox3->currentText(), "T2");
    EXPECT_EQ(g->cxButtonEdit1->text(), "");
    // Editing the first row: the list waits for the change, which the procedure answers as a change.
    QTest::mouseClick(g->cxGrid2->tabela()->viewport(), Qt::LeftButton, {}, g->cxGrid2->botaoRetangulo(0, 0, 1).center());
    EXPECT_FALSE(g->cxGrid2->isEnabled());
    EXPECT_EQ(g->cxButtonEdit1->text(), "7891-P");
    EXPECT_EQ(g->cxLookupComboBox8->currentText(), "AZUL");
    db.proc("SP_PRODUTO_GRADE_CODIGO").rows({"OPERACAO", "DESCRICAO"}, {{"A", "P"}});
    // Index 1 is VERDE in the name-ordered lookup, so its id 5 is sent.
    g->cxLookupComboBox8->setCurrentIndex(1);
    QTest::keyClick(g->cxButtonEdit1, Qt::Key_Return);
    EXPECT_EQ(db.callsWith("EXEC SP_PRODUTO_GRADE_CODIGO").back().sql, "EXEC SP_PRODUTO_GRADE_CODIGO '7891-P','01',900,'',5");
    // An "A" answer updates row 0 in place, so the count stays 2; column 2 of the model holds the
    // colour and column 3 holds the code.
    EXPECT_EQ(g->Codigos->rowCount(), 2);
    EXPECT_EQ(g->Codigos->valor(0, 2).toString(), "VERDE");
    EXPECT_TRUE(g->cxGrid2->isEnabled());
    // Copy, then remove after asking.
    QTest::mouseClick(g->cxGrid2->tabela()->viewport(), Qt::LeftButton, {}, g->cxGrid2->botaoRetangulo(1, 3, 0).center());
    EXPECT_EQ(QApplication::clipboard()->text(), "7891-X");
    operador.answer(true);
    QTest::mouseClick(g->cxGrid2->tabela()->viewport(), Qt::LeftButton, {}, g->cxGrid2->botaoRetangulo(1, 3, 1).center());
    EXPECT_EQ(operador.questions().back(), "Deseja mesmo excluir este Registro?");
    EXPECT_EQ(db.callsWith("delete from PRODUTO_GRADE_COD where PRODUTO=900 and GRADE='01' and CODIGO='7891-X'").size(), 1u);
    EXPECT_EQ(g->Codigos->rowCount(), 1);
}

TEST_F(CadProdGradeTela, NewProductsLabelsAreWrittenByTheSave)
{
    // The placeholder fills the fields a new product needs, so that the F10 save can pass its
    // checks.
    placeholder({{"PRODCODBARRA", "7890"}, {"PRODNOME", "TENIS"}, {"PRODUNDVEND", "UN"}, {"UNIVEN", "UN"}, {"GRUPO", 4},
                 {"GRUPNOME", "TINTAS"}, {"SUBGRUPO", 2}, {"SUBGNOME", "LATEX"}, {"FABRICANTE", 9}, {"FABRNOME", "SUVINIL"}});
    CadProd.CadProdInclusao = true;
    TFCadProd f;
    abrir(f);
    CadProdGrade* g = aba(f);
    gerar(g, "38", "42", "2");
    // For a new product, generation only fills the labels; nothing is written until the save.
    EXPECT_TRUE(db.callsWith("Insert InTo PRODUTO_GRADE").empty());
    EXPECT_EQ(g->EG[2]->text(), "42");
    QTest::keyClick(g->cxCurrencyEdit11, Qt::Key_F10);
    const QStringList s = db.statements();
    // The save's statements are searched in order: the product document must come before the sizes
    // batch. That batch is guarded by "if not exists" for 5501, the id the save gives the product.
    const int doc = int(s.indexOf(QRegularExpression(".*exec sp_produto_json.*", QRegularExpression::DotMatchesEverythingOption)));
    const int grade = int(s.indexOf(QRegularExpression("^if not exists\\(select PRODUTO from PRODUTO_GRADE where PRODUTO=5501.*",
                                                       QRegularExpression::DotMatchesEverythingOption)));
    // The operator's messages are printed so that a save which failed can be diagnosed.
    ASSERT_GE(doc, 0) << operador.texts().join(" / ").toStdString();
    ASSERT_GT(grade, doc);
    EXPECT_TRUE(s[grade].contains("Values(5501,'38','40','42','',"));
    EXPECT_FALSE(f.isVisible());
}

namespace {

// The product's size codes as the server holds them; the procedure inserts a
// new code or changes the one it already has, as the table would. `perda` is
// the fate of the next call; the read-backs are answered from the model.
struct CodigosServidor {
    PerdaProxima perda;
    std::vector<QStringList> inicio;   // GRADE, CODIGO, DESGRADE, CORDES
    // This is created by instalar, so linhas needs instalar to have run first.
    std::unique_ptr<ServidorModelo> modelo;

    // The codes as the server holds them now: GRADE, CODIGO, DESGRADE, CORDES.
    std::vector<QStringList> linhas() const
    {
        std::vector<QStringList> r;
        const ServidorModelo::Tabelas t = modelo->estado();
        for (const QVariantMap& l : t.at("PRODUTO_GRADE_COD").linhas)
            r.push_back({l["GRADE"].toString(), l["CODIGO"].toString(), l["DESGRADE"].toString(),
                         l["CODCOR"].toInt() == 5 ? "VERDE" : (l["CODCOR"].toInt() == 1 ? "AZUL" : "")});
        return r;
    }
    void instalar(FakeDatabase& db)
    {
        modelo = std::make_unique<ServidorModelo>(db);
        std::vector<QVariantMap> iniciais;
        for (const QStringList& l : inicio)
            iniciais.push_back({{"PRODUTO", 900}, {"GRADE", l[0]}, {"CODIGO", l[1]}, {"DESGRADE", l[2]}, {"CODCOR", l[3] == "AZUL" ? 1 : 0}});
        modelo->tabela("PRODUTO_GRADE_COD", {"PRODUTO", "GRADE", "CODIGO", "DESGRADE", "CODCOR"}, {}, iniciais);
        // The write handler takes the code, the size and the colour from the EXEC text. For
        // example, '7891-X','01',900,'',0 gives 7891-X, 01 and 0. A row with the same code is
        // changed and any other code is inserted. The description is always "P".
        modelo->escrita("SP_PRODUTO_GRADE_CODIGO", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            const QRegularExpressionMatch m = QRegularExpression("'([^']*)','([^']*)',900,'',(\\d+)").match(c.sql);
            const QVariantMap l{{"PRODUTO", 900}, {"GRADE", m.captured(2)}, {"CODIGO", m.captured(1)}, {"DESGRADE", "P"},
                                {"CODCOR", m.captured(3).toInt()}};
            // Rows are matched by code alone, so the same code under another size is overwritten
            // rather than added.
            if (!t["PRODUTO_GRADE_COD"].alterar([&](const QVariantMap& x) { return x["CODIGO"] == m.captured(1); }, l))
                t["PRODUTO_GRADE_COD"].inserir(l);
        });
        // The tab's read-back of the list is answered from the model, so the list shows whatever
        // the model then holds.
        db.on("From PRODUTO_GRADE_COD left join").reply([this](const FakeCall&) {
            FakeAnswer a;
            a.columns = {"GRADE", "CODIGO", "DESGRADE", "CORDES"};
            for (const QStringList& l : linhas()) a.rows.push_back({l[0], l[1], l[2], l[3]});
            return a;
        });
        // The procedure answers "A" when the model holds the code at the moment the answer is
        // built and "I" otherwise. The armed loss case then decides whether that answer reaches
        // the tab.
        db.proc("SP_PRODUTO_GRADE_CODIGO").reply([this](const FakeCall& c) {
            const QString codigo = QRegularExpression("'([^']*)'").match(c.sql).captured(1);
            bool achou = false;
            for (const QStringList& l : linhas()) achou = achou || l[1] == codigo;
            FakeAnswer a;
            a.columns = {"OPERACAO", "DESCRICAO"};
            a.rows = {{achou ? "A" : "I", "P"}};
            return perda.responder(a);
        });
    }
};

}  // namespace

// A size code whose answer was lost: the operator reads what happened, never
// the driver's text; the code is on the server once, and the list shows the
// server's rows, the code of the row that had the focus untouched.
TEST_F(CadProdGradeTela, ACodeWhoseAnswerWasLostIsReadBackAndNeverOverwritesAnotherRow)
{
    // This marker tags the read-back statements, so the loss case can tell them apart from the
    // write.
    const QString leitura = "/*conferencia*/";
    for (const PerdaCaso& caso : CadProdPerdas()) {
        SCOPED_TRACE(caso.nome);
        // Each case starts with no pending writes, no operator messages and a fresh server holding
        // only 7891-P.
        Db::PendentesLimpar();
        operador.clear();
        db.clearCalls();   // the server starts anew: no earlier case's codes
        CodigosServidor servidor;
        servidor.inicio = {{"01", "7891-P", "P", "AZUL"}};
        servidor.instalar(db);
        TFCadProd f;
        abrir(f);
        CadProdGrade* g = aba(f);
        ASSERT_EQ(g->Codigos->rowCount(), 1);
        // The focus row is the existing code, whose code must survive whatever the lost answer
        // does.
        g->cxGrid2->linhaDefinir(0);
        servidor.perda.armar(db, caso, leitura);
        g->cxButtonEdit1->setFocus();
        QTest::keyClicks(g->cxButtonEdit1, "7891-X");
        QTest::keyClick(g->cxButtonEdit1, Qt::Key_Return);
        for (const QString& t : operador.texts()) EXPECT_FALSE(t.contains("Read from the server failed")) << t.toStdString();
        // When the write was not recorded, the code stays in the field and a second Return retries
        // it.
        if (caso.desfecho != PerdaDesfecho::Gravada) {
            EXPECT_EQ(g->cxButtonEdit1->text(), "7891-X") << operador.texts().join(" | ").toStdString();   // kept for the retry
            QTest::keyClick(g->cxButtonEdit1, Qt::Key_Return);
        }
        const QString dito = operador.texts().join(" | ");
        for (const QString& t : operador.texts()) EXPECT_FALSE(t.contains("Read from the server failed")) << t.toStdString();
        // If the read-back fails a second time, the operator is told the outcome is still unknown.
        if (caso.conferenciaFalhaDeNovo) EXPECT_TRUE(dito.contains(QString::fromUtf8("ainda não é conhecido"))) << dito.toStdString();
        int x = 0;
        const std::vector<QStringList> linhas = servidor.linhas();
        for (const QStringList& l : linhas) x += l[1] == "7891-X" ? 1 : 0;
        // The code is on the server exactly once, unless the check failed again and the write
        // never committed, in which case it is absent.
        EXPECT_EQ(x, caso.conferenciaFalhaDeNovo && !caso.commitou ? 0 : 1);
        EXPECT_EQ(linhas[0][1], "7891-P");
        if (!caso.conferenciaFalhaDeNovo) {
            // When the outcome is known, the list matches the server row by row. Otherwise only
            // the focused row is checked.
            ASSERT_EQ(g->Codigos->rowCount(), int(linhas.size())) << dito.toStdString();
            for (int i = 0; i < g->Codigos->rowCount(); ++i) EXPECT_EQ(g->Codigos->valor(i, 3).toString(), linhas[size_t(i)][1]);
        } else {
            EXPECT_EQ(g->Codigos->valor(0, 3).toString(), "7891-P");
        }
        // The fixture's rules are restored for the next case, since this case installed its own
        // server rules.
        f.reject();
        db.clearRules();
        SetUp();
    }
}

namespace {

// The sizes' row and the size codes as the server holds them, changed by the
// tab's statements: the row the save writes, a label's insert or update and
// the codes' description, the removal.
void GradeServidorInstalar(ServidorModelo& modelo, std::vector<QVariantMap> codigos = {})
{
    QStringList colunas{"PRODUTO"};
    for (int i = 1; i <= 13; ++i) colunas << QString("GRADE%1").arg(i);
    modelo.tabela("PRODUTO_GRADE", colunas);
    modelo.tabela("PRODUTO_GRADE_COD", {"PRODUTO", "GRADE", "CODIGO", "DESGRADE"}, {}, std::move(codigos));
    modelo.escrita("PRODUTO_GRADE", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
        if (c.sql.trimmed().startsWith("select", Qt::CaseInsensitive) || c.sql.contains("/*conferencia*/")) return;
        auto& linhas = t["PRODUTO_GRADE"];
        // A quoted SQL text with doubled quotes inside it. textos undoes the doubling, so 'P'''
        // becomes P'.
        const QString texto = "'((?:[^']|'')*)'";
        auto textos = [&](const QString& s) {
            QStringList r;
            for (auto i = QRegularExpression(texto).globalMatch(s); i.hasNext();) r << i.next().captured(1).replace("''", "'");
            return r;
        };
        auto doProduto = [](qint64 p) { return [p](const QVariantMap& l) { return l["PRODUTO"].toLongLong() == p; }; };
        const auto linha = QRegularExpression::MultilineOption;
        QRegularExpressionMatch m;
        // This matches both "Values (900," and "Values(5501,". The match ends at " end" or at the
        // end of a line, so the guarded batch the save sends is read too. The row is upserted by
        // product.
        if ((m = QRegularExpression("PRODUTO_GRADE\\(PRODUTO[^)]*\\) ?Values ?\\((\\d+),(.*?)\\)( end|$)", linha).match(c.sql)).hasMatch()) {
            const qint64 p = m.captured(1).toLongLong();
            const QStringList v = textos(m.captured(2));
            QVariantMap l{{"PRODUTO", p}};
            for (int i = 0; i < v.size(); ++i) l[QString("GRADE%1").arg(i + 1)] = v[i];
            if (!linhas.alterar(doProduto(p), l)) linhas.inserir(l);
        } else if ((m = QRegularExpression("Update PRODUTO_GRADE Set GRADE(\\d+)=(" + texto + ") Where PRODUTO=(\\d+)").match(c.sql)).hasMatch()) {
            linhas.alterar(doProduto(m.captured(4).toLongLong()), {{"GRADE" + m.captured(1), textos(m.captured(2)).value(0)}});
        } else if ((m = QRegularExpression("Delete from PRODUTO_GRADE Where PRODUTO = (\\d+)").match(c.sql)).hasMatch()) {
            linhas.excluir(doProduto(m.captured(1).toLongLong()));
        }
        // This is a separate test, not another else branch, because a label's batch may update the
        // column and the codes' description in one call.
        if ((m = QRegularExpression("Update PRODUTO_GRADE_COD Set DESGRADE=(" + texto + ") Where PRODUTO=(\\d+) and GRADE='(\\d+)'").match(c.sql)).hasMatch()) {
            const QString desgrade = textos(m.captured(1)).value(0), grade = m.captured(4);
            const qint64 p = m.captured(3).toLongLong();
            t["PRODUTO_GRADE_COD"].alterar([&](const QVariantMap& l) { return l["PRODUTO"].toLongLong() == p && l["GRADE"] == grade; },
                                           {{"DESGRADE", desgrade}});
        }
    });
    // The sizes read is filtered by the product it binds.
    modelo.linhas("From PRODUTO_GRADE Where PRODUTO = ", "PRODUTO_GRADE", colunas.mid(1),
                  [](const QVariantMap& l, const FakeCall& c) { return l["PRODUTO"].toLongLong() == c.binds.value(0).toLongLong(); });
    modelo.linhas("From PRODUTO_GRADE_COD left join", "PRODUTO_GRADE_COD", {"GRADE", "CODIGO", "DESGRADE", "CORDES"});
    // Bound as the statement names them: product, size, description.
    modelo.contagem("FROM PRODUTO_GRADE_COD WHERE PRODUTO=", "PRODUTO_GRADE_COD", "N", [](const QVariantMap& l, const FakeCall& c) {
        return l["PRODUTO"].toLongLong() == c.binds.value(0).toLongLong() && l["GRADE"] == c.binds.value(1).toString() &&
               l["DESGRADE"].toString() != c.binds.value(2).toString();
    });
}

}  // namespace

// A new product's sizes generated and a label typed before the product is
// reactivated (the barcode left, or F10's own check of it) are still written
// by the save: reactivation makes the product an existing one, not its sizes.
TEST_F(CadProdGradeTela, SizesLeftForTheSaveOutliveAReactivation)
{
    struct Caso {
        const char* nome;
        bool peloF10;
    };
    // Reactivation is reached either by leaving the barcode and then pressing F10 on another
    // field, or by F10's own barcode check.
    for (const Caso c : {Caso{"barcode left", false}, Caso{"F10's barcode check", true}}) {
        SCOPED_TRACE(c.nome);
        db.clearCalls();
        db.clearRules();
        operador.clear();
        Db::PendentesLimpar();
        // Each case starts again with the fixture's rules, an empty server and no pending writes.
        SetUp();
        ServidorModelo modelo(db);
        GradeServidorInstalar(modelo);
        modelo.tabela("PRODUTO", {"PRODUTO"}, {}, {{{"PRODUTO", 5500}}});   // the products before the placeholder
        CadProd.CadProdInclusao = true;
        TFCadProd f;
        abrir(f);
        preencher(f);
        CadProdGrade* g = aba(f);
        gerar(g, "38", "42", "2");
        digitar(g->EG[3], "GG");
        g->EG[4]->setFocus();
        // The lookup for another product with this barcode answers with inactive product 77. It is
        // registered after typing so that leaving the field or the F10 check meets it.
        const auto inativo = [this] {
            db.on("From PRODUTO Where PRODUTO<>").row({"PRODUTO", "PRODNOME", "PRODATIV", "PRODCODBARRA"}, {77, "VELHO", "I", "111"});
        };
        // Every question is accepted, the reactivation among them.
        operador.answer(true);
        f.cxPageControl1->setCurrentWidget(f.cxTabSheet1);
        digitar(f.cxTextEdit2, "111");
        inativo();
        if (!c.peloF10) {
            f.cxTextEdit5->setFocus();
            EXPECT_EQ(f.Label1->text(), " Reativar");
            QTest::keyClick(f.cxTextEdit5, Qt::Key_F10);
        } else {
            QTest::keyClick(f.cxTextEdit2, Qt::Key_F10);
        }
        EXPECT_TRUE(operador.questions().back().contains("Deseja Reativar este produto?"));
        EXPECT_FALSE(f.isVisible()) << operador.texts().join(" / ").toStdString();
        EXPECT_TRUE(CadProd.CadProdGravado);
        const ServidorModelo::Tabelas t = modelo.estado();
        // A single sizes row for 5501 must hold the generated labels and the typed GG, written by
        // one guarded insert.
        ASSERT_EQ(t.at("PRODUTO_GRADE").linhas.size(), 1u);
        const QVariantMap& l = t.at("PRODUTO_GRADE").linhas[0];
        EXPECT_EQ(l["PRODUTO"].toInt(), 5501);
        QStringList r;
        for (int i = 1; i <= 5; ++i) r << l[QString("GRADE%1").arg(i)].toString();
        EXPECT_EQ(r, (QStringList{"38", "40", "42", "GG", ""}));
        EXPECT_EQ(db.callsWith("if not exists(select PRODUTO from PRODUTO_GRADE").size(), 1u);
    }
}

// A label left whose batch went unanswered is read back by its column and by
// the description of the codes of that size: a column that already read so
// (typed at another station) never passes a batch that did not reach the
// codes for written.
TEST_F(CadProdGradeTela, ALabelIsReadBackByItsColumnAndItsCodesDescription)
{
    for (const PerdaCaso& caso : CadProdPerdas()) {
        SCOPED_TRACE(caso.nome);
        Db::PendentesLimpar();
        operador.clear();
        db.clearCalls();
        db.clearRules();
        SetUp();
        ServidorModelo modelo(db);
        // Two codes of size 02 still describe it as M while the column already reads MED, so the
        // column alone cannot show whether the batch arrived.
        GradeServidorInstalar(modelo, {{{"PRODUTO", 900}, {"GRADE", "02"}, {"CODIGO", "7891-M"}, {"DESGRADE", "M"}},
                                       {{"PRODUTO", 900}, {"GRADE", "02"}, {"CODIGO", "7892-M"}, {"DESGRADE", "M"}}});
        modelo.tabela("PRODUTO_GRADE", modelo.inicio().at("PRODUTO_GRADE").colunas, {},
                      {{{"PRODUTO", 900}, {"GRADE1", "P"}, {"GRADE2", "MED"}}});
        TFCadProd f;
        abrir(f);
        CadProdGrade* g = aba(f);
        ASSERT_EQ(g->EG[1]->text(), "MED");
        // Leaving the label reads first whether the server holds it already.
        caso.armar(db, db.on("Update PRODUTO_GRADE Set GRADE2='MED'"), "/*conferencia*/", 1);
        // The label is retyped unchanged; leaving it still writes, and the loss case is armed on
        // that update.
        digitar(g->EG[1], "MED");
        g->EG[2]->setFocus();
        // When the write was not recorded, the operator leaves the label again to retry it.
        if (caso.desfecho != PerdaDesfecho::Gravada) {
            digitar(g->EG[1], "MED");   // the operator leaves the label again
            g->EG[2]->setFocus();
        }
        const QString dito = operador.texts().join(" | ");
        EXPECT_FALSE(dito.contains("Read from the server failed")) << dito.toStdString();
        // The batch counts as written unless the read-back failed again and the write never
        // committed. The codes' description shows which case happened.
        const bool gravado = !(caso.conferenciaFalhaDeNovo && !caso.commitou);
        for (const ServidorModelo::Tabelas t = modelo.estado(); const QVariantMap& l : t.at("PRODUTO_GRADE_COD").linhas)
            EXPECT_EQ(l["DESGRADE"].toString(), gravado ? "MED" : "M") << dito.toStdString();
        // If the write did not commit and the check succeeded, the operator is told the label was
        // not recorded.
        if (!caso.commitou && !caso.conferenciaFalha) EXPECT_TRUE(dito.contains(QString::fromUtf8("não foi gravado"))) << dito.toStdString();
        f.reject();
    }
}
