#pragma once
// A PDF read back as text with pdftotext (poppler-utils), its layout kept.
#include <QByteArray>
#include <QDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

inline QString PdfArquivoTexto(const QString& caminho)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), caminho, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The bytes are written to `arquivo` first.
inline QString PdfTexto(const QByteArray& pdf, const QString& arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(pdf);
    f.close();
    return PdfArquivoTexto(arquivo);
}

// What a report's own preview shows, as text: the preview paints into a PDF
// at `caminho`, read back with pdftotext.
inline QString PreviaTexto(QDialog& d, const QString& caminho)
{
    QPrinter impressora(QPrinter::HighResolution);
    impressora.setOutputFormat(QPrinter::PdfFormat);
    impressora.setOutputFileName(caminho);
    emit static_cast<QPrintPreviewDialog&>(d).paintRequested(&impressora);
    return PdfArquivoTexto(caminho);
}

// The barcodes and QR codes printed on a page of a PDF (the first unless
// told), as zbarimg (zbar-tools) reads them from a 300 dpi picture:
// "TYPE:data" lines. The picture is grey and uncompressed: zbar reads grey
// anyway, and compressing a colour PNG of an A4 page took longer than both
// reading the PDF and finding the codes.
inline QStringList PdfCodigosLidos(const QString& pdf, const QString& base, int pagina = 1)
{
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-gray"), QStringLiteral("-singlefile"),
                                          QStringLiteral("-f"), QString::number(pagina), QStringLiteral("-l"), QString::number(pagina), pdf, base});
    p.waitForFinished(60000);
    QProcess z;
    z.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), base + QStringLiteral(".pgm")});
    z.waitForFinished(60000);
    return QString::fromUtf8(z.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
