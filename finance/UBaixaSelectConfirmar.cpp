// The settlement's confirmation: the checks in their order, the release, the
// finish by one of the two procedures, the commission payout and the prints;
// and the undo of an unfinished batch.
#include "UBaixaSelect.h"

#include "UBaixaSelectSql.h"
#include "UFinanceiroImpressao.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UEmpresa.h"
#include "core/UFunctions.h"
#include "core/UFunctionsPreco.h"
#include "core/USolicitLiberacao.h"
#include "platform/db/DbError.h"
#include "platform/db/Escrita.h"
#include "platform/ui/Ui.h"
#include "printing/UDMPrint.h"

#include <QLabel>
#include <functional>
#include <utility>
#include <vector>

void TFBaixaSelect::SBSalvarClick()
{
    aguardar(QStringLiteral("Aguarde processando a baixa de titulos!"));
    if (LBNaoAprovada->isVisible())
        ui::Informar(QString::fromUtf8("O Desconto da Baixa não foi aprovado! \rClique em \"Cancelar\" para iniciar a baixa novamente!"));
    if (FinalizacaoIncerta) {
        // The last finish's answer was lost and not read back: read it now.
        // Finished: closes as after a confirmation; unfinished: confirms again.
        bool finalizada = false;
        try {
            finalizada = BaixaFinalizadaLer();
        } catch (const std::exception& e) {
            aguardarFim();
            ui::Erro(QString::fromUtf8("Não foi possível saber se a baixa ") + BaixaSelect.BaixaCodigo
                     + QString::fromUtf8(" foi finalizada:\n") + QString::fromUtf8(e.what())
                     + QString::fromUtf8("\nNada foi repetido; tente de novo."));
            return;
        }
        FinalizacaoIncerta = false;
        if (finalizada) {
            FinalizadaOuRecusada = FinalizacaoSucesso = true;
            ui::Informar(QStringLiteral("A baixa ") + BaixaSelect.BaixaCodigo + QString::fromUtf8(" foi finalizada pelo servidor."));
            BaixaFinalizadaConcluir();
            aguardarFim();
            accept();
            return;
        }
        ConfirmacaoExecutando = false;
    }
    if (ConfirmacaoExecutando) {
        aguardarFim();
        return;
    }
    ConfirmacaoExecutando = true;
    // A refusal that lets the operator correct the payments and confirm again.
    auto recusar = [this](const QString& texto) {
        aguardarFim();
        if (!texto.isEmpty()) ui::Informar(texto);
        ConfirmacaoExecutando = false;
    };
    try {
        const BaixaSelectEstado& b = BaixaSelect;
        const QString valor = BaixaValorConferir(b.BaixaRecebido, b.BaixaValorTotal, b.BaixaTrocoInformado);
        if (!valor.isEmpty()) return recusar(valor);

        PixPendenteVerificar();
        if (pixConcluido_ == u"S") {
            aguardarFim();
            ui::Informar(QStringLiteral("Existe PIX utilizado em outra baixa!"));
            return;
        }
        if (!BoletosVerificar()) return recusar({});
        if (BaixaSelect.BaixaChequesRegistrados && !ChequesConferir()) return recusar({});

        ADOSPVerifBaixa.set(QStringLiteral("EMP"), empresa());
        ADOSPVerifBaixa.set(QStringLiteral("COD"), baixa());
        ADOSPVerifBaixa.set(QStringLiteral("USU"), usuario());
        ADOSPVerifBaixa.set(QStringLiteral("CLI"), cliente());
        ADOSPVerifBaixa.executar();
        const QString res = ADOSPVerifBaixa.get(QStringLiteral("RES")).asTrimmed();
        const QString che = ADOSPVerifBaixa.get(QStringLiteral("CHE")).asTrimmed().toUpper();
        const qint64 lib = ADOSPVerifBaixa.get(QStringLiteral("LIB")).asInt();
        if (!res.isEmpty()) ui::Informar(res);

        if (che == u"S") {
            BaixaSelect.BaixaLiberacaoStatus = QStringLiteral("S");
        } else {
            SolicitLiberacao.SolicitLibUsuario = int(usuario());
            SolicitLiberacao.SolicitLibCodigo = int(lib);
            SolicitLiberacao.SolicitLibEmpresa = int(empresa());
            SolicitLiberacao.SolicitLibStatus.clear();
            BaixaSelect.BaixaLiberacaoCodigo = QString::number(lib);
            {
                TFSolicitLiberacao s(this);
                FSolicitLiberacao = &s;
                ui::ModalExecutar(s);
                FSolicitLiberacao = nullptr;
            }
            BaixaSelect.BaixaLiberacaoStatus = SolicitLiberacao.SolicitLibStatus.trimmed().toUpper();
        }
        const QString status = BaixaSelect.BaixaLiberacaoStatus;
        if (status != u"S") {
            aguardarFim();
            if (status == u"A") {
                ConfirmacaoExecutando = false;
            } else if (status == u"N") {
                LBNaoAprovada->show();
                FinalizadaOuRecusada = true;
            }
            return;
        }

        if (Comind == u"S") BaixaFinalizarJson();
        else BaixaFinalizar();
        if (!FinalizacaoSucesso) {
            aguardarFim();
            return;
        }
    } catch (...) {
        aguardarFim();
        throw;
    }

    BaixaFinalizadaConcluir();
    aguardarFim();
    accept();
}

namespace {

// A step after the finish that fails is told; the batch stays finished.
void PosFinalizacaoExecutar(const QString& oQue, const std::function<void()>& passo)
{
    try {
        passo();
    } catch (const ui::Abort&) {
    } catch (const std::exception& e) {
        ui::Erro(QStringLiteral("A baixa foi finalizada, mas ") + oQue + QStringLiteral(":\n") + QString::fromUtf8(e.what()));
    } catch (...) {
        ui::Erro(QStringLiteral("A baixa foi finalizada, mas ") + oQue + u'.');
    }
}

} // namespace

void TFBaixaSelect::BaixaFinalizadaConcluir()
{
    if (!BaixaSelect.BaixaComissaoUsada.isZero()) ComissaoIndicadorBaixar();
    PosFinalizacaoExecutar(QString::fromUtf8("o recibo não foi impresso"), [this] {
        bool imprimir = true;
        if (ParamSistemLer(int(empresa()), 187) == u"S") imprimir = ui::Confirmar(QStringLiteral("Imprimir recibo da baixa?"));
        if (imprimir) ReciboBaixaImprimir();
    });
    if (BaixaSelect.BaixaRenegociacaoTitulo != u"0")
        PosFinalizacaoExecutar(QString::fromUtf8("os boletos da renegociação não foram impressos"), [this] { BoletoRenegociacaoImprimir(); });
}

void TFBaixaSelect::PixPendenteVerificar()
{
    SqlQuery& q = DM1->ADOQExecut;
    q.close();
    q.clear();
    q.setText(PixPendenteSql);
    q.setParam(QStringLiteral("PARREC"), baixa());
    q.setParam(QStringLiteral("EMPCOD"), empresa());
    q.open();
    pixConcluido_ = q.eof() ? QStringLiteral("N") : q.field(QStringLiteral("pix_concluido")).asTrimmed().toUpper();
    const qint64 pendentes = q.eof() ? 0 : q.field(QStringLiteral("total_pix_pendente")).asInt();
    q.close();
    if (pendentes == 0) return;
    QStringList txids;
    SqlQuery& l = DM1->Abrir(PixPendentesListaSql(baixa(), empresa()));
    for (l.first(); !l.eof(); l.next()) txids << l.field(QStringLiteral("pix_txid")).asTrimmed();
    l.close();
    // Each charge the bank has notified as paid is settled on the server.
    for (const QString& txid : txids) PixWebhookBaixar(txid);
}

bool TFBaixaSelect::BoletosVerificar()
{
    StoredProc& sp = DM1->ADOSPVerific;
    auto abrir = [&] {
        sp.fechar();
        sp.set(QStringLiteral("EMP"), empresa());
        sp.set(QStringLiteral("USU"), CodigoNumero(BaixaSelect.BaixaRenegociacaoTitulo));
        sp.set(QStringLiteral("CHE"), QStringLiteral("R"));
        sp.set(QStringLiteral("MEN"), QString());
        sp.abrir();
        return !sp.resultado().isEmpty();
    };
    if (!abrir()) return true;
    if (!BaixaProblemasMostrar) throw std::logic_error("A lista de clientes com problemas não foi ligada à baixa.");
    BaixaProblemasMostrar(this);
    return !abrir();
}

bool TFBaixaSelect::ChequesConferir()
{
    SqlQuery& q = DM1->Abrir(ChequesConferirSql(baixa(), empresa()));
    const Money vista = q.eof() ? Money() : q.field(QStringLiteral("CHEQA")).asMoney();
    const Money prazo = q.eof() ? Money() : q.field(QStringLiteral("CHEQP")).asMoney();
    q.close();
    if (vista != BaixaSelect.BaixaChequesVista) {
        ui::Informar(QString::fromUtf8("O Valor de cheque a vista não confere com os cheques relacionados!"));
        return false;
    }
    if (prazo != BaixaSelect.BaixaChequesPrazo) {
        ui::Informar(QString::fromUtf8("O Valor de cheque Pre não confere com os cheques relacionados!"));
        return false;
    }
    return true;
}

bool TFBaixaSelect::finalizacaoExecutar(StoredProc& sp, const QString& nome)
{
    FinalizacaoSucesso = false;
    Db::Escrita r;
    try {
        sp.set(QStringLiteral("EMP"), empresa());
        sp.set(QStringLiteral("COD"), baixa());
        sp.set(QStringLiteral("USU"), usuario());
        sp.set(QStringLiteral("DAT"), DataCompactaFormatar(BaixaSelect.BaixaData.date()));
        sp.set(QStringLiteral("CLI"), cliente());
        sp.set(nome, BaixaSelect.BaixaClienteNome);
        if (sp.achar(QStringLiteral("JSON"))) sp.set(QStringLiteral("JSON"), QString());
        r = Db::Escrever([&] { sp.executar(); }, [this] { return BaixaFinalizadaLer(); },
                         QStringLiteral("a baixa ") + BaixaSelect.BaixaCodigo);
    } catch (const ui::Abort&) {
        throw;
    } catch (const std::exception&) {
        // Not a database answer: what the server did is not known.
        r.desfecho = Db::Desfecho::Desconhecido;
        r.respostaPerdida = true;
    }
    if (r.respostaPerdida && r.feita()) {
        // Finished on the server; its answer (message, payout code) is lost.
        ui::Informar(Db::MensagemGravadaAposQueda(QStringLiteral("a baixa ") + BaixaSelect.BaixaCodigo));
        FinalizadaOuRecusada = true;
        FinalizacaoSucesso = true;
        return false;
    }
    if (!r.feita()) {
        ui::Informar(QStringLiteral("Problema na baixa!") + (r.erro.isEmpty() ? QString() : QStringLiteral("\n") + r.erro));
        if (r.respostaPerdida && r.desfecho == Db::Desfecho::NaoFeito) {
            // Read back as unfinished: nothing of the finish stands, it may be confirmed again.
            ConfirmacaoExecutando = false;
        } else if (r.desfecho == Db::Desfecho::Desconhecido) {
            // May be finished: nothing is undone nor finished again before it is read back.
            FinalizacaoIncerta = true;
        }
        return false;
    }
    const QString res = sp.get(QStringLiteral("RES")).asTrimmed();
    const QString che = sp.get(QStringLiteral("CHE")).asTrimmed().toUpper();
    if (!res.isEmpty()) ui::Informar(res);
    if (che == u"N") {
        ConfirmacaoExecutando = false;
        return false;
    }
    FinalizadaOuRecusada = true;
    FinalizacaoSucesso = true;
    return true;
}

void TFBaixaSelect::BaixaFinalizar() { finalizacaoExecutar(ADOSPBaixa, QStringLiteral("RES")); }

void TFBaixaSelect::BaixaFinalizarJson()
{
    if (!finalizacaoExecutar(ADOSPBaixaJSON, QStringLiteral("NOM"))) return;
    const qint64 comissao = ADOSPBaixaJSON.get(QStringLiteral("COM")).asInt();
    if (comissao > 0) {
        ImpParam.ImpDocumento = QString::number(comissao);
        PosFinalizacaoExecutar(QString::fromUtf8("o extrato do indicador não foi impresso"),
                               [] { FinanceiroImprimir(FinanceiroImpressao::ExtratoIndicador); });
    }
}

void TFBaixaSelect::ComissaoIndicadorBaixar()
{
    ComissaoIndicadorDados d;
    d.empresa = empresa();
    d.baixa = baixa();
    d.cliente = cliente();
    d.nome = BaixaSelect.BaixaClienteNome;
    d.usuario = usuario();
    d.forma = CodigoNumero(BaixaSelect.BaixaComissaoForma);
    d.valor = BaixaSelect.BaixaComissaoUsada;
    ImpParam.ImpDireto = false;
    if (!ComissaoIndicadorBaixaGravar(ComissaoIndicadorJson(d))) {
        // Not retried from here: a payout whose answer was lost may stand on the server.
        ui::Erro(QString::fromUtf8("A baixa foi finalizada, mas o pagamento da comissão do indicador (R$ ")
                 + BaixaSelect.BaixaComissaoUsada.toBr(2, false)
                 + QString::fromUtf8(") não foi gravado!\nConfira o saldo de comissão do cliente antes de pagá-la de novo."));
        return;
    }
    BaixaSelect.BaixaComissaoUsada = Money();
}

void TFBaixaSelect::ReciboBaixaImprimir()
{
    ImpParam.ImpDireto = Imprimir == u"S";
    ImpParam.ImpEmpresa = QString::number(empresa());
    ImpParam.ImpReciboCodigo = BaixaSelect.BaixaCodigo;
    FinanceiroImprimir(FinanceiroImpressao::ReciboTituloRec);
}

void TFBaixaSelect::BoletoRenegociacaoImprimir()
{
    const qint64 titulo = CodigoNumero(BaixaSelect.BaixaRenegociacaoTitulo);
    SqlQuery& q = DM1->Abrir(BoletoRenegociacaoSql(titulo, empresa()));
    const QString conf = q.eof() ? QString() : q.field(QStringLiteral("conf")).asTrimmed().toUpper();
    q.close();
    if (conf != u"S") return;
    ImpParam.ImpBoletoFiltro = {titulo, empresa()};
    FinanceiroImprimir(FinanceiroImpressao::Boleto);
}

bool TFBaixaSelect::BaixaFinalizadaLer()
{
    SqlQuery& q = DM1->Abrir(BaixaFinalizadaSql(baixa(), cliente()));
    const bool finalizada = !q.eof() && q.field(QStringLiteral("FINALIZADA")).asInt() > 0;
    q.close();
    return finalizada;
}

int TFBaixaSelect::PixPagosContar()
{
    std::vector<std::pair<QString, QString>> pix;
    SqlQuery& q = DM1->Abrir(PixPagamentosSql(baixa(), empresa()));
    for (q.first(); !q.eof(); q.next())
        pix.emplace_back(q.field(QStringLiteral("pix_txid")).asTrimmed(), q.field(QStringLiteral("pix_status")).asTrimmed().toUpper());
    q.close();
    int pagos = 0;
    // A pending charge the bank has notified is settled now, and counts as paid;
    // one whose notifications cannot be read may be paid, so it stops the undo.
    for (const auto& [txid, status] : pix) {
        if (status != u"N") {
            ++pagos;
            continue;
        }
        const PixWebhookSituacao s = PixWebhookConsultar(txid);
        if (s == PixWebhookSituacao::Desconhecido)
            throw DbError(QString::fromUtf8("O pagamento do PIX %1 não pôde ser consultado com segurança.").arg(txid));
        if (s == PixWebhookSituacao::Pago) ++pagos;
    }
    return pagos;
}

bool TFBaixaSelect::BaixaFechar()
{
    const QString codigo = BaixaSelect.BaixaCodigo;
    if (FinalizacaoIncerta) {
        bool finalizada = false;
        try {
            finalizada = BaixaFinalizadaLer();
        } catch (const std::exception& e) {
            ui::Erro(QString::fromUtf8("Não foi possível saber se a baixa ") + codigo + QString::fromUtf8(" foi finalizada:\n")
                     + QString::fromUtf8(e.what()) + QString::fromUtf8("\nNada foi desfeito; tente de novo."));
            return false;
        }
        FinalizacaoIncerta = false;
        if (finalizada) {
            FinalizadaOuRecusada = FinalizacaoSucesso = true;
            ui::Informar(QStringLiteral("A baixa ") + codigo + QString::fromUtf8(" foi finalizada pelo servidor."));
            BaixaFinalizadaConcluir();
            return true;
        }
        // Known unfinished: it is undone as any unfinished batch and the form closes.
        ConfirmacaoExecutando = false;
    }
    try {
        if (!BaixaDesfazer()) return false;
    } catch (...) {
        // Closing closes, whatever the server says about the undo: its batch is one transaction.
    }
    return true;
}

bool TFBaixaSelect::BaixaDesfazer()
{
    const QString digitos = NumerosExtrair(BaixaSelect.BaixaCodigo);
    if (digitos.isEmpty() || digitos == u"0") return true;
    if (baixa() > 0) {
        int pagos = 0;
        try {
            pagos = PixPagosContar();
        } catch (const std::exception& e) {
            ui::Erro(QString::fromUtf8("Não foi possível saber se os PIX da baixa ") + BaixaSelect.BaixaCodigo
                     + QString::fromUtf8(" foram pagos:\n") + QString::fromUtf8(e.what()) + QString::fromUtf8("\nNada foi desfeito."));
            return false;
        }
        if (pagos > 0) {
            ui::Erro(QString::fromUtf8("Existe PIX pago nesta baixa: ela não pode ser desfeita.\nConfirme a baixa (F10)."));
            return false;
        }
    }
    BaixaDesfazerDados d;
    d.baixa = baixa();
    d.empresa = empresa();
    d.usuario = usuario();
    d.cliente = cliente();
    d.liberacao = CodigoNumero(BaixaSelect.BaixaLiberacaoCodigo);
    d.comissaoUsada = !BaixaSelect.BaixaComissaoUsada.isZero();
    DM1->Executar(BaixaDesfazerSql(d));
    BaixaSelect.BaixaCodigo.clear();
    return true;
}
