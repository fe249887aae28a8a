// The day's prints at the cash register: the sales summary, the products sold
// and the sale receipt of a cash receipt. Statements against golden files,
// what the preview shows, where a direct print goes and with how many copies.
#include "VendaDocumentoTeste.h"

#include "platform/report/Report.h"

#include <QFile>
#include "tests/support/CupsPrivado.h"

#include <QPrintPreviewDialog>
#include <QPrinter>

namespace {

class CaixaVendas : public ImpressaoJobsTeste {
protected:
    void SetUp() override
    {
        ImpressaoJobsTeste::SetUp();
        Sessao.UsuarioCodigo = 7;
        Sessao.EmpFantasia = "LOJA CENTRO";
        Sessao.EmpEndereco = "AV BRASIL, 10";
        Sessao.EmpCidadeUfCep = "CAMPINAS - SP - 13000-000";
        Sessao.EmpFone = "(19) 3333-4444";
        ImpParam.ImpEmpresa = "2";
        operador.onModal("QPrintPreviewDialog", [this](QDialog& d) {
            texto = PreviaTexto(d, pasta.filePath("previa.pdf"));
            ++previas;
            return int(QDialog::Accepted);
        });
    }
    void resumo()
    {
        db.on("dbo.FN_DATAFORMAT").rows({"PEDIDO", "DAT", "TIPSAIDNOME", "CLIENOME", "VALFRETCOB", "TOTAL", "DESCACER"},
                                        {{1501, "12/03 08:10", "VENDA", "JOSÉ D'ÁVILA", "0", "150.00", "0"},
                                         {1502, "12/03 09:45", "PRAZO", "BALCÃO", "5.00", "1250000.50", "-2.00"}});
        db.on("SUM(PARCVAL)").rows({"FORMPAGTIPO", "VALOR"}, {{"CARTÃO", "1250000.50"}, {"DINHEIRO", "150.00"}});
        db.on("GROUP BY TIPSAIDNOME").rows({"TIPSAIDNOME", "VALOR"}, {{"PRAZO", "1250000.50"}, {"VENDA", "150.00"}});
        db.on("DATEPART(hh,PEDDATA)").rows({"HORA", "VALOR", "QUANT"}, {{9, "1250000.50", 1}, {8, "150.00", 1}});
    }
    void produtos()
    {
        db.on("FROM EMPRESA").row({"EMPCODIGO", "EMPFANTASIA"}, {2, "LOJA CENTRO "});
        db.on("ITEM_PAI=0").rows({"NOME", "QUANT", "VALOR"}, {{"CIMENTO 50KG", "10.000", "320.00"}, {"TINTA ACRÍLICA 18L", "1.500", "450.75"}});
    }
    void recibo(const QVariant& vias)
    {
        db.on("CODIGO=341").row({"QVIAS"}, {vias});
        db.on("CAIXA_RECEB_PEDIDO").rows({"PEDIDO", "SAIDATA", "TIPSAIDNOME", "SAIDVALPROD", "TOTSERV", "VLRTOT", "CLIENTE", "MAQCOD"},
                                         {{1501, QDate(2024, 3, 12), "VENDA", "100.00", "0", "100.00", "12 - JOSÉ D'ÁVILA", 1},
                                          {1502, QDate(2024, 3, 12), "PRAZO", "50.00", "10.00", "60.00", "12 - JOSÉ D'ÁVILA", 1}});
        db.on("CAIXA_RECEB_PARCELA").rows({"PARCEL", "PARVEN", "PARVAL", "FORMPAGTIPO"},
                                          {{1, QDate(2024, 3, 12), "100.00", "DINHEIRO"}, {2, QDate(2024, 4, 12), "70.00", "CARTÃO"}});
        db.on("CAIXA_RECEB_TROCO").rows({"PARCEL", "PARVAL", "FORMPAGTIPO"}, {{1, "10.00", "DINHEIRO"}});
        db.on("From CAIXA_RECEB C").row({"CODIGO", "VPROD", "VSERV", "VFRET", "VDESC", "VJURO", "VTOTA", "DATCAI", "VALDESC", "USUARIO"},
                                        {"0000000077", "150.00", "10.00", "0", "0", "0", "160.00", QDateTime(QDate(2024, 3, 12), QTime(10, 5)), "0", "MARIA"});
    }
    void contem(std::initializer_list<const char*> textos)
    {
        for (const char* t : textos) EXPECT_TRUE(texto.contains(QString::fromUtf8(t))) << t << "\n" << texto.toStdString();
    }

    QString texto;
    int previas = 0;
};

} // namespace

// The day's sales of the sale types the session user sees, and their totals by
// payment form, by sale type and by hour.
TEST_F(CaixaVendas, DailySummaryPreviewsItsLists)
{
    resumo();
    TDMPrint dm;
    dm.ResumoVendas();
    ConferirGolden("ResumoVendas.sql", Registro(db.calls()));
    EXPECT_EQ(previas, 1);
    // The day's total under the sales, the payment forms and the sale types, never cut.
    EXPECT_EQ(texto.count("1.250.150,50"), 3) << texto.toStdString();
    contem({"RESUMO DE VENDAS DO DIA", "DATA", "NOME", "12/03 08:10", "VENDA", "JOSÉ D'ÁVILA", "150,00", "BALCÃO", "1.250.000,50",
            "1.250.150,50", "FORMA DE PAGTO", "CARTÃO", "TIPO DE VENDA", "PRAZO", "HORA", "QUANT."});
    EXPECT_TRUE(jobs.empty());
}

// A day without sales still shows the summary, with its totals at zero.
TEST_F(CaixaVendas, DailySummaryOfADayWithoutSales)
{
    TDMPrint dm;
    dm.ResumoVendas();
    contem({"RESUMO DE VENDAS DO DIA", "FORMA DE PAGTO", "TIPO DE VENDA", "0,00"});
}

// Products sold since the day began, numbered, with the sums of quantity and value.
TEST_F(CaixaVendas, ProductsSoldPreviewTheirList)
{
    produtos();
    TDMPrint dm;
    dm.ImprimirProdutosVendidos();
    ConferirGolden("ProdutosVendidos.sql", Registro(db.calls()));
    contem({"Relatórios de Produtos Vendidos", "LOJA CENTRO", "Item", "Qtd", "Itens vendidos", "Valor", "CIMENTO 50KG", "10,000",
            "TINTA ACRÍLICA 18L", "1,500", "450,75", "11,500", "770,75"});
    EXPECT_TRUE(texto.contains(QRegularExpression("\\b2\\s+1,500"))) << texto.toStdString();
}

// Printed at once, both go to the cash-report printer, else to the cash
// printer, else to the workstation's default printer.
TEST_F(CaixaVendas, DirectPrintsGoToTheCashReportPrinter)
{
    struct Caso {
        QByteArray ini;
        const char* impressora;
    };
    const Caso casos[] = {
        {"[Delivery]\r\nImpressora_caixa=balcao-termica\r\nImpressora_rel_caixa=balcao-relatorio\r\n", "balcao-relatorio"},
        {"[Delivery]\r\nImpressora_caixa=balcao-termica\r\n", "balcao-termica"},
        {"", "balcao-a4"},
    };
    impressoras.lista << "balcao-relatorio";
    resumo();
    produtos();
    ImpParam.ImpDireto = true;
    ImpParam.ImpImpressora = "ESCOLHIDA";
    for (const Caso& c : casos) {
        ini(c.ini);
        jobs.clear();
        TDMPrint dm;
        dm.ResumoVendas();
        dm.ImprimirProdutosVendidos();
        ASSERT_EQ(jobs.size(), 2u) << c.impressora;
        for (const textprint::Job& j : jobs) {
            EXPECT_EQ(j.printer, c.impressora);
            EXPECT_EQ(j.format, textprint::JobFormat::Pdf);
        }
        EXPECT_TRUE(PdfTexto(jobs[0].data, pasta.filePath("resumo.pdf")).contains("1.250.150,50"));
        EXPECT_TRUE(PdfTexto(jobs[1].data, pasta.filePath("produtos.pdf")).contains("770,75"));
        EXPECT_EQ(ImpParam.ImpImpressora, "ESCOLHIDA");
    }
    EXPECT_EQ(previas, 0);
}

// Previewed, the day's prints start on the same printer they print on: the
// preview's printer is the cash-report printer, never the one last chosen for
// a sale. Against a private CUPS scheduler, whose queues the preview sees.
TEST_F(CaixaVendas, PreviewStartsOnTheDocumentsOwnPrinter)
{
    CupsPrivado cups;
    CUPS_PRIVADO_EXIGIR(cups);
    ASSERT_TRUE(cups.adicionarFila("balcao-a4", true)) << cups.erro().toStdString();
    ASSERT_TRUE(cups.adicionarFila("balcao-relatorio")) << cups.erro().toStdString();
    ASSERT_TRUE(cups.adicionarFila("balcao-venda")) << cups.erro().toStdString();
    QStringList nomes;
    operador.onModal("QPrintPreviewDialog", [&](QDialog& d) {
        nomes << static_cast<QPrintPreviewDialog&>(d).printer()->printerName();
        return int(QDialog::Rejected);
    });
    resumo();
    produtos();
    ini("[Delivery]\r\nImpressora_caixa=balcao-a4\r\nImpressora_rel_caixa=balcao-relatorio\r\n");
    ImpParam.ImpDireto = false;
    ImpParam.ImpImpressora = "balcao-venda";
    TDMPrint dm;
    dm.ResumoVendas();
    dm.ImprimirProdutosVendidos();
    EXPECT_EQ(nomes, (QStringList{"balcao-relatorio", "balcao-relatorio"}));
    EXPECT_TRUE(jobs.empty());
}

// A company code that is not a number reaches no statement; a server error
// reaches the caller with nothing shown or printed.
TEST_F(CaixaVendas, BadCompanyOrServerErrorStops)
{
    ImpParam.ImpEmpresa = "2; drop table SAIDA";
    TDMPrint dm;
    EXPECT_THROW(dm.ResumoVendas(), std::runtime_error);
    EXPECT_THROW(dm.ImprimirProdutosVendidos(), std::runtime_error);
    EXPECT_THROW(dm.ImpressaoCaixaRebiboBaixa(), std::runtime_error);
    EXPECT_FALSE(db.statements().join('\n').contains("SAIDA"));
    ImpParam.ImpEmpresa = "2";
    db.on("SUM(PARCVAL)").error("Invalid column name 'FROMPAG'");
    db.on("ITEM_PAI=0").error("Timeout expired");
    EXPECT_ANY_THROW(dm.ResumoVendas());
    EXPECT_ANY_THROW(dm.ImprimirProdutosVendidos());
    EXPECT_EQ(previas, 0);
    EXPECT_TRUE(jobs.empty());
}

// The sale receipt of a cash receipt: its sales, payments and change, the
// shop's lines and the receipt's total; the copies of switch 341.
TEST_F(CaixaVendas, SaleReceiptOfACashReceiptPreviews)
{
    recibo(2);
    ImpParam.ImpReciboCodigo = "77";
    TDMPrint dm;
    dm.ImpressaoCaixaRebiboBaixa();
    ConferirGolden("ReciboVenda.sql", Registro(db.calls()));
    EXPECT_EQ(previas, 1);
    // The preview paints the copies the printer would get.
    EXPECT_EQ(ImpParam.ImpVias, 2);
    EXPECT_EQ(texto.count("RECIBO DE VENDA"), 2);
    contem({"RECIBO DE VENDA", "LOJA CENTRO", "AV BRASIL, 10", "CAMPINAS - SP - 13000-000", "FONE (19) 3333-4444", "12 - JOSÉ D'ÁVILA",
            "DATA 12/03/2024", "NRO 0000000077", "Venda", "1501", "PRAZO", "60,00", "PAGAMENTO", "CARTÃO", "70,00", "TROCO", "10,00",
            "VLR TOTAL 160,00", "MARIA", "Recebido por"});
}

// Printed at once: one job per copy on the cash printer, the copies counted
// down; no value for switch 341 is one copy, and so is 0.
TEST_F(CaixaVendas, SaleReceiptPrintedOncePerCopy)
{
    ini("[Delivery]\r\nImpressora_caixa=balcao-termica\r\n");
    ImpParam.ImpReciboCodigo = "77";
    ImpParam.ImpDireto = true;
    struct Caso {
        QVariant qvias;
        size_t jobs;
    };
    for (const Caso& c : {Caso{3, 3}, Caso{QVariant(), 1}, Caso{0, 1}}) {
        recibo(c.qvias);
        jobs.clear();
        TDMPrint dm;
        dm.ImpressaoCaixaRebiboBaixa();
        EXPECT_EQ(jobs.size(), c.jobs) << c.qvias.toString().toStdString();
        EXPECT_EQ(ImpParam.ImpVias, 0);
        for (const textprint::Job& j : jobs) {
            EXPECT_EQ(j.printer, "balcao-termica");
            EXPECT_TRUE(PdfTexto(j.data, pasta.filePath("recibo.pdf")).contains("VLR TOTAL 160,00"));
        }
    }
    // The second of three copies refused: told that one went out.
    recibo(3);
    jobs.clear();
    int enviados = 0;
    textprint::setSender([&](const textprint::Job& j, QString* erro) {
        if (++enviados == 2) {
            if (erro) *erro = QStringLiteral("sem papel");
            return false;
        }
        jobs.push_back(j);
        return true;
    });
    {
        TDMPrint dm;
        try {
            dm.ImpressaoCaixaRebiboBaixa();
            ADD_FAILURE() << "a refused copy is not a print";
        } catch (const std::exception& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8("Só 1 das 3 vias do recibo foi impressa:\nsem papel"));
        }
        EXPECT_EQ(jobs.size(), 1u);
    }
    textprint::setSender([this](const textprint::Job& j, QString*) {
        jobs.push_back(j);
        return true;
    });
    // Without a cash printer or a default one, the printer the receipt was set up for.
    recibo(1);
    ini("");
    impressoras.padrao.clear();
    jobs.clear();
    TDMPrint dm;
    dm.ImpressaoCaixaRebiboBaixa();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].printer, "Epson LX-300");
}

// A receipt code that is not a number stops before any statement; a failing
// statement reaches the caller with nothing printed.
TEST_F(CaixaVendas, SaleReceiptBadCodeOrServerError)
{
    ImpParam.ImpReciboCodigo = "77 or 1=1";
    TDMPrint dm;
    EXPECT_THROW(dm.ImpressaoCaixaRebiboBaixa(), std::runtime_error);
    EXPECT_TRUE(db.statements().isEmpty());
    ImpParam.ImpReciboCodigo = "77";
    recibo(1);
    db.on("CAIXA_RECEB_PARCELA").error("Invalid object name 'CAIXA_RECEB_PARCELA'");
    EXPECT_ANY_THROW(dm.ImpressaoCaixaRebiboBaixa());
    EXPECT_EQ(previas, 0);
    EXPECT_TRUE(jobs.empty());
}
