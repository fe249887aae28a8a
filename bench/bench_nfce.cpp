// An NFC-e of 50 items built, given its QR code (text and image), signed and
// validated against the official schema: the program's own time for one coupon.
#include "platform/nfe/Certificado.h"
#include "platform/nfe/QrCodeNFCe.h"
#include "platform/nfe/XmlAssinatura.h"
#include "platform/nfe/XmlEsquema.h"
#include "platform/report/Report.h"
#include "tests/support/fiscal/CertificadosTeste.h"
#include "tests/support/fiscal/NFCeExemplo.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

static void BM_NFCe50ItensMontarAssinarValidar(benchmark::State& state)
{
    const auto& t = CertificadosTeste::obter();
    const nfe::Certificado cert = nfe::Certificado::carregarPfx(t.empresaPfx, t.senha);
    const QString esquema = QStringLiteral(BALCAO_ESQUEMAS_NFE "/nfe_v4.00.xsd");
    nfe::XmlValidar(nfe::XmlAssinar(NFCeExemplo({}), QStringLiteral("infNFe"), cert), esquema);   // schema read once, as at run time
    QImage imagem(300, 300, QImage::Format_RGB32);
    qint64 numero = 1;
    for (auto _ : state) {
        NFCeExemploDados d;
        d.itens = 50;
        d.numero = numero++;
        nfe::QrCodeDados q;
        q.urlConsulta = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode");
        q.chave = NFCeExemploChave(d);
        d.qrCode = nfe::QrCodeNFCeMontar(q);
        const QByteArray xml = nfe::XmlAssinar(NFCeExemplo(d), QStringLiteral("infNFe"), cert);
        if (!nfe::XmlValidar(xml, esquema)) state.SkipWithError("schema");
        imagem.fill(Qt::white);
        QPainter p(&imagem);
        report::drawBarcode(p, QRectF(0, 0, 300, 300), report::BarcodeType::QrCode, d.qrCode);
        benchmark::DoNotOptimize(xml.size());
    }
}
BENCHMARK(BM_NFCe50ItensMontarAssinarValidar)->Unit(benchmark::kMillisecond);
