// The small events of the sale screen's fields and panels: the drop-down lists
// handing the keyboard back, Enter moving on, the customer code, indicator,
// delivery and invoicing fields, and the message panels' pictures.
#include "Principal.h"
#include "UDMPE.h"
#include "UListaSuspensa.h"
#include "UTabelaModelo.h"
#include "UFinalizacao.h"
#include "UVendaCliente.h"
#include "UVendaEstado.h"
#include "UVendaTotais.h"
#include "UVendedor.h"
#include "UVerificacao.h"
#include "core/Sessao.h"
#include "core/UFunctions.h"
#include "platform/ui/Ui.h"

#include <QComboBox>
#include "platform/widgets/DataHoraEdit.h"
#include "platform/widgets/ValorEdit.h"
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>

namespace {

// Runs an action on one kind of event of the controls it watches. A leave
// counts only when the focus goes to another control of the screen; Enter may
// be swallowed by returning true.
class Evento : public QObject {
public:
    // Each filter reacts to one kind of event only: Saida to a focus loss, Entrada to a focus
    // gain, Enter to the Return or keypad Enter key, Clique to a mouse button release and Tamanho
    // to a resize.
    enum Tipo { Saida, Entrada, Enter, Clique, Tamanho };
    Evento(QObject* pai, Tipo tipo, std::function<bool()> f) : QObject(pai), tipo_(tipo), f_(std::move(f)) {}
    // Wrapping the void action so that it returns true means that an Enter bound through this
    // overload is always swallowed; only the bool overload lets the action decide.
    Evento(QObject* pai, Tipo tipo, std::function<void()> f)
        : Evento(pai, tipo, std::function<bool()>([f = std::move(f)] {
                     f();
                     return true;
                 }))
    {
    }
    // A combo box's line edit has the box as its focus proxy: the box sees the focus and the keys.
    void observar(QWidget* w) { w->installEventFilter(this); }
    // tratado starts false and is set only from the action's own result, so only an Enter whose
    // action returned true is kept from the watched control.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        bool tratado = false;
        auto rodar = [&] { ui::Protegido([&] { tratado = f_(); }); };
        switch (e->type()) {
        case QEvent::FocusOut: {
            if (tipo_ == Saida && ui::CampoDeixado(e)) rodar();
            break;
        }
        case QEvent::FocusIn:
            if (tipo_ == Entrada) rodar();
            break;
        case QEvent::KeyPress: {
            const int k = static_cast<QKeyEvent*>(e)->key();
            if (tipo_ == Enter && (k == Qt::Key_Return || k == Qt::Key_Enter)) {
                rodar();
                // Returning true stops the key from reaching the control. Every other event, and
                // an Enter the action did not take, still reaches the control through the base
                // filter below.
                if (tratado) return true;
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            if (tipo_ == Clique) rodar();
            break;
        case QEvent::Resize:
            if (tipo_ == Tamanho) rodar();
            break;
        default: break;
        }
        return QObject::eventFilter(o, e);
    }

private:
    Tipo tipo_;
    std::function<bool()> f_;
};

// One filter, owned by the screen, is installed on every listed control, so one action serves them
// all. For example, the resize hook watches both the screen and cxTabSheet3.
Evento* ligar(TFPrincipal& f, Evento::Tipo tipo, std::initializer_list<QWidget*> controles, std::function<void()> acao)
{
    auto* e = new Evento(&f, tipo, std::move(acao));
    for (QWidget* w : controles) e->observar(w);
    return e;
}

// Each call makes a new filter, so binding the same control twice runs both actions on one Enter.
void enterLigar(TFPrincipal& f, QWidget* controle, std::function<bool()> acao)
{
    (new Evento(&f, Evento::Enter, std::move(acao)))->observar(controle);
}

// The hook may be empty; then nothing is recoloured.
void painelColorir(TFPrincipal& f)
{
    if (f.PaineisColorir) f.PaineisColorir();
}

// An empty hook leaves the totals as they are.
void totalizar(TFPrincipal& f)
{
    if (f.VendaSomarProduto) f.VendaSomarProduto();
}

// The customer-code field: another code than the chosen one attaches that customer.
bool clienteCodigoSair(TClienteVenda* cliente, QLineEdit* campo)
{
    // Returns false when the typed code equals the chosen one, so the caller can tell "unchanged"
    // from "customer attached". With "15" chosen and "15" typed it returns false. With "16" typed,
    // the chosen code becomes "16", ClienteInformar runs and it returns true.
    if (campo->text() == ClienteVenda.ClienteEscolhido) return false;
    // The chosen code is stored before ClienteInformar runs, and it is stored even when the screen
    // has no TClienteVenda.
    ClienteVenda.ClienteEscolhido = campo->text();
    if (cliente) cliente->ClienteInformar();
    return true;
}

void listasLigar(TFPrincipal& f, TClienteVenda* cliente)
{
    ListaSuspensa::Acoes a;
    // A click and Enter both choose the highlighted row. Enter also hides the list and puts the
    // focus on cxTextEdit1, or else cxTextEdit2 if that one is visible, or else Edit1.
    a.clique = [cliente] {
        if (cliente) cliente->ClienteListaEscolher();
    };
    a.enter = [&f, cliente] {
        if (cliente) cliente->ClienteListaEscolher();
        f.DBGrid7->hide();
        if (f.cxTextEdit1->isVisible()) FocoDefinir(f.cxTextEdit1);
        else if (f.cxTextEdit2->isVisible()) FocoDefinir(f.cxTextEdit2);
        else FocoDefinir(f.Edit1);
    };
    a.entrada = [&f] {
        // The field shows again the text the search started from.
        const bool ativos = ClienteVenda.ClienteEventosAtivos;
        // The customer events are off while the text is set. Afterwards they go back to their
        // former value, not to true, so a caller that had them off keeps them off.
        ClienteVenda.ClienteEventosAtivos = false;
        f.ComboBox2->setEditText(ClienteVenda.ClientePesquisaTexto);
        ClienteVenda.ClienteEventosAtivos = ativos;
    };
    // Leaving the list hides both drop-down grids and disconnects ADOCExecut.
    a.saida = [&f] {
        f.DBGrid7->hide();
        f.DBGrid1->hide();
        DMPE->ADOCExecut.desconectar();
    };
    new ListaSuspensa(f.DBGrid7, f.ComboBox2, a, &f);
    // On focus-in the list opens only when the box already holds text; an empty box shows nothing.
    ligar(f, Evento::Entrada, {f.ComboBox2}, [&f] {
        if (!f.ComboBox2->currentText().isEmpty()) ListaSuspensa::mostrar(f.DBGrid7);
    });
}

void paineisLigar(TFPrincipal& f)
{
    QObject::connect(f.Image5, &QToolButton::clicked, &f, ui::guardado([&f] {
                         f.Panel1->hide();
                         painelColorir(f);
                     }));
    QObject::connect(f.Image6, &QToolButton::clicked, &f, ui::guardado([&f] { painelColorir(f); }));
    QObject::connect(f.Image7, &QToolButton::clicked, &f, ui::guardado([&f] { f.Panel3->hide(); }));
    // The customer caption's warning icon opens the status banner again.
    ligar(f, Evento::Clique, {f.dxLayoutControl1Item2}, [&f] {
        // Only the "aviso" icon reopens the banner; a click on the caption with any other icon
        // does nothing.
        if (f.dxLayoutControl1Item2->property("icone").toString() != QLatin1String("aviso")) return;
        f.Panel3->show();
        painelColorir(f);
    });
    // The panels are recoloured whenever either the screen or cxTabSheet3 changes size.
    ligar(f, Evento::Tamanho, {&f, f.cxTabSheet3}, [&f] { painelColorir(f); });
}

void camposLigar(TFPrincipal& f, TClienteVenda* cliente)
{
    // Leaving the field and pressing Enter share clienteCodigoSair, so either one attaches a newly
    // typed customer.
    ligar(f, Evento::Saida, {f.cxCurrencyEdit1}, [&f, cliente] { clienteCodigoSair(cliente, f.cxCurrencyEdit1); });
    enterLigar(f, f.cxCurrencyEdit1, [&f, cliente] {
        // Enter moves on only when the code is unchanged. After a new code is attached the focus
        // stays where ClienteInformar left it, and the key is always swallowed.
        if (!clienteCodigoSair(cliente, f.cxCurrencyEdit1)) f.ControleSeguinte();
        return true;
    });
    // Enter moves along the item fields (the unit price is not on the way) and back to the code.
    const std::pair<QWidget*, QWidget*> itens[] = {{f.Edit2, f.Edit4}, {f.Edit4, f.Edit5}, {f.Edit5, f.Edit6}, {f.Edit6, f.Edit1}};
    // The chain runs Edit2 → Edit4 → Edit5 → Edit6 → Edit1, each step consuming the Enter.
    for (auto [de, para] : itens)
        enterLigar(f, de, [para] {
            FocoDefinir(para);
            return true;
        });
    // Enter moves on from these fields.
    for (QWidget* w : std::initializer_list<QWidget*>{f.cxComboBox1, f.cxComboBox2, f.cxTextEdit2, f.cxTextEdit1,
                                                      f.cxImageComboBox1, f.cxMemo1, f.cxCurrencyEdit2, f.cxDateEdit3})
        enterLigar(f, w, [&f] {
            // The key is swallowed here, so these fields never see Enter themselves.
            f.ControleSeguinte();
            return true;
        });

    ligar(f, Evento::Saida, {f.cxComboBox2}, [&f] {
        const QString nome = f.cxComboBox2->currentText();
        // An empty indicator is allowed and is not looked up.
        if (nome.isEmpty()) return;
        IndicadorCodigoObter(nome);
        if (Vendedor.IndicadorEncontrado) return;
        // An unknown name is reported using the field's own caption, and the focus goes back to
        // the box.
        ui::Erro(f.LIndicador->text() + QStringLiteral(" não cadastrado!"));
        FocoDefinir(f.cxComboBox2);
    });
    ligar(f, Evento::Saida, {f.cxCurrencyEdit2}, [&f] {
        // The field is checked only while a sale is open; otherwise leaving it changes nothing.
        if (!Venda.VendaAberta) return;
        // A typing slip is no zero: read so, it would become the delivery's value.
        const auto valor = ValorEdit::CampoLer(f.cxCurrencyEdit2->text());
        if (!valor) {
            ui::Erro(QString::fromUtf8("Valor inválido!"));
            // A failed read puts the last accepted delivery value back into the field with two
            // decimals, so nothing reaches the totals.
            f.cxCurrencyEdit2->setText(Totais.VendaEntregaValor.toBr(2));
            FocoDefinir(f.cxCurrencyEdit2);
            return;
        }
        // An unchanged value skips the recompute. A different one clears the delivery cost before
        // the totals are summed again.
        if (*valor == Totais.VendaEntregaValor) return;
        Totais.VendaEntregaCusto = Money();
        totalizar(f);
    });
    ligar(f, Evento::Saida, {f.cxDateEdit3}, [&f] {
        const TelaFinalizacao t = f.FinalizacaoTela();
        // The time is checked only when the delivery field is both shown and filled; a failed
        // check puts the focus back on the date.
        EntregaHorarioVerificar(t.entregaVisivel && t.entregaPreenchida, t.entregaProgramada, [&f] { FocoDefinir(f.cxDateEdit3); });
    });
    ligar(f, Evento::Saida, {f.cxImageComboBox2}, [&f] {
        // Leaving this box recomputes the totals and then reloads the items, in that order, while
        // a sale is open.
        if (!Venda.VendaAberta) return;
        totalizar(f);
        if (f.ItensCarregar) f.ItensCarregar();
    });
    ligar(f, Evento::Saida, {f.cxSpinEdit2}, [&f] {
        if (Venda.VendaAberta) totalizar(f);
    });

    // The verification page's customer and delivery rows.
    auto* clienteMenu = new QMenu(&f);
    // The menu and its actions get fixed object names, so they can be found by name.
    clienteMenu->setObjectName(QStringLiteral("cxVerticalGrid4EditorRow2Botoes"));
    QAction* alterar = clienteMenu->addAction(QStringLiteral("Alterar Cliente"));
    alterar->setObjectName(QStringLiteral("cxVerticalGrid4EditorRow2Botao0"));
    QAction* financeiro = clienteMenu->addAction(QStringLiteral("Financeiro do Cliente"));
    financeiro->setObjectName(QStringLiteral("cxVerticalGrid4EditorRow2Botao1"));
    QObject::connect(alterar, &QAction::triggered, &f, ui::guardado([cliente] {
                         if (cliente) cliente->ClienteAlterar();
                     }));
    QObject::connect(financeiro, &QAction::triggered, &f, ui::guardado([cliente] {
                         if (cliente) cliente->ClienteFinanceiroAbrir();
                     }));
    GradeVertical* g = f.cxVerticalGrid4;
    QObject::connect(g, &QAbstractItemView::activated, &f, ui::guardado([&f, g, clienteMenu](const QModelIndex& i) {
                         // A row is told apart by its caption in column 0. The customer row pops
                         // the menu just below the row, and the delivery row runs the same action
                         // as the EntregaDados key.
                         const QString legenda = g->modelo()->valor(i.row(), 0).toString();
                         if (legenda == g->legenda(QStringLiteral("cxVerticalGrid4EditorRow2")))
                             clienteMenu->popup(g->viewport()->mapToGlobal(g->visualRect(i).bottomLeft()));
                         else if (legenda == g->legenda(QStringLiteral("cxVerticalGrid4EditorRow3")))
                             f.acaoExecutar(AcaoTecla::EntregaDados);
                     }));
}

} // namespace

void CamposVendaLigar(TFPrincipal& f)
{
    // findChild finds the customer unit only if ClienteVendaLigar has already created it.
    // Otherwise cliente is null and every customer action wired below does nothing.
    auto* cliente = f.findChild<TClienteVenda*>();
    listasLigar(f, cliente);
    paineisLigar(f);
    camposLigar(f, cliente);
}
