// Receipts: the settlement receipt in its three forms, the statement of a
// referrer-commission payout and the receipt of a payment to a supplier.
#include "UDMPrint.h"
#include "UDMPrintLayout.h"

#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "platform/paths/Paths.h"
#include "platform/textprint/TextPrint.h"
#include "platform/report/Report.h"

#include <QDateTime>
#include <QImage>

#include <stdexcept>

using namespace report;

// Builds the heading query of one referrer-commission payout as separate lines that the caller
// joins. The left joins keep the payout row even when its referrer, company or user is missing,
// and those fields then come back null. NOME is the referrer code, a space and the name. CAICOD is
// the cash entry the caller later uses to find the cash rows. The number is formatted as an
// integer, so only digits reach the text.
QStringList ExtratoIndicadorCabecalhoSql(qint64 comissao)
{
    return {
        QStringLiteral("select CODCOM,DATLAN,USUARIO,CAICOD,convert(varchar,CLIECODIGO)+' '+CLIENOME NOME,EMPFANTASIA"),
        QStringLiteral("from COMISSAO_INDICACAO C "),
        QStringLiteral("left join cliente on CLIECODIGO=CODVEN"),
        QStringLiteral("left join EMPRESA on EMPCODIGO=EMPCOD"),
        QStringLiteral("left JOIN USUARIO U on U.USUCOD=C.USUCOD WHERE CODCOM=%1").arg(comissao),
    };
}

// Builds the detail query of a payout as two selects joined by UNION. The first returns each sale
// ('V') and return ('E') order with its totals. The second returns each returned item ('D') with
// its amounts negated, so that they lower the column totals. Both halves must keep the same twelve
// columns in the same order. Rows are ordered by movement type, then order number.
QStringList ExtratoIndicadorSql(qint64 comissao)
{
    // The same four joins follow both halves, so both halves must use S as the alias for SAIDA.
    const QStringList juncoes = {
        QStringLiteral("left join CLIENTE C on C.CLIECODIGO=S.CLIECODIGO"),
        QStringLiteral("left join TIPO_SAIDA T on SAIDTIP=TIPSAID"),
        QStringLiteral("left join VENDEDOR V on V.VENDEDOR=S.VENDEDOR"),
        QStringLiteral("left join EMPRESA E ON E.EMPCODIGO=S.EMPCODIGO"),
    };
    QStringList l;
    // Declaring @COD once lets both halves filter on it. In the first half, VLR_COMISSIONADO is
    // the sum of non-cancelled items in SAIDA_PROD minus those in SAIDA_PROD_ENT, with each sum
    // taken as 0 when no rows match, then rounded to 2 places. Under UNION the result names come
    // from the first select. The second half's negated COMISSINDVAL therefore fills COMISSIND, and
    // its negated COMISSINDPAGO fills COMISSAO, by position.
    l << QStringLiteral("DECLARE @COD INT=%1").arg(comissao)
      << QStringLiteral(
             "SELECT TIPMOV,PEDIDO,case TIPMOV when 'E' then 'DEVOLUÇÃO - '+TIPSAIDNOME else TIPSAIDNOME end TIPSAIDNOME,CASE DESCCLIE WHEN '' "
             "THEN right('000000000'+convert(varchar(10),S.CLIECODIGO),10)+' - '+CLIENOME ELSE right('000000000'+convert(varchar(10),"
             "S.CLIECODIGO),10)+' - '+DESCCLIE END CLIENTE,SAIDATA,((SAIDVALPROD+VALFRETCOB+TOTSERV+VALJURO)-(VALDESCADI+VALHAVER)) "
             "VLR_PRODUTO,VENDENOME,COMDATBAI,EMPFANTASIA,COMISSIND,COMISSPG COMISSAO,ROUND(ISNUll((SELECT SUM(((SAIDPRODQUANT*SAIDPRODVALUN)"
             "+(VALJURP+VALJUR))-(SAIDPRODVALDESC+VALDESAD)) FROM SAIDA_PROD SP,PRODUTO P WHERE P.PRODUTO=SP.PRODUTO AND SP.PEDIDO=S.PEDIDO "
             "AND SP.EMPCODIGO=S.EMPCODIGO AND CANCEL='N'),0) - ISNUll((SELECT SUM(((SAIDPRODQUANT*SAIDPRODVALUN)+ACRESCI)-SAIDPRODVALDESC) "
             "FROM SAIDA_PROD_ENT SE,PRODUTO P WHERE P.PRODUTO=SE.PRODUTO AND SE.EMPCODIGO=S.EMPCODIGO AND SE.PEDIDO=S.PEDIDO AND "
             "CANCEL='N'),0),2) VLR_COMISSIONADO FROM COMISSAO_INDICACAO_VENDAS")
      << QStringLiteral("left join SAIDA S on S.PEDIDO=CODSAI and S.EMPCODIGO=EMPSAI") << juncoes
      << QStringLiteral("WHERE CODCOM=@COD AND TIPMOV IN('E','V')") << QStringLiteral("UNION")
      << QStringLiteral(
             "SELECT TIPMOV,S.PEDIDO,'DEVOLUÇÃO '+TIPSAIDNOME+' - '+PRODNOME TIPSAIDNOME,CASE DESCCLIE WHEN '' THEN convert(varchar(10),"
             "S.CLIECODIGO)+' - '+C.CLIENOME ELSE DESCCLIE+' - ' END CLIENTE,SAIDATA,((((SAIDPRODQUANT*SAIDPRODVALUN)+SE.ACRESCI)-"
             "SAIDPRODVALDESC)*-1) VLR_PRODUTO,VENDENOME,DATLAN,EMPFANTASIA,(COMISSINDVAL*-1) COMISSAO,(SE.COMISSINDPAGO*-1),"
             "((((SAIDPRODQUANT*SAIDPRODVALUN)+SE.ACRESCI)-SAIDPRODVALDESC)*-1)")
      << QStringLiteral("FROM COMISSAO_INDICACAO_VENDAS M") << QStringLiteral("left join COMISSAO_INDICACAO CI on CI.CODCOM=M.CODCOM")
      << QStringLiteral("left join SAIDA S ON S.EMPCODIGO=EMPSAI AND S.PEDIDO=CODSAI")
      << QStringLiteral("left join SAIDA_PROD_ENT SE ON SE.EMPCODIGO=EMPSAI AND SE.PEDIDO=CODSAI AND SE.PRODUTO=PRODDV AND ITEMD=ITEMDV")
      << QStringLiteral("left join PRODUTO P on P.PRODUTO=SE.PRODUTO") << juncoes
      << QStringLiteral("WHERE TIPMOV IN('D') AND M.CODCOM=@COD") << QStringLiteral("order by TIPMOV,PEDIDO");
    return l;
}

// Lists the payment-form lines of one cash entry, bound through :COD. The two cash tables are
// matched on both company and cash code, and only rows with a matching payment form are kept.
const QString ExtratoCaixaSql = QStringLiteral(
    "Select CAITIP,CAIDAT,CAIDOC,CODFECH,HISTORICO,SITUA,VALCRED,VALDEBI,FORMPAGTIPO\n"
    "From CAIXA_FRENTE_FORPAG,CAIXA_FRENTE,FORMA_PAGTO\n"
    "Where CAIXA_FRENTE_FORPAG.EMPCODIGO=CAIXA_FRENTE.EMPCODIGO and CAIXA_FRENTE_FORPAG.CAICOD=CAIXA_FRENTE.CAICOD and\n"
    "FORPAG=FORMPAG and\n"
    "CAIXA_FRENTE.CAICOD = :COD");

// Prints the payout statement. It reads the heading row, opens the detail rows and, when the
// payout has a cash entry, that entry's lines. It then lays out a landscape report that carries
// the cash lines as a subreport after the totals. The heading must be read first, because it
// supplies CAICOD, which decides whether the cash query opens at all.
void TDMPrint::ImprimirExtratoIndicador()
{
    // The payout number comes from ImpDocumento. The message is the one ImpCodigo is given for
    // text that is not a valid code.
    const qint64 comissao = ImpCodigo(ImpParam.ImpDocumento, QStringLiteral("Comissão inválida"));
    const SqlQuery& cab = DM1->Abrir(ExtratoIndicadorCabecalhoSql(comissao));
    // Each heading value is trimmed and read from row 0. When the payout does not exist, every
    // value is empty instead of a read past the end.
    auto c = [&cab](const char* n) { return cab.isEmpty() ? QString() : cab.fieldAt(0, QString::fromLatin1(n)).asTrimmed(); };
    const QString fantasia = c("EMPFANTASIA"), nome = c("NOME"), usuario = c("USUARIO");
    const QDate data = cab.isEmpty() ? QDate() : cab.fieldAt(0, QStringLiteral("DATLAN")).asDate();
    // CAICOD is stored in ImpParam and is the only switch for the cash section below.
    ImpParam.ImpLancamentoCodigo = c("CAICOD");

    // The query is closed before its text changes, so the next open runs the new statement.
    ADOQExtratoIndicador.close();
    ADOQExtratoIndicador.setText(ExtratoIndicadorSql(comissao).join(QLatin1Char('\n')));
    ADOQExtratoIndicador.open();
    // A payout without a cash movement shows no cash rows, not another payout's.
    ADOQCaixa.close();
    if (!ImpParam.ImpLancamentoCodigo.isEmpty()) {
        ADOQCaixa.setText(ExtratoCaixaSql);
        // The cash code is converted to a number before binding. A non-numeric CAICOD fails here
        // with its own message.
        ADOQCaixa.setParam(QStringLiteral("COD"), ImpCodigo(ImpParam.ImpLancamentoCodigo, QStringLiteral("Lançamento de caixa inválido")));
        ADOQCaixa.open();
    }

    // r holds the commission rows, and caixa is an independent report that becomes r's summary
    // subreport.
    Report r(QStringLiteral("Extrato de Pagto Comissão")), caixa;
    r.page(PageSetup::A4Landscape());
    const Style h = Style().size(8).bold(), d = Style().size(8);
    Band& t = r.title().height(24);
    t.text(0, 0, 277, 7, QStringLiteral("EXTRATO DE PAGTO DE COMISSÃO"), Style().size(13).bold().center());
    t.text(0, 8, 60, 5, QStringLiteral("Nº ") + QString::number(comissao), h).text(60, 8, 157, 5, fantasia, Style(h).center());
    t.text(217, 8, 60, 5, data.isValid() ? data.toString(QStringLiteral("dd/MM/yyyy")) : QString(), Style(h).right());
    t.text(0, 13, 200, 5, nome, d).text(200, 13, 77, 5, usuario, Style(d).right());
    const QStringList cab2{QStringLiteral("Código"), QStringLiteral("Data"), QStringLiteral("Tipo"), QStringLiteral("Cliente"),
                           QStringLiteral("Vendedor"), QStringLiteral("Vlr. Total"), QStringLiteral("Comiss. PG"), QStringLiteral("Vlr. Comissão")};
    const QStringList cols{QStringLiteral("PEDIDO"), QStringLiteral("SAIDATA"), QStringLiteral("TIPSAIDNOME"), QStringLiteral("CLIENTE"),
                           QStringLiteral("VENDENOME"), QStringLiteral("VLR_PRODUTO"), QStringLiteral("COMISSAO"), QStringLiteral("COMISSIND")};
    // These are the column edges: column i spans x[i] to x[i+1]. For example, Cliente spans 92 to
    // 157, which is 65 mm. The nine edges give eight columns across the 277 mm width used by the
    // title.
    const double x[] = {0, 20, 42, 92, 157, 197, 224, 251, 277};
    r.detail().height(4.5);
    for (int i = 0; i < cols.size(); ++i) {
        const double w = x[i + 1] - x[i];
        // Columns 5 to 7 hold amounts, so their headings are right-aligned and their fields use
        // money format. Column 1 is formatted as a date.
        t.text(x[i], 19, w, 4, cab2[i], i >= 5 ? Style(h).right() : h);
        Style s = i >= 5 ? Style(d).money() : i == 1 ? Style(d).date() : d;
        r.detail().field(x[i], 0, w, 4, cols[i], s);
    }
    Band& s = r.summary().height(6);
    // Only VLR_PRODUTO and COMISSAO get totals, placed under their own columns. The COMISSIND
    // column has none.
    s.sum(x[5], 0, x[6] - x[5], 5, QStringLiteral("VLR_PRODUTO"), Style(h).money()).sum(x[6], 0, x[7] - x[6], 5, QStringLiteral("COMISSAO"), Style(h).money());
    caixa.page(PageSetup::A4Landscape());
    Band& ct = caixa.title().height(11);
    ct.text(0, 0, 277, 5, QStringLiteral("LANÇAMENTO DE CAIXA"), Style().bold());
    const QStringList ccab{QStringLiteral("Forma pagto"), QStringLiteral("Documeto"), QStringLiteral("Vlr. Pago"), QStringLiteral("Histórico"),
                           QStringLiteral("Data"), QStringLiteral("Tipo")};
    const QStringList ccol{QStringLiteral("FORMPAGTIPO"), QStringLiteral("CAIDOC"), QStringLiteral("VALDEBI"), QStringLiteral("HISTORICO"),
                           QStringLiteral("CAIDAT"), QStringLiteral("CAITIP")};
    // There are seven edges for six cash columns. Each field is drawn 2 mm narrower than its span,
    // leaving a gap before the next column.
    const double cx[] = {0, 45, 75, 100, 205, 235, 277};
    caixa.detail().height(4.5);
    for (int i = 0; i < ccol.size(); ++i) {
        ct.text(cx[i], 6, cx[i + 1] - cx[i] - 2, 4, ccab[i], i == 2 ? Style(h).right() : h);
        caixa.detail().field(cx[i], 0, cx[i + 1] - cx[i] - 2, 4, ccol[i], i == 2 ? Style(d).money() : i == 4 ? Style(d).date() : d);
    }
    // The summary is 22 mm tall so both signature lines at y=16 and their captions at y=17 fit
    // inside it.
    caixa.summary().height(22);
    caixa.summary().line(10, 16, 110, 16).text(10, 17, 100, 4, QStringLiteral("Assinatuara do caixa"), Style(d).center());
    caixa.summary().line(160, 16, 260, 16).text(160, 17, 100, 4, QStringLiteral("Assinatuara"), Style(d).center());
    // As part of r's summary, the cash lines print only after every commission row and the totals.
    s.subreport(caixa);
    r.pageFooter().height(5).text(0, 0, 100, 4, QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")), Style().size(7));
    r.pageFooter().text(177, 0, 100, 4, QStringLiteral("Página {PAGE} de {PAGES}"), Style().size(7).right());
    RelatorioLigar(r, ADOQExtratoIndicador);
    // The cash report is bound only when its query was opened, which happens only when the payout
    // has a cash entry. Otherwise it has no data of its own.
    if (ADOQCaixa.active()) RelatorioLigar(caixa, ADOQCaixa);
    RelatorioSaida(r);
}

// --- Referrer-commission report ----------------------------------------------

void ppRVendedorMontar(Report& r, const SqlQuery& dados, const QString& indicador)
{
    // Builds the commission report from an already opened query and adds a running SALDO column.
    // linhas is a local vector, so appending to its rows leaves dados unchanged.
    QStringList colunas = dados.result().colunas;
    std::vector<QVariantList> linhas = dados.result().linhas;
    const int comissao = dados.result().indice(QStringLiteral("COMISSAO"));
    colunas << QStringLiteral("SALDO");
    Money saldo;
    for (QVariantList& l : linhas) {
        // SALDO accumulates COMISSAO row by row. For example, commissions of 10, -3 and 5 give
        // balances of 10, 7 and 12. Without a COMISSAO column the index is negative, and every row
        // gets a zero balance.
        if (comissao >= 0) saldo += Money::fromVariant(l.value(comissao));
        l << QVariant::fromValue(saldo);
    }

    r.setDocumentName(QStringLiteral("Relatório de Comissão"));
    r.page(PageSetup::A4());
    const Style h = Style().size(8).bold(), d = Style().size(8);
    Band& t = r.title().height(22);
    t.text(0, 0, 190, 7, QStringLiteral("Relatório de Comissão"), Style().size(13).bold().center());
    t.text(0, 8, 190, 5, indicador, Style(h).center());
    const QStringList cab{QStringLiteral("Documento"), QStringLiteral("Data"),       QStringLiteral("Tipo"),  QStringLiteral("Descrição"),
                          QStringLiteral("Vlr. Total"), QStringLiteral("Vlr. Comiss."), QStringLiteral("Saldo")};
    const QStringList cols{QStringLiteral("PEDIDO"),      QStringLiteral("SAIDATA"),  QStringLiteral("TIPSAIDNOME"), QStringLiteral("CLIENTE"),
                           QStringLiteral("VLR_PRODUTO"), QStringLiteral("COMISSAO"), QStringLiteral("SALDO")};
    // These are the edges for the portrait A4 width of 190 mm. Each field is drawn 1 mm narrower
    // than its span, for example Descrição spans 72 to 130 and is drawn 57 mm wide.
    const double x[] = {0, 22, 42, 72, 130, 150, 170, 190};
    r.detail().height(4.5);
    for (int i = 0; i < cols.size(); ++i) {
        const double w = x[i + 1] - x[i] - 1;
        // Columns 4 to 6 hold amounts: the headings are right-aligned and the fields use money
        // format.
        t.text(x[i], 16, w, 4, cab[i], i >= 4 ? Style(h).right() : h);
        r.detail().field(x[i], 0, w, 4, cols[i], i >= 4 ? Style(d).money() : i == 1 ? Style(d).date() : d);
    }
    Band& s = r.summary().height(6);
    // SALDO gets no total, because its last row already holds the sum of the commissions.
    s.sum(x[4], 1, x[5] - x[4] - 1, 4, QStringLiteral("VLR_PRODUTO"), Style(h).money());
    s.sum(x[5], 1, x[6] - x[5] - 1, 4, QStringLiteral("COMISSAO"), Style(h).money());
    r.pageFooter().height(5).text(0, 0, 100, 4, QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")), Style().size(7));
    r.pageFooter().text(90, 0, 100, 4, QStringLiteral("Página {PAGE} de {PAGES}"), Style().size(7).right());
    // linhas is moved into the report, so it must not be read after this call.
    r.setData(colunas, std::move(linhas));
}

// --- Settlement receipt -------------------------------------------------------

const QString ReciboSql = QStringLiteral(
    "select P.PARCTITREC,TITRECNUMDOC,PARTITRECVENC,\n"
    "VALBAIX,VALTOTAL,MULTA,(JUROS-VDESCJUR),DESCOTO\n"
    ",ISNULL((select TITREC from TIT_REC R WHERE R.RECEBTIT=S.RECEBTIT AND R.EMPCODIGO=S.EMPCODIGO),0) TITULO\n"
    "From TIT_REC_BAIXA_SIMULADA S,TIT_REC T,PARCEL_TITREC P\n"
    "Where\n"
    "S.EMPBAIX = P.EMPCODIGO and \n"
    "S.TITREC = P.TITREC and \n"
    "S.PARCTITREC = P.PARCTITREC and \n"
    "T.EMPCODIGO = P.EMPCODIGO and \n"
    "T.TITREC = P.TITREC and\n"
    "BAIXA = 'S' and\n"
    "S.RECEBTIT = :COD and\n"
    "S.EMPCODIGO = :EMP");

// Heading data of a receipt. TOTAL adds every payment part and subtracts the change. DOC picks the
// CPF for a person ('F') and the CNPJ otherwise. The left joins keep the receipt when its client
// or company is missing.
const QString ReciboTRDadosSql = QStringLiteral(
    "Select CONVERT(VARCHAR,C.CLIECODIGO)+' - '+CLIENOME CLIENOME,((VALCHEQ+VALDINH+VBANCO+VALRENEG+VALCART+VALDEV)-VTROCO) TOTAL,"
    "case CLIEFISIJUR when 'F' then CLIECPF else CLIECNPJ end DOC,CLIEENDERECO,CLIECIDADE+' - '+CLIEUF+' CEP '+CLIECEP CIDADE,"
    "EMPNOME,EMPFANTASIA,EMPCIDADE+' - '+EMPUF+' CEP '+EMPCEP LCIDADE,EMPCNPJ,DATALAN,EMPENDERECO+', '+EMPNRO LENDERECO,RECEBTIT\n"
    "From RECEB_TIT R\n"
    "left join CLIENTE C ON C.CLIECODIGO=R.CLIECODIGO\n"
    "left join EMPRESA E ON E.EMPCODIGO=R.EMPCODIGO\n"
    "WHERE \n"
    "RECEBTIT=:COD and R.EMPCODIGO=:EMP");

// Settled installments of the receipt, with one amount each. The left joins keep a line even when
// its title or installment no longer matches.
const QString BaixaSelSql = QStringLiteral(
    "Select S.PARCTITREC,TITRECNUMDOC,PARTITRECVENC,S.VALTOTAL\n"
    "From TIT_REC_BAIXA_SIMULADA S\n"
    "left join TIT_REC T ON T.EMPCODIGO=S.EMPBAIX AND T.TITREC=S.TITREC\n"
    "left join PARCEL_TITREC P ON P.EMPCODIGO=S.EMPBAIX AND P.TITREC=S.TITREC AND P.PARCTITREC=S.PARCTITREC\n"
    "WHERE S.RECEBTIT = :COD and\n"
    "S.EMPCODIGO = :EMP");

// Payment parts of the receipt. The left join keeps a part whose payment form is missing, and its
// FORMPAGTIPO is then null.
const QString PagmentoSql = QStringLiteral(
    "Select PARCEL,VALPAR,FORMPAGTIPO,TITINT\n"
    "from RECEB_TIT_PAGAMENTO\n"
    "Left Join FORMA_PAGTO ON FROPAG = FORMPAG\n"
    "Where RECEBTIT = :COD and\n"
    "EMPCODIGO = :EMP");

// Change given on the receipt. The comma join drops any change row without a matching payment
// form.
const QString TrocoSql = QStringLiteral(
    "Select PARCEL,VALPAR,FORMPAGTIPO,TITINT\n"
    "from RECEB_TIT_TROCO,FORMA_PAGTO\n"
    "Where RECEBTIT = :COD and\n"
    "EMPCODIGO = :EMP and\n"
    "FROPAG = FORMPAG");

// Every installment of one receivable title, selected through :TIT instead of :COD.
const QString RenegociaSql = QStringLiteral(
    "SELECT TITRECNUMDOC,PARCTITREC,PARTITRECVAL,PARTITRECVENC\n"
    "FROM PARCEL_TITREC,TIT_REC\n"
    "WHERE PARCEL_TITREC.EMPCODIGO=TIT_REC.EMPCODIGO AND PARCEL_TITREC.TITREC=TIT_REC.TITREC AND\n"
    "PARCEL_TITREC.TITREC=:TIT AND PARCEL_TITREC.EMPCODIGO=:EMP");

namespace {

// Reopens a query with new text. It binds the code under the name in chave, which is COD unless
// the caller gives another, and the company under EMP. Closing first makes the new text and
// parameters take effect.
void ReciboAbrir(SqlQuery& q, const QString& sql, qint64 cod, qint64 emp, const char* chave = "COD")
{
    q.close();
    q.setText(sql);
    q.setParam(QString::fromLatin1(chave), cod);
    q.setParam(QStringLiteral("EMP"), emp);
    q.open();
}

// Returns the named column of the first row as text, or an empty string when the query returned no
// rows.
QString Primeiro(const SqlQuery& q, const char* coluna)
{
    return q.isEmpty() ? QString() : q.fieldAt(0, QString::fromLatin1(coluna)).asString();
}

} // namespace

// Opens the six queries every receipt layout reads. ADOQRecibo must open first, because its TITULO
// column gives the title whose installments ADOQRenegocia lists. With no settled rows the title is
// 0.
void TDMPrint::ReciboTituloRecAbriTabelas()
{
    const qint64 cod = ImpCodigo(ImpParam.ImpReciboCodigo, QStringLiteral("Recibo inválido"));
    const qint64 emp = ImpCodigo(ImpParam.ImpEmpresa, QStringLiteral("Empresa inválida"));
    ADOCRelatorio.desconectar();
    ReciboAbrir(ADOQRecibo, ReciboSql, cod, emp);
    const qint64 titulo = ADOQRecibo.isEmpty() ? 0 : ADOQRecibo.fieldAt(0, QStringLiteral("TITULO")).asInt();
    ReciboAbrir(ADOQReciboTRDados, ReciboTRDadosSql, cod, emp);
    ReciboAbrir(ADOQBaixaSel, BaixaSelSql, cod, emp);
    ReciboAbrir(ADOQPagmento, PagmentoSql, cod, emp);
    ReciboAbrir(ADOQTroco, TrocoSql, cod, emp);
    ReciboAbrir(ADOQRenegocia, RenegociaSql, titulo, emp, "TIT");
}

void TDMPrint::ReciboTituloRec()
{
    const qint64 emp = ImpCodigo(ImpParam.ImpEmpresa, QStringLiteral("Empresa inválida"));
    // Reads the receipt settings of the company. Each isnull supplies 'S' or 1 when the company
    // has no such parameter, so a company without settings gets model 1 and one copy.
    const SqlQuery& q = DM1->Abrir(QStringList{
        QStringLiteral("declare @EMP int=%1").arg(emp),
        QStringLiteral("select"),
        QStringLiteral("isnull((SELECT ABILIT FROM PARAM_SISTEM WHERE EMP=@EMP AND CODIGO=112),'S') IMPRIMIR,"),
        QStringLiteral("isnull((SELECT ABILIT FROM PARAM_SISTEM WHERE EMP=@EMP AND CODIGO=149),'S') DOCUMENTO,"),
        QStringLiteral("isnull((SELECT ABILIT FROM PARAM_SISTEM WHERE EMP=@EMP AND CODIGO=152),'S') DESCONTO,"),
        QStringLiteral("isnull((SELECT VALOR  FROM PARAM_SISTEM WHERE EMP=@EMP AND CODIGO=150),1  ) MODELO,"),
        QStringLiteral("isnull((SELECT VALOR  FROM PARAM_SISTEM WHERE EMP=@EMP AND CODIGO=151),1  ) QVIAS"),
    });
    const qint64 modelo = ChaveNumero(q, "MODELO");
    const qint64 vias = ChaveNumero(q, "QVIAS");
    // A copy count of zero or less is raised to 1.
    ImpParam.ImpVias = vias < 1 ? 1 : int(vias);
    // Model 1 selects the 40-column text receipt, model 3 the A4 report, and any other value the
    // 80 mm thermal report.
    if (modelo == 1) ReciboTituloRec40C();
    else if (modelo == 3) ReciboTituloRecA4();
    else ReciboTituloRecTermica();
}

// Builds one copy of the 40-column text receipt as CRLF-separated lines. It covers the heading,
// settled installments with their total, payments, and then cheques, change and renegotiated
// installments only when each has rows. Texts from the heading row have their accents removed.
QString ReciboTituloRec40CTexto(const TDMPrint& dm, const SqlQuery& cheques, const QDate& hoje)
{
    QStringList l;
    auto dados = [&dm](const char* c) { return Primeiro(dm.ADOQReciboTRDados, c); };
    // Amounts are formatted by Money::toBr.
    auto valor = [](const SqlQuery& q, int i, const char* c) { return q.fieldAt(i, QString::fromLatin1(c)).asMoney().toBr(); };
    auto data = [](const SqlQuery& q, int i, const char* c) { return q.fieldAt(i, QString::fromLatin1(c)).asDate().toString(QStringLiteral("dd/MM/yyyy")); };
    const QString n = QStringLiteral("N"), s = QStringLiteral("S");
    // Amounts are never cut to their column: a cut amount prints a wrong value.
    auto quantia = [&s](const QString& t, int largura) { return EspacosEsquerda(s, t, qMax(largura, int(t.size()))); };
    l << QStringLiteral("                RECIBO") << QStringLiteral("DATA ") + hoje.toString(QStringLiteral("dd/MM/yyyy")) << QString()
      << AcentosRemover(dados("EMPFANTASIA")) << AcentosRemover(dados("LENDERECO").trimmed()) << QString() << AcentosRemover(dados("CLIENOME"))
      << dados("DOC") << AcentosRemover(dados("CLIEENDERECO")) << AcentosRemover(dados("CIDADE")) << QString() << QString()
      << QStringLiteral("      DOCUMENTO   VENCIMENTO      VLR. RECEB.");
    Money total;
    const SqlQuery& b = dm.ADOQBaixaSel;
    // The total adds each settled amount as it is printed. Each line pads the document number to
    // 10 and the installment to 5.
    for (int i = 0; i < b.recordCount(); ++i) {
        total += b.fieldAt(i, QStringLiteral("VALTOTAL")).asMoney();
        l << EspacosEsquerda(n, b.fieldAt(i, QStringLiteral("TITRECNUMDOC")).asString(), 10) + QLatin1Char(' ')
                 + EspacosEsquerda(n, b.fieldAt(i, QStringLiteral("PARCTITREC")).asString(), 5) + QStringLiteral("  ") + data(b, i, "PARTITRECVENC")
                 + QStringLiteral("    ") + quantia(valor(b, i, "VALTOTAL"), 12);
    }
    // The total uses width 10 where installment amounts use 12. Through quantia, a total of 11
    // characters still prints whole, in a width of 11.
    l << QString() << QStringLiteral("TOTAL BAIXADO:  ") + quantia(total.toBr(), 10);
    l << QString() << QStringLiteral("PAGAMENTO:");
    const SqlQuery& p = dm.ADOQPagmento;
    for (int i = 0; i < p.recordCount(); ++i)
        l << EspacosDireita(s, p.fieldAt(i, QStringLiteral("FORMPAGTIPO")).asString(), 30) + quantia(valor(p, i, "VALPAR"), 8);
    // The cheque list appears only when the cheque query returned rows. Each cheque takes three
    // lines after a blank one.
    if (!cheques.isEmpty()) {
        l << QStringLiteral("RELACAO DE CHEQUES RECEBIDOS");
        for (int i = 0; i < cheques.recordCount(); ++i) {
            auto c = [&](const char* k) { return cheques.fieldAt(i, QString::fromLatin1(k)).asTrimmed(); };
            l << QString() << QStringLiteral("BANCO ") + c("LANCHEQBANCO") + QStringLiteral(" - AG ") + c("LANCHEQAGENCIA") + QStringLiteral(" - CONTA ") + c("LANCHEQCONTA")
              << QStringLiteral("NRO ") + c("LANCHEQNUMCHEQ") + QStringLiteral(" - VALOR ") + valor(cheques, i, "LANCHEQVALOR")
              << QStringLiteral("EMITENTE ") + c("LANCHEQNOMECHEQ");
        }
    }
    const SqlQuery& t = dm.ADOQTroco;
    if (!t.isEmpty()) {
        l << QString() << QStringLiteral("TROCO:");
        for (int i = 0; i < t.recordCount(); ++i)
            l << EspacosDireita(s, t.fieldAt(i, QStringLiteral("FORMPAGTIPO")).asString(), 30) + quantia(valor(t, i, "VALPAR"), 8);
    }
    const SqlQuery& r = dm.ADOQRenegocia;
    // The renegotiation block closes with a signature line and its caption.
    if (!r.isEmpty()) {
        l << QStringLiteral("PARCELAS DA RENEGOCIACAO DOCUMENTO ") + Primeiro(r, "TITRECNUMDOC")
          << QStringLiteral("PARCELA  VENCIMENTO               VALOR") + Primeiro(r, "TITRECNUMDOC");
        for (int i = 0; i < r.recordCount(); ++i)
            l << EspacosDireita(s, r.fieldAt(i, QStringLiteral("PARCTITREC")).asString(), 7) + QStringLiteral("  ") + data(r, i, "PARTITRECVENC")
                     + quantia(valor(r, i, "PARTITRECVAL"), 20);
        l << QString() << QString() << QString() << QStringLiteral("     -----------------------------") << QStringLiteral("              ASSINATURA");
    }
    // Ten empty lines end every copy.
    for (int i = 0; i < 10; ++i) l << QString();
    // Names and documents from the database print as text, never as printer codes.
    for (QString& linha : l) linha = textprint::printableOnly(linha);
    // A trailing CRLF lets copies be appended one after another without merging lines.
    return l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// Prints the text receipt straight to the default printer's queue. It opens the receipt queries
// and the cheques of this receipt, builds one copy, then repeats it ImpVias times. The whole text
// is sent as a single CP1252-encoded job.
void TDMPrint::ReciboTituloRec40C()
{
    CarregarImpressoraPadrao();
    ReciboTituloRecAbriTabelas();
    const qint64 cod = ImpCodigo(ImpParam.ImpReciboCodigo, QStringLiteral("Recibo inválido"));
    const qint64 emp = ImpCodigo(ImpParam.ImpEmpresa, QStringLiteral("Empresa inválida"));
    const SqlQuery& cheques = DM1->Abrir(QStringLiteral("SELECT LANCCHEQ,LANCHEQBANCO,LANCHEQNUMCHEQ,LANCHEQNOMECHEQ,LANCHEQVALOR,LANCHEQVENC,"
                                                        "LANCHEQCONTA,LANCHEQAGENCIA FROM LANC_CHEQ WHERE RECEBCHEQ=%1 and EMPCODIGO=%2")
                                             .arg(cod)
                                             .arg(emp));
    QString texto;
    // The copy is built once, so every copy carries the same date and content.
    const QString copia = ReciboTituloRec40CTexto(*this, cheques, QDate::currentDate());
    // Each repetition lowers ImpVias, leaving it at 0. For example, 2 copies append the text
    // twice.
    while (ImpParam.ImpVias > 0) {
        --ImpParam.ImpVias;
        texto += copia;
    }
    // The printer setting names a print queue, never a file to write.
    const QString impressora = ImpressoraResolver(ImpEst.ImpressoraPadrao);
    if (impressora.isEmpty()) throw std::runtime_error("Nenhuma impressora disponível.");
    QString erro;
    // A refused job throws with the message textprint::sendRaw reported. The disconnect below then
    // does not run.
    if (!textprint::sendRaw(impressora, QStringLiteral("Recibo de Recebimento"), textprint::toCp1252(texto), &erro))
        throw std::runtime_error(erro.toStdString());
    ADOCRelatorio.desconectar();
}

namespace {

// Builds the payment and change subreports at x0 with width w, the value taking the last 30 mm.
// The payment list is always added to r's summary, while the change list is added only when there
// was change.
void ReciboListas(Report& r, Report& pagto, Report& troco, double w, double x0, const QString& titPagto, const QString& titTroco, const TDMPrint& dm)
{
    const Style h = Style().size(8).bold(), d = Style().size(8);
    pagto.title().height(9).text(x0, 0, w, 4, titPagto, h).text(x0, 4.5, w - 30, 4, QStringLiteral("Forma de Pagto"), h).text(x0 + w - 30, 4.5, 30, 4, QStringLiteral("Valor"), Style(h).right());
    pagto.detail().height(4.5).field(x0, 0, w - 30, 4, QStringLiteral("FORMPAGTIPO"), d).field(x0 + w - 30, 0, 30, 4, QStringLiteral("VALPAR"), Style(d).money());
    troco.title().height(9).text(x0, 0, w, 4, titTroco, h).text(x0, 4.5, w - 30, 4, QStringLiteral("FormaPagto"), h).text(x0 + w - 30, 4.5, 30, 4, QStringLiteral("Valor"), Style(h).right());
    troco.detail().height(4.5).field(x0, 0, w - 30, 4, QStringLiteral("FORMPAGTIPO"), d).field(x0 + w - 30, 0, 30, 4, QStringLiteral("VALPAR"), Style(d).money());
    RelatorioLigar(pagto, dm.ADOQPagmento);
    RelatorioLigar(troco, dm.ADOQTroco);
    r.summary().subreport(pagto);
    if (!dm.ADOQTroco.isEmpty()) r.summary().subreport(troco);
}

// Pads the receipt number to ten digits with zeros, for example 1234 becomes "Nº 0000001234". With
// no heading row, Primeiro gives an empty string, which converts to 0 and prints "Nº 0000000000".
QString ReciboNumero(const SqlQuery& dados)
{
    return QStringLiteral("Nº ") + QStringLiteral("%1").arg(Primeiro(dados, "RECEBTIT").toLongLong(), 10, 10, QLatin1Char('0'));
}

} // namespace

// Lays out the A4 receipt. Company and client details go in the title, one row per settled
// installment in the detail, totals for the five amount columns, then the payment and change
// lists. The logo is drawn only when the file next to the program loads.
void TDMPrint::ReciboTituloRecA4()
{
    ReciboTituloRecAbriTabelas();
    auto v = [this](const char* c) { return Primeiro(ADOQReciboTRDados, c); };
    Report r(QStringLiteral("Recibo de Recebimento")), pagto, troco;
    const Style h = Style().size(8).bold(), d = Style().size(8);
    Band& t = r.title().height(52);
    t.text(0, 0, 190, 8, QStringLiteral("RECIBO"), Style().size(16).bold().center());
    const QImage logo(Paths::arquivoPrograma(QStringLiteral("LogoMarca.JPG")));
    if (!logo.isNull()) t.image(0, 0, 35, 20, logo);
    t.text(40, 9, 110, 5, v("EMPFANTASIA"), h).text(40, 14, 110, 4, v("EMPNOME"), d).text(40, 18, 110, 4, v("EMPCNPJ"), d);
    t.text(40, 22, 110, 4, v("LENDERECO"), d).text(40, 26, 110, 4, v("LCIDADE"), d);
    t.text(150, 9, 40, 5, ReciboNumero(ADOQReciboTRDados), Style(h).right());
    t.text(150, 14, 40, 4, ADOQReciboTRDados.isEmpty() ? QString() : ADOQReciboTRDados.fieldAt(0, QStringLiteral("DATALAN")).asDate().toString(QStringLiteral("dd/MM/yyyy")), Style(d).right());
    t.text(0, 32, 40, 4, QStringLiteral("RECEBEMOS DE:"), h).text(40, 32, 150, 4, v("CLIENOME"), d).text(40, 36, 150, 4, v("DOC"), d);
    t.text(40, 40, 150, 4, v("CLIEENDERECO"), d).text(40, 44, 150, 4, v("CIDADE"), d);
    const QStringList cab{QStringLiteral("Documento"), QStringLiteral("Parcela"), QStringLiteral("Vencimento"), QStringLiteral("Amortizado "),
                          QStringLiteral("Desconto"), QStringLiteral("Juros"), QStringLiteral("Multa"), QStringLiteral("Total")};
    const QStringList col{QStringLiteral("TITRECNUMDOC"), QStringLiteral("PARCTITREC"), QStringLiteral("PARTITRECVENC"), QStringLiteral("VALBAIX"),
                          QStringLiteral("DESCOTO"), QStringLiteral("COLUMN1"), QStringLiteral("MULTA"), QStringLiteral("VALTOTAL")};
    r.pageHeader().height(5);
    r.detail().height(4.5);
    r.summary().height(6);
    for (int i = 0; i < col.size(); ++i) {
        // Columns are 23.75 mm apart and drawn 23 mm wide, so the eighth starts at 166.25 and ends
        // at 189.25, inside the 190 mm width.
        const double x = i * 23.75;
        r.pageHeader().text(x, 0, 23, 4, cab[i], i >= 3 ? Style(h).right() : h);
        r.detail().field(x, 0, 23, 4, col[i], i >= 3 ? Style(d).money() : i == 2 ? Style(d).date() : d);
        if (i >= 3) r.summary().sum(x, 0, 23, 5, col[i], Style(h).money());
    }
    // The interest column comes unnamed from the server.
    QStringList colunas = ADOQRecibo.result().colunas;
    // Any empty name, or one that is the expression text itself, is renamed COLUMN1. ReciboSql has
    // a single such column, (JUROS-VDESCJUR), which the Juros field reads under that name.
    for (QString& c : colunas)
        if (c.isEmpty() || c.startsWith(QLatin1Char('('))) c = QStringLiteral("COLUMN1");
    // The rows are set directly instead of bound, so the report sees the renamed column list.
    r.setData(colunas, ADOQRecibo.result().linhas);
    ReciboListas(r, pagto, troco, 100, 0, QStringLiteral("PAGAMENTO"), QStringLiteral("TROCO"), *this);
    r.copies(ImpParam.ImpVias);
    RelatorioSaida(r);
}

// Lays out the 80 mm thermal receipt. It shows the heading, one row per settled installment with a
// total, renegotiated installments when there are any, then payment and change. The paper is given
// a fixed height of 165.1 mm, replacing the receipt80 default.
void TDMPrint::ReciboTituloRecTermica()
{
    ReciboTituloRecAbriTabelas();
    auto v = [this](const char* c) { return Primeiro(ADOQReciboTRDados, c); };
    Report r(QStringLiteral("Recibo de Recebimento")), reneg, pagto, troco;
    PageSetup pg = PageSetup::receipt80();
    pg.sizeMm = QSizeF(80, 165.1);
    r.page(pg);
    // The amount columns are placed from the right edge of the usable width, so they follow
    // whatever margins receipt80 sets.
    const double w = pg.usableWidth();
    const Style h = Style().size(7).bold(), d = Style().size(7);
    Band& t = r.title().height(52);
    t.text(0, 0, w, 5, v("EMPFANTASIA"), Style().size(9).bold().center()).text(0, 5, w, 4, v("CIDADE"), Style(d).center());
    t.text(0, 9, w, 4, QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")), Style(d).center());
    t.text(0, 14, w, 5, QStringLiteral("RECIBO"), Style().size(9).bold().center());
    t.text(0, 19, w / 2, 4, ADOQReciboTRDados.isEmpty() ? QString() : ADOQReciboTRDados.fieldAt(0, QStringLiteral("DATALAN")).asDate().toString(QStringLiteral("dd/MM/yyyy")), d);
    t.text(w / 2, 19, w / 2, 4, ReciboNumero(ADOQReciboTRDados), Style(d).right());
    t.text(0, 23, w, 4, v("CLIENOME"), d).text(0, 27, w, 4, v("DOC"), d).text(0, 31, w, 4, v("CIDADE"), d);
    t.text(0, 35, w, 4, v("LENDERECO"), d).text(0, 39, w, 4, v("CLIEENDERECO"), d);
    t.text(0, 46, 30, 4, QStringLiteral("DOCUMENTO"), h).text(30, 46, 20, 4, QStringLiteral("VENCIMENTO"), h).text(w - 24, 46, 24, 4, QStringLiteral("VLR. RECEB."), Style(h).right());
    r.detail().height(4.5).field(0, 0, 20, 4, QStringLiteral("TITRECNUMDOC"), d).field(20, 0, 10, 4, QStringLiteral("PARCTITREC"), d);
    r.detail().field(30, 0, 20, 4, QStringLiteral("PARTITRECVENC"), Style(d).date()).field(w - 24, 0, 24, 4, QStringLiteral("VALTOTAL"), Style(d).money());
    r.summary().height(5).text(0, 0, 30, 4, QStringLiteral("TOTAL GERAL"), h).sum(w - 30, 0, 30, 4, QStringLiteral("VALTOTAL"), Style(h).money());
    RelatorioLigar(r, ADOQBaixaSel);
    // The renegotiation subreport is built and added only when the title has installments.
    if (!ADOQRenegocia.isEmpty()) {
        reneg.title().height(13).text(0, 0, w, 4, QStringLiteral("PARCELAS DA RENEGOCIAÇÃO"), h).text(0, 4, w, 4, QStringLiteral("DOCUMENTO: ") + Primeiro(ADOQRenegocia, "TITRECNUMDOC"), d);
        reneg.title().text(0, 8.5, 15, 4, QStringLiteral("Parcela"), h).text(15, 8.5, 25, 4, QStringLiteral("Valor"), Style(h).right()).text(45, 8.5, 25, 4, QStringLiteral("Vencimento"), h);
        reneg.detail().height(4.5).field(0, 0, 15, 4, QStringLiteral("PARCTITREC"), d).field(15, 0, 25, 4, QStringLiteral("PARTITRECVAL"), Style(d).money());
        reneg.detail().field(45, 0, 25, 4, QStringLiteral("PARTITRECVENC"), Style(d).date());
        reneg.summary().height(5).sum(15, 0, 25, 4, QStringLiteral("PARTITRECVAL"), Style(h).money());
        RelatorioLigar(reneg, ADOQRenegocia);
        r.summary().subreport(reneg);
    }
    ReciboListas(r, pagto, troco, w, 0, QStringLiteral("Pagamento"), QStringLiteral("Troco"), *this);
    if (ImpParam.ImpDireto) {
        // One job per copy: a refusal after the first copy says how many went out.
        r.copies(1);
        // The count is kept before the loop, because each copy rewrites ImpVias to the copies
        // still left. With 3 copies and i running 0, 1 and 2, it holds 2, then 1, then 0.
        const int vias = ImpParam.ImpVias;
        ViasImprimir(vias, QStringLiteral("vias do recibo"), [&](int i) {
            ImpParam.ImpVias = vias - i - 1;
            RelatorioSaida(r);
        });
        // After direct printing, ImpVias ends at 0, as it does in the text receipt.
        ImpParam.ImpVias = 0;
        return;
    }
    r.copies(ImpParam.ImpVias);
    RelatorioSaida(r);
}

// --- Payable receipt ------------------------------------------------------------

QStringList ReciboTitPagSql(qint64 empresa, qint64 pagamento)
{
    // Builds the payable-receipt query as lines that the caller joins. tipd is the label 'CPF' or
    // 'CNPJ' for the supplier's person type, and doc is the matching number. REF joins payment
    // form, document and order, each trimmed, with null treated as empty. Only rows in situation
    // 'A' for this settling company and payment code are kept, ordered by document number.
    return {
        QStringLiteral("SELECT VALTOTAL,TITPAGNUMDOC,CLIENOME,TITPAGORDEM,TITPAGOBS,dbo.Extenso(VALTOTAL) valor,FORMPAGTIPO,case CLIEFISIJUR when "
                       "'F' then 'CPF' else 'CNPJ' end tipd,case CLIEFISIJUR when 'F' then CLIECPF else CLIECNPJ end doc,EMPFANTASIA,"
                       "EMPCIDADE+' '+dbo.FN_DATAEXTENSO(convert(date,DATABAIX)) datext,'Referente ao pagamento de '+RTrim(LTRIM(ISNULL("
                       "FORMPAGTIPO,'')))+' Nº '+RTrim(LTRIM(ISNULL(TITPAGNUMDOC,'')))+' '+RTrim(LTRIM(ISNULL(TITPAGORDEM,''))) REF FROM "
                       "TIT_PAG_BAIXA S"),
        QStringLiteral("LEFT JOIN TIT_PAG T ON T.TITPAG=S.TITPAG AND T.EMPCODIGO=S.EMPCODIGO"),
        QStringLiteral("LEFT JOIN CLIENTE ON FORNCODIGO=CLIENTE.CLIECODIGO"),
        QStringLiteral("LEFT JOIN FORMA_PAGTO ON T.FORMPAG = FORMA_PAGTO.FORMPAG"),
        QStringLiteral("LEFT JOIN EMPRESA E ON E.EMPCODIGO=S.EMPCODIGO"),
        QStringLiteral("WHERE EMPBAIXA=%1 and CODPAG=%2 and SITUACAO='A'").arg(empresa).arg(pagamento),
        QStringLiteral("Order by  TITPAGNUMDOC"),
    };
}

// Prints one page per settled payable of a supplier payment. It reads the company and payment
// codes, reopens the query with both embedded in the text, and lays out a single detail band bound
// to those rows.
void TDMPrint::ImprimirReciboTitPag()
{
    const qint64 empresa = ImpCodigo(ImpParam.ImpEmpresa, QStringLiteral("Empresa inválida"));
    const qint64 pagamento = ImpCodigo(ImpParam.ImpDocumento, QStringLiteral("Pagamento inválido"));
    ADOCRelatorio.desconectar();
    ADOQReciboTitPag.close();
    ADOQReciboTitPag.setText(ReciboTitPagSql(empresa, pagamento).join(QLatin1Char('\n')));
    ADOQReciboTitPag.open();

    Report r(QStringLiteral("Recibo de pagamento"));
    const PageSetup pg = PageSetup::A4();
    r.page(pg);
    const double w = pg.usableWidth();
    const Style d = Style().size(11), h = Style().size(11).bold();
    // Each settled payable fills a page of its own.
    Band& b = r.detail().height(pg.sizeMm.height() - pg.marginsMm.top() - pg.marginsMm.bottom());
    // The framed receipt occupies the top 150 mm of the band, and the rest of the page stays
    // blank.
    b.frame(0, 0, w, 150);
    b.text(5, 5, 100, 10, QStringLiteral("RECIBO"), Style().size(20).bold());
    b.text(w - 75, 6, 20, 8, QStringLiteral("VALOR"), Style(h).right()).field(w - 55, 6, 50, 8, QStringLiteral("VALTOTAL"), Style(h).size(14).money());
    // Text in braces names a column of the current row, as {tipd} and {doc} do below.
    b.text(5, 25, w - 10, 6, QStringLiteral("Recebi (emos) de {EMPFANTASIA}"), d);
    // The amount text can run long, so it wraps inside a 14 mm box.
    b.text(5, 33, w - 10, 14, QStringLiteral("a quantia de {valor}"), Style(d).wrap());
    b.field(5, 49, w - 10, 12, QStringLiteral("REF"), Style(d).wrap());
    b.text(5, 65, w - 10, 6, QStringLiteral("Para os devidos efeitos assino o presente"), d);
    b.field(5, 80, w - 10, 6, QStringLiteral("datext"), Style(d).right());
    // The signature line is drawn above the supplier's name and document.
    b.line(60, 112, w - 5, 112);
    b.text(5, 114, 50, 6, QStringLiteral("EMITENTE"), h).field(60, 114, w - 65, 6, QStringLiteral("CLIENOME"), d);
    b.text(60, 120, w - 65, 6, QStringLiteral("{tipd}: {doc}"), d);
    RelatorioLigar(r, ADOQReciboTitPag);
    RelatorioSaida(r);
}
