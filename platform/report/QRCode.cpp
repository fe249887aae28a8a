#include "QRCode.h"
#include "ZintTardio.h"

#include <QPainter>
#include <memory>

namespace {
constexpr int kZonaQuieta = 4;

QImage desenhar(const std::vector<std::vector<bool>>& m, int lado, int modulo)
{
    QImage img(lado, lado, QImage::Format_RGB888);
    img.fill(Qt::white);
    if (m.empty() || modulo <= 0) return img;
    const int n = int(m.size());
    const int desloc = (lado - n * modulo) / 2;
    QPainter p(&img);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            if (m[r][c]) p.fillRect(desloc + c * modulo, desloc + r * modulo, modulo, modulo, Qt::black);
    return img;
}
}

std::vector<std::vector<bool>> QRCodeModulos(const QString& texto)
{
    const ZintApi* z = zintApi();
    if (!z) return {};
    std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> s(z->Create(), z->Delete);
    if (!s) return {};
    s->symbology = BARCODE_QRCODE;
    s->input_mode = UNICODE_MODE;
    const QByteArray dados = texto.toUtf8();
    if (dados.isEmpty()) return {};
    if (z->Encode(s.get(), reinterpret_cast<const unsigned char*>(dados.constData()), int(dados.size())) >= ZINT_ERROR)
        return {};
    const int lado = s->width;
    if (lado <= 0 || s->rows != lado) return {};
    const int n = lado + 2 * kZonaQuieta;
    std::vector<std::vector<bool>> m(n, std::vector<bool>(n, false));
    for (int r = 0; r < lado; ++r)
        for (int c = 0; c < lado; ++c)
            m[r + kZonaQuieta][c + kZonaQuieta] = (s->encoded_data[r][c >> 3] >> (c & 7)) & 1;
    return m;
}

QImage QRCodeBitmapGerar(const QString& texto, int modulo)
{
    const auto m = QRCodeModulos(texto);
    const int lado = int(m.size()) * modulo;
    if (lado <= 0) return {};
    return desenhar(m, lado, modulo);
}

QImage QRCodeQuadroGerar(const QString& texto, int lado)
{
    const auto m = QRCodeModulos(texto);
    return desenhar(m, lado, m.empty() ? 0 : lado / int(m.size()));
}
