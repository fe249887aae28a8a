// The thermal sale receipt (model 4), the exchange coupon (model 5) and the A4
// document with the tint notice (model 7). They print straight or open their
// own preview, never the report output.
#include "UDMPrint.h"
#include "UDMPrintLayout.h"

#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "platform/money/Money.h"
#include "platform/report/Report.h"

#include <QDateTime>
#include <QFileInfo>
#include <QImage>

using namespace report;

namespace {

// FastReport sizes are screen pixels (96 to the inch).
double Unidades(double u) { return u * 25.4 / 96.0; }

// The blocks are built with \r between lines. Here those become \n, so the text wraps on a new
// line at each one.
QString Linhas(QString cr) { return cr.replace(QLatin1Char('\r'), QLatin1Char('\n')); }

} // namespace

// Each non-blank field becomes its own line, prefixed with \r, so the block always begins with a
// separator. City, UF and CEP join into one line only when the city is present, e.g. "CIDADE - UF
// - CEP 00000".
QString Impressao40CFrxClienteBloco(const SqlQuery& venda, const SqlQuery& veiculo)
{
    QString bloco;
    auto linha = [&bloco](const QString& t) { bloco += QLatin1Char('\r') + t; };
    auto v = [&venda](const char* c) { return Valor(venda, c); };
    auto cheio = [](const QString& t) { return !t.trimmed().isEmpty(); };
    if (cheio(v("RETIRADPOR"))) linha(QStringLiteral("RETIRADO POR: ") + v("RETIRADPOR"));
    if (cheio(v("CLIEENDERECO"))) linha(v("CLIEENDERECO"));
    if (cheio(v("CLIEBAIRRO"))) linha(v("CLIEBAIRRO"));
    QString cidade = v("CLIECIDADE");
    if (cheio(cidade)) {
        if (cheio(v("CLIEUF"))) cidade += QStringLiteral(" - ") + v("CLIEUF");
        if (cheio(v("CLIECEP"))) cidade += QStringLiteral(" - CEP ") + v("CLIECEP");
    }
    cidade = cidade.trimmed();
    if (!cidade.isEmpty()) linha(cidade);
    // The phone line prints only when the phone holds digits, so a phone made only of punctuation
    // is skipped.
    if (!NumerosExtrair(v("CLIEFONE1")).isEmpty()) linha(v("CLIEFONE1"));
    if (cheio(v("COMPLENDER"))) linha(v("COMPLENDER"));
    if (cheio(v("PONTOREF"))) linha(v("PONTOREF"));
    // The vehicle lines print only when the vehicle query has rows, with a blank line before them.
    if (!veiculo.isEmpty()) {
        auto c = [&veiculo](const char* n) { return Valor(veiculo, n); };
        linha(QString());
        linha(QStringLiteral("PLACA ") + c("PLACA"));
        // The model line prints when any of the model, year or model-year columns is filled. The
        // empty ones leave gaps, e.g. "MODELO  ANO /2020".
        if (cheio(c("MODDES")) || cheio(c("MAQANO")) || cheio(c("ANOMOD")))
            linha(QStringLiteral("MODELO ") + c("MODDES") + QStringLiteral(" ANO ") + c("MAQANO") + QStringLiteral("/") + c("ANOMOD"));
        if (cheio(c("CORDES"))) linha(QStringLiteral("COR ") + c("CORDES"));
        // The KM line prints only when MAQHORTRAB is a nonzero amount. An empty query or a missing
        // column reads as a null variant, which equals Money(), so no line is added.
        if (Money::fromVariant(venda.isEmpty() || !venda.hasField(QStringLiteral("MAQHORTRAB")) ? QVariant()
                                                                                              : venda.fieldAt(0, QStringLiteral("MAQHORTRAB")).value())
            != Money())
            linha(QStringLiteral("KM ") + v("MAQHORTRAB"));
    }
    // Blank lines frame the seller and referrer lines. A trailing separator always closes the
    // block.
    linha(QString());
    if (!v("VENDENOME").isEmpty()) linha(QStringLiteral("VENDEDOR: ") + v("VENDENOME"));
    if (!v("INDICADOR").isEmpty()) linha(v("INDICADOR"));
    linha(QString());
    return bloco;
}

// Builds a T-SQL batch. @CHE becomes 'S' when any instalment's payment form has TITINT='T',
// otherwise when the sale's exit type has TRANSFOFIC='S', and 'N' otherwise. @TAM is the footer
// size for CODMOD=1, CODIMP=4, defaulting to 10. The placeholders take the company and order in
// the order each statement names them. The batch returns one row: IMPRIMIR, TAM and the server's
// current time.
QStringList Impressao40CFrxRodapeSql(qint64 empresa, qint64 pedido)
{
    return {
        QStringLiteral("DECLARE @CHE CHAR(1),@TAM INT"),
        QStringLiteral("IF EXISTS(Select PARCEL From PARCELSAIDA,FORMA_PAGTO Where EMPCODIGO=%1 and PEDIDO=%2 and "
                       "PARCELSAIDA.FROMPAG=FORMA_PAGTO.FORMPAG and TITINT='T') SET @CHE='S'")
            .arg(empresa)
            .arg(pedido),
        QStringLiteral("ELSE"),
        QStringLiteral("BEGIN"),
        QStringLiteral(" if EXISTS(SELECT PEDIDO FROM SAIDA,TIPO_SAIDA WHERE TIPSAID=SAIDTIP AND PEDIDO=%1 AND EMPCODIGO=%2 AND "
                       "TRANSFOFIC='S') SET @CHE='S'")
            .arg(pedido)
            .arg(empresa),
        QStringLiteral("ELSE SET @CHE='N'"),
        QStringLiteral("END"),
        QStringLiteral("SELECT @TAM=ISNULL((SELECT RODAPETAMANHO FROM EMPRESA_MENU_IMPRESSAO where EMPCOD=%1 and CODMOD=1 and "
                       "CODIMP=4),10)")
            .arg(empresa),
        QStringLiteral("SELECT @CHE IMPRIMIR,@TAM TAM,getdate() data"),
    };
}

void TDMPrint::Impressao40CFrx()
{
    // Both settings are changed before Abrirtabelas runs.
    ImpParam.ImpCozinhaItem.clear();
    ImpEst.ImpCorDescricao = QStringLiteral("N");
    Abrirtabelas();
    VendaExigir();
    AbrirTabelaProdVedDev();
    // The codes are validated only after the sale tables are open.
    const qint64 empresa = ImpCodigo(ImpParam.ImpEmpresa, QStringLiteral("Empresa inválida"));
    const qint64 pedido = ImpCodigo(ImpParam.ImpPedido, QStringLiteral("Pedido inválido"));

    Report r(QStringLiteral("RVendas"));
    Report itens, totais, parcelas, servicos;
    r.page(PageSetup::receipt80());
    // The usable width of the 80 mm receipt. Every full-width element and right-hand column below
    // is measured from it.
    const double L = r.pageSetup().usableWidth();
    // Binding the main report to the sale lets the {PEDIDO} placeholders and the CLIENTE field
    // resolve.
    RelatorioLigar(r, ADOQVendas);
    const SqlQuery& emp = ADOQEmpresa;
    const Style b = Style().bold();
    const Style centro = Style().center();

    Band& t = r.title();
    t.height(30)
        .text(0, 0, L, 5, Valor(emp, "EMPFANTASIA"), Style().bold().size(10).center())
        .text(0, 5, L, 4, Valor(emp, "EMPENDERECO") + QStringLiteral(", ") + Valor(emp, "NUMERO"), centro)
        .text(0, 9, L, 4, QStringLiteral("CUPOM {PEDIDO}"), Style().bold().center())
        .field(0, 13, L, 4, "CLIENTE", centro)
        .text(0, 17, L, 4, QStringLiteral("FONE ") + Valor(emp, "EMPFONE1"), centro);
    // y tracks the next free spot in the title. The 30×15 mm logo is centred and pushes the
    // customer block down 16 mm, but only when the logo file exists.
    double y = 21;
    if (QFileInfo::exists(ImpEst.ImpLogoArquivo)) {
        t.image(L / 2 - 15, y, 30, 15, QImage(ImpEst.ImpLogoArquivo)).named("Picture1");
        y += 16;
    }
    // The customer block grows with its lines; what follows it lies in the next band.
    t.text(0, y, L, 4, Linhas(Impressao40CFrxClienteBloco(ADOQVendas, ADOQVendVeic)), Style().stretch()).named("Memo2");
    // The title ends 4.5 mm below the block's start; the block's stretch style lets it grow past
    // that.
    t.height(y + 4.5);
    // The detail band carries the exit type, the date and the item column headings, and it holds
    // the subreports added below.
    r.detail().height(17)
        .field(0, 0, L, 4, "TIPSAIDNOME", Style().bold().center()).field(0, 4, L, 4, "SAIDATA", Style().format(Format::DateTime).center())
        .line(0, 8.5, L, 8.5)
        .text(0, 9, 24, 3.5, QStringLiteral("Códido"), b).text(24, 9, L - 24, 3.5, QStringLiteral("DESCRIÇÃO"), b)
        .text(0, 12.5, 14, 3.5, QStringLiteral("QUANT"), Style().bold().right())
        .text(26, 12.5, 20, 3.5, QStringLiteral("Vlr Unit."), Style().bold().right())
        .text(50, 12.5, L - 50, 3.5, QStringLiteral("VLR. TOTAL"), Style().bold().right());

    itens.detail().height(8).field(0, 0, 24, 3.5, "PRODCODBARRA").field(24, 0, L - 24, 3.5, "DESCRICAO", Style().wrap()).named("Descricao")
        .field(0, 4, 14, 3.5, "SAIDPRODQUANT", Style().quantity()).field(26, 4, 20, 3.5, "VALUNIT", Style().money())
        .field(50, 4, L - 50, 3.5, "TOTAL", Style().money())
        .beforePrint([](BeforePrint& ev) { TextoEmpurrar(ev, QStringLiteral("Descricao")); });
    RelatorioLigar(itens, ADOQProdVenDev);
    // A 1 mm title that only draws the rule above the totals.
    totais.title().height(1).line(0, 0.5, L, 0.5);
    totais.detail().height(4).field(0, 0, 45, 4, "DESCR", b).field(45, 0, L - 45, 4, "VAL", Style().money().bold());
    // The totals rows come from the stored procedure's result, read as DESCR and VAL pairs.
    RelatorioLigar(totais, ADOSPTotalVenda.resultado());

    // A quote shows no instalments.
    const bool orcamento = Valor(ADOQVendas, "TIPSAIDNOME") == QStringLiteral("ORÇAMENTO");
    if (!orcamento) {
        // VENDAV "N" heads the list with VENCIMENTOS; any other value heads it with RECEBIMENTO.
        const QString cabecalho = Valor(ADOQVendas, "VENDAV") == u"N" ? QStringLiteral("VENCIMENTOS") : QStringLiteral("RECEBIMENTO");
        SomenteComLinhas(parcelas.title().height(5).text(0, 0.5, L, 4, cabecalho, Style().bold().center()).named("Memo12"));
        parcelas.detail().height(4).field(0, 0, 30, 4, "FORMPAGTIPO").named("Memo5").field(30, 0, 20, 4, "PARCVAL", Style().money()).named("Memo6")
            .field(52, 0, L - 52, 4, "PARCVENC", Style().date().right()).named("Memo25");
        RelatorioLigar(parcelas, ADOQVParcel);
    }
    SomenteComLinhas(servicos.title().height(4.5).text(0, 0.5, 50, 4, QStringLiteral("Serviço"), b)
                         .text(50, 0.5, L - 50, 4, QStringLiteral("Valor"), Style().bold().right()));
    // Each service prints its description together with LINHA, stretching to fit.
    servicos.detail().height(4).text(0, 0, 50, 4, QStringLiteral("{SERVDESC} {LINHA}"), Style().stretch())
        .field(50, 0, L - 50, 4, "VALLIQ", Style().money());
    RelatorioLigar(servicos, ADOQVServico);

    // The subreports print in the order added: items, totals, instalments (left out for a quote),
    // then services.
    r.detail().subreport(itens).subreport(totais);
    if (!orcamento) r.detail().subreport(parcelas);
    r.detail().subreport(servicos);
    r.summary().height(5).field(0, 0.5, L, 4, "SAIDOBS", Style().stretch());

    ImpEst.ImpRodape.clear();
    MensagensRodape();
    // Runs the footer batch. Its values are copied into locals before the ADOCExecut connection is
    // dropped below.
    SqlQuery& q = DM1->Abrir(Impressao40CFrxRodapeSql(empresa, pedido));
    const bool assinatura = Valor(q, "IMPRIMIR") == u"S";
    // With no row or no TAM column, the default is 10, the same as the SQL default.
    const int tam = q.isEmpty() || !q.hasField(QStringLiteral("TAM")) ? 10 : int(q.fieldAt(0, QStringLiteral("TAM")).asInt());
    // The date line is the receipt's own: the cash closing's date parameter is left alone.
    const QDateTime agora = q.isEmpty() || !q.hasField(QStringLiteral("data")) ? QDateTime() : q.fieldAt(0, QStringLiteral("data")).asDateTime();
    // An empty date-time gives an empty string, so the footer shows just "assinatura" or nothing.
    const QString data = agora.toString(QStringLiteral("HH:mm:ss dd/MM/yyyy"));
    DM1->ADOCExecut.desconectar();

    Band& rod = r.pageFooter();
    // The size is in screen pixels. The default 10 gives 210 px, about 55.6 mm.
    rod.height(Unidades(tam + 200));
    rod.text(0, 6, L, 4, assinatura ? QStringLiteral("______________________________") : QString(), centro).named("Memo23")
        .text(0, 10, L, 8, assinatura ? QStringLiteral("assinatura\n") + data : data, Style().center().wrap()).named("Memo24")
        .text(1, 19, L - 2, 20, Linhas(ImpEst.ImpRodape), Style().center().wrap()).named("Memo20");
    // At a size of 101 or more, a frame surrounds the message area, from 18 mm to 1 mm above the
    // footer's bottom.
    if (tam >= 101) rod.frame(0, 18, L, rod.altura() - 19).named("Shape1");

    // A copy count of zero is treated as one.
    if (ImpParam.ImpVias == 0) ImpParam.ImpVias = 1;
    // Only the direct path applies the copy count and resets ImpVias to 0 afterwards. The preview
    // path leaves ImpVias as it was.
    if (ImpParam.ImpDireto) {
        // Laid out once, printed as many times as asked.
        r.copies(ImpParam.ImpVias);
        FrxSaida(r, ImpressoraDestino::Escolhida);
        ImpParam.ImpVias = 0;
    } else {
        FrxSaida(r, ImpressoraDestino::Escolhida);
    }
    ADOCRelatorio.desconectar();
}

void TDMPrint::ImpressaoCumpoTroca()
{
    Abrirtabelas();
    VendaExigir();
    AbrirTabelaProdVedDev();
    const qint64 empresa = ImpCodigo(ImpParam.ImpEmpresa, QStringLiteral("Empresa inválida"));
    // The company code is put into the statement text, and the address comes back already joined
    // with its number.
    SqlQuery& q = DM1->Abrir(
        QStringLiteral("SELECT EMPFANTASIA,EMPENDERECO+', '+NUMERO ENDER,EMPFONE1 from EMPRESA where EMPCODIGO=%1").arg(empresa));
    const QString fantasia = Valor(q, "EMPFANTASIA"), ender = Valor(q, "ENDER"), fone = Valor(q, "EMPFONE1");
    // The three values are held in locals, so the connection can be dropped before the layout is
    // built.
    DM1->ADOCExecut.desconectar();

    Report r(QStringLiteral("RCupomTroca"));
    Report itens;
    r.page(PageSetup::receipt80());
    const double L = r.pageSetup().usableWidth();
    const Style centro = Style().center();
    RelatorioLigar(r, ADOQVendas);
    r.title().height(36)
        .text(0, 0, L, 5, QStringLiteral("CUPOM {PEDIDO}"), Style().bold().center())
        .text(0, 5, L, 4, QStringLiteral("*****COMPROVANTE NÃO FISCAL*****"), centro)
        .text(0, 9, L, 5, QStringLiteral("CUPOM DE TROCA DE PRESENTES"), Style().bold().center())
        .text(0, 14, L, 4, QStringLiteral("{DAT} {HORA}"), centro)
        .text(0, 18, L, 4, fantasia, centro).named("Memo5")
        .text(0, 22, L, 4, ender, centro).named("Memo6")
        .text(0, 26, L, 4, QStringLiteral("Fone ") + fone, centro).named("Memo7")
        .line(0, 31, L, 31).text(0, 31.5, L, 4, QStringLiteral("DESCRICAO"), Style().bold());
    // The coupon lists only item descriptions, with no quantities or values.
    itens.detail().height(4).field(0, 0, L, 4, "DESCRICAO", Style().stretch());
    RelatorioLigar(itens, ADOQProdVenDev);
    r.detail().subreport(itens);
    // The coupon goes to the default printer, while the receipt and the A4 document use the chosen
    // one.
    FrxSaida(r, ImpressoraDestino::Padrao);
    ADOCRelatorio.desconectar();
}

void TDMPrint::ImpressaoMFA4()
{
    // Model 7 is set before the tables are opened and the tint check runs.
    ImpEst.ImpModelo = QStringLiteral("7");
    Abrirtabelas();
    VendaExigir();
    AbrirTabelaProdVedDev();
    TintometriaVerificar();
    DescontoProduto();

    // The tint notice prints unless ImpTintometria is "N". The validity text goes on a new line
    // after it, or stands alone when there is no notice.
    QString aviso = ImpParam.ImpTintometria != u"N" ? QStringLiteral("Tinta manipulada sob encomenda não pode ser devolvida") : QString();
    const QString validade = Valor(ADOQVendas, "VALIDNOME");
    if (!validade.isEmpty()) aviso = aviso.isEmpty() ? validade : aviso + QLatin1Char('\n') + validade;

    Report r(QStringLiteral("RVendasMFolha"));
    Report itens, totais, parcelas;
    r.page(PageSetup::A4());
    // A fixed 190 mm stands in for the A4 usable width here, instead of reading the page setup.
    const double L = 190;
    const Style b = Style().bold();
    RelatorioLigar(r, ADOQVendas);
    const SqlQuery& emp = ADOQEmpresa;
    r.title().height(31)
        .text(0, 0, 120, 6, Valor(emp, "EMPFANTASIA"), Style().bold().size(12))
        .text(120, 0, 70, 6, QStringLiteral("{TIPSAIDNOME} Nº {PEDIDO}"), Style().bold().size(11).right())
        .text(120, 6, 70, 4, QStringLiteral("DATA {DAT}  HORA {HORA}"), Style().right())
        .text(0, 6, 120, 4, QStringLiteral("FONE ") + Valor(emp, "EMPFONE1"))
        .line(0, 11, L, 11)
        .text(0, 12, 18, 4, QStringLiteral("CLIENTE"), b).field(18, 12, 172, 4, "CLIENTE", b)
        .text(0, 16, L, 4, QStringLiteral("{CLIEENDERECO} {COMPLENDER} - FONE: {CLIEFONE1}"))
        .text(0, 20, L, 4, QStringLiteral("{CLIEBAIRRO} {CLIECIDADE} {CLIEUF} CEP {CLIECEP}"))
        .field(0, 24, 120, 4, "ENDENTREG").text(120, 24, 70, 4, QStringLiteral("PONTO DE REF. {PONTOREF}"));
    const Style d = Style().bold().right();
    itens.pageHeader().height(5).line(0, 0.3, L, 0.3).text(0, 0.5, 28, 4, QStringLiteral("Código Barras"), b)
        .text(28, 0.5, 68, 4, QStringLiteral("DESCRICAO"), b).text(96, 0.5, 22, 4, QStringLiteral("MARCA"), b)
        .text(118, 0.5, 16, 4, QStringLiteral("QUANT"), d).text(134, 0.5, 10, 4, QStringLiteral("UNID"), b)
        .text(144, 0.5, 22, 4, QStringLiteral("VLR. UNIT."), d).text(166, 0.5, 24, 4, QStringLiteral("VLR. TOTAL"), d);
    itens.detail().height(4.5).field(0, 0, 28, 4.5, "PRODCODBARRA").field(28, 0, 68, 4.5, "DESCRICAO", Style().stretch())
        .field(96, 0, 22, 4.5, "FABRNOME").field(118, 0, 16, 4.5, "SAIDPRODQUANT", Style().quantity())
        .field(134, 0, 10, 4.5, "SAIDPRODUNID").field(144, 0, 22, 4.5, "VALUNIT", Style().money())
        .field(166, 0, 24, 4.5, "TOTAL", Style().money());
    RelatorioLigar(itens, ADOQProdVenDev);
    totais.detail().height(5).field(100, 0, 55, 5, "DESCR", b).field(155, 0, 35, 5, "VAL", Style().money().bold());
    RelatorioLigar(totais, ADOSPTotalVenda.resultado());

    const bool vencimento = ImpEst.ImpVencimento != u"N";
    // The payment-form column is 400 px (about 105.8 mm) with due dates, or 600 px (158.75 mm)
    // without. The due date and value columns follow it, 30 mm each.
    const double forma = Unidades(vencimento ? 400 : 600);
    Band& pc = SomenteComLinhas(parcelas.pageHeader());
    pc.height(10).text(0, 1, L, 4.5, QStringLiteral("RECEBIMENTO"), Style().bold().size(9))
        .text(0, 5.5, forma, 4, QStringLiteral("Forma de Pagto"), b)
        .text(forma, 5.5, 30, 4, vencimento ? QStringLiteral("Vencimento") : QString(), b).named("Memo44")
        .text(forma + 30, 5.5, 30, 4, QStringLiteral("Vlr. Parcela"), d);
    parcelas.detail().height(4.5).field(0, 0, forma, 4.5, "FORMPAGTIPO").named("Memo5")
        .field(forma, 0, 30, 4.5, "PARCVENC", Style().date()).named("Memo43")
        .field(forma + 30, 0, 30, 4.5, "PARCVAL", Style().money());
    // With due dates off, the date field is hidden and its heading is left empty, but its 30 mm
    // column keeps its place.
    if (!vencimento) parcelas.detail().find(QStringLiteral("Memo43"))->visible = false;
    RelatorioLigar(parcelas, ADOQVParcel);
    r.detail().subreport(itens).subreport(totais).subreport(parcelas);

    // The pickup name sits centred over a signature rule on the right. The referrer and seller go
    // on the left, with the notice wrapped below them.
    r.summary().height(26)
        .field(110, 4, 80, 4, "RETIRADPOR", Style().center()).line(110, 8.5, 190, 8.5)
        .field(0, 4, 100, 4, "INDICADOR").text(0, 9, 100, 4, QStringLiteral("VENDEDOR {VENDENOME}"))
        .text(0, 14, L, 10, aviso, Style().bold().wrap()).named("Memo41");
    FrxSaida(r, ImpressoraDestino::Escolhida);
    ADOCRelatorio.desconectar();
}
