// The product movement's statements, filters and arithmetic, without widgets.
#include "UCadClieMovimentacao.h"
#include "core/Sessao.h"
#include "core/UFunctions.h"
#include "platform/money/Arredondar.h"
#include "platform/report/Report.h"

#include <QRegularExpression>

namespace {
// Builds the SQL text, filters and arithmetic for the customer's product movement page: sales with
// their instalments, products sold less those returned, the sales chart and products bought from
// the customer as a supplier. Each *FiltroMontar turns typed fields into a HistoricoFiltro. On
// success it fills sql with conditions that each begin with " and". On a bad field it fills only
// campoInvalido with the widget's name. The *Sql builders paste that text after their fixed joins
// and before any Order by. UltimoValorAcrescentar then adds a computed column that both the
// products-sold list and its report read by name.
const QString DataFormatoMovSql = QStringLiteral("dd/MM/yyyy");

// Wraps the compact date form in single quotes so it can be compared as a literal in the
// statement.
QString literalDataMov(const QDate& d) { return QLatin1Char('\'') + DataCompactaFormatar(d) + QLatin1Char('\''); }

// A typed date; blank gives an invalid date and true, a date that does not
// convert names its field.
bool dataLer(const QString& texto, const char* campo, QDate& data, QString& invalido)
{
    // Cleared first, so a blank field leaves an invalid date and the caller adds no bound for it.
    data = {};
    // A text from which NumerosExtrair takes nothing counts as no bound rather than as a bad date.
    if (NumerosExtrair(texto).isEmpty()) return true;
    data = QDate::fromString(texto.trimmed(), DataFormatoMovSql);
    if (data.isValid()) return true;
    // The field's widget name, which the caller reports as campoInvalido.
    invalido = QLatin1String(campo);
    return false;
}

// " and <coluna>>='yyyymmdd'" for each given bound.
bool periodo(QString& f, QString& invalido, const QString& coluna, const QString& de, const char* campoDe, const QString& ate,
             const char* campoAte)
{
    // One QDate serves both bounds because dataLer resets it each time. A bad start stops before
    // the end bound is read, and any text already added to f is dropped, since the caller then
    // returns without setting sql.
    QDate d;
    if (!dataLer(de, campoDe, d, invalido)) return false;
    if (d.isValid()) f += coluna + QStringLiteral(">=") + literalDataMov(d);
    if (!dataLer(ate, campoAte, d, invalido)) return false;
    if (d.isValid()) f += coluna + QStringLiteral("<=") + literalDataMov(d);
    return true;
}

QString contendo(const char* coluna, const QString& texto)
{
    // The blank test uses the trimmed text, but the untrimmed text goes into the pattern, so
    // spaces around it stay part of the match.
    if (texto.trimmed().isEmpty()) return {};
    return QStringLiteral(" and %1 like ").arg(QLatin1String(coluna)) + SqlTexto(QLatin1Char('%') + texto + QLatin1Char('%'));
}

} // namespace

QVariant MovimentoCampo(const ResultSet& rs, const QVariantList& linha, const char* coluna)
{
    // QList::value also gives a null QVariant when the row is shorter than the index.
    const int i = rs.indice(QLatin1String(coluna));
    return i < 0 ? QVariant() : linha.value(i);
}

std::optional<QString> PedidosListaLer(const QString& texto)
{
    // A blank text is a valid empty list, so the caller adds no sale-number condition.
    if (texto.trimmed().isEmpty()) return QString();
    QStringList numeros;
    for (const QString& parte : texto.split(QLatin1Char(','))) {
        static const QRegularExpression numero(QStringLiteral("^[0-9]{1,18}$"));
        const QString n = parte.trimmed();
        // Any part that is not 1 to 18 digits rejects the whole text, including an empty part as
        // in "12,,15" or a trailing comma. Eighteen digits always fit in qint64.
        if (!numero.match(n).hasMatch()) return std::nullopt;
        // Rewritten through toLongLong, so " 007, 15" becomes "7,15".
        numeros << QString::number(n.toLongLong());
    }
    return numeros.join(QLatin1Char(','));
}

HistoricoFiltro VendasFiltroMontar(const VendasFiltroDados& d)
{
    HistoricoFiltro r;
    QString f = QStringLiteral(" and VENDSTAT<>'N'");
    if (d.tipo == 0) f += QStringLiteral(" and GERVEND='S'");
    else if (d.tipo == 1) f += QStringLiteral(" and GERVEND='N'");
    // SAIDATA is cast to date so that a sale made later on the end day still matches the "<="
    // bound.
    if (!periodo(f, r.campoInvalido, QStringLiteral(" and (CAST (SAIDATA as date))"), d.de, "EditVendaDe", d.ate, "EditVendaAte")) return r;
    f += contendo("TIPSAIDNOME", d.tipoSaida) + contendo("VENDENOME", d.vendedor);
    // Only status 1 selects cancelled sales; every other value selects active ones, so there is no
    // choice for both.
    f += d.status == 1 ? QStringLiteral(" and CANCELADO='S'") : QStringLiteral(" and CANCELADO='N'");
    r.sql = f;
    return r;
}

QString VendasSql(int cliente, const QString& filtro)
{
    // TOTAL is products plus freight, services and interest, less the additional discount. The
    // cliente number is inserted directly and the filter goes before the ordering.
    return QStringLiteral("Select PEDIDO,SAIDATA,SAIDVALPROD,VALDESCADI,TOTSERV,VALFRETCOB,VALJURO,VENDENOME,TIPSAIDNOME,FATENV,SAIDA,GERVEND,"
                          "EMPNOME,SAIDA.EMPCODIGO,((SAIDVALPROD+VALFRETCOB+TOTSERV+VALJURO)-VALDESCADI) TOTAL From SAIDA,VENDEDOR,TIPO_SAIDA,"
                          "EMPRESA Where SAIDA.CLIECODIGO=%1 and SAIDA.VENDEDOR=VENDEDOR.VENDEDOR and SAIDA.SAIDTIP=TIPO_SAIDA.TIPSAID and "
                          "SAIDA.EMPCODIGO=EMPRESA.EMPCODIGO")
               .arg(cliente) +
           filtro + QStringLiteral(" Order by SAIDATA");
}

QString VendaParcelasSql()
{
    // The two placeholders are bound by the caller for each sale shown.
    return QStringLiteral("Select PARCEL,PARCVAL,PARCVENC,FORMPAGTIPO From PARCELSAIDA,FORMA_PAGTO Where PARCELSAIDA.FROMPAG=FORMA_PAGTO.FORMPAG "
                          "and PARCELSAIDA.EMPCODIGO=:EMP and PARCELSAIDA.PEDIDO=:PED Order by PARCEL");
}

HistoricoFiltro ProdutosVendidosFiltroMontar(const ProdutosVendidosFiltroDados& d)
{
    HistoricoFiltro r;
    QString f;
    if (!periodo(f, r.campoInvalido, QStringLiteral(" and (CAST (SAIDATA as date))"), d.de, "EditProdDe", d.ate, "EditProdAte")) return r;
    // Sale numbers are typed outside any literal: only a list of numbers goes in.
    const std::optional<QString> pedidos = PedidosListaLer(d.pedidos);
    if (!pedidos) {
        r.campoInvalido = QStringLiteral("EditPedidos");
        return r;
    }
    // With retirar 0, the list "7,15" gives " and S.PEDIDO not in(7,15)". Any other value of
    // retirar gives "in".
    if (!pedidos->isEmpty()) f += (d.retirar == 0 ? QStringLiteral(" and S.PEDIDO not in(") : QStringLiteral(" and S.PEDIDO in(")) + *pedidos + QLatin1Char(')');
    f += contendo("PRODNOME", d.descricao) + contendo("PRODCODBARRA", d.codigoBarras) + contendo("FABRNOME", d.marca) +
         contendo("GRUPNOME", d.grupo) + contendo("CORDES", d.cor);
    // Without consolidation, only the given company's sales count. The same filter text is later
    // used in both halves of the products-sold union.
    if (!d.consolidar) f += QStringLiteral(" AND S.EMPCODIGO=%1").arg(d.empresa);
    if (d.financeiro == 0) f += QStringLiteral(" AND ENVFIN='S'");
    else if (d.financeiro == 1) f += QStringLiteral(" AND ENVFIN='N'");
    r.sql = f;
    return r;
}

QString ProdutosVendidosSql(int cliente, const QString& filtro)
{
    // Rows are grouped by this expression, so items with their own DESCRICAO group under that text
    // apart from the product's name. PRODUTO is then the smallest code among them.
    const QString nome = QStringLiteral("case when DESCRICAO<>'' then DESCRICAO else PRODNOME end");
    // %1 is the item table's alias (PS or PE). These joins give both halves the same PRODNOME,
    // FABRNOME, GRUPNOME and S columns, so the shared filter fits either.
    const QString comum = QStringLiteral(" left join TIPO_SAIDA on TIPSAID=SAIDTIP left join PRODUTO P on P.PRODUTO=%1.PRODUTO left join FABRICANTE F "
                                         "on F.FABRICANTE=P.FABRICANTE left join GRUPO G on G.GRUPO=P.GRUPO ");
    // A sold line's value is quantity times unit price, plus VALJUR and VALJURP, less
    // SAIDPRODVALDESC and VALDESAD. Only lines with ITEM_PAI=0 count.
    const QString vendidos =
        QStringLiteral("Select %1 PRODNOME,Min(P.PRODUTO) PRODUTO,Min(PRODATIV) PRODATIV,Min(PRODCODBARRA) PRODCODBARRA,Min(FABRNOME) MARCA,"
                       "Sum(PS.SAIDPRODQUANT) Q_VOLUME_V,Sum((PS.SAIDPRODQUANT*PS.SAIDPRODVALUN)+(PS.VALJUR+PS.VALJURP)-(PS.SAIDPRODVALDESC+"
                       "PS.VALDESAD)) VLR_TOT_V,0 Q_VOLUME_D,0 VLR_TOT_D From SAIDA_PROD PS left join SAIDA S on S.EMPCODIGO=PS.EMPCODIGO "
                       "and S.PEDIDO=PS.PEDIDO")
            .arg(nome) +
        comum.arg(QStringLiteral("PS")) +
        QStringLiteral("where PS.CANCEL='N' and CANCELADO='N' and ITEM_PAI=0 AND VENDSTAT<>'N' AND GERVEND='S' AND S.CLIECODIGO=%1").arg(cliente) +
        filtro + QStringLiteral(" Group by ") + nome;
    // A returned line's value is quantity times unit price, plus ACRESCI, less the discount. This
    // half has no ITEM_PAI condition.
    const QString devolvidos =
        QStringLiteral("Select %1 PRODNOME,Min(P.PRODUTO) PRODUTO,Min(PRODATIV) PRODATIV,Min(PRODCODBARRA) PRODCODBARRA,Min(FABRNOME) MARCA,"
                       "0 Q_VOLUME_V,0 VLR_TOT_V,Sum(PE.SAIDPRODQUANT) Q_VOLUME_D,Sum((PE.SAIDPRODQUANT*PE.SAIDPRODVALUN)+(PE.ACRESCI-"
                       "PE.SAIDPRODVALDESC)) VLR_TOT_D From SAIDA_PROD_ENT PE left join SAIDA S on S.EMPCODIGO=PE.EMPCODIGO and "
                       "S.PEDIDO=PE.PEDIDO")
            .arg(nome) +
        comum.arg(QStringLiteral("PE")) +
        QStringLiteral("where PE.CANCEL='N' and CANCELADO='N' and VENDSTAT<>'N' AND GERVEND='S' AND S.CLIECODIGO=%1").arg(cliente) + filtro +
        QStringLiteral(" Group by ") + nome;
    // Each half leaves zeros in the other's columns. After union all, the outer group sums per
    // name: for 10 sold and 2 returned, QUANT 10, QUANT_D 2 and QUANT_T 8.
    return QStringLiteral("Select PRODNOME,Min(PRODUTO) PRODUTO,Min(PRODCODBARRA) PRODCODBARRA,Min(PRODATIV) PRODATIV,Min(MARCA) MARCA,"
                          "Sum(Q_VOLUME_V) QUANT,Sum(VLR_TOT_V) VALOR,Sum(Q_VOLUME_D) QUANT_D,Sum(VLR_TOT_D) VALOR_D,"
                          "Sum(Q_VOLUME_V)-Sum(Q_VOLUME_D) QUANT_T,Sum(VLR_TOT_V)-Sum(VLR_TOT_D) VALOR_T From (") +
           vendidos + QStringLiteral(" union all ") + devolvidos + QStringLiteral(") X Group by PRODNOME Order by PRODNOME");
}

Money UltimoValorCalcular(const Money& quant, const Money& valor, const Money& quantDev, const Money& valorDev)
{
    // Worked case: 10 sold for 100 and 2 returned for 30 gives 70/8 = 8.75. With 5 sold for 50 and
    // 5 returned, the net is 0 and the result is 50/5 = 10. Results are rounded to 4 places.
    const Money total = quant - quantDev;
    if (total != Money()) return ArredondarCalculo((valor - valorDev) / total, 4);
    if (quant != Money()) return ArredondarCalculo(valor / quant, 4);
    if (quantDev != Money()) return ArredondarCalculo(valorDev / quantDev, 4);
    return {};
}

void UltimoValorAcrescentar(ResultSet& rs)
{
    // The name is added once to colunas and a value to the end of each row, keeping rows aligned
    // with the column list. Calling this twice would add a second ULT_VALOR.
    rs.colunas << QStringLiteral("ULT_VALOR");
    for (QVariantList& l : rs.linhas) {
        // QUANT, VALOR, QUANT_D and VALOR_D are looked up by name from the outer products-sold
        // select. A missing column reads as a null value.
        auto m = [&](const char* c) { return Money::fromVariant(MovimentoCampo(rs, l, c)); };
        l << QVariant::fromValue(UltimoValorCalcular(m("QUANT"), m("VALOR"), m("QUANT_D"), m("VALOR_D")).toSql());
    }
}

QString ProdutoVendasSql()
{
    return QStringLiteral("Select SAIDPRODQUANT,SAIDPRODUNID,SAIDPRODVALUN,SAIDPRODVALDESC,SAIDTRASFDAT,"
                          "(SAIDPRODQUANT*SAIDPRODVALUN)-SAIDPRODVALDESC VLRTOTAL,EMPNOME,VENDENOME,SAIDA.PEDIDO,TIPSAIDNOME,GERVEND,"
                          "SAIDA.EMPCODIGO,SAIDATA From SAIDA_PROD,SAIDA,EMPRESA,VENDEDOR,TIPO_SAIDA Where SAIDA_PROD.EMPCODIGO=SAIDA.EMPCODIGO "
                          "and SAIDA_PROD.PEDIDO=SAIDA.PEDIDO and SAIDA.EMPCODIGO=EMPRESA.EMPCODIGO and SAIDA.VENDEDOR=VENDEDOR.VENDEDOR and "
                          "SAIDA.SAIDTIP=TIPO_SAIDA.TIPSAID and SAIDA_PROD.PRODUTO=:PRO and SAIDA.CLIECODIGO=:CLI and SAIDA_PROD.CANCEL='N' "
                          "Order by SAIDTRASFDAT DESC");
}

// linhas is taken by value, so adding ULT_VALOR and moving the rows into the report leave the
// caller's set untouched.
void ProdutosVendidosRelatorioMontar(report::Report& r, ResultSet linhas, const QString& cliente, const QString& periodo)
{
    using report::Style;
    UltimoValorAcrescentar(linhas);
    r.setDocumentName(QStringLiteral("Relatório de Produtos Comprados"));
    r.page(report::PageSetup::A4Landscape());
    r.title().height(20)
        .text(0, 0, 277, 7, Sessao.EmpFantasia, Style().size(12).bold().center())
        .text(0, 7, 277, 6, QString::fromUtf8("Relatório de Produtos Comprados"), Style().size(11).bold().center())
        .text(0, 13, 277, 5, cliente + periodo, Style().bold().center());
    // Ten edges bound nine columns: column i runs from xs[i] to xs[i+1] across the 277-wide line.
    const double xs[] = {0, 32, 112, 137, 157, 179, 199, 221, 241, 277};
    const char* cols[] = {"Cód Barras", "Descrição", "Ultimo Vlr. Unit.", "Comprado", "Vlr. Comprado", "Desvolução", "Vlr. Desvolução",
                          "Total", "Vlr. Total"};
    const char* campos[] = {"PRODCODBARRA", "PRODNOME", "ULT_VALOR", "QUANT", "VALOR", "QUANT_D", "VALOR_D", "QUANT_T", "VALOR_T"};
    auto& h = r.pageHeader().height(6);
    auto& d = r.detail().height(4.5);
    for (int i = 0; i < 9; ++i) {
        // The code and description use the plain style. The quantity columns (3, 5, 7) use the
        // quantity style, and the rest, including ULT_VALOR, use money.
        const Style st = i < 2 ? Style() : (i == 3 || i == 5 || i == 7) ? Style().quantity() : Style().money();
        h.text(xs[i], 0, xs[i + 1] - xs[i], 5, QString::fromUtf8(cols[i]), Style(st).bold());
        d.field(xs[i], 0, xs[i + 1] - xs[i], 4.5, QLatin1String(campos[i]), st);
    }
    h.line(0, 5.5, 277, 5.5);
    auto& s = r.summary().height(8);
    s.line(0, 0.5, 277, 0.5).text(0, 1, 30, 5, QStringLiteral("Quant de Itens"), Style().bold()).count(30, 1, 20, 5);
    // Columns 3 to 8 are summed. Odd indexes are the quantities, matching the detail styles above.
    for (int i = 3; i < 9; ++i) s.sum(xs[i], 1, xs[i + 1] - xs[i], 5, QLatin1String(campos[i]), (i % 2) ? Style().quantity() : Style().money());
    r.pageFooter().height(5).text(0, 0, 277, 4, QString::fromUtf8("Página {PAGE} de {PAGES}"), Style().right());
    // The data is set last, with colunas already carrying ULT_VALOR, so the detail fields find
    // every name they use.
    r.setData(linhas.colunas, std::move(linhas.linhas));
}

GraficoPeriodo GraficoPeriodoLer(const QString& texto)
{
    GraficoPeriodo p;
    if (NumerosExtrair(texto).isEmpty()) {
        p.erro = QStringLiteral("A Data deve ser informada!");
        return p;
    }
    // Fixed positions are used: the start is characters 0 to 9 and the end 11 to 20, with one
    // separator between them.
    p.de = QDate::fromString(texto.left(10).trimmed(), DataFormatoMovSql);
    const QString fim = texto.mid(11, 10);
    // A blank end copies the start, giving a one-day period.
    p.ate = NumerosExtrair(fim).isEmpty() ? p.de : QDate::fromString(fim.trimmed(), DataFormatoMovSql);
    // The error text is set while any valid date is kept, so callers must check erro rather than
    // the dates.
    if (!p.de.isValid() || !p.ate.isValid()) p.erro = QStringLiteral("Data invalida!");
    return p;
}

QString GraficoPeriodoSql(const GraficoPeriodo& p)
{
    if (!p.de.isValid()) return {};
    // Both bounds are inclusive and compared on the date part of SAIDATA.
    return QStringLiteral(" and (CAST (SAIDATA as date)) >= ") + literalDataMov(p.de) + QStringLiteral(" and (CAST (SAIDATA as date)) <= ") +
           literalDataMov(p.ate);
}

namespace {
// Unlike TOTAL in VendasSql, this leaves out VALJURO, so chart totals can differ from the sales
// list for sales with interest.
const QString TotalVenda = QStringLiteral("((SAIDVALPROD+VALFRETCOB+TOTSERV)-VALDESCADI)");
QString graficoOnde(int empresa, int cliente)
{
    // The chart always covers one company and only sales whose FATENV is not 'N'.
    return QStringLiteral(" Where EMPCODIGO = %1 and CLIECODIGO = %2 and FATENV <>'N'").arg(empresa).arg(cliente);
}
} // namespace

QString GraficoResumoSql(int empresa, int cliente, const QString& periodo)
{
    // Returns one aggregate row: count, first and last sale, smallest and largest total, and the
    // sum. The period text adds only date bounds.
    return QStringLiteral("Select Count(PEDIDO) QUANT,Min(SAIDATA) PRIMEIRA,Max(SAIDATA) ULTIMA,Min(%1) MENOR,Max(%1) MAIOR,Sum(%1) TOTAL From SAIDA")
               .arg(TotalVenda) +
           graficoOnde(empresa, cliente) + periodo;
}

QString GraficoSerieSql(int empresa, int cliente, const QString& periodo)
{
    return QStringLiteral("Select SAIDATA,%1 TOTAL From SAIDA").arg(TotalVenda) + graficoOnde(empresa, cliente) + periodo +
           QStringLiteral(" Order by SAIDATA");
}

GraficoSerie::Tipo GraficoTipo(int vendas) { return vendas > 1 ? GraficoSerie::Tipo::Linha : GraficoSerie::Tipo::Barras; }

GraficoMedias GraficoMediasCalcular(const QDate& primeira, const QDate& ultima, qint64 vendas, const Money& total)
{
    // A count of zero or less returns zeros, which avoids dividing by zero.
    if (vendas <= 0) return {};
    const Money n = Money::fromUnits(vendas);
    // Days are divided by the sale count, not the number of gaps. Sales 30 days apart, 4 in
    // number, totalling 1000, give 7.50 days and 250.00 per sale.
    const qint64 dias = primeira.isValid() && ultima.isValid() ? primeira.daysTo(ultima) : 0;
    // Shown with two places, ties away from zero as printed amounts are.
    return {ArredondarColuna(Money::fromUnits(dias) / n, 2), ArredondarColuna(total / n, 2)};
}

HistoricoFiltro ComprasFiltroMontar(const ComprasFiltroDados& d)
{
    HistoricoFiltro r;
    QString f;
    // Purchase dates are compared on ENTPRODATEFET directly, with no cast to date.
    if (!periodo(f, r.campoInvalido, QStringLiteral(" AND ENTPRODATEFET"), d.de, "EditCompDe", d.ate, "EditCompAte")) return r;
    if (!d.consolidar) f += QStringLiteral(" AND ENTRADA.EMPCODIGO=%1").arg(d.empresa);
    // tipo -1 (no choice) adds no condition. 0 keeps GERENT 'S' and 1 keeps 'N'.
    if (d.tipo == 0) f += QStringLiteral(" AND GERENT='S'");
    else if (d.tipo == 1) f += QStringLiteral(" AND GERENT='N'");
    r.sql = f;
    return r;
}

namespace {
QString comprasOnde(int cliente, const QString& filtro)
{
    // Both purchase statements share this, so the lines and the product list see the same entries.
    // The customer's code is matched as FORNCODIGO, the supplier.
    return QStringLiteral(" FROM ENTRA_PROD,ENTRADA,EMPRESA,TIPO_ENTRADA WHERE ENTRA_PROD.EMPCODIGO=EMPRESA.EMPCODIGO AND "
                          "ENTRA_PROD.ORDCOMP=ENTRADA.ORDCOMP AND ENTRA_PROD.EMPCODIGO=ENTRADA.EMPCODIGO AND "
                          "ENTRADA.TIPENT=TIPO_ENTRADA.TIPENT AND FORNCODIGO=%1")
               .arg(cliente) +
           filtro;
}
} // namespace

QString ComprasLinhasSql(int cliente, const QString& filtro)
{
    // Ordering by product, then newest first, keeps each product's lines together with the latest
    // at the top.
    return QStringLiteral("SELECT ENTRA_PROD.PRODUTO,ENTPRODQUANT,(ENTPRODVALUN+VALOUTR) VALUNIT,ENTPRODVALTOT,ENTPRODUNID,ENTPRODATEFET") +
           comprasOnde(cliente, filtro) + QStringLiteral(" Order by ENTRA_PROD.PRODUTO ASC,ENTPRODATEFET DESC");
}

QString ComprasProdutosSql(int cliente, const QString& filtro)
{
    // The condition ties the inner entries to the outer PRODUTO row, so the filter appears twice
    // in the statement.
    const QString doProduto = comprasOnde(cliente, filtro) + QStringLiteral(" AND ENTRA_PROD.PRODUTO=PRODUTO.PRODUTO");
    // The subquery sums only filtered entries. EXISTS keeps just the products with at least one
    // such entry, so QUANT is never taken over an empty set.
    return QStringLiteral("SELECT PRODUTO.PRODUTO,PRODCODBARRA,PRODNOME,PRODPRECVEND,PRODATIV,PRODCUSTMEDIO,PRODULTPCCOMP,GRUPNOME,FABRNOME,"
                          "(SELECT Sum(ENTPRODQUANT)") +
           doProduto +
           QStringLiteral(") QUANT FROM PRODUTO LEFT JOIN GRUPO ON PRODUTO.GRUPO=GRUPO.GRUPO LEFT JOIN FABRICANTE ON "
                          "PRODUTO.FABRICANTE=FABRICANTE.FABRICANTE WHERE EXISTS(SELECT 1") +
           doProduto + QStringLiteral(") ORDER BY PRODUTO.PRODUTO");
}
