/*
 * Reads a CF-e SAT from its XML and lays out its extract on a receipt roll. ExtratoSATLer walks
 * the XML once through nfe::XmlPercorrer with two callbacks: `grupo` sees each opening element
 * with its attributes and `folha` sees each leaf with its parent's name and text. Both fill one
 * ExtratoSATDados and a few local strings, and the key is checked only after the walk.
 * ExtratoSATMontar then fills three bands of the report: a title, a detail band repeated once per
 * item row handed to setData, and a summary. The bands share one running `y` in millimetres.
 */
#include "UExtratoSAT.h"

#include "UDanfeNFCe.h"
#include "platform/nfe/NFeErro.h"
#include "platform/report/Report.h"

#include "platform/nfe/XmlLeitura.h"

namespace {

// Text that does not parse as money counts as zero, so a malformed amount never stops the reading.
Money valorExtrato(const QString& t) { return Money::parse(t).value_or(Money()); }


} // namespace

ExtratoSATDados ExtratoSATLer(const QByteArray& xml)
{
    ExtratoSATDados d;
    QString dEmi, hEmi, logradouro, numero, bairro, municipio;
    // The leaf names that `folha` below handles; keep the two lists in step when a tag is added.
    static const QStringList folhas{"nserieSAT", "nCFe", "dEmi", "hEmi", "tpAmb", "numeroCaixa", "assinaturaQRCODE", "CNPJ", "CPF",
                                    "xNome", "xFant", "IE", "xLgr", "nro", "xBairro", "xMun", "cProd", "xProd", "uCom", "qCom",
                                    "vUnCom", "vProd", "vDesc", "vOutro", "vDescSubtot", "vAcresSubtot", "vCFe", "vCFeLei12741", "cMP", "vMP", "vTroco", "infCpl"};
    // Called for each opening element, before its leaves, so the item or payment it opens exists
    // when its leaves arrive.
    auto grupo = [&](const QString& n, const QXmlStreamAttributes& at) {
        // The key is the Id attribute without its first three characters; the check after the walk
        // requires 44 characters.
        if (n == QLatin1String("infCFe")) d.chave = at.value(QLatin1String("Id")).toString().mid(3);
        if (n == QLatin1String("det")) {
            // Each det opens a new item; the prod leaves that follow fill `itens.back()`, so
            // leaves reach the item whose det came last.
            d.itens.emplace_back();
            d.itens.back().nItem = at.value(QLatin1String("nItem")).toString();
        }
        // Each MP opens a payment that its cMP and vMP leaves then fill.
        if (n == QLatin1String("MP")) d.pagamentos.emplace_back();
    };
    // The parent decides where a value goes: vProd under prod is the item's gross value, while
    // vProd under ICMSTot is the document's.
    auto folha = [&](const QString& pai, const QString& n, const QString& v) {
        if (pai == QLatin1String("ide")) {
            if (n == QLatin1String("nserieSAT")) d.nserieSAT = v;
            else if (n == QLatin1String("nCFe")) d.nCFe = v;
            else if (n == QLatin1String("dEmi")) dEmi = v;
            else if (n == QLatin1String("hEmi")) hEmi = v;
            else if (n == QLatin1String("tpAmb")) d.tpAmb = v.toInt();
            else if (n == QLatin1String("numeroCaixa")) d.numeroCaixa = v;
            else if (n == QLatin1String("assinaturaQRCODE")) d.assinaturaQRCODE = v.trimmed();
        } else if (pai == QLatin1String("emit")) {
            if (n == QLatin1String("CNPJ")) d.emitCnpj = v;
            else if (n == QLatin1String("xNome")) d.emitNome = v;
            else if (n == QLatin1String("xFant")) d.emitFantasia = v;
            else if (n == QLatin1String("IE")) d.emitIE = v;
        } else if (pai == QLatin1String("enderEmit")) {
            if (n == QLatin1String("xLgr")) logradouro = v;
            else if (n == QLatin1String("nro")) numero = v;
            else if (n == QLatin1String("xBairro")) bairro = v;
            else if (n == QLatin1String("xMun")) municipio = v;
        } else if (pai == QLatin1String("dest")) {
            // Whichever of CPF or CNPJ is present fills the same field; if both appear, the later
            // one wins.
            if (n == QLatin1String("CPF") || n == QLatin1String("CNPJ")) d.destDocumento = v;
            else if (n == QLatin1String("xNome")) d.destNome = v;
        } else if (pai == QLatin1String("prod") && !d.itens.empty()) {
            auto& i = d.itens.back();
            if (n == QLatin1String("cProd")) i.cProd = v;
            else if (n == QLatin1String("xProd")) i.xProd = v;
            else if (n == QLatin1String("uCom")) i.uCom = v;
            else if (n == QLatin1String("qCom")) i.qCom = valorExtrato(v);
            else if (n == QLatin1String("vUnCom")) i.vUnCom = valorExtrato(v);
            else if (n == QLatin1String("vProd")) i.vProd = valorExtrato(v);
            else if (n == QLatin1String("vDesc")) i.vDesc = valorExtrato(v);
        } else if (pai == QLatin1String("ICMSTot")) {
            if (n == QLatin1String("vProd")) d.vProd = valorExtrato(v);
            else if (n == QLatin1String("vDesc")) d.vDesc = valorExtrato(v);
            else if (n == QLatin1String("vOutro")) d.vOutro = valorExtrato(v);
        } else if (pai == QLatin1String("DescAcrEntr")) {
            if (n == QLatin1String("vDescSubtot")) d.vDescSubtot = valorExtrato(v);
            else if (n == QLatin1String("vAcresSubtot")) d.vAcresSubtot = valorExtrato(v);
        } else if (pai == QLatin1String("total")) {
            if (n == QLatin1String("vCFe")) d.vCFe = valorExtrato(v);
            else if (n == QLatin1String("vCFeLei12741")) d.vTributos = valorExtrato(v);
        } else if (pai == QLatin1String("MP") && !d.pagamentos.empty()) {
            if (n == QLatin1String("cMP")) d.pagamentos.back().cMP = v;
            else if (n == QLatin1String("vMP")) d.pagamentos.back().vMP = valorExtrato(v);
        } else if (pai == QLatin1String("pgto") && n == QLatin1String("vTroco")) {
            d.vTroco = valorExtrato(v);
        } else if (pai == QLatin1String("infAdic") && n == QLatin1String("infCpl")) {
            d.infCpl = v;
        }
    };
    const bool ok = nfe::XmlPercorrer(xml, folhas, grupo, folha);
    // Rejects a failed walk, a key that is not 44 characters long, and a key without "59" at
    // offsets 20–21, all with the same message.
    if (!ok || d.chave.size() != 44 || d.chave.mid(20, 2) != QLatin1String("59"))
        throw nfe::NFeErro(QStringLiteral("O XML informado não é um CF-e SAT."));
    // An absent or malformed dEmi or hEmi yields an invalid date or time, which the extract prints
    // as empty text.
    d.emissao = QDateTime(QDate::fromString(dEmi, QStringLiteral("yyyyMMdd")), QTime::fromString(hEmi, QStringLiteral("HHmmss")));
    // The parts are always joined, even when empty: "Rua A", "10", an empty district and "Cidade"
    // give "Rua A, 10, , Cidade".
    d.emitEndereco = logradouro + QStringLiteral(", ") + numero + QStringLiteral(", ") + bairro + QStringLiteral(", ") + municipio;
    return d;
}

QString ExtratoSATQrCode(const ExtratoSATDados& d)
{
    // The fields are joined with '|' and the total is fixed at two places; a coupon without a
    // consumer gives "…|12.50||signature".
    return d.chave + QLatin1Char('|') + d.emissao.toString(QStringLiteral("yyyyMMddHHmmss")) + QLatin1Char('|') + d.vCFe.toFixed(2)
        + QLatin1Char('|') + d.destDocumento + QLatin1Char('|') + d.assinaturaQRCODE;
}

void ExtratoSATMontar(report::Report& r, const ExtratoSATDados& d, const ExtratoSATOpcoes& o)
{
    using report::Style;
    report::PageSetup p = report::PageSetup::receipt80();
    // A width of 30 mm or less is taken as unset and falls back to 80 mm.
    p.sizeMm.setWidth(o.largura > 30 ? o.largura : 80);
    p.marginsMm = QMarginsF(o.margemEsquerda, o.margemSuperior, o.margemDireita, o.margemInferior);
    r.page(p);
    r.setDocumentName(QStringLiteral("extrato SAT"));
    // Every box spans this width in millimetres; with the default 80 mm and margins of 2 mm it is
    // 76.
    const double w = p.usableWidth();
    const Style normal = Style().size(7);
    const Style centro = Style(normal).center().stretch();
    const Style negrito = Style(normal).bold().center().stretch();
    double y = 0;
    // Writes one full-width box at the running `y` and moves `y` down by its height, 3.2 mm unless
    // told otherwise.
    auto linha = [&](report::Band& b, const QString& texto, const Style& s, double h = 3.2) {
        b.text(0, y, w, h, texto, s);
        y += h;
    };
    // Draws a rule 0.6 mm into a 1.4 mm gap, so the next text starts clear of it.
    auto traco = [&](report::Band& b) {
        b.line(0, y + 0.6, w, y + 0.6);
        y += 1.4;
    };
    report::Band& t = r.title();
    if (!d.emitFantasia.isEmpty()) linha(t, d.emitFantasia, negrito);
    linha(t, d.emitNome, centro);
    // Double height, so a long address can wrap to a second line.
    linha(t, d.emitEndereco, centro, 6.4);
    linha(t, QStringLiteral("CNPJ: ") + DanfeDocumentoFormatar(d.emitCnpj) + QStringLiteral("  IE: ") + d.emitIE, centro);
    traco(t);
    linha(t, QStringLiteral("Extrato No. ") + d.nCFe, Style(negrito).size(8), 3.6);
    linha(t, QStringLiteral("CUPOM FISCAL ELETRÔNICO - SAT"), Style(negrito).size(8), 3.6);
    // Only tpAmb 2 adds the test banner.
    if (d.tpAmb == 2) linha(t, QStringLiteral("= TESTE ="), negrito);
    traco(t);
    linha(t, QStringLiteral("CPF/CNPJ do Consumidor: ") + (d.destDocumento.isEmpty() ? QString() : DanfeDocumentoFormatar(d.destDocumento)),
          Style(normal).stretch());
    if (!d.destNome.isEmpty()) linha(t, QStringLiteral("Razão Social/Nome: ") + d.destNome, Style(normal).stretch());
    traco(t);
    linha(t, QStringLiteral("# | COD | DESC | QTD | UN | VL UN R$ | VL ITEM R$"), Style(normal).bold());
    // The title is as tall as the lines written into it.
    t.height(y);

    // Each item becomes one row of three values, bound by name to the fields of the detail band
    // below.
    std::vector<QVariantList> linhas;
    for (const auto& i : d.itens)
        linhas.push_back({i.nItem + QLatin1Char(' ') + i.cProd + QLatin1Char(' ') + i.xProd,
                          DanfeNumero(i.qCom, 2, false) + QLatin1Char(' ') + i.uCom + QStringLiteral(" x ") + DanfeNumero(i.vUnCom, 2), i.vProd.toBr(2)});
    r.setData({QStringLiteral("descricao"), QStringLiteral("conta"), QStringLiteral("valor")}, std::move(linhas));
    report::Band& det = r.detail();
    det.field(0, 0, w, 3.2, QStringLiteral("descricao"), Style(normal).stretch());
    // The detail's second line puts quantity × unit price in the space left of the last 20 mm, and
    // the item's value inside those 20 mm.
    det.field(0, 3.2, w - 20, 3.2, QStringLiteral("conta"), Style(normal).right());
    det.field(w - 20, 3.2, 20, 3.2, QStringLiteral("valor"), Style(normal).right());
    det.height(6.4);

    report::Band& s = r.summary();
    // Band positions start at the band's top, so `y` restarts for the summary.
    y = 0;
    traco(s);
    // A label on the left and its value right-aligned in the last 22 mm, optionally both in bold.
    auto par = [&](const QString& rotulo, const QString& v, bool b = false) {
        s.text(0, y, w - 22, 3.2, rotulo, Style(normal).bold(b));
        s.text(w - 22, y, 22, 3.2, v, Style(normal).bold(b).right());
        y += 3.2;
    };
    // Every adjustment between the items and the total is shown, so the total adds up.
    if (d.vDesc > Money() || d.vOutro > Money() || d.vDescSubtot > Money() || d.vAcresSubtot > Money())
        par(QStringLiteral("Total bruto de itens"), d.vProd.toBr(2));
    if (d.vDesc > Money()) par(QStringLiteral("Total de descontos"), QStringLiteral("-") + d.vDesc.toBr(2));
    if (d.vOutro > Money()) par(QStringLiteral("Total de acréscimos"), QStringLiteral("+") + d.vOutro.toBr(2));
    if (d.vDescSubtot > Money()) par(QStringLiteral("Desconto sobre subtotal"), QStringLiteral("-") + d.vDescSubtot.toBr(2));
    if (d.vAcresSubtot > Money()) par(QStringLiteral("Acréscimo sobre subtotal"), QStringLiteral("+") + d.vAcresSubtot.toBr(2));
    par(QStringLiteral("TOTAL R$"), d.vCFe.toBr(2), true);
    // One line for each payment, in the order the XML lists them.
    for (const auto& pg : d.pagamentos) par(DanfeFormaPagamento(pg.cMP, {}), pg.vMP.toBr(2));
    if (d.vTroco > Money()) par(QStringLiteral("Troco R$"), d.vTroco.toBr(2));
    if (d.vTributos > Money()) par(QStringLiteral("Valor aproximado dos tributos R$"), d.vTributos.toBr(2));
    if (!d.infCpl.isEmpty()) {
        traco(s);
        linha(s, d.infCpl, Style(normal).stretch(), 6.4);
    }
    traco(s);
    linha(s, QStringLiteral("SAT No. ") + d.nserieSAT, negrito);
    linha(s, d.emissao.toString(QStringLiteral("dd/MM/yyyy - HH:mm:ss")), centro);
    linha(s, DanfeChaveFormatada(d.chave), Style(negrito).size(6.5));
    // The key's Code 128 barcode is 9 mm tall in a 10 mm step.
    y += 1;
    s.barcodeText(0, y, w, 9, report::BarcodeType::Code128, d.chave);
    y += 10;
    const double lado = 32;
    // A 32 mm square centred on the width: with w = 76 it starts at (76 − 32) / 2 = 22 mm.
    s.barcodeText((w - lado) / 2, y, lado, lado, report::BarcodeType::QrCode, ExtratoSATQrCode(d));
    y += lado + 1;
    linha(s, QStringLiteral("Consulte o QR Code pelo aplicativo \"De olho na nota\", disponível na AppStore (Apple) e PlayStore (Android)"),
          Style(normal).size(6).center().stretch(), 6);
    if (!o.sistema.isEmpty()) linha(s, o.sistema, Style(normal).size(6).center());
    // The summary's height is whatever its optional lines made it.
    s.height(y);
}
