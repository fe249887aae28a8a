/*
 * Binds the main window's toolbar buttons, its cash and transfer popup menus, the stock button and
 * the keyboard actions to handlers that open dialogs and steer the current sale. BarraFerramentas
 * is owned by the TFPrincipal it keeps as f_. It installs callbacks into that window, such as the
 * transfer refresh, the delivery count and the panel colouring. It also calls the window's own
 * callbacks, such as VendaCarregar, after checking that each one is set. Dialogs are built on the
 * stack and exchange data through global records such as Venda, Sessao, PesqV and Promocao, set
 * before opening and read after. Loading another sale always goes through VendaEscolhidaCarregar,
 * which asks the sale's lifecycle first.
 */
#include "UBarraFerramentas.h"

#include "UFinalizacao.h"
#include "UVendaVida.h"
#include "platform/widgets/Cores.h"

#include "Principal.h"
#include "UCaixaMenu.h"
#include "UEstoqInfo.h"
#include "UListaLeitura.h"
#include "UObserv.h"
#include "UTabelaModelo.h"
#include "UVendaCliente.h"
#include "UVendaEstado.h"
#include "core/Sessao.h"
#include "core/UAltenticarUsu.h"
#include "core/UConfiguracoes.h"
#include "core/UDM1.h"
#include "history/UAgenda.h"
#include "history/UComissao.h"
#include "history/UPesqC.h"
#include "history/UPesqV.h"
#include "history/UPesqVendasTela.h"
#include "platform/ui/Ui.h"
#include "products/UConsultPreco.h"
#include "products/UContagemDiariaEstoque.h"
#include "products/UPromocao.h"

#include <QAction>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QToolButton>

// Maps a customer status letter to a panel colour, ignoring spaces and case: " n " gives green,
// "b" red, "P" magenta. Any other letter, or an empty string, gives an invalid QColor, which
// PaineisColorir takes as leaving the panel's colour alone.
QColor PainelSituacaoCor(const QString& situacao)
{
    const QString s = situacao.trimmed().toUpper();
    if (s == QLatin1String("N") || s == QLatin1String("L")) return QColor(0, 128, 0);
    if (s == QLatin1String("S") || s == QLatin1String("B")) return QColor(255, 0, 0);
    if (s == QLatin1String("P")) return QColor(255, 0, 255);
    return {};
}

namespace {

// The dialog lives on the stack and is gone when the modal run returns, so its results can be read
// only from the global records it writes.
template <class D>
void Abrir(QWidget* dono)
{
    D d(dono);
    ui::ModalExecutar(d);
}

} // namespace

// Parented to the window, so it is destroyed with it and f_ never outlives its target.
BarraFerramentas::BarraFerramentas(TFPrincipal& f) : QObject(&f), f_(f)
{
    setObjectName(QStringLiteral("BarraFerramentas"));
    // Binds a button to one of this object's handlers through a member pointer.
    auto ligar = [this](QToolButton* b, void (BarraFerramentas::*m)()) {
        connect(b, &QToolButton::clicked, this, ui::guardado([this, m] { (this->*m)(); }));
    };
    // A button that has a key goes the key's way, through the sale's state.
    auto ligarAcao = [this](QToolButton* b, AcaoTecla a) {
        connect(b, &QToolButton::clicked, this, ui::guardado([this, a] { f_.acaoExecutar(a); }));
    };
    // These four buttons hand their AcaoTecla to f_.acaoExecutar instead of calling a handler; the
    // handlers for the same AcaoTecla values are registered at the end of this constructor.
    ligarAcao(f.SBObs, AcaoTecla::Observacao);
    ligarAcao(f.SBComiss, AcaoTecla::Comissoes);
    ligar(f.SBPesqPend, &BarraFerramentas::SBPesqPendClick);
    ligarAcao(f.SBPesqVend, AcaoTecla::VendasPesquisar);
    ligar(f.SBCaixa, &BarraFerramentas::SBCaixaClick);
    ligarAcao(f.BBConfig, AcaoTecla::Configuracao);
    ligar(f.sSpeedButton2, &BarraFerramentas::sSpeedButton2Click);
    ligar(f.sSpeedButton4, &BarraFerramentas::sSpeedButton4Click);
    ligar(f.cxButton1, &BarraFerramentas::cxButton1Click);
    ligar(f.dxBarLargeButton1, &BarraFerramentas::dxBarLargeButton1Click);
    ligar(f.dxBarButton1, &BarraFerramentas::TransferenciasEnviarMostrar);
    ligar(f.dxBarButton2, &BarraFerramentas::TransferenciasReceberMostrar);

    // The cash menu.
    PopupMenu6 = new QMenu(&f);
    PopupMenu6->setObjectName(QStringLiteral("PopupMenu6"));
    // Adds an action to the cash menu with its object name and a guarded handler, and returns it
    // to be kept in the named member.
    auto caixa = [this](const char* nome, const QString& texto, std::function<void()> acao) {
        QAction* a = PopupMenu6->addAction(texto);
        a->setObjectName(QLatin1String(nome));
        connect(a, &QAction::triggered, this, ui::guardado(std::move(acao)));
        return a;
    };
    // Builds a fresh CaixaMenuContexto on each use, carrying the window and a callback to its
    // connection check.
    auto contexto = [this] { return CaixaMenuContexto{&f_, [this] { return f_.ConexaoVerificar(); }}; };
    Movimentao1 = caixa("Movimentao1", QStringLiteral("Lançamento de Caixa"), [contexto] { CaixaLancamentoAbrir(contexto()); });
    FecharCaixa1 = caixa("FecharCaixa1", QStringLiteral("Fechar Caixa"), [contexto] { CaixaFechar(contexto()); });
    ImprimirCaixa1 = caixa("ImprimirCaixa1", QStringLiteral("Imprimir Caixa A4"), [] { CaixaA4Imprimir(); });
    I1 = caixa("I1", QStringLiteral("Imprimir Caixa na Termica"), [] { CaixaTermicaImprimir(); });
    FecharoCaixa1 = caixa("FecharoCaixa1", QStringLiteral("Imprimir Total de Vendas"), [contexto] { TotalVendasImprimir(contexto()); });
    TransferenciadeCaixa1 =
        caixa("TransferenciadeCaixa1", QStringLiteral("Transferencia de Caixa"), [contexto] { CaixaTransferenciaAbrir(contexto()); });

    // The transfer list's menu.
    PopupMenu4 = new QMenu(&f);
    PopupMenu4->setObjectName(QStringLiteral("PopupMenu4"));
    auto transf = [this](const char* nome, std::function<void()> acao) {
        // The transfer actions start without text. PopupMenu4Popup sets the texts of the send,
        // receive, print and listing items before each showing; the last two items get fixed text
        // here.
        QAction* a = PopupMenu4->addAction(QString());
        a->setObjectName(QLatin1String(nome));
        connect(a, &QAction::triggered, this, ui::guardado(std::move(acao)));
        return a;
    };
    EnviarTransferencia1 = transf("EnviarTransferencia1", [this] { TransferenciaEnviarReceber(true, transferencias()); });
    ReceberTransferencia1 = transf("ReceberTransferencia1", [this] { TransferenciaEnviarReceber(false, transferencias()); });
    // Printing the selected transfer is skipped when the list is empty; the listing action below
    // prints with no such check.
    Imprimir1 = transf("Imprimir1", [] {
        if (TransferenciasQuantidade() > 0) TransferenciaImprimir();
    });
    ListagemdeTransf1 = transf("ListagemdeTransf1", [] { TransferenciaImprimir(); });
    ImprimirTodas1 = transf("ImprimirTodas1", [] { TransferenciasImprimirTodas(); });
    ImprimirTodas1->setText(QStringLiteral("Imprimir Todas"));
    ConfirmarPedido1 = transf("ConfirmarPedido1", [this] { TransferenciaSeparar(transferencias()); });
    ConfirmarPedido1->setText(QStringLiteral("Separar para envio"));
    f.cxGrid3->setContextMenuPolicy(Qt::CustomContextMenu);
    // The actions are enabled, labelled and shown for the current row before the menu pops up at
    // the cursor.
    connect(f.cxGrid3, &QTableView::customContextMenuRequested, this, ui::guardado([this] {
                PopupMenu4Popup();
                PopupMenu4->popup(QCursor::pos());
            }));
    // Reshows the list in its current mode: "R" is the receive list, and any other value the send
    // list.
    f.TransferenciasAtualizar = [this] {
        if (Venda.TransferenciaModo == QLatin1String("R")) TransferenciasReceberMostrar();
        else TransferenciasEnviarMostrar();
    };

    // Overdue deliveries.
    Entregas = new EntregasAviso(f.dxBarLargeButton1, &f.TimerEntregaB, this);
    // The delivery warning works on the large button and the window's TimerEntregaB; the window
    // counts through EntregasContar, and each timer tick calls piscar.
    f.EntregasContar = [this] { Entregas->contar(); };
    connect(&f.TimerEntregaB, &QTimer::timeout, this, ui::guardado([this] { Entregas->piscar(); }));

    // The stock of the shops for the current item.
    connect(f.BBVisuEstoque, &QPushButton::clicked, this, ui::guardado([this] {
                TabelaModelo* m = f_.cxGrid2TableView1;
                // Nothing happens on an empty item grid; with no current row the index is -1, and
                // qMax turns it into row 0.
                if (m->rowCount() == 0) return;
                const int linha = qMax(0, f_.cxGrid2->currentIndex().row());
                // Column 2 of the item model is read as the barcode and column 14 as the product
                // code; the quantity comes from Edit2 and the description from Label1.
                EstoqInfo.EstoqInfoCodBarra = m->valor(linha, 2).toString();
                EstoqInfo.EstoqInfoProduto = m->valor(linha, 14).toString();
                EstoqInfo.EstoqInfoDescricao = f_.Label1->text();
                EstoqInfo.EstoqInfoQuantidade = Money::fromString(f_.Edit2->text());
                EstoqInfo.EstoqInfoEmpresa = QString::number(Sessao.EmpresaCodigo);
                EstoqInfo.EstoqInfoPedido = Sessao.VendaPedido;
                EstoqInfo.EstoqInfoItem = Venda.VendaItem;
                Abrir<TFEstoqInfo>(&f_);
            }));

    // Installed only when the window has no colouring callback yet, so one set earlier is kept.
    if (!f.PaineisColorir) f.PaineisColorir = [this] { PaineisColorir(); };

    using A = AcaoTecla;
    f.acaoRegistrar(A::Observacao, [this] { SBObsClick(); });
    f.acaoRegistrar(A::Comissoes, [this] { SBComissClick(); });
    f.acaoRegistrar(A::VendasPesquisar, [this] { SBPesqVendClick(); });
    f.acaoRegistrar(A::Configuracao, [this] { BBConfigClick(); });
    f.acaoRegistrar(A::Agenda, [this] { BBAgendaClick(); });
    // The cash key does nothing while the cash button is hidden.
    f.acaoRegistrar(A::Caixa, [this] {
        if (f_.SBCaixa->isVisibleTo(&f_)) SBCaixaClick();
    });
    f.acaoRegistrar(A::PrecoConsultar, [this] { PrecoConsultar(); });
}

void BarraFerramentas::SBObsClick()
{
    // Observations are only for an open sale.
    if (!Venda.VendaAberta) return;
    Observ.ObservVendaPedido = Sessao.VendaPedido;
    Abrir<TFObserv>(&f_);
}

// Authentication is reset before each prompt, so an earlier success cannot open the commissions;
// the commission dialog opens only when this attempt succeeds.
void BarraFerramentas::SBComissClick()
{
    // Someone proves who they are for the commissions; the session keeps its user.
    AutenticarReiniciar();
    Abrir<TFAltenticarUsu>(&f_);
    if (!Autenticar.AutenticarOk) return;
    Abrir<TFComissao>(&f_);
}

void BarraFerramentas::SBPesqPendClick()
{
    // Pending sales are searched only when no sale is open; the flag is cleared first, so a
    // cancelled search loads nothing.
    if (Venda.VendaAberta) return;
    PesqC.PesqCConfirmado = false;
    Abrir<TFPesqC>(&f_);
    if (PesqC.PesqCConfirmado) VendaEscolhidaCarregar(PesqC.PesqCPedido);
}

void BarraFerramentas::SBPesqVendClick()
{
    PesqV.PesqVSelecionou = false;
    // The counter's future-sale number and customer are saved before the search, because the
    // dialog may overwrite both.
    const int futura = Venda.VendaFuturaPedido;
    const QString cliente = Sessao.ClienteCodigo;
    Abrir<TFPesqV>(&f_);
    // "Entregar Produtos" hands over the earlier sale and its customer; they
    // are taken here, in order, and until then the counter keeps its own.
    const int entrega = Venda.VendaFuturaPedido;
    const QString entregaCliente = Sessao.ClienteCodigo;
    // A delivery is taken only when no sale was picked and the dialog left a nonzero sale number
    // that differs from the saved one in number or customer. Example: saved 0 and customer "7",
    // and the dialog leaves 123 and "9". The saved values are restored, and EntregarProdutos(123,
    // "9") then applies the new ones. Had a sale been picked, the delivery values would be
    // dropped.
    const bool entregar = !PesqV.PesqVSelecionou && entrega != 0 && (entrega != futura || entregaCliente != cliente);
    // Restored before either path, so EntregarProdutos starts from the counter's own values.
    Venda.VendaFuturaPedido = futura;
    Sessao.ClienteCodigo = cliente;
    if (PesqV.PesqVSelecionou) VendaEscolhidaCarregar(PesqV.PesqVPedido);
    else if (entregar) EntregarProdutos(entrega, entregaCliente);
}

void BarraFerramentas::VendaEscolhidaCarregar(int pedido)
{
    // A sale this screen opened whose answer was lost is taken first: like any
    // open sale, it is cancelled before another is loaded, never left behind.
    if (!Venda.VendaAberta && f_.VendaAberturaAcertar) f_.VendaAberturaAcertar();
    const QString novo = QString::number(pedido);
    const QString atual = Sessao.VendaPedido.trimmed();
    // The sale's lifecycle decides. Deixar means the current finished sale still owes a step, and
    // Nao refuses the load. Any other answer loads the sale, cancelling a different open sale
    // first.
    switch (VidaPermissao(VidaEstado(), EntradaVenda::Escolher)) {
    case Permissao::Deixar:
        // A finished sale that owes a step is never reopened: picked again it
        // is read again; another sale leaves it owed on the server, where its
        // next load finds it.
        if (atual == novo) {
            VidaRelerMostrar();
            return;
        }
        if (!ui::Confirmar(VidaPendenteMensagem() + QStringLiteral("\rDeseja carregar a venda %1? O que falta fica pendente.").arg(novo)))
            return;
        // Leaving the pending sale marks it concluded here and clears the screen and session
        // before the new number is set below.
        VidaMover(EstadoVenda::Concluida);
        f_.VendaTelaLimpar();
        Sessao.VendaPedido = QStringLiteral("0");
        Venda.VendaAberta = false;
        break;
    case Permissao::Nao:
        // VidaEntrar is called for the refused entry, and the load stops.
        VidaEntrar(EntradaVenda::Escolher);
        return;
    default:
        // The same sale already open passes without a prompt and is loaded again. Example: with
        // "15" open, picking 15 skips the confirmation.
        if (Venda.VendaAberta && atual != novo) {
            if (!ui::Confirmar(QStringLiteral("A venda %1 está aberta e será cancelada. Deseja carregar a venda %2?").arg(atual, novo)))
                return;
            if (f_.VendaPendenteCancelar) f_.VendaPendenteCancelar();
            // A sale the server kept open stays on the screen.
            if (Venda.VendaAberta) return;
        }
    }
    // Set only after any cancel, so VendaCarregar reads the new number.
    Sessao.VendaPedido = novo;
    // A delivery of an earlier sale belongs to the sale it was set for, not to this one.
    Venda.VendaFuturaPedido = 0;
    if (f_.VendaCarregar) f_.VendaCarregar();
}

bool BarraFerramentas::VendaDeixadaContinuar(int pedido)
{
    ui::Protegido([this, pedido] {
        // The load is attempted only when PesqVendaAlterar returns true, inside ui::Protegido.
        if (PesqVendaAlterar(DM1->ADOCExecut, pedido)) VendaEscolhidaCarregar(pedido);
    });
    // The result is read from the state afterwards, not from PesqVendaAlterar: it is true only
    // when the sale asked for is the one now open on this screen.
    return Venda.VendaAberta && Sessao.VendaPedido.trimmed() == QString::number(pedido);
}

void BarraFerramentas::VidaRelerMostrar()
{
    // What the server holds now: the step still owed, or none when it was
    // concluded, cancelled or deleted elsewhere, told as such.
    VendaServidor lida;
    // Nenhum means no step is owed any more; lida then tells why, checked in this order: gone,
    // cancelled, still unfinished (reopened elsewhere), or concluded.
    if (VidaServidorAplicar(Sessao.VendaPedido, &lida) == PassoFinal::Nenhum) {
        const QString venda = Venda.Tipo.VendaTipoNome + QStringLiteral(" Nº ") + Sessao.VendaPedido.trimmed();
        if (!lida.existe) ui::Informar(venda + QStringLiteral(" não existe mais no servidor."));
        else if (lida.cancelada) ui::Informar(venda + QStringLiteral(" foi cancelada em outra estação ou na pesquisa de vendas."));
        else if (!lida.finalizada) ui::Informar(venda + QStringLiteral(" foi reaberta em outra estação."));
        else ui::Informar(venda + QStringLiteral(" já foi concluída."));
        // In each of those cases the screen drops the sale: it is concluded here, the session
        // number is reset to "0" and the screen is cleared.
        VidaMover(EstadoVenda::Concluida);
        Sessao.VendaPedido = QStringLiteral("0");
        Venda.VendaAberta = false;
        f_.VendaTelaLimpar();
        return;
    }
    // A step still owed keeps the sale shown.
    f_.VidaMostrar(true);
}

void BarraFerramentas::EntregarProdutos(int pedido, const QString& cliente)
{
    // Nothing changes when the lifecycle refuses the delivery entry.
    if (!VidaEntrar(EntradaVenda::EntregarProdutos)) return;
    // The delivered sale's customer becomes the counter's. With a sale open its
    // header takes the customer first: when it does not, the screen, the
    // session and the delivery keep what the header holds.
    const int antes = Venda.VendaFuturaPedido;
    // antes keeps the prior future-sale number so it can be put back when the customer change
    // throws or does not take.
    if (Venda.VendaAberta) {
        // With the same customer already on the sale, only the delivery number is set.
        if (cliente.trimmed() == Sessao.ClienteCodigo.trimmed()) {
            Venda.VendaFuturaPedido = pedido;
            return;
        }
        auto* c = f_.findChild<TClienteVenda*>();
        // Without the customer form, the delivery is dropped and nothing changes.
        if (!c) return;
        ClienteVenda.ClienteEscolhido = cliente;
        try {
            c->ClienteInformar();
        } catch (...) {
            // Any exception from the customer change restores the number and then goes on up.
            Venda.VendaFuturaPedido = antes;
            throw;
        }
        // The header may refuse the customer; the delivery is then not kept either.
        if (Sessao.ClienteCodigo.trimmed() != cliente.trimmed()) {
            Venda.VendaFuturaPedido = antes;
            return;
        }
    } else if (auto* c = f_.findChild<TClienteVenda*>()) {
        // A sale opened here whose answer was lost is taken and given the
        // customer; while the server cannot tell, nothing changes.
        ClienteVenda.ClienteEscolhido = cliente;
        // With no sale open, the customer form still takes the customer; if the window has no such
        // form, the session takes it directly.
        c->ClienteInformar();
    } else {
        Sessao.ClienteCodigo = cliente;
    }
    // Reached in every branch that did not return, so the delivery number is always set after the
    // customer.
    Venda.VendaFuturaPedido = pedido;
}

void BarraFerramentas::SBCaixaClick()
{
    // The cash menu is refused while a sale is open.
    if (Venda.VendaAberta) return;
    PopupMenu6->popup(QCursor::pos());
}

void BarraFerramentas::BBConfigClick()
{
    // The connection is checked first; the options are reread only when ConfigMenuExecutar returns
    // true.
    if (!f_.ConexaoVerificar()) return;
    if (ConfigMenuExecutar(&f_)) f_.OpcoesIniLer();
}

void BarraFerramentas::sSpeedButton2Click()
{
    // Refresh: both the lifecycle and the connection must allow it. The branch then depends on
    // whether the sale is pending, open or absent.
    if (!VidaEntrar(EntradaVenda::Atualizar)) return;
    if (!f_.ConexaoVerificar()) return;
    // The next statement logs in again.
    DM1->ADOConnection1.fechar();
    if (VidaEstado() == EstadoVenda::Pendente) {
        // A finished sale is read again, never reopened.
        VidaRelerMostrar();
    } else if (Venda.VendaAberta) {
        // The reload marks the sale open: one finished or cancelled elsewhere
        // is told and leaves the screen instead of being re-opened.
        bool aberta = false;
        // aberta stays false unless VendaAbertaConferir returns true inside FinalizacaoExecutar;
        // otherwise the reload below is skipped.
        f_.FinalizacaoExecutar([&aberta](TelaFinalizacao& t) {
            aberta = VendaAbertaConferir(t, QStringLiteral("A venda não foi atualizada; tente de novo."));
        });
        if (!aberta) return;
        // A dedicated reload callback is preferred; plain loading is the fallback.
        if (f_.VendaRecarregar) f_.VendaRecarregar();
        else if (f_.VendaCarregar) f_.VendaCarregar();
    } else {
        try {
            // With no sale, the company parameters are reloaded; the message of a std::exception
            // goes to ConfiguracoesFalharam instead of going on up.
            f_.ParametrosEmpresaCarregar();
        } catch (const std::exception& e) {
            f_.ConfiguracoesFalharam(QString::fromUtf8(e.what()).trimmed());
        }
    }
}

void BarraFerramentas::sSpeedButton4Click()
{
    // Cleared first, so a cancelled promotion search adds nothing.
    Promocao.PromocaoSelecionou = false;
    Abrir<TFPromocao>(&f_);
    if (!Promocao.PromocaoSelecionou) return;
    // The seller typed so far is taken before the product goes in.
    if (f_.VendedorSair) f_.VendedorSair();
    f_.Edit1->setText(Promocao.PromocaoProduto);
    // The promotion's product code is placed in Edit1, and then ProdutoIncluir is called if the
    // window set it.
    if (f_.ProdutoIncluir) f_.ProdutoIncluir();
}

void BarraFerramentas::cxButton1Click()
{
    Abrir<TFContagemDiariaEstoque>(&f_);
}

void BarraFerramentas::BBAgendaClick()
{
    // Timer3 is stopped, and the agenda image index and button icon are reset, before the agenda
    // opens.
    f_.Timer3.stop();
    f_.AgendaImagem = 0;
    f_.BBAgenda->setIcon(f_.style()->standardIcon(QStyle::SP_MessageBoxInformation));
    Abrir<TFAgenda>(&f_);
}

void BarraFerramentas::dxBarLargeButton1Click()
{
    TFEntregas d(&f_);
    // FEntregas points at the stack dialog only while it runs modally and is cleared after it
    // closes.
    FEntregas = &d;
    ui::ModalExecutar(d);
    FEntregas = nullptr;
}

void BarraFerramentas::PrecoConsultar()
{
    // Timer4 is paused for the price dialog and restarted afterwards only when transfers are
    // enabled in the options.
    f_.Timer4.stop();
    ConsultPreco.ConsultPrecoSelecionou = false;
    Abrir<TFConsultPreco>(&f_);
    if (ConsultPreco.ConsultPrecoSelecionou) {
        f_.Edit1->setText(ConsultPreco.ConsultPrecoProduto);
        if (f_.ProdutoIncluir) f_.ProdutoIncluir();
    }
    if (Venda.Opcoes.OpcaoTransferencias) f_.Timer4.start();
}

void BarraFerramentas::PaineisColorir()
{
    // Only visible panels are painted; Panel1 and Memo1 get the same orange.
    if (f_.Panel1->isVisibleTo(&f_)) {
        FundoColorir(f_.Panel1, QColor(255, 128, 0));
        FundoColorir(f_.Memo1, QColor(255, 128, 0));
    }
    if (f_.Panel3->isVisibleTo(&f_)) {
        const QColor c = PainelSituacaoCor(ClienteVenda.ClienteSituacao);
        // With an unknown status, Panel3 keeps its colour, and Memo2 still copies whatever
        // Panel3's window colour is.
        if (c.isValid()) FundoColorir(f_.Panel3, c);
        FundoColorir(f_.Memo2, f_.Panel3->palette().color(QPalette::Window));
    }
}

// Packs the window and the callbacks the transfer routines need. These are the connection check, a
// Timer4 restart gated by the transfers option, a grid redraw through transferenciaGradeMostrar
// and a panel update through Timer4Timer.
TransferenciaContexto BarraFerramentas::transferencias()
{
    TransferenciaContexto c;
    c.dono = &f_;
    c.ConexaoVerificar = [this] { return f_.ConexaoVerificar(); };
    c.TimerReiniciar = [this] {
        if (Venda.Opcoes.OpcaoTransferencias) f_.Timer4.start();
    };
    c.ListaMostrar = [this] { transferenciaGradeMostrar(); };
    c.PainelAtualizar = [this] { f_.Timer4Timer(); };
    return c;
}

void BarraFerramentas::transferenciaGradeMostrar()
{
    // The deposit column's caption follows the list shown.
    auto* m = new TabelaModelo(TransferenciaColunas(Venda.TransferenciaModo), &f_);
    // A new model is built on every call, from the current mode's columns, and filled from the
    // loaded transfers.
    m->definirCasas(2, 3);
    TransferenciasGradePreencher(*m);
    // The old model is swapped out and deleted later, not at once, and only if it is not the new
    // one; cxGrid3TableView1 follows the model shown.
    QAbstractItemModel* antigo = f_.cxGrid3->model();
    f_.cxGrid3->setModel(m);
    f_.cxGrid3TableView1 = m;
    if (antigo && antigo != m) antigo->deleteLater();
    // Rows of a load that failed are shown as such, never as the server's list.
    if (Transferencia.Desatualizada) ListaDesatualizadaMarcar(f_.cxGrid3, Transferencia.Erro);
    else ListaAtualMarcar(f_.cxGrid3);
    f_.LabelTransfDesatualizada->setVisible(Transferencia.Desatualizada);
}

void BarraFerramentas::TransferenciasEnviarMostrar()
{
    // The apply icon marks the mode shown: here it goes on the send button, and the receive button
    // gets the arrow.
    f_.dxBarButton1->setIcon(f_.style()->standardIcon(QStyle::SP_DialogApplyButton));
    f_.dxBarButton2->setIcon(f_.style()->standardIcon(QStyle::SP_ArrowDown));
    // "E" selects sending; TransferenciasAtualizar treats any value but "R" the same way.
    TransferenciasMostrar(QStringLiteral("E"), transferencias());
}

void BarraFerramentas::TransferenciasReceberMostrar()
{
    f_.dxBarButton1->setIcon(f_.style()->standardIcon(QStyle::SP_ArrowUp));
    f_.dxBarButton2->setIcon(f_.style()->standardIcon(QStyle::SP_DialogApplyButton));
    TransferenciasMostrar(QStringLiteral("R"), transferencias());
}

void BarraFerramentas::PopupMenu4Popup()
{
    TransferenciaMenu m;
    // separar and listagem start from the actions' current visibility, and
    // TransferenciaMenuPreparar may change them for the row, which is -1 when there is no current
    // cell.
    m.separar = ConfirmarPedido1->isVisible();
    m.listagem = ListagemdeTransf1->isVisible();
    TransferenciaMenuPreparar(m, f_.cxGrid3->currentIndex().row());
    // The blanket enable from habilitado comes first, and the lines after override it for
    // print-all, send and receive, so the order matters.
    for (QAction* a : {EnviarTransferencia1, ReceberTransferencia1, Imprimir1, ListagemdeTransf1, ImprimirTodas1, ConfirmarPedido1})
        a->setEnabled(m.habilitado);
    ImprimirTodas1->setEnabled(TransferenciasQuantidade() > 0);
    EnviarTransferencia1->setEnabled(m.enviarHabilitado);
    ReceberTransferencia1->setEnabled(m.receberHabilitado);
    EnviarTransferencia1->setText(m.enviarTexto);
    ReceberTransferencia1->setText(m.receberTexto);
    Imprimir1->setText(m.imprimirTexto);
    ListagemdeTransf1->setText(m.listagemTexto);
    EnviarTransferencia1->setVisible(m.enviar);
    ReceberTransferencia1->setVisible(m.receber);
    ConfirmarPedido1->setVisible(m.separar);
    ListagemdeTransf1->setVisible(m.listagem);
}
