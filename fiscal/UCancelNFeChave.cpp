#include "UCancelNFeChave.h"

#include "UDMACBr.h"
#include "UDMS1.h"
#include "core/UDM1.h"
#include "core/UErroSql.h"
#include "core/UFunctions.h"
#include "platform/db/DbError.h"
#include "platform/db/Escrita.h"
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
    if (!s.ok) throw nfe::NFeErro(s.erro);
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

// The 'C' document, the note's marks and the released sales land together or
// not at all. A duplicate event (573) is an earlier cancellation: its answer
// carries no protocol and no cancellation document, so it never replaces the
// protocol or the document already kept.
void localGravar(const NotaFiscalChave& n, const QByteArray* xml, bool duplicado)
{
    QString marcas = NotaCancelarLiberarSql();
    if (duplicado)
        marcas.replace(QStringLiteral("SET PROTOCOCAN=:PROTCAN WHERE "),
                       QStringLiteral("SET PROTOCOCAN=:PROTCAN WHERE :PROTCAN<>'' AND ISNULL(PROTOCOCAN,'')='' AND "));
    const QString protocolo = CancelNFeChave.CancelChaveProtocoloCancelamento;
    Db::EscritaConferida(
        [&] {
            SqlQuery q(&DM1->ADOCExecut);
            q.setText(QStringLiteral("SET XACT_ABORT ON\nBEGIN TRY\nBEGIN TRAN\n") + (xml ? NotaXmlLocalSql() : QString()) + marcas
                      + QStringLiteral("COMMIT TRAN\nEND TRY\nBEGIN CATCH\nIF XACT_STATE() <> 0 ROLLBACK TRAN;\nTHROW;\nEND CATCH;"));
            NotaVincular(q, n);
            if (xml) {
                q.setParam(QStringLiteral("TIP"), QStringLiteral("C"));
                q.setParam(QStringLiteral("XML"), *xml);
            }
            q.setParam(QStringLiteral("CAN"), QStringLiteral("S"));
            q.setParam(QStringLiteral("PROTCAN"), protocolo);
            try {
                q.execSql();
            } catch (const DbError&) {
                ErroSqlRegistrar(q.text(), kApp, kTela, QStringLiteral("Envio de cupom para banco"));
                throw;
            }
        },
        [&] {
            // The note cancelled, with this event's protocol when it has one.
            SqlQuery q(&DM1->ADOCExecut);
            q.setText(QStringLiteral("select N.CANCELADA,E.PROTOCOCAN from NOTA_FISCAL N left join NOTA_FISCAL_NFe E on "
                                     "E.EMPCODIGO=N.EMPCODIGO and E.CODNF=N.NF and E.MODELO=N.MODELO and E.SERIE=N.SERIE "
                                     "where N.EMPCODIGO=:EMP and N.NF=:NF and N.MODELO=:MOD and N.SERIE=:SER"));
            NotaVincular(q, n);
            q.open();
            const bool feito = !q.isEmpty() && q.field(QStringLiteral("CANCELADA")).asTrimmed() == QLatin1String("S")
                && (duplicado || protocolo.isEmpty() || q.field(QStringLiteral("PROTOCOCAN")).asTrimmed() == protocolo);
            q.close();
            return feito;
        },
        QStringLiteral("o cancelamento da nota fiscal"));
}

} // namespace

void CancelNFeChaveNovaAbertura()
{
    const CancelNFeChaveVariaveis antes = CancelNFeChave;
    CancelNFeChaveReiniciar();
    if (!antes.CancelChaveGravacaoPendente) return;
    CancelNFeChaveVariaveis& c = CancelNFeChave;
    c.CancelChaveGravacaoPendente = true;
    c.CancelChavePendenteAcesso = antes.CancelChavePendenteAcesso;
    c.CancelChavePendenteStatus = antes.CancelChavePendenteStatus;
    c.CancelChaveStatus = antes.CancelChaveStatus;
    c.CancelChaveProtocoloCancelamento = antes.CancelChaveProtocoloCancelamento;
    c.CancelChaveXml = antes.CancelChaveXml;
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
    // An event the authority registered already, whose storage did not
    // finish: stored now, never sent twice.
    if (c.CancelChaveGravacaoPendente && c.CancelChavePendenteAcesso == c.CancelChaveAcesso) {
        const NotaFiscalChave n = notaDasEntradas();
        const bool guardar = !c.CancelChaveXml.isEmpty();
        localGravar(n, guardar ? &c.CancelChaveXml : nullptr, c.CancelChavePendenteStatus == 573 || c.CancelChavePendenteStatus == 631);
        c.CancelChaveGravacaoPendente = false;
        c.CancelChaveAceito = true;
        if (guardar) {
            try {
                NotaXmlSuporteGravar(n.empresa, n, QLatin1Char('C'), c.CancelChaveXml);
            } catch (const DbError&) {
                ErroSqlRegistrar(NotaXmlSuporteSql(), kApp, kTela, QStringLiteral("Envio de cupom para cloud"));
            }
        }
        QString mensagem = QStringLiteral("Status de Cancelamento cód: ") + c.CancelChaveStatus;
        if (!c.CancelChaveProtocoloCancelamento.isEmpty())
            mensagem += QLatin1Char('\r') + QStringLiteral("Protocolo Cancelamento Nº ") + c.CancelChaveProtocoloCancelamento;
        ui::Informar(mensagem);
        if (c.CancelChaveModelo.trimmed() != QLatin1String("57")) c.CancelChaveImprimir = ui::Confirmar(QStringLiteral("Deseja Imprimir?"));
        return;
    }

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
        // A duplicate event is a cancellation registered earlier: its answer
        // is no cancellation document, nothing new to keep.
        bool duplicado = r.ret.cStat == 573 || (cte && r.ret.cStat == 631);
        bool guardar = !duplicado && !r.ret.retEvento.isEmpty();
        if (guardar) c.CancelChaveXml = nfe::EventoProcessado(r.eventoAssinado, r.ret.retEvento, cte);
        if (duplicado && !cte) {
            // The event was registered earlier (its answer lost, or its storing
            // never finished): the note's consultation carries it, with its protocol.
            nfe::ComponenteDocumentos& comp = DMS1->ACBrNFe1;
            const NFeRetorno cons = NFeConsultar(comp, comp.webServices.ambiente, NumerosExtrair(c.CancelChaveAcesso));
            if (const NFeEventoRegistrado* ev = cons.ok ? cons.cancelamento() : nullptr) {
                c.CancelChaveXml = ev->documento;
                c.CancelChaveProtocoloCancelamento = ev->nProt;
                mensagem += QLatin1Char('\r') + QStringLiteral("Protocolo Cancelamento Nº ") + ev->nProt;
                duplicado = false;
                guardar = true;
            }
        }
        // 3.5 / 4.5 / 7. The note's storage in one transaction; a failure
        // leaves the dialog open and keeps the answer for Confirm again.
        c.CancelChaveGravacaoPendente = true;
        c.CancelChavePendenteAcesso = c.CancelChaveAcesso;
        c.CancelChavePendenteStatus = r.ret.cStat;
        localGravar(n, guardar ? &c.CancelChaveXml : nullptr, duplicado);
        c.CancelChaveGravacaoPendente = false;
        if (guardar) {
            try {
                NotaXmlSuporteGravar(n.empresa, n, QLatin1Char('C'), c.CancelChaveXml);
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
