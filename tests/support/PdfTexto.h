#pragma once
// A PDF read back as text with pdftotext (poppler-utils), its layout kept.
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>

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
