// The coupon's rules of what its note allows: whether the note is issued, as
// the server holds it now, and which moves that situation refuses.
#include "UCupomNFCe.h"
#include "UCupomSATC.h"
#include "UDMS1.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "platform/db/SqlQuery.h"

#include <QRegularExpression>

#include <functional>
#include <vector>

namespace {

QString situacaoXmlCampo(const QByteArray& xml, const char* tag)
{
    const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(QLatin1String(tag)));
    return re.match(QString::fromUtf8(xml)).captured(1).trimmed();
}

} // namespace

namespace {

// The emitter program's command statuses that mean it has finished with the
// note (done, failed, withdrawn); 'A' waits for it.
const QStringList kComandoFeito{QStringLiteral("F"), QStringLiteral("C"), QStringLiteral("E"), QStringLiteral("X")};

QString notaOnde(const NotaFiscalChave& n, const char* numero)
{
    // Literal values: they are the note's key, never typed text.
    return QStringLiteral("EMPCODIGO=") + QString::number(n.empresa) + QStringLiteral(" AND ") + QLatin1String(numero) + QLatin1Char('=')
        + QString::number(n.numero) + QStringLiteral(" AND MODELO=") + SqlTexto(n.modelo) + QStringLiteral(" AND SERIE=") + SqlTexto(n.serie);
}

// A row of `tabela` under a lock held to the batch's end, as a condition.
QString existe(bool sim, const QString& tabela, const QString& onde)
{
    return (sim ? QStringLiteral("IF EXISTS(SELECT 1 FROM ") : QStringLiteral("IF NOT EXISTS(SELECT 1 FROM ")) + tabela + QStringLiteral(" WITH (UPDLOCK,HOLDLOCK) WHERE ")
        + onde + QLatin1Char(')');
}

// One rule of what the note's situation allows: whether the note as read
// refuses a move; the same of the note as it stands, as conditions of a batch
// (each true when it refuses); and its words for each move (empty: the rule
// never refuses that move).
struct Regra {
    std::function<bool(const CupomNotaSituacao&)> lida;   // empty: the note as read never refuses
    std::function<QStringList(const NotaFiscalChave& n, const CupomNotaSituacao& lida)> servidor;
    QString alterar, confirmar, cancelar;
    const QString& texto(CupomMovimento m) const
    {
        return m == CupomMovimento::Alterar ? alterar : m == CupomMovimento::Confirmar ? confirmar : cancelar;
    }
};

// In the order a refusal is told: the first rule that refuses speaks.
const std::vector<Regra>& regras()
{
    static const std::vector<Regra> r{
        {[](const CupomNotaSituacao& s) { return !s.existe; },
         [](const NotaFiscalChave& n, const CupomNotaSituacao&) { return QStringList{existe(false, QStringLiteral("NOTA_FISCAL"), notaOnde(n, "NF"))}; },
         QStringLiteral("Esta nota fiscal não existe mais no servidor."), QStringLiteral("Esta nota fiscal não existe mais no servidor."),
         QStringLiteral("Esta nota fiscal não existe mais no servidor.")},
        {[](const CupomNotaSituacao& s) { return s.cancelada == u"S"; },
         [](const NotaFiscalChave& n, const CupomNotaSituacao&) {
             return QStringList{existe(true, QStringLiteral("NOTA_FISCAL"), notaOnde(n, "NF") + QStringLiteral(" AND CANCELADA='S'"))};
         },
         QStringLiteral("Esta nota fiscal já está cancelada."), QStringLiteral("Esta nota fiscal já está cancelada."),
         QStringLiteral("Esta nota fiscal já está cancelada.")},
        {[](const CupomNotaSituacao& s) { return s.cancelada == u"I"; },
         [](const NotaFiscalChave& n, const CupomNotaSituacao&) {
             return QStringList{existe(true, QStringLiteral("NOTA_FISCAL"), notaOnde(n, "NF") + QStringLiteral(" AND CANCELADA='I'"))};
         },
         QStringLiteral("O número desta nota fiscal está fora de uso: foi inutilizado ou teve o uso denegado pela SEFAZ."),
         QStringLiteral("O número desta nota fiscal está fora de uso: foi inutilizado ou teve o uso denegado pela SEFAZ."),
         QStringLiteral("O número desta nota fiscal está fora de uso: foi inutilizado ou teve o uso denegado pela SEFAZ.")},
        // Every mark an authorisation leaves, as CupomSituacaoLer reads them.
        {[](const CupomNotaSituacao& s) { return s.emitida; },
         [](const NotaFiscalChave& n, const CupomNotaSituacao&) {
             return QStringList{existe(true, QStringLiteral("NOTA_FISCAL"), notaOnde(n, "NF") + QStringLiteral(" AND NFIMP='S'")),
                                existe(true, QStringLiteral("NOTA_FISCAL_NFe"), notaOnde(n, "CODNF") + QStringLiteral(" AND PROTOCOLO<>''")),
                                existe(true, QStringLiteral("NOTA_FISCAL_XML"), notaOnde(n, "CODNF") + QStringLiteral(" AND TIPDOC='D'"))};
         },
         QStringLiteral("Este cupom já foi emitido e não pode ser alterado."), QStringLiteral("Este cupom já foi emitido."), QString()},
        {[](const CupomNotaSituacao& s) { return s.comandoNaFila; },
         [](const NotaFiscalChave& n, const CupomNotaSituacao&) {
             const QString onde = QStringLiteral("EMPCODIGO=") + QString::number(n.empresa) + QStringLiteral(" AND MODELO=") + SqlTexto(n.modelo)
                 + QStringLiteral(" AND CODNF=") + QString::number(n.numero);
             QString pendente = onde;
             for (const QString& f : kComandoFeito) pendente += QStringLiteral(" AND STATUS<>") + SqlTexto(f);
             return QStringList{existe(true, QStringLiteral("NOTA_FISCAL_COMANDO"), onde + QStringLiteral(" AND STATUS IS NULL")),
                                existe(true, QStringLiteral("NOTA_FISCAL_COMANDO"), pendente)};
         },
         QStringLiteral("Este cupom está na fila do emissor fiscal e não pode ser alterado."),
         QStringLiteral("Este cupom já está na fila do emissor fiscal."),
         QStringLiteral("Este cupom está na fila do emissor fiscal e não pode ser excluído agora.")},
        // The key's code as read: kept since, a sending began elsewhere. A
        // code read is the caller's to ask the authority about (incerta).
        {{},
         [](const NotaFiscalChave& n, const CupomNotaSituacao& s) {
             return QStringList{existe(false, QStringLiteral("NOTA_FISCAL"),
                                       notaOnde(n, "NF")
                                           + (s.temNchave ? QStringLiteral(" AND NCHAVE=") + QString::number(s.nchave) : QStringLiteral(" AND NCHAVE IS NULL")))};
         },
         QStringLiteral("O envio deste cupom à SEFAZ começou em outra estação: ele não pode ser alterado agora."),
         QStringLiteral("O envio deste cupom à SEFAZ começou em outra estação."), QString()},
    };
    return r;
}

} // namespace

QString CupomComandoPendenteSql(const QString& coluna)
{
    // Only a status that says the emitter is done with the command lets the note go.
    QStringList feitos;
    for (const QString& f : kComandoFeito) feitos << SqlTexto(f);
    return QStringLiteral("ISNULL(") + coluna + QStringLiteral(",'A') NOT IN (") + feitos.join(QLatin1Char(',')) + QLatin1Char(')');
}

QString CupomSituacaoRecusa(const CupomNotaSituacao& s, CupomMovimento m)
{
    for (const Regra& r : regras())
        if (r.lida && !r.texto(m).isEmpty() && r.lida(s)) return r.texto(m);
    return {};
}

NotaCondicao CupomNotaComoVista(const NotaFiscalChave& n, const CupomNotaSituacao& s, CupomMovimento m)
{
    NotaCondicao c;
    for (const Regra& r : regras()) {
        const QString& texto = r.texto(m);
        if (texto.isEmpty()) continue;
        for (const QString& se : r.servidor(n, s)) c.sql += se + QStringLiteral(" THROW 50001,") + SqlTexto(texto) + QStringLiteral(",1;\n");
        c.recusas << texto;
    }
    return c;
}

CupomNotaSituacao CupomSituacaoLer(const NotaFiscalChave& n)
{
    CupomNotaSituacao s;
    s.nfce = n.modelo == QLatin1String("65");
    SqlQuery q(&DM1->ADOCExecut);
    // Any mark an authorisation leaves counts: the issued flag, the key's
    // protocol, or the authorised document kept by its own batch.
    q.setText(QStringLiteral(
                  "select N.NFIMP,N.CANCELADA,N.NCHAVE,N.DATFAT,N.NFDATA,E.CHAVE,E.PROTOCOLO,E.ARQXML,X.XMLNFE,"
                  "case when exists(select C.CODNF from NOTA_FISCAL_COMANDO C where C.EMPCODIGO=N.EMPCODIGO and C.MODELO=N.MODELO and C.CODNF=N.NF "
                  "and ")
              + CupomComandoPendenteSql(QStringLiteral("C.STATUS"))
              + QStringLiteral(
                  ") then 'S' else 'N' end COMANDO,"
                  "case when exists(select V.PEDIDO from SAIDA V,CAIXA_RECEB_PEDIDO P where V.EMPCODIGO=P.EMPVEN and V.PEDIDO=P.CODVEN "
                  "and P.CODIGO=N.CAIREC and P.EMPCOD=N.EMPCODIGO and isnull(V.FATSN,'N')<>'S') then 'S' else 'N' end VENDAS from NOTA_FISCAL N "
                  "left join NOTA_FISCAL_NFe E on E.EMPCODIGO=N.EMPCODIGO and E.CODNF=N.NF and E.MODELO=N.MODELO and E.SERIE=N.SERIE "
                  "left join NOTA_FISCAL_XML X on X.EMPCODIGO=N.EMPCODIGO and X.CODNF=N.NF and X.MODELO=N.MODELO and X.SERIE=N.SERIE and X.TIPDOC='D' "
                  "where N.EMPCODIGO=:EMP and N.NF=:NF and N.MODELO=:MOD and N.SERIE=:SER"));
    NotaVincular(q, n);
    q.open();
    if (!q.isEmpty()) {
        s.existe = true;
        s.cancelada = q.field(QStringLiteral("CANCELADA")).asTrimmed();
        s.chave = q.field(QStringLiteral("CHAVE")).asTrimmed();
        s.protocolo = q.field(QStringLiteral("PROTOCOLO")).asTrimmed();
        s.arquivo = q.field(QStringLiteral("ARQXML")).asTrimmed();
        s.nchave = q.field(QStringLiteral("NCHAVE")).asInt();
        s.temNchave = !q.field(QStringLiteral("NCHAVE")).value().isNull();
        s.datfat = q.field(QStringLiteral("DATFAT")).asDate();
        s.nfdata = q.field(QStringLiteral("NFDATA")).asDate();
        s.comandoNaFila = q.field(QStringLiteral("COMANDO")).asTrimmed() == QLatin1String("S");
        s.vendasAbertas = q.field(QStringLiteral("VENDAS")).asTrimmed() == QLatin1String("S");
        const bool nfimp = q.field(QStringLiteral("NFIMP")).asTrimmed() == QLatin1String("S");
        s.marcada = nfimp && !s.chave.isEmpty() && !s.protocolo.isEmpty();
        const QByteArray xml = XmlDoCampo(q.field(QStringLiteral("XMLNFE")));
        s.xmlGuardado = !xml.isEmpty();
        if (!xml.isEmpty()) {
            if (s.chave.isEmpty()) s.chave = situacaoXmlCampo(xml, "chNFe");
            if (s.protocolo.isEmpty()) s.protocolo = situacaoXmlCampo(xml, "nProt");
        }
        s.emitida = nfimp || !s.protocolo.isEmpty() || !xml.isEmpty();
    }
    q.close();
    // Authorised in this showing: known from the answer just received.
    if (CupomNFCe.CupomAutorizado) {
        s.emitida = true;
        if (s.chave.isEmpty()) s.chave = CupomNFCe.CupomChave;
        if (s.protocolo.isEmpty()) s.protocolo = CupomNFCe.CupomProtocolo;
    }
    return s;
}
