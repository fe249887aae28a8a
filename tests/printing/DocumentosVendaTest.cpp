// The graphic sale documents of the print models, laid out on the print
// service's datasets: what reaches the printer (read back as PDF text), what
// the preview shows, the band handlers, copies and the tint orders.
#include "VendaDocumentoTeste.h"

#include "core/Unit_Imp_Padrao_Geral.h"
#include "platform/report/Report.h"

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <gtest/gtest.h>

using namespace report;

namespace {

class DocumentosVendaTest : public VendaDocumentoTeste {
protected:
    QString texto(size_t job = 0)
    {
        if (job >= jobs.size()) return {};
        return PdfTexto(jobs[job].data, pasta.filePath(QStringLiteral("job%1.pdf").arg(job)));
    }
    // The report output opened by a preview: its report written as PDF.
    QString previa(const std::function<void(TDMPrint&)>& imprimir, Layout* layout = nullptr)
    {
        QString t;
        operador.onModal("TFrm_Imp_Padrao_Geral", [&](QDialog& d) {
            auto& f = static_cast<TFrm_Imp_Padrao_Geral&>(d);
            EXPECT_TRUE(f.PP_Relatorio->writePdf(pasta.filePath("previa.pdf")));
            if (layout) *layout = f.PP_Relatorio->layout();
            t = PdfArquivoTexto(pasta.filePath("previa.pdf"));
            return int(QDialog::Rejected);
        });
        TDMPrint dm;
        ImpParam.ImpDireto = false;
        imprimir(dm);
        return t;
    }
};

// Fraction of pixels of a colour in a region of the page.
double Cor(const QImage& img, const QRect& r, QRgb cor)
{
    int n = 0, total = 0;
    for (int y = r.top(); y <= r.bottom(); y += 2)
        for (int x = r.left(); x <= r.right(); x += 2) {
            ++total;
            const QColor c = img.pixelColor(x, y);
            const QColor a(cor);
            if (std::abs(c.red() - a.red()) < 40 && std::abs(c.green() - a.green()) < 40 && std::abs(c.blue() - a.blue()) < 40) ++n;
        }
    return total ? double(n) / total : 0;
}

} // namespace

// Model 9 previewed: logo, both header lines, the delivery frame on the taller
// title band, customer line, items with their totals, returns, instalments,
// the server's totals and the observation; the first page read as an image.
TEST_F(DocumentosVendaTest, Model9PreviewCarriesLogoHeaderLinesAndDeliveryFrame)
{
    Layout l;
    const QString t = previa([](TDMPrint& dm) { dm.ImpressaoLogo(); }, &l);
    for (const char* esperado : {"TINTAS CENTRO LTDA", "RUA DAS FLORES, 120", "CAMPINAS - SP - CEP 13000-000 - Fone (19) 3232-1000",
                                 "Entraga programada para 20 De Dezembro de 2026", "VENDA", "Nº 1500", "MARIA D'ÁVILA",
                                 "CAMPINAS - SP - CEP 13010-000 APTO 12 (19) 98888-7777", "JOSE VENDEDOR", "TINTA ACRÍLICA BRANCA 18L",
                                 "189,90", "379,80", "DEVOLUÇÂO DE MERCADORIAS", "PINCEL 2POL", "PAGAMENTO", "12/02/2027", "134,40",
                                 "TOTAL", "394,40", "OBSERVAÇÃO", "ENTREGAR A TARDE", "MARIA"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(esperado))) << esperado << "\n" << t.toStdString();
    EXPECT_EQ(ImpEst.ImpModelo, "9");
    ASSERT_FALSE(l.pages.empty());
    const Placement& titulo = l.pages[0][0];
    ASSERT_TRUE(titulo.own);
    EXPECT_DOUBLE_EQ(titulo.own->altura(), 31.22);

    // The first page as the operator sees it: the logo's two colours top left.
    QProcess p;
    p.start("pdftoppm", {"-png", "-r", "60", "-f", "1", "-l", "1", pasta.filePath("previa.pdf"), pasta.filePath("pagina")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QImage pagina(pasta.filePath("pagina-1.png"));
    ASSERT_FALSE(pagina.isNull());
    const QRect cantoLogo(0, 0, pagina.width() / 4, pagina.height() / 8);
    EXPECT_GT(Cor(pagina, cantoLogo, qRgb(255, 0, 0)), 0.02);
    EXPECT_GT(Cor(pagina, cantoLogo, qRgb(0, 0, 255)), 0.02);
}

// Without a programmed delivery the title band is the short one and no frame prints.
TEST_F(DocumentosVendaTest, Model9WithoutDeliveryDropsTheFrame)
{
    cabecalho(QString());
    Layout l;
    const QString t = previa([](TDMPrint& dm) { dm.ImpressaoLogo(); }, &l);
    EXPECT_FALSE(t.contains("Entraga")) << t.toStdString();
    ASSERT_TRUE(l.pages[0][0].own);
    EXPECT_DOUBLE_EQ(l.pages[0][0].own->altura(), 24.34);
    const Element* quadro = l.pages[0][0].own->elements().data();
    bool quadroVisivel = false;
    for (const Element& e : l.pages[0][0].own->elements())
        if (e.name == "ppShape25") quadroVisivel = e.visible, quadro = &e;
    EXPECT_FALSE(quadroVisivel);
    (void)quadro;
}

// Model 9 reads its own options after the sale's: with discounts shown it
// prints the discount layout, list price and discount-or-addition.
TEST_F(DocumentosVendaTest, Model9DiscountLayoutByItsOwnOptions)
{
    db.on("VISDESCPSN").rows({"VISDESCPSN", "IMP_VENCIMENTO"}, {{"S", "S"}});
    ImpParam.ImpDireto = true;
    ImpEst.ImpModelo = "4";
    TDMPrint dm;
    dm.ImpressaoLogo();
    const auto opcoes = db.callsWith("VISDESCPSN");
    ASSERT_EQ(opcoes.size(), 2u);
    EXPECT_TRUE(opcoes[0].sql.contains("@MOD=4"));
    EXPECT_TRUE(opcoes[1].sql.contains("@MOD=9"));
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].title, "RVendaDesc");
    const QString t = texto();
    for (const char* e : {"Desc./Acr.", "199,90", "-20,00", "379,80"})
        EXPECT_TRUE(t.contains(e)) << e << "\n" << t.toStdString();
}

// The vehicle block of model 9: none without a vehicle; a vehicle without a
// plate prints its values without the captions.
TEST_F(DocumentosVendaTest, Model9VehicleCaptions)
{
    struct Caso {
        const char* placa;
        bool veiculo;
        bool legendas;
    };
    for (const Caso c : {Caso{"", false, false}, Caso{"   ", true, false}, Caso{"ABC1D23", true, true}}) {
        SCOPED_TRACE(c.placa);
        if (c.veiculo)
            db.on("FROM MAQUINAS").rows({"PLACA", "MARDES", "MODDES", "MAQANO", "CORDES", "ANOMOD"}, {{c.placa, "FIAT", "UNO MILLE", "2010", "PRATA", "2011"}});
        else
            db.on("FROM MAQUINAS").rows({"PLACA", "MARDES", "MODDES", "MAQANO", "CORDES", "ANOMOD"}, {});
        const QString t = previa([](TDMPrint& dm) { dm.ImpressaoLogo(); });
        EXPECT_EQ(t.contains("UNO MILLE"), c.veiculo) << t.toStdString();
        EXPECT_EQ(t.contains("MODELO"), c.legendas);
        EXPECT_EQ(t.contains("ODOMETRO"), c.legendas);
        EXPECT_EQ(t.contains("ABC1D23"), c.legendas);
    }
}

// Every model the dispatch reaches prints its own report, on the chosen
// printer or, for models 1, 5 and 16, on the default one.
TEST_F(DocumentosVendaTest, EachModelPrintsItsReport)
{
    struct Caso {
        int modelo;
        const char* relatorio;
        const char* impressora;
        const char* trecho;
    };
    const Caso casos[] = {
        {1, "RVendaCentro", "balcao-a4", "CUPON 1500"},
        {4, "RVendas", "balcao-termica", "CUPOM 1500"},
        {5, "RCupomTroca", "balcao-a4", "CUPOM DE TROCA DE PRESENTES"},
        {7, "RVendasMFolha", "balcao-termica", "RECEBIMENTO"},
        {8, "ppRVendasMFolha", "balcao-termica", "VLR TOTAL: 394,40"},
        {9, "RVenda", "balcao-termica", "Entraga programada"},
        {10, "ppRVendaVeiculoSD", "balcao-termica", "Valor Total dos Produtos"},
        {11, "RVenda1", "balcao-termica", "ENTREGUE E CONFERIDO"},
        {12, "RServico", "balcao-termica", "TINTA ACRÍLICA"},
        {13, "RVendaEnder", "balcao-termica", "entregador"},
        {14, "REnterga", "balcao-termica", "A1"},
        {15, "ppRServicoSProd", "balcao-termica", "PAGAMENTO"},
        {16, "ppRCheckList", "balcao-a4", "CHECK LIST"},
        {18, "ppRVendaJoias", "balcao-termica", "Valor Total dos Produtos"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.modelo);
        jobs.clear();
        ImpParam.ImpDireto = true;
        ImpParam.ImpImpressora = "balcao-termica";
        ImpEst.ImpModelo = "1";
        TDMPrint dm;
        ASSERT_TRUE(dm.ImpressaoModelo(c.modelo));
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_EQ(jobs[0].title, c.relatorio);
        EXPECT_EQ(jobs[0].printer, c.impressora);
        EXPECT_EQ(jobs[0].format, textprint::JobFormat::Pdf);
        const QString t = texto();
        EXPECT_TRUE(t.contains(QString::fromUtf8(c.trecho))) << t.toStdString();
    }
    TDMPrint dm;
    // The two members no code reaches.
    jobs.clear();
    db.clearCalls();
    dm.ImpressaoLogoVeiculoavpz();
    dm.ImpressaoVendasRomaneio();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].title, "ppROrcamentoDesc");
    EXPECT_TRUE(texto(0).contains("TOTAL A VISTA"));
    EXPECT_EQ(jobs[1].title, "ppRVendaRomaneio");
    const QString romaneio = texto(1);
    for (const char* e : {"Peso", "Volume", "TOTAL UNITARIO", "3,000", "TOTAL DE VOLUME", "TOTAL PESO"})
        EXPECT_TRUE(romaneio.contains(e)) << e << "\n" << romaneio.toStdString();
    EXPECT_FALSE(romaneio.contains("379,80"));
    EXPECT_EQ(db.callsTo("SP_VENDA_IMPRIMIR_RODAPE_LIST").size(), 1u);   // the footer lines of the picking list
    EXPECT_FALSE(dm.ImpressaoModelo(17));
    EXPECT_FALSE(dm.ImpressaoModelo(0));
    // The delivery document prints no prices.
    jobs.clear();
    dm.ImpressaoLogoEntrega();
    EXPECT_FALSE(texto().contains("379,80"));
}

// Model 4 with three copies: laid out once (one reading of the sale), one job
// holding three receipts; the copies count down and the cash closing's date
// parameter is left alone.
TEST_F(DocumentosVendaTest, Model4PrintsItsCopiesFromOnePreparation)
{
    db.on("RODAPETAMANHO FROM").rows({"IMPRIMIR", "TAM", "data"}, {{"S", 150, QDateTime(QDate(2026, 12, 12), QTime(10, 20, 30))}});
    ImpParam.ImpDataFinal = "20261212";
    ImpParam.ImpVias = 3;
    ImpParam.ImpDireto = true;
    ImpParam.ImpImpressora = "balcao-termica";
    TDMPrint dm;
    dm.Impressao40CFrx();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].printer, "balcao-termica");
    const QString t = texto();
    EXPECT_EQ(t.count("CUPOM 1500"), 3) << t.toStdString();
    EXPECT_EQ(t.count("assinatura"), 3);
    EXPECT_EQ(t.count("10:20:30 12/12/2026"), 3);
    EXPECT_EQ(t.count("VENCIMENTOS"), 3);
    EXPECT_EQ(t.count(QString::fromUtf8("Obrigado pela preferência!")), 3);
    EXPECT_TRUE(t.contains("RETIRADO POR: MARIA"));
    EXPECT_TRUE(t.contains("VENDEDOR: JOSE VENDEDOR"));
    EXPECT_TRUE(t.contains("-9,90"));   // the returned item
    // A long description takes its lines and pushes its amounts down.
    EXPECT_EQ(t.count("ACETINADO"), 3);
    EXPECT_EQ(t.count("379,80"), 3);
    EXPECT_EQ(db.callsWith("VENDSTAT='S'").size(), 1u);
    EXPECT_EQ(db.callsWith("RODAPETAMANHO").size(), 1u);
    EXPECT_TRUE(db.callsWith("RODAPETAMANHO").at(0).sql.contains("EMPCODIGO=2 and PEDIDO=1500"));
    EXPECT_EQ(ImpParam.ImpVias, 0);
    EXPECT_EQ(ImpParam.ImpDataFinal, "20261212");
    EXPECT_EQ(ImpEst.ImpCorDescricao, "N");
}

// The FastReport documents preview in their own window, not in the report output.
TEST_F(DocumentosVendaTest, FastReportDocumentsPreviewInTheirOwnWindow)
{
    db.on("RODAPETAMANHO FROM").rows({"IMPRIMIR", "TAM", "data"}, {{"N", 10, QDateTime(QDate(2026, 12, 12), QTime(8, 0, 0))}});
    QString previa;
    operador.onModal("QPrintPreviewDialog", [&](QDialog& d) {
        QPrinter impressora(QPrinter::HighResolution);
        impressora.setOutputFormat(QPrinter::PdfFormat);
        impressora.setOutputFileName(pasta.filePath("frx.pdf"));
        emit static_cast<QPrintPreviewDialog&>(d).paintRequested(&impressora);
        previa = PdfArquivoTexto(pasta.filePath("frx.pdf"));
        return int(QDialog::Rejected);
    });
    ImpParam.ImpDireto = false;
    ImpParam.ImpVias = 2;
    TDMPrint dm;
    dm.Impressao40CFrx();
    EXPECT_TRUE(jobs.empty());
    EXPECT_EQ(previa.count("CUPOM 1500"), 1) << previa.toStdString();
    EXPECT_EQ(operador.dialogs(), std::vector<QString>{"QPrintPreviewDialog"});
}

// A sale the header does not find prints nothing and says so.
TEST_F(DocumentosVendaTest, SaleNotFoundPrintsNothing)
{
    db.on("VENDSTAT='S'").rows({"PEDIDO", "ORCASN", "VALDESCADI", "SAIDVALDESC", "QVIAS", "MAQCOD", "CLIECODIGO"}, {});
    ImpParam.ImpDireto = true;
    TDMPrint dm;
    for (int modelo : {1, 4, 5, 7, 9}) {
        SCOPED_TRACE(modelo);
        try {
            dm.ImpressaoModelo(modelo);
            ADD_FAILURE() << "imprimiu uma venda que não existe";
        } catch (const std::exception& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8("Venda 1500 não encontrada para impressão."));
        }
    }
    EXPECT_TRUE(jobs.empty());
}

// A quote on model 4 shows no instalments; a cash sale heads them "RECEBIMENTO";
// without a receivable the signature line gives way to the date alone.
TEST_F(DocumentosVendaTest, Model4QuoteAndCashSale)
{
    db.on("RODAPETAMANHO FROM").rows({"IMPRIMIR", "TAM", "data"}, {{"N", 10, QDateTime(QDate(2026, 12, 12), QTime(8, 0, 0))}});
    ImpParam.ImpDireto = true;
    cabecalho({}, QString::fromUtf8("ORÇAMENTO"));
    TDMPrint dm;
    dm.Impressao40CFrx();
    QString t = texto(0);
    EXPECT_FALSE(t.contains("VENCIMENTOS") || t.contains("RECEBIMENTO")) << t.toStdString();
    EXPECT_FALSE(t.contains("CARTAO"));
    EXPECT_FALSE(t.contains("assinatura"));
    EXPECT_TRUE(t.contains("08:00:00 12/12/2026"));
    EXPECT_EQ(t.count("CUPOM 1500"), 1);   // ImpVias 0 prints once

    cabecalho({}, "VENDA", "S");
    dm.Impressao40CFrx();
    t = texto(1);
    EXPECT_TRUE(t.contains("RECEBIMENTO")) << t.toStdString();
    EXPECT_TRUE(t.contains("CARTAO"));
}

// The exchange coupon lists descriptions, returned items included, and no prices.
TEST_F(DocumentosVendaTest, ExchangeCouponHasDescriptionsOnly)
{
    db.on("ENDER,EMPFONE1").rows({"EMPFANTASIA", "ENDER", "EMPFONE1"}, {{"LOJA CENTRO", "RUA DAS FLORES, 120", "(19) 3232-1000"}});
    ImpParam.ImpDireto = true;
    ImpParam.ImpImpressora = "balcao-termica";
    TDMPrint dm;
    dm.ImpressaoCumpoTroca();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].printer, "balcao-a4");
    const QString t = texto();
    for (const char* e : {"CUPOM 1500", "*****COMPROVANTE NÃO FISCAL*****", "CUPOM DE TROCA DE PRESENTES", "12/12/2026 10:15:00",
                          "LOJA CENTRO", "RUA DAS FLORES, 120", "Fone (19) 3232-1000", "DESCRICAO", "ROLO DE LÃ 23CM", "PINCEL 2POL"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(e))) << e << "\n" << t.toStdString();
    EXPECT_FALSE(t.contains("379,80"));
    EXPECT_FALSE(t.contains("24,50"));
    EXPECT_TRUE(db.callsWith("ENDER,EMPFONE1").at(0).sql.endsWith("where EMPCODIGO=2"));
}

// Model 7: the tint notice and the validity text; due dates by the model's option.
TEST_F(DocumentosVendaTest, Model7NoticeAndDueDates)
{
    struct Caso {
        const char* tinta;
        const char* validade;
        const char* vencimento;
        bool aviso;
    };
    const Caso casos[] = {{"S", "", "S", true}, {"A", "Validade 10 dias", "N", true}, {"N", "", "S", false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tinta);
        jobs.clear();
        db.on("TIP_FORMULA=2").rows({"IMPRIMIR"}, {{c.tinta}});
        db.on("VISDESCPSN").rows({"VISDESCPSN", "IMP_VENCIMENTO"}, {{"N", c.vencimento}});
        TDMPrint dm;
        ImpParam.ImpDireto = true;
        dm.ImpressaoMFA4();
        const QString t = texto();
        EXPECT_EQ(t.contains("Tinta manipulada sob encomenda não pode ser devolvida"), c.aviso) << t.toStdString();
        EXPECT_EQ(t.contains("Vencimento"), QString(c.vencimento) == "S");
        EXPECT_EQ(t.contains("12/01/2027"), QString(c.vencimento) == "S");
        EXPECT_EQ(ImpParam.ImpTintometria, c.tinta);
        EXPECT_EQ(ImpEst.ImpModelo, "7");
    }
}

// The tint class and the production orders: one job per machine formula, its
// components read for its own item, the details only where they have a value.
TEST_F(DocumentosVendaTest, TintClassAndProductionOrders)
{
    TDMPrint dm;
    for (const char* c : {"A", "S", "N"}) {
        db.on("TIP_FORMULA=2").rows({"IMPRIMIR"}, {{c}});
        dm.TintometriaVerificar();
        EXPECT_EQ(ImpParam.ImpTintometria, c);
    }
    EXPECT_TRUE(db.callsWith("TIP_FORMULA=2").back().sql.contains("Select @CHE='N',@EMP=2,@COD=1500"));

    db.on("CONCDIL").rows({"PEDIDO", "ITEM", "SAIDPRODQUANT", "CONCDIL", "FORM_VOLUME", "CLIENOME", "VENDENOME", "SAIDTRASFDAT",
                           "dec_marca", "cod_form", "des_cor", "Montadora", "cod_universal", "linha", "tip_base", "cod_unid", "veiculo",
                           "sistema", "pais", "variante", "origem", "utilizacao"},
                          {{1500, 3, "1.000", "CONCENTRADO", "3.6", "MARIA", "JOSE", QVariant(), "SUVINIL", "F-100", "BRANCO NEVE",
                            "FIAT", "U-1", "PREMIUM", "B1", "UX9", "", "", "BRASIL", "", "", ""},
                           {1500, 5, "2.000", "DILUIDO", "0.9", "MARIA", "JOSE", QVariant(), "CORAL", "F-200", "AZUL", "VW", "U-2", "",
                            "", "", "", "", "", "", "", ""}});
    db.on("QTD_FORMULA").rows({"codigo", "nome", "QTD_FORMULA"}, {{"B01", "BASE A", "1.25"}, {"B02", "CORANTE X", "0.50"}});
    ImpParam.ImpDireto = true;
    dm.TintometriaFormula();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].title, "FormulaTintas");
    const QString t = texto(0);
    for (const char* e : {"ORDEM DE PRODUÇÃO", "LOJA CENTRO", "CUPOM 1500", "SUVINIL 3.6 Lt BRANCO NEVE - CONCENTRADO",
                          "Código Universal UX9", "Pais BRASIL", "FIAT", "BASE A", "CORANTE X", "1,75"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(e))) << e << "\n" << t.toStdString();
    EXPECT_FALSE(t.contains("Veiculo"));
    const auto componentes = db.callsWith("QTD_FORMULA");
    ASSERT_EQ(componentes.size(), 2u);
    EXPECT_EQ(componentes[0].binds.value(2).toInt(), 3);
    EXPECT_EQ(componentes[1].binds.value(2).toInt(), 5);
    EXPECT_EQ(ImpEst.ImpCorDescricao, "S");
}

// Model 8's header labels: subtotal and additional discount only with an
// additional discount; the separator flips at each print of the band.
TEST_F(DocumentosVendaTest, Model8HeaderLabels)
{
    jobs.clear();
    ImpParam.ImpDireto = true;
    TDMPrint dm;
    dm.ImpressaoMFMV();
    QString t = texto();
    EXPECT_FALSE(t.contains("VLR SUB TOTAL")) << t.toStdString();
    EXPECT_TRUE(t.contains("VLR TOTAL: 394,40"));
    EXPECT_TRUE(t.contains("FONE (19) 3232-1000"));
    EXPECT_TRUE(t.contains(QString::fromUtf8("88 - MARIA D'ÁVILA - C.P.F. 123.456.789-09")));
    EXPECT_TRUE(t.contains("RUA DO CAMPO, 45 - APTO 12 - FONE (19) 98888-7777"));
    EXPECT_TRUE(t.contains("JARDIM IPE - CAMPINAS - SP CEP 13010-000"));
    EXPECT_EQ(ImpEst.ImpModelo, "8");

    Report r;
    r.setData({"VALDESCADI", "SAIDVALPROD", "VLRTOTAL"}, {{"10.00", "404.30", "394.30"}});
    Band b;
    b.text(0, 0, 1, 1, "").named("LabelSubTotal").text(0, 0, 1, 1, "").named("LabelDescAdi").line(0, 0, 1, 0).named("ppLine168");
    bool separador = false;
    for (bool esperado : {true, false, true}) {
        Band copia = b;
        BeforePrint ev{r, 0, copia};
        ppDetailBand59BeforePrint(ev, dm, separador, false);
        EXPECT_EQ(copia.find("ppLine168")->visible, esperado);
        EXPECT_EQ(copia.find("LabelSubTotal")->text, "VLR SUB TOTAL: 404,30");
        EXPECT_EQ(copia.find("LabelDescAdi")->text, "VLR DESCONTO ADICIONAL: 10,00");
    }
}

// Model 13 reads the addresses again for the printed sale's customer.
TEST_F(DocumentosVendaTest, Model13AddressesBelongToTheSalesCustomer)
{
    db.on("ORDER BY ENDDES").rows({"ENDDES", "ENDERECO", "CIDADE", "BAIRRO", "COMPLE", "REFERE"},
                                  {{"ENTREGA", "RUA NOVA, 9", "CAMPINAS - SP - CEP 13020-000", "CENTRO", "FUNDOS", "IGREJA"}});
    ImpParam.ImpDireto = true;
    TDMPrint dm;
    dm.ImpressaoLogoEndEntrega();
    const auto enderecos = db.callsWith("ORDER BY ENDDES");
    ASSERT_EQ(enderecos.size(), 2u);
    EXPECT_EQ(enderecos[1].binds.value(0).toInt(), 88);
    const QString t = texto();
    EXPECT_TRUE(t.contains("RUA NOVA, 9")) << t.toStdString();
    EXPECT_TRUE(t.contains(QString::fromUtf8("Referência IGREJA")));
}

// Model 10: a quote with cash prices (switch 299, no discount) gets the quote
// layout and the footer memo; a sale gets the vehicle layout and the footer lines.
TEST_F(DocumentosVendaTest, Model10QuoteOrVehicleSale)
{
    db.on("INDCLI").rows({"VENDEDOR", "INDCLI", "INDICADOR", "INFDESAV", "MARCA", "IMAGEM"}, {{"S", "N", "N", "S", "N", logo}});
    db.on("VENDSTAT='S'").rows({"PEDIDO", "ORCASN", "VALDESCADI", "SAIDVALDESC", "QVIAS", "TIPSAIDNOME", "MAQCOD", "CLIECODIGO"},
                               {{1500, "S", "0", "0", 1, QString::fromUtf8("ORÇAMENTO"), QVariant(), 88}});
    ImpParam.ImpDireto = true;
    TDMPrint dm;
    dm.ImpressaoLogoVeiculo();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].title, "ppROrcamentoDesc");
    QString t = texto();
    for (const char* e : {"Vlr. Prazo", "Total Prazo", "Vlr. Avista", "Total Avista", "TOTAL A PRAZO", "TOTAL A VISTA", "384,09",
                          "Obrigado pela preferência!", "CNPJ 12.345.678/0001-90"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(e))) << e << "\n" << t.toStdString();
    EXPECT_FALSE(t.contains("FABRNOME") || t.contains("SUVINIL"));   // no brand column without switch 315
    EXPECT_EQ(ImpEst.ImpCorDescricao, "N");

    db.on("VENDSTAT='S'").rows({"PEDIDO", "ORCASN", "VALDESCADI", "SAIDVALDESC", "QVIAS", "MAQCOD", "CLIECODIGO"},
                               {{1500, "N", "0", "0", 1, QVariant(), 88}});
    db.proc("SP_VENDA_IMPRIMIR_RODAPE_LIST").rows({"MENSSG", "SEGIMP"}, {{"GARANTIA DE 90 DIAS", 1}});
    dm.ImpressaoLogoVeiculo();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[1].title, "ppRVendaVeiculoSD");
    t = texto(1);
    EXPECT_TRUE(t.contains("GARANTIA DE 90 DIAS")) << t.toStdString();
    const auto msg = db.callsTo("SP_VENDA_IMPRIMIR_RODAPE_LIST");
    ASSERT_EQ(msg.size(), 1u);
    EXPECT_EQ(msg[0].input("EMP").toInt(), 2);
    EXPECT_EQ(msg[0].input("PED").toInt(), 1500);
}
