// The coupon dialog's printing and removal of a note that exists.
#include "UCancelNFeChave.h"
#include "UCupomNFCe.h"
#include "UCupomSATC.h"
#include "UDMS1.h"
#include "UDanfeNFCe.h"
#include "UDanfeNFe.h"
#include "UExtratoSAT.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "platform/db/Escrita.h"
#include "platform/db/Pendencia.h"
#include "platform/db/SqlQuery.h"
#include "platform/nfe/Eventos.h"
#include "platform/nfe/NFeErro.h"
#include "platform/report/Report.h"
#include "platform/ui/Ui.h"
#include "printing/UDMPrint.h"

#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>

namespace {

// The fiscal module's inputs pointed at the coupon's note.
void moduloApontar()
{
    DMS1Valores.NFeEmpresa = QString::number(CupomSATC.CupomEmpresa);
    DMS1Valores.NFeNumero = QString::number(CupomSATC.CupomNotaCodigo);
    DMS1Valores.NFeModelo = CupomSATC.CupomModelo.trimmed();
    DMS1Valores.NFeSerie = CupomSATC.CupomSerie.trimmed();
}

bool sat() { return CupomSATC.CupomModelo.trimmed() == QLatin1String("59"); }

QString xmlCampo(const QByteArray& xml, const char* tag)
{
    const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(QLatin1String(tag)));
    return re.match(QString::fromUtf8(xml)).captured(1).trimmed();
}

// The unissued note and everything that hangs on it go together: its lines,
// its payments and its receipt's sales, which are freed unless another live
// note of the company holds them.
QString notaExcluirSql()
{
    return QStringLiteral(
        "SET XACT_ABORT ON\nBEGIN TRAN\n"
        "DECLARE @CX INT\n"
        "IF EXISTS(SELECT CODNF FROM NOTA_FISCAL_COMANDO WHERE EMPCODIGO=:EMP AND MODELO=:MOD AND CODNF=:NF AND STATUS='A')\n"
        "THROW 50001, N'Este cupom está na fila do emissor fiscal e não foi excluído.', 1;\n"
        "select @CX=CAIREC from NOTA_FISCAL WHERE EMPCODIGO=:EMP AND MODELO=:MOD AND SERIE=:SER AND NF=:NF AND ISNULL(NFIMP,'N')='N'\n"
        "IF @@ROWCOUNT>0 BEGIN\n"
        "DELETE FROM NOTA_FISCAL_PROD WHERE EMPCODIGO=:EMP AND MODELO=:MOD AND SERIE=:SER AND NF=:NF\n"
        "DELETE FROM NOTA_FISCAL_PARCEL WHERE EMPCODIGO=:EMP AND MODELO=:MOD AND SERIE=:SER AND NF=:NF\n"
        "Update SAIDA Set SAIDA=NULL,FATSN='N',NFE_COD=null,NFE_EMP=null WHERE exists(SELECT CODIGO FROM CAIXA_RECEB_PEDIDO WHERE "
        "PEDIDO=CODVEN AND EMPCODIGO=EMPVEN AND CODIGO=@CX AND EMPCOD=:EMP)\n"
        "and not exists(SELECT P.CODIGO FROM CAIXA_RECEB_PEDIDO P,NOTA_FISCAL N WHERE P.CODVEN=SAIDA.PEDIDO AND P.EMPVEN=SAIDA.EMPCODIGO "
        "AND P.CODIGO=N.CAIREC AND P.EMPCOD=N.EMPCODIGO AND N.EMPCODIGO=:EMP AND N.CANCELADA='N' "
        "AND NOT (N.NF=:NF AND N.MODELO=:MOD AND N.SERIE=:SER))\n"
        "DELETE FROM NOTA_FISCAL WHERE EMPCODIGO=:EMP AND MODELO=:MOD AND SERIE=:SER AND NF=:NF\n"
        "END\n"
        "COMMIT TRAN");
}

} // namespace

CupomNotaSituacao CupomSituacaoLer(const NotaFiscalChave& n)
{
    CupomNotaSituacao s;
    s.nfce = n.modelo == QLatin1String("65");
    SqlQuery q(&DM1->ADOCExecut);
    // Any mark an authorisation leaves counts: the issued flag, the key's
    // protocol, or the authorised document kept by its own batch.
    q.setText(QStringLiteral(
        "select N.NFIMP,N.CANCELADA,N.NCHAVE,N.DATFAT,N.NFDATA,E.CHAVE,E.PROTOCOLO,X.XMLNFE,"
        "case when exists(select C.CODNF from NOTA_FISCAL_COMANDO C where C.EMPCODIGO=N.EMPCODIGO and C.MODELO=N.MODELO and C.CODNF=N.NF "
        "and C.STATUS='A') then 'S' else 'N' end COMANDO from NOTA_FISCAL N "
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
        s.nchave = q.field(QStringLiteral("NCHAVE")).asInt();
        s.datfat = q.field(QStringLiteral("DATFAT")).asDate();
        s.nfdata = q.field(QStringLiteral("NFDATA")).asDate();
        s.comandoNaFila = q.field(QStringLiteral("COMANDO")).asTrimmed() == QLatin1String("S");
        const QByteArray xml = XmlDoCampo(q.field(QStringLiteral("XMLNFE")));
        if (!xml.isEmpty()) {
            if (s.chave.isEmpty()) s.chave = xmlCampo(xml, "chNFe");
            if (s.protocolo.isEmpty()) s.protocolo = xmlCampo(xml, "nProt");
        }
        s.emitida = q.field(QStringLiteral("NFIMP")).asTrimmed() == QLatin1String("S") || !s.protocolo.isEmpty() || !xml.isEmpty();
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

void CupomXmlLocalizar()
{
    const NotaFiscalChave n = CupomNotaChave();
    // 1.
    if (CupomNFCe.CupomArquivoXml.trimmed().isEmpty()) {
        SqlQuery q(&DM1->ADOCExecut);
        q.setText(QStringLiteral("Select CHAVE,ARQXML,ARQPDF,PROTOCOLO From NOTA_FISCAL_NFe Where EMPCODIGO=:EMP and CODNF=:NF and "
                                 "MODELO=:MOD and SERIE=:SER"));
        NotaVincular(q, n);
        q.open();
        if (!q.isEmpty()) {
            CupomNFCe.CupomArquivoXml = q.field(QStringLiteral("ARQXML")).asTrimmed();
            DMS1Valores.NFeArquivoPdf = q.field(QStringLiteral("ARQPDF")).asTrimmed();
        }
        q.close();
    }
    if (CupomNFCe.CupomArquivoXml.trimmed().isEmpty()) return;
    // 2 to 4: restored from the stored copy; whatever fails here leaves the file as it is.
    try {
        const QFileInfo arquivo(nfe::CaminhoFiscal(CupomNFCe.CupomArquivoXml));
        QDir().mkpath(arquivo.absolutePath());
        if (arquivo.isFile()) return;
        SqlQuery q(&DM1->ADOCExecut);
        q.setText(QStringLiteral("SELECT XMLNFE FROM NOTA_FISCAL_XML WHERE EMPCODIGO=:EMP and MODELO=:MOD and CODNF=:NF and SERIE=:SER and "
                                 "TIPDOC='D' and XMLSN='S'"));
        NotaVincular(q, n);
        q.open();
        // No stored copy: printing never sends a document, the caller finds no file.
        if (q.isEmpty()) return;
        ArquivoFiscalGravar(CupomNFCe.CupomArquivoXml, XmlDoCampo(q.field(QStringLiteral("XMLNFE"))));
    } catch (const std::exception&) {
    }
}

void CupomImprimir()
{
    // 1. 2.
    CupomXmlLocalizar();
    const QByteArray xml = ArquivoFiscalLer(CupomNFCe.CupomArquivoXml);
    if (xml.isEmpty()) throw nfe::NFeErro(QStringLiteral("Arquivo XML do cupom não encontrado: ") + CupomNFCe.CupomArquivoXml);
    const ExtratoSATDados d = ExtratoSATLer(xml);
    // 3. The company's roll, margins and printer.
    ExtratoSATOpcoes o;
    QString impressora;
    {
        SqlQuery& q = DM1->Abrir(QStringLiteral("select LARIMP,TOPIMP,FUNIMP,ESQIMP,DIRIMP,PRINOM from EMPRESA_SAT where EMPCOD=")
                                 + QString::number(CupomSATC.CupomEmpresa));
        if (!q.isEmpty()) {
            if (q.field(QStringLiteral("LARIMP")).asInt() > 0) o.largura = double(q.field(QStringLiteral("LARIMP")).asInt());
            o.margemSuperior = q.field(QStringLiteral("TOPIMP")).asDouble();
            o.margemInferior = q.field(QStringLiteral("FUNIMP")).asDouble();
            o.margemEsquerda = q.field(QStringLiteral("ESQIMP")).asDouble();
            o.margemDireita = q.field(QStringLiteral("DIRIMP")).asDouble();
            try {
                impressora = q.field(QStringLiteral("PRINOM")).asTrimmed();
            } catch (const std::exception&) {
            }
        }
        q.close();
    }
    o.sistema = CreditoFabricante();
    // 4. The whole extract, previewed.
    report::Report r;
    ExtratoSATMontar(r, d, o);
    DanfeSaidaEnviar(r, DanfeSaidaModo::Visualizar, impressora);
}

void TFCupomSATC::BBImprimirClick()
{
    // 1.
    DMS1Valores.NFeVisuImp = QStringLiteral("S");
    DMS1Valores.NFeDanfeTipo = 1;
    // 2. "Imprimir Direto" wins over the preview.
    const DanfeSaidaModo modo = CBDireto->isChecked()       ? DanfeSaidaModo::Direto
                                : CBVisualizar->isChecked() ? DanfeSaidaModo::Visualizar
                                                            : DanfeSaidaModo::Escolher;
    DMS1->DanfeSaida = modo;
    // The cancelled mark is this coupon's own: the module may still hold that
    // of another note, and the mark must not outlive this print.
    DMS1Valores.NFeCancelada = CupomSATC.CupomCancelada.trimmed();
    DMS1->DanfeCancelada = DMS1Valores.NFeCancelada == QLatin1String("S");
    struct Desmarcar {
        ~Desmarcar() { DMS1->DanfeCancelada = false; }
    } desmarcar;
    // 3. The coupon made in this dialog is still loaded.
    if (CupomSATC.CupomOcupado && !CupomNFCe.XmlAssinado.isEmpty()) {
        if (sat()) CupomImprimir();
        else CupomDanfeImprimir(modo);
        return;
    }
    // 4.
    if (sat()) {
        CupomImprimir();
        return;
    }
    moduloApontar();
    DMS1->ImprimirDANFE();
}

void TFCupomSATC::BBCancelarClick()
{
    // 1.
    if (!ui::Confirmar(QStringLiteral("Deseja Excluir esta Nota Fiscal?"))) return;
    // 2. The right of module 108.
    {
        SqlQuery& q = DM1->Abrir(QStringLiteral("Select EXCLUIR From ACESSO Where USUCOD=") + QString::number(Sessao.UsuarioCodigo)
                                 + QStringLiteral(" and MODULO=108"));
        ImpParam.ImpHabilitado = q.isEmpty() ? QString() : q.field(QStringLiteral("EXCLUIR")).asTrimmed();
        q.close();
    }
    if (ImpParam.ImpHabilitado != QLatin1String("S")) {
        ui::Informar(QStringLiteral("Usuario sem permissão!"));
        return;
    }
    const NotaFiscalChave n = CupomNotaChave();
    // A write to the note whose outcome is still unknown is settled first.
    Db::PendenteAcertar(CupomNotaRegistro(n));
    CupomNotaSituacao situacao = CupomSituacaoLer(n);
    if (!situacao.existe) {
        ui::Informar(QStringLiteral("Esta nota fiscal não existe mais no servidor."));
        accept();
        return;
    }
    CupomSATC.CupomCancelada = situacao.cancelada;
    if (situacao.emitida) CupomSATC.CupomNfImp = QStringLiteral("S");
    if (situacao.cancelada != QLatin1String("N")) {
        ui::Informar(QStringLiteral("Esta nota fiscal já está cancelada."));
        BBCancelar->setVisible(false);
        return;
    }
    // The emitter program may be issuing it right now.
    if (situacao.comandoNaFila) {
        ui::Informar(QStringLiteral("Este cupom está na fila do emissor fiscal e não pode ser excluído agora."));
        return;
    }
    if (situacao.incerta()) {
        // No mark of an issue, but a sending may have reached the authority:
        // it is asked before anything is deleted or voided.
        const CupomAutoridadeSituacao a = CupomAutoridadeConsultar(situacao);
        const QString rotulo = QStringLiteral("Código do Status ") + QString::number(a.retorno.situacao()) + QStringLiteral(" - ")
            + a.retorno.xMotivo;
        if (a.estado == CupomAutoridadeSituacao::Desconhecida) {
            ui::Erro(QStringLiteral("Não foi possível consultar este cupom na SEFAZ, e ele pode ter sido autorizado: a nota fiscal não foi "
                                    "excluída.\n")
                     + a.motivo);
            return;
        }
        if (a.estado == CupomAutoridadeSituacao::CanceladaOuDenegada) {
            ui::Informar(QStringLiteral("A SEFAZ tem este cupom como cancelado ou denegado: a nota fiscal não foi excluída.\n") + rotulo);
            return;
        }
        if (a.estado == CupomAutoridadeSituacao::Autorizada) {
            // Authorised: recorded as the authority says, then cancelled there like any issued note.
            CupomAutorizacaoRegistrar(a.chave, a.retorno, tela());
            ui::Informar(QStringLiteral("A SEFAZ autorizou este cupom: ele foi registrado como emitido e será cancelado na SEFAZ."));
            situacao.emitida = true;
            situacao.chave = QStringLiteral("NFe") + a.chave;
            situacao.protocolo = a.retorno.nProt;
        }
    }

    if (situacao.emitida) {
        // 3. Issued: cancelled at the authority.
        moduloApontar();
        DMS1->LocalizarArquivo();
        DMS1->NotasFiscais = ArquivoFiscalLer(DMS1Valores.NFeArquivoXml);
        TFCancelNFeChave dialogo(this);
        FCancelNFeChave = &dialogo;
        struct Limpar {
            ~Limpar() { FCancelNFeChave = nullptr; }
        } limpar;
        {
            SqlQuery q(&DM1->ADOCExecut);
            q.setText(QStringLiteral("select CHAVE,PROTOCOLO,EMPCNPJ from NOTA_FISCAL_NFe N,EMPRESA E where E.EMPCODIGO=N.EMPCODIGO AND "
                                     "N.EMPCODIGO=:EMP and CODNF=:NF and MODELO=:MOD and SERIE=:SER"));
            NotaVincular(q, n);
            q.open();
            CancelNFeChaveNovaAbertura();
            CancelNFeChave.CancelChaveNumero = QString::number(n.numero);
            CancelNFeChave.CancelChaveModelo = n.modelo;
            CancelNFeChave.CancelChaveSerie = n.serie;
            CancelNFeChave.CancelChaveEmpresa = QString::number(n.empresa);
            if (!q.isEmpty()) {
                CancelNFeChave.CancelChaveAcesso = q.field(QStringLiteral("CHAVE")).asTrimmed();
                CancelNFeChave.CancelChaveProtocolo = q.field(QStringLiteral("PROTOCOLO")).asTrimmed();
                DMS1Valores.NFeCnpj = q.field(QStringLiteral("EMPCNPJ")).asTrimmed();
            }
            q.close();
            // The row of the key may be missing when its batch failed: the
            // authorised document or the answer just received still has them.
            if (CancelNFeChave.CancelChaveAcesso.isEmpty()) CancelNFeChave.CancelChaveAcesso = situacao.chave;
            if (CancelNFeChave.CancelChaveProtocolo.isEmpty()) CancelNFeChave.CancelChaveProtocolo = situacao.protocolo;
            if (DMS1Valores.NFeCnpj.isEmpty()) DMS1Valores.NFeCnpj = CupomNFCe.Empresa.EMPCNPJ;
        }
        ui::ModalExecutar(dialogo);
        // Only a cancellation the authority accepted prints as cancelled, and only when the operator asked.
        if (CancelNFeChave.CancelChaveConfirmado && CancelNFeChave.CancelChaveAceito) {
            CupomSATC.CupomCancelada = QStringLiteral("S");
            BBCancelar->setVisible(false);
            DMS1Valores.NFeCancelada = QStringLiteral("S");
            if (CancelNFeChave.CancelChaveImprimir) {
                // The mark is for this print only.
                DMS1->DanfeCancelada = true;
                struct Desmarcar {
                    ~Desmarcar() { DMS1->DanfeCancelada = false; }
                } desmarcar;
                BBImprimirClick();
            }
        }
        return;
    }

    // 4. Never issued: its number is voided when a later one exists, else the note goes.
    DMS1Valores.NFeAno = QString::number(QDate::currentDate().year());
    int maior = 0;
    {
        SqlQuery q(&DM1->ADOCExecut);
        q.setText(QStringLiteral("Select max(NF) COD from NOTA_FISCAL where EMPCODIGO=:EMP and MODELO=:MOD and SERIE=:SER"));
        q.setParam(QStringLiteral("EMP"), n.empresa);
        q.setParam(QStringLiteral("MOD"), n.modelo);
        q.setParam(QStringLiteral("SER"), n.serie);
        q.open();
        maior = q.isEmpty() ? 0 : int(q.field(QStringLiteral("COD")).asInt());
        q.close();
    }
    QString sufixo;
    if (n.numero < maior) {
        nfe::Inutilizacao i;
        i.tpAmb = DMS1->ACBrNFe1.webServices.ambiente;
        i.cUF = CupomNFCe.Empresa.CODEST;
        i.ano = DMS1Valores.NFeAno;
        i.cnpj = NumerosExtrair(CupomNFCe.Empresa.EMPCNPJ);
        i.modelo = n.modelo.toInt();
        i.serie = n.serie.toInt();
        i.inicio = i.fim = n.numero;
        i.xJust = QStringLiteral("Cancelamento de emissão de NF-e");
        const nfe::InutilizacaoRetorno r = NotaInutilizar(DMS1->ACBrNFe1, i, nullptr);
        // 563: the authority already holds this number's voiding.
        const bool inutilizado = r.cStat == 102 || r.cStat == 563;
        if (inutilizado) sufixo = QStringLiteral(", Faixa Inutilizada na sefaz com sucesso");
        const QString status = QStringLiteral("Status de inutilição = ") + QString::number(r.cStat) + sufixo;
        if (!inutilizado) {
            // A number neither used nor voided must keep its note: deleting it
            // would leave a gap the authority never heard of.
            ui::Informar(status + QStringLiteral("\n") + r.xMotivo + QStringLiteral("\nA nota fiscal não foi excluída."));
            return;
        }
        ui::Informar(status);
    }
    const bool excluir = sufixo.isEmpty();
    Db::EscritaConferida(
        [&] {
            SqlQuery q(&DM1->ADOCExecut);
            q.setText(excluir ? notaExcluirSql()
                              : QStringLiteral("UPDATE NOTA_FISCAL SET CANCELADA='S' WHERE EMPCODIGO=:EMP AND MODELO=:MOD AND SERIE=:SER AND NF=:NF"));
            NotaVincular(q, n);
            q.execSql();
        },
        [&] {
            // Deleted: the note is gone; voided: it is marked cancelled.
            const CupomNotaSituacao s = CupomSituacaoLer(n);
            return excluir ? !s.existe : s.cancelada == QLatin1String("S");
        },
        excluir ? QStringLiteral("a exclusão da nota fiscal") : QStringLiteral("o cancelamento da nota fiscal"));
    ui::Informar(QStringLiteral("Nota Fiscal excluida") + sufixo + QStringLiteral(" com sucesso!"));
    accept();
}
