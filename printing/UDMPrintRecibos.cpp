// Receipts: the statement of a referrer-commission payout.
#include "UDMPrint.h"
#include "UDMPrintLayout.h"

#include "core/UDM1.h"
#include "platform/report/Report.h"

#include <QDateTime>

using namespace report;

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

QStringList ExtratoIndicadorSql(qint64 comissao)
{
    const QStringList juncoes = {
        QStringLiteral("left join CLIENTE C on C.CLIECODIGO=S.CLIECODIGO"),
        QStringLiteral("left join TIPO_SAIDA T on SAIDTIP=TIPSAID"),
        QStringLiteral("left join VENDEDOR V on V.VENDEDOR=S.VENDEDOR"),
        QStringLiteral("left join EMPRESA E ON E.EMPCODIGO=S.EMPCODIGO"),
    };
    QStringList l;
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

const QString ExtratoCaixaSql = QStringLiteral(
    "Select CAITIP,CAIDAT,CAIDOC,CODFECH,HISTORICO,SITUA,VALCRED,VALDEBI,FORMPAGTIPO\n"
    "From CAIXA_FRENTE_FORPAG,CAIXA_FRENTE,FORMA_PAGTO\n"
    "Where CAIXA_FRENTE_FORPAG.EMPCODIGO=CAIXA_FRENTE.EMPCODIGO and CAIXA_FRENTE_FORPAG.CAICOD=CAIXA_FRENTE.CAICOD and\n"
    "FORPAG=FORMPAG and\n"
    "CAIXA_FRENTE.CAICOD = :COD");

void TDMPrint::ImprimirExtratoIndicador()
{
    const qint64 comissao = ImpCodigo(ImpParam.ImpDocumento, QStringLiteral("Comissão inválida"));
    const SqlQuery& cab = DM1->Abrir(ExtratoIndicadorCabecalhoSql(comissao));
    auto c = [&cab](const char* n) { return cab.isEmpty() ? QString() : cab.fieldAt(0, QString::fromLatin1(n)).asTrimmed(); };
    const QString fantasia = c("EMPFANTASIA"), nome = c("NOME"), usuario = c("USUARIO");
    const QDate data = cab.isEmpty() ? QDate() : cab.fieldAt(0, QStringLiteral("DATLAN")).asDate();
    ImpParam.ImpLancamentoCodigo = c("CAICOD");

    ADOQExtratoIndicador.close();
    ADOQExtratoIndicador.setText(ExtratoIndicadorSql(comissao).join(QLatin1Char('\n')));
    ADOQExtratoIndicador.open();
    // A payout without a cash movement shows no cash rows, not another payout's.
    ADOQCaixa.close();
    if (!ImpParam.ImpLancamentoCodigo.isEmpty()) {
        ADOQCaixa.setText(ExtratoCaixaSql);
        ADOQCaixa.setParam(QStringLiteral("COD"), ImpCodigo(ImpParam.ImpLancamentoCodigo, QStringLiteral("Lançamento de caixa inválido")));
        ADOQCaixa.open();
    }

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
    const double x[] = {0, 20, 42, 92, 157, 197, 224, 251, 277};
    r.detail().height(4.5);
    for (int i = 0; i < cols.size(); ++i) {
        const double w = x[i + 1] - x[i];
        t.text(x[i], 19, w, 4, cab2[i], i >= 5 ? Style(h).right() : h);
        Style s = i >= 5 ? Style(d).money() : i == 1 ? Style(d).date() : d;
        r.detail().field(x[i], 0, w, 4, cols[i], s);
    }
    Band& s = r.summary().height(6);
    s.sum(x[5], 0, x[6] - x[5], 5, QStringLiteral("VLR_PRODUTO"), Style(h).money()).sum(x[6], 0, x[7] - x[6], 5, QStringLiteral("COMISSAO"), Style(h).money());
    caixa.page(PageSetup::A4Landscape());
    Band& ct = caixa.title().height(11);
    ct.text(0, 0, 277, 5, QStringLiteral("LANÇAMENTO DE CAIXA"), Style().bold());
    const QStringList ccab{QStringLiteral("Forma pagto"), QStringLiteral("Documeto"), QStringLiteral("Vlr. Pago"), QStringLiteral("Histórico"),
                           QStringLiteral("Data"), QStringLiteral("Tipo")};
    const QStringList ccol{QStringLiteral("FORMPAGTIPO"), QStringLiteral("CAIDOC"), QStringLiteral("VALDEBI"), QStringLiteral("HISTORICO"),
                           QStringLiteral("CAIDAT"), QStringLiteral("CAITIP")};
    const double cx[] = {0, 45, 75, 100, 205, 235, 277};
    caixa.detail().height(4.5);
    for (int i = 0; i < ccol.size(); ++i) {
        ct.text(cx[i], 6, cx[i + 1] - cx[i] - 2, 4, ccab[i], i == 2 ? Style(h).right() : h);
        caixa.detail().field(cx[i], 0, cx[i + 1] - cx[i] - 2, 4, ccol[i], i == 2 ? Style(d).money() : i == 4 ? Style(d).date() : d);
    }
    caixa.summary().height(22);
    caixa.summary().line(10, 16, 110, 16).text(10, 17, 100, 4, QStringLiteral("Assinatuara do caixa"), Style(d).center());
    caixa.summary().line(160, 16, 260, 16).text(160, 17, 100, 4, QStringLiteral("Assinatuara"), Style(d).center());
    s.subreport(caixa);
    r.pageFooter().height(5).text(0, 0, 100, 4, QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")), Style().size(7));
    r.pageFooter().text(177, 0, 100, 4, QStringLiteral("Página {PAGE} de {PAGES}"), Style().size(7).right());
    RelatorioLigar(r, ADOQExtratoIndicador);
    if (ADOQCaixa.active()) RelatorioLigar(caixa, ADOQCaixa);
    RelatorioSaida(r);
}
