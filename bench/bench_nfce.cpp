// The coupon's NFC-e of 50 items on the program's own road: the items made
// from the note's rows (CupomItemMontar), the document written
// (CupomNFCeXml) with its QR code (text and image), signed and validated
// against the official schema. What the coupon dialog does when it opens
// comes first (the schema compiled, the certificate loaded to show its
// expiry, the signing and barcode libraries started); every coupon is then
// timed on its own, the first of the process included, and the slowest and
// the first are reported beside the mean.
#include "fiscal/UCupomNFCeDocumento.h"
#include "platform/nfe/Certificado.h"
#include "platform/nfe/QrCodeNFCe.h"
#include "platform/nfe/XmlAssinatura.h"
#include "platform/nfe/XmlEsquema.h"
#include "platform/report/Report.h"
#include "tests/support/fiscal/CertificadosTeste.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

// The note's item rows as the server answers them (NOTA_FISCAL_PROD).
ResultSet itensNota(int quantidade)
{
    ResultSet r;
    r.colunas = QStringList{"ITEM", "CODBARRA", "DESCRI", "NCM", "CFOP", "NFUNID", "NFQUANT", "NFVALUN", "FRETE", "NFVALDESC",
                            "NFCEST", "STICMS", "ORIGSTICM", "CBENEF", "TIPCBCICM", "NFICMS", "NFVALICMS", "BASEICMS", "REDICMS",
                            "ICMSCREDS", "ICMSVCRED", "TIPCBCICMST", "IVA", "BASEICMST", "ALICMSST", "NFVALICMST", "REDCBST"};
    for (int i = 1; i <= quantidade; ++i)
        r.linhas.push_back({i, QStringLiteral("78910001%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("PRODUTO %1").arg(i),
                            "73181500", "5.102", "UN", "2.0000", "10.5000", "0.00", i % 5 == 0 ? "1.00" : "0.00", "01.001.00",
                            "102", "0", "", 4, "0", "0", "0", "0", "0", "0", 5, "0", "0", "0", "0", "0"});
    return r;
}

CupomEmpresaDados empresa()
{
    CupomEmpresaDados e;
    e.EMPFANTASIA = QStringLiteral("LOJA DA AVENIDA");
    e.EMPCNPJ = QStringLiteral("12.345.678/0001-95");
    e.EMPIE = QStringLiteral("111.111.111.119");
    e.EMPUF = QStringLiteral("SP");
    e.EMPNOME = QStringLiteral("EMPRESA TESTE LTDA");
    e.EMPFONE1 = QStringLiteral("(11) 3333-4444");
    e.EMPCEP = QStringLiteral("01310-100");
    e.EMPENDERECO = QStringLiteral("AVENIDA PAULISTA");
    e.NUMERO = QStringLiteral("1000");
    e.EMPBAIRRO = QStringLiteral("BELA VISTA");
    e.CODCID = 3550308;
    e.CODEST = 35;
    e.EMPCIDADE = QStringLiteral("SAO PAULO");
    e.REGIMET = 1;
    return e;
}

} // namespace

static void BM_NFCe50ItensCaminhoDoPrograma(benchmark::State& state)
{
    const auto& t = CertificadosTeste::obter();
    nfe::EsquemasPastaDefinir(QStringLiteral(BALCAO_ESQUEMAS_NFE));
    // What the dialog's opening does before any coupon.
    nfe::XmlEsquemaPreparar(QStringLiteral("nfe_v4.00.xsd"));
    const ResultSet linhas = itensNota(50);
    const nfe::Certificado cert = nfe::Certificado::carregarPfx(t.empresaPfx, t.senha);
    nfe::XmlAssinaturaPreparar(cert);
    report::barcodePreparar();
    QImage imagem(300, 300, QImage::Format_RGB32);
    qint64 numero = 1;
    // Over every run of the process: its very first coupon, and the slowest.
    static double primeiro = -1, maior = 0;
    for (auto _ : state) {
        QElapsedTimer relogio;
        relogio.start();
        CupomDocumento d;
        d.cUF = 35;
        d.cNF = 12345678;
        d.serie = 1;
        d.nNF = numero++;
        d.emissao = QDateTime(QDate(2026, 12, 1), QTime(10, 30), Qt::OffsetFromUTC, -3 * 3600);
        d.tpAmb = 2;
        d.cMunFG = 3550308;
        d.emitente = empresa();
        d.destDocumento = QStringLiteral("12345678909");
        d.destNome = QStringLiteral("MARIA");
        for (int l = 0; l < int(linhas.linhas.size()); ++l) d.itens.push_back(CupomItemMontar(linhas, l, l + 1, 1));
        d.totais = CupomTotaisCalcular(d.itens, Money());
        CupomPagamento p = CupomPagamentoTipo(QStringLiteral("A"));
        p.vPag = d.totais.vNF;
        d.pagamentos.push_back(p);
        nfe::QrCodeDados q;
        q.urlConsulta = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode");
        q.chave = d.chave();
        q.versao = 3;
        q.tpAmb = d.tpAmb;
        q.idCsc = QStringLiteral("000001");
        q.csc = QStringLiteral("CSC-SECRETO");
        d.qrCode = nfe::QrCodeNFCeMontar(q);
        d.urlChave = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/consulta");
        const QByteArray xml = nfe::XmlAssinar(CupomNFCeXml(d), QStringLiteral("infNFe"), cert);
        QStringList erros;
        if (!nfe::XmlValidar(xml, QStringLiteral("nfe_v4.00.xsd"), &erros)) state.SkipWithError(erros.join(' ').toUtf8().constData());
        imagem.fill(Qt::white);
        {
            QPainter pintor(&imagem);
            report::drawBarcode(pintor, QRectF(0, 0, 300, 300), report::BarcodeType::QrCode, d.qrCode);
        }
        benchmark::DoNotOptimize(xml.size());
        const double s = relogio.nsecsElapsed() / 1e9;
        state.SetIterationTime(s);
        if (primeiro < 0) primeiro = s;
        maior = std::max(maior, s);
    }
    state.counters["primeiro_ms"] = primeiro * 1e3;
    state.counters["maior_ms"] = maior * 1e3;
}
BENCHMARK(BM_NFCe50ItensCaminhoDoPrograma)->Unit(benchmark::kMillisecond)->UseManualTime();
