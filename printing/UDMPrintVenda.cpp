// The data every sale document is laid out on: the company print switches,
// the print model's options, the footer message, the sale header, its items,
// returns, instalments, services, vehicle, the customer's addresses and
// phones, and the total lines the server computes.
#include "UDMPrint.h"

#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "platform/ini/IniFile.h"
#include "platform/paths/Paths.h"

#include <stdexcept>

// Turns a code typed as text into a number. When CodigoNumero rejects it, a runtime_error is
// thrown whose message is erro followed by " para a impressão: " and the quoted text. The callers
// run this before any query, so a bad code stops the document before anything is opened.
qint64 ImpCodigo(const QString& texto, const QString& erro)
{
    bool ok = false;
    const qint64 n = CodigoNumero(texto, &ok);
    if (!ok)
        throw std::runtime_error(QStringLiteral("%1 para a impressão: \"%2\".").arg(erro, texto).toStdString());
    return n;
}

namespace {

// The walk-in customer may be unknown (no ClientePadrao): no sale matches 0.
qint64 ClienteCodigo(const QString& texto)
{
    // A non-blank value that is not a number still throws, with the customer message.
    return texto.trimmed().isEmpty() ? 0 : ImpCodigo(texto, QStringLiteral("Cliente inválido"));
}

// Builds one column of the switch select. It reads ABILIT for that code and company and defaults
// to 'N' when the row is missing. A comma is added unless ultimo is set. Interruptor(175,
// "VENDEDOR") gives "isnull((SELECT ABILIT … CODIGO=175),'N') VENDEDOR,".
QString Interruptor(int codigo, const QString& nome, bool ultimo = false)
{
    return QStringLiteral("isnull((SELECT ABILIT FROM PARAM_SISTEM where EMP=@EMP and CODIGO=%1),'N') %2%3")
        .arg(codigo)
        .arg(nome, ultimo ? QString() : QStringLiteral(","));
}

// One address column of the header: the delivery address the sale names, the
// sale's own address, the walk-in value, the registered customer's value.
QStringList EnderecoColuna(const QString& entrega, const QString& venda, const QString& avulso, const QString& cliente,
                           const QString& nome)
{
    // The CASE relies on @ENDVEN, @PED, @EMP and @CONS, which VendaCabecalhoSql declares, so it
    // only works inside that batch. A delivery address number above 0 wins over everything else.
    // The trailing comma is needed because more columns follow.
    return {
        QStringLiteral("CASE WHEN ISNULL(S.ENDENTREGA,0)>0 THEN isnull((SELECT %1 FROM CLIENTE_ENDERECO CE "
                       "LEFT JOIN MUNICIPIOS M ON CE.CIDADE=M.CODIGO "
                       "WHERE CE.CLIECODIGO=S.CLIECODIGO AND CE.SEGEND=S.ENDENTREGA),'')")
            .arg(entrega),
        QStringLiteral("     WHEN (@ENDVEN = 'S') THEN isnull((SELECT %1 FROM SAIDA_CLIENTE WHERE PEDIDO=@PED AND EMPCODIGO=@EMP),'')")
            .arg(venda),
        QStringLiteral("     WHEN (S.CLIECODIGO=@CONS) THEN %1").arg(avulso),
        QStringLiteral("     ELSE %1 END %2,").arg(cliente, nome),
    };
}

// Shared by the item and the returned-item queries. The formula join matches both the formula id
// and the brand.
const QString kJuncoesItem[] = {
    QStringLiteral("LEFT JOIN PRODUTO P ON P.PRODUTO=SP.PRODUTO"),
    QStringLiteral("LEFT JOIN FABRICANTE F ON P.FABRICANTE=F.FABRICANTE"),
    QStringLiteral("LEFT JOIN tintometria_cad_formula ON id_formula=ID_FORM_AUTO and cod_marca=FORM_MARCA"),
    QStringLiteral("LEFT JOIN PRODUTO_LOCAL PL ON P.PRODUTO=PL.PRODUTO and PL.DEPOSITO=SP.DEPOSITO"),
};

} // namespace

// Returns one row with the five switches and IMAGEM. IMAGEM falls back to the given logo path,
// quoted by SqlTexto, when the company's logo_marcar is null.
QStringList ConfigParamSql(int empresa, const QString& logoArquivo)
{
    return {
        QStringLiteral("declare @EMP INT =%1").arg(empresa),
        QStringLiteral("select"),
        Interruptor(175, QStringLiteral("VENDEDOR")),
        Interruptor(217, QStringLiteral("INDCLI")),
        Interruptor(267, QStringLiteral("INDICADOR")),
        Interruptor(299, QStringLiteral("INFDESAV")),
        Interruptor(315, QStringLiteral("MARCA")),
        QStringLiteral("isnull((SELECT logo_marcar from EMPRESA where EMPCODIGO=@EMP),%1) IMAGEM").arg(SqlTexto(logoArquivo)),
    };
}

// Reads the company's own row for the print model when one exists, and otherwise company 1's row.
// A null column reads as 'S'. When neither row exists the result is empty, which DescontoProduto
// handles.
QStringList DescontoProdutoSql(int empresa, qint64 modelo)
{
    const QString colunas = QStringLiteral(
        "SELECT ISNULL(VISDESCPSN,'S') VISDESCPSN,ISNULL(IMP_VENCIMENTO,'S') IMP_VENCIMENTO FROM EMPRESA_MENU_IMPRESSAO ");
    return {
        QStringLiteral("DECLARE @EMP INT,@MOD INT "),
        QStringLiteral("SELECT @EMP=%1,@MOD=%2").arg(empresa).arg(modelo),
        QStringLiteral("IF EXISTS(SELECT VISDESCPSN FROM EMPRESA_MENU_IMPRESSAO WHERE EMPCOD=@EMP AND CODMOD=1 and CODIMP=@MOD)"),
        QStringLiteral(" ") + colunas + QStringLiteral("WHERE EMPCOD=@EMP AND CODMOD=1 and CODIMP=@MOD"),
        QStringLiteral("ELSE ") + colunas + QStringLiteral("WHERE EMPCOD=1 AND CODMOD=1 and CODIMP=@MOD"),
    };
}

// The whole header is one batch. "set language brazilian" makes DateName give Portuguese month
// names in ENTREGA. VLRTOTAL is products + freight + services + interest − (extra discount +
// VALHAVER): 100 + 10 + 0 + 5 − (15 + 0) = 100. The seller and indicator columns and joins come
// from ConfigParam, so it must have run first. Only rows with VENDSTAT='S' are returned.
QStringList VendaCabecalhoSql(qint64 pedido, qint64 empresa, qint64 cliente, const ImpressaoEstado& e)
{
    QStringList l{
        QStringLiteral("set language brazilian"),
        QStringLiteral("DECLARE @ENDVEN CHAR(1),@PED INT,@EMP INT,@CONS INT"),
        QStringLiteral("SELECT @PED=%1,@EMP=%2,@CONS=%3").arg(pedido).arg(empresa).arg(cliente),
        QStringLiteral("IF EXISTS(SELECT PEDIDO FROM SAIDA_CLIENTE WHERE PEDIDO=@PED AND EMPCODIGO=@EMP) SET @ENDVEN='S'"),
        QStringLiteral("ELSE SET @ENDVEN='N'"),
        QStringLiteral("Select PEDIDO,PEDDATA,SAIDATA,SAIDOBS,DESCSER,MAQHORTRAB,TOTSERV,SAIDVALPROD,S.CLIECODIGO,MAQCOD,VALFRETCOB")
            + e.VendaVendedorColuna
            + QStringLiteral(",VALDESCADI,C.ENDENTREG,VALJURO,UPPER(TIPSAIDNOME) TIPSAIDNOME,((SAIDVALPROD+VALFRETCOB+TOTSERV+"),
        QStringLiteral("VALJURO)-(VALDESCADI+VALHAVER)) VLRTOTAL,"),
    };
    // Seven address columns, each with its own source column for delivery address, sale address,
    // walk-in customer and registered customer. The walk-in city and state come from the company.
    l << EnderecoColuna(QStringLiteral("isnull(ENDERE,'')+', '+isnull(NUMERO,'')"),
                        QStringLiteral("isnull(ENDERECO,'')+', '+isnull(NUMERO,'')"), QStringLiteral("''"),
                        QStringLiteral("C.CLIEENDERECO"), QStringLiteral("CLIEENDERECO"))
      << EnderecoColuna(QStringLiteral("MUNICIPIO"), QStringLiteral("CIDADE"), QStringLiteral("EMPCIDADE"),
                        QStringLiteral("C.CLIECIDADE"), QStringLiteral("CLIECIDADE"))
      << EnderecoColuna(QStringLiteral("CEP"), QStringLiteral("CEP"), QStringLiteral("''"), QStringLiteral("C.CLIECEP"),
                        QStringLiteral("CLIECEP"))
      << EnderecoColuna(QStringLiteral("ENDUF"), QStringLiteral("ESTADO"), QStringLiteral("EMPUF"), QStringLiteral("C.CLIEUF"),
                        QStringLiteral("CLIEUF"))
      << EnderecoColuna(QStringLiteral("BAIRRO"), QStringLiteral("BAIRRO"), QStringLiteral("''"),
                        QStringLiteral("C.CLIEBAIRRO"), QStringLiteral("CLIEBAIRRO"))
      << EnderecoColuna(QStringLiteral("COMPLE"), QStringLiteral("COMPLEMENTO"), QStringLiteral("''"),
                        QStringLiteral("C.COMPEND"), QStringLiteral("COMPLENDER"))
      << EnderecoColuna(QStringLiteral("REFERE"), QStringLiteral("PONT_REF"), QStringLiteral("''"),
                        QStringLiteral("C.PONTREF"), QStringLiteral("PONTOREF"));
    // The phone comes from the sale's own customer data when present, is empty for the walk-in
    // customer, and otherwise is the list FN CLIENTE_LIST_FONE builds.
    l << QStringLiteral("CASE")
      << QStringLiteral("   WHEN (@ENDVEN = 'S') THEN ISNULL((SELECT RTRIM(ISNULL(CELULAR,'')+' '+ISNULL(FONE,'')) FROM SAIDA_CLIENTE "
                        "WHERE PEDIDO=@PED AND EMPCODIGO=@EMP),'')")
      << QStringLiteral("   WHEN (S.CLIECODIGO=@CONS) THEN ''")
      << QStringLiteral("   ELSE dbo.CLIENTE_LIST_FONE(C.CLIECODIGO) END CLIEFONE1,")
      << QStringLiteral("CASE C.CLIEFISIJUR WHEN 'J' THEN 'C.N.P.J '+C.CLIECNPJ ELSE 'C.P.F. '+C.CLIECPF END DOCUMENTO,")
      << QStringLiteral("CASE DESCCLIE WHEN '' THEN CONVERT(VARCHAR(10),C.CLIECODIGO)+' - '+C.CLIENOME ELSE DESCCLIE END CLIENTE,")
      << QStringLiteral("CASE RTRIM(RETIRADPOR) WHEN '' THEN 'Assinatura' ELSE RETIRADPOR END RETIRADPOR,")
      << QStringLiteral("RTRIM(C.CLIECIDADE)+' - '+C.CLIEUF+' - CEP '+C.CLIECEP COMPLEMENTO,'Nº '+convert(varchar(10),PEDIDO) CODVENDA,")
      << QStringLiteral("'Entraga programada para '+convert(varchar(02),DatePart(day,S.DATPROG))+' De '+DateName(Month,S.DATPROG)"
                        "+' de '+convert(varchar(04),DatePart(YEar,S.DATPROG)) ENTREGA")
      << e.VendaIndicadorColuna
             + QStringLiteral(",CONVERT(varchar,SAIDATA,103) DAT,CONVERT(VARCHAR,SAIDATA,108) HORA,TEXTOIMPREVENDA,ORCASN,"
                              "VALIDNOME,QVIAS,VENDAV,SAIDVALDESC ")
      << QStringLiteral("From SAIDA S left join CLIENTE C on S.CLIECODIGO=C.CLIECODIGO left join TIPO_SAIDA on TIPSAID=SAIDTIP "
                        "left join EMPRESA on S.EMPCODIGO=EMPRESA.EMPCODIGO LEFT JOIN PARAMPROG ON PARAMPROG.EMPCODIGO = "
                        "S.EMPCODIGO ")
             + e.VendaVendedorJuncao + e.VendaIndicadorJuncao
      << QStringLiteral("left join PARAM_QUANT_IMPRESSAO on S.EMPCODIGO=EMPCOD")
      << QStringLiteral("Where S.EMPCODIGO=@EMP and PEDIDO=@PED and VENDSTAT='S'");
    return l;
}

// With "S" the name is DESCRICAO, or PRODNOME when DESCRICAO is empty. Any other value puts a
// non-empty des_cor first.
QString NomeProdutoSql(const QString& corDescricao)
{
    if (corDescricao == u"S") return QStringLiteral("CASE DESCRICAO WHEN '' THEN PRODNOME ELSE DESCRICAO END NOME");
    return QStringLiteral("CASE when isnull(des_cor,'')<>'' then des_cor WHEN DESCRICAO='' THEN PRODNOME ELSE DESCRICAO END NOME");
}

// Lists the sale's active top-level lines. Child lines (ITEM_PAI ≠ 0) are left out. With
// ImpVisualizaDesconto "N", VLR_UNIT also folds in VALJUR and VALDESAD. In the other form,
// quantity 2, unit 10, VALJURP 0 and discount 2 give (20 + 0 − 2) / 2 = 9.00. A quantity of 0
// takes the unit price instead of dividing.
QStringList VendaItensSql(qint64 pedido, qint64 empresa, const ImpressaoEstado& e)
{
    QStringList l{QStringLiteral("Select SAIDPRODQUANT,SAIDPRODUNID,SAIDPRODVALUN,ITEM,PRODCODBARRA")};
    if (e.ImpVisualizaDesconto == u"N")
        l << QStringLiteral(",case SAIDPRODQUANT when 0 then SAIDPRODVALUN else round((((SP.SAIDPRODQUANT*SP.SAIDPRODVALUN)"
                            "+(SP.VALJUR+SP.VALJURP)-(SP.SAIDPRODVALDESC+SP.VALDESAD))/SAIDPRODQUANT),2) end VLR_UNIT");
    else
        l << QStringLiteral(",case SAIDPRODQUANT when 0 then SAIDPRODVALUN else round(((((SAIDPRODQUANT*SAIDPRODVALUN)+VALJURP)"
                            "-SAIDPRODVALDESC)/SAIDPRODQUANT),2) end VLR_UNIT");
    // ImpFatorAvista is pasted in as text, so it must be a SQL number literal. With 0.95 the 9.00
    // above becomes a cash price of 8.55.
    l << QStringLiteral(",case SAIDPRODQUANT when 0 then (SAIDPRODVALUN*0.98) else round((((((SAIDPRODQUANT*SAIDPRODVALUN)"
                        "+VALJURP)-SAIDPRODVALDESC)/SAIDPRODQUANT)*%1),2) end VLR_AV,(((SAIDPRODQUANT*SAIDPRODVALUN)+VALJURP)"
                        "-SAIDPRODVALDESC) VLRTOTAL,")
             .arg(e.ImpFatorAvista)
      << QStringLiteral("COR,FABRNOME,(VALJURP - SAIDPRODVALDESC) DESCACRE,") + e.ImpNomeProduto
             + QStringLiteral(",PL.LOCALIZ,GRUPNOME,SAIPRODOSB,PROMOCAO,")
      << QStringLiteral("round(((((SAIDPRODQUANT*SAIDPRODVALUN)+VALJURP)-SAIDPRODVALDESC)*%1),2) TOT_AV,").arg(e.ImpFatorAvista)
      << QStringLiteral("(SAIDPRODQUANT*PRODPESOL) PESO,")
      << QStringLiteral("(SAIDPRODQUANT*EMBALAGE) VOLUME")
      << QStringLiteral("From SAIDA_PROD SP");
    for (const QString& j : kJuncoesItem) l << j;
    l << QStringLiteral("LEFT JOIN GRUPO G ON P.GRUPO=G.GRUPO")
      << QStringLiteral("Where SP.EMPCODIGO=%1 and SP.PEDIDO=%2 and CANCEL='N' and ITEM_PAI=0").arg(empresa).arg(pedido)
      << QStringLiteral("Order By SP.ITEM");
    return l;
}

// Merges sale lines (TIPO '0') with returned lines (TIPO '1'). Ordering by TIPO then ITEM prints
// all sale lines before the returns. Returned totals are negated: quantity 1, unit 50, ACRESCI 0
// and discount 5 give TOTAL −45. "dobrado" picks the pricing that also folds in VALJUR and
// VALDESAD.
QStringList VendaItensDevolvidosSql(qint64 pedido, qint64 empresa, const QString& visualizaDesconto)
{
    const bool dobrado = visualizaDesconto == u"N";
    QStringList l{
        QStringLiteral("DECLARE @EMP INT,@COD INT"),
        QStringLiteral("SELECT @EMP=%1,@COD=%2").arg(empresa).arg(pedido),
        QStringLiteral("SELECT '0' TIPO,ITEM,ISNULL(PRODCODBARRA,COD_BARRA) PRODCODBARRA,CASE when isnull(des_cor,'')<>'' then "
                       "des_cor WHEN DESCRICAO='' THEN PRODNOME ELSE DESCRICAO END DESCRICAO,FABRNOME,PL.LOCALIZ,SAIDPRODUNID,"
                       "SAIDPRODQUANT"),
        dobrado ? QStringLiteral(",case SAIDPRODQUANT when 0 then SAIDPRODVALUN else round((((SP.SAIDPRODQUANT*SP.SAIDPRODVALUN)"
                                 "+(SP.VALJUR+SP.VALJURP)-(SP.SAIDPRODVALDESC+SP.VALDESAD))/SAIDPRODQUANT),2) end VALUNIT")
                : QStringLiteral(",case SAIDPRODQUANT when 0 then SAIDPRODVALUN else round(((((SAIDPRODQUANT*SAIDPRODVALUN)"
                                 "+VALJURP)-SAIDPRODVALDESC)/SAIDPRODQUANT),2) end VALUNIT"),
        QStringLiteral(",SAIDPRODVALDESC VALDESC"),
        dobrado ? QStringLiteral(",((SAIDPRODQUANT*SAIDPRODVALUN)+(SP.VALJUR+SP.VALJURP)-(SP.SAIDPRODVALDESC+SP.VALDESAD)) TOTAL")
                : QStringLiteral(",(((SAIDPRODQUANT*SAIDPRODVALUN)+VALJURP)-SAIDPRODVALDESC) TOTAL"),
        QStringLiteral(",SAIPRODOSB"),
        QStringLiteral("From SAIDA_PROD SP"),
    };
    for (const QString& j : kJuncoesItem) l << j;
    l << QStringLiteral("Where") << QStringLiteral("SP.EMPCODIGO=@EMP") << QStringLiteral("and PEDIDO=@COD")
      << QStringLiteral("and CANCEL='N'") << QStringLiteral("and ITEM_PAI=0")
      // Every returned line carries ITEM 0: a plain UNION would print two equal returns as one.
      << QStringLiteral("UNION ALL")
      // A returned line of quantity 0 takes its unit price instead of dividing by zero.
      << QStringLiteral("SELECT '1' TIPO,0 ITEM,PRODCODBARRA,CASE DESCRICAO WHEN '' THEN PRODNOME ELSE  DESCRICAO END DESCRICAO,"
                        "FABRNOME,PL.LOCALIZ,SAIDPRODUNID,SAIDPRODQUANT,case SAIDPRODQUANT when 0 then SAIDPRODVALUN else "
                        "((((SAIDPRODQUANT*SAIDPRODVALUN)+ACRESCI)-SAIDPRODVALDESC)/SAIDPRODQUANT) end VALUNIT,"
                        "SAIDPRODVALDESC VALDESC,((((SAIDPRODQUANT*SAIDPRODVALUN)+ACRESCI)-SAIDPRODVALDESC)*-1) TOTAL")
      << QStringLiteral(",'' SAIPRODOSB") << QStringLiteral("From SAIDA_PROD_ENT SE")
      << QStringLiteral("LEFT JOIN PRODUTO P ON P.PRODUTO=SE.PRODUTO")
      << QStringLiteral("LEFT JOIN FABRICANTE F ON P.FABRICANTE=F.FABRICANTE")
      << QStringLiteral("LEFT JOIN PRODUTO_LOCAL PL ON P.PRODUTO=PL.PRODUTO and PL.DEPOSITO=SE.DEPOSITO")
      << QStringLiteral("Where ") << QStringLiteral("SE.EMPCODIGO=@EMP and ") << QStringLiteral("PEDIDO=@COD and ")
      << QStringLiteral("CANCEL='N'") << QStringLiteral("Order By TIPO,ITEM");
    return l;
}

const QString EmpresaSql = QStringLiteral(
    "SELECT EMPCODIGO,EMPNOME,EMPFANTASIA,EMPCEP,EMPCIDADE,EMPUF,EMPENDERECO,NUMERO,EMPBAIRRO,EMPEMAIL,EMPCNPJ,EMPIE,"
    "EMPFONE1,EMPFONE2,CREA,RESPONSAVEL,PARAMREL,PARAMREL1,PARAMREL2,GRAFICO\n"
    "FROM EMPRESA\n"
    "WHERE EMPCODIGO=:COD");

// Returned items bound by :EMPCODIGO and :PEDIDO. The cash price is VLRAVISTA when set, otherwise
// the unit price, times quantity for TOT_AV.
const QString ProdDevSql = QStringLiteral(
    "SELECT SAIDPRODUNID,SAIDPRODVALUN,PRODCODBARRA,SAIDPRODQUANT,\n"
    "(((SAIDPRODQUANT*SAIDPRODVALUN)+ACRESCI)-SAIDPRODVALDESC) VLRTOTAL,(ACRESCI-SAIDPRODVALDESC) DESCACRE,COR,FABRNOME,\n"
    "CASE WHEN ISNULL(DESCRICAO,'')='' THEN PRODNOME ELSE DESCRICAO END NOME,PL.LOCALIZ,GRUPNOME,\n"
    "case SAIDPRODQUANT when 0 then SAIDPRODVALUN else round(((((SAIDPRODQUANT*SAIDPRODVALUN)+ACRESCI)-SAIDPRODVALDESC)"
    "/SAIDPRODQUANT),2) end VLR_UNIT,\n"
    "isnull(VLRAVISTA,SAIDPRODVALUN) VLR_AV,(isnull(VLRAVISTA,SAIDPRODVALUN)*SAIDPRODQUANT) TOT_AV,\n"
    "(SAIDPRODQUANT*PRODPESOL) PESO,(SAIDPRODQUANT*EMBALAGE) VOLUME\n"
    "FROM SAIDA_PROD_ENT SE\n"
    "LEFT JOIN PRODUTO P ON P.PRODUTO=SE.PRODUTO\n"
    "LEFT JOIN FABRICANTE F ON P.FABRICANTE=F.FABRICANTE\n"
    "LEFT JOIN PRODUTO_LOCAL PL ON P.PRODUTO=PL.PRODUTO and PL.DEPOSITO=SE.DEPOSITO\n"
    "LEFT JOIN GRUPO G ON P.GRUPO=G.GRUPO\n"
    "WHERE SE.EMPCODIGO=:EMPCODIGO and SE.PEDIDO=:PEDIDO and CANCEL = 'N'\n"
    "ORDER BY PRODNOME");

const QString VParcelSql = QStringLiteral(
    "SELECT PARCEL,PARCVAL,PARCVENC,FORMPAGTIPO,TITINT\n"
    "FROM PARCELSAIDA\n"
    "LEFT JOIN FORMA_PAGTO ON PARCELSAIDA.FROMPAG = FORMA_PAGTO.FORMPAG\n"
    "WHERE PARCELSAIDA.EMPCODIGO=:EMPCODIGO and PARCELSAIDA.PEDIDO=:PEDIDO\n"
    "ORDER BY PARCEL");

// VALLIQ is QUANT*VALUNI − DESCVLR. LINHA is printed only when IMPL1 is 'S'.
const QString VServicoSql = QStringLiteral(
    "SELECT QUANT,VALUNI,TIPO,DATINI,DATFIM,DATVENC,TERCEIRO,CONCLUIDO,SERVDESC,((QUANT*VALUNI)-DESCVLR) VALLIQ,VALTEC,\n"
    "dbo.FN_TEMPO(CONVERT(VARCHAR(10),DATINI,112),CONVERT(VARCHAR(10),DATFIM,112),CONVERT(VARCHAR(10),DATINI,24),"
    "CONVERT(VARCHAR(10),DATFIM,24),'H') TEMPO,\n"
    "CASE IMPL1 WHEN 'S' THEN LINHA1 ELSE '' END LINHA,dbo.FN_SERVICO_TECNICO(PEDIDO,EMPCODIGO,CODSERV) TECNICO,DESCVLR\n"
    "FROM SAIDA_SERV\n"
    "LEFT JOIN SERVICO ON SERV = SERVICO\n"
    "WHERE PEDIDO=:COD and EMPCODIGO=:EMP");

const QString VendVeicSql = QStringLiteral(
    "SELECT PLACA,MARDES,MODDES,MAQANO,CORDES,ANOMOD\n"
    "FROM MAQUINAS\n"
    "LEFT JOIN MARCAS ON MARCAS.MARCOD=MAQUINAS.MAQMARCA\n"
    "LEFT JOIN MODELOS ON MODELOS.MODCOD=MAQUINAS.MAQMOD\n"
    "LEFT JOIN MAQCOR ON MAQCOR.CORCOD=MAQUINAS.MAQCOR\n"
    "WHERE MAQCOD = :PLACA");

// Lists every registered address of the customer, each with its city line joined as "city - UF -
// CEP n".
const QString EnderecoSql = QStringLiteral(
    "SELECT isnull(ENDERE,'')+', '+isnull(NUMERO,'') ENDERECO,\n"
    "isnull(MUNICIPIO,'')+' - '+isnull(ENDUF,'')+' - CEP '+isnull(CEP,'') CIDADE,BAIRRO,COMPLE,REFERE,ENDDES\n"
    "FROM CLIENTE_ENDERECO\n"
    "LEFT JOIN MUNICIPIOS ON CIDADE=CODIGO\n"
    "WHERE CLIECODIGO=:CLI\n"
    "ORDER BY ENDDES");

const QString TelefoneSql = QStringLiteral(
    "SELECT FONE,OBS,FONDES\n"
    "FROM CLIENTE_FONE\n"
    "WHERE CLIECODIGO=:CLI\n"
    "ORDER BY FONE");

// The logo path starts as LogoMarca.JPG in the program folder. It goes into the query as the
// fallback and is then replaced by whatever IMAGEM returns.
void TDMPrint::ConfigParam()
{
    ImpEst.ImpLogoArquivo = Paths::arquivoPrograma(QStringLiteral("LogoMarca.JPG"));
    ADOQExecut.clear();
    for (const QString& l : ConfigParamSql(Sessao.EmpresaCodigo, ImpEst.ImpLogoArquivo)) ADOQExecut.add(l);
    ADOQExecut.open();
    const QString vendedor = ADOQExecut.field(QStringLiteral("VENDEDOR")).asTrimmed();
    const QString indCli = ADOQExecut.field(QStringLiteral("INDCLI")).asTrimmed();
    const QString indicador = ADOQExecut.field(QStringLiteral("INDICADOR")).asTrimmed();
    ImpEst.ImpIndicadorCliente = indCli;
    ImpEst.ImpVendedorNome = vendedor;
    ImpEst.ImpMostraMarca = ADOQExecut.field(QStringLiteral("MARCA")).asTrimmed() == u"S";
    ImpEst.ImpLogoArquivo = ADOQExecut.field(QStringLiteral("IMAGEM")).asString();
    ImpEst.ImpInfoAvista = ADOQExecut.field(QStringLiteral("INFDESAV")).asTrimmed();
    ADOQExecut.close();

    // With the seller switch on, the header joins VENDEDOR for the name. Otherwise VENDENOME
    // carries the raw seller code.
    if (vendedor == u"S") {
        ImpEst.VendaVendedorColuna = QStringLiteral(",VENDENOME");
        ImpEst.VendaVendedorJuncao = QStringLiteral(" left join VENDEDOR V on V.VENDEDOR=S.VENDEDOR ");
    } else {
        ImpEst.VendaVendedorColuna = QStringLiteral(",convert(varchar,S.VENDEDOR) VENDENOME");
        ImpEst.VendaVendedorJuncao.clear();
    }
    // Both indicator switches on name the indicator from CLIENTE. Only INDICADOR on uses
    // VENDEDOR_EXTERNO. Otherwise the raw code is shown.
    if (indicador == u"S" && indCli == u"S") {
        ImpEst.VendaIndicadorColuna = QStringLiteral(",I.CLIENOME INDICADOR");
        ImpEst.VendaIndicadorJuncao = QStringLiteral(" left join CLIENTE I on I.CLIECODIGO=S.VENDEXTR ");
    } else if (indicador == u"S") {
        ImpEst.VendaIndicadorColuna = QStringLiteral(",VENDNOME INDICADOR");
        ImpEst.VendaIndicadorJuncao = QStringLiteral(" left join VENDEDOR_EXTERNO I ON I.VENDEXTR=S.VENDEXTR ");
    } else {
        ImpEst.VendaIndicadorColuna = QStringLiteral(",convert(varchar,S.VENDEXTR) INDICADOR");
        ImpEst.VendaIndicadorJuncao.clear();
    }
    // An empty customer becomes the session's default customer, which AbrirtabelasVenda later
    // binds as @CONS.
    if (ImpParam.ImpCliente.isEmpty()) ImpParam.ImpCliente = Sessao.ClientePadrao;
    ADOCExecut.desconectar();
}

void TDMPrint::DescontoProduto()
{
    // A missing model counts as model 1, and an invalid one throws.
    if (ImpEst.ImpModelo.isEmpty()) ImpEst.ImpModelo = QStringLiteral("1");
    const qint64 modelo = ImpCodigo(ImpEst.ImpModelo, QStringLiteral("Modelo de impressão inválido"));
    ADOQExecut.clear();
    for (const QString& l : DescontoProdutoSql(Sessao.EmpresaCodigo, modelo)) ADOQExecut.add(l);
    ADOQExecut.open();
    // No row for the company nor for company 1: both options shown.
    const QString vis = ADOQExecut.isEmpty() ? QString() : ADOQExecut.field(QStringLiteral("VISDESCPSN")).asTrimmed();
    const QString venc = ADOQExecut.isEmpty() ? QString() : ADOQExecut.field(QStringLiteral("IMP_VENCIMENTO")).asTrimmed();
    ImpEst.ImpVisualizaDesconto = vis.isEmpty() ? QStringLiteral("S") : vis;
    ImpEst.ImpVencimento = venc.isEmpty() ? QStringLiteral("S") : venc;
    ADOQExecut.close();
    ADOCExecut.desconectar();
}

void TDMPrint::MensagensRodape()
{
    const qint64 empresa = ImpCodigo(ImpParam.ImpEmpresa, QStringLiteral("Empresa inválida"));
    const qint64 pedido = ImpCodigo(ImpParam.ImpPedido, QStringLiteral("Pedido inválido"));
    // Only the MENSAGEM column of the procedure's first row is kept. With no row, the footer
    // message is empty.
    SqlQuery& q = DM1->Abrir(QStringLiteral("exec SP_VENDA_IMPRIMIR_RODAPE %1,%2,''").arg(empresa).arg(pedido));
    ImpEst.ImpRodape = q.isEmpty() ? QString() : q.field(QStringLiteral("MENSAGEM")).asString();
    DM1->ADOCExecut.desconectar();
}

// Opens the company and the sale header. From the header it derives the budget flag, the
// cash-price notice and the number of copies.
void TDMPrint::AbrirtabelasVenda()
{
    const qint64 empresa = ImpCodigo(ImpParam.ImpEmpresa, QStringLiteral("Empresa inválida"));
    const qint64 pedido = ImpCodigo(ImpParam.ImpPedido, QStringLiteral("Pedido inválido"));
    const qint64 cliente = ClienteCodigo(ImpParam.ImpCliente);
    ADOCRelatorio.desconectar();
    ADOQEmpresa.close();
    ADOQEmpresa.setText(EmpresaSql);
    ADOQEmpresa.setParam(QStringLiteral("COD"), empresa);
    ADOQEmpresa.open();

    ADOQVendas.clear();
    for (const QString& l : VendaCabecalhoSql(pedido, empresa, cliente, ImpEst)) ADOQVendas.add(l);
    // The header's "set language" ends with its batch: the channel restores the session.
    ADOQVendas.open();

    const bool vazio = ADOQVendas.isEmpty();
    ImpEst.ImpOrcamento = vazio ? QString() : ADOQVendas.field(QStringLiteral("ORCASN")).asTrimmed();
    const Money descontos = vazio ? Money() : ADOQVendas.field(QStringLiteral("VALDESCADI")).asMoney()
                                                  + ADOQVendas.field(QStringLiteral("SAIDVALDESC")).asMoney();
    // The cash-price notice survives only for a budget (ORCASN 'S') with no discounts at all.
    // ORCASN 'S' with VALDESCADI 5 forces "N".
    if (ImpEst.ImpOrcamento != u"S" || descontos != Money()) ImpEst.ImpInfoAvista = QStringLiteral("N");
    // A copy count set by the caller is kept. Only 0 takes QVIAS from the sale, or 0 when there is
    // no sale.
    if (ImpParam.ImpVias == 0) ImpParam.ImpVias = vazio ? 0 : int(ADOQVendas.field(QStringLiteral("QVIAS")).asInt());
}

// The order matters. ConfigParam sets the header's columns and the default customer before
// AbrirtabelasVenda uses them. DescontoProduto sets ImpVisualizaDesconto before VendaItensSql
// reads it.
void TDMPrint::Abrirtabelas()
{
    ConfigParam();
    AbrirtabelasVenda();
    DescontoProduto();

    const IniFile ini(Paths::iniPrograma());
    const QString secao = QStringLiteral("Impressao");
    // Every option missing from the ini file reads as true.
    ImpEst.ImpDocumentoCliente = ini.readBool(secao, QStringLiteral("DOC"), true);
    ImpEst.ImpEnderecoCliente = ini.readBool(secao, QStringLiteral("ENDER"), true);
    ImpEst.ImpLocalEntrega = ini.readBool(secao, QStringLiteral("LOCENT"), true);
    ImpEst.ImpEnderecoEmpresa = ini.readBool(secao, QStringLiteral("ENDEMP"), true);
    ImpEst.ImpFonteCondensada = ini.readBool(secao, QStringLiteral("FCOND"), true);

    ImpEst.ImpFatorAvista = QStringLiteral("0.95");
    ImpEst.ImpNomeProduto = NomeProdutoSql(ImpEst.ImpCorDescricao);

    const qint64 empresa = ImpCodigo(ImpParam.ImpEmpresa, QStringLiteral("Empresa inválida"));
    const qint64 pedido = ImpCodigo(ImpParam.ImpPedido, QStringLiteral("Pedido inválido"));
    ADOQProdVend.clear();
    for (const QString& l : VendaItensSql(pedido, empresa, ImpEst)) ADOQProdVend.add(l);
    ADOQProdVend.open();

    // Replaces the statement, binds each named value and opens it. Every dataset is reloaded on
    // each call.
    auto reabrir = [](SqlQuery& q, const QString& sql, const std::vector<std::pair<QString, QVariant>>& params) {
        q.close();
        q.setText(sql);
        for (const auto& [nome, valor] : params) q.setParam(nome, valor);
        q.open();
    };
    reabrir(ADOQProdDev, ProdDevSql, {{QStringLiteral("PEDIDO"), pedido}, {QStringLiteral("EMPCODIGO"), empresa}});
    reabrir(ADOQVParcel, VParcelSql, {{QStringLiteral("PEDIDO"), pedido}, {QStringLiteral("EMPCODIGO"), empresa}});
    reabrir(ADOQVServico, VServicoSql, {{QStringLiteral("COD"), pedido}, {QStringLiteral("EMP"), empresa}});
    // Without a sale row, the vehicle and customer parameters are bound as null values, which an
    // equality test in SQL matches to no row.
    const bool venda = !ADOQVendas.isEmpty();
    reabrir(ADOQVendVeic, VendVeicSql,
            {{QStringLiteral("PLACA"), venda ? ADOQVendas.field(QStringLiteral("MAQCOD")).value() : QVariant()}});
    const QVariant cliente = venda ? ADOQVendas.field(QStringLiteral("CLIECODIGO")).value() : QVariant();
    reabrir(ADOQEndereco, EnderecoSql, {{QStringLiteral("CLI"), cliente}});
    reabrir(ADOQTelefone, TelefoneSql, {{QStringLiteral("CLI"), cliente}});

    // The totals procedure takes the same sale and company, and its result feeds the documents'
    // total lines.
    ADOSPTotalVenda.set(QStringLiteral("COD"), pedido);
    ADOSPTotalVenda.set(QStringLiteral("EMP"), empresa);
    ADOSPTotalVenda.abrir();
}

void TDMPrint::AbrirTabelaProdVedDev()
{
    const qint64 empresa = ImpCodigo(ImpParam.ImpEmpresa, QStringLiteral("Empresa inválida"));
    const qint64 pedido = ImpCodigo(ImpParam.ImpPedido, QStringLiteral("Pedido inválido"));
    ADOQProdVenDev.clear();
    // Reads ImpVisualizaDesconto, so DescontoProduto must run first. An empty value takes the
    // non-"N" pricing.
    for (const QString& l : VendaItensDevolvidosSql(pedido, empresa, ImpEst.ImpVisualizaDesconto)) ADOQProdVenDev.add(l);
    ADOQProdVenDev.open();
}
