// Relation groups: the batch of each group operation fixed by golden texts,
// the candidate search's typed filters, and the dialog's three pages as the
// operator uses them on the fake database.
#include "GoldenComparar.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "platform/widgets/Grade.h"
#include "products/UProdutoRelacinamentos.h"
#include "platform/db/Pendencia.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/ServidorModelo.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <memory>
#include <gtest/gtest.h>

// Each group builder is compared with its golden text. Those that take a new group number must
// also run as one XACT_ABORT transaction whose MAX read carries UPDLOCK and HOLDLOCK, so the lock
// on the number lasts until COMMIT rather than ending with the statement.
TEST(ProdutoRelacinamentos, GroupOperationsGiveTheirBatches)
{
    struct Caso {
        const char* golden;
        QString sql;
        bool novoNumero;   // takes MAX+1: must hold its lock to the end of its transaction
    };
    // The arguments are the principal first (10), then the other product or the (group, product)
    // pairs chosen. In the third case product 31 is listed under both groups 7 and 8, so its
    // golden text also fixes that 31 is written only once.
    const Caso casos[] = {
        // Two products without a group: the principal's group, or a new one with both.
        {"relacao_par.sql", RelacParSql(10, 20, 'S'), true},
        // Every member of the other's group chosen: the two merge under the lower number.
        {"relacao_unir_todos.sql", RelacUnirTodosSql(10, 20, 7, 'R'), false},
        // Some chosen: each joins the principal's group, once.
        {"relacao_unir_alguns.sql", RelacUnirAlgunsSql(10, 'S', {{7, 31}, {8, 32}, {8, 31}}), true},
        // The relative removed, and the group of one dissolved, in one transaction.
        {"relacao_retirar.sql", RelacRetirarDissolverSql(10, 20), false},
    };
    for (const Caso& c : casos) {
        goldenComparar(QString::fromLatin1(c.golden), c.sql);
        // The check runs both ways: a builder that reuses an existing group number must not read
        // MAX(CODREL) at all.
        EXPECT_EQ(c.sql.contains("MAX(CODREL)"), c.novoNumero) << c.golden;
        if (c.novoNumero) {
            // Without the surrounding BEGIN TRAN … COMMIT TRAN, HOLDLOCK would be released at the
            // end of the MAX statement, before the INSERT that uses the number.
            EXPECT_TRUE(c.sql.startsWith("SET XACT_ABORT ON\nBEGIN TRAN\n")) << c.golden;
            EXPECT_TRUE(c.sql.endsWith("\nCOMMIT TRAN")) << c.golden;
            EXPECT_TRUE(c.sql.contains("MAX(CODREL),0)+1 FROM PRODUTO_RELACIONADOS WITH (UPDLOCK, HOLDLOCK)")) << c.golden;
        }
    }
    // Only 'S' and 'R' reach a statement.
    EXPECT_TRUE(RelacParSql(1, 2, QChar('\'')).contains("VALUES(@COD,2,'R')"));
    // Taking one product out of one group is a single DELETE keyed by both group and product, with
    // no transaction around it.
    EXPECT_EQ(RelacGrupoRetirarSql(7, 20), "DELETE FROM PRODUTO_RELACIONADOS WHERE CODREL=7 AND PROCOD=20");
}

// The candidate query trims the typed text and doubles its apostrophes, so " D'Ávila " becomes
// '%D''Ávila%' and the marca text stays inside its literal. Filters left empty add no clause.
TEST(ProdutoRelacinamentos, CandidateFiltersAreQuotedAndRelativesListed)
{
    RelacFiltros f;
    f.descricao = " D'Ávila ";
    f.marca = "'; drop table PRODUTO --";
    // The false flag asks for candidates: active products other than the principal that are not
    // already in a group with it.
    const QString candidatos = RelacCandidatosSql(10, f, false);
    EXPECT_TRUE(candidatos.contains("where PRODATIV='A' AND PRODUTO<>10 AND NOT EXISTS("));
    EXPECT_TRUE(candidatos.contains(" AND PRODNOME like '%D''Ávila%'"));
    EXPECT_TRUE(candidatos.contains(" AND FABRNOME like '%''; drop table PRODUTO --%'"));
    EXPECT_FALSE(candidatos.contains("PRODCODBARRA like"));
    // With the flag true the same builder lists the principal's relatives instead, adds the TIPO
    // column, and ignores every text filter.
    const QString parentes = RelacCandidatosSql(10, f, true);
    EXPECT_TRUE(parentes.contains("AS TIPO"));
    EXPECT_TRUE(parentes.contains("PRODUTO<>10 AND EXISTS("));
    EXPECT_FALSE(parentes.contains(" like "));
    // "D" is the more-than-one-group indicator. A lower-case "s" still reads as yes, and an empty
    // value reads as no.
    EXPECT_EQ(RelacIndicadorTexto("D"), "Mais de um grupo");
    EXPECT_EQ(RelacIndicadorTexto("s"), "Sim");
    EXPECT_EQ(RelacIndicadorTexto(""), "Não");
}

namespace {

// Both the candidate and the relative queries are answered with these columns in this order;
// produtoRelac fills them positionally.
const QStringList kListaRelacionamentos = {"PRODUTO", "PRODNOME", "PRODPRECVEND", "PRODCODBARRA", "CODINTERNO", "CORDES",
                            "GRUPNOME", "FABRNOME", "SUBGNOME", "SIMILAR", "RELACIONADO", "TIPO"};

// Only the code, name and the SIMILAR, RELACIONADO and TIPO indicators vary between rows. The
// barcode is "78" followed by the code (20 gives "7820"), and the other columns are fixed texts.
QVariantList produtoRelac(int codigo, const QString& nome, const QString& similar, const QString& relacionado, const QString& tipo = "R")
{
    return {codigo, nome, "10", "78" + QString::number(codigo), "REF", "", "TINTAS", "SUVINIL", "LATEX", similar, relacionado, tipo};
}

// Each test starts from reset session and relation state with principal product 10. There are
// three candidates: 20 and 22 ungrouped, and 21 (PINCEL) already related elsewhere. There are two
// relatives: 30 (MASSA) in one similar group and 31 (SELADOR) marked "D".
class RelacTela : public ::testing::Test {
protected:
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;

    void SetUp() override
    {
        // The dialog reaches the database through the global DM1, so it must point at this
        // fixture's object before any dialog is built. TearDown clears it so no later test sees a
        // destroyed TDM1.
        DM1 = &dm;
        SessaoReiniciar();
        ProdRelacReiniciar();
        ProdRelac.ProdRelacProdutoPrincipal = 10;
        candidatos({produtoRelac(20, "ROLO", "N", "N"), produtoRelac(21, "PINCEL", "N", "S"), produtoRelac(22, "LIXA", "N", "N")});
        parentes({produtoRelac(30, "MASSA", "S", "N", "S"), produtoRelac(31, "SELADOR", "D", "S")});
    }
    void TearDown() override { DM1 = nullptr; }
    // The rule keys on the NOT EXISTS subquery that only the candidate query carries. Calling it
    // again gives later reloads the new rows, as the removal step below relies on.
    void candidatos(const std::vector<QVariantList>& r) { db.on("AND NOT EXISTS(SELECT CODREL FROM PRODUTO_RELACIONADOS AS TAB1").rows(kListaRelacionamentos, r); }
    // The match includes PRODUTO<>10, so these rows answer only the relative query of principal
    // 10.
    void parentes(const std::vector<QVariantList>& r) { db.on("PRODUTO<>10 AND EXISTS(SELECT CODREL FROM PRODUTO_RELACIONADOS AS TAB1").rows(kListaRelacionamentos, r); }
    // An ASSERT inside a helper returns only from the helper, so a window that never appears fails
    // the test but does not stop the caller's next lines.
    void abrir(TFProdutoRelacinamentos& d)
    {
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    }
    // Only writes to PRODUTO_RELACIONADOS are kept, so the reads and reloads each click triggers
    // do not count. The list grows until the next clearCalls.
    std::vector<FakeCall> escritas() const
    {
        std::vector<FakeCall> r;
        for (const FakeCall& c : db.calls())
            if (c.contains("INSERT INTO PRODUTO_RELACIONADOS") || c.contains("DELETE FROM PRODUTO_RELACIONADOS") ||
                c.contains("UPDATE PRODUTO_RELACIONADOS"))
                r.push_back(c);
        return r;
    }
};

}  // namespace

TEST_F(RelacTela, SearchPageAddsAnUngroupedCandidateAndRemovesTheLastRelative)
{
    ProdRelac.ProdRelacTipo = 'S';
    TFProdutoRelacinamentos d;
    abrir(d);
    // Similar mode opens on the search page with the 'S' button checked. The search page loads the
    // three candidates and the two relatives, and the relatives' footer counts 2.
    EXPECT_EQ(d.cxPageControl1->currentWidget(), d.cxTabSheet1);
    EXPECT_TRUE(d.cxRadioGroup1->button('S')->isChecked());
    EXPECT_EQ(d.Label1->text(), "Selecionar os itens para adionar como similar");
    ASSERT_EQ(d.ADOQPesquisa->rowCount(), 3);
    EXPECT_EQ(d.ADOQSimilaRelac->rowCount(), 2);
    EXPECT_EQ(d.cxGrid2->rodapeTexto(4), "2");
    // Row 1 is SELADOR, whose "D" indicator the dialog shows as text rather than as the raw
    // letter.
    EXPECT_EQ(d.ADOQSimilaRelac->valor(1, 10).toString(), "Mais de um grupo");

    // A typed filter reaches the candidates, quoted.
    QTest::keyClicks(d.cxButtonEdit4, "D'Ávila");
    // Return in the filter box runs the candidate search again with the typed text.
    QTest::keyClick(d.cxButtonEdit4, Qt::Key_Return);
    EXPECT_TRUE(db.callsWith("AND NOT EXISTS").back().contains("PRODNOME like '%D''Ávila%'"));

    // "Vende-se Jutos" chosen, then the first candidate added: one batch, the new rows of that type.
    d.cxRadioGroup1->button('R')->click();
    // Calls are cleared so that the write count and the reload count below cover this click alone.
    db.clearCalls();
    // Row 0 is ROLO (20), which has no group, so the pair batch is sent with the type now checked,
    // 'R'.
    d.cxGrid1->botaoClicado(0, 0, 0);
    auto w = escritas();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].connection, "ADOCExecut");
    EXPECT_EQ(w[0].sql, RelacParSql(10, 20, 'R'));
    EXPECT_TRUE(ProdRelac.ProdRelacAlterado);
    // After a write the candidate list is reloaded exactly once, so the added product drops out of
    // it.
    EXPECT_EQ(db.callsWith("AND NOT EXISTS").size(), 1u);

    // Removing a relative in one similar group: asked, removed; none left dissolves the
    // principal's group in the same transaction (never a principal left alone by a failure between).
    operador.answer(false);
    // The operator answers no, so the count stays at the single pair write from before.
    d.cxGrid2->botaoClicado(0, 0, 0);
    EXPECT_EQ(escritas().size(), 1u);
    // The relative query now answers no rows. This is the case where removing the last relative
    // takes the dissolving batch.
    parentes({});
    operador.answer(true);
    // Row 0 is MASSA (30), a relative in a single similar group.
    d.cxGrid2->botaoClicado(0, 0, 0);
    w = escritas();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[1].sql, RelacRetirarDissolverSql(10, 30));
    EXPECT_TRUE(w[1].sql.startsWith("SET XACT_ABORT ON\nBEGIN TRAN\n"));
    EXPECT_TRUE(w[1].sql.endsWith("COMMIT TRAN"));
    EXPECT_EQ(operador.questions().back(), "Deseja mesmo retirar este Produto do grupo de similares a estes produtos?");
}

TEST_F(RelacTela, AGroupedCandidateGoesToTheItemPageWhereTicksChooseTheBatch)
{
    // PINCEL's group members are 40 and 41 in group 7 and 42 in group 9. Two distinct groups are
    // what make the dialog show the group column.
    db.on("SELECT CODREL As CODR").rows({"CODR", "PRODUTO", "PRODCODBARRA", "PRODNOME"},
                                         {{7, 40, "7840", "TINTA A"}, {7, 41, "7841", "TINTA B"}, {9, 42, "7842", "TINTA C"}});
    struct Caso {
        std::vector<int> desmarcar;   // rows unticked
        bool responder;
        QString esperado;             // "" nothing written
    };
    // Every item row starts ticked. Unticking none merges everything under group 7. Unticking row
    // 1 (41) joins only 40 and 42 by their own groups. Unticking all three asks first and, on yes,
    // sends the plain pair of 10 and 21.
    const std::vector<Caso> casos = {
        {{}, true, RelacUnirTodosSql(10, 21, 7, 'R')},
        {{1}, true, RelacUnirAlgunsSql(10, 'R', {{7, 40}, {9, 42}})},
        {{0, 1, 2}, false, ""},
        {{0, 1, 2}, true, RelacParSql(10, 21, 'R')},
    };
    // A fresh dialog per case is needed because a confirmed batch returns to the search page.
    for (const Caso& c : casos) {
        ProdRelac.ProdRelacTipo = 'R';
        TFProdutoRelacinamentos d;
        abrir(d);
        db.clearCalls();
        // Row 1 of the candidates is PINCEL (21), whose RELACIONADO is "S", so the click opens the
        // item page instead of writing.
        d.cxGrid1->botaoClicado(1, 0, 0);   // PINCEL, already sold together elsewhere
        EXPECT_EQ(d.cxPageControl1->currentWidget(), d.cxTabSheet2);
        EXPECT_EQ(d.cxTextEdit2->text(), "PINCEL");
        // The chosen product is kept as text, and the member query excludes it with PROCOD<>21.
        EXPECT_EQ(ProdRelac.ProdRelacProdutoSimilar, "21");
        EXPECT_TRUE(db.callsWith("PROCOD<>21 AND EXISTS").size() == 1u);
        ASSERT_EQ(d.ADOQProdRelacionados->rowCount(), 3);
        EXPECT_FALSE(d.cxGrid3->tabela()->isColumnHidden(1));   // two groups: the group column shows
        // A click on the first cell of a row toggles that row's tick.
        for (int r : c.desmarcar) QTest::mouseClick(d.cxGrid3->tabela()->viewport(), Qt::LeftButton, {},
                                                    d.cxGrid3->tabela()->visualRect(d.ADOQProdRelacionados->index(r, 0)).center());
        // Only confirming with nothing ticked asks.
        if (c.desmarcar.size() == 3) operador.answer(c.responder);
        d.cxButton1->click();
        const auto w = escritas();
        if (c.esperado.isEmpty()) {
            EXPECT_TRUE(w.empty());
            EXPECT_EQ(operador.questions().back(), "Deseja mesmo confirmar sem nenhum produto selecionado?");
            EXPECT_EQ(d.cxPageControl1->currentWidget(), d.cxTabSheet2);
            continue;
        }
        ASSERT_EQ(w.size(), 1u);
        EXPECT_EQ(w[0].sql, c.esperado);
        // Nothing of the choice is written into the shared table.
        EXPECT_TRUE(db.callsWith("CONFSN").empty());
        // A written batch sends the operator back to the search page; the refused case above stays
        // on the item page.
        EXPECT_EQ(d.cxPageControl1->currentWidget(), d.cxTabSheet1);
    }
}

TEST_F(RelacTela, GroupPageRemovesTheProductOfTheRowAndTheCardsGroup)
{
    // SELADOR (31) belongs to groups 7 and 9. Group 7 holds it with FUNDO (50), and group 9 holds
    // it with PRIMER (51).
    db.on("SELECT CODREL Codigo FROM PRODUTO_RELACIONADOS WHERE PROCOD=31").rows({"Codigo"}, {{7}, {9}});
    db.on("ATIVSN='S' AND CODREL=7").rows(kListaRelacionamentos, {produtoRelac(31, "SELADOR", "D", "S"), produtoRelac(50, "FUNDO", "S", "N")});
    db.on("ATIVSN='S' AND CODREL=9").rows(kListaRelacionamentos, {produtoRelac(31, "SELADOR", "D", "S"), produtoRelac(51, "PRIMER", "N", "S")});
    ProdRelac.ProdRelacTipo = 'S';
    TFProdutoRelacinamentos d;
    abrir(d);
    // A relative in two groups goes to the group page.
    operador.answer(true);
    // Row 1 of the relatives is SELADOR, whose "D" indicator sends it to the group page rather
    // than removing it.
    d.cxGrid2->botaoClicado(1, 0, 0);
    EXPECT_EQ(d.cxPageControl1->currentWidget(), d.cxTabSheet3);
    EXPECT_EQ(d.cxTextEdit4->text(), "SELADOR");
    EXPECT_EQ(d.LabelGrupos->text(), "Grupo de Similares");
    ASSERT_EQ(d.ADOQGrupos->rowCount(), 2);
    // The member grid follows the current group card: card 0 is group 7, whose second member is
    // FUNDO. Selecting card 1 reloads it with group 9's members.
    EXPECT_EQ(d.ADOQProdGrupos->valor(1, 4).toString(), "FUNDO");
    d.cxGrid4->linhaDefinir(1);
    EXPECT_EQ(d.ADOQProdGrupos->valor(1, 4).toString(), "PRIMER");
    EXPECT_TRUE(escritas().empty());

    // The row's button takes that row's product out of the group shown.
    operador.answer(true);
    // With group 9 current, row 1 of the members is PRIMER (51), so only the pair (9, 51) is
    // deleted.
    d.cxGrid5->botaoClicado(1, 0, 0);
    auto w = escritas();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].sql, RelacGrupoRetirarSql(9, 51));

    // A card's button takes the product shown out of that group.
    operador.answer(true);
    // This button sits on group 7's card, so the product shown on the page, 31, leaves group 7.
    d.cxGrid4->botaoClicado(0, 1, 0);
    w = escritas();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[1].sql, RelacGrupoRetirarSql(7, 31));
    EXPECT_EQ(operador.questions().back(), "Deseja mesmo retirar este grupo?");

    // "Voltar" goes back to the search page in this mode.
    d.cxButton5->click();
    // "Voltar" switches pages and keeps the dialog open.
    EXPECT_EQ(d.cxPageControl1->currentWidget(), d.cxTabSheet1);
    EXPECT_TRUE(d.isVisible());
}

// Remove mode opens directly on the group page of the product named by ProdRelacProdutoGrupos. Its
// barcode and description fill the page's text fields.
TEST_F(RelacTela, RemoveModeDeletesEveryGroupAndAServerErrorWritesNothingMore)
{
    db.on("SELECT CODREL Codigo FROM PRODUTO_RELACIONADOS WHERE PROCOD=31").rows({"Codigo"}, {{7}});
    db.on("ATIVSN='S' AND CODREL=7").rows(kListaRelacionamentos, {produtoRelac(31, "SELADOR", "D", "S")});
    ProdRelac.ProdRelacModo = 'E';
    ProdRelac.ProdRelacProdutoGrupos = "31";
    ProdRelac.ProdRelacCodBarra = "7831";
    ProdRelac.ProdRelacDescricao = "SELADOR";
    TFProdutoRelacinamentos d;
    abrir(d);
    EXPECT_EQ(d.cxPageControl1->currentWidget(), d.cxTabSheet3);
    EXPECT_EQ(d.cxTextEdit3->text(), "7831");
    EXPECT_EQ(d.LabelGrupos->text(), "Grupo de Relacionados");
    db.clearCalls();
    // The server refuses the delete. The operator sees the server's own text, ProdRelacAlterado
    // stays false, and the dialog stays open for another try.
    db.on("DELETE FROM PRODUTO_RELACIONADOS WHERE PROCOD=31").error("Lock request time out");
    d.cxButton4->click();
    EXPECT_TRUE(operador.last().contains("Lock request time out"));
    EXPECT_FALSE(ProdRelac.ProdRelacAlterado);
    EXPECT_TRUE(d.isVisible());
    // The newer rule replaces the error, so the second click deletes one row, marks the relation
    // changed and accepts the dialog.
    db.on("DELETE FROM PRODUTO_RELACIONADOS WHERE PROCOD=31").affected(1);
    d.cxButton4->click();
    EXPECT_TRUE(ProdRelac.ProdRelacAlterado);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

// A pair whose answer was lost is told by its token before the operator's next
// click adds it again: one pair on the server in every lost-answer case.
TEST_F(RelacTela, APairWhoseAnswerWasLostIsNeverInsertedTwice)
{
    // The prefix stops before the type literal, so it matches the pair insert for product 20 of
    // either type.
    const QString escrita = "INSERT INTO PRODUTO_RELACIONADOS(CODREL,PROCOD,TIPRELAC)VALUES(@COD,20,";
    for (const PerdaCaso& caso : PerdaTabela()) {
        if (caso.seguinte == PerdaSeguinte::OutroDialogo) continue;   // one dialog relates the products
        SCOPED_TRACE(PerdaCasoNome(caso));
        // The pending-write list is global. It is emptied so one case's token is not read back in
        // the next case.
        Db::PendentesLimpar();
        db.clearCalls();
        operador.clear();
        ProdRelac.ProdRelacTipo = 'S';
        // The insert rule is armed with this case's way of losing the answer, and the token check
        // is answered as the case prescribes.
        caso.armar(db, db.on(escrita), kChecagemToken);
        // The dialog is held by pointer so the reopened case can destroy it and build a new one
        // before the operator's second click.
        auto d = std::make_unique<TFProdutoRelacinamentos>();
        abrir(*d);
        d->cxGrid1->botaoClicado(0, 0, 0);
        // A second click is made only when the first write did not end as recorded.
        if (caso.desfecho != PerdaDesfecho::Gravada) {
            if (caso.seguinte == PerdaSeguinte::Reaberto) {
                d.reset();
                d = std::make_unique<TFProdutoRelacinamentos>();
                abrir(*d);
            }
            d->cxGrid1->botaoClicado(0, 0, 0);
            if (caso.conferenciaFalhaDeNovo)
                EXPECT_TRUE(operador.texts().join("|").contains(QString::fromUtf8("ainda não é conhecido")))
                    << operador.texts().join("|").toStdString();
        }
        // Each case's table fixes how many inserts reach the server and how many commit; committed
        // must never exceed one.
        EXPECT_EQ(db.callsWith(escrita).size(), caso.escritas());
        EXPECT_EQ(db.committed(escrita), caso.gravadas());
    }
}

// The group writes whose answer was lost, on the dialog as the operator uses
// it: a product taken out of one group, every group of a product removed and
// a union of groups, each told by its token. The next click never sends a
// write the server holds, and the server ends with it once.
TEST_F(RelacTela, GroupWritesWhoseAnswerWasLostAreReadBackBeforeTheNextClick)
{
    enum class Escrita { Retirar, Dissolver, Unir };
    for (Escrita e : {Escrita::Retirar, Escrita::Dissolver, Escrita::Unir})
        for (const PerdaCaso& caso : PerdaTabela()) {
            // Only cases where the next move is in the same dialog and the server did not refuse
            // the write apply to these three writes.
            if (caso.seguinte != PerdaSeguinte::MesmoDialogo || caso.recusada) continue;
            SCOPED_TRACE(std::string(e == Escrita::Retirar ? "out of a group" : e == Escrita::Dissolver ? "every group" : "union") + ": " +
                         PerdaCasoNome(caso));
            Db::PendentesLimpar();
            db.clearCalls();
            // The rules are cleared too, since every pass arms new ones. SetUp is then run again
            // to restore the candidate and relative rules it installs.
            db.clearRules();
            operador.clear();
            SetUp();
            ServidorModelo servidor(db);
            auto linha = [](int grupo, int produtoRelac) { return QVariantMap{{"CODREL", grupo}, {"PROCOD", produtoRelac}, {"TIPRELAC", "S"}, {"ATIVSN", "S"}}; };
            // The modelled table starts with SELADOR (31) in groups 7 and 9, FUNDO (50) in 7 and
            // PRIMER (51) in 9.
            servidor.tabela("PRODUTO_RELACIONADOS", {"CODREL", "PROCOD", "TIPRELAC", "ATIVSN"}, {},
                            {linha(7, 31), linha(7, 50), linha(9, 31), linha(9, 51)});
            // The helper returns the group of the first row holding the product, or 0 when the
            // server has none.
            auto grupoDe = [&servidor](int produtoRelac) {
                for (const ServidorModelo::Tabelas t = servidor.estado(); const QVariantMap& l : t.at("PRODUTO_RELACIONADOS").linhas)
                    if (l["PROCOD"].toInt() == produtoRelac) return l["CODREL"].toInt();
                return 0;
            };
            QString sql;
            if (e == Escrita::Retirar) {
                sql = RelacGrupoRetirarSql(9, 51);
                servidor.escrita(sql, [](ServidorModelo::Tabelas& t, const FakeCall&) {
                    t["PRODUTO_RELACIONADOS"].excluir([](const QVariantMap& l) { return l["CODREL"] == 9 && l["PROCOD"] == 51; });
                });
            } else if (e == Escrita::Dissolver) {
                sql = RelacDissolverSql(31);
                servidor.escrita(sql, [](ServidorModelo::Tabelas& t, const FakeCall&) {
                    t["PRODUTO_RELACIONADOS"].excluir([](const QVariantMap& l) { return l["PROCOD"] == 31; });
                });
            } else {
                // The principal 10 joins the group of PINCEL (21): a new row of 10 in group 7.
                sql = RelacUnirTodosSql(10, 21, 7, 'S');
                servidor.escrita(sql, [linha](ServidorModelo::Tabelas& t, const FakeCall&) { t["PRODUTO_RELACIONADOS"].inserir(linha(7, 10)); });
            }
            // The group page of 31 as the server holds it.
            db.on("SELECT CODREL Codigo FROM PRODUTO_RELACIONADOS WHERE PROCOD=31").reply([&servidor](const FakeCall&) {
                FakeAnswer a;
                a.columns = {"Codigo"};
                for (const ServidorModelo::Tabelas t = servidor.estado(); const QVariantMap& l : t.at("PRODUTO_RELACIONADOS").linhas)
                    if (l["PROCOD"] == 31) a.rows.push_back({l["CODREL"]});
                return a;
            });
            for (int grupo : {7, 9})
                db.on(QString("ATIVSN='S' AND CODREL=%1").arg(grupo)).reply([&servidor, grupo](const FakeCall&) {
                    FakeAnswer a;
                    a.columns = kListaRelacionamentos;
                    for (const ServidorModelo::Tabelas t = servidor.estado(); const QVariantMap& l : t.at("PRODUTO_RELACIONADOS").linhas)
                        if (l["CODREL"] == grupo) a.rows.push_back(produtoRelac(l["PROCOD"].toInt(), "P" + l["PROCOD"].toString(), "S", "N"));
                    return a;
                });
            // PINCEL's group holds only FUNDO, which starts ticked, so confirming sends the union
            // of every member under group 7.
            db.on("SELECT CODREL As CODR").rows({"CODR", "PRODUTO", "PRODCODBARRA", "PRODNOME"}, {{7, 50, "7850", "FUNDO"}});   // PINCEL's group
            // The loss rule is armed on the exact statement of this pass, which was built above.
            caso.armar(db, db.on(sql), kChecagemToken);
            if (e == Escrita::Dissolver) {
                ProdRelac.ProdRelacModo = 'E';
                ProdRelac.ProdRelacProdutoGrupos = "31";
            }
            ProdRelac.ProdRelacTipo = 'S';
            TFProdutoRelacinamentos d;
            abrir(d);
            std::function<void()> clicar;
            if (e == Escrita::Retirar) {
                operador.answer(true);
                d.cxGrid2->botaoClicado(1, 0, 0);   // SELADOR (31), in two groups
                ASSERT_EQ(d.cxPageControl1->currentWidget(), d.cxTabSheet3);
                // Card 1 is group 9, so member row 1 is PRIMER (51), matching
                // RelacGrupoRetirarSql(9, 51).
                d.cxGrid4->linhaDefinir(1);
                clicar = [&] {
                    operador.answer(true);
                    d.cxGrid5->botaoClicado(1, 0, 0);
                };
            } else if (e == Escrita::Dissolver) {
                clicar = [&] { d.cxButton4->click(); };
            } else {
                clicar = [&] {
                    // The item page is reached once. A second move that finds the dialog still
                    // there only confirms again.
                    if (d.cxPageControl1->currentWidget() != d.cxTabSheet2) d.cxGrid1->botaoClicado(1, 0, 0);   // PINCEL: to the item page
                    d.cxButton1->click();
                };
            }
            clicar();
            // Dissolving closes the dialog when it succeeds, so a closed dialog gets no second
            // click.
            const bool aberto = e == Escrita::Dissolver ? d.isVisible() : true;
            if (caso.desfecho != PerdaDesfecho::Gravada && aberto) clicar();   // the operator's next move
            const QString dito = operador.texts().join(" | ");
            EXPECT_EQ(db.callsWith(sql).size(), caso.escritas()) << dito.toStdString();
            EXPECT_EQ(db.committed(sql), caso.gravadas()) << dito.toStdString();
            // The union is judged on the server's table: 10 ends in group 7 only when the batch
            // committed.
            if (e == Escrita::Unir) EXPECT_EQ(grupoDe(10), caso.gravadas() ? 7 : 0);
            if (caso.conferenciaFalhaDeNovo) EXPECT_TRUE(dito.contains(QString::fromUtf8("ainda não é conhecido"))) << dito.toStdString();
            // A failed read-back must reach the operator as the outcome messages, never as the raw
            // read error.
            EXPECT_FALSE(dito.contains("Read from the server failed")) << dito.toStdString();
            if (d.isVisible()) d.reject();
            ProdRelacReiniciar();
            // Resetting clears the principal, so it is set back to 10 before the next pass.
            ProdRelac.ProdRelacProdutoPrincipal = 10;
        }
}
