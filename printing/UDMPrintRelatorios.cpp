// The sales and product reports: the products sold and returned in the sales
// a search found (by product, by customer, by sale) and the delivery lists.
#include "UDMPrint.h"
#include "UDMPrintRelatorios.h"
#include "UDMPrintLayout.h"

#include "core/Sessao.h"
#include "core/UFunctions.h"
#include "platform/report/Report.h"

#include <stdexcept>

using namespace report;

// Builds the search's conditions from the filter. Each fragment begins with " and", so the result
// can only be appended after a clause that already has a condition. Zero or empty filter fields
// add nothing. The fragments use the aliases S, UC, T, C, V and I, so the caller's query must join
// all of them, as Pesquisa does.
Condicoes VendasPesquisaCondicoes(const VendasPesquisaFiltro& f, const QString& prefixo)
{
    Condicoes c(prefixo);
    // A zero user falls back to the session's user, so the user condition is added on every
    // search.
    c.add(QStringLiteral(" and UC.USUCOD=%1"), f.usuario ? f.usuario : qint64(Sessao.UsuarioCodigo));
    if (f.empresa) c.add(QStringLiteral(" and S.EMPCODIGO=%1"), f.empresa);
    // The period is applied to the order date (PEDDATA) when dataDoPedido is set, and otherwise to
    // the exit date (SAIDATA).
    c.periodo(f.dataDoPedido ? QStringLiteral("S.PEDDATA") : QStringLiteral("S.SAIDATA"), f.dataInicial, f.dataFinal);
    if (f.consulta) c.fixo(QStringLiteral(" and S.VENDSTAT<>'N' and UC.CONSULT='S'"));
    // Only "S" and "N" filter on the sale-screen flag. "N" also keeps types whose flag holds any
    // value other than 'S'. Any other telaVenda value adds no condition.
    if (f.telaVenda == u"S") c.fixo(QStringLiteral(" and T.VISUTELVEND='S'"));
    if (f.telaVenda == u"N") c.fixo(QStringLiteral(" and T.VISUTELVEND<>'S'"));
    if (f.pedido) c.add(QStringLiteral(" and S.PEDIDO=%1"), f.pedido);
    // The two add calls form one parenthesised OR: the first opens the bracket and the second
    // closes it. The text matches the shown name (DESCCLIE when set, else CLIENOME) by
    // containment, or the client code by equality. For example, "123" finds names containing 123
    // and also client 123.
    if (!f.clienteTexto.isEmpty()) {
        c.add(QStringLiteral(" and (CASE S.DESCCLIE WHEN '' THEN C.CLIENOME ELSE S.DESCCLIE END LIKE %1"),
              QStringLiteral("%") + PesquisaLikeEscapar(f.clienteTexto) + QStringLiteral("%"));
        c.add(QStringLiteral(" or convert(varchar,S.CLIECODIGO)=%1)"), f.clienteTexto);
    }
    c.contem(QStringLiteral("T.TIPSAIDNOME"), f.tipoNome);
    c.contem(QStringLiteral("S.RETIRADPOR"), f.retiradoPor);
    c.contem(QStringLiteral("S.SAIDOBS"), f.observacao);
    c.contem(QStringLiteral("V.VENDENOME"), f.vendedorNome);
    // Adds a LIKE on the trimmed, escaped text wrapped in %. Blank or whitespace-only text adds
    // nothing. "antes" opens an EXISTS and "depois" closes it, so every use must pass both halves.
    const auto existe = [&c](const QString& antes, const QString& texto, const QString& depois) {
        if (!texto.trimmed().isEmpty())
            c.add(antes + QStringLiteral(" LIKE %1") + depois, QStringLiteral("%") + PesquisaLikeEscapar(texto.trimmed()) + QStringLiteral("%"));
    };
    existe(QStringLiteral(" and EXISTS(SELECT 1 FROM MAQUINAS M WHERE M.MAQCOD=S.MAQCOD AND M.PLACA"), f.placa, QStringLiteral(")"));
    existe(QStringLiteral(" and EXISTS(SELECT 1 FROM MAQUINAS M WHERE M.MAQCOD=S.MAQCOD AND M.MAQDES"), f.veiculo, QStringLiteral(")"));
    // Opening half of a sub-select over the sale's own items, matched on the same company and
    // order. The column to test is appended by each caller.
    const QString item = QStringLiteral(" and EXISTS(SELECT 1 FROM SAIDA_PROD SPP JOIN PRODUTO PP ON PP.PRODUTO=SPP.PRODUTO WHERE "
                                        "SPP.EMPCODIGO=S.EMPCODIGO AND SPP.PEDIDO=S.PEDIDO AND ");
    existe(item + QStringLiteral("PP.PRODCODBARRA"), f.produtoCodBarra, QStringLiteral(")"));
    // The item's own DESCRICAO is searched when it is non-empty; otherwise the product name is
    // searched, the same rule that Descricao uses for display.
    existe(item + QStringLiteral("CASE SPP.DESCRICAO WHEN '' THEN PP.PRODNOME ELSE SPP.DESCRICAO END"), f.produtoDescricao, QStringLiteral(")"));
    // Only "A" and "C" filter. A sale without a matching reason row counts as 'A' through ISNULL.
    if (f.orcamentoStatus == u"A" || f.orcamentoStatus == u"C")
        c.add(QStringLiteral(" and ISNULL((SELECT TIPMOT FROM MOTIVO_NAO_FECHAMENTO_ORCAMENTO MO WHERE MO.ID=S.STORCAMENT),'A')=%1"), f.orcamentoStatus);
    if (f.cliente) c.add(QStringLiteral(" and S.CLIECODIGO=%1"), f.cliente);
    if (f.vendedor) c.add(QStringLiteral(" and S.VENDEDOR=%1"), f.vendedor);
    if (f.tipoSaida) c.add(QStringLiteral(" and S.SAIDTIP=%1"), f.tipoSaida);
    if (f.indicador) c.add(QStringLiteral(" and S.VENDEXTR=%1"), f.indicador);
    if (f.indicadorJuncao == VendasPesquisaFiltro::Indicador::VendedorExterno) c.contem(QStringLiteral("I.VENDNOME"), f.indicadorNome);
    if (f.indicadorJuncao == VendasPesquisaFiltro::Indicador::Cliente) c.contem(QStringLiteral("I.CLIENOME"), f.indicadorNome);
    // Normalised before comparing, so " s " becomes "S". A null ORCASN is compared as 'N'.
    const QString orc = f.orcamento.trimmed().toUpper();
    if (orc == u"S" || orc == u"N") c.add(QStringLiteral(" and ISNULL(S.ORCASN,'N')=%1"), orc);
    return c;
}

QString VendasIndicadorJuncao(const VendasPesquisaFiltro& f)
{
    switch (f.indicadorJuncao) {
    case VendasPesquisaFiltro::Indicador::VendedorExterno: return QStringLiteral("LEFT JOIN VENDEDOR_EXTERNO I ON I.VENDEXTR=S.VENDEXTR");
    case VendasPesquisaFiltro::Indicador::Cliente: return QStringLiteral("LEFT JOIN CLIENTE I ON I.CLIECODIGO=S.VENDEXTR");
    case VendasPesquisaFiltro::Indicador::Nenhum: break;
    }
    return {};
}

namespace {

// The same expression is used in both select and group by, so each report line groups exactly the
// text it shows.
const QString Descricao = QStringLiteral("case when DESCRICAO<>'' then DESCRICAO else PRODNOME end");

// The search as a sub-select on the branch's alias (SP sold, PE returned).
QString Pesquisa(const VendasPesquisaFiltro& f, const Condicoes& c, const QString& alias, bool empresa)
{
    // The EXISTS is correlated to the outer row by company and order through the given alias. An
    // outer item passes only when its sale is not cancelled, the user-type link allows access, and
    // every search condition holds. The joins provide each alias that VendasPesquisaCondicoes
    // refers to.
    QString s = QStringLiteral("and EXISTS(select PEDIDO  from SAIDA S LEFT JOIN CLIENTE C ON C.CLIECODIGO=S.CLIECODIGO ") + VendasIndicadorJuncao(f)
                + QStringLiteral(" LEFT JOIN TIPO_SAIDA T ON SAIDTIP=TIPSAID LEFT JOIN VENDEDOR V ON V.VENDEDOR=S.VENDEDOR ")
                + QStringLiteral("LEFT JOIN USUARIO_CONTVEND UC ON UC.TIPSAID=T.TIPSAID ");
    if (empresa) s += QStringLiteral("LEFT JOIN EMPRESA E ON E.EMPCODIGO=S.EMPCODIGO ");
    // arg puts the alias in both %1 places. Passing "SP" gives S.EMPCODIGO=SP.EMPCODIGO and
    // S.PEDIDO=SP.PEDIDO.
    s += QStringLiteral("Where CANCELADO='N' AND USUACESSA='S' AND S.EMPCODIGO=%1.EMPCODIGO and S.PEDIDO=%1.PEDIDO ").arg(alias);
    return s + c.sql() + QStringLiteral(" )");
}

} // namespace

// The inner union gives sold rows with their return columns at zero, and returned rows with their
// sale columns at zero. The outer select sums both per description (and per client), so each
// product gets one line. The two out parameters receive the condition sets, and the caller must
// bind both to the query. Example: 10 sold for 100 and 2 returned for 20 gives TOTAL 80.
QStringList ProdutosVendidosSql(const VendasPesquisaFiltro& f, bool porCliente, Condicoes& vendidos, Condicoes& devolvidos)
{
    // The sold and returned halves each get their own condition set and prefix, and both sets are
    // bound to one query by Abrir.
    vendidos = VendasPesquisaCondicoes(f, QStringLiteral("V"));
    devolvidos = VendasPesquisaCondicoes(f, QStringLiteral("D"));
    const QString cli = porCliente ? QStringLiteral("CLIENOME,") : QString();
    // When grouping by client, SAIDA takes the alias S so that the client join on S.CLIECODIGO
    // resolves. Otherwise it is SA. The count of distinct orders uses the same alias.
    const QString sa = porCliente ? QStringLiteral("S") : QStringLiteral("SA");
    // Sold total per item is quantity × unit + interest − discounts, for example 4×10 + 2 − 6 =
    // 36. The unit value is total ÷ quantity (36 ÷ 4 = 9), and NULLIF turns a zero quantity into
    // NULL rather than a division error.
    QStringList l{
        QStringLiteral("select ") + cli
            + QStringLiteral("DESCRICAO,sum(Q_VENDA) Q_VENDA,sum(Q_VOLUME_V) Q_VOLUME_V,sum(VLR_TOT_V) VLR_TOT_V,sum(VLR_UNIT_V) VLR_UNIT_V,"
                             "sum(Q_DEVOL) Q_DEVOL,sum(Q_VOLUME_D) Q_VOLUME_D,sum(VLR_UNIT_D) VLR_UNIT_D,sum(VLR_TOT_D) VLR_TOT_D,"
                             "(sum(VLR_TOT_V)-sum(VLR_TOT_D)) TOTAL from ("),
        QStringLiteral("SELECT ") + cli + Descricao
            + QStringLiteral(" DESCRICAO,count(distinct %1.PEDIDO) Q_VENDA,sum(SP.SAIDPRODQUANT) Q_VOLUME_V,Sum((SP.SAIDPRODQUANT*SP.SAIDPRODVALUN)"
                             "+(SP.VALJUR+SP.VALJURP)-(SP.SAIDPRODVALDESC+SP.VALDESAD)) VLR_TOT_V,(Sum((SP.SAIDPRODQUANT*SP.SAIDPRODVALUN)"
                             "+(SP.VALJUR+SP.VALJURP)-(SP.SAIDPRODVALDESC+SP.VALDESAD))/NULLIF(sum(SP.SAIDPRODQUANT),0)) VLR_UNIT_V,0 Q_DEVOL,0 Q_VOLUME_D,"
                             "0 VLR_UNIT_D,0 VLR_TOT_D ")
                  .arg(sa),
        QStringLiteral("from SAIDA_PROD SP"),
        QStringLiteral("left join SAIDA %1 on %1.EMPCODIGO=SP.EMPCODIGO and %1.PEDIDO=SP.PEDIDO").arg(sa),
    };
    if (porCliente) l << QStringLiteral("left join CLIENTE C on C.CLIECODIGO=S.CLIECODIGO");
    // Only sold rows with ITEM_PAI=0 are counted; the returned half has no such condition.
    l << QStringLiteral("left join TIPO_SAIDA on TIPSAID=SAIDTIP") << QStringLiteral("left join PRODUTO P on P.PRODUTO=SP.PRODUTO")
      << QStringLiteral("Where SP.CANCEL='N' and CANCELADO='N' and ITEM_PAI=0")
      << Pesquisa(f, vendidos, QStringLiteral("SP"), true)
      << QStringLiteral("group by ") + cli + Descricao << QStringLiteral("union all")
      << QStringLiteral("SELECT ") + cli + Descricao
             + QStringLiteral(" DESCRICAO,0 Q_VENDA,0 Q_VOLUME_V,0 VLR_TOT_V,0 VLR_UNIT_V,count(distinct SAIDPRODQUANT) Q_DEVOL,sum(PE.SAIDPRODQUANT) "
                              "Q_VOLUME_D,(Sum((SAIDPRODQUANT*SAIDPRODVALUN)+(PE.ACRESCI-SAIDPRODVALDESC))/NULLIF(sum(PE.SAIDPRODQUANT),0)) VLR_UNIT_D,"
                              "Sum((SAIDPRODQUANT*SAIDPRODVALUN)+(PE.ACRESCI-SAIDPRODVALDESC))  VLR_TOT_D")
      << QStringLiteral("from SAIDA_PROD_ENT PE")
      << QStringLiteral("left join SAIDA %1 ON %1.EMPCODIGO=PE.EMPCODIGO and %1.PEDIDO=PE.PEDIDO").arg(sa);
    if (porCliente) l << QStringLiteral("left join CLIENTE C on C.CLIECODIGO=S.CLIECODIGO");
    l << QStringLiteral("left join TIPO_SAIDA on TIPSAID=SAIDTIP") << QStringLiteral("left join PRODUTO P on P.PRODUTO=PE.PRODUTO")
      << QStringLiteral("where PE.CANCEL='N' and CANCELADO='N'") << Pesquisa(f, devolvidos, QStringLiteral("PE"), false)
      << QStringLiteral("group by ") + cli + Descricao + QStringLiteral(" ) movimentacao");
    // Only the client grouping is ordered, which keeps each client's rows together for the
    // CLIENOME group band.
    if (porCliente) l << QStringLiteral("group by CLIENOME,DESCRICAO") << QStringLiteral("order by CLIENOME,DESCRICAO");
    else l << QStringLiteral("group by DESCRICAO");
    return l;
}

// Gives one row per item, not aggregated, from the union of sold and returned items. Rows are
// ordered by PEDIDO so that the PEDIDO group in PorVenda receives contiguous rows. Unit values are
// computed outside the union and rounded to 2 places, with zero returned when the quantity is
// zero. Example: VLR_TOT_V 36 and QTD 4 give 9.00.
QStringList ProdutosVendidosVendaSql(const VendasPesquisaFiltro& f, Condicoes& vendidos, Condicoes& devolvidos)
{
    vendidos = VendasPesquisaCondicoes(f, QStringLiteral("V"));
    devolvidos = VendasPesquisaCondicoes(f, QStringLiteral("D"));
    // The sale's own client description takes precedence over the registered name when it is
    // non-null and non-empty.
    const QString nome = QStringLiteral("case when isnull(DESCCLIE,'')<>'' then DESCCLIE else CLIENOME end NOME");
    return {
        QStringLiteral("select PEDIDO,DAT,DESCRICAO,QTD,VLR_TOT_V,round(case QTD when 0 then 0 else (VLR_TOT_V/QTD) end,2) VLR_UNIT_V,"
                       "round(case Q_DEVOL when 0 then 0 else (VLR_TOT_D/Q_DEVOL) end,2) VLR_UNIT_D,Q_DEVOL, VLR_TOT_D,NOME,clicod, "
                       "(VLR_TOT_V-VLR_TOT_D) TOTAL,PESO from ("),
        QStringLiteral("SELECT SA.PEDIDO,SAIDATA DAT,PRODCODBARRA+' - '+") + Descricao
            + QStringLiteral(" DESCRICAO,SP.SAIDPRODQUANT QTD,((SP.SAIDPRODQUANT*SP.SAIDPRODVALUN)+(SP.VALJUR+SP.VALJURP)-(SP.SAIDPRODVALDESC"
                             "+SP.VALDESAD)) VLR_TOT_V,0 Q_DEVOL,0 VLR_TOT_D,")
            + nome + QStringLiteral(",SA.CLIECODIGO clicod,(ISNULL(PRODPESOB,PRODPESOL)*SP.SAIDPRODQUANT) PESO"),
        QStringLiteral("from SAIDA_PROD SP"),
        QStringLiteral("left join SAIDA SA on SA.EMPCODIGO=SP.EMPCODIGO and SA.PEDIDO=SP.PEDIDO"),
        QStringLiteral("left join CLIENTE C on C.CLIECODIGO=SA.CLIECODIGO"),
        QStringLiteral("left join TIPO_SAIDA on TIPSAID=SAIDTIP"),
        QStringLiteral("left join PRODUTO P on P.PRODUTO=SP.PRODUTO"),
        QStringLiteral("Where SP.CANCEL='N' and CANCELADO='N' and ITEM_PAI=0"),
        Pesquisa(f, vendidos, QStringLiteral("SP"), true),
        QStringLiteral("union all"),
        QStringLiteral("SELECT SA.PEDIDO,SAIDATA DAT,PRODCODBARRA+' - '+") + Descricao
            + QStringLiteral(" DESCRICAO,0 QTD,0 VLR_TOT_V,SAIDPRODQUANT Q_DEVOL,((SAIDPRODQUANT*SAIDPRODVALUN)+(PE.ACRESCI-SAIDPRODVALDESC)) "
                             "VLR_TOT_D,")
            + nome + QStringLiteral(",SA.CLIECODIGO clicod,(ISNULL(PRODPESOB,PRODPESOL)*PE.SAIDPRODQUANT) PESO"),
        QStringLiteral("from SAIDA_PROD_ENT PE"),
        QStringLiteral("left join SAIDA SA on SA.EMPCODIGO=PE.EMPCODIGO and SA.PEDIDO=PE.PEDIDO"),
        QStringLiteral("left join CLIENTE C on C.CLIECODIGO=SA.CLIECODIGO"),
        QStringLiteral("left join TIPO_SAIDA on TIPSAID=SAIDTIP"),
        QStringLiteral("left join PRODUTO P on P.PRODUTO=PE.PRODUTO"),
        QStringLiteral("where PE.CANCEL='N' and CANCELADO='N'"),
        Pesquisa(f, devolvidos, QStringLiteral("PE"), false),
        QStringLiteral(") movimentacao"),
        QStringLiteral("order by PEDIDO,DAT,DESCRICAO"),
    };
}

// The timestamp is formatted once, when the footer is built, so every page shows the same time.
// The line and the page text span the usable width, so the page setup must be chosen before this
// call.
void RelatorioRodape(Report& r)
{
    const double l = r.pageSetup().usableWidth();
    r.pageFooter().height(6).line(0, 0.5, l, 0.5).text(0, 1, 120, 4, QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")))
        .text(l - 120, 1, 120, 4, QStringLiteral("Página {PAGE} de {PAGES}"), Style().right());
}

void RelatorioTitulo(Report& r, const QString& titulo, const QString& subtitulo)
{
    // Reads the usable width when called, so the page size must already be set. Titulo sets
    // landscape first for this reason.
    const double l = r.pageSetup().usableWidth();
    // The band is 16 high and stacks the session company name, the title and the subtitle at
    // heights 0, 6 and 11.
    r.title().height(16).text(0, 0, l, 6, Sessao.EmpFantasia, Style().size(12).bold())
        .text(0, 6, l, 5, titulo, Style().size(10).bold()).text(0, 11, l, 5, subtitulo);
}

namespace {

const Style NegritoRelatorios = Style().bold();

// Closing and clearing first keeps a reused query from carrying earlier SQL. Both condition sets
// are bound after the lines are added and before open.
void Abrir(SqlQuery& q, const QStringList& linhas, const Condicoes& a, const Condicoes& b)
{
    q.close();
    q.clear();
    for (const QString& l : linhas) q.add(l);
    a.ligar(q);
    b.ligar(q);
    q.open();
}

enum class Agrupar { Produto, Cliente, Venda };

// The search's sold and returned items, composed for a grouping and opened.
void VendidosAbrir(SqlQuery& q, Agrupar a)
{
    // Placeholders only: both builders overwrite them with prefixed condition sets.
    Condicoes v(QString{}), d(QString{});
    // Reads the shared ImpVendasFiltro. The Venda grouping uses the per-item SQL; Produto and
    // Cliente use the aggregated SQL, with porCliente set only for Cliente.
    const QStringList sql = a == Agrupar::Venda ? ProdutosVendidosVendaSql(ImpVendasFiltro, v, d)
                                                : ProdutosVendidosSql(ImpVendasFiltro, a == Agrupar::Cliente, v, d);
    Abrir(q, sql, v, d);
}

void Rodape(Report& r) { RelatorioRodape(r); }

void Titulo(Report& r, const QString& titulo, const QString& subtitulo)
{
    // Landscape is set before RelatorioTitulo reads the usable width.
    r.page(PageSetup::A4Landscape());
    RelatorioTitulo(r, titulo, subtitulo);
}

// Columns of the sold-and-returned lines: description, quantities, unit values, totals.
void ColunasProduto(Report& r, Band& detalhe)
{
    // Column widths add up to 117 + 20 + 20 + 5×24 = 277, the length of the rule under the header.
    // The quantity headings sit over the volume fields Q_VOLUME_V and Q_VOLUME_D.
    r.pageHeader().height(6).text(0, 0, 117, 5, QStringLiteral("DESCRICAO"), NegritoRelatorios).text(117, 0, 20, 5, QStringLiteral("Q. Venda"), Style().bold().right())
        .text(137, 0, 20, 5, QStringLiteral("Q. Devol."), Style().bold().right()).text(157, 0, 24, 5, QStringLiteral("Vlr Unit. Venda"), Style().bold().right())
        .text(181, 0, 24, 5, QStringLiteral("Vlr Unit. Devol."), Style().bold().right()).text(205, 0, 24, 5, QStringLiteral("Total Venda"), Style().bold().right())
        .text(229, 0, 24, 5, QStringLiteral("Total Devol."), Style().bold().right()).text(253, 0, 24, 5, QStringLiteral("Vlr Total"), Style().bold().right())
        .line(0, 5.5, 277, 5.5);
    detalhe.height(5).field(0, 0, 117, 5, QStringLiteral("DESCRICAO")).field(117, 0, 20, 5, QStringLiteral("Q_VOLUME_V"), Style().quantity())
        .field(137, 0, 20, 5, QStringLiteral("Q_VOLUME_D"), Style().quantity()).field(157, 0, 24, 5, QStringLiteral("VLR_UNIT_V"), Style().money())
        .field(181, 0, 24, 5, QStringLiteral("VLR_UNIT_D"), Style().money()).field(205, 0, 24, 5, QStringLiteral("VLR_TOT_V"), Style().money())
        .field(229, 0, 24, 5, QStringLiteral("VLR_TOT_D"), Style().money()).field(253, 0, 24, 5, QStringLiteral("TOTAL"), Style().money());
}

// Quantity and value totals of a group or of the report.
Band& Totais(Band& b, const QString& rotulo)
{
    // Unit values are not summed, so the two unit columns at x 157 and 181 stay blank in totals.
    return b.height(7).line(0, 0.5, 277, 0.5).text(0, 1.5, 117, 5, rotulo, NegritoRelatorios)
        .sum(117, 1.5, 20, 5, QStringLiteral("Q_VOLUME_V"), Style().quantity().bold()).sum(137, 1.5, 20, 5, QStringLiteral("Q_VOLUME_D"), Style().quantity().bold())
        .sum(205, 1.5, 24, 5, QStringLiteral("VLR_TOT_V"), Style().money().bold()).sum(229, 1.5, 24, 5, QStringLiteral("VLR_TOT_D"), Style().money().bold())
        .sum(253, 1.5, 24, 5, QStringLiteral("TOTAL"), Style().money().bold());
}

} // namespace

void TDMPrint::ImprimirProdutosVenDev()
{
    // The query is opened before the report is built and is bound to it only at the end, through
    // RelatorioLigar.
    ADOCRelatorio.desconectar();
    VendidosAbrir(ADOQProdutosVendidos, Agrupar::Produto);
    Report r(QStringLiteral("Relatório de Produdos vendidos"));
    Titulo(r, QStringLiteral("Relatório de Produtos Vendidos"), ImpParam.ImpRelatorioSubtitulo);
    ColunasProduto(r, r.detail());
    Totais(r.summary(), QStringLiteral("TOTAL"));
    Rodape(r);
    RelatorioLigar(r, ADOQProdutosVendidos);
    RelatorioSaida(r);
}

// The product delivery list prints the same report as the products sold and returned.
void TDMPrint::ImprimirRomaneioProduto() { ImprimirProdutosVenDev(); }

void TDMPrint::ImprimirProdutosVenDev_clie()
{
    ADOCRelatorio.desconectar();
    VendidosAbrir(ADOQProdutosVendidosClie, Agrupar::Cliente);
    Report r(QStringLiteral("Relatório de Produdos vendidos por Cliente"));
    Titulo(r, QStringLiteral("Relatório de Produdos por Cliente"), ImpParam.ImpRelatorioSubtitulo);
    ColunasProduto(r, r.detail());
    // The group on CLIENOME relies on the SQL ordering by client. Each client gets a header with
    // the name, a footer with its totals, and the summary holds the grand total.
    Group& g = r.group(QStringLiteral("CLIENOME"));
    g.header.height(6).text(0, 0.5, 20, 5, QStringLiteral("Cliente"), NegritoRelatorios).field(20, 0.5, 257, 5, QStringLiteral("CLIENOME"), NegritoRelatorios);
    Totais(g.footer, QStringLiteral("TOTAL DO CLIENTE"));
    Totais(r.summary(), QStringLiteral("TOTAL DO GERAL"));
    Rodape(r);
    RelatorioLigar(r, ADOQProdutosVendidosClie);
    RelatorioSaida(r);
}

namespace {

// One sale per group, its items below: the lists by sale and the delivery list.
void PorVenda(Report& r, bool romaneio)
{
    // Grouped on PEDIDO, which the per-sale SQL orders by. The header shows the sale number, date,
    // shown name and client code.
    Group& g = r.group(QStringLiteral("PEDIDO"));
    g.header.height(6).text(0, 0.5, 15, 5, QStringLiteral("Venda"), NegritoRelatorios).field(15, 0.5, 25, 5, QStringLiteral("PEDIDO"), NegritoRelatorios)
        .field(40, 0.5, 35, 5, QStringLiteral("DAT"), Style().date()).field(75, 0.5, 150, 5, QStringLiteral("NOME"), NegritoRelatorios)
        .field(225, 0.5, 52, 5, QStringLiteral("clicod"), Style().right());
    // The delivery list shows quantities and weight without money values. Its summary holds
    // overall totals and four signature lines.
    if (romaneio) {
        r.pageHeader().height(6).text(0, 0, 157, 5, QStringLiteral("DESCRICAO"), NegritoRelatorios).text(157, 0, 40, 5, QStringLiteral("Q. Venda"), Style().bold().right())
            .text(197, 0, 40, 5, QString::fromUtf8("Q. Devolução"), Style().bold().right()).text(237, 0, 40, 5, QStringLiteral("Peso"), Style().bold().right())
            .line(0, 5.5, 277, 5.5);
        r.detail().height(5).field(0, 0, 157, 5, QStringLiteral("DESCRICAO")).field(157, 0, 40, 5, QStringLiteral("QTD"), Style().quantity())
            .field(197, 0, 40, 5, QStringLiteral("Q_DEVOL"), Style().quantity()).field(237, 0, 40, 5, QStringLiteral("PESO"), Style().quantity());
        g.footer.height(7).line(157, 0.5, 277, 0.5).sum(157, 1.5, 40, 5, QStringLiteral("QTD"), Style().quantity().bold())
            .sum(197, 1.5, 40, 5, QStringLiteral("Q_DEVOL"), Style().quantity().bold()).sum(237, 1.5, 40, 5, QStringLiteral("PESO"), Style().quantity().bold());
        Band& s = r.summary();
        s.height(40).line(0, 0.5, 277, 0.5)
            .text(0, 2, 30, 5, QStringLiteral("Qtd. Volume"), NegritoRelatorios).sum(30, 2, 30, 5, QStringLiteral("QTD"), Style().quantity().bold())
            .text(70, 2, 30, 5, QStringLiteral("Total Peso"), NegritoRelatorios).sum(100, 2, 30, 5, QStringLiteral("PESO"), Style().quantity().bold())
            .text(140, 2, 30, 5, QStringLiteral("Total Retorno"), NegritoRelatorios).sum(170, 2, 30, 5, QStringLiteral("Q_DEVOL"), Style().quantity().bold())
            .text(210, 2, 30, 5, QStringLiteral("Qtd. venda"), NegritoRelatorios).count(240, 2, 30, 5, Style().integer());
        const char* campos[] = {"Separador da Garga", "Conferente", "Data Saida", "Hora Saida"};
        // Four 62-wide lines placed every 70 units start at 0, 70, 140 and 210. The last one ends
        // at 272, inside the 277 width.
        for (int i = 0; i < 4; ++i) s.line(i * 70, 30, i * 70 + 62, 30).text(i * 70, 30.5, 62, 4, QString::fromUtf8(campos[i]), Style().center());
        // Returning here keeps the money-value layout below out of the delivery list.
        return;
    }
    r.pageHeader().height(6).text(0, 0, 117, 5, QStringLiteral("DESCRICAO"), NegritoRelatorios).text(117, 0, 20, 5, QStringLiteral("Q. Venda"), Style().bold().right())
        .text(137, 0, 20, 5, QStringLiteral("Q. Devol."), Style().bold().right()).text(157, 0, 30, 5, QStringLiteral("V. Unit. Venda"), Style().bold().right())
        .text(187, 0, 30, 5, QStringLiteral("V. Unit. Devol."), Style().bold().right()).text(217, 0, 30, 5, QStringLiteral("Vlr. Vendas"), Style().bold().right())
        .text(247, 0, 30, 5, QStringLiteral("Vlr. Devol."), Style().bold().right()).line(0, 5.5, 277, 5.5);
    r.detail().height(5).field(0, 0, 117, 5, QStringLiteral("DESCRICAO")).field(117, 0, 20, 5, QStringLiteral("QTD"), Style().quantity())
        .field(137, 0, 20, 5, QStringLiteral("Q_DEVOL"), Style().quantity()).field(157, 0, 30, 5, QStringLiteral("VLR_UNIT_V"), Style().money())
        .field(187, 0, 30, 5, QStringLiteral("VLR_UNIT_D"), Style().money()).field(217, 0, 30, 5, QStringLiteral("VLR_TOT_V"), Style().money())
        .field(247, 0, 30, 5, QStringLiteral("VLR_TOT_D"), Style().money());
    // A 12-high band. The first row sums quantities and totals; the second shows VALOR TOTAL, the
    // sum of TOTAL, which is sold minus returned per row. Group footers get no label and the
    // summary gets "TOTAL GERAL".
    auto totais = [](Band& b, const QString& rotulo) {
        b.height(12).line(0, 0.5, 277, 0.5).text(0, 1.5, 117, 5, rotulo, NegritoRelatorios)
            .sum(117, 1.5, 20, 5, QStringLiteral("QTD"), Style().quantity().bold()).sum(137, 1.5, 20, 5, QStringLiteral("Q_DEVOL"), Style().quantity().bold())
            .sum(217, 1.5, 30, 5, QStringLiteral("VLR_TOT_V"), Style().money().bold()).sum(247, 1.5, 30, 5, QStringLiteral("VLR_TOT_D"), Style().money().bold())
            .text(187, 6.5, 30, 5, QStringLiteral("VALOR TOTAL"), NegritoRelatorios).text(217, 6.5, 5, 5, QStringLiteral("$"), NegritoRelatorios)
            .sum(222, 6.5, 25, 5, QStringLiteral("TOTAL"), Style().money().bold());
    };
    totais(g.footer, QString());
    totais(r.summary(), QStringLiteral("TOTAL GERAL"));
}

} // namespace

void TDMPrint::ImprimirProdutosVenDev_Venda()
{
    // Uses the same per-sale query as the delivery list, with an empty subtitle.
    ADOCRelatorio.desconectar();
    VendidosAbrir(ADOQProdutosVendidosVenda, Agrupar::Venda);
    Report r(QStringLiteral("Relatório de Produdos vendidos por Cliente"));
    Titulo(r, QStringLiteral("Relatório de produtos vendidos"), QString());
    PorVenda(r, false);
    Rodape(r);
    RelatorioLigar(r, ADOQProdutosVendidosVenda);
    RelatorioSaida(r);
}

void TDMPrint::ImprimirRomaneioVendaProdutos(const QString& nro, const QString& nome, const QString& veiculo, const QString& data)
{
    ADOCRelatorio.desconectar();
    VendidosAbrir(ADOQProdutosVendidosVenda, Agrupar::Venda);
    Report r(QStringLiteral("Relatório de Produdos vendidos por Cliente"));
    // Sets its own page and title instead of Titulo. Landscape is set first so that the fixed
    // 277-wide layout fits.
    r.page(PageSetup::A4Landscape());
    // The number goes through ZerosEsquerda with 10. Name, vehicle and date are printed as passed
    // in.
    r.title().height(24).text(0, 0, 200, 6, Sessao.EmpFantasia, Style().size(12).bold())
        .text(0, 6, 200, 6, QStringLiteral("Romaneio de Entrega"), Style().size(11).bold())
        .text(200, 0, 77, 6, QStringLiteral("Nro ") + ZerosEsquerda(nro, 10), Style().bold().right())
        .text(0, 13, 120, 5, nome).text(120, 13, 90, 5, veiculo).text(210, 13, 67, 5, data, Style().right());
    PorVenda(r, true);
    Rodape(r);
    RelatorioLigar(r, ADOQProdutosVendidosVenda);
    RelatorioSaida(r);
}

namespace {

// The codes are integers, so the joined text holds only digits, minus signs and commas. For
// example, [4, 9] becomes "4,9".
QString Lista(const QList<qint64>& codigos)
{
    QStringList l;
    for (qint64 c : codigos) l << QString::number(c);
    return l.join(QLatin1Char(','));
}

// A division whose divisor may add up to nothing gives NULL, not a failed report.
QString Divisor(const QString& soma) { return QStringLiteral("NULLIF(") + soma + QStringLiteral(",0)"); }

} // namespace

// Gives purchases per product from entry items whose entry passes the conditions. Entries are
// limited to the user's companies and to those not marked excluded. Unit price and costs are
// weighted by quantity. Example: 2 at cost 10 and 3 at cost 20 give (20 + 60) ÷ 5 = 16.
QStringList ProdutosCompradosSql(const RelatorioFiltro& f, qint64 usuario, Condicoes& c)
{
    c = Condicoes(QStringLiteral("C"));
    c.add(QStringLiteral(" and E.EMPCODIGO in (select UE.EMPCODIGO from USUARIO_EMPRESA UE where UE.USUCOD=%1)"), usuario);
    if (f.empresa) c.add(QStringLiteral(" and E.EMPCODIGO=%1"), f.empresa);
    c.periodo(f.dataDoPedido ? QStringLiteral("E.ORDCOMPDATA") : QStringLiteral("E.ENTDATA"), f.dataInicial, f.dataFinal);
    if (f.pessoa) c.add(QStringLiteral(" and E.FORNCODIGO=%1"), f.pessoa);
    // arg replaces every %1, so this one divisor serves the unit price, cost and average cost.
    const QString quant = Divisor(QStringLiteral("SUM(ISNULL(ENTPRODQUANT,0))"));
    return {
        QStringLiteral("SELECT PRODNOME NOME,MIN(P.PRODCODBARRA) CODBARRA,MIN(CODFINAME) CODFABRICANTE,COUNT(distinct ORDCOMP) QUANT_ENT,"
                       "SUM(ISNULL(ENTPRODQUANT,0)) QUANTIDADE,(SUM(ISNULL(ENTPRODVALTOT,0))/%1) VAL_UNI,SUM(ISNULL(ENTPRODDESC,0)) VAL_DESC,"
                       "SUM(ISNULL(ENTPRODVALTOT,0)) VAL_TOTAL ,MAX(ENTPRODATEFET) DAT_ENTRADA ,(SUM(ISNULL(VALCUSTO,0)*ENTPRODQUANT)/%1) VAL_CUSTO ,"
                       "(SUM(ISNULL(CUSTOMED,0)*ENTPRODQUANT)/%1) VAL_CMED ,sum(VALFRET) VALFRET")
            .arg(quant),
        QStringLiteral(" FROM ENTRA_PROD EP"),
        QStringLiteral("LEFT JOIN PRODUTO P ON P.PRODUTO = EP.PRODUTO"),
        QStringLiteral("where exists(Select ORDCOMP From ENTRADA E "),
        QStringLiteral("LEFT JOIN CLIENTE ON FORNCODIGO=CLIECODIGO"),
        QStringLiteral("LEFT JOIN EMPRESA L ON E.EMPCODIGO=L.EMPCODIGO"),
        QStringLiteral("LEFT JOIN TIPO_ENTRADA T ON E.TIPENT=T.TIPENT"),
        QStringLiteral("Where ISNULL(E.EXCLUIDO,'N')<>'S'") + c.sql() + QStringLiteral(" and E.EMPCODIGO = EP.EMPCODIGO AND E.ORDCOMP = EP.ORDCOMP)"),
        QStringLiteral("GROUP BY P.PRODNOME"),
        QStringLiteral("ORDER BY P.PRODNOME"),
    };
}

// Gives monthly value, cost, profit and margin from sales headers.
QStringList VendaMesSql(const RelatorioFiltro& f, Condicoes& c)
{
    c = Condicoes(QStringLiteral("M"));
    if (f.empresa) c.add(QStringLiteral(" and S.EMPCODIGO=%1"), f.empresa);
    c.periodo(QStringLiteral("S.SAIDATA"), f.dataInicial, f.dataFinal);
    if (f.pessoa) c.add(QStringLiteral(" and S.CLIECODIGO=%1"), f.pessoa);
    // The month is padded to two digits, so "/03" sorts before "/10" and the text order of MES
    // follows the calendar.
    const QString mes = QStringLiteral("CONVERT(varchar,DATEPART(YYYY,SAIDATA))+'/'+RIGHT('0'+CONVERT(varchar,DATEPART(MM,SAIDATA)),2)");
    // MARGE is 100 − cost×100 ÷ value. Value 200 and cost 150 give 25, and a zero value gives NULL
    // through Divisor.
    const QString valor = QStringLiteral("SUM((SAIDVALPROD+VALFRETCOB+TOTSERV+VALJURO)-(VALDESCADI+VALHAVER))");
    const QString custo = QStringLiteral("SUM(ISNULL(VALCUSTO,0)+ISNULL(FRETCUST,0)+ISNULL(COMISSIND,0)+ISNULL(CUSFINANC,0))");
    return {
        QStringLiteral("SELECT ") + mes + QStringLiteral(" MES,SUM(((SAIDVALPROD+VALFRETCOB+TOTSERV+VALJURO)-(VALDESCADI+VALHAVER))) VALOR,") + custo
            + QStringLiteral(" CUSTO,(") + valor + QLatin1Char('-') + custo + QStringLiteral(") LUCRO,(100-((") + custo + QStringLiteral("*100)/")
            + Divisor(valor) + QStringLiteral(")) MARGE FROM SAIDA S "),
        // Cancelled sales and quotes are no sales of the month.
        QStringLiteral("WHERE S.CANCELADO='N' and ISNULL(S.ORCASN,'N')='N'") + c.sql(),
        QStringLiteral("GROUP by ") + mes + QStringLiteral(" ORDER BY MES"),
    };
}

// Empty pieces are skipped, so "12,,7" gives [12, 7]. Each piece is trimmed and converted by
// ImpCodigo with the erro text. When no code remains, a runtime_error carrying vazio is thrown, so
// callers never get an empty list.
QList<qint64> CodigosLer(const QString& texto, const QString& erro, const QString& vazio)
{
    QList<qint64> r;
    for (const QString& p : texto.split(QLatin1Char(','), Qt::SkipEmptyParts)) r << ImpCodigo(p.trimmed(), erro);
    if (r.isEmpty()) throw std::runtime_error(vazio.toStdString());
    return r;
}

QStringList FichaSql(const QList<qint64>& fichas)
{
    // The client joins through cod_banca here, while FichaCSql joins it through cod_cli.
    return {QStringLiteral("select cod_ficha,CLIENOME,dat_cad,cod_ped,descricao,quant_incial from FICHA"),
            QStringLiteral("left join CLIENTE on CLIECODIGO=cod_banca where cod_ficha in(") + Lista(fichas) + QLatin1Char(')')};
}

QStringList FichaCSql(const QList<qint64>& fichas)
{
    return {
        QStringLiteral("select cod_ficha,CLIENOME,PRODNOME,PRODCODBARRA,PRODFOTO,CORDES,dat_cad,cod_ped,descricao,quant_incial,NOMCOL,PRODPESOB,ATLICAC"),
        QStringLiteral("from FICHA"),
        QStringLiteral("left join PRODUTO on PRODUTO=cod_pro"),
        QStringLiteral("left join MAQCOR on MAQCOR=COR"),
        QStringLiteral("left join CLIENTE on CLIECODIGO=cod_cli"),
        QStringLiteral("left join COLECAO on CODCOL=CODCOLECAO"),
        QStringLiteral("where cod_ficha in(") + Lista(fichas) + QLatin1Char(')'),
    };
}

namespace {

// One copy of the weighing rows, tagged with its copy number in DESVIA. It reads @COD and @EMP,
// which only PesagemVendaSql declares.
QString PesagemCopia(int via)
{
    return QStringLiteral("SELECT S.PEDIDO,SAIDATA,PRODNOME,CLIENOME,RETIRADPOR,TARA,BRUTO,LIQUIDO,SAIDOBS,PLACA,%1 DESVIA,CLIECEP,CLIECIDADE,CLIEUF,"
                          "CLIEENDERECO,CLIEBAIRRO,COMPEND,P.DESCQUANT\n"
                          "FROM SAIDA_PROD SP\n"
                          "LEFT JOIN SAIDA S ON S.EMPCODIGO=SP.EMPCODIGO AND S.PEDIDO=SP.PEDIDO\n"
                          "LEFT JOIN PRODUTO PR ON PR.PRODUTO=SP.PRODUTO\n"
                          "LEFT JOIN CLIENTE C ON C.CLIECODIGO=S.CLIECODIGO\n"
                          "LEFT JOIN SAIDA_PESAGEM P ON P.EMPCOD=SP.EMPCODIGO AND P.PEDCOD=SP.PEDIDO\n"
                          "WHERE SP.PEDIDO=@COD AND SP.EMPCODIGO=@EMP\n")
        .arg(via);
}

} // namespace

// :COD and :EMP are bound once into variables that all four copies read. Since each copy has a
// different DESVIA, UNION keeps all four copies and removes duplicates only within a copy.
const QString PesagemVendaSql = QStringLiteral("DECLARE @COD INT,@EMP INT\nSELECT @COD=:COD,@EMP=:EMP\n") + PesagemCopia(1) + QStringLiteral("UNION\n")
                                + PesagemCopia(2) + QStringLiteral("UNION\n") + PesagemCopia(3) + QStringLiteral("UNION\n") + PesagemCopia(4);

// Lists every product, ordered by name, with no filter.
const QString ProdutoFotoSql = QStringLiteral("SELECT PRODCODBARRA,PRODNOME,PRODPRECVEND,PRODFOTO FROM PRODUTO ORDER BY PRODNOME");
