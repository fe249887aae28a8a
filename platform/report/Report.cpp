#include "Report.h"

#include "platform/money/Money.h"
#include "platform/ui/Ui.h"

#include <QBuffer>
#include <QDateTime>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QCryptographicHash>
#include <QPrinter>
#include <QRegularExpression>
#include <QSet>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <unordered_map>

namespace report {

Element& Band::add(Element::Kind k, double x, double y, double w, double h)
{
    Element e;
    e.kind = k;
    e.mm = QRectF(x, y, w, h);
    elements_.push_back(e);
    return elements_.back();
}

Band& Band::text(double x, double y, double w, double h, const QString& texto, const Style& s)
{
    Element& e = add(Element::Kind::Text, x, y, w, h);
    e.text = texto;
    e.style = s;
    return *this;
}

Band& Band::field(double x, double y, double w, double h, const QString& coluna, const Style& s)
{
    Element& e = add(Element::Kind::Field, x, y, w, h);
    e.text = coluna;
    e.style = s;
    return *this;
}

Band& Band::sum(double x, double y, double w, double h, const QString& coluna, const Style& s)
{
    Element& e = add(Element::Kind::Sum, x, y, w, h);
    e.text = coluna;
    e.style = s;
    return *this;
}

Band& Band::count(double x, double y, double w, double h, const Style& s)
{
    add(Element::Kind::Count, x, y, w, h).style = s;
    return *this;
}

Band& Band::line(double x1, double y1, double x2, double y2, double largura)
{
    add(Element::Kind::Line, x1, y1, x2 - x1, y2 - y1).lineWidth = largura;
    return *this;
}

Band& Band::frame(double x, double y, double w, double h, double largura)
{
    add(Element::Kind::Frame, x, y, w, h).lineWidth = largura;
    return *this;
}

Band& Band::image(double x, double y, double w, double h, const QImage& imagem)
{
    add(Element::Kind::Image, x, y, w, h).image = imagem;
    return *this;
}

Band& Band::barcode(double x, double y, double w, double h, BarcodeType tipo, const QString& coluna)
{
    Element& e = add(Element::Kind::Barcode, x, y, w, h);
    e.barcode = tipo;
    e.text = coluna;
    return *this;
}

Band& Band::barcodeText(double x, double y, double w, double h, BarcodeType tipo, const QString& dados)
{
    Element& e = add(Element::Kind::Barcode, x, y, w, h);
    e.barcode = tipo;
    e.text = dados;
    e.barcodeFromField = false;
    return *this;
}

Report::Report(const QString& documentName) : documentName_(documentName) {}

Group& Report::group(const QString& coluna)
{
    groups_.push_back(Group{coluna, {}, {}});
    return groups_.back();
}

void Report::setData(const QStringList& colunas, std::vector<QVariantList> linhas)
{
    columns_ = colunas;
    rows_ = std::move(linhas);
    columnIndex_.clear();
}

int Report::columnIndex(const QString& coluna) const
{
    const auto it = columnIndex_.constFind(coluna);
    if (it != columnIndex_.constEnd()) return *it;
    int indice = -1;
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].compare(coluna, Qt::CaseInsensitive) == 0) {
            indice = i;
            break;
        }
    columnIndex_.insert(coluna, indice);
    return indice;
}

QVariant Report::value(int row, const QString& coluna) const
{
    if (row < 0 || row >= rowCount()) return {};
    const int i = columnIndex(coluna);
    if (i < 0) return {};
    const QVariantList& r = rows_[size_t(row)];
    return i < r.size() ? r[i] : QVariant();
}

QString Report::formatValue(const QVariant& v, Format f)
{
    if (v.isNull() || !v.isValid()) return {};
    switch (f) {
    case Format::Text: break;
    case Format::Money:
    case Format::Quantity:
    case Format::Integer: return formatNumber(Money::fromVariant(v), f);
    case Format::Date:
    case Format::DateTime: {
        QDateTime d;
        if (v.metaType().id() == QMetaType::QDateTime) d = v.toDateTime();
        else if (v.metaType().id() == QMetaType::QDate) d = v.toDate().startOfDay();
        else {
            const QString s = v.toString().trimmed();
            d = QDateTime::fromString(s, Qt::ISODateWithMs);
            if (!d.isValid()) d = QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (!d.isValid()) d = QDate::fromString(s.left(10), Qt::ISODate).startOfDay();
        }
        if (!d.isValid()) return v.toString();
        return d.toString(f == Format::Date ? QStringLiteral("dd/MM/yyyy") : QStringLiteral("dd/MM/yyyy HH:mm"));
    }
    }
    return v.toString();
}

namespace {
// The formats whose values are amounts, read and added up as Money.
bool numerico(Format f) { return f == Format::Money || f == Format::Quantity || f == Format::Integer; }
}

QString Report::formatNumber(const Money& v, Format f)
{
    if (f == Format::Integer) return QString::number(v.inteiro());
    return v.toBr(f == Format::Quantity ? 3 : 2);
}

QString Report::expand(const QString& texto, int row, int pagina, int paginas) const
{
    if (!texto.contains(QLatin1Char('{'))) return texto;
    static const QRegularExpression marca(QStringLiteral(R"(\{(\w+)\})"), QRegularExpression::UseUnicodePropertiesOption);
    QString r;
    qsizetype de = 0;
    for (auto it = marca.globalMatch(texto); it.hasNext();) {
        const auto m = it.next();
        r += texto.mid(de, m.capturedStart() - de);
        const QString nome = m.captured(1);
        if (nome == QLatin1String("PAGE")) r += QString::number(pagina);
        else if (nome == QLatin1String("PAGES")) r += QString::number(paginas);
        else if (columns_.contains(nome, Qt::CaseInsensitive)) r += formatValue(value(row, nome), Format::Text);
        else r += m.captured(0);
        de = m.capturedEnd();
    }
    r += texto.mid(de);
    return r;
}

QVariant BeforePrint::value(const QString& coluna) const { return report.value(row, coluna); }

Band& Band::named(const QString& nome)
{
    if (!elements_.empty()) elements_.back().name = nome;
    return *this;
}

Element* Band::find(const QString& nome)
{
    for (Element& e : elements_)
        if (e.name == nome) return &e;
    return nullptr;
}

Band& Band::subreport(Report& r, const QString& masterColumn, const QString& detailColumn)
{
    subreports_.push_back(SubReport{&r, masterColumn, detailColumn});
    return *this;
}

// Lays a report and its sub-reports out on pages: bands flow down the page
// and move to the next one when they do not fit; the page header of the report
// and of every sub-report still printing repeat on each new page.
class Montador {
public:
    explicit Montador(const Report& r) : raiz_(r)
    {
        const PageSetup& pg = r.page_;
        topo_ = pg.marginsMm.top();
        fundo_ = pg.continuous ? std::numeric_limits<double>::max() / 4
                               : pg.sizeMm.height() - pg.marginsMm.bottom() - r.pageFooter_.altura();
    }

    Layout montar()
    {
        const auto [rodape, rodapeProprio] = resolver(raiz_, nullptr, raiz_.firstPageFooter_, raiz_.rows_.empty() ? -1 : 0);
        rodapePrimeira_ = rodape && !rodape->empty() ? rodape->altura() : 0;
        novaPagina();
        relatorio(raiz_, nullptr, true);
        if (rodapePrimeira_ > 0) {
            // On a roll it follows the content; on sheets it sits on the room kept for it.
            const double y = raiz_.page_.continuous ? y_ : fundo_ - rodapePrimeira_;
            out_.pages.front().push_back({rodape, y, raiz_.rows_.empty() ? -1 : 0, 0, raiz_.rowCount() - 1, nullptr, nullptr, rodapeProprio});
            if (raiz_.page_.continuous) y_ += rodapePrimeira_;
        }
        out_.pageSizeMm = raiz_.page_.sizeMm;
        if (raiz_.page_.continuous)
            out_.pageSizeMm.setHeight(y_ + raiz_.pageFooter_.altura() + raiz_.page_.marginsMm.bottom());
        return std::move(out_);
    }

private:
    using Linhas = std::shared_ptr<const std::vector<int>>;
    struct Ativo { const Report* r; Linhas linhas; int pos; };

    static int linhaDe(const Linhas& l, int pos) { return l ? (pos >= 0 && pos < int(l->size()) ? (*l)[size_t(pos)] : -1) : pos; }

    void novaPagina()
    {
        out_.pages.emplace_back();
        y_ = topo_;
        const int primeira = raiz_.rows_.empty() ? -1 : 0;
        if (out_.pages.size() == 1) fixa(raiz_, nullptr, raiz_.title_, primeira);
        fixa(raiz_, nullptr, raiz_.pageHeader_, primeira);
        for (const Ativo& a : ativos_) fixa(*a.r, a.linhas, a.r->pageHeader_, a.pos);
        inicioConteudo_ = y_;
    }

    // The band as its hook leaves it for this print, grown to hold its stretching
    // texts; null when the hook hides it.
    std::pair<const Band*, std::shared_ptr<const Band>> resolver(const Report& r, const Linhas& linhas, const Band& b, int pos)
    {
        const bool estica = std::any_of(b.elements().begin(), b.elements().end(), [](const Element& e) { return e.style.stretch_; });
        if (!b.hook() && !estica) return {&b, nullptr};
        auto copia = std::make_shared<Band>(b);
        copia->beforePrint(nullptr);
        const int linha = linhaDe(linhas, pos);
        if (b.hook()) {
            BeforePrint ev{r, linha, *copia};
            b.hook()(ev);
            if (!ev.print) return {nullptr, nullptr};
        }
        crescer(r, linha, *copia);
        const Band* p = copia.get();
        return {p, std::move(copia)};
    }

    // Measured as the PDF is written (300 dots per inch).
    static void crescer(const Report& r, int linha, Band& b)
    {
        static const double dpi = 300;
        static QImage medida = [] {
            QImage i(1, 1, QImage::Format_RGB32);
            i.setDotsPerMeterX(int(dpi / 0.0254));
            i.setDotsPerMeterY(int(dpi / 0.0254));
            return i;
        }();
        double altura = b.altura();
        for (Element& c : b.elements()) {
            if (!c.style.stretch_ || !c.visible) continue;
            QString texto;
            if (c.kind == Element::Kind::Text) texto = r.expand(c.text, linha, 1, 1);
            else if (c.kind == Element::Kind::Field) texto = Report::formatValue(r.value(linha, c.text), c.style.format_);
            else continue;
            if (texto.isEmpty()) continue;
            QFont f(c.style.family_);
            f.setPointSizeF(c.style.size_);
            f.setBold(c.style.bold_);
            f.setItalic(c.style.italic_);
            const QFontMetricsF fm(f, &medida);
            const double largura = c.mm.width() / 25.4 * dpi;
            const double precisa = fm.boundingRect(QRectF(0, 0, largura, 1e9), Qt::TextWordWrap, texto).height() / dpi * 25.4;
            if (precisa <= c.mm.height()) continue;
            c.mm.setHeight(precisa);
            altura = std::max(altura, c.mm.bottom());
        }
        b.height(altura);
    }

    // A band at the top of a page (title, page headers): never moves on.
    void fixa(const Report& r, const Linhas& linhas, const Band& b, int pos)
    {
        auto [banda, propria] = resolver(r, linhas, b, pos);
        if (!banda || banda->empty()) return;
        out_.pages.back().push_back({banda, y_, pos, 0, -1, &r == &raiz_ ? nullptr : &r, linhas, propria});
        y_ += banda->altura();
    }

    // Places a band (as its hook leaves it), then the sub-reports it carries.
    void colocar(const Report& r, const Linhas& linhas, const Band& b, int pos, int first, int last)
    {
        auto [banda, propria] = resolver(r, linhas, b, pos);
        if (!banda) return;
        if (!banda->empty()) {
            // A band that does not fit goes to the next page, unless the page holds nothing else.
            const double fundo = out_.pages.size() == 1 && !raiz_.page_.continuous ? fundo_ - rodapePrimeira_ : fundo_;
            if (y_ + banda->altura() > fundo + 1e-9 && y_ > inicioConteudo_ + 1e-9) novaPagina();
            Placement pl{banda, y_, pos, first, last, &r == &raiz_ ? nullptr : &r, linhas, propria};
            out_.pages.back().push_back(pl);
            y_ += banda->altura();
        }
        for (const SubReport& s : banda->subreports()) {
            if (!s.report) continue;
            const int linha = linhaDe(linhas, pos);
            Linhas filhas;
            if (!s.masterColumn.isEmpty() && !s.detailColumn.isEmpty()) {
                auto v = std::make_shared<std::vector<int>>();
                const QVariant mestre = r.value(linha, s.masterColumn);
                for (int i = 0; i < s.report->rowCount(); ++i)
                    if (s.report->value(i, s.detailColumn).toString() == mestre.toString()) v->push_back(i);
                filhas = std::move(v);
            }
            relatorio(*s.report, filhas, false);
        }
    }

    void relatorio(const Report& r, const Linhas& linhas, bool raiz)
    {
        const int n = linhas ? int(linhas->size()) : r.rowCount();
        if (!raiz) {
            colocar(r, linhas, r.title_, n > 0 ? 0 : -1, 0, -1);
            colocar(r, linhas, r.pageHeader_, n > 0 ? 0 : -1, 0, -1);
            ativos_.push_back({&r, linhas, n > 0 ? 0 : -1});
        }
        const int nGrupos = int(r.groups_.size());
        std::vector<int> inicio(size_t(nGrupos), 0);
        auto chave = [&](int g, int pos) { return r.value(linhaDe(linhas, pos), r.groups_[size_t(g)].column); };
        for (int i = 0; i < n; ++i) {
            if (!raiz) ativos_.back().pos = i;
            int mudou = nGrupos;   // the outermost group whose value changed
            if (i == 0) mudou = 0;
            else
                for (int g = 0; g < nGrupos; ++g)
                    if (chave(g, i) != chave(g, i - 1)) { mudou = g; break; }
            if (i > 0)
                for (int g = nGrupos - 1; g >= mudou; --g) colocar(r, linhas, r.groups_[size_t(g)].footer, i - 1, inicio[size_t(g)], i - 1);
            for (int g = mudou; g < nGrupos; ++g) {
                inicio[size_t(g)] = i;
                colocar(r, linhas, r.groups_[size_t(g)].header, i, i, i);
            }
            colocar(r, linhas, r.detail_, i, i, i);
        }
        if (n > 0)
            for (int g = nGrupos - 1; g >= 0; --g) colocar(r, linhas, r.groups_[size_t(g)].footer, n - 1, inicio[size_t(g)], n - 1);
        if (!raiz) ativos_.pop_back();
        colocar(r, linhas, r.summary_, n - 1, 0, n - 1);
    }

    const Report& raiz_;
    Layout out_;
    double topo_ = 0, fundo_ = 0, y_ = 0, inicioConteudo_ = 0;
    double rodapePrimeira_ = 0;   // the first page's footer band, kept free on that page
    std::vector<Ativo> ativos_;
};

Layout Report::layout() const { return Montador(*this).montar(); }

// What one render keeps from band to band: a font per style, and each text
// laid out once per font. Reports repeat the same amounts, names and captions
// on thousands of lines, and laying text out is the dearest part of drawing it.
class Pintor {
public:
    explicit Pintor(QPainter& p) : p(p) {}
    QPainter& p;

    // One line in the box, vertically centred, cut with an ellipsis so that it
    // never runs into its neighbour; drawn as QPainter::drawText would.
    void linha(const QRectF& area, const Style& s, QString texto)
    {
        Fonte& f = fonte(s);
        const QTextLine* l = &forma(f, texto);
        if (l->horizontalAdvance() > area.width()) {
            texto = f.medidas.elidedText(texto, Qt::ElideRight, area.width());
            if (texto.isEmpty()) return;
            l = &forma(f, texto);
        }
        const qreal altura = l->ascent() + l->descent();
        const qreal avanco = l->horizontalAdvance();
        const qreal y = (area.height() - altura) / 2;
        qreal x = 0;
        if (s.align_ == Align::Right) x = area.width() - avanco;
        else if (s.align_ == Align::Center) x = (area.width() - avanco) / 2;
        const bool corta = !area.contains(QRectF(area.x() + x, area.y() + y, l->naturalTextWidth(), altura));
        if (corta) {
            p.save();
            p.setClipRect(area, Qt::IntersectClip);
        }
        l->draw(&p, QPointF(area.x() + x, area.y() + y));
        if (corta) p.restore();
    }

    // Wrapped lines from the top of the box, clipped to it.
    void quebrado(const QRectF& area, const Style& s, const QString& texto)
    {
        Fonte& f = fonte(s);
        if (fonteAtual_ != &f) {
            p.setFont(f.font);
            fonteAtual_ = &f;
        }
        const int flags = s.align_ == Align::Right ? Qt::AlignRight : s.align_ == Align::Center ? Qt::AlignHCenter : Qt::AlignLeft;
        p.save();
        p.setClipRect(area);
        p.drawText(area, flags | Qt::AlignTop | Qt::TextWordWrap, texto);
        p.restore();
    }

private:
    struct Fonte {
        Fonte(const QFont& f, QPaintDevice* d) : font(f), medidas(f, d) {}
        QFont font;
        QFontMetricsF medidas;
        std::unordered_map<QString, std::unique_ptr<QTextLayout>> formas;
    };

    Fonte& fonte(const Style& s)
    {
        for (auto& [estilo, f] : fontes_)
            if (estilo.size_ == s.size_ && estilo.bold_ == s.bold_ && estilo.italic_ == s.italic_ && estilo.family_ == s.family_) return *f;
        QFont font(s.family_);
        font.setPointSizeF(s.size_);
        font.setBold(s.bold_);
        font.setItalic(s.italic_);
        fontes_.emplace_back(s, std::make_unique<Fonte>(font, p.device()));
        return *fontes_.back().second;
    }

    const QTextLine& forma(Fonte& f, const QString& texto)
    {
        auto it = f.formas.find(texto);
        if (it == f.formas.end()) {
            // Values that never repeat (descriptions, names) must not pile up without end.
            if (f.formas.size() >= 8192) f.formas.clear();
            QString uma = texto;
            for (QChar& c : uma)
                if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t')) c = QLatin1Char(' ');
            auto l = std::make_unique<QTextLayout>(uma, f.font, p.device());
            QTextOption o;
            o.setWrapMode(QTextOption::ManualWrap);
            o.setFlags(QTextOption::IncludeTrailingSpaces);
            l->setTextOption(o);
            l->setCacheEnabled(true);
            l->beginLayout();
            QTextLine linha = l->createLine();
            linha.setLineWidth(std::numeric_limits<int>::max() / 256.0);
            linha.setPosition(QPointF(0, 0));
            l->endLayout();
            it = f.formas.emplace(texto, std::move(l)).first;
        }
        linhas_ = it->second->lineAt(0);
        return linhas_;
    }

public:
    // The amounts of a column, each read once per render: a report shows an
    // amount and adds it up again in its group and in the summary.
    struct Numeros {
        std::vector<Money> valor;
        std::vector<char> nulo;
    };
    const Numeros& numeros(const Report& r, const QString& coluna)
    {
        auto& porColuna = numeros_[&r];
        const auto it = porColuna.find(coluna);
        if (it != porColuna.end()) return it->second;
        Numeros n;
        const size_t linhas = r.rows_.size();
        n.valor.resize(linhas);
        n.nulo.assign(linhas, 1);
        const int i = r.columnIndex(coluna);
        if (i >= 0)
            for (size_t l = 0; l < linhas; ++l) {
                const QVariantList& linha = r.rows_[l];
                if (i >= linha.size() || linha[i].isNull() || !linha[i].isValid()) continue;
                n.valor[l] = Money::fromVariant(linha[i]);
                n.nulo[l] = 0;
            }
        return porColuna.emplace(coluna, std::move(n)).first->second;
    }

private:
    std::vector<std::pair<Style, std::unique_ptr<Fonte>>> fontes_;
    std::unordered_map<const Report*, std::unordered_map<QString, Numeros>> numeros_;
    const Fonte* fonteAtual_ = nullptr;
    QTextLine linhas_;
};

void Report::paintBand(Pintor& pintor, const Placement& pl, double k, int pagina, int paginas) const
{
    QPainter& p = pintor.p;
    const double x0 = page_.marginsMm.left();
    const Report& fonte = pl.source ? *pl.source : *this;
    const int linha = pl.rowAt(pl.row);
    auto px = [k](const QRectF& r) { return QRectF(r.x() * k, r.y() * k, r.width() * k, r.height() * k); };
    for (const Element& e : pl.band->elements()) {
        if (!e.visible) continue;
        const QRectF mm = e.mm.translated(x0, pl.y);
        switch (e.kind) {
        case Element::Kind::Text:
        case Element::Kind::Field:
        case Element::Kind::Sum:
        case Element::Kind::Count: {
            QString texto;
            if (e.kind == Element::Kind::Text) texto = fonte.expand(e.text, linha, pagina, paginas);
            else if (e.kind == Element::Kind::Field) {
                const Format f = e.style.format_;
                if (!numerico(f)) texto = formatValue(fonte.value(linha, e.text), f);
                else if (linha >= 0 && linha < fonte.rowCount()) {
                    const Pintor::Numeros& n = pintor.numeros(fonte, e.text);
                    if (!n.nulo[size_t(linha)]) texto = formatNumber(n.valor[size_t(linha)], f);
                }
            } else if (e.kind == Element::Kind::Count) texto = QString::number(std::max(0, pl.last - pl.first + 1));
            else {
                const Pintor::Numeros& n = pintor.numeros(fonte, e.text);
                Money total;
                for (int r = pl.first; r <= pl.last; ++r) {
                    const int l = pl.rowAt(r);
                    if (l >= 0 && l < int(n.valor.size())) total += n.valor[size_t(l)];
                }
                const Format f = e.style.format_ == Format::Text ? Format::Money : e.style.format_;
                texto = numerico(f) ? formatNumber(total, f) : formatValue(QVariant::fromValue(total), f);
            }
            if (texto.isEmpty()) break;
            if (e.style.wrap_) pintor.quebrado(px(mm), e.style, texto);
            else pintor.linha(px(mm), e.style, texto);
            break;
        }
        case Element::Kind::Line:
            p.setPen(QPen(Qt::black, e.lineWidth * k));
            p.drawLine(QPointF(mm.left() * k, mm.top() * k), QPointF(mm.right() * k, mm.bottom() * k));
            break;
        case Element::Kind::Frame:
            p.setPen(QPen(Qt::black, e.lineWidth * k));
            p.setBrush(Qt::NoBrush);
            p.drawRect(px(mm));
            break;
        case Element::Kind::Image: {
            if (e.image.isNull()) break;
            // Kept in proportion, centred in its box.
            const QRectF area = px(mm);
            QSizeF s = QSizeF(e.image.size()).scaled(area.size(), Qt::KeepAspectRatio);
            p.drawImage(QRectF(area.center() - QPointF(s.width() / 2, s.height() / 2), s), e.image);
            break;
        }
        case Element::Kind::Barcode: {
            const QString dados = e.barcodeFromField ? fonte.value(linha, e.text).toString().trimmed() : e.text;
            if (!dados.isEmpty()) drawBarcode(p, px(mm), e.barcode, dados);
            break;
        }
        }
    }
}

void Report::prepareDevice(QPagedPaintDevice& d, double alturaMm) const
{
    const QPageSize tamanho(QSizeF(page_.sizeMm.width(), alturaMm), QPageSize::Millimeter, QString(),
                            QPageSize::ExactMatch);
    d.setPageLayout(QPageLayout(tamanho, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
}

int Report::render(QPagedPaintDevice& dispositivo, int vias) const { return render(dispositivo, layout(), vias); }

QString Report::barcodeFalha(const Layout& l) const
{
    std::vector<Placement> todas;
    for (const auto& pagina : l.pages) todas.insert(todas.end(), pagina.begin(), pagina.end());
    if (!pageFooter_.empty()) {
        const int ultimaLinha = rows_.empty() ? -1 : rowCount() - 1;
        todas.push_back(Placement{&pageFooter_, 0, ultimaLinha, 0, ultimaLinha, nullptr, nullptr, nullptr});
    }
    QSet<QString> vistos;
    for (const Placement& pl : todas) {
        const Report& fonte = pl.source ? *pl.source : *this;
        const int linha = pl.rowAt(pl.row);
        for (const Element& e : pl.band->elements()) {
            if (!e.visible || e.kind != Element::Kind::Barcode) continue;
            const QString dados = e.barcodeFromField ? fonte.value(linha, e.text).toString().trimmed() : e.text;
            if (dados.isEmpty() || vistos.contains(dados)) continue;
            vistos.insert(dados);
            const QString erro = barcodeErro(e.barcode, dados);
            if (!erro.isEmpty())
                return QStringLiteral("O documento%1 não foi impresso: o código de barras %2 não pode ser desenhado, %3.")
                    .arg(documentName_.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(documentName_),
                         barcodeTipoNome(e.barcode), erro);
        }
    }
    return {};
}

int Report::render(QPagedPaintDevice& dispositivo, const Layout& l, int vias) const
{
    // A document without its barcode or QR code is not paid or read: nothing goes out.
    if (const QString falha = barcodeFalha(l); !falha.isEmpty()) throw std::runtime_error(falha.toStdString());
    QPainter p(&dispositivo);
    if (!p.isActive()) return 0;
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::black);
    // Device units per millimetre; the origin is the paper's corner (no device margins).
    const double k = dispositivo.logicalDpiX() / 25.4;
    const int paginas = int(l.pages.size());
    Pintor pintor(p);
    for (int via = 0; via < std::max(1, vias); ++via)
        for (int i = 0; i < paginas; ++i) {
            if (i > 0 || via > 0) dispositivo.newPage();
            for (const Placement& pl : l.pages[size_t(i)]) paintBand(pintor, pl, k, i + 1, paginas);
            if (!pageFooter_.empty()) {
                const double y = page_.continuous ? l.pageSizeMm.height() - page_.marginsMm.bottom() - pageFooter_.altura()
                                                  : page_.sizeMm.height() - page_.marginsMm.bottom() - pageFooter_.altura();
                const int ultimaLinha = rows_.empty() ? -1 : rowCount() - 1;
                paintBand(pintor, Placement{&pageFooter_, y, ultimaLinha, 0, ultimaLinha, nullptr, nullptr, nullptr}, k, i + 1, paginas);
            }
        }
    p.end();
    return paginas;
}

// Hooks run once per output: the layout is made once and painted from there.
bool Report::writePdf(const QString& caminho, QString* erro) const
{
    QPdfWriter w(caminho);
    w.setResolution(300);
    w.setCreator(QStringLiteral("balcao"));
    w.setTitle(documentName_);
    const Layout l = layout();
    if (const QString falha = barcodeFalha(l); !falha.isEmpty()) {
        if (erro) *erro = falha;
        return false;
    }
    prepareDevice(w, page_.continuous ? l.pageSizeMm.height() : page_.sizeMm.height());
    if (render(w, l, 1) == 0) {
        if (erro) *erro = QStringLiteral("Não foi possível gravar o arquivo %1.").arg(caminho);
        return false;
    }
    return QFileInfo::exists(caminho);
}

QByteArray Report::toPdf(bool comVias) const
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter w(&buffer);
        w.setResolution(300);
        w.setCreator(QStringLiteral("balcao"));
        w.setTitle(documentName_);
        const Layout l = layout();
        prepareDevice(w, page_.continuous ? l.pageSizeMm.height() : page_.sizeMm.height());
        render(w, l, comVias ? copies_ : 1);
    }
    return buffer.data();
}

QByteArray Report::dataFingerprint() const
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    auto texto = [&h](const QString& t) {
        h.addData(t.toUtf8());
        h.addData(QByteArrayView("\x1f", 1));
    };
    texto(documentName_);
    texto(columns_.join(QLatin1Char('\x1e')));
    for (const QVariantList& linha : rows_) {
        for (const QVariant& v : linha) texto(v.toString());
        h.addData(QByteArrayView("\x1e", 1));
    }
    std::vector<const Band*> bandas{&title_, &pageHeader_, &detail_, &summary_, &pageFooter_, &firstPageFooter_};
    for (const Group& g : groups_) bandas.insert(bandas.end(), {&g.header, &g.footer});
    for (const Band* b : bandas)
        for (const SubReport& sub : b->subreports())
            if (sub.report) h.addData(sub.report->dataFingerprint());
    return h.result().toHex();
}

void Report::print(QPrinter& impressora) const
{
    impressora.setFullPage(true);
    impressora.setDocName(documentName_);
    // The copies are painted here, so that every driver gets them the same way.
    impressora.setCopyCount(1);
    const Layout l = layout();
    prepareDevice(impressora, page_.continuous ? l.pageSizeMm.height() : page_.sizeMm.height());
    render(impressora, l, copies_);
}

int Report::preview(QWidget* parent) const
{
    if (const QString falha = barcodeFalha(layout()); !falha.isEmpty()) throw std::runtime_error(falha.toStdString());
    QPrinter impressora(QPrinter::HighResolution);
    if (!printerName_.trimmed().isEmpty()) impressora.setPrinterName(printerName_.trimmed());
    QPrintPreviewDialog dialogo(&impressora, parent);
    dialogo.setWindowTitle(documentName_.isEmpty() ? QStringLiteral("Visualização") : documentName_);
    QObject::connect(&dialogo, &QPrintPreviewDialog::paintRequested, &dialogo,
                     ui::guardado([this](QPrinter* pr) { print(*pr); }));
    return ui::ModalExecutar(dialogo);
}

} // namespace report
