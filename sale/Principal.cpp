/*
 * Builds the main sale window and sends its keys to their actions. The constructor only sets
 * flags, starts the timers and maximises. TelaInicialMontar then builds the toolbar, the items
 * page and the status strip, and installs the key preview on the whole application.
 * PaginasCompletar adds the payment and verification pages, the totals, the size fields and the
 * drop-down lists, then wires the sale handlers. The flags telaInicial_ and telaCompleta_ keep
 * each stage to one run, in that order. Keys and toolbar buttons end in acaoExecutar, which checks
 * Balcao.concluido and VidaEntrar before it runs the handler registered in acoes_.
 */
#include "Principal.h"
#include "UVendaVida.h"
#include "core/Sessao.h"

#include <optional>

#include "UBarraFerramentas.h"

#include "UPagamento.h"
#include "UTabelaModelo.h"
#include "platform/db/Leitura.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/ValorEdit.h"
#include "UTimers.h"
#include "UVendaEstado.h"
#include "platform/ui/Ui.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include "platform/widgets/DataHoraEdit.h"
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <tuple>
#include <QVBoxLayout>

// The single screen instance; the destructor clears it only when it still points at the object
// being destroyed.
TFPrincipal* FPrincipal = nullptr;

namespace {

// A caption above its field, as the screen's layout items show them.
QWidget* item(const QString& nomeObjeto, QLabel** legenda, const QString& texto, QWidget* campo)
{
    // The caption and its field share a bare wrapper with zero margins, so the pair lines up with
    // other items in the same grid. The caption is the field's buddy, so focus moves from the
    // caption to the field. When legenda is given, it receives the caption label so the caller can
    // rename it or set its text later.
    auto* w = new QWidget;
    w->setObjectName(nomeObjeto);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    auto* lb = new QLabel(texto);
    lb->setBuddy(campo);
    l->addWidget(lb);
    l->addWidget(campo);
    if (legenda) *legenda = lb;
    return w;
}

// The same item without handing back its caption, for captions that never change after they are
// built.
QWidget* item(const QString& nomeObjeto, const QString& texto, QWidget* campo) { return item(nomeObjeto, nullptr, texto, campo); }

// Bold by its font: a style sheet would put the whole page under the slower style-sheet style.
void negrito(QWidget* w)
{
    QFont f = w->font();
    f.setBold(true);
    w->setFont(f);
}

template <class W>
W* criar(const QString& nome)
{
    // Parentless at creation with its object name set; the layout or parent it is later given
    // takes ownership.
    auto* w = new W;
    w->setObjectName(nome);
    return w;
}

QLineEdit* edit(const QString& nome, bool numero = false)
{
    // Numeric fields are right-aligned; text fields keep the default alignment.
    auto* e = criar<QLineEdit>(nome);
    if (numero) e->setAlignment(Qt::AlignRight);
    return e;
}

QPushButton* botao(const QString& nome, const QString& texto)
{
    // Captions carry no '&': the form handles Alt + letter itself.
    auto* b = criar<QPushButton>(nome);
    // Autodefault off keeps the button from becoming a default button. Tab focus only means a
    // click does not take the focus away from the field being edited.
    b->setText(texto);
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

// A grid with footer, cell buttons and empty text; its table keeps the grid's name.
Grade* gradeBotoes(const QString& nome, TabelaModelo* modelo)
{
    // The wrapper is named with the "Grade" suffix and the inner table gets the bare name. Rows
    // are 22 pixels high, the same as the plain grids below.
    auto* g = criar<Grade>(nome + QStringLiteral("Grade"));
    g->definirModelo(modelo);
    QTableView* t = g->tabela();
    t->setObjectName(nome);
    t->setAlternatingRowColors(true);
    t->verticalHeader()->setDefaultSectionSize(22);
    return g;
}

QTableView* grade(const QString& nome, TabelaModelo* modelo)
{
    // A plain list: whole-row single selection, no editing, no row header and rows 22 pixels high.
    auto* g = criar<QTableView>(nome);
    g->setModel(modelo);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setAlternatingRowColors(true);
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(22);
    g->horizontalHeader()->setHighlightSections(false);
    return g;
}

// The birthday picture: a small cake with its candle.
QPixmap AniversarioImagem()
{
    // A 24×24 pixmap on a transparent background, drawn with antialiasing and no outline. The
    // shapes are a rounded cake body, a light strip across its top, a thin candle and an oval
    // flame above it.
    QPixmap p(24, 24);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(0xE0, 0x5A, 0x8A));
    g.drawRoundedRect(3, 12, 18, 9, 2, 2);
    g.setBrush(QColor(0xFF, 0xF0, 0xF5));
    g.drawRect(3, 12, 18, 3);
    g.setBrush(QColor(0x40, 0x80, 0xE0));
    g.drawRect(11, 5, 2, 7);
    g.setBrush(QColor(0xFF, 0xA0, 0x00));
    g.drawEllipse(10, 1, 4, 5);
    g.end();
    return p;
}

} // namespace

TFPrincipal::TFPrincipal(QWidget* parent) : QMainWindow(parent)
{
    // Sets only the flags the start-up reads, the timers and the window state; no widget of the
    // pages exists when this returns.
    setObjectName(QStringLiteral("FPrincipal"));
    setWindowTitle(QStringLiteral("Orçamento"));
    // Nothing here touches the database or builds a page: the start-up and
    // the screen itself come at the first turn of the event loop, so the
    // window is up as soon as a bare one would be.
    Venda.AtualizaSqlVersao = QStringLiteral("2");
    // Stays false here; the start-up that runs later decides when the screen counts as started.
    Venda.TelaIniciada = false;
    // The timers are set up before any page, so a timer may fire before PaginasCompletar has built
    // its pages.
    timersMontar();
    // Maximising is added to the current state; the resize in TelaMontar sets only the size the
    // window returns to when it is restored.
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TFPrincipal::TelaCompletar()
{
    // Both stages guard themselves with their own flag, so calling this again after either stage
    // has run builds nothing twice.
    TelaInicialMontar();
    PaginasCompletar();
}

void TFPrincipal::TelaInicialMontar()
{
    // Runs at the first turn of the event loop, before the login: what the
    // operator sees behind it (the fonts and the items page are the bulk).
    if (telaInicial_) return;
    // The flag is set before the build, so a call made while the build is still running returns at
    // once.
    telaInicial_ = true;
    // TelaMontar runs before acoesPadrao and the toolbar menus, so the widgets they may reach
    // already exist.
    TelaMontar();
    acoesPadrao();
    barra = new BarraFerramentas(*this);
    // Installed on the application, not on the window, so the filter sees events of every object
    // in every window. eventFilter therefore keeps only widgets whose window is this one.
    qApp->installEventFilter(this);
}

void TFPrincipal::PaginasCompletar()
{
    // The payment and verification pages and the handlers that work on the
    // sale: no one reaches them before the login is answered, so the login
    // comes up without their cost. The toolbar's menus and the keys' own
    // actions are there from the first turn (their timers may fire before).
    if (telaCompleta_) return;
    // Builds the initial stage first when it has not run, so this stage always finds the items
    // page, cxPageControl1, dxLayoutTamanho and cxTabSheet3 in place.
    TelaInicialMontar();
    // Set before the build, so the first key or click that eventFilter turns into this call cannot
    // start a second build while this one runs.
    telaCompleta_ = true;
    cxTabSheet4 = pagamentoMontar();
    cxTabSheet5 = verificacaoMontar();
    // Added after the items page, so the items page stays the stack's first widget and remains the
    // current one.
    cxPageControl2->addWidget(cxTabSheet4);
    cxPageControl2->addWidget(cxTabSheet5);
    // totaisMontar adds to cxPageControl1, tamanhosMontar fills dxLayoutTamanho's layout and
    // listasMontar parents to cxTabSheet3, all of them made by itensMontar.
    totaisMontar();
    tamanhosMontar();
    listasMontar();
    // What the start-up already read for these pages.
    SBCalcParcel->setVisible(Venda.Opcoes.CalculoJurosVisivel);
    // The handlers are connected last, when every widget of all three pages exists.
    FinalizacaoLigar();
    ClienteVendaLigar(*this);
    PagamentoVendaLigar(*this);
    ItensVendaLigar(*this);
    CamposVendaLigar(*this);
}

TFPrincipal::~TFPrincipal()
{
    // Closing runs no handler of a half-destroyed screen. The key preview, the
    // timers and every signal of the screen's objects stop first. Then the
    // event filters and the units they call go, so the focus leaving a field
    // as it is deleted reaches nothing (the payment condition's exit would ask
    // the server). Last the widgets, while the form's members still exist.
    qApp->removeEventFilter(this);
    // Each timer is stopped and its signals are blocked, so a timeout already queued reaches no
    // slot during the teardown.
    for (QTimer* t : {&TimerAtualEmp, &Timer7, &Timer8, &TCorMensagem, &Timer3, &TimerAterar, &Timer4, &Timer6,
                      &TimerEntrega, &TimerEntregaB, &TimerListClient, &TimerListProd, &TimerAtexe}) {
        t->stop();
        t->blockSignals(true);
    }
    // findChildren is recursive, so this silences every descendant of the window, not only its
    // direct children.
    for (QObject* o : findChildren<QObject*>()) o->blockSignals(true);
    // QPointer turns null when its object is deleted as a side effect of deleting another one, and
    // deleting null does nothing. No object is therefore deleted twice.
    QList<QPointer<QObject>> ajudantes, widgets;
    for (QObject* o : children()) {
        // Layouts are left out: they go with the widgets that own them, or with QMainWindow's own
        // teardown.
        if (o->isWidgetType()) widgets << o;
        else if (!qobject_cast<QLayout*>(o)) ajudantes << o;
    }
    // The non-widget helpers go first, while the widgets still exist; the widgets go second, while
    // the form's members they might reach still exist.
    for (const QPointer<QObject>& o : ajudantes) delete o.data();
    for (const QPointer<QObject>& o : widgets) delete o.data();
    if (FPrincipal == this) FPrincipal = nullptr;
}

void TFPrincipal::TelaMontar()
{
    // Sets only the normal size; the constructor has already asked for the maximised state.
    resize(1366, 768);
    barraMontar();
    cxPageControl2 = criar<QStackedWidget>(QStringLiteral("cxPageControl2"));
    cxTabSheet3 = itensMontar();
    cxPageControl2->addWidget(cxTabSheet3);
    auto* centro = new QWidget;
    auto* lc = new QVBoxLayout(centro);
    lc->setContentsMargins(0, 0, 0, 0);
    lc->setSpacing(0);
    // The page stack takes all the stretch, and the strip from statusMontar keeps its own height
    // below it.
    lc->addWidget(cxPageControl2, 1);
    lc->addWidget(statusMontar());
    setCentralWidget(centro);

    auto* sb = statusBar();
    StatusUsuario = new QLabel;
    StatusLoja = new QLabel;
    StatusTerminal = new QLabel;
    StatusVenda = new QLabel;
    // Four permanent labels, each at least 160 pixels wide, sit on the right of the status bar.
    // Temporary messages do not cover them, and statusAtualizar fills them right after.
    for (QLabel* l : {StatusUsuario, StatusLoja, StatusTerminal, StatusVenda}) {
        l->setMinimumWidth(160);
        sb->addPermanentWidget(l);
    }
    statusAtualizar();
}

void TFPrincipal::barraMontar()
{
    dxBarManager1Bar1 = new QToolBar(QStringLiteral("Barra"));
    dxBarManager1Bar1->setObjectName(QStringLiteral("dxBarManager1Bar1"));
    dxBarManager1Bar1->setMovable(false);
    dxBarManager1Bar1->setFloatable(false);
    dxBarManager1Bar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // The standard images at their own smallest size: one picture read per button.
    dxBarManager1Bar1->setIconSize(QSize(16, 16));
    addToolBar(Qt::TopToolBarArea, dxBarManager1Bar1);
    auto* st = style();
    // Builds one toolbar button. The tooltip falls back to the caption when dica is empty, so
    // "Observação" shows its own caption. No focus means a click leaves the keyboard focus on the
    // field being edited.
    auto b = [&](const QString& nome, const QString& texto, const QString& dica, QStyle::StandardPixmap icone) {
        auto* t = new QToolButton;
        t->setObjectName(nome);
        t->setText(texto);
        t->setToolTip(dica.isEmpty() ? texto : dica);
        t->setIcon(st->standardIcon(icone));
        t->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        t->setAutoRaise(true);
        t->setFocusPolicy(Qt::NoFocus);
        dxBarManager1Bar1->addWidget(t);
        return t;
    };
    // Buttons are added in this order, which is their order on the bar from the left.
    SBObs = b(QStringLiteral("SBObs"), QStringLiteral("Observação"), {}, QStyle::SP_FileDialogDetailedView);
    SBComiss = b(QStringLiteral("SBComiss"), QStringLiteral("Comissões"), {}, QStyle::SP_FileDialogInfoView);
    SBPesqPend = b(QStringLiteral("SBPesqPend"), QStringLiteral("Orçamentos"), QStringLiteral("Pasta de Vendas Pendentes (F3)"),
                   QStyle::SP_DirOpenIcon);
    SBPesqVend = b(QStringLiteral("SBPesqVend"), QStringLiteral("Vendas"), QStringLiteral("Pesquisa de Vendas (F5)"),
                   QStyle::SP_FileDialogContentsView);
    SBCaixa = b(QStringLiteral("SBCaixa"), QStringLiteral("Caixa"), QStringLiteral("Imprimir Caixa (Alt+X)"), QStyle::SP_DriveHDIcon);
    BBConfig = b(QStringLiteral("BBConfig"), QStringLiteral("Configuração"), QStringLiteral("Configuração (F6)"),
                 QStyle::SP_FileDialogListView);
    sSpeedButton2 = b(QStringLiteral("sSpeedButton2"), QStringLiteral("Atualizar "), QStringLiteral("Atualizar conexão"),
                      QStyle::SP_BrowserReload);
    sSpeedButton4 = b(QStringLiteral("sSpeedButton4"), QStringLiteral("Promoção"), {}, QStyle::SP_DialogApplyButton);
    cxButton1 = b(QStringLiteral("cxButton1"), QStringLiteral("CDE"), QStringLiteral("CDE Contagem Diária Estoque"),
                  QStyle::SP_FileDialogNewFolder);
    BBLogoff = b(QStringLiteral("BBLogoff"), QStringLiteral("Logoff"), QStringLiteral("Logoff (F12)"), QStyle::SP_DialogCloseButton);
    BBAgenda = b(QStringLiteral("BBAgenda"), QStringLiteral("Agenda"), QStringLiteral("Compromissos Agendados (F8)"),
                 QStyle::SP_MessageBoxInformation);
    dxBarLargeButton1 = b(QStringLiteral("dxBarLargeButton1"), QStringLiteral("Entregas"), {}, QStyle::SP_ArrowRight);
    dxBarButton1 = b(QStringLiteral("dxBarButton1"), QStringLiteral("Transf. Enviar"), QStringLiteral("Transferências para Enviar"),
                     QStyle::SP_ArrowUp);
    dxBarButton2 = b(QStringLiteral("dxBarButton2"), QStringLiteral("Transf. Receber"), QStringLiteral("Transferências para Receber"),
                     QStyle::SP_ArrowDown);
    // Hidden through the bar's action, which exists only once the button has been added; hiding it
    // earlier would have no action to find.
    barraMostrar(SBCaixa, false);

    // An expanding spacer pushes the shop and user block to the right end of the bar.
    auto* espaco = new QWidget;
    espaco->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    dxBarManager1Bar1->addWidget(espaco);
    auto* loja = new QWidget;
    auto* ll = new QGridLayout(loja);
    ll->setContentsMargins(6, 0, 6, 0);
    ll->setVerticalSpacing(2);
    LNomeLoja = criar<QLabel>(QStringLiteral("LNomeLoja"));
    LNomeLoja->setText(QStringLiteral("Loja"));
    // Click focus only: Tab never lands on the shop list, and the list is left out of the field
    // order of the page.
    cxCBLoja = criar<QComboBox>(QStringLiteral("cxCBLoja"));
    cxCBLoja->setMinimumWidth(220);
    cxCBLoja->setFocusPolicy(Qt::ClickFocus);
    // Shows the user's name under the "Usuário" caption; it is bold through its font, not a style
    // sheet.
    Label2 = criar<QLabel>(QStringLiteral("Label2"));
    QFont f = Label2->font();
    f.setBold(true);
    Label2->setFont(f);
    ll->addWidget(LNomeLoja, 0, 0);
    ll->addWidget(cxCBLoja, 1, 0);
    ll->addWidget(new QLabel(QStringLiteral("Usuário")), 0, 1);
    ll->addWidget(Label2, 1, 1);
    dxBarManager1Bar1->addWidget(loja);

    // The change is passed to TimerAtualEmp rather than handled here; while a sale is open the
    // timer is not started at all.
    connect(cxCBLoja, &QComboBox::currentTextChanged, this, [this] {
        // An open sale keeps its shop; the change waits until it is closed.
        if (!Venda.VendaAberta) TimerAtualEmp.start();
    });
    // Logoff and Agenda go through acaoExecutar, so a click passes the same closed-counter check
    // as the F12 and F8 keys.
    connect(BBLogoff, &QToolButton::clicked, this, [this] { ui::Protegido([this] { acaoExecutar(AcaoTecla::Logoff); }); });
    connect(BBAgenda, &QToolButton::clicked, this, [this] { ui::Protegido([this] { acaoExecutar(AcaoTecla::Agenda); }); });
}

QWidget* TFPrincipal::itensMontar()
{
    // Builds the items page from top to bottom: the customer group, the two message panels, the
    // product entry, the items grid with its side stack, and the footer with the sale number and
    // page buttons.
    auto* pagina = criar<QWidget>(QStringLiteral("cxTabSheet3"));
    auto* raiz = new QVBoxLayout(pagina);
    raiz->setContentsMargins(6, 6, 6, 6);
    raiz->setSpacing(6);

    // Customer, seller, indicator and delivery.
    auto* cliente = new QGroupBox(QStringLiteral("Cliente"));
    auto* gc = new QGridLayout(cliente);
    gc->setHorizontalSpacing(8);
    gc->setVerticalSpacing(4);
    cxCurrencyEdit1 = edit(QStringLiteral("cxCurrencyEdit1"), true);
    cxCurrencyEdit1->setMaximumWidth(110);
    ComboBox2 = criar<QComboBox>(QStringLiteral("ComboBox2"));
    ComboBox2->setEditable(true);
    ComboBox2->setInsertPolicy(QComboBox::NoInsert);
    cxComboBox1 = criar<QComboBox>(QStringLiteral("cxComboBox1"));
    cxComboBox1->setEditable(true);
    cxComboBox2 = criar<QComboBox>(QStringLiteral("cxComboBox2"));
    cxComboBox2->setEditable(true);
    cxTextEdit1 = edit(QStringLiteral("cxTextEdit1"));
    cxTextEdit2 = edit(QStringLiteral("cxTextEdit2"));
    cxCurrencyEdit2 = edit(QStringLiteral("cxCurrencyEdit2"), true);
    cxCurrencyEdit2->setMaximumWidth(120);
    cxDateEdit3 = criar<DataHoraEdit>(QStringLiteral("cxDateEdit3"));
    cxImageComboBox1 = criar<QComboBox>(QStringLiteral("cxImageComboBox1"));
    cxImageComboBox1->addItem(QStringLiteral("Saida"), QStringLiteral("V"));
    cxImageComboBox1->addItem(QStringLiteral("Devolução"), QStringLiteral("D"));
    cxMemo1 = criar<QPlainTextEdit>(QStringLiteral("cxMemo1"));
    cxMemo1->setReadOnly(true);
    cxMemo1->setFixedHeight(48);

    QWidget* itemCodigo = item(QStringLiteral("dxLayoutCodigo"), QStringLiteral("Código (Alt+H)"), cxCurrencyEdit1);
    // The customer caption starts empty and is kept in dxLayoutControl1Item2, so its text can be
    // set after the build.
    QWidget* itemCliente = item(QStringLiteral("dxLayoutCliente"), &dxLayoutControl1Item2, QString(), ComboBox2);
    dxLayoutControl1Item2->setObjectName(QStringLiteral("dxLayoutControl1Item2"));
    dxLayoutCVendedor = item(QStringLiteral("dxLayoutCVendedor"), QStringLiteral("Vendedor (Alt+V)"), cxComboBox1);
    dxLayoutIndicador = item(QStringLiteral("dxLayoutIndicador"), &LIndicador, QStringLiteral("Indicador"), cxComboBox2);
    dxLayoutEndereco = item(QStringLiteral("dxLayoutEndereco"), QStringLiteral("Endereço de Entrega (Alt+E)"), cxTextEdit1);
    dxLayoutRetirado = item(QStringLiteral("dxLayoutRetirado"), QStringLiteral("Retirado por (Alt+R)"), cxTextEdit2);
    dxLayoutEntrega = item(QStringLiteral("dxLayoutEntrega"), QStringLiteral("Vlr Entrega"), cxCurrencyEdit2);
    dxLayoutDataProg = item(QStringLiteral("dxLayoutDataProg"), QStringLiteral("Entrega programada para"), cxDateEdit3);
    QWidget* itemOperacao = item(QStringLiteral("dxLayoutOperacao"), QStringLiteral("Operação"), cxImageComboBox1);
    QWidget* itemInfo = item(QStringLiteral("dxLayoutInfo"), QStringLiteral("Informação do Cliente"), cxMemo1);
    dxLayoutControl1Item38 = criar<QWidget>(QStringLiteral("dxLayoutControl1Item38"));
    auto* la = new QVBoxLayout(dxLayoutControl1Item38);
    la->setContentsMargins(0, 0, 0, 0);
    Image12 = criar<QLabel>(QStringLiteral("Image12"));
    Image12->setPixmap(AniversarioImagem());
    Image12->setToolTip(QStringLiteral("Aniversariante do mês"));
    la->addWidget(Image12);
    // The birthday picture sits in its own hidden wrapper, so showing or hiding the wrapper alone
    // frees or takes its column.
    dxLayoutControl1Item38->hide();

    // Row 0 has the code, the customer across columns 1 to 3, the seller and the indicator. Row 1
    // has the address across columns 0 to 1, the collector, the delivery value and date, and the
    // operation. The customer information spans both rows in column 6 and the picture sits in
    // column 7.
    gc->addWidget(itemCodigo, 0, 0);
    gc->addWidget(itemCliente, 0, 1, 1, 3);
    gc->addWidget(dxLayoutCVendedor, 0, 4);
    gc->addWidget(dxLayoutIndicador, 0, 5);
    gc->addWidget(dxLayoutEndereco, 1, 0, 1, 2);
    gc->addWidget(dxLayoutRetirado, 1, 2);
    gc->addWidget(dxLayoutEntrega, 1, 3);
    gc->addWidget(dxLayoutDataProg, 1, 4);
    gc->addWidget(itemOperacao, 1, 5);
    gc->addWidget(itemInfo, 0, 6, 2, 1);
    gc->addWidget(dxLayoutControl1Item38, 0, 7, 2, 1, Qt::AlignTop);
    // Stretch 3:2:2:3 on columns 1, 4, 5 and 6. For example, 100 spare pixels go 30, 20, 20 and
    // 30; the other columns keep their own width.
    gc->setColumnStretch(1, 3);
    gc->setColumnStretch(4, 2);
    gc->setColumnStretch(5, 2);
    gc->setColumnStretch(6, 3);
    raiz->addWidget(cliente);

    // Message panels, hidden until there is something to say.
    auto painel = [](const QString& nome, const QString& memo, QPlainTextEdit** m) {
        auto* p = criar<QWidget>(nome);
        auto* l = new QHBoxLayout(p);
        l->setContentsMargins(4, 2, 4, 2);
        *m = criar<QPlainTextEdit>(memo);
        (*m)->setReadOnly(true);
        (*m)->setFixedHeight(40);
        l->addWidget(*m);
        p->setAutoFillBackground(true);
        p->hide();
        return p;
    };
    Panel1 = painel(QStringLiteral("Panel1"), QStringLiteral("Memo1"), &Memo1);
    Panel3 = painel(QStringLiteral("Panel3"), QStringLiteral("Memo2"), &Memo2);
    // Appends an icon button to the panel's row, after the memo, so the icons sit on its right.
    auto imagem = [pagina](QWidget* p, const QString& nome, QStyle::StandardPixmap icone, const QString& dica) {
        auto* i = criar<QToolButton>(nome);
        i->setIcon(pagina->style()->standardIcon(icone));
        i->setToolTip(dica);
        i->setAutoRaise(true);
        i->setFocusPolicy(Qt::NoFocus);
        p->layout()->addWidget(i);
        return i;
    };
    Image6 = imagem(Panel1, QStringLiteral("Image6"), QStyle::SP_MessageBoxWarning, QString());
    // Panel1 gets a warning icon and a close icon; Panel3 gets only a close icon.
    Image5 = imagem(Panel1, QStringLiteral("Image5"), QStyle::SP_TitleBarCloseButton, QStringLiteral("Fechar"));
    Image7 = imagem(Panel3, QStringLiteral("Image7"), QStyle::SP_TitleBarCloseButton, QStringLiteral("Fechar"));
    raiz->addWidget(Panel1);
    raiz->addWidget(Panel3);

    // Product entry.
    auto* produto = new QGroupBox(QStringLiteral("Produto"));
    auto* gp = new QHBoxLayout(produto);
    gp->setSpacing(8);
    Edit1 = edit(QStringLiteral("Edit1"));
    Edit1Cor = botao(QStringLiteral("Edit1Cor"), QStringLiteral("Escolher cor"));
    // The colour chooser sits beside the product code but stays hidden at build.
    Edit1Cor->hide();
    auto* codigo = new QWidget;
    auto* cl = new QHBoxLayout(codigo);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(2);
    cl->addWidget(Edit1);
    cl->addWidget(Edit1Cor);
    Label1 = edit(QStringLiteral("Label1"));
    auto* descricao = new QWidget;
    auto* dl = new QHBoxLayout(descricao);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->setSpacing(2);
    dl->addWidget(Label1);
    // Two hidden "..." buttons follow the description, one to alter the colour and one to alter
    // the description. The tuple carries the member to fill, its object name and its tooltip.
    for (auto [b, nome, dica] : {std::tuple{&Label1Cor, "Label1Cor", "Alterar cor"},
                                 std::tuple{&Label1Descricao, "Label1Descricao", "Alterar descrição"}}) {
        *b = criar<QToolButton>(QLatin1String(nome));
        (*b)->setText(QStringLiteral("..."));
        (*b)->setToolTip(QString::fromUtf8(dica));
        (*b)->setFocusPolicy(Qt::NoFocus);
        (*b)->hide();
        dl->addWidget(*b);
    }
    Edit2 = edit(QStringLiteral("Edit2"), true);
    Edit3 = edit(QStringLiteral("Edit3"), true);
    Edit4 = edit(QStringLiteral("Edit4"), true);
    Edit5 = edit(QStringLiteral("Edit5"), true);
    Edit6 = edit(QStringLiteral("Edit6"), true);
    // Quantity, unit value, discount percentage, discount value and total share a maximum width of
    // 110.
    for (QLineEdit* e : {Edit2, Edit3, Edit4, Edit5, Edit6}) e->setMaximumWidth(110);
    Edit1->setMinimumWidth(150);
    cxBTQtd = botao(QStringLiteral("cxBTQtd"), QStringLiteral("Qtde"));
    cxBTQtd->setToolTip(QStringLiteral("Alt + Q para editar quantidade"));
    dxLayoutCQtd = criar<QWidget>(QStringLiteral("dxLayoutCQtd"));
    auto* lq = new QHBoxLayout(dxLayoutCQtd);
    lq->setContentsMargins(0, 0, 0, 0);
    lq->addWidget(cxBTQtd);
    // The quantity button lives in its own hidden wrapper, which is shown or hidden as a whole.
    dxLayoutCQtd->hide();
    BBExcluirProdConsg = botao(QStringLiteral("BBExcluirProdConsg"), QString::fromUtf8("Excluir itens do condisional"));
    BBExcluirProdConsg->hide();
    cxButton2 = botao(QStringLiteral("cxButton2"), QStringLiteral("Tabela"));
    cxButton2->setToolTip(QStringLiteral("Tabela de Preço"));
    dxLayoutControl1Item5 = criar<QLabel>(QStringLiteral("dxLayoutControl1Item5"));
    dxLayoutControl1Item5->setText(QStringLiteral("TB 1"));
    BBVisuEstoque = botao(QStringLiteral("BBVisuEstoque"), QStringLiteral("Estoques"));
    BBVisuEstoque->setToolTip(QStringLiteral("Visualizar os estoques das lojas"));
    Label24 = criar<QLabel>(QStringLiteral("Label24"));
    Label24->hide();
    Image4 = criar<QToolButton>(QStringLiteral("Image4"));
    Image4->setText(QStringLiteral("%"));
    Image4->setToolTip(QString::fromUtf8("Preço promocional"));
    Image4->setFocusPolicy(Qt::NoFocus);
    Image4->hide();
    Label7 = criar<QLabel>(QStringLiteral("Label7"));
    Label7->hide();
    Label6 = criar<QLabel>(QStringLiteral("Label6"));
    Label6->setToolTip(QStringLiteral("Ultima compra"));
    Label6->hide();
    cxMemo2 = criar<QPlainTextEdit>(QStringLiteral("cxMemo2"));
    cxMemo2->setReadOnly(true);
    cxMemo2->setFocusPolicy(Qt::NoFocus);
    cxMemo2->setFixedHeight(40);
    cxMemo2->setMaximumWidth(240);

    // Left empty here: tamanhosMontar adds the thirteen size fields to this layout later.
    dxLayoutTamanho = new QWidget;
    dxLayoutTamanho->setObjectName(QStringLiteral("dxLayoutTamanho"));
    auto* tl = new QHBoxLayout(dxLayoutTamanho);
    tl->setContentsMargins(0, 0, 0, 0);
    // The quantity stays outside the size group, which products without sizes hide.
    dxLayoutQtd = item(QStringLiteral("dxLayoutQtd"), QStringLiteral("Quant."), Edit2);
    dxLayoutControl1Group6 = new QWidget;
    dxLayoutControl1Group6->setObjectName(QStringLiteral("dxLayoutControl1Group6"));
    auto* pl = new QHBoxLayout(dxLayoutControl1Group6);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->addWidget(item(QStringLiteral("dxLayoutVlrUnit"), QStringLiteral("Vlr. Unit."), Edit3));
    pl->addWidget(item(QStringLiteral("dxLayoutDescP"), QStringLiteral("% Desc."), Edit4));
    pl->addWidget(item(QStringLiteral("dxLayoutDescV"), QStringLiteral("Vlr. Desc."), Edit5));
    pl->addWidget(item(QStringLiteral("dxLayoutTotal"), QStringLiteral("Total"), Edit6));
    // Stretch 2 for the product code and 4 for the description; the numeric items keep their own
    // width.
    gp->addWidget(item(QStringLiteral("dxLayoutProduto"), QStringLiteral("Produto (Alt+B)"), codigo), 2);
    gp->addWidget(item(QStringLiteral("dxLayoutDescricao"), QStringLiteral("Descrição"), descricao), 4);
    gp->addWidget(dxLayoutQtd);
    gp->addWidget(dxLayoutTamanho);
    gp->addWidget(dxLayoutControl1Group6);
    // Two rows of small controls: the price table, stock, quantity and consignment buttons, then
    // the promotion and price markers, most of them hidden at build.
    auto* botoes = new QVBoxLayout;
    botoes->setSpacing(2);
    auto* b1 = new QHBoxLayout;
    b1->addWidget(dxLayoutControl1Item5);
    b1->addWidget(cxButton2);
    b1->addWidget(BBVisuEstoque);
    b1->addWidget(dxLayoutCQtd);
    b1->addWidget(BBExcluirProdConsg);
    botoes->addLayout(b1);
    auto* b2 = new QHBoxLayout;
    b2->addWidget(Image4);
    b2->addWidget(Label24);
    b2->addWidget(Label7);
    b2->addWidget(Label6);
    botoes->addLayout(b2);
    gp->addLayout(botoes);
    gp->addWidget(cxMemo2);
    raiz->addWidget(produto);

    // Items and the totals panel.
    cxGrid2TableView1 = new TabelaModelo(
        {QStringLiteral("Tipo"), QStringLiteral("Item"), QStringLiteral("Código barras"), QStringLiteral("Descrição"),
         QStringLiteral("Unid."), QStringLiteral("Quant. "), QStringLiteral("Q. Devolução"), QStringLiteral("Vlr. Unit."),
         QStringLiteral("Vlr. Desconto"), QStringLiteral("Desconto"), QStringLiteral("Vlr. Total"), QStringLiteral("Marca"),
         QStringLiteral("Grupo"), QStringLiteral("MarkUp"), QStringLiteral("PRODUTO"), QString(), QString(), QString(),
         QString(), QString(), QString(), QString(), QString(), QString(), QStringLiteral("Vlr. IPI"),
         QStringLiteral("Vlr. St ICMS")},
        this);
    // Columns 5 and 6 (the quantities) show three decimals; the money columns 7, 8, 10, 13, 24 and
    // 25 show two. Column 9 keeps the model's default.
    for (int c : {5, 6}) cxGrid2TableView1->definirCasas(c, 3);
    for (int c : {7, 8, 10, 13, 24, 25}) cxGrid2TableView1->definirCasas(c, 2);
    cxGrid2Grade = gradeBotoes(QStringLiteral("cxGrid2"), cxGrid2TableView1);
    cxGrid2 = cxGrid2Grade->tabela();
    cxGrid2Grade->definirBotoes(1, {QStringLiteral("X")});   // the "Item" column removes its line
    // Only columns 0 to 12 remain visible: 13 to 25 are hidden, including every column with no
    // caption.
    for (int c = 14; c <= 23; ++c) cxGrid2->setColumnHidden(c, true);
    cxGrid2->setColumnHidden(13, true);
    cxGrid2->setColumnHidden(24, true);
    cxGrid2->setColumnHidden(25, true);
    // The description takes all the width left over. The widths below also set the hidden columns,
    // so they have a size if they are shown.
    cxGrid2->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    const std::pair<int, int> larguras[] = {{0, 36}, {1, 58}, {2, 110}, {4, 42}, {5, 62}, {6, 86}, {7, 72}, {8, 90},
                                            {9, 66}, {10, 80}, {11, 80}, {12, 80}, {13, 62}, {24, 62}, {25, 80}};
    for (auto [coluna, largura] : larguras) cxGrid2->setColumnWidth(coluna, largura);

    // Side stack of fixed width 340: the transfers page goes in first, so it is the one shown
    // until totaisMontar adds the totals behind it.
    cxPageControl1 = criar<QStackedWidget>(QStringLiteral("cxPageControl1"));
    cxTabSheet1 = criar<QWidget>(QStringLiteral("cxTabSheet1"));
    auto* t1 = new QVBoxLayout(cxTabSheet1);
    t1->setContentsMargins(0, 0, 0, 0);
    auto* lt = new QLabel(QStringLiteral("Transferencia"));
    negrito(lt);
    t1->addWidget(lt);
    cxGrid3TableView1 = new TabelaModelo({QStringLiteral("Código"), QStringLiteral("Produto"), QStringLiteral("Quant."),
                                          QStringLiteral("Depósito"), QStringLiteral("Data")},
                                         this);
    // The transfer quantity shows three decimals, like the item quantities.
    cxGrid3TableView1->definirCasas(2, 3);
    cxGrid3 = grade(QStringLiteral("cxGrid3"), cxGrid3TableView1);
    cxGrid3->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    for (auto [coluna, largura] : {std::pair{0, 55}, std::pair{2, 55}, std::pair{3, 75}, std::pair{4, 75}})
        cxGrid3->setColumnWidth(coluna, largura);
    t1->addWidget(cxGrid3);
    LabelTransfDesatualizada = criar<QLabel>(QStringLiteral("LabelTransfDesatualizada"));
    LabelTransfDesatualizada->setText(QString::fromUtf8(
        "A lista de transferências não pôde ser atualizada: as linhas acima são da última leitura do servidor e podem não estar atuais."));
    LabelTransfDesatualizada->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    LabelTransfDesatualizada->setWordWrap(true);
    // Hidden at build; when shown it tells the operator that the rows above come from the last
    // read and may be out of date.
    LabelTransfDesatualizada->hide();
    t1->addWidget(LabelTransfDesatualizada);
    cxPageControl1->addWidget(cxTabSheet1);
    cxPageControl1->setFixedWidth(340);

    auto* meio = new QHBoxLayout;
    auto* itens = new QVBoxLayout;
    itens->setSpacing(0);
    // A label dressed as a link (pointing cursor, tooltip). A click on it is handled by whatever
    // code is connected to it, not by this method.
    dxLayoutControl1Item7 = criar<QLabel>(QStringLiteral("dxLayoutControl1Item7"));
    dxLayoutControl1Item7->setText(QStringLiteral("Itens"));
    dxLayoutControl1Item7->setToolTip(QStringLiteral("Atualizar os itens"));
    dxLayoutControl1Item7->setCursor(Qt::PointingHandCursor);
    itens->addWidget(dxLayoutControl1Item7);
    itens->addWidget(cxGrid2Grade, 1);
    // The items grid takes all the horizontal stretch; the side stack is pinned to the top at its
    // fixed width.
    meio->addLayout(itens, 1);
    meio->addWidget(cxPageControl1, 0, Qt::AlignTop);
    raiz->addLayout(meio, 1);

    // Footer: sale number, margin and the page buttons.
    auto* rodape = new QHBoxLayout;
    // The sale number is four points larger than the default font and bold.
    LPedido = criar<QLabel>(QStringLiteral("LPedido"));
    QFont f = LPedido->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    LPedido->setFont(f);
    BitBtn2 = botao(QStringLiteral("BitBtn2"), QStringLiteral("Cancelar (F11)"));
    BBAvancar = botao(QStringLiteral("BBAvancar"), QStringLiteral("Confirmar (F10)"));
    BBAvancar->setMinimumHeight(36);
    BitBtn2->setMinimumHeight(36);
    rodape->addWidget(new QLabel(QStringLiteral("Venda:")));
    rodape->addWidget(LPedido);
    dxLayoutControl1Item44 = criar<QWidget>(QStringLiteral("dxLayoutControl1Item44"));
    auto* ll = new QHBoxLayout(dxLayoutControl1Item44);
    ll->setContentsMargins(0, 0, 0, 0);
    Label10Icone = criar<QLabel>(QStringLiteral("Label10Icone"));
    Label10 = criar<QLabel>(QStringLiteral("Label10"));
    ll->addWidget(new QLabel(QStringLiteral("Limite de Credito")));
    ll->addWidget(Label10Icone);
    ll->addWidget(Label10);
    // The footer's credit limit is built hidden, apart from the status strip's one, which follows
    // the page in statusMontar.
    dxLayoutControl1Item44->hide();
    rodape->addSpacing(20);
    rodape->addWidget(dxLayoutControl1Item44);
    rodape->addStretch(1);
    rodape->addWidget(BitBtn2);
    rodape->addWidget(BBAvancar);
    raiz->addLayout(rodape);
    return pagina;
}

void TFPrincipal::totaisMontar()
{
    // The totals panel, behind the transfers at the first show; the sale's
    // totals and the invoicing fields are written from the login on.
    cxTabSheet2 = criar<QWidget>(QStringLiteral("cxTabSheet2"));
    auto* t2 = new QVBoxLayout(cxTabSheet2);
    t2->setContentsMargins(0, 0, 0, 0);
    auto* lto = new QLabel(QStringLiteral("Total"));
    negrito(lto);
    t2->addWidget(lto);
    cxVerticalGrid1 = criar<GradeVertical>(QStringLiteral("cxVerticalGrid1"));
    cxVerticalGrid1->linhaAdicionar(QStringLiteral("cxVerticalGrid1EditorRow1"), QStringLiteral("Operação"));
    // Captions as the totals fill them.
    cxVerticalGrid1->linhaAdicionar(QStringLiteral("SubTotal"), QStringLiteral("Sub Total"), 0);
    cxVerticalGrid1->linhaAdicionar(QStringLiteral("DescontoProduto"), QStringLiteral("Vlr. Desc. Produto"), 0);
    cxVerticalGrid1->linhaAdicionar(QStringLiteral("Desconto"), QStringLiteral("Vlr. Desc Total"), 0);
    cxVerticalGrid1->linhaAdicionar(QStringLiteral("Acrescimo"), QStringLiteral("Vlr. Acrecimo"), 0);
    cxVerticalGrid1->linhaAdicionar(QStringLiteral("Total"), QStringLiteral("Vlr. Total"), 0);
    cxVerticalGrid1->linhaAdicionar(QStringLiteral("TotalImpostos"), QStringLiteral("Total c/ Impostos"), 0);
    // Column 1 of the grid (the values) shows two decimals.
    cxVerticalGrid1->modelo()->definirCasas(1, 2);
    t2->addWidget(cxVerticalGrid1);
    auto* fat = new QHBoxLayout;
    cxSpinEdit2 = criar<QSpinBox>(QStringLiteral("cxSpinEdit2"));
    // The billing share runs from 0 to 100 % and starts at 100.
    cxSpinEdit2->setRange(0, 100);
    cxSpinEdit2->setValue(100);
    cxSpinEdit2->setSuffix(QStringLiteral(" %"));
    cxImageComboBox2 = criar<QComboBox>(QStringLiteral("cxImageComboBox2"));
    cxImageComboBox2->addItem(QStringLiteral("Consumidor Final"), QStringLiteral("N"));
    cxImageComboBox2->addItem(QStringLiteral("Revenda"), QStringLiteral("S"));
    // Index 1 starts the billing type at "Revenda", the second of the two items.
    cxImageComboBox2->setCurrentIndex(1);
    fat->addWidget(item(QStringLiteral("dxLayoutFaturamentoP"), QStringLiteral("% para Faturamento"), cxSpinEdit2));
    fat->addWidget(item(QStringLiteral("dxLayoutFaturamentoT"), QStringLiteral("Tipo Faturamento"), cxImageComboBox2));
    t2->addLayout(fat);
    cxPageControl1->addWidget(cxTabSheet2);
}

void TFPrincipal::tamanhosMontar()
{
    // The line's sizes, shown only for products with a size grid: only an
    // item of the sale fills them.
    auto* tl = dxLayoutTamanho->layout();
    // Thirteen size fields. The two-digit suffix gives names from cxCTam01 and dxLayoutTamanho01
    // (n = 0) to cxCTam13 and dxLayoutTamanho13 (n = 12). Each field is read-only, 40 pixels wide
    // and hidden until a sale item fills it.
    for (int n = 0; n < 13; ++n) {
        const QString sufixo = QStringLiteral("%1").arg(n + 1, 2, 10, QLatin1Char('0'));
        cxCTam[size_t(n)] = edit(QStringLiteral("cxCTam") + sufixo, true);
        cxCTam[size_t(n)]->setReadOnly(true);
        cxCTam[size_t(n)]->setMaximumWidth(40);
        dxLayoutTamanhoN[size_t(n)] = item(QStringLiteral("dxLayoutTamanho") + sufixo, QString(), cxCTam[size_t(n)]);
        dxLayoutTamanhoN[size_t(n)]->hide();
        tl->addWidget(dxLayoutTamanhoN[size_t(n)]);
    }
}

void TFPrincipal::listasMontar()
{
    // Drop-down lists of the customer and product fields, shown over the items
    // page; only the wiring of those fields shows them.
    DBGrid7 = grade(QStringLiteral("DBGrid7"), new TabelaModelo({QStringLiteral("Código"), QStringLiteral("Nome"),
                                                                 QStringLiteral("Documento")},
                                                                this));
    // Parented straight to the items page and kept out of its layouts, so when shown the list
    // floats over the page wherever its code places it.
    DBGrid7->setParent(cxTabSheet3);
    DBGrid7->hide();
    // The product list has five columns: code, description, brand, price and stock. Its model
    // belongs to the window, like the customer list's.
    DBGrid1 = grade(QStringLiteral("DBGrid1"),
                    new TabelaModelo({QStringLiteral("Código"), QStringLiteral("Descrição"), QStringLiteral("Marca"),
                                      QStringLiteral("Preço"), QStringLiteral("Estoque")},
                                     this));
    DBGrid1->setParent(cxTabSheet3);
    DBGrid1->hide();
}

QWidget* TFPrincipal::pagamentoMontar()
{
    // A fixed 400-pixel column on the left holds the totals and the customer summary. The right
    // side holds the payment fields, the instalment grid, the note and the three page buttons.
    auto* pagina = criar<QWidget>(QStringLiteral("cxTabSheet4"));
    auto* raiz = new QHBoxLayout(pagina);
    raiz->setContentsMargins(6, 6, 6, 6);

    auto* esquerda = new QVBoxLayout;
    cxVerticalGrid2 = criar<GradeVertical>(QStringLiteral("cxVerticalGrid2"));
    cxVerticalGrid2->linhaAdicionar(QStringLiteral("cxVerticalGrid2EditorRow1"), QStringLiteral("Operação"));
    cxVerticalGrid2->linhaAdicionar(QStringLiteral("SubTotal"), QStringLiteral("Sub Total"), 0);
    cxVerticalGrid2->linhaAdicionar(QStringLiteral("Entrega"), QStringLiteral("Vlr Entrega"), 0);
    cxVerticalGrid2->linhaAdicionar(QStringLiteral("cxVerticalGrid2EditorRow4"), QStringLiteral("Desconto"), 0);
    cxVerticalGrid2->linhaAdicionar(QStringLiteral("cxVerticalGrid2EditorRow5"), QStringLiteral("Vlr Acrecimo"), 0);
    cxVerticalGrid2->linhaAdicionar(QStringLiteral("cxVerticalGrid2EditorRow6"), QStringLiteral("Vlr Total"), 0);
    cxVerticalGrid2->linhaAdicionar(QStringLiteral("TotalImpostos"), QStringLiteral("Total C/ Impostos"), 0);
    cxVerticalGrid2->modelo()->definirCasas(1, 2);
    cxVerticalGrid3 = criar<GradeVertical>(QStringLiteral("cxVerticalGrid3"));
    cxVerticalGrid3->linhaAdicionar(QStringLiteral("cxVerticalGrid3EditorRow1"), QStringLiteral("Cliente"));
    cxVerticalGrid3->linhaAdicionar(QStringLiteral("cxVerticalGrid3EditorRow2"), QStringLiteral("Condição pagto"));
    cxVerticalGrid3->linhaAdicionar(QStringLiteral("cxVerticalGrid3EditorRow3"), QStringLiteral("Forma de Pagto"));
    cxVerticalGrid3->linhaAdicionar(QStringLiteral("cxVerticalGrid3EditorRow4"), QStringLiteral("Saldo de Credito"));
    cxVerticalGrid3->linhaAdicionar(QStringLiteral("cxVerticalGrid3EditorRow5"), QStringLiteral("Observação"));
    esquerda->addWidget(new QLabel(QStringLiteral("Totais")));
    esquerda->addWidget(cxVerticalGrid2);
    esquerda->addWidget(new QLabel(QStringLiteral("Cliente")));
    esquerda->addWidget(cxVerticalGrid3);
    esquerda->addStretch(1);
    auto* wEsq = new QWidget;
    wEsq->setLayout(esquerda);
    wEsq->setFixedWidth(400);

    auto* direita = new QVBoxLayout;
    auto* campos = new QGridLayout;
    cxButtonEdit1 = edit(QStringLiteral("cxButtonEdit1"));
    cxComboBox3 = criar<QComboBox>(QStringLiteral("cxComboBox3"));
    cxComboBox3->setEditable(true);
    cxComboBox4 = criar<QComboBox>(QStringLiteral("cxComboBox4"));
    cxComboBox4->setEditable(true);
    // The payment amount: one money field, at the places the instalments keep.
    cxCurrencyEdit3 = criar<ValorEdit>(QStringLiteral("cxCurrencyEdit3"));
    // The field's places come from the database's definition of the PARCVAL column, so typed
    // amounts match what the instalments store.
    static_cast<ValorEdit*>(cxCurrencyEdit3)->definirCasas(Db::CasasColuna(QStringLiteral("PARCVAL")));
    SBCalcParcel = botao(QStringLiteral("SBCalcParcel"), QStringLiteral("Calculo de Juros"));
    SBCalcParcel->hide();
    campos->addWidget(item(QStringLiteral("dxLayoutCondicao"), QStringLiteral("Condição de pagamento (Alt+C)"), cxButtonEdit1), 0, 0);
    campos->addWidget(item(QStringLiteral("dxLayoutForma"), QStringLiteral("Forma de Pagamento (Alt+F)"), cxComboBox3), 0, 1);
    campos->addWidget(item(QStringLiteral("dxLayoutEntrada"), QStringLiteral("Forma de Pagto da entrada (Alt+P)"), cxComboBox4), 0, 2);
    campos->addWidget(item(QStringLiteral("dxLayoutValor"), QStringLiteral("Valor Pagto (Alt+T)"), cxCurrencyEdit3), 0, 3);
    campos->addWidget(SBCalcParcel, 0, 4, Qt::AlignBottom);
    direita->addLayout(campos);
    // The instalments' model comes from ParcelasModeloCriar; ColParcela and ColForma name its
    // columns for the buttons, width and stretch below.
    cxGrid1TableView2 = ParcelasModeloCriar(this);
    cxGrid1Grade = gradeBotoes(QStringLiteral("cxGrid1"), cxGrid1TableView2);
    cxGrid1 = cxGrid1Grade->tabela();
    cxGrid1Grade->definirTextoVazio(QStringLiteral("Nenhum pagamento informado"));
    cxGrid1Grade->definirBotoes(ColParcela, {QStringLiteral("X"), QStringLiteral("...")});   // remove, edit
    cxGrid1->setColumnWidth(ColParcela, 120);
    cxGrid1->horizontalHeader()->setSectionResizeMode(ColForma, QHeaderView::Stretch);
    // A caption that only shows the Alt+L key; the key's action does the removing.
    auto* excluirTodas = criar<QLabel>(QStringLiteral("dxLayoutControl4Item16"));
    excluirTodas->setText(QStringLiteral("Excluir todas parcelas (Alt+L)"));
    direita->addWidget(excluirTodas);
    direita->addWidget(cxGrid1Grade, 1);
    cxMemo3 = criar<QPlainTextEdit>(QStringLiteral("cxMemo3"));
    cxMemo3->setFixedHeight(70);
    direita->addWidget(item(QStringLiteral("dxLayoutObs"), QStringLiteral("Observação (Alt+O)"), cxMemo3));
    auto* rodape = new QHBoxLayout;
    BBAnterior = botao(QStringLiteral("BBAnterior"), QStringLiteral("Voltar pra Produto (F9)"));
    BBCancelaPag = botao(QStringLiteral("BBCancelaPag"), QStringLiteral("Cancelar (F11)"));
    BBConfPagto = botao(QStringLiteral("BBConfPagto"), QStringLiteral("Finalizar Venda (F10)"));
    // The three footer buttons share a height of 36, like the items page's footer.
    for (QPushButton* b : {BBAnterior, BBCancelaPag, BBConfPagto}) b->setMinimumHeight(36);
    rodape->addStretch(1);
    rodape->addWidget(BBAnterior);
    rodape->addWidget(BBCancelaPag);
    rodape->addWidget(BBConfPagto);
    direita->addLayout(rodape);

    raiz->addWidget(wEsq);
    raiz->addLayout(direita, 1);
    return pagina;
}

QWidget* TFPrincipal::verificacaoMontar()
{
    // Laid out like the payment page: the sale summary and totals in a fixed 400-pixel column, and
    // the check list with its buttons on the right.
    auto* pagina = criar<QWidget>(QStringLiteral("cxTabSheet5"));
    auto* raiz = new QHBoxLayout(pagina);
    raiz->setContentsMargins(6, 6, 6, 6);
    auto* esquerda = new QVBoxLayout;
    cxVerticalGrid4 = criar<GradeVertical>(QStringLiteral("cxVerticalGrid4"));
    cxVerticalGrid4->linhaAdicionar(QStringLiteral("cxVerticalGrid4EditorRow1"), QStringLiteral("Operação"));
    cxVerticalGrid4->linhaAdicionar(QStringLiteral("cxVerticalGrid4EditorRow2"), QStringLiteral("Cliente"));
    cxVerticalGrid4->linhaAdicionar(QStringLiteral("cxVerticalGrid4EditorRow3"), QStringLiteral("Entrega"));
    cxVerticalGrid4->linhaAdicionar(QStringLiteral("cxVerticalGrid4EditorRow4"), QStringLiteral("Vendedor"));
    cxVerticalGrid5 = criar<GradeVertical>(QStringLiteral("cxVerticalGrid5"));
    cxVerticalGrid5->linhaAdicionar(QStringLiteral("Entrega"), QStringLiteral("Vlr Entrega"), 0);
    cxVerticalGrid5->linhaAdicionar(QStringLiteral("SubTotal"), QStringLiteral("Sub Total"), 0);
    cxVerticalGrid5->linhaAdicionar(QStringLiteral("DescontoProduto"), QStringLiteral("Desconto Produto"), 0);
    cxVerticalGrid5->linhaAdicionar(QStringLiteral("Desconto"), QStringLiteral("Desconto No Total"), 0);
    cxVerticalGrid5->linhaAdicionar(QStringLiteral("DescontoTotal"), QStringLiteral("Total de Desconto"), 0);
    cxVerticalGrid5->linhaAdicionar(QStringLiteral("Acrescimo"), QStringLiteral("Acrescimo"), 0);
    cxVerticalGrid5->linhaAdicionar(QStringLiteral("Total"), QStringLiteral("Total"), 0);
    cxVerticalGrid5->linhaAdicionar(QStringLiteral("Impostos"), QStringLiteral("Total Impostos"), 0);
    cxVerticalGrid5->linhaAdicionar(QStringLiteral("TotalImpostos"), QStringLiteral("Total c/ Impostos"), 0);
    cxVerticalGrid5->modelo()->definirCasas(1, 2);
    esquerda->addWidget(new QLabel(QStringLiteral("Venda")));
    esquerda->addWidget(cxVerticalGrid4);
    esquerda->addWidget(new QLabel(QStringLiteral("Totais")));
    esquerda->addWidget(cxVerticalGrid5);
    esquerda->addStretch(1);
    auto* wEsq = new QWidget;
    wEsq->setLayout(esquerda);
    wEsq->setFixedWidth(400);

    // Payment indicators, one per kind of instalment, shown once the payment is confirmed.
    auto* indicadores = new QHBoxLayout;
    // Seven indicators, one per payment kind. Each entry holds the member to fill, its object
    // name, its tooltip and its standard icon.
    const std::tuple<QToolButton**, const char*, const char*, QStyle::StandardPixmap> kinds[] = {
        {&IDinheiro, "IDinheiro", "Dinheiro", QStyle::SP_DialogApplyButton},
        {&ICartao, "ICartao", "Cartão", QStyle::SP_DriveFDIcon},
        {&ICheque, "ICheque", "Cheque", QStyle::SP_FileIcon},
        {&ICredito, "ICredito", "Crédito", QStyle::SP_DialogYesButton},
        {&ITitulo, "ITitulo", "Título", QStyle::SP_FileDialogDetailedView},
        {&IBanco, "IBanco", "Banco", QStyle::SP_DriveNetIcon},
        {&IFinanciamento, "IFinanciamento", "Financiamento", QStyle::SP_DirHomeIcon}};
    // Every indicator is built hidden and without focus; showing them belongs to whoever reads the
    // confirmed payment.
    for (auto [b, nome, dica, icone] : kinds) {
        *b = criar<QToolButton>(QLatin1String(nome));
        (*b)->setToolTip(QString::fromUtf8(dica));
        (*b)->setIcon(pagina->style()->standardIcon(icone));
        (*b)->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        (*b)->setAutoRaise(true);
        (*b)->setFocusPolicy(Qt::NoFocus);
        (*b)->hide();
        indicadores->addWidget(*b);
    }
    indicadores->addStretch(1);
    Imagetransf = criar<QToolButton>(QStringLiteral("Imagetransf"));
    Imagetransf->setText(QStringLiteral("Clique aqui para visualizar a transferencia"));
    Imagetransf->setIcon(pagina->style()->standardIcon(QStyle::SP_MessageBoxWarning));
    Imagetransf->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    Imagetransf->setAutoRaise(true);
    Imagetransf->setFocusPolicy(Qt::NoFocus);
    Imagetransf->setCursor(Qt::PointingHandCursor);
    // Hidden until something calls attention to a transfer.
    Imagetransf->hide();
    indicadores->addWidget(Imagetransf);

    auto* direita = new QVBoxLayout;
    // Rows: code letter, check name, status, message.
    cxGrid4TableView1 = new TabelaModelo({QStringLiteral("Cód."), QStringLiteral("Verificação"), QStringLiteral("Situação"),
                                          QStringLiteral("Mensagem")},
                                         this);
    cxGrid4 = grade(QStringLiteral("cxGrid4"), cxGrid4TableView1);
    // Fixed widths for the code, check and status columns; the message takes what is left.
    for (auto [coluna, largura] : {std::pair{0, 40}, std::pair{1, 130}, std::pair{2, 68}}) cxGrid4->setColumnWidth(coluna, largura);
    cxGrid4->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    dxLayoutControl5Item13 = criar<QLabel>(QStringLiteral("dxLayoutControl5Item13"));
    dxLayoutControl5Item13->setText(QStringLiteral("Verificação da venda"));
    dxLayoutControl5Item13->setCursor(Qt::PointingHandCursor);
    Memo3 = criar<QPlainTextEdit>(QStringLiteral("Memo3"));
    Memo3->setReadOnly(true);
    Memo3->setFixedHeight(48);
    direita->addLayout(indicadores);
    direita->addWidget(dxLayoutControl5Item13);
    direita->addWidget(cxGrid4, 1);
    direita->addWidget(Memo3);
    auto* rodape = new QHBoxLayout;
    BBRetornaPag = botao(QStringLiteral("BBRetornaPag"), QStringLiteral("Retorna para Venda (F9)"));
    cxButton4 = botao(QStringLiteral("cxButton4"), QStringLiteral("Cancelar venda (F11)"));
    BBConfirmaV = botao(QStringLiteral("BBConfirmaV"), QStringLiteral("Finalizar venda (F10)"));
    for (QPushButton* b : {BBRetornaPag, cxButton4, BBConfirmaV}) b->setMinimumHeight(36);
    rodape->addStretch(1);
    rodape->addWidget(BBRetornaPag);
    rodape->addWidget(cxButton4);
    rodape->addWidget(BBConfirmaV);
    direita->addLayout(rodape);
    raiz->addWidget(wEsq);
    raiz->addLayout(direita, 1);
    return pagina;
}

QWidget* TFPrincipal::statusMontar()
{
    // The strip below the page stack: an icon and a message, the hidden margin, the customer's
    // status, and the credit limit on the right.
    dxLayoutControl6 = criar<QWidget>(QStringLiteral("dxLayoutControl6"));
    auto* l = new QHBoxLayout(dxLayoutControl6);
    l->setContentsMargins(8, 2, 8, 2);
    l->setSpacing(6);
    dxLayoutControl6Item5 = criar<QLabel>(QStringLiteral("dxLayoutControl6Item5"));
    dxLayoutControl6Item5->setFixedSize(16, 16);
    Label4 = criar<QLabel>(QStringLiteral("Label4"));
    l->addWidget(dxLayoutControl6Item5);
    l->addWidget(Label4);
    l->addSpacing(20);
    dxLayoutMargem = criar<QWidget>(QStringLiteral("dxLayoutMargem"));
    auto* lm = new QHBoxLayout(dxLayoutMargem);
    lm->setContentsMargins(0, 0, 0, 0);
    Label3 = criar<QLabel>(QStringLiteral("Label3"));
    // Starts at "0%" and stays hidden with its wrapper until shown.
    Label3->setText(QStringLiteral("0%"));
    lm->addWidget(new QLabel(QStringLiteral("Margem")));
    lm->addWidget(Label3);
    dxLayoutMargem->hide();
    l->addWidget(dxLayoutMargem);
    l->addSpacing(20);
    LClienteStatusIcone = criar<QLabel>(QStringLiteral("LClienteStatusIcone"));
    LClienteStatusIcone->setFixedSize(16, 16);
    LClienteStatus = criar<QLabel>(QStringLiteral("LClienteStatus"));
    l->addWidget(LClienteStatusIcone);
    l->addWidget(LClienteStatus);
    l->addStretch(1);
    dxLayoutControl6Item6 = criar<QWidget>(QStringLiteral("dxLayoutControl6Item6"));
    auto* ll = new QHBoxLayout(dxLayoutControl6Item6);
    ll->setContentsMargins(0, 0, 0, 0);
    Label11Icone = criar<QLabel>(QStringLiteral("Label11Icone"));
    Label11 = criar<QLabel>(QStringLiteral("Label11"));
    ll->addWidget(new QLabel(QStringLiteral("Limite de Credito ")));
    ll->addWidget(Label11Icone);
    ll->addWidget(Label11);
    // The limit against the instalments belongs to the payment and verification pages.
    dxLayoutControl6Item6->hide();
    l->addWidget(dxLayoutControl6Item6);
    // The limit is shown on any page other than the items page, and hidden again on the way back.
    // It starts hidden because the stack opens on the items page.
    connect(cxPageControl2, &QStackedWidget::currentChanged, this,
            [this] { dxLayoutControl6Item6->setVisible(cxPageControl2->currentWidget() != cxTabSheet3); });
    return dxLayoutControl6;
}

void TFPrincipal::barraMostrar(QWidget* botao, bool visivel)
{
    // A toolbar shows its widgets through their actions.
    for (QAction* a : dxBarManager1Bar1->actions())
        if (dxBarManager1Bar1->widgetForAction(a) == botao) a->setVisible(visivel);
}

PaginaVenda TFPrincipal::paginaAtual() const
{
    // Any widget other than the two later pages counts as the items page.
    QWidget* w = cxPageControl2->currentWidget();
    if (w == cxTabSheet4) return PaginaVenda::Pagamento;
    if (w == cxTabSheet5) return PaginaVenda::Verificacao;
    return PaginaVenda::Itens;
}

namespace {
// The way into the sale each key's action is; none for an action that does
// not touch the sale.
std::optional<EntradaVenda> entradaDaAcao(AcaoTecla a)
{
    using A = AcaoTecla;
    using E = EntradaVenda;
    // For example, ItensMostrar and PagamentoRetornar both go in as Voltar. Logoff or Agenda fall
    // to the default, so they run without any check of the sale's state.
    switch (a) {
    case A::VendaCancelar: return E::Cancelar;
    case A::ItensExcluir: case A::ItemExcluir: case A::Quantidade: case A::ProdutoPesquisar: case A::ClienteNovo:
    case A::ClienteAlterar: case A::ClientePesquisar: case A::EntregaDados: case A::Observacao: case A::OperacaoDevolucao:
    case A::OperacaoSaida:
        return E::Item;
    case A::PagamentoGravar: case A::PagamentoConfirmar: return E::Pagamento;
    case A::PagamentoRetornar: case A::ItensMostrar: return E::Voltar;
    case A::Avancar: return E::Avancar;
    case A::VerificacaoConfirmar: return E::Finalizar;
    default: return std::nullopt;
    }
}
} // namespace

bool TFPrincipal::acaoExecutar(AcaoTecla a)
{
    // False only when acoes_ has no entry for the action or its entry is empty. Every other path
    // returns true: the key or click counts as handled even when nothing ran.
    auto it = acoes_.find(a);
    if (it == acoes_.end() || !it->second) return false;
    // A counter whose start-up stopped is closed: it says so.
    if (!Balcao.concluido) {
        VidaEntrar(EntradaVenda::Item);
        return true;
    }
    // Every way into the sale asks its state first; a refused one is told.
    if (const auto entrada = entradaDaAcao(a); entrada && !VidaEntrar(*entrada)) return true;
    it->second();
    return true;
}

bool TFPrincipal::teclaTratar(int tecla, Qt::KeyboardModifiers mod)
{
    // The actions come from the current page, the key and its modifiers, so one key can mean
    // different actions on different pages, or several actions in a row.
    const auto acoes = TeclaMapear(paginaAtual(), tecla, mod);
    if (!Balcao.concluido) {
        // A closed counter: F5 tries the start-up again; another key of the
        // screen is told, once, what failed.
        if (tecla == Qt::Key_F5 && !mod.testFlag(Qt::AltModifier)) {
            // Alt+F5 is left out, so on a closed counter only plain F5 reruns FormShow.
            ui::Protegido([this] { FormShow(); });
            return true;
        }
        // A key with no action on this page goes back to the widget, even on a closed counter.
        if (acoes.empty()) return false;
        VidaEntrar(EntradaVenda::Item);
        return true;
    }
    if (acoes.empty()) return false;
    // The key belongs to the screen even when its action has no handler yet.
    ui::Protegido([&] {
        // The actions run in the order TeclaMapear returns them, each through acaoExecutar with
        // its own checks.
        for (AcaoTecla a : acoes) {
            acaoExecutar(a);
            // A cancel whose outcome is unknown ends the key: nothing more goes to that sale.
            if (a == AcaoTecla::VendaCancelar && Venda.VendaAberta && VendaCancelamentoPendente(Sessao.EmpresaCodigo, Sessao.VendaPedido))
                break;
        }
    });
    // True once any action is mapped, whatever each one did.
    return true;
}

bool TFPrincipal::eventFilter(QObject* o, QEvent* e)
{
    // Key preview: the screen sees its keys before any of its widgets, so
    // function keys and Alt + letter reach their handlers on every page.
    if (!telaCompleta_ && (e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride
                           || e->type() == QEvent::MouseButtonPress)) {
        // The operator's first key or click on the screen before the login
        // (a start-up that stopped at an error) finds every page and handler.
        auto* w = qobject_cast<QWidget*>(o);
        // Only widgets of this window trigger the build; a dialog is its own window, so its events
        // pass.
        if (w && w->window() == this) PaginasCompletar();
    }
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && w->window() == this) {
            auto* k = static_cast<QKeyEvent*>(e);
            // The same mapping that teclaTratar uses, so the filter claims exactly the keys
            // teclaTratar will act on.
            const auto acoes = TeclaMapear(paginaAtual(), k->key(), k->modifiers());
            // On a closed counter F5 belongs to the start-up, whatever the page.
            const bool reinicio = !Balcao.concluido && k->key() == Qt::Key_F5 && !k->modifiers().testFlag(Qt::AltModifier);
            // Unmapped keys fall through to QMainWindow and reach their widget as usual, except
            // plain F5 on a closed counter.
            if (!acoes.empty() || reinicio) {
                // Qt sends ShortcutOverride before KeyPress. Accepting it stops any shortcut from
                // taking the key, and the KeyPress that follows then reaches this filter.
                if (e->type() == QEvent::ShortcutOverride) {
                    // Claim the key so that no shortcut or mnemonic takes it.
                    e->accept();
                    return true;
                }
                // Runs only on the KeyPress, so each press runs its actions once, not once per
                // event. Returning true keeps the key from the focused widget.
                teclaTratar(k->key(), k->modifiers());
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(o, e);
}
