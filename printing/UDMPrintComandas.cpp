// Food-service tickets on the 80 mm roll: the kitchen ticket (the whole sale or
// one added item), the delivery ticket and its kitchen copy, the table ticket,
// the closing ticket of a table that gathers several sales, the restaurant
// receipt.
#include "UDMPrint.h"
#include "UDMPrintComandas.h"
#include "UDMPrintRelatorios.h"
#include "UDMPrintLayout.h"
#include "UImpressaoTexto.h"

#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "platform/db/Pendencia.h"
#include "platform/report/Report.h"
#include "platform/textprint/TextPrint.h"

#include <QFileInfo>
#include <stdexcept>

using namespace report;

// Lines of one sale for the kitchen ticket. Cancelled lines and child lines (ITEM_PAI not 0) are
// left out. The description is the custom text, or the product name when that is empty, followed
// by a line break and the item's note. Example with quantity 2, unit 10, VALJUR 0, VALJURP 1 and
// discount 3: VALUNIT = ((20 + 0 + 1) - 3) / 2 = 9 and TOTAL = (20 + 1) - 3 = 18.
QStringList CozinhaItensSql(qint64 empresa, qint64 pedido, qint64 item)
{
    QStringList l{
        QStringLiteral("DECLARE @EMP INT,@COD INT"),
        QStringLiteral("SELECT @EMP=%1,@COD=%2").arg(empresa).arg(pedido),
        // A quantity of 0 takes its unit price instead of dividing by zero.
        QStringLiteral("SELECT '0' TIPO,ITEM,ISNULL(PRODCODBARRA,COD_BARRA) PRODCODBARRA,"
                       "CASE DESCRICAO WHEN '' THEN PRODNOME+char(13)+char(10)+isnull(SAIPRODOSB,'') ELSE  DESCRICAO+char(13)+char(10)"
                       "+isnull(SAIPRODOSB,'') END DESCRICAO,FABRNOME,PL.LOCALIZ,SAIDPRODUNID,SAIDPRODQUANT,case SAIDPRODQUANT when 0 then "
                       "SAIDPRODVALUN else ((((SAIDPRODQUANT*SAIDPRODVALUN)+VALJUR+VALJURP)-SAIDPRODVALDESC)/SAIDPRODQUANT) end  VALUNIT,"
                       "SAIDPRODVALDESC VALDESC,(((SAIDPRODQUANT*SAIDPRODVALUN)+VALJURP)-SAIDPRODVALDESC) TOTAL,SAIPRODOSB"),
        QStringLiteral("From SAIDA_PROD SP"),
        QStringLiteral("LEFT JOIN PRODUTO P ON SP.PRODUTO = P.PRODUTO"),
        QStringLiteral("LEFT JOIN FABRICANTE F ON P.FABRICANTE = F.FABRICANTE"),
        QStringLiteral("LEFT JOIN PRODUTO_LOCAL PL ON P.PRODUTO=PL.PRODUTO and PL.DEPOSITO=SP.DEPOSITO"),
        QStringLiteral("Where"),
        QStringLiteral("SP.EMPCODIGO=@EMP"),
        QStringLiteral("and PEDIDO=@COD"),
    };
    // Item 0 keeps every line of the sale; the added-item ticket passes its one item number.
    if (item > 0) l << QStringLiteral("and SP.ITEM=%1").arg(item);
    l << QStringLiteral("and CANCEL='N' ") << QStringLiteral("AND ITEM_PAI=0") << QStringLiteral("Order By SP.ITEM");
    return l;
}

// Lines of several sales of one table, ordered by name. Lines from different sales with the same
// product therefore sit together but are not merged. VLR_UNIT is rounded to two places. DESCACRE
// is the surcharge minus the discount, so a net discount comes out negative.
QStringList MesaItensSql(qint64 empresa, const QList<qint64>& pedidos)
{
    QStringList numeros;
    // Each sale enters the IN list through QString::number, so the list holds only numbers
    // separated by commas.
    for (const qint64 p : pedidos) numeros << QString::number(p);
    return {
        QStringLiteral("Select ITEM,PRODCODBARRA,CASE DESCRICAO WHEN '' THEN PRODNOME ELSE  DESCRICAO END NOME,SAIDPRODUNID,SAIDPRODQUANT,"
                       "SAIDPRODVALUN,case SAIDPRODQUANT when 0 then SAIDPRODVALUN else round(((((SAIDPRODQUANT*SAIDPRODVALUN)+VALJURP)"
                       "-SAIDPRODVALDESC)/SAIDPRODQUANT),2) end VLR_UNIT,(((SAIDPRODQUANT*SAIDPRODVALUN)+VALJURP)-SAIDPRODVALDESC) VLRTOTAL,"
                       "(VALJURP - SAIDPRODVALDESC) DESCACRE,SAIPRODOSB"),
        QStringLiteral("From SAIDA_PROD"),
        QStringLiteral("LEFT JOIN PRODUTO ON SAIDA_PROD.PRODUTO = PRODUTO.PRODUTO"),
        QStringLiteral("Where CANCEL = 'N'"),
        QStringLiteral("and SAIDA_PROD.EMPCODIGO=%1").arg(empresa),
        QStringLiteral("and SAIDA_PROD.PEDIDO IN(%1) AND ITEM_PAI=0").arg(numeros.join(QLatin1Char(','))),
        QStringLiteral("Order By NOME"),
    };
}

QList<qint64> MesaPedidosLer(const QString& texto)
{
    // CodigosLer parses the text list, with one message for an invalid entry and one for an empty
    // list.
    return CodigosLer(texto, QStringLiteral("Pedido da mesa inválido"), QStringLiteral("Nenhum pedido informado para a mesa."));
}

QStringList RestauranteParcelaSql(qint64 empresa, qint64 pedido)
{
    // Adds instalment 1, for the sale's net total under its payment condition (0 when null), only
    // when the sale has none. Net total is (products + freight + services + interest) - (extra
    // discount + credit): 50 + 5 + 0 + 0 - (3 + 2) = 50. XACT_ABORT makes any error roll back the
    // whole transaction, and NOCOUNT keeps row counts out of the results.
    return {
        QStringLiteral("SET NOCOUNT ON"),
        QStringLiteral("SET XACT_ABORT ON"),
        QStringLiteral("BEGIN TRANSACTION"),
        QStringLiteral("DECLARE @FORPAG INT,@VALTOT NUMERIC(12,2)"),
        // The sale's instalments alone: joined to the payment forms, an empty
        // form table would insert the instalment again on every print. Locked
        // to the end, so two workstations never both add it.
        QStringLiteral("IF NOT EXISTS(Select PARCEL From PARCELSAIDA WITH (UPDLOCK,HOLDLOCK) WHERE EMPCODIGO=%1 and PEDIDO=%2)")
            .arg(empresa)
            .arg(pedido),
        QStringLiteral("BEGIN"),
        QStringLiteral(" SELECT @FORPAG=ISNULL(CONDPAG,0),@VALTOT=((SAIDVALPROD+VALFRETCOB+TOTSERV+VALJURO)-(VALDESCADI+VALHAVER)) FROM SAIDA "
                       "WHERE EMPCODIGO=%1 and PEDIDO=%2")
            .arg(empresa)
            .arg(pedido),
        QStringLiteral(" INSERT INTO PARCELSAIDA(PARCEL,EMPCODIGO,PEDIDO,PARCVAL,FROMPAG)"),
        QStringLiteral(" VALUES(1,%1,%2,@VALTOT,@FORPAG)").arg(empresa).arg(pedido),
        QStringLiteral("END"),
        QStringLiteral("COMMIT TRANSACTION"),
    };
}

QStringList RestauranteAssinaturaSql(qint64 empresa, qint64 pedido)
{
    // Returns a single row, IMPRIMIR 'S' when any instalment's payment form has TITINT 'T' and 'N'
    // otherwise. The restaurant receipt prints a signature line only on 'S'.
    return {
        QStringLiteral("DECLARE @CHE CHAR(1)"),
        QStringLiteral("IF EXISTS(Select PARCEL From PARCELSAIDA,FORMA_PAGTO Where EMPCODIGO=%1 and PEDIDO=%2 and PARCELSAIDA.FROMPAG = "
                       "FORMA_PAGTO.FORMPAG and TITINT='T') SET @CHE='S'")
            .arg(empresa)
            .arg(pedido),
        QStringLiteral("ELSE SET @CHE='N'"),
        QStringLiteral("SELECT @CHE IMPRIMIR"),
    };
}

// The JSON order document of the sale, read with OPENJSON: one row per payment method.
const QString VendasDelivSql = QStringLiteral(
    "set language brazilian\n"
    "DECLARE @PED INT,@EMP INT,@CON INT\n"
    "SELECT @PED=:PED,@EMP=:EMP,@CON=:CON\n"
    "Select S.PEDIDO,PEDDATA,SAIDATA,SAIDOBS,DESCSER,MAQHORTRAB,TOTSERV,SAIDVALPROD,S.CLIECODIGO,VALFRETCOB,VENDENOME,VALDESCADI,VALJURO,C.ENDENTREG,\n"
    "dbo.FN_DATAFORMAT(DAT_PREV_ENTREG,'S','H') ENTREGPREV,\n"
    "UPPER(TIPSAIDNOME)+CASE WHEN ISNULL(S.CODMESA,0)<>0 THEN ' '+CONVERT(VARCHAR(10),S.CODMESA) ELSE '' END TIPSAIDNOME,\n"
    "((SAIDVALPROD+VALFRETCOB+TOTSERV+VALJURO)-(VALDESCADI+VALHAVER)) VLRTOTAL,\n"
    "ISNULL(SC.ENDERECO,'')+', '+ISNULL(SC.NUMERO,'') ENDERECO,SC.CIDADE,SC.CEP,SC.ESTADO,SC.BAIRRO,SC.COMPLEMENTO,SC.PONT_REF,SC.CELULAR,SC.FONE,\n"
    "S.LOCALIZER,S.LOCALIZEREXPIRATION,S.DESCMARKPLACE,\n"
    "CASE WHEN S.CLIECODIGO=@CON THEN ISNULL(DESCCLIE,'CONSUMIDOR') ELSE CONVERT(VARCHAR(10),S.CLIECODIGO)+' - '+C.CLIENOME END CLIENTE,\n"
    "CASE WHEN ISNULL(C.QUANTCOMPR,0)=0 THEN 'Primeiro pedido na sua loja' ELSE CONVERT(VARCHAR(10),C.QUANTCOMPR)+' pedidos na sua loja' END COMPRASLOJA,\n"
    "I.CLIENOME INDICADOR,VALIDNOME,QVIAS,'PEDIDO #'+ISNULL(CONVERT(VARCHAR(30),S.DIPLAYID),'') displayId,\n"
    "JSON_VALUE(S.ARQ_JSON,'$.payments.pending') pending,\n"
    "'Incluri CPF na Nota Fiscal: '+ISNULL(JSON_VALUE(S.ARQ_JSON,'$.customer.documentNumber'),'') CPF,T.TIPSER STAT,\n"
    "CASE M.tipo WHEN 'ONLINE' THEN 'Pedido pago online não cobrar do cliente - '+ISNULL(M.marca,'')\n"
    " WHEN 'OFFLINE' THEN CASE M.metodo\n"
    "  WHEN 'CASH' THEN CASE WHEN ISNULL(M.trocoPara,0)>0 THEN 'DINHEIRO TROCO PRA '+dbo.FN_FORMATV(M.trocoPara,'R')+' ENVIAR '\n"
    "   +dbo.FN_FORMATV(M.trocoPara-ISNULL(TRY_CONVERT(NUMERIC(12,2),JSON_VALUE(S.ARQ_JSON,'$.payments.pending')),0),'R') ELSE 'DINHEIRO' END\n"
    "  WHEN 'CREDIT' THEN 'CREDITO - '+ISNULL(M.marca,'')+' (MAQUINA)' ELSE 'DEBITO - '+ISNULL(M.marca,'')+' (MAQUINA)' END\n"
    " ELSE '' END Pagamento,\n"
    "CASE JSON_VALUE(S.ARQ_JSON,'$.pagamento.type_pay') WHEN 'ONLINE' THEN 'Pedido pago online não cobrar do cliente - '\n"
    "  +ISNULL(JSON_VALUE(S.ARQ_JSON,'$.pagamento.name_pay'),'')\n"
    " WHEN 'OFFLINE' THEN CASE JSON_VALUE(S.ARQ_JSON,'$.pagamento.method_pay')\n"
    "  WHEN 'CASH' THEN CASE WHEN ISNULL(TRY_CONVERT(NUMERIC(12,2),JSON_VALUE(S.ARQ_JSON,'$.pagamento.troco_para')),0)>0\n"
    "   THEN 'DINHEIRO TROCO PRA '+dbo.FN_FORMATV(TRY_CONVERT(NUMERIC(12,2),JSON_VALUE(S.ARQ_JSON,'$.pagamento.troco_para')),'R')+' ENVIAR '\n"
    "   +dbo.FN_FORMATV(TRY_CONVERT(NUMERIC(12,2),JSON_VALUE(S.ARQ_JSON,'$.pagamento.troco_para'))\n"
    "   -ISNULL(TRY_CONVERT(NUMERIC(12,2),JSON_VALUE(S.ARQ_JSON,'$.total')),0),'R') ELSE 'DINHEIRO' END\n"
    "  WHEN 'CARD' THEN ISNULL(JSON_VALUE(S.ARQ_JSON,'$.pagamento.name_pay'),'')+' (MAQUINA)'\n"
    "  ELSE ISNULL(JSON_VALUE(S.ARQ_JSON,'$.pagamento.name_pay'),'') END\n"
    " ELSE CASE WHEN M.tipo IS NULL THEN 'Pagamento em '+ISNULL(FP.FORMPAGTIPO,'')+CASE WHEN ISNULL(S.VLR_TROCO,0)<>0 THEN ' TROCO PRA '\n"
    "  +dbo.FN_FORMATV(S.VLR_TROCO,'R')+' ENVIAR '+dbo.FN_FORMATV(S.VLR_TROCO-((SAIDVALPROD+VALFRETCOB+TOTSERV+VALJURO)-(VALDESCADI+VALHAVER)),'R')\n"
    "  ELSE '' END ELSE '' END END PagamentoD,\n"
    "CASE JSON_VALUE(S.ARQ_JSON,'$.orderType') WHEN 'DELIVERY' THEN 'Entregar no endereço' WHEN 'TAKEOUT' THEN 'Cliente vai retirar'\n"
    " WHEN 'INDOOR' THEN 'Entregar - '+ISNULL(JSON_VALUE(S.ARQ_JSON,'$.indoor.table'),'') ELSE '' END Operacao,\n"
    "CASE JSON_VALUE(S.ARQ_JSON,'$.retirar') WHEN 'false' THEN 'Entregar no endereço' WHEN 'true' THEN 'Cliente vai retirar' ELSE '' END OperacaoD,\n"
    "JSON_VALUE(S.ARQ_JSON,'$.retirar') retirar,\n"
    "CASE WHEN ISNULL(JSON_VALUE(S.ARQ_JSON,'$.agendamento'),'false')='false' THEN '' ELSE 'AGENDADO PARA AS '\n"
    " +ISNULL(JSON_VALUE(S.ARQ_JSON,'$.hora_agendada'),'') END agendamento,FP.FORMPAGTIPO\n"
    "From SAIDA S\n"
    "LEFT JOIN SAIDA_CLIENTE SC ON SC.PEDIDO=S.PEDIDO AND SC.EMPCODIGO=S.EMPCODIGO\n"
    "LEFT JOIN CLIENTE C ON C.CLIECODIGO=S.CLIECODIGO\n"
    "LEFT JOIN TIPO_SAIDA ON TIPSAID=SAIDTIP\n"
    "LEFT JOIN CLIENTE I ON I.CLIECODIGO=S.VENDEXTR\n"
    "LEFT JOIN VENDEDOR V ON V.VENDEDOR=S.VENDEDOR\n"
    "LEFT JOIN TIPO_SERV T ON T.TIPSER=S.TIPSER\n"
    "LEFT JOIN FORMA_PAGTO FP ON FP.FORMPAG=S.CONDPAG\n"
    "OUTER APPLY OPENJSON(S.ARQ_JSON,'$.payments.methods') WITH (metodo VARCHAR(20) '$.method',tipo VARCHAR(20) '$.type',\n"
    " marca VARCHAR(60) '$.card.brand',trocoPara NUMERIC(12,2) '$.cash.changeFor') M\n"
    "Where S.EMPCODIGO=@EMP and S.PEDIDO=@PED and VENDSTAT='S'");

// Top-level, uncancelled lines of one sale by item number. The column names match MesaItensSql, so
// the item layouts can read NOME, VLR_UNIT and VLRTOTAL from either.
const QString VendProdSql = QStringLiteral(
    "SELECT ITEM,PRODCODBARRA,CASE DESCRICAO WHEN '' THEN PRODNOME ELSE DESCRICAO END NOME,SAIDPRODUNID,SAIDPRODQUANT,SAIDPRODVALUN,\n"
    "case SAIDPRODQUANT when 0 then SAIDPRODVALUN else round((((SAIDPRODQUANT*SAIDPRODVALUN)+VALJURP)-SAIDPRODVALDESC)/SAIDPRODQUANT,2) end VLR_UNIT,\n"
    "(((SAIDPRODQUANT*SAIDPRODVALUN)+VALJURP)-SAIDPRODVALDESC) VLRTOTAL,(VALJURP-SAIDPRODVALDESC) DESCACRE,SAIPRODOSB\n"
    "FROM SAIDA_PROD SP\n"
    "LEFT JOIN PRODUTO P ON P.PRODUTO=SP.PRODUTO\n"
    "WHERE SP.EMPCODIGO=:EMP AND SP.PEDIDO=:PED AND CANCEL='N' AND ITEM_PAI=0\n"
    "ORDER BY ITEM");

// Complements of one line, read from its COMPLEMENTOS JSON. TIP 'I' reads the
// name/unit/quantity/unitPrice/price shape. Otherwise the nome/unid/qtd/valor shape is read,
// keeping entries with qtd > 0 and using valor as both unit price and total. When neither yields
// entries, one blank row carrying the item number is returned.
const QString VendProdCompSql = QStringLiteral(
    "DECLARE @EMP INT,@PED INT,@ITEM INT,@TIP VARCHAR(5),@JSON NVARCHAR(MAX)\n"
    "SELECT @EMP=:EMP,@PED=:PED,@ITEM=:ITEM,@TIP=:TIP\n"
    "SELECT @JSON=COMPLEMENTOS FROM SAIDA_PROD WHERE EMPCODIGO=@EMP AND PEDIDO=@PED AND ITEM=@ITEM\n"
    "IF @TIP='I'\n"
    " SELECT @ITEM ITEM,Complemento,Unid,Quant,unitPrice,Total FROM OPENJSON(@JSON) WITH (Complemento VARCHAR(200) '$.name',\n"
    "  Unid VARCHAR(10) '$.unit',Quant NUMERIC(12,3) '$.quantity',unitPrice NUMERIC(12,2) '$.unitPrice',Total NUMERIC(12,2) '$.price')\n"
    "ELSE IF EXISTS(SELECT 1 FROM OPENJSON(@JSON) WITH (qtd NUMERIC(12,3) '$.qtd') WHERE qtd>0)\n"
    " SELECT @ITEM ITEM,Complemento,Unid,Quant,Total unitPrice,Total FROM OPENJSON(@JSON) WITH (Complemento VARCHAR(200) '$.nome',\n"
    "  Unid VARCHAR(10) '$.unid',Quant NUMERIC(12,3) '$.qtd',Total NUMERIC(12,2) '$.valor') WHERE Quant>0\n"
    "ELSE\n"
    " SELECT @ITEM ITEM,0 PRODUTO,'' Complemento,'' Unid,NULL Quant,NULL unitPrice,NULL Total");

// Instalments of one sale with their payment form type, in instalment order; the delivery ticket
// lists them under RECEBIMENTO.
const QString VendaPagtoSql = QStringLiteral(
    "SELECT PARCEL,PARCVAL,PARCVENC,FORMPAGTIPO,TITINT\n"
    "FROM PARCELSAIDA\n"
    "LEFT JOIN FORMA_PAGTO ON PARCELSAIDA.FROMPAG=FORMA_PAGTO.FORMPAG\n"
    "WHERE PARCELSAIDA.EMPCODIGO=:EMP AND PARCELSAIDA.PEDIDO=:PED\n"
    "ORDER BY PARCEL");

namespace {

const Style Negrito = Style().bold();
// Printable width of the roll. The column widths of every ticket add up to it, for example 58 + 16
// or 36 + 10 + 13 + 15.
const double L = 74;

void AbrirComandas(SqlQuery& q, const QString& sql, const std::vector<std::pair<QString, QVariant>>& params)
{
    // Closed before the text changes, so the same query object can be reopened with new text and
    // parameters; parameters are bound by name.
    q.close();
    q.setText(sql);
    for (const auto& [n, v] : params) q.setParam(n, v);
    q.open();
}

void AbrirComandas(SqlQuery& q, const QStringList& linhas)
{
    q.close();
    // Cleared and rebuilt line by line for the SQL lists produced by the *Sql functions above.
    q.clear();
    for (const QString& l : linhas) q.add(l);
    q.open();
}

Report& Bobina(Report& r)
{
    // Every ticket here uses the 80 mm receipt page; the report is returned for chaining.
    r.page(PageSetup::receipt80());
    return r;
}

QImage Logo()
{
    const QString arquivo = ImpEst.ImpLogoArquivo;
    // An empty image when no logo path is set or the file does not exist, so the tickets print
    // without a logo.
    return !arquivo.trimmed().isEmpty() && QFileInfo::exists(arquivo) ? QImage(arquivo) : QImage();
}

// The ticket to `impressora` (the default printer when empty) or to its preview.
void Saida(TDMPrint& dm, Report& r, const QString& impressora)
{
    dm.ADOCRelatorio.desconectar();
    // The resolved name is used both for the preview's printer and for the direct job.
    const QString destino = ImpressoraResolver(impressora);
    // The preview starts on the printer the ticket prints on.
    r.setPrinterName(destino);
    if (ImpParam.ImpDireto) {
        // A direct print needs a printer; the error message of a refused job is raised as the
        // exception text.
        if (destino.isEmpty()) throw std::runtime_error("Nenhuma impressora disponível.");
        QString erro;
        if (!textprint::sendJob(textprint::Job{destino, r.documentName(), r.toPdf(true), textprint::JobFormat::Pdf}, &erro))
            throw std::runtime_error(erro.toStdString());
    } else {
        r.preview();
    }
    // The report connection is released again once the ticket has gone out.
    dm.ADOCRelatorio.desconectar();
}

// A ticket whose failure is told only through ImpComandaImpressa.
void SaidaComanda(TDMPrint& dm, Report& r, const QString& impressora)
{
    // Reset first, so the flag is true only when Saida returns normally. Any std::exception from
    // the output is swallowed and leaves it false.
    ImpParam.ImpComandaImpressa = false;
    try {
        Saida(dm, r, impressora);
        ImpParam.ImpComandaImpressa = true;
    } catch (const std::exception&) {
        ImpParam.ImpComandaImpressa = false;
    }
}

} // namespace

void TDMPrint::AbrirtabelaCozinha()
{
    // ConfigParam and AbrirtabelasVenda run first; they open ADOQVendas, which the header and
    // summary of the kitchen ticket read.
    ConfigParam();
    AbrirtabelasVenda();
    const qint64 empresa = ImpCodigo(ImpParam.ImpEmpresa, QStringLiteral("Empresa inválida"));
    const qint64 pedido = ImpCodigo(ImpParam.ImpPedido, QStringLiteral("Pedido inválido"));
    // A blank item number gives 0, which prints the whole sale.
    const qint64 item = ImpParam.ImpCozinhaItem.trimmed().isEmpty() ? 0 : ImpCodigo(ImpParam.ImpCozinhaItem, QStringLiteral("Item inválido"));
    AbrirComandas(ADOQProdVenDev, CozinhaItensSql(empresa, pedido, item));
    AbrirComandas(ADOQVServico, VServicoSql, {{QStringLiteral("COD"), pedido}, {QStringLiteral("EMP"), empresa}});
}

void TDMPrint::AbrirTabelasDelivery()
{
    // A blank client is replaced in ImpParam by the session's default consumer. That code goes to
    // VendasDelivSql as :CON, which labels the default consumer by name instead of by code.
    if (ImpParam.ImpCliente.trimmed().isEmpty()) ImpParam.ImpCliente = Sessao.ClientePadrao;
    const qint64 empresa = ImpCodigo(ImpParam.ImpEmpresa, QStringLiteral("Empresa inválida"));
    const qint64 pedido = ImpCodigo(ImpParam.ImpPedido, QStringLiteral("Pedido inválido"));
    const qint64 consumidor = ImpParam.ImpCliente.trimmed().isEmpty() ? 0 : ImpCodigo(ImpParam.ImpCliente, QStringLiteral("Cliente inválido"));
    ADOCRelatorio.desconectar();
    AbrirComandas(ADOQEmpresa, EmpresaSql, {{QStringLiteral("COD"), empresa}});
    AbrirComandas(ADOQVendasDeliv, VendasDelivSql, {{QStringLiteral("PED"), pedido}, {QStringLiteral("EMP"), empresa}, {QStringLiteral("CON"), consumidor}});
    AbrirComandas(ADOQVendProd, VendProdSql, {{QStringLiteral("EMP"), empresa}, {QStringLiteral("PED"), pedido}});
    AbrirComandas(ADOQVendaPagto, VendaPagtoSql, {{QStringLiteral("EMP"), empresa}, {QStringLiteral("PED"), pedido}});
    // The totals procedure takes the sale and company; its result feeds the totals subreport of
    // the delivery and restaurant tickets.
    ADOSPTotalVenda.set(QStringLiteral("COD"), pedido);
    ADOSPTotalVenda.set(QStringLiteral("EMP"), empresa);
    ADOSPTotalVenda.abrir();
    ADOCRelatorio.desconectar();
}

void TDMPrint::ADOQVendProdAfterScroll(qint64 item)
{
    // The sale's service type picks the JSON shape in VendProdCompSql. Without a delivery row the
    // type is empty, so the 'I' branch is not taken.
    const QString tipo = ADOQVendasDeliv.isEmpty() ? QString() : ADOQVendasDeliv.field(QStringLiteral("STAT")).asTrimmed();
    // Reopened for each item given, for the complements of that one line.
    AbrirComandas(ADOQVendProdComp, VendProdCompSql,
          {{QStringLiteral("EMP"), ImpCodigo(ImpParam.ImpEmpresa, QStringLiteral("Empresa inválida"))},
           {QStringLiteral("PED"), ImpCodigo(ImpParam.ImpPedido, QStringLiteral("Pedido inválido"))},
           {QStringLiteral("ITEM"), item},
           {QStringLiteral("TIP"), tipo}});
}

void TDMPrint::AbrirTabelasMultiVendas()
{
    ConfigParam();
    const qint64 empresa = ImpCodigo(ImpParam.ImpEmpresa, QStringLiteral("Empresa inválida"));
    const qint64 pedido = ImpCodigo(ImpParam.ImpPedido, QStringLiteral("Pedido inválido"));
    const qint64 consumidor = ImpParam.ImpCliente.trimmed().isEmpty() ? 0 : ImpCodigo(ImpParam.ImpCliente, QStringLiteral("Cliente inválido"));
    // The named sale supplies the ticket's header data, and ADOQProdDiverso supplies the lines of
    // every sale of the table.
    AbrirComandas(ADOQVendasDeliv, VendasDelivSql, {{QStringLiteral("PED"), pedido}, {QStringLiteral("EMP"), empresa}, {QStringLiteral("CON"), consumidor}});
    // The sales of the table arrive as a list of numbers: each is read as a number.
    AbrirComandas(ADOQProdDiverso, MesaItensSql(empresa, MesaPedidosLer(ImpParam.ImpPedidosMesa)));
}

namespace {

// "CUPOM", the customer and the time every ticket opens with.
void Cabecalho(Band& t, const SqlQuery& venda, const QString& titulo)
{
    // Rows at 0, 7, 12 and 17 fill the 22-high title. The time printed is the current time at
    // printing, not the sale's time.
    t.height(22).text(0, 0, L, 6, titulo, Style().size(10).bold().center())
        .text(0, 7, 40, 5, QStringLiteral("CUPOM ") + Valor(venda, "PEDIDO"), Negrito)
        .text(40, 7, 34, 5, QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm")), Style().right())
        .text(0, 12, L, 5, QStringLiteral("CLIENTE ") + Valor(venda, "CLIENTE"), Style().wrap())
        .text(0, 17, L, 5, Valor(venda, "TIPSAIDNOME"), Negrito);
}

} // namespace

void TDMPrint::Impressao40CFrxCozinhaMontar(Report& r, bool adicional)
{
    Bobina(r);
    Cabecalho(r.title(), ADOQVendas, adicional ? QStringLiteral("COMANDA DA COZINHA ADICIONAL") : QStringLiteral("COMANDA DA COZINHA"));
    // The title grows to 27 so the table or vehicle row fits under the shared header.
    r.title().height(27).text(0, 22, L, 5, QStringLiteral("MESA/VEÍCULO ") + Valor(ADOQVendas, "MAQCOD"));
    r.pageHeader().height(5).text(0, 0, 58, 4, QStringLiteral("DESCRIÇÃO"), Negrito).text(58, 0, 16, 4, QStringLiteral("QUANT"), Style().bold().right());
    // The description carries the item's note on its second line.
    r.detail().height(5).field(0, 0, 58, 5, QStringLiteral("DESCRICAO"), adicional ? Style().stretch() : Style())
        .field(58, 0, 16, 5, QStringLiteral("SAIDPRODQUANT"), Style().quantity());
    // The summary prints the sale's note once after all lines.
    r.summary().height(8).line(0, 0.5, L, 0.5).text(0, 1.5, L, 5, Valor(ADOQVendas, "SAIDOBS"), Style().stretch());
    // ADOQProdVenDev was opened by AbrirtabelaCozinha with the kitchen lines.
    RelatorioLigar(r, ADOQProdVenDev);
}

void TDMPrint::Impressao40CFrxCozinha()
{
    AbrirtabelaCozinha();
    Report r(QStringLiteral("RCumpomCozinha"));
    Impressao40CFrxCozinhaMontar(r, false);
    // Default printer; unlike the other tickets, an output failure propagates to the caller.
    Saida(*this, r, QString());
}

void TDMPrint::Impressao40CFrxCozinhaAdicional()
{
    AbrirtabelaCozinha();
    Report r(QStringLiteral("RCumpomCozinhaIndividual"));
    Impressao40CFrxCozinhaMontar(r, true);
    Saida(*this, r, QString());
}

namespace {

void ItensComPreco(Report& itens, const SqlQuery& q)
{
    // Item, quantity and price columns of 44 + 10 + 20 = 74, the full width.
    itens.pageHeader().height(5).text(0, 0, 44, 4, QStringLiteral("Item"), Negrito).text(44, 0, 10, 4, QStringLiteral("Qtd"), Style().bold().right())
        .text(54, 0, 20, 4, QStringLiteral("Preço"), Style().bold().right());
    itens.detail().height(5).field(0, 0, 44, 5, QStringLiteral("NOME"), Style().stretch()).field(44, 0, 10, 5, QStringLiteral("SAIDPRODQUANT"), Style().quantity())
        .field(54, 0, 20, 5, QStringLiteral("VLRTOTAL"), Style().money());
    RelatorioLigar(itens, q);
}

} // namespace

void TDMPrint::Impressao40CFrxDelivery()
{
    AbrirTabelasDelivery();
    CarregarImpressorasDelivery();
    const SqlQuery& d = ADOQVendasDeliv;
    // The main report only frames the ticket. The items, totals and payment reports print as
    // subreports of its detail band, in that order.
    Report r(QStringLiteral("frxRDelivery")), itens, totais, pagto;
    Bobina(r).title().height(62)
        .image(0, 0, 20, 12, Logo())
        .text(22, 0, 52, 5, QStringLiteral("Restaurante ") + Sessao.EmpFantasia, Negrito)
        .text(22, 5, 52, 5, QStringLiteral("Data ") + ImpDataTexto(d.isEmpty() ? QVariant() : d.field(QStringLiteral("PEDDATA")).value()))
        .text(0, 13, L, 5, QStringLiteral("CUPOM ") + Valor(d, "PEDIDO") + QStringLiteral("  ") + Valor(d, "CLIENTE"), Negrito)
        .text(0, 18, L, 5, QStringLiteral("Entrega prevista ") + Valor(d, "ENTREGPREV"))
        .text(0, 23, L, 5, Valor(d, "ENDERECO"))
        .text(0, 28, L, 5, Valor(d, "COMPLEMENTO") + QLatin1Char(' ') + Valor(d, "BAIRRO"))
        .text(0, 33, L, 5, Valor(d, "CIDADE") + QStringLiteral(" - ") + Valor(d, "ESTADO") + QStringLiteral(" - CEP ") + Valor(d, "CEP"))
        .text(0, 38, L, 5, Valor(d, "FONE") + QLatin1Char(' ') + Valor(d, "CELULAR"))
        .text(0, 43, L, 5, Valor(d, "PONT_REF"))
        .text(0, 48, L, 5, Valor(d, "COMPRASLOJA") + QStringLiteral("  Dados do cliente"))
        .text(0, 53, L, 5, Valor(d, "TIPSAIDNOME") + QStringLiteral("  ") + Valor(d, "Operacao") + QLatin1Char(' ') + Valor(d, "OperacaoD"), Negrito)
        .text(0, 57, L, 5, Valor(d, "displayId") + QStringLiteral("  ") + Valor(d, "agendamento"));
    ItensComPreco(itens, ADOQVendProd);
    r.detail().subreport(itens);
    totais.detail().height(5).field(0, 0, 50, 5, QStringLiteral("DESCR")).field(50, 0, 24, 5, QStringLiteral("VAL"), Style().money());
    RelatorioLigar(totais, ADOSPTotalVenda.resultado());
    r.detail().subreport(totais);
    pagto.title().height(6).text(0, 1, L, 5, QStringLiteral("RECEBIMENTO"), Negrito);
    pagto.detail().height(5).field(0, 0, 50, 5, QStringLiteral("FORMPAGTIPO")).field(50, 0, 24, 5, QStringLiteral("PARCVAL"), Style().money());
    RelatorioLigar(pagto, ADOQVendaPagto);
    r.detail().subreport(pagto);
    // A one-row dataset makes the detail band, and so each subreport, print exactly once. The 0.1
    // height keeps the band itself from adding space.
    r.setData({QStringLiteral("UM")}, {{1}});
    r.detail().height(0.1);
    r.summary().height(48)
        .text(0, 1, L, 8, QStringLiteral("Use o código do localizador abaixo para fazer o rastreamento do seu pedido."), Style().size(7).wrap())
        .text(0, 9, L, 5, QStringLiteral("Localizador ") + Valor(d, "LOCALIZER"), Negrito)
        .text(0, 14, L, 5, QStringLiteral("Observações ") + Valor(d, "SAIDOBS"), Style().wrap())
        .text(0, 19, L, 5, Valor(d, "CPF"))
        .text(0, 24, L, 8, QStringLiteral("Forma de Pagamento ") + Valor(d, "Pagamento") + QLatin1Char(' ') + Valor(d, "PagamentoD"), Style().wrap())
        .line(0, 34, L, 34, 0.1)
        .text(0, 36, L, 5, QStringLiteral("CUPOM ") + Valor(d, "PEDIDO") + QStringLiteral("  ") + Valor(d, "CLIENTE"), Negrito);
    // The printer named in ImpParam when set, otherwise the cashier printer.
    const QString impressora = !ImpParam.ImpImpressora.trimmed().isEmpty() ? ImpParam.ImpImpressora : ImpEst.ImpressoraCaixa;
    SaidaComanda(*this, r, impressora);
}

void TDMPrint::Impressao40CFrxCozinhaDelivery()
{
    AbrirTabelasDelivery();
    CarregarImpressorasDelivery();
    const SqlQuery& d = ADOQVendasDeliv;
    Report r(QStringLiteral("frxRDeliveryCozinha")), itens;
    Bobina(r).title().height(32)
        .text(0, 0, L, 5, QStringLiteral("CUPOM ") + Valor(d, "PEDIDO") + QStringLiteral("  ") + Valor(d, "CLIENTE"), Negrito)
        .text(0, 5, L, 5, QStringLiteral("Entrega prevista ") + Valor(d, "ENTREGPREV"))
        .text(0, 10, L, 5, Valor(d, "COMPRASLOJA") + QStringLiteral("  Dados do cliente"))
        .text(0, 15, L, 5, Valor(d, "TIPSAIDNOME") + QStringLiteral("  ") + Valor(d, "Operacao"), Negrito)
        .text(0, 20, L, 5, QStringLiteral("PEDIDO #") + Valor(d, "displayId").remove(QStringLiteral("PEDIDO #")));
    itens.pageHeader().height(5).text(0, 0, 58, 4, QStringLiteral("Item"), Negrito).text(58, 0, 16, 4, QStringLiteral("Qtd"), Style().bold().right());
    itens.detail().height(5).field(0, 0, 58, 5, QStringLiteral("NOME"), Style().stretch()).field(58, 0, 16, 5, QStringLiteral("SAIDPRODQUANT"), Style().quantity());
    RelatorioLigar(itens, ADOQVendProd);
    r.setData({QStringLiteral("UM")}, {{1}});
    r.detail().height(0.1).subreport(itens);
    r.summary().height(14).text(0, 1, L, 5, QStringLiteral("Observações ") + Valor(d, "SAIDOBS"), Style().wrap())
        .text(0, 7, L, 6, Valor(d, "Pagamento"), Style().wrap());
    // Goes to the kitchen printer, with failure reported only through ImpComandaImpressa.
    SaidaComanda(*this, r, ImpEst.ImpressoraCozinha);
}

void TDMPrint::Impressao40CFrxComandaMesa()
{
    AbrirTabelasDelivery();
    CarregarImpressorasDelivery();
    const SqlQuery& d = ADOQVendasDeliv;
    Report r(QStringLiteral("frxControdemesa"));
    Bobina(r).title().height(22)
        .text(0, 0, L, 5, QStringLiteral("CUPOM ") + Valor(d, "PEDIDO"), Negrito)
        .text(0, 5, L, 5, Valor(d, "CLIENTE"))
        .text(0, 10, L, 5, Valor(d, "TIPSAIDNOME"), Negrito)
        .text(0, 15, 40, 5, Valor(d, "displayId"))
        .text(40, 15, 34, 5, ImpDataTexto(d.isEmpty() ? QVariant() : d.field(QStringLiteral("SAIDATA")).value()), Style().right());
    r.pageHeader().height(5).text(0, 0, 36, 4, QStringLiteral("Item"), Negrito).text(36, 0, 10, 4, QStringLiteral("Qtd"), Style().bold().right())
        .text(46, 0, 13, 4, QStringLiteral("Unit."), Style().bold().right()).text(59, 0, 15, 4, QStringLiteral("Total"), Style().bold().right());
    // Name and note share one growing cell.
    r.detail().height(5).text(0, 0, 36, 5, QStringLiteral("{NOME} {SAIPRODOSB}"), Style().stretch())
        .field(36, 0, 10, 5, QStringLiteral("SAIDPRODQUANT"), Style().quantity()).field(46, 0, 13, 5, QStringLiteral("VLR_UNIT"), Style().money())
        .field(59, 0, 15, 5, QStringLiteral("VLRTOTAL"), Style().money());
    // TOTAL is summed over the bound lines' VLRTOTAL, not read from the sale.
    r.summary().height(14).line(0, 0.5, L, 0.5).text(0, 1.5, 40, 5, QStringLiteral("TOTAL"), Negrito)
        .sum(40, 1.5, 34, 5, QStringLiteral("VLRTOTAL"), Style().money().bold())
        .text(0, 7, L, 6, QStringLiteral("Observações ") + Valor(d, "SAIDOBS"), Style().wrap());
    RelatorioLigar(r, ADOQVendProd);
    SaidaComanda(*this, r, ImpEst.ImpressoraCaixa);
}

void TDMPrint::Impressao40CFrxComandaMultVend()
{
    // Reset before the tables open, so an exception while opening them also leaves the flag false.
    ImpParam.ImpComandaImpressa = false;
    AbrirTabelasMultiVendas();
    CarregarImpressorasDelivery();
    // A blank service fee prints as "0,00".
    if (ImpParam.ImpMesaTaxaServico.trimmed().isEmpty()) ImpParam.ImpMesaTaxaServico = QStringLiteral("0,00");
    const bool desconto = !ImpParam.ImpMesaDesconto.trimmed().isEmpty();
    Report r(QStringLiteral("frxControdemesaFechar"));
    Bobina(r).title().height(22)
        .image(0, 0, 20, 12, Logo())
        .text(22, 0, 52, 6, QStringLiteral("MESA ") + ImpParam.ImpMesa, Style().size(11).bold())
        .text(22, 6, 52, 5, QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm")));
    r.pageHeader().height(5).text(0, 0, 36, 4, QStringLiteral("Item do pedido"), Negrito).text(36, 0, 10, 4, QStringLiteral("Qtd"), Style().bold().right())
        .text(46, 0, 13, 4, QStringLiteral("Item"), Style().bold().right()).text(59, 0, 15, 4, QStringLiteral("Valor"), Style().bold().right());
    r.detail().height(5).field(0, 0, 36, 5, QStringLiteral("NOME"), Style().stretch()).field(36, 0, 10, 5, QStringLiteral("SAIDPRODQUANT"), Style().quantity())
        .field(46, 0, 13, 5, QStringLiteral("SAIDPRODVALUN"), Style().money()).field(59, 0, 15, 5, QStringLiteral("VLRTOTAL"), Style().money());
    // Only the subtotal is summed here; the fee, discount and total are the texts held in
    // ImpParam. With a discount the rows read SUB TOTAL, TAXA SERVIÇO, DESCONTO, TOTAL. Without
    // one, TOTAL moves up to the third row and the fourth stays blank.
    r.summary().height(24).line(0, 0.5, L, 0.5)
        .text(0, 1.5, 40, 5, QStringLiteral("SUB TOTAL"), Negrito).sum(40, 1.5, 34, 5, QStringLiteral("VLRTOTAL"), Style().money().bold())
        .text(0, 6.5, 40, 5, QStringLiteral("TAXA SERVIÇO"), Negrito).text(40, 6.5, 34, 5, ImpParam.ImpMesaTaxaServico, Style().bold().right())
        .text(0, 11.5, 40, 5, desconto ? QStringLiteral("DESCONTO") : QStringLiteral("TOTAL"), Negrito)
        .text(40, 11.5, 34, 5, desconto ? ImpParam.ImpMesaDesconto : ImpParam.ImpMesaTotal, Style().bold().right())
        .text(0, 16.5, 40, 5, desconto ? QStringLiteral("TOTAL") : QString(), Negrito)
        .text(40, 16.5, 34, 5, desconto ? ImpParam.ImpMesaTotal : QString(), Style().bold().right());
    RelatorioLigar(r, ADOQProdDiverso);
    SaidaComanda(*this, r, ImpEst.ImpressoraCaixa);
}

QString RestauranteClienteBloco(const SqlQuery& v, const SqlQuery& veiculo)
{
    QStringList l;
    // A part counts only when its trimmed value is not empty.
    auto nb = [&v](const char* c) { return !Valor(v, c).trimmed().isEmpty(); };
    if (nb("CLIEENDERECO")) l << Valor(v, "CLIEENDERECO").trimmed();
    if (nb("CLIEBAIRRO")) l << Valor(v, "CLIEBAIRRO").trimmed();
    QString cidade = Valor(v, "CLIECIDADE").trimmed();
    // The state is added only after a city. The CEP is added even without one: a blank city with
    // CEP 12345 gives "- CEP 12345" once trimmed.
    if (!cidade.isEmpty() && nb("CLIEUF")) cidade += QStringLiteral(" - ") + Valor(v, "CLIEUF").trimmed();
    if (nb("CLIECEP")) cidade += QStringLiteral(" - CEP ") + Valor(v, "CLIECEP").trimmed();
    if (!cidade.trimmed().isEmpty()) l << cidade.trimmed();
    if (!Valor(v, "CLIEFONE1").isEmpty()) l << Valor(v, "CLIEFONE1");
    if (nb("COMPLENDER")) l << Valor(v, "COMPLENDER").trimmed();
    if (nb("PONTOREF")) l << Valor(v, "PONTOREF").trimmed();
    if (!veiculo.isEmpty()) {
        // An empty line separates the vehicle block from the address block.
        l << QString() << QStringLiteral("PLACA ") + Valor(veiculo, "PLACA");
        const QString modelo = Valor(veiculo, "MODDES"), ano = Valor(veiculo, "ANOMOD"), fab = Valor(veiculo, "MAQANO");
        // The model line prints when any of model, model year or build year is filled; the blank
        // ones stay empty around " ANO " and "/".
        if (!modelo.trimmed().isEmpty() || !ano.trimmed().isEmpty() || !fab.trimmed().isEmpty())
            l << QStringLiteral("MODELO ") + modelo + QStringLiteral(" ANO ") + ano + QLatin1Char('/') + fab;
        if (!Valor(veiculo, "CORDES").trimmed().isEmpty()) l << QStringLiteral("COR ") + Valor(veiculo, "CORDES");
    }
    // Parts are joined with carriage returns and printed in one growing text cell of the title.
    return l.join(QLatin1Char('\r'));
}

void TDMPrint::Impressao40CFrxComandaRestaurante()
{
    Abrirtabelas();
    AbrirTabelaProdVedDev();
    const qint64 empresa = ImpCodigo(ImpParam.ImpEmpresa, QStringLiteral("Empresa inválida"));
    const qint64 pedido = ImpCodigo(ImpParam.ImpPedido, QStringLiteral("Pedido inválido"));
    const QString bloco = RestauranteClienteBloco(ADOQVendas, ADOQVendVeic);
    // A sale without instalments gets one of its net total before the receipt,
    // as a write of the sale: the first instalment, read back after a lost answer.
    DM1->ADOCExecut.desconectar();
    // Counts the sale's instalments with a direct query on the execution connection, which is
    // released before and after.
    const bool semParcelas =
        DM1->Abrir(QStringLiteral("SELECT COUNT(*) N FROM PARCELSAIDA WHERE EMPCODIGO=%1 AND PEDIDO=%2").arg(empresa).arg(pedido))
            .field(QStringLiteral("N"))
            .asInt()
        == 0;
    DM1->ADOCExecut.desconectar();
    if (semParcelas) {
        const Db::Linha parcela{QStringLiteral("PARCELSAIDA"),
                                {{QStringLiteral("EMPCODIGO"), empresa}, {QStringLiteral("PEDIDO"), pedido}},
                                {{QStringLiteral("PARCEL"), 1}}};
        // Written through Db::Gravar as a write of the sale. The lambda runs
        // RestauranteParcelaSql, whose own check still avoids a second instalment. The parcela key
        // names the row Gravar reads back.
        Db::Gravar(Db::VendaRegistro(int(empresa), pedido), QStringLiteral("a parcela do recibo da venda %1").arg(pedido),
                   Db::Envio{{{QStringLiteral("escrita"), QStringLiteral("restaurante.parcela")}, {QStringLiteral("PARCEL"), 1}},
                             QStringLiteral("venda %1").arg(pedido), {}},
                   [&] {
                       DM1->Executar(RestauranteParcelaSql(empresa, pedido));
                       return QVariant();
                   },
                   parcela);
        DM1->ADOCExecut.desconectar();
    }
    // Instalments are read only after the possible write, so the new one appears under
    // RECEBIMENTO.
    AbrirComandas(ADOQVParcel, VParcelSql, {{QStringLiteral("PEDIDO"), pedido}, {QStringLiteral("EMPCODIGO"), empresa}});
    const bool assinatura = DM1->Abrir(RestauranteAssinaturaSql(empresa, pedido)).field(QStringLiteral("IMPRIMIR")).asTrimmed() == u"S";
    DM1->ADOCExecut.desconectar();
    // Zero or negative copies become one.
    if (ImpParam.ImpVias <= 0) ImpParam.ImpVias = 1;

    const SqlQuery& e = ADOQEmpresa;
    Report r(QStringLiteral("frxRCondaRestaurante")), totais, pagto;
    Bobina(r).title().height(40)
        .image(0, 0, 20, 12, Logo())
        .text(22, 0, 52, 5, Valor(e, "EMPFANTASIA"), Negrito)
        .text(22, 5, 52, 5, Valor(e, "EMPENDERECO") + QStringLiteral(", ") + Valor(e, "NUMERO"), Style().size(7))
        .text(22, 9, 52, 5, QStringLiteral("FONE ") + Valor(e, "EMPFONE1"), Style().size(7))
        .text(0, 14, 40, 5, QStringLiteral("CUPOM ") + Valor(ADOQVendas, "PEDIDO"), Negrito)
        .text(40, 14, 34, 5, Valor(ADOQVendas, "DAT") + QLatin1Char(' ') + Valor(ADOQVendas, "HORA"), Style().right())
        .text(0, 19, L, 5, Valor(ADOQVendas, "CLIENTE"), Style().wrap())
        .text(0, 24, L, 5, bloco, Style().size(7).stretch());
    r.pageHeader().height(5).text(0, 0, 36, 4, QStringLiteral("DESCRIÇÃO"), Negrito).text(36, 0, 10, 4, QStringLiteral("QUANT"), Style().bold().right())
        .text(46, 0, 13, 4, QStringLiteral("VLR."), Style().bold().right()).text(59, 0, 15, 4, QStringLiteral("VLR. TOTAL"), Style().bold().right());
    r.detail().height(5).field(0, 0, 36, 5, QStringLiteral("DESCRICAO"), Style().stretch()).field(36, 0, 10, 5, QStringLiteral("SAIDPRODQUANT"), Style().quantity())
        .field(46, 0, 13, 5, QStringLiteral("VALUNIT"), Style().money()).field(59, 0, 15, 5, QStringLiteral("TOTAL"), Style().money());
    totais.detail().height(5).field(0, 0, 50, 5, QStringLiteral("DESCR")).field(50, 0, 24, 5, QStringLiteral("VAL"), Style().money());
    RelatorioLigar(totais, ADOSPTotalVenda.resultado());
    pagto.title().height(6).text(0, 1, L, 5, QStringLiteral("RECEBIMENTO"), Negrito);
    pagto.detail().height(5).field(0, 0, 24, 5, QStringLiteral("PARCVENC"), Style().date()).field(24, 0, 26, 5, QStringLiteral("FORMPAGTIPO"))
        .field(50, 0, 24, 5, QStringLiteral("PARCVAL"), Style().money());
    RelatorioLigar(pagto, ADOQVParcel);
    Band& s = r.summary();
    // The summary band hosts three subreports in order: totals, payment and footer.
    s.height(1).subreport(totais).subreport(pagto);
    Report rodape;
    // A one-row dataset makes the footer print once. The signature line and its caption are blank
    // unless the payment requires a signature.
    rodape.setData({QStringLiteral("UM")}, {{1}});
    rodape.detail().height(20).text(0, 1, L, 5, QStringLiteral("Volte sempre!"), Style().center())
        .text(0, 10, L, 5, assinatura ? QStringLiteral("______________________________") : QString(), Style().center())
        .text(0, 15, L, 5, assinatura ? QStringLiteral("assinatura") : QString(), Style().center());
    s.subreport(rodape);
    RelatorioLigar(r, ADOQProdVenDev);
    if (ImpParam.ImpDireto) {
        // One job per copy: a refusal after the first copy says how many went out.
        r.copies(1);
        ViasImprimir(ImpParam.ImpVias, QStringLiteral("vias do recibo"), [&](int) { Saida(*this, r, QString()); });
        return;
    }
    // In preview the copy count is set on the report itself.
    r.copies(ImpParam.ImpVias);
    Saida(*this, r, QString());
}
