// The print dialog of a finished sale, as the operator uses it: the real form
// shown on the fake database, its lists and fields, its keys and buttons, and
// the jobs that reach the workstation's printers.
#include "VendaDocumentoTeste.h"

#include "core/Unit_Imp_Padrao_Geral.h"
#include "printing/UContImpVendas.h"
#include "tests/support/AberturaCampo.h"
#include "tests/support/CupsPrivado.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <functional>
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
    // Switch 56 on (portrait), one cash receipt of the sale with two open instalments.
    void carne()
    {
        db.on("CODIGO=56").rows({"ABILIT", "VALOR"}, {{"S", 1}});
        db.on("FROM CAIXA_RECEB_PEDIDO").rows({"CODIGO", "EMPCOD"}, {{88, 2}});
        std::vector<QVariantList> l;
        for (int i = 1; i <= 2; ++i)
            l.push_back({QString::number(i), "NF 700", QDate(2025, 3 + i, 10), QDate(2025, 3, 10), "100.00", "95.50",
                         QString::fromUtf8("JOSÉ D'ÁVILA"), 4321, "123.456.789-00", "LOJA CENTRO"});
        db.on("Where CAIREC=88 ")
            .rows({"PARCTITREC", "TITRECNUMDOC", "PARTITRECVENC", "TITRECDATA", "PARTITRECVAL", "PARTITRECSALDPG", "CLIENOME", "CLIECODIGO",
                   "CLIECPF", "EMPFANTASIA"},
                  l);
    }
    static void conferirCarne(const QString& texto)
    {
        for (const char* t : {"RECIBO DO SACADO", "LOJA CENTRO", "10/04/2025", "10/05/2025", "NF 700", "95,50", "JOSÉ D'ÁVILA",
                              "123.456.789-00", "CODIGO DO CLIENTE", "4321"})
            EXPECT_TRUE(texto.contains(QString::fromUtf8(t))) << t << "\n" << texto.toStdString();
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

// Restored after being minimised or shown again after a hide, the copies typed
// and the model stay and nothing is read again; the next sale's opening reads
// the settings again and starts from the company's defaults.
TEST_F(ContImpVendasTest, EachOpeningRunsItsSetUpOnceAndASecondShowKeepsWhatWasTyped)
{
    AberturaConferir(CampoDigitadoCaso({"imprimir venda", [] { ContImpVendas.ModeloImpressao = 5; },   // the previous sale's
                                        FormularioCriar<TFContImpVendas>(), "MODULO_IMP FROM", "cxSpinEdit1", "3",
                                        [] { return QStringLiteral("2"); },
                                        [](QDialog& d) {
                                            EXPECT_EQ(ContImpVendas.ModeloImpressao, 9);
                                            EXPECT_EQ(d.findChild<QComboBox*>("cxComboBox1")->currentText(), "009 - Venda LOGO");
                                        }}),
                     db, operador);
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

// Nothing chosen in the list stops with its message and prints nothing.
TEST_F(ContImpVendasTest, NoModelChosen)
{
    auto f = abrir();
    f->cxComboBox1->setCurrentIndex(-1);
    QTest::keyClick(f.get(), Qt::Key_F10);
    EXPECT_TRUE(jobs.empty());
    EXPECT_EQ(operador.last(), QString::fromUtf8("Nenhum Modelo de impressão informado!"));
    EXPECT_TRUE(f->isVisible());
}

// Model 17 is the sale's carnê: F10 prints it on the chosen printer (with the
// exchange coupon when checked), F11 shows it in the report output; the sale's
// own cash receipts are searched, whatever receipt an earlier carnê left.
TEST_F(ContImpVendasTest, Model17PrintsTheSalesCarne)
{
    carne();
    ImpParam.ImpDocumento = "77";
    auto f = abrir();
    f->cxComboBox1->setCurrentText("017 - Venda CARNE");
    f->cxComboBox2->setCurrentText("balcao-termica");
    f->cxCheckGroup1->setChecked(true);
    QTest::keyClick(f->cxComboBox1, Qt::Key_F10);
    ASSERT_EQ(titulos(), (QStringList{"Carne", "RCupomTroca"})) << operador.texts().join('|').toStdString();
    EXPECT_EQ(jobs[0].printer, "balcao-termica");
    EXPECT_EQ(jobs[0].format, textprint::JobFormat::Pdf);
    // The choice was this print's: a document printed later elsewhere does not take it.
    EXPECT_TRUE(ImpParam.ImpImpressora.isEmpty()) << ImpParam.ImpImpressora.toStdString();
    conferirCarne(PdfTexto(jobs[0].data, pasta.filePath("carne.pdf")));
    const auto recibos = db.callsWith("FROM CAIXA_RECEB_PEDIDO");
    ASSERT_EQ(recibos.size(), 1u);
    EXPECT_EQ(recibos[0].binds.value(0).toInt(), 1500);
    EXPECT_EQ(recibos[0].binds.value(1).toInt(), 2);
    EXPECT_EQ(db.callsWith("Where CAIREC=").size(), 1u);
    EXPECT_EQ(ImpParam.ImpDocumento, "88");
    EXPECT_TRUE(f->isVisible());

    jobs.clear();
    f->cxCheckGroup1->setChecked(false);
    QString previa;
    operador.onModal("TFrm_Imp_Padrao_Geral", [&](QDialog& d) {
        const report::Report& r = *static_cast<TFrm_Imp_Padrao_Geral&>(d).PP_Relatorio;
        EXPECT_EQ(r.documentName(), "Carne");
        const QString arquivo = pasta.filePath("previa.pdf");
        EXPECT_TRUE(r.writePdf(arquivo));
        previa = PdfArquivoTexto(arquivo);
        return int(QDialog::Rejected);
    });
    QTest::mouseClick(f->cxButton1, Qt::LeftButton);
    EXPECT_TRUE(jobs.empty());
    conferirCarne(previa);
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(operador.messages().empty()) << operador.texts().join('|').toStdString();
}

// A sale type whose own print model is the carnê prints it with no model list.
TEST_F(ContImpVendasTest, SaleTypesCarneWithoutModelList)
{
    carne();
    configurar({17, 17, "CREDIARIO"});
    menu({});
    auto f = abrir();
    EXPECT_TRUE(f->ItemModelo->isHidden());
    QTest::keyClick(f.get(), Qt::Key_F10);
    EXPECT_EQ(titulos(), QStringList{"Carne"}) << operador.texts().join('|').toStdString();
}

// Each answer of the server to the carnê: told (or, without switch 56, nothing
// printed and nothing said); the dialog stays open and the coupon still prints.
TEST_F(ContImpVendasTest, CarneRefusals)
{
    struct Caso {
        const char* nome;
        std::function<void(FakeDatabase&)> preparar;
        const char* mensagem;
    };
    const Caso casos[] = {
        {"sale not billed", [](FakeDatabase& db) { db.on("FROM CAIXA_RECEB_PEDIDO").rows({"CODIGO", "EMPCOD"}, {}); },
         "Venda aguardado faturamento!"},
        {"no open instalment", [](FakeDatabase& db) { db.on("Where CAIREC=88 ").rows({"PARCTITREC"}, {}); }, "Nenhum titulo localizado!"},
        {"no switch 56", [](FakeDatabase& db) { db.on("CODIGO=56").rows({"ABILIT", "VALOR"}, {}); }, ""},
        {"server error", [](FakeDatabase& db) { db.on("FROM CAIXA_RECEB_PEDIDO").error("Timeout expired"); },
         "Problema na impressão do carne!\nTimeout expired"},
    };
    auto f = abrir();
    f->cxComboBox1->setCurrentText("017 - Venda CARNE");
    f->cxCheckGroup1->setChecked(true);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        carne();
        c.preparar(db);
        jobs.clear();
        operador.clear();
        QTest::keyClick(f.get(), Qt::Key_F10);
        EXPECT_EQ(titulos(), QStringList{"RCupomTroca"});
        if (*c.mensagem) {
            ASSERT_EQ(operador.messages().size(), 1u);
            EXPECT_EQ(operador.messages()[0].texto.toStdString(), c.mensagem);
        } else {
            EXPECT_TRUE(operador.messages().empty()) << operador.texts().join('|').toStdString();
        }
        EXPECT_TRUE(f->isVisible());
    }
}

// The carnê chosen in the dialog reaches a real spooler: the private CUPS
// scheduler's queue the operator picked gets the PDF, read back as text.
TEST_F(ContImpVendasTest, CarneThroughAPrivateCupsScheduler)
{
    CupsPrivado cups;
    CUPS_PRIVADO_EXIGIR(cups);
    ASSERT_TRUE(cups.adicionarFila("balcao-a4", true)) << cups.erro().toStdString();
    ASSERT_TRUE(cups.adicionarFila("balcao-carne")) << cups.erro().toStdString();
    textprint::setSender({});
    textprint::setPrinters(nullptr);
    carne();
    auto f = abrir();
    EXPECT_EQ(f->cxComboBox2->currentText(), "balcao-a4");
    ASSERT_GE(f->cxComboBox2->findText("balcao-carne"), 0);
    f->cxComboBox2->setCurrentText("balcao-carne");
    f->cxComboBox1->setCurrentText("017 - Venda CARNE");
    QTest::keyClick(f.get(), Qt::Key_F10);
    EXPECT_TRUE(operador.messages().empty()) << operador.texts().join('|').toStdString();
    const QByteArray pdf = cups.aguardarSaida("balcao-carne");
    ASSERT_TRUE(pdf.startsWith("%PDF")) << pdf.left(200).toStdString() << cups.log().toStdString();
    conferirCarne(PdfTexto(pdf, pasta.filePath("recebido.pdf")));
    EXPECT_TRUE(QFile(cups.arquivo("balcao-a4")).size() == 0);
}

// The exchange coupon and the production orders print as jobs of their own
// after the sale's document. A queue that takes one job and refuses the next
// (a quota of one job's size): the operator is told the document went out and
// what did not, never that nothing printed.
TEST_F(ContImpVendasTest, ARefusalAfterTheSaleDocumentSaysWhatPrinted)
{
    struct Caso {
        const char* nome;
        bool cupom, ordens;
        const char* impressora;   // the queue chosen for the sale's document
        const char* mensagem;
    };
    const Caso casos[] = {
        {"the exchange coupon", true, false, "balcao-a4", "O documento da venda já foi impresso; o cupom de troca não:\n"},
        {"the second production order", false, true, "balcao-venda",
         "O documento da venda já foi impresso; só 1 das 2 ordens de produção foi impressa:\n"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        CupsPrivado cups;
        CUPS_PRIVADO_EXIGIR(cups);
        ASSERT_TRUE(cups.adicionarFila("balcao-a4", true)) << cups.erro().toStdString();
        ASSERT_TRUE(cups.adicionarFila("balcao-venda")) << cups.erro().toStdString();
        ASSERT_TRUE(cups.umTrabalhoSo("balcao-a4")) << cups.erro().toStdString();
        textprint::setSender({});
        textprint::setPrinters(nullptr);
        operador.clear();
        if (c.ordens) {
            db.on("TIP_FORMULA=2").rows({"IMPRIMIR"}, {{"A"}});
            db.on("CONCDIL").rows({"PEDIDO", "ITEM", "CONCDIL", "dec_marca", "FORM_VOLUME", "des_cor"},
                                  {{1500, 3, "DILUIDO", "SUVINIL", "3.6", "AZUL"}, {1500, 4, "DILUIDO", "CORAL", "0.9", "VERDE"}});
        }
        auto f = abrir();
        f->cxComboBox2->setCurrentText(c.impressora);
        f->cxCheckGroup1->setChecked(c.cupom);
        QTest::keyClick(f.get(), Qt::Key_F10);
        EXPECT_TRUE(operador.last().startsWith(QString::fromUtf8(c.mensagem))) << operador.texts().join(" | ").toStdString();
        EXPECT_TRUE(operador.last().contains(QString::fromUtf8("Não foi possível imprimir em \"balcao-a4\""))) << operador.last().toStdString();
        EXPECT_TRUE(cups.aguardarSaida(c.impressora).startsWith("%PDF")) << cups.log().toStdString();
        EXPECT_TRUE(f->isVisible());
    }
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

// The sale's document did not go out (a model with no routine here, or the
// carnê finding no receipt) and the exchange coupon after it is refused by the
// printer: the operator is told the coupon did not print, never that the
// sale's document did.
TEST_F(ContImpVendasTest, ARefusedCouponAfterNoSaleDocumentDoesNotClaimTheDocument)
{
    struct Caso {
        const char* nome;
        const char* modelo;
        const char* aviso;   // what the operator was told of the sale's document
    };
    const Caso casos[] = {
        {"a model with no routine", "099 - Venda SEM ROTINA", "O modelo de impressão 99 não é impresso por esta tela."},
        {"the carnê of a sale not billed", "017 - Venda CARNE", "Venda aguardado faturamento!"},
    };
    menu({{9, "009 - Venda LOGO"}, {17, "017 - Venda CARNE"}, {99, "099 - Venda SEM ROTINA"}});
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        carne();
        db.on("FROM CAIXA_RECEB_PEDIDO").rows({"CODIGO", "EMPCOD"}, {});
        textprint::setSender([](const textprint::Job&, QString* erro) {
            if (erro) *erro = QStringLiteral("Impressora sem papel");
            return false;
        });
        operador.clear();
        auto f = abrir();
        f->cxComboBox1->setCurrentText(c.modelo);
        f->cxCheckGroup1->setChecked(true);
        QTest::keyClick(f.get(), Qt::Key_F10);
        const QString dito = operador.texts().join(" | ");
        EXPECT_TRUE(dito.contains(QString::fromUtf8(c.aviso))) << dito.toStdString();
        EXPECT_TRUE(operador.last().startsWith(QString::fromUtf8("O cupom de troca não:\n"))) << dito.toStdString();
        EXPECT_FALSE(dito.contains(QString::fromUtf8("já foi impresso"))) << dito.toStdString();
        EXPECT_TRUE(f->isVisible());
    }
}
