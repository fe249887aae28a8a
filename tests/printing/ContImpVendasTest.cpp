// The print dialog of a finished sale, as the operator uses it: the real form
// shown on the fake database, its lists and fields, its keys and buttons, and
// the jobs that reach the workstation's printers.
#include "VendaDocumentoTeste.h"

#include "core/Unit_Imp_Padrao_Geral.h"
#include "printing/UContImpVendas.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Config {
    int moduloImp = 0, moduloVis = 0;
    QString tipo = "Venda";
    QString visualiza = "N", visQtdVia = "S", cupomTroca = "S";
    int qtdVia = 2;
};

class ContImpVendasTest : public VendaDocumentoTeste {
protected:
    void SetUp() override
    {
        VendaDocumentoTeste::SetUp();
        DMPrint = &dm;
        ContImpVendasReiniciar();
        ImpPadraoReiniciar();
        ContImpVendas.ContImpPedido = 1500;
        ContImpVendas.ContImpCliente = "88";
        ContImpVendas.ContImpTipoSaida = 1;
        configurar({});
        db.on("imppd").rows({"imppd", "vispd"}, {{9, 1}});
        menu({{1, "001 - Venda CENTRALIZADO"}, {9, "009 - Venda LOGO"}, {5, "005 - Venda TROCA"}, {17, "017 - Venda CARNE"}});
        db.on("FN_SNumeros").rows({"fone"}, {{"(19) 98888-7777 - ZAP"}, {"(19) 97777-6666"}});
        chave373("N");
        db.on("ENDER,EMPFONE1").rows({"EMPFANTASIA", "ENDER", "EMPFONE1"}, {{"LOJA CENTRO", "RUA DAS FLORES, 120", "(19) 3232-1000"}});
    }
    void TearDown() override
    {
        DMPrint = nullptr;
        VendaDocumentoTeste::TearDown();
    }
    void configurar(const Config& c)
    {
        db.on("MODULO_IMP FROM").rows({"MODULO_IMP", "MODULO_VIS", "Tipo", "VISUALIZA", "VISQTDVIA", "CupomTroca", "QTDVIA"},
                                      {{c.moduloImp, c.moduloVis, c.tipo, c.visualiza, c.visQtdVia, c.cupomTroca, c.qtdVia}});
    }
    void menu(const std::vector<QVariantList>& linhas) { db.on("nome FROM EMPRESA_MENU_IMPRESSAO").rows({"CODIMP", "nome"}, linhas); }
    void chave373(const char* abilit) { db.on("CODIGO=373").rows({"ABILIT", "VALOR"}, {{abilit, ""}}); }
    std::unique_ptr<TFContImpVendas> abrir()
    {
        auto f = std::make_unique<TFContImpVendas>();
        f->show();
        return f;
    }
    QStringList titulos() const
    {
        QStringList r;
        for (const auto& j : jobs) r << j.title;
        return r;
    }

    TDMPrint dm;
};

} // namespace

// What the dialog shows: caption, sale number, printers, the customer's phones,
// and the model list, copies and coupon by the company's settings.
TEST_F(ContImpVendasTest, ShowsTheSaleAndTheCompanysChoices)
{
    struct Caso {
        const char* nome;
        Config config;
        bool semMenu;
        const char* modelo;      // the entry pre-selected; nullptr: the list is hidden
        bool vias;               // the copies field shown
        int valorVias;
        bool padraoLido;         // the company's defaults were read
    };
    const Caso casos[] = {
        {"company defaults", {}, false, "009 - Venda LOGO", true, 2, true},
        {"switch 320 pre-selects the preview model", {0, 0, "Venda", "S"}, false, "001 - Venda CENTRALIZADO", true, 2, true},
        {"the sale type's models", {1, 9, "PEDIDO"}, false, "001 - PEDIDO CENTRALIZADO", true, 2, false},
        {"switch 346 off", {0, 0, "Venda", "N", "N", "S", 4}, false, "009 - Venda LOGO", false, 4, true},
        {"switch 346 on with value 0", {0, 0, "Venda", "N", "S", "S", 0}, false, "009 - Venda LOGO", true, 1, true},
        {"no menu rows", {}, true, nullptr, true, 2, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db.clearCalls();
        configurar(c.config);
        if (c.semMenu) menu({});
        else if (QString(c.modelo).contains("PEDIDO")) menu({{1, "001 - PEDIDO CENTRALIZADO"}, {9, "009 - PEDIDO LOGO"}});
        else menu({{1, "001 - Venda CENTRALIZADO"}, {9, "009 - Venda LOGO"}});
        auto f = abrir();
        EXPECT_EQ(f->windowTitle(), "Imprimir");
        EXPECT_EQ(f->LabelPedidoTitulo->text(), c.config.tipo + QString::fromUtf8(" código"));
        EXPECT_EQ(f->Label1->text(), "1.500");
        EXPECT_EQ(f->cxComboBox2->currentText(), "balcao-a4");
        EXPECT_EQ(f->cxComboBox2->count(), 2);
        EXPECT_EQ(f->cxComboBox3->currentText(), "(19) 98888-7777 - ZAP");
        EXPECT_FALSE(f->cxCheckGroup1->isHidden());
        EXPECT_EQ(!f->ItemModelo->isHidden(), c.modelo != nullptr);
        if (c.modelo) EXPECT_EQ(f->cxComboBox1->currentText(), c.modelo);
        EXPECT_EQ(!f->ItemVias->isHidden(), c.vias);
        EXPECT_EQ(f->cxSpinEdit1->value(), c.valorVias);
        EXPECT_EQ(db.callsWith("imppd").size(), c.padraoLido ? 1u : 0u);
        const auto config = db.callsWith("MODULO_IMP FROM");
        ASSERT_EQ(config.size(), 1u);
        EXPECT_TRUE(config[0].sql.startsWith("DECLARE @EMP INT=2,@TIP INT=1"));
        EXPECT_TRUE(db.callsWith("nome FROM EMPRESA_MENU_IMPRESSAO").at(0).sql.contains("TIPSAID=1 where CODMOD=1 AND EMPCOD=2"));
        const auto fones = db.callsWith("FN_SNumeros");
        ASSERT_EQ(fones.size(), 1u);
        EXPECT_EQ(fones[0].binds.value(0).toInt(), 88);
    }
    EXPECT_TRUE(operador.messages().empty()) << operador.texts().join('|').toStdString();
}

// No exchange coupon offered: the box hides. A customer code that is not a
// number lists no phones and reaches no statement.
TEST_F(ContImpVendasTest, CouponHiddenAndForeignCustomerCode)
{
    configurar({0, 0, "Venda", "N", "S", "N", 1});
    ContImpVendas.ContImpCliente = "88 OR 1=1";
    auto f = abrir();
    EXPECT_TRUE(f->cxCheckGroup1->isHidden());
    EXPECT_EQ(f->cxComboBox3->count(), 0);
    EXPECT_TRUE(db.callsWith("FN_SNumeros").empty());
}

// F10 prints the chosen model on the chosen printer, with the keys seen before
// the field that has the focus; the dialog stays open without switch 373.
// F11 previews in the report output; F2 and F3 do nothing; F4 closes.
TEST_F(ContImpVendasTest, KeysPrintPreviewAndClose)
{
    auto f = abrir();
    f->cxComboBox2->setCurrentText("balcao-termica");
    QTest::keyClick(f->cxSpinEdit1, Qt::Key_F2);
    QTest::keyClick(f->cxSpinEdit1, Qt::Key_F3);
    EXPECT_TRUE(jobs.empty());
    QTest::keyClick(f->cxSpinEdit1, Qt::Key_F10);
    ASSERT_EQ(titulos(), QStringList{"RVenda"}) << operador.texts().join('|').toStdString();
    EXPECT_EQ(jobs[0].printer, "balcao-termica");
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(ImpParam.ImpPedido, "1500");
    EXPECT_EQ(ImpParam.ImpEmpresa, "2");
    EXPECT_EQ(ImpParam.ImpCliente, "1");
    EXPECT_TRUE(db.callsWith("VENDSTAT='S'").at(0).sql.contains("SELECT @PED=1500,@EMP=2,@CONS=1"));

    bool saida = false;
    operador.onModal("TFrm_Imp_Padrao_Geral", [&](QDialog&) {
        saida = true;
        return int(QDialog::Rejected);
    });
    QTest::keyClick(f->cxComboBox1, Qt::Key_F11);
    EXPECT_TRUE(saida);
    EXPECT_FALSE(ImpParam.ImpDireto);
    EXPECT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(f->isVisible());

    // Enter in the copies field moves on to the print button.
    f->activateWindow();
    if (QTest::qWaitForWindowActive(f.get())) {
        f->cxSpinEdit1->setFocus();
        QTest::keyClick(f->cxSpinEdit1, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), f->BBConfirmar);
        EXPECT_EQ(jobs.size(), 1u);
    }

    QTest::keyClick(f->cxComboBox2, Qt::Key_F4);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->result(), QDialog::Rejected);
    EXPECT_TRUE(operador.messages().empty()) << operador.texts().join('|').toStdString();
}

// With switch 373 the dialog closes after a print, not after a preview.
TEST_F(ContImpVendasTest, Switch373ClosesAfterPrinting)
{
    chave373("S");
    operador.onModal("TFrm_Imp_Padrao_Geral", [](QDialog&) { return int(QDialog::Rejected); });
    auto f = abrir();
    QTest::mouseClick(f->cxButton1, Qt::LeftButton);
    EXPECT_TRUE(f->isVisible());
    QTest::mouseClick(f->BBConfirmar, Qt::LeftButton);
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(titulos(), QStringList{"RVenda"});
}

// The extra prints: a checked exchange coupon once more (once when the model
// is the coupon itself), the production orders when the sale has machine formulas.
TEST_F(ContImpVendasTest, ExchangeCouponAndTintOrders)
{
    auto f = abrir();
    f->cxCheckGroup1->setChecked(true);
    QTest::keyClick(f.get(), Qt::Key_F10);
    EXPECT_EQ(titulos(), (QStringList{"RVenda", "RCupomTroca"}));

    jobs.clear();
    f->cxComboBox1->setCurrentText("005 - Venda TROCA");
    QTest::keyClick(f.get(), Qt::Key_F10);
    EXPECT_EQ(titulos(), QStringList{"RCupomTroca"});

    jobs.clear();
    f->cxCheckGroup1->setChecked(false);
    f->cxComboBox1->setCurrentText("009 - Venda LOGO");
    db.on("TIP_FORMULA=2").rows({"IMPRIMIR"}, {{"A"}});
    db.on("CONCDIL").rows({"PEDIDO", "ITEM", "CONCDIL", "dec_marca", "FORM_VOLUME", "des_cor"}, {{1500, 3, "DILUIDO", "SUVINIL", "3.6", "AZUL"}});
    QTest::keyClick(f.get(), Qt::Key_F10);
    EXPECT_EQ(titulos(), (QStringList{"RVenda", "FormulaTintas"})) << operador.texts().join('|').toStdString() << ImpParam.ImpTintometria.toStdString();
    EXPECT_EQ(jobs[1].printer, "balcao-a4");
}

// Nothing chosen in the list stops with its message; the carnê (17) is not
// printed here and the operator is told so, while the coupon still prints.
TEST_F(ContImpVendasTest, NoModelAndCarne)
{
    auto f = abrir();
    f->cxComboBox1->setCurrentIndex(-1);
    QTest::keyClick(f.get(), Qt::Key_F10);
    EXPECT_TRUE(jobs.empty());
    EXPECT_EQ(operador.last(), QString::fromUtf8("Nenhum Modelo de impressão informado!"));
    EXPECT_TRUE(f->isVisible());

    f->cxComboBox1->setCurrentText("017 - Venda CARNE");
    f->cxCheckGroup1->setChecked(true);
    QTest::keyClick(f.get(), Qt::Key_F10);
    EXPECT_EQ(operador.last(), QString::fromUtf8("O modelo de impressão 17 não é impresso por esta tela."));
    EXPECT_EQ(titulos(), QStringList{"RCupomTroca"});
}

// Server failures: the settings failing leaves the dialog usable with the
// company's defaults; a failing print shows its error and the dialog stays.
TEST_F(ContImpVendasTest, ServerErrors)
{
    db.on("MODULO_IMP FROM").error("Timeout expired");
    auto f = abrir();
    EXPECT_EQ(f->LabelPedidoTitulo->text(), QString::fromUtf8("Venda código"));
    EXPECT_EQ(f->cxComboBox1->currentText(), "009 - Venda LOGO");
    EXPECT_TRUE(operador.messages().empty());

    db.on("VENDSTAT='S'").error("Deadlock victim");
    QTest::keyClick(f.get(), Qt::Key_F10);
    EXPECT_TRUE(jobs.empty());
    ASSERT_FALSE(operador.messages().empty());
    EXPECT_TRUE(operador.last().contains("Deadlock victim")) << operador.last().toStdString();
    EXPECT_TRUE(f->isVisible());

    // The previous sale type's models never choose this sale's model.
    ContImpVendas.TipoModeloImp = 1;
    db.on("imppd").rows({"imppd", "vispd"}, {{9, 9}});
    auto g = abrir();
    EXPECT_EQ(g->cxComboBox1->currentText(), "009 - Venda LOGO");
}
