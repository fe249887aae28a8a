// The items side of the sale screen: the product field, the item fields, the
// list of items and the totals, wired to their units.
#include "Principal.h"
#include "UListaLeitura.h"
#include "UVendaEscritas.h"
#include "UVendaVida.h"
#include "UExcItemConsigna.h"
#include "UExcProd.h"
#include "UExcluirItem.h"
#include "UFinalizacao.h"
#include "UInfoQuantVenda.h"
#include "UInformarQauntidade.h"
#include "UListaSuspensa.h"
#include "UDMPE.h"
#include "ULiberarDevolucao.h"
#include "UOperacao.h"
#include "UPagamento.h"
#include "UPesqProdVenda.h"
#include "UTabelaModelo.h"
#include "UVendaCliente.h"
#include "UVendaEstado.h"
#include "UVendaItens.h"
#include "UVendedor.h"
#include "core/Sessao.h"
#include "products/UTintometria.h"
#include "core/UFunctions.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/Grade.h"

#include <QComboBox>
#include <QCursor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QTableView>
#include <utility>

namespace {

// A field's focus and Down arrow: the description with its product drop-down,
// the product code leaving.
class DescricaoEventos : public QObject {
public:
    DescricaoEventos(QObject* pai, std::function<void()> entrada, std::function<void()> saida, std::function<bool()> baixo)
        : QObject(pai), entrada_(std::move(entrada)), saida_(std::move(saida)), baixo_(std::move(baixo))
    {
    }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        bool tratado = false;
        switch (e->type()) {
        case QEvent::FocusIn: ui::Protegido(entrada_); break;
        case QEvent::FocusOut: {
            if (ui::CampoDeixado(e)) ui::Protegido(saida_);
            break;
        }
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Down) ui::Protegido([&] { tratado = baixo_(); });
            break;
        default: break;
        }
        return tratado || QObject::eventFilter(o, e);
    }

private:
    std::function<void()> entrada_, saida_;
    std::function<bool()> baixo_;
};

// The product drop-down under the description field: the typed text searches,
// a pick adds the product, the keyboard goes back as the counter expects.
void ProdutoListaLigar(TFPrincipal& f, ItensTela* t)
{
    auto* lista = dynamic_cast<TabelaModelo*>(f.DBGrid1->model());
    auto escolher = [&f, t, lista] {
        const QModelIndex i = f.DBGrid1->currentIndex();
        if (!lista || !i.isValid() || i.row() >= lista->rowCount()) return false;
        f.Edit1->setText(lista->valor(i.row(), 0).toString());
        return true;
    };
    QObject::connect(f.Label1, &QLineEdit::textEdited, &f, ui::guardado([&f, t, lista] {
                         if (!f.Label1->hasFocus() || !ProdutoListaPesquisar(*t, lista)) return;
                         if (lista->rowCount() == 0) {
                             f.DBGrid1->hide();
                             return;
                         }
                         QWidget* pai = f.DBGrid1->parentWidget();
                         const QPoint sob = pai->mapFromGlobal(f.Label1->mapToGlobal(QPoint(0, f.Label1->height())));
                         f.DBGrid1->setGeometry(sob.x(), sob.y(), f.Label1->width(), f.DBGrid1->height());
                         ListaSuspensa::mostrar(f.DBGrid1);
                     }));
    auto descricaoSair = [&f] { f.TimerListProd.start(); };
    f.Label1->installEventFilter(new DescricaoEventos(
        &f,
        [&f, lista] {
            Itens.DescricaoEntrou = true;
            if (!f.Label1->text().isEmpty() && lista && lista->rowCount() > 0) ListaSuspensa::mostrar(f.DBGrid1);
        },
        descricaoSair,
        [&f] {
            if (!f.DBGrid1->isVisible()) return false;
            FocoDefinir(f.DBGrid1);
            return true;
        }));
    QObject::connect(f.Label1, &QLineEdit::returnPressed, &f, ui::guardado([&f, t, escolher] {
                         if (f.DBGrid1->isVisible()) {
                             if (escolher()) ProdutoIncluir(*t);
                             DMPE->ADOCExecut.desconectar();
                             f.DBGrid1->hide();
                         }
                         FocoDefinir(f.Edit1);
                     }));

    ListaSuspensa::Acoes a;
    a.clique = [&f, t, escolher] {
        const bool escolheu = escolher();
        f.DBGrid1->hide();
        if (escolheu) ProdutoIncluir(*t);
        FocoDefinir(f.Edit1);
    };
    a.enter = [&f, t, escolher] {
        const bool escolheu = escolher();
        f.DBGrid1->hide();
        if (escolheu) ProdutoIncluir(*t);
        DMPE->ADOCExecut.desconectar();
        FocoDefinir(f.Edit2);
    };
    a.entrada = [&f] { f.Label1->setText(Itens.DescricaoPesquisa); };
    a.saida = [&f, t, descricaoSair] {
        f.DBGrid1->hide();
        DMPE->ADOSPPesqProd.fechar();
        descricaoSair();
        ItemCampoSair(*t, ItemCampo::Descricao);
    };
    new ListaSuspensa(f.DBGrid1, f.Label1, a, &f);
}

// A label that acts on a click (the promotional price applies itself); its
// picture, if any, shows and hides with it.
class RotuloClique : public QObject {
public:
    RotuloClique(QObject* pai, QWidget* imagem, std::function<void()> clique)
        : QObject(pai), imagem_(imagem), clique_(std::move(clique))
    {
    }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonRelease: ui::Protegido(clique_); break;
        case QEvent::ShowToParent:
            if (imagem_) imagem_->show();
            break;
        case QEvent::HideToParent:
            if (imagem_) imagem_->hide();
            break;
        default: break;
        }
        return QObject::eventFilter(o, e);
    }

private:
    QWidget* imagem_;
    std::function<void()> clique_;
};

} // namespace

void ItensVendaLigar(TFPrincipal& f)
{
    using A = AcaoTecla;
    auto* t = new ItensTela;
    f.itensTela = t;
    QObject::connect(&f, &QObject::destroyed, [t] {
        // The removals and the entry dialog must not call into a closed screen.
        ItensAtualizacao = {};
        InfoQuantVendaGanchos = {};
        TintometriaGanchos = {};
        VendaEscritasTela.ItensMarcar = nullptr;
        VendaEscritasTela.Acertada = nullptr;
        VendaEscritasTela.ObservacaoMostrar = nullptr;
        delete t;
    });
    // A write of the sale settled by any move: the list and totals are read again before finishing.
    VendaEscritasTela.ItensMarcar = [t](const QString& motivo) { ListaDesatualizadaMarcar(t->cxGrid2, motivo); };
    VendaEscritasTela.Acertada = [t](const QVariantMap& enviado) { CodigoAcertadoLimpar(*t, enviado); };
    VendaEscritasTela.ObservacaoMostrar = [t](const QString& observacao) {
        if (t->cxMemo3) t->cxMemo3->setPlainText(observacao);
    };
    t->Edit1 = f.Edit1, t->Label1 = f.Label1, t->Edit2 = f.Edit2, t->Edit3 = f.Edit3;
    t->Edit4 = f.Edit4, t->Edit5 = f.Edit5, t->Edit6 = f.Edit6;
    t->cxImageComboBox1 = f.cxImageComboBox1, t->ComboBox2 = f.ComboBox2, t->cxComboBox1 = f.cxComboBox1;
    t->cxComboBox2 = f.cxComboBox2, t->dxLayoutCVendedor = f.dxLayoutCVendedor;
    t->cxCurrencyEdit1 = f.cxCurrencyEdit1, t->cxTextEdit2 = f.cxTextEdit2, t->cxDateEdit3 = f.cxDateEdit3;
    t->cxMemo3 = f.cxMemo3;
    t->cxGrid2TableView1 = f.cxGrid2TableView1, t->cxGrid2 = f.cxGrid2;
    t->Label5 = f.LPedido, t->Label7 = f.Label7, t->Label24 = f.Label24;
    t->BBVisuEstoque = f.BBVisuEstoque, t->dxLayoutTamanho = f.dxLayoutTamanho, t->cxCBLoja = f.cxCBLoja;
    t->cxPageControl1 = f.cxPageControl1, t->cxTabSheet2 = f.cxTabSheet2, t->cxVerticalGrid3 = f.cxVerticalGrid3;
    t->totais = TotaisTelaMontar(f);
    t->dxLayoutCQtd = f.dxLayoutCQtd, t->BBExcluirProdConsg = f.BBExcluirProdConsg;
    t->Label1Cor = f.Label1Cor, t->Label1Descricao = f.Label1Descricao;
    t->dxLayoutControl1Item5 = f.dxLayoutControl1Item5;
    t->cxMemo2 = f.cxMemo2, t->Label6 = f.Label6, t->dxLayoutQtd = f.dxLayoutQtd;
    t->dxLayoutTamanhoN = f.dxLayoutTamanhoN, t->cxCTam = f.cxCTam;

    t->ConexaoVerificar = [&f] { return f.ConexaoVerificar(); };
    t->TipoSaidaCarregar = [&f] { f.TipoSaidaCarregar(); };
    t->PagamentoReiniciar = [] { PagamentoNovaVenda(); };
    t->VendaAbertaMarcar = [&f](bool aberta) { f.VendaAbertaMarcar(aberta); };
    t->VendaCancelar = [&f] { f.acaoExecutar(AcaoTecla::VendaCancelar); };
    t->Avancar = [&f] { f.acaoExecutar(AcaoTecla::Avancar); };
    t->OperacaoEscolher = [&f](QString& tipo) {
        Operacao.OperacaoTipo = tipo.toInt();
        {
            TFOperacao dialogo(&f);
            ui::ModalExecutar(dialogo);
            dialogo.hide();
        }
        if (!Operacao.OperacaoConfirmada) return false;
        tipo = QString::number(Operacao.OperacaoTipo);
        return true;
    };

    // The customer of a loaded sale is attached as when it is typed.
    t->ClienteAnexar = [&f, t] {
        auto* cliente = f.findChild<TClienteVenda*>();
        if (!cliente) return;
        ClienteVenda.ClienteEscolhido = Sessao.ClienteCodigo;
        if (VidaFinalizada()) {
            // A finished sale's header keeps its customer: shown, not written.
            struct Volta {
                ~Volta() { Venda.VendaAberta = true; }
            } volta;
            Venda.VendaAberta = false;
            cliente->ClienteInformar();
        } else {
            cliente->ClienteInformar();
        }
        t->totalizar();
    };
    t->IndicadorMostrar = [&f](const QString& codigo) {
        Vendedor.VendaIndicador = codigo;
        IndicadorNomeMostrar(f.cxComboBox2);
        Itens.VendaIndicador = Vendedor.VendaIndicador;
    };
    t->VendedorIndicadorMostrar = [&f, t] {
        VendedorCodigoObter(f.cxComboBox1->currentText());
        t->IndicadorMostrar(Itens.VendaIndicador);
    };
    t->DevolucaoLiberar = [&f](const DevolucaoLinha& l) { return DevolucaoLiberacaoPedir(&f, l); };
    t->QuantidadeDialogo = [&f, t] {
        const int linha = t->linhaFocada();
        const QString codBarra = linha < 0 ? QString() : t->cxGrid2TableView1->valor(linha, ItemColuna::CodBarra).toString();
        Money q = Money::fromString(f.Edit2->text());
        if (!QuantidadeInformar(&f, codBarra, f.Label1->text(), q)) return;
        f.Edit2->setText(q.toBr(3));
        QuantidadeAlterar(*t);
    };

    // The removals recompute the totals right after the list: the list's own
    // recompute would ask the server twice.
    ItensAtualizacao.ItensCarregar = [t] {
        struct Volta {
            ItensTela* t;
            std::function<void()> totalizar;
            ~Volta() { t->Totalizar = std::move(totalizar); }
        } volta{t, std::exchange(t->Totalizar, [] {})};
        ItensCarregar(*t);
    };
    ItensAtualizacao.VendaSomarProduto = [t] { t->totalizar(); };
    ItensAtualizacao.ItensLista = [t]() -> QObject* { return t->cxGrid2; };
    PesqProdVendaLigar(f, *t);
    ItensAtualizacao.PagamentoRefazer = [&f] {
        if (f.PagamentoRefazer) f.PagamentoRefazer();
    };
    ItensAtualizacao.VendaExcluir = [&f] { f.FinalizacaoExecutar([](TelaFinalizacao& ft) { VendaReabertaExcluir(ft); }); };
    InfoQuantVendaGanchos.VendaIncluir = [t] { VendaIncluir(*t); };
    TintometriaGanchos.VendaGarantir = [t] {
        if (!Venda.VendaAberta) VendaIncluir(*t);
        return Venda.VendaAberta;
    };

    auto quantidade = [&f, t] {
        if (Venda.VendaAberta && t->QuantidadeDialogo) t->QuantidadeDialogo();
    };
    f.acaoRegistrar(A::Quantidade, [&f, quantidade] {
        if (!f.dxLayoutCQtd->isHidden()) quantidade();
    });
    QObject::connect(f.cxBTQtd, &QPushButton::clicked, &f, ui::guardado(quantidade));
    // A removal settles first any write of the sale whose outcome is unknown,
    // and removes nothing while the server cannot tell.
    f.acaoRegistrar(A::ItensExcluir, [&f, t] {
        // A scan removal left unknown is the dialog's own: its next scan of
        // the same code is that removal, not another unit.
        if (VendaPendenteEscrita(Sessao.EmpresaCodigo, Sessao.VendaPedido) != VendaEscrita::Unidade) VendaItensAcertar(*t);
        ExcluirProdutoAbrir(&f);
    });
    f.acaoRegistrar(A::ItemExcluir, [t] {
        const int linha = t->linhaFocada();
        if (linha < 0) return;
        ItemLinha l;
        l.item = t->cxGrid2TableView1->valor(linha, ItemColuna::Item).toInt();
        l.produto = t->cxGrid2TableView1->valor(linha, ItemColuna::Produto).toInt();
        l.tipo = t->cxGrid2TableView1->valor(linha, ItemColuna::Tipo).toString();
        // The line chosen stays the one removed, whatever the read-back shows.
        // A removal left unknown is settled by the removal itself, so the
        // same line again is that removal, never a second one.
        if (VendaPendenteEscrita(Sessao.EmpresaCodigo, Sessao.VendaPedido) != VendaEscrita::ItemExclusao) VendaItensAcertar(*t);
        ItemExcluir(l);
    });
    QObject::connect(f.cxGrid2Grade, &Grade::botaoClicado, &f, ui::guardado([&f](int, int coluna, int) {
                         if (coluna == ItemColuna::Item) f.acaoExecutar(AcaoTecla::ItemExcluir);
                     }));
    QObject::connect(f.BBExcluirProdConsg, &QPushButton::clicked, &f, ui::guardado([&f] { ExcluirItensConsignacaoAbrir(&f); }));

    f.ProdutoIncluir = [t] {
        if (VidaEntrar(EntradaVenda::Item)) ProdutoIncluir(*t);
    };
    // A loaded sale that owes a step waits on the verification page for F10.
    f.VendaCarregar = [&f, t] {
        VendaCarregar(*t);
        f.VidaMostrar(true);
    };
    f.VendaAberturaAcertar = [t] { VendaAberturaAcertar(*t); };
    f.ItensAtuais = [t] { return ItensAtuaisConferir(*t); };
    f.VendaRecarregar = [&f, t] {
        VendaRecarregar(*t);
        f.VidaMostrar(true);
    };

    ProdutoListaLigar(f, t);

    // The product search, from the product field's first button and its key;
    // the transfers' timer waits while it is open.
    // (Only a running timer is started again: the transfers may be switched off.)
    auto pesquisar = [&f, t] {
        struct Volta {
            TFPrincipal& f;
            bool ativo = f.Timer4.isActive();
            ~Volta()
            {
                if (ativo) f.Timer4.start();
                if (f.PaineisColorir) f.PaineisColorir();
            }
        } volta{f};
        f.Timer4.stop();
        ProdutoPesquisaAbrir(*t, &f);
    };
    f.acaoRegistrar(A::ProdutoPesquisar, pesquisar);
    // The product field's buttons; they leave the keyboard in the field.
    auto* codigo = qobject_cast<QHBoxLayout*>(f.Edit1->parentWidget()->layout());
    auto botao = [&f, codigo](const char* nome, const QString& dica, QStyle::StandardPixmap icone, int posicao) {
        auto* b = new QToolButton(f.Edit1->parentWidget());
        b->setObjectName(QLatin1String(nome));
        b->setToolTip(dica);
        b->setIcon(f.style()->standardIcon(icone));
        b->setFocusPolicy(Qt::NoFocus);
        if (codigo) codigo->insertWidget(posicao, b);
        return b;
    };
    // The buttons go the way of their keys, through the sale's state.
    QObject::connect(botao("Edit1Botao0", QStringLiteral("Pesquisar Porduto"), QStyle::SP_FileDialogContentsView, 1),
                     &QToolButton::clicked, &f, ui::guardado([&f] { f.acaoExecutar(AcaoTecla::ProdutoPesquisar); }));
    QObject::connect(botao("Edit1Botao1", QString::fromUtf8("Consultar Preço"), QStyle::SP_FileDialogDetailedView, 2),
                     &QToolButton::clicked, &f, ui::guardado([&f] { f.acaoExecutar(AcaoTecla::PrecoConsultar); }));
    // Tinting items: a new one from the product field, the focused one from the description.
    // The tinting and formula forms write items on the sale: its state is asked first.
    auto tintometria = [&f](const std::function<void()>& abrir) {
        if (!VidaEntrar(EntradaVenda::Item)) return;
        const bool ativo = f.Timer4.isActive();
        f.Timer4.stop();
        abrir();
        if (ativo) f.Timer4.start();
        if (f.PaineisColorir) f.PaineisColorir();
    };
    QObject::connect(f.Edit1Cor, &QPushButton::clicked, &f, ui::guardado([&f, t, tintometria] {
                         tintometria([&f, t] { TintometriaIncluir(*t, &f); });
                     }));
    for (QToolButton* b : {f.Label1Cor, f.Label1Descricao})
        QObject::connect(b, &QToolButton::clicked, &f, ui::guardado([&f, t] {
                             if (VidaEntrar(EntradaVenda::Item)) TintometriaAlterar(*t, &f);
                         }));
    QObject::connect(f.cxImageComboBox1, &QComboBox::currentIndexChanged, &f,
                     ui::guardado([&f, t] { OperacaoMudar(*t, f.Edit1Cor); }));
    auto promocao = [&f, t] {
        f.Edit3->setText(f.Label24->text());
        ItemCampoSair(*t, ItemCampo::ValorUnitario);
    };
    f.Label24->installEventFilter(new RotuloClique(&f, f.Image4, promocao));
    QObject::connect(f.Image4, &QToolButton::clicked, &f, ui::guardado(promocao));

    f.dxLayoutControl1Item7->installEventFilter(new RotuloClique(&f, nullptr, [t] { ItensCarregar(*t); }));

    // Leaving the product field with a code in it adds that code.
    f.Edit1->installEventFilter(new DescricaoEventos(
        &f, [] {},
        [&f, t] {
            // A code the server has just refused is not sent again by moving on,
            // nor is the code of an add whose refusal moved the focus away.
            const QString codigo = f.Edit1->text();
            if (!codigo.isEmpty() && codigo != Itens.CodigoRecusado && !Itens.ProdutoIncluindo) ProdutoIncluir(*t);
            if (f.PaineisColorir) f.PaineisColorir();
        },
        [] { return false; }));

    // The price menu of the current item.
    auto* PopupMenu1 = new QMenu(&f);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    MenuPreco menu;
    for (int n = 1; n <= 4; ++n) {
        QAction* a = PopupMenu1->addAction(QStringLiteral("Tabela %1").arg(n));
        a->setObjectName(QStringLiteral("T%1").arg(n));
        menu.T[n - 1] = a;
        QObject::connect(a, &QAction::triggered, &f, ui::guardado([t, n] { TabelaPrecoEscolher(*t, n); }));
    }
    menu.P1 = PopupMenu1->addAction(QString::fromUtf8("Promoção"));
    menu.P1->setObjectName(QStringLiteral("P1"));
    QObject::connect(menu.P1, &QAction::triggered, &f, ui::guardado([t] { TabelaPrecoEscolher(*t, 0); }));
    QObject::connect(f.cxButton2, &QPushButton::clicked, &f, ui::guardado([t, menu, PopupMenu1] {
                         if (t->cxGrid2TableView1->rowCount() == 0) return;
                         TabelasPrecoCarregar(*t, menu);
                         PopupMenu1->popup(QCursor::pos());
                     }));

    QObject::connect(f.Edit1, &QLineEdit::returnPressed, &f, ui::guardado([t] {
                         if (VidaEntrar(EntradaVenda::Item)) Edit1Enter(*t);
                     }));
    const std::pair<QLineEdit*, ItemCampo> campos[] = {
        {f.Edit2, ItemCampo::Quantidade}, {f.Edit3, ItemCampo::ValorUnitario}, {f.Edit4, ItemCampo::DescontoPercentual},
        {f.Edit5, ItemCampo::DescontoValor}, {f.Edit6, ItemCampo::Total}, {f.Label1, ItemCampo::Descricao}};
    for (const auto& [e, campo] : campos)
        QObject::connect(e, &QLineEdit::editingFinished, &f, ui::guardado([t, c = campo] { ItemCampoSair(*t, c); }));
    QObject::connect(f.cxGrid2->selectionModel(), &QItemSelectionModel::currentRowChanged, &f, ui::guardado([t] {
                         if (!Itens.ListaGravando) ItemFocadoMostrar(*t);
                     }));
}
