/*
 * Builds the tests' sample NFC-e and the other request bodies the fake authority in SefazFalsa.cpp
 * answers. NFCeExemploChave assembles the access key from the sample data, and NFCeExemplo reuses
 * that key for the Id attribute, cNF and cDV so the document agrees with its own key. The other
 * functions return bodies for a batch, a status query, a situation query, a cancellation event and
 * a voiding of a range. They fill fixed templates with QString::arg, and the caller signs any of
 * them that need a signature.
 */
#include "NFCeExemplo.h"

#include "platform/nfe/ChaveAcesso.h"

#include <QXmlStreamWriter>

// Fixes cUF 35, model 65 and tpEmis 1, takes only the date part of emissao and passes the rest of
// the fields to nfe::ChaveMontar.
QString NFCeExemploChave(const NFCeExemploDados& d)
{
    nfe::ChaveCampos c;
    c.cUF = 35;
    c.emissao = d.emissao.date();
    c.cnpj = d.cnpj;
    c.modelo = 65;
    c.serie = d.serie;
    c.numero = d.numero;
    c.tpEmis = 1;
    c.cNF = d.cNF;
    return nfe::ChaveMontar(c);
}

QByteArray NFCeExemplo(const NFCeExemploDados& d)
{
    // The key is built once. cNF is taken back from its characters 35 to 42 and cDV from its last
    // character, so ide repeats exactly what the Id carries, whatever padding ChaveMontar applies.
    const QString chave = NFCeExemploChave(d);
    QByteArray out;
    QXmlStreamWriter w(&out);
    // Writes one text element inside the element that is open at the time. Names go through
    // QLatin1String, so they must be plain ASCII.
    auto el = [&](const char* n, const QString& v) { w.writeTextElement(QLatin1String(n), v); };
    w.writeStartElement(QStringLiteral("NFe"));
    // The default namespace is declared on the root, so every element written below it belongs to
    // that namespace without repeating it.
    w.writeDefaultNamespace(QStringLiteral("http://www.portalfiscal.inf.br/nfe"));
    w.writeStartElement(QStringLiteral("infNFe"));
    w.writeAttribute(QStringLiteral("versao"), QStringLiteral("4.00"));
    // SefazFalsa::autorizar recovers the key by dropping these three leading characters of Id.
    w.writeAttribute(QStringLiteral("Id"), QStringLiteral("NFe") + chave);
    w.writeStartElement(QStringLiteral("ide"));
    el("cUF", QStringLiteral("35"));
    el("cNF", chave.mid(35, 8));
    el("natOp", QStringLiteral("VENDA"));
    el("mod", QStringLiteral("65"));
    el("serie", QString::number(d.serie));
    el("nNF", QString::number(d.numero));
    el("dhEmi", d.emissao.toString(Qt::ISODate));
    el("tpNF", QStringLiteral("1"));
    el("idDest", QStringLiteral("1"));
    el("cMunFG", QStringLiteral("3550308"));
    el("tpImp", QStringLiteral("4"));
    el("tpEmis", QStringLiteral("1"));
    el("cDV", chave.right(1));
    // Comes from the data, so a test can send a document whose environment differs from the
    // server's and get rejection 252.
    el("tpAmb", QString::number(d.tpAmb));
    el("finNFe", QStringLiteral("1"));
    el("indFinal", QStringLiteral("1"));
    el("indPres", QStringLiteral("1"));
    el("procEmi", QStringLiteral("0"));
    el("verProc", QStringLiteral("balcao 1.0"));
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("emit"));
    el("CNPJ", d.cnpj);
    el("xNome", QStringLiteral("EMPRESA TESTE LTDA"));
    el("xFant", QStringLiteral("LOJA DA AVENIDA"));
    w.writeStartElement(QStringLiteral("enderEmit"));
    el("xLgr", QStringLiteral("AVENIDA PAULISTA"));
    el("nro", QStringLiteral("1000"));
    el("xBairro", QStringLiteral("BELA VISTA"));
    el("cMun", QStringLiteral("3550308"));
    el("xMun", QStringLiteral("SAO PAULO"));
    el("UF", QStringLiteral("SP"));
    el("CEP", QStringLiteral("01310100"));
    el("cPais", QStringLiteral("1058"));
    el("xPais", QStringLiteral("BRASIL"));
    el("fone", QStringLiteral("1133334444"));
    w.writeEndElement();
    el("IE", QStringLiteral("111111111119"));
    el("CRT", QStringLiteral("1"));
    w.writeEndElement();
    // Prices are kept in integer cents so the total is an exact sum. With the default 3 items that
    // is 157 + 164 + 171 = 492 cents, written as 4.92.
    qint64 totalCent = 0;
    for (int i = 1; i <= d.itens; ++i) {
        const qint64 cent = 150 + i * 7;   // R$ 1,57 ...
        totalCent += cent;
        // Splits the cents into units and a zero-padded two-digit remainder. For example, 205
        // cents gives "2.05", not "2.5".
        const QString v = QStringLiteral("%1.%2").arg(cent / 100).arg(cent % 100, 2, 10, QLatin1Char('0'));
        w.writeStartElement(QStringLiteral("det"));
        w.writeAttribute(QStringLiteral("nItem"), QString::number(i));
        w.writeStartElement(QStringLiteral("prod"));
        el("cProd", QString::number(7890000 + i));
        el("cEAN", QStringLiteral("SEM GTIN"));
        // Only item 1 carries this fixed description. The others contain an apostrophe and an
        // accented letter, which QXmlStreamWriter escapes and encodes.
        el("xProd", i == 1 ? QStringLiteral("NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL")
                           : QStringLiteral("PARAFUSO SEXTAVADO D'ÁVILA %1").arg(i));
        el("NCM", QStringLiteral("73181500"));
        el("CFOP", QStringLiteral("5102"));
        el("uCom", QStringLiteral("UN"));
        el("qCom", QStringLiteral("1.0000"));
        el("vUnCom", v);
        el("vProd", v);
        el("cEANTrib", QStringLiteral("SEM GTIN"));
        el("uTrib", QStringLiteral("UN"));
        el("qTrib", QStringLiteral("1.0000"));
        el("vUnTrib", v);
        el("indTot", QStringLiteral("1"));
        w.writeEndElement();
        w.writeStartElement(QStringLiteral("imposto"));
        w.writeStartElement(QStringLiteral("ICMS"));
        w.writeStartElement(QStringLiteral("ICMSSN102"));
        el("orig", QStringLiteral("0"));
        el("CSOSN", QStringLiteral("102"));
        w.writeEndElement();
        w.writeEndElement();
        w.writeStartElement(QStringLiteral("PIS"));
        w.writeStartElement(QStringLiteral("PISOutr"));
        el("CST", QStringLiteral("99"));
        el("vBC", QStringLiteral("0.00"));
        el("pPIS", QStringLiteral("0.0000"));
        el("vPIS", QStringLiteral("0.00"));
        w.writeEndElement();
        w.writeEndElement();
        w.writeStartElement(QStringLiteral("COFINS"));
        w.writeStartElement(QStringLiteral("COFINSOutr"));
        el("CST", QStringLiteral("99"));
        el("vBC", QStringLiteral("0.00"));
        el("pCOFINS", QStringLiteral("0.0000"));
        el("vCOFINS", QStringLiteral("0.00"));
        w.writeEndElement();
        w.writeEndElement();
        w.writeEndElement();
        w.writeEndElement();
    }
    // The same total fills vProd, vNF and vPag. Freight, discount and every tax are written as
    // 0.00, so the three must be equal.
    const QString total = QStringLiteral("%1.%2").arg(totalCent / 100).arg(totalCent % 100, 2, 10, QLatin1Char('0'));
    w.writeStartElement(QStringLiteral("total"));
    w.writeStartElement(QStringLiteral("ICMSTot"));
    // An XSD sequence fixes element order, so these name lists must keep their order around vProd
    // and vNF.
    for (const char* n : {"vBC", "vICMS", "vICMSDeson", "vFCP", "vBCST", "vST", "vFCPST", "vFCPSTRet"}) el(n, QStringLiteral("0.00"));
    el("vProd", total);
    for (const char* n : {"vFrete", "vSeg", "vDesc", "vII", "vIPI", "vIPIDevol", "vPIS", "vCOFINS", "vOutro"}) el(n, QStringLiteral("0.00"));
    el("vNF", total);
    w.writeEndElement();
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("transp"));
    el("modFrete", QStringLiteral("9"));
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("pag"));
    w.writeStartElement(QStringLiteral("detPag"));
    el("tPag", QStringLiteral("01"));
    el("vPag", total);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();   // infNFe
    // infNFeSupl is written after infNFe is closed, as a sibling inside NFe. It is omitted
    // entirely when qrCode is empty, and urlChave is then ignored.
    if (!d.qrCode.isEmpty()) {
        w.writeStartElement(QStringLiteral("infNFeSupl"));
        el("qrCode", d.qrCode);
        el("urlChave", d.urlChave);
        w.writeEndElement();
    }
    w.writeEndElement();   // NFe
    return out;
}

// Each document is taken by value, so stripping its XML declaration leaves the caller's list
// untouched. A declaration cannot appear in the middle of the batch.
QByteArray EnviNFeMontarTeste(const QList<QByteArray>& nfes, qint64 idLote)
{
    QByteArray r = "<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><idLote>" + QByteArray::number(idLote)
        + "</idLote><indSinc>1</indSinc>";
    for (QByteArray n : nfes) {
        // Drops everything up to and including the first "?>". Documents without a leading
        // declaration are appended as they are.
        if (n.startsWith("<?xml")) n = n.mid(n.indexOf("?>") + 2);
        r += n;
    }
    return r + "</enviNFe>";
}

QByteArray ConsStatServTeste(int tpAmb, int cUF)
{
    // Fills tpAmb and cUF into a fixed STATUS query. No signature is involved.
    return QStringLiteral("<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>%1</tpAmb><cUF>%2</cUF>"
                          "<xServ>STATUS</xServ></consStatServ>").arg(tpAmb).arg(cUF).toUtf8();
}

QByteArray ConsSitNFeTeste(int tpAmb, const QString& chave)
{
    // The key is inserted without any check on its length or digits.
    return QStringLiteral("<consSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>%1</tpAmb>"
                          "<xServ>CONSULTAR</xServ><chNFe>%2</chNFe></consSitNFe>").arg(tpAmb).arg(chave).toUtf8();
}

QByteArray EventoCancelamentoTeste(int tpAmb, const QString& cnpj, const QString& chave, const QString& nProt, const QString& xJust)
{
    // The multi-argument arg calls replace the lowest-numbered placeholders first. %1 becomes the
    // key (used twice) and %2 its first two characters as cOrgao. %3 becomes tpAmb, %4 to %7
    // become CNPJ, the current time at -03:00, nProt and the escaped justification, and %8 becomes
    // "01". So Id reads ID110111, then the key, then 01.
    return QStringLiteral("<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>1</idLote><evento versao=\"1.00\">"
                          "<infEvento Id=\"ID110111%1%8\"><cOrgao>%2</cOrgao><tpAmb>%3</tpAmb><CNPJ>%4</CNPJ><chNFe>%1</chNFe>"
                          "<dhEvento>%5</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento>"
                          "<detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento><nProt>%6</nProt><xJust>%7</xJust></detEvento>"
                          "</infEvento></evento></envEvento>")
        .arg(chave, chave.left(2)).arg(tpAmb)
        .arg(cnpj, QDateTime::currentDateTime().toOffsetFromUtc(-3 * 3600).toString(Qt::ISODate), nProt, xJust.toHtmlEscaped(),
             QStringLiteral("01"))
        .toUtf8();
}

QByteArray InutilizacaoTeste(int tpAmb, const QString& cnpj, int modelo, int serie, qint64 ini, qint64 fin, int ano)
{
    // Zero-pads each part into the Id. For example, year 26, model 65, series 1 and range 5 to 7
    // give "ID3526", the CNPJ, "65", "001", "000000005" and "000000007". The element bodies below
    // carry model, series and range unpadded.
    const QString id = QStringLiteral("ID35%1%2%3%4%5%6").arg(ano, 2, 10, QLatin1Char('0')).arg(cnpj).arg(modelo, 2, 10, QLatin1Char('0'))
                           .arg(serie, 3, 10, QLatin1Char('0')).arg(ini, 9, 10, QLatin1Char('0')).arg(fin, 9, 10, QLatin1Char('0'));
    return QStringLiteral("<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infInut Id=\"%1\"><tpAmb>%2</tpAmb>"
                          "<xServ>INUTILIZAR</xServ><cUF>35</cUF><ano>%3</ano><CNPJ>%4</CNPJ><mod>%5</mod><serie>%6</serie>"
                          "<nNFIni>%7</nNFIni><nNFFin>%8</nNFFin><xJust>Numeracao pulada por falha do sistema</xJust></infInut></inutNFe>")
        .arg(id).arg(tpAmb).arg(ano, 2, 10, QLatin1Char('0')).arg(cnpj).arg(modelo).arg(serie).arg(ini).arg(fin)
        .toUtf8();
}
