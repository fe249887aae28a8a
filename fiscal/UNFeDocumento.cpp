/*
 * Builds the items and the XML of an NF-e or NFC-e from the rows of a ResultSet. NFeItemMontar
 * turns one row into an NFeItem: quantities and values, ICMS by regime, IPI, PIS/COFINS, then
 * CupomIbsCbsCalcular. NFeTotaisSomar adds the items' ICMS, IBS/CBS and gross values into an
 * NFeNota; the note's other totals are set elsewhere. NFeNotaXml then writes the whole note with
 * one QXmlStreamWriter. Elements appear in the order they are written, and cNF and cDV are cut
 * from the note's own key so that they match it.
 */
#include "UNFeDocumento.h"

#include "core/UFunctions.h"
#include "platform/nfe/ChaveAcesso.h"
#include "platform/nfe/Eventos.h"
#include "platform/nfe/NFeErro.h"

#include <QXmlStreamWriter>

namespace {

// Looks the column up by name, throws NFeErro naming it when it is missing, and wraps that row's
// value in a Field carrying the name.
Field campo(const ResultSet& r, int linha, const char* nome)
{
    const int c = r.indice(QLatin1String(nome));
    if (c < 0) throw nfe::NFeErro(QStringLiteral("Nota fiscal: coluna %1 ausente.").arg(QLatin1String(nome)));
    return Field(r.linhas.at(size_t(linha)).value(c), QLatin1String(nome));
}

QString v2(Money v) { return v.toFixed(2); }
QString v4(Money v) { return v.toFixed(4); }

// A code "occurs" in a list text when it is a piece of it ("0" occurs in "00|10").
bool ocorre(const QString& codigo, const char* lista) { return !codigo.isEmpty() && QLatin1String(lista).contains(codigo); }

// Maps types 1–4 to 0–3 (3 gives 2); every other value gives 0.
int modBC(qint64 tipo) { return tipo >= 1 && tipo <= 4 ? int(tipo) - 1 : 0; }

const QStringList kCstNormal{"00", "10", "20", "30", "40", "41", "50", "51", "60", "70", "90"};
const QStringList kCsosn{"101", "102", "103", "201", "202", "203", "300", "400", "500", "900"};
const QStringList kCstIpi{"00", "01", "02", "03", "04", "05", "49", "50", "51", "52", "53", "54", "55", "99"};
const QStringList kCstPisCofins{"01", "02", "03", "04", "06", "07", "08", "09", "99"};

// Marks the ICMS group as having ST and fills it from the row's ST columns.
void stPreencher(CupomIcms& g, const ResultSet& r, int l)
{
    g.st = true;
    const qint64 t = campo(r, l, "TIPCBCICMST").asInt();
    // Types 1–6 become 0–5, and anything else becomes 0.
    g.modBCST = t >= 1 && t <= 6 ? int(t) - 1 : 0;
    const Money iva = campo(r, l, "IVA").asMoney();
    // The MVA and the reduction are set only when the columns hold a usable value, so a zero in
    // the row leaves them unset.
    if (iva > Money()) g.pMVAST = iva;
    const Money red = campo(r, l, "REDCBST").asMoney();
    // A reduction counts only when it is strictly between 0 and 100.
    if (red > Money() && red < Money(100)) g.pRedBCST = red;
    g.vBCST = campo(r, l, "BASEICMST").asMoney();
    g.pICMSST = campo(r, l, "ALICMSST").asMoney();
    g.vICMSST = campo(r, l, "NFVALICMST").asMoney();
}

Money meioParaLonge(Money v)
{
    // Into a tag of 2 places, as a column takes it: half away from zero.
    return ArredondarColuna(v, 2);
}

} // namespace

// Multiplies unit price by quantity exactly and rounds once to the unit price's places, ties to
// even. casasVUnit up to 2 means 2 places, and above 4 it is capped at 4.
Money NFeValorBruto(Money unitario, Money quantidade, int casasVUnit)
{
    const int casas = casasVUnit <= 2 ? 2 : std::min(casasVUnit, 4);
    // Exact product first (eight places), then one rounding.
    const __int128 p = static_cast<__int128>(unitario.raw()) * quantidade.raw();   // 1e-8
    const __int128 passo = casas >= 4 ? 10000 : (casas == 3 ? 100000 : 1000000);
    // Dividing by `passo` leaves the target places. With 1.2345 × 3 the product is 370350000; at 2
    // places q = 370 and the remainder is 350000, so the result is 3.70.
    __int128 q = p / passo, resto = p % passo;
    if (resto < 0) resto = -resto;
    // C++ division truncates toward zero, so the magnitude of the remainder is compared and the
    // step goes away from zero. An exact half rounds to an even q: 234500000 at 2 places stays
    // 234, giving 2.34.
    if (resto * 2 > passo || (resto * 2 == passo && q % 2 != 0)) q += p < 0 ? -1 : 1;
    // Scales q back to four raw places: ×100 for 2 places, ×10 for 3 places, ×1 for 4.
    const __int128 escala = casas >= 4 ? 1 : (casas == 3 ? 10 : 100);
    return Money::fromRaw(static_cast<int64_t>(q * escala));
}

// Row `l` becomes item number `nItem`; every column read here must exist in the result set, or
// campo throws.
NFeItem NFeItemMontar(const ResultSet& r, int l, int nItem, const NFeItemContexto& c)
{
    NFeItem i;
    i.nItem = nItem;
    // 2. 3.
    i.qCom = campo(r, l, "NFQUANT").asMoney();
    i.vUnCom = campo(r, l, "NFVALUN").asMoney();
    // The gross value as the item's two-place tag carries it: the total adds these.
    i.vProd = ValorDaTag(NFeValorBruto(i.vUnCom, i.qCom, c.casasVUnit));
    i.vTotTrib = Money();
    i.cProd = campo(r, l, "CODBARRA").asTrimmed();
    i.xProd = campo(r, l, "DESCRI").asTrimmed();
    i.NCM = campo(r, l, "NCM").asTrimmed();
    i.EXTIPI = campo(r, l, "EXTIPI").asTrimmed();
    i.CFOP = NumerosExtrair(campo(r, l, "CFOP").asString());
    i.uCom = campo(r, l, "NFUNID").asTrimmed();
    i.uTrib = campo(r, l, "UNIDTRIB").asTrimmed();
    // Without a taxable unit, the commercial unit is used.
    if (i.uTrib.isEmpty()) i.uTrib = i.uCom;
    i.vOutro = campo(r, l, "VALOUTDES").asMoney();
    i.vFrete = campo(r, l, "FRETE").asMoney();
    i.vSeg = campo(r, l, "SEGURO").asMoney();
    i.vDesc = campo(r, l, "NFVALDESC").asMoney();
    const Money pDevol = campo(r, l, "PERCDEVOL").asMoney(), vIPIDevol = campo(r, l, "VIPIDEVOL").asMoney();
    // The return percentage and the returned IPI stay unset unless positive.
    if (pDevol > Money()) i.pDevol = pDevol;
    if (vIPIDevol > Money()) i.vIPIDevol = vIPIDevol;
    i.infAdProd = campo(r, l, "INFADICIONAL").asTrimmed();
    i.xPed = campo(r, l, "NROPEDIDO").asTrimmed();
    i.nItemPed = campo(r, l, "NROITEMPED").asTrimmed();
    i.cProdANP = campo(r, l, "CODANP").asInt();
    // The ANP description and the consumer's state are read only for a positive ANP code.
    if (i.cProdANP > 0) {
        i.descANP = campo(r, l, "DESCANP").asTrimmed();
        i.UFCons = c.ufDestino.trimmed();
    }
    i.nDraw = campo(r, l, "drawback").asTrimmed();
    // 4.
    i.importacao = QStringLiteral("3102|3201|3202|3211|3503|3553").contains(i.CFOP) && !i.CFOP.isEmpty();
    // 5.
    const QString st = campo(r, l, "STICMS").asTrimmed();
    const QString cest = NumerosExtrair(campo(r, l, "NFCEST").asString());
    // Regime 3 takes the CST branch; every other regime takes the CSOSN branch.
    const bool normal = c.regime == 3;
    // CEST is kept only for CST 10 or 60 under the normal regime, or CSOSN 500 or 900 otherwise;
    // in every other case it is dropped.
    if (!cest.isEmpty()
        && ((normal && (st == QLatin1String("10") || st == QLatin1String("60")))
            || (!normal && (st == QLatin1String("500") || st == QLatin1String("900")))))
        i.CEST = cest;
    // 6. to 8.
    CupomIcms& g = i.icms;
    g.situacao = st;
    g.cBenefRBC = campo(r, l, "CBENEF").asTrimmed();
    const QString origem = campo(r, l, "ORIGSTICM").asTrimmed();
    // The origin is taken only when it is a single digit from 0 to 7; otherwise orig keeps its
    // default.
    if (origem.size() == 1 && origem[0] >= QLatin1Char('0') && origem[0] <= QLatin1Char('7')) g.orig = origem.toInt();
    g.regimeNormal = normal;
    // The branches below test only the digits of the situation, through ocorre.
    const QString stDigitos = NumerosExtrair(st);
    const Money red = campo(r, l, "REDICMS").asMoney();
    if (normal) {
        // A CST outside the list is written as "00".
        g.cst = kCstNormal.contains(st) ? st : QStringLiteral("00");
        g.modBC = modBC(campo(r, l, "TIPCBCICM").asInt());
        if (ocorre(stDigitos, "00|10|20|70|90")) {
            g.vBC = campo(r, l, "BASEICMS").asMoney();
            g.pICMS = campo(r, l, "NFICMS").asMoney();
            g.vICMS = campo(r, l, "NFVALICMS").asMoney();
        }
        // As with ST, a reduction must be strictly between 0 and 100.
        if (red > Money() && red < Money(100)) g.pRedBC = red;
        // Destination AM with CST 40 and a CFOP other than 6916 gets this desoneration, whatever
        // the row's columns say.
        if (c.ufDestino.trimmed() == QLatin1String("AM") && i.CFOP != QLatin1String("6916") && st == QLatin1String("40")) {
            // Item total × 7 % at two places: 123.45 gives 8.6415, which becomes 8.64.
            g.vICMSDeson = meioParaLonge(campo(r, l, "NFVALTOT").asMoney() * Money::fromRaw(700));   // 7 %
            g.motDesICMS = 7;
        }
        if (ocorre(stDigitos, "10|30|70|90")) stPreencher(g, r, l);
    } else {
        // A code outside the CSOSN list leaves csosn unset.
        if (kCsosn.contains(st)) g.csosn = st;
        // Every CSOSN other than 900 carries only the credit; 900 carries base, rate and value,
        // with negatives read as zero.
        if (st != QLatin1String("900")) {
            g.pCredSN = campo(r, l, "ICMSCREDS").asMoney();
            g.vCredICMSSN = campo(r, l, "ICMSVCRED").asMoney();
        } else {
            g.modBC = modBC(campo(r, l, "TIPCBCICM").asInt());
            auto positivo = [](Money v) { return v > Money() ? v : Money(); };
            g.pICMS = positivo(campo(r, l, "NFICMS").asMoney());
            g.vICMS = positivo(campo(r, l, "NFVALICMS").asMoney());
            g.vBC = positivo(campo(r, l, "BASEICMS").asMoney());
            if (red > Money() && red < Money(100)) g.pRedBC = red;
        }
        // ST is filled for CSOSN 201, 202 and 900.
        if (ocorre(stDigitos, "201|202|900")) stPreencher(g, r, l);
    }
    // 9.
    i.ipi = true;
    const QString stIpi = campo(r, l, "STIPI").asTrimmed();
    i.ipiCST = kCstIpi.contains(stIpi) ? stIpi : QStringLiteral("00");
    const QString cla = campo(r, l, "CLAENQUAD").asTrimmed();
    i.clEnq = cla;
    // The framing code is read only when a class other than "0" is present; otherwise it is "999".
    i.cEnq = (!cla.isEmpty() && cla != QLatin1String("0")) ? campo(r, l, "CODENQUAD").asTrimmed() : QStringLiteral("999");
    auto positivo = [](Money v) { return v > Money() ? v : Money(); };
    i.ipiVBC = positivo(campo(r, l, "BASEIPI").asMoney());
    i.pIPI = positivo(campo(r, l, "NFIPI").asMoney());
    i.vIPI = positivo(campo(r, l, "NFVALIPI").asMoney());
    // 10. 11.
    const QString stPis = campo(r, l, "NFSTPIS").asTrimmed(), stCofins = campo(r, l, "NFSTCOFINS").asTrimmed();
    // A PIS or COFINS CST outside the list is written as "07".
    i.pisCST = kCstPisCofins.contains(stPis) ? stPis : QStringLiteral("07");
    i.cofinsCST = kCstPisCofins.contains(stCofins) ? stCofins : QStringLiteral("07");
    // Base, rate and value are copied only when the value is positive, so a zero value leaves all
    // three at their defaults.
    if (campo(r, l, "PISVAL").asMoney() > Money()) {
        i.pisVBC = campo(r, l, "PISBASCAL").asMoney();
        i.pPIS = campo(r, l, "PISALIQ").asMoney();
        i.vPIS = campo(r, l, "PISVAL").asMoney();
    }
    if (campo(r, l, "COFINSVAL").asMoney() > Money()) {
        i.cofinsVBC = campo(r, l, "COFINSBASCAL").asMoney();
        i.pCOFINS = campo(r, l, "COFINSALIQ").asMoney();
        i.vCOFINS = campo(r, l, "COFINSVAL").asMoney();
    }
    // 12. The same rates as the counter's coupon.
    CupomIbsCbsCalcular(i);
    return i;
}

// Only the first letter of the trimmed text, uppercased, picks the code; an empty text or unlisted
// letter gives "01". Letters I, M, V and T give different codes for NFC-e.
CupomPagamento NFePagamentoTipo(const QString& titint, bool nfce)
{
    CupomPagamento p;
    const QString t = titint.trimmed();
    const QChar c = t.isEmpty() ? QChar() : t.at(0).toUpper();
    switch (c.unicode()) {
    case 'A': p.tPag = QStringLiteral("01"); break;
    case 'B': p.tPag = QStringLiteral("18"); break;
    case 'C': p.tPag = QStringLiteral("03"); break;
    case 'D': case 'N': p.tPag = QStringLiteral("05"); break;
    case 'E': p.tPag = QStringLiteral("04"); break;
    case 'H': case 'P': p.tPag = QStringLiteral("02"); break;
    case 'I': case 'M': case 'V': p.tPag = nfce ? QStringLiteral("01") : QStringLiteral("05"); break;
    case 'T': p.tPag = nfce ? QStringLiteral("15") : QStringLiteral("14"); break;
    case 'X': p.tPag = QStringLiteral("99"); break;
    default: p.tPag = QStringLiteral("01"); break;
    }
    // tpIntegra needs the whole trimmed text to be exactly "C" or "E": "Cartao" gets code "03" but
    // no tpIntegra, and lowercase "c" gets neither.
    if (nfce && (t == QLatin1String("C") || t == QLatin1String("E"))) p.tpIntegra = 2;
    return p;
}

// A non-empty IE always gives 1 and an 11-character document gives 9. Otherwise a state found in
// the list text gives 9, and any other state, or none, gives 2.
int NFeIndicadorIE(const QString& documento, const QString& uf, const QString& ie)
{
    if (!ie.isEmpty()) return 1;
    if (documento.size() == 11) return 9;
    return QStringLiteral("AM|BA|CE|GO|MG|MS|MT|PA|PE|RN|SE|SP").contains(uf.trimmed()) && !uf.trimmed().isEmpty() ? 9 : 2;
}

// Adds onto the note's current totals, so those fields must start at zero; summing twice doubles
// them.
void NFeTotaisSomar(NFeNota& n)
{
    Money bruto;
    for (const NFeItem& i : n.itens) {
        // The ICMS values are taken as IcmsDoGrupo returns them for the item's group, not straight
        // from the item.
        const CupomIcms g = IcmsDoGrupo(i.icms);
        n.vBC += g.vBC;
        n.vICMS += g.vICMS;
        n.vBCST += g.vBCST;
        n.vST += g.vICMSST;
        n.vICMSDeson += g.vICMSDeson;
        bruto += ValorDaTag(i.vProd);
        n.vBCIBSCBS += i.vBCIBSCBS;
        n.vIBSUF += i.vIBSUF;
        n.vIBSMun += i.vIBSMun;
        n.vIBS += i.vIBS;
        n.vCBS += i.vCBS;
    }
    // The gross total is the sum of the items' two-place tag values, rounded once at the end.
    n.vProd = CupomArredondar(bruto);
}

QString NFeNota::chave() const
{
    nfe::ChaveCampos c;
    c.cUF = cUF;
    c.emissao = dhEmi.date();
    c.cnpj = emitente.CNPJ;
    c.modelo = modelo.toInt();
    c.serie = serie;
    c.numero = nNF;
    c.tpEmis = tpEmis;
    c.cNF = cNF;
    // Every part of the key comes from the note, so changing any of these fields changes the key
    // and the Id.
    return nfe::ChaveMontar(c);
}

QByteArray NFeNotaXml(const NFeNota& n)
{
    const QString chave = n.chave();
    // Model "65" is the NFC-e; every other model is written as an NF-e.
    const bool nfce = n.modelo == QLatin1String("65");
    QByteArray out;
    QXmlStreamWriter w(&out);
    auto el = [&](const char* e, const QString& v) { w.writeTextElement(QLatin1String(e), v); };
    // Optional elements are written trimmed, and left out when blank.
    auto opc = [&](const char* e, const QString& v) { if (!v.trimmed().isEmpty()) el(e, v.trimmed()); };
    auto abrir = [&](const char* e) { w.writeStartElement(QLatin1String(e)); };
    auto fechar = [&] { w.writeEndElement(); };
    w.writeStartDocument();
    abrir("NFe");
    w.writeDefaultNamespace(QStringLiteral("http://www.portalfiscal.inf.br/nfe"));
    abrir("infNFe");
    w.writeAttribute(QStringLiteral("versao"), QStringLiteral("4.00"));
    w.writeAttribute(QStringLiteral("Id"), QStringLiteral("NFe") + chave);

    abrir("ide");
    el("cUF", QString::number(n.cUF));
    // cNF and cDV are cut from the built key, at offset 35 for eight characters and from its last
    // character, so they always agree with the Id.
    el("cNF", chave.mid(35, 8));
    el("natOp", n.natOp.trimmed());
    el("mod", n.modelo);
    el("serie", QString::number(n.serie));
    el("nNF", QString::number(n.nNF));
    el("dhEmi", nfe::DataHoraFiscal(n.dhEmi));
    // The exit date is written only for an NF-e, and only when it is set.
    if (!nfce && n.dhSaiEnt.isValid()) el("dhSaiEnt", nfe::DataHoraFiscal(n.dhSaiEnt));
    el("tpNF", QString::number(n.tpNF));
    el("idDest", QString::number(n.idDest));
    el("cMunFG", QString::number(n.cMunFG));
    el("tpImp", QString::number(n.tpImp));
    el("tpEmis", QString::number(n.tpEmis));
    el("cDV", chave.right(1));
    el("tpAmb", QString::number(n.tpAmb));
    el("finNFe", QString::number(n.finNFe));
    el("indFinal", QStringLiteral("1"));
    el("indPres", QStringLiteral("1"));
    el("procEmi", QStringLiteral("0"));
    el("verProc", QStringLiteral("2.2.1.1"));
    for (const NFeReferencia& r : n.referencias) {
        // An empty reference would make the whole document invalid.
        if (r.tipo < 1 || r.tipo > 4) continue;
        abrir("NFref");
        switch (r.tipo) {
        case 1: el("refNFe", r.refNFe); break;
        case 2:
            abrir("refNF");
            el("cUF", QString::number(r.cUF));
            el("AAMM", r.AAMM);
            el("CNPJ", r.CNPJ);
            el("mod", r.mod);
            el("serie", r.serie);
            el("nNF", r.nNF);
            fechar();
            break;
        case 3:
            abrir("refNFP");
            el("cUF", QString::number(r.cUF));
            el("AAMM", r.AAMM);
            // An 11-character document is written as CPF; any other length is written as CNPJ.
            el(r.CNPJ.size() == 11 ? "CPF" : "CNPJ", r.CNPJ);
            el("IE", r.IE);
            el("mod", r.mod);
            el("serie", r.serie);
            el("nNF", r.nNF);
            fechar();
            break;
        case 4:
            abrir("refECF");
            el("mod", QStringLiteral("2B"));
            el("nECF", r.nECF);
            el("nCOO", r.nCOO);
            fechar();
            break;
        default: break;
        }
        fechar();
    }
    fechar();   // ide

    EmitenteEscrever(w, n.emitente);

    abrir("dest");
    // A foreign ID that is empty but not null is still written. Without one, CPF wins over CNPJ,
    // and a CNPJ element is always written even when empty.
    if (!n.destEstrangeiro.isNull()) el("idEstrangeiro", n.destEstrangeiro);
    else if (!n.destCPF.isEmpty()) el("CPF", n.destCPF);
    else el("CNPJ", n.destCNPJ);
    opc("xNome", n.destNome);
    if (n.destEndereco) {
        abrir("enderDest");
        el("xLgr", n.destLgr.trimmed());
        el("nro", n.destNro.trimmed());
        opc("xCpl", n.destCpl);
        el("xBairro", n.destBairro.trimmed());
        el("cMun", QString::number(n.destCMun));
        el("xMun", n.destMun.trimmed());
        el("UF", n.destUF.trimmed());
        opc("CEP", n.destCEP);
        opc("cPais", n.destCPais);
        opc("xPais", n.destXPais);
        opc("fone", n.destFone);
        fechar();
    }
    el("indIEDest", QString::number(n.indIEDest));
    opc("IE", n.destIE);
    opc("ISUF", n.destISUF);
    opc("email", n.destEmail);
    fechar();
    for (const QString& cnpj : n.autXML) {
        abrir("autXML");
        // Only the digits of each authorised CNPJ are written.
        el("CNPJ", NumerosExtrair(cnpj));
        fechar();
    }

    // The note's number and series, passed to each item's writer.
    const QString documento = QStringLiteral("da %1 %2 série %3").arg(nfce ? QStringLiteral("NFC-e") : QStringLiteral("NF-e")).arg(n.nNF).arg(n.serie);
    for (const NFeItem& i : n.itens) ItemEscrever(w, i, nfce, n.importacao, documento);

    abrir("total");
    abrir("ICMSTot");
    el("vBC", v2(n.vBC));
    el("vICMS", v2(n.vICMS));
    el("vICMSDeson", v2(n.vICMSDeson));
    // These totals are always written as zero here.
    el("vFCP", QStringLiteral("0.00"));
    el("vBCST", v2(n.vBCST));
    el("vST", v2(n.vST));
    el("vFCPST", QStringLiteral("0.00"));
    el("vFCPSTRet", QStringLiteral("0.00"));
    el("vProd", v2(n.vProd));
    el("vFrete", v2(n.vFrete));
    el("vSeg", v2(n.vSeg));
    el("vDesc", v2(n.vDesc));
    el("vII", QStringLiteral("0.00"));
    el("vIPI", v2(n.vIPI));
    el("vIPIDevol", v2(n.vIPIDevol));
    el("vPIS", v2(n.vPIS));
    el("vCOFINS", v2(n.vCOFINS));
    el("vOutro", v2(n.vOutro));
    el("vNF", v2(n.vNF));
    el("vTotTrib", QStringLiteral("0.00"));
    fechar();
    IbsCbsTotalEscrever(w, n.vBCIBSCBS, n.vIBSUF, n.vIBSMun, n.vIBS, n.vCBS);
    el("vNFTot", v2(n.vNFTot));
    fechar();   // total

    abrir("transp");
    el("modFrete", QString::number(n.modFrete));
    // The carrier group is written only when it has a name; its document is written as CPF at 11
    // digits and as CNPJ otherwise.
    if (!n.transpNome.trimmed().isEmpty()) {
        abrir("transporta");
        const QString doc = NumerosExtrair(n.transpDoc);
        if (!doc.isEmpty()) el(doc.size() == 11 ? "CPF" : "CNPJ", doc);
        el("xNome", n.transpNome.trimmed());
        opc("IE", NumerosExtrair(n.transpIE));
        opc("xEnder", n.transpEnder);
        opc("xMun", n.transpMun);
        opc("UF", n.transpUF);
        fechar();
    }
    if (n.retTransp) {
        abrir("retTransp");
        el("vServ", v2(n.retVServ));
        el("vBCRet", v2(n.retVBC));
        el("pICMSRet", v4(n.retPICMS));
        el("vICMSRet", v2(n.retVICMS));
        el("CFOP", NumerosExtrair(n.retCFOP));
        el("cMunFG", QString::number(n.retCMun));
        fechar();
    }
    if (!n.veicPlaca.trimmed().isEmpty()) {
        abrir("veicTransp");
        el("placa", n.veicPlaca.trimmed());
        opc("UF", n.veicUF);
        fechar();
    }
    if (!n.reboquePlaca.trimmed().isEmpty()) {
        abrir("reboque");
        el("placa", n.reboquePlaca.trimmed());
        opc("UF", n.reboqueUF);
        fechar();
    }
    if (n.volume) {
        abrir("vol");
        el("qVol", QString::number(n.qVol));
        opc("esp", n.esp);
        opc("marca", n.marca);
        el("pesoL", n.pesoL.toFixed(3));
        el("pesoB", n.pesoB.toFixed(3));
        fechar();
    }
    fechar();   // transp

    // Billing is written only for an NF-e with an invoice number; its values appear only when
    // faturaValores is set.
    if (!nfce && !n.nFat.isEmpty()) {
        abrir("cobr");
        abrir("fat");
        el("nFat", n.nFat);
        if (n.faturaValores) {
            el("vOrig", v2(n.vOrig));
            el("vDesc", v2(n.fatDesc));
            el("vLiq", v2(n.vLiq));
        }
        fechar();
        for (const NFeDuplicata& d : n.duplicatas) {
            abrir("dup");
            el("nDup", d.nDup);
            // Due dates are written in ISO form.
            el("dVenc", d.dVenc.toString(Qt::ISODate));
            el("vDup", v2(d.vDup));
            fechar();
        }
        fechar();
    }

    PagamentosEscrever(w, n.pagamentos);

    // infAdic is written only when at least one of its two texts is non-blank.
    if (!n.infAdFisco.trimmed().isEmpty() || !n.infCpl.trimmed().isEmpty()) {
        abrir("infAdic");
        opc("infAdFisco", n.infAdFisco);
        opc("infCpl", n.infCpl);
        fechar();
    }
    if (n.exporta) {
        abrir("exporta");
        el("UFSaidaPais", n.UFSaidaPais.trimmed());
        el("xLocExporta", n.xLocExporta.trimmed());
        opc("xLocDespacho", n.xLocDespacho);
        fechar();
    }
    fechar();   // infNFe
    // The supplement is written after infNFe is closed but inside NFe, and only for an NFC-e that
    // has a QR code.
    if (nfce && !n.qrCode.isEmpty()) {
        abrir("infNFeSupl");
        el("qrCode", n.qrCode);
        el("urlChave", n.urlChave);
        fechar();
    }
    fechar();   // NFe
    w.writeEndDocument();
    return out;
}
