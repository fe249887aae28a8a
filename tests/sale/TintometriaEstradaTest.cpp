// A tinted paint from the real sale screen: "Escolher cor", the tinting form
// as the operator fills it, the sale opened by the form's "Confirmar" and the
// written item shown; then the same item changed from its line. And a car
// refinish formula sent to the cart of a sale the form opens.
#include "PrincipalSupport.h"
#include "RecusaServidor.h"
#include "VendaServidorTeste.h"
#include "platform/db/Pendencia.h"
#include "platform/widgets/Grade.h"
#include "products/UTintometria.h"
#include "tests/support/Relogio.h"
#include "tests/support/RespostaPerdida.h"
#include "sale/UItemEdicao.h"
#include "sale/UListaLeitura.h"
#include "sale/UTabelaModelo.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

void Sair(QWidget* campo)
{
    QFocusEvent e(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(campo, &e);
}

void TintaResponder(FakeDatabase& db)
{
    db.proc("SP_API_VENDAS_TINTOMETRIA_01_COR").rows({"NOME_COR"}, {{"AZUL CEU"}});
    db.proc("SP_API_VENDAS_TINTOMETRIA_03_CAD_BASE")
        .rows({"CODIGO", "COD_BARRAS", "DESCRICAO", "PRODTNOME", "BASE", "MEDIDA"}, {{77, "789", "BASE B1 3,6L", "SUVINIL", "B1", "3,6L"}});
    db.proc("SP_API_VENDAS_TINTOMETRIA_06_CONSUMO_PERC")
        .rows({"PRODCODBARRA", "DESCRICAO", "UNID", "QUANT", "TOTAL", "CUSTO"}, {{"789", "BASE B1 3,6L", "GL", "1", "300", "0"}});
    db.proc("VENDA_TINTOMETRIA_INCLUI_ALTERA_DADOS_PER").outputs({{"CHE", "S"}, {"MEN", ""}, {"ITE", 1}});
    // The sale's lines as the screen reads them back: the tinted item.
    db.on("SELECT 'V' TIPO")
        .rows({"TIPO", "ITEM", "PRODUTO", "PRODCODBARRA", "DESCRICAO", "SAIDPRODUNID", "SAIDPRODQUANT", "SAIDPRODVALUN", "VLRTOTAL",
               "TINTOMETRIA"},
              {{"V", 1, 77, "789", "BASE B1 3,6L A12B", "GL", "2", "150", "300", "S"}});
}

const char* const kTinta = "VENDA_TINTOMETRIA_INCLUI_ALTERA_DADOS_PER";

// The tinted item "a12b" confirmed from "Escolher cor" loses its answer
// (committed) or its link (not), and its outcome check fails `falhas` times: the
// form says the outcome is unknown. The sale's last line answers as the server holds it.
// A sale screen with tinting on, its sale open for customer 42.
void TintaVendaComCliente(TelaVenda& t)
{
    Db::PendentesLimpar();
    TintometriaReiniciar();
    t.chaves({{"TINTOMET", "S"}});
    t.iniciar();
    t.vendaResponder();
    TintaResponder(t.db);
    t.clienteEscolher("42", "MARIA");
}

void TintaDesconhecida(TelaVenda& t, bool commitou, int falhas)
{
    FakeRule& r = t.db.proc(kTinta).outputs({{"CHE", "S"}, {"MEN", ""}, {"ITE", 1}});
    (commitou ? r.lost() : r.dropped()).once();
    // Its outcome check fails as often; then the token tells it.
    if (falhas > 0) {
        FakeRule& c = t.db.on(kChecagemToken).dropped();
        for (int i = 1; i < falhas; ++i) c.then().dropped();
        c.once();
    }
    t.operador.onModal("TFTintometria", [](QDialog& d) {
        d.show();
        auto* cor = d.findChild<QLineEdit*>("cxCodCor");
        QTest::keyClicks(cor, "a12b");
        Sair(cor);
        d.findChild<QPushButton*>("BConfirmar")->click();
        if (d.isVisible()) d.reject();
        return d.result();
    });
}

}  // namespace

TEST(TintometriaEstrada, EscolherCorOpensTheSaleWritesTheTintAndShowsIt)
{
    TelaVenda t;
    TintometriaReiniciar();
    TFPrincipal& f = t.f();
    t.chaves({{"TINTOMET", "S"}});
    t.iniciar();
    ASSERT_TRUE(Venda.TelaPronta);
    t.vendaResponder();
    TintaResponder(t.db);
    ASSERT_FALSE(f.Edit1Cor->isHidden());

    // No customer yet: the form is not opened.
    f.Edit1Cor->click();
    EXPECT_EQ(t.operador.last(), "O Cliente deve ser informado!");
    EXPECT_TRUE(t.operador.dialogs().empty());

    t.clienteEscolher("42", "MARIA");
    t.db.clearCalls();
    t.operador.clear();
    TintometriaDados entrada;
    t.operador.onModal("TFTintometria", [&](QDialog& d) {
        entrada = Tintometria;
        d.show();
        auto* cor = d.findChild<QLineEdit*>("cxCodCor");
        QTest::keyClicks(cor, "a12b");
        Sair(cor);
        auto* q = d.findChild<QSpinBox*>("cxQuantidade");
        q->setValue(2);
        Sair(q);
        d.findChild<QPushButton*>("BConfirmar")->click();
        return d.result();
    });
    f.Edit1Cor->click();
    // The form, then the sale type asked by the sale it opens.
    EXPECT_EQ(t.operador.dialogs(), (std::vector<QString>{"TFTintometria", "TFOperacao"}));
    EXPECT_EQ(entrada.TintometriaModo, "I");
    EXPECT_EQ(entrada.TintometriaPedido, 0);
    EXPECT_EQ(entrada.TintometriaCliente, 42);

    // "Confirmar" opened sale 15 first and wrote into it.
    EXPECT_TRUE(Venda.VendaAberta);
    EXPECT_EQ(Sessao.VendaPedido, "15");
    const auto g = t.db.callsTo("VENDA_TINTOMETRIA_INCLUI_ALTERA_DADOS_PER");
    ASSERT_EQ(g.size(), 1u) << t.operador.texts().join('|').toStdString();
    EXPECT_EQ(g[0].input("PED").toInt(), 15);
    EXPECT_EQ(g[0].input("CLI").toInt(), 42);
    EXPECT_EQ(g[0].input("CODPRO").toInt(), 77);
    EXPECT_EQ(g[0].input("COR").toString(), "A12B");
    EXPECT_EQ(Money::fromVariant(g[0].input("QUA")), Money(2));
    EXPECT_EQ(Money::fromVariant(g[0].input("VAL")), Money(150));
    const auto inicio = t.db.callsTo("VENDA_INICIO");
    ASSERT_EQ(inicio.size(), 1u);
    EXPECT_TRUE(t.db.calls().front().procedure != "VENDA_TINTOMETRIA_INCLUI_ALTERA_DADOS_PER");

    // The screen lists the written item and stands on it.
    ASSERT_EQ(f.cxGrid2TableView1->rowCount(), 1);
    EXPECT_EQ(f.cxGrid2TableView1->valor(0, ItemColuna::Item).toInt(), 1);
    EXPECT_EQ(Venda.VendaItem, "1");

    // The item changed from its line: the form gets the line's product, item and quantity.
    t.db.proc("SP_API_VENDAS_TINTOMETRIA_04_CAD_BASE")
        .rows({"CODIGO", "COD_BARRAS", "DESCRICAO", "PRODTNOME", "BASE", "MEDIDA", "COR", "NOME_COR", "PRO_NOME", "PERCOR"},
              {{77, "789", "BASE B1 3,6L", "SUVINIL", "B1", "3,6L", "A12B", "AZUL CEU", "SUVINIL", 100}});
    t.operador.onModal("TFTintometria", [&](QDialog& d) {
        entrada = Tintometria;
        d.show();
        EXPECT_EQ(d.findChild<QLineEdit*>("cxBaseInformada")->text(), "789 BASE B1 3,6L");
        return int(QDialog::Rejected);
    });
    f.cxGrid2->setCurrentIndex(f.cxGrid2TableView1->index(0, ItemColuna::Item));
    t.db.clearCalls();
    f.Label1Cor->click();
    EXPECT_EQ(entrada.TintometriaModo, "A");
    EXPECT_EQ(entrada.TintometriaCodigo, 77);
    EXPECT_EQ(entrada.TintometriaItem, 1);
    EXPECT_EQ(entrada.TintometriaQuantidade, Money(2));
    EXPECT_EQ(entrada.TintometriaPedido, 15);
    // Closed without "Confirmar": nothing written, the list not reloaded.
    EXPECT_TRUE(t.db.callsTo("VENDA_TINTOMETRIA_INCLUI_ALTERA_DADOS_PER").empty());
    EXPECT_FALSE(Tintometria.TintometriaIncluiu);
}

TEST(TintometriaEstrada, CarRefinishGoesIntoTheSaleTheFormOpens)
{
    TelaVenda t;
    TintometriaReiniciar();
    TFPrincipal& f = t.f();
    t.chaves({{"TINTOMET", "S"}});
    t.iniciar();
    ASSERT_TRUE(Venda.TelaPronta);
    t.vendaResponder();
    t.db.on("CODIGO=291").row({"ABILIT", "VALOR"}, {"N", "1.00"});
    t.db.on("FROM tintometria_cad_marca").row({"emb_cal_qtd", "cod_lt", "cod_gl"}, {1000, "901", "902"});
    t.db.on("WHERE PRODUTO=901").row({"PRODULTPCCOMP", "PRODPRECVEND", "PRODCUSTMEDIO"}, {"4", "8", "4.5"});
    t.db.on("SELECT distinct cod_form")
        .rows({"cod_form", "cod_universal", "cod_pro", "des_cor", "des_especial", "montadora", "ano_cor", "tip_base", "linha", "sistema",
               "veiculo", "pais", "variante", "origem", "utilizacao", "cod_pre", "cod_suf"},
              {{"FR12", "", "", "PRATA", "", "FIAT", "2018", "POLIESTER", "", "", "", "", "", "", "", "", ""}});
    t.db.on("select sum(qtd_conc*val_uni)")
        .rows({"vlr_conc", "vlr_dilu", "ucust_conc", "ucust_dilu", "cmed_conc", "cmed_dilu"}, {{"40", "50", "20", "25", "21", "26"}});
    t.db.on("SELECT 'V' TIPO")
        .rows({"TIPO", "ITEM", "PRODUTO", "PRODCODBARRA", "DESCRICAO", "SAIDPRODUNID", "SAIDPRODQUANT", "SAIDPRODVALUN", "VLRTOTAL",
               "TINTOMETRIA"},
              {{"V", 1, 0, "FR12", "Maza - PRATA - Base POLIESTER - Vol. 0,9 Lts", "LT", "2", "48", "96", "N"}});
    t.clienteEscolher("42", "MARIA");
    t.db.clearCalls();
    t.operador.clear();
    t.operador.onModal("TFTintometria", [&](QDialog& d) {
        d.show();
        EXPECT_EQ(d.findChild<QTabWidget*>("PageControl1")->currentIndex(), 1);
        TimerDisparar(d.findChild<QTimer*>("TimerMarca"));
        d.findChild<QPushButton*>("BPesquisarCor")->click();
        d.findChild<QSpinBox*>("cxQtdLatas")->setValue(2);
        EXPECT_EQ(d.findChild<QLineEdit*>("cxVlrTinta")->text(), "80,00");
        d.findChild<QPushButton*>("BEnviarCarrinho")->click();
        return d.result();
    });
    f.Edit1Cor->click();
    EXPECT_EQ(t.operador.dialogs(), (std::vector<QString>{"TFTintometria", "TFOperacao"}));
    EXPECT_TRUE(t.operador.texts().isEmpty()) << t.operador.texts().join('|').toStdString();

    // The sale opened first, then the whole item in one batch on it.
    EXPECT_TRUE(Venda.VendaAberta);
    EXPECT_EQ(Sessao.VendaPedido, "15");
    const QStringList s = t.db.statements();
    const auto inicio = std::find_if(s.begin(), s.end(), [](const QString& x) { return x.contains("VENDA_INICIO"); });
    const auto lote = std::find_if(s.begin(), s.end(), [](const QString& x) { return x.contains("INSERT INTO SAIDA_PROD"); });
    ASSERT_NE(lote, s.end());
    EXPECT_LT(inicio, lote);
    EXPECT_EQ(t.db.callsWith("INSERT INTO SAIDA_PROD").size(), 1u);
    EXPECT_TRUE(SemCondicao(*lote).startsWith("SET XACT_ABORT ON\nBEGIN TRAN\n"));
    EXPECT_TRUE(lote->contains(QStringLiteral(",@PED=15\n")));
    EXPECT_TRUE(lote->contains(",'C',0.900,48.00,'LT',25.50,24.00,"));
    EXPECT_TRUE(lote->contains("@QTDEMB=2,@PROEMB=901"));
    EXPECT_TRUE(t.db.undone().empty());
    EXPECT_TRUE(Tintometria.TintometriaIncluiu);

    // The screen lists the tinted item.
    ASSERT_EQ(f.cxGrid2TableView1->rowCount(), 1);
    EXPECT_EQ(f.cxGrid2TableView1->valor(0, ItemColuna::Item).toInt(), 1);
}

// The tinted item's answer is lost and its read-back fails: the form says so
// and the operator leaves it. The tinted item belongs to the sale: the next
// code scanned settles it first and tells it, then adds its own line; the
// tinted item is not sent again.
TEST(TintometriaEstrada, AScanAfterAnUnknownTintedItemSettlesItFirst)
{
    for (const bool commitou : {true, false}) {
        SCOPED_TRACE(commitou ? "committed" : "dropped");
        TelaVenda t;
        TintaVendaComCliente(t);
        TFPrincipal& f = t.f();
        TintaDesconhecida(t, commitou, 1);
        t.db.on("Select S.TIPO,S.ITEM,S.PRODUTO,S.SAIDPRODQUANT From").rows({"TIPO", "ITEM", "PRODUTO", "SAIDPRODQUANT"}, {});
        f.Edit1Cor->click();
        ASSERT_TRUE(t.operador.texts().join('|').contains(QString::fromUtf8("não foi possível saber"))) << t.operador.texts().join('|').toStdString();

        t.operador.clear();
        t.produtoDigitar("789");
        const QString dito = t.operador.texts().join('|');
        EXPECT_TRUE(dito.contains(commitou ? QString::fromUtf8("O item tingido anterior foi gravado(a).")
                                           : QString::fromUtf8("O item tingido anterior não foi gravado(a).")))
            << dito.toStdString();
        EXPECT_EQ(t.db.callsTo(kTinta).size(), 1u);
        EXPECT_EQ(t.db.callsTo("SP_VENDA_PRODUTO").size(), 1u) << dito.toStdString();
    }
}

// The tinted item's outcome stays unknown; the operator opens the form again
// and sends a car refinish formula: the form settles the tinted item (told
// there) before sending. Back on the sale screen the instalment list is
// marked as not current, so that the finishing reads it again.
TEST(TintometriaEstrada, AnEarlierWriteSettledByTheFormulaMarksTheSaleLists)
{
    TelaVenda t;
    TintaVendaComCliente(t);
    TFPrincipal& f = t.f();
    TintaDesconhecida(t, true, 1);
    f.Edit1Cor->click();
    ASSERT_TRUE(t.operador.texts().join('|').contains(QString::fromUtf8("não foi possível saber"))) << t.operador.texts().join('|').toStdString();
    EXPECT_FALSE(ListaDesatualizada(f.cxGrid1));

    t.db.on("CODIGO=291").row({"ABILIT", "VALOR"}, {"N", "1.00"});
    t.db.on("FROM tintometria_cad_marca").row({"emb_cal_qtd", "cod_lt", "cod_gl"}, {1000, "901", "902"});
    t.db.on("WHERE PRODUTO=901").row({"PRODULTPCCOMP", "PRODPRECVEND", "PRODCUSTMEDIO"}, {"4", "8", "4.5"});
    t.db.on("SELECT distinct cod_form")
        .rows({"cod_form", "cod_universal", "cod_pro", "des_cor", "des_especial", "montadora", "ano_cor", "tip_base", "linha", "sistema",
               "veiculo", "pais", "variante", "origem", "utilizacao", "cod_pre", "cod_suf"},
              {{"FR12", "", "", "PRATA", "", "FIAT", "2018", "POLIESTER", "", "", "", "", "", "", "", "", ""}});
    t.db.on("select sum(qtd_conc*val_uni)")
        .rows({"vlr_conc", "vlr_dilu", "ucust_conc", "ucust_dilu", "cmed_conc", "cmed_dilu"}, {{"40", "50", "20", "25", "21", "26"}});
    t.operador.clear();
    t.operador.onModal("TFTintometria", [&](QDialog& d) {
        d.show();
        TimerDisparar(d.findChild<QTimer*>("TimerMarca"));
        d.findChild<QPushButton*>("BPesquisarCor")->click();
        d.findChild<QPushButton*>("BEnviarCarrinho")->click();
        if (d.isVisible()) d.reject();
        return d.result();
    });
    f.Edit1Cor->click();
    const QString dito = t.operador.texts().join('|');
    EXPECT_TRUE(dito.contains(QString::fromUtf8("O item tingido anterior foi gravado(a)."))) << dito.toStdString();
    EXPECT_EQ(t.db.callsTo(kTinta).size(), 1u);
    EXPECT_EQ(t.db.callsWith("INSERT INTO SAIDA_PROD").size(), 1u);
    EXPECT_TRUE(Tintometria.TintometriaIncluiu);
    EXPECT_TRUE(ListaDesatualizada(f.cxGrid1));
}

// A new tinted item the procedure refuses ('N'), its answer come or lost:
// the operator reads its words (kept with the write's token when the answer
// was lost), the form stays open and reports no item, and the sale's list is
// not read for an item 0.
TEST(TintometriaEstrada, ATintedItemTheServerRefusesKeepsTheFormOpenAndAddsNothing)
{
    const QString palavras = QString::fromUtf8("Base sem estoque para a cor escolhida");
    for (const bool perdida : {false, true}) {
        SCOPED_TRACE(perdida ? "answer lost" : "answered");
        TelaVenda t;
        TintaVendaComCliente(t);
        TFPrincipal& f = t.f();
        t.db.proc(kTinta)
            .reply([perdida, palavras](const FakeCall&) { return RecusaSaidas({{"CHE", "N"}, {"MEN", palavras}, {"ITE", 0}}, perdida); })
            .once();
        bool aberto = false;
        t.operador.onModal("TFTintometria", [&aberto](QDialog& d) {
            d.show();
            auto* cor = d.findChild<QLineEdit*>("cxCodCor");
            QTest::keyClicks(cor, "a12b");
            Sair(cor);
            d.findChild<QPushButton*>("BConfirmar")->click();
            aberto = d.isVisible();
            if (d.isVisible()) d.reject();
            return d.result();
        });
        const size_t listas = t.db.callsWith("SELECT 'V' TIPO").size();
        f.Edit1Cor->click();
        ASSERT_EQ(t.db.callsTo(kTinta).size(), 1u);
        EXPECT_EQ(t.operador.last(), perdida ? Db::MensagemRecusa("o item tingido", palavras, true) : palavras);
        EXPECT_TRUE(aberto);
        EXPECT_FALSE(Tintometria.TintometriaIncluiu);
        EXPECT_EQ(t.db.callsWith("SELECT 'V' TIPO").size(), listas);
        EXPECT_EQ(f.cxGrid2TableView1->rowCount(), 0);
        EXPECT_FALSE(Db::HaPendente(Db::VendaRegistro(Sessao.EmpresaCodigo, 15)));
    }
}
