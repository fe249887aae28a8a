/*
 * Tests for the report engine. Each test builds bands (title, page header, group header and
 * footer, detail, summary, page footer, first-page footer), feeds rows through setData, and then
 * checks two things: the placements from layout() (per page, each with a band pointer, a y in
 * millimetres and the row range it covers) and the real outputs. PDFs are read back with the
 * pdftotext and pdfinfo command-line tools, XLSX files are unpacked with unzip, and printing and
 * preview go to a QPrinter in PDF mode and a scripted modal-dialog responder. These tools must be
 * on the PATH, because rodarReport returns only their standard output.
 */
#include "platform/money/Money.h"
#include "platform/report/Report.h"
#include "platform/report/ZintTardio.h"
#include "tests/support/ScriptedResponder.h"

#include <QDate>
#include <algorithm>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace report;

namespace {

// The result of waitForFinished is ignored. If the program is missing or runs past 30 s, the
// caller gets whatever output was buffered, often empty, and its contains checks fail instead of
// the test hanging.
QString rodarReport(const QString& programa, const QStringList& args)
{
    QProcess p;
    p.start(programa, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// "-layout" keeps the text in its page columns, and "-" writes to standard output. Pages come out
// separated by form feeds, which the first-page-footer test splits on.
QString pdfTexto(const QString& caminho) { return rodarReport("pdftotext", {"-layout", caminho, "-"}); }

// Sales by seller: a report a shop prints.
void montarVendas(Report& r, int linhas)
{
    r.setDocumentName("Vendas");
    QImage logo(60, 30, QImage::Format_RGB32);
    logo.fill(Qt::white);
    {
        // The painter lives in its own block so its destructor ends painting before the logo is
        // handed to image().
        QPainter p(&logo);
        p.fillRect(5, 5, 50, 20, Qt::darkBlue);
    }
    // Coordinates and sizes are in millimetres within the band. barcodeText encodes the literal
    // string given, while barcode() elsewhere takes a column name.
    r.title().height(20)
        .image(0, 0, 30, 15, logo)
        .text(35, 0, 120, 8, "Relatório de Vendas por Vendedor", Style().size(14).bold())
        .text(35, 8, 120, 6, "Loja Centro - período 01/03/2024 a 31/03/2024", Style().size(9))
        .barcodeText(160, 0, 30, 15, BarcodeType::QrCode, "https://exemplo.com.br/vendas");
    // The Valor label is right-aligned so it lines up with the money fields of the detail and the
    // sums below it.
    r.pageHeader().height(7)
        .text(0, 0, 25, 5, "Pedido", Style().bold())
        .text(25, 0, 25, 5, "Data", Style().bold())
        .text(50, 0, 90, 5, "Cliente", Style().bold())
        .text(150, 0, 40, 5, "Valor", Style().bold().right())
        .line(0, 6, 190, 6, 0.3);
    // The group breaks when the VENDEDOR value changes, so rows must arrive already ordered by it.
    // The header's {VENDEDOR} is filled from the group's rows.
    auto& g = r.group("VENDEDOR");
    g.header.height(7).text(0, 1, 190, 5, "Vendedor: {VENDEDOR}", Style().bold().size(9));
    // This footer has exactly three elements with a Sum third. The first test finds group footers
    // by that shape; no other band here matches it, since the summary has four elements and the
    // title's third is text.
    g.footer.height(8)
        .line(120, 1, 190, 1)
        .text(100, 2, 40, 5, "Total do vendedor:", Style().right())
        .sum(150, 2, 40, 5, "VALOR", Style().money().bold());
    r.detail().height(5)
        .field(0, 0, 25, 5, "PEDIDO")
        .field(25, 0, 25, 5, "DATA", Style().date())
        .field(50, 0, 90, 5, "CLIENTE")
        .field(150, 0, 40, 5, "VALOR", Style().money());
    // The summary sums and counts over every row, unlike the group footer, which restarts for each
    // seller.
    r.summary().height(12)
        .frame(100, 2, 90, 8)
        .text(102, 3, 40, 6, "Total geral:", Style().bold())
        .sum(150, 3, 38, 6, "VALOR", Style().money().bold())
        .count(102, 3, 20, 6);
    // {PAGES} can only be filled once the whole layout is known, so the page count is fixed before
    // any footer is printed.
    r.pageFooter().height(6).line(0, 0, 190, 0).text(0, 1, 190, 4, "Página {PAGE} de {PAGES}", Style().right().size(7));

    std::vector<QVariantList> rows;
    const QStringList vendedores{"ANA", "BRUNO", "CARLA"};
    for (int i = 0; i < linhas; ++i)
        rows.push_back({vendedores[i * 3 / linhas], 1000 + i, QDate(2024, 3, 1 + i % 28),
                        QString("Cliente D'Ávila %1").arg(i), QString("%1.5000").arg(10 + i)});
    r.setData({"VENDEDOR", "PEDIDO", "DATA", "CLIENTE", "VALOR"}, std::move(rows));
}

} // namespace

TEST(Report, GroupsCloseWithTheirSumsAndPagesRepeatTheHeader)
{
    Report r;
    montarVendas(r, 120);
    const Layout l = r.layout();
    // 120 rows of 5 mm cannot fit on two A4 pages, so at least three are expected.
    ASSERT_GE(l.pages.size(), 3u);
    // Every page begins with the page header (the first after the title) and stays inside the margins.
    for (size_t p = 0; p < l.pages.size(); ++p) {
        const auto& pagina = l.pages[p];
        // Only the first page carries the title, which is placed before the page header, hence
        // index 1 there and 0 elsewhere.
        EXPECT_EQ(pagina[p == 0 ? 1 : 0].band, &r.pageHeader());
        const auto& ultimo = pagina.back();
        // 281 mm is A4's 297 minus a 10 mm margin and the 6 mm page-footer height. The 1e-6
        // absorbs floating-point sums of band heights.
        EXPECT_LE(ultimo.y + ultimo.band->altura(), 297 - 10 - 6 + 1e-6);
    }
    // Each group footer covers exactly its seller's rows.
    std::vector<std::pair<int, int>> faixas;
    const Band* rodape = nullptr;
    for (const auto& pagina : l.pages)
        for (const auto& pl : pagina)
            if (pl.band->elements().size() == 3 && pl.band->elements()[2].kind == Element::Kind::Sum) {
                rodape = pl.band;
                faixas.emplace_back(pl.first, pl.last);
            }
    ASSERT_NE(rodape, nullptr);
    // Each footer must cover exactly one third of the 120 rows, even where a group crosses a page
    // break.
    EXPECT_EQ(faixas, (std::vector<std::pair<int, int>>{{0, 39}, {40, 79}, {80, 119}}));
}

TEST(Report, PdfReadsBackWithValuesSumsAndPageNumbers)
{
    QTemporaryDir dir;
    Report r;
    montarVendas(r, 60);
    const QString pdf = dir.filePath("vendas.pdf");
    QString erro;
    ASSERT_TRUE(r.writePdf(pdf, &erro)) << erro.toStdString();
    // When BALCAO_AMOSTRA_PDF is set, the generated PDF is copied there for a person to look at.
    // The old file is removed first because QFile::copy will not overwrite.
    if (!qEnvironmentVariableIsEmpty("BALCAO_AMOSTRA_PDF")) {
        QFile::remove(qEnvironmentVariable("BALCAO_AMOSTRA_PDF"));
        QFile::copy(pdf, qEnvironmentVariable("BALCAO_AMOSTRA_PDF"));
    }
    const QString t = pdfTexto(pdf);
    EXPECT_TRUE(t.contains(QString::fromUtf8("Relatório de Vendas por Vendedor")));
    EXPECT_TRUE(t.contains(QString::fromUtf8("Cliente D'Ávila 0")));
    // Row 1 is dated March 2nd; this checks the Date style prints day/month/year.
    EXPECT_TRUE(t.contains("02/03/2024"));
    EXPECT_TRUE(t.contains("Vendedor: BRUNO"));
    // ANA: rows 0..19, values 10.5 .. 29.5 -> 400,00; everything: 60 rows 10.5..69.5 -> 2.400,00
    EXPECT_TRUE(t.contains("400,00"));
    EXPECT_TRUE(t.contains("2.400,00"));
    const int paginas = int(r.layout().pages.size());
    // Both the first and last page footers must show the final page count, proving {PAGES} is
    // resolved after layout.
    EXPECT_TRUE(t.contains(QString::fromUtf8("Página 1 de %1").arg(paginas)));
    EXPECT_TRUE(t.contains(QString::fromUtf8("Página %1 de %1").arg(paginas)));
    // pdfinfo's page count must equal the layout's. The \b keeps "Pages: 3" from matching "Pages:
    // 30".
    EXPECT_EQ(rodarReport("pdfinfo", {pdf}).contains(QRegularExpression(QString("Pages:\\s+%1\\b").arg(paginas))), true);
}

TEST(Report, ReceiptIsOnePageAsLongAsItsContent)
{
    QTemporaryDir dir;
    Report r("Cupom");
    // receipt80 gives a roll page: one page whose height follows the content instead of breaking.
    r.page(PageSetup::receipt80());
    r.title().height(10).text(0, 0, 74, 5, "LOJA CENTRO", Style().bold().center());
    r.detail().height(4).field(0, 0, 50, 4, "ITEM").field(50, 0, 24, 4, "VALOR", Style().money());
    // The summary's sum uses the default style here, yet the check below still finds "250,00",
    // from 200 × 1.25.
    r.summary().height(20).sum(50, 0, 24, 4, "VALOR").barcode(0, 5, 74, 12, BarcodeType::Code128, "PEDIDO");
    std::vector<QVariantList> rows;
    for (int i = 0; i < 200; ++i) rows.push_back({QString("Item %1").arg(i), "1.25", "778899"});
    r.setData({"ITEM", "VALOR", "PEDIDO"}, rows);
    const Layout l = r.layout();
    ASSERT_EQ(l.pages.size(), 1u);
    // 3 + 10 + 800 + 20 + 3 = 836 mm: 3 mm at each end, the 10 mm title, 200 rows of 4 mm and the
    // 20 mm summary, all on one page.
    EXPECT_DOUBLE_EQ(l.pageSizeMm.height(), 3 + 10 + 200 * 4 + 20 + 3);
    ASSERT_TRUE(r.writePdf(dir.filePath("cupom.pdf")));
    const QString info = rodarReport("pdfinfo", {dir.filePath("cupom.pdf")});
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\b")));
    EXPECT_TRUE(pdfTexto(dir.filePath("cupom.pdf")).contains("250,00"));
}

TEST(Report, EmptyDataStillRendersTitleAndSummary)
{
    Report r;
    r.title().height(10).text(0, 0, 100, 5, "Sem dados");
    r.detail().height(5).field(0, 0, 50, 5, "X");
    r.summary().height(5).sum(0, 0, 50, 5, "X").count(60, 0, 20, 5);
    r.setData({"X"}, {});
    const Layout l = r.layout();
    ASSERT_EQ(l.pages.size(), 1u);
    // With no rows, no detail is placed: only the title and summary remain. No page header or
    // footer is defined.
    EXPECT_EQ(l.pages[0].size(), 2u);
    QTemporaryDir dir;
    ASSERT_TRUE(r.writePdf(dir.filePath("v.pdf")));
    // A sum over zero rows still prints, as 0,00 rather than an empty string.
    EXPECT_TRUE(pdfTexto(dir.filePath("v.pdf")).contains("0,00"));
}

TEST(Report, FormatsValuesTheBrazilianWay)
{
    struct Caso { QVariant v; Format f; QString esperado; };
    // Money has two decimals with dot thousands and comma decimals, and Quantity has three
    // decimals. DateTime drops seconds, ISO date text is parsed, and a null QVariant formats as an
    // empty string under any format.
    const std::vector<Caso> casos{
        {QString("1234.5"), Format::Money, "1.234,50"},
        {QVariant::fromValue(Money::fromString(u"-1500")), Format::Money, "-1.500,00"},
        {QString("2.5"), Format::Quantity, "2,500"},
        {42, Format::Integer, "42"},
        {QDate(2024, 12, 31), Format::Date, "31/12/2024"},
        {QString("2024-01-02 08:09:10"), Format::DateTime, "02/01/2024 08:09"},
        {QString("2024-01-02"), Format::Date, "02/01/2024"},
        {QVariant(), Format::Money, ""},
        {QString("D'Ávila"), Format::Text, "D'Ávila"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(Report::formatValue(c.v, c.f), c.esperado) << c.v.toString().toStdString();
}

TEST(Report, XlsxHoldsTheRowsWithNumbersAsNumbers)
{
    QTemporaryDir dir;
    Report r;
    montarVendas(r, 5);
    // The export lists columns in this order with these headings, independent of the PDF layout;
    // DATA is put last on purpose.
    r.setExportColumns({{"PEDIDO", "Pedido"}, {"CLIENTE", "Cliente"}, {"VALOR", "Valor"}, {"DATA", "Data"}});
    const QString xlsx = dir.filePath("vendas.xlsx");
    QString erro;
    ASSERT_TRUE(r.writeXlsx(xlsx, &erro)) << erro.toStdString();
    EXPECT_TRUE(rodarReport("unzip", {"-l", xlsx}).contains("xl/worksheets/sheet1.xml"));
    // unzip -p prints one archive member to standard output, so the sheet XML and the
    // shared-string table can be searched as text.
    const QString folha = rodarReport("unzip", {"-p", xlsx, "xl/worksheets/sheet1.xml"});
    const QString textos = rodarReport("unzip", {"-p", xlsx, "xl/sharedStrings.xml"});
    // "10.5000" was text in the data; it must be stored as a numeric cell value, not as a shared
    // string.
    EXPECT_TRUE(folha.contains("<v>10.5</v>"));     // a decimal text became a number
    EXPECT_TRUE(folha.contains("<v>1000</v>"));
    // An XML writer may or may not escape the apostrophe, so both spellings are accepted.
    EXPECT_TRUE(textos.contains(QString::fromUtf8("Cliente D&apos;Ávila 4")) || textos.contains(QString::fromUtf8("Cliente D'Ávila 4")));
    EXPECT_TRUE(textos.contains("Pedido"));
    // The target directory does not exist, so writing fails and erro must explain why.
    EXPECT_FALSE(r.writeXlsx(dir.filePath("nao/existe/x.xlsx"), &erro));
    EXPECT_FALSE(erro.isEmpty());
}

TEST(Report, BarcodesEncodeOnlyValidData)
{
    QImage img(400, 200, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // drawBarcode returns whether it drew. Valid digits for EAN-13 and Interleaved 2 of 5 succeed;
    // letters for EAN-13 are refused.
    EXPECT_TRUE(drawBarcode(p, QRectF(0, 0, 400, 100), BarcodeType::Ean13, "789100000001"));
    EXPECT_TRUE(drawBarcode(p, QRectF(0, 100, 400, 100), BarcodeType::Interleaved2of5, "12345678"));
    EXPECT_FALSE(drawBarcode(p, QRectF(0, 0, 10, 10), BarcodeType::Ean13, "ABC"));
    p.end();
    int pretos = 0;
    // Counts pure-black pixels on the scanline through the EAN-13 at y 50. More than 50 of 400
    // shows bars were actually painted.
    for (int x = 0; x < 400; ++x) pretos += img.pixel(x, 50) == QColor(Qt::black).rgb();
    EXPECT_GT(pretos, 50);
}

// A barcode or QR code that cannot be drawn stops the whole document, on
// every output, with what is missing; nothing reaches the file or the printer.
TEST(Report, ABarcodeThatCannotBeDrawnStopsThePrint)
{
    // Switches on the simulated missing library for one case and switches it off in the
    // destructor, so a failed assertion cannot leave the simulation on for later cases or tests.
    struct SemZint {
        explicit SemZint(bool ausente) { zintAusenteSimular(ausente); }
        ~SemZint() { zintAusenteSimular(false); }
    };
    struct Caso {
        const char* nome;
        bool semBiblioteca;
        const char* barras;       // the second slip's barcode
        bool qr;                  // a QR code in the title
        const char* motivo;       // empty: it prints
    };
    // The first case prints. Cases two and three simulate the missing library, for the detail
    // barcode and then a title QR code. The fourth case's data ends in a non-digit, which
    // Interleaved 2 of 5 cannot carry.
    const Caso casos[] = {
        {"the codes can be drawn", false, "34191790010104351004791020150008291070026000", true, ""},
        {"the library missing on the workstation", true, "34191790010104351004791020150008291070026000", false,
         "o código de barras Interleaved 2 of 5 não pode ser desenhado, a biblioteca de códigos de barras (libzint) não está "
         "instalada neste computador."},
        {"the library missing, a QR code in the title", true, "34191790010104351004791020150008291070026000", true,
         "o código de barras QR Code não pode ser desenhado, a biblioteca de códigos de barras (libzint)"},
        {"data the symbology cannot carry", false, "3419179001010435100479102015000829107002600A", false,
         "o código de barras Interleaved 2 of 5 não pode ser desenhado, os dados "
         "\"3419179001010435100479102015000829107002600A\" não cabem nesse código"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        SemZint semZint(k.semBiblioteca);
        Report r("Boleto");
        if (k.qr) r.title().height(20).barcodeText(0, 0, 20, 20, BarcodeType::QrCode, "00020126580014br.gov.bcb.pix");
        r.detail().height(20).field(0, 0, 100, 5, "NOSSO").barcode(0, 6, 103, 13, BarcodeType::Interleaved2of5, "BARRAS");
        // The first row's barcode is always valid, so a failure comes from the second row. The
        // whole document must stop even though an earlier slip could be drawn.
        r.setData({"NOSSO", "BARRAS"}, {{"1", "23791234500000100001234500000000000123456780"}, {"2", QString::fromUtf8(k.barras)}});
        // startsWith is used below, so the message may go on past the expected reason.
        const QString esperado = QStringLiteral("O documento \"Boleto\" não foi impresso: ") + QString::fromUtf8(k.motivo);
        // An empty motivo marks the case where the document must print.
        const bool imprime = !*k.motivo;
        QTemporaryDir dir;
        QString erro;
        EXPECT_EQ(r.writePdf(dir.filePath("b.pdf"), &erro), imprime);
        // A failed writePdf must leave no file behind, not a truncated one.
        EXPECT_EQ(QFile::exists(dir.filePath("b.pdf")), imprime);
        if (!imprime) EXPECT_TRUE(erro.startsWith(esperado)) << erro.toStdString();
        // The printer's bytes and the preview stop in the same way.
        QPrinter impressora(QPrinter::HighResolution);
        impressora.setOutputFormat(QPrinter::PdfFormat);
        // If the print path failed partway, this file would exist; its absence shows nothing
        // reached the printer.
        impressora.setOutputFileName(dir.filePath("impressora.pdf"));
        ScriptedResponder operador;
        // Accepts the preview dialog at once, so a successful case does not block waiting for
        // input.
        operador.onModal("QPrintPreviewDialog", [](QDialog&) { return int(QDialog::Accepted); });
        // PDF bytes, printing and preview are tried in turn. Each must either finish or throw
        // std::runtime_error carrying the same message as writePdf.
        const std::function<void()> saidas[] = {[&] { r.toPdf(true); }, [&] { r.print(impressora); }, [&] { r.preview(); }};
        for (const auto& saida : saidas) {
            try {
                saida();
                EXPECT_TRUE(imprime);
            } catch (const std::runtime_error& e) {
                EXPECT_FALSE(imprime) << e.what();
                EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(esperado)) << e.what();
            }
        }
        EXPECT_EQ(QFile::exists(dir.filePath("impressora.pdf")), imprime);
        // A failing preview must throw before the dialog opens, so no dialog is recorded.
        EXPECT_EQ(operador.dialogs().size(), imprime ? 1u : 0u);
    }
}

TEST(Report, PreviewRunsAsAModalDialogAndPaintsPages)
{
    ScriptedResponder operador;
    Report r("Vendas");
    montarVendas(r, 10);
    int paginasPintadas = 0;
    // Stands in for the operator: it drives the dialog's paintRequested with its own PDF printer.
    // The file exists only if the report painted into it.
    operador.onModal("QPrintPreviewDialog", [&](QDialog& d) {
        auto& prev = static_cast<QPrintPreviewDialog&>(d);
        QPrinter impressora(QPrinter::HighResolution);
        impressora.setOutputFormat(QPrinter::PdfFormat);
        QTemporaryDir dir;
        // The temporary directory is removed when the lambda returns, so the file must be checked
        // inside it.
        impressora.setOutputFileName(dir.filePath("p.pdf"));
        emit prev.paintRequested(&impressora);
        paginasPintadas = QFile::exists(dir.filePath("p.pdf")) ? 1 : 0;
        return int(QDialog::Accepted);
    });
    // preview returns the dialog's result code, here the Accepted value the responder chose.
    EXPECT_EQ(r.preview(), int(QDialog::Accepted));
    EXPECT_EQ(paginasPintadas, 1);
    EXPECT_EQ(operador.dialogs().size(), 1u);
}

namespace {

// Returns n rows per sale for sales 1 to vendas, ordered by sale. Each row is {sale number,
// "Produto v-i", "i.00"}, and the caller's setData names decide what each column means.
std::vector<QVariantList> itens(int n, int vendas = 1)
{
    std::vector<QVariantList> r;
    for (int v = 1; v <= vendas; ++v)
        for (int i = 1; i <= n; ++i) r.push_back({v, QString("Produto %1-%2").arg(v).arg(i), QString("%1.00").arg(i)});
    return r;
}

} // namespace

// A sub-report lists its own rows below its band, linked to the master row or
// not; its header repeats on every page it runs onto, and its summary sums only its rows.
TEST(Report, SubReportsFlowAcrossPagesWithTheirHeaderAndSums)
{
    Report itensVenda;
    itensVenda.pageHeader().height(6).text(0, 0, 100, 5, "Descrição", Style().bold());
    itensVenda.detail().height(5).field(0, 0, 100, 5, "NOME").field(150, 0, 40, 5, "VALOR", Style().money());
    itensVenda.summary().height(6).sum(150, 0, 40, 5, "VALOR");
    // 120 rows: 60 for each of sales 1 and 2.
    itensVenda.setData({"PEDIDO", "NOME", "VALOR"}, itens(60, 2));

    Report vendas("Vendas");
    vendas.pageHeader().height(8).text(0, 0, 190, 6, "LOJA CENTRO");
    // Each master row lists the sub-report rows whose PEDIDO matches its own, right below the
    // master's detail band.
    vendas.detail().height(7).text(0, 0, 100, 6, "Venda {PEDIDO}").subreport(itensVenda, "PEDIDO", "PEDIDO");
    vendas.summary().height(6).text(0, 0, 100, 5, "Fim");
    vendas.setData({"PEDIDO"}, {{1}, {2}});

    const Layout l = vendas.layout();
    ASSERT_GE(l.pages.size(), 3u);
    int detalhes = 0, cabecalhos = 0;
    std::vector<std::pair<int, int>> somas;
    for (const auto& pagina : l.pages) {
        // Pages the sub-report runs onto still start with the master's page header.
        EXPECT_EQ(pagina.front().band, &vendas.pageHeader());
        for (const Placement& pl : pagina) {
            if (pl.band == &itensVenda.detail()) {
                ++detalhes;
                // source tells which report a placement's row belongs to, so its fields are read
                // from the sub-report's data.
                EXPECT_EQ(pl.source, &itensVenda);
            }
            if (pl.band == &itensVenda.pageHeader()) ++cabecalhos;
            // rowAt maps the placement's first and last into sub-report row indices. Each summary
            // must cover only its own sale's 60 rows.
            if (pl.band == &itensVenda.summary()) somas.emplace_back(pl.rowAt(pl.first), pl.rowAt(pl.last));
        }
    }
    EXPECT_EQ(detalhes, 120);
    EXPECT_GT(cabecalhos, 2);   // once per sale and again on each page it runs onto
    // Each sale's summary covers only its own 60 rows: 0–59 for sale 1 and 60–119 for sale 2.
    EXPECT_EQ(somas, (std::vector<std::pair<int, int>>{{0, 59}, {60, 119}}));

    QTemporaryDir dir;
    ASSERT_TRUE(vendas.writePdf(dir.filePath("v.pdf")));
    const QString t = pdfTexto(dir.filePath("v.pdf"));
    EXPECT_TRUE(t.contains("Venda 2"));
    EXPECT_TRUE(t.contains("Produto 2-60"));
    // Exactly two matches: a sum over all 120 rows would print 3.660,00 instead.
    EXPECT_EQ(t.count("1.830,00"), 2);   // 1 + ... + 60 for each sale
}

// A before-print hook sees its row, may hide the band or change its height and
// elements for that print only, and runs once per output.
TEST(Report, BeforePrintHooksShapeEachPrint)
{
    Report r("Entrega");
    int chamadas = 0;
    // The field and the empty text named "aviso" start at height 5; the hook edits a per-print
    // copy of the band through ev.band.
    r.detail().height(5).field(0, 0, 80, 5, "NOME").text(100, 0, 80, 5, "").named("aviso")
        .beforePrint([&chamadas](BeforePrint& ev) {
            ++chamadas;
            const QString entrega = ev.value("ENTREGA").toString();
            // Setting print to false drops this row's band from the layout entirely.
            if (ev.value("NOME").toString() == "Oculto") ev.print = false;
            if (!entrega.isEmpty()) {
                ev.band.height(12);
                ev.band.find("aviso")->text = "Entrega: " + entrega;
            } else {
                ev.band.find("aviso")->visible = false;
            }
        });
    // First row: no delivery, so aviso is hidden and the height stays 5. Second row: hidden. Third
    // row: height 12 with aviso filled in.
    r.setData({"NOME", "ENTREGA"}, {{"Ana", ""}, {"Oculto", "x"}, {"Bruno", "15/03"}});
    const Layout l = r.layout();
    ASSERT_EQ(l.pages.size(), 1u);
    ASSERT_EQ(l.pages[0].size(), 2u);
    // The third row's band follows the first at +5 mm, since the hidden row takes no space.
    EXPECT_DOUBLE_EQ(l.pages[0][1].y - l.pages[0][0].y, 5);
    EXPECT_DOUBLE_EQ(l.pages[0][1].band->altura(), 12);
    EXPECT_DOUBLE_EQ(r.detail().altura(), 5);   // the layout's band is untouched

    // layout() already ran the hook, so the counter is reset to count writePdf alone: three rows,
    // three calls, including the hidden row.
    chamadas = 0;
    QTemporaryDir dir;
    ASSERT_TRUE(r.writePdf(dir.filePath("e.pdf")));
    EXPECT_EQ(chamadas, 3);
    const QString t = pdfTexto(dir.filePath("e.pdf"));
    EXPECT_TRUE(t.contains("Entrega: 15/03"));
    EXPECT_FALSE(t.contains("Oculto"));
    // The hidden row's "x" delivery was set on a band that is never printed.
    EXPECT_FALSE(t.contains("Entrega: x"));
}

// A printer gets every copy of the whole document, collated.
TEST(Report, CopiesRepeatTheDocumentOnThePrinter)
{
    Report r("Recibo");
    r.title().height(10).text(0, 0, 100, 6, "RECIBO");
    r.detail().height(5).field(0, 0, 80, 5, "NOME");
    // Only the row count matters here. itens puts the sale number in the column named NOME, so
    // every row prints "1".
    r.setData({"NOME", "PEDIDO", "VALOR"}, itens(70));
    r.copies(3);
    const int paginas = int(r.layout().pages.size());
    // A 10 mm title and 70 rows of 5 mm exceed one A4 page's usable height, giving two pages.
    ASSERT_EQ(paginas, 2);
    QTemporaryDir dir;
    QPrinter impressora(QPrinter::HighResolution);
    impressora.setOutputFormat(QPrinter::PdfFormat);
    impressora.setOutputFileName(dir.filePath("r.pdf"));
    r.print(impressora);
    // Three copies of two pages make six printer pages, collated, so the title appears once per
    // copy.
    EXPECT_TRUE(rodarReport("pdfinfo", {dir.filePath("r.pdf")}).contains(QRegularExpression("Pages:\\s+6\\b")));
    EXPECT_EQ(pdfTexto(dir.filePath("r.pdf")).count("RECIBO"), 3);
    // The PDF the operator saves is one copy.
    ASSERT_TRUE(r.writePdf(dir.filePath("u.pdf")));
    // writePdf ignores copies().
    EXPECT_EQ(pdfTexto(dir.filePath("u.pdf")).count("RECIBO"), 1);
}

// A stretching text grows its band to hold every line; the next band moves down.
TEST(Report, StretchingTextGrowsItsBand)
{
    Report r("Itens");
    // stretch lets the 30 mm-wide NOME field wrap and grow its band; VALOR keeps its fixed box.
    r.detail().height(5).field(0, 0, 30, 5, "NOME", Style().stretch()).field(150, 0, 40, 5, "VALOR", Style().money());
    const QString longo = "TINTA ACRÍLICA PREMIUM BRANCO NEVE FOSCO 18 LITROS RENDE MAIS FINAL";
    r.setData({"NOME", "VALOR"}, {{longo, "10"}, {"CURTO", "2"}});
    const Layout l = r.layout();
    ASSERT_EQ(l.pages[0].size(), 2u);
    const double primeira = l.pages[0][0].band->altura();
    // The long name needs at least three lines in 30 mm, hence more than 10 mm.
    EXPECT_GT(primeira, 10);
    // The second row starts right below the grown band, not at the template's 5 mm.
    EXPECT_DOUBLE_EQ(l.pages[0][1].y - l.pages[0][0].y, primeira);
    EXPECT_DOUBLE_EQ(l.pages[0][1].band->altura(), 5);
    EXPECT_DOUBLE_EQ(r.detail().altura(), 5);
    QTemporaryDir dir;
    ASSERT_TRUE(r.writePdf(dir.filePath("i.pdf")));
    const QString t = pdfTexto(dir.filePath("i.pdf"));
    // The last word being present shows the stretched text was wrapped, not cut.
    EXPECT_TRUE(t.contains("FINAL")) << t.toStdString();
    EXPECT_TRUE(t.contains("CURTO"));
}

// Each text sits in its box as its alignment says, vertically centred, cut with
// an ellipsis inside the box when too long, and in its own size wherever the
// same text is repeated in another size: read back from the words' boxes.
TEST(Report, TextsSitInTheirBoxesAsAligned)
{
    QTemporaryDir dir;
    Report r;
    r.title().height(60)
        .text(0, 0, 60, 8, "Esquerda", Style().size(10))
        .text(60, 0, 70, 8, "Centro", Style().size(10).center())
        .text(130, 0, 60, 8, "Direita", Style().size(10).right())
        .text(0, 10, 40, 6, "Igual", Style().size(8))
        .text(50, 10, 40, 12, "Igual", Style().size(20).bold())
        .text(100, 10, 40, 6, "Igual", Style().size(8).right())
        .text(0, 30, 30, 6, "Uma descrição longa demais para a coluna", Style().size(9));
    const QString pdf = dir.filePath("caixas.pdf");
    ASSERT_TRUE(r.writePdf(pdf));
    struct Palavra {
        QString texto;
        double x0, y0, x1, y1;
    };
    std::vector<Palavra> palavras;
    // Parses pdftotext -bbox output: one <word> per word with its box in points from the page's
    // top-left corner.
    static const QRegularExpression re(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    for (auto it = re.globalMatch(rodarReport("pdftotext", {"-bbox", pdf, "-"})); it.hasNext();) {
        const auto m = it.next();
        palavras.push_back({m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
    // Converts a band x or y to page points, adding the 10 mm margin: pt(0) ≈ 28.35 and pt(190) ≈
    // 566.9. The title band sits at the top margin, so the same offset serves y.
    const auto pt = [](double mm) { return (10 + mm) * 72 / 25.4; };   // the page's margins are 10 mm
    // n is counted down on each match, so achar returns the n-th occurrence (0-based) in reading
    // order, or null.
    const auto achar = [&](const QString& t, int n = 0) -> const Palavra* {
        for (const Palavra& p : palavras)
            if (p.texto == t && n-- == 0) return &p;
        return nullptr;
    };
    // The three "Igual" texts are told apart by occurrence index. The 20 pt one is 12 mm tall so
    // its larger face still fits.
    const struct {
        const char* texto;
        int ocorrencia;
        double x0, x1, y0, y1;   // the box, mm
        Align alinhamento;
        double corpo;            // points
    } casos[] = {
        {"Esquerda", 0, 0, 60, 0, 8, Align::Left, 10},  {"Centro", 0, 60, 130, 0, 8, Align::Center, 10},
        {"Direita", 0, 130, 190, 0, 8, Align::Right, 10}, {"Igual", 0, 0, 40, 10, 16, Align::Left, 8},
        {"Igual", 1, 50, 90, 10, 22, Align::Left, 20},   {"Igual", 2, 100, 140, 10, 16, Align::Right, 8},
    };
    for (const auto& c : casos) {
        const Palavra* p = achar(c.texto, c.ocorrencia);
        ASSERT_TRUE(p) << c.texto << " " << c.ocorrencia;
        const double meio = (pt(c.x0) + pt(c.x1)) / 2;
        if (c.alinhamento == Align::Left) EXPECT_NEAR(p->x0, pt(c.x0), 1) << c.texto;
        if (c.alinhamento == Align::Right) EXPECT_NEAR(p->x1, pt(c.x1), 1) << c.texto;
        if (c.alinhamento == Align::Center) EXPECT_NEAR((p->x0 + p->x1) / 2, meio, 1) << c.texto;
        // Vertical centring: the word's midline must lie within 1.5 pt of the box's midline.
        EXPECT_NEAR((p->y0 + p->y1) / 2, (pt(c.y0) + pt(c.y1)) / 2, 1.5) << c.texto << " " << c.ocorrencia;
        // A word box is about 1.16 times the point size tall, e.g. 23.2 ± 4 pt at size 20. This
        // shows each copy keeps its own size.
        EXPECT_NEAR(p->y1 - p->y0, c.corpo * 1.16, c.corpo * 0.2) << c.texto << " " << c.ocorrencia;
    }
    // The cut description: its first words, its last one ending in the ellipsis, all inside the box.
    const Palavra* primeira = achar("Uma");
    ASSERT_TRUE(primeira);
    double direita = 0;
    QString ultima;
    for (const Palavra& p : palavras)
        if (std::abs(p.y0 - primeira->y0) < 0.5) {
            direita = std::max(direita, p.x1);
            ultima = p.texto;
        }
    EXPECT_TRUE(ultima.endsWith(QChar(0x2026))) << ultima.toStdString();
    // pt(30) ≈ 113.4 points, the box's right edge; nothing may run past it.
    EXPECT_LE(direita, pt(30) + 0.5);
    EXPECT_FALSE(achar("coluna"));
}

// A first-page footer prints once, at the foot of the first page above the
// page footer: that page's rows stop above it, the next page fills to the
// page footer. On a roll it follows the content.
TEST(Report, FirstPageFooterOnTheFirstPageOnly)
{
    Report r("Folhas");
    r.title().height(10).text(0, 0, 190, 8, "TÍTULO");
    r.detail().height(5).field(0, 0, 80, 5, "NOME");
    r.pageFooter().height(6).text(0, 1, 190, 4, "Página {PAGE} de {PAGES}", Style().right());
    // The first-page footer's {NOME} field is filled from the first row.
    r.firstPageFooter().height(40).frame(0, 0, 190, 40).text(1, 1, 150, 5, "OBSERVAÇÕES DA PRIMEIRA FOLHA").text(1, 8, 150, 5, "{NOME}");
    std::vector<QVariantList> rows;
    // Zero-padding to three digits makes "Linha 001" unique, so it cannot also match "Linha 010".
    for (int i = 1; i <= 60; ++i) rows.push_back({QString("Linha %1").arg(i, 3, 10, QChar('0'))});
    r.setData({"NOME"}, rows);

    const Layout l = r.layout();
    ASSERT_EQ(l.pages.size(), 2u);
    // 297 - 10 margin - 6 page footer - 40 = 241: rows of 5 mm from 20 to 240 (44 of them).
    auto conta = [](const std::vector<Placement>& pg, const Band& b) { return std::count_if(pg.begin(), pg.end(), [&b](const Placement& p) { return p.band == &b; }); };
    // Page 1 holds the 10 mm title at y 10, then 44 rows from y 20 up to 240. Page 2 gets the
    // remaining 16.
    EXPECT_EQ(conta(l.pages[0], r.detail()), 44);
    EXPECT_EQ(conta(l.pages[1], r.detail()), 16);
    const Placement& rodape = l.pages[0].back();
    EXPECT_EQ(rodape.band, &r.firstPageFooter());
    // The footer sits at 241, right above the page footer, not right after the last row.
    EXPECT_DOUBLE_EQ(rodape.y, 241);
    for (const Placement& p : l.pages[0])
        if (p.band == &r.detail()) EXPECT_LE(p.y + 5, rodape.y + 1e-9);
    EXPECT_EQ(conta(l.pages[1], r.firstPageFooter()), 0);

    QTemporaryDir dir;
    ASSERT_TRUE(r.writePdf(dir.filePath("f.pdf")));
    QStringList paginas = pdfTexto(dir.filePath("f.pdf")).split('\f');
    while (!paginas.isEmpty() && paginas.back().trimmed().isEmpty()) paginas.removeLast();
    ASSERT_EQ(paginas.size(), 2);
    EXPECT_TRUE(paginas[0].contains("OBSERVAÇÕES DA PRIMEIRA FOLHA"));
    EXPECT_EQ(paginas[0].count("Linha 001"), 2);   // its field shows the first row
    EXPECT_TRUE(paginas[0].contains("Linha 044"));
    EXPECT_TRUE(paginas[0].contains("Página 1 de 2"));
    EXPECT_FALSE(paginas[1].contains("OBSERVAÇÕES"));
    EXPECT_TRUE(paginas[1].contains("Linha 045"));
    EXPECT_TRUE(paginas[1].contains("Linha 060"));
    EXPECT_TRUE(paginas[1].contains("Página 2 de 2"));

    Report rolo("Rolo");
    rolo.page(PageSetup::receipt80());
    rolo.detail().height(4).field(0, 0, 50, 4, "NOME");
    rolo.firstPageFooter().height(12).text(0, 0, 74, 4, "VOLTE SEMPRE");
    rolo.setData({"NOME"}, {{"A"}, {"B"}});
    const Layout lr = rolo.layout();
    ASSERT_EQ(lr.pages.size(), 1u);
    // On a roll there is no foot to anchor to: 3 + 8 + 12 + 3 = 26 mm tall, with the footer at y
    // 11, just after the two 4 mm rows.
    EXPECT_DOUBLE_EQ(lr.pageSizeMm.height(), 3 + 2 * 4 + 12 + 3);
    EXPECT_DOUBLE_EQ(lr.pages[0].back().y, 3 + 2 * 4);
}
