#include "Report.h"
#include "ZintTardio.h"

#include <QPainter>
#include <memory>

namespace report {

bool barcodePreparar() { return zintApi() != nullptr; }

namespace {
using Simbolo = std::unique_ptr<zint_symbol, void (*)(zint_symbol*)>;

void nada(zint_symbol*) {}

// The symbol encoded and laid out as vectors, or null with the reason.
Simbolo codificar(BarcodeType tipo, const QString& dados, QString* erro)
{
    const ZintApi* z = zintApi();
    if (!z) {
        if (erro) *erro = QStringLiteral("a biblioteca de códigos de barras (libzint) não está instalada neste computador");
        return Simbolo(nullptr, &nada);
    }
    Simbolo s(z->Create(), z->Delete);
    if (!s) {
        if (erro) *erro = QStringLiteral("a biblioteca de códigos de barras (libzint) não pôde ser usada");
        return Simbolo(nullptr, z->Delete);
    }
    switch (tipo) {
    case BarcodeType::Code128: s->symbology = BARCODE_CODE128; break;
    case BarcodeType::Ean13: s->symbology = BARCODE_EANX; break;
    case BarcodeType::Interleaved2of5: s->symbology = BARCODE_C25INTER; break;
    case BarcodeType::QrCode: s->symbology = BARCODE_QRCODE; break;
    case BarcodeType::Code39: s->symbology = BARCODE_CODE39; break;
    }
    s->input_mode = UNICODE_MODE;
    s->show_hrt = 0;
    const QByteArray bytes = dados.toUtf8();
    const int r = z->EncodeAndBufferVector(s.get(), reinterpret_cast<const unsigned char*>(bytes.constData()),
                                           int(bytes.size()), 0);
    if (r >= ZINT_ERROR || !s->vector || s->vector->width <= 0 || s->vector->height <= 0) {
        if (erro)
            *erro = QStringLiteral("os dados \"%1\" não cabem nesse código (%2)")
                        .arg(dados, QString::fromUtf8(s->errtxt).trimmed());
        return Simbolo(nullptr, z->Delete);
    }
    return s;
}
}

QString barcodeTipoNome(BarcodeType tipo)
{
    switch (tipo) {
    case BarcodeType::Code128: return QStringLiteral("Code 128");
    case BarcodeType::Ean13: return QStringLiteral("EAN-13");
    case BarcodeType::Interleaved2of5: return QStringLiteral("Interleaved 2 of 5");
    case BarcodeType::QrCode: return QStringLiteral("QR Code");
    case BarcodeType::Code39: return QStringLiteral("Code 39");
    }
    return {};
}

QString barcodeErro(BarcodeType tipo, const QString& dados)
{
    QString erro;
    codificar(tipo, dados, &erro);
    return erro;
}

bool drawBarcode(QPainter& p, const QRectF& area, BarcodeType tipo, const QString& dados)
{
    const Simbolo s = codificar(tipo, dados, nullptr);
    if (!s) return false;
    double sx = area.width() / s->vector->width;
    double sy = area.height() / s->vector->height;
    double ox = area.left(), oy = area.top();
    if (tipo == BarcodeType::QrCode) {
        // Square modules, centred in the box.
        sx = sy = std::min(sx, sy);
        ox += (area.width() - s->vector->width * sx) / 2;
        oy += (area.height() - s->vector->height * sy) / 2;
    }
    p.save();
    p.setPen(Qt::NoPen);
    for (const zint_vector_rect* q = s->vector->rectangles; q; q = q->next) {
        p.setBrush(q->colour == 8 ? Qt::white : Qt::black);
        p.drawRect(QRectF(ox + q->x * sx, oy + q->y * sy, q->width * sx, q->height * sy));
    }
    p.restore();
    return true;
}

} // namespace report
