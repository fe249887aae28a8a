// The daily stock count: its statements (the attempt against a golden text),
// the heading and status texts, and the dialog on the fake database.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "core/Unit_Imp_Padrao_Geral.h"
#include "platform/report/Report.h"
#include "products/UContagemDiariaEstoque.h"
#include "platform/db/Pendencia.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/SegundaExibicao.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <gtest/gtest.h>

namespace {
QString Golden(const QString& nome)
{
    // Builds the path from the tests' golden directory and reads it as UTF-8; a file that cannot
    // be opened yields a marker text naming it, so the comparison fails with a readable value
    // instead of stopping the test.
    QFile f(QStringLiteral(BALCAO_TESTES_DIR "/golden/") + nome);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("(sem arquivo %1)").arg(nome);
    return QString::fromUtf8(f.readAll());
}
}  // namespace

// The attempt batch for count 7, deposit 4 and user 12 (the values the dialog tests below load and
// log in with) must match the golden file exactly and be wrapped in one transaction.
TEST(ContagemSql, TheAttemptBatchIsTheGoldenTextInOneTransaction)
{
    const QString sql = ContagemFinalizarSql(7, 4, 12);
    // With BALCAO_GOLDEN_ESCREVER set, the golden file is rewritten from the current text before
    // the comparison, so that run passes by construction and only the prefix and suffix checks
    // still test anything.
    if (qEnvironmentVariableIsSet("BALCAO_GOLDEN_ESCREVER")) {
        QFile f(QStringLiteral(BALCAO_TESTES_DIR "/golden/ContagemFinalizar.sql"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(sql.toUtf8());
    }
    EXPECT_EQ(sql, Golden("ContagemFinalizar.sql"));
    // XACT_ABORT ON makes any failing statement roll back the whole transaction, so an attempt is
    // either fully written or not at all; the batch must end with the commit.
    EXPECT_TRUE(sql.startsWith("SET XACT_ABORT ON\nBEGIN TRAN\n"));
    EXPECT_TRUE(sql.endsWith("\nCOMMIT TRAN"));
}

TEST(ContagemSql, TheDivergenceCountsTransfersOnlyOnceSentOrReceived)
{
    // The same product and deposit, once with the flag that adds the in-transit conditions and
    // once without.
    const QString d = ContagemEstoqueFontes("P", "D", true);
    const QString r = ContagemEstoqueFontes("P", "D", false);
    // Nine separators means ten sources are joined into the divergence text.
    EXPECT_EQ(d.count("\nUNION\n"), 9);
    EXPECT_TRUE(d.contains("DEPRET=D AND CODMOVEST=CODMOV AND EMPCODIGO=EMPCOD AND USUENV<>0"));
    EXPECT_TRUE(d.contains("TIPMOV='P' AND USUREC<>0"));
    // Removing just the two transit conditions must leave exactly the other text, which proves the
    // flag changes nothing else in the statement.
    QString semTransito = d;
    semTransito.remove(" AND USUENV<>0").remove(" AND USUREC<>0");
    EXPECT_EQ(semTransito, r);
    EXPECT_TRUE(r.endsWith("TIPMOV='P'"));
}

TEST(ContagemTextos, HeadingAndStatus)
{
    // No open count (code 0, none open) gives the orange "none found" heading whatever the date
    // text.
    EXPECT_EQ(ContagemCabecalho(0, 0, "").texto, "Nenhuma CDE encontrada");
    EXPECT_EQ(ContagemCabecalho(0, 0, "").cor, QColor(255, 128, 0));
    // With one open count the heading names the day; with two it says how many others wait, here 2
    // - 1 = 1.
    EXPECT_EQ(ContagemCabecalho(7, 1, "10/12/2026").texto, "CDE - 7 do dia 10/12/2026");
    EXPECT_EQ(ContagemCabecalho(7, 2, "10/12/2026").texto, "CDE - 7 de 10/12/2026 Existe mais 1 CDE em aberto");
    // The date text is placed as received, so text that looks like a placeholder is not
    // substituted a second time.
    EXPECT_EQ(ContagemCabecalho(7, 2, "%3").texto, "CDE - 7 de %3 Existe mais 1 CDE em aberto");   // the server's text as it came
    // Any heading for an existing count is blue, independent of the date text.
    EXPECT_EQ(ContagemCabecalho(7, 2, "x").cor, QColor(0, 128, 255));

    // a is the attempt number, v the items with divergence, s whether the count is closed, q how
    // many counts are open; proxima tells whether the next count should be started.
    struct Caso { int a, v; const char* s; int q; const char* texto; QColor cor; bool proxima; };
    // Attempts left are 3 - a (1 leaves 2, 2 leaves 1) with singular and plural forms; a closed
    // count is red with divergences and green without, and only q of 2 or more adds the next-count
    // sentence and sets proxima.
    const Caso casos[] = {
        {1, 2, "N", 1, "Contagem 1 de 3 foi encotrado divergência em 2 itens  você tem mais 2 tentativas", {255, 128, 0}, false},
        {2, 1, "N", 2, "Contagem 2 de 3 foi encotrado divergência em 1 item  você tem mais 1 tentativa", {255, 128, 0}, false},
        {3, 1, "S", 1, "CDE finalizada com divergência em 1 item", {255, 0, 0}, false},
        {3, 2, "S", 2, "CDE finalizada com divergência em 2 itens - Já vamos iniciar a proxima CDE!", {255, 0, 0}, true},
        {1, 0, "S", 1, "CDE finalizada sem divergência", {0, 176, 0}, false},
        {1, 0, "S", 2, "CDE finalizada sem divergência - Já vamos iniciar a proxima CDE!", {0, 176, 0}, true},
    };
    // The text is compared as UTF-8; each failure message names the expected text so the failing
    // case can be found.
    for (const Caso& c : casos) {
        const ContagemTexto t = ContagemSituacao(c.a, c.v, c.s, c.q);
        EXPECT_EQ(t.texto, QString::fromUtf8(c.texto));
        EXPECT_EQ(t.cor, c.cor) << c.texto;
        EXPECT_EQ(t.proxima, c.proxima) << c.texto;
    }
}

namespace {
// Column order of the grid query's fake rows; the row tuples below follow it, with quantity and
// divergence given as text.
const QStringList kGrade = {"CODDEP", "CODPGE", "CODPRO", "DATLAN", "QUACON", "QUADIV", "PRODCODBARRA", "PRODNOME", "QUAEXC", "STACON"};

// Each dialog test gets a fresh fake database, a scripted operator that records messages and
// answers modal dialogs, and the data module the form reads through the global DM1.
class ContagemTela : public ::testing::Test {
protected:
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;
    // Callbacks the form schedules, with their delays; recording them instead of starting timers
    // lets a test run the next-count step at once and check the delay it asked for.
    std::vector<std::pair<int, std::function<void()>>> agendados;
    void SetUp() override
    {
        // The global points at this fixture's data module for the test's length and is cleared in
        // TearDown, so no later test reaches a destroyed object.
        DM1 = &dm;
        SessaoReiniciar();
        // Company 2 appears in the expected load statement (EMPCODIGO=2) and user 12 in the
        // expected attempt batch.
        Sessao.EmpresaCodigo = 2;
        Sessao.UsuarioCodigo = 12;
        // The form's scheduling hook is replaced so that nothing runs on its own timer.
        ContagemAgendar = [this](QObject*, int ms, std::function<void()> f) { agendados.emplace_back(ms, std::move(f)); };
        // Default load answer: deposit 4, count 7, two counts open, and the count's date text.
        db.on("SELECT @DEP DEP").row({"DEP", "COD", "QTD", "DAT"}, {4, 7, 2, "10/12/2026"});
        // Default grid: two products, both with status S and no divergence.
        db.on("LEFT JOIN PRODUTO ON PRODUTO=CODPRO").rows(kGrade, {{4, 7, 101, "2026-12-10", "5", "0", "7891", "COLA", 0, "S"},
                                                  {4, 7, 102, "2026-12-10", "3", "0", "7892", "LIXA", 0, "S"}});
        // A null attempt count with status N is the answer for a count that has had no attempt
        // yet.
        db.on("select @SEG qtd_cont").row({"qtd_cont", "qtd_div", "sta"}, {QVariant(), 0, "N"});
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it is cleared before the fixture is destroyed.
        ContagemAgendar = nullptr;
        DM1 = nullptr;
    }
    // Shown and active, as the operator has it when typing into the grid.
    static bool ativa(QWidget& d)
    {
        d.show();
        d.activateWindow();
        // Keystrokes in QTest go to the focus widget, so the window has to be active; false means
        // it did not become active in time.
        return QTest::qWaitForWindowActive(&d);
    }
    // The operator types into the "Quantidade" cell: a digit opens it, Enter posts it.
    static void quantidadeDigitar(Grade* g, int linha, const QString& texto)
    {
        // The view and model are taken from the grid; model column 2 is the quantity column.
        QTableView* t = g->tabela();
        t->setFocus();
        t->setCurrentIndex(g->modelo()->index(linha, 2));
        // Only the first character goes to the view, where it opens the cell's editor; the rest
        // must go to that editor.
        QTest::keyClicks(t, texto.left(1));
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        // A fatal assertion in this helper only returns from the helper, so the calling test keeps
        // running after the recorded failure.
        ASSERT_NE(editor, nullptr) << "the cell opens for typing";
        QTest::keyClicks(editor, texto.mid(1));
        // Enter commits the text to the model only; the database write comes when the row is left.
        QTest::keyClick(editor, Qt::Key_Return);
        // Lets queued signals from the commit reach the form before the test checks anything.
        QCoreApplication::processEvents();
    }
};
}  // namespace

TEST_F(ContagemTela, OpensTheLowestOpenCountWithTheWaitingOnes)
{
    TFContagemDiariaEstoque d;
    d.show();
    // The form must load once on show, with the statement built for company 2.
    const auto c = db.callsWith("SELECT @DEP DEP");
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].sql, ContagemCarregarSql(2));
    EXPECT_TRUE(c[0].sql.contains("FROM PARAMPROG WHERE EMPCODIGO=2"));
    const auto g = db.callsWith("LEFT JOIN PRODUTO ON PRODUTO=CODPRO");
    ASSERT_EQ(g.size(), 1u);
    // The grid is read on the form's own connection, not on a shared one.
    EXPECT_EQ(g[0].connection, "FContagemDiariaEstoque.ADOConnection1");
    // Two open counts give the heading with one more waiting.
    EXPECT_EQ(d.findChild<QLabel*>("PCabecalho")->text(), "CDE - 7 de 10/12/2026 Existe mais 1 CDE em aberto");
    // The status label stays hidden until an attempt has been made.
    EXPECT_FALSE(d.findChild<QLabel*>("PSituacao")->isVisible());
    EXPECT_TRUE(d.findChild<QPushButton*>("BBFinalizar")->isVisible());
    // The status query is built for count 7 and deposit 4, the values from the load answer.
    EXPECT_EQ(db.callsWith("select @SEG qtd_cont")[0].sql, ContagemSituacaoSql(7, 4));
    auto* m = d.findChild<Grade*>("cxGrid1")->modelo();
    ASSERT_EQ(m->rowCount(), 2);
    // Model column 4 shows status S as "OK".
    EXPECT_EQ(m->data(m->index(0, 4), Qt::DisplayRole).toString(), "OK");
}

// Restored after being minimised or shown again after a hide after an
// attempt: the count, its rows and the attempt's status stay; nothing is sent.
TEST_F(ContagemTela, ASecondShowKeepsTheCountAndItsAttempt)
{
    // Each way of showing the window a second time is tried on a fresh form; the status answer is
    // reset first so the form opens with no attempt.
    for (const SegundaExibicao& c : SegundasExibicoes()) {
        db.on("select @SEG qtd_cont").row({"qtd_cont", "qtd_div", "sta"}, {QVariant(), 0, "N"});
        TFContagemDiariaEstoque d;
        d.show();
        // The answer for after the click: first attempt, two items with divergence, so the click
        // makes the status label appear.
        db.on("select @SEG qtd_cont").row({"qtd_cont", "qtd_div", "sta"}, {1, 2, "N"});
        QTest::mouseClick(d.findChild<QPushButton*>("BBFinalizar"), Qt::LeftButton);
        auto* s = d.findChild<QLabel*>("PSituacao");
        const QString situacao = s->text();
        ASSERT_TRUE(s->isVisible());
        // Carries out the second showing c on the form and fake database; the checks after it
        // require that the status, heading and rows did not change.
        SegundaExibicaoSemComandos(d, db, c);
        EXPECT_TRUE(s->isVisible());
        EXPECT_EQ(s->text(), situacao);
        EXPECT_EQ(d.findChild<QLabel*>("PCabecalho")->text(), "CDE - 7 de 10/12/2026 Existe mais 1 CDE em aberto");
        EXPECT_EQ(d.findChild<Grade*>("cxGrid1")->modelo()->rowCount(), 2);
    }
}

// A quantity typed and not yet saved (its row not left) when the window is
// restored or shown again: nothing is read or sent, the cell keeps it, and
// leaving the row then saves it once.
TEST_F(ContagemTela, ASecondShowKeepsATypedQuantityWaiting)
{
    for (const SegundaExibicao& c : SegundasExibicoes()) {
        // Names the kind of second showing in every failure from this iteration.
        SCOPED_TRACE(c.nome);
        // Forgets calls from earlier iterations so that the empty and size checks below count only
        // this one.
        db.clearCalls();
        TFContagemDiariaEstoque d;
        ASSERT_TRUE(ativa(d));
        auto* g = d.findChild<Grade*>("cxGrid1");
        auto* m = g->modelo();
        quantidadeDigitar(g, 0, "4,5");
        // Enter alone has not saved the quantity.
        ASSERT_TRUE(db.callsWith("SET QUACON=").empty());

        SegundaExibicaoSemComandos(d, db, c);
        // The cell still holds the typed quantity, now shown with three decimals.
        EXPECT_EQ(m->data(m->index(0, 2), Qt::DisplayRole).toString(), "4,500");
        EXPECT_EQ(d.findChild<QLabel*>("PCabecalho")->text(), "CDE - 7 de 10/12/2026 Existe mais 1 CDE em aberto");

        g->tabela()->setFocus();
        // Leaving the row is what saves; exactly one update, with the quantity bound as
        // dot-decimal text.
        QTest::keyClick(g->tabela(), Qt::Key_Down);
        const auto u = db.callsWith("UPDATE PRODUTO_GETAO_ESTOQUE SET QUACON=");
        ASSERT_EQ(u.size(), 1u);
        EXPECT_EQ(u[0].binds.value(0).toString(), "4.5");
    }
}

TEST_F(ContagemTela, NoOpenCountAndAnEmptyFinish)
{
    // Count code 0 with no open count and no date, and an empty grid.
    db.on("SELECT @DEP DEP").row({"DEP", "COD", "QTD", "DAT"}, {4, 0, 0, QVariant()});
    db.on("LEFT JOIN PRODUTO ON PRODUTO=CODPRO").rows(kGrade, {});
    TFContagemDiariaEstoque d;
    d.show();
    EXPECT_EQ(d.findChild<QLabel*>("PCabecalho")->text(), "Nenhuma CDE encontrada");
    // Finalizar is hidden, so the handler is called directly to check its guard for an empty grid.
    EXPECT_FALSE(d.findChild<QPushButton*>("BBFinalizar")->isVisible());
    d.FinalizarClick();
    // The operator is warned and no attempt batch is sent.
    EXPECT_EQ(operador.last(), "Não existe produto nenhum produto para ser finalizado!");
    EXPECT_TRUE(db.callsWith("PRODUTO_GETAO_ESTOQUE_LOG(").empty());
}

TEST_F(ContagemTela, TypedQuantitySavedThenTheAttemptAndItsStatus)
{
    TFContagemDiariaEstoque d;
    ASSERT_TRUE(ativa(d));
    auto* g = d.findChild<Grade*>("cxGrid1");
    auto* m = g->modelo();
    QTableView* t = g->tabela();
    auto digitar = [&](int linha, const char* texto) { quantidadeDigitar(g, linha, texto); };
    // Row 0 gets 4,5 and stays on that row.
    digitar(0, "4,5");
    EXPECT_TRUE(db.callsWith("SET QUACON=").empty());   // saved when the row is left
    // Moving down leaves row 0, which sends its single update on the form's connection.
    QTest::keyClick(t, Qt::Key_Down);
    const auto u = db.callsWith("UPDATE PRODUTO_GETAO_ESTOQUE SET QUACON=");
    ASSERT_EQ(u.size(), 1u);
    EXPECT_EQ(u[0].connection, "FContagemDiariaEstoque.ADOConnection1");
    EXPECT_EQ(u[0].binds.value(0).toString(), "4.5");

    // Row 1 is typed but not left, so its save is still waiting when Finalizar is clicked.
    digitar(1, "2");
    // Answers for the reload after the attempt: both rows with status N and negative divergences,
    // and first attempt with two divergent items.
    db.on("LEFT JOIN PRODUTO ON PRODUTO=CODPRO").rows(kGrade, {{4, 7, 101, "2026-12-10", "4.5", "-0.5", "7891", "COLA", 1, "N"},
                                              {4, 7, 102, "2026-12-10", "2", "-1", "7892", "LIXA", 1, "N"}});
    db.on("select @SEG qtd_cont").row({"qtd_cont", "qtd_div", "sta"}, {1, 2, "N"});
    QTest::mouseClick(d.findChild<QPushButton*>("BBFinalizar"), Qt::LeftButton);
    // Finalizar saves the waiting row before the attempt, making two updates in all.
    EXPECT_EQ(db.callsWith("SET QUACON=").size(), 2u);   // the pending row before the attempt
    const auto f = db.callsWith("INSERT INTO PRODUTO_GETAO_ESTOQUE_LOG");
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].sql, ContagemFinalizarSql(7, 4, 12));
    // The attempt batch runs on ADOCExecut, unlike the updates on the form's connection.
    EXPECT_EQ(f[0].connection, "ADOCExecut");
    auto* s = d.findChild<QLabel*>("PSituacao");
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(s->text(), QString::fromUtf8("Contagem 1 de 3 foi encotrado divergência em 2 itens  você tem mais 2 tentativas"));
    // The status colour is read from the label palette's Window role.
    EXPECT_EQ(s->palette().color(QPalette::Window), QColor(255, 128, 0));
    // After the reload, status N shows as "Divergencia" in column 4.
    EXPECT_EQ(m->data(m->index(0, 4), Qt::DisplayRole).toString(), "Divergencia");
    // With attempts still left nothing is scheduled.
    EXPECT_TRUE(agendados.empty());

    // The third attempt closes everything: red, then count 9 after 10 s.
    db.on("select @SEG qtd_cont").row({"qtd_cont", "qtd_div", "sta"}, {3, 1, "S"});
    QTest::mouseClick(d.findChild<QPushButton*>("BBFinalizar"), Qt::LeftButton);
    EXPECT_EQ(s->text(), QString::fromUtf8("CDE finalizada com divergência em 1 item - Já vamos iniciar a proxima CDE!"));
    EXPECT_EQ(s->palette().color(QPalette::Window), QColor(255, 0, 0));
    // Finalizar is hidden for a closed count; the next count is asked for after 10000 ms.
    EXPECT_FALSE(d.findChild<QPushButton*>("BBFinalizar")->isVisible());
    ASSERT_EQ(agendados.size(), 1u);
    EXPECT_EQ(agendados[0].first, 10000);
    // The heading keeps the finished count until the scheduled step runs.
    EXPECT_EQ(d.findChild<QLabel*>("PCabecalho")->text(), "CDE - 7 de 10/12/2026 Existe mais 1 CDE em aberto");

    // Answers for the next load: count 9 as the only open count, and no attempt yet.
    db.on("SELECT @DEP DEP").row({"DEP", "COD", "QTD", "DAT"}, {4, 9, 1, "11/12/2026"});
    db.on("select @SEG qtd_cont").row({"qtd_cont", "qtd_div", "sta"}, {QVariant(), 0, "N"});
    // Runs the scheduled step by hand in place of the timer.
    agendados[0].second();
    EXPECT_EQ(d.findChild<QLabel*>("PCabecalho")->text(), "CDE - 9 do dia 11/12/2026");
    // The grid is read again with the new count 9 as its first bound value.
    EXPECT_EQ(db.callsWith("LEFT JOIN PRODUTO ON PRODUTO=CODPRO").back().binds.value(0).toInt(), 9);
    // A new count with no attempt hides the status and shows Finalizar again.
    EXPECT_FALSE(s->isVisible());
    EXPECT_TRUE(d.findChild<QPushButton*>("BBFinalizar")->isVisible());
}

TEST_F(ContagemTela, AFailedAttemptIsUndoneAndShown)
{
    TFContagemDiariaEstoque d;
    d.show();
    // The server refuses the attempt batch with an error.
    db.on("INSERT INTO PRODUTO_GETAO_ESTOQUE_LOG").error("Arithmetic overflow");
    QTest::mouseClick(d.findChild<QPushButton*>("BBFinalizar"), Qt::LeftButton);
    // The operator sees the server's text; one batch was sent, the fake recorded one rollback, and
    // the dialog stays open.
    EXPECT_TRUE(operador.last().contains("Arithmetic overflow"));
    const auto f = db.callsWith("INSERT INTO PRODUTO_GETAO_ESTOQUE_LOG");
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(db.undone().size(), 1u);
    EXPECT_TRUE(d.isVisible());
}

TEST_F(ContagemTela, TheCountingSheetListsEveryRowOfTheCount)
{
    // The printing query's fake rows, in its own column order, including a Divergencia column.
    db.on("Divergencia,").rows({"CODDEP", "CODPGE", "CODPRO", "DATLAN", "STACON", "QUACON", "QUADIV", "PRODCODBARRA", "PRODNOME",
                                "Divergencia", "QUAEXC"},
                               {{4, 7, 101, "2026-12-10", "S", "5", "0", "7891", "COLA", "S", 1},
                                {4, 7, 102, "2026-12-10", "N", "3", "-1", "7892", "LIXA", "N", 1}});
    TFContagemDiariaEstoque d;
    d.show();
    int linhas = -1;
    QString nome;
    double margem = 0;
    // The report dialog is answered by the scripted operator: it reads the row count, document
    // name and left margin, then rejects, so nothing is printed.
    operador.onModal("TFrm_Imp_Padrao_Geral", [&](QDialog& s) {
        auto& saida = static_cast<TFrm_Imp_Padrao_Geral&>(s);
        linhas = saida.PP_Relatorio->rowCount();
        nome = saida.PP_Relatorio->documentName();
        margem = saida.PP_Relatorio->pageSetup().marginsMm.left();
        return int(QDialog::Rejected);
    });
    QTest::mouseClick(d.findChild<QPushButton*>("BBImprimir"), Qt::LeftButton);
    const auto q = db.callsWith("Divergencia,");
    ASSERT_EQ(q.size(), 1u);
    // The sheet is read on ADOCRelatorio with deposit 4 and count 7, in that order.
    EXPECT_EQ(q[0].connection, "ADOCRelatorio");
    EXPECT_EQ(q[0].binds, (QVariantList{4, 7}));
    EXPECT_EQ(linhas, 2);
    EXPECT_EQ(nome, QString::fromUtf8("Contagem Diária Estoque"));
    // The left margin is checked in millimetres.
    EXPECT_DOUBLE_EQ(margem, 6.35);

    // A second print whose query fails must show the server's error to the operator.
    db.on("Divergencia,").error("Timeout expired");
    QTest::mouseClick(d.findChild<QPushButton*>("BBImprimir"), Qt::LeftButton);
    EXPECT_TRUE(operador.last().contains("Timeout expired"));
}

// Counted quantities in Brazilian notation, and the field reading what it
// shows: "1.500" is one thousand five hundred, as the grid would show it.
TEST(ContagemQuantidade, ShownAndReadInBrazilianNotation)
{
    // Shown with a comma for decimals, dots between thousands and always three decimals: 4.5 gives
    // 4,500 and 1500 gives 1.500,000.
    EXPECT_EQ(ContagemQuantidadeMostrar(Money::fromString(u"4.5")), "4,500");
    EXPECT_EQ(ContagemQuantidadeMostrar(Money::fromString(u"1500")), "1.500,000");
    struct Caso { const char* texto; const char* valor; };
    // Dots in groups of three are thousands separators ("1.500" is 1500, "1.500.000" is 1500000),
    // while "4.5" is read as four and a half; a comma is always the decimal mark, so "1.500,250"
    // gives 1500.25.
    const Caso casos[] = {{"4,5", "4.5"},         {"1.500", "1500"},       {"1.500,250", "1500.25"}, {"1.500.000", "1500000"},
                          {"4.5", "4.5"},         {"0,25", "0.25"},     {"12", "12"},             {"1.500,000", "1500"}};
    for (const Caso& c : casos) {
        const auto m = ContagemQuantidadeLer(QString::fromLatin1(c.texto));
        ASSERT_TRUE(m.has_value()) << c.texto;
        EXPECT_EQ(*m, Money::fromString(QString::fromLatin1(c.valor))) << c.texto;
        // What is shown reads back as the same quantity.
        EXPECT_EQ(ContagemQuantidadeLer(ContagemQuantidadeMostrar(*m)), m) << c.texto;
    }
    // Dots not grouped by three, letters and two commas are all rejected.
    for (const char* t : {"1.5.0", "abc", "1,2,3"}) EXPECT_FALSE(ContagemQuantidadeLer(QString::fromLatin1(t)).has_value()) << t;
}

TEST_F(ContagemTela, TheGridShowsAndTakesQuantitiesInBrazilianNotation)
{
    // Quantities come from the server as dot-decimal text, 4.5 and 1500.
    db.on("LEFT JOIN PRODUTO ON PRODUTO=CODPRO").rows(kGrade, {{4, 7, 101, "2026-12-10", "4.5", "0", "7891", "COLA", 0, "S"},
                                                               {4, 7, 102, "2026-12-10", "1500", "0", "7892", "LIXA", 0, "S"}});
    TFContagemDiariaEstoque d;
    ASSERT_TRUE(ativa(d));
    auto* g = d.findChild<Grade*>("cxGrid1");
    auto* m = g->modelo();
    EXPECT_EQ(m->data(m->index(0, 2), Qt::DisplayRole).toString(), "4,500");
    EXPECT_EQ(m->data(m->index(1, 2), Qt::DisplayRole).toString(), "1.500,000");
    QTableView* t = g->tabela();
    t->setFocus();
    t->setCurrentIndex(m->index(0, 2));
    // "1" opens the editor and ".500" completes "1.500", which is read as one thousand five
    // hundred.
    QTest::keyClicks(t, "1");
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, ".500");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(m->data(m->index(0, 2), Qt::DisplayRole).toString(), "1.500,000");
    QTest::keyClick(t, Qt::Key_Down);
    const auto u = db.callsWith("UPDATE PRODUTO_GETAO_ESTOQUE SET QUACON=");
    ASSERT_EQ(u.size(), 1u);
    // The bound value is compared as Money, so only the amount matters, not how it is written.
    EXPECT_EQ(Money::fromVariant(u[0].binds.value(0)), Money(1500));
}

// "Finalizar" whose answer was lost after the attempt committed, and whose link
// dropped before: one attempt on the server, the count as the server has it.
TEST_F(ContagemTela, AnAttemptWhoseAnswerWasLostIsMadeOnce)
{
    // true: the batch commits and its answer is lost; false: the link drops before the commit.
    for (const bool perdida : {true, false}) {
        SCOPED_TRACE(perdida ? "answer lost" : "link dropped");
        db.clearCalls();
        operador.clear();
        // The status answer is derived from what the fake actually committed: n attempts with two
        // divergences, or null and none before any commit, so the screen shows the server's state.
        db.on("select @SEG qtd_cont").reply([this](const FakeCall&) {
            FakeAnswer a;
            const int n = db.committed("INSERT INTO PRODUTO_GETAO_ESTOQUE_LOG");
            a.columns = {"qtd_cont", "qtd_div", "sta"};
            a.rows = {{n ? QVariant(n) : QVariant(), n ? 2 : 0, "N"}};
            return a;
        });
        // The rule applies once, so a later try of the batch succeeds normally.
        FakeRule& r = db.on("INSERT INTO PRODUTO_GETAO_ESTOQUE_LOG");
        (perdida ? r.lost() : r.dropped()).once();
        TFContagemDiariaEstoque d;
        d.show();
        auto* finalizar = d.findChild<QPushButton*>("BBFinalizar");
        QTest::mouseClick(finalizar, Qt::LeftButton);
        if (!perdida) {
            // A drop before the commit tells the operator the attempt was not written and shows no
            // status; the second click writes it.
            EXPECT_TRUE(operador.last().contains(QString::fromUtf8("não foi gravado"))) << operador.last().toStdString();
            EXPECT_FALSE(d.findChild<QLabel*>("PSituacao")->isVisible());
            QTest::mouseClick(finalizar, Qt::LeftButton);   // tried again: written now
        } else {
            // For a lost answer the operator is told so and no second click is needed.
            EXPECT_TRUE(operador.last().contains("A resposta do servidor se perdeu")) << operador.last().toStdString();
        }
        // Either way the server ends with exactly one attempt and the first-attempt status.
        EXPECT_EQ(db.committed("INSERT INTO PRODUTO_GETAO_ESTOQUE_LOG"), 1);
        EXPECT_EQ(d.findChild<QLabel*>("PSituacao")->text(),
                  QString::fromUtf8("Contagem 1 de 3 foi encotrado divergência em 2 itens  você tem mais 2 tentativas"));
    }
}

// "Finalizar" whose answer was lost: its outcome is its token's, so an
// attempt another station makes meanwhile (after the screen's last read, and
// again between the lost answer and the check) is never taken for this one.
// Every lost-answer case ends with one attempt of this station.
TEST_F(ContagemTela, AnAttemptWhoseAnswerWasLostIsToldByItsTokenNotByAnotherStationsAttempt)
{
    const QString escrita = "INSERT INTO PRODUTO_GETAO_ESTOQUE_LOG";
    // Each case describes how the write fails, whether the outcome check fails and what follows;
    // cases that continue in another dialog are skipped here.
    for (const PerdaCaso& caso : PerdaTabela()) {
        if (caso.seguinte == PerdaSeguinte::OutroDialogo) continue;   // one dialog finishes the count
        SCOPED_TRACE(PerdaCasoNome(caso));
        // Pending state kept by Db across forms is dropped, so a case starts with nothing waiting
        // from the last one.
        Db::PendentesLimpar();
        db.clearCalls();
        db.clearRules();
        // SetUp is run again because the rules were cleared; it reinstalls the default answers
        // along with the session and the scheduling hook.
        SetUp();
        operador.clear();
        int outros = 0;
        // Attempts seen by the server are this station's commits plus the other station's, so a
        // check based on the attempt count would see a change even when this write never landed.
        db.on("select @SEG qtd_cont").reply([&](const FakeCall&) {
            FakeAnswer a;
            const int tentativas = outros + db.committed(escrita);
            a.columns = {"qtd_cont", "qtd_div", "sta"};
            a.rows = {{tentativas ? QVariant(tentativas) : QVariant(), 0, "N"}};
            return a;
        });
        // Another station's attempt lands before each outcome check.
        db.intercept([&](const FakeCall& c, FakeAnswer&) {
            if (c.contains(kChecagemToken)) ++outros;
        });
        if (caso.conferenciaFalha) caso.armarChecagem(db);
        FakeRule& w = db.on(escrita);
        // Refused: an error once; committed: the answer lost once; otherwise the link drops once
        // with HYT00.
        if (caso.recusada) w.error("Arithmetic overflow").once();
        else if (caso.commitou) w.lost().once();
        else w.dropped("HYT00").once();
        auto d = std::make_unique<TFContagemDiariaEstoque>();
        d->show();
        // Set after show, so the screen's last read saw no attempt while the server already holds
        // one.
        outros = 1;   // another station's attempt, after this screen's last read
        QTest::mouseClick(d->findChild<QPushButton*>("BBFinalizar"), Qt::LeftButton);
        const QString primeiro = operador.texts().join("|");
        // The first messages are joined so the expected phrase can be found in any of them.
        if (caso.desfecho == PerdaDesfecho::NaoGravada)
            EXPECT_TRUE(primeiro.contains(QString::fromUtf8("não foi gravado"))) << primeiro.toStdString();
        if (caso.desfecho == PerdaDesfecho::Gravada)
            EXPECT_TRUE(primeiro.contains("A resposta do servidor se perdeu")) << primeiro.toStdString();
        if (caso.desfecho != PerdaDesfecho::Gravada) {
            operador.clear();
            // Reaberto destroys the form and opens a new one before trying again, so only state
            // kept outside the form can carry the earlier attempt.
            if (caso.seguinte == PerdaSeguinte::Reaberto) {
                d.reset();
                d = std::make_unique<TFContagemDiariaEstoque>();
                d->show();
            }
            QTest::mouseClick(d->findChild<QPushButton*>("BBFinalizar"), Qt::LeftButton);
            if (caso.conferenciaFalhaDeNovo)
                EXPECT_TRUE(operador.texts().join("|").contains(QString::fromUtf8("ainda não é conhecido")))
                    << operador.texts().join("|").toStdString();
        }
        // Every case but a refusal checks the outcome by its token.
        if (caso.desfecho != PerdaDesfecho::Recusada) EXPECT_FALSE(db.callsWith(kChecagemToken).empty());
        // The case itself gives how many writes were sent and how many committed.
        EXPECT_EQ(db.callsWith(escrita).size(), caso.escritas());
        EXPECT_EQ(db.committed(escrita), caso.gravadas());
        // The interceptor captures locals of this iteration, so it is removed before they go away.
        db.intercept({});
    }
}

// A quantity typed in row A whose save was refused stays waiting, with what
// was typed in its cell: leaving row B saves A and B, and Finalizar makes the
// attempt only once every typed row is saved.
TEST_F(ContagemTela, ATypedQuantityWhoseSaveWasRefusedStaysWaiting)
{
    TFContagemDiariaEstoque d;
    ASSERT_TRUE(ativa(d));
    auto* g = d.findChild<Grade*>("cxGrid1");
    auto* m = g->modelo();
    QTableView* t = g->tabela();
    auto digitar = [&](int linha, const char* texto) { quantidadeDigitar(g, linha, texto); };
    const QString gravar = "UPDATE PRODUTO_GETAO_ESTOQUE SET QUACON=";
    // The first save is refused once.
    db.on(gravar).error("Lock request time out period exceeded").once();
    digitar(0, "9");
    QTest::keyClick(t, Qt::Key_Down);
    EXPECT_TRUE(operador.last().contains("Lock request")) << operador.last().toStdString();
    // The refused row keeps the typed 9 in its cell.
    EXPECT_EQ(m->data(m->index(0, 2), Qt::DisplayRole).toString(), "9,000");

    digitar(1, "2");
    db.on(gravar).error("Lock request time out period exceeded").once();
    // Leaving row 1 retries row 0 first; that refusal stops the round before row 1 is sent, so two
    // calls so far.
    QTest::keyClick(t, Qt::Key_Up);   // B left: A is tried again first, and refused again
    EXPECT_EQ(db.callsWith(gravar).size(), 2u);
    // Finalizar with both still waiting: both saved, A first, then the attempt.
    QTest::mouseClick(d.findChild<QPushButton*>("BBFinalizar"), Qt::LeftButton);
    const auto u = db.callsWith(gravar);
    // Finalizar saves row 0 then row 1 (calls three and four), binding the quantity first and the
    // product code fourth, and only then sends the single attempt.
    ASSERT_EQ(u.size(), 4u);
    EXPECT_EQ(u[2].binds.value(0).toString(), "9");
    EXPECT_EQ(u[2].binds.value(3).toInt(), 101);
    EXPECT_EQ(u[3].binds.value(0).toString(), "2");
    EXPECT_EQ(u[3].binds.value(3).toInt(), 102);
    EXPECT_EQ(db.callsWith("INSERT INTO PRODUTO_GETAO_ESTOQUE_LOG").size(), 1u);

    // A typed row still refused at Finalizar: no attempt is made without it.
    db.clearCalls();
    // Row 0 gets 7 without leaving the row, and its save at Finalizar is refused.
    digitar(0, "7");
    db.on(gravar).error("Lock request time out period exceeded").once();
    QTest::mouseClick(d.findChild<QPushButton*>("BBFinalizar"), Qt::LeftButton);
    // No attempt while a typed row is unsaved, and the cell keeps the 7.
    EXPECT_TRUE(db.callsWith("INSERT INTO PRODUTO_GETAO_ESTOQUE_LOG").empty());
    EXPECT_EQ(m->data(m->index(0, 2), Qt::DisplayRole).toString(), "7,000");
}

// The next count after ten seconds whose rows cannot be read: the screen keeps
// the count it showed (its heading, its rows, its number for every write),
// says the list is not current, and takes the next one at the next reload.
TEST_F(ContagemTela, TheNextCountIsTakenOnlyOnceItsRowsWereRead)
{
    TFContagemDiariaEstoque d;
    d.show();
    // A closed count with no divergence and two open schedules the next count.
    db.on("select @SEG qtd_cont").row({"qtd_cont", "qtd_div", "sta"}, {3, 0, "S"});
    QTest::mouseClick(d.findChild<QPushButton*>("BBFinalizar"), Qt::LeftButton);
    ASSERT_EQ(agendados.size(), 1u);
    auto* cabecalho = d.findChild<QLabel*>("PCabecalho");
    const QString antes = cabecalho->text();

    db.on("SELECT @DEP DEP").row({"DEP", "COD", "QTD", "DAT"}, {4, 9, 1, "11/12/2026"});
    // The next count's load succeeds but its rows fail once.
    db.on("LEFT JOIN PRODUTO ON PRODUTO=CODPRO").error("Communication link failure").once();
    agendados[0].second();
    // The form keeps count 7 with its heading and rows, so any write still goes to the count it
    // shows, and says the list is not current.
    EXPECT_EQ(d.Contagem, 7);
    EXPECT_EQ(cabecalho->text(), antes);
    EXPECT_EQ(d.findChild<Grade*>("cxGrid1")->modelo()->rowCount(), 2);
    EXPECT_TRUE(d.findChild<QLabel*>("PSituacao")->text().contains(QString::fromUtf8("Lista não atualizada")));

    db.on("select @SEG qtd_cont").row({"qtd_cont", "qtd_div", "sta"}, {QVariant(), 0, "N"});
    // A later reload reads the rows and only then takes count 9 and its heading.
    d.ContagemCarregar();
    EXPECT_EQ(d.Contagem, 9);
    EXPECT_EQ(cabecalho->text(), "CDE - 9 do dia 11/12/2026");
}
