// Wires the payment page, the instalment list and the discount, surcharge and
// total buttons into the sale screen.
#include "Principal.h"

#include "UClienteStatus.h"
#include "UDescontoJuros.h"
#include "UEntrega.h"
#include "UFinalizacao.h"
#include "UPagamento.h"
#include "UListaLeitura.h"
#include "UTabelaModelo.h"
#include "UVendaEscritas.h"
#include "UVendaCliente.h"
#include "UVendaEstado.h"
#include "UVendaTotais.h"
#include "core/Sessao.h"
#include "core/UEmpresa.h"
#include "core/UFunctions.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/Grade.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QTableView>
#include <QToolButton>

namespace {

// Runs handlers for one control's events: leaving it, and keys it may swallow.
class CampoFiltro : public QObject {
public:
    // The leaving handler and the key handler are both optional; an empty one is skipped, so a
    // filter may serve just one of them or, through clique, only a click.
    CampoFiltro(QObject* pai, std::function<void()> saida, std::function<bool(QKeyEvent*)> tecla = {})
        : QObject(pai), saida_(std::move(saida)), tecla_(std::move(tecla))
    {
    }
    // Steps run in order for each event: the leaving check, then the key handler, then the click.
    // A key the handler claims returns true, so the control never receives it. Every other event,
    // including handled leaves and clicks, still goes on to the control.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (saida_ && ui::CampoDeixado(e))
            ui::Protegido(saida_);
        if (e->type() == QEvent::KeyPress && tecla_) {
            bool tratada = false;
            ui::Protegido([&] { tratada = tecla_(static_cast<QKeyEvent*>(e)); });
            if (tratada) return true;
        }
        if (e->type() == QEvent::MouseButtonRelease && clique) ui::Protegido(clique);
        return QObject::eventFilter(o, e);
    }
    // Set after construction rather than through the constructor; the instalment caption's filter
    // uses only this.
    std::function<void()> clique;

private:
    std::function<void()> saida_;
    std::function<bool(QKeyEvent*)> tecla_;
};

// The totals request with the screen's invoicing fields, grids and status line.
void TotaisPedir(TFPrincipal& f)
{
    // A fresh set of widget pointers is built from the form on each request, so the totals always
    // write to the screen's current controls.
    TotaisTela t = TotaisTelaMontar(f);
    VendaSomarProduto(t);
}

// The payment page is shown: the condition proposed, the customer's terms and
// the forms of payment loaded, and the automatic payment of the sale type.
void PaginaMostrada(TFPrincipal& f, PagamentoPagina& p)
{
    // Before the screen is ready, showing the page changes nothing: no condition, terms or forms
    // of payment are loaded.
    if (!Venda.TelaPronta) return;
    // A blank condition is offered as a single payment, "1X".
    if (f.cxButtonEdit1->text().trimmed().isEmpty()) f.cxButtonEdit1->setText(QStringLiteral("1X"));
    f.FinalizacaoExecutar([](TelaFinalizacao& t) { ClienteCondicaoCarregar(t); });
    p.FormasPagamentoCarregar();
    // The page shows the instalments the server holds: a sale picked again
    // (or paid on another workstation) is not offered as unpaid.
    if (Venda.VendaAberta) p.ParcelasCarregar();
    // For a customer with a registered condition and a recorded payment, and with parameter 212
    // read as "S", the condition shows the instalment count. For example, three instalment rows
    // give "3X".
    if (!Sessao.ClienteCodigo.trimmed().isEmpty() && Venda.ClienteCondicaoCadastrada && Venda.PagamentoGravado &&
        ParamSistemLer(Sessao.EmpresaCodigo, 212) == QLatin1String("S"))
        f.cxButtonEdit1->setText(QString::number(f.cxGrid1TableView2->rowCount()) + QLatin1Char('X'));
    FocoDefinir(f.cxComboBox3);
    // All four tests must hold before the condition is set to "20 Dias" and recorded at once. Once
    // a payment is recorded, PagamentoGravado fails the test, so later showings of the page record
    // nothing again.
    if (Venda.Opcoes.OpcaoPagAut && Venda.Tipo.TipoPagamento == QLatin1String("S") && !Venda.PagamentoGravado &&
        Venda.Param.CondicaoTravaModo == 3) {
        f.cxButtonEdit1->setText(QStringLiteral("20 Dias"));
        p.PagamentoGravar();
    }
}

} // namespace

// Only these fields are filled from the form; any other field of TotaisTela keeps its default.
TotaisTela TotaisTelaMontar(TFPrincipal& f)
{
    TotaisTela t;
    t.cxCurrencyEdit2 = f.cxCurrencyEdit2;
    t.cxSpinEdit2 = f.cxSpinEdit2;
    t.cxImageComboBox2 = f.cxImageComboBox2;
    t.cxVerticalGrid1 = f.cxVerticalGrid1;
    t.cxVerticalGrid2 = f.cxVerticalGrid2;
    t.cxVerticalGrid4 = f.cxVerticalGrid4;
    t.cxVerticalGrid5 = f.cxVerticalGrid5;
    t.Label3 = f.Label3;
    t.Label4 = f.Label4;
    t.dxLayoutControl6Item5 = f.dxLayoutControl6Item5;
    return t;
}

// Each of the seven codes is looked up in the summary. A code that is found shows its value and
// its indicator. A missing code hides its indicator and clears its text. IBanco is the exception:
// its text is set to a zero amount rather than emptied. An empty map hides all seven.
void TFPrincipal::PagamentoResumoMostrar(const std::map<QString, Money>& resumo)
{
    const std::pair<const char*, QToolButton*> tipos[] = {{"DIN", IDinheiro}, {"CAR", ICartao}, {"CHE", ICheque},
                                                           {"CRE", ICredito}, {"TIT", ITitulo}, {"BAN", IBanco},
                                                           {"FIN", IFinanciamento}};
    for (const auto& [tipo, indicador] : tipos) {
        const auto i = resumo.find(QLatin1String(tipo));
        if (i == resumo.end()) {
            indicador->setText(indicador == IBanco ? ResumoValorTexto(Money()) : QString());
            indicador->hide();
        } else {
            indicador->setText(ResumoValorTexto(i->second));
            indicador->show();
        }
    }
}

// The hooks in g let the payment page reach the screen without knowing its widgets. The page built
// from them is owned here until the form is destroyed.
void PagamentoVendaLigar(TFPrincipal& f)
{
    PagamentoGanchos g;
    g.VendaSomarProduto = [&f] { TotaisPedir(f); };
    // The form's own totals hook is set only when nothing has set it already, while the page's
    // hook always asks TotaisPedir.
    if (!f.VendaSomarProduto) f.VendaSomarProduto = [&f] { TotaisPedir(f); };
    g.ConexaoVerificar = [&f] { return f.ConexaoVerificar(); };
    g.PaginaMostrar = [&f] { f.cxPageControl2->setCurrentWidget(f.cxTabSheet4); };
    g.OperacaoNome = [&f] { return f.cxVerticalGrid2->valor(QStringLiteral("cxVerticalGrid2EditorRow1")).toString(); };
    g.ClienteCredito = [] { return ClienteVenda.ClienteCredito; };
    g.ClienteBuscaTexto = [&f] { return f.ComboBox2->currentText(); };
    g.ClienteBuscaLimpar = [&f] {
        f.ComboBox2->setCurrentText(QString());
        f.cxVerticalGrid3->definir(QStringLiteral("cxVerticalGrid3EditorRow1"), QString());
        FocoDefinir(f.ComboBox2);
    };
    g.ClienteDadosAbrir = [&f] {
        if (auto* entrega = f.findChild<TEntregaVenda*>()) entrega->EntregaDadosAbrir();
    };
    // Each payment sum shows the credit limit against the instalments again.
    g.LimiteCreditoAtualizar = [&f] {
        ClienteLimiteMostrar(LimiteTelaMontar(f), Totais.VendaValorTotal, Pagamento.VendaParcelasAnalise);
    };
    g.ResumoMostrar = [&f](const PagamentoResumo& r) { f.PagamentoResumoMostrar(r); };
    // Preparing the verification copies the operation row into the verification grid and clears
    // the payment summary. It also disables confirming until VerificacaoBotoesHabilitar turns the
    // buttons back on.
    g.VerificacaoPreparar = [&f] {
        f.cxVerticalGrid4->definir(QStringLiteral("cxVerticalGrid4EditorRow1"),
                                   f.cxVerticalGrid2->valor(QStringLiteral("cxVerticalGrid2EditorRow1")));
        f.PagamentoResumoMostrar({});
        f.Imagetransf->hide();
        f.BBConfirmaV->setEnabled(false);
        f.cxButton4->setEnabled(false);
    };
    g.VerificacaoBotoesHabilitar = [&f] {
        f.BBRetornaPag->setEnabled(true);
        f.BBConfirmaV->setEnabled(true);
        f.cxButton4->setEnabled(true);
    };
    g.VerificacaoMostrar = [&f] { f.cxPageControl2->setCurrentWidget(f.cxTabSheet5); };
    // aberta stays false unless the check runs inside FinalizacaoExecutar and reports the sale as
    // open.
    g.VendaAbertaConferir = [&f] {
        bool aberta = false;
        f.FinalizacaoExecutar([&aberta](TelaFinalizacao& t) {
            aberta = VendaAbertaConferir(t, QStringLiteral("O pagamento não foi confirmado; tecle F10 de novo."));
        });
        return aberta;
    };

    auto* p = new PagamentoPagina({f.cxComboBox3, f.cxComboBox4, f.cxCurrencyEdit3, f.cxButtonEdit1, f.cxGrid1TableView2, f.cxGrid1}, g);
    PaginaPagamento = p;
    // The global pointer is cleared only while it still names this page, so a page set later is
    // left alone.
    QObject::connect(&f, &QObject::destroyed, [p] {
        if (PaginaPagamento == p) PaginaPagamento = nullptr;
        VendaEscritasTela.ParcelasMarcar = nullptr;
        delete p;
    });
    // A write of the sale settled by any move: the instalments are read again before going on.
    VendaEscritasTela.ParcelasMarcar = [&f](const QString& motivo) { ListaDesatualizadaMarcar(f.cxGrid1, motivo); };

    // These form hooks all forward to the same page p, so keys, buttons and other units drive one
    // payment state.
    f.PagamentoGravar = [p] { p->PagamentoGravar(); };
    f.PagamentoAVista = [p] { p->PagamentoAVistaGravar(); };
    f.PagamentoRefazer = [p] { PagamentoRefazer(*p); };
    f.ValorPagamentoMostrar = [p](const Money& v) { p->valorPagamentoMostrar(v); };

    using A = AcaoTecla;
    f.acaoRegistrar(A::PagamentoGravar, [p] { p->PagamentoGravar(); });
    f.acaoRegistrar(A::PagamentoConfirmar, [p] { p->BBConfPagtoClick(); });
    QObject::connect(f.BBConfPagto, &QPushButton::clicked, &f, ui::guardado([p] { p->BBConfPagtoClick(); }));
    QObject::connect(f.SBCalcParcel, &QPushButton::clicked, &f, ui::guardado([p] { p->SBCalcParcelClick(); }));
    // The page setup runs each time page 4 becomes current, not only the first time.
    QObject::connect(f.cxPageControl2, &QStackedWidget::currentChanged, &f, ui::guardado([&f, p] {
                         if (f.cxPageControl2->currentWidget() == f.cxTabSheet4) PaginaMostrada(f, *p);
                     }));

    // Condition: Enter or its button records the payment; "*" and "x" are typed
    // as "X"; the editing keys of the condition; leaving writes its standard form.
    QLineEdit* condicao = f.cxButtonEdit1;
    QObject::connect(condicao, &QLineEdit::returnPressed, &f, ui::guardado([p] { p->PagamentoGravar(); }));
    // The trailing action draws its own button inside the field; the loop below names that button.
    QAction* gravar = condicao->addAction(f.style()->standardIcon(QStyle::SP_DialogApplyButton), QLineEdit::TrailingPosition);
    gravar->setToolTip(QStringLiteral("Gravar pagamento"));
    // The button the field draws for its action is the field's own part.
    for (QToolButton* b : condicao->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        if (b->objectName().isEmpty()) b->setObjectName(QStringLiteral("qt_botao_acao"));
    QObject::connect(gravar, &QAction::triggered, &f, ui::guardado([p] { p->PagamentoGravar(); }));
    // Text without "*" or "x" returns early, so ordinary typing is not reset. The replacement
    // keeps the length, so the saved cursor position stays valid after setText. For example, "3x"
    // with the cursor at 2 becomes "3X" with the cursor still at 2.
    QObject::connect(condicao, &QLineEdit::textEdited, &f, [condicao](const QString& texto) {
        if (!texto.contains(QLatin1Char('*')) && !texto.contains(QLatin1Char('x'))) return;
        const int cursor = condicao->cursorPosition();
        QString t = texto;
        t.replace(QLatin1Char('*'), QLatin1Char('X')).replace(QLatin1Char('x'), QLatin1Char('X'));
        condicao->setText(t);
        condicao->setCursorPosition(cursor);
    });
    // Leaving rewrites the field to CondicaoTextoPadronizar's form. A key is passed as copies of
    // the text and code. Only when CondicaoTeclaTratar claims it is the result written back, the
    // selection dropped and the cursor moved to the end. The key is then swallowed.
    condicao->installEventFilter(new CampoFiltro(
        &f, [condicao] { condicao->setText(CondicaoTextoPadronizar(condicao->text())); },
        [condicao](QKeyEvent* e) {
            QString texto = condicao->text();
            int tecla = e->key();
            if (!CondicaoTeclaTratar(texto, tecla)) return false;
            condicao->setText(texto);
            condicao->deselect();
            condicao->setCursorPosition(int(texto.size()));
            return true;
        }));

    // Forms of payment: leaving looks up the code; Enter records the payment.
    f.cxComboBox3->installEventFilter(new CampoFiltro(&f, [&f, p] {
        if (!f.cxComboBox3->currentText().isEmpty()) p->FormaPagamentoCodigoLer();
    }));
    if (f.cxComboBox3->lineEdit())
        QObject::connect(f.cxComboBox3->lineEdit(), &QLineEdit::returnPressed, &f, ui::guardado([p] { p->PagamentoGravar(); }));
    f.cxComboBox4->installEventFilter(new CampoFiltro(&f, [&f, p] {
        if (!f.cxComboBox4->currentText().isEmpty()) p->FormaEntradaCodigoLer();
    }));

    // Instalments: DEL removes the focused one, a double click edits it, the
    // caption removes them all.
    ParcelasColunasOcultar(f.cxGrid1);
    // DEL removes the current instalment and is swallowed; every other key reaches the grid
    // unchanged.
    f.cxGrid1->installEventFilter(new CampoFiltro(&f, {}, [p](QKeyEvent* e) {
        if (e->key() != Qt::Key_Delete) return false;
        p->ParcelaExcluir(p->linhaAtual());
        return true;
    }));
    // Only the instalment column acts. Button 0 removes that line, and any other button edits it.
    QObject::connect(f.cxGrid1Grade, &Grade::botaoClicado, &f, ui::guardado([p](int linha, int coluna, int botao) {
                         if (coluna != ColParcela) return;
                         if (botao == 0) p->ParcelaExcluir(linha);
                         else p->ParcelaAlterar(linha);
                     }));
    QObject::connect(f.cxGrid1, &QTableView::doubleClicked, &f, ui::guardado([p](const QModelIndex& i) { p->ParcelaAlterar(i.row()); }));
    // When no label has this name, no filter is installed and the caption does nothing. The filter
    // has no leaving or key handler, only the click.
    if (auto* legenda = f.findChild<QLabel*>(QStringLiteral("dxLayoutControl4Item16"))) {
        auto* filtro = new CampoFiltro(&f, {});
        filtro->clique = [p] { p->ParcelasExcluir(); };
        legenda->installEventFilter(filtro);
    }

    // Discount, surcharge and total rows of the payment summary; the company
    // settings show or hide their buttons (switch 377).
    const std::pair<const char*, char> ajustes[] = {
        {"cxVerticalGrid2EditorRow4", 'D'}, {"cxVerticalGrid2EditorRow5", 'J'}, {"cxVerticalGrid2EditorRow6", 'T'}};
    // Each of the three rows gets one "..." button.
    for (const auto& [nome, letra] : ajustes) f.cxVerticalGrid2->definirBotoes(QLatin1String(nome), {QStringLiteral("...")});
    // The array is copied into the handler, so it outlives this function. A click on a listed row
    // passes that row's letter, 'D', 'J' or 'T', to TotalAjusteBotao. Clicks on other rows are
    // ignored.
    QObject::connect(f.cxVerticalGrid2, &GradeVertical::botaoClicado, &f, ui::guardado([&f, p, ajustes](const QString& linha, int) {
                         for (const auto& [nome, letra] : ajustes)
                             if (linha == QLatin1String(nome)) TotalAjusteBotao(*p, QLatin1Char(letra), f.cxVerticalGrid2);
                     }));
}
