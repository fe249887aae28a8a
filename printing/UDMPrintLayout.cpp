#include "UDMPrintLayout.h"

#include "platform/report/Report.h"

#include <QFontMetricsF>
#include <QImage>

using namespace report;

QString Valor(const SqlQuery& q, const char* coluna)
{
    const QString c = QString::fromLatin1(coluna);
    if (q.isEmpty() || !q.hasField(c)) return {};
    return q.fieldAt(0, c).asString();
}

qint64 ChaveNumero(const SqlQuery& q, const char* coluna)
{
    const QString c = QString::fromLatin1(coluna);
    if (q.isEmpty() || !q.hasField(c)) return 1;
    const Field f = q.fieldAt(0, c);
    return f.isNull() || f.asTrimmed().isEmpty() ? qint64(1) : f.asInt();
}

namespace {

struct Coluna {
    const char* nome;
    const char* titulo;
    double largura;   // 0: the rest of the line
    Format formato;
};

const Coluna kColunas[] = {
    {"ITEM", "Iten", 9, Format::Integer},
    {"LOCALIZ", "Locação", 18, Format::Text},
    {"PRODCODBARRA", "Cód. Barras", 28, Format::Text},
    {"NOME", "Descrição", 0, Format::Text},
    {"FABRNOME", "Marca", 22, Format::Text},
    {"COR", "Cor", 16, Format::Text},
    {"SAIDPRODQUANT", "Quant.", 16, Format::Quantity},
    {"SAIDPRODUNID", "Unid.", 10, Format::Text},
    {"SAIDPRODVALUN", "Vlr. Unit.", 20, Format::Money},
    {"VLR_UNIT", "Vlr. Unit.", 20, Format::Money},
    {"DESCACRE", "Desc./Acr.", 18, Format::Money},
    {"VLRTOTAL", "Vlr. Total", 22, Format::Money},
    {"VLR_AV", "Vlr. Avista", 20, Format::Money},
    {"TOT_AV", "Total Avista", 22, Format::Money},
    {"PESO", "Peso", 16, Format::Quantity},
    {"VOLUME", "Volume", 16, Format::Quantity},
};

const Coluna* ColunaAchar(const QString& nome)
{
    for (const Coluna& c : kColunas)
        if (nome == QLatin1String(c.nome)) return &c;
    return nullptr;
}

} // namespace

QStringList ItensColunas(const Itens& o)
{
    if (!o.colunas.isEmpty()) return o.colunas;
    QStringList l{"ITEM"};
    if (o.locacao) l << "LOCALIZ";
    l << "PRODCODBARRA" << "NOME";
    if (o.marca) l << "FABRNOME";
    if (o.cor) l << "COR";
    l << "SAIDPRODQUANT" << "SAIDPRODUNID";
    if (o.avista) l << "VLR_UNIT" << "VLRTOTAL" << "VLR_AV" << "TOT_AV";
    else if (o.desconto) l << "SAIDPRODVALUN" << "DESCACRE" << "VLRTOTAL";
    else l << "VLR_UNIT" << "VLRTOTAL";
    return l;
}

Band& SomenteComLinhas(Band& b)
{
    return b.beforePrint([](BeforePrint& ev) { ev.print = ev.report.rowCount() > 0; });
}

void ItensMontar(Report& r, const Itens& o, const QString& titulo, double largura)
{
    const QStringList colunas = ItensColunas(o);
    double fixas = 0;
    for (const QString& n : colunas)
        if (const Coluna* c = ColunaAchar(n)) fixas += c->largura;
    const double resto = std::max(20.0, largura - fixas);
    double y = 0;
    Band& cab = r.pageHeader();
    if (!titulo.isEmpty()) {
        cab.text(0, 1, largura, 4.5, titulo, Style().bold().size(9));
        y = 5.5;
    }
    cab.height(y + 5.5).line(0, y + 5, largura, y + 5);
    if (!titulo.isEmpty()) SomenteComLinhas(cab);
    Band& det = r.detail();
    det.height(4.5);
    double x = 0;
    for (const QString& n : colunas) {
        const Coluna* c = ColunaAchar(n);
        if (!c) continue;
        const double w = c->largura > 0 ? c->largura : resto;
        QString cap = QString::fromUtf8(c->titulo);
        if (o.avista && n == u"VLR_UNIT") cap = QStringLiteral("Vlr. Prazo");
        if (o.avista && n == u"VLRTOTAL") cap = QStringLiteral("Total Prazo");
        Style s = Style().format(c->formato);
        if (c->formato == Format::Money || c->formato == Format::Quantity) s.right();
        Style sc = Style().bold();
        if (c->formato == Format::Money || c->formato == Format::Quantity) sc.right();
        cab.text(x, y + 0.5, w - 0.5, 4.5, cap, sc);
        if (c->largura == 0) s.stretch();
        det.field(x, 0, w - 0.5, 4.5, n, s);
        x += w;
    }
}

void ServicosMontar(Report& r, bool horas, const QString& ocorrencia, double largura)
{
    const Style b = Style().bold();
    Band& cab = SomenteComLinhas(r.pageHeader());
    cab.height(11).line(0, 0.5, largura, 0.5).text(0, 1, largura, 4.5, QStringLiteral("SERVIÇO REALIZADO"), Style().bold().size(9));
    Band& det = r.detail();
    det.height(4.5);
    if (horas) {
        cab.text(0, 6, 60, 4.5, QStringLiteral("Descrição"), b).text(60, 6, 16, 4.5, QStringLiteral("Q./ Horas"), Style().bold().right())
            .text(76, 6, 20, 4.5, QStringLiteral("Vlr Unit."), Style().bold().right())
            .text(96, 6, 18, 4.5, QStringLiteral("Desconto%"), Style().bold().right())
            .text(114, 6, 22, 4.5, QStringLiteral("Total"), Style().bold().right()).text(138, 6, 30, 4.5, QStringLiteral("Observação"), b)
            .text(168, 6, 22, 4.5, QStringLiteral("Tecnico"), b);
        det.field(0, 0, 60, 4.5, "SERVDESC", Style().stretch()).field(60, 0, 16, 4.5, "QUANT", Style().quantity())
            .field(76, 0, 20, 4.5, "VALUNI", Style().money()).field(96, 0, 18, 4.5, "DESCVLR", Style().money())
            .field(114, 0, 22, 4.5, "VALLIQ", Style().money()).field(138, 0, 30, 4.5, "LINHA").field(168, 0, 22, 4.5, "TECNICO");
    } else {
        cab.text(0, 6, 70, 4.5, QStringLiteral("Descrição"), b).text(70, 6, 25, 4.5, QStringLiteral("Valor"), Style().bold().right())
            .text(97, 6, 60, 4.5, QStringLiteral("Observação"), b).text(157, 6, 33, 4.5, QStringLiteral("Tecnico"), b);
        det.field(0, 0, 70, 4.5, "SERVDESC", Style().stretch()).field(70, 0, 25, 4.5, "VALLIQ", Style().money())
            .field(97, 0, 60, 4.5, "LINHA").field(157, 0, 33, 4.5, "TECNICO");
    }
    SomenteComLinhas(r.summary().height(5).text(0, 0.5, largura, 4.5, QStringLiteral("Ocorencia: ") + ocorrencia));
}

void ParcelasMontar(Report& r, double largura)
{
    const Style b = Style().bold();
    SomenteComLinhas(r.pageHeader())
        .height(11).line(0, 0.5, largura, 0.5).text(0, 1, largura, 4.5, QStringLiteral("PAGAMENTO"), Style().bold().size(9))
        .text(0, 6, 20, 4.5, QStringLiteral("Parcela"), b).text(20, 6, 30, 4.5, QStringLiteral("Vencimento"), b)
        .text(50, 6, 30, 4.5, QStringLiteral("Valor"), Style().bold().right()).text(85, 6, 105, 4.5, QStringLiteral("Forma de Pagto"), b);
    r.detail().height(4.5).field(0, 0, 20, 4.5, "PARCEL").field(20, 0, 30, 4.5, "PARCVENC", Style().date())
        .field(50, 0, 30, 4.5, "PARCVAL", Style().money()).field(85, 0, 105, 4.5, "FORMPAGTIPO");
}

void CheckListMontar(Band& b)
{
    const Style n = Style().bold();
    double y = b.altura() + 1;
    b.text(0, y, 190, 5, QStringLiteral("CHECK LIST - {DAT}"), Style().bold().size(10));
    y += 6;
    b.text(0, y, 60, 4, QStringLiteral("VEÍCULO"), n).text(60, y, 20, 4, QStringLiteral("SIM"), n).text(80, y, 20, 4, QStringLiteral("NÃO"), n)
        .text(100, y, 20, 4, QStringLiteral("FEITO"), n);
    y += 5;
    for (const char* item : {"AVARIAS", "PNEUS", "FREIOS", "MANUTENÇÃO SOLICITADA", "MANUTENÇÃO IDENTIFICADA"}) {
        b.text(0, y, 60, 4, QString::fromUtf8(item)).frame(62, y, 4, 4).frame(82, y, 4, 4).frame(102, y, 4, 4).line(122, y + 4, 190, y + 4);
        y += 5;
    }
    b.height(y + 1);
}

void TextoEmpurrar(BeforePrint& ev, const QString& nome)
{
    Element* e = ev.band.find(nome);
    if (!e || !e->visible) return;
    const QString texto = Report::formatValue(ev.value(e->text), e->style.format_);
    if (texto.isEmpty()) return;
    // Measured as the PDF is written (300 dots per inch).
    static const double dpi = 300;
    static const QImage medida = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        i.setDotsPerMeterX(int(dpi / 0.0254));
        i.setDotsPerMeterY(int(dpi / 0.0254));
        return i;
    }();
    QFont f(e->style.family_);
    f.setPointSizeF(e->style.size_);
    f.setBold(e->style.bold_);
    const QFontMetricsF fm(f, &medida);
    const double precisa =
        fm.boundingRect(QRectF(0, 0, e->mm.width() / 25.4 * dpi, 1e9), Qt::TextWordWrap, texto).height() / dpi * 25.4;
    const double extra = precisa - e->mm.height();
    if (extra <= 0) return;
    const double base = e->mm.bottom();
    for (Element& o : ev.band.elements())
        if (&o != e && o.mm.top() >= base - 1e-6) o.mm.translate(0, extra);
    e->mm.setHeight(precisa);
    ev.band.height(ev.band.altura() + extra);
}
