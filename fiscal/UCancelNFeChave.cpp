#include "UCancelNFeChave.h"

#include "UDMACBr.h"
#include "UDMS1.h"
#include "core/UDM1.h"
#include "core/UErroSql.h"
#include "core/UFunctions.h"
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
    return QStringLiteral("A SEFAZ não respondeu ao cancelamento: não se sabe se ele foi registrado. Confirme de novo: um cancelamento "
                          "já registrado é reconhecido e guardado, sem outro evento.");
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

// The event through the NF-e services (models 55, 65 and 59). Throws when
// it could not be sent or the answer has no event result.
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
    // refused. Confirm again converges (573 and the note's consultation).
    if (!s.ok) throw nfe::NFeErro(MensagemEventoDesconhecido() + QLatin1Char('\n') + s.erro);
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

QString documento(const NotaFiscalChave& n) { return QStringLiteral("nota ") + QString::number(n.numero); }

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

Cancelamento cancelamentoDe(const QVariantMap& e)
{
    return Cancelamento{e.value(QStringLiteral("CHAVE")).toString(), e.value(QStringLiteral("STATUS")).toInt(),
                        e.value(QStringLiteral("PROTOCOLO")).toString(), e.value(QStringLiteral("XML")).toByteArray(),
                        e.value(QStringLiteral("CANCELADA")).toString()};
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

// The note cancelled (or out of use), with this event's protocol when it has one.
Db::ConferirAcima cancelamentoConferir(const NotaFiscalChave& n, const Cancelamento& c)
{
    return [n, c](const QVariantMap&) {
        SqlQuery q(&DM1->ADOCExecut);
        q.setText(QStringLiteral("select N.CANCELADA,E.PROTOCOCAN from NOTA_FISCAL N left join NOTA_FISCAL_NFe E on "
                                 "E.EMPCODIGO=N.EMPCODIGO and E.CODNF=N.NF and E.MODELO=N.MODELO and E.SERIE=N.SERIE "
                                 "where N.EMPCODIGO=:EMP and N.NF=:NF and N.MODELO=:MOD and N.SERIE=:SER"));
        NotaVincular(q, n);
        q.open();
        const bool feito = !q.isEmpty() && q.field(QStringLiteral("CANCELADA")).asTrimmed() == c.cancelada
            && (c.protocolo.isEmpty() || q.field(QStringLiteral("PROTOCOCAN")).asTrimmed() == c.protocolo);
        q.close();
        return Db::Conferencia{feito, {}};
    };
}

// Stores a cancellation under the owner on the note. Refused, or lost with a
// read-back that cannot tell, the storing stays owed there with everything it
// needs: the next Confirm of a cancellation of the same key stores it
// without sending a second event.
void cancelamentoGuardar(const NotaFiscalChave& n, const Cancelamento& c)
{
    const QString registro = NotaRegistro(n);
    const QString oQue = QStringLiteral("o cancelamento da nota fiscal");
    const Db::ConferirAcima conferir = cancelamentoConferir(n, c);
    try {
        Db::Gravar(registro, oQue, Db::Envio{enviadoDe(c), documento(n), {}},
                   [&] {
                       cancelamentoEscrever(n, c);
                       return QVariant();
                   },
                   conferir);
    } catch (const DbError& e) {
        if (!e.incerto())
            Db::PendenteGuardar(registro, Db::Pendente{oQue, enviadoDe(c), {}, [conferir] { return conferir({}); }, documento(n), {}});
        throw;
    }
}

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

// Why the last attempt at an owed proof failed: the owner's own message says
// only that the outcome is still unknown, the operator needs to know whether
// the authority was silent or the database refused.
QString comprovanteMotivo;

// The proof a 573 (or a cancellation found at the authority) still owes:
// kept on the owner of the note; settling it consults the authority and
// stores the event with its protocol.
void comprovanteDever(const NotaFiscalChave& n, const QString& chave)
{
    Db::Pendente p;
    p.oQue = QStringLiteral("o comprovante do cancelamento");
    p.enviado = {{QStringLiteral("TIPO"), QStringLiteral("comprovante")}, {QStringLiteral("CHAVE"), chave}};
    p.documento = documento(n);
    p.conferir = [n, chave] {
        Cancelamento c;
        try {
            c = comprovanteConsultar(chave);
            cancelamentoEscrever(n, c);
        } catch (const DbError& e) {
            comprovanteMotivo = e.mensagem();
            throw DbError(e.mensagem(), {}, {}, true);
        }
        try {
            NotaXmlSuporteGravar(n.empresa, n, QLatin1Char('C'), c.xml);
        } catch (const DbError&) {
            ErroSqlRegistrar(NotaXmlSuporteSql(), kApp, kTela, QStringLiteral("Envio de cupom para cloud"));
        }
        return Db::Conferencia{true, {}};
    };
    Db::PendenteGuardar(NotaRegistro(n), p);
}

QString comprovanteAusente()
{
    return QStringLiteral("O comprovante do cancelamento (o evento e o seu protocolo) não pôde ser obtido da SEFAZ: a nota foi marcada como "
                          "cancelada e o comprovante será buscado e guardado ao abrir a nota de novo.");
}

bool comprovanteDevido(const NotaFiscalChave& n)
{
    const std::optional<Db::Pendente> p = Db::PendenteLer(NotaRegistro(n));
    return p && p->enviado.value(QStringLiteral("TIPO")).toString() == QLatin1String("comprovante");
}

} // namespace

bool CancelamentoComprovantePendente(const NotaFiscalChave& n) { return comprovanteDevido(n); }

bool CancelamentoDevido(const NotaFiscalChave& n)
{
    const std::optional<Db::Pendente> p = Db::PendenteLer(NotaRegistro(n));
    if (!p) return false;
    const QString tipo = p->enviado.value(QStringLiteral("TIPO")).toString();
    return tipo == QLatin1String("cancelamento") || tipo == QLatin1String("comprovante");
}

void CancelamentoComprovanteBuscar(const NotaFiscalChave& n)
{
    if (!comprovanteDevido(n)) return;
    comprovanteMotivo.clear();
    try {
        Db::Acertar(NotaRegistro(n));
    } catch (const DbError& e) {
        if (comprovanteMotivo.isEmpty()) throw;
        throw DbError(comprovanteMotivo, {}, {}, true);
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
    cancelamentoGuardar(n, Cancelamento{digitos, consulta.situacao(), ev ? ev->nProt : QString(), ev ? ev->documento : QByteArray()});
    if (!ev) {
        comprovanteDever(n, digitos);
        return;
    }
    try {
        NotaXmlSuporteGravar(n.empresa, n, QLatin1Char('C'), ev->documento);
    } catch (const DbError&) {
        ErroSqlRegistrar(NotaXmlSuporteSql(), kApp, kTela, QStringLiteral("Envio de cupom para cloud"));
    }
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

void CancelChaveEnviar(const QString& justificativa, const std::function<void(const QString&)>& aguarde)
{
    CancelNFeChaveVariaveis& c = CancelNFeChave;
    const NotaFiscalChave nota = notaDasEntradas();
    const QString registro = NotaRegistro(nota);
    // An event the authority registered already, whose storing did not
    // finish: stored now, never sent twice.
    if (const std::optional<Db::Pendente> p = Db::PendenteLer(registro);
        p && p->enviado.value(QStringLiteral("TIPO")).toString() == QLatin1String("cancelamento")
        && p->enviado.value(QStringLiteral("CHAVE")).toString() == NumerosExtrair(c.CancelChaveAcesso)) {
        Cancelamento k = cancelamentoDe(p->enviado);
        // Owed without its proof (a 573 whose consultation failed): the
        // authority is asked for it first; still missing, it stays owed.
        bool semComprovante = false;
        if (k.cancelada == QLatin1String("S") && k.protocolo.isEmpty() && nota.modelo != QLatin1String("57")) {
            try {
                const int status = k.status;
                k = comprovanteConsultar(k.chave);
                k.status = status;
            } catch (const DbError&) {
                semComprovante = true;
            }
        }
        cancelamentoGuardar(nota, k);
        if (semComprovante) comprovanteDever(nota, k.chave);
        c.CancelChaveAceito = true;
        c.CancelChaveStatus = QString::number(k.status);
        c.CancelChaveProtocoloCancelamento = k.protocolo;
        c.CancelChaveXml = k.xml;
        if (!k.xml.isEmpty()) {
            try {
                NotaXmlSuporteGravar(nota.empresa, nota, QLatin1Char('C'), k.xml);
            } catch (const DbError&) {
                ErroSqlRegistrar(NotaXmlSuporteSql(), kApp, kTela, QStringLiteral("Envio de cupom para cloud"));
            }
        }
        QString mensagem = QStringLiteral("Status de Cancelamento cód: ") + c.CancelChaveStatus;
        if (!k.protocolo.isEmpty()) mensagem += QLatin1Char('\r') + QStringLiteral("Protocolo Cancelamento Nº ") + k.protocolo;
        if (semComprovante) mensagem += QLatin1Char('\r') + comprovanteAusente();
        ui::Informar(mensagem);
        if (c.CancelChaveModelo.trimmed() != QLatin1String("57")) c.CancelChaveImprimir = ui::Confirmar(QStringLiteral("Deseja Imprimir?"));
        return;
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

    // 3 / 4.
    const Resposta r = cte ? cteEnviar(justificativa) : nfeEnviar(justificativa);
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
        Cancelamento k{NumerosExtrair(c.CancelChaveAcesso), r.ret.cStat, c.CancelChaveProtocoloCancelamento, QByteArray()};
        if (!duplicado && !r.ret.retEvento.isEmpty()) k.xml = nfe::EventoProcessado(r.eventoAssinado, r.ret.retEvento, cte);
        bool semComprovante = false;
        if (duplicado && !cte) {
            try {
                k = comprovanteConsultar(k.chave);
                c.CancelChaveProtocoloCancelamento = k.protocolo;
                mensagem += QLatin1Char('\r') + QStringLiteral("Protocolo Cancelamento Nº ") + k.protocolo;
            } catch (const DbError&) {
                semComprovante = true;
            }
        }
        c.CancelChaveXml = k.xml;
        // 3.5 / 4.5 / 7. The note's storage in one transaction; a failure
        // leaves the dialog open and the storing owed on the note.
        cancelamentoGuardar(n, k);
        if (semComprovante) {
            comprovanteDever(n, k.chave);
            mensagem += QLatin1Char('\r') + comprovanteAusente();
        }
        if (!k.xml.isEmpty()) {
            try {
                NotaXmlSuporteGravar(n.empresa, n, QLatin1Char('C'), k.xml);
            } catch (const DbError&) {
                ErroSqlRegistrar(NotaXmlSuporteSql(), kApp, kTela, QStringLiteral("Envio de cupom para cloud"));
            }
        }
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
