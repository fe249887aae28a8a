#include "UCancelNFeChave.h"

#include "UDMACBr.h"
#include "UDMS1.h"
#include "core/UDM1.h"
#include "core/UErroSql.h"
#include "core/UFunctions.h"
#include "platform/db/Conferencia.h"
#include "platform/db/DbError.h"
#include "platform/db/Pendencia.h"
#include "platform/db/SqlQuery.h"
#include "platform/nfe/ClienteSoap.h"
#include "platform/nfe/Eventos.h"
#include "platform/nfe/NFeErro.h"
#include "platform/nfe/XmlAssinatura.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

CancelNFeChaveVariaveis CancelNFeChave;
TFCancelNFeChave* FCancelNFeChave = nullptr;

namespace {

const QString kApp = QStringLiteral("Nota Fiscal");
const QString kTela = QStringLiteral("Cancelamento por Chave de acesso");

QString MensagemEventoDesconhecido()
{
    return QStringLiteral("A SEFAZ não respondeu ao cancelamento: não se sabe se ele foi registrado. Ele fica pendente na nota: ao "
                          "confirmar de novo ou abrir a nota de novo, a SEFAZ é consultada e um cancelamento já registrado é guardado, "
                          "sem outro evento.");
}

int inteiro(const QString& texto, const char* campo)
{
    bool ok = false;
    const int v = texto.trimmed().toInt(&ok);
    if (!ok) throw nfe::NFeErro(QStringLiteral("Cancelamento: %1 \"%2\" não é um número.").arg(QLatin1String(campo), texto));
    return v;
}

NotaFiscalChave notaDasEntradas()
{
    const CancelNFeChaveVariaveis& c = CancelNFeChave;
    NotaFiscalChave n;
    n.empresa = inteiro(c.CancelChaveEmpresa, "empresa");
    n.numero = inteiro(c.CancelChaveNumero, "número");
    n.modelo = c.CancelChaveModelo.trimmed();
    n.serie = c.CancelChaveSerie.trimmed();
    return n;
}

// The event of the inputs; the key goes as its digits, whatever prefix it was stored with.
nfe::EventoCancelamento eventoMontar(const nfe::ComponenteDocumentos& c, const QString& justificativa)
{
    nfe::EventoCancelamento e;
    e.tpAmb = c.webServices.ambiente;
    e.chave = NumerosExtrair(CancelNFeChave.CancelChaveAcesso);
    e.cnpj = NumerosExtrair(DMS1Valores.NFeCnpj);
    e.dhEvento = QDateTime::currentDateTime();
    e.xJust = justificativa;
    e.nProt = CancelNFeChave.CancelChaveProtocolo.trimmed();
    e.idLote = 1;
    return e;
}

struct Resposta {
    nfe::EventoRetorno ret;
    QByteArray eventoAssinado;
};

// The event through the NF-e services (models 55, 65 and 59). Throws DbError
// (incerto) when no answer came, NFeErro when the answer has no event result.
Resposta nfeEnviar(const QString& justificativa)
{
    TDMS1& m = *DMS1;
    m.LerConfiguracao();
    const QString modelo = CancelNFeChave.CancelChaveModelo.trimmed();
    if (modelo == QLatin1String("55")) m.ACBrNFe1.geral.modelo = nfe::ModeloDF::NFe;
    else if (modelo == QLatin1String("65")) m.ACBrNFe1.geral.modelo = nfe::ModeloDF::NFCe;
    const nfe::EventoCancelamento e = eventoMontar(m.ACBrNFe1, justificativa);
    Resposta r;
    r.eventoAssinado = nfe::XmlAssinar(nfe::EventoCancelamentoNFe(e), QStringLiteral("infEvento"), m.ACBrNFe1.certificadoCarregado());
    const nfe::RespostaSoap s = nfe::ServicoEnviar(m.ACBrNFe1, QStringLiteral("RecepcaoEvento"), r.eventoAssinado, QStringLiteral("canc-") + e.chave);
    // Without an answer the event may be registered already: unknown, not
    // refused. The authority is asked what it holds (the note's consultation).
    if (!s.ok) throw DbError(MensagemEventoDesconhecido() + QLatin1Char('\n') + s.erro, {}, {}, true);
    r.ret = nfe::EventoRetornoLer(s.retorno);
    if (!r.ret.ok) throw nfe::NFeErro(r.ret.erro);
    return r;
}

// The event through the CT-e services; a failed sending reads as an answer without status.
Resposta cteEnviar(const QString& justificativa)
{
    CTeConfigurar(CancelNFeChave.CancelChaveEmpresa);
    TDMACBr& m = *DMACBr;
    const nfe::EventoCancelamento e = eventoMontar(m.ACBrCTe1, justificativa);
    Resposta r;
    try {
        r.eventoAssinado = nfe::XmlAssinar(nfe::EventoCancelamentoCTe(e), QStringLiteral("infEvento"), m.ACBrCTe1.certificadoCarregado());
        const nfe::RespostaSoap s = nfe::ServicoEnviar(m.ACBrCTe1, QStringLiteral("RecepcaoEvento"), r.eventoAssinado, QStringLiteral("canc-") + e.chave);
        if (s.ok) r.ret = nfe::EventoRetornoLer(s.retorno);
        else r.ret.xMotivo = r.ret.loteMotivo = s.erro;
    } catch (const nfe::NFeErro& x) {
        r.ret.xMotivo = r.ret.loteMotivo = x.mensagem();
    }
    return r;
}

// How the operator knows the note, at the start's message too: its number and series.
QString documento(const NotaFiscalChave& n)
{
    QString s = QStringLiteral("nota ") + QString::number(n.numero);
    if (!n.serie.trimmed().isEmpty()) s += QStringLiteral(" série ") + n.serie.trimmed();
    return s;
}

// What a cancellation stores: the 'C' document (when the answer has one),
// the note cancelled with the event's protocol and its sales released, in
// one transaction. A duplicate (573) without its proof never replaces a
// protocol kept before.
struct Cancelamento {
    QString chave;        // 44 digits
    int status = 0;       // the authority's answer
    QString protocolo;    // the event's, empty when the answer lacks it
    QByteArray xml;       // the event with its answer, empty when the answer lacks it
    QString cancelada = QStringLiteral("S");   // 'I' for a denied note
};

QVariantMap enviadoDe(const Cancelamento& c)
{
    return {{QStringLiteral("TIPO"), QStringLiteral("cancelamento")}, {QStringLiteral("CHAVE"), c.chave},
            {QStringLiteral("STATUS"), c.status},                     {QStringLiteral("PROTOCOLO"), c.protocolo},
            {QStringLiteral("XML"), c.xml},                           {QStringLiteral("CANCELADA"), c.cancelada}};
}

void cancelamentoEscrever(const NotaFiscalChave& n, const Cancelamento& c)
{
    QString marcas = NotaCancelarLiberarSql();
    if (c.protocolo.isEmpty())
        marcas.replace(QStringLiteral("SET PROTOCOCAN=:PROTCAN WHERE "),
                       QStringLiteral("SET PROTOCOCAN=:PROTCAN WHERE :PROTCAN<>'' AND ISNULL(PROTOCOCAN,'')='' AND "));
    const bool guardar = !c.xml.isEmpty();
    SqlQuery q(&DM1->ADOCExecut);
    q.setText(QStringLiteral("SET XACT_ABORT ON\nBEGIN TRY\nBEGIN TRAN\n") + (guardar ? NotaXmlLocalSql() : QString()) + marcas
              + QStringLiteral("COMMIT TRAN\nEND TRY\nBEGIN CATCH\nIF XACT_STATE() <> 0 ROLLBACK TRAN;\nTHROW;\nEND CATCH;"));
    NotaVincular(q, n);
    if (guardar) {
        q.setParam(QStringLiteral("TIP"), QStringLiteral("C"));
        q.setParam(QStringLiteral("XML"), c.xml);
    }
    q.setParam(QStringLiteral("CAN"), c.cancelada);
    q.setParam(QStringLiteral("PROTCAN"), c.protocolo);
    try {
        q.execSql();
    } catch (const DbError&) {
        ErroSqlRegistrar(q.text(), kApp, kTela, QStringLiteral("Envio de cupom para banco"));
        throw;
    }
}

QString comprovanteAusente()
{
    return QStringLiteral("O comprovante do cancelamento (o evento e o seu protocolo) não pôde ser obtido da SEFAZ: a nota foi marcada como "
                          "cancelada e o comprovante será buscado e guardado ao abrir a nota de novo.");
}

// The support database's copy of a cancellation document: its failure is
// logged, never the cancellation's.
void suporteGuardar(const NotaFiscalChave& n, const QByteArray& xml)
{
    if (xml.isEmpty()) return;
    try {
        NotaXmlSuporteGravar(n.empresa, n, QLatin1Char('C'), xml);
    } catch (const DbError&) {
        ErroSqlRegistrar(NotaXmlSuporteSql(), kApp, kTela, QStringLiteral("Envio de cupom para cloud"));
    }
}

// Why the last settling of a note's cancellation failed: the owner's own
// message says only that the outcome is still unknown, the operator needs to
// know whether the authority was silent or the database refused.
QString cancelamentoMotivo;

const QString kCancelamento = QStringLiteral("fiscal.nota.cancelamento");
const QString kOQue = QStringLiteral("o cancelamento da nota fiscal");
const QString kGuardarPendente = QStringLiteral(
    "O cancelamento está registrado na SEFAZ, mas não foi guardado por completo na nota: fica pendente nela e será guardado ao "
    "abrir a nota de novo, ao confirmar ou ao cancelar.");

QVariantMap notaParametros(const NotaFiscalChave& n, const QString& chave)
{
    return {{QStringLiteral("EMP"), n.empresa}, {QStringLiteral("NF"), n.numero}, {QStringLiteral("MOD"), n.modelo},
            {QStringLiteral("SER"), n.serie},   {QStringLiteral("CHAVE"), chave}};
}

QVariantMap resultado(const QString& cancelada, int status, const QString& protocolo, const QByteArray& xml)
{
    return {{QStringLiteral("CANCELADA"), cancelada}, {QStringLiteral("STATUS"), status}, {QStringLiteral("PROTOCOLO"), protocolo},
            {QStringLiteral("XML"), xml}};
}

// What settling stored itself, its support copy included.
QVariantMap guardado(const QString& cancelada, int status, const QString& protocolo, const QByteArray& xml)
{
    QVariantMap r = resultado(cancelada, status, protocolo, xml);
    r.insert(QStringLiteral("SUPORTE"), true);
    return r;
}

// Stores `c` as the settling of an owed cancellation: a failure leaves it
// owed. The settling runs while the note's record is being settled, so the
// write goes under a record of its own, with its own token.
void devidoEscrever(const NotaFiscalChave& n, const Cancelamento& c)
{
    try {
        Db::Gravar(Db::Registro(QStringLiteral("nota.cancelamento.guardar"), {n.empresa, n.numero, n.modelo, n.serie}), kOQue,
                   Db::Envio{enviadoDe(c), documento(n), {}},
                   [&] {
                       cancelamentoEscrever(n, c);
                       return QVariant();
                   },
                   Db::Leitura{});
    } catch (const DbError& e) {
        cancelamentoMotivo = e.mensagem();
        throw DbError(e.mensagem(), e.sql(), e.codigo(), true);
    }
    suporteGuardar(n, c.xml);
}

// The note cancelled as the authority holds it. Settling reads the note; not
// yet stored (or stored without the event's protocol), it stores the answer
// kept with the outcome, or asks the authority and stores what it holds.
Db::Conferencia cancelamentoAcertar(const QVariantMap& p)
{
    NotaFiscalChave n;
    n.empresa = p.value(QStringLiteral("EMP")).toInt();
    n.numero = p.value(QStringLiteral("NF")).toInt();
    n.modelo = p.value(QStringLiteral("MOD")).toString();
    n.serie = p.value(QStringLiteral("SER")).toString();
    const QString chave = p.value(QStringLiteral("CHAVE")).toString();
    const ResultSet lido = Db::LeituraExecutar(
        QStringLiteral("select N.CANCELADA,E.PROTOCOCAN from NOTA_FISCAL N left join NOTA_FISCAL_NFe E on "
                       "E.EMPCODIGO=N.EMPCODIGO and E.CODNF=N.NF and E.MODELO=N.MODELO and E.SERIE=N.SERIE "
                       "where N.EMPCODIGO=:EMP and N.NF=:NF and N.MODELO=:MOD and N.SERIE=:SER"),
        {{QStringLiteral("EMP"), n.empresa}, {QStringLiteral("NF"), n.numero}, {QStringLiteral("MOD"), n.modelo}, {QStringLiteral("SER"), n.serie}});
    if (lido.linhas.empty()) return Db::Conferencia{false, {}};
    const QString cancelada = lido.linhas.front().value(lido.indice(QStringLiteral("CANCELADA"))).toString().trimmed();
    const QString protocolo = lido.linhas.front().value(lido.indice(QStringLiteral("PROTOCOCAN"))).toString().trimmed();
    if (cancelada == QLatin1String("I")) return Db::Conferencia{true, resultado(cancelada, 0, {}, {})};
    if (cancelada == QLatin1String("S") && !protocolo.isEmpty()) return Db::Conferencia{true, resultado(cancelada, 0, protocolo, {})};

    // The authority's answer kept with the outcome: stored as it came.
    if (p.contains(QStringLiteral("CANCELADA"))) {
        const Cancelamento c{chave, p.value(QStringLiteral("STATUS")).toInt(), p.value(QStringLiteral("PROTOCOLO")).toString(),
                             p.value(QStringLiteral("XML")).toByteArray(), p.value(QStringLiteral("CANCELADA")).toString()};
        const bool prova = c.cancelada == QLatin1String("I") || !c.protocolo.isEmpty() || n.modelo == QLatin1String("57");
        if (cancelada != c.cancelada || prova) devidoEscrever(n, c);
        if (prova) return Db::Conferencia{true, guardado(c.cancelada, c.status, c.protocolo, c.xml)};
    } else if (n.modelo == QLatin1String("57")) {
        // The transport documents' authority is not consulted from here.
        throw DbError(QStringLiteral("O cancelamento do CTe não está na nota."), {}, {}, true);
    }

    nfe::ComponenteDocumentos& comp = DMS1->ACBrNFe1;
    const NFeRetorno cons = NFeConsultar(comp, comp.webServices.ambiente, chave);
    if (!cons.ok) {
        cancelamentoMotivo = (cancelada == QLatin1String("S") ? QStringLiteral("A SEFAZ não deu o comprovante do cancelamento: ")
                                                              : QStringLiteral("A SEFAZ não respondeu à consulta da nota: "))
            + cons.erro;
        throw DbError(cancelamentoMotivo, {}, {}, true);
    }
    const std::optional<NotaStatusAutoridade> st = NotaStatusDaAutoridade(cons.situacao());
    // Authorised and not cancelled: the event was never registered.
    if (!st || st->cancelada == QLatin1String("N")) return Db::Conferencia{false, {}};
    if (st->cancelada == QLatin1String("I")) {
        devidoEscrever(n, Cancelamento{chave, cons.situacao(), {}, {}, QStringLiteral("I")});
        return Db::Conferencia{true, guardado(QStringLiteral("I"), cons.situacao(), {}, {})};
    }
    const NFeEventoRegistrado* ev = cons.cancelamento();
    if (!ev) {
        // Cancelled there without the event in the answer: the note is marked, its proof stays owed.
        if (cancelada != QLatin1String("S")) devidoEscrever(n, Cancelamento{chave, cons.situacao(), {}, {}});
        cancelamentoMotivo = QStringLiteral("A SEFAZ não deu o comprovante do cancelamento: ") + cons.xMotivo;
        throw DbError(cancelamentoMotivo, {}, {}, true);
    }
    devidoEscrever(n, Cancelamento{chave, cons.situacao(), ev->nProt, ev->documento});
    return Db::Conferencia{true, guardado(QStringLiteral("S"), cons.situacao(), ev->nProt, ev->documento)};
}

DB_PASSO_DEVIDO("fiscal.nota.cancelamento",
    "what the authority holds of the note decides what the note must keep: no token of ours tells it, so settling asks the authority and stores its answer",
    [](const QVariantMap& p) { return cancelamentoAcertar(p); });

// A cancellation the note owes, kept on it (and in the workstation's
// journal): the authority, not a write's token, tells what the note must
// keep, so its declared settling does it at the note's next move.
void cancelamentoDevidoGuardar(const NotaFiscalChave& n, const QVariantMap& enviado, const QVariantMap& parametros)
{
    Db::DevidoGuardar(NotaRegistro(n), kOQue, enviado, documento(n), Db::Devido{kCancelamento, parametros});
}

// Stores a cancellation the authority answered, under the owner on the note.
// The authority holds it already, so its storing is owed whatever happens
// here: refused, not written or of unknown outcome, it is settled at once
// from the answer in hand; when that fails too it stays owed on the note
// (and in the workstation's journal) with the answer, and the note's next
// move stores it without another event. A cancellation whose answer lacks
// the event is marked and its proof stays owed the same way. Answers whether
// the proof is stored; throws DbError (incerto) when the storing itself is
// still owed.
bool cancelamentoGuardar(const NotaFiscalChave& n, const Cancelamento& c)
{
    QVariantMap parametros = notaParametros(n, c.chave);
    parametros.insert(resultado(c.cancelada, c.status, c.protocolo, c.xml));
    const bool semProva = c.cancelada == QLatin1String("S") && c.protocolo.isEmpty() && n.modelo != QLatin1String("57");
    cancelamentoMotivo.clear();
    bool suporteEnviado = false;
    try {
        const Db::Gravacao g = Db::Gravar(NotaRegistro(n), kOQue, Db::Envio{enviadoDe(c), documento(n), {}, true},
                                          [&] {
                                              cancelamentoEscrever(n, c);
                                              return QVariant();
                                          },
                                          Db::Leitura{});
        suporteEnviado = g.valor.toMap().value(QStringLiteral("SUPORTE")).toBool();
    } catch (const DbError& e) {
        Db::Conferencia feito;
        try {
            feito = cancelamentoAcertar(parametros);
        } catch (const DbError&) {
            cancelamentoDevidoGuardar(n, enviadoDe(c), parametros);
            QStringList texto{e.mensagem()};
            if (!cancelamentoMotivo.isEmpty() && cancelamentoMotivo != e.mensagem()) texto << cancelamentoMotivo;
            texto << kGuardarPendente;
            throw DbError(texto.join(QLatin1Char('\n')), e.sql(), e.codigo(), true);
        }
        // Settled: stored now with its proof, the support copy included.
        if (feito.gravada) return true;
        throw;
    }
    // The support copy goes once: settling sends it with what it stored.
    if (!suporteEnviado) suporteGuardar(n, c.xml);
    if (semProva) cancelamentoDevidoGuardar(n, enviadoDe(c), parametros);
    return !semProva;
}

} // namespace

bool CancelamentoDevido(const NotaFiscalChave& n)
{
    const std::optional<Db::Pendente> p = Db::PendenteLer(NotaRegistro(n));
    return p && p->devido.nome == kCancelamento;
}

bool CancelamentoComprovantePendente(const NotaFiscalChave& n) { return CancelamentoDevido(n); }

void CancelamentoComprovanteBuscar(const NotaFiscalChave& n)
{
    if (!CancelamentoDevido(n)) return;
    cancelamentoMotivo.clear();
    try {
        Db::Acertar(NotaRegistro(n));
    } catch (const DbError& e) {
        if (cancelamentoMotivo.isEmpty()) throw;
        throw DbError(cancelamentoMotivo, {}, {}, true);
    }
}

void NotaSituacaoAutoridadeRegistrar(const NotaFiscalChave& n, const QString& chave, const NFeRetorno& consulta)
{
    const std::optional<NotaStatusAutoridade> st = consulta.ok ? NotaStatusDaAutoridade(consulta.situacao()) : std::nullopt;
    if (!st || st->cancelada == QLatin1String("N")) return;
    const QString digitos = NumerosExtrair(chave);
    if (st->cancelada == QLatin1String("I")) {
        cancelamentoGuardar(n, Cancelamento{digitos, consulta.situacao(), QString(), QByteArray(), QStringLiteral("I")});
        return;
    }
    const NFeEventoRegistrado* ev = consulta.cancelamento();
    if (ev) {
        cancelamentoGuardar(n, Cancelamento{digitos, consulta.situacao(), ev->nProt, ev->documento});
        return;
    }
    // Without the event: the note marked, its proof owed on the note.
    cancelamentoGuardar(n, Cancelamento{digitos, consulta.situacao(), QString(), QByteArray()});
}

QString CancelChaveTitulo(const QString& modelo, const QString& numero)
{
    const QString m = modelo.trimmed();
    QString doc;
    if (m == QLatin1String("55")) doc = QStringLiteral("NFe");
    else if (m == QLatin1String("57")) doc = QStringLiteral("CTe");
    else if (m == QLatin1String("65")) doc = QStringLiteral("NFCe");
    else if (m == QLatin1String("59")) doc = QStringLiteral("SAT");
    return QStringLiteral("Deseja mesmo cancelar ") + doc + QLatin1Char(' ') + numero;
}

QString CancelChaveJustificativaConferir(const QString& texto)
{
    // Counted as the event carries it, so the authority never refuses a short one.
    const QString enviado = texto.simplified();
    if (enviado.isEmpty()) return QStringLiteral("A Justificativa deve ser informada!");
    if (enviado.size() < 15)
        return QStringLiteral("A Justificativa deve ter no minimo 15 caracteres!") + QLatin1Char('\r') + QStringLiteral("e só tem ")
            + QString::number(enviado.size());
    return {};
}

bool CancelChaveStatusAceito(const QString& modelo, int cStat)
{
    if (cStat == 135 || cStat == 155 || cStat == 573) return true;
    return modelo.trimmed() == QLatin1String("57") && cStat == 631;
}

namespace {

// The event of a cancellation registered at the authority, from the note's
// consultation. Throws DbError (incerto) when the authority cannot give it.
Cancelamento comprovanteConsultar(const QString& chave)
{
    nfe::ComponenteDocumentos& comp = DMS1->ACBrNFe1;
    const NFeRetorno cons = NFeConsultar(comp, comp.webServices.ambiente, chave);
    const NFeEventoRegistrado* ev = cons.ok ? cons.cancelamento() : nullptr;
    if (!ev)
        throw DbError(QStringLiteral("A SEFAZ não deu o comprovante do cancelamento: ") + (cons.ok ? cons.xMotivo : cons.erro), {}, {}, true);
    return Cancelamento{chave, cons.situacao(), ev->nProt, ev->documento};
}

// A cancellation found on the note by settling what it owed: told as an
// accepted one, with no event sent now.
void achadoInformar(const QVariantMap& achado)
{
    CancelNFeChaveVariaveis& c = CancelNFeChave;
    const int status = achado.value(QStringLiteral("STATUS")).toInt();
    c.CancelChaveAceito = true;
    c.CancelChaveStatus = status ? QString::number(status) : QString();
    c.CancelChaveProtocoloCancelamento = achado.value(QStringLiteral("PROTOCOLO")).toString();
    c.CancelChaveXml = achado.value(QStringLiteral("XML")).toByteArray();
    QString mensagem = status ? QStringLiteral("Status de Cancelamento cód: ") + c.CancelChaveStatus
                              : QStringLiteral("A nota está cancelada na SEFAZ e o cancelamento foi guardado.");
    if (!c.CancelChaveProtocoloCancelamento.isEmpty())
        mensagem += QLatin1Char('\r') + QStringLiteral("Protocolo Cancelamento Nº ") + c.CancelChaveProtocoloCancelamento;
    ui::Informar(mensagem);
    if (c.CancelChaveModelo.trimmed() != QLatin1String("57")) c.CancelChaveImprimir = ui::Confirmar(QStringLiteral("Deseja Imprimir?"));
}

} // namespace

void CancelChaveEnviar(const QString& justificativa, const std::function<void(const QString&)>& aguarde)
{
    CancelNFeChaveVariaveis& c = CancelNFeChave;
    const NotaFiscalChave nota = notaDasEntradas();
    const QString registro = NotaRegistro(nota);
    // A cancellation the note still owes (an event whose answer never came, a
    // storing that failed, a proof missing) is settled first: the authority
    // is asked and what it holds stored. Found cancelled, no event is sent.
    if (CancelamentoDevido(nota)) {
        cancelamentoMotivo.clear();
        std::optional<Db::Anterior> anterior;
        try {
            anterior = Db::Acertar(registro);
        } catch (const DbError& e) {
            if (cancelamentoMotivo.isEmpty()) throw;
            throw DbError(cancelamentoMotivo + QLatin1Char('\n') + e.mensagem(), {}, {}, true);
        }
        if (anterior && anterior->gravada) {
            achadoInformar(anterior->valor.toMap());
            return;
        }
    }
    // Another write of the note whose outcome is unknown is settled first.
    Db::Acertar(registro);

    // 2.
    c.CancelChaveJustificativa = justificativa;
    c.CancelChaveAceito = false;
    c.CancelChaveImprimir = false;
    c.CancelChaveXml.clear();
    DMS1Valores.NFeEmpresa = c.CancelChaveEmpresa;
    const NotaFiscalChave n = notaDasEntradas();
    const QString modelo = n.modelo;
    const bool cte = modelo == QLatin1String("57");
    const QString chave = NumerosExtrair(c.CancelChaveAcesso);

    // 3 / 4. An NF-e event goes under the owner on the note: without an
    // answer it may be registered, so the outcome is kept on the note (and in
    // the workstation's journal) until the authority, asked, tells; what it
    // holds is then stored. A transport document's failed sending reads as
    // an answer without status.
    Resposta r;
    if (cte) {
        r = cteEnviar(justificativa);
    } else {
        cancelamentoMotivo.clear();
        try {
            r = nfeEnviar(justificativa);
        } catch (const DbError& e) {
            if (!e.incerto()) throw;
            // No answer: the event may be registered. The authority, asked,
            // tells; while it cannot, the outcome stays owed on the note.
            const QVariantMap parametros = notaParametros(n, chave);
            Db::Conferencia achado;
            try {
                achado = cancelamentoAcertar(parametros);
            } catch (const DbError&) {
                cancelamentoDevidoGuardar(n, {{QStringLiteral("TIPO"), QStringLiteral("evento")}, {QStringLiteral("CHAVE"), chave}}, parametros);
                throw DbError(MensagemEventoDesconhecido() + (cancelamentoMotivo.isEmpty() ? QString() : QLatin1Char('\n') + cancelamentoMotivo),
                              {}, {}, true);
            }
            if (!achado.gravada)
                throw DbError(QStringLiteral("A SEFAZ não respondeu ao cancelamento e, consultada, não o tem registrado: nada foi registrado. "
                                             "Pode confirmar de novo."));
            // It holds the cancellation, now stored.
            achadoInformar(achado.valor.toMap());
            return;
        }
    }
    c.CancelChaveStatus = QString::number(r.ret.cStat);
    QString mensagem = QStringLiteral("Status de Cancelamento cód: ") + c.CancelChaveStatus
        + (cte ? QStringLiteral("\r") : QStringLiteral("\r\n")) + (cte ? r.ret.loteMotivo : r.ret.xMotivo);
    aguarde(r.ret.xMotivo);
    c.CancelChaveProtocoloCancelamento = r.ret.nProt;
    c.CancelChaveAceito = CancelChaveStatusAceito(modelo, r.ret.cStat);

    // 6.
    if (!c.CancelChaveProtocoloCancelamento.isEmpty())
        mensagem += QLatin1Char('\r') + QStringLiteral("Protocolo Cancelamento Nº ") + c.CancelChaveProtocoloCancelamento;

    if (c.CancelChaveAceito) {
        // A duplicate event is a cancellation registered earlier (its answer
        // lost, or its storing never finished): its answer is no cancellation
        // document, the note's consultation carries it, with its protocol.
        const bool duplicado = r.ret.cStat == 573 || (cte && r.ret.cStat == 631);
        Cancelamento k{chave, r.ret.cStat, c.CancelChaveProtocoloCancelamento, QByteArray()};
        if (!duplicado && !r.ret.retEvento.isEmpty()) k.xml = nfe::EventoProcessado(r.eventoAssinado, r.ret.retEvento, cte);
        if (duplicado && !cte) {
            try {
                k = comprovanteConsultar(k.chave);
                k.status = r.ret.cStat;
                c.CancelChaveProtocoloCancelamento = k.protocolo;
                mensagem += QLatin1Char('\r') + QStringLiteral("Protocolo Cancelamento Nº ") + k.protocolo;
            } catch (const DbError&) {
                // Stored without its proof, which stays owed on the note.
            }
        }
        c.CancelChaveXml = k.xml;
        // 3.5 / 4.5 / 7. The note's storage in one transaction; a failure
        // leaves the dialog open and the storing owed on the note.
        if (!cancelamentoGuardar(n, k)) mensagem += QLatin1Char('\r') + comprovanteAusente();
        ui::Informar(mensagem);
        if (!cte) c.CancelChaveImprimir = ui::Confirmar(QStringLiteral("Deseja Imprimir?"));
        return;
    }
    // 8. Refused: nothing stored.
    ui::Erro(mensagem);
    QString rotulo;
    if (modelo == QLatin1String("55")) rotulo = QStringLiteral("Nota Fiscal");
    else if (modelo == QLatin1String("57")) rotulo = QStringLiteral("CTe");
    else if (modelo == QLatin1String("65")) rotulo = QStringLiteral("Cupom Fiscal NFCe");
    if (!rotulo.isEmpty()) ErroSqlRegistrar(mensagem, rotulo, kTela, QStringLiteral("Cancelamento"));
}

TFCancelNFeChave::TFCancelNFeChave(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FCancelNFeChave"));
    setWindowTitle(QStringLiteral("Cancelamento de NF-e por Chave de acesso"));
    ui::Abertura::instalar(this, [this] { FormShow(); });
    auto* v = new QVBoxLayout(this);
    LTitulo = new QLabel(this);
    LTitulo->setObjectName(QStringLiteral("LTitulo"));
    QFont f = LTitulo->font();
    f.setBold(true);
    LTitulo->setFont(f);
    v->addWidget(LTitulo);
    auto* rot = new QLabel(QStringLiteral("Justificativa"), this);
    v->addWidget(rot);
    MJustificativa = new QPlainTextEdit(this);
    MJustificativa->setObjectName(QStringLiteral("MJustificativa"));
    rot->setBuddy(MJustificativa);
    v->addWidget(MJustificativa);
    LAguarde = new QLabel(QStringLiteral("Aguarde enviando cancelamento!"), this);
    LAguarde->setObjectName(QStringLiteral("LAguarde"));
    LAguarde->setStyleSheet(QStringLiteral("color: red;"));
    LAguarde->setVisible(false);
    v->addWidget(LAguarde);
    auto* botoes = new QHBoxLayout;
    BBConfirmar = new QPushButton(QStringLiteral("Confirmar"), this);
    BBConfirmar->setObjectName(QStringLiteral("BBConfirmar"));
    BBSair = new QPushButton(QStringLiteral("Sair"), this);
    BBSair->setObjectName(QStringLiteral("BBSair"));
    BBConfirmar->setAutoDefault(false);
    BBSair->setAutoDefault(false);
    botoes->addStretch();
    botoes->addWidget(BBConfirmar);
    botoes->addWidget(BBSair);
    v->addLayout(botoes);
    connect(BBConfirmar, &QPushButton::clicked, this, ui::guardado([this] { BBConfirmarClick(); }));
    connect(BBSair, &QPushButton::clicked, this, &QDialog::reject);
    resize(520, 260);
}

void TFCancelNFeChave::FormShow()
{
    CancelNFeChave.CancelChaveConfirmado = false;
    CancelNFeChave.CancelChaveTexto.clear();
    MJustificativa->clear();
    BBConfirmar->setEnabled(true);
    LAguarde->setVisible(false);
    LTitulo->setText(CancelChaveTitulo(CancelNFeChave.CancelChaveModelo, CancelNFeChave.CancelChaveNumero));
    MJustificativa->setFocus();
}

void TFCancelNFeChave::BBConfirmarClick()
{
    // 1.
    const QString texto = MJustificativa->toPlainText();
    const QString recusa = CancelChaveJustificativaConferir(texto);
    if (!recusa.isEmpty()) {
        ui::Informar(recusa);
        MJustificativa->setFocus();
        return;
    }
    // 2 to 8; a failure leaves the waiting line and the dialog open.
    LAguarde->setText(QStringLiteral("Aguarde enviando cancelamento!"));
    LAguarde->setVisible(true);
    BBConfirmar->setEnabled(false);
    struct Reabilitar {
        QPushButton* b;
        ~Reabilitar() { b->setEnabled(true); }
    } reabilitar{BBConfirmar};
    CancelChaveEnviar(texto, [this](const QString& motivo) { LAguarde->setText(motivo); });
    // 9.
    CancelNFeChave.CancelChaveConfirmado = true;
    CancelNFeChave.CancelChaveTexto = MJustificativa->toPlainText();
    LAguarde->setVisible(false);
    accept();
}
