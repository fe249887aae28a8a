#pragma once
// The report layer: a layout of bands filled from rows the caller gives,
// rendered with QPainter to a preview, a printer or a PDF, and exported as a
// spreadsheet. Positions and sizes are millimetres from the band's top left.
//
//   report::Report r("Vendas");
//   r.title().height(12).text(0, 0, 190, 8, "Vendas do dia", Style().size(14).bold().center());
//   r.pageHeader().height(6).text(0, 0, 30, 5, "Pedido").text(30, 0, 100, 5, "Cliente")
//                  .text(150, 0, 40, 5, "Valor", Style().right()).line(0, 5.5, 190, 5.5);
//   auto& g = r.group("VENDEDOR");
//   g.header.height(6).text(0, 0, 190, 5, "Vendedor: {VENDNOME}", Style().bold());
//   g.footer.height(6).sum(150, 0, 40, 5, "VALOR", Style().money().right().bold());
//   r.detail().height(5).field(0, 0, 30, 5, "PEDIDO").field(30, 0, 100, 5, "CLIENTE")
//              .field(150, 0, 40, 5, "VALOR", Style().money().right());
//   r.pageFooter().height(6).text(0, 1, 190, 4, "Página {PAGE} de {PAGES}", Style().right());
//   r.setData(columns, rows);
//   r.writePdf(path);
//
// A band may carry sub-reports (a list of their own data printed below the
// band, linked to the band's row or not) and a before-print hook that hides
// the band or changes its height and elements each time it prints. Copies
// repeat the whole document on a printer.
#include <QHash>
#include <QImage>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class Money;
class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QWidget;

namespace report {

enum class Align { Left, Center, Right };
// How a value is written: Money "1.234,56", Quantity "1.234,567", Date "31/12/2024".
enum class Format { Text, Money, Quantity, Integer, Date, DateTime };
enum class BarcodeType { Code128, Ean13, Interleaved2of5, QrCode, Code39 };

class Style {
public:
    Style& size(double pontos) { size_ = pontos; return *this; }
    Style& bold(bool b = true) { bold_ = b; return *this; }
    Style& italic(bool b = true) { italic_ = b; return *this; }
    Style& family(const QString& f) { family_ = f; return *this; }
    Style& left() { align_ = Align::Left; return *this; }
    Style& center() { align_ = Align::Center; return *this; }
    Style& right() { align_ = Align::Right; return *this; }
    Style& wrap(bool b = true) { wrap_ = b; return *this; }
    // Wraps, and the element and its band grow to hold every line.
    Style& stretch(bool b = true) { stretch_ = b; if (b) wrap_ = true; return *this; }
    Style& format(Format f) { format_ = f; return *this; }
    Style& money() { return format(Format::Money).right(); }
    Style& quantity() { return format(Format::Quantity).right(); }
    Style& integer() { return format(Format::Integer); }
    Style& date() { return format(Format::Date); }

    double size_ = 8;
    bool bold_ = false;
    bool italic_ = false;
    bool wrap_ = false;
    bool stretch_ = false;
    QString family_ = QStringLiteral("DejaVu Sans");
    Align align_ = Align::Left;
    Format format_ = Format::Text;
};

struct Element {
    enum class Kind { Text, Field, Sum, Count, Line, Frame, Image, Barcode };
    Kind kind = Kind::Text;
    QRectF mm;               // a line goes from the top left to the bottom right corner
    QString text;            // literal text with {COLUMN}, {PAGE} and {PAGES}; or the column
    Style style;
    double lineWidth = 0.2;  // mm
    QImage image;
    BarcodeType barcode = BarcodeType::Code128;
    bool barcodeFromField = true;
    QString name;            // for before-print hooks
    bool visible = true;
};

class Band;
class Report;

// What a before-print hook sees and may change: a copy of the band for this
// print only, the row it shows, and whether it prints at all.
struct BeforePrint {
    const Report& report;
    int row;                 // row of the report's data; -1 when none
    Band& band;
    bool print = true;
    QVariant value(const QString& coluna) const;
};

// A list printed below a band: all of its rows, or with a link only those whose
// detail column equals the band row's master column.
struct SubReport {
    Report* report = nullptr;   // not owned
    QString masterColumn, detailColumn;
};

class Band {
public:
    Band& height(double mm) { height_ = mm; return *this; }
    double altura() const { return height_; }
    bool empty() const { return height_ <= 0; }
    const std::vector<Element>& elements() const { return elements_; }
    std::vector<Element>& elements() { return elements_; }

    Band& text(double x, double y, double w, double h, const QString& texto, const Style& s = {});
    Band& field(double x, double y, double w, double h, const QString& coluna, const Style& s = {});
    // The sum of a column over the rows the band closes (its group, or all rows in the summary).
    Band& sum(double x, double y, double w, double h, const QString& coluna, const Style& s = Style().money());
    Band& count(double x, double y, double w, double h, const Style& s = Style().integer().right());
    Band& line(double x1, double y1, double x2, double y2, double largura = 0.2);
    Band& frame(double x, double y, double w, double h, double largura = 0.2);
    Band& image(double x, double y, double w, double h, const QImage& imagem);
    Band& barcode(double x, double y, double w, double h, BarcodeType tipo, const QString& coluna);
    Band& barcodeText(double x, double y, double w, double h, BarcodeType tipo, const QString& dados);
    // Names the element added last, so that a hook can find it.
    Band& named(const QString& nome);
    Element* find(const QString& nome);
    Band& subreport(Report& r, const QString& masterColumn = {}, const QString& detailColumn = {});
    const std::vector<SubReport>& subreports() const { return subreports_; }
    Band& beforePrint(std::function<void(BeforePrint&)> f) { hook_ = std::move(f); return *this; }
    const std::function<void(BeforePrint&)>& hook() const { return hook_; }

private:
    Element& add(Element::Kind k, double x, double y, double w, double h);
    double height_ = 0;
    std::vector<Element> elements_;
    std::vector<SubReport> subreports_;
    std::function<void(BeforePrint&)> hook_;
};

struct Group {
    QString column;   // a new group starts where this column's value changes
    Band header;
    Band footer;
};

struct PageSetup {
    QSizeF sizeMm{210, 297};
    QMarginsF marginsMm{10, 10, 10, 10};
    // A roll of paper: one page as long as the content.
    bool continuous = false;
    static PageSetup A4() { return {}; }
    static PageSetup A4Landscape() { return {QSizeF(297, 210), QMarginsF(10, 10, 10, 10), false}; }
    static PageSetup receipt80() { return {QSizeF(80, 297), QMarginsF(3, 3, 3, 3), true}; }
    double usableWidth() const { return sizeMm.width() - marginsMm.left() - marginsMm.right(); }
};

// Where a band lands on a page, with the rows it stands for.
struct Placement {
    const Band* band = nullptr;
    double y = 0;      // mm from the top of the page
    int row = -1;      // the row whose fields it shows
    int first = 0;     // the rows its sums and counts cover (positions in `rows`)
    int last = -1;
    const Report* source = nullptr;              // whose data; the report itself when null
    std::shared_ptr<const std::vector<int>> rows;  // a sub-report's rows; all rows when null
    std::shared_ptr<const Band> own;             // the band as a hook left it
    int rowAt(int posicao) const { return rows ? (posicao >= 0 && posicao < int(rows->size()) ? (*rows)[size_t(posicao)] : -1) : posicao; }
};

struct Layout {
    std::vector<std::vector<Placement>> pages;
    QSizeF pageSizeMm;
};

class Report {
public:
    explicit Report(const QString& documentName = {});
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    const QString& documentName() const { return documentName_; }
    void setDocumentName(const QString& n) { documentName_ = n; }
    Report& page(const PageSetup& p) { page_ = p; return *this; }
    const PageSetup& pageSetup() const { return page_; }

    Band& title() { return title_; }
    Band& pageHeader() { return pageHeader_; }
    Band& detail() { return detail_; }
    Band& summary() { return summary_; }
    Band& pageFooter() { return pageFooter_; }
    // Printed once, at the foot of the first page just above the page footer
    // (after the content on a roll); the first page's bands stop above it and
    // the later pages use that room. Its hook runs before the pages are laid out.
    Band& firstPageFooter() { return firstPageFooter_; }
    // Groups nest in the order they are added: the first is the outermost.
    Group& group(const QString& coluna);

    void setData(const QStringList& colunas, std::vector<QVariantList> linhas);
    const QStringList& columns() const { return columns_; }
    const std::vector<QVariantList>& rows() const { return rows_; }
    int rowCount() const { return int(rows_.size()); }
    QVariant value(int row, const QString& coluna) const;
    // Copies a printer gets of the whole document (collated).
    // Names the document by what it shows (its name and the data of it and of
    // its sub-reports), not by when it was laid out: the same document built
    // again gives the same value.
    QByteArray dataFingerprint() const;
    // The printer the document goes to, printed or previewed (empty: the
    // workstation's default).
    void setPrinterName(const QString& n) { printerName_ = n; }
    const QString& printerName() const { return printerName_; }
    Report& copies(int n) { copies_ = n < 1 ? 1 : n; return *this; }
    int copies() const { return copies_; }
    // Columns of the spreadsheet and their captions; all data columns by default.
    void setExportColumns(const std::vector<std::pair<QString, QString>>& colunas) { export_ = colunas; }

    Layout layout() const;
    // Every output first checks that each barcode and QR code of the layout
    // can be drawn: one that cannot stops it with a message naming what is
    // missing (writePdf returns false with it; the others throw
    // std::runtime_error), and nothing is printed.
    // Paints every page on the device, `vias` times; returns the number of pages of one copy.
    int render(QPagedPaintDevice& dispositivo, int vias = 1) const;
    bool writePdf(const QString& caminho, QString* erro = nullptr) const;
    // The document as PDF bytes, with its copies when `comVias` (what a printer gets).
    QByteArray toPdf(bool comVias) const;
    bool writeXlsx(const QString& caminho, QString* erro = nullptr) const;
    void print(QPrinter& impressora) const;
    // The preview, from which the operator prints; returns the dialog's result.
    int preview(QWidget* parent = nullptr) const;

    // A value as a format writes it.
    static QString formatValue(const QVariant& v, Format f);
    // An amount as Money, Quantity or Integer write it.
    static QString formatNumber(const Money& v, Format f);

private:
    friend class Montador;
    friend class Pintor;
    void paintBand(class Pintor& p, const Placement& pl, double k, int pagina, int paginas) const;
    int columnIndex(const QString& coluna) const;
    QString expand(const QString& texto, int row, int pagina, int paginas) const;
    void prepareDevice(QPagedPaintDevice& d, double alturaMm) const;
    // The first barcode or QR code of the layout that cannot be drawn, as the
    // operator is told; empty when every one can.
    QString barcodeFalha(const Layout& l) const;
    int render(QPagedPaintDevice& dispositivo, const Layout& l, int vias) const;

    QString documentName_;
    QString printerName_;
    PageSetup page_;
    Band title_, pageHeader_, detail_, summary_, pageFooter_, firstPageFooter_;
    std::deque<Group> groups_;
    QStringList columns_;
    std::vector<QVariantList> rows_;
    mutable QHash<QString, int> columnIndex_;   // a column's position by the name as asked
    std::vector<std::pair<QString, QString>> export_;
    int copies_ = 1;
};

// Draws a barcode of libzint scaled into the rectangle (device units);
// false when the data cannot be encoded in that symbology.
bool drawBarcode(QPainter& p, const QRectF& area, BarcodeType tipo, const QString& dados);

// Why a code of that type cannot be drawn with those data (the library
// missing, data the symbology cannot carry); empty when it can.
QString barcodeErro(BarcodeType tipo, const QString& dados);
QString barcodeTipoNome(BarcodeType tipo);

// Loads the barcode library now (as a dialog opens that will draw one), not at
// the first code drawn; false when it is not there.
bool barcodePreparar();

} // namespace report
