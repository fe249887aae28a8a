/*
 * Builds the XML messages that cancel an NF-e or CT-e and that void a range of NF-e numbers. Reads
 * the status fields of the authority's answers and assembles processed documents joining a signed
 * message with its protocol. The builders fill fixed templates with QString::arg and escape the
 * protocol number and justification. The readers scan answers with QXmlStreamReader through
 * grupoLer. The assemblers cut elements from raw text with primeiroElemento after semDeclaracao
 * strips the declaration.
 */
#include "Eventos.h"

#include "ClienteSoap.h"

#include <QXmlStreamReader>

namespace nfe {

namespace {

QString esc(const QString& s) { return s.toHtmlEscaped(); }

// The justification on one line: the layout allows no line breaks and no
// blanks at its ends.
QString justificativa(const QString& s) { return esc(s.simplified()); }

struct Lido {
    int cStat = 0;
    QString xMotivo, nProt;
};

// cStat, xMotivo and nProt of the first element named `grupo`; the ones
// found before it (the batch's) go to `fora` when given.
bool grupoLer(const QByteArray& xml, const QString& grupo, Lido& dentro, Lido* fora, QString* erro)
{
    QXmlStreamReader x(xml);
    bool achou = false, em = false;
    while (!x.atEnd()) {
        x.readNext();
        // Leaving the group ends the scan, so elements after it are never read.
        if (x.isEndElement() && x.name() == grupo && em) break;
        if (!x.isStartElement()) continue;
        const QStringView n = x.name();
        if (n == grupo) {
            achou = em = true;
            continue;
        }
        // Elements before the group go to fora, or are skipped when fora is null; those inside go
        // to dentro.
        Lido* alvo = em ? &dentro : fora;
        if (!alvo) continue;
        if (n == QLatin1String("cStat")) alvo->cStat = x.readElementText().toInt();
        else if (n == QLatin1String("xMotivo")) alvo->xMotivo = x.readElementText();
        else if (n == QLatin1String("nProt")) alvo->nProt = x.readElementText();
    }
    // A truncated document is not an error here. The group counts as found once its start tag was
    // seen.
    if (x.hasError() && x.error() != QXmlStreamReader::PrematureEndOfDocumentError) {
        if (erro) *erro = QStringLiteral("Resposta do web service ilegível: %1").arg(x.errorString());
        return false;
    }
    return achou;
}

QByteArray semDeclaracao(QByteArray xml)
{
    xml = xml.trimmed();
    // Surrounding blanks are trimmed too, so a declaration after leading whitespace is still
    // found.
    if (xml.startsWith("<?xml")) xml = xml.mid(xml.indexOf("?>") + 2).trimmed();
    return xml;
}

// The first element of that name as text, its namespace declared on it
// when it only inherited one.
QByteArray primeiroElemento(const QByteArray& xml, const QByteArray& nome, const QByteArray& espaco)
{
    // The tag with attributes is sought first, then the bare tag, and the first matching closing
    // tag after it ends the element. <retEvento versao="1.00"> becomes <retEvento xmlns="…"
    // versao="1.00"> when it declares no default namespace.
    const int i = xml.indexOf("<" + nome + " ") >= 0 ? xml.indexOf("<" + nome + " ") : xml.indexOf("<" + nome + ">");
    const QByteArray fecho = "</" + nome + ">";
    const int f = xml.indexOf(fecho, i);
    if (i < 0 || f < 0) return {};
    QByteArray el = xml.mid(i, f + fecho.size() - i);
    const int fimAbertura = el.indexOf('>');
    if (!el.left(fimAbertura).contains("xmlns=")) el.insert(1 + nome.size(), " xmlns=\"" + espaco + "\"");
    return el;
}

} // namespace

QString DataHoraFiscal(const QDateTime& d)
{
    const int seg = d.offsetFromUtc();
    // An offset of -10800 seconds gives 180 minutes and the suffix -03:00; an offset of zero gives
    // +00:00.
    const int min = std::abs(seg) / 60;
    return d.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + (seg < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        + QStringLiteral("%1:%2").arg(min / 60, 2, 10, QLatin1Char('0')).arg(min % 60, 2, 10, QLatin1Char('0'));
}

QByteArray EventoCancelamentoNFe(const EventoCancelamento& e)
{
    // The NF-e event Id carries the sequence in two digits (1 gives "01"); the CT-e one uses
    // three.
    const QString seq = QStringLiteral("%1").arg(e.nSeqEvento, 2, 10, QLatin1Char('0'));
    // Each multi-argument arg fills the lowest remaining placeholders in order: idLote is %1, then
    // the key %2, the sequence %3 and the key's first two digits %4 for cOrgao. The calls must
    // keep this order.
    return QStringLiteral("<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>%1</idLote>"
                          "<evento versao=\"1.00\"><infEvento Id=\"ID110111%2%3\"><cOrgao>%4</cOrgao><tpAmb>%5</tpAmb>"
                          "<CNPJ>%6</CNPJ><chNFe>%2</chNFe><dhEvento>%7</dhEvento><tpEvento>110111</tpEvento>"
                          "<nSeqEvento>%8</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\">"
                          "<descEvento>Cancelamento</descEvento><nProt>%9</nProt><xJust>%10</xJust></detEvento>"
                          "</infEvento></evento></envEvento>")
        .arg(e.idLote)
        .arg(e.chave, seq, e.chave.left(2))
        .arg(e.tpAmb)
        .arg(e.cnpj, DataHoraFiscal(e.dhEvento))
        .arg(e.nSeqEvento)
        .arg(esc(e.nProt), justificativa(e.xJust))
        .toUtf8();
}

QByteArray EventoCancelamentoCTe(const EventoCancelamento& e)
{
    const QString seq = QStringLiteral("%1").arg(e.nSeqEvento, 3, 10, QLatin1Char('0'));
    return QStringLiteral("<eventoCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\"><infEvento Id=\"ID110111%1%2\">"
                          "<cOrgao>%3</cOrgao><tpAmb>%4</tpAmb><CNPJ>%5</CNPJ><chCTe>%1</chCTe><dhEvento>%6</dhEvento>"
                          "<tpEvento>110111</tpEvento><nSeqEvento>%7</nSeqEvento><detEvento versaoEvento=\"4.00\"><evCancCTe>"
                          "<descEvento>Cancelamento</descEvento><nProt>%8</nProt><xJust>%9</xJust></evCancCTe></detEvento>"
                          "</infEvento></eventoCTe>")
        .arg(e.chave, seq, e.chave.left(2))
        .arg(e.tpAmb)
        .arg(e.cnpj, DataHoraFiscal(e.dhEvento))
        .arg(e.nSeqEvento)
        .arg(esc(e.nProt), justificativa(e.xJust))
        .toUtf8();
}

EventoRetorno EventoRetornoLer(const QByteArray& retorno)
{
    EventoRetorno r;
    // The CT-e form is recognised only by the text retEventoCTe appearing anywhere in the answer.
    const bool cte = retorno.contains("retEventoCTe");
    const QString grupo = cte ? QStringLiteral("retEventoCTe") : QStringLiteral("retEvento");
    Lido lote, ev;
    // The CT-e answer is the event's result itself; the NF-e batch wraps its results.
    if (cte) {
        if (!grupoLer(retorno, QStringLiteral("infEvento"), ev, nullptr, &r.erro)) {
            if (r.erro.isEmpty()) r.erro = QStringLiteral("A resposta não traz o resultado do evento.");
            return r;
        }
        // The CT-e answer has no separate batch level, so its batch status mirrors the event's.
        lote = ev;
    } else if (!grupoLer(retorno, grupo, ev, &lote, &r.erro)) {
        // When the event group is missing, a batch status read before it explains the refusal.
        if (r.erro.isEmpty())
            r.erro = lote.cStat ? QStringLiteral("Lote de evento recusado: %1 - %2").arg(lote.cStat).arg(lote.xMotivo)
                                : QStringLiteral("A resposta não traz o resultado do evento.");
        r.loteStat = lote.cStat;
        r.loteMotivo = lote.xMotivo;
        return r;
    }
    // ok only says that the event's result was read; whether the event was registered is in cStat.
    r.ok = true;
    r.loteStat = lote.cStat;
    r.loteMotivo = lote.xMotivo;
    r.cStat = ev.cStat;
    r.xMotivo = ev.xMotivo;
    r.nProt = ev.nProt;
    // For NF-e only the retEvento element is kept, with its inherited namespace declared on it,
    // ready for procEventoNFe.
    r.retEvento = cte ? semDeclaracao(retorno) : primeiroElemento(retorno, "retEvento", "http://www.portalfiscal.inf.br/nfe");
    return r;
}

QByteArray EventoProcessado(const QByteArray& eventoAssinado, const QByteArray& retEvento, bool cte)
{
    // The signed <evento> / <eventoCTe> without the batch around it.
    QByteArray ev = semDeclaracao(eventoAssinado);
    // The NF-e event is signed inside envEvento, so only its <evento> element is taken; the CT-e
    // event is its own root.
    if (!cte) ev = primeiroElemento(ev, "evento", "http://www.portalfiscal.inf.br/nfe");
    QByteArray ret = semDeclaracao(retEvento);
    if (cte)
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoCTe xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\">" + ev
            + ret + "</procEventoCTe>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">" + ev
        + ret + "</procEventoNFe>";
}

QByteArray NFeProcessada(const QByteArray& nfeAssinada, const QByteArray& retorno)
{
    const QByteArray ns = "http://www.portalfiscal.inf.br/nfe";
    const QByteArray doc = primeiroElemento(semDeclaracao(nfeAssinada), "NFe", ns);
    const QByteArray prot = primeiroElemento(retorno, "protNFe", ns);
    if (doc.isEmpty() || prot.isEmpty()) return {};
    QString id, digest;
    {
        QXmlStreamReader x(doc);
        while (!x.atEnd()) {
            if (x.readNext() != QXmlStreamReader::StartElement) continue;
            // The Id is read before the signature's DigestValue, where the scan stops, so infNFe
            // must precede the signature.
            if (x.name() == QLatin1String("infNFe")) id = x.attributes().value(QLatin1String("Id")).toString();
            else if (x.name() == QLatin1String("DigestValue")) {
                digest = x.readElementText().trimmed();
                break;
            }
        }
        // Malformed text in either part makes the result empty.
        if (x.hasError()) return {};
    }
    QString chave, digVal;
    int cStat = 0;
    {
        QXmlStreamReader x(prot);
        while (!x.atEnd()) {
            if (x.readNext() != QXmlStreamReader::StartElement) continue;
            if (x.name() == QLatin1String("chNFe")) chave = x.readElementText().trimmed();
            else if (x.name() == QLatin1String("digVal")) digVal = x.readElementText().trimmed();
            else if (x.name() == QLatin1String("cStat")) cStat = x.readElementText().toInt();
        }
        if (x.hasError()) return {};
    }
    // Only status 100 or 150 is joined into nfeProc, and only when the note's Id is "NFe" followed
    // by the protocol's key and digVal equals the note's digest; anything else returns empty.
    if ((cStat != 100 && cStat != 150) || chave.isEmpty() || id != QLatin1String("NFe") + chave || digest.isEmpty() || digVal != digest)
        return {};
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc xmlns=\"" + ns + "\" versao=\"4.00\">" + doc + prot + "</nfeProc>";
}

QByteArray InutilizacaoNFe(const Inutilizacao& i)
{
    const QString ano = i.ano.right(2);
    // ID, then cUF(2), the year's last two digits, the CNPJ, model(2), series(3) and first and
    // last number (9 each); the body repeats these values without padding.
    const QString id = QStringLiteral("ID%1%2%3%4%5%6%7")
                           .arg(i.cUF, 2, 10, QLatin1Char('0'))
                           .arg(ano, i.cnpj)
                           .arg(i.modelo, 2, 10, QLatin1Char('0'))
                           .arg(i.serie, 3, 10, QLatin1Char('0'))
                           .arg(i.inicio, 9, 10, QLatin1Char('0'))
                           .arg(i.fim, 9, 10, QLatin1Char('0'));
    return QStringLiteral("<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infInut Id=\"%1\"><tpAmb>%2</tpAmb>"
                          "<xServ>INUTILIZAR</xServ><cUF>%3</cUF><ano>%4</ano><CNPJ>%5</CNPJ><mod>%6</mod><serie>%7</serie>"
                          "<nNFIni>%8</nNFIni><nNFFin>%9</nNFFin><xJust>%10</xJust></infInut></inutNFe>")
        .arg(id)
        .arg(i.tpAmb)
        .arg(i.cUF)
        .arg(ano, i.cnpj)
        .arg(i.modelo)
        .arg(i.serie)
        .arg(i.inicio)
        .arg(i.fim)
        .arg(justificativa(i.xJust))
        .toUtf8();
}

InutilizacaoRetorno InutilizacaoRetornoLer(const QByteArray& retorno)
{
    InutilizacaoRetorno r;
    Lido l;
    // The voiding answer has no batch level, so only the infInut group is read.
    if (!grupoLer(retorno, QStringLiteral("infInut"), l, nullptr, &r.erro)) {
        if (r.erro.isEmpty()) r.erro = QStringLiteral("A resposta não traz o resultado da inutilização.");
        return r;
    }
    // ok means the group was found, not that the voiding was accepted; cStat tells that.
    r.ok = true;
    r.cStat = l.cStat;
    r.xMotivo = l.xMotivo;
    r.nProt = l.nProt;
    return r;
}

} // namespace nfe
