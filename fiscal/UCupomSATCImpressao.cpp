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
#include "platform/db/Conferencia.h"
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

// What the deletion's batch refuses with, as its words.
const QString kMaiorCriada = QStringLiteral("Outras notas fiscais foram criadas enquanto esta era excluída: nada foi excluído.");
const QString kMovidaEmOutra = QStringLiteral(
    "A nota fiscal não foi excluída: ela foi emitida ou enviada à SEFAZ por outra estação depois de lida aqui. Confira a nota antes de "
    "tentar de novo.");

// The unissued note and everything that hangs on it go together: its lines,
// its payments and its receipt's sales, which are freed unless another live
// note of the company holds them. The highest number is read inside, under a
// lock: a note of a higher number made meanwhile (another workstation) turns
// this one into a gap the authority must be told of, so nothing is deleted
// and 'M' answers. The note goes only as it was read: not issued, and with the
// key's code it had (another workstation's sending sets a new one first);
// otherwise nothing is deleted and 'N' answers. 'E': deleted. Anything but
// 'E' is the batch's verdict, its words in @MENSAGEM.
QString notaExcluirSql()
{
    return QStringLiteral(
               "SET XACT_ABORT ON\nBEGIN TRAN\n"
               "DECLARE @CX INT,@RESULTADO CHAR(1),@MENSAGEM VARCHAR(300)\n"
               "IF EXISTS(SELECT CODNF FROM NOTA_FISCAL_COMANDO WHERE EMPCODIGO=:EMP AND MODELO=:MOD AND CODNF=:NF AND ")
        + CupomComandoPendenteSql(QStringLiteral("STATUS"))
        + QStringLiteral(
               ")\n"
               "THROW 50001, N'Este cupom está na fila do emissor fiscal e não foi excluído.', 1;\n"
               "IF EXISTS(SELECT NF FROM NOTA_FISCAL WITH (UPDLOCK,HOLDLOCK) WHERE EMPCODIGO=:EMP AND MODELO=:MOD AND SERIE=:SER AND NF>:NF)\n"
               "SELECT @RESULTADO='M',@MENSAGEM=")
        + SqlTexto(kMaiorCriada)
        + QStringLiteral(
               "\n"
               "ELSE BEGIN\n"
               "select @CX=CAIREC from NOTA_FISCAL WHERE EMPCODIGO=:EMP AND MODELO=:MOD AND SERIE=:SER AND NF=:NF AND ISNULL(NFIMP,'N')='N' "
               "AND ISNULL(NCHAVE,0)=:NCH\n"
               "IF @@ROWCOUNT=0 SELECT @RESULTADO='N',@MENSAGEM=")
        + SqlTexto(kMovidaEmOutra)
        + QStringLiteral(
               "\n"
               "ELSE BEGIN\n"
               "DELETE FROM NOTA_FISCAL_PROD WHERE EMPCODIGO=:EMP AND MODELO=:MOD AND SERIE=:SER AND NF=:NF\n"
               "DELETE FROM NOTA_FISCAL_PARCEL WHERE EMPCODIGO=:EMP AND MODELO=:MOD AND SERIE=:SER AND NF=:NF\n"
               "Update SAIDA Set SAIDA=NULL,FATSN='N',NFE_COD=null,NFE_EMP=null WHERE exists(SELECT CODIGO FROM CAIXA_RECEB_PEDIDO WHERE "
               "PEDIDO=CODVEN AND EMPCODIGO=EMPVEN AND CODIGO=@CX AND EMPCOD=:EMP)\n"
               "and not exists(SELECT P.CODIGO FROM CAIXA_RECEB_PEDIDO P,NOTA_FISCAL N WHERE P.CODVEN=SAIDA.PEDIDO AND P.EMPVEN=SAIDA.EMPCODIGO "
               "AND P.CODIGO=N.CAIREC AND P.EMPCOD=N.EMPCODIGO AND N.EMPCODIGO=:EMP AND N.CANCELADA='N' "
               "AND NOT (N.NF=:NF AND N.MODELO=:MOD AND N.SERIE=:SER))\n"
               "DELETE FROM NOTA_FISCAL WHERE EMPCODIGO=:EMP AND MODELO=:MOD AND SERIE=:SER AND NF=:NF\n"
               "SET @RESULTADO='E'\n"
               "END\n"
               "END\n"
               "COMMIT TRAN\n"
               "SELECT @RESULTADO RESULTADO,@MENSAGEM MENSAGEM");
}

} // namespace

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
    CupomComprovanteTentar();
    if (!CancelamentoDevido(n)) Db::Acertar(CupomNotaRegistro(n));
    CupomNotaSituacao situacao = CupomSituacaoLer(n);
    MarcasCompletar(situacao);
    CupomSATC.CupomCancelada = situacao.cancelada;
    if (situacao.emitida) CupomSATC.CupomNfImp = QStringLiteral("S");
    if (const QString recusa = CupomSituacaoRecusa(situacao, CupomMovimento::Cancelar); !recusa.isEmpty()) {
        ui::Informar(recusa);
        if (!situacao.existe) accept();
        else if (situacao.anulada()) BBCancelar->setVisible(false);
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
            // Recorded as the authority holds it; never deleted.
            QString texto;
            try {
                texto = CupomSituacaoAutoridadeRegistrar(a.chave, a.retorno);
            } catch (const DbError& e) {
                texto = rotulo + QLatin1Char('\n') + e.mensagem();
            }
            ui::Informar(QStringLiteral("A SEFAZ tem este cupom como cancelado ou denegado: a nota fiscal não foi excluída.\n") + texto);
            if (CupomSituacaoLer(n).anulada()) {
                SomenteLeituraDefinir(true);
                BBCancelar->setVisible(false);
                BBConfirmar->setVisible(false);
            }
            return;
        }
        if (a.estado == CupomAutoridadeSituacao::Autorizada) {
            // Authorised: recorded as the authority says, then cancelled there like any issued note.
            CupomAutorizacaoRegistrar(a.chave, a.retorno, tela());
            ui::Informar(QStringLiteral("A SEFAZ autorizou este cupom: ele foi registrado como emitido e será cancelado na SEFAZ."));
            situacao = CupomSituacaoLer(n);
            situacao.emitida = true;
            if (situacao.chave.isEmpty()) situacao.chave = QStringLiteral("NFe") + a.chave;
            if (situacao.protocolo.isEmpty()) situacao.protocolo = a.retorno.nProt;
        }
    }

    if (situacao.emitida) {
        // 3. Issued: cancelled at the authority, with the key, protocol and
        // file of the note's situation (its key's row may still be missing).
        moduloApontar();
        if (!situacao.arquivo.isEmpty()) {
            DMS1->LocalizarArquivo();
        } else {
            DMS1Valores.NFeArquivoXml = CupomArquivoXml(situacao.chave);
            DMS1Valores.NFeChave = situacao.chave;
        }
        DMS1->NotasFiscais = ArquivoFiscalLer(DMS1Valores.NFeArquivoXml);
        SomenteLeituraDefinir(true);
        TFCancelNFeChave dialogo(this);
        FCancelNFeChave = &dialogo;
        struct Limpar {
            ~Limpar() { FCancelNFeChave = nullptr; }
        } limpar;
        {
            SqlQuery q(&DM1->ADOCExecut);
            q.setText(QStringLiteral("select EMPCNPJ from EMPRESA where EMPCODIGO=:EMP"));
            q.setParam(QStringLiteral("EMP"), n.empresa);
            q.open();
            CancelNFeChaveNovaAbertura();
            CancelNFeChave.CancelChaveNumero = QString::number(n.numero);
            CancelNFeChave.CancelChaveModelo = n.modelo;
            CancelNFeChave.CancelChaveSerie = n.serie;
            CancelNFeChave.CancelChaveEmpresa = QString::number(n.empresa);
            CancelNFeChave.CancelChaveAcesso = situacao.chave;
            CancelNFeChave.CancelChaveProtocolo = situacao.protocolo;
            DMS1Valores.NFeCnpj = q.isEmpty() ? QString() : q.field(QStringLiteral("EMPCNPJ")).asTrimmed();
            q.close();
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

    // 4. Never issued: its number is voided when a later one exists, else the
    // note goes. The delete itself looks for a later number under its lock: one
    // made meanwhile by another workstation sends the number to the voiding.
    DMS1Valores.NFeAno = QString::number(QDate::currentDate().year());
    for (int volta = 0; volta < 2; ++volta) {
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
        // Deleted: no row of the note is left; voided: it is marked cancelled.
        const Db::Linha linha{QStringLiteral("NOTA_FISCAL"),
                              {{QStringLiteral("EMPCODIGO"), n.empresa},
                               {QStringLiteral("NF"), n.numero},
                               {QStringLiteral("MODELO"), n.modelo},
                               {QStringLiteral("SERIE"), n.serie}},
                              excluir ? QVariantMap{} : QVariantMap{{QStringLiteral("CANCELADA"), QStringLiteral("S")}},
                              {},
                              {},
                              excluir};
        const QVariantMap enviado = excluir ? QVariantMap{{QStringLiteral("TIPO"), QStringLiteral("exclusao")}}
                                            : QVariantMap{{QStringLiteral("TIPO"), QStringLiteral("inutilizada")},
                                                          {QStringLiteral("CANCELADA"), QStringLiteral("S")}};
        const QString oQue = excluir ? QStringLiteral("a exclusão da nota fiscal") : QStringLiteral("o cancelamento da nota fiscal");
        Db::Envio envio{enviado, QStringLiteral("nota ") + QString::number(n.numero), {}};
        // Nothing deleted (a higher number made meanwhile, or the note moved
        // since it was read) is the batch's verdict, its words in @MENSAGEM.
        if (excluir) envio.veredito = Db::Veredito{QStringLiteral("@RESULTADO<>'E'"), QStringLiteral("@MENSAGEM")};
        try {
            Db::Gravar(
                CupomNotaRegistro(n), oQue, envio,
                [&] {
                    SqlQuery q(&DM1->ADOCExecut);
                    if (excluir) {
                        q.setText(notaExcluirSql());
                        NotaVincular(q, n);
                        q.setParam(QStringLiteral("NCH"), situacao.nchave);
                        q.open();
                        q.close();
                    } else {
                        q.setText(QStringLiteral("UPDATE NOTA_FISCAL SET CANCELADA='S' WHERE EMPCODIGO=:EMP AND MODELO=:MOD AND SERIE=:SER AND NF=:NF"));
                        NotaVincular(q, n);
                        q.execSql();
                    }
                    return QVariant();
                },
                Db::ConferirLinhaAcima(linha));
        } catch (const DbError& e) {
            if (!excluir || !e.recusada()) throw;
            // A higher number made meanwhile: this one is voided instead.
            if (e.mensagem().contains(kMaiorCriada)) continue;
            // Issued, or sent by another workstation, after it was read here.
            const CupomNotaSituacao agora = CupomSituacaoLer(n);
            if (agora.existe && (agora.emitida || agora.anulada())) {
                SomenteLeituraDefinir(true);
                if (agora.emitida) EmitidaMostrar();
            }
            ui::Erro(e.mensagem());
            return;
        }
        ui::Informar(QStringLiteral("Nota Fiscal excluida") + sufixo + QStringLiteral(" com sucesso!"));
        accept();
        return;
    }
    ui::Informar(kMaiorCriada + QStringLiteral(" Tente de novo."));
}
