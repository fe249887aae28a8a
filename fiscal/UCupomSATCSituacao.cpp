// The coupon's rules of what its note allows: whether the note is issued, as
// the server holds it now, and which moves that situation refuses.
#include "UCupomNFCe.h"
#include "UCupomSATC.h"
#include "UDMS1.h"
#include "core/UDM1.h"
#include "platform/db/SqlQuery.h"

#include <QRegularExpression>

namespace {

QString situacaoXmlCampo(const QByteArray& xml, const char* tag)
{
    const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(QLatin1String(tag)));
    return re.match(QString::fromUtf8(xml)).captured(1).trimmed();
}

} // namespace

QString CupomComandoPendenteSql(const QString& coluna)
{
    // 'A' waits for the emitter; only a status that says it is done with the
    // command (finished, failed, withdrawn) lets the note go.
    return QStringLiteral("ISNULL(") + coluna + QStringLiteral(",'A') NOT IN ('F','C','E','X')");
}

QString CupomSituacaoRecusa(const CupomNotaSituacao& s, CupomMovimento m)
{
    if (!s.existe) return QStringLiteral("Esta nota fiscal não existe mais no servidor.");
    if (s.cancelada == QLatin1String("S")) return QStringLiteral("Esta nota fiscal já está cancelada.");
    if (s.cancelada == QLatin1String("I"))
        return QStringLiteral("O número desta nota fiscal está fora de uso: foi inutilizado ou teve o uso denegado pela SEFAZ.");
    if (s.emitida) {
        switch (m) {
        case CupomMovimento::Alterar: return QStringLiteral("Este cupom já foi emitido e não pode ser alterado.");
        case CupomMovimento::Confirmar: return QStringLiteral("Este cupom já foi emitido.");
        case CupomMovimento::Cancelar: return {};
        }
    }
    if (s.comandoNaFila) {
        switch (m) {
        case CupomMovimento::Alterar: return QStringLiteral("Este cupom está na fila do emissor fiscal e não pode ser alterado.");
        case CupomMovimento::Confirmar: return QStringLiteral("Este cupom já está na fila do emissor fiscal.");
        case CupomMovimento::Cancelar: return QStringLiteral("Este cupom está na fila do emissor fiscal e não pode ser excluído agora.");
        }
    }
    return {};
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
