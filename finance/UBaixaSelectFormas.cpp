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
#include "platform/db/Conferencia.h"
#include "platform/db/DbError.h"
#include "platform/db/Escrita.h"
#include "platform/db/Pendencia.h"
#include "platform/ui/Ui.h"

#include <QScopeGuard>
#include <QUuid>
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
        std::vector<LinhaEsperada> linhas;
        for (size_t i = 0; i < parcelas.size(); ++i)
            linhas.push_back({primeira + int(i), forma, {}, parcelas[i], InfoPagto.InfoPagtoDocumento, 0});
        const QStringList lote = CartaoParcelasSql(baixa(), empresa(), primeira, forma, parcelas, InfoPagto.InfoPagtoDocumento);
        const Db::Gravacao g = LinhasGravar(false, linhas, [&] {
            DM1->Executar(lote);
            return QVariant(true);
        });
        if (!g.respostaPerdida)
            for (size_t i = 0; i < parcelas.size(); ++i) PagamentoLinhaIncluir(parcelas[i], nome, primeira + int(i), QStringLiteral("C"));
    } else {
        const int parcela = GradeTrocos->parcelaMaior() + 1;
        LinhaGravar(true, {parcela, forma, QStringLiteral("C"), InfoPagto.InfoPagtoValor, {}, 0}, nome,
                    {PagamentoLinhaSql(true, baixa(), empresa(), parcela, forma, InfoPagto.InfoPagtoValor)});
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
    f.LinhaGravar(troco, {parcela, forma, classe, InfoPagto.InfoPagtoValor, {}, 0}, InfoPagto.InfoPagtoFormaNome,
                  {PagamentoLinhaSql(troco, f.baixa(), f.empresa(), parcela, forma, InfoPagto.InfoPagtoValor)});
}

// A batch on the payment rows whose outcome needs no read of them (safe to
// send again, or a delete): its token alone tells a lost answer's outcome.
void LoteLinhasGravar(qint64 emp, qint64 cod, const QString& oQue, const QVariantMap& enviado, const QString& documento,
                      const QStringList& lote)
{
    Db::Gravar(BaixaLinhasRegistro(emp, cod), oQue, Db::Envio{enviado, documento, {}},
               [&] {
                   DM1->Executar(lote);
                   return QVariant();
               },
               Db::Leitura());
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
    // The credit used is rebuilt from the credit rows the lists hold.
    LinhaSimplesGravar(*this, QStringLiteral("D"));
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
    // The batch's cheque payments from the cheques it holds, all in one
    // transaction. Sending it again is safe, and an earlier one of unknown
    // outcome never stands for this one (a cheque may have come since): each
    // goes as its own. Not done, it stays owed to the next move.
    const qint64 emp = empresa(), cod = baixa();
    try {
        LoteLinhasGravar(emp, cod, QString::fromUtf8("a atualização dos recebimentos em cheque"),
                         {{QStringLiteral("TIPO"), QStringLiteral("cheques.sincronizar")},
                          {QStringLiteral("ENVIO"), QUuid::createUuid().toString(QUuid::WithoutBraces)}},
                         QString(), ChequesSincronizarSql(emp, cod));
    } catch (const DbError&) {
        ListasRecarregar();
        throw;
    }
    chequesSincronizar_ = false;
    ListasRecarregar();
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
        LinhaGravar(troco, {parcela, l.forma, QStringLiteral("B"), l.valor, l.documento, 0}, InfoPagto.InfoPagtoFormaNome,
                    {BancoLinhaSql(troco, baixa(), empresa(), parcela, l)});
        PagamentoConcluido();
        return;
    }

    // The dialog writes the bank movement itself; its code goes on the row.
    InfoPagtoBancVariaveis& v = InfoPagtoBanc;
    v.InfoPagtoBancBaixa = int(baixa());
    v.InfoPagtoBancData = BaixaSelect.BaixaData;
    v.InfoPagtoBancHistorico = QStringLiteral("RECEBIMENTO DE TITULO CODIGO ") + BaixaSelect.BaixaCodigo;
    v.InfoPagtoBancTipoBaixa = QStringLiteral("R");
    v.InfoPagtoBancEmpresa = int(empresa());
    v.InfoPagtoBancMovimentos = BaixaSelect.BaixaMovimentos;
    v.InfoPagtoBancAlteradoFora = false;
    // Kept with the batch before it is written: a stop before its row is
    // written leaves the movement to the undo of the next opening, not in the account.
    v.InfoPagtoBancMovimentoDevido = [this](qint64 conta, qint64 movimento, const QString& token) {
        MovimentoDevidoGuardar(conta, movimento, token);
    };
    PagamentoSugerir(v.InfoPagtoBancModo, v.InfoPagtoBancValor);
    {
        const auto fim = qScopeGuard([&v] { v.InfoPagtoBancMovimentoDevido = nullptr; });
        TFInfoPagtoBanc f(this);
        FInfoPagtoBanc = &f;
        ui::ModalExecutar(f);
        FInfoPagtoBanc = nullptr;
    }
    // The dialog was told another workstation's change: the lists show the server's rows.
    if (v.InfoPagtoBancAlteradoFora) ListasRecarregar();
    // A new movement left unknown stays kept by its token; one answered is kept by its number.
    if (v.InfoPagtoBancConfirmou) MovimentoDevidoGuardar(v.InfoPagtoBancContaEmpresa, v.InfoPagtoBancMovimento, QString());
    else if (!movimentoDevido_.isEmpty() && !Db::HaPendente(MovimentoRegistro(int(empresa()), QStringLiteral("R"), int(baixa())))) {
        movimentoDevido_.clear();
        BaixaPassoGuardar();
    }
    if (!v.InfoPagtoBancConfirmou) return;
    BancoLinha l;
    l.forma = CodigoNumero(v.InfoPagtoBancForma);
    l.valor = v.InfoPagtoBancValor;
    l.documento = v.InfoPagtoBancDocumento;
    l.banco = v.InfoPagtoBancBanco;
    l.conta = v.InfoPagtoBancConta;
    l.operacao = CodigoNumero(v.InfoPagtoBancOperacao);
    l.movimento = v.InfoPagtoBancMovimento;
    l.contaEmpresa = v.InfoPagtoBancContaEmpresa;
    if (v.InfoPagtoBancAcao == u"A" && !v.InfoPagtoBancLinha.isEmpty()) {
        // The row that holds the movement follows it, whatever form was chosen
        // now, and only over the row as the dialog read it with the movement.
        const bool troco = v.InfoPagtoBancLinha == u"T";
        const QString sql = BancoPagamentoAlterarSql(troco, baixa(), empresa(), l);
        const std::vector<ComoLido> lida =
            MovimentoLinhaComoLida(troco, baixa(), empresa(), l.contaEmpresa, l.movimento, v.InfoPagtoBancLinhaLida).condicao();
        try {
            LinhasGravar(troco, {{0, l.forma, {}, l.valor, l.documento, l.movimento}}, [&] {
                return ComoLidoEscrever(lida, [&] {
                    DM1->Executar(sql);
                    return QVariant(true);
                });
            });
        } catch (const DbError& e) {
            if (!ComoLidoAlterado(e)) throw;
            // Nothing written; the lists (read again) show the other's row. The
            // movement already holds this dialog's value: the finish stops on
            // the difference until "Banco" sets them together again.
            ui::Informar(ComoLidoMensagem(troco ? QString::fromUtf8("O troco deste movimento bancário")
                                                : QString::fromUtf8("O recebimento deste movimento bancário")));
            PagamentoConcluido();
            return;
        }
        ListasRecarregar();
    } else {
        // A new movement, or one of the batch that no row holds (its row was refused): its row now.
        const bool troco = v.InfoPagtoBancModo != u"R";
        BaixaLinhasGrade* grade = troco ? GradeTrocos : GradePagamentos;
        const int parcela = grade->parcelaMaior() + 1;
        LinhaGravar(troco, {parcela, l.forma, QStringLiteral("B"), l.valor, l.documento, l.movimento}, v.InfoPagtoBancFormaNome,
                    {BancoLinhaSql(troco, baixa(), empresa(), parcela, l)});
    }
    PagamentoConcluido();
}

namespace {

QString Valor(const Money& v) { return QStringLiteral("R$ ") + v.toBr(2); }

} // namespace

QString BaixaLinhasRegistro(qint64 empresa, qint64 baixa) { return Db::Registro(QStringLiteral("baixa.linhas"), {empresa, baixa}); }

Db::Gravacao TFBaixaSelect::LinhasGravar(bool troco, const std::vector<LinhaEsperada>& linhas, const std::function<QVariant()>& escrever)
{
    QVariantList enviadas;
    Money soma;
    for (const LinhaEsperada& l : linhas) {
        enviadas << QVariantMap{{QStringLiteral("PARCEL"), l.parcela}, {QStringLiteral("FROPAG"), l.forma},
                                {QStringLiteral("TITINT"), l.classe}, {QStringLiteral("VALPAR"), l.valor.toSql()},
                                {QStringLiteral("NRODOC"), l.documento}, {QStringLiteral("CAIBAN"), l.movimento}};
        soma += l.valor;
    }
    const QVariantMap enviado{{QStringLiteral("TABELA"), troco ? QStringLiteral("RECEB_TIT_TROCO") : QStringLiteral("RECEB_TIT_PAGAMENTO")},
                              {QStringLiteral("LINHAS"), enviadas}};
    const qint64 emp = empresa(), cod = baixa();
    Db::Gravacao g;
    try {
        g = Db::Gravar(BaixaLinhasRegistro(emp, cod), troco ? QStringLiteral("o troco") : QStringLiteral("o recebimento"),
                       Db::Envio{enviado, Valor(soma), {}}, escrever, Db::Leitura{});
    } catch (const DbError&) {
        ListasRecarregar();
        throw;
    }
    // Found on the server after a lost answer: the lists are the server's.
    if (g.respostaPerdida) ListasRecarregar();
    return g;
}

void TFBaixaSelect::LinhaGravar(bool troco, const LinhaEsperada& linha, const QString& nome, const QStringList& lote)
{
    const Db::Gravacao g = LinhasGravar(troco, {linha}, [&] {
        DM1->Executar(lote);
        return QVariant(true);
    });
    if (g.respostaPerdida) return;
    const BaixaLinha l{linha.valor, nome, linha.parcela, linha.classe, {}, {}, linha.forma, linha.documento};
    (troco ? GradeTrocos : GradePagamentos)->incluir(l);
}

void TFBaixaSelect::ListasRecarregar() { listasLer([this] { listasRecarregarJa(); }); }

void TFBaixaSelect::listasLer(const std::function<void()>& ler)
{
    try {
        ler();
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
    // The totals kept beside the rows are rebuilt from the rows as the server holds them.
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
    // The commission paid out at the finish is the commission row's value, rebuilt with the totals.
    recebimentoGravar(CodigoNumero(InfoPagto.InfoPagtoForma), InfoPagto.InfoPagtoValor, InfoPagto.InfoPagtoFormaNome, QStringLiteral("S"));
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
        const Money valor = Renegociacao.RenegociacaoValor;
        const qint64 titulo = CodigoNumero(b.BaixaRenegociacaoTitulo);
        const QStringList sql = RenegociacaoGravarSql(baixa(), empresa(), valor, GradePagamentos->parcelaMaior() + 1, titulo);
        // The renegotiation row of its title and value, under the number it has or the new one.
        LinhasGravar(false, {{0, 0, {}, valor, QString::number(titulo), 0}}, [&] {
            DM1->Executar(sql);
            return QVariant(true);
        });
        ListasRecarregar();
    } else if (CodigoNumero(b.BaixaRenegociacaoTitulo) != 0) {
        // The dialog deleted its title as it closed: its payment row goes too.
        const qint64 titulo = CodigoNumero(b.BaixaRenegociacaoTitulo);
        b.BaixaRenegociacaoTitulo = QStringLiteral("0");
        const qint64 emp = empresa(), cod = baixa();
        try {
            LoteLinhasGravar(emp, cod, QString::fromUtf8("a exclusão do recebimento da renegociação"),
                             {{QStringLiteral("TIPO"), QStringLiteral("renegociacao.excluir")}, {QStringLiteral("TITREC"), titulo}},
                             QString::fromUtf8("título %1").arg(titulo), RenegociacaoExcluirSql(cod, emp));
        } catch (const DbError&) {
            ListasRecarregar();
            throw;
        }
        ListasRecarregar();
    }
    CreditosChequesSomar();
}

void TFBaixaSelect::BBPixClick() { pixAbrir(BaixaSelect.BaixaValorTotal - BaixaSelect.BaixaRecebido, QString()); }
