// The banks' logos the boletos and the account cards share, read from the
// shop's folder by bank number.
#include "printing/UDMPrintBoleto.h"
#include "platform/paths/Paths.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void Gravar(const QString& arquivo, const QColor& cor, const char* formato)
{
    QImage i(40, 10, QImage::Format_RGB32);
    i.fill(cor);
    ASSERT_TRUE(i.save(arquivo, formato)) << arquivo.toStdString();
}

// The colour a picture was drawn with, jpg's loss allowed for.
bool Cor(const QImage& i, const QColor& cor)
{
    const QColor p = i.pixelColor(20, 5);
    return std::abs(p.red() - cor.red()) < 16 && std::abs(p.green() - cor.green()) < 16 && std::abs(p.blue() - cor.blue()) < 16;
}

TEST(BancoLogo, ThePictureOfTheBankNumberInThreeDigitsPngThenBmpThenJpg)
{
    QTemporaryDir pasta;
    const QDir d(pasta.path());
    Gravar(d.filePath("001.png"), Qt::red, "PNG");
    Gravar(d.filePath("237.bmp"), Qt::green, "BMP");
    Gravar(d.filePath("341.jpg"), Qt::blue, "JPG");
    Gravar(d.filePath("756.png"), Qt::yellow, "PNG");
    Gravar(d.filePath("756.jpg"), Qt::blue, "JPG");
    Gravar(d.filePath("33.png"), Qt::red, "PNG");
    Gravar(d.filePath("104.jpg"), Qt::green, "JPG");
    {
        QFile f(d.filePath("104.png"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    const struct {
        qint64 banco;
        QColor cor;   // invalid: no logo
    } casos[] = {
        {1, Qt::red},        // 001.png
        {237, Qt::green},    // a bitmap
        {341, Qt::blue},     // a jpeg
        {756, Qt::yellow},   // png before jpg
        {104, Qt::green},    // a damaged png does not hide the jpg
        {33, QColor()},      // "33.png" is not the three-digit name
        {748, QColor()},     // no picture at all
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.banco);
        const QImage logo = BancoLogo(pasta.path(), c.banco);
        if (!c.cor.isValid()) {
            EXPECT_TRUE(logo.isNull());
            continue;
        }
        ASSERT_FALSE(logo.isNull());
        EXPECT_TRUE(Cor(logo, c.cor)) << logo.pixelColor(20, 5).name().toStdString();
    }
    EXPECT_TRUE(BancoLogo(d.filePath("nao-existe"), 1).isNull());
}

TEST(BancoLogo, TheFolderIsLogosColoridoInTheProgramFolder)
{
    QTemporaryDir pasta;
    Paths::definirPastaPrograma(pasta.path());
    EXPECT_EQ(QDir(BancoLogoPasta()), QDir(pasta.filePath("Logos/Colorido")));
    Paths::definirPastaPrograma(QString());
}

} // namespace
