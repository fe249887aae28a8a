// The car refinish page of the tinting form: its statements fixed by golden
// texts, then the real form on the fake database as the operator uses it:
// brand after its delay, filters, colour search, prices, package and volume,
// and "enviar pro carrinho" in one transaction.
#include "core/Sessao.h"
#include "core/VendaAberta.h"
#include "core/UDM1.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "products/UTintometria.h"
#include "TintometriaTela.h"
#include "products/UTintometriaFormula.h"
#include "tests/support/FakeDatabase.h"
#include "platform/db/Pendencia.h"
#include "tests/support/Relogio.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ServidorModelo.h"
#include "tests/support/ScriptedResponder.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The file is read from BALCAO_GOLDEN_DIR as UTF-8. A file that cannot be opened fails an
// expectation and yields empty text, so the comparison fails naming the file.
QString goldenTinta(const char* nome)
{
    QFile f(QStringLiteral(BALCAO_GOLDEN_DIR "/") + QString::fromLatin1(nome));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << nome;
    return QString::fromUtf8(f.readAll());
}

// A formula row whose texts carry apostrophes, as the brands' tables may.
FormulaCor Cor()
{
    FormulaCor c;
    c.cod_form = "FR'12";
    c.cod_universal = "U-77";
    c.des_cor = "PRATA D'ÁVILA";
    c.montadora = "VOLKSWAGEN";
    c.tip_base = "POLIESTER";
    c.linha = "LEVES";
    c.variante = "2";
    c.veiculo = "GOL";
    c.ano_cor = "2015";
    return c;
}

// The sale keys are fixed: company 3, order 15, user 9, seller 4. The six values follow kValores'
// order. The first two carry more than two decimals, 40.12345 and 52.005, so the golden texts also
// fix how they are rounded.
FormulaInclusao Inclusao(int marca)
{
    FormulaInclusao i;
    i.empresa = 3;
    i.pedido = 15;
    i.usuario = 9;
    i.vendedor = 4;
    i.marca = marca;
    i.cor = Cor();
    i.valores = {Money::fromString(u"40.12345"), Money::fromString(u"52.005"), Money::fromString(u"20.10"),
                 Money::fromString(u"26.2"),     Money::fromString(u"21"),      Money::fromString(u"27.5")};
    return i;
}

}  // namespace

TEST(TintometriaFormula, CartBatchesEqualTheirGoldenTexts)
{
    // Maza: diluted, a gallon of 3.6 l, two cans; every value in the parent line.
    FormulaInclusao maza = Inclusao(7);
    maza.calibracao = "1";
    maza.volume = Money::fromString(u"3.6");
    maza.diluido = true;
    maza.galao = true;
    maza.latas = 2;
    maza.vlrEmbalagem = Money::fromString(u"12.5");
    // The can is product 902 with the same three money values the fixture's PRODUTO 902 row
    // answers.
    maza.lata = {"902", Money::fromString(u"12.5"), Money::fromString(u"6.255"), Money::fromString(u"6")};
    // The description is built by the same function the dialog uses, so the golden text holds the
    // label the operator sees.
    maza.descricao = FormulaDescricao("Maza", maza.cor, maza.volume);
    // Lazzuril: concentrate, half a litre scaled by its calibration of 250 ml.
    FormulaInclusao lazzuril = Inclusao(4);
    lazzuril.calibracao = "0.25";
    lazzuril.volume = Money::fromString(u"0.5");
    // A cleared variante and a set sistema make this golden text fix the opposite choice of those
    // two clauses from the first one.
    lazzuril.cor.variante.clear();
    lazzuril.cor.sistema = "BICAMADA";
    lazzuril.vlrEmbalagem = Money::fromString(u"8");
    lazzuril.lata = {"901", Money::fromString(u"8"), Money::fromString(u"4"), Money::fromString(u"4.5")};
    lazzuril.descricao = FormulaDescricao("Lazzuril", lazzuril.cor, lazzuril.volume);

    // Each golden file holds one statement per line. The price and formulation queries of one
    // brand share a file, separated by a "--" line.
    const std::vector<std::pair<const char*, QStringList>> formas = {
        {"formula_incluir_maza.sql", FormulaIncluirSql(maza)},
        {"formula_incluir_lazzuril.sql", FormulaIncluirSql(lazzuril)},
        {"formula_consultas_maza.sql", FormulaPrecoSql(7, maza.volume, "1", maza.cor) + QStringList{"--"}
                                           + FormulacaoSql(7, maza.volume, "1", maza.cor)},
        {"formula_consultas_lazzuril.sql", FormulaPrecoSql(4, lazzuril.volume, "0.25", lazzuril.cor) + QStringList{"--"}
                                               + FormulacaoSql(4, lazzuril.volume, "0.25", lazzuril.cor)},
    };
    // A newline is appended because the golden files end with one.
    for (const auto& [arquivo, sql] : formas) EXPECT_EQ((sql.join('\n') + "\n").toStdString(), goldenTinta(arquivo).toStdString()) << arquivo;
}

TEST(TintometriaFormula, TextsAndNumbersReachTheStatementsOnlyAsLiteralsAndNumbers)
{
    // A calibration or a can code that is not a number puts no text into the statement.
    FormulaInclusao i = Inclusao(4);
    i.calibracao = "1);drop table SAIDA--";
    i.lata.codigo = "9 or 1=1";
    i.volume = Money::fromString(u"0.9");
    const QString s = FormulaIncluirSql(i).join('\n');
    // A calibration that is not a number becomes 0, so the division reads 0.900/0 and none of the
    // typed text reaches the batch.
    EXPECT_TRUE(s.contains("set @vol=(0.900/0)")) << s.toStdString();
    EXPECT_TRUE(s.contains(",@PROEMB=0 from SAIDA_PROD")) << s.toStdString();
    EXPECT_FALSE(s.contains("drop"));
    // A can code that is not a number becomes product 0, so the injected text never appears.
    EXPECT_EQ(FormulaLataSql("9 or 1=1"), "SELECT PRODULTPCCOMP,PRODPRECVEND,PRODCUSTMEDIO FROM PRODUTO WHERE PRODUTO=0");
    EXPECT_EQ(FormulaLataSql("901"), "SELECT PRODULTPCCOMP,PRODPRECVEND,PRODCUSTMEDIO FROM PRODUTO WHERE PRODUTO=901");

    struct Caso { const char* volume; const char* sql; const char* texto; };
    // A volume with a fourth decimal on a tie is shown as it is sent: the text
    // once rounded ties to even ("0,124 Lts" for 0.125 sent).
    const Caso volumes[] = {{"0.9", "0.900", "0,9"},       {"3.6", "3.600", "3,6"},       {"1", "1.000", "1"},
                            {"0.125", "0.125", "0,125"},   {"0.1245", "0.125", "0,125"},  {"2.6745", "2.675", "2,675"},
                            {"0.0005", "0.001", "0,001"},  {"100.0045", "100.005", "100,005"}};
    // The statement always carries three decimals. The text uses a comma and drops trailing zeros,
    // so 3.6 is sent as 3.600 and shown as "3,6". 0.0005 becomes 0.001 in both rather than zero.
    for (const Caso& c : volumes) {
        const Money v = Money::fromString(QString::fromLatin1(c.volume));
        EXPECT_EQ(FormulaVolumeSql(v), c.sql);
        EXPECT_EQ(FormulaVolumeTexto(v), c.texto);
    }
    // Display texts keep a single apostrophe, since they are not statement literals, and the
    // volume uses the same text as FormulaVolumeTexto.
    EXPECT_EQ(FormulaDescricao("PPG", Cor(), Money::fromString(u"0.9")), "PPG - PRATA D'ÁVILA - Base POLIESTER - Vol. 0,9 Lts");
    EXPECT_EQ(FormulaDetalhes(Cor()), "FR'12 - PRATA D'ÁVILA\nCódigo Universal U-77\nBase POLIESTER\nLinha LEVES\n"
                                      "Montadora VOLKSWAGEN GOL Ano 2015");
    // With only a code and a colour name the details shrink to their first line, so empty fields
    // add no lines.
    FormulaCor semMontadora;
    semMontadora.cod_form = "A1";
    semMontadora.des_cor = "BRANCO";
    EXPECT_EQ(FormulaDetalhes(semMontadora), "A1 - BRANCO");
}

TEST(TintometriaFormula, FilterListsNarrowedByTheOtherFilters)
{
    FormulaFiltros f;
    f.tipBase = "POLI'ESTER";
    f.linha = "LEVES";
    const QString junta = "left join tintometria_cad_montadora on id_marca=cod_marca and cod_motadora=cod_mot";
    struct Caso { FormulaFiltro lista; QString marca; QStringList sql; };
    // Each list is narrowed by the other filters but never by itself. The base list has no
    // tip_base clause, and the empty sistema and montadora add none. An empty brand drops the
    // cod_marca clause.
    const Caso casos[] = {
        {FormulaFiltro::TipoBase, "7",
         {"SELECT distinct tip_base FROM tintometria_cad_formula ", junta, "where tip_base is not null and tip_base <> ''",
          "and cod_marca=7", "and linha='LEVES'", "Order by tip_base"}},
        {FormulaFiltro::Sistema, "4",
         {"SELECT distinct sistema FROM tintometria_cad_formula", junta, "where sistema is not null and sistema <> ''", "and cod_marca=4",
          "and tip_base='POLI''ESTER'", "and linha='LEVES'", "Order by sistema"}},
        {FormulaFiltro::Linha, "",   // no brand loaded yet
         {"SELECT distinct linha FROM tintometria_cad_formula", junta, "where linha is not null and linha <> ''",
          "and tip_base='POLI''ESTER'", "Order by linha"}},
        {FormulaFiltro::Montadora, "6",
         {"SELECT distinct isnull(des_motadora,cod_mot) montadora", "FROM tintometria_cad_formula", junta,
          "where cod_mot is not null and cod_mot <> ''", "and cod_marca=6", "and tip_base='POLI''ESTER'", "and linha='LEVES'",
          "Order by montadora"}},
    };
    for (const Caso& c : casos) EXPECT_EQ(FormulaFiltroSql(c.lista, c.marca, f), c.sql) << int(c.lista);

    // A refusal names the refused filter and the line. The line's own refusal names the system
    // instead.
    f.sistema = "BICAMADA";
    f.montadora = "FIAT";
    EXPECT_EQ(FormulaFiltroRecusa(FormulaFiltro::TipoBase, f), "O Tipo de base POLI'ESTER não tem tinta para a Linha LEVES!");
    EXPECT_EQ(FormulaFiltroRecusa(FormulaFiltro::Sistema, f), "O Sistema BICAMADA não tem tinta para a Linha LEVES!");
    EXPECT_EQ(FormulaFiltroRecusa(FormulaFiltro::Linha, f), "A Linha LEVES não tem tinta para o Sistema BICAMADA!");
    EXPECT_EQ(FormulaFiltroRecusa(FormulaFiltro::Montadora, f), "A Montadora FIAT não tem tinta para a Linha LEVES!");

    FormulaPesquisa p;
    p.descricao = "D'AGUA";
    p.montadora = "FIAT";
    p.sistema = "BI";
    // The first three lines are skipped, so only the where clauses are compared. Colour and brand
    // texts go in as LIKE patterns with apostrophes doubled.
    EXPECT_EQ(FormulaCoresSql(4, p).mid(3), (QStringList{"where cod_marca=4", "and des_cor like '%D''AGUA%'",
                                                         "and isnull(des_motadora,cod_mot) like '%FIAT%'", "and sistema like '%BI%'"}));
}

namespace {

// This is the column order the colour search's fake answers use.
const QStringList kCores = {"cod_form", "cod_universal", "cod_pro",  "des_cor", "des_especial", "montadora", "ano_cor", "tip_base", "linha",
                            "sistema",  "veiculo",       "pais",     "variante", "origem",      "utilizacao", "cod_pre", "cod_suf"};
// The price rows in the fixture give their six values in this order, the same order as
// FormulaInclusao::valores.
const QStringList kValores = {"vlr_conc", "vlr_dilu", "ucust_conc", "ucust_dilu", "cmed_conc", "cmed_dilu"};

class AutomotivaTela : public TintometriaTelaBase {
protected:
    void SetUp() override
    {
        TintometriaTelaBase::SetUp();
        // A sale number of "0" means no sale is open yet, so sending to the cart must open one
        // first.
        Sessao.VendaPedido = QStringLiteral("0");
        // Switch 291 answered with "N" and 1.00 opens the form on the car refinish page. The
        // house-page test answers "S" and 2.00 instead.
        db.on("CODIGO=291").row({"ABILIT", "VALOR"}, {"N", "1.00"});
        // The brand row gives a calibration of 250 ml, the litre can 901 and the gallon can 902,
        // whose prices the next two rules answer.
        db.on("FROM tintometria_cad_marca").row({"emb_cal_qtd", "cod_lt", "cod_gl"}, {250, "901", "902"});
        db.on("WHERE PRODUTO=901").row({"PRODULTPCCOMP", "PRODPRECVEND", "PRODCUSTMEDIO"}, {"4", "8", "4.5"});
        db.on("WHERE PRODUTO=902").row({"PRODULTPCCOMP", "PRODPRECVEND", "PRODCUSTMEDIO"}, {"6.255", "12.5", "6"});
        db.on("SELECT distinct tip_base").rows({"tip_base"}, {{"POLIESTER"}, {"ACRILICO"}});
        // An empty system list is what hides that filter.
        db.on("SELECT distinct sistema").rows({"sistema"}, {});
        db.on("SELECT distinct linha").rows({"linha"}, {{"LEVES"}, {"PESADOS"}});
        db.on("tab_motadora").rows({"tab_motadora", "montadora"}, {{"S", "FIAT"}, {"S", "VOLKSWAGEN"}});
        // FR12 carries every field the price query narrows by. FR13 differs in base and colour, so
        // picking it prices another formula.
        db.on("SELECT distinct cod_form").rows(kCores, {{"FR12", "U-77", "P1", "PRATA", "", "VOLKSWAGEN", "2015", "POLIESTER", "LEVES", "",
                                                         "GOL", "", "", "", "", "", ""},
                                                        {"FR13", "", "", "AZUL", "", "FIAT", "2018", "ACRILICO", "", "", "", "", "",
                                                         "", "", "", ""}});
        precos("40.12", "52.005");
    }
    // The price query and the formulation sum are answered with the same six values, so replacing
    // both rules changes every price the form reads.
    void precos(const QVariant& conc, const QVariant& dilu)
    {
        db.on("cmed_dilu FROM").rows(kValores, {{conc, dilu, "20.1", "26.2", "21", "27.5"}});
        db.on("select sum(qtd_conc*val_uni)").rows(kValores, {{conc, dilu, "20.1", "26.2", "21", "27.5"}});
    }
    // Opened and the brand loaded when its moment comes.
    void abrirCarregado()
    {
        abrir();
        TimerDisparar(d->findChild<QTimer*>("TimerMarca"));
    }
    QString texto(const char* n) { return w<QLineEdit>(n)->text(); }
    void pesquisar() { w<QPushButton>("BPesquisarCor")->click(); }
    // The value is set first and the box is left afterwards. Leaving is what makes the form price
    // again.
    void volume(double v)
    {
        w<QDoubleSpinBox>("cxVolume")->setValue(v);
        sair(w<QDoubleSpinBox>("cxVolume"));
    }
    // Price queries are counted by their " vlr_conc," text, so other reads do not count.
    size_t precosPedidos() { return db.callsWith(" vlr_conc,").size(); }
};

}  // namespace

TEST_F(AutomotivaTela, TheBrandLoadsAfterItsDelayAndOnlyWhenItChanges)
{
    abrir();
    EXPECT_EQ(w<QTabWidget>("PageControl1")->currentIndex(), 1);   // switch 291 is 1
    EXPECT_EQ(w<QTabWidget>("PageControl1")->tabText(1), "Automotiva");
    EXPECT_TRUE(w<QComboBox>("cxMarca")->hasFocus());
    EXPECT_EQ(w<QComboBox>("cxMarca")->currentText(), "Maza");
    // No brand query is made until TimerMarca fires, so opening the form waits for no database
    // work.
    EXPECT_TRUE(db.callsWith("tintometria_cad_marca").empty()) << "nothing before the form has painted";
    EXPECT_EQ(w<QDoubleSpinBox>("cxVolume")->text(), "Lts 0,900");

    TimerDisparar(w<QTimer>("TimerMarca"));
    const auto marca = db.callsWith("tintometria_cad_marca");
    ASSERT_EQ(marca.size(), 1u);
    EXPECT_EQ(marca[0].connection, "ADOCExecut");
    EXPECT_TRUE(marca[0].sql.endsWith("where cod_marca=7"));
    // Loading the brand reads both of its cans, 901 and 902.
    EXPECT_EQ(db.callsWith("FROM PRODUTO WHERE PRODUTO=90").size(), 2u);
    EXPECT_EQ(texto("cxVlrEmbalagem"), "8,00");   // the litre can
    EXPECT_EQ(w<QComboBox>("cxTipoBase")->count(), 2);
    EXPECT_EQ(w<QComboBox>("cxMontadora")->itemText(1), "VOLKSWAGEN");
    // A brand without colour systems hides that filter.
    EXPECT_TRUE(w<QComboBox>("cxSistema")->isHidden());
    EXPECT_FALSE(w<QComboBox>("cxLinha")->isHidden());

    // Leaving the list without changing the brand asks nothing again; brand 7 sells concentrate only.
    sair(w<QComboBox>("cxMarca"));
    EXPECT_EQ(db.callsWith("tintometria_cad_marca").size(), 1u);
    // Brand 7 offers only concentrate, so the mode list is locked on it.
    EXPECT_FALSE(w<QComboBox>("cxModoVenda")->isEnabled());
    EXPECT_EQ(w<QComboBox>("cxModoVenda")->currentText(), "Concentrado");

    // PPG shows its extra columns and loads its own cans; Lazzuril hides them again.
    auto* grade = w<Grade>("cxGridCores");
    // Column 4 starts hidden. Brand 6 (list index 2) shows it along with the other extra columns,
    // and brand 4 (index 1) hides them again.
    EXPECT_FALSE(grade->colunaVisivel(4));
    w<QComboBox>("cxMarca")->setCurrentIndex(2);
    sair(w<QComboBox>("cxMarca"));
    EXPECT_TRUE(db.callsWith("tintometria_cad_marca").back().sql.endsWith("cod_marca=6"));
    EXPECT_TRUE(w<QComboBox>("cxModoVenda")->isEnabled());
    for (int c : {4, 9, 10, 11, 12, 13, 14}) EXPECT_TRUE(grade->colunaVisivel(c)) << c;
    EXPECT_TRUE(grade->colunaVisivel(5));
    w<QComboBox>("cxMarca")->setCurrentIndex(1);
    sair(w<QComboBox>("cxMarca"));
    EXPECT_FALSE(grade->colunaVisivel(4));
    EXPECT_FALSE(grade->colunaVisivel(14));
    // Three brand loads are expected: the first, brand 6 and brand 4. Leaving the list unchanged
    // added none.
    EXPECT_EQ(db.callsWith("tintometria_cad_marca").size(), 3u);
}

TEST_F(AutomotivaTela, TwoCansDoubleThePaintWhicheverWasChangedLast)
{
    abrirCarregado();
    w<QComboBox>("cxMarca")->setCurrentIndex(1);   // Lazzuril: both modes
    sair(w<QComboBox>("cxMarca"));
    QTest::keyClicks(w<QLineEdit>("cxDesCor"), "PRA'TA");
    // Return in the colour field runs the search on the colours connection, with the apostrophe
    // doubled.
    QTest::keyClick(w<QLineEdit>("cxDesCor"), Qt::Key_Return);

    const auto busca = db.callsWith("SELECT distinct cod_form");
    ASSERT_EQ(busca.size(), 1u);
    EXPECT_EQ(busca[0].connection, "FTintometria.ADOCCores");
    EXPECT_TRUE(busca[0].sql.contains("where cod_marca=4\nand des_cor like '%PRA''TA%'")) << busca[0].sql.toStdString();
    EXPECT_EQ(w<Grade>("cxGridCores")->modelo()->rowCount(), 2);

    // The first formula is priced at once, per can of 0.9 l at the brand's 250 ml.
    ASSERT_EQ(precosPedidos(), 1u);
    const FakeCall preco = db.callsWith(" vlr_conc,").at(0);
    EXPECT_EQ(preco.connection, "ADOCExecut");
    // The volume is divided by the brand's calibration in litres: 0.900/0.25 = 3.6 calibration
    // units.
    EXPECT_TRUE(preco.sql.startsWith("declare @vol numeric(12,4) set @vol=(0.900/0.25)\n"));
    EXPECT_TRUE(preco.sql.contains(" and cod_form='FR12'\nand tip_base='POLIESTER'\nand isnull(M.des_motadora,cod_mot)='VOLKSWAGEN'"));
    EXPECT_TRUE(preco.sql.contains("and linha='LEVES'\nand cod_pro='P1'"));
    // FR12's sistema is empty, so the price query has no sistema clause.
    EXPECT_FALSE(preco.sql.contains("and sistema="));
    EXPECT_EQ(w<QPlainTextEdit>("mDetalhes")->toPlainText(),
              "FR12 - PRATA\nCódigo Universal U-77\nBase POLIESTER\nLinha LEVES\nMontadora VOLKSWAGEN GOL Ano 2015");
    EXPECT_TRUE(w<QComboBox>("cxModoVenda")->isEnabled());
    // The total is paint plus one litre can: 40.12 + 8.00 = 48.12.
    EXPECT_EQ(texto("cxVlrTinta"), "40,12");
    EXPECT_EQ(texto("cxVlrTotal"), "48,12");

    // Cans, then the mode: twice the per-can value, and twice the can.
    w<QSpinBox>("cxQtdLatas")->setValue(2);
    // Two cans double both parts: 40.12 × 2 = 80.24, and 80.24 + 16.00 = 96.24. In diluted mode
    // 52.005 × 2 = 104.01, giving 120.01.
    EXPECT_EQ(texto("cxVlrTinta"), "80,24");
    EXPECT_EQ(texto("cxVlrTotal"), "96,24");
    w<QComboBox>("cxModoVenda")->setCurrentIndex(1);
    EXPECT_EQ(texto("cxVlrTinta"), "104,01");   // 52.005 x 2, exact
    EXPECT_EQ(texto("cxVlrTotal"), "120,01");
    // The mode, then the cans.
    w<QSpinBox>("cxQtdLatas")->setValue(1);
    w<QComboBox>("cxModoVenda")->setCurrentIndex(0);
    w<QSpinBox>("cxQtdLatas")->setValue(2);
    // The order of cans and mode does not matter: both paths land on 80.24 from the one price
    // already read.
    EXPECT_EQ(texto("cxVlrTinta"), "80,24");
    EXPECT_EQ(precosPedidos(), 1u) << "cans and mode price nothing again";

    // Another row of the list is another formula.
    w<Grade>("cxGridCores")->linhaDefinir(1);
    // Choosing another row prices again, this time with FR13's code.
    ASSERT_EQ(precosPedidos(), 2u);
    EXPECT_TRUE(db.callsWith(" vlr_conc,").back().sql.contains(" and cod_form='FR13'"));
}

TEST_F(AutomotivaTela, TheVolumeChoosesThePackageAndThePackageTheVolume)
{
    abrirCarregado();
    pesquisar();
    auto* emb = w<QComboBox>("cxEmbalagem");
    EXPECT_EQ(emb->currentText(), "Litro");

    // 1.2 litres does not fit the litre can, so the gallon (902, 12.50) is chosen and locked. The
    // typed volume is kept.
    volume(1.2);
    EXPECT_EQ(emb->currentText(), "Galão");
    EXPECT_FALSE(emb->isEnabled());
    EXPECT_EQ(texto("cxVlrEmbalagem"), "12,50");
    EXPECT_EQ(w<QDoubleSpinBox>("cxVolume")->text(), "Lts 1,200") << "the volume typed stays";
    ASSERT_EQ(precosPedidos(), 2u);
    // This query carries the volume in millilitres: 1.200*1000.
    EXPECT_TRUE(db.callsWith("select @vol=(").back().sql.contains("select @vol=(1.200*1000)"));

    volume(0.5);
    EXPECT_EQ(emb->currentText(), "Litro");
    EXPECT_TRUE(emb->isEnabled());
    EXPECT_EQ(texto("cxVlrEmbalagem"), "8,00");
    // Leaving it again unchanged prices nothing.
    volume(0.5);
    // Three price queries in total: the search, 1.2 and 0.5. Leaving again with 0.5 unchanged adds
    // none.
    EXPECT_EQ(precosPedidos(), 3u);

    // Choosing the gallon sets 3.6 litres. The fake still answers 40.12 for the paint, so the
    // total is 40.12 + 12.50 = 52.62.
    emb->setCurrentIndex(1);
    EXPECT_EQ(w<QDoubleSpinBox>("cxVolume")->text(), "Lts 3,600");
    EXPECT_EQ(texto("cxVlrEmbalagem"), "12,50");
    EXPECT_EQ(texto("cxVlrTotal"), "52,62");   // 40.12 + 12.50
    EXPECT_TRUE(db.callsWith("select @vol=(").back().sql.contains("select @vol=(3.600*1000)"));
    emb->setCurrentIndex(0);
    EXPECT_EQ(w<QDoubleSpinBox>("cxVolume")->text(), "Lts 0,900");
    EXPECT_EQ(texto("cxVlrEmbalagem"), "8,00");
}

TEST_F(AutomotivaTela, AModeWithoutValueIsNotOffered)
{
    struct Caso { const char* conc; const char* dilu; const char* modo; bool livre; };
    // A zero concentrate value forces diluted, and a zero diluted value forces concentrate. Both
    // zero falls back to concentrate. The mode is left free only when both values are positive.
    const Caso casos[] = {{"0", "30", "Diluido", false}, {"30", "0", "Concentrado", false}, {"0", "0", "Concentrado", false},
                          {"30", "31", "Concentrado", true}};
    abrirCarregado();
    // Brand 4 sells both modes, so the lock below comes only from the prices.
    w<QComboBox>("cxMarca")->setCurrentIndex(1);
    sair(w<QComboBox>("cxMarca"));
    for (const Caso& c : casos) {
        precos(c.conc, c.dilu);
        // The mode is reset before each search so every case starts from concentrate.
        w<QComboBox>("cxModoVenda")->setCurrentIndex(0);
        pesquisar();
        EXPECT_EQ(w<QComboBox>("cxModoVenda")->currentText(), c.modo) << c.conc << "/" << c.dilu;
        EXPECT_EQ(w<QComboBox>("cxModoVenda")->isEnabled(), c.livre) << c.conc << "/" << c.dilu;
    }
}

TEST_F(AutomotivaTela, AFilterTheOthersExcludeIsRefusedAndCleared)
{
    abrirCarregado();
    auto* linha = w<QComboBox>("cxLinha");
    auto* base = w<QComboBox>("cxTipoBase");
    base->setEditText("ACRILICO");
    sair(base);
    // The other three are asked again narrowed by it; the system list, hidden, is not.
    EXPECT_TRUE(db.callsWith("Order by sistema").empty());
    // The line list is asked again, narrowed by brand 7 and the new base. The montadora list is
    // asked once too; the base list is not asked for its own change.
    const auto l = db.callsWith("Order by linha");
    ASSERT_EQ(l.size(), 1u);
    EXPECT_TRUE(l[0].sql.contains("and cod_marca=7\nand tip_base='ACRILICO'\nOrder by linha")) << l[0].sql.toStdString();
    ASSERT_EQ(db.callsWith("Order by montadora").size(), 1u);
    EXPECT_TRUE(db.callsWith("Order by tip_base").empty());

    // The line PESADOS has no acrylic: leaving the line refuses the base.
    db.on("Order by tip_base").rows({"tip_base"}, {{"POLIESTER"}});
    // The reloaded base list now holds only POLIESTER. Leaving the line with PESADOS refuses the
    // typed ACRILICO and clears the base.
    linha->setEditText("PESADOS");
    sair(linha);
    EXPECT_EQ(operador.last(), "O Tipo de base ACRILICO não tem tinta para a Linha PESADOS!");
    EXPECT_TRUE(base->currentText().isEmpty());
    const auto t = db.callsWith("Order by tip_base");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_TRUE(t[0].sql.contains("and linha='PESADOS'"));
    // Leaving it unchanged reloads nothing.
    sair(linha);
    EXPECT_EQ(db.callsWith("Order by tip_base").size(), 1u);

    // The filters narrow the colour search; Enter in a filter list searches.
    QTest::keyClick(linha, Qt::Key_Return);
    // The search filters by the line with LIKE. The cleared base adds no clause.
    const auto busca = db.callsWith("SELECT distinct cod_form");
    ASSERT_EQ(busca.size(), 1u);
    EXPECT_TRUE(busca[0].sql.contains("and linha like '%PESADOS%'"));
    EXPECT_FALSE(busca[0].sql.contains("tip_base like"));
}

TEST_F(AutomotivaTela, TheFormulationTabListsTheComponentsForTheVolume)
{
    // Two components with their quantities, values and package size, as the formulation query
    // returns them.
    db.on("select cod_mat_prim").rows({"cod_mat_prim", "des_base", "PRODNOME", "qtd_conc", "qtd_dilu", "vlr_conc", "vlr_dilu",
                                       "PRODPRECVEND", "pesesp_base", "embalag_base"},
                                      {{"M1", "BRANCO", "BASE BRANCA", "120.4567", "240.9134", "10.125", "20.25", "90", "1.1", "1000"},
                                       {"M2", "PRETO", "BASE PRETA", "3.1", "6.2", "1", "2", "75", "1.2", "500"}});
    abrirCarregado();
    auto* abas = w<QTabWidget>("pcAutomotiva");
    abas->setCurrentIndex(1);
    EXPECT_TRUE(db.callsWith("select cod_mat_prim").empty()) << "no formula chosen yet";
    pesquisar();
    // A search returns to the colours tab even when the formulation tab was open.
    EXPECT_EQ(abas->currentIndex(), 0);
    // A double click on a colour opens its formulation.
    auto* cores = w<Grade>("cxGridCores")->tabela();
    const QPoint linha = cores->visualRect(cores->model()->index(0, 0)).center();
    QTest::mouseClick(cores->viewport(), Qt::LeftButton, {}, linha);
    // The single click selects the row first, then the double click opens its formulation for the
    // current volume.
    QTest::mouseDClick(cores->viewport(), Qt::LeftButton, {}, linha);
    EXPECT_EQ(abas->currentIndex(), 1);
    const auto f = db.callsWith("select cod_mat_prim");
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].connection, "FTintometria.ADOCFormulacao");
    EXPECT_TRUE(f[0].sql.contains("select @vol=(0.900*1000)"));
    auto* g = w<Grade>("cxGridFormulacao");
    ASSERT_EQ(g->modelo()->rowCount(), 2);
    // The package size 500 is shown with the "ML" suffix.
    EXPECT_EQ(g->modelo()->valor(1, 8).toString(), "500 ML");
    EXPECT_EQ(g->rodapeTexto(0), "2");
    // The footer sums qtd_conc, 120.4567 + 3.1 = 123.5567, shown with three decimals. The value
    // footer sums vlr_dilu, 20.25 + 2 = 22.25.
    EXPECT_EQ(g->rodapeTexto(3), "123,557");
    EXPECT_EQ(g->rodapeTexto(6), "22,25");

    // A new volume shows the components again while the tab is open.
    volume(0.45);
    // A new volume reads the formulation again because its tab is open.
    ASSERT_EQ(db.callsWith("select cod_mat_prim").size(), 2u);
    EXPECT_TRUE(db.callsWith("select cod_mat_prim").back().sql.contains("select @vol=(0.450*1000)"));
    // Coming back to the page shows them again.
    w<QTabWidget>("PageControl1")->setCurrentIndex(0);
    // Coming back to the page reads the formulation a third time.
    w<QTabWidget>("PageControl1")->setCurrentIndex(1);
    EXPECT_EQ(db.callsWith("select cod_mat_prim").size(), 3u);
}

TEST_F(AutomotivaTela, TheCartBatchOpensTheSaleAndLandsWhole)
{
    abrirCarregado();
    pesquisar();
    w<QSpinBox>("cxQtdLatas")->setValue(2);
    w<QPushButton>("BEnviarCarrinho")->click();
    // With no sale open, one is opened, and order 15 becomes the formula's order.
    EXPECT_EQ(vendaAberturas, 1);
    EXPECT_EQ(Tintometria.TintometriaPedido, 15);
    const auto b = db.callsWith("INSERT INTO SAIDA_PROD");
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].connection, "ADOCExecut");
    // Inside the condition that the sale is still open.
    EXPECT_TRUE(b[0].sql.startsWith("SET XACT_ABORT ON;\nBEGIN TRY\nBEGIN TRANSACTION;\nIF NOT EXISTS(SELECT 1 FROM SAIDA WITH (UPDLOCK,HOLDLOCK)"));
    // The formula's own transaction runs inside the outer check that the sale is still open.
    EXPECT_TRUE(b[0].sql.contains("\nSET XACT_ABORT ON\nBEGIN TRAN\n"));
    // The batch ends by recomputing the sale's totals, committing, and closing the outer block
    // with VendaAbertaFim.
    EXPECT_TRUE(b[0].sql.endsWith("EXEC SP_SOMA_VENDA_PRODUTO @EMP,@PED,0,0,0,0,0\nCOMMIT TRAN\n" + VendaAbertaFim()));
    EXPECT_TRUE(b[0].sql.contains("select @EMP=3,@PED=15"));
    // 8.00 can + 40.12 paint; costs with the litre can's; two cans; seller 4.
    EXPECT_TRUE(b[0].sql.contains("VALUES(@EMP,@PED,9,0,@ITEM,7,@idfor,'C',0.900,48.12,'LT',25.50,24.10,0,@PERCOM,@DEP,GETDATE(),"
                                  "'Maza - PRATA - Base POLIESTER - Vol. 0,9 Lts','FR12',@FUT,@PROMCAO,@VALPROM,'N',1,2,2,4,"))
        << b[0].sql.toStdString();
    // The costs in the VALUES add the paint's cost to the litre can's: 20.10 + 4 = 24.10 and 21 +
    // 4.5 = 25.50. QTDEMB records the two cans of product 901.
    EXPECT_TRUE(b[0].sql.contains("@QTDEMB=2,@PROEMB=901 from SAIDA_PROD"));
    EXPECT_TRUE(db.undone().empty());
    EXPECT_TRUE(Tintometria.TintometriaIncluiu);
    // The new formula is a parent line, so no item is kept.
    EXPECT_EQ(Tintometria.TintometriaItem, 0);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_TRUE(operador.texts().isEmpty()) << operador.texts().join('|').toStdString();
}

TEST_F(AutomotivaTela, AFailingCartBatchLeavesTheSaleAsItWas)
{
    abrirCarregado();
    pesquisar();
    // The primary key refusal fails the whole batch. The fake records one rollback, the operator
    // sees the server's text, and the colour list stays.
    db.on("INSERT INTO SAIDA_PROD").error("Violation of PRIMARY KEY constraint 'PK_SAIDA_PROD'");
    w<QPushButton>("BEnviarCarrinho")->click();
    ASSERT_EQ(db.callsWith("INSERT INTO SAIDA_PROD").size(), 1u);
    ASSERT_EQ(db.undone().size(), 1u) << "the batch is rolled back whole";
    EXPECT_TRUE(db.undone()[0].contains("INSERT INTO SAIDA_PROD"));
    EXPECT_TRUE(operador.last().contains("PK_SAIDA_PROD")) << operador.last().toStdString();
    EXPECT_FALSE(Tintometria.TintometriaIncluiu);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(w<Grade>("cxGridCores")->modelo()->rowCount(), 2);

    // The operator cancelled the sale type: nothing written, nothing said.
    operador.clear();
    // The fixture's sale opening is told to refuse. With order "0" the form must try to open a
    // sale, so nothing is sent and nothing is said.
    vendaAbre = false;
    Sessao.VendaPedido = "0";
    w<QPushButton>("BEnviarCarrinho")->click();
    EXPECT_EQ(db.callsWith("INSERT INTO SAIDA_PROD").size(), 1u);
    EXPECT_TRUE(operador.texts().isEmpty());
    EXPECT_TRUE(d->isVisible());
}

TEST_F(AutomotivaTela, NoColourChosenWritesNothingAndOpensNoSale)
{
    db.on("SELECT distinct cod_form").rows(kCores, {});
    abrirCarregado();
    pesquisar();
    EXPECT_EQ(w<Grade>("cxGridCores")->textoVazio(), "Nenhuma cor encotrada");
    // Without a colour nothing is priced, and the paint shows 0,00. Sending opens no sale and only
    // asks for a colour.
    EXPECT_EQ(precosPedidos(), 0u);
    EXPECT_EQ(texto("cxVlrTinta"), "0,00");
    w<QPushButton>("BEnviarCarrinho")->click();
    EXPECT_EQ(vendaAberturas, 0);
    EXPECT_TRUE(db.callsWith("INSERT INTO SAIDA_PROD").empty());
    EXPECT_EQ(operador.last(), "Escolha a cor na listagem de cores!");
    EXPECT_TRUE(d->isVisible());
}

TEST_F(AutomotivaTela, TheHousePageStaysTheFirstWhenTheSwitchSaysSo)
{
    // Switch 291 answered "S" with 2.00 keeps the house page first, with focus on the colour code.
    db.on("CODIGO=291").row({"ABILIT", "VALOR"}, {"S", "2.00"});
    abrir();
    EXPECT_EQ(w<QTabWidget>("PageControl1")->currentIndex(), 0);
    EXPECT_TRUE(w<QLineEdit>("cxCodCor")->hasFocus());
    // The brand still loads: the other page is there too.
    TimerDisparar(w<QTimer>("TimerMarca"));
    EXPECT_EQ(db.callsWith("tintometria_cad_marca").size(), 1u);
}

namespace {
// Declared here because the lost-answer tests below use it before its definition.
void FormulaServidor(ServidorModelo& s);
} // namespace

// The cart batch whose answer was lost after the server added the formula to
// the sale, and whose link dropped before: the formula is in the sale once.
TEST_F(AutomotivaTela, ACartBatchWhoseAnswerWasLostLandsOnce)
{
    // The sale's own lines as the committed batches left them.
    ServidorModelo servidor(db);
    FormulaServidor(servidor);
    for (const bool perdida : {true, false}) {
        SCOPED_TRACE(perdida ? "answer lost" : "link dropped");
        db.clearCalls();
        operador.clear();
        Tintometria.TintometriaIncluiu = false;
        // Only the first insert is lost or dropped; any later send reaches the fake normally.
        FakeRule& r = db.on("INSERT INTO SAIDA_PROD");
        (perdida ? r.lost() : r.dropped()).once();
        abrirCarregado();
        pesquisar();
        w<QPushButton>("BEnviarCarrinho")->click();
        // A dropped link means the batch did not commit, so the operator is told and sends again.
        // A lost answer is found committed by the read-back instead.
        if (!perdida) {
            EXPECT_TRUE(operador.last().contains(QString::fromUtf8("não foi gravado"))) << operador.last().toStdString();
            EXPECT_FALSE(Tintometria.TintometriaIncluiu);
            ASSERT_TRUE(d->isVisible());
            w<QPushButton>("BEnviarCarrinho")->click();   // tried again
        } else {
            EXPECT_TRUE(operador.texts().join("|").contains("A resposta do servidor se perdeu")) << operador.last().toStdString();
        }
        // Either way, the formula commits exactly once.
        EXPECT_EQ(db.committed("INSERT INTO SAIDA_PROD"), 1);
        EXPECT_TRUE(Tintometria.TintometriaIncluiu);
        EXPECT_EQ(d->result(), QDialog::Accepted);
    }
}

namespace {

// The sale's own lines as the server holds them: two lines before the form
// opens, then the parent line of every formula batch the server committed.
// The mark and the frame's read-back are answered from them.
void FormulaServidor(ServidorModelo& s)
{
    auto linha = [](int item, int produto) {
        return QVariantMap{{"EMPCODIGO", 3}, {"PEDIDO", 15}, {"ITEM", item}, {"ITEM_PAI", 0}, {"PRODUTO", produto}};
    };
    // The sale already holds item 1 (product 55) and item 2, so the first committed formula
    // becomes item 3.
    s.tabela("SAIDA_PROD", {"EMPCODIGO", "PEDIDO", "ITEM", "ITEM_PAI", "PRODUTO"}, {}, {linha(1, 55), linha(2, 0)});
    s.escrita("INSERT INTO SAIDA_PROD", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
        static const QRegularExpression pedido("select @EMP=(\\d+),@PED=(\\d+)");
        // The pattern captures the user, brand, mode, volume, unit price, unit, description, code,
        // can count and seller from the parent line's VALUES, keeping doubled apostrophes inside
        // the quoted texts.
        static const QRegularExpression pai("VALUES\\(@EMP,@PED,(\\d+),0,@ITEM,(\\d+),@idfor,'(\\w)',([\\d.]+),([\\d.]+),'(\\w+)',"
                                            "[\\d.]+,[\\d.]+,0,@PERCOM,@DEP,GETDATE\\(\\),'((?:[^']|'')*)','((?:[^']|'')*)',"
                                            "@FUT,@PROMCAO,@VALPROM,'N',1,(\\d+),\\d+,(\\d+),");
        const auto p = pedido.match(c.sql), v = pai.match(c.sql);
        ASSERT_TRUE(p.hasMatch() && v.hasMatch()) << c.sql.toStdString();
        auto& linhas = t["SAIDA_PROD"].linhas;
        // The new item is one above the highest parent item of that company and order.
        int item = 0;
        for (const QVariantMap& l : linhas)
            if (l["EMPCODIGO"].toInt() == p.captured(1).toInt() && l["PEDIDO"].toInt() == p.captured(2).toInt() && l["ITEM_PAI"].toInt() == 0)
                item = std::max(item, l["ITEM"].toInt());
        linhas.push_back({{"EMPCODIGO", p.captured(1).toInt()}, {"PEDIDO", p.captured(2).toInt()}, {"ITEM", item + 1}, {"ITEM_PAI", 0},
                          {"PRODUTO", 0}, {"USUCODPED", v.captured(1).toInt()}, {"FORM_MARCA", v.captured(2).toInt()},
                          {"FORM_CON_DIL", v.captured(3)}, {"FORM_VOLUME", v.captured(4).toDouble()},
                          {"SAIDPRODVALUN", v.captured(5).toDouble()}, {"SAIDPRODUNID", v.captured(6)},
                          {"DESCRICAO", v.captured(7).replace("''", "'")}, {"COD_BARRA", v.captured(8).replace("''", "'")},
                          {"SAIDPRODQUANT", v.captured(9).toInt()}, {"VENDCOD", v.captured(10).toInt()}});
    });
    // The sale's last own line of a product (the mark).
    s.maximo("SELECT ISNULL(MAX(ITEM),0) ITEM FROM SAIDA_PROD WHERE", "SAIDA_PROD", "ITEM", "ITEM", [](const QVariantMap& l, const FakeCall& c) {
        // Binds 0 to 2 are the company, the order and the product. Only parent lines count toward
        // the mark.
        return l["EMPCODIGO"] == c.binds.value(0) && l["PEDIDO"] == c.binds.value(1) && l["ITEM_PAI"].toInt() == 0
            && l["PRODUTO"] == c.binds.value(2);
    });
}

} // namespace

// The cart batch under the shared table of a lost answer, the mark and the
// read-back answered from what the server holds: the next move is the same
// formula in the same dialog, the dialog opened again, a second window of the
// form, or another formula (two cans) after the first one's outcome.
TEST_F(AutomotivaTela, TheCartBatchUnderTheLostAnswerTable)
{
    std::vector<PerdaCaso> casos = PerdaTabela();
    // The other-document and cut-link tables are added to the common cases.
    for (const auto& t : {PerdaTabelaOutroDocumento(), PerdaTabelaCortada()}) casos.insert(casos.end(), t.begin(), t.end());
    for (const PerdaCaso& c : casos) {
        SCOPED_TRACE(PerdaCasoNome(c));
        // The dialog is destroyed before the rules are cleared and SetUp re-arms them, so it never
        // reads from a half-reset fake.
        d.reset();
        Db::PendentesLimpar();
        db.clearRules();
        db.clearCalls();
        SetUp();
        operador.clear();
        ServidorModelo servidor(db);
        FormulaServidor(servidor);
        // Unlike armar, the case is armed against the modelled SAIDA_PROD table, so the read-back
        // sees what actually committed.
        c.armarModelo(db, db.on("INSERT INTO SAIDA_PROD"), "INSERT INTO SAIDA_PROD", "SAIDA_PROD");

        abrirCarregado();
        pesquisar();
        w<QPushButton>("BEnviarCarrinho")->click();
        const QString primeira = operador.texts().join('|');
        switch (c.desfecho) {
        case PerdaDesfecho::Recusada: EXPECT_TRUE(primeira.contains("PRIMARY KEY")) << primeira.toStdString(); break;
        case PerdaDesfecho::Gravada: EXPECT_TRUE(primeira.contains("A resposta do servidor se perdeu")) << primeira.toStdString(); break;
        case PerdaDesfecho::NaoGravada: EXPECT_TRUE(primeira.contains(QString::fromUtf8("não foi gravado"))) << primeira.toStdString(); break;
        case PerdaDesfecho::Incerta: EXPECT_TRUE(primeira.contains(QString::fromUtf8("não foi possível saber"))) << primeira.toStdString(); break;
        }
        const bool gravada = c.desfecho == PerdaDesfecho::Gravada;
        EXPECT_EQ(Tintometria.TintometriaIncluiu, gravada);
        // The dialog closes only when the first send is known to be written.
        EXPECT_EQ(d->isVisible(), !gravada);

        // The operator's next move.
        operador.clear();
        const bool outro = c.seguinte == PerdaSeguinte::OutroDocumento;
        std::unique_ptr<TFTintometria> primeiro;
        const bool segue = !gravada || outro;   // a formula the first move wrote leaves nothing to do
        // The dialog is reopened when the case says so, and also when the first move wrote the
        // formula and the dialog is already closed.
        if (segue && (c.seguinte == PerdaSeguinte::Reaberto || gravada)) {
            d->reject();
            abrirCarregado();
            pesquisar();
        } else if (segue && c.seguinte == PerdaSeguinte::OutroDialogo) {
            // The first window is kept alive in primeiro while a second window of the form sends.
            primeiro = std::move(d);
            abrirCarregado();
            pesquisar();
        }
        // Two cans make this a different formula from the first one.
        if (outro) w<QSpinBox>("cxQtdLatas")->setValue(2);
        if (segue) w<QPushButton>("BEnviarCarrinho")->click();
        const QString segunda = operador.texts().join('|');
        if (c.conferenciaFalhaDeNovo) {
            EXPECT_TRUE(segunda.contains(QString::fromUtf8("ainda não é conhecido"))) << segunda.toStdString();
            EXPECT_TRUE(d->isVisible());
        } else if (c.anteriorIgual()) {
            // A new opening's formula is a new one: the earlier, found in the
            // sale only now, is told and nothing goes; the dialog stays for
            // another, and the sale is told it holds that one.
            EXPECT_TRUE(segunda.contains("com os mesmos valores: nada foi enviado agora")) << segunda.toStdString();
            EXPECT_TRUE(d->isVisible());
            EXPECT_TRUE(Tintometria.TintometriaIncluiu);
        } else {
            if (outro && c.desfecho == PerdaDesfecho::Incerta)   // the earlier formula is told in its own words, never taken for this one
                EXPECT_TRUE(segunda.contains(c.commitou ? "foi gravado(a)" : QString::fromUtf8("não foi gravado(a)"))) << segunda.toStdString();
            EXPECT_EQ(d->result(), QDialog::Accepted);
            EXPECT_TRUE(Tintometria.TintometriaIncluiu);
        }
        EXPECT_EQ(db.callsWith("INSERT INTO SAIDA_PROD").size(), c.escritas());
        EXPECT_EQ(db.committed("INSERT INTO SAIDA_PROD"), c.gravadas());
        if (outro && !c.conferenciaFalhaDeNovo) {
            // The two-can formula is the last one sent and the server holds it.
            const auto b = db.callsWith("INSERT INTO SAIDA_PROD");
            // The last insert must be the two-can formula, so the earlier one was never taken for
            // it.
            EXPECT_TRUE(b.back().sql.contains("@QTDEMB=2,"));
        }
        // The second window from the other-window case is released here, inside the pass that made
        // it.
        primeiro.reset();
    }
}

// Another workstation adds its own formula to the same sale while this one's
// link drops: that line, past the mark, is not this formula; the operator is
// told it was not written and sending again writes it.
TEST_F(AutomotivaTela, AnotherFormulaAddedMeanwhileIsNotThisOne)
{
    ServidorModelo servidor(db);
    FormulaServidor(servidor);
    // The table is set up again with only item 2. The reference lets the reply below add a line
    // that this form's batch never wrote.
    ServidorModelo::Tabela& inicio = servidor.tabela("SAIDA_PROD", {"EMPCODIGO", "PEDIDO", "ITEM", "ITEM_PAI", "PRODUTO"}, {},
                                                     {{{"EMPCODIGO", 3}, {"PEDIDO", 15}, {"ITEM", 2}, {"ITEM_PAI", 0}, {"PRODUTO", 0}}});
    // The mark is read; right after it the other workstation's formula lands.
    db.on(QRegularExpression("AND PRODUTO=\\S+$")).reply([&](const FakeCall&) {
        // The mark answers the highest item, 2. In the same reply the other workstation's formula
        // (FR13) lands as item 3, just past the mark.
        int ultimo = 0;
        const ServidorModelo::Tabelas agora = servidor.estado();
        for (const QVariantMap& l : agora.at("SAIDA_PROD").linhas) ultimo = std::max(ultimo, l["ITEM"].toInt());
        inicio.linhas.push_back({{"EMPCODIGO", 3}, {"PEDIDO", 15}, {"ITEM", ultimo + 1}, {"ITEM_PAI", 0}, {"PRODUTO", 0},
                                 {"FORM_MARCA", 7}, {"COD_BARRA", "FR13"}, {"DESCRICAO", "Maza - AZUL - Base ACRILICO - Vol. 0,9 Lts"}});
        FakeAnswer a;
        a.columns = {"ITEM"};
        a.rows = {{ultimo}};
        return a;
    }).once();
    db.on("INSERT INTO SAIDA_PROD").dropped().once();
    abrirCarregado();
    pesquisar();
    w<QPushButton>("BEnviarCarrinho")->click();
    // The only line past the mark is not this formula, so the dropped send counts as not written
    // and the dialog stays open.
    EXPECT_TRUE(operador.last().contains(QString::fromUtf8("não foi gravado"))) << operador.last().toStdString();
    EXPECT_FALSE(Tintometria.TintometriaIncluiu);
    ASSERT_TRUE(d->isVisible());
    w<QPushButton>("BEnviarCarrinho")->click();
    // Two sends reach the server and one commits: the retry writes this formula, and the other
    // workstation's line is not counted.
    EXPECT_EQ(db.callsWith("INSERT INTO SAIDA_PROD").size(), 2u);
    EXPECT_EQ(db.committed("INSERT INTO SAIDA_PROD"), 1);
    EXPECT_TRUE(Tintometria.TintometriaIncluiu);
    EXPECT_EQ(d->result(), QDialog::Accepted);
}
