// A tinted paint from the real sale screen: "Escolher cor", the tinting form
// as the operator fills it, the sale opened by the form's "Confirmar" and the
// written item shown; then the same item changed from its line.
#include "PrincipalSupport.h"
#include "platform/widgets/Grade.h"
#include "products/UTintometria.h"
#include "sale/UItemEdicao.h"
#include "sale/UTabelaModelo.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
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
