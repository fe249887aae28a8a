/*
 * Turns the coupon dialog's rows into NFC-e document data and writes that data as XML.
 * CupomItemMontar, with CupomIcmsMontar and CupomIbsCbsCalcular, fills one NFeItem per row, and
 * CupomPagamentoTipo does the same for each payment. CupomTotaisCalcular then sums the items, and
 * CupomNFCeXml writes ide, emit, dest, the items, totals, transport, payments and the QR
 * supplement. grupoDe picks the ICMS group of a CST or CSOSN, and both IcmsDoGrupo (for the
 * totals) and IcmsGrupoEscrever (for each item) go through it, so each ICMS and ST total adds the
 * same values that its item's group writes. The remaining functions wrap a signed document for
 * sending, build the situation query, read a key back from a rejection reason and draw a fresh
 * numeric code.
 */
#include "UCupomNFCeDocumento.h"

#include "core/UFunctions.h"
#include "platform/nfe/ChaveAcesso.h"
#include "platform/nfe/Eventos.h"
#include "platform/nfe/ComponenteNFe.h"
#include "platform/nfe/NFeErro.h"
#include "platform/nfe/QrCodeNFCe.h"
#include "platform/nfe/WebServices.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QXmlStreamWriter>

namespace {

// Reads the cell in row `linha` by column name. A missing column throws NFeErro naming that
// column, so a dialog query that lacks a column stops the issue before any XML is written instead
// of producing an empty tag.
Field celula(const ResultSet& r, int linha, const char* nome)
{
    const int c = r.indice(QLatin1String(nome));
    if (c < 0) throw nfe::NFeErro(QStringLiteral("Cupom: coluna %1 ausente.").arg(QLatin1String(nome)));
    return Field(r.linhas.at(size_t(linha)).value(c), QLatin1String(nome));
}

// Zero and negative values both become zero, so a negative rate or base in a row never reaches a
// tag.
Money acimaDeZero(Money v) { return v > Money() ? v : Money(); }

// Gives the two-place text for monetary tags; v4 gives the four places used for quantities, unit
// prices and rates.
QString v2(Money v) { return v.toFixed(2); }

QString dataHora(const QDateTime& d) { return nfe::DataHoraFiscal(d); }
QString v4(Money v) { return v.toFixed(4); }

// CupomIcmsMontar keeps only codes listed in these tables. Any other code leaves cst or csosn
// empty, and IcmsGrupoEscrever turns that into an error naming the item.
const QStringList kCstNormal{"00", "10", "20", "30", "40", "41", "50", "51", "60", "70", "90"};
const QStringList kCsosn{"101", "102", "103", "201", "202", "203", "300", "400", "500", "900"};

} // namespace

Money CupomArredondar(Money v) { return ArredondarFiscal(v, 2); }

// A tag of two places takes the value as a column does.
Money ValorDaTag(Money v) { return ArredondarColuna(v, 2); }

// Multiplies two Money values with one rounding, half to even. The raw values are in 10^-4, so the
// product is in 10^-8; dividing by 10^6 gives hundredths, and ×100 turns them back into raw units.
// Example: 1.0050 × 1.0000 gives raw product 100,500,000, so q = 100 and r = 500,000; that is a
// tie with q even, so the result is 1.00. With 1.0150 the tie has q = 101 and rounds up to 1.02.
Money CupomMultiplicar(Money a, Money b)
{
    // Exact product in 10^-8, then one rounding to 10^-2.
    const __int128 p = static_cast<__int128>(a.raw()) * b.raw();
    const __int128 passo = __int128(1000000);   // 10^-8 -> 10^-2
    __int128 q = p / passo, r = p % passo;
    // Division truncates toward zero, so for a negative product q is already the value nearer zero
    // and the remainder is negative. The remainder's magnitude decides the rounding, and the step
    // away from zero follows the product's sign. Example: -1.0050 gives q = -100 and r = 500,000,
    // and the result stays -1.00.
    if (r < 0) { r = -r; }
    const __int128 dobro = r * 2;
    if (dobro > passo || (dobro == passo && (q % 2 != 0))) q += p < 0 ? -1 : 1;
    return Money::fromRaw(static_cast<int64_t>(q * 100));
}

// Reads row l's ICMS columns into a CupomIcms. Regime 3 takes the normal-regime CST path with its
// own base, rate and value; every other regime takes the CSOSN path with the Simples Nacional
// credit. Which of these values the document finally carries is decided later by grupoDe, not
// here.
CupomIcms CupomIcmsMontar(const ResultSet& itens, int l, int regime)
{
    CupomIcms g;
    const QString st = celula(itens, l, "STICMS").asTrimmed();
    g.situacao = st;
    const QString origem = celula(itens, l, "ORIGSTICM").asTrimmed();
    // The origin is taken only when it is a single digit from 0 to 7; any other text leaves orig
    // at its default.
    if (origem.size() == 1 && origem[0] >= QLatin1Char('0') && origem[0] <= QLatin1Char('7')) g.orig = origem.toInt();
    g.cBenefRBC = celula(itens, l, "CBENEF").asTrimmed();
    g.regimeNormal = regime == 3;
    if (g.regimeNormal) {
        if (kCstNormal.contains(st)) g.cst = st;
        // Column values 1 to 4 map to modBC 0 to 3; any other value leaves modBC at its default.
        switch (celula(itens, l, "TIPCBCICM").asInt()) {
        case 1: g.modBC = 0; break;   // margin of added value
        case 2: g.modBC = 1; break;   // list price
        case 3: g.modBC = 2; break;   // maximum tabled price
        case 4: g.modBC = 3; break;   // operation value
        default: break;
        }
        g.pICMS = acimaDeZero(celula(itens, l, "NFICMS").asMoney());
        g.vICMS = acimaDeZero(celula(itens, l, "NFVALICMS").asMoney());
        g.vBC = acimaDeZero(celula(itens, l, "BASEICMS").asMoney());
        const Money red = celula(itens, l, "REDICMS").asMoney();
        // A reduction is kept only when it lies strictly between 0 and 100 percent. A value of 0,
        // or of 100 or more, leaves pRedBC unset; the ST reduction below follows the same rule.
        if (red > Money() && red < Money(100)) g.pRedBC = red;
    } else {
        if (kCsosn.contains(st)) g.csosn = st;
        g.pCredSN = celula(itens, l, "ICMSCREDS").asMoney();
        g.vCredICMSSN = celula(itens, l, "ICMSVCRED").asMoney();
    }
    // The ST columns are read only for CST 10, 30 and 70. For every other code the ST fields keep
    // their defaults and g.st stays false, which also drops the optional ST part of groups 90 and
    // 900.
    if (st == QLatin1String("10") || st == QLatin1String("30") || st == QLatin1String("70")) {
        g.st = true;
        // Column values 1 to 6 map to modBCST 0 to 5; other values leave the default.
        switch (celula(itens, l, "TIPCBCICMST").asInt()) {
        case 1: g.modBCST = 0; break;   // maximum tabled price
        case 2: g.modBCST = 1; break;   // negative list
        case 3: g.modBCST = 2; break;   // positive list
        case 4: g.modBCST = 3; break;   // neutral list
        case 5: g.modBCST = 4; break;   // margin of added value
        case 6: g.modBCST = 5; break;   // list price
        default: break;
        }
        g.pMVAST = acimaDeZero(celula(itens, l, "IVA").asMoney());
        g.vBCST = acimaDeZero(celula(itens, l, "BASEICMST").asMoney());
        g.pICMSST = acimaDeZero(celula(itens, l, "ALICMSST").asMoney());
        g.vICMSST = acimaDeZero(celula(itens, l, "NFVALICMST").asMoney());
        const Money red = celula(itens, l, "REDCBST").asMoney();
        if (red > Money() && red < Money(100)) g.pRedBCST = red;
    }
    return g;
}

// Fills the item's IBS/CBS values from its product value. The base is vProd rounded as a tag, and
// each share is base × rate with a single rounding. For vProd 100.00 this gives vIBSUF 0.10,
// vIBSMun 0.00, vCBS 0.90 and vIBS 0.10.
void CupomIbsCbsCalcular(NFeItem& i)
{
    i.vBCIBSCBS = ValorDaTag(i.vProd);
    // base × rate / 100, the rates in hundredths of a percent.
    i.vIBSUF = CupomMultiplicar(i.vBCIBSCBS, Money::fromRaw(10));    // 0.10 %
    i.vIBSMun = CupomMultiplicar(i.vBCIBSCBS, Money());               // 0 %
    i.vCBS = CupomMultiplicar(i.vBCIBSCBS, Money::fromRaw(90));      // 0.90 %
    i.vIBS = CupomArredondar(i.vIBSUF + i.vIBSMun);
}

// Builds item nItem from row l. vProd is unit price × quantity with one rounding, for example
// 3.3333 × 3.0000 = 9.9999, which becomes 10.00. The discount is rounded to two places, and
// freight is taken as read. The trade unit copies the commercial unit.
NFeItem CupomItemMontar(const ResultSet& itens, int l, int nItem, int regime)
{
    NFeItem i;
    i.nItem = nItem;
    i.cProd = celula(itens, l, "CODBARRA").asTrimmed();
    i.xProd = celula(itens, l, "DESCRI").asTrimmed();
    i.NCM = celula(itens, l, "NCM").asTrimmed();
    // Only the digits of the CFOP are kept.
    i.CFOP = NumerosExtrair(celula(itens, l, "CFOP").asString());
    i.uCom = celula(itens, l, "NFUNID").asTrimmed();
    i.uTrib = i.uCom;
    i.qCom = celula(itens, l, "NFQUANT").asMoney();
    i.vUnCom = celula(itens, l, "NFVALUN").asMoney();
    i.vProd = CupomMultiplicar(i.vUnCom, i.qCom);
    i.vFrete = celula(itens, l, "FRETE").asMoney();
    i.vDesc = CupomArredondar(celula(itens, l, "NFVALDESC").asMoney());
    i.icms = CupomIcmsMontar(itens, l, regime);
    const QString st = celula(itens, l, "STICMS").asTrimmed();
    const QString cest = NumerosExtrair(celula(itens, l, "NFCEST").asString());
    // The CEST is kept only when it has digits and the code is 10, 60, 500 or 900; for other codes
    // it is dropped even when the row holds one.
    if (!cest.isEmpty() && (st == QLatin1String("10") || st == QLatin1String("60") || st == QLatin1String("500") || st == QLatin1String("900")))
        i.CEST = cest;
    // This call must run after vProd is set, because the IBS/CBS base is taken from vProd.
    CupomIbsCbsCalcular(i);
    return i;
}

// Maps the first letter of the payment's TITINT, ignoring case, to tPag. A blank value or an
// unlisted letter gives "99", which PagamentosEscrever completes with xPag. Only C and E set
// tpIntegra, and that is what adds the card group. vPag and xPag are left for the caller to set.
CupomPagamento CupomPagamentoTipo(const QString& titint)
{
    CupomPagamento p;
    // A blank TITINT yields the null QChar, whose code 0 falls through to the default branch.
    const QChar c = titint.trimmed().isEmpty() ? QChar() : titint.trimmed().at(0).toUpper();
    switch (c.unicode()) {
    case 'A': p.tPag = QStringLiteral("01"); break;
    case 'B': p.tPag = QStringLiteral("18"); break;
    case 'H': case 'P': p.tPag = QStringLiteral("02"); break;
    case 'C': p.tPag = QStringLiteral("03"); p.tpIntegra = 2; break;
    case 'E': p.tPag = QStringLiteral("04"); p.tpIntegra = 2; break;
    case 'T': p.tPag = QStringLiteral("15"); break;
    case 'D': case 'N': p.tPag = QStringLiteral("05"); break;
    default: p.tPag = QStringLiteral("99"); break;
    }
    return p;
}

// Adds up the items through IcmsDoGrupo, so each ICMS and ST total holds only what the item's
// group writes. vNF is products + freight − discount, and vNFTot also adds IBS and CBS. Example:
// vProd 100.00, freight 5.00, discount 2.00, vIBS 0.10 and vCBS 0.90 give vNF 103.00 and vNFTot
// 104.00.
CupomTotais CupomTotaisCalcular(const std::vector<NFeItem>& itens, Money frete)
{
    CupomTotais t;
    for (const NFeItem& i : itens) {
        const CupomIcms g = IcmsDoGrupo(i.icms);
        t.vBC += g.vBC;
        t.vICMS += g.vICMS;
        t.vBCST += g.vBCST;
        t.vST += g.vICMSST;
        t.vProd += ValorDaTag(i.vProd);
        t.vDesc += ValorDaTag(i.vDesc);
        t.vBCIBSCBS += i.vBCIBSCBS;
        t.vIBSUF += i.vIBSUF;
        t.vIBSMun += i.vIBSMun;
        t.vIBS += i.vIBS;
        t.vCBS += i.vCBS;
    }
    // Freight here is the note-level value passed in, not a sum of the items' vFrete.
    t.vFrete = CupomArredondar(frete);
    t.vNF = t.vProd + t.vFrete - t.vDesc;
    t.vNFTot = t.vFrete + t.vProd - t.vDesc + t.vIBS + t.vCBS;
    return t;
}

// Builds the 44-digit access key from the document's fields through nfe::ChaveMontar. Only the
// date of emissao and the digits of the CNPJ take part. cNF and tpEmis must therefore be set
// before the key is taken, and changing any of these fields changes the key.
QString CupomDocumento::chave() const
{
    nfe::ChaveCampos c;
    c.cUF = cUF;
    c.emissao = emissao.date();
    c.cnpj = NumerosExtrair(emitente.EMPCNPJ);
    c.modelo = modelo.toInt();
    c.serie = serie;
    c.numero = nNF;
    c.tpEmis = tpEmis;
    c.cNF = cNF;
    return nfe::ChaveMontar(c);
}

namespace {

// The layout's ICMS group of a CST or CSOSN and the parts of it that the
// group carries: its own ICMS, the base reduction, tax substitution, the
// relief and the Simples Nacional credit.
struct GrupoIcms {
    // The group's element name; CupomIcms codes that are empty produce an empty name here.
    QString nome;   // empty: the code has no group
    // Marks which optional parts the group writes; IcmsDoGrupo zeroes the values of every part
    // left false.
    bool proprio = false, reducao = false, st = false, desoneracao = false, credito = false;
};

// Chooses the group from cst in the normal regime and from csosn otherwise; an empty code returns
// an empty name. In the normal regime CST 41 and 50 share ICMS40, and a CST with no branch below,
// such as 60, gets its ICMS<code> group with no parts. Among the CSOSN codes, 202 and 203 share
// ICMSSN202, while 102, 103, 300 and 400 share ICMSSN102.
GrupoIcms grupoDe(const CupomIcms& g)
{
    GrupoIcms r;
    auto algum = [](std::initializer_list<Money> vs) {
        for (Money v : vs)
            if (!v.isZero()) return true;
        return false;
    };
    // The optional parts of groups 90 and 900 go only when they hold something.
    const bool temProprio = algum({g.vBC, g.pICMS, g.vICMS});
    // ST counts only when the row was read with ST (g.st) and holds a nonzero ST base, rate or
    // value.
    const bool temSt = g.st && algum({g.vBCST, g.pICMSST, g.vICMSST});
    if (g.regimeNormal) {
        const QString& c = g.cst;
        if (c.isEmpty()) return r;
        r.nome = (c == QLatin1String("41") || c == QLatin1String("50")) ? QStringLiteral("ICMS40") : QStringLiteral("ICMS") + c;
        if (c == QLatin1String("00")) r.proprio = true;
        else if (c == QLatin1String("10")) r.proprio = r.st = true;
        else if (c == QLatin1String("20")) r.proprio = r.reducao = r.desoneracao = true;
        else if (c == QLatin1String("30")) r.st = r.desoneracao = true;
        else if (r.nome == QLatin1String("ICMS40")) r.desoneracao = true;
        else if (c == QLatin1String("51")) r.proprio = r.reducao = true;
        else if (c == QLatin1String("70")) r.proprio = r.reducao = r.st = r.desoneracao = true;
        else if (c == QLatin1String("90")) {
            // Group 90 carries its own ICMS and the reduction only when base, rate or value is
            // nonzero. A group 90 with all zeros writes just orig and CST, plus a relief if one is
            // positive.
            r.proprio = r.reducao = temProprio;
            r.st = temSt;
            r.desoneracao = true;
        }
        return r;
    }
    const QString& c = g.csosn;
    if (c.isEmpty()) return r;
    if (c == QLatin1String("101")) {
        r.nome = QStringLiteral("ICMSSN101");
        r.credito = true;
    } else if (c == QLatin1String("201")) {
        r.nome = QStringLiteral("ICMSSN201");
        r.st = r.credito = true;
    } else if (c == QLatin1String("202") || c == QLatin1String("203")) {
        r.nome = QStringLiteral("ICMSSN202");
        r.st = true;
    } else if (c == QLatin1String("500")) {
        r.nome = QStringLiteral("ICMSSN500");
    } else if (c == QLatin1String("900")) {
        r.nome = QStringLiteral("ICMSSN900");
        r.proprio = r.reducao = temProprio;
        r.st = temSt;
        // The credit part of group 900 goes only when its rate or value is nonzero.
        r.credito = algum({g.pCredSN, g.vCredICMSSN});
    } else {
        r.nome = QStringLiteral("ICMSSN102");   // 102, 103, 300, 400
    }
    return r;
}

} // namespace

// Returns a copy of e in which every value of a part its group does not carry is set to zero. The
// relief is also dropped unless the group allows it and it is positive. The remaining monetary
// values are rounded as tags are, so the totals and the written item agree.
CupomIcms IcmsDoGrupo(const CupomIcms& e)
{
    const GrupoIcms grupo = grupoDe(e);
    CupomIcms g = e;
    if (!grupo.proprio) g.vBC = g.pICMS = g.vICMS = Money();
    if (!grupo.reducao) g.pRedBC = Money();
    g.st = grupo.st;
    if (!grupo.st) g.vBCST = g.pICMSST = g.vICMSST = g.pMVAST = g.pRedBCST = Money();
    if (!grupo.desoneracao || g.vICMSDeson <= Money()) {
        g.vICMSDeson = Money();
        g.motDesICMS = 0;
    }
    if (!grupo.credito) g.pCredSN = g.vCredICMSSN = Money();
    // Rates are left unrounded here because they are written with four places.
    for (Money* v : {&g.vBC, &g.vICMS, &g.vBCST, &g.vICMSST, &g.vICMSDeson, &g.vCredICMSSN}) *v = ValorDaTag(*v);
    return g;
}

// Writes <ICMS><group> for one item. `quem` names the item in the error raised when its code has
// no group, and that error stops the whole document. The parts follow a fixed order: orig and CST
// or CSOSN first, then the item's own ICMS, then ST, credit and relief.
void IcmsGrupoEscrever(QXmlStreamWriter& w, const CupomIcms& item, const QString& quem)
{
    const GrupoIcms grupo = grupoDe(item);
    if (grupo.nome.isEmpty()) {
        const QString tabela = item.regimeNormal ? QStringLiteral("CST do ICMS") : QStringLiteral("CSOSN do Simples Nacional");
        throw nfe::NFeErro(QStringLiteral("%1: a situação tributária \"%2\" não está na tabela de %3. Corrija a situação tributária do "
                                          "item e emita novamente.")
                               .arg(quem, item.situacao, tabela));
    }
    const CupomIcms g = IcmsDoGrupo(item);
    auto el = [&](const char* n, const QString& v) { w.writeTextElement(QLatin1String(n), v); };
    auto st = [&] {
        el("modBCST", QString::number(g.modBCST));
        if (g.pMVAST > Money()) el("pMVAST", v4(g.pMVAST));
        if (g.pRedBCST > Money()) el("pRedBCST", v4(g.pRedBCST));
        el("vBCST", v2(g.vBCST));
        el("pICMSST", v4(g.pICMSST));
        el("vICMSST", v2(g.vICMSST));
    };
    // A relief goes at the end of the groups that allow it.
    auto desoneracao = [&] {
        if (g.vICMSDeson <= Money()) return;
        el("vICMSDeson", v2(g.vICMSDeson));
        el("motDesICMS", QString::number(g.motDesICMS));
    };
    auto credito = [&] {
        el("pCredSN", v4(g.pCredSN));
        el("vCredICMSSN", v2(g.vCredICMSSN));
    };
    const QString& n = grupo.nome;
    w.writeStartElement(QStringLiteral("ICMS"));
    w.writeStartElement(n);
    el("orig", QString::number(g.orig));
    if (g.regimeNormal) el("CST", g.cst);
    else el("CSOSN", g.csosn);
    // ICMS51 writes pRedBC, and cBenefRBC with it, only when there is a reduction. ICMS20 and
    // ICMS70 always write pRedBC, even when it is 0.0000.
    if (n == QLatin1String("ICMS51")) {
        el("modBC", QString::number(g.modBC));
        if (g.pRedBC > Money()) el("pRedBC", v4(g.pRedBC));
        if (!g.cBenefRBC.isEmpty() && g.pRedBC > Money()) el("cBenefRBC", g.cBenefRBC);
        el("vBC", v2(g.vBC));
        el("pICMS", v4(g.pICMS));
        el("vICMS", v2(g.vICMS));
    } else if (n == QLatin1String("ICMS20") || n == QLatin1String("ICMS70")) {
        el("modBC", QString::number(g.modBC));
        el("pRedBC", v4(g.pRedBC));
        el("vBC", v2(g.vBC));
        el("pICMS", v4(g.pICMS));
        el("vICMS", v2(g.vICMS));
    } else if (grupo.proprio) {
        // 00, 10, and the optional own ICMS of 90 and Simples Nacional 900.
        el("modBC", QString::number(g.modBC));
        el("vBC", v2(g.vBC));
        if (g.pRedBC > Money()) {
            el("pRedBC", v4(g.pRedBC));
            // In this branch cBenefRBC goes only for ICMS90, and only together with a reduction.
            if (n == QLatin1String("ICMS90") && !g.cBenefRBC.isEmpty()) el("cBenefRBC", g.cBenefRBC);
        }
        el("pICMS", v4(g.pICMS));
        el("vICMS", v2(g.vICMS));
    }
    // ST comes first, then credit, then relief; each part is written only when the group carries
    // it.
    if (grupo.st) st();
    if (grupo.credito) credito();
    if (grupo.desoneracao) desoneracao();
    w.writeEndElement();
    w.writeEndElement();
}

// Writes the emit group. Optional elements are trimmed and left out when blank. IM is written only
// when present, and CNAE only together with IM and when above zero, left-padded to seven digits
// (123 becomes 0000123). CRT is left out when it is zero.
void EmitenteEscrever(QXmlStreamWriter& w, const EmitenteXml& e)
{
    auto el = [&](const char* n, const QString& v) { w.writeTextElement(QLatin1String(n), v); };
    auto opc = [&](const char* n, const QString& v) { if (!v.trimmed().isEmpty()) el(n, v.trimmed()); };
    w.writeStartElement(QStringLiteral("emit"));
    el("CNPJ", e.CNPJ);
    el("xNome", e.xNome.trimmed());
    opc("xFant", e.xFant);
    w.writeStartElement(QStringLiteral("enderEmit"));
    el("xLgr", e.xLgr.trimmed());
    el("nro", e.nro.trimmed());
    el("xBairro", e.xBairro.trimmed());
    el("cMun", QString::number(e.cMun));
    el("xMun", e.xMun.trimmed());
    el("UF", e.UF.trimmed());
    el("CEP", e.CEP);
    el("cPais", QStringLiteral("1058"));
    el("xPais", QStringLiteral("BRASIL"));
    opc("fone", e.fone);
    w.writeEndElement();
    el("IE", e.IE);
    if (!e.IM.trimmed().isEmpty()) {
        el("IM", e.IM.trimmed());
        if (e.CNAE > 0) el("CNAE", QString::number(e.CNAE).rightJustified(7, QLatin1Char('0')));
    }
    if (e.CRT) el("CRT", QString::number(e.CRT));
    w.writeEndElement();
}

// Writes one detPag per payment, in the order given. For tPag 99, xPag is the trimmed text, or
// "Outros" when that text is blank. The card group with tpIntegra goes only when tpIntegra is
// nonzero.
void PagamentosEscrever(QXmlStreamWriter& w, const std::vector<CupomPagamento>& pagamentos)
{
    auto el = [&](const char* n, const QString& v) { w.writeTextElement(QLatin1String(n), v); };
    w.writeStartElement(QStringLiteral("pag"));
    for (const CupomPagamento& p : pagamentos) {
        w.writeStartElement(QStringLiteral("detPag"));
        el("tPag", p.tPag);
        if (p.tPag == QLatin1String("99")) el("xPag", p.xPag.trimmed().isEmpty() ? QStringLiteral("Outros") : p.xPag.trimmed());
        el("vPag", v2(p.vPag));
        if (p.tpIntegra) {
            w.writeStartElement(QStringLiteral("card"));
            el("tpIntegra", QString::number(p.tpIntegra));
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
}

// Writes the item's IBS/CBS group with fixed CST, class and rate texts. The rates here must match
// the ones CupomIbsCbsCalcular multiplies with, or the written values would not follow from the
// written rates.
void IbsCbsGrupoEscrever(QXmlStreamWriter& w, Money vBC, Money vIBSUF, Money vIBSMun, Money vIBS, Money vCBS)
{
    auto el = [&](const char* n, const QString& v) { w.writeTextElement(QLatin1String(n), v); };
    w.writeStartElement(QStringLiteral("IBSCBS"));
    el("CST", QStringLiteral("000"));
    el("cClassTrib", QStringLiteral("000001"));
    w.writeStartElement(QStringLiteral("gIBSCBS"));
    el("vBC", v2(vBC));
    w.writeStartElement(QStringLiteral("gIBSUF"));
    el("pIBSUF", QStringLiteral("0.10"));
    el("vIBSUF", v2(vIBSUF));
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("gIBSMun"));
    el("pIBSMun", QStringLiteral("0.00"));
    el("vIBSMun", v2(vIBSMun));
    w.writeEndElement();
    el("vIBS", v2(vIBS));
    w.writeStartElement(QStringLiteral("gCBS"));
    el("pCBS", QStringLiteral("0.90"));
    el("vCBS", v2(vCBS));
    w.writeEndElement();
    w.writeEndElement();   // gIBSCBS
    w.writeEndElement();   // IBSCBS
}

// Writes the note's IBS/CBS totals. The deferred, returned and presumed-credit amounts are always
// 0.00, so only the base and the three values come from the sums.
void IbsCbsTotalEscrever(QXmlStreamWriter& w, Money vBC, Money vIBSUF, Money vIBSMun, Money vIBS, Money vCBS)
{
    auto el = [&](const char* n, const QString& v) { w.writeTextElement(QLatin1String(n), v); };
    w.writeStartElement(QStringLiteral("IBSCBSTot"));
    el("vBCIBSCBS", v2(vBC));
    w.writeStartElement(QStringLiteral("gIBS"));
    w.writeStartElement(QStringLiteral("gIBSUF"));
    el("vDif", QStringLiteral("0.00"));
    el("vDevTrib", QStringLiteral("0.00"));
    el("vIBSUF", v2(vIBSUF));
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("gIBSMun"));
    el("vDif", QStringLiteral("0.00"));
    el("vDevTrib", QStringLiteral("0.00"));
    el("vIBSMun", v2(vIBSMun));
    w.writeEndElement();
    el("vIBS", v2(vIBS));
    el("vCredPres", QStringLiteral("0.00"));
    el("vCredPresCondSus", QStringLiteral("0.00"));
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("gCBS"));
    el("vDif", QStringLiteral("0.00"));
    el("vDevTrib", QStringLiteral("0.00"));
    el("vCBS", v2(vCBS));
    el("vCredPres", QStringLiteral("0.00"));
    el("vCredPresCondSus", QStringLiteral("0.00"));
    w.writeEndElement();
    w.writeEndElement();   // IBSCBSTot
}

// Writes one det element. The nfce flag leaves out IPI, and di is used only for an imported item
// that has a DI number. `documento` names the note in the ICMS error message. Both EAN fields
// always read "SEM GTIN", and the trade quantity and unit price repeat the commercial ones.
void ItemEscrever(QXmlStreamWriter& w, const NFeItem& i, bool nfce, const NFeImportacao& di, const QString& documento)
{
    auto el = [&](const char* e, const QString& v) { w.writeTextElement(QLatin1String(e), v); };
    auto opc = [&](const char* e, const QString& v) { if (!v.trimmed().isEmpty()) el(e, v.trimmed()); };
    auto abrir = [&](const char* e) { w.writeStartElement(QLatin1String(e)); };
    auto fechar = [&] { w.writeEndElement(); };
    abrir("det");
    w.writeAttribute(QStringLiteral("nItem"), QString::number(i.nItem));
    abrir("prod");
    el("cProd", i.cProd);
    el("cEAN", QStringLiteral("SEM GTIN"));
    el("xProd", i.xProd);
    el("NCM", i.NCM);
    opc("CEST", i.CEST);
    opc("EXTIPI", i.EXTIPI);
    el("CFOP", i.CFOP);
    el("uCom", i.uCom);
    el("qCom", v4(i.qCom));
    el("vUnCom", v4(i.vUnCom));
    el("vProd", v2(i.vProd));
    el("cEANTrib", QStringLiteral("SEM GTIN"));
    el("uTrib", i.uTrib);
    el("qTrib", v4(i.qCom));
    el("vUnTrib", v4(i.vUnCom));
    // Freight, insurance, discount and other charges are written only when positive.
    if (i.vFrete > Money()) el("vFrete", v2(i.vFrete));
    if (i.vSeg > Money()) el("vSeg", v2(i.vSeg));
    if (i.vDesc > Money()) el("vDesc", v2(i.vDesc));
    if (i.vOutro > Money()) el("vOutro", v2(i.vOutro));
    el("indTot", QStringLiteral("1"));
    // The DI uses the item number as nAdicao and the product code as cFabricante.
    if (i.importacao && !di.nDI.isEmpty()) {
        abrir("DI");
        el("nDI", di.nDI);
        el("dDI", di.dDI.toString(Qt::ISODate));
        el("xLocDesemb", di.xLocDesemb);
        el("UFDesemb", di.UFDesemb);
        el("dDesemb", di.dDI.toString(Qt::ISODate));
        el("tpViaTransp", QStringLiteral("1"));
        el("vAFRMM", QStringLiteral("0.00"));
        el("tpIntermedio", QStringLiteral("1"));
        el("cExportador", di.cExportador);
        abrir("adi");
        el("nAdicao", QString::number(i.nItem));
        el("nSeqAdic", QStringLiteral("1"));
        el("cFabricante", i.cProd);
        fechar();
        fechar();
    }
    if (!i.nDraw.isEmpty()) {
        abrir("detExport");
        el("nDraw", i.nDraw);
        fechar();
    }
    opc("xPed", i.xPed);
    opc("nItemPed", i.nItemPed);
    if (i.cProdANP > 0) {
        abrir("comb");
        el("cProdANP", QString::number(i.cProdANP));
        el("descANP", i.descANP);
        el("UFCons", i.UFCons);
        fechar();
    }
    fechar();   // prod
    abrir("imposto");
    // vTotTrib is written only when the optional holds a value.
    if (i.vTotTrib) el("vTotTrib", v2(*i.vTotTrib));
    IcmsGrupoEscrever(w, i.icms, QStringLiteral("Item %1 (%2) %3").arg(i.nItem).arg(i.cProd + QLatin1Char(' ') + i.xProd, documento));
    if (!nfce && i.ipi) {
        abrir("IPI");
        el("cEnq", i.cEnq);
        const bool tributado = QStringLiteral("00|49|50|99").contains(i.ipiCST);
        abrir(tributado ? "IPITrib" : "IPINT");
        el("CST", i.ipiCST);
        if (tributado) {
            el("vBC", v2(i.ipiVBC));
            el("pIPI", v4(i.pIPI));
            el("vIPI", v2(i.vIPI));
        }
        fechar();
        fechar();
    }
    // Picks the PIS or COFINS subgroup by CST: 01 and 02 go by rate, 03 by quantity (qBCProd is
    // the item's quantity), 99 to the "other" group, and any other code to the non-taxed group,
    // which holds only the CST. The parameters p and v name the rate and value tags.
    auto pisCofins = [&](const char* grupo, const QString& cst, Money vBC, Money aliq, Money valor, const char* p, const char* v) {
        abrir(grupo);
        const QString g = QLatin1String(grupo);
        if (cst == QLatin1String("01") || cst == QLatin1String("02")) {
            w.writeStartElement(g + QStringLiteral("Aliq"));
            el("CST", cst);
            el("vBC", v2(vBC));
            el(p, v4(aliq));
            el(v, v2(valor));
        } else if (cst == QLatin1String("03")) {
            w.writeStartElement(g + QStringLiteral("Qtde"));
            el("CST", cst);
            el("qBCProd", v4(i.qCom));
            el("vAliqProd", v4(aliq));
            el(v, v2(valor));
        } else if (cst == QLatin1String("99")) {
            w.writeStartElement(g + QStringLiteral("Outr"));
            el("CST", cst);
            el("vBC", v2(vBC));
            el(p, v4(aliq));
            el(v, v2(valor));
        } else {
            w.writeStartElement(g + QStringLiteral("NT"));
            el("CST", cst);
        }
        fechar();
        fechar();
    };
    pisCofins("PIS", i.pisCST, i.pisVBC, i.pPIS, i.vPIS, "pPIS", "vPIS");
    pisCofins("COFINS", i.cofinsCST, i.cofinsVBC, i.pCOFINS, i.vCOFINS, "pCOFINS", "vCOFINS");
    IbsCbsGrupoEscrever(w, i.vBCIBSCBS, i.vIBSUF, i.vIBSMun, i.vIBS, i.vCBS);
    fechar();   // imposto
    // impostoDevol is written only when the percentage or the returned IPI is positive.
    if (i.pDevol > Money() || i.vIPIDevol > Money()) {
        abrir("impostoDevol");
        el("pDevol", v2(i.pDevol));
        abrir("IPI");
        el("vIPIDevol", v2(i.vIPIDevol));
        fechar();
        fechar();
    }
    opc("infAdProd", i.infAdProd);
    fechar();   // det
}

// Looks up the QR consultation address for model 65 in the web-service table, by the component's
// state and environment. The table folder is the component's own, or the default when that is
// unset. It then builds the QR text and the key-consultation URL into the two outputs.
void NFCeQrCodeMontar(const nfe::ComponenteDocumentos& comp, const QString& chave, int tpAmb, QString* qrCode, QString* urlChave)
{
    const QString pastaTabelas = comp.webServices.pastaTabelas.isEmpty() ? nfe::WebServicesPasta() : comp.webServices.pastaTabelas;
    const nfe::TabelaWebServices tabela = nfe::TabelaWebServices::carregar(pastaTabelas);
    const nfe::WebServiceEndereco qr = tabela.exigir(65, comp.webServices.uf, tpAmb, QStringLiteral("NfeConsultaQR"));
    nfe::QrCodeDados qd;
    qd.urlConsulta = qr.url;
    qd.chave = chave;
    // A table version of 100 or more gives the QR version divided by 100 (200 gives 2); a lower or
    // non-numeric version gives 3.
    qd.versao = qr.versao.toInt() >= 100 ? qr.versao.toInt() / 100 : 3;
    qd.tpAmb = tpAmb;
    qd.idCsc = comp.geral.idCsc;
    qd.csc = comp.geral.csc.revelar();
    *qrCode = nfe::QrCodeNFCeMontar(qd);
    // The revealed CSC held in qd is overwritten once the QR text is built, so the plain code does
    // not stay in qd.
    qd.csc.fill(QLatin1Char('\0'));
    *urlChave = tabela.urlConsultaChave(tpAmb, comp.webServices.uf);
}

// Writes the unsigned NFe document of d as UTF-8 bytes. It contains ide, emit, an optional dest,
// autXML, the items, totals, transport with modFrete 9, payments, and infNFeSupl when a QR code is
// set. The key is computed once, and its cNF and check digit are cut from it, so ide agrees with
// the Id attribute.
QByteArray CupomNFCeXml(const CupomDocumento& d)
{
    const QString chave = d.chave();
    const bool homologacao = d.tpAmb == 2;
    QByteArray out;
    QXmlStreamWriter w(&out);
    auto el = [&](const char* n, const QString& v) { w.writeTextElement(QLatin1String(n), v); };
    auto opc = [&](const char* n, const QString& v) { if (!v.trimmed().isEmpty()) el(n, v.trimmed()); };
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("NFe"));
    w.writeDefaultNamespace(QStringLiteral("http://www.portalfiscal.inf.br/nfe"));
    w.writeStartElement(QStringLiteral("infNFe"));
    w.writeAttribute(QStringLiteral("versao"), QStringLiteral("4.00"));
    w.writeAttribute(QStringLiteral("Id"), QStringLiteral("NFe") + chave);

    w.writeStartElement(QStringLiteral("ide"));
    el("cUF", QString::number(d.cUF));
    // cNF is the eight characters starting at index 35 of the key, and cDV is the key's last
    // character.
    el("cNF", chave.mid(35, 8));
    el("natOp", QStringLiteral("VENDA"));
    el("mod", d.modelo);
    el("serie", QString::number(d.serie));
    el("nNF", QString::number(d.nNF));
    el("dhEmi", dataHora(d.emissao));
    if (d.modelo != QLatin1String("65")) el("dhSaiEnt", dataHora(d.emissao));
    el("tpNF", QStringLiteral("1"));
    el("idDest", QStringLiteral("1"));
    el("cMunFG", QString::number(d.cMunFG));
    el("tpImp", QStringLiteral("4"));
    el("tpEmis", QString::number(d.tpEmis));
    el("cDV", chave.right(1));
    el("tpAmb", QString::number(d.tpAmb));
    el("finNFe", QStringLiteral("1"));
    el("indFinal", QStringLiteral("1"));
    el("indPres", QStringLiteral("1"));
    el("procEmi", QStringLiteral("0"));
    el("verProc", QStringLiteral("balcao 1.0"));
    w.writeEndElement();

    const CupomEmpresaDados& e = d.emitente;
    EmitenteXml ex;
    ex.CNPJ = NumerosExtrair(e.EMPCNPJ);
    ex.xNome = e.EMPNOME;
    ex.xFant = e.EMPFANTASIA;
    ex.xLgr = e.EMPENDERECO;
    ex.nro = e.NUMERO;
    ex.xBairro = e.EMPBAIRRO;
    ex.cMun = e.CODCID;
    ex.xMun = e.EMPCIDADE;
    ex.UF = e.EMPUF;
    // The CEP goes from digits to a number and back, left-padded to eight: "01234-567" becomes
    // 1234567 and then "01234567". An empty CEP gives "00000000".
    ex.CEP = QString::number(NumerosExtrair(e.EMPCEP).toLongLong()).rightJustified(8, QLatin1Char('0'));
    ex.fone = NumerosExtrair(e.EMPFONE1);
    ex.IE = NumerosExtrair(e.EMPIE);
    // CRT is set only for REGIMET 1 to 3; any other value gives 0, which EmitenteEscrever leaves
    // out.
    ex.CRT = e.REGIMET >= 1 && e.REGIMET <= 3 ? e.REGIMET : 0;
    EmitenteEscrever(w, ex);

    // dest is written only when a document is set. A document of 11 characters is written as a CPF
    // and any other length as a CNPJ.
    if (!d.destDocumento.isEmpty()) {
        w.writeStartElement(QStringLiteral("dest"));
        el(d.destDocumento.size() == 11 ? "CPF" : "CNPJ", d.destDocumento);
        if (homologacao) el("xNome", QStringLiteral("NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"));
        else opc("xNome", d.destNome);
        el("indIEDest", QStringLiteral("9"));
        w.writeEndElement();
    }
    for (const QString& cnpj : d.autXML) {
        w.writeStartElement(QStringLiteral("autXML"));
        el("CNPJ", NumerosExtrair(cnpj));
        w.writeEndElement();
    }

    const QString documento = QStringLiteral("do cupom NFC-e %1 série %2").arg(d.nNF).arg(d.serie);
    // Items are copied, so in homologation the fixed text replaces only item 1's description in
    // the XML, and d itself is unchanged.
    for (NFeItem i : d.itens) {
        if (homologacao && i.nItem == 1) i.xProd = QStringLiteral("NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
        ItemEscrever(w, i, true, NFeImportacao{}, documento);
    }

    const CupomTotais& t = d.totais;
    w.writeStartElement(QStringLiteral("total"));
    w.writeStartElement(QStringLiteral("ICMSTot"));
    el("vBC", v2(t.vBC));
    el("vICMS", v2(t.vICMS));
    // Relief, FCP, insurance, import, IPI, PIS, COFINS and other charges are written as fixed 0.00
    // in ICMSTot rather than summed from the items.
    el("vICMSDeson", QStringLiteral("0.00"));
    el("vFCP", QStringLiteral("0.00"));
    el("vBCST", v2(t.vBCST));
    el("vST", v2(t.vST));
    el("vFCPST", QStringLiteral("0.00"));
    el("vFCPSTRet", QStringLiteral("0.00"));
    el("vProd", v2(t.vProd));
    el("vFrete", v2(t.vFrete));
    el("vSeg", QStringLiteral("0.00"));
    el("vDesc", v2(t.vDesc));
    for (const char* n : {"vII", "vIPI", "vIPIDevol", "vPIS", "vCOFINS", "vOutro"}) el(n, QStringLiteral("0.00"));
    el("vNF", v2(t.vNF));
    w.writeEndElement();
    IbsCbsTotalEscrever(w, t.vBCIBSCBS, t.vIBSUF, t.vIBSMun, t.vIBS, t.vCBS);
    el("vNFTot", v2(t.vNFTot));
    w.writeEndElement();   // total

    w.writeStartElement(QStringLiteral("transp"));
    el("modFrete", QStringLiteral("9"));
    w.writeEndElement();

    PagamentosEscrever(w, d.pagamentos);
    w.writeEndElement();   // infNFe

    // infNFeSupl follows the closed infNFe and is written only when qrCode is set.
    if (!d.qrCode.isEmpty()) {
        w.writeStartElement(QStringLiteral("infNFeSupl"));
        el("qrCode", d.qrCode);
        el("urlChave", d.urlChave);
        w.writeEndElement();
    }
    w.writeEndElement();   // NFe
    w.writeEndDocument();
    return out;
}

// Wraps a signed NFe in an enviNFe batch with idLote 0 and indSinc 1. The XML declaration and any
// newlines after it are removed so the document can sit inside the batch.
QByteArray CupomEnviNFe(const QByteArray& nfeAssinada)
{
    QByteArray n = nfeAssinada;
    if (n.startsWith("<?xml")) n = n.mid(n.indexOf("?>") + 2);
    while (!n.isEmpty() && (n[0] == '\n' || n[0] == '\r')) n.remove(0, 1);
    return "<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><idLote>0</idLote><indSinc>1</indSinc>" + n + "</enviNFe>";
}

// Builds the situation query for one key in environment tpAmb.
QByteArray CupomConsSitNFe(int tpAmb, const QString& chave)
{
    return QStringLiteral("<consSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>%1</tpAmb>"
                          "<xServ>CONSULTAR</xServ><chNFe>%2</chNFe></consSitNFe>").arg(tpAmb).arg(chave).toUtf8();
}

// Looks in a rejection reason for the first run of exactly 44 digits, not touching other digits,
// that passes the key check, and returns that key's numeric code. It returns an empty string when
// no run passes.
QString CupomCodigoDaDuplicidade(const QString& xMotivo)
{
    static const QRegularExpression chave(QStringLiteral("(?<![0-9])([0-9]{44})(?![0-9])"));
    auto it = chave.globalMatch(xMotivo);
    while (it.hasNext()) {
        const QString k = it.next().captured(1);
        if (nfe::ChaveValida(k)) return nfe::ChaveCodigoNumerico(k);
    }
    return {};
}

// Draws a random eight-digit code from 10000000 to 99999999 using the system generator. It draws
// again only when the code equals the note number nNF.
qint64 CupomCodigoNumericoNovo(qint64 nNF)
{
    for (;;) {
        const qint64 c = QRandomGenerator::system()->bounded(10000000, 100000000);
        if (c != nNF) return c;
    }
}
