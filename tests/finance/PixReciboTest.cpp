// The PIX receipt card: read back with zbarimg, its size by the rules of its
// layout, and its files in a folder only this user can open.
#include "GatewayPix.h"
#include "finance/uNuvarLogoResource.h"
#include "finance/uPixReceiptFintech.h"
#include "platform/paths/Paths.h"
#include "platform/report/QRCode.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every card is drawn from this code, and the read-back of each card must equal it verbatim.
const QString kCodigo = QStringLiteral(
    "00020101021226860014br.gov.bcb.pix2564qrpix.bb.com.br/pix/v2/cobv/0a1b2c3d520400005303986540610.505802BR6304ABCD");

// By default there is no logo and the link is non-empty. Tests override only the logo path or the
// link.
TPixReceiptOptions opcoes(const QString& logo = {}, const QString& link = QStringLiteral("https://pagar.example/pix/C77/bb/TX1"))
{
    TPixReceiptOptions o;
    o.ClientLogoPath = logo;
    o.LinkUrl = link;
    o.Title = QStringLiteral("Pagamento via PIX");
    o.Subtitle = QStringLiteral("Escaneie para pagar");
    return o;
}

TEST(PixRecibo, TheCardDecodesToTheCodeAndIsTheQrCodeWidePlusItsMargins)
{
    const QString arquivo = PixReciboGerar(kCodigo, {QString()}, opcoes());
    ASSERT_FALSE(arquivo.isEmpty());
    // The file name is a digit-stamped pattern with an optional numeric suffix, which keeps files
    // made in the same millisecond apart.
    EXPECT_TRUE(QRegularExpression("/pix_fintech_\\d{8}_\\d{6}_\\d{3}(_\\d+)?\\.png$").match(arquivo).hasMatch())
        << arquivo.toStdString();
    QImageReader r(arquivo);
    EXPECT_EQ(r.format(), "png");
    const QImage card = r.read();
    // The QR bitmap is drawn at module size 6, and the card must be exactly 84 pixels wider than
    // it. For a 222-pixel code that gives 306.
    const int qr = QRCodeBitmapGerar(kCodigo, 6).width();
    ASSERT_GT(qr, 0);
    EXPECT_EQ(card.width(), qr + 84);
    EXPECT_EQ(ZbarLer(arquivo), kCodigo);

    // The folder is this user's alone.
    struct stat s {};
    ASSERT_EQ(stat(QFile::encodeName(QFileInfo(arquivo).path()).constData(), &s), 0);
    EXPECT_EQ(s.st_uid, geteuid());
    // The folder must belong to the effective user and have mode exactly 0700.
    EXPECT_EQ(s.st_mode & 0777, 0700u);
    QFile::remove(arquivo);
}

// Positions follow from the QR side, the detail lines and the two text heights
// (title 24, text 16 here); the header grows by the logo row, the footer moves
// with the link box.
TEST(PixRecibo, LayoutByContent)
{
    struct Caso {
        bool logo, link;
        int linhas;
        int cabecalhoBase, qrTopo, qrBase, linkTopo, rodape, altura;
    };
    // For a 222-pixel code, the QR box runs from 112 to 366, a height of 254. The link starts 48
    // below that, at 414, and the footer is at 464. The height is the footer plus 180, so 644.
    // Dropping the one detail line moves the footer up by 18, from 428 to 410. The logo row shifts
    // everything down by 58.
    const Caso casos[] = {
        {false, true, 1, 100, 112, 366, 414, 464, 644},
        {false, false, 1, 100, 112, 366, 0, 428, 608},    // no link: 16 + 12 after the lines
        {true, true, 1, 158, 170, 424, 472, 522, 702},    // the logo row: 48 + 32 instead of 22
        {false, false, 0, 100, 112, 366, 0, 410, 590},
    };
    for (const Caso& c : casos) {
        // The arguments are the QR side, the detail line count, the logo and link flags, then the
        // title and text heights.
        const PixReciboGeometria g = PixReciboMedir(222, c.linhas, c.logo, c.link, 24, 16);
        SCOPED_TRACE(testing::Message() << c.logo << c.link << c.linhas);
        EXPECT_EQ(g.largura, 306);
        EXPECT_EQ(g.cabecalho.top() + g.cabecalho.height(), c.cabecalhoBase);
        EXPECT_EQ(g.qrCaixa.top(), c.qrTopo);
        EXPECT_EQ(g.qrCaixa.top() + g.qrCaixa.height(), c.qrBase);
        EXPECT_EQ(g.qrCaixa.width(), 222) << "the QR box is as wide as the code";
        EXPECT_EQ(g.link.isEmpty() ? 0 : g.link.top(), c.linkTopo);
        EXPECT_EQ(g.rodapeTopo, c.rodape);
        EXPECT_EQ(g.altura, c.altura);
        // The card rectangle ends 156 below the footer top, while the full height reaches 180
        // below it.
        EXPECT_EQ(g.cartao.top() + g.cartao.height(), c.rodape + 156);
    }
}

TEST(PixRecibo, ALogoThatIsNoFileAddsNoRowAndALongLinkDoesNotWidenTheCard)
{
    QTemporaryDir dir;
    const QString logo = dir.filePath(QStringLiteral("logo.png"));
    QImage(120, 40, QImage::Format_RGB888).save(logo);
    const QImage semLogo = PixReciboDesenhar(kCodigo, {QString()}, opcoes());
    // A logo path to a missing file must give the same size as having no logo. A real 120×40 logo
    // adds 58 to the height and nothing to the width.
    const QImage ausente = PixReciboDesenhar(kCodigo, {QString()}, opcoes(dir.filePath(QStringLiteral("nao.png"))));
    const QImage comLogo = PixReciboDesenhar(kCodigo, {QString()}, opcoes(logo));
    EXPECT_EQ(ausente.size(), semLogo.size());
    EXPECT_EQ(comLogo.height(), semLogo.height() + 58);
    EXPECT_EQ(comLogo.width(), semLogo.width());

    const QImage longo = PixReciboDesenhar(kCodigo, {QString()}, opcoes({}, QString(400, QLatin1Char('x'))));
    EXPECT_EQ(longo.size(), semLogo.size());
    const QImage semNada = PixReciboDesenhar(kCodigo, {}, TPixReceiptOptions{});
    EXPECT_EQ(semNada.width(), semLogo.width());
    EXPECT_EQ(ZbarLer(semNada), kCodigo);

    // An empty code yields a null image and an empty file path.
    EXPECT_TRUE(PixReciboDesenhar(QString(), {}, opcoes()).isNull()) << "no code, no card";
    EXPECT_TRUE(PixReciboGerar(QString(), {}, opcoes()).isEmpty());
}

TEST(PixRecibo, CardsMadeInTheSameMillisecondGetNamesOfTheirOwn)
{
    QTemporaryDir dir;
    std::set<QString> nomes;
    // Forty files are created back to back, and every name must be distinct, non-empty and present
    // on disk.
    for (int i = 0; i < 40; ++i) nomes.insert(PixReciboArquivoCriar(dir.path()));
    EXPECT_EQ(nomes.size(), 40u);
    EXPECT_FALSE(nomes.count(QString()));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 40);
}

TEST(PixRecibo, TheEmbeddedLogoIsExtractedOnceAndThenReused)
{
    // A name of this test's own: other programs share the folder.
    const QString nome = QStringLiteral("logo-%1.vez").arg(getpid());
    // The returned path must equal the private folder followed directly by the name.
    const QString arquivo = PixPastaPrivada() + nome;
    QFile::remove(arquivo);
    EXPECT_EQ(LogoRecursoExtrair(nome), arquivo);
    EXPECT_FALSE(ImagemArquivoCarregar(arquivo).isNull()) << "a picture whatever its extension";

    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("marca");
    f.close();
    // A second extraction leaves the existing file alone, so the "marca" written in its place
    // survives.
    LogoRecursoExtrair(nome);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "marca");
    f.close();
    QFile::remove(arquivo);
}

TEST(PixRecibo, PicturesFitTheirBoxWithTheirProportions)
{
    QTemporaryDir dir;
    struct Caso { const char* nome; const char* formato; QSize lado; QRect caixa; QRect esperado; };
    // Each picture is scaled to fit its box and centred. A 200×50 picture in a 100×100 box at
    // (10,10) becomes 100×25 at y = 10 + (100−25)/2 = 47. A 50×200 picture becomes 25×100 at x =
    // 37. A 10×10 picture in a 100×40 box becomes 40×40 at x = 30.
    const Caso casos[] = {
        {"larga.PNG", "PNG", {200, 50}, {10, 10, 100, 100}, {10, 47, 100, 25}},
        {"alta.jpeg", "JPEG", {50, 200}, {0, 0, 100, 100}, {37, 0, 25, 100}},
        {"sem.ext", "PNG", {10, 10}, {0, 0, 100, 40}, {30, 0, 40, 40}},
    };
    for (const Caso& c : casos) {
        const QString arq = dir.filePath(QString::fromLatin1(c.nome));
        QImage origem(c.lado, QImage::Format_RGB888);
        origem.fill(Qt::black);
        ASSERT_TRUE(origem.save(arq, c.formato));
        QImage tela(120, 120, QImage::Format_RGB888);
        tela.fill(Qt::white);
        QPainter p(&tela);
        ImagemAjustadaDesenhar(p, arq, c.caixa);
        p.end();
        QRect pintado;
        // The painted region is the union of all dark pixels, compared against the expected box.
        for (int y = 0; y < tela.height(); ++y)
            for (int x = 0; x < tela.width(); ++x)
                if (qGray(tela.pixel(x, y)) < 128) pintado |= QRect(x, y, 1, 1);
        EXPECT_EQ(pintado, c.esperado) << c.nome;
    }
    // A file that does not exist loads as a null image.
    EXPECT_TRUE(ImagemArquivoCarregar(dir.filePath("nao.png")).isNull());
}

} // namespace
