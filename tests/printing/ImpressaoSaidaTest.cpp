// A sale document laid out on the print service's datasets (header, items,
// totals) goes where the caller asks: the report output, where the operator
// previews it; a printer of a private CUPS scheduler, where the PDF that
// arrives is read back; and a raw text printer, which gets the exact bytes.
#include "ImpressaoTeste.h"
#include "core/Unit_Imp_Padrao_Geral.h"
#include "platform/report/Report.h"
#include "platform/textprint/TextPrint.h"
#include "tests/support/CupsPrivado.h"

#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace report;

namespace {

QString pdfTexto(const QString& caminho)
{
    QProcess p;
    p.start("pdftotext", {"-layout", caminho, "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

class ImpressaoSaidaTest : public ImpressaoTeste {
protected:
    void SetUp() override
    {
        ImpressaoTeste::SetUp();
        ImpPadraoReiniciar();
        db.on("CODIGO=175").rows({"VENDEDOR", "INDCLI", "INDICADOR", "INFDESAV", "MARCA", "IMAGEM"},
                                 {{"S", "N", "N", "N", "N", ""}});
        db.on("EMPNOME,EMPFANTASIA").rows({"EMPCODIGO", "EMPFANTASIA"}, {{2, "LOJA CENTRO"}});
        db.on("VENDSTAT='S'").rows({"PEDIDO", "CODVENDA", "CLIENTE", "DAT", "CLIECODIGO", "ORCASN", "VALDESCADI", "SAIDVALDESC", "QVIAS", "MAQCOD"},
                                   {{1500, "Nº 1500", "88 - MARIA D'ÁVILA", "12/12/2026", 88, "N", "0", "0", 2, QVariant()}});
        db.on("Order By SP.ITEM").rows({"ITEM", "NOME", "SAIDPRODQUANT", "VLR_UNIT", "VLRTOTAL"},
                                       {{1, "TINTA ACRÍLICA BRANCA 18L", "2.000", "189.90", "379.80"},
                                        {2, "ROLO DE LÃ 23CM", "1.000", "24.50", "24.50"}});
        db.proc("SP_IMPRESS_VENDA_TOTAL").rows({"DESCR", "VAL"}, {{"SUBTOTAL", "404.30"}, {"DESCONTO", "-4.30"}, {"TOTAL", "400.00"}});
        ImpParam.ImpPedido = "1500";
        ImpParam.ImpEmpresa = "2";
    }
    // The smoke document: company and sale in the header, the items with their
    // sum, the server's total lines; one copy per ImpVias.
    void montar(TDMPrint& dm)
    {
        dm.Abrirtabelas();
        itens.pageHeader().height(6).text(0, 0, 120, 5, "Descrição", Style().bold()).text(150, 0, 40, 5, "Vlr. Total", Style().bold().right());
        itens.detail().height(5).field(0, 0, 120, 5, "NOME").field(120, 0, 25, 5, "SAIDPRODQUANT", Style().quantity())
            .field(150, 0, 40, 5, "VLRTOTAL", Style().money());
        itens.summary().height(6).text(100, 0, 45, 5, "Total dos itens").sum(150, 0, 40, 5, "VLRTOTAL");
        totais.detail().height(5).field(100, 0, 45, 5, "DESCR").field(150, 0, 40, 5, "VAL", Style().money());
        RelatorioLigar(itens, dm.ADOQProdVend);
        RelatorioLigar(totais, dm.ADOSPTotalVenda.resultado());

        venda.setDocumentName("Venda");
        const QString loja = dm.ADOQEmpresa.field("EMPFANTASIA").asString();
        venda.title().height(12).text(0, 0, 190, 8, "", Style().size(14).bold()).named("loja")
            .beforePrint([loja](BeforePrint& ev) { ev.band.find("loja")->text = loja; });
        venda.detail().height(8).text(0, 0, 60, 6, "{CODVENDA}").text(60, 0, 130, 6, "Cliente: {CLIENTE}")
            .subreport(itens).subreport(totais);
        RelatorioLigar(venda, dm.ADOQVendas);
        venda.copies(ImpParam.ImpVias);
    }
    void conferirTexto(const QString& t, int vias = 1)
    {
        EXPECT_EQ(t.count("LOJA CENTRO"), vias) << t.toStdString();
        EXPECT_TRUE(t.contains(QString::fromUtf8("Nº 1500")));
        EXPECT_TRUE(t.contains(QString::fromUtf8("MARIA D'ÁVILA")));
        EXPECT_TRUE(t.contains(QString::fromUtf8("TINTA ACRÍLICA BRANCA 18L")));
        EXPECT_TRUE(t.contains("379,80"));
        EXPECT_TRUE(t.contains("404,30"));
        EXPECT_TRUE(t.contains("400,00"));
    }

    Report venda, itens, totais;
};

} // namespace

// Preview: the report output opens on the document with chat customer "0" and
// no message; its "Impressora" button previews the document.
TEST_F(ImpressaoSaidaTest, PreviewGoesToTheReportOutput)
{
    TDMPrint dm;
    montar(dm);
    ImpPadrao.ImpPadraoMensagem = "sobra de outro relatório";
    ImpParam.ImpDireto = false;
    bool saidaAberta = false;
    QString previa;
    operador.onModal("QPrintPreviewDialog", [&](QDialog& d) {
        QPrinter impressora(QPrinter::HighResolution);
        impressora.setOutputFormat(QPrinter::PdfFormat);
        impressora.setOutputFileName(pasta.filePath("previa.pdf"));
        emit static_cast<QPrintPreviewDialog&>(d).paintRequested(&impressora);
        previa = pdfTexto(pasta.filePath("previa.pdf"));
        return int(QDialog::Accepted);
    });
    operador.onModal("TFrm_Imp_Padrao_Geral", [&](QDialog& d) {
        auto& f = static_cast<TFrm_Imp_Padrao_Geral&>(d);
        saidaAberta = true;
        EXPECT_EQ(f.PP_Relatorio, &venda);
        EXPECT_EQ(Frm_Imp_Padrao_Geral, &f);
        EXPECT_EQ(ImpPadrao.ImpPadraoCliente, "0");
        EXPECT_TRUE(ImpPadrao.ImpPadraoMensagem.isEmpty());
        f.btn3->click();
        return int(QDialog::Rejected);
    });
    dm.RelatorioSaida(venda);
    EXPECT_TRUE(saidaAberta);
    EXPECT_EQ(Frm_Imp_Padrao_Geral, nullptr);
    conferirTexto(previa, 2);   // the preview shows the copies the printer would get
    EXPECT_TRUE(operador.messages().empty());

    // The PDF the operator saves holds one copy.
    ASSERT_TRUE(venda.writePdf(pasta.filePath("venda.pdf")));
    conferirTexto(pdfTexto(pasta.filePath("venda.pdf")));
}

// Printing straight to a printer that is not there stops with its message.
TEST_F(ImpressaoSaidaTest, MissingPrinterStopsWithAMessage)
{
    TDMPrint dm;
    montar(dm);
    ImpParam.ImpDireto = true;
    ImpParam.ImpImpressora = "NAO-EXISTE-balcao";
    try {
        dm.RelatorioSaida(venda, ImpressoraDestino::Escolhida);
        ADD_FAILURE() << "imprimiu numa impressora que não existe";
    } catch (const std::exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8("Impressora \"NAO-EXISTE-balcao\" não encontrada."));
    }
}

// The real peer: a private CUPS scheduler with two raw queues. The document
// printed straight arrives as a PDF whose text reads back, with its copies;
// raw text arrives byte for byte; a configured printer that the scheduler does
// not have falls back to its default printer.
TEST_F(ImpressaoSaidaTest, PrintsThroughAPrivateCupsScheduler)
{
    CupsPrivado cups;
    CUPS_PRIVADO_EXIGIR(cups);
    ASSERT_TRUE(cups.adicionarFila("balcao-a4", true)) << cups.erro().toStdString();
    ASSERT_TRUE(cups.adicionarFila("balcao-texto")) << cups.erro().toStdString();

    // Printer choice against the real spooler.
    db.on("FROM PARAMPROG").rows({"NOMEIMP1"}, {{"IMPRESSORA-DA-OUTRA-LOJA"}});
    TDMPrint dm;
    dm.CarregarImpressoraPadrao();
    EXPECT_EQ(ImpEst.ImpressoraPadrao, "balcao-a4");
    db.on("FROM PARAMPROG").rows({"NOMEIMP1"}, {{"balcao-texto"}});
    dm.CarregarImpressoraPadrao();
    EXPECT_EQ(ImpEst.ImpressoraPadrao, "balcao-texto");

    // The graphic document, two copies (the company's QVIAS).
    montar(dm);
    ImpParam.ImpDireto = true;
    ImpParam.ImpImpressora = "balcao-a4";
    dm.RelatorioSaida(venda, ImpressoraDestino::Escolhida);
    const QByteArray pdf = cups.aguardarSaida("balcao-a4");
    ASSERT_TRUE(pdf.startsWith("%PDF")) << pdf.left(200).toStdString() << cups.log().toStdString();
    QFile f(pasta.filePath("recebido.pdf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pdf);
    f.close();
    conferirTexto(pdfTexto(f.fileName()), 2);

    // Raw text: Windows-1252 bytes, control codes and all.
    const QString texto = QString::fromUtf8("\x1b@LOJA CENTRO\r\nNº 1500 - MARIA D'ÁVILA\r\nAÇÃO 2 x 189,90\r\n\x0c");
    QString erro;
    ASSERT_TRUE(textprint::sendRaw("balcao-texto", "Vendas Nuvar", textprint::toCp1252(texto), &erro)) << erro.toStdString();
    EXPECT_EQ(cups.aguardarSaida("balcao-texto"),
              QByteArray("\x1b@LOJA CENTRO\r\nN\xBA 1500 - MARIA D'\xC1VILA\r\nA\xC7\xC3O 2 x 189,90\r\n\x0c"));

    EXPECT_FALSE(textprint::sendRaw("nao-existe", "Vendas Nuvar", "x", &erro));
    EXPECT_EQ(erro, QString::fromUtf8("Impressora \"nao-existe\" não encontrada."));

    // A queue that refuses jobs: neither path reports success.
    ASSERT_TRUE(cups.adicionarFila("balcao-parada", false, false)) << cups.erro().toStdString();
    EXPECT_FALSE(textprint::sendRaw("balcao-parada", "Vendas Nuvar", "x", &erro));
    EXPECT_TRUE(erro.startsWith(QString::fromUtf8("Não foi possível imprimir em \"balcao-parada\""))) << erro.toStdString();
    ImpParam.ImpImpressora = "balcao-parada";
    EXPECT_THROW(dm.RelatorioSaida(venda, ImpressoraDestino::Escolhida), std::exception);
    EXPECT_TRUE(operador.messages().empty());
}
