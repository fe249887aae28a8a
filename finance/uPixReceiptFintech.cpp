/*
 * Renders a PIX charge as a PNG card and stores it under a new name in the private folder. Drawing
 * first makes the QR bitmap and measures two font heights. PixReciboMedir then turns those numbers
 * into every box and text top, working from the top down, so the painting code only fills the
 * rectangles it is given. The shared helpers (rounded boxes, fitted pictures, text lines) each set
 * their own pen, brush or font on the one QPainter. The typeface is registered on first use and
 * reused after that.
 */
#include "uPixReceiptFintech.h"

#include "uNuvarLogoResource.h"

#include "platform/paths/Paths.h"
#include "platform/report/QRCode.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImageReader>
#include <QPainter>

namespace {

constexpr int kModulo = 6;
// kMargem is the gap between the image edge and the card; kEspaco is how far each inner box sits
// inside the card.
constexpr int kMargem = 24;
constexpr int kEspaco = 18;
constexpr int kLogoAltura = 48;
constexpr int kRodapeAltura = 110;
// The vertical step between detail lines, used both to measure them and to draw them.
constexpr int kPassoLinhas = 18;

const QColor kFundo(250, 247, 246);
const QColor kSombra(236, 230, 227);
const QColor kBorda(240, 234, 230);
const QColor kDestaque(107, 178, 24);

// The card's typeface is not on Linux; DejaVu Sans (Debian fonts-dejavu-core)
// stands in, registered on the first card so that start-up does not pay for it.
QString familia()
{
    // The first file that registers gives the family name, and the second counts only if the first
    // failed. When neither registers, the plain family name is left for Qt to match.
    static const QString f = [] {
        QString nome;
        for (const char* arquivo : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"}) {
            const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(arquivo));
            // value(0) is empty when no family comes back, so the next file still gets its chance.
            if (id >= 0 && nome.isEmpty()) nome = QFontDatabase::applicationFontFamilies(id).value(0);
        }
        return nome.isEmpty() ? QStringLiteral("DejaVu Sans") : nome;
    }();
    return f;
}

// Sizes in points at 96 dots per inch, as pixels, so the card does not depend
// on the screen it was made on.
QFont fonte(int pixels, bool negrito = false)
{
    QFont f(familia());
    f.setPixelSize(pixels);
    f.setBold(negrito);
    return f;
}
QFont fonteTitulo() { return fonte(20, true); }
QFont fonteTexto(bool negrito = false) { return fonte(13, negrito); }
QFont fonteRodape() { return fonte(12); }

// Text whose top-left corner is at (x, y).
void textoDesenhar(QPainter& p, int x, int y, const QString& texto)
{
    // drawText takes the baseline, so adding the ascent turns the top-left corner into that
    // baseline.
    p.drawText(x, y + p.fontMetrics().ascent(), texto);
}

QString logoFabricante()
{
    const QString nome = QStringLiteral("dazuziravudu.vez");
    const QString aoLado = Paths::arquivoPrograma(nome);
    // The file beside the program takes precedence over the embedded copy.
    if (QFileInfo::exists(aoLado)) return aoLado;
    try {
        return LogoRecursoExtrair(nome);
    } catch (const std::exception&) {
        // An empty path makes the footer draw without a logo.
        return {};   // a card without the footer logo
    }
}

QRect caixa(int x1, int y1, int x2, int y2) { return QRect(x1, y1, x2 - x1, y2 - y1); }

} // namespace

PixReciboGeometria PixReciboMedir(int qrLado, int linhas, bool comLogo, bool comLink, int alturaTitulo,
                                  int alturaTexto)
{
    PixReciboGeometria g;
    // Example: qrLado 200 gives a width of 200+48+36=284 and a right edge dir of 260, so qrCaixa
    // spans from 42 to 242, exactly the QR's width.
    g.largura = qrLado + 2 * kMargem + 2 * kEspaco;
    const int esq = kMargem, topo = kMargem, dir = g.largura - kMargem;
    const int logo = comLogo ? kLogoAltura : 0;
    // The header holds the title, the subtitle and then either the logo plus 32 or just 22, plus
    // 14. With a title of 24, text of 16 and no logo: 24+16+22+14=76.
    const int cabecalho = alturaTitulo + alturaTexto + (logo ? logo + 32 : 22) + 14;
    g.cabecalho = caixa(esq + 1, topo + 1, dir - 1, topo + cabecalho);
    g.tituloTopo = topo + 16;
    g.subtituloTopo = topo + alturaTitulo + 22;
    if (logo) g.logo = caixa(esq + kEspaco, g.subtituloTopo + alturaTexto + 10, dir - kEspaco,
                             g.subtituloTopo + alturaTexto + 10 + logo);
    const int base = topo + cabecalho;
    // Height qrLado+32: the QR is drawn 16 below the box top, which leaves 16 below it.
    g.qrCaixa = caixa(esq + kEspaco, base + 12, dir - kEspaco, base + qrLado + 44);
    g.linhasTopo = base + qrLado + 44 + 16;
    const int y = g.linhasTopo + kPassoLinhas * linhas;
    if (comLink) g.link = caixa(esq + kEspaco, y + 14, dir - kEspaco, y + 52);
    // The footer starts 12 below the link box, or 28 below the last line when there is no link.
    g.rodapeTopo = (comLink ? y + 52 : y + 16) + 12;
    g.rodapeLogo = caixa(esq + kEspaco, g.rodapeTopo + 34, dir - kEspaco, g.rodapeTopo + kRodapeAltura - 12);
    // The card ends at rodapeTopo+kRodapeAltura+46, so the extra 24 gives a bottom margin equal to
    // kMargem and leaves room for the shadow offset.
    g.altura = g.rodapeTopo + kRodapeAltura + 70;
    g.cartao = caixa(kMargem, kMargem, g.largura - kMargem, g.rodapeTopo + kRodapeAltura + 46);
    return g;
}

QImage PixReciboDesenhar(const QString& codigo, const QStringList& linhas, const TPixReceiptOptions& o)
{
    // A code that yields no bitmap makes the whole card empty, and PixReciboGerar then returns
    // empty.
    const QImage qr = QRCodeBitmapGerar(codigo, kModulo);
    if (qr.isNull()) return {};
    // A path that is a file but is not a readable picture still reserves the logo slot, which
    // stays blank.
    const bool comLogo = !o.ClientLogoPath.isEmpty() && QFileInfo(o.ClientLogoPath).isFile();
    const PixReciboGeometria g =
        PixReciboMedir(qr.width(), int(linhas.size()), comLogo, !o.LinkUrl.isEmpty(),
                       QFontMetrics(fonteTitulo()).height(), QFontMetrics(fonteTexto()).height());

    QImage img(g.largura, g.altura, QImage::Format_RGB888);
    img.fill(kFundo);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The shadow is painted first, shifted 6 right and 8 down, so the card covers it except along
    // the bottom-right edge.
    CaixaArredondadaDesenhar(p, g.cartao.translated(6, 8), 18, 1, kSombra, kSombra);
    CaixaArredondadaDesenhar(p, g.cartao, 18, 1, kBorda, Qt::white);

    // dir is left plus width, matching the x2 that caixa was built from (QRect::right would be one
    // less).
    const int esq = g.cartao.left(), dir = g.cartao.left() + g.cartao.width();
    CaixaArredondadaDesenhar(p, g.cabecalho, 18, 1, kBorda, Qt::white);
    p.setPen(QPen(kDestaque, 3));
    // Drawn after the header box so the accent stays over the header's border.
    p.drawLine(esq + kEspaco, g.cartao.top() + 1, dir - kEspaco, g.cartao.top() + 1);
    auto centrado = [&](const QFont& f, const QColor& cor, int y, const QString& texto) {
        if (texto.isEmpty()) return;
        p.setFont(f);
        p.setPen(cor);
        textoDesenhar(p, esq + (dir - esq - p.fontMetrics().horizontalAdvance(texto)) / 2, y, texto);
    };
    centrado(fonteTitulo(), Qt::black, g.tituloTopo, o.Title);
    centrado(fonteTexto(), QColor(102, 102, 102), g.subtituloTopo, o.Subtitle);
    if (comLogo) ImagemAjustadaDesenhar(p, o.ClientLogoPath, g.logo);

    CaixaArredondadaDesenhar(p, g.qrCaixa, 14, 1, kBorda, Qt::white);
    // Centred across the box and 16 below its top, as PixReciboMedir assumed.
    p.drawImage(g.qrCaixa.left() + (g.qrCaixa.width() - qr.width()) / 2, g.qrCaixa.top() + 16, qr);

    p.setFont(fonteTexto());
    p.setPen(Qt::black);
    LinhasTextoDesenhar(p, linhas, kPassoLinhas, g.linhasTopo, esq + kEspaco);

    if (!o.LinkUrl.isEmpty()) {
        CaixaArredondadaDesenhar(p, g.link, 14, 2, kDestaque, Qt::white);
        p.setPen(kDestaque);
        p.setFont(fonteTexto(true));
        textoDesenhar(p, g.link.left() + 14, g.link.top() + 10, QStringLiteral("Link:"));
        // One line however long: the card keeps the QR code's width.
        p.setFont(fonteTexto());
        textoDesenhar(p, g.link.left() + 55, g.link.top() + 10, o.LinkUrl);
    }

    p.setPen(QPen(kBorda, 1));
    p.drawLine(esq + kEspaco, g.rodapeTopo, dir - kEspaco, g.rodapeTopo);
    p.setFont(fonteRodape());
    p.setPen(QColor(112, 112, 112));
    textoDesenhar(p, esq + kEspaco, g.rodapeTopo + 18, QStringLiteral("Powered by"));
    const QString fabricante = logoFabricante();
    if (!fabricante.isEmpty()) ImagemAjustadaDesenhar(p, fabricante, g.rodapeLogo);
    p.end();
    return img;
}

QString PixReciboArquivoCriar(const QString& pasta)
{
    QString dir = pasta;
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    const QString base = dir + QStringLiteral("pix_fintech_")
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss_zzz"));
    for (int n = 0; n < 1000; ++n) {
        QFile f(n == 0 ? base + QStringLiteral(".png") : base + QStringLiteral("_%1.png").arg(n));
        // Created here and now, never an existing file or link.
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return f.fileName();
        // A failure while the name is still free is not a clash (for example an unwritable
        // folder), so the loop stops rather than trying more numbers.
        if (!f.exists()) return {};
    }
    // Every one of the 1000 names was taken.
    return {};
}

QString PixReciboGerar(const QString& codigo, const QStringList& linhas, const TPixReceiptOptions& opcoes)
{
    const QImage img = PixReciboDesenhar(codigo, linhas, opcoes);
    if (img.isNull()) return {};
    QString pasta;
    try {
        pasta = PixPastaPrivada();
    } catch (const std::exception&) {
        return {};
    }
    const QString arquivo = PixReciboArquivoCriar(pasta);
    if (arquivo.isEmpty()) return {};
    // Removes the empty file created by PixReciboArquivoCriar so that no zero-length card remains.
    if (!img.save(arquivo, "PNG")) {
        QFile::remove(arquivo);
        return {};
    }
    return arquivo;
}

QImage ImagemArquivoCarregar(const QString& arquivo)
{
    if (!QFileInfo(arquivo).isFile()) return {};
    const QString ext = QFileInfo(arquivo).suffix().toLower();
    QImageReader r(arquivo, ext == QLatin1String("png")                               ? QByteArray("png")
                            : ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") ? QByteArray("jpeg")
                                                                                       : QByteArray());
    // For .png, .jpg and .jpeg the reader trusts the extension; any other extension has no format
    // given, and the content decides.
    r.setDecideFormatFromContent(ext != QLatin1String("png") && ext != QLatin1String("jpg")
                                 && ext != QLatin1String("jpeg"));
    return r.read();
}

void ImagemAjustadaDesenhar(QPainter& p, const QString& arquivo, const QRect& box)
{
    const QImage img = ImagemArquivoCarregar(arquivo);
    if (img.width() <= 0 || img.height() <= 0 || box.width() <= 0 || box.height() <= 0) return;
    // Fits the width first and falls back to the height when that overflows. Example: a 100x400
    // picture in a 200x80 box gives 2.0 and a height of 800, so the scale becomes 0.2 and the
    // picture is drawn at 20x80, 90 from the left.
    double escala = double(box.width()) / img.width();
    if (img.height() * escala > box.height()) escala = double(box.height()) / img.height();
    // At least one pixel each way, so an extreme ratio still draws something.
    const int w = std::max(1, int(std::lround(img.width() * escala)));
    const int h = std::max(1, int(std::lround(img.height() * escala)));
    const QRect alvo(box.left() + (box.width() - w) / 2, box.top() + (box.height() - h) / 2, w, h);
    p.drawImage(alvo, img);
}

void CaixaArredondadaDesenhar(QPainter& p, const QRect& box, int canto, int larguraCaneta, const QColor& caneta,
                              const QColor& fundo)
{
    p.setPen(QPen(caneta, larguraCaneta));
    p.setBrush(fundo);
    // The corner is the ellipse's width; Qt takes its radius.
    p.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), canto / 2.0, canto / 2.0);
    // Leaves no fill behind for the shapes drawn later.
    p.setBrush(Qt::NoBrush);
}

void LinhasTextoDesenhar(QPainter& p, const QStringList& linhas, int passo, int topo, int esquerda)
{
    // Each line's top is topo+passo*i; long lines are neither wrapped nor clipped.
    for (int i = 0; i < linhas.size(); ++i) textoDesenhar(p, esquerda, topo + passo * i, linhas[i]);
}
