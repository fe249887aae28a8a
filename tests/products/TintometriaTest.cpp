// The tinting form's house-paint page on the fake database, as the operator
// uses it: colour, base, quantity and percentage, the consumption list and the
// writing procedure; and the colour search.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "products/UPesquisaCor.h"
#include "products/UTintometria.h"
#include "TintometriaTela.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/ServidorModelo.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include "platform/db/Conferencia.h"
#include "platform/db/Pendencia.h"

#include <gtest/gtest.h>

namespace {
const char* kCor = "SP_API_VENDAS_TINTOMETRIA_01_COR";
const char* kConfere = "SP_API_VENDAS_TINTOMETRIA_02_CODCOR_BASE";
const char* kBases = "SP_API_VENDAS_TINTOMETRIA_03_CAD_BASE";
const char* kItem = "SP_API_VENDAS_TINTOMETRIA_04_CAD_BASE";
const char* kConsumo = "SP_API_VENDAS_TINTOMETRIA_06_CONSUMO_PERC";
const char* kGravar = "VENDA_TINTOMETRIA_INCLUI_ALTERA_DADOS_PER";

const QStringList kBaseColunas = {"CODIGO", "COD_BARRAS", "DESCRICAO", "PRODTNOME", "BASE", "MEDIDA"};
const QStringList kConsumoColunas = {"PRODCODBARRA", "DESCRICAO", "UNID", "QUANT", "TOTAL", "CUSTO"};

QVariantList Base(int codigo, const QString& produto)
{
    return {codigo, QStringLiteral("789%1").arg(codigo), QStringLiteral("BASE %1 3,6L").arg(codigo), produto, "B1", "3,6L"};
}
}  // namespace

TEST(TintometriaRegras, ComposedStatementsQuoteWhatWasTyped)
{
    EXPECT_EQ(TintometriaAvisoSql("D'AVILA", "'; drop table X --"),
              "SELECT distinct MSG_AVISO FROM FormulaSW where RTRIM(MSG_AVISO)<>'' and COD_COR='D''AVILA' and PRODUTO='''; drop table X --'");

    struct Caso { const char* texto; const char* produto; const char* sql; };
    const char* base = "SELECT distinct COD_COR Codigo,NOME_COR Cor FROM FormulaSW where NOME_COR like '%";
    const Caso casos[] = {
        {"AZUL", "0", "AZUL%'"},
        {"D'AGUA", "0", "D''AGUA%'"},
        {"AZUL", "45", "AZUL%'\nand exists(SELECT PRODUTO FROM PRODUTO where PRODTNOME=FormulaSW.PRODUTO and PRODUTO.BASE=FormulaSW.BASE and MEDIDA=CAPACIDADE AND PRODUTO=45)"},
        // Something that is not a product code narrows nothing and runs nothing.
        {"AZUL", "1) or (1=1", "AZUL%'"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(PesquisaCorSql(c.texto, c.produto), QString::fromLatin1(base) + QString::fromLatin1(c.sql)) << c.texto << c.produto;
}

TEST(TintometriaRegras, UnitValueHeldToFourDecimals)
{
    struct Caso { const char* total; int quantidade; const char* unitario; };
    const Caso casos[] = {{"100", 3, "33.3333"}, {"95.50", 1, "95.5000"}, {"10", 4, "2.5000"}, {"10", 0, "0.0000"}};
    for (const Caso& c : casos)
        EXPECT_EQ(TintometriaValorUnitario(Money::fromString(QString::fromLatin1(c.total)), c.quantidade).toFixed(4), c.unitario)
            << c.total << "/" << c.quantidade;
}

namespace {

class TintometriaTela : public TintometriaTelaBase {
protected:
    void SetUp() override
    {
        TintometriaTelaBase::SetUp();
        PesquisaCorReiniciar();
        Sessao.VendaPedido = QStringLiteral("15");
        Tintometria.TintometriaPedido = 15;
        db.proc(kCor).rows({"NOME_COR"}, {{"AZUL CEU"}});
        db.proc(kBases).rows(kBaseColunas, {Base(45, "SUVINIL FOSCO")});
        db.proc(kConsumo).rows(kConsumoColunas, {{"789045", "BASE B1 3,6L", "GL", "1", "60.00", "30"},
                                                 {"100200", "CORANTE AZUL", "ML", "12.5", "35.50", "10"}});
        db.proc(kGravar).outputs({{"CHE", "S"}, {"MEN", " "}, {"ITE", 7}});
    }
    void cor(const QString& codigo)
    {
        w<QLineEdit>("cxCodCor")->setFocus();
        w<QLineEdit>("cxCodCor")->clear();
        QTest::keyClicks(w<QLineEdit>("cxCodCor"), codigo);
        sair(w<QLineEdit>("cxCodCor"));
    }
    TabelaModelo* lista() { return w<Grade>("cxGridConsumo")->modelo(); }
};

}  // namespace

TEST_F(TintometriaTela, OneBaseIsChosenTheListFilledAndConfirmWritesTheLine)
{
    abrir();
    EXPECT_EQ(d->windowTitle(), "Tintometria");
    EXPECT_EQ(w<QTabWidget>("PageControl1")->tabText(0), "Imobiliaria");
    EXPECT_FALSE(w<QSpinBox>("cxPercentual")->isVisible());   // switch 253 off
    EXPECT_TRUE(w<QComboBox>("cxBase")->isVisible());
    EXPECT_FALSE(w<QLineEdit>("cxBaseInformada")->isVisible());
    EXPECT_EQ(w<QSpinBox>("cxQuantidade")->value(), 1);

    cor("a12b");   // typed in lower case, kept in upper case
    const auto c = db.callsTo(kCor);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].input("COR").toString(), "A12B");
    EXPECT_EQ(c[0].input("TIP").toString(), "C");
    EXPECT_EQ(c[0].input("PRO").toString(), "0");
    EXPECT_EQ(w<QLineEdit>("cxNomeCor")->text(), "AZUL CEU");
    const auto b = db.callsTo(kBases);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].connection, "ADOCRelatorio");
    EXPECT_EQ(b[0].input("COR").toString(), "A12B");

    // The only base is taken without asking, advice is not looked up.
    EXPECT_EQ(w<QComboBox>("cxBase")->currentText(), "BASE 45 3,6L");
    EXPECT_EQ(Tintometria.TintometriaCodigo, 45);
    EXPECT_TRUE(db.callsWith("FormulaSW").empty());
    EXPECT_FALSE(w<QPlainTextEdit>("mAviso")->isVisible());
    EXPECT_TRUE(w<QSpinBox>("cxQuantidade")->hasFocus());
    const auto k = db.callsTo(kConsumo);
    ASSERT_EQ(k.size(), 1u);
    EXPECT_EQ(k[0].connection, "ADOCExecut");
    EXPECT_EQ(k[0].input("EMP").toInt(), 3);
    EXPECT_EQ(k[0].input("CODPRO").toInt(), 45);
    EXPECT_EQ(Money::fromVariant(k[0].input("QUA")), Money(1));
    EXPECT_EQ(k[0].input("COR").toString(), "A12B");
    EXPECT_EQ(k[0].input("NOM").toString(), "AZUL CEU");
    EXPECT_EQ(k[0].input("PRO").toString(), "SUVINIL FOSCO");
    EXPECT_EQ(k[0].input("BAS").toString(), "B1");
    EXPECT_EQ(k[0].input("MED").toString(), "3,6L");
    EXPECT_EQ(Money::fromVariant(k[0].input("PER")), Money(100));
    ASSERT_EQ(lista()->rowCount(), 2);
    EXPECT_EQ(lista()->valor(1, 1).toString(), "CORANTE AZUL");
    EXPECT_EQ(w<Grade>("cxGridConsumo")->rodapeTexto(0), "2");
    EXPECT_EQ(w<Grade>("cxGridConsumo")->rodapeTexto(4), "95,50");

    // Leaving the colour unchanged asks nothing again.
    sair(w<QLineEdit>("cxCodCor"));
    EXPECT_EQ(db.callsTo(kCor).size(), 1u);

    // Three cans: the list is computed again for them, the unit value is the third.
    w<QSpinBox>("cxQuantidade")->setValue(3);
    sair(w<QSpinBox>("cxQuantidade"));
    ASSERT_EQ(db.callsTo(kConsumo).size(), 2u);
    EXPECT_EQ(Money::fromVariant(db.callsTo(kConsumo)[1].input("QUA")), Money(3));

    w<QPushButton>("BConfirmar")->click();
    const auto g = db.callsTo(kGravar);
    ASSERT_EQ(g.size(), 1u);
    const std::map<QString, QVariant> esperado = {
        {"EMP", 3}, {"PED", 15}, {"ITE", 0}, {"CODPRO", 45}, {"USU", 9}, {"CLI", 21}, {"VEN", 4}, {"FUT", 0},
        {"COR", "A12B"}, {"NOM", "AZUL CEU"}, {"PRO", "SUVINIL FOSCO"}, {"BAS", "B1"}, {"MED", "3,6L"}, {"PER", 100}, {"CHE", "S"}};
    for (const auto& [nome, valor] : esperado) EXPECT_EQ(g[0].input(nome).toString(), valor.toString()) << nome.toStdString();
    EXPECT_EQ(Money::fromVariant(g[0].input("QUA")), Money(3));
    // 95.50 / 3 = 31.8333, sent with the two places the procedure takes.
    EXPECT_EQ(Money::fromVariant(g[0].input("VAL")).toFixed(4), "31.8300");
    EXPECT_TRUE(Tintometria.TintometriaIncluiu);
    EXPECT_EQ(Tintometria.TintometriaItem, 7);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_TRUE(operador.texts().isEmpty()) << operador.texts().join('|').toStdString();
}

TEST_F(TintometriaTela, EachAnswerOfTheWritingProcedure)
{
    abrir();
    cor("A12B");
    db.proc(kGravar).outputs({{"CHE", "N"}, {"MEN", "Pedido fechado"}, {"ITE", 0}});
    w<QPushButton>("BConfirmar")->click();
    EXPECT_EQ(operador.last(), "Pedido fechado");
    EXPECT_FALSE(Tintometria.TintometriaIncluiu);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(lista()->rowCount(), 2);
    // Refused with its answer lost: the refusal its token kept, never an item added.
    operador.clear();
    db.proc(kGravar).outputs({{"CHE", "N"}, {"MEN", "Pedido fechado"}, {"ITE", 0}}).lost().once();
    w<QPushButton>("BConfirmar")->click();
    EXPECT_TRUE(operador.last().endsWith("Pedido fechado")) << operador.last().toStdString();
    EXPECT_FALSE(operador.texts().join('|').contains("foi gravado")) << operador.texts().join('|').toStdString();
    EXPECT_FALSE(Tintometria.TintometriaIncluiu);
    EXPECT_TRUE(d->isVisible());

    db.proc(kGravar).error("deadlock victim");
    w<QPushButton>("BConfirmar")->click();
    EXPECT_FALSE(Tintometria.TintometriaIncluiu);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(operador.last().contains("deadlock victim")) << operador.last().toStdString();

    // A message with 'S' is shown and the item is written all the same.
    db.proc(kGravar).outputs({{"CHE", "S"}, {"MEN", "Estoque baixo"}, {"ITE", 8}});
    w<QPushButton>("BConfirmar")->click();
    EXPECT_EQ(operador.last(), "Estoque baixo");
    EXPECT_TRUE(Tintometria.TintometriaIncluiu);
    EXPECT_EQ(Tintometria.TintometriaItem, 8);
}

TEST_F(TintometriaTela, NothingIsWrittenWithoutASaleOrWithoutAValue)
{
    abrir();
    cor("A12B");
    vendaAbre = false;   // the operator cancelled the sale type
    w<QPushButton>("BConfirmar")->click();
    EXPECT_EQ(vendaAberturas, 1);
    EXPECT_TRUE(db.callsTo(kGravar).empty());
    EXPECT_TRUE(operador.texts().isEmpty());
    EXPECT_TRUE(d->isVisible());

    // An empty list opens no sale: nothing would go into it.
    vendaAbre = true;
    db.proc(kConsumo).rows(kConsumoColunas, {});
    w<QSpinBox>("cxQuantidade")->setValue(2);
    sair(w<QSpinBox>("cxQuantidade"));
    EXPECT_EQ(operador.last(), "Produto não cadastrada!");
    EXPECT_EQ(lista()->rowCount(), 0);
    w<QPushButton>("BConfirmar")->click();
    EXPECT_EQ(vendaAberturas, 1);
    EXPECT_TRUE(db.callsTo(kGravar).empty());

    operador.clear();
    w<QSpinBox>("cxQuantidade")->setValue(0);
    sair(w<QSpinBox>("cxQuantidade"));
    EXPECT_EQ(operador.last(), "Quantidade não pode ser informado zero(0)!");
    EXPECT_EQ(db.callsTo(kConsumo).size(), 2u);
}

TEST_F(TintometriaTela, UnknownColourAndColourWithoutBase)
{
    abrir();
    db.proc(kCor).rows({"NOME_COR"}, {});
    cor("X9");
    EXPECT_EQ(operador.last(), "Cor não cadastrada!X9!");
    EXPECT_TRUE(db.callsTo(kBases).empty());
    EXPECT_TRUE(w<QLineEdit>("cxNomeCor")->text().isEmpty());

    db.proc(kCor).rows({"NOME_COR"}, {{"VERDE"}});
    db.proc(kBases).rows(kBaseColunas, {});
    cor("V1");
    EXPECT_EQ(operador.last(), "Não foi encontrada nenhuma Base pra esta Cor V1!");
    EXPECT_TRUE(w<QLineEdit>("cxCodCor")->hasFocus());
    EXPECT_TRUE(db.callsTo(kConsumo).empty());
    EXPECT_EQ(Tintometria.TintometriaCodigo, 0);
}

TEST_F(TintometriaTela, SeveralBasesWaitForTheChoiceAndShowTheAdvice)
{
    db.on("CODIGO=253").row({"ABILIT", "VALOR"}, {"S", 0});
    db.proc(kBases).rows(kBaseColunas, {Base(45, "SUVINIL FOSCO"), Base(46, "D'ÁVILA ACETINADO")});
    db.on("FROM FormulaSW").rows({"MSG_AVISO"}, {{"Aplicar duas demãos"}});
    abrir();
    EXPECT_TRUE(w<QSpinBox>("cxPercentual")->isVisible());
    cor("A12B");
    EXPECT_TRUE(db.callsTo(kConsumo).empty());
    EXPECT_EQ(lista()->rowCount(), 0);
    EXPECT_TRUE(w<QComboBox>("cxBase")->hasFocus());
    EXPECT_TRUE(w<QComboBox>("cxBase")->currentText().isEmpty());

    auto* base = w<QComboBox>("cxBase");
    base->setCurrentIndex(1);
    sair(base);
    EXPECT_EQ(Tintometria.TintometriaCodigo, 46);
    const auto aviso = db.callsWith("FROM FormulaSW");
    ASSERT_EQ(aviso.size(), 1u);
    EXPECT_TRUE(aviso[0].sql.contains("COD_COR='A12B' and PRODUTO='D''ÁVILA ACETINADO'")) << aviso[0].sql.toStdString();
    EXPECT_TRUE(w<QPlainTextEdit>("mAviso")->isVisible());
    EXPECT_EQ(w<QPlainTextEdit>("mAviso")->toPlainText(), "Aplicar duas demãos");
    ASSERT_EQ(db.callsTo(kConsumo).size(), 1u);
    EXPECT_EQ(db.callsTo(kConsumo)[0].input("PRO").toString(), "D'ÁVILA ACETINADO");

    // Leaving the same base again asks nothing.
    sair(base);
    EXPECT_EQ(db.callsTo(kConsumo).size(), 1u);

    // 100, 80, 100: each change computes the list again with the percentage.
    auto* perc = w<QSpinBox>("cxPercentual");
    for (int p : {80, 100}) {
        perc->setValue(p);
        sair(perc);
    }
    sair(perc);
    const auto k = db.callsTo(kConsumo);
    ASSERT_EQ(k.size(), 3u);
    EXPECT_EQ(Money::fromVariant(k[1].input("PER")), Money(80));
    EXPECT_EQ(Money::fromVariant(k[2].input("PER")), Money(100));
}

TEST_F(TintometriaTela, ChangingAnItemKeepsItsBaseAndRefusesAColourThatDoesNotFit)
{
    Tintometria.TintometriaModo = QStringLiteral("A");
    Tintometria.TintometriaCodigo = 45;
    Tintometria.TintometriaItem = 2;
    Tintometria.TintometriaQuantidade = Money(2);
    db.proc(kItem).rows(kBaseColunas + QStringList{"COR", "NOME_COR", "PRO_NOME", "PERCOR"},
                        {Base(45, "SUVINIL FOSCO") + QVariantList{"A12B", "AZUL CEU", "SUVINIL", 90}});
    abrir();
    const auto it = db.callsTo(kItem);
    ASSERT_EQ(it.size(), 1u);
    EXPECT_EQ(it[0].input("PRO").toInt(), 45);
    EXPECT_EQ(it[0].input("EMP").toInt(), 3);
    EXPECT_EQ(it[0].input("PED").toInt(), 15);
    EXPECT_EQ(it[0].input("ITE").toInt(), 2);
    EXPECT_EQ(it[0].input("LOC").toString(), "S");
    EXPECT_FALSE(w<QComboBox>("cxBase")->isVisible());
    EXPECT_EQ(w<QLineEdit>("cxBaseInformada")->text(), "78945 BASE 45 3,6L");
    EXPECT_EQ(w<QLineEdit>("cxCodCor")->text(), "A12B");
    EXPECT_EQ(w<QSpinBox>("cxQuantidade")->value(), 2);
    ASSERT_EQ(db.callsTo(kConsumo).size(), 1u);
    EXPECT_EQ(Money::fromVariant(db.callsTo(kConsumo)[0].input("PER")), Money(90));
    EXPECT_EQ(lista()->rowCount(), 2);

    db.proc(kConfere).outputs({{"CHE", "N"}, {"MEN", "Cor não pertence a esta base"}});
    cor("R7");
    const auto c = db.callsTo(kConfere);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].input("COR").toString(), "R7");
    EXPECT_EQ(c[0].input("PRO").toString(), "SUVINIL FOSCO");
    EXPECT_EQ(c[0].input("MON").toString(), "78945 BASE 45 3,6L");
    EXPECT_EQ(operador.last(), "Cor não pertence a esta base");
    EXPECT_EQ(lista()->rowCount(), 0);
    EXPECT_TRUE(db.callsTo(kBases).empty());
    EXPECT_EQ(Tintometria.TintometriaCodigo, 45);
    w<QPushButton>("BConfirmar")->click();
    EXPECT_TRUE(db.callsTo(kGravar).empty());

    db.proc(kConfere).outputs({{"CHE", "S"}, {"MEN", " "}});
    cor("A13");
    ASSERT_EQ(db.callsTo(kConsumo).size(), 2u);
    w<QPushButton>("BConfirmar")->click();
    const auto g = db.callsTo(kGravar);
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].input("ITE").toInt(), 2);
    EXPECT_EQ(g[0].input("CODPRO").toInt(), 45);
    EXPECT_EQ(g[0].input("PER").toInt(), 90);
    EXPECT_TRUE(Tintometria.TintometriaIncluiu);
}

TEST_F(TintometriaTela, ColourSearchHandsTheCodeBack)
{
    db.on("FROM FormulaSW where NOME_COR").rows({"Codigo", "Cor"}, {{"A12B", "AZUL CEU"}, {"A13", "AZUL MAR"}});
    abrir();
    QString sql;
    operador.onModal("TFPesquisaCor", [&](QDialog& dlg) {
        dlg.show();
        auto* e = dlg.findChild<QLineEdit*>("cxPesquisar");
        QTest::keyClicks(e, "AZ'UL");
        QTest::keyClick(e, Qt::Key_Return);
        auto* g = dlg.findChild<Grade*>("cxGridCor");
        EXPECT_EQ(g->modelo()->rowCount(), 2);
        g->linhaDefinir(1);
        emit g->botaoClicado(1, 0, 0);
        return dlg.result();
    });
    w<QToolButton>("cxNomeCorBotao")->click();
    const auto busca = db.callsWith("FROM FormulaSW where NOME_COR");
    ASSERT_EQ(busca.size(), 1u);
    EXPECT_EQ(busca[0].connection, "ADOConnection1");
    EXPECT_TRUE(busca[0].sql.contains("like '%AZ''UL%'"));
    EXPECT_FALSE(busca[0].sql.contains("exists"));
    EXPECT_EQ(w<QLineEdit>("cxCodCor")->text(), "A13");
    ASSERT_EQ(db.callsTo(kCor).size(), 1u);
    EXPECT_EQ(db.callsTo(kCor)[0].input("COR").toString(), "A13");

    // With a base chosen only its colours are listed.
    w<QToolButton>("cxNomeCorBotao")->click();
    const auto busca2 = db.callsWith("FROM FormulaSW where NOME_COR");
    ASSERT_EQ(busca2.size(), 2u);
    EXPECT_TRUE(busca2[1].sql.contains("AND PRODUTO=45)"));
}

// "Confirmar" of a new tinted item whose answer was lost after the server
// added it, and whose link dropped before: one tinted item in the sale, the
// item's number the one its procedure gave (kept in its token), never another
// workstation's line of the product, the operator told.
TEST_F(TintometriaTela, ANewItemWhoseAnswerWasLostIsAddedOnce)
{
    for (const bool perdida : {true, false}) {
        SCOPED_TRACE(perdida ? "answer lost" : "link dropped");
        db.clearCalls();
        operador.clear();
        Tintometria.TintometriaItem = 0;
        Tintometria.TintometriaIncluiu = false;
        // The sale's items of the product: item 7 is the tinted one, and another
        // workstation's line of the same product (9) lands right after it.
        db.on("SELECT ISNULL(MAX(ITEM),0) ITEM FROM SAIDA_PROD WHERE").reply([this](const FakeCall&) {
            FakeAnswer a;
            a.columns = {"ITEM"};
            a.rows = {{db.committed(kGravar) > 0 ? 9 : 2}};
            return a;
        });
        FakeRule& r = db.proc(kGravar).outputs({{"CHE", "S"}, {"MEN", ""}, {"ITE", 7}});
        (perdida ? r.lost() : r.dropped()).once();
        abrir();
        cor("A12B");
        w<QPushButton>("BConfirmar")->click();
        if (!perdida) {
            EXPECT_TRUE(operador.last().contains(QString::fromUtf8("não foi gravado"))) << operador.last().toStdString();
            EXPECT_FALSE(Tintometria.TintometriaIncluiu);
            ASSERT_TRUE(d->isVisible());
            w<QPushButton>("BConfirmar")->click();   // tried again
        } else {
            EXPECT_TRUE(operador.last().contains("A resposta do servidor se perdeu")) << operador.last().toStdString();
        }
        EXPECT_EQ(db.committed(kGravar), 1);
        EXPECT_TRUE(Tintometria.TintometriaIncluiu);
        EXPECT_EQ(Tintometria.TintometriaItem, 7);
        EXPECT_EQ(d->result(), QDialog::Accepted);
    }
}

// A new tinted item whose answer was lost and whose check failed; the dialog
// opened again and the same colour confirmed: the item, found in the sale only
// then, is told and nothing goes. Closed, the dialog tells the sale it added
// that item, under the number its token kept, so the sale lists it; Confirmar
// again, as the message says, adds another, which is the one handed back.
TEST_F(TintometriaTela, TheSameItemFoundAtANewOpeningIsHandedBackToTheSale)
{
    for (const bool deNovo : {false, true}) {
        SCOPED_TRACE(deNovo ? "confirmed again" : "closed");
        Db::PendentesLimpar();
        db.clearCalls();
        operador.clear();
        Tintometria.TintometriaItem = 0;
        Tintometria.TintometriaIncluiu = false;
        db.proc(kGravar).outputs({{"CHE", "S"}, {"MEN", ""}, {"ITE", 8}});
        db.proc(kGravar).outputs({{"CHE", "S"}, {"MEN", ""}, {"ITE", 7}}).lost().once();
        db.on(kChecagemToken).dropped().once();
        abrir();
        cor("A12B");
        w<QPushButton>("BConfirmar")->click();
        ASSERT_TRUE(d->isVisible());
        ASSERT_FALSE(Tintometria.TintometriaIncluiu);

        abrir();
        cor("A12B");
        operador.clear();
        w<QPushButton>("BConfirmar")->click();
        EXPECT_EQ(operador.texts(), QStringList{Db::MensagemAnteriorIgual(QStringLiteral("o item tingido"), {})});
        EXPECT_EQ(db.callsTo(kGravar).size(), 1u);
        EXPECT_TRUE(d->isVisible());
        if (deNovo) w<QPushButton>("BConfirmar")->click();
        else d->reject();
        EXPECT_FALSE(d->isVisible());
        EXPECT_TRUE(Tintometria.TintometriaIncluiu);
        EXPECT_EQ(Tintometria.TintometriaItem, deNovo ? 8 : 7);
        EXPECT_EQ(db.committed(kGravar), deNovo ? 2 : 1);
    }
}

namespace {

// The tinted item 2 of the sale 15 as the server holds it: its line (2 cans
// at 47,75) and its colour, name and percentage, which the item's procedure
// answers. The writing procedure changes both; the colour A14 it refuses
// (its answer 'N'), changing nothing.
void ItemTingidoServidor(FakeDatabase& db, ServidorModelo& s)
{
    s.tabela("SAIDA_PROD", {"EMPCODIGO", "PEDIDO", "ITEM", "SAIDPRODQUANT", "SAIDPRODVALUN"}, {},
             {{{"EMPCODIGO", 3}, {"PEDIDO", 15}, {"ITEM", 2}, {"SAIDPRODQUANT", "2"}, {"SAIDPRODVALUN", "47.75"}}});
    s.tabela("ITEM_TINTA", {"ITEM", "COR", "NOME_COR", "PERCOR"}, {}, {{{"ITEM", 2}, {"COR", "A12B"}, {"NOME_COR", "AZUL CEU"}, {"PERCOR", 90}}});
    s.escrita(kGravar, [](ServidorModelo::Tabelas& t, const FakeCall& c) {
        if (c.input("COR").toString() == "A14") return;
        const int item = c.input("ITE").toInt();
        auto doItem = [item](const QVariantMap& l) { return l["ITEM"].toInt() == item; };
        t["SAIDA_PROD"].alterar(doItem, {{"SAIDPRODQUANT", c.input("QUA")}, {"SAIDPRODVALUN", c.input("VAL")}});
        t["ITEM_TINTA"].alterar(doItem, {{"COR", c.input("COR")}, {"NOME_COR", c.input("NOM")}, {"PERCOR", c.input("PER")}});
    });
    db.proc(kItem).reply([&s](const FakeCall& c) {
        FakeAnswer a;
        a.columns = kBaseColunas + QStringList{"COR", "NOME_COR", "PRO_NOME", "PERCOR"};
        const ServidorModelo::Tabelas agora = s.estado();
        for (const QVariantMap& l : agora.at("ITEM_TINTA").linhas)
            if (l["ITEM"].toInt() == c.input("ITE").toInt())
                a.rows.push_back(Base(45, "SUVINIL FOSCO") + QVariantList{l["COR"], l["NOME_COR"], "SUVINIL", l["PERCOR"]});
        return a;
    });
}

// Item 2 of sale 15 opened for a change (mode "A", 2 cans): the change's
// answer is lost and its first outcome check cannot tell.
void AlteracaoDesconhecidaArmar(FakeDatabase& db, ServidorModelo& servidor)
{
    Tintometria.TintometriaModo = QStringLiteral("A");
    Tintometria.TintometriaCodigo = 45;
    Tintometria.TintometriaItem = 2;
    Tintometria.TintometriaQuantidade = Money(2);
    ItemTingidoServidor(db, servidor);
    db.on(kChecagemToken).dropped().once();
    db.proc(kConfere).outputs({{"CHE", "S"}, {"MEN", " "}});
    db.proc(kGravar).outputs({{"CHE", "S"}, {"MEN", ""}, {"ITE", 2}}).lost().once();
}

}  // namespace

// A tinted item changed (mode "A") whose answer is lost is told by its token:
// committed, the item stays the one changed; dropped, nothing was written; a
// change the procedure refused keeps its verdict with the token and is told
// refused, the dialog open. A change of the colour alone at the same price is
// told like any other; a confirm that changes nothing sends nothing and says
// so, also while an item add of the sale is still unknown: that add is
// settled first (told), and nothing is left unknown on the sale.
TEST_F(TintometriaTela, AChangedItemWhoseAnswerWasLostIsReadBackByWhatItSent)
{
    struct Caso {
        const char* nome;
        const char* cor;   // the colour typed
        bool commitou;
        const char* dito;
        bool incluiu;
        const char* corDepois;
        bool addPendente = false;   // an item add of the sale whose outcome is unknown
    };
    const Caso casos[] = {
        {"colour changed, committed", "A13", true, "A resposta do servidor se perdeu", true, "A13"},
        {"colour changed, dropped", "A13", false, "não foi gravado", false, "A12B"},
        {"colour refused, committed", "A14", true, "Cor recusada", false, "A12B"},
        {"nothing changed", "A12B", true, "Nada foi alterado no item.", false, "A12B"},
        {"nothing changed, an item add pending", "A12B", true, "O item 789 anterior foi gravado(a).|Nada foi alterado no item.", false, "A12B",
         true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Db::PendentesLimpar();
        db.clearCalls();
        operador.clear();
        Tintometria.TintometriaModo = QStringLiteral("A");
        Tintometria.TintometriaCodigo = 45;
        Tintometria.TintometriaItem = 2;
        Tintometria.TintometriaQuantidade = Money(2);
        Tintometria.TintometriaIncluiu = false;
        ServidorModelo servidor(db);
        ItemTingidoServidor(db, servidor);
        db.proc(kConfere).outputs({{"CHE", "S"}, {"MEN", " "}});
        const bool recusa = QString::fromLatin1(c.cor) == "A14";
        FakeRule& r = db.proc(kGravar).outputs({{"CHE", recusa ? "N" : "S"}, {"MEN", recusa ? "Cor recusada" : ""}, {"ITE", 2}});
        (c.commitou ? r.lost() : r.dropped()).once();
        if (c.addPendente) {
            // The add's line is on the server: its read-back finds it.
            const Db::Linha adicionada{QStringLiteral("ITEM_TINTA"), {{QStringLiteral("ITEM"), 2}}, {{QStringLiteral("COR"), QStringLiteral("A12B")}}};
            Db::PendenteGuardar(Db::VendaRegistro(3, 15),
                                Db::Pendente{QStringLiteral("o item 789"), {{QStringLiteral("escrita"), QStringLiteral("item")}, {QStringLiteral("codigo"), QStringLiteral("789")}},
                                             {}, [adicionada] { return Db::ConferirLinha(adicionada); }, QString(), Db::Leitura(adicionada)});
        }
        abrir();
        // The list of the percentage 90 totals 95,50: 47,75 a can, as the line holds.
        EXPECT_EQ(Money::fromVariant(db.callsTo(kConsumo).at(0).input("PER")), Money(90));
        cor(c.cor);
        w<QPushButton>("BConfirmar")->click();
        const QString dito = operador.texts().join('|');
        EXPECT_TRUE(dito.contains(QString::fromUtf8(c.dito))) << dito.toStdString();
        // A refusal is told as one, never as written first.
        if (recusa) EXPECT_FALSE(dito.contains("foi gravado")) << dito.toStdString();
        EXPECT_EQ(Tintometria.TintometriaIncluiu, c.incluiu);
        // The item the sale goes on with is the one changed, as before the write.
        EXPECT_EQ(Tintometria.TintometriaItem, 2);
        if (recusa) EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(db.callsTo(kGravar).size(), QString(c.nome).startsWith("nothing changed") ? 0u : 1u);
        EXPECT_EQ(servidor.estado()["ITEM_TINTA"].linhas.at(0)["COR"].toString(), c.corDepois);
        // Nothing is left unknown on the sale: its next move goes ahead.
        EXPECT_FALSE(Db::HaPendente(Db::VendaRegistro(3, 15)));
        d->reject();
    }
}

// The outcome check of a changed colour cannot tell: the outcome is unknown
// and sits on the sale. The next Confirmar settles it: the same change found
// written, nothing is sent again.
TEST_F(TintometriaTela, AnUnknownColourChangeIsSettledAtTheNextConfirm)
{
    ServidorModelo servidor(db);
    AlteracaoDesconhecidaArmar(db, servidor);
    abrir();
    cor("A13");
    w<QPushButton>("BConfirmar")->click();
    EXPECT_TRUE(operador.texts().join('|').contains(QString::fromUtf8("não foi possível saber"))) << operador.texts().join('|').toStdString();
    EXPECT_TRUE(Db::HaPendente(Db::VendaRegistro(3, 15)));
    EXPECT_FALSE(Tintometria.TintometriaIncluiu);
    operador.clear();
    w<QPushButton>("BConfirmar")->click();
    const QString dito = operador.texts().join('|');
    EXPECT_TRUE(dito.contains(QString::fromUtf8("A resposta do servidor se perdeu"))) << dito.toStdString();
    EXPECT_EQ(db.callsTo(kGravar).size(), 1u);
    EXPECT_TRUE(Tintometria.TintometriaIncluiu);
    EXPECT_FALSE(Db::HaPendente(Db::VendaRegistro(3, 15)));
}

// A tinted item's quantity changed (mode "A") whose answer was lost and whose
// check failed; the sale's list, not read again, still shows the old line. The
// dialog opened again from it and the same quantity confirmed: the change,
// found written only then, is that change (an item is one line): told as
// written, nothing goes, and the dialog closes telling the sale the item
// changed, so the sale lists it.
TEST_F(TintometriaTela, TheSameChangeFoundAtANewOpeningIsTheItemChanged)
{
    ServidorModelo servidor(db);
    AlteracaoDesconhecidaArmar(db, servidor);
    const auto confirmar = [this] {
        abrir();
        w<QSpinBox>("cxQuantidade")->setValue(3);
        sair(w<QSpinBox>("cxQuantidade"));
        w<QPushButton>("BConfirmar")->click();
    };
    confirmar();
    ASSERT_TRUE(operador.texts().join('|').contains(QString::fromUtf8("não foi possível saber"))) << operador.texts().join('|').toStdString();
    ASSERT_TRUE(d->isVisible());
    ASSERT_FALSE(Tintometria.TintometriaIncluiu);
    d->reject();

    operador.clear();
    confirmar();
    EXPECT_EQ(operador.texts(), QStringList{Db::MensagemAnterior(QStringLiteral("o item tingido"), QStringLiteral("item 2"), true)});
    EXPECT_EQ(db.callsTo(kGravar).size(), 1u);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_TRUE(Tintometria.TintometriaIncluiu);
    EXPECT_EQ(Tintometria.TintometriaItem, 2);
    EXPECT_EQ(Money::fromVariant(servidor.estado()["SAIDA_PROD"].linhas.at(0)["SAIDPRODQUANT"]), Money(3));
    EXPECT_FALSE(Db::HaPendente(Db::VendaRegistro(3, 15)));
}

// A second colour on the same base after the first one's outcome stayed
// unknown is another item: the first is settled and told, the second is sent.
TEST_F(TintometriaTela, ASecondColourOnTheSameBaseAfterAnUnknownFirstIsSent)
{
    db.on(kChecagemToken).dropped().once();   // the first outcome check cannot tell
    db.on("SELECT ISNULL(MAX(ITEM),0) ITEM FROM SAIDA_PROD WHERE").reply([&](const FakeCall&) {
        FakeAnswer a;
        a.columns = {"ITEM"};
        a.rows = {{2 + db.committed(kGravar)}};
        return a;
    });
    db.proc(kGravar).outputs({{"CHE", "S"}, {"MEN", ""}, {"ITE", 3}}).lost().once();
    Tintometria.TintometriaItem = 0;
    abrir();
    cor("A12B");
    w<QPushButton>("BConfirmar")->click();
    EXPECT_TRUE(operador.texts().join('|').contains(QString::fromUtf8("não foi possível saber"))) << operador.texts().join('|').toStdString();
    operador.clear();
    cor("A13");
    w<QPushButton>("BConfirmar")->click();
    const QString dito = operador.texts().join('|');
    EXPECT_TRUE(dito.contains(QString::fromUtf8("O item tingido anterior foi gravado(a)."))) << dito.toStdString();
    const auto g = db.callsTo(kGravar);
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[1].input("COR").toString(), "A13");
    EXPECT_TRUE(Tintometria.TintometriaIncluiu);
}
