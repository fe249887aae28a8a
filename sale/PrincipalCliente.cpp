// Wires the customer, seller, indicator and delivery units into the sale screen.
#include "Principal.h"
#include "UClienteStatus.h"
#include "UEntrega.h"
#include "UPagamento.h"
#include "UTabelaModelo.h"
#include "UVendaCliente.h"
#include "UVendaEstado.h"
#include "UVendaTotais.h"
#include "UVendedor.h"
#include "core/Sessao.h"
#include "platform/ui/Ui.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>

namespace {

// Runs an action when a control loses the focus to another control of the screen.
class SaidaFiltro : public QObject {
public:
    SaidaFiltro(QObject* pai, std::function<void()> f) : QObject(pai), f_(std::move(f)) {}
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // The action runs under ui::Protegido only for a leave that ui::CampoDeixado accepts; the
        // event itself always goes on to the control.
        if (ui::CampoDeixado(e)) ui::Protegido(f_);
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> f_;
};

QLabel* legendaDe(QWidget* campo)
{
    QWidget* item = campo ? campo->parentWidget() : nullptr;
    // Returns the first QLabel directly under the field's parent, or null when the field, its
    // parent or such a label is missing. Nested labels are not searched.
    return item ? item->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace

VendedorTela VendedorTelaMontar(TFPrincipal& f)
{
    // The lambdas capture the screen by reference, so the returned value is valid only while the
    // screen exists.
    VendedorTela t;
    t.cxComboBox1 = f.cxComboBox1;
    t.ConexaoVerificar = [&f] { return f.ConexaoVerificar(); };
    t.VendaSomarProduto = [&f] {
        if (f.VendaSomarProduto) f.VendaSomarProduto();
    };
    t.UsuarioMostrar = [&f](const QString& nome) { f.Label2->setText(nome); };
    return t;
}

LimiteTela LimiteTelaMontar(TFPrincipal& f)
{
    // Aggregate braces fill LimiteTela in its declaration order, so this list must follow the
    // order of its fields.
    return {f.dxLayoutControl1Item44, f.Label10Icone, f.Label10, f.Label11Icone, f.Label11};
}

void ClienteVendaLigar(TFPrincipal& f)
{
    // The delivery unit is owned by the screen. Its summary callback writes the same grid row that
    // ResumoCliente fills.
    auto* entrega = new TEntregaVenda({f.cxTextEdit1, f.ComboBox2, &f.Timer4,
                                       [&f](const QString& s) { f.cxVerticalGrid3->definir(QStringLiteral("cxVerticalGrid3EditorRow1"), s); }},
                                      &f);
    ClienteTela t;
    t.ComboBox2 = f.ComboBox2;
    t.legenda = f.dxLayoutControl1Item2;
    t.cxCurrencyEdit1 = f.cxCurrencyEdit1;
    t.DBGrid7 = f.DBGrid7;
    // qobject_cast gives null when DBGrid7's model is not a TabelaModelo.
    t.lista = qobject_cast<TabelaModelo*>(f.DBGrid7->model());
    t.cxMemo1 = f.cxMemo1;
    t.infoItem = f.cxMemo1->parentWidget();
    t.infoLegenda = legendaDe(f.cxMemo1);
    t.Memo1 = f.Memo1;
    t.Panel1 = f.Panel1;
    t.Memo2 = f.Memo2;
    t.Panel3 = f.Panel3;
    t.cxImageComboBox2 = f.cxImageComboBox2;
    t.Label4 = f.LClienteStatus;
    t.Label4Icone = f.LClienteStatusIcone;
    t.Image12 = f.dxLayoutControl1Item38;
    t.cxTextEdit2 = f.cxTextEdit2;
    t.cxTextEdit1 = f.cxTextEdit1;
    t.Edit1 = f.Edit1;
    t.Timer4 = &f.Timer4;
    t.TimerListClient = &f.TimerListClient;
    t.TCorMensagem = &f.TCorMensagem;
    t.ConexaoVerificar = [&f] { return f.ConexaoVerificar(); };
    t.ControleSeguinte = [&f] { f.ControleSeguinte(); };
    t.ResumoCliente = [&f](const QString& s) {
        f.cxVerticalGrid3->definir(QStringLiteral("cxVerticalGrid3EditorRow1"), s);
        f.cxVerticalGrid4->definir(QStringLiteral("cxVerticalGrid4EditorRow2"), s);
    };
    t.ResumoCredito = [&f](const Money& credito) {
        f.cxVerticalGrid3->definir(QStringLiteral("cxVerticalGrid3EditorRow4"), credito.toBr(2));
    };
    t.ResumosLimpar = [&f] {
        // Clears rows 1 to 5 of the first summary grid and rows 2 and 3 of the verification grid.
        for (int i = 1; i <= 5; ++i) f.cxVerticalGrid3->definir(QStringLiteral("cxVerticalGrid3EditorRow%1").arg(i), QString());
        f.cxVerticalGrid4->definir(QStringLiteral("cxVerticalGrid4EditorRow2"), QString());
        f.cxVerticalGrid4->definir(QStringLiteral("cxVerticalGrid4EditorRow3"), QString());
    };
    t.EnderecosCarregar = [entrega] { entrega->EnderecosCarregar(); };
    t.EnderecoVendaMostrar = [entrega] { entrega->EnderecoVendaMostrar(); };
    t.EntregaLimpar = [entrega] { entrega->EntregaLimpar(); };
    t.EntregaDadosAbrir = [entrega] { entrega->EntregaDadosAbrir(); };
    t.VendaAberturaAcertar = [&f] {
        if (f.VendaAberturaAcertar) f.VendaAberturaAcertar();
    };
    // Choosing a customer recomputes the totals; each recompute shows the
    // limit against the new total and colours the panels again.
    t.limite = LimiteTelaMontar(f);
    // These read the globals on each call, so the customer unit always sees the current total and
    // analysis, not the values at wiring time.
    t.VendaValorTotal = [] { return Totais.VendaValorTotal; };
    t.VendaParcelasAnalise = [] { return Pagamento.VendaParcelasAnalise; };
    t.VendaSomarProduto = [&f] {
        if (f.VendaSomarProduto) f.VendaSomarProduto();
    };
    const LimiteTela limite = t.limite;
    // The hook is global and holds the screen by reference. Every totals recompute shows the limit
    // for the new total and recolours the panels.
    TotaisAtualizados = [&f, limite] {
        ClienteLimiteMostrar(limite, Totais.VendaValorTotal, Pagamento.VendaParcelasAnalise);
        if (f.PaineisColorir) f.PaineisColorir();
    };
    // Clearing the hook when the screen is destroyed keeps a later recompute from reaching a
    // destroyed screen.
    QObject::connect(&f, &QObject::destroyed, [] { TotaisAtualizados = nullptr; });
    // The customer unit is created only after every field of t is set, and it is owned by the
    // screen; CamposVendaLigar finds it by type.
    auto* cliente = new TClienteVenda(t, &f);

    f.ClientePainelLimpar = [cliente] { cliente->ClienteLimpar(); };
    f.VendedoresCarregar = [&f] {
        VendedoresCarregar(f.cxComboBox1);
        IndicadoresCarregar(f.cxComboBox2);
    };
    const VendedorTela vendedor = VendedorTelaMontar(f);
    // The filter and f.VendedorSair hold copies of the same screen parts, so leaving the seller
    // box and calling the hook do the same work.
    f.cxComboBox1->installEventFilter(new SaidaFiltro(&f, [vendedor] { VendedorSair(vendedor); }));
    f.VendedorSair = [vendedor] { VendedorSair(vendedor); };

    using A = AcaoTecla;
    // The key actions capture the unit pointers directly, so they always act on the units created
    // here.
    f.acaoRegistrar(A::ClientePesquisar, [cliente] { cliente->ClientePesquisaAbrir(); });
    f.acaoRegistrar(A::ClienteNovo, [cliente] { cliente->ClienteIncluir(); });
    f.acaoRegistrar(A::ClienteAlterar, [cliente] { cliente->ClienteAlterar(); });
    f.acaoRegistrar(A::ClienteFinanceiro, [cliente] { cliente->ClienteFinanceiroAbrir(); });
    f.acaoRegistrar(A::EntregaDados, [entrega] { entrega->EntregaDadosAbrir(); });
}
