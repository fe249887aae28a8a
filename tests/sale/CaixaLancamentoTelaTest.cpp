// A cash movement recorded from the sale screen's till menu, through the real
// movement dialog.
#include "PrincipalSupport.h"
#include "finance/UFinanceiroImpressao.h"
#include "finance/URetiradaCaix.h"
#include "printing/UDMPrint.h"
#include "sale/UBarraFerramentas.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

TEST(CaixaLancamentoTela, TillMenuRecordsAMovementForTheSessionUserAndCompany)
{
    TelaVenda t;
    t.chaves({{"CAIXA", "S"}});
    t.iniciar();
    TFPrincipal& f = t.f();
    Venda.TelaPronta = true;
    Venda.VendaAberta = false;
    t.db.on("FROM TIPO_MOV_CAIXA Where CAIVISISN='S' ORDER BY DESMOV").rows({"DESMOV"}, {{"RETIRADA"}});
    t.db.on("FROM FORMA_PAGTO Where VISCAIX='S' ORDER BY").rows({"FORMPAGTIPO"}, {{"DINHEIRO"}});
    t.db.on("QGRAU").row({"QGRAU", "CAIXA"}, {1, 4});
    t.db.on("DESMOV='RETIRADA'").row({"CODMOV", "CREDEB", "FORNECSN", "CONTA", "LIBERASN"}, {5, "D", "N", "", "N"});
    t.db.on("DECLARE @TIP INT=5").rows({"FORMPAGTIPO"}, {{"DINHEIRO"}});
    t.db.proc("sp_caixa_lancamento_json").row({"codigo"}, {3001});
    std::vector<QString> impressos;
    FinanceiroImprimir = [&](FinanceiroImpressao) { impressos.push_back(ImpParam.ImpLancamentoCodigo); };

    QString estado;
    t.operador.onModal("TFRetiradaCaix", [&](QDialog& d) {
        d.show();
        auto lista = [&](const char* n) { return d.findChild<QComboBox*>(QLatin1String(n)); };
        auto campo = [&](const char* n) { return d.findChild<QLineEdit*>(QLatin1String(n)); };
        if (lista("cxTipoMov")->count() != 1) estado = "tipos";
        lista("cxTipoMov")->setCurrentText("RETIRADA");
        lista("cxFormaPagto")->setCurrentText("DINHEIRO");
        QTest::keyClicks(campo("cxValor"), "120,50");
        QTest::keyClick(campo("cxValor"), Qt::Key_Return);
        QTest::keyClicks(campo("cxHistorico"), "Sangria");
        QTest::keyClicks(campo("cxDocumento"), "15");
        d.findChild<QPushButton*>("BBConfirma")->click();
        const int r = d.result();
        d.hide();
        return r;
    });
    t.operador.answer(true);    // print the voucher
    t.operador.answer(false);   // no further movement

    bool botaoMostrado = false;
    for (QAction* a : f.dxBarManager1Bar1->actions())
        if (f.dxBarManager1Bar1->widgetForAction(a) == f.SBCaixa) botaoMostrado = a->isVisible();
    ASSERT_TRUE(botaoMostrado);
    f.SBCaixa->click();
    QMenu* menu = f.barra->PopupMenu6;
    ASSERT_TRUE(menu->isVisible());
    QAction* item = f.findChild<QAction*>("Movimentao1");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QString::fromUtf8("Lançamento de Caixa"));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());

    EXPECT_TRUE(estado.isEmpty()) << estado.toStdString();
    EXPECT_EQ(t.operador.dialogs().back(), "TFRetiradaCaix");
    const auto c = t.db.callsWith("exec sp_caixa_lancamento_json");
    ASSERT_EQ(c.size(), 1u);
    EXPECT_TRUE(c[0].sql.contains("exec sp_caixa_lancamento_json '{\r\"empcod\": 2,\r\"usucx\": 7,\r\"caixa\": 4,\r\"doc\": 15,\r"
                                    "\"codop\": 5,\r\"operacao\": \"RETIRADA\",\r\"historico\": \"Sangria\",\r\"tipo\": \"D\",\r"
                                    "\"centcust\": \"N\",\r\"valor\": 120.5, \r"))
        << c[0].sql.toStdString();
    EXPECT_EQ(impressos, std::vector<QString>{"3001"});
    FinanceiroImprimirReiniciar();
}
