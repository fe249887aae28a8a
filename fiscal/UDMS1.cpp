/*
 * Works a fiscal note (NF-e or NFC-e) through storage, files, the tax authority and printing.
 * Every operation starts from the process-wide DMS1Valores inputs, which notaChave turns into the
 * key that the NotaVincular helpers bind as :EMP, :NF, :MOD and :SER. Stored documents come from
 * NOTA_FISCAL_XML, falling back to the file named by ARQXML or to rebuilding the document.
 * Authority answers are parsed by NFeRetornoLer and eventosLer. Writes tied to a note go through
 * Db::Gravar under the single record NotaRegistro names, with copies to the support database kept
 * apart so their failures are only logged.
 */
#include "UDMS1.h"
#include "platform/db/Pendencia.h"

#include "UCupomNFCeDocumento.h"

#include "core/UConexao.h"
#include "core/UDM1.h"
#include "core/UErroSql.h"
#include "core/UFunctions.h"
#include "platform/db/DbError.h"
#include "platform/db/SqlQuery.h"
#include "platform/nfe/ClienteSoap.h"
#include "platform/nfe/Eventos.h"
#include "platform/nfe/NFeErro.h"
#include "platform/nfe/XmlAssinatura.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

TDMS1* DMS1 = nullptr;
DMS1Variaveis DMS1Valores;

namespace {

// Parses a required numeric input after trimming, so " 12 " gives 12. Text such as "12a" or an
// empty string throws NFeErro naming the field, rather than letting a 0 reach a key or a request.
int numero(const QString& texto, const char* campo)
{
    bool ok = false;
    const int v = texto.trimmed().toInt(&ok);
    if (!ok) throw nfe::NFeErro(QStringLiteral("Nota fiscal: %1 \"%2\" não é um número.").arg(QLatin1String(campo), texto));
    return v;
}

// Scans the whole document and reports whether the reader hit an error. It is used only to keep a
// damaged stored copy from being written out as the note's file.
bool xmlBemFormado(const QByteArray& xml)
{
    QXmlStreamReader r(xml);
    while (!r.atEnd()) r.readNext();
    return !r.hasError();
}

// Only the usable ('S') main document ('D') of the note qualifies; cancellation and voiding copies
// of the same key are ignored.
const QString kXmlArmazenado = QStringLiteral(
    "SELECT XMLNFE FROM NOTA_FISCAL_XML WHERE EMPCODIGO=:EMP and MODELO=:MOD and CODNF=:NF and SERIE=:SER and TIPDOC='D' and XMLSN='S'");

// The stored document of the note, empty when there is none.
QByteArray xmlArmazenado(const NotaFiscalChave& n)
{
    SqlQuery q(&DM1->ADOCExecut);
    q.setText(kXmlArmazenado);
    NotaVincular(q, n);
    q.open();
    // An absent row gives an empty array, which callers take to mean "no stored document".
    const QByteArray xml = q.isEmpty() ? QByteArray() : XmlDoCampo(q.field(QStringLiteral("XMLNFE")));
    q.close();
    return xml;
}

} // namespace

void TDMS1::LerConfiguracao() { configuracaoCarregar(DMS1Valores.NFeEmpresa, DMS1Valores.Config, Variante{}); }

// Throws NFeErro when NFeNumero is not a number. The company code comes from EmpresaFiscalCodigo,
// and model and series are bound trimmed.
NotaFiscalChave TDMS1::notaChave() const
{
    NotaFiscalChave n;
    n.empresa = EmpresaFiscalCodigo(DMS1Valores.NFeEmpresa);
    n.numero = numero(DMS1Valores.NFeNumero, "número");
    n.modelo = DMS1Valores.NFeModelo.trimmed();
    n.serie = DMS1Valores.NFeSerie.trimmed();
    return n;
}

QByteArray XmlDoCampo(const Field& f)
{
    // A binary column value is returned as it is; anything else is taken as text and encoded as
    // UTF-8.
    if (f.value().typeId() == QMetaType::QByteArray) return f.value().toByteArray();
    return f.asString().toUtf8();
}

QString NotaNaoEmitidaSql(const NotaFiscalChave& n, const QString& texto)
{
    // Literal values: they are the note's key, never typed text.
    return QStringLiteral("IF EXISTS(SELECT 1 FROM NOTA_FISCAL WITH (UPDLOCK,HOLDLOCK) WHERE EMPCODIGO=") + QString::number(n.empresa)
        + QStringLiteral(" AND NF=") + QString::number(n.numero) + QStringLiteral(" AND MODELO=") + SqlTexto(n.modelo)
        + QStringLiteral(" AND SERIE=") + SqlTexto(n.serie) + QStringLiteral(" AND NFIMP='S') THROW 50001,'") + texto
        + QStringLiteral("',1;\n");
}

// The recusas list holds exactly the one refusal text, so motivo can recognise it in a server
// error.
NotaCondicao NotaNaoEmitida(const NotaFiscalChave& n, const QString& texto) { return NotaCondicao{NotaNaoEmitidaSql(n, texto), {texto}}; }

QString NotaCondicao::motivo(const DbError& e) const
{
    // An unknown outcome never names a refusal, because the batch may or may not have run.
    if (e.incerto()) return {};
    // Returns the first refusal text found inside the server message; with several conditions, the
    // order of recusas decides which one is reported.
    for (const QString& r : recusas)
        if (e.mensagem().contains(r)) return r;
    return {};
}

QVariantMap NotaLinhaChave(const NotaFiscalChave& n)
{
    return {{QStringLiteral("EMPCODIGO"), n.empresa}, {QStringLiteral("NF"), n.numero}, {QStringLiteral("MODELO"), n.modelo},
            {QStringLiteral("SERIE"), n.serie}};
}

void NotaVincular(SqlQuery& q, const NotaFiscalChave& n)
{
    q.setParam(QStringLiteral("EMP"), n.empresa);
    q.setParam(QStringLiteral("NF"), n.numero);
    q.setParam(QStringLiteral("MOD"), n.modelo);
    q.setParam(QStringLiteral("SER"), n.serie);
}

// An upsert keyed on note plus TIPDOC, so one row is kept per kind of document. The XML parameter
// is converted to XML on the server, and XMLSN is set to 'S' on both paths.
QString NotaXmlLocalSql()
{
    return QStringLiteral(
        "IF EXISTS(SELECT CODNF FROM NOTA_FISCAL_XML WHERE CODNF=:NF AND EMPCODIGO=:EMP AND MODELO=:MOD AND TIPDOC=:TIP AND SERIE=:SER)\n"
        "BEGIN UPDATE NOTA_FISCAL_XML SET XMLNFE=CONVERT(XML,:XML),XMLSN='S' WHERE CODNF=:NF AND EMPCODIGO=:EMP AND MODELO=:MOD AND TIPDOC=:TIP AND SERIE=:SER END\n"
        "ELSE BEGIN Insert Into NOTA_FISCAL_XML(EMPCODIGO,CODNF,MODELO,SERIE,TIPDOC,XMLNFE,XMLSN)Values(:EMP,:NF,:MOD,:SER,:TIP,CONVERT(XML,:XML),'S') END\n");
}

QString NotaXmlSuporteSql()
{
    // Each parameter is bound once into a variable and reused, because the support table has its
    // own column names (docemp, doccod and so on). docdat is set only when the row is inserted,
    // never on update.
    return QStringLiteral(
        "DECLARE @EMP INT=:DOCEMP,@COD INT=:NF,@MOD VARCHAR(10)=:MOD,@SER VARCHAR(3)=:SER,@TIP varchar(3)=:TIP,@XML VARBINARY(MAX)=:XML\n"
        "IF EXISTS(SELECT doccod FROM nota_fiscal_xml WHERE doccod=@COD AND docemp=@EMP AND docmod=@MOD and docser=@SER and doctip=@TIP)\n"
        "BEGIN UPDATE nota_fiscal_xml SET docxml=CONVERT(XML,@XML) WHERE doccod=@COD AND docemp=@EMP AND docmod=@MOD and docser=@SER and doctip=@TIP END\n"
        "ELSE BEGIN Insert Into nota_fiscal_xml(docemp,docmod,docser,doctip,doccod,docxml,docdat)Values(@EMP,@MOD,@SER,@TIP,@COD,CONVERT(XML,@XML),getdate()) END");
}

void NotaXmlLocalGravar(const NotaFiscalChave& n, QChar tipo, const QByteArray& xml, const QString& oQue)
{
    // The write's description carries the document kind and a SHA-256 hex digest of the bytes
    // instead of the XML itself.
    const QVariantMap enviado{{QStringLiteral("TIPO"), QStringLiteral("documento ") + tipo},
                              {QStringLiteral("RESUMO"), QString::fromLatin1(QCryptographicHash::hash(xml, QCryptographicHash::Sha256).toHex())}};
    // The lambda captures n, tipo and xml by reference and runs inside Db::Gravar, so it must not
    // outlive this call. Any DbError escapes to the caller.
    Db::Gravar(NotaRegistro(n), oQue, Db::Envio{enviado, QStringLiteral("nota ") + QString::number(n.numero), {}},
               [&] {
                   SqlQuery q(&DM1->ADOCExecut);
                   q.setText(NotaXmlLocalSql());
                   NotaVincular(q, n);
                   q.setParam(QStringLiteral("TIP"), QString(tipo));
                   q.setParam(QStringLiteral("XML"), xml);
                   q.execSql();
                   return QVariant();
               },
               Db::Leitura{});
}

void NotaXmlSuporteGravar(int docemp, const NotaFiscalChave& n, QChar tipo, const QByteArray& xml)
{
    // The maker's copy is one of its services: off without its settings or a checked link.
    if (!SuporteVerificado(DMS1->ADOCSuporte.destino())) return;
    // The support connection is used here, never DM1's, so this copy does not take part in the
    // local note's transaction.
    SqlQuery q(&DMS1->ADOCSuporte);
    q.setText(NotaXmlSuporteSql());
    q.setParam(QStringLiteral("DOCEMP"), docemp);
    q.setParam(QStringLiteral("NF"), n.numero);
    q.setParam(QStringLiteral("MOD"), n.modelo);
    q.setParam(QStringLiteral("SER"), n.serie);
    q.setParam(QStringLiteral("TIP"), QString(tipo));
    q.setParam(QStringLiteral("XML"), xml);
    q.execSql();
}

QString NotaCancelarLiberarSql()
{
    // The receipt of this note (model and series included: numbers repeat
    // across them); a sale stays linked while another live note of the
    // company comes from a receipt that holds it.
    return QStringLiteral(
        "DECLARE @CX INT\n"
        "UPDATE NOTA_FISCAL SET CANCELADA=:CAN WHERE EMPCODIGO=:EMP AND MODELO=:MOD AND SERIE=:SER AND NF=:NF\n"
        "Update NOTA_FISCAL_NFe SET PROTOCOCAN=:PROTCAN WHERE CODNF=:NF and EMPCODIGO=:EMP and SERIE=:SER and MODELO=:MOD\n"
        "select @CX=CAIREC from NOTA_FISCAL WHERE EMPCODIGO=:EMP AND NF=:NF AND MODELO=:MOD AND SERIE=:SER\n"
        "Update SAIDA Set SAIDA=NULL,FATSN='N',NFE_COD=null,NFE_EMP=null WHERE exists(SELECT CODIGO FROM CAIXA_RECEB_PEDIDO WHERE "
        "PEDIDO=CODVEN AND EMPCODIGO=EMPVEN AND CODIGO=@CX AND EMPCOD=:EMP)\n"
        "and not exists(SELECT P.CODIGO FROM CAIXA_RECEB_PEDIDO P,NOTA_FISCAL N WHERE P.CODVEN=SAIDA.PEDIDO AND P.EMPVEN=SAIDA.EMPCODIGO "
        "AND P.CODIGO=N.CAIREC AND P.EMPCOD=N.EMPCODIGO AND N.EMPCODIGO=:EMP AND N.CANCELADA='N' "
        "AND NOT (N.NF=:NF AND N.MODELO=:MOD AND N.SERIE=:SER))\n");
}

QString NotaRegistro(const NotaFiscalChave& n)
{
    // Every write on a note uses this record name, built from all four key parts, so notes that
    // share a number across models or series stay distinct.
    return Db::Registro(QStringLiteral("nota.fiscal"), {n.empresa, n.numero, n.modelo, n.serie});
}

std::optional<NotaStatusAutoridade> NotaStatusDaAutoridade(int cStat)
{
    // An unlisted status returns nullopt, and callers then leave NFIMP and CANCELADA as they are.
    switch (cStat) {
    case 100: case 150: return NotaStatusAutoridade{QStringLiteral("S"), QStringLiteral("N")};
    case 101: case 151: return NotaStatusAutoridade{QStringLiteral("S"), QStringLiteral("S")};
    case 102: case 110: case 301: case 302: return NotaStatusAutoridade{QStringLiteral("N"), QStringLiteral("I")};
    default: return std::nullopt;
    }
}

bool ArquivoFiscalGravar(const QString& windows, const QByteArray& xml)
{
    // CaminhoFiscal throws for a path it rejects. That case and a failed write both come back as
    // false, never as an exception.
    try {
        const QFileInfo f(nfe::CaminhoFiscal(windows));
        return nfe::ArquivoPrivadoGravar(f.absolutePath(), f.fileName(), xml);
    } catch (const nfe::NFeErro&) {
        return false;
    }
}

QByteArray ArquivoFiscalLer(const QString& windows)
{
    try {
        QFile f(nfe::CaminhoFiscal(windows));
        // An unreadable or missing file gives the same empty result as a rejected path.
        if (f.open(QIODevice::ReadOnly)) return f.readAll();
    } catch (const nfe::NFeErro&) {
    }
    return {};
}

bool ArquivoFiscalExiste(const QString& windows)
{
    try {
        // A blank path is treated as no file before CaminhoFiscal is asked, so it never reaches
        // path mapping.
        return !windows.trimmed().isEmpty() && QFileInfo(nfe::CaminhoFiscal(windows)).isFile();
    } catch (const nfe::NFeErro&) {
        return false;
    }
}

void TDMS1::LocalizarArquivo()
{
    const NotaFiscalChave n = notaChave();
    // 1.
    {
        SqlQuery q(&DM1->ADOCExecut);
        // Joins the NF-e row to its note on all four key parts. No match leaves NFeCancelada,
        // NFeArquivoXml and NFeChave empty, and step 2 then throws.
        q.setText(QStringLiteral("select CANCELADA,ARQXML,CHAVE from NOTA_FISCAL_NFe NA,NOTA_FISCAL NF where NF.EMPCODIGO=NA.EMPCODIGO AND "
                                 "NF.MODELO=NA.MODELO AND NF.SERIE=NA.SERIE and NF=CODNF and NF.EMPCODIGO=:EMP AND NF.MODELO=:MOD AND "
                                 "NF.SERIE=:SER and NF=:NF"));
        NotaVincular(q, n);
        q.open();
        const bool tem = !q.isEmpty();
        DMS1Valores.NFeCancelada = tem ? q.field(QStringLiteral("CANCELADA")).asTrimmed() : QString();
        DMS1Valores.NFeArquivoXml = tem ? q.field(QStringLiteral("ARQXML")).asTrimmed() : QString();
        DMS1Valores.NFeChave = tem ? q.field(QStringLiteral("CHAVE")).asTrimmed() : QString();
        q.close();
    }
    // 2. The file's folder; a note without a path or with one outside the root stops here.
    if (DMS1Valores.NFeArquivoXml.isEmpty()) throw nfe::NFeErro(QStringLiteral("A nota fiscal não tem arquivo XML registrado."));
    // Creating the folder up front lets the restore in step 4, and anything notafiscalenviar
    // writes, land in a folder that already exists.
    const QFileInfo arquivo(nfe::CaminhoFiscal(DMS1Valores.NFeArquivoXml));
    if (!QDir().mkpath(arquivo.absolutePath()))
        throw nfe::NFeErro(QStringLiteral("Não foi possível criar a pasta %1.").arg(arquivo.absolutePath()));
    // 3. From here on the note is printed with whatever there is.
    try {
        if (arquivo.isFile()) return;
        // 4.
        const QByteArray xml = xmlArmazenado(n);
        if (!xml.isEmpty()) {
            // A stored copy that fails the well-formedness check is not written out, and the
            // method still returns. The result of the file write is ignored.
            if (xmlBemFormado(xml)) ArquivoFiscalGravar(DMS1Valores.NFeArquivoXml, xml);
            return;
        }
        // 5. Neither file nor stored copy: the document is made again from the note.
        notafiscalenviar();
    } catch (const std::exception&) {
    }
}

void TDMS1::xmlcarregar()
{
    // Prefers the stored document; xmlcriar is only reached when there is no usable 'D' row.
    const QByteArray xml = xmlArmazenado(notaChave());
    if (!xml.isEmpty()) {
        NotasFiscais = xml;
        return;
    }
    xmlcriar();
}

const NFeEventoRegistrado* NFeRetorno::cancelamento() const
{
    for (const NFeEventoRegistrado& e : eventos)
        if (e.tpEvento == QLatin1String("110111") && (e.cStat == 135 || e.cStat == 155)) return &e;
    return nullptr;
}

namespace {

// Each <procEventoNFe> of the answer as its own document, namespace declared.
std::vector<NFeEventoRegistrado> eventosLer(const QByteArray& xml)
{
    std::vector<NFeEventoRegistrado> r;
    const QByteArray fecho = "</procEventoNFe>";
    // Finds each event by text search rather than parsing, then parses each piece on its own.
    // Setting i to the end of the piece below keeps the search from matching inside it again.
    for (int i = xml.indexOf("<procEventoNFe"); i >= 0; i = xml.indexOf("<procEventoNFe", i + 1)) {
        const int f = xml.indexOf(fecho, i);
        // An opening tag without a closing one ends the scan, so a truncated tail is dropped.
        if (f < 0) break;
        QByteArray el = xml.mid(i, f + fecho.size() - i);
        // 14 is the length of "<procEventoNFe", so the default namespace is inserted right after
        // the element name when its opening tag declares none.
        if (!el.left(el.indexOf('>')).contains("xmlns=")) el.insert(14, " xmlns=\"http://www.portalfiscal.inf.br/nfe\"");
        NFeEventoRegistrado e;
        e.documento = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + el;
        QXmlStreamReader x(el);
        bool emRet = false;
        while (!x.atEnd()) {
            // The event's own tpEvento is read before retEvento; cStat, xMotivo and nProt are
            // taken only from inside retEvento, so values in the request half are never mistaken
            // for the result.
            if (x.readNext() != QXmlStreamReader::StartElement) continue;
            const QStringView n = x.name();
            if (n == QLatin1String("retEvento")) emRet = true;
            else if (n == QLatin1String("tpEvento") && !emRet) e.tpEvento = x.readElementText().trimmed();
            else if (emRet && n == QLatin1String("cStat")) e.cStat = x.readElementText().toInt();
            else if (emRet && n == QLatin1String("xMotivo")) e.xMotivo = x.readElementText();
            else if (emRet && n == QLatin1String("nProt")) e.nProt = x.readElementText().trimmed();
        }
        // An event that does not parse is left out, while the others are still returned.
        if (!x.hasError()) r.push_back(std::move(e));
        i = f;
    }
    return r;
}

} // namespace

NFeRetorno NFeRetornoLer(const nfe::RespostaSoap& r)
{
    NFeRetorno t;
    t.ok = r.ok;
    t.erro = r.erro;
    // A transport failure returns ok false with the transport error, and eventos and conteudo stay
    // empty.
    if (!r.ok) return t;
    t.conteudo = r.retorno;
    QXmlStreamReader x(r.retorno);
    // nivel tracks element depth, with the root at 1. readElementText consumes the end tag, so the
    // texto lambda undoes the increment itself.
    int nivel = 0;
    bool emProt = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isEndElement()) {
            if (x.name() == QLatin1String("infProt")) emProt = false;
            --nivel;
            continue;
        }
        if (!x.isStartElement()) continue;
        ++nivel;
        const QStringView n = x.name();
        if (n == QLatin1String("infProt")) {
            // Fields found inside infProt fill the prot* members and nProt/digVal, keeping the
            // protocol's status apart from the message's.
            emProt = t.temProtocolo = true;
            continue;
        }
        auto texto = [&] {
            const QString s = x.readElementText(QXmlStreamReader::SkipChildElements);
            --nivel;
            return s;
        };
        if (emProt) {
            if (n == QLatin1String("cStat")) t.protStat = texto().toInt();
            else if (n == QLatin1String("xMotivo")) t.protMotivo = texto();
            else if (n == QLatin1String("nProt")) t.nProt = texto().trimmed();
            else if (n == QLatin1String("digVal")) t.digVal = texto().trimmed();
            continue;
        }
        // Message-level fields are taken only from direct children of the root, so same-named
        // elements deeper in the tree cannot overwrite them.
        if (nivel != 2) continue;
        if (n == QLatin1String("tpAmb")) t.tpAmb = texto();
        else if (n == QLatin1String("verAplic")) t.verAplic = texto();
        else if (n == QLatin1String("cUF")) t.cUF = texto();
        else if (n == QLatin1String("cStat")) t.cStat = texto().toInt();
        else if (n == QLatin1String("xMotivo")) t.xMotivo = texto();
        else if (n == QLatin1String("nRec")) t.nRec = texto();
    }
    // Unreadable XML turns the whole answer into a failure, even though some fields may already
    // have been filled.
    if (x.hasError()) {
        t.ok = false;
        t.erro = QStringLiteral("Resposta do web service ilegível: %1").arg(x.errorString());
        return t;
    }
    t.eventos = eventosLer(r.retorno);
    return t;
}

NFeRetorno NFeConsultar(nfe::ComponenteDocumentos& c, int tpAmb, const QString& chave)
{
    try {
        // The last argument labels the exchange with the key, e.g. "cons-" followed by the 44
        // digits.
        return NFeRetornoLer(nfe::ServicoEnviar(c, QStringLiteral("NfeConsultaProtocolo"), CupomConsSitNFe(tpAmb, chave),
                                                QStringLiteral("cons-") + chave));
    } catch (const nfe::NFeErro& e) {
        NFeRetorno t;
        t.erro = e.mensagem();
        return t;
    }
}

nfe::InutilizacaoRetorno NotaInutilizar(nfe::ComponenteDocumentos& c, const nfe::Inutilizacao& i, QByteArray* resposta)
{
    // The component's model is switched before signing and sending: 65 selects NFC-e, and any
    // other model NF-e.
    c.geral.modelo = i.modelo == 65 ? nfe::ModeloDF::NFCe : nfe::ModeloDF::NFe;
    const QByteArray pedido = nfe::XmlAssinar(nfe::InutilizacaoNFe(i), QStringLiteral("infInut"), c.certificadoCarregado());
    const nfe::RespostaSoap r = nfe::ServicoEnviar(c, QStringLiteral("NfeInutilizacao"), pedido, QStringLiteral("inut-%1").arg(i.inicio));
    if (!r.ok) throw nfe::NFeErro(r.erro);
    const nfe::InutilizacaoRetorno ret = nfe::InutilizacaoRetornoLer(r.retorno);
    if (!ret.ok) throw nfe::NFeErro(ret.erro);
    // resposta is filled only once the answer has been read successfully. On either throw it keeps
    // whatever the caller passed in.
    if (resposta) *resposta = r.retorno;
    return ret;
}

void TDMS1::notafiscalInutilizar()
{
    // 1.
    LerConfiguracao();
    // The voiding is always requested for the current calendar year.
    DMS1Valores.NFeAno = QString::number(QDate::currentDate().year());
    DMS1Valores.NFeInutilizada = false;
    DMS1Valores.NFeInutRetorno.clear();
    const NotaFiscalChave n = notaChave();

    // 2.
    nfe::Inutilizacao i;
    i.tpAmb = ACBrNFe1.webServices.ambiente;
    i.cUF = DMS1Valores.Config.CODEST;
    i.ano = DMS1Valores.NFeAno;
    // Only the digits of NFeCnpj are sent.
    i.cnpj = NumerosExtrair(DMS1Valores.NFeCnpj);
    i.modelo = numero(n.modelo, "modelo");
    i.serie = numero(n.serie, "série");
    i.inicio = numero(DMS1Valores.NFeNumeroInicial, "número inicial");
    i.fim = numero(DMS1Valores.NFeNumeroFinal, "número final");
    i.xJust = DMS1Valores.NFeJustificativa;
    QByteArray resposta;
    const nfe::InutilizacaoRetorno ret = NotaInutilizar(ACBrNFe1, i, &resposta);
    DMS1Valores.NFeInutRetorno = resposta;

    // 3.
    if (ret.cStat == 102) {
        DMS1Valores.NFeInutMensagem = QStringLiteral("Faixa inutilizado com sucesso!");
        DMS1Valores.NFeInutilizada = true;
    } else if (ret.cStat == 241) {
        DMS1Valores.NFeInutMensagem = QStringLiteral("Faixa já foi utilizada!");
    } else if (ret.cStat == 563) {
        DMS1Valores.NFeInutMensagem = QStringLiteral("Já existe pedido de inutilização!");
        DMS1Valores.NFeInutilizada = true;
    }
    if (!DMS1Valores.NFeInutilizada) return;

    // 4. The note voided and its sales released, in one transaction under the
    // note's record; a failure reaches the caller.
    {
        SqlQuery q(&DM1->ADOCExecut);
        // XACT_ABORT makes any failing statement roll back the whole batch, so the note's mark and
        // the release of its sales are written together or not at all.
        q.setText(QStringLiteral("SET XACT_ABORT ON\nBEGIN TRANSACTION\n") + NotaCancelarLiberarSql() + QStringLiteral("\nCOMMIT TRANSACTION"));
        NotaVincular(q, n);
        q.setParam(QStringLiteral("CAN"), QStringLiteral("I"));
        q.setParam(QStringLiteral("PROTCAN"), ret.nProt);
        // Describes the row state this write leaves (CANCELADA 'I' on the note's NOTA_FISCAL row).
        // alemDasLinhas names what the batch also does that this row does not show.
        Db::Leitura leitura(Db::Linha{QStringLiteral("NOTA_FISCAL"), NotaLinhaChave(n), {{QStringLiteral("CANCELADA"), QStringLiteral("I")}}});
        leitura.alemDasLinhas = QStringLiteral("o protocolo da inutilização e a liberação das vendas seguem no mesmo lote");
        Db::Gravar(NotaRegistro(n), QStringLiteral("a inutilização da nota"),
                   Db::Envio{{{QStringLiteral("TIPO"), QStringLiteral("inutilização")}, {QStringLiteral("PROTOCOLO"), ret.nProt}},
                             QStringLiteral("nota ") + QString::number(n.numero), {}},
                   [&] {
                       q.execSql();
                       return QVariant();
                   },
                   leitura);
    }
    // 5. The answer kept with the note.
    try {
        // The voiding is already committed at this point, so a failure to keep the answer is
        // logged and does not undo it.
        NotaXmlLocalGravar(n, QLatin1Char('I'), resposta, QStringLiteral("a resposta da inutilização"));
    } catch (const DbError&) {
        ErroSqlRegistrar(NotaXmlLocalSql(), QStringLiteral("Nota Fiscal"), QStringLiteral("Inutilização"), QStringLiteral("Envio de cupom para banco"));
    }
    // 6. And in support.
    try {
        // The support copy is stored under the note's own company code as docemp.
        NotaXmlSuporteGravar(n.empresa, n, QLatin1Char('I'), resposta);
    } catch (const DbError&) {
        ErroSqlRegistrar(NotaXmlSuporteSql(), QStringLiteral("Nota Fiscal"), QStringLiteral("Inutilização"), QStringLiteral("Envio de cupom para cloud"));
    }
}

void TDMS1::ImprimirDANFE()
{
    LerConfiguracao();
    // Reads NFeCancelada as the last LocalizarArquivo left it, not as the database has it now.
    DanfeCancelada = DMS1Valores.NFeCancelada == QLatin1String("S");
    const NotaFiscalChave n = notaChave();
    const QByteArray xml = xmlArmazenado(n);
    // Without a stored 'D' document nothing is printed and no error is raised.
    if (xml.isEmpty()) return;
    NotasFiscais = xml;
    Imprimir(NotaProtocoloFaltante(n, xml));
}

QString NotaProtocoloFaltante(const NotaFiscalChave& n, const QByteArray& xml)
{
    // A document that already carries its protNFe block needs no protocol from the table.
    if (xml.contains("<protNFe")) return {};
    SqlQuery q(&DM1->ADOCExecut);
    q.setText(QStringLiteral("select PROTOCOLO from NOTA_FISCAL_NFe where EMPCODIGO=:EMP and CODNF=:NF and MODELO=:MOD and SERIE=:SER"));
    NotaVincular(q, n);
    q.open();
    // A missing NOTA_FISCAL_NFe row gives an empty protocol, the same as a document that has one.
    const QString protocolo = q.isEmpty() ? QString() : q.field(QStringLiteral("PROTOCOLO")).asTrimmed();
    q.close();
    return protocolo;
}

void TDMS1::nfeImprimir()
{
    LerConfiguracao();
    SqlQuery q(&DM1->ADOCExecut);
    // Reads the document and the cancelled mark in one query. A stored XML without its NOTA_FISCAL
    // row is therefore not found.
    q.setText(QStringLiteral("SELECT A.XMLNFE,CANCELADA FROM NOTA_FISCAL_XML A,NOTA_FISCAL N WHERE A.EMPCODIGO=N.EMPCODIGO and "
                             "A.MODELO=N.MODELO and CODNF=NF and A.SERIE=N.SERIE and TIPDOC='D' and A.EMPCODIGO=:EMP and A.MODELO=:MOD and "
                             "A.CODNF=:NF and A.SERIE=:SER and XMLSN='S'"));
    const NotaFiscalChave n = notaChave();
    NotaVincular(q, n);
    q.open();
    if (q.isEmpty()) return;
    NotasFiscais = XmlDoCampo(q.field(QStringLiteral("XMLNFE")));
    DanfeCancelada = q.field(QStringLiteral("CANCELADA")).asTrimmed() == QLatin1String("S");
    q.close();
    // The protocol is looked up only when the loaded document lacks protNFe.
    Imprimir(NotaProtocoloFaltante(n, NotasFiscais));
}
