// The prints of the day's sales at the cash register: the summary of the day,
// the products sold and the sale receipt of a cash receipt.
#include "UDMPrint.h"
#include "UDMPrintLayout.h"

#include "core/Sessao.h"
#include "core/UDM1.h"
#include "platform/report/Report.h"

#include <QDateTime>

using namespace report;

namespace {

// The sales day as the server sees it: before 07:00 it is still yesterday.
const QStringList kDiaVendas = {
    QStringLiteral("if convert(time,getdate()) < convert(time,'07:00:00') set @DAT=convert(date,(getdate()-1))"),
    QStringLiteral("else set @DAT = convert(date,getdate())"),
};

// Builds the join fragment that ties each sale to its sale type and to the given user's row for
// that type. Both joins are LEFT JOINs, so a sale whose type has no row for the user gets nulls.
// The USUACESSA and VISUTELVEND tests in kVendasVisiveis then drop such sales. The user code is
// formatted into the SQL text as a number.
QString TipoUsuarioJuncao(qint64 usuario)
{
    return QStringLiteral("LEFT JOIN TIPO_SAIDA ON SAIDA.SAIDTIP=TIPO_SAIDA.TIPSAID LEFT JOIN USUARIO_CONTVEND ON "
                          "USUARIO_CONTVEND.TIPSAID=TIPO_SAIDA.TIPSAID AND USUARIO_CONTVEND.USUCOD=%1")
        .arg(usuario);
}

// Only the sale types the user may see on the sales screen count.
const QString kVendasVisiveis = QStringLiteral(" Where SAIDA.EMPCODIGO=@EMP and CANCELADO='N' and USUACESSA='S' and VISUTELVEND='S' AND (CAST (SAIDATA as date))");

// Sale total: products plus freight charged plus services plus interest, less the additional
// discount and VALHAVER. For example, 100 + 10 + 0 + 5 − (8 + 2) = 105. CXVendasSql repeats the
// same expression inline as VLRTOT, so a change here must be made there as well.
const QString kTotalVenda = QStringLiteral("((SAIDVALPROD+VALFRETCOB+TOTSERV+VALJURO)-(VALDESCADI+VALHAVER))");

// Declares @DAT and @EMP, sets the company, then appends the sales-day rule that fills @DAT. It
// must come first because every query below reads @EMP and @DAT.
QStringList DiaDeclarar(qint64 empresa)
{
    return QStringList{QStringLiteral("DECLARE @DAT date,@EMP INT SELECT @EMP=%1").arg(empresa)} + kDiaVendas;
}

} // namespace

// Lists every visible sale from the sales day on, oldest first. @COD is the client code read from
// PARAMPROG. Sales to that client print DESCCLIE in place of the client's registered name.
// DESCACER nets additions and interest against discounts, giving 0 when any part is null.
// kVendasVisiveis ends on an open CAST, so the ">=@DAT" appended after it completes the date test.
QStringList VendasDiaSql(qint64 empresa, qint64 usuario)
{
    return QStringList{QStringLiteral("DECLARE @COD INT,@DAT date,@EMP INT SELECT @EMP=%1").arg(empresa),
                       QStringLiteral("SELECT @COD=CLIENT FROM PARAMPROG WHERE EMPCODIGO=@EMP")}
        + kDiaVendas
        + QStringList{QStringLiteral("Select PEDIDO,dbo.FN_DATAFORMAT(SAIDATA,'S','H') DAT,TIPSAIDNOME,CASE SAIDA.CLIECODIGO WHEN @COD THEN "
                                     "DESCCLIE ELSE CLIENOME END CLIENOME,VALFRETCOB,")
                      + kTotalVenda
                      + QStringLiteral(" TOTAL,ISNULL(((ACRESCI+VALJURO)-(SAIDVALDESC+VALDESCADI)),0) DESCACER From SAIDA LEFT JOIN CLIENTE ON "
                                       "SAIDA.CLIECODIGO=CLIENTE.CLIECODIGO ")
                      + TipoUsuarioJuncao(usuario) + kVendasVisiveis + QStringLiteral(">=@DAT ORDER BY SAIDATA")};
}

// Sums the instalment values of the same filtered sales by payment type, largest total first. A
// sale paid in two instalments of different types adds to two lines.
QStringList VendaTotFormaPagSql(qint64 empresa, qint64 usuario)
{
    return DiaDeclarar(empresa)
        + QStringList{QStringLiteral("Select FORMPAGTIPO,SUM(PARCVAL) VALOR From PARCELSAIDA LEFT JOIN SAIDA ON SAIDA.EMPCODIGO=PARCELSAIDA.EMPCODIGO "
                                     "AND SAIDA.PEDIDO=PARCELSAIDA.PEDIDO LEFT JOIN FORMA_PAGTO ON FORMPAG=FROMPAG ")
                      + TipoUsuarioJuncao(usuario) + kVendasVisiveis + QStringLiteral(">=@DAT GROUP BY FORMPAGTIPO ORDER BY VALOR DESC")};
}

// Gives one line per sale-type name with its summed sale total, largest first. ORDER BY goes on
// its own line because the lines are joined with newlines.
QStringList VendaTotTipoSql(qint64 empresa, qint64 usuario)
{
    return DiaDeclarar(empresa)
        + QStringList{QStringLiteral("Select TIPSAIDNOME,SUM(") + kTotalVenda + QStringLiteral(") VALOR From SAIDA ") + TipoUsuarioJuncao(usuario)
                          + kVendasVisiveis + QStringLiteral(">=@DAT GROUP BY TIPSAIDNOME "),
                      QStringLiteral("ORDER BY VALOR DESC")};
}

// Groups by the hour taken from PEDDATA, so a sale at 14:35 lands in HORA 14. QUANT counts the
// orders in that hour. The list runs from the latest hour down.
QStringList VendaTotHoraSql(qint64 empresa, qint64 usuario)
{
    // By hour of the day's own sales only.
    return DiaDeclarar(empresa)
        + QStringList{QStringLiteral("Select DATEPART(hh,PEDDATA) HORA,SUM(") + kTotalVenda + QStringLiteral(") VALOR,COUNT(PEDIDO) QUANT From SAIDA ")
                          + TipoUsuarioJuncao(usuario) + kVendasVisiveis + QStringLiteral("=@DAT GROUP BY DATEPART(hh,PEDDATA)"),
                      QStringLiteral("ORDER BY HORA DESC")};
}

// Uses its own day rule: before 09:00 the server's yesterday is still included, unlike the 07:00
// rule of the summary queries. It counts only non-cancelled top-level items (ITEM_PAI=0). Each
// line is worth quantity × unit price plus interest, less discounts: 2 × 5.00 + 0 − 1.00 = 9.00.
// Rows are grouped by name, so products sharing a name merge into one line.
QStringList ProdutoVendSql(qint64 empresa)
{
    return {
        QStringLiteral("Declare @DAT DATETIME,@HORA INT"),
        QStringLiteral("Set @HORA=datepart(hh,getdate())"),
        QStringLiteral("SELECT isnull(PRODNOME,DESCRICAO) NOME,SUM(SAIDPRODQUANT) AS QUANT,SUM((((SAIDPRODQUANT*SAIDPRODVALUN)+VALJURP+VALJUR)-"
                       "(SAIDPRODVALDESC+VALDESAD))) AS VALOR"),
        QStringLiteral("From SAIDA_PROD"),
        QStringLiteral("left join SAIDA on SAIDA_PROD.EMPCODIGO=SAIDA.EMPCODIGO AND SAIDA_PROD.PEDIDO=SAIDA.PEDIDO"),
        QStringLiteral("left join PRODUTO on SAIDA_PROD.PRODUTO=PRODUTO.PRODUTO"),
        QStringLiteral("WHERE CANCEL='N' AND SAIDA_PROD.EMPCODIGO=%1 AND ITEM_PAI=0").arg(empresa),
        QStringLiteral("AND CAST(SAIDATA AS DATE)>=case when @HORA<9 then cast(getdate()-1 as date) else cast(getdate() as date) end"),
        QStringLiteral("GROUP BY isnull(PRODNOME,DESCRICAO)"),
        QStringLiteral("order by NOME"),
    };
}

// Lists the sales settled by one cash receipt, :COD of company :EMP, matched through
// CAIXA_RECEB_PEDIDO. The joins to CLIENTE and TIPO_SAIDA are inner joins, so a sale without a
// matching client or type is left out. When DESCCLIE is blank, the client prints as "code - name".
const QString CXVendasSql = QStringLiteral(
    "Select PEDIDO,SAIDATA,TIPSAIDNOME,SAIDVALPROD,TOTSERV,((SAIDVALPROD+VALFRETCOB+TOTSERV+VALJURO)-(VALDESCADI+VALHAVER)) VLRTOT,"
    "CASE DESCCLIE WHEN '' THEN CONVERT(VARCHAR,S.CLIECODIGO)+' - '+CLIENOME ELSE DESCCLIE END CLIENTE,MAQCOD "
    "From SAIDA S,CLIENTE C,TIPO_SAIDA Where S.CLIECODIGO=C.CLIECODIGO AND SAIDTIP=TIPSAID AND CANCELADO='N' AND "
    "EXISTS(SELECT CODVEN FROM CAIXA_RECEB_PEDIDO WHERE CODVEN=PEDIDO AND EMPVEN=EMPCODIGO AND CODIGO=:COD AND EMPCOD=:EMP) ORDER BY PEDIDO");

// Lists the receipt's payment instalments with the payment-type name, in instalment order.
const QString CXParcelSql = QStringLiteral(
    "Select PARCEL,PARVEN,PARVAL,FORMPAGTIPO\n"
    "From CAIXA_RECEB_PARCELA\n"
    "left join FORMA_PAGTO ON FORMPAG=FROPAG\n"
    "Where CODIGO=:COD and EMPCOD=:EMP\n"
    "ORDER BY PARCEL");

// Lists the change given back on the receipt, one row per instalment, with its payment type.
const QString CXTrocoSql = QStringLiteral(
    "Select PARCEL,PARVAL,FORMPAGTIPO\n"
    "From CAIXA_RECEB_TROCO\n"
    "left join FORMA_PAGTO ON FORMPAG=FROPAG\n"
    "Where CODIGO=:COD and EMPCOD=:EMP\n"
    "ORDER BY PARCEL");

// Reads the single header row of the receipt. CODIGO is zero-padded to ten digits, so 123 becomes
// 0000000123. The user join is a LEFT JOIN, so a receipt without a user still returns its row.
const QString CXCaixaSql = QStringLiteral(
    "Select right('0000000000'+convert(varchar(10),C.CODIGO),10) CODIGO,VPROD,VSERV,VFRET,VDESC,VJURO,VTOTA,DATCAI,VALDESC,USUARIO\n"
    "From CAIXA_RECEB C\n"
    "left join USUARIO U ON U.USUCOD=C.USUCOD\n"
    "Where C.CODIGO=:COD and C.EMPCOD=:EMP");

namespace {

// Closes the query first so that one left open by an earlier print reopens with the new text. The
// fragments are joined with newlines, so each stays on its own statement line.
void Abrir(SqlQuery& q, const QStringList& sql)
{
    q.close();
    q.setText(sql.join(QLatin1Char('\n')));
    q.open();
}

// Binds the :COD and :EMP parameters that every CX query above expects, then opens the query.
void AbrirRecibo(SqlQuery& q, const QString& sql, qint64 recibo, qint64 empresa)
{
    q.close();
    q.setText(sql);
    q.setParam(QStringLiteral("COD"), recibo);
    q.setParam(QStringLiteral("EMP"), empresa);
    q.open();
}

// The cash-report printer, else the cash printer; empty leaves the default printer.
QString RelCaixaImpressora()
{
    // When no cash-report printer is set, this returns the cash printer.
    return !ImpEst.ImpressoraRelCaixa.isEmpty() ? ImpEst.ImpressoraRelCaixa : ImpEst.ImpressoraCaixa;
}

// Formats the current local time to the minute, e.g. 05/03/2024 14:07, for report headers.
QString Agora() { return QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")); }

// A list under the summary: a heading, its columns and a line per row.
struct Coluna {
    // titulo is the heading text and campo the dataset column printed in the detail row.
    QString titulo, campo;
    // w is the column width in page units; the columns are laid out left to right with no gap
    // between them.
    double w;
    // estilo formats the detail field, and its right alignment is also copied to the heading.
    Style estilo;
};

// Builds the title, detail and optional summary of a list sub-report on the receipt page. Each
// column starts where the previous one ended, so widths 54 and 20 place the columns at x 0 and 54.
// With soma set, only a column whose field is VALOR gets a rule and a total beneath it.
void ListaMontar(Report& r, const std::vector<Coluna>& colunas, bool soma)
{
    const Style h = Style().size(6.5).bold();
    r.page(PageSetup::receipt80());
    Band& t = r.title().height(6);
    t.line(0, 5.8, PageSetup::receipt80().usableWidth(), 5.8);
    r.detail().height(3.6);
    double x = 0;
    for (const Coluna& c : colunas) {
        Style cab = h;
        if (c.estilo.align_ == Align::Right) cab.right();
        t.text(x, 2, c.w, 3.5, c.titulo, cab);
        r.detail().field(x, 0, c.w, 3.5, c.campo, c.estilo);
        if (soma && c.campo == QLatin1String("VALOR")) r.summary().height(4.5).line(x, 0.3, x + c.w, 0.3).sum(x, 0.6, c.w, 3.5, c.campo, Style(h).money());
        x += c.w;
    }
}

// Lines numbered from 1, as the list's first column.
void ItemNumerar(Report& r)
{
    // Appends an ITEM column to data that is already bound, so it must run after RelatorioLigar.
    // Numbers follow the current row order, so the third row gets 3.
    QStringList colunas = r.columns();
    std::vector<QVariantList> linhas = r.rows();
    colunas << QStringLiteral("ITEM");
    for (size_t i = 0; i < linhas.size(); ++i) linhas[i] << qint64(i + 1);
    r.setData(colunas, std::move(linhas));
}

} // namespace

// Prints the day's sales summary: the list of sales with its total, followed by the payment, type
// and hour lists as sub-reports.
void TDMPrint::ResumoVendas()
{
    const qint64 empresa = ImpCodigo(ImpParam.ImpEmpresa, QStringLiteral("Empresa inválida"));
    CarregarImpressorasDelivery();
    ADOCRelatorio.desconectar();
    // All four queries use the same company and session user, so the sub-report totals cover the
    // same sales as the main list.
    Abrir(ADOQVendasDia, VendasDiaSql(empresa, Sessao.UsuarioCodigo));
    Abrir(ADOQVendaTotFormaPag, VendaTotFormaPagSql(empresa, Sessao.UsuarioCodigo));
    Abrir(ADOQVendaTotTipo, VendaTotTipoSql(empresa, Sessao.UsuarioCodigo));
    Abrir(ADOQVendaTotHora, VendaTotHoraSql(empresa, Sessao.UsuarioCodigo));

    Report r(QStringLiteral("Resumo de Vendas")), formas, tipos, horas;
    r.page(PageSetup::receipt80());
    const double w = PageSetup::receipt80().usableWidth();
    const Style h = Style().size(6.5).bold(), d = Style().size(6.5);
    Band& t = r.title().height(14);
    t.text(0, 0, w, 3.5, Agora(), Style(d).right());
    t.text(0, 4, w, 5, QStringLiteral("RESUMO DE VENDAS DO DIA"), Style().size(9).bold().center());
    // Column bounds: column i spans x[i] to x[i+1]. The detail fields are 0.5 narrower to leave a
    // gap, so TIPO gets a 16-wide heading and a 15.5-wide field.
    const double x[] = {0, 20, 36, 58, w};
    const QStringList cab{QStringLiteral("DATA"), QStringLiteral("TIPO"), QStringLiteral("NOME"), QStringLiteral("VALOR")};
    const QStringList col{QStringLiteral("DAT"), QStringLiteral("TIPSAIDNOME"), QStringLiteral("CLIENOME"), QStringLiteral("TOTAL")};
    r.detail().height(3.6);
    for (int i = 0; i < cab.size(); ++i) {
        // Index 3 is the VALOR column, which is right-aligned in the heading and formatted as
        // money in the detail.
        t.text(x[i], 10, x[i + 1] - x[i], 3.5, cab[i], i == 3 ? Style(h).right() : h);
        r.detail().field(x[i], 0, x[i + 1] - x[i] - 0.5, 3.5, col[i], i == 3 ? Style(d).money() : d);
    }
    t.line(0, 13.8, w, 13.8);
    Band& s = r.summary().height(5);
    // The grand total of TOTAL spans from the NOME column to the right edge.
    s.line(x[2], 0.3, w, 0.3).sum(x[2], 0.6, w - x[2], 3.5, QStringLiteral("TOTAL"), Style(h).money());
    ListaMontar(formas, {{QStringLiteral("FORMA DE PAGTO"), QStringLiteral("FORMPAGTIPO"), 54, d}, {QStringLiteral("VALOR"), QStringLiteral("VALOR"), 20, Style(d).money()}}, true);
    ListaMontar(tipos, {{QStringLiteral("TIPO DE VENDA"), QStringLiteral("TIPSAIDNOME"), 54, d}, {QStringLiteral("VALOR"), QStringLiteral("VALOR"), 20, Style(d).money()}}, true);
    ListaMontar(horas,
                {{QStringLiteral("HORA"), QStringLiteral("HORA"), 20, Style(d).integer()},
                 {QStringLiteral("QUANT."), QStringLiteral("QUANT"), 24, Style(d).integer().right()},
                 {QStringLiteral("VALOR"), QStringLiteral("VALOR"), 30, Style(d).money()}},
                false);
    // Data is bound only after each layout is complete, and each sub-report gets its own query.
    RelatorioLigar(r, ADOQVendasDia);
    RelatorioLigar(formas, ADOQVendaTotFormaPag);
    RelatorioLigar(tipos, ADOQVendaTotTipo);
    RelatorioLigar(horas, ADOQVendaTotHora);
    // The three lists print after the total, in the order payment, type, hour.
    s.subreport(formas).subreport(tipos).subreport(horas);
    r.setPrinterName(RelCaixaImpressora());
    FrxSaida(r);
}

// Prints the products sold on the sales day, numbered, with quantity and value totals, under the
// company's trade name.
void TDMPrint::ImprimirProdutosVendidos()
{
    const qint64 empresa = ImpCodigo(ImpParam.ImpEmpresa, QStringLiteral("Empresa inválida"));
    ADOCRelatorio.desconectar();
    CarregarImpressorasDelivery();
    ADOQEmpresa.close();
    ADOQEmpresa.setText(EmpresaSql);
    ADOQEmpresa.setParam(QStringLiteral("COD"), empresa);
    // The company row supplies EMPFANTASIA for the title.
    ADOQEmpresa.open();
    Abrir(ADOQProdutoVend, ProdutoVendSql(empresa));

    Report r(QStringLiteral("Produtos Vendidos"));
    r.page(PageSetup::receipt80());
    const double w = PageSetup::receipt80().usableWidth();
    const Style h = Style().size(6.5).bold(), d = Style().size(6.5);
    Band& t = r.title().height(19);
    t.text(0, 0, w, 5, QStringLiteral("Relatórios de Produtos Vendidos"), Style().size(9).bold().center());
    t.text(0, 5.5, w, 4, Valor(ADOQEmpresa, "EMPFANTASIA").trimmed(), Style(h).size(7).center());
    t.text(0, 10, w, 3.5, Agora(), Style(d).center());
    // Column bounds, as in the summary: Item runs 0–8, Qtd 8–22, name 22–56, and Valor from 56 to
    // the edge.
    const double x[] = {0, 8, 22, 56, w};
    const QStringList cab{QStringLiteral("Item"), QStringLiteral("Qtd"), QStringLiteral("Itens vendidos"), QStringLiteral("Valor")};
    const QStringList col{QStringLiteral("ITEM"), QStringLiteral("QUANT"), QStringLiteral("NOME"), QStringLiteral("VALOR")};
    const Style estilos[] = {Style(d).integer(), Style(d).quantity(), d, Style(d).money()};
    r.detail().height(3.6);
    for (int i = 0; i < cab.size(); ++i) {
        // Each heading follows its column's alignment.
        t.text(x[i], 15, x[i + 1] - x[i] - 0.5, 3.5, cab[i], estilos[i].align_ == Align::Right ? Style(h).right() : h);
        r.detail().field(x[i], 0, x[i + 1] - x[i] - 0.5, 3.5, col[i], estilos[i]);
    }
    t.line(0, 18.8, w, 18.8);
    r.summary().height(5).line(0, 0.3, w, 0.3);
    // Quantity and value are totalled under their own columns.
    r.summary().sum(x[1], 0.6, x[2] - x[1] - 0.5, 3.5, QStringLiteral("QUANT"), Style(h).quantity());
    r.summary().sum(x[3], 0.6, w - x[3], 3.5, QStringLiteral("VALOR"), Style(h).money());
    RelatorioLigar(r, ADOQProdutoVend);
    // Numbering needs the bound data, so it runs after RelatorioLigar.
    ItemNumerar(r);
    r.setPrinterName(RelCaixaImpressora());
    FrxSaida(r);
}

// Prints the sales receipt of a cash receipt: header, settled sales, payments, change and total.
// The number of copies comes from a system parameter.
void TDMPrint::ImpressaoCaixaRebiboBaixa()
{
    const qint64 recibo = ImpCodigo(ImpParam.ImpReciboCodigo, QStringLiteral("Recibo inválido"));
    const qint64 empresa = ImpCodigo(ImpParam.ImpEmpresa, QStringLiteral("Empresa inválida"));
    {
        // A missing parameter row yields 1 copy.
        const SqlQuery& q = DM1->Abrir(QStringList{
            QStringLiteral("declare @EMP int=%1").arg(empresa),
            QStringLiteral("select"),
            QStringLiteral("isnull((SELECT VALOR  FROM PARAM_SISTEM WHERE EMP=@EMP AND CODIGO=341),1) QVIAS"),
        });
        // Asked for, a receipt prints at least once.
        ImpParam.ImpVias = int(qMax<qint64>(1, ChaveNumero(q, "QVIAS")));
    }
    ADOCRelatorio.desconectar();
    AbrirRecibo(ADOQCXVendas, CXVendasSql, recibo, empresa);
    AbrirRecibo(ADOQCXParcel, CXParcelSql, recibo, empresa);
    AbrirRecibo(ADOQCXTroco, CXTrocoSql, recibo, empresa);
    AbrirRecibo(ADOQCXCaixa, CXCaixaSql, recibo, empresa);
    // The receipt's four queries are open before any layout reads values from them.
    CarregarImpressorasDelivery();

    Report r(QStringLiteral("Recibo de Venda")), pagto, troco;
    r.page(PageSetup::receipt80());
    const double w = PageSetup::receipt80().usableWidth();
    const Style h = Style().size(7).bold(), d = Style().size(7);
    Band& t = r.title().height(40);
    t.text(0, 0, w, 5, QStringLiteral("RECIBO DE VENDA"), Style().size(9).bold().center());
    t.text(0, 5.5, w, 4, Sessao.EmpFantasia, Style(h).center()).named(QStringLiteral("Memo21"));
    t.text(0, 9.5, w, 3.5, Sessao.EmpEndereco, Style(d).center()).named(QStringLiteral("Memo22"));
    t.text(0, 13, w, 3.5, Sessao.EmpCidadeUfCep, Style(d).center()).named(QStringLiteral("Memo23"));
    t.text(0, 16.5, w, 3.5, QStringLiteral("FONE ") + Sessao.EmpFone, Style(d).center()).named(QStringLiteral("Memo24"));
    t.line(0, 21, w, 21);
    t.text(0, 22, w, 4, Valor(ADOQCXVendas, "CLIENTE").trimmed(), h);
    // With no header row the date is invalid, and only "DATA " prints.
    const QDateTime data = ADOQCXCaixa.isEmpty() ? QDateTime() : ADOQCXCaixa.fieldAt(0, QStringLiteral("DATCAI")).asDateTime();
    t.text(0, 27, w / 2, 4, QStringLiteral("DATA ") + (data.isValid() ? data.toString(QStringLiteral("dd/MM/yyyy")) : QString()), d);
    t.text(w / 2, 27, w / 2, 4, QStringLiteral("NRO ") + Valor(ADOQCXCaixa, "CODIGO"), Style(d).right());
    t.line(0, 32, w, 32);
    // Column bounds for sale, date, type and value.
    const double x[] = {0, 14, 32, 56, w};
    t.text(x[0], 34, 14, 4, QStringLiteral("Venda"), h).text(x[1], 34, 18, 4, QStringLiteral("Data"), h);
    t.text(x[3], 34, w - x[3], 4, QStringLiteral("Valor"), Style(h).right());
    t.line(0, 39, w, 39);
    r.detail().height(4).field(x[0], 0, 14, 3.5, QStringLiteral("PEDIDO"), d).field(x[1], 0, 18, 3.5, QStringLiteral("SAIDATA"), Style(d).date());
    r.detail().field(x[2], 0, 24, 3.5, QStringLiteral("TIPSAIDNOME"), d).field(x[3], 0, w - x[3], 3.5, QStringLiteral("VLRTOT"), Style(d).money());
    pagto.page(PageSetup::receipt80());
    pagto.title().height(5).text(0, 0.5, w, 4, QStringLiteral("PAGAMENTO"), h);
    pagto.detail().height(4).field(0, 0, 50, 3.5, QStringLiteral("FORMPAGTIPO"), d).field(50, 0, w - 50, 3.5, QStringLiteral("PARVAL"), Style(d).money());
    troco.page(PageSetup::receipt80());
    troco.title().height(5).text(0, 0.5, w, 4, QStringLiteral("TROCO"), h);
    troco.detail().height(4).field(0, 0, 50, 3.5, QStringLiteral("FORMPAGTIPO"), d).field(50, 0, w - 50, 3.5, QStringLiteral("PARVAL"), Style(d).money());
    RelatorioLigar(r, ADOQCXVendas);
    RelatorioLigar(pagto, ADOQCXParcel);
    RelatorioLigar(troco, ADOQCXTroco);
    Band& s = r.summary().height(1);
    s.subreport(pagto);
    // The change section appears only when the receipt has change rows.
    if (!ADOQCXTroco.isEmpty()) s.subreport(troco);
    Band& rodape = r.pageFooter();
    // With no header row, the total prints as an empty Money value.
    const QString total = ADOQCXCaixa.isEmpty() ? Money().toBr() : ADOQCXCaixa.fieldAt(0, QStringLiteral("VTOTA")).asMoney().toBr();
    rodape.height(26).line(0, 0.5, w, 0.5).text(0, 1.5, w, 4.5, QStringLiteral("VLR TOTAL ") + total, Style(h).size(8).right());
    rodape.text(0, 6.5, w, 4, Valor(ADOQCXCaixa, "USUARIO").trimmed(), d);
    rodape.line(8, 20, w - 8, 20).text(0, 21, w, 4, QStringLiteral("Recebido por"), Style(d).center());

    // The cash printer, or the printer this receipt was always set up for.
    const QString impressora = !ImpEst.ImpressoraCaixa.isEmpty() ? ImpEst.ImpressoraCaixa : ImpressoraVerificar(QStringLiteral("Epson LX-300"));
    r.setPrinterName(impressora);
    // In direct mode ImpVias counts the copies still to print: for 3 copies it reads 2, 1, then 0
    // around the successive jobs. Afterwards it is reset to 0 and the report connection is
    // dropped.
    if (ImpParam.ImpDireto) {
        // One job per copy: a refusal after the first copy says how many went out.
        r.copies(1);
        const int vias = ImpParam.ImpVias;
        ViasImprimir(vias, QStringLiteral("vias do recibo"), [&](int i) {
            ImpParam.ImpVias = vias - i - 1;
            FrxSaida(r);
        });
        ImpParam.ImpVias = 0;
        ADOCRelatorio.desconectar();
        return;
    }
    // Otherwise a single job carries all the copies.
    r.copies(ImpParam.ImpVias);
    FrxSaida(r);
}
