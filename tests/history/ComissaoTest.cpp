// Commissions and goals, as functions and on the real form against the fake database.
#include "core/Sessao.h"
#include "core/UAltenticarUsu.h"
#include "core/UDM1.h"
#include "history/UComissao.h"
#include "platform/db/Pendencia.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/Relogio.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ScriptedResponder.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTabWidget>
#include <QDate>
#include <gtest/gtest.h>

namespace {

TEST(ComissaoPeriodos, LastYearsMonthAndTheMonthBeforeWithJanuaryGoingBackAYear)
{
    using P = ComissaoPeriodo;
    // The three periods are the chosen month, the same month a year earlier, then the month
    // before; for month 1 the month before is 12 of the previous year, while 12 stays in the same
    // year and gives 11.
    EXPECT_EQ(ComissaoPeriodos(5, 2024), (std::array<P, 3>{P{5, 2024}, P{5, 2023}, P{4, 2024}}));
    EXPECT_EQ(ComissaoPeriodos(1, 2024), (std::array<P, 3>{P{1, 2024}, P{1, 2023}, P{12, 2023}}));
    EXPECT_EQ(ComissaoPeriodos(12, 2024), (std::array<P, 3>{P{12, 2024}, P{12, 2023}, P{11, 2024}}));
}

// The commission is 1% of sales above 40000, and only when a seller is chosen. For example,
// 55000.55 gives 15000.55 above the threshold, whose 1% is 150.0055, shown as 150.01; 40100 gives
// 1. Exactly 40000, anything below it, negative sales, and any amount for no seller all give 0.
TEST(ComissaoValor, OnePercentOfWhatASellerSoldAbove40000)
{
    // One row per case: whether a single seller is chosen, the sales, and the expected commission,
    // both as decimal text read by Money::fromString.
    struct Caso {
        bool vendedor;
        const char* vendas;
        const char* comissao;
    } casos[] = {
        {true, "40000", "0"}, {true, "40100", "1"}, {true, "39999.99", "0"}, {true, "55000.55", "150.01"}, {false, "90000", "0"}, {true, "-10", "0"},
    };
    // The sales text is streamed into a failure so the failing row can be told apart.
    for (const Caso& c : casos)
        EXPECT_EQ(ComissaoValor(c.vendedor, Money::fromString(QString::fromLatin1(c.vendas))), Money::fromString(QString::fromLatin1(c.comissao)))
            << c.vendas;
}

TEST(ComissaoSql, TheFilterAndTheAggregatesOfOneMonth)
{
    // The filter names the company, the seller when one is given, only sales with VENDSTAT='S',
    // and the month and year. It starts with " AND " so it can be appended to any where clause.
    const QString f = ComissaoFiltro(2, 5, {1, 2024});
    EXPECT_EQ(f, " AND SAIDA.EMPCODIGO=2 AND SAIDA.VENDEDOR=5 AND VENDSTAT='S' and DATEPART(mm,SAIDATA)=1 and DATEPART(yyyy,SAIDATA)=2024");
    // With no seller (std::nullopt), the seller clause is left out entirely, not written with a
    // default code.
    EXPECT_EQ(ComissaoFiltro(2, std::nullopt, {12, 2023}),
              " AND SAIDA.EMPCODIGO=2 AND VENDSTAT='S' and DATEPART(mm,SAIDATA)=12 and DATEPART(yyyy,SAIDATA)=2023");
    // The flag adds a second VENDSTAT='S' before the filter; without it the query ends at the
    // cancel check and the filter is appended directly.
    EXPECT_TRUE(ComissaoVendasSql(f, false).endsWith("SAIDA.CANCELADO='N'" + f));
    EXPECT_TRUE(ComissaoVendasSql(f, true).endsWith("SAIDA.CANCELADO='N' and VENDSTAT='S'" + f));
    EXPECT_TRUE(ComissaoDevolucoesSql(f).startsWith("Select count(SAIDA.PEDIDO),sum(SAIDPRODQUANT),sum(SAIDPRODVALDESC),"
                                                    "sum(((SAIDPRODQUANT*SAIDPRODVALUN)-SAIDPRODVALDESC)),"));
    EXPECT_EQ(ComissaoQuantidadeSql(f),
              "select Count(PEDIDO) from SAIDA,TIPO_SAIDA where SAIDTIP=TIPSAID and COMISS='S' and CANCELADO='N'" + f);
    // A percentage query picks the products whose COMISSAO equals the given text and multiplies
    // each line by that percentage over 100.
    EXPECT_TRUE(ComissaoPercentualVendasSql("2.5", f).contains("*(COMISSAO/100))) from SAIDA_PROD,SAIDA,TIPO_SAIDA"));
    EXPECT_TRUE(ComissaoPercentualVendasSql("2.5", f).contains(" and COMISSAO=2.5 and SAIDA_PROD.CANCEL='N'"));
    EXPECT_TRUE(ComissaoNivelDevolucoesSql("3", f).contains("PRODUTO_COMISSAO.COMMIV=3 and SAIDTIP=TIPSAID"));

    // The item lines: both halves in the same column order, every line kept.
    const QString itens = ComissaoItensSql(2, 5, {5, 2024});
    // The item query is two selects joined by UNION ALL, so that duplicate lines survive.
    // Splitting at the first union separates sold lines from returned ones.
    const int uniao = itens.indexOf(" UNION ALL ");
    ASSERT_GT(uniao, 0);
    const QString vendidos = itens.left(uniao), devolvidos = itens.mid(uniao);
    for (const QString& parte : {vendidos, devolvidos}) {
        // Both halves must list discount, sale value and cost in the same order, or UNION ALL
        // would pair different columns.
        EXPECT_LT(parte.indexOf(" AS DECONTO"), parte.indexOf(" AS VLRVENDA"));
        EXPECT_LT(parte.indexOf(" AS VLRVENDA"), parte.indexOf(" AS CUSTO"));
        EXPECT_TRUE(parte.contains(" and SAIDA.EMPCODIGO=2 and VENDCOD=5 and DATEPART(mm,SAIDATA)=5 and DATEPART(yyyy,SAIDATA)=2024"));
    }
    // Only the sold half is checked for the commission expression, which takes line value minus
    // both discounts times the product's percentage.
    EXPECT_TRUE(vendidos.contains("(SAIDPRODVALDESC + VALDESAD))*(COMISSAO/100)) AS VLRCOMISSAO"));
    EXPECT_TRUE(itens.endsWith(" Order by SAIDA.PEDIDO"));
}

TEST(ComissaoMetas, TheCurrentMonthsGoalBatches)
{
    // The goal batches always use the date passed in, here 15 March 2024, not any month typed on
    // the form.
    const QStringList l = ComissaoMetasSql(2, 5, QDate(2024, 3, 15));
    ASSERT_EQ(l.size(), 2);   // the shop's, then the seller's: each day's figures and the month's made from them
    EXPECT_TRUE(l[0].startsWith("UPDATE EMPRESA_META_DIA SET VALREL=(SELECT SUM((SAIDVALPROD+VALFRETCOB+TOTSERV+VALJURO)-(VALDESCADI+"
                                "VALHAVER))FROM SAIDA,TIPO_SAIDA WHERE SAIDA.SAIDTIP=TIPO_SAIDA.TIPSAID AND VENDSTAT='S' AND GERVEND='S' AND "
                                "CAST(SAIDATA AS DATE)=DATMET AND EMPCODIGO=2 AND CANCELADO='N') WHERE EMPCOD=2 and DATEPART(MM,DATMET)=3 "
                                "and DATEPART(YYYY,DATMET)=2024\n"));
    // The day sum compares the month as zero-padded "03", while the update above compares it as 3;
    // both forms are asserted, so both must be kept.
    EXPECT_TRUE(l[0].contains("select @valT=sum(VALREL) from EMPRESA_META_DIA where EMPCOD=2 and DATEPART(MM,DATMET)=03 and"));
    EXPECT_TRUE(l[0].endsWith("UPDATE EMPRESA_META_MES SET PERMET=((VALREL*100)/VALMET) WHERE EMPCOD=2 and ANOMES='03/2024'"));
    EXPECT_TRUE(l[1].contains("SAIDA.VENDEDOR=VENCOD AND VENCOD=5 AND CANCELADO='N') WHERE VENCOD=5 and DATEPART(MM,DATMET)=3"));
    // The seller's batch is keyed by VENCOD alone, with no company column.
    EXPECT_FALSE(l[1].contains("EMPCOD"));
    EXPECT_TRUE(l[1].contains("update VENDEDOR_META_MES set VALREL=@valT where VENCOD=5 and ANOMES='03/2024'"));
}

// Each test gets a fresh fake database, a scripted operator that records messages, and a data
// module; the form is created only by abrir() and owned by f.
class ComissaoTela : public ::testing::Test {
protected:
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;
    std::unique_ptr<TFComissao> f;

    // The global DM1 is pointed at this fixture's module before any form exists. The session is
    // company 2 and user 7, while the authenticated user is 9. The user is level 1 with no seller
    // of their own. The database rules answer any query that contains the given text.
    void SetUp() override
    {
        DM1 = &dm;
        SessaoReiniciar();
        AutenticarReiniciar();
        Sessao.EmpresaCodigo = 2;
        Sessao.UsuarioCodigo = 7;
        Autenticar.AutenticarOk = true;
        Autenticar.AutenticarUsuario = 9;
        usuario(1, 0);
        db.on("From VENDEDOR where VENDATIO='S'").rows({"VENDEDOR", "VENDENOME"}, {{5, "ANA"}, {6, "BIA"}});
        // Six unnamed columns; only the order of the values matters to the form's aggregate reads.
        const QStringList agregado{"", "", "", "", "", ""};
        // Sales aggregate: count 10, items 25, discount 30, value 45100.00, cost 20000.
        db.on("from SAIDA_PROD,SAIDA,TIPO_SAIDA where").row(agregado, {10, "25", "30", "45100.00", "20000", 0});
        // Returns aggregate, subtracted from the sales one: count 1, items 2, discount 0, value
        // 100.00, cost 50.
        db.on("from SAIDA_PROD_ENT,SAIDA,TIPO_SAIDA where").row(agregado, {1, "2", "0", "100.00", "50", 0});
        db.on("select Count(PEDIDO) from SAIDA").row({""}, {8});
        db.on("from PRODUTO_COMISSAO_NIVEL").rows({"CODMIV", "DECMIV"}, {{1, "BASICO"}});
        db.on("From PRODUTO_COMISSAO\n").rows({"CODCOM", "DESCOM", "PERCOM"}, {{1, "PADRAO", "2.5"}});
        db.on("FROM EMPRESA_META_MES").row({"VALMET", "VALREL", "PERMET"}, {"100000", "45000", "45"});
        db.on("SUM(VALMET) AS META FROM EMPRESA_META_DIA").row({"META"}, {"50000"});
    }
    // The form is destroyed while DM1 still points at this fixture's module, and only then is the
    // pointer cleared.
    void TearDown() override
    {
        f.reset();
        DM1 = nullptr;
    }
    // Registers the level and own seller that the USUARIO query returns; tests call it before
    // abrir() to change the level.
    void usuario(int nivel, int vendedor)
    {
        db.on("From USUARIO where USUCOD").row({"USUNIV", "VENDEDOR"}, {nivel, vendedor});
    }
    void abrir()
    {
        f = std::make_unique<TFComissao>();
        f->show();
    }
    // Finds a form child by its object name; it returns null when nothing has that name or type.
    template <class T>
    T* w(const char* nome)
    {
        return f->findChild<T*>(QLatin1String(nome));
    }
    // The line of the last batch sent that starts so (a table's rows are written in one batch).
    QString linha(const QString& inicio) const
    {
        // Only the last call that contains the prefix is searched. Within it, the first line that
        // starts with the prefix is returned, or an empty string when no call or line matches.
        const auto chamadas = db.callsWith(inicio);
        if (chamadas.empty()) return {};
        for (const QString& l : chamadas.back().sql.split('\n'))
            if (l.startsWith(inicio)) return l;
        return {};
    }
    QString insercao() const { return linha("insert into VENDEDOR_COMISSAO("); }
};

TEST_F(ComissaoTela, AChosenSellersMonthIsWrittenWithItsCommissionAndGoals)
{
    abrir();
    // The user lookup is bound to the authenticated user 9, not the session user 7.
    EXPECT_TRUE(db.callsWith("From USUARIO where USUCOD").at(0).binds.contains(9));
    ASSERT_EQ(w<QComboBox>("ComboBox1")->count(), 3);
    EXPECT_EQ(w<QComboBox>("ComboBox1")->itemText(0), "TODOS");
    EXPECT_EQ(w<QLineEdit>("MaskEdit1")->text(), QDate::currentDate().toString("MM/yyyy"));
    // The first computation comes by itself, for all sellers.
    TimerDisparar(&f->Timer1);
    // For all sellers: net sales 45100 − 100 = 45000, discount 30 − 0 = 30, cost 20000 − 50 =
    // 19950, and commission 0 because no seller is chosen. The count is 8 and the items are 25 − 2
    // = 23.
    EXPECT_TRUE(insercao().endsWith("values(0,2,45000,30,19950,0,8,23,0,100,100)")) << insercao().toStdString();
    EXPECT_FALSE(insercao().contains("SAIDA.VENDEDOR"));

    db.clearCalls();
    // Answers the per-level detail query with count 4, items 6, discount 1, value 300 and cost
    // 120.
    db.on("PRODUTO_COMISSAO where SAIDA_PROD.").row({"", "", "", "", "", ""}, {4, "6", "1", "300", "120", 0});
    // Index 1 is ANA, code 5; the pick is then confirmed with a January 2024 month.
    w<QComboBox>("ComboBox1")->setCurrentIndex(1);
    w<QLineEdit>("MaskEdit1")->setText("01/2024");
    w<QPushButton>("SBPesq")->click();
    for (const char* t : {"Delete from VENDEDOR_COMISSAO where EMPCODIGO=2", "Delete from VENDEDOR_COMISSAO_DETALHE where EMPCODIGO=2",
                          "Delete from VENDEDOR_COMISSAO_DETALHE1 where EMPCODIGO=2"})
        EXPECT_EQ(db.callsWith(t).size(), 1u) << t;
    // The same net figures with seller 5 give a commission of 1% of (45000 − 40000) = 50.
    EXPECT_TRUE(insercao().endsWith("values(5,2,45000,30,19950,50,8,23,0,100,100)")) << insercao().toStdString();
    // The previous month of January is December of the year before.
    EXPECT_FALSE(db.callsWith("DATEPART(mm,SAIDATA)=12 and DATEPART(yyyy,SAIDATA)=2023").empty());
    EXPECT_FALSE(db.callsWith("DATEPART(mm,SAIDATA)=1 and DATEPART(yyyy,SAIDATA)=2023").empty());
    // The detail line carries seller 5, level 1, company 2, and the scripted 300, 1, 120, 4 and 6.
    EXPECT_TRUE(linha("insert into VENDEDOR_COMISSAO_DETALHE(").endsWith("values(5,1,2,300,1,120,0,4,6,0)"))
        << linha("insert into VENDEDOR_COMISSAO_DETALHE(").toStdString();
    // The percentage line uses the 2.5 read from PRODUTO_COMISSAO.
    EXPECT_TRUE(linha("insert into VENDEDOR_COMISSAO_DETALHE1(").contains("values(5,2.5,2,"));
    // Each table's old rows go and the month's come in one transaction; the sellers are ranked in the summary's.
    struct Lote {
        const char *apaga, *insere;
    };
    // For each table, the delete and the inserts travel in one batch, between BEGIN TRANSACTION
    // and the last COMMIT TRANSACTION, so the old month's rows never go without the new ones
    // coming in.
    for (const Lote& l : {Lote{"Delete from VENDEDOR_COMISSAO where EMPCODIGO=2", "insert into VENDEDOR_COMISSAO("},
                          Lote{"Delete from VENDEDOR_COMISSAO_DETALHE where EMPCODIGO=2", "insert into VENDEDOR_COMISSAO_DETALHE("},
                          Lote{"Delete from VENDEDOR_COMISSAO_DETALHE1 where EMPCODIGO=2", "insert into VENDEDOR_COMISSAO_DETALHE1("}}) {
        const QString sql = db.callsWith(l.apaga).at(0).sql;
        EXPECT_TRUE(sql.contains(l.insere)) << l.apaga;
        EXPECT_LT(sql.indexOf("BEGIN TRANSACTION"), sql.indexOf(l.apaga));
        EXPECT_LT(sql.indexOf(l.insere), sql.lastIndexOf("COMMIT TRANSACTION"));
    }
    // The summary batch numbers the company's rows by VALCOMI ascending and sets CLASSIC from that
    // number.
    EXPECT_TRUE(db.callsWith("insert into VENDEDOR_COMISSAO(").at(0).sql.contains(
        ";WITH ORDEM AS (SELECT CLASSIC,ROW_NUMBER() OVER (ORDER BY VALCOMI) AS N FROM VENDEDOR_COMISSAO WHERE EMPCODIGO=2) update "
        "ORDEM set CLASSIC=2-N"));

    // Goals are recomputed for the current month, even though 01/2024 was asked for.
    const QString mes = QDate::currentDate().toString("MM/yyyy");
    EXPECT_EQ(db.callsWith("update EMPRESA_META_MES set VALREL=@valT where EMPCOD=2 and ANOMES='" + mes + "'").size(), 1u);
    // The seller goal batch is sent once, for the chosen seller 5 only.
    EXPECT_EQ(db.callsWith("UPDATE VENDEDOR_META_DIA SET VALREL=").size(), 1u);
    EXPECT_TRUE(db.callsWith("UPDATE VENDEDOR_META_DIA SET VALREL=").at(0).sql.contains("VENCOD=5"));
    TabelaModelo* metas = w<Grade>("GradeMetas")->modelo();
    // Shop goal row: target 100000, remaining 100000 − 45000 = 55000, PERMET 45%, the day target
    // sum 50000 as 50% of the target, and 50000 − 45000 = 5000.
    EXPECT_EQ(metas->valor(0, 1), "R$ 100.000,00");
    EXPECT_EQ(metas->valor(0, 3), "R$ 55.000,00");
    EXPECT_EQ(metas->valor(0, 4), "% 45,000");
    EXPECT_EQ(metas->valor(0, 5), "% 50,000");
    EXPECT_EQ(metas->valor(0, 6), "R$ 50.000,00");
    EXPECT_EQ(metas->valor(0, 7), "R$ 5.000,00");
    // The second goal row has no figures scripted and shows "0 % ".
    EXPECT_EQ(metas->valor(1, 5), "0 % ");

    TabelaModelo* ind = w<Grade>("GradeIndicadores")->modelo();
    // Row 1 is last year's month, read with the same scripted aggregates; row 2, the previous
    // month, shows the count 8.
    EXPECT_EQ(ind->valor(1, 1), "45.000,00");
    EXPECT_EQ(ind->valor(1, 2), "0,00");
    EXPECT_EQ(ind->valor(2, 4), "8");
    EXPECT_TRUE(w<QPushButton>("SBPesq")->isEnabled());
    // The item lines follow the chosen seller and month.
    EXPECT_TRUE(db.callsWith(" UNION ALL SELECT 'D' AS TIPO").at(0).sql.contains("and VENDCOD=5 and DATEPART(mm,SAIDATA)=1"));
}

// Each bad month gives a message and writes nothing, and both controls are left enabled for
// another try.
TEST_F(ComissaoTela, AMonthMissingOrUnreadableIsRefusedAndTheControlsStayUsable)
{
    abrir();
    struct Caso {
        const char* texto;
        const char* mensagem;
    } casos[] = {{"", "O mês deve ser informado!"}, {"13/2024", "O mês deve ser informado!"}, {"05/", "O Ano deve ser informado!"}};
    for (const Caso& c : casos) {
        db.clearCalls();
        w<QLineEdit>("MaskEdit1")->setText(c.texto);
        // Pressing Return in the month field starts the computation the same way the search button
        // does.
        QTest::keyClick(w<QLineEdit>("MaskEdit1"), Qt::Key_Return);
        EXPECT_EQ(operador.last(), QString::fromUtf8(c.mensagem)) << c.texto;
        EXPECT_TRUE(db.callsWith("insert into VENDEDOR_COMISSAO").empty());
        EXPECT_TRUE(w<QPushButton>("SBPesq")->isEnabled());
        EXPECT_TRUE(w<QLineEdit>("MaskEdit1")->isEnabled());
    }
}

// The summary's delete fails, which sends its batch, inserts included, once. The levels read
// fails, so no levels batch is sent. The percentages still get written.
TEST_F(ComissaoTela, AFailingStageIsPassedOverAndTheRestIsComputed)
{
    db.on("Delete from VENDEDOR_COMISSAO where").error("Bloqueio");
    db.on("from PRODUTO_COMISSAO_NIVEL").error("Tabela ausente");
    abrir();
    TimerDisparar(&f->Timer1);
    EXPECT_EQ(db.callsWith("insert into VENDEDOR_COMISSAO(").size(), 1u);
    EXPECT_TRUE(db.callsWith("insert into VENDEDOR_COMISSAO_DETALHE(").empty());
    EXPECT_EQ(db.callsWith("insert into VENDEDOR_COMISSAO_DETALHE1(").size(), 1u);
    // Told once, however many stages failed.
    ASSERT_EQ(operador.messages().size(), 1u);
    EXPECT_TRUE(operador.last().contains(QString::fromUtf8("ficaram em branco"))) << operador.last().toStdString();
}

// A month computed, then another whose stage fails: the cells that stage
// fills are blank, never the earlier month's figures the result tables may
// still hold; the stages that ran show their figures.
TEST_F(ComissaoTela, AFailedStageShowsNoOtherMonthsFigures)
{
    // Answers the read-back of the stored summary and level rows, so the shown figures can be told
    // apart from the computed ones.
    db.on("from VENDEDOR_COMISSAO where EMPCODIGO=")
        .row({"EMPCODIGO", "VALVEND", "VALDESC", "VALCOMI", "QUANTVE", "QUANITE", "PERCMED"}, {2, "51000", "0", "510", "9", "30", "0"});
    db.on("VENDEDOR_COMISSAO_DETALHE,PRODUTO_COMISSAO_NIVEL")
        .row({"VALVEND", "VALDESC", "VALCOMI", "QUANTVE", "QUANITE", "PERCMED", "DECMIV", "MIVEL"}, {"51000", "0", "510", "9", "30", "0", "BASICO", 1});
    abrir();
    w<QLineEdit>("MaskEdit1")->setText("05/2024");
    w<QPushButton>("SBPesq")->click();
    TabelaModelo* ind = w<Grade>("GradeIndicadores")->modelo();
    EXPECT_EQ(ind->valor(0, 1), "51.000,00");
    EXPECT_EQ(w<Grade>("GradeNiveis")->modelo()->rowCount(), 1);
    EXPECT_TRUE(operador.messages().empty());

    struct Caso {
        const char* nome;
        const char* falha;
        // Each case fails one write, once, then computes 04/2024 over the 05/2024 figures still on
        // screen.
        bool resumo;   // the period's row may be shown
        bool niveis;   // the levels' grid may be shown
    };
    const Caso casos[] = {
        {"the period's rows not deleted", "Delete from VENDEDOR_COMISSAO where", false, true},
        {"the period's row not written", "insert into VENDEDOR_COMISSAO(", false, true},
        {"the levels' rows not deleted", "Delete from VENDEDOR_COMISSAO_DETALHE where", true, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // once() makes only the next matching call fail, so each case starts from working rules.
        db.on(c.falha).error("Bloqueio").once();
        operador.clear();
        w<QLineEdit>("MaskEdit1")->setText("04/2024");
        w<QPushButton>("SBPesq")->click();
        // The period label changes even when its figures are blanked.
        EXPECT_EQ(ind->valor(0, 0), QString::fromUtf8("Período 04/2024"));
        EXPECT_EQ(ind->valor(0, 1), c.resumo ? "51.000,00" : "");
        EXPECT_EQ(ind->valor(0, 2), c.resumo ? "510,00" : "");
        EXPECT_EQ(w<Grade>("GradeNiveis")->modelo()->rowCount(), c.niveis ? 1 : 0);
        EXPECT_EQ(ind->valor(1, 1), "45.000,00");   // last year's month was read
        ASSERT_EQ(operador.messages().size(), 1u);
        EXPECT_TRUE(operador.last().contains("04/2024"));
    }
}

// Level 3 with own seller 0 queries seller −1, which finds nobody, so the list is empty and both
// controls are disabled.
TEST_F(ComissaoTela, AHighLevelUserSeesOnlyHisOwnSellerAndWithoutOneNobodysFigures)
{
    usuario(3, 0);
    db.on("from VENDEDOR Where VENDEDOR=").rows({"VENDEDOR", "VENDENOME"});
    abrir();
    EXPECT_TRUE(db.callsWith("from VENDEDOR Where VENDEDOR=-1 Order by VENDEDOR").size() == 1u);
    EXPECT_EQ(w<QComboBox>("ComboBox1")->count(), 0);
    EXPECT_FALSE(w<QPushButton>("SBPesq")->isEnabled());
    EXPECT_FALSE(w<QLineEdit>("MaskEdit1")->isEnabled());
    // Calling the handler directly still computes, with seller −1, which matches no sales.
    f->SBPesqClick();
    EXPECT_TRUE(insercao().contains("values(-1,2,")) << insercao().toStdString();
    EXPECT_TRUE(db.callsWith("from SAIDA_PROD,SAIDA,TIPO_SAIDA where").back().sql.contains(" AND SAIDA.VENDEDOR=-1 "));
}

// Each table's batch, and each goal's, losing its answer: only a batch known to
// have committed lets its figures be shown; otherwise they stay blank and the
// operator is told. The next computation settles it first and writes again.
TEST_F(ComissaoTela, ALostAnswerShowsFiguresOnlyWhenTheBatchCommitted)
{
    // One write under test: its name, text unique to its batch, and a check of whether its figures
    // appear on the form.
    struct Escrita {
        const char* nome;
        const char* texto;   // in its batch only
        std::function<bool(TFComissao&)> mostrada;   // its figures are shown (empty: it shows none of its own)
    };
    // A grid counts as shown when it holds exactly one row.
    const auto grade = [](const char* nome) {
        return [nome](TFComissao& t) { return t.findChild<Grade*>(QLatin1String(nome))->modelo()->rowCount() == 1; };
    };
    const Escrita escritas[] = {
        {"summary", "insert into VENDEDOR_COMISSAO(",
         [](TFComissao& t) { return t.findChild<Grade*>("GradeIndicadores")->modelo()->valor(0, 1) == "51.000,00"; }},
        {"levels", "insert into VENDEDOR_COMISSAO_DETALHE(", grade("GradeNiveis")},
        {"percentages", "insert into VENDEDOR_COMISSAO_DETALHE1(", grade("GradePercentuais")},
        {"shop's goals", "UPDATE EMPRESA_META_DIA SET VALREL=", {}},
        {"seller's goals", "UPDATE VENDEDOR_META_DIA SET VALREL=", {}},
    };
    // Each lost answer, and one lost while the batch still runs: it commits late,
    // after the check found it not written, and its commit is refused.
    struct Caso {
        std::string nome;
        std::function<void(FakeRule&)> armar;
        bool commitou;
        PerdaDesfecho desfecho;
    };
    std::vector<Caso> casos;
    // Each shared loss case gives its arming, whether the batch committed, and what the check
    // after it concludes.
    for (const PerdaCaso& c : PerdaCasos)
        casos.push_back({c.nome, [this, c](FakeRule& r) { c.armar(db, r, {}); }, c.commitou, c.desfecho});
    // A late commit lands after the check has found the batch not written, so it counts as not
    // committed.
    casos.push_back({"committing late", [](FakeRule& r) { r.commitsLate().once(); }, false, PerdaDesfecho::NaoGravada});
    for (const Escrita& e : escritas)
        for (const Caso& c : casos)
            for (const bool reaberto : {false, true}) {
                SCOPED_TRACE(std::string(e.nome) + ": " + c.nome + (reaberto ? ", the form opened again" : ""));
                // Each combination starts clean: pending outcomes are cleared, the form is
                // destroyed, the rules and calls are wiped, and SetUp re-registers the base rules.
                Db::PendentesLimpar();
                f.reset();
                db.clearRules();
                db.clearCalls();
                SetUp();
                operador.clear();
                db.on("Select EMPCODIGO,VALVEND").row({"EMPCODIGO", "VALVEND", "VALDESC", "VALCOMI", "QUANTVE", "QUANITE", "PERCMED"},
                                                      {2, "51000", "0", "510", "9", "30", "0"});
                db.on("VENDEDOR_COMISSAO_DETALHE,PRODUTO_COMISSAO_NIVEL")
                    .row({"VALVEND", "VALDESC", "VALCOMI", "QUANTVE", "QUANITE", "PERCMED", "DECMIV", "MIVEL"},
                         {"51000", "0", "510", "9", "30", "0", "BASICO", 1});
                db.on("select PERCENTO,VALVEND").row({"PERCENTO", "VALVEND", "VALDESC", "VALCOMI", "QUANTVE", "QUANITE"},
                                                     {"2.5", "51000", "0", "510", "9", "30"});
                // Arms the loss on the rule for this write's batch only.
                c.armar(db.on(e.texto));
                abrir();
                w<QLineEdit>("MaskEdit1")->setText("04/2024");
                w<QPushButton>("SBPesq")->click();
                EXPECT_EQ(db.callsWith(e.texto).size(), 1u);
                // After a lost answer, exactly one check query asks whether the batch was written.
                EXPECT_EQ(db.callsWith(kChecagemToken).size(), 1u);
                EXPECT_EQ(db.committed(e.texto), c.commitou ? 1 : 0);
                const bool gravada = c.desfecho == PerdaDesfecho::Gravada;
                // Figures appear only when the check found the batch written. Otherwise they stay
                // blank, and the single message says so.
                if (e.mostrada) EXPECT_EQ(e.mostrada(*f), gravada);
                ASSERT_EQ(operador.messages().size(), 1u);
                EXPECT_EQ(operador.last().contains("ficaram em branco"), !gravada) << operador.last().toStdString();

                // The next computation, in this form or in the form opened again:
                // the earlier outcome is settled first; the same batch found
                // written stands (not sent again; found only at a new opening, it
                // is told), otherwise the month is written again; shown.
                operador.clear();
                if (reaberto) {
                    f.reset();
                    abrir();
                    w<QLineEdit>("MaskEdit1")->setText("04/2024");
                }
                w<QPushButton>("SBPesq")->click();
                // Only a batch that committed but whose check was inconclusive is found written at
                // the next computation; it is not sent again and its commit count stays at 1.
                // Every other case resends it, committing a second time if the first had
                // committed.
                const bool mesmaAchada = c.commitou && c.desfecho == PerdaDesfecho::Incerta;
                EXPECT_EQ(db.callsWith(e.texto).size(), mesmaAchada ? 1u : 2u);
                EXPECT_EQ(db.committed(e.texto), mesmaAchada ? 1 : (c.commitou ? 2 : 1));
                if (e.mostrada) EXPECT_TRUE(e.mostrada(*f));
                for (const RecordedMessage& m : operador.messages()) EXPECT_FALSE(m.texto.contains("ficaram em branco"));
                // The goals are this month's.
                const QString periodo = e.mostrada ? QStringLiteral("04/2024") : QDate::currentDate().toString(QStringLiteral("MM/yyyy"));
                // Only a new opening that finds the earlier batch written reports it, with
                // Db::MensagemAnterior for the period.
                if (mesmaAchada && reaberto)
                    EXPECT_TRUE(operador.texts().contains(
                        Db::MensagemAnterior(QString::fromUtf8("o cálculo da comissão"), QString::fromUtf8("período ") + periodo, true)))
                        << operador.texts().join('\n').toStdString();
            }
}

} // namespace

TEST_F(ComissaoTela, TypingInTheSalesTabFindsTheLineByTheFocusedColumn)
{
    // Column 2 is CLIENOME; the rows hold ANA, BEATRIZ D'ÁVILA and BENTO.
    const QStringList colunas{"TIPO", "PEDIDO", "CLIENOME", "PRODCODBARRA", "PRODNOME", "FABRNOME", "VENDENOME", "SAIDPRODQUANT",
                              "SAIDPRODUNID", "SAIDPRODVALUN", "DECONTO", "VLRVENDA", "VLRCOMISSAO", "TIPSAIDNOME"};
    db.on(" UNION ALL SELECT 'D' AS TIPO")
        .rows(colunas, {{"V", 15, "ANA", "789", "CAMISA", "X", "ANA", "1", "UN", "50", "0", "50", "1", "VENDA"},
                        {"D", 16, "BEATRIZ D'ÁVILA", "790", "MEIA", "X", "ANA", "1", "UN", "20", "0", "-20", "-0.4", "VENDA"},
                        {"V", 17, "BENTO", "791", "CALÇA", "X", "ANA", "2", "UN", "80", "0", "160", "3.2", "VENDA"}});
    abrir();
    TimerDisparar(&f->Timer1);
    Grade* g = w<Grade>("GradeVendas");
    ASSERT_EQ(g->modelo()->rowCount(), 3);
    w<QTabWidget>("Paginas")->setCurrentWidget(g);
    QTableView* t = g->tabela();
    // Clicking a cell of column 2 makes it the focused column that typing searches.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(g->modelo()->index(0, 2)).center());
    ASSERT_EQ(t->currentIndex().column(), 2);
    // The lower-case "be" finds BEATRIZ on row 1, so case is ignored; adding "n" gives "ben",
    // which moves to BENTO on row 2.
    QTest::keyClicks(t, "be");
    EXPECT_EQ(g->linhaAtual(), 1);
    QTest::keyClicks(t, "n");
    EXPECT_EQ(g->linhaAtual(), 2);
    // Backspace shortens the search text back to "be" and returns to row 1.
    QTest::keyClick(t, Qt::Key_Backspace);
    EXPECT_EQ(g->linhaAtual(), 1);
    EXPECT_EQ(g->pesquisaTexto(), "be");
}

// The user's level (or the sellers) could not be read: nothing is computed,
// not even for all sellers, until the view is opened again.
TEST_F(ComissaoTela, ALevelThatCouldNotBeReadShowsNoFigures)
{
    // Each read fails once in turn, so the next opening reads normally again.
    for (const char* leitura : {"From USUARIO where USUCOD", "From VENDEDOR where VENDATIO='S'"}) {
        SCOPED_TRACE(leitura);
        db.clearCalls();
        operador.clear();
        db.on(leitura).error("Timeout expired").once();
        abrir();
        EXPECT_EQ(operador.messages().size(), 1u);
        EXPECT_FALSE(w<QPushButton>("SBPesq")->isEnabled());
        EXPECT_FALSE(w<QLineEdit>("MaskEdit1")->isEnabled());
        // The first automatic computation is not scheduled either.
        EXPECT_FALSE(f->Timer1.isActive());   // no first computation either
        // Even a direct call to the handler reads no sales and writes nothing.
        f->SBPesqClick();
        EXPECT_TRUE(db.callsWith("from SAIDA_PROD,SAIDA,TIPO_SAIDA").empty());
        EXPECT_TRUE(db.callsWith("insert into VENDEDOR_COMISSAO").empty());
    }
}

// The whole figures of the period (average percentage, sales, items) are shown
// as the printed ones round: a half goes up, where it went to the even unit.
TEST_F(ComissaoTela, WholeFiguresOfThePeriodRoundAHalfUp)
{
    db.on("VENDEDOR_COMISSAO_DETALHE,PRODUTO_COMISSAO_NIVEL")
        .row({"VALVEND", "VALDESC", "VALCOMI", "QUANTVE", "QUANITE", "PERCMED", "DECMIV", "MIVEL"}, {"51000", "0", "510", "9", "30", "0", "BASICO", 1});
    abrir();
    TabelaModelo* ind = w<Grade>("GradeIndicadores")->modelo();
    struct Caso { const char *servidor, *tela; };
    // Each stored value goes into the three whole columns: 2.5 gives 3, 0.5 gives 1, 30.5 gives
    // 31, 8.4999 gives 8, and 9 stays 9.
    for (const Caso& c : {Caso{"2.5", "3"}, Caso{"0.5", "1"}, Caso{"30.5", "31"}, Caso{"8.4999", "8"}, Caso{"9", "9"}}) {
        SCOPED_TRACE(c.servidor);
        // The read-back rule is registered anew on each pass, with the value under test as the
        // sales count, the item count and the average percentage.
        db.on("from VENDEDOR_COMISSAO where EMPCODIGO=")
            .row({"EMPCODIGO", "VALVEND", "VALDESC", "VALCOMI", "QUANTVE", "QUANITE", "PERCMED"}, {2, "51000", "0", "510", c.servidor, c.servidor, c.servidor});
        w<QLineEdit>("MaskEdit1")->setText("05/2024");
        w<QPushButton>("SBPesq")->click();
        for (int coluna : {3, 4, 5}) EXPECT_EQ(ind->valor(0, coluna), c.tela) << coluna;
    }
}
