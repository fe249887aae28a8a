// The settlement's payment buttons other than cash: card, cheque, customer
// credit, renegotiation, bank and PIX transfer, referrer commission and the
// PIX charge. Each writes its rows at once; the lists mirror them.
#include "UBaixaSelect.h"

#include "UBaixaSelectSql.h"
#include "UCadCheq.h"
#include "UInfoPagto.h"
#include "UInfoPagtoBanc.h"
#include "URenegociacao.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UEmpresa.h"
#include "core/UFunctions.h"
#include "platform/db/DbError.h"
#include "platform/db/Escrita.h"
#include "platform/ui/Ui.h"

#include <algorithm>

void TFBaixaSelect::BBCartaoClick()
{
    if (!BaixaLivre()) return;
    ListasConferir();
    if (!PagamentoInformar(QStringLiteral("C"), QStringLiteral("S"))) return;
    const qint64 forma = CodigoNumero(InfoPagto.InfoPagtoForma);
    const QString nome = InfoPagto.InfoPagtoFormaNome;
    if (InfoPagto.InfoPagtoModo == u"R") {
        const std::vector<Money> parcelas = CartaoParcelasDividir(InfoPagto.InfoPagtoValor, InfoPagto.InfoPagtoParcelas);
        const int primeira = GradePagamentos->parcelaMaior() + 1;
        LinhaGravar(false, primeira, CartaoParcelasSql(baixa(), empresa(), primeira, forma, parcelas, InfoPagto.InfoPagtoDocumento));
        for (size_t i = 0; i < parcelas.size(); ++i) PagamentoLinhaIncluir(parcelas[i], nome, primeira + int(i), QStringLiteral("C"));
    } else {
        const int parcela = GradeTrocos->parcelaMaior() + 1;
        LinhaGravar(true, parcela, {PagamentoLinhaSql(true, baixa(), empresa(), parcela, forma, InfoPagto.InfoPagtoValor)});
        TrocoLinhaIncluir(InfoPagto.InfoPagtoValor, nome, parcela, QStringLiteral("C"));
    }
    PagamentoConcluido();
}

namespace {

// A credit or cheque entered through the entry dialog: one row of its mode.
void LinhaSimplesGravar(TFBaixaSelect& f, const QString& classe)
{
    const qint64 forma = CodigoNumero(InfoPagto.InfoPagtoForma);
    const bool troco = InfoPagto.InfoPagtoModo != u"R";
    BaixaLinhasGrade* grade = troco ? f.GradeTrocos : f.GradePagamentos;
    const int parcela = grade->parcelaMaior() + 1;
    f.LinhaGravar(troco, parcela, {PagamentoLinhaSql(troco, f.baixa(), f.empresa(), parcela, forma, InfoPagto.InfoPagtoValor)});
    if (troco) f.TrocoLinhaIncluir(InfoPagto.InfoPagtoValor, InfoPagto.InfoPagtoFormaNome, parcela, classe);
    else f.PagamentoLinhaIncluir(InfoPagto.InfoPagtoValor, InfoPagto.InfoPagtoFormaNome, parcela, classe);
}

} // namespace

void TFBaixaSelect::BBCreditoClick()
{
    if (!BaixaLivre()) return;
    ListasConferir();
    BaixaSelectEstado& b = BaixaSelect;
    const Money falta = b.BaixaValorTotal - b.BaixaRecebido;
    const Money livre = b.BaixaCreditoSaldo - b.BaixaCreditoUsado;
    if (falta > Money() && livre <= Money()) {
        ui::Erro(QString::fromUtf8("O Cliente não tem Saldo de Credito para esta operação!"));
        return;
    }
    if (!PagamentoInformar(QStringLiteral("D"), QStringLiteral("N"), [&] { InfoPagto.InfoPagtoCreditoLimite = livre; })) return;
    LinhaSimplesGravar(*this, QStringLiteral("D"));
    if (InfoPagto.InfoPagtoModo == u"R") b.BaixaCreditoUsado += InfoPagto.InfoPagtoValor;
    PagamentoConcluido();
}

void TFBaixaSelect::BBChequeClick()
{
    if (!BaixaLivre()) return;
    ListasConferir();
    BaixaSelectEstado& b = BaixaSelect;
    const Money falta = b.BaixaValorTotal - b.BaixaRecebido;
    b.BaixaChequesRegistrados = ParamSistemLer(int(empresa()), 190) == u"S" && falta >= Money();
    if (b.BaixaChequesRegistrados) {
        if (chequesSincronizar_) ChequesSincronizar();
        CadCheqReiniciar();
        CadCheq.CadCheqInclusao = true;
        CadCheq.CadCheqAcao = QStringLiteral("N");
        CadCheq.CadCheqEmpresa = int(empresa());
        CadCheq.CadCheqPedido = QStringLiteral("0");
        CadCheq.CadCheqCaixa = 0;
        CadCheq.CadCheqBaixa = b.BaixaCodigo;
        CadCheq.CadCheqValor = falta;
        CadCheq.CadCheqValorInformado = true;
        CadCheq.CadCheqCliente = b.BaixaCliente;
        CadCheq.CadCheqClienteNome = b.BaixaClienteNome;
        {
            TFCadCheq f(this);
            FCadCheq = &f;
            ui::ModalExecutar(f);
            FCadCheq = nullptr;
        }
        if (CadCheq.CadCheqGravou) {
            chequesSincronizar_ = true;
            try {
                ChequesSincronizar();
            } catch (const DbError& e) {
                // The cheque is stored: typed again it would be stored twice.
                ui::Erro(QString::fromUtf8("O cheque foi cadastrado, mas a lista de pagamentos da baixa não foi atualizada:\n")
                         + e.mensagem()
                         + QString::fromUtf8("\nNão cadastre o cheque de novo: clique em \"Cheque\" para atualizar a lista."));
                PagamentoConcluido();
                return;
            }
        }
    } else if (PagamentoInformar(QStringLiteral("H"), QStringLiteral("N"))) {
        LinhaSimplesGravar(*this, QStringLiteral("H"));
    }
    // The totals and the focus follow also when nothing was saved.
    PagamentoConcluido();
}

void TFBaixaSelect::ChequesSincronizar()
{
    // The batch's cheque payments from the cheques it holds: sending it again is safe.
    DM1->Executar(ChequesSincronizarSql(empresa(), baixa()));
    chequesSincronizar_ = false;
    PagamentosCarregar();
}

void TFBaixaSelect::BBBancoClick()
{
    if (!BaixaLivre()) return;
    ListasConferir();
    if (ParamSistemLer(int(empresa()), 110) != u"S") {
        if (!PagamentoInformar(QStringLiteral("B"), QStringLiteral("N"))) return;
        BancoLinha l;
        l.forma = CodigoNumero(InfoPagto.InfoPagtoForma);
        l.valor = InfoPagto.InfoPagtoValor;
        l.documento = InfoPagto.InfoPagtoDocumento;
        l.banco = InfoPagto.InfoPagtoBanco;
        l.conta = InfoPagto.InfoPagtoConta;
        l.operacao = CodigoNumero(InfoPagto.InfoPagtoOperacao);
        l.contaEmpresa = InfoPagto.InfoPagtoContaEmpresa;
        const bool troco = InfoPagto.InfoPagtoModo != u"R";
        BaixaLinhasGrade* grade = troco ? GradeTrocos : GradePagamentos;
        const int parcela = grade->parcelaMaior() + 1;
        LinhaGravar(troco, parcela, {BancoLinhaSql(troco, baixa(), empresa(), parcela, l)});
        if (troco) TrocoLinhaIncluir(l.valor, InfoPagto.InfoPagtoFormaNome, parcela, QStringLiteral("B"));
        else PagamentoLinhaIncluir(l.valor, InfoPagto.InfoPagtoFormaNome, parcela, QStringLiteral("B"));
        PagamentoConcluido();
        return;
    }

    // The dialog writes the bank movement itself; its code goes on the row.
    InfoPagtoBancVariaveis& v = InfoPagtoBanc;
    v.InfoPagtoBancBaixa = int(baixa());
    v.InfoPagtoBancData = BaixaSelect.BaixaData;
    v.InfoPagtoBancHistorico = QStringLiteral("RECEBIMENTO DE TITULO CODIGO ") + BaixaSelect.BaixaCodigo;
    v.InfoPagtoBancTipoBaixa = QStringLiteral("R");
    PagamentoSugerir(v.InfoPagtoBancModo, v.InfoPagtoBancValor);
    {
        TFInfoPagtoBanc f(this);
        FInfoPagtoBanc = &f;
        ui::ModalExecutar(f);
        FInfoPagtoBanc = nullptr;
    }
    if (!v.InfoPagtoBancConfirmou) return;
    const std::pair<qint64, qint64> movimento{v.InfoPagtoBancContaEmpresa, v.InfoPagtoBancMovimento};
    std::vector<std::pair<qint64, qint64>>& feitos = BaixaSelect.BaixaMovimentos;
    if (std::find(feitos.begin(), feitos.end(), movimento) == feitos.end()) feitos.push_back(movimento);
    BancoLinha l;
    l.forma = CodigoNumero(v.InfoPagtoBancForma);
    l.valor = v.InfoPagtoBancValor;
    l.documento = v.InfoPagtoBancDocumento;
    l.banco = v.InfoPagtoBancBanco;
    l.conta = v.InfoPagtoBancConta;
    l.operacao = CodigoNumero(v.InfoPagtoBancOperacao);
    l.movimento = v.InfoPagtoBancMovimento;
    l.contaEmpresa = v.InfoPagtoBancContaEmpresa;
    if (v.InfoPagtoBancModo == u"R" && v.InfoPagtoBancAcao == u"A") {
        try {
            DM1->Executar(BancoPagamentoAlterarSql(baixa(), empresa(), l));
        } catch (const DbError&) {
            ListasRecarregar();
            throw;
        }
        PagamentosCarregar();
    } else {
        const bool troco = v.InfoPagtoBancModo != u"R";
        BaixaLinhasGrade* grade = troco ? GradeTrocos : GradePagamentos;
        const int parcela = grade->parcelaMaior() + 1;
        LinhaGravar(troco, parcela, {BancoLinhaSql(troco, baixa(), empresa(), parcela, l)});
        if (troco) TrocoLinhaIncluir(l.valor, v.InfoPagtoBancFormaNome, parcela, QStringLiteral("B"));
        else PagamentoLinhaIncluir(l.valor, v.InfoPagtoBancFormaNome, parcela, QStringLiteral("B"));
    }
    PagamentoConcluido();
}

void TFBaixaSelect::LinhaGravar(bool troco, int parcela, const QStringList& lote)
{
    // The row's number is the program's: after a lost answer the row with that
    // number says whether it was written; after any failure the lists are the server's.
    try {
        Db::EscritaConferida([&] { DM1->Executar(lote); },
                             [&] {
                                 SqlQuery& q = DM1->Abrir(LinhaExisteSql(troco, baixa(), empresa(), parcela));
                                 const bool existe = !q.eof() && q.field(QStringLiteral("N")).asInt() > 0;
                                 q.close();
                                 return existe;
                             },
                             troco ? QStringLiteral("o troco") : QStringLiteral("o recebimento"));
    } catch (const DbError&) {
        ListasRecarregar();
        throw;
    }
}

void TFBaixaSelect::ListasRecarregar()
{
    try {
        listasRecarregarJa();
    } catch (const ui::Abort&) {
        throw;
    } catch (const std::exception& e) {
        // The rows last read stay, marked as not current: never an emptied list shown as the truth.
        listasRecarregar_ = true;
        listasMarcar(false);
        ui::Erro(QString::fromUtf8("As listas de pagamento e de troco não puderam ser relidas do servidor:\n")
                 + QString::fromUtf8(e.what())
                 + QString::fromUtf8("\nElas mostram o que foi lido antes e podem não estar atualizadas; serão relidas na próxima ação."));
    }
}

void TFBaixaSelect::listasMarcar(bool atuais)
{
    for (BaixaLinhasGrade* g : {GradePagamentos, GradeTrocos}) {
        g->setProperty("atual", atuais);
        g->setToolTip(atuais ? QString() : QString::fromUtf8("Lista não atualizada: o servidor não respondeu à releitura."));
        g->setStyleSheet(atuais ? QString() : QStringLiteral("QTableView { color: #808080; }"));
    }
}

void TFBaixaSelect::ListasConferir()
{
    if (listasRecarregar_) listasRecarregarJa();
}

void TFBaixaSelect::listasRecarregarJa()
{
    PagamentosCarregar();
    TrocosCarregar();
    // The credit taken in this batch is its credit payment rows, as the server holds them.
    Money credito;
    for (int i = 0; i < GradePagamentos->linhas(); ++i)
        if (GradePagamentos->linha(i).classe == u"D") credito += GradePagamentos->linha(i).valor;
    BaixaSelect.BaixaCreditoUsado = credito;
    CreditosChequesSomar();
    listasRecarregar_ = false;
    listasMarcar(true);
}

void TFBaixaSelect::BBComissaoClick()
{
    if (!BaixaLivre()) return;
    BaixaSelectEstado& b = BaixaSelect;
    if (ParamSistemLer(int(empresa()), 376) == u"S") {
        SqlQuery& q = DM1->Abrir(ClientePixChaveSql(cliente()));
        const QString chave = q.eof() ? QString() : q.field(QStringLiteral("PIX_CHAVE")).asTrimmed();
        q.close();
        if (chave.isEmpty()) {
            ui::Erro(QString::fromUtf8("Não e permitido o pagamento de comissão para indicador se informar os dados da Chave PIX para "
                                       "recebimento entre no cadastro e informe os dados do PIX!"));
            ui::Abortar();
        }
    }
    const Money falta = b.BaixaValorTotal - b.BaixaRecebido;
    if (b.BaixaComissaoSaldo <= Money()) {
        ui::Informar(QString::fromUtf8("Cliente não tem saldo de comissão a receber!"));
        return;
    }
    if (falta <= Money()) {
        ui::Informar(QString::fromUtf8("O pagamento já foi todo informado, caso queira baixa em comissão exclua o pagamento informado!"));
        return;
    }
    const bool informado = PagamentoInformar(QStringLiteral("S"), QStringLiteral("N"), [&] {
        InfoPagto.InfoPagtoModo = QStringLiteral("R");
        InfoPagto.InfoPagtoValorPermitido = falta + b.BaixaComissaoUsada;
        InfoPagto.InfoPagtoComissaoSaldo = b.BaixaComissaoSaldo;
        // Pressed again, it offers the commission entered before, to replace it.
        InfoPagto.InfoPagtoValor = b.BaixaComissaoUsada > Money() ? b.BaixaComissaoUsada : std::min(falta, b.BaixaComissaoSaldo);
    });
    if (!informado) return;
    b.BaixaComissaoForma = InfoPagto.InfoPagtoForma;
    recebimentoGravar(CodigoNumero(InfoPagto.InfoPagtoForma), InfoPagto.InfoPagtoValor, InfoPagto.InfoPagtoFormaNome, QStringLiteral("S"));
    b.BaixaComissaoUsada = InfoPagto.InfoPagtoValor;
    PagamentoConcluido();
}

void TFBaixaSelect::BBRenegociarClick()
{
    if (!BaixaLivre()) return;
    BaixaSelectEstado& b = BaixaSelect;
    if (b.BaixaDireitoRenegociar != u"S") {
        ui::Informar(QString::fromUtf8("Usuario sem premissão de reslisar renegociação!"));
        return;
    }
    const Money falta = b.BaixaValorTotal - b.BaixaRecebido;
    RenegociacaoReiniciar();
    Renegociacao.RenegociacaoCliente = b.BaixaCliente;
    Renegociacao.RenegociacaoBaixa = b.BaixaCodigo;
    Renegociacao.RenegociacaoTotal = falta;
    Renegociacao.RenegociacaoValor = falta + b.BaixaRenegociado;
    Renegociacao.RenegociacaoTitulo = b.BaixaRenegociacaoTitulo;
    Renegociacao.RenegociacaoAcrescimo = b.BaixaRenegociacaoAcrescimo;
    {
        TFRenegociacao f(this);
        FRenegociacao = &f;
        ui::ModalExecutar(f);
        FRenegociacao = nullptr;
    }
    b.BaixaRenegociacaoTitulo = Renegociacao.RenegociacaoTitulo;
    b.BaixaRenegociacaoAcrescimo = Renegociacao.RenegociacaoConfirmou ? Renegociacao.RenegociacaoAcrescimo : Money();
    if (Renegociacao.RenegociacaoConfirmou) {
        b.BaixaRenegociado = Renegociacao.RenegociacaoValor;
        DM1->Executar(RenegociacaoGravarSql(baixa(), empresa(), b.BaixaRenegociado, GradePagamentos->parcelaMaior() + 1,
                                            CodigoNumero(b.BaixaRenegociacaoTitulo)));
        PagamentosCarregar();
    } else if (CodigoNumero(b.BaixaRenegociacaoTitulo) != 0) {
        // The dialog deleted its title as it closed: its payment row goes too.
        b.BaixaRenegociado = Money();
        b.BaixaRenegociacaoTitulo = QStringLiteral("0");
        DM1->Executar(RenegociacaoExcluirSql(baixa(), empresa()));
        PagamentosCarregar();
    }
    CreditosChequesSomar();
}

void TFBaixaSelect::BBPixClick() { pixAbrir(BaixaSelect.BaixaValorTotal - BaixaSelect.BaixaRecebido, QString()); }
