#pragma once
// The PIX receipt card: a PNG with the charge's QR code, a header, optional
// detail lines and payment link, and the maker's footer, sent to the
// customer's chat number with the payment link.
#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

class QPainter;

struct TPixReceiptOptions {
    QString ClientLogoPath;   // the company's logo; none when empty or missing
    QString LinkUrl;          // no link box when empty
    QString Title;
    QString Subtitle;
};

// Where each part of the card goes, from the QR side, the number of detail
// lines, whether there is a logo and a link, and the two measured text heights.
struct PixReciboGeometria {
    int largura = 0, altura = 0;
    QRect cartao, cabecalho, logo, qrCaixa, link, rodapeLogo;
    int tituloTopo = 0, subtituloTopo = 0, linhasTopo = 0, rodapeTopo = 0;
};
PixReciboGeometria PixReciboMedir(int qrLado, int linhas, bool comLogo, bool comLink, int alturaTitulo,
                                  int alturaTexto);

// Draws the card of `codigo` and writes it under a name of its own in the
// private folder; its path, or empty when the code cannot be drawn or written.
QString PixReciboGerar(const QString& codigo, const QStringList& linhas, const TPixReceiptOptions& opcoes);
QImage PixReciboDesenhar(const QString& codigo, const QStringList& linhas, const TPixReceiptOptions& opcoes);

// "pix_fintech_yyyyMMdd_HHmmss_zzz.png" in `pasta`, created empty; a name taken
// already (two cards in one millisecond) gets "_1", "_2"... Empty when none can be made.
QString PixReciboArquivoCriar(const QString& pasta);

// Empty when the file is missing or no picture; the format by the extension
// (.png, .jpg, .jpeg in any case), else by its content.
QImage ImagemArquivoCarregar(const QString& arquivo);
// The picture as large as fits the box with its proportions, centred.
void ImagemAjustadaDesenhar(QPainter& p, const QString& arquivo, const QRect& caixa);
void CaixaArredondadaDesenhar(QPainter& p, const QRect& caixa, int canto, int larguraCaneta, const QColor& caneta,
                              const QColor& fundo);
void LinhasTextoDesenhar(QPainter& p, const QStringList& linhas, int passo, int topo, int esquerda);
