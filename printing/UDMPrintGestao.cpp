// The management lists: a sale's items for their serial numbers, the purchased
// products, the sales by month and the products with their photos.
#include "UDMPrint.h"
#include "UDMPrintLayout.h"
#include "UDMPrintRelatorios.h"

#include "core/Sessao.h"
#include "core/UFunctions.h"
#include "platform/report/Report.h"
#include "platform/ui/Ui.h"

#include <QImageReader>

using namespace report;

namespace {

const Style NegritoGestao = Style().bold();

void Abrir(SqlQuery& q, const QStringList& linhas, const Condicoes& c)
{
    q.close();
    q.clear();
    for (const QString& l : linhas) q.add(l);
    c.ligar(q);
    q.open();
}

// A percentage as the monthly report writes it ("#,#0.0%", the sign a literal).
QString Percentual(const QVariant& v)
{
    if (v.isNull() || !v.isValid()) return {};
    return Money::fromVariant(v).rounded(1, Arredondamento::MetadeAcima).toBr(1) + QLatin1Char('%');
}

} // namespace

QImage FotoCarregar(const QString& pasta, const QString& nome, int maiorLado)
{
    const QString arquivo = FotoArquivoConfinado(pasta, nome);
    if (arquivo.isEmpty()) return {};
    QImageReader leitor(arquivo);
    leitor.setAutoTransform(true);
    // A camera's photo is far larger than its box on paper: read it at the size it prints.
    const QSize tamanho = leitor.size();
    if (tamanho.isValid() && std::max(tamanho.width(), tamanho.height()) > maiorLado)
        leitor.setScaledSize(tamanho.scaled(maiorLado, maiorLado, Qt::KeepAspectRatio));
    return leitor.read();
}

void TDMPrint::RelListNroSerie()
{
    ADOCRelatorio.desconectar();
    ConfigParam();
    AbrirtabelasVenda();
    VendaExigir();
    ADOSPVendaProdutoListar.set(QStringLiteral("EMP"), ImpCodigo(ImpParam.ImpEmpresa, QStringLiteral("Empresa inválida")));
    ADOSPVendaProdutoListar.set(QStringLiteral("COD"), ImpCodigo(ImpParam.ImpPedido, QStringLiteral("Pedido inválido")));
    ADOSPVendaProdutoListar.abrir();

    Report r(QStringLiteral("Listagem de Nro de Serie"));
    r.page(PageSetup::A4());
    QString loja = Valor(ADOQEmpresa, "EMPFANTASIA").trimmed();
    if (loja.isEmpty()) loja = Sessao.EmpFantasia;
    const QString data = Report::formatValue(ADOQVendas.field(QStringLiteral("SAIDATA")).value(), Format::Date);
    r.title().height(24).text(0, 0, 190, 6, loja, Style().size(12).bold())
        .text(0, 7, 12, 5, QStringLiteral("Nro"), NegritoGestao).text(12, 7, 40, 5, Valor(ADOQVendas, "PEDIDO"))
        .text(55, 7, 90, 5, Valor(ADOQVendas, "TIPSAIDNOME"), NegritoGestao)
        .text(145, 7, 12, 5, QStringLiteral("Data"), NegritoGestao).text(157, 7, 33, 5, data)
        .text(0, 13, 15, 5, QStringLiteral("Cliente"), NegritoGestao).text(15, 13, 175, 5, Valor(ADOQVendas, "CLIENTE"))
        .text(0, 18, 18, 5, QStringLiteral("Vendedor"), NegritoGestao).text(18, 18, 172, 5, Valor(ADOQVendas, "VENDENOME"));
    r.pageHeader().height(6).text(0, 0, 40, 5, QStringLiteral("Código de barras"), NegritoGestao).text(40, 0, 90, 5, QStringLiteral("Descrição"), NegritoGestao)
        .text(130, 0, 60, 5, QStringLiteral("Número de serie"), NegritoGestao).line(0, 5.5, 190, 5.5);
    // The serial number is written by hand on the ruled blank.
    r.detail().height(8).field(0, 1, 40, 6, QStringLiteral("PRODCODBARRA")).field(40, 1, 88, 6, QStringLiteral("PRODNOME"))
        .line(0, 7.5, 190, 7.5);
    RelatorioRodape(r);
    RelatorioLigar(r, ADOSPVendaProdutoListar.resultado());
    RelatorioSaida(r);
}

void TDMPrint::RelProdutoCompQuantVal()
{
    try {
        ADOCRelatorio.desconectar();
        Condicoes c(QString{});
        Abrir(ADOQProdutosCompradoQV, ProdutosCompradosSql(ImpRelatorioFiltro, Sessao.UsuarioCodigo, c), c);
        if (ADOQProdutosCompradoQV.isEmpty()) {
            ADOCRelatorio.desconectar();
            ui::Informar(QStringLiteral("Nenhum registro encontrado para o relatório de produtos comprados!"));
            return;
        }
        Report r(QStringLiteral("Relatorio de Produtos comprados"));
        r.page(PageSetup::A4Landscape());
        RelatorioTitulo(r, QStringLiteral("Relatório de Produtos comprados"), QString());
        const Style d = Style().bold().right();
        r.pageHeader().height(6).text(0, 0, 80, 5, QStringLiteral("Nome"), NegritoGestao).text(80, 0, 35, 5, QStringLiteral("Cód Barras"), NegritoGestao)
            .text(115, 0, 22, 5, QStringLiteral("Data"), NegritoGestao).text(137, 0, 18, 5, QStringLiteral("Entradas"), d)
            .text(155, 0, 22, 5, QStringLiteral("Quant"), d).text(177, 0, 20, 5, QStringLiteral("Vlr. Unit."), d)
            .text(197, 0, 20, 5, QStringLiteral("Desconto"), d).text(217, 0, 23, 5, QStringLiteral("Vlr. Total"), d)
            .text(240, 0, 18, 5, QStringLiteral("Frete"), d).text(258, 0, 19, 5, QStringLiteral("Custo"), d).line(0, 5.5, 277, 5.5);
        r.detail().height(5).field(0, 0, 80, 5, QStringLiteral("NOME")).field(80, 0, 35, 5, QStringLiteral("CODBARRA"))
            .field(115, 0, 22, 5, QStringLiteral("DAT_ENTRADA"), Style().date()).field(137, 0, 18, 5, QStringLiteral("QUANT_ENT"), Style().integer().right())
            .field(155, 0, 22, 5, QStringLiteral("QUANTIDADE"), Style().quantity()).field(177, 0, 20, 5, QStringLiteral("VAL_UNI"), Style().money())
            .field(197, 0, 20, 5, QStringLiteral("VAL_DESC"), Style().money()).field(217, 0, 23, 5, QStringLiteral("VAL_TOTAL"), Style().money())
            .field(240, 0, 18, 5, QStringLiteral("VALFRET"), Style().money()).field(258, 0, 19, 5, QStringLiteral("VAL_CUSTO"), Style().money());
        r.summary().height(13).line(0, 0.5, 277, 0.5).text(0, 1.5, 25, 5, QStringLiteral("Produtos:"), NegritoGestao)
            .count(25, 1.5, 20, 5, Style().integer().bold())
            .sum(155, 1.5, 22, 5, QStringLiteral("QUANTIDADE"), Style().quantity().bold()).sum(197, 1.5, 20, 5, QStringLiteral("VAL_DESC"), Style().money().bold())
            .sum(217, 1.5, 23, 5, QStringLiteral("VAL_TOTAL"), Style().money().bold()).sum(240, 1.5, 18, 5, QStringLiteral("VALFRET"), Style().money().bold())
            .text(0, 7, 25, 5, QStringLiteral("Contagem:"), NegritoGestao).text(25, 7, 20, 5, QString::number(ImpParam.ImpRelatorioContagem), NegritoGestao);
        RelatorioRodape(r);
        RelatorioLigar(r, ADOQProdutosCompradoQV);
        RelatorioSaida(r);
    } catch (const ui::Abort&) {
        throw;
    } catch (const std::exception&) {
        ADOCRelatorio.desconectar();
        ui::Informar(QStringLiteral("Problema na impressão do relatório de produtos comprados!"));
    }
}

void TDMPrint::ImprimirVendaAgrupMes()
{
    ADOCRelatorio.desconectar();
    Condicoes c(QString{});
    Abrir(ADOQVendaMes, VendaMesSql(ImpRelatorioFiltro, c), c);
    const bool custo = ImpParam.ImpMostrarCusto;
    Report r(QStringLiteral("Vendas agrupada por mês"));
    r.page(PageSetup::A4());
    r.title().height(18).text(0, 0, 190, 6, ImpParam.ImpRelatorioCabecalho, Style().size(12).bold())
        .text(0, 6, 190, 5, QString::fromUtf8("Relatorio de venda por Mês"), Style().size(10).bold())
        .text(0, 12, 190, 5, ImpParam.ImpRelatorioSubtitulo);
    Band& h = r.pageHeader().height(6).text(0, 0, 40, 5, QString::fromUtf8("Mês"), NegritoGestao)
                  .text(40, 0, 40, 5, QStringLiteral("Valor Vendas"), Style().bold().right());
    Band& d = r.detail().height(5).field(0, 0, 40, 5, QStringLiteral("MES")).field(40, 0, 40, 5, QStringLiteral("VALOR"), Style().money());
    Band& s = r.summary().height(8).line(0, 0.5, custo ? 190 : 80, 0.5).text(0, 1.5, 40, 5, QStringLiteral("Total"), NegritoGestao)
                  .sum(40, 1.5, 40, 5, QStringLiteral("VALOR"), Style().money().bold());
    if (custo) {
        h.text(80, 0, 40, 5, QStringLiteral("Valor Custo"), Style().bold().right()).text(120, 0, 40, 5, QStringLiteral("Valor Lucro"), Style().bold().right())
            .text(160, 0, 30, 5, QStringLiteral("Margem"), Style().bold().right());
        d.field(80, 0, 40, 5, QStringLiteral("CUSTO"), Style().money()).field(120, 0, 40, 5, QStringLiteral("LUCRO"), Style().money())
            .text(160, 0, 30, 5, QString(), Style().right()).named(QStringLiteral("MARGE"));
        d.beforePrint([](BeforePrint& ev) { ev.band.find(QStringLiteral("MARGE"))->text = Percentual(ev.value(QStringLiteral("MARGE"))); });
        s.sum(80, 1.5, 40, 5, QStringLiteral("CUSTO"), Style().money().bold()).sum(120, 1.5, 40, 5, QStringLiteral("LUCRO"), Style().money().bold());
    }
    h.line(0, 5.5, custo ? 190 : 80, 5.5);
    RelatorioRodape(r);
    RelatorioLigar(r, ADOQVendaMes);
    RelatorioSaida(r);
}

void TDMPrint::ImprimirProdutoFoto()
{
    ADOCRelatorio.desconectar();
    ADOQProdutoFoto.close();
    ADOQProdutoFoto.setText(ProdutoFotoSql);
    ADOQProdutoFoto.open();
    const QString pasta = ProdutoFotosPasta();
    Report r(QStringLiteral("Relatório de Produtos"));
    r.page(PageSetup::A4());
    RelatorioTitulo(r, QStringLiteral("Produtos"), QString());
    r.pageHeader().height(6).text(45, 0, 35, 5, QStringLiteral("COD."), NegritoGestao).text(80, 0, 80, 5, QString::fromUtf8("DESCRIÇÃO"), NegritoGestao)
        .text(160, 0, 30, 5, QString::fromUtf8("PREÇO"), Style().bold().right()).line(0, 5.5, 190, 5.5);
    r.detail().height(32).image(0, 1, 42, 30, QImage()).named(QStringLiteral("FOTO"))
        .field(45, 1, 35, 5, QStringLiteral("PRODCODBARRA")).field(80, 1, 80, 5, QStringLiteral("PRODNOME"))
        .field(160, 1, 30, 5, QStringLiteral("PRODPRECVEND"), Style().money()).line(0, 31.8, 190, 31.8);
    r.detail().beforePrint([pasta](BeforePrint& ev) {
        ev.band.find(QStringLiteral("FOTO"))->image = FotoCarregar(pasta, ev.value(QStringLiteral("PRODFOTO")).toString(), 600);
    });
    RelatorioRodape(r);
    RelatorioLigar(r, ADOQProdutoFoto);
    RelatorioSaida(r);
}
