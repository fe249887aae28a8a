// The price check: its rules as functions, then the dialog on the fake
// database as the operator uses it (search, prices, sizes, keys, hand-back).
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "products/UConsultPreco.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/SegundaExibicao.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

// In code mode the six-character "000157" is read as the integer 157, while the seven- and
// eight-character texts are compared as typed with quotes doubled. In reference mode the text is a
// prefix for LIKE.
TEST(ConsultPrecoRegras, SearchCondition)
{
    struct Caso { const char* texto; bool referencia; const char* condicao; };
    const Caso casos[] = {
        {"000157", false, " Where PRODCODBARRA = '157'"},
        {"157", false, " Where PRODCODBARRA = '157'"},
        {"0001579", false, " Where PRODCODBARRA = '0001579'"},
        {"78912'45", false, " Where PRODCODBARRA = '78912''45'"},
        {"AB1", true, " Where CODINTERNO like 'AB1%'"},
        {"AB1-COR-LONGA", true, " Where CODINTERNO like 'AB1-COR-LONGA%'"},
        {"D'AG", true, " Where CODINTERNO like 'D''AG%'"},
    };
    for (const Caso& c : casos) EXPECT_EQ(ConsultPrecoCondicao(c.texto, c.referencia), c.condicao) << c.texto;

    // A text that does not read as an integer gives an empty condition and an error naming the
    // text.
    for (const char* ruim : {"ABC", "", "1'2"}) {
        QString erro;
        EXPECT_TRUE(ConsultPrecoCondicao(ruim, false, &erro).isEmpty()) << ruim;
        EXPECT_EQ(erro, QStringLiteral("'%1' não é um número inteiro válido").arg(ruim));
    }
}

// The price is divided by the count and held to four decimals. It is shown with two decimals, a
// dot between thousands and a decimal comma: 100000 / 3 gives 33333.3333, shown as "33.333,33".
TEST(ConsultPrecoRegras, InstalmentHeldToFourDecimalsShownWithTwo)
{
    struct Caso { const char* preco; const char* n; const char* valor; const char* texto; };
    const Caso casos[] = {
        {"100", "3", "33.3333", "33,33"},
        {"25", "3", "8.3333", "8,33"},
        {"100000", "3", "33333.3333", "33.333,33"},
        {"100", "x", "100.0000", "100,00"},   // not a number counts as 1
        {"100", "", "100.0000", "100,00"},
        {"100", "0", "0.0000", "0,00"},       // no instalments: no value
    };
    for (const Caso& c : casos) {
        const Money p = ConsultPrecoParcela(Money::fromString(QString::fromLatin1(c.preco)), c.n);
        EXPECT_EQ(p.toFixed(4), c.valor) << c.preco << "/" << c.n;
        EXPECT_EQ(ConsultPrecoParcelaTexto(p), c.texto) << c.preco << "/" << c.n;
    }
}

TEST(ConsultPrecoRegras, SizeStripWidth)
{
    QStringList treze;
    for (int k = 1; k <= 13; ++k) treze << QString::number(k);
    QStringList sml = {"S", "M", "L"};
    while (sml.size() < 13) sml << "";
    QStringList semPrimeira = sml;
    semPrimeira[0] = "";
    // No names give 0, three names give 126 and thirteen give 536. A blank first name gives 0 even
    // though later names are filled.
    EXPECT_EQ(ConsultPrecoGradeLargura({}), 0);
    EXPECT_EQ(ConsultPrecoGradeLargura(sml), 126);
    EXPECT_EQ(ConsultPrecoGradeLargura(treze), 536);
    EXPECT_EQ(ConsultPrecoGradeLargura(semPrimeira), 0);
}

namespace {

const QStringList kLista = {"PRODUTO", "PRODNOME", "PRODCODBARRA", "CODINTERNO"};

// GRADE1 to GRADE13, the size columns every size query answers with.
QStringList GradeColunas()
{
    QStringList c;
    for (int k = 1; k <= 13; ++k) c << QStringLiteral("GRADE%1").arg(k);
    return c;
}

// Pads a short list with null values to thirteen, so only the first sizes carry data.
QVariantList GradeLinha(const QVariantList& v)
{
    QVariantList r = v;
    while (r.size() < 13) r << QVariant();
    return r;
}

class ConsultPrecoTela : public ::testing::Test {
protected:
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;
    std::unique_ptr<TFConsultPreco> d;
    void SetUp() override
    {
        DM1 = &dm;
        SessaoReiniciar();
        ConsultPrecoReiniciar();
        Sessao.EmpresaCodigo = 3;
        db.on("Where PRODCODBARRA =").rows(kLista, {{157, "TINTA AZUL", "157", "AB1"}});
        db.on("Where CODINTERNO like").rows(kLista, {{157, "TINTA AZUL", "157", "AB1"}, {158, "CAMISA", "0001579", "AB10"}});
        // The sale price is 100 and VALORG is 120, so the discount shown is 120 - 100 = 20.
        db.on("Select PRODPRECVEND,VALORG").row({"PRODPRECVEND", "VALORG"}, {"100", "120"});
        // No size row, so the size strip stays hidden.
        db.on("From PRODUTO_GRADE").rows(GradeColunas(), {});
        // The dialog is made after the database is scripted, so anything it reads on showing is
        // already answered.
        d = std::make_unique<TFConsultPreco>();
        d->show();
    }
    void TearDown() override
    {
        // The dialog goes before DM1 is cleared, since it may still use the data module while
        // closing.
        d.reset();
        DM1 = nullptr;
    }
    template <class T> T* w(const char* n) { return d->findChild<T*>(QLatin1String(n)); }
    QString texto(const char* n) { return w<QLabel>(n)->text(); }
    void digitar(const QString& t)
    {
        w<QLineEdit>("Edit1")->setText(t);
        QTest::keyClick(w<QLineEdit>("Edit1"), Qt::Key_Return);
    }
};

}  // namespace

TEST_F(ConsultPrecoTela, ShortBarcodeReadAsANumberAndTheProductShown)
{
    EXPECT_EQ(texto("Label1"), "Referencia :");
    EXPECT_TRUE(w<QRadioButton>("RBCodigo")->isChecked());
    EXPECT_EQ(w<QLineEdit>("EParcelas")->text(), "3");
    EXPECT_EQ(texto("LValor"), "0,00");

    digitar("000157");
    const auto q = db.callsWith("Select PRODUTO,PRODNOME,PRODCODBARRA,CODINTERNO From PRODUTO ");
    ASSERT_EQ(q.size(), 1u);
    // The condition starts with a space, hence two spaces before Where.
    EXPECT_EQ(q[0].sql, "Select PRODUTO,PRODNOME,PRODCODBARRA,CODINTERNO From PRODUTO  Where PRODCODBARRA = '157'");
    EXPECT_EQ(q[0].connection, "ADOConnection1");
    // A search clears the field for the next reading.
    EXPECT_TRUE(w<QLineEdit>("Edit1")->text().isEmpty());
    const auto p = db.callsWith("Select PRODPRECVEND,VALORG");
    ASSERT_EQ(p.size(), 1u);
    // The price read is bound with the found product's code.
    EXPECT_EQ(p[0].binds.value(0).toInt(), 157);
    EXPECT_EQ(texto("LDescricao"), "TINTA AZUL");
    EXPECT_EQ(texto("LCodBarra"), "157");
    EXPECT_EQ(texto("LReferencia"), "AB1");
    EXPECT_EQ(texto("LValor"), "100,00");
    EXPECT_EQ(texto("LDesconto"), "20,00");
    EXPECT_EQ(texto("LValorVenda"), "100,00");
    // 100 over the default 3 instalments.
    EXPECT_EQ(texto("LParcela"), "33,33");
    EXPECT_EQ(d->ParcelaValor.toFixed(4), "33.3333");
    EXPECT_FALSE(w<QFrame>("PGrade")->isVisible());

    // Backspace removes the "3", so the count becomes 4 and 100 / 4 gives 25,00.
    QTest::keyClick(w<QLineEdit>("EParcelas"), Qt::Key_Backspace);
    QTest::keyClicks(w<QLineEdit>("EParcelas"), "4");
    EXPECT_EQ(texto("LParcela"), "25,00");

    digitar("0001579");
    // At seven characters, leading zeros are kept.
    EXPECT_TRUE(db.callsWith("Where PRODCODBARRA = '0001579'").size() == 1u);
}

// Restored after being minimised or shown again after a hide: the product
// shown, the instalments typed and the mode stay; nothing is sent.
TEST_F(ConsultPrecoTela, ASecondShowKeepsTheProductShown)
{
    for (const SegundaExibicao& c : SegundasExibicoes()) {
        // Each way of showing again gets a fresh dialog with a product and a count already set.
        d = std::make_unique<TFConsultPreco>();
        d->show();
        digitar("000157");
        QTest::keyClick(w<QLineEdit>("EParcelas"), Qt::Key_Backspace);
        QTest::keyClicks(w<QLineEdit>("EParcelas"), "4");
        SegundaExibicaoSemComandos(*d, db, c);
        EXPECT_EQ(texto("LDescricao"), "TINTA AZUL");
        EXPECT_EQ(texto("LValor"), "100,00");
        EXPECT_EQ(texto("LParcela"), "25,00");
        EXPECT_EQ(w<QLineEdit>("EParcelas")->text(), "4");
    }
}

TEST_F(ConsultPrecoTela, ModeKeysAndAReferenceSearchAgain)
{
    w<QLineEdit>("Edit1")->setText("AB1");
    // Alt+R switches to reference mode and searches at once with the text already in the field.
    QTest::keyClick(w<QLineEdit>("Edit1"), Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(texto("Label1"), "Referencia");
    EXPECT_EQ(db.callsWith("Where CODINTERNO like 'AB1%'").size(), 1u);
    auto* g = w<Grade>("cxGrid1");
    ASSERT_EQ(g->modelo()->rowCount(), 2);
    // Row 1 of the grid model holds the barcode in column 0 and the reference in column 1.
    EXPECT_EQ(g->modelo()->valor(1, 0).toString(), "0001579");
    EXPECT_EQ(g->modelo()->valor(1, 1).toString(), "AB10");

    // An empty field: the mode changes, nothing runs.
    QTest::keyClick(w<QLineEdit>("Edit1"), Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(texto("Label1"), "Codigo");
    EXPECT_EQ(db.callsWith("Where PRODCODBARRA").size(), 0u);

    QTest::keyClick(w<QLineEdit>("Edit1"), Qt::Key_P, Qt::AltModifier);
    // Alt+P moves the focus to the instalment count, unless the window holds no focus at all.
    EXPECT_TRUE(w<QLineEdit>("EParcelas")->hasFocus() || QApplication::focusWidget() == nullptr);
}

TEST_F(ConsultPrecoTela, SizesWithStockGreenAndWithoutRed)
{
    // Per size, stock is entries plus returns plus audit minus sales. A null counts as zero.
    db.on("From PRODUTO_GRADE").rows(GradeColunas(), {GradeLinha({"S", "M", "L"})});
    db.on("From ENTRA_PROD_GRADE").rows(GradeColunas(), {GradeLinha({"5", "2", "1"})});
    db.on("From SAIDA_PROD_GRAD_ENT").rows(GradeColunas(), {GradeLinha({QVariant(), "1", QVariant()})});
    db.on("From AUDITESTOQ_PROD_GRAD").rows(GradeColunas(), {GradeLinha({"-1", QVariant(), QVariant()})});
    db.on("From SAIDA_PROD_GRAD,").rows(GradeColunas(), {GradeLinha({"4", "3", "0"})});
    digitar("157");
    const auto s = db.callsWith("From SAIDA_PROD_GRAD,");
    ASSERT_EQ(s.size(), 1u);
    // Only sales of types that move stock, and that are not cancelled, count against a size.
    EXPECT_TRUE(s[0].sql.contains("SAIDA.SAIDTIP = TIPO_SAIDA.TIPSAID and ESTOQUE = 'S' and CANCEL = 'N'"));
    EXPECT_TRUE(db.callsWith("Sum(AUDITESTOQ_PROD_GRAD.GRADD13) GRADE13").size() == 1u);

    auto* faixa = w<QFrame>("PGrade");
    EXPECT_TRUE(faixa->isVisible());
    // Three named sizes give the width 126 found in SizeStripWidth.
    EXPECT_EQ(faixa->width(), 126);
    auto cor = [&](int k) { return w<QFrame>(qPrintable(QStringLiteral("SGrade%1").arg(k)))->palette().color(QPalette::Window); };
    EXPECT_EQ(cor(1), QColor(255, 0, 0));   // 5 - 1 - 4 = 0
    EXPECT_EQ(cor(2), QColor(255, 0, 0));   // 2 + 1 - 3 = 0
    EXPECT_EQ(cor(3), QColor(0, 255, 0));   // 1
    EXPECT_EQ(texto("LGrade2"), "M");
    // The fourth size has no name, so its label and swatch are hidden.
    EXPECT_FALSE(w<QLabel>("LGrade4")->isVisible());
    EXPECT_FALSE(w<QFrame>("SGrade4")->isVisible());
}

TEST_F(ConsultPrecoTela, F9HandsTheBarcodeBackOnlyWithARow)
{
    // F9 with no row hands nothing back and keeps the dialog open.
    QTest::keyClick(w<QLineEdit>("Edit1"), Qt::Key_F9);
    EXPECT_FALSE(ConsultPreco.ConsultPrecoSelecionou);
    EXPECT_TRUE(d->isVisible());

    db.on("Where CODINTERNO like").rows(kLista, {{157, "TINTA AZUL", "157", "AB1"}, {158, "CAMISA", "0001579", "AB10"}});
    w<QRadioButton>("RBReferencia")->setChecked(true);
    digitar("AB1");
    // Choosing row 1 shows its product at once.
    w<Grade>("cxGrid1")->linhaDefinir(1);
    EXPECT_EQ(texto("LDescricao"), "CAMISA");
    QTest::keyClick(w<Grade>("cxGrid1")->tabela(), Qt::Key_F9);
    EXPECT_TRUE(ConsultPreco.ConsultPrecoSelecionou);
    EXPECT_EQ(ConsultPreco.ConsultPrecoProduto, "0001579");
    // Handing back accepts the dialog.
    EXPECT_EQ(d->result(), QDialog::Accepted);
}

// Moving to a product whose price could not be read: nothing of the product
// shown before stays under its code, the panel says why it is empty, and F9
// hands its barcode back only with its own price read.
TEST_F(ConsultPrecoTela, AProductWhosePriceWasNotReadShowsNothingOfTheLastAndF9ReadsItFirst)
{
    const QString preco = "Select PRODPRECVEND,VALORG";
    // Product 158 is priced 40 with VALORG 50; every other code gets 100 and 120.
    db.on(preco).reply([](const FakeCall& c) {
        FakeAnswer a;
        a.columns = QStringList{"PRODPRECVEND", "VALORG"};
        a.rows.push_back(c.binds.value(0).toInt() == 158 ? QVariantList{"40", "50"} : QVariantList{"100", "120"});
        return a;
    });
    for (const LeituraFalha& falha : LeituraFalhas) {
        SCOPED_TRACE(falha.nome);
        ConsultPrecoReiniciar();
        d = std::make_unique<TFConsultPreco>();
        d->show();
        w<QRadioButton>("RBReferencia")->setChecked(true);
        digitar("AB1");
        ASSERT_EQ(texto("LValor"), "100,00");
        Grade* g = w<Grade>("cxGrid1");
        g->tabela()->setFocus();
        // The failure is armed only after the first product is shown, so only the read for the
        // move fails.
        falha.armar(db, preco, {"PRODPRECVEND", "VALORG"});
        operador.clear();
        QTest::keyClick(g->tabela(), Qt::Key_Down);
        ASSERT_EQ(g->linhaAtual(), 1);
        EXPECT_TRUE(operador.last().contains(falha.texto())) << operador.last().toStdString();
        EXPECT_EQ(texto("LDescricao"), QString::fromUtf8("Produto - não foi possível ler do servidor"));
        for (const char* n : {"LCodBarra", "LReferencia"}) EXPECT_TRUE(texto(n).isEmpty()) << n;
        for (const char* n : {"LValor", "LValorVenda", "LDesconto", "LParcela"}) EXPECT_EQ(texto(n), "0,00") << n;

        // F9 reads the price first: refused again, nothing is handed back.
        falha.armar(db, preco, {"PRODPRECVEND", "VALORG"});
        // F9 reads the price again before handing back; this read fails too, so nothing is
        // returned.
        QTest::keyClick(g->tabela(), Qt::Key_F9);
        EXPECT_FALSE(ConsultPreco.ConsultPrecoSelecionou);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(texto("LValor"), "0,00");
        // Unarmed, the next F9 reads "40", fills the panel and hands the barcode back.
        QTest::keyClick(g->tabela(), Qt::Key_F9);
        EXPECT_TRUE(ConsultPreco.ConsultPrecoSelecionou);
        EXPECT_EQ(ConsultPreco.ConsultPrecoProduto, "0001579");
        EXPECT_EQ(texto("LDescricao"), "CAMISA");
        EXPECT_EQ(texto("LValor"), "40,00");
    }
}

TEST_F(ConsultPrecoTela, NotANumberEmptyResultAndAFailingServer)
{
    digitar("12A");
    EXPECT_EQ(operador.texts(), QStringList{"'12A' não é um número inteiro válido"});
    // The bad text stays in the field, so the operator can correct it.
    EXPECT_EQ(w<QLineEdit>("Edit1")->text(), "12A");
    EXPECT_TRUE(db.callsWith("From PRODUTO  Where").empty());

    db.on("Where PRODCODBARRA =").rows(kLista, {});
    digitar("999");
    // No rows leave the panel blank and the prices at zero.
    EXPECT_EQ(w<Grade>("cxGrid1")->modelo()->rowCount(), 0);
    EXPECT_TRUE(texto("LDescricao").isEmpty());
    EXPECT_EQ(texto("LValor"), "0,00");
    EXPECT_EQ(texto("LParcela"), "0,00");
    QTest::keyClick(w<QLineEdit>("Edit1"), Qt::Key_F9);
    EXPECT_FALSE(ConsultPreco.ConsultPrecoSelecionou);

    // The server error reaches the operator and the dialog stays open.
    db.on("Where PRODCODBARRA =").error("Deadlock victim");
    digitar("157");
    EXPECT_TRUE(operador.last().contains("Deadlock victim")) << operador.texts().join("|").toStdString() << db.statements().join("\n").toStdString();
    EXPECT_TRUE(d->isVisible());
}
