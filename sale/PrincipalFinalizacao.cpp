// The sale screen's verification page, leaving the items page, finishing and
// cancelling the sale, and the small dialogs opened from the screen's rows:
// the widgets handed to the units that do the work.
#include "Principal.h"

#include "UCondPagtoCliente.h"
#include "UConfVenda.h"
#include "UEntrega.h"
#include "UFinalizacao.h"
#include "UVendaEscritas.h"
#include "UItemEdicao.h"
#include "UOperacao.h"
#include "UPagamento.h"
#include "UTabelaModelo.h"
#include "UVendaCliente.h"
#include "UVendaEstado.h"
#include "UVendaVida.h"
#include "UVendaTotais.h"
#include "UVendedor.h"
#include "UVerificacao.h"
#include "core/Sessao.h"
#include "core/UFunctions.h"
#include "platform/ui/Ui.h"

#include <QComboBox>
#include "platform/widgets/DataHoraEdit.h"
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>

namespace {

bool exibido(const QWidget* w) { return w && !w->isHidden(); }

// A label that acts on a click of the mouse.
class CliqueFiltro : public QObject {
public:
    CliqueFiltro(QObject* pai, std::function<void()> f) : QObject(pai), f_(std::move(f)) {}
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonRelease) ui::Protegido(f_);
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> f_;
};

// The first row of a list whose column holds the text.
int linhaProcurar(const TabelaModelo* m, int coluna, const QString& texto)
{
    for (int i = 0; i < m->rowCount(); ++i)
        if (m->valor(i, coluna).toString().trimmed() == texto.trimmed()) return i;
    return -1;
}

} // namespace

VerificacaoValores TFPrincipal::VerificacaoValoresLer() const
{
    return VerificacaoValores{ClienteVenda.ClienteEscolhido, Totais.VendaJurosTotal, Totais.VendaDescontoTotal};
}

void TFPrincipal::VerificacaoGradeMostrar()
{
    cxGrid4TableView1->limpar();
    for (const LinhaVerificacao& l : Verificacao.Linhas) cxGrid4TableView1->adicionar({l.codigo, l.nome, l.status, l.mensagem});
    Memo3->setPlainText(Verificacao.DescontoSql);
    Imagetransf->setVisible(Verificacao.TransferenciaVisivel);
}

namespace {
// The checks' answer moves an open sale between open and verified.
void verificacaoEstado()
{
    const EstadoVenda e = VidaEstado();
    if (e == EstadoVenda::Aberta || e == EstadoVenda::Verificada)
        VidaMover(Verificacao.VendaVerificada ? EstadoVenda::Verificada : EstadoVenda::Aberta);
}
} // namespace

bool TFPrincipal::VerificacaoExecutar()
{
    if (VidaFinalizada()) return true;
    QLabel* legenda = dxLayoutControl5Item13;
    const bool ok = ::VendaVerificar(VerificacaoValoresLer(), [legenda](const QString& s) {
        if (legenda) legenda->setText(s);
    });
    VerificacaoGradeMostrar();
    verificacaoEstado();
    statusAtualizar();
    VerificacaoRepetir();
    return ok;
}

void TFPrincipal::VerificacaoRepetir()
{
    // The checks repeat only while the page is on screen and the sale is not
    // verified, or a check could not run.
    if (paginaAtual() == PaginaVenda::Verificacao && Venda.Tipo.TipoGeraVenda == u"S" && !VidaFinalizada()
        && (!Verificacao.VendaVerificada || VerificacaoPendente()))
        Timer6.start();
    else
        Timer6.stop();
}

void TFPrincipal::VerificacaoPaginaMostrar()
{
    if (!Venda.TelaPronta) return;
    // A sale the server finished is not checked again: F10 concludes it.
    if (VidaFinalizada()) {
        VidaMostrar(false);
        return;
    }
    // A sale that skips the payment page did not pass its checks, which enable the buttons.
    if (Venda.Tipo.TipoVendaDireta == u"S" || Venda.Tipo.TipoPagamento != u"S") {
        BBRetornaPag->setEnabled(true);
        BBConfirmaV->setEnabled(true);
        cxButton4->setEnabled(true);
    }
    Imagetransf->hide();
    // A grid emptied by the screen's reset starts the rows again.
    if (cxGrid4TableView1->rowCount() == 0) Verificacao.Linhas.clear();
    QLabel* legenda = dxLayoutControl5Item13;
    const bool verificou = VerificacaoPaginaPreparar(VerificacaoValoresLer(), [legenda](const QString& s) {
        if (legenda) legenda->setText(s);
    });
    VerificacaoGradeMostrar();
    verificacaoEstado();
    statusAtualizar();
    if (verificou) {
        FocoDefinir(cxGrid4);
        if (cxGrid4TableView1->rowCount() > 0) cxGrid4->selectRow(0);
    }
    VerificacaoRepetir();
}

TelaFinalizacao TFPrincipal::FinalizacaoTela()
{
    TelaFinalizacao t;
    t.pai = this;
    t.vendedorVisivel = exibido(dxLayoutCVendedor);
    t.vendedorTexto = cxComboBox1->currentText();
    t.indicadorVisivel = exibido(dxLayoutIndicador);
    t.indicadorTexto = cxComboBox2->currentText();
    t.indicadorLegenda = LIndicador->text();
    t.clienteTexto = ComboBox2->currentText();
    t.clienteEscolhido = ClienteVenda.ClienteEscolhido;
    t.clienteSituacao = ClienteVenda.ClienteSituacao;
    t.retiradoTexto = cxTextEdit2->text();
    t.enderecoEntrega = Entrega.EnderecoAtual;
    t.entregaVisivel = exibido(dxLayoutDataProg);
    // An empty field is no delivery; a date typed without a time is that day at 00:00, outside the window.
    t.entregaProgramada = cxDateEdit3->dateTime();
    t.entregaPreenchida = !cxDateEdit3->vazio();
    t.condicaoTexto = cxButtonEdit1->text();
    t.observacao = cxMemo3->toPlainText();
    t.valorTotal = Totais.VendaValorTotal;
    t.jurosTotal = Totais.VendaJurosTotal;
    t.descontoTotal = Totais.VendaDescontoTotal;
    t.temParcelas = Pagamento.VendaTemParcelas;
    t.parcelasValor = Pagamento.VendaValorPago;
    t.vendaCriadaAqui = Itens.VendaCriadaAqui;
    t.vendaIndicador = Itens.VendaIndicador;
    // The routines are the screen's, built once.
    if (!finalizacaoGanchos_) FinalizacaoGanchosMontar();
    static_cast<FinalizacaoGanchos&>(t) = *finalizacaoGanchos_;
    return t;
}

void TFPrincipal::FinalizacaoGanchosMontar()
{
    auto ganchos = std::make_shared<FinalizacaoGanchos>();
    FinalizacaoGanchos& t = *ganchos;
    t.ConexaoVerificar = [this] { return ConexaoVerificar(); };
    t.Focar = [this](CampoVenda c) {
        switch (c) {
        case CampoVenda::Vendedor: FocoDefinir(cxComboBox1); break;
        case CampoVenda::Indicador: FocoDefinir(cxComboBox2); break;
        case CampoVenda::Cliente: FocoDefinir(ComboBox2); break;
        case CampoVenda::Retirado: FocoDefinir(cxTextEdit2); break;
        case CampoVenda::EntregaData: FocoDefinir(cxDateEdit3); break;
        case CampoVenda::Itens: FocoDefinir(cxGrid2); break;
        }
    };
    t.PaginaMostrar = [this](PaginaVenda p) {
        cxPageControl2->setCurrentWidget(p == PaginaVenda::Pagamento      ? cxTabSheet4
                                         : p == PaginaVenda::Verificacao ? cxTabSheet5
                                                                         : cxTabSheet3);
    };
    t.VendedorResolver = [this](const QString& nome) {
        VendedorCodigoObter(nome);
        if (!Vendedor.VendedorEncontrado) {
            ui::Erro(QStringLiteral("Vendedor não cadastrado!"));
            FocoDefinir(cxComboBox1);
            ui::Abortar();
        }
    };
    t.IndicadorResolver = [](const QString& nome) {
        IndicadorCodigoObter(nome);
        return Vendedor.IndicadorEncontrado ? Vendedor.VendaIndicador : QString();
    };
    t.VendedorNomeMostrar = [this] {
        cxVerticalGrid4->definir(QStringLiteral("cxVerticalGrid4EditorRow4"), cxComboBox1->currentText().trimmed());
    };
    t.EntregaDadosAbrir = [this] {
        auto* entrega = findChild<TEntregaVenda*>();
        if (!entrega) return false;
        Entrega.EntregaInformada = false;
        entrega->EntregaDadosAbrir();
        return Entrega.EntregaInformada;
    };
    t.ClienteLimpar = [this] {
        if (auto* cliente = findChild<TClienteVenda*>()) cliente->ClienteLimpar();
        else ComboBox2->setCurrentText(QString());
        cxVerticalGrid3->definir(QStringLiteral("cxVerticalGrid3EditorRow1"), QString());
    };
    t.ValorPagamentoMostrar = [this](const Money& v) {
        if (ValorPagamentoMostrar) ValorPagamentoMostrar(v);
        else cxCurrencyEdit3->setText(v.toBr(2));
    };
    // The payment page fills these after the screen is wired: they are looked up when called.
    t.PagamentoRefazer = [this] {
        if (PagamentoRefazer) PagamentoRefazer();
    };
    t.PagamentoAVista = [this] {
        if (PagamentoAVista) PagamentoAVista();
    };
    t.PagamentoGravar = [this] {
        if (PagamentoGravar) PagamentoGravar();
    };
    t.CondicaoDefinir = [this](const QString& c) { cxButtonEdit1->setText(c); };
    t.ClienteCondicaoMostrar = [this](const ClienteCondicao& c) {
        // The row ends with the payment form's name; the condition text goes first.
        cxVerticalGrid3->definir(QStringLiteral("cxVerticalGrid3EditorRow2"), c.condicao);
        cxVerticalGrid3->definir(QStringLiteral("cxVerticalGrid3EditorRow2"), c.forma);
    };
    t.CondicaoBotaoMostrar = [this](bool mostrar) {
        cxVerticalGrid3->botoesVisiveis(QStringLiteral("cxVerticalGrid3EditorRow2"), mostrar);
    };
    t.OpcoesIniLer = [this] { OpcoesIniLer(); };
    t.ItemPosicionar = [this](const QString& item) {
        const int i = linhaProcurar(cxGrid2TableView1, ItemColuna::Item, item);
        if (i >= 0) cxGrid2->selectRow(i);
    };
    t.DevolucaoPosicionar = [this](const QString& produto) {
        const int i = linhaProcurar(cxGrid2TableView1, ItemColuna::Produto, produto);
        if (i >= 0) cxGrid2->selectRow(i);
    };
    t.Timer6Parar = [this] { Timer6.stop(); };
    t.Timer6Iniciar = [this] { VerificacaoRepetir(); };
    t.TimerAterarParar = [this] { TimerAterar.stop(); };
    t.TimerAterarIniciar = [this] { TimerAterar.start(); };
    t.VendaVerificar = [this] { return VerificacaoExecutar(); };
    t.VendaTelaLimpar = [this] { VendaTelaLimpar(); };
    t.gravarcodigovenda = [this] { gravarcodigovenda(); };
    t.ParcelasAtuais = [] { return !PaginaPagamento || PaginaPagamento->ParcelasAtuais(); };
    t.ParcelasRecarregar = [] {
        if (PaginaPagamento) PaginaPagamento->ParcelasCarregar();
    };
    t.ItensAtuais = [this] { return !ItensAtuais || ItensAtuais(); };
    t.TotaisAtualizar = [this] {
        if (VendaSomarProduto) VendaSomarProduto();
    };
    finalizacaoGanchos_ = std::move(ganchos);
}

void TFPrincipal::TransferenciaVisualizar()
{
    // The transfers' dialog writes on the sale: a sale this counter finished,
    // or may have, is told what it owes and the dialog does not open.
    if (!VidaEntrar(EntradaVenda::Item)) return;
    Timer6.stop();
    if (!ConexaoVerificar()) {
        Finalizacao.VendaFinalizando = false;
        return;
    }
    ConfVenda.ConfVendaConfirmar = true;
    {
        TFConfVenda dialogo(this);
        ui::ModalExecutar(dialogo);
        dialogo.hide();
    }
    if (!Verificacao.VendaVerificada) VerificacaoExecutar();
}

void TFPrincipal::FinalizacaoExecutar(const std::function<void(TelaFinalizacao&)>& f)
{
    TelaFinalizacao t = FinalizacaoTela();
    // The indicator resolved on the way belongs to the sale, whatever ends the click.
    struct Volta {
        TelaFinalizacao& t;
        ~Volta() { Itens.VendaIndicador = t.vendaIndicador; }
    } volta{t};
    f(t);
}

void TFPrincipal::OperacaoEscolher(bool focarProduto)
{
    Operacao.OperacaoTipo = Venda.VendaTipo.trimmed().toInt();
    {
        TFOperacao dialogo(this);
        ui::ModalExecutar(dialogo);
        dialogo.hide();
    }
    if (!Operacao.OperacaoConfirmada) return;
    Venda.VendaTipo = QString::number(Operacao.OperacaoTipo);
    TipoSaidaCarregar();
    if (focarProduto) FocoDefinir(Edit1);
}

void TFPrincipal::FinalizacaoLigar()
{
    using A = AcaoTecla;
    auto avancar = [this] { FinalizacaoExecutar([](TelaFinalizacao& t) { VendaAvancar(t); }); };
    auto finalizar = [this] {
        if (!BBConfirmaV->isEnabled()) return;
        // A finishing without answer that the server shows still open gives
        // the page back: F9 and the re-check work again.
        struct Depois {
            TFPrincipal* f;
            bool incerta = VidaEstado() == EstadoVenda::Finalizando;
            ~Depois()
            {
                f->VidaMostrar(false);
                if (incerta && Venda.VendaAberta && !VidaFinalizada()) {
                    f->BBRetornaPag->setEnabled(true);
                    f->VerificacaoRepetir();
                }
            }
        } depois{this};
        FinalizacaoExecutar([](TelaFinalizacao& t) { VendaFinalizar(t); });
    };
    // Cancelling waits while the verification page's cancel button is disabled
    // (from the payment's confirmation until its checks pass).
    auto cancelar = [this] {
        if (!cxButton4->isEnabled()) return;
        // A sale this screen opened whose answer was lost is the one cancelled.
        if (!Venda.VendaAberta && VendaAberturaAcertar) VendaAberturaAcertar();
        FinalizacaoExecutar([](TelaFinalizacao& t) { VendaCancelarPerguntar(t); });
    };
    auto retornar = [this] {
        if (!BBRetornaPag->isEnabled()) return;
        cxPageControl2->setCurrentWidget(Venda.Tipo.TipoPagamento == u"S" ? cxTabSheet4 : cxTabSheet3);
    };
    acaoRegistrar(A::Avancar, avancar);
    acaoRegistrar(A::VerificacaoConfirmar, finalizar);
    acaoRegistrar(A::VendaCancelar, cancelar);
    acaoRegistrar(A::PagamentoRetornar, retornar);
    // The buttons go the way of their keys, through the sale's state.
    auto acao = [this](AcaoTecla a) { return ui::guardado([this, a] { acaoExecutar(a); }); };
    connect(BBAvancar, &QPushButton::clicked, this, acao(A::Avancar));
    connect(BBConfirmaV, &QPushButton::clicked, this, acao(A::VerificacaoConfirmar));
    for (QPushButton* b : {BitBtn2, BBCancelaPag, cxButton4}) connect(b, &QPushButton::clicked, this, acao(A::VendaCancelar));
    connect(Imagetransf, &QToolButton::clicked, this, ui::guardado([this] { TransferenciaVisualizar(); }));
    // A click on the status grid's caption shows what each kind of row looks like.
    dxLayoutControl5Item13->installEventFilter(new CliqueFiltro(this, [this] {
        cxGrid4TableView1->limpar();
        for (const LinhaVerificacao& l : VerificacaoLinhasExemplo())
            cxGrid4TableView1->adicionar({l.codigo, l.nome, l.status, l.mensagem});
    }));
    connect(BBRetornaPag, &QPushButton::clicked, this, acao(A::PagamentoRetornar));
    connect(BBAnterior, &QPushButton::clicked, this, ui::guardado([this] {
                if (VidaEntrar(EntradaVenda::Voltar)) cxPageControl2->setCurrentWidget(cxTabSheet3);
            }));

    VendaVerificar = [this] {
        if (paginaAtual() == PaginaVenda::Verificacao) VerificacaoExecutar();
    };
    VendaPendenteCancelar = [this] { FinalizacaoExecutar([](TelaFinalizacao& t) { ::VendaPendenteCancelar(t); }); };
    // A write that finds the sale no longer open on the server resets the screen.
    VendaForaGancho = [this](const QString& texto) {
        FinalizacaoExecutar([&texto](TelaFinalizacao& t) { VendaForaLimpar(t, texto); });
        VidaMostrar(false);
    };
    VendaEscritasTela.AbertaDeNovo = [this] {
        if (Venda.VendaAberta) TimerAterar.start();
    };
    connect(this, &QObject::destroyed, [] {
        VendaForaGancho = nullptr;
        VendaEscritasTela.AbertaDeNovo = nullptr;
    });

    // The verification page runs its checks when shown and stops repeating them when left.
    connect(cxPageControl2, &QStackedWidget::currentChanged, this, ui::guardado([this](int) {
                if (cxPageControl2->currentWidget() == cxTabSheet5) VerificacaoPaginaMostrar();
                else Timer6.stop();
            }));

    // Rows of the grids that open a dialog (Enter or a double click on the row).
    auto linha = [this](GradeVertical* g, const QString& nome, std::function<void()> f) {
        connect(g, &QAbstractItemView::activated, this, ui::guardado([g, nome, f](const QModelIndex& i) {
                    if (g->modelo()->valor(i.row(), 0).toString() == g->legenda(nome)) f();
                }));
    };
    linha(cxVerticalGrid1, QStringLiteral("cxVerticalGrid1EditorRow1"), [this] { OperacaoEscolher(true); });
    linha(cxVerticalGrid2, QStringLiteral("cxVerticalGrid2EditorRow1"), [this] { OperacaoEscolher(false); });
    // The condition row's edit button opens the customer's standing terms.
    cxVerticalGrid3->definirBotoes(QStringLiteral("cxVerticalGrid3EditorRow2"), {QStringLiteral("...")});
    connect(cxVerticalGrid3, &GradeVertical::botaoClicado, this, ui::guardado([this](const QString& nome, int) {
                if (nome == QLatin1String("cxVerticalGrid3EditorRow2"))
                    FinalizacaoExecutar([](TelaFinalizacao& t) { CondicaoClienteAbrir(t); });
            }));
}
