/*
 * Runs the dialog where the operator gives the quantity, price table and discount of one product
 * before it is added to or changed in the open sale, or returned against an earlier sale. Showing
 * it resets the per-opening state. It then reads the product's values through a stored procedure
 * and fills the price-table cards and the product's existing lines. Every edit of quantity,
 * percentage, discount or total recomputes the line through the free functions at the top and
 * re-checks stock or return balance, which enables or disables Confirm. Confirm runs its checks in
 * order, builds the item document and the changed-line record, and leaves them in the shared
 * InfoQuant state with InfoQuantConfirmado set before accepting.
 */
#include "UInfoQuantVenda.h"
#include "UEstoqInfo.h"
#include "UOperacao.h"

#include "UDMPE.h"
#include "UDevolucao.h"
#include "UDevolucaoHistorico.h"
#include "UTabelaModelo.h"
#include "UVendaEscritas.h"
#include "UVendaEstado.h"
#include "UVendaItemJson.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/ValorEdit.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UEmpresa.h"
#include "core/UFunctions.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <initializer_list>
#include <utility>

// Shared with the caller: the product, its code, description and starting quantity come in through
// it, and Confirm leaves the operation, the item document, the changed and read lines and the
// releaser's credentials in it.
InfoQuantVendaVariaveis InfoQuant;
// Routines the screen supplies; of them this dialog calls only VendaIncluir, to open a sale when
// Confirm finds none, and only when it is set.
InfoQuantGanchos InfoQuantVendaGanchos;
TFInfoQuantVenda* FInfoQuantVenda = nullptr;

// --- Rules ------------------------------------------------------------------------

QColor CorWindows(int bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// Picks the message panel's height in steps from the text's length in characters: 30 characters
// give 32, 100 give 80, and anything past 134 gives 125. Zero and negative counts fall in the
// first step.
int MensagemPainelAltura(int caracteres)
{
    if (caracteres <= 44) return 32;
    if (caracteres <= 89) return 55;
    if (caracteres <= 134) return 80;
    return 125;
}

// Derives the line from its percentage: the discount is that share of the gross and the total the
// rest, e.g. gross 200 at 10 gives discount 20 and total 180. With a zero percentage the discount
// is left untouched while the total becomes the whole gross.
void ItemTotalCalcular(ItemValores& v)
{
    const Money bruto = v.bruto();
    v.total = bruto;
    if (!v.percentual.isZero()) {
        v.desconto = v.percentual * bruto / Money(100);
        v.total = bruto - v.desconto;
    }
}

// Derives the line from the discount amount: the percentage is the amount's share of the gross and
// the total the gross less it, e.g. discount 15 on gross 150 gives 10% and 135. A zero amount
// clears the percentage and gives the full gross.
void ItemDescontoSair(ItemValores& v)
{
    const Money bruto = v.bruto();
    if (v.desconto.isZero()) {
        v.total = bruto;
        v.percentual = Money();
        return;
    }
    // A zero gross would divide by zero, so the percentage is then 0.
    v.percentual = bruto.isZero() ? Money() : v.desconto * Money(100) / bruto;
    v.total = bruto - v.desconto;
}

// Derives the line from a typed total: below the gross the difference becomes the discount (gross
// 100, total 90 gives 10 and 10%). A total at or above the gross is brought back to the gross with
// no discount, so this route never raises the line above its gross.
void ItemTotalSair(ItemValores& v)
{
    const Money bruto = v.bruto();
    if (v.total < bruto) {
        v.desconto = bruto - v.total;
        v.percentual = bruto.isZero() ? Money() : v.desconto * Money(100) / bruto;
    } else {
        v.total = bruto;
        v.desconto = Money();
        v.percentual = Money();
    }
}

// Judges a needed quantity against the stock of this store and of the others; within the store's
// stock the default-constructed notice comes back. Example: store 5, others 3. Needing 7 warns to
// request from another store. Needing 10 refuses, and only then does `verQtd` decide whether
// Confirm stays allowed.
EstoqueAviso EstoqueAvaliar(const Money& necessario, const Money& loja, const Money& outras, const QString& verQtd)
{
    EstoqueAviso a;
    if (necessario <= loja) return a;
    const Money todas = loja + outras;
    a.mostrar = true;
    a.depositos = true;
    // The other stores' grid only appears when they hold something.
    a.gradeVisivel = !outras.isZero();
    if (necessario > todas) {
        a.texto = QString::fromUtf8("Você não tem estoque para esta quantidade!");
        a.cor = kCorRecusa;
        // Past all stock, confirming stays allowed only when the quantity check is off ("N").
        a.confirmar = verQtd == u"N";
    } else {
        a.texto = QString::fromUtf8("Você não tem estoque para esta quantidade na sua loja, terá que solicitar em outra loja!");
        // Between the store's stock and the total, `confirmar` keeps the struct's default.
        a.cor = kCorAviso;
    }
    return a;
}

// Builds the wholesale refusal with the units still missing, e.g. limit 12 and quantity 5 tells
// that 7 more are needed.
QString AtacadoAvisoTexto(int limite, int quantidade)
{
    return QString::fromUtf8("Com esta quantidade não pode ser aplicado o Valor de Atacado!") + QLatin1Char('\n')
        + QString::fromUtf8("Valor de atacado é a partir de %1 unidades, fata %2 para aplicar esta tabela de preço.")
              .arg(limite)
              .arg(limite - quantidade);
}

// Describes the existing sale line a confirmation would change, keyed by company, sale and item,
// with the values to send. It gives nothing for an item number that is 0, empty or not numeric,
// that is, for a new line.
std::optional<Db::Linha> VendaItemLinhaAlterada(const VendaItemDados& d)
{
    const qint64 item = d.item.trimmed().toLongLong();
    if (item <= 0) return std::nullopt;
    // Return lines live in SAIDA_PROD_ENT keyed by ITEMD, and only their quantity is sent.
    const bool devolucao = d.operacao == u"D";
    Db::Linha l;
    l.tabela = devolucao ? QStringLiteral("SAIDA_PROD_ENT") : QStringLiteral("SAIDA_PROD");
    l.chave = {{QStringLiteral("EMPCODIGO"), d.empcod},
               {QStringLiteral("PEDIDO"), d.codigo.trimmed().toLongLong()},
               {devolucao ? QStringLiteral("ITEMD") : QStringLiteral("ITEM"), item}};
    l.enviado = {{QStringLiteral("SAIDPRODQUANT"), QVariant::fromValue(d.quat)}};
    // The places of each column come from the program's one table.
    if (!devolucao) {
        l.enviado[QStringLiteral("SAIDPRODVALUN")] = QVariant::fromValue(d.valUnit);
        l.enviado[QStringLiteral("SAIDPRODVALDESC")] = QVariant::fromValue(d.valDesc);
        // Without a custom description the line keeps the one it has.
        if (!d.nome.trimmed().isEmpty()) l.enviado[QStringLiteral("DESCRICAO")] = d.nome;
    }
    return l;
}

// --- The dialog ----------------------------------------------------------------------

namespace {

// Money as its SQL text with a decimal comma, for labels and the history's quantity.
QString geral(const Money& m) { return m.toSql().replace(QLatin1Char('.'), QLatin1Char(',')); }
// Unit prices show at least two decimal places, more when the sale parameter asks for them.
int precoCasas() { return qMax(2, Venda.Param.ParamCasasDecimais); }

// A read-only, whole-row, single-selection grid without row numbers, for the card models.
QTableView* grade(QWidget* pai, TabelaModelo* modelo)
{
    auto* g = new QTableView(pai);
    g->setModel(modelo);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->hide();
    return g;
}

// -1 when no cell is current.
int linhaAtual(QTableView* g) { return g->currentIndex().isValid() ? g->currentIndex().row() : -1; }

// Texts for the TIPTRANS codes R, E and T, in that order (see EstoqueDepositoCarregar).
const char* const kTransferencia[] = {"Receber", "Enviar", "Receber e Enviar"};

} // namespace

// Builds the widgets and connections once; what depends on the product is filled by FormShow,
// hooked through ui::Abertura.
TFInfoQuantVenda::TFInfoQuantVenda(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FInfoQuantVenda"));
    ui::Abertura::instalar(this, [this] { FormShow(); });
    setWindowTitle(QStringLiteral("Informar Quantidade de Venda"));
    setModal(true);

    Label1 = new QLabel(this);
    Label2 = new QLabel(this);
    Label3 = new QLabel(this);
    Label4 = new QLabel(this);
    Label5 = new QLabel(this);
    Label6 = new QLabel(this);
    QFont negrito = Label1->font();
    negrito.setBold(true);
    for (QLabel* l : {Label1, Label2, Label4}) l->setFont(negrito);
    cxComboBox1 = new QComboBox(this);
    cxComboBox1->setEditable(true);
    // The filters see the type box's focus-out and Enter, the mode box's Enter, the quantity's
    // Enter, the return number's Down and Enter and the sale grid's Enter and F5.
    cxComboBox1->installEventFilter(this);
    cxImageComboBox1 = new QComboBox(this);
    // Index 0 adds a new line, index 1 changes an existing one; the rest of the dialog tests
    // currentIndex() == 1 for the change mode.
    cxImageComboBox1->addItems({QStringLiteral("Adicionar um Novo Item"), QStringLiteral("Alterar Quantidde")});
    cxImageComboBox1->installEventFilter(this);
    cxButtonEdit3 = new QLineEdit(this);
    cxCurrencyEdit1 = new QLineEdit(this);
    cxCurrencyEdit2 = new QLineEdit(this);
    cxCurrencyEdit2->setReadOnly(true);
    cxCurrencyEdit2->setToolTip(QStringLiteral("Preço da tabela escolhida"));
    cxCurrencyEdit3 = new QLineEdit(this);
    cxCurrencyEdit4 = new QLineEdit(this);
    cxCurrencyEdit5 = new QLineEdit(this);
    for (QLineEdit* e : {cxCurrencyEdit1, cxCurrencyEdit2, cxCurrencyEdit3, cxCurrencyEdit4, cxCurrencyEdit5})
        e->setAlignment(Qt::AlignRight);
    cxCurrencyEdit1->installEventFilter(this);

    cxGrid1CardView1 = new TabelaModelo({QString(), QStringLiteral("Preço"), QStringLiteral("Tabela"),
                                         QStringLiteral("Desc"), QStringLiteral("Nº")}, this);
    cxGrid1 = grade(this, cxGrid1CardView1);
    // Column 4 holds the table number (1 to 4) that clicks and TabelaPrecoAplicar look up; column
    // 0 marks the chosen card with S.
    cxGrid1->setColumnHidden(4, true);
    cxGrid2TableView1 = new TabelaModelo({QStringLiteral("Loja"), QStringLiteral("Estoque"),
                                          QStringLiteral("Qtd estoque Transito"), QStringLiteral("Qtd. p/ Retirar"),
                                          QStringLiteral("Total Retirado"), QStringLiteral("Transferencia"),
                                          QStringLiteral("Retirar daqui"), QStringLiteral("Codigo")}, this);
    PainelDepositos = new QWidget(this);
    cxGrid2 = grade(PainelDepositos, cxGrid2TableView1);
    // Column 7 keeps the depot code out of sight.
    cxGrid2->setColumnHidden(7, true);
    cxGrid2Vazio = new QLabel(QStringLiteral("produto sem estoque em outra loja"), PainelDepositos);
    auto* dep = new QVBoxLayout(PainelDepositos);
    dep->setContentsMargins(0, 0, 0, 0);
    dep->addWidget(new QLabel(QStringLiteral("Outras Lojas com estoque"), PainelDepositos));
    dep->addWidget(cxGrid2);
    dep->addWidget(cxGrid2Vazio);
    cxGrid4CardView1 = new TabelaModelo({QString(), QStringLiteral("Item"), QStringLiteral("QTD"), QStringLiteral("DESCR"),
                                         QStringLiteral("SAIDPRODVALUN"), QStringLiteral("SAIDPRODVALDESC")}, this);
    cxGrid4 = grade(this, cxGrid4CardView1);
    // Only the selection mark and the item number show; quantity, description, unit price and
    // discount stay hidden for ItemLinhaSelecionar, LinhaJaTem and LinhaComoLida to read back.
    for (int c = 2; c <= 5; ++c) cxGrid4->setColumnHidden(c, true);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    cxButton1 = new QPushButton(QStringLiteral("Confirmar F10"), this);
    cxButton2 = new QPushButton(QStringLiteral("Cancelar F11"), this);
    // Not default buttons, so Enter in a field does not press them; F10 and the event filter
    // decide that.
    for (QPushButton* b : {cxButton1, cxButton2}) b->setAutoDefault(false);

    // Return side
    PainelDevolucao = new QWidget(this);
    cxButtonEdit1 = new QLineEdit(PainelDevolucao);
    cxButtonEdit1->installEventFilter(this);
    // Three trailing icons tell the return-sale number's state; botaoVenda shows at most one of
    // them.
    BotaoEncontrada = cxButtonEdit1->addAction(style()->standardIcon(QStyle::SP_DialogApplyButton), QLineEdit::TrailingPosition);
    BotaoNaoEncontrada = cxButtonEdit1->addAction(style()->standardIcon(QStyle::SP_MessageBoxWarning), QLineEdit::TrailingPosition);
    BotaoVazio = cxButtonEdit1->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    ListaTitulo = new QLabel(PainelDevolucao);
    cxGrid3TableView1 = new TabelaModelo({QStringLiteral("Código"), QStringLiteral("Data"), QStringLiteral("Qtd. Dias"),
                                          QStringLiteral("Quant."), QStringLiteral("Unid."), QStringLiteral("Saldo p/ dev."),
                                          QStringLiteral("Vlr. Unit"), QStringLiteral("Vlr juros"),
                                          QStringLiteral("Vlr desconto"), QStringLiteral("Valor"), QStringLiteral("Cliente"),
                                          QStringLiteral("Vendedor"), QStringLiteral("Loja"), QStringLiteral("Personalizado")},
                                         this);
    for (int c : {6, 7, 8, 9}) cxGrid3TableView1->definirCasas(c, 2);
    cxGrid3Grade = new Grade(PainelDevolucao);
    cxGrid3Grade->setObjectName(QStringLiteral("cxGrid3"));
    cxGrid3Grade->definirModelo(cxGrid3TableView1);
    cxGrid3Grade->definirTextoVazio(QStringLiteral("nenhuma venda encontrada"));
    // Columns 0 and 5 get buttons: column 5 opens the return history, any other column chooses the
    // sale.
    cxGrid3Grade->definirBotoes(0, {QStringLiteral("...")});
    cxGrid3Grade->definirBotoes(5, {QStringLiteral("...")});
    cxGrid3 = cxGrid3Grade->tabela();
    cxGrid3->installEventFilter(this);
    PainelLiberacao = new QWidget(PainelDevolucao);
    cxTextEdit1 = new QLineEdit(PainelLiberacao);
    cxTextEdit2 = new QLineEdit(PainelLiberacao);
    cxTextEdit2->setEchoMode(QLineEdit::Password);
    auto* lib = new QFormLayout(PainelLiberacao);
    lib->setContentsMargins(0, 0, 0, 0);
    lib->addRow(QString::fromUtf8("Usuario para libera a devolução"), cxTextEdit1);
    lib->addRow(QStringLiteral("Senha"), cxTextEdit2);
    auto* dv = new QVBoxLayout(PainelDevolucao);
    dv->setContentsMargins(0, 0, 0, 0);
    auto* numero = new QFormLayout;
    numero->addRow(QStringLiteral("Iinformar qual pedido da devolução "), cxButtonEdit1);
    dv->addLayout(numero);
    dv->addWidget(ListaTitulo);
    dv->addWidget(cxGrid3Grade);
    dv->addWidget(PainelLiberacao);

    auto* topo = new QHBoxLayout;
    topo->addWidget(Label1);
    topo->addWidget(Label2, 1);
    topo->addWidget(Label4);
    auto* campos = new QFormLayout;
    campos->addRow(QStringLiteral("Operação"), cxComboBox1);
    campos->addRow(QString(), cxImageComboBox1);
    campos->addRow(QString::fromUtf8("Descrição do produto"), cxButtonEdit3);
    campos->addRow(QStringLiteral("Quant vendido"), cxCurrencyEdit1);
    campos->addRow(QStringLiteral("Vlr. Unitario"), cxCurrencyEdit2);
    campos->addRow(QStringLiteral("Desconto%"), cxCurrencyEdit3);
    campos->addRow(QStringLiteral("Desconto $"), cxCurrencyEdit4);
    campos->addRow(QStringLiteral("Vlr. Total"), cxCurrencyEdit5);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(cxButton1);
    botoes->addWidget(cxButton2);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(topo);
    raiz->addWidget(Label3);
    raiz->addWidget(Label5);
    raiz->addWidget(Label6);
    raiz->addLayout(campos);
    raiz->addWidget(new QLabel(QString::fromUtf8("Tabela de Preço"), this));
    raiz->addWidget(cxGrid1);
    raiz->addWidget(cxGrid4);
    raiz->addWidget(PainelDevolucao);
    raiz->addWidget(PainelDepositos);
    raiz->addWidget(Memo1);
    raiz->addLayout(botoes);

    for (const auto& [w, nome] : std::initializer_list<std::pair<QWidget*, const char*>>{
             {cxComboBox1, "cxComboBox1"}, {cxImageComboBox1, "cxImageComboBox1"}, {cxButtonEdit3, "cxButtonEdit3"},
             {cxCurrencyEdit1, "cxCurrencyEdit1"}, {cxCurrencyEdit2, "cxCurrencyEdit2"},
             {cxCurrencyEdit3, "cxCurrencyEdit3"}, {cxCurrencyEdit4, "cxCurrencyEdit4"},
             {cxCurrencyEdit5, "cxCurrencyEdit5"}, {cxGrid1, "cxGrid1"}, {cxGrid2, "cxGrid2"}, {cxGrid4, "cxGrid4"},
             {Memo1, "Memo1"}, {cxButtonEdit1, "cxButtonEdit1"}, {cxTextEdit1, "cxTextEdit1"},
             {cxTextEdit2, "cxTextEdit2"}})
        w->setObjectName(QLatin1String(nome));

    connect(cxButton1, &QPushButton::clicked, this, ui::guardado([this] { cxButton1Click(); }));
    connect(cxButton2, &QPushButton::clicked, this, ui::guardado([this] { cxButton2Click(); }));
    connect(cxGrid1, &QTableView::clicked, this,
            ui::guardado([this](const QModelIndex& i) { cxGrid1CardView1CellClick(i.row()); }));
    connect(cxGrid4, &QTableView::clicked, this,
            ui::guardado([this](const QModelIndex& i) { ItemLinhaSelecionar(i.row()); }));
    connect(cxGrid3Grade, &Grade::botaoClicado, this, ui::guardado([this](int linha, int coluna, int) {
                if (coluna == 5) DevolucaoHistoricoAbrir(linha);
                else VendaDevolucaoEscolher(linha);
            }));
    connect(cxGrid3, &QTableView::doubleClicked, this,
            ui::guardado([this](const QModelIndex& i) {
                if (i.column() == 5) DevolucaoHistoricoAbrir(i.row());
                else VendaDevolucaoEscolher(i.row());
            }));
    connect(cxImageComboBox1, &QComboBox::currentIndexChanged, this,
            ui::guardado([this] { cxImageComboBox1PropertiesChange(); }));
    // textEdited fires only on the operator's typing; code that sets the quantity calls the
    // handler itself (QuantidadeDefinir).
    connect(cxCurrencyEdit1, &QLineEdit::textEdited, this, ui::guardado([this] { cxCurrencyEdit1PropertiesChange(); }));
    // Percentage, discount and total are applied on leaving the field, not on each keystroke.
    connect(cxCurrencyEdit3, &QLineEdit::editingFinished, this, ui::guardado([this] { cxCurrencyEdit3Exit(); }));
    connect(cxCurrencyEdit4, &QLineEdit::editingFinished, this, ui::guardado([this] { cxCurrencyEdit4Exit(); }));
    connect(cxCurrencyEdit5, &QLineEdit::editingFinished, this, ui::guardado([this] { cxCurrencyEdit5Exit(); }));
    connect(cxButtonEdit3, &QLineEdit::textEdited, this, ui::guardado([this] { cxButtonEdit3KeyPress(); }));
    // textChanged also fires on setText, so code that writes the number lowers guarda_ first to
    // keep this from selecting again.
    connect(cxButtonEdit1, &QLineEdit::textChanged, this, ui::guardado([this] {
                if (guarda_) VendaDevolucaoSelecionar();
            }));
}

// Every close, accepted or not, drops the wholesale flag so the next product starts without it.
void TFInfoQuantVenda::done(int r)
{
    AtacadoFlag = QStringLiteral("N");
    QDialog::done(r);
}

// Re-applies the message panel's text, colours and height after the size changes.
void TFInfoQuantVenda::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    FormResize();
}

// F10 acts like the Confirm button only while it is enabled and visible; F11 and Escape both close
// without confirming.
void TFInfoQuantVenda::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F10) {
        if (cxButton1->isEnabled() && !cxButton1->isHidden()) ui::Protegido([this] { cxButton1Click(); });
        return;
    }
    if (e->key() == Qt::Key_F11) {
        cxButton2Click();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TFInfoQuantVenda::eventFilter(QObject* o, QEvent* e)
{
    // Leaving the type box checks the typed type; returning false lets the focus change go on.
    if (e->type() == QEvent::FocusOut && o == cxComboBox1) {
        if (ui::CampoDeixado(e)) ui::Protegido([this] { cxComboBox1Exit(); });
        return false;
    }
    if (e->type() != QEvent::KeyPress) return QDialog::eventFilter(o, e);
    const int tecla = static_cast<QKeyEvent*>(e)->key();
    const bool enter = tecla == Qt::Key_Return || tecla == Qt::Key_Enter;
    // Enter in the quantity moves to the return-sale number in a return, otherwise to Confirm when
    // it is allowed; Enter here only moves the focus.
    if (enter && o == cxCurrencyEdit1) {
        if (Operacao == u"D") FocoDefinir(cxButtonEdit1);
        else if (cxButton1->isEnabled()) FocoDefinir(cxButton1);
        return true;
    }
    if (enter && (o == cxComboBox1 || o == cxImageComboBox1)) {
        focusNextChild();
        return true;
    }
    if (o == cxButtonEdit1 && tecla == Qt::Key_Down) {
        FocoDefinir(cxGrid3);
        return true;
    }
    if (o == cxButtonEdit1 && enter) {
        if (cxButton1->isEnabled()) FocoDefinir(cxButton1);
        return true;
    }
    // Enter chooses the current sale and F5 opens its history; without a current row the key is
    // still swallowed.
    if (o == cxGrid3 && (enter || tecla == Qt::Key_F5)) {
        const int linha = linhaAtual(cxGrid3);
        if (linha >= 0) ui::Protegido([&] {
            if (enter) VendaDevolucaoEscolher(linha);
            else DevolucaoHistoricoAbrir(linha);
        });
        return true;
    }
    return QDialog::eventFilter(o, e);
}

// --- Showing ---------------------------------------------------------------------------

void TFInfoQuantVenda::FormShow()
{
    // Each opening starts clean: not confirmed, no changed or read line, no releaser, no item and
    // no return sale. Add mode is set with its signal blocked, so the description and stock are
    // not redone before the values are read.
    InfoQuant.InfoQuantConfirmado = false;
    InfoQuant.InfoQuantLinhaAlterada.reset();
    InfoQuant.InfoQuantLinhaLida.reset();
    InfoQuant.InfoQuantLiberadorUsuario.clear();
    InfoQuant.InfoQuantLiberadorSenha.clear();
    ItensExistem = false;
    ItemNumero = QStringLiteral("0");
    DescricaoEditavel = QStringLiteral("N");
    DescricaoPersonalizada.clear();
    ItensQuantidade = Money();
    LinhaQuantidade = Money();
    V.PEDDEV = 0;
    {
        QSignalBlocker b(cxImageComboBox1);
        cxImageComboBox1->setCurrentIndex(0);
    }
    Label1->setText(InfoQuant.InfoQuantCodBarra);
    Label2->setText(InfoQuant.InfoQuantDescricao);
    cxButtonEdit3->setText(InfoQuant.InfoQuantDescricao);
    // The listing query follows the main connection's destination, when there is one.
    if (DM1) ADOCListagemVenda.definirDestino(DM1->ADOConnection1.destino());

    // A company parameter decides whether the releaser's user and password fields show for
    // returns.
    PainelLiberacao->setVisible(ParamSistemLer(Sessao.EmpresaCodigo, 372) == u"S");

    Operacao = InfoQuant.InfoQuantOperacao;
    setWindowTitle(Operacao == u"V" ? QStringLiteral("Informar Quantidade de Venda")
                                    : QString::fromUtf8("Informar Quantidade de Devolução"));
    // Without a customer in the session the value 0 goes to the procedure.
    Cliente = Sessao.ClienteCodigo.trimmed().isEmpty() ? QStringLiteral("0") : Sessao.ClienteCodigo.trimmed();

    // Everything optional starts hidden; the branches below show what applies.
    for (QWidget* w : {static_cast<QWidget*>(Label6), static_cast<QWidget*>(cxGrid4), PainelDepositos,
                       static_cast<QWidget*>(Label4), static_cast<QWidget*>(cxComboBox1), static_cast<QWidget*>(cxGrid1),
                       PainelDevolucao, static_cast<QWidget*>(Memo1), static_cast<QWidget*>(Label3),
                       static_cast<QWidget*>(Label5), static_cast<QWidget*>(cxButtonEdit3),
                       static_cast<QWidget*>(cxImageComboBox1)})
        w->hide();
    Label2->show();

    // No sale is open yet, so the operator first picks the output type from those the user may
    // access. It defaults to the first by name, then to the user's module type when one is set.
    if (Sessao.VendaPedido == u"0" || Sessao.VendaPedido.trimmed().isEmpty()) {
        InfoQuant.InfoQuantQuantidadeInicial = Money();
        SqlQuery& q = DM1->Abrir(QStringLiteral(
            "Select U.TIPSAID tipo,TIPSAIDNOME From USUARIO_CONTVEND U,TIPO_SAIDA T Where USUCOD=%1"
            " and U.TIPSAID=T.TIPSAID and USUACESSA='S' Order by TIPSAIDNOME").arg(Sessao.UsuarioCodigo));
        cxComboBox1->clear();
        for (q.first(); !q.eof(); q.next()) cxComboBox1->addItem(q.field(QStringLiteral("TIPSAIDNOME")).asTrimmed());
        if (!q.isEmpty()) {
            TipoNome = q.fieldAt(0, QStringLiteral("TIPSAIDNOME")).asTrimmed();
            TipoCodigo = q.fieldAt(0, QStringLiteral("tipo")).asTrimmed();
        }
        SqlQuery& p = DM1->Abrir(QStringLiteral(
            "select MODULO tipo,TIPSAIDNOME from usuario,TIPO_SAIDA where MODULO=TIPSAID and USUCOD=%1")
                                     .arg(Sessao.UsuarioCodigo));
        if (!p.isEmpty()) {
            TipoNome = p.field(QStringLiteral("TIPSAIDNOME")).asTrimmed();
            TipoCodigo = p.field(QStringLiteral("tipo")).asTrimmed();
        }
        cxComboBox1->setCurrentText(TipoNome);
        // Leaving the box checks the name shown.
        TipoNome.clear();
        // TipoEncontrado stays N until TipoSaidaVerificar accepts a name.
        TipoEncontrado = QStringLiteral("N");
        cxComboBox1->show();
        FocoDefinir(cxComboBox1);
        alturaAjustar(83);
        return;
    }

    // With a sale open its type is kept, and the product's existing lines are read before the
    // values, so ItemNumero reaches the procedure.
    TipoCodigo = Venda.VendaTipo;
    Label4->setText(Operacao == u"V" ? QStringLiteral("Código ") + Sessao.VendaPedido : Sessao.VendaPedido);
    Label4->show();
    cxGrid1->show();
    if (Operacao == u"D") {
        ItensDevolucaoCarregar();
        PainelDevolucao->show();
    } else {
        ItensVendaCarregar();
    }
    ValoresProdutoCarregar();
    FocoDefinir(cxCurrencyEdit1);
    // A product not yet in the sale starts without percentage or discount.
    if (!ItensExistem) {
        Item.percentual = Money();
        Item.desconto = Money();
        ItemTotalCalcular(Item);
        camposMostrar();
    }
    alturaAjustar(83);
}

// Only a changed name is checked; after a valid type the price cards, the return panel and the
// product's values appear, since FormShow leaves them hidden when no sale is open.
void TFInfoQuantVenda::cxComboBox1Exit()
{
    if (cxComboBox1->isHidden() || cxComboBox1->currentText() == TipoNome) return;
    if (!TipoSaidaVerificar()) return;
    cxGrid1->show();
    if (Operacao == u"D") PainelDevolucao->show();
    ValoresProdutoCarregar();
    alturaAjustar(83);
}

// Checks the typed type name. An accepted one sets TipoCodigo, TipoNome and TipoEncontrado S. A
// rejected one is told as not registered or not allowed, and focus goes back to the box. A hidden
// box, meaning a sale is already open, always passes.
bool TFInfoQuantVenda::TipoSaidaVerificar()
{
    if (cxComboBox1->isHidden()) return true;
    const QString texto = cxComboBox1->currentText();
    // The type typed here opens the sale: it passes the operation dialog's gate.
    const TipoSaidaDireito d = TipoSaidaDireitoLer(texto);
    if (d.cadastrado && d.permitido) {
        TipoCodigo = QString::number(d.tipo);
        TipoNome = texto;
        TipoEncontrado = QStringLiteral("S");
        return true;
    }
    TipoEncontrado = QStringLiteral("N");
    if (!d.cadastrado) ui::Informar(QString::fromUtf8("Operação de não cadastrada!"));
    else ui::Erro(MensagemTipoSaidaNaoHabilitado());
    FocoDefinir(cxComboBox1);
    return false;
}

// --- Values of the product ---------------------------------------------------------------

void TFInfoQuantVenda::ValoresProdutoCarregar()
{
    // An empty item number goes to the procedure as 0.
    if (ItemNumero.trimmed().isEmpty()) ItemNumero = QStringLiteral("0");
    // The procedure takes company, depot, sale, type, customer, default customer, product,
    // operation, quantity, item and return sale, and answers through its output parameters and its
    // result row.
    StoredProc& sp = DMPE->ADOSValores;
    sp.fechar();
    sp.set(QStringLiteral("EMP"), Sessao.EmpresaCodigo);
    sp.set(QStringLiteral("DEP"), CodigoNumero(Sessao.EmpresaDeposito));
    sp.set(QStringLiteral("PED"), CodigoNumero(Sessao.VendaPedido));
    sp.set(QStringLiteral("TIP"), CodigoNumero(TipoCodigo));
    sp.set(QStringLiteral("CLI"), CodigoNumero(Cliente));
    sp.set(QStringLiteral("CON"), CodigoNumero(Sessao.ClientePadrao));
    sp.set(QStringLiteral("PRO"), CodigoNumero(InfoQuant.InfoQuantProduto));
    sp.set(QStringLiteral("OP"), Operacao);
    sp.set(QStringLiteral("QTD"), QVariant::fromValue(quantidadeCampo()));
    sp.set(QStringLiteral("ITEM"), CodigoNumero(ItemNumero));
    sp.set(QStringLiteral("PEDDEV"), V.PEDDEV);
    sp.set(QStringLiteral("MEN"), QString());
    sp.abrir();

    auto texto = [&sp](const char* n) { return sp.get(QLatin1String(n)).asTrimmed(); };
    auto valor = [&sp](const QString& n) { return sp.get(n).asMoney(); };
    V.PRSN = texto("PRSN");
    Label3->setVisible(V.PRSN == u"S");
    V.OPT = texto("OPT");
    // Type A from the procedure on a return turns the incoming quantity negative.
    if (V.OPT == u"A" && Operacao == u"D") InfoQuant.InfoQuantQuantidade = -InfoQuant.InfoQuantQuantidade;
    V.SAL = valor(QStringLiteral("SAL"));
    for (int k = 1; k <= 4; ++k) {
        V.VAL[k] = valor(QStringLiteral("VAL%1").arg(k));
        V.TB[k] = sp.get(QStringLiteral("TB%1").arg(k)).asTrimmed();
    }
    V.VALP = valor(QStringLiteral("VALP"));
    // The shared operation is replaced by the procedure's type; the dialog's own Operacao stays as
    // it was.
    InfoQuant.InfoQuantOperacao = V.OPT;
    // The procedure may hand back a different item number, which the stock query and Confirm then
    // use.
    ItemNumero = QString::number(sp.get(QStringLiteral("ITEM")).asInt());
    V.ESTQL = valor(QStringLiteral("ESTQL"));
    V.ESTQR = valor(QStringLiteral("ESTQR"));
    V.PEDDEV = sp.get(QStringLiteral("PEDDEV")).asInt();
    V.PEDCOD = texto("PEDCOD");
    V.VERQTD = texto("VERQTD");
    V.DEVCLI = texto("DEVCLI");
    V.DEVVEN = texto("DEVVEN");
    V.DESCSN = texto("DESCSN");
    V.DESCRV = sp.get(QStringLiteral("DESCRV")).asString();
    V.CHE = texto("CHE");
    V.MEN = sp.get(QStringLiteral("MEN")).asTrimmed();
    SqlQuery& r = sp.resultado();
    // Columns missing from the result, or an empty result, are read as null fields.
    auto linha = [&r](const QString& n) { return !r.eof() && r.hasField(n) ? r.field(n) : Field(QVariant(), n); };
    for (int k = 1; k <= 4; ++k) V.VDCT[k] = linha(QStringLiteral("VDCT%1").arg(k)).asMoney();
    V.CUSMED = linha(QStringLiteral("CUSMED")).asMoney();
    V.ULTCUS = linha(QStringLiteral("ULTCUS")).asMoney();
    V.VENDEDOR_DV = linha(QStringLiteral("VENDEDOR_DV")).asTrimmed();
    sp.fechar();

    VendedorDevolucao = V.VENDEDOR_DV;
    // VENDEDOR_DV O on a return credits the session's seller instead.
    if (Operacao == u"D" && V.VENDEDOR_DV == u"O") VendedorDevolucao = Sessao.VendedorCodigo;
    Saldo = V.SAL;

    // Table 1 gives the starting price and its table discount.
    PrecoUnitario = V.VAL[1];
    TabelaNumero = 1;
    TabelaDesconto = V.VDCT[1];

    if (!V.DESCRV.isEmpty()) cxButtonEdit3->setText(V.DESCRV);
    cxImageComboBox1->hide();
    cxButtonEdit3->hide();
    // DESCSN S lets the operator edit the description, shown in place of the plain label.
    DescricaoEditavel = V.DESCSN == u"S" ? QStringLiteral("S") : QStringLiteral("N");
    if (DescricaoEditavel == u"S") {
        cxButtonEdit3->setText(V.DESCRV.isEmpty() ? InfoQuant.InfoQuantDescricao : V.DESCRV);
        cxButtonEdit3->show();
        Label2->hide();
    } else {
        Label2->show();
    }
    // The add/change choice only appears for a product already in the sale and when the caller
    // allows the extra option.
    if (ItemNumero != u"0" && InfoQuant.InfoQuantOpcaoExtra) cxImageComboBox1->show();

    cartoesMontar();
    Item.unitario = PrecoUnitario;
    ItemTotalCalcular(Item);
    camposMostrar();
    if (cxGrid1CardView1->rowCount() > 0) cxGrid1->setCurrentIndex(cxGrid1CardView1->index(0, 1));

    // Wholesale only applies when the product has a limit above 0.
    QuantidadeAtacadoLer();
    AtacadoFlag = AtacadoLimite > 0 ? QStringLiteral("S") : QStringLiteral("N");
    Label6->hide();
    if (AtacadoFlag == u"S") {
        Label6->setText(QStringLiteral("Vlr Atacado ") + V.VAL[3].toBr(2) + QStringLiteral(" p/ Qtd. A partir de ")
                        + QString::number(AtacadoLimite));
        // AtacadoImagem takes 151 while the limit exceeds the starting quantity plus the amount
        // already in the sale, and 152 from there up.
        AtacadoImagem = Money(AtacadoLimite) > InfoQuant.InfoQuantQuantidade + InfoQuant.InfoQuantQuantidadeInicial ? 151 : 152;
        Label6->show();
    }
    Label3->setText(QStringLiteral("Vlr. Promocional: R$ ") + V.VALP.toBr(2));
    if (Operacao == u"V") {
        Label5->setText(QStringLiteral("Estoque Loja ") + geral(V.ESTQL) + QStringLiteral(" Total ") + geral(V.ESTQL + V.ESTQR));
        Label5->show();
    }

    // Confirm is re-enabled here, and the procedure's own refusal (CHE N) disables it again just
    // below.
    painelEsconder();
    cxButton1->show();
    cxButton1->setEnabled(true);
    cxCurrencyEdit1->setEnabled(true);
    // A return lists the earlier sales it can be made against.
    if (Operacao == u"D") VendasDevolucaoCarregar();
    if (!V.MEN.isEmpty()) {
        painelMostrar(V.MEN, V.CHE == u"N" ? kCorRecusa : kCorAviso);
        if (V.CHE == u"N") confirmarDefinir(false);
    }
    // A quantity already typed is kept; otherwise the caller's quantity fills the field and sets
    // off the checks.
    if (quantidadeCampo().isZero()) QuantidadeDefinir(InfoQuant.InfoQuantQuantidade);
    alturaAjustar(83);
}

// One card per table with a name; table 1 is marked chosen, matching the starting price.
void TFInfoQuantVenda::cartoesMontar()
{
    cxGrid1CardView1->limpar();
    for (int k = 1; k <= 4; ++k) {
        if (V.TB[k].isEmpty()) continue;
        cxGrid1CardView1->adicionar({k == 1 ? QStringLiteral("S") : QStringLiteral("N"), QVariant::fromValue(V.VAL[k]),
                                     V.TB[k], QVariant::fromValue(V.VDCT[k]), k});
    }
}

// The limit is 0 unless the product has a positive wholesale quantity and a positive VALTAB2.
void TFInfoQuantVenda::QuantidadeAtacadoLer()
{
    SqlQuery& q = DM1->Abrir(QStringLiteral("SELECT ISNULL((SELECT QTDATACADO from PRODUTO P where PRODUTO=%1"
                                            " AND ISNULL(QTDATACADO,0)>0 and ISNULL(P.VALTAB2,0)>0),0) QTDAtacado")
                                 .arg(CodigoNumero(InfoQuant.InfoQuantProduto)));
    AtacadoLimite = q.eof() ? 0 : int(q.field(QStringLiteral("QTDAtacado")).asInt());
}

// --- Lines of the product already in the sale --------------------------------------------------

void TFInfoQuantVenda::ItensVendaCarregar()
{
    cxGrid4->hide();
    SqlQuery& q = DM1->Abrir(QStringLiteral(
        "SELECT ITEM,SAIDPRODQUANT QTD,DESCRICAO DESCR,SAIDPRODVALUN,SAIDPRODVALDESC FROM SAIDA_PROD WHERE EMPCODIGO=%1"
        " AND PEDIDO=%2 AND PRODUTO=%3 AND CANCEL='N' AND ITEM_PAI=0 ORDER BY ITEM")
                                 .arg(Sessao.EmpresaCodigo)
                                 .arg(CodigoNumero(Sessao.VendaPedido))
                                 .arg(CodigoNumero(InfoQuant.InfoQuantProduto)));
    cxGrid4CardView1->limpar();
    int linhas = 0;
    Money qtd, desconto, unitario;
    for (q.first(); !q.eof(); q.next(), ++linhas) {
        ItensExistem = true;
        qtd = q.field(QStringLiteral("QTD")).asMoney();
        desconto = q.field(QStringLiteral("SAIDPRODVALDESC")).asMoney();
        unitario = q.field(QStringLiteral("SAIDPRODVALUN")).asMoney();
        cxGrid4CardView1->adicionar({1, q.field(QStringLiteral("ITEM")).asInt(), QVariant::fromValue(qtd),
                                     q.field(QStringLiteral("DESCR")).asString(),
                                     QVariant::fromValue(q.field(QStringLiteral("SAIDPRODVALUN")).asMoney()),
                                     QVariant::fromValue(desconto)});
        ItemNumero = QString::number(q.field(QStringLiteral("ITEM")).asInt());
        LinhaQuantidade = qtd;
        ItensQuantidade += qtd;
    }
    // A product not yet in the sale keeps FormShow's reset.
    if (linhas == 0) return;
    // The price stays the chosen table's; the line gives its quantity and its
    // discount as a percentage of what it was sold at, which the table's price
    // then applies to (amount and total follow once the prices are in).
    QuantidadeDefinir(qtd);
    Item.quantidade = qtd;
    Item.unitario = unitario;
    Item.desconto = desconto;
    ItemDescontoSair(Item);
    camposMostrar();
    // With two or more lines the dialog opens in change mode with the lines shown, so the operator
    // picks which one; a single line keeps add mode.
    if (linhas >= 2) {
        QSignalBlocker b(cxImageComboBox1);
        cxImageComboBox1->setCurrentIndex(1);
        cxGrid4->show();
    }
}

// Does the same for the returned lines, keyed by ITEMD. They carry no price or discount, so the
// grid holds zeros there and no discount is derived.
void TFInfoQuantVenda::ItensDevolucaoCarregar()
{
    cxGrid4->hide();
    SqlQuery& q = DM1->Abrir(QStringLiteral(
        "SELECT ITEMD,SAIDPRODQUANT QTD,DESCRICAO DESCR FROM SAIDA_PROD_ENT WHERE EMPCODIGO=%1 AND PEDIDO=%2"
        " AND PRODUTO=%3 AND CANCEL='N' ORDER BY ITEMD")
                                 .arg(Sessao.EmpresaCodigo)
                                 .arg(CodigoNumero(Sessao.VendaPedido))
                                 .arg(CodigoNumero(InfoQuant.InfoQuantProduto)));
    cxGrid4CardView1->limpar();
    int linhas = 0;
    Money qtd;
    for (q.first(); !q.eof(); q.next(), ++linhas) {
        ItensExistem = true;
        qtd = q.field(QStringLiteral("QTD")).asMoney();
        cxGrid4CardView1->adicionar({1, q.field(QStringLiteral("ITEMD")).asInt(), QVariant::fromValue(qtd),
                                     q.field(QStringLiteral("DESCR")).asString(), QVariant::fromValue(Money()),
                                     QVariant::fromValue(Money())});
        ItemNumero = QString::number(q.field(QStringLiteral("ITEMD")).asInt());
        LinhaQuantidade = qtd;
        ItensQuantidade += qtd;
    }
    if (linhas == 0) return;
    QuantidadeDefinir(qtd);
    if (linhas >= 2) {
        QSignalBlocker b(cxImageComboBox1);
        cxImageComboBox1->setCurrentIndex(1);
        cxGrid4->show();
    }
}

// Makes a clicked line the one a change applies to: its item, quantity, custom description and
// discount go to the fields.
void TFInfoQuantVenda::ItemLinhaSelecionar(int linha)
{
    if (linha < 0 || linha >= cxGrid4CardView1->rowCount()) return;
    ItemNumero = QString::number(cxGrid4CardView1->valor(linha, 1).toLongLong());
    // The alter check deducts the chosen line's own quantity.
    const Money qtd = Money::fromVariant(cxGrid4CardView1->valor(linha, 2));
    LinhaQuantidade = qtd;
    DescricaoPersonalizada = cxGrid4CardView1->valor(linha, 3).toString();
    Item.desconto = Money::fromVariant(cxGrid4CardView1->valor(linha, 5));
    QuantidadeDefinir(qtd);
    ItemDescontoSair(Item);
    camposMostrar();
    if (!DescricaoPersonalizada.isEmpty()) cxButtonEdit3->setText(DescricaoPersonalizada);
}

// Change mode shows the line's custom description, add mode the product's. The stock check runs
// again because change mode deducts the line's own quantity.
void TFInfoQuantVenda::cxImageComboBox1PropertiesChange()
{
    cxButtonEdit3->setText(cxImageComboBox1->currentIndex() == 1 ? DescricaoPersonalizada : InfoQuant.InfoQuantDescricao);
    SaldoVerificar();
}

// A typed description is only kept when the procedure allows editing.
void TFInfoQuantVenda::cxButtonEdit3KeyPress()
{
    if (V.DESCSN == u"S") DescricaoPersonalizada = cxButtonEdit3->text();
}

// --- Price tables and the line total ---------------------------------------------------------

void TFInfoQuantVenda::cxGrid1CardView1CellClick(int linha)
{
    if (linha < 0 || linha >= cxGrid1CardView1->rowCount()) return;
    const int tabela = int(cxGrid1CardView1->valor(linha, 4).toInt());
    // The wholesale limit counts the typed quantity plus what the sale already holds; e.g. limit
    // 12 with 5 typed and 2 held gives 7, so table 3 is refused and table 1 applied.
    const int unidades = int((quantidadeCampo() + InfoQuant.InfoQuantQuantidadeInicial).inteiro());
    if (tabela == 3 && unidades < AtacadoLimite) {
        ui::Informar(AtacadoAvisoTexto(AtacadoLimite, unidades));
        // Table 1 is what is sent, so the cards and the price show it too.
        TabelaPrecoSelecionar(1);
        return;
    }
    TabelaPrecoSelecionar(tabela);
}

// Clears every card's mark before the chosen one is marked.
void TFInfoQuantVenda::TabelaPrecoSelecionar(int tabela)
{
    for (int i = 0; i < cxGrid1CardView1->rowCount(); ++i) cxGrid1CardView1->definir(i, 0, QStringLiteral("N"));
    TabelaPrecoAplicar(tabela);
}

void TFInfoQuantVenda::TabelaPrecoAplicar(int tabela)
{
    // Table numbers outside 1 to 4 change nothing.
    if (tabela < 1 || tabela > 4) return;
    for (int i = 0; i < cxGrid1CardView1->rowCount(); ++i)
        if (cxGrid1CardView1->valor(i, 4).toInt() == tabela) {
            cxGrid1CardView1->definir(i, 0, QStringLiteral("S"));
            cxGrid1->setCurrentIndex(cxGrid1CardView1->index(i, 1));
        }
    PrecoUnitario = V.VAL[tabela];
    TabelaNumero = tabela;
    TabelaDesconto = V.VDCT[tabela];
    Item.unitario = PrecoUnitario;
    ItemTotalCalcularTela();
}

// Recomputes from the percentage with the field's quantity and refreshes the fields.
void TFInfoQuantVenda::ItemTotalCalcularTela()
{
    Item.quantidade = quantidadeCampo();
    ItemTotalCalcular(Item);
    camposMostrar();
}

// A typing slip keeps the value the field showed: read as 0, a slip in the
// total would give the whole line away as discount.
void TFInfoQuantVenda::cxCurrencyEdit3Exit()
{
    // A percentage that does not parse keeps the previous one, which is then applied again to the
    // current quantity.
    if (const auto p = ValorEdit::CampoLer(cxCurrencyEdit3->text())) Item.percentual = *p;
    ItemTotalCalcularTela();
}

void TFInfoQuantVenda::cxCurrencyEdit4Exit()
{
    // The quantity is refreshed first, since the gross depends on it.
    Item.quantidade = quantidadeCampo();
    if (const auto d = ValorEdit::CampoLer(cxCurrencyEdit4->text())) Item.desconto = *d;
    ItemDescontoSair(Item);
    camposMostrar();
}

void TFInfoQuantVenda::cxCurrencyEdit5Exit()
{
    const auto total = ValorEdit::CampoLer(cxCurrencyEdit5->text());
    // An unreadable total just redraws the fields with the line's current values.
    if (!total) {
        camposMostrar();
        return;
    }
    Item.quantidade = quantidadeCampo();
    Item.total = *total;
    ItemTotalSair(Item);
    camposMostrar();
}

void TFInfoQuantVenda::camposMostrar()
{
    // The unit shown always comes from the chosen table's price, whatever a loaded line was sold
    // at.
    Item.unitario = PrecoUnitario;
    cxCurrencyEdit2->setText(Item.unitario.toBr(precoCasas()));
    cxCurrencyEdit3->setText(Item.percentual.toBr(2) + QStringLiteral(" %"));
    cxCurrencyEdit4->setText(Item.desconto.toBr(2));
    cxCurrencyEdit5->setText(Item.total.toBr(2));
}

// Parsed from the field as typed; what an unreadable text gives is Money::fromString's rule.
Money TFInfoQuantVenda::quantidadeCampo() const { return Money::fromString(cxCurrencyEdit1->text()); }

void TFInfoQuantVenda::QuantidadeDefinir(const Money& q)
{
    // setText raises no textEdited, so the handler is called directly; quantities show three
    // places.
    cxCurrencyEdit1->setText(q.toBr(3));
    cxCurrencyEdit1PropertiesChange();
}

void TFInfoQuantVenda::cxCurrencyEdit1PropertiesChange()
{
    // An empty field recomputes nothing. After the first call, the same quantity twice in a row is
    // ignored, so repeated calls do not redo the checks and the table choice.
    if (cxCurrencyEdit1->text().trimmed().isEmpty()) return;
    const Money q = quantidadeCampo();
    if (quantidadeVista_ && q == ultimaQuantidade_) return;
    quantidadeVista_ = true;
    ultimaQuantidade_ = q;
    Item.quantidade = q;
    SaldoVerificar();
    if (AtacadoFlag != u"S") {
        ItemTotalCalcularTela();
        return;
    }
    // Example: limit 10 with 4 already in the sale. Typing 6 reaches 10 and picks table 3; typing
    // 5 stays on table 1.
    const bool abaixo = Money(AtacadoLimite) > q + InfoQuant.InfoQuantQuantidadeInicial;
    AtacadoImagem = abaixo ? 151 : 152;
    TabelaPrecoSelecionar(abaixo ? 1 : 3);
}

// --- Stock and balance ---------------------------------------------------------------------------

bool TFInfoQuantVenda::ConfirmarHabilitado() const { return cxButton1->isEnabled(); }
bool TFInfoQuantVenda::PainelVisivel() const { return !Memo1->isHidden(); }

void TFInfoQuantVenda::confirmarDefinir(bool habilitado)
{
    // A refusal of the values procedure holds until the values are loaded again.
    cxButton1->setEnabled(habilitado && V.CHE != u"N");
}

// Stores text and colour so that a resize can paint them again.
void TFInfoQuantVenda::painelMostrar(const QString& texto, int cor)
{
    MensagemTexto = texto;
    MensagemCor = cor;
    Memo1->show();
    FormResize();
}

void TFInfoQuantVenda::painelEsconder() { Memo1->hide(); }

// The colour is a Windows BGR value, shown under white text, with a height taken from the text
// length.
void TFInfoQuantVenda::FormResize()
{
    if (Memo1->isHidden()) return;
    Memo1->setPlainText(MensagemTexto);
    QPalette p = Memo1->palette();
    p.setColor(QPalette::Base, CorWindows(MensagemCor));
    p.setColor(QPalette::Text, Qt::white);
    Memo1->setPalette(p);
    Memo1->setFixedHeight(MensagemPainelAltura(int(MensagemTexto.size())));
}

void TFInfoQuantVenda::alturaAjustar(int extra)
{
    // The dialog ends just below its buttons; the layout decides the rest.
    Q_UNUSED(extra);
    if (isVisible()) adjustSize();
}

// Re-checks the quantity against the return balance or the stock. Confirm is allowed first, so
// only a failing rule or the procedure's refusal can turn it off.
void TFInfoQuantVenda::SaldoVerificar()
{
    confirmarDefinir(true);
    const Money q = quantidadeCampo();
    if (Operacao == u"D") {
        painelEsconder();
        if (q > Saldo) {
            // Over the balance, the message keeps the last colour used, and VERQTD S blocks
            // confirming.
            painelMostrar(QString::fromUtf8(kSemSaldoDevolucao), MensagemCor);
            if (V.VERQTD == u"S") confirmarDefinir(false);
        }
        procedimentoMensagem();
        return;
    }
    painelEsconder();
    const bool alterar = cxImageComboBox1->currentIndex() == 1;
    // Stock needed is this quantity plus the product's lines already in the sale, less the chosen
    // line in change mode: with 5 held, a line of 3 and 4 typed, a change needs 6 and an add needs
    // 9.
    Necessaria = q + ItensQuantidade - (alterar ? LinhaQuantidade : Money());
    const EstoqueAviso a = EstoqueAvaliar(Necessaria, V.ESTQL, V.ESTQR, V.VERQTD);
    if (a.depositos) {
        PainelDepositos->setVisible(a.gradeVisivel);
        EstoqueDepositoCarregar();
        painelMostrar(a.texto, a.cor);
        alturaAjustar(85);
        if (!a.confirmar) confirmarDefinir(false);
    } else {
        PainelDepositos->hide();
    }
    procedimentoMensagem();
    alturaAjustar(83);
}

void TFInfoQuantVenda::procedimentoMensagem()
{
    // The values procedure's own message stays while nothing else is shown.
    if (Memo1->isHidden() && !V.MEN.isEmpty()) painelMostrar(V.MEN, V.CHE == u"N" ? kCorRecusa : kCorAviso);
}

void TFInfoQuantVenda::EstoqueDepositoCarregar()
{
    SqlQuery& q = DM1->Abrir(EstoqueDepositoSql(Sessao.EmpresaCodigo, int(CodigoNumero(Sessao.VendaPedido)),
                                                int(CodigoNumero(Sessao.EmpresaDeposito)), int(CodigoNumero(ItemNumero)),
                                                int(CodigoNumero(InfoQuant.InfoQuantProduto))));
    cxGrid2TableView1->limpar();
    for (q.first(); !q.eof(); q.next()) {
        // The transfer column shows Receber, Enviar or Receber e Enviar for R, E and T, and stays
        // empty for any other code.
        const QString tipo = q.field(QStringLiteral("TIPTRANS")).asTrimmed();
        QString transf;
        if (tipo == u"R") transf = QString::fromUtf8(kTransferencia[0]);
        else if (tipo == u"E") transf = QString::fromUtf8(kTransferencia[1]);
        else if (tipo == u"T") transf = QString::fromUtf8(kTransferencia[2]);
        // STATUS_RET S shows a check mark under "Retirar daqui".
        cxGrid2TableView1->adicionar({q.field(QStringLiteral("DEPONOME")).asTrimmed(),
                                      QVariant::fromValue(q.field(QStringLiteral("QESTOQ")).asMoney()),
                                      QVariant::fromValue(q.field(QStringLiteral("TRANSF")).asMoney()),
                                      QVariant::fromValue(q.field(QStringLiteral("RETIRAR")).asMoney()),
                                      QVariant::fromValue(q.field(QStringLiteral("TOTRETIRADO")).asMoney()), transf,
                                      q.field(QStringLiteral("STATUS_RET")).asTrimmed() == u"S" ? QStringLiteral("✔")
                                                                                              : QString(),
                                      q.field(QStringLiteral("DEPOSITO")).asInt()});
    }
    // An empty list shows the "no stock in another store" note instead of the grid's rows.
    cxGrid2Vazio->setVisible(cxGrid2TableView1->rowCount() == 0);
}

// --- Return side ------------------------------------------------------------------------------------

void TFInfoQuantVenda::VendasDevolucaoCarregar()
{
    // Lists this customer's earlier sales of the product open to return, with the filter
    // VendasDevolucaoSql builds.
    DevolucaoFiltro f;
    f.empresa = Sessao.EmpresaCodigo;
    f.clientePadrao = Sessao.ClientePadrao;
    f.produto = InfoQuant.InfoQuantProduto;
    f.pedido = Sessao.VendaPedido;
    f.cliente = Cliente;
    f.devCli = V.DEVCLI;
    ADOQVendas.close();
    ADOQVendas.setText(VendasDevolucaoSql(f));
    ADOQVendas.open();
    cxGrid3TableView1->limpar();
    for (ADOQVendas.first(); !ADOQVendas.eof(); ADOQVendas.next()) {
        auto c = [this](const char* n) { return ADOQVendas.field(QLatin1String(n)); };
        auto m = [&c](const char* n) { return QVariant::fromValue(c(n).asMoney()); };
        cxGrid3TableView1->adicionar({c("PEDIDO").asInt(), c("DATA").asDateTime().toString(QStringLiteral("dd/MM/yyyy")),
                                      c("TEMPO").asInt(), m("SAIDPRODQUANT"), c("SAIDPRODUNID").asTrimmed(), m("SALDO"),
                                      m("SAIDPRODVALUN"), m("vlr_juros"), m("vlr_desconto"), m("valor"),
                                      c("cliente").asTrimmed(), c("VENDENOME").asTrimmed(), c("EMPFANTASIA").asTrimmed(),
                                      c("DESCRICAO").asTrimmed()});
    }
    // A single candidate is chosen at once. Lowering guarda_ keeps the number's textChanged from
    // running the selection again, and the balance check runs against that sale's SALDO.
    if (ADOQVendas.recordCount() == 1) {
        guarda_ = false;
        ADOQVendas.first();
        V.PEDDEV = ADOQVendas.field(QStringLiteral("PEDIDO")).asInt();
        cxButtonEdit1->setText(QString::number(V.PEDDEV));
        botaoVenda(0);
        Saldo = ADOQVendas.field(QStringLiteral("SALDO")).asMoney();
        SaldoDevolucaoVerificar();
        alturaAjustar(83);
        guarda_ = true;
    }
    ListaTitulo->setText(ADOQVendas.isEmpty()
                             ? QString::fromUtf8("nenhuma vendas do produto encontrada pra devolução!")
                             : QString::fromUtf8("Listagem de vendas do produto pra devolução, F5 para abrir o Histórico"));
}

// Row of `pedido` among the listed sales, or -1 when it is absent.
int TFInfoQuantVenda::devolucaoLinha(qint64 pedido) const
{
    const ResultSet& rs = ADOQVendas.result();
    for (int i = 0; i < int(rs.linhas.size()); ++i)
        if (ADOQVendas.fieldAt(i, QStringLiteral("PEDIDO")).asInt() == pedido) return i;
    return -1;
}

// 0 found, 1 not found, 2 empty; any other value hides all three.
void TFInfoQuantVenda::botaoVenda(int qual)
{
    BotaoEncontrada->setVisible(qual == 0);
    BotaoNaoEncontrada->setVisible(qual == 1);
    BotaoVazio->setVisible(qual == 2);
}

// Runs on each change of the return-sale number, and Confirm stays off until a listed sale is
// found. Non-digits are stripped with guarda_ lowered, since the rewrite would call this again.
void TFInfoQuantVenda::VendaDevolucaoSelecionar()
{
    confirmarDefinir(false);
    const QString digitos = NumerosExtrair(cxButtonEdit1->text());
    if (digitos != cxButtonEdit1->text()) {
        const bool g = guarda_;
        guarda_ = false;
        cxButtonEdit1->setText(digitos);
        guarda_ = g;
    }
    botaoVenda(-1);
    V.PEDDEV = 0;
    if (digitos.isEmpty()) {
        botaoVenda(2);
        // Without a sale the balance rule alone decides, so confirm is not left off for good.
        SaldoVerificar();
        return;
    }
    const int linha = devolucaoLinha(digitos.toLongLong());
    // An unknown number leaves Confirm off and no return sale chosen.
    if (linha < 0) {
        botaoVenda(1);
        return;
    }
    V.PEDDEV = digitos.toLongLong();
    botaoVenda(0);
    Saldo = ADOQVendas.fieldAt(linha, QStringLiteral("SALDO")).asMoney();
    SaldoDevolucaoVerificar();
    // The return is priced at what the customer paid in that sale.
    const Money valor = ADOQVendas.fieldAt(linha, QStringLiteral("valor")).asMoney();
    // The cards are rebuilt with table 1 alone at that price, and tables 1 to 3 lose their table
    // discounts, so nothing is added to the paid value at confirmation.
    V.VAL[1] = valor;
    V.VAL[2] = Money();
    V.VAL[3] = Money();
    for (int k = 1; k <= 3; ++k) V.VDCT[k] = Money();
    cxGrid1CardView1->limpar();
    cxGrid1CardView1->adicionar({QStringLiteral("S"), QVariant::fromValue(valor), V.TB[1], QVariant::fromValue(Money()), 1});
    TabelaPrecoAplicar(1);
    alturaAjustar(83);
}

// Puts the row's sale number in the field without the handler running, then selects it once.
void TFInfoQuantVenda::VendaDevolucaoEscolher(int linha)
{
    if (linha < 0 || linha >= ADOQVendas.recordCount()) return;
    guarda_ = false;
    cxButtonEdit1->setText(QString::number(ADOQVendas.fieldAt(linha, QStringLiteral("PEDIDO")).asInt()));
    guarda_ = true;
    VendaDevolucaoSelecionar();
}

// Asks SaldoDevolucaoAvaliar. Nothing to show clears the panel and allows Confirm. Otherwise its
// text shows, red or amber by its flag, and its verdict sets Confirm.
void TFInfoQuantVenda::SaldoDevolucaoVerificar()
{
    const SaldoAviso a = SaldoDevolucaoAvaliar(Saldo, quantidadeCampo(), V.VERQTD, V.DEVVEN);
    if (!a.mostrar) {
        painelEsconder();
        confirmarDefinir(true);
        return;
    }
    painelMostrar(a.texto, a.flag == u"N" ? kCorRecusa : kCorAviso);
    confirmarDefinir(a.confirmar);
}

// Opens the history of returns made against the chosen earlier sale. DESV zero means there were
// none: that is told and ui::Abortar is called.
void TFInfoQuantVenda::DevolucaoHistoricoAbrir(int linha)
{
    if (linha < 0 || linha >= ADOQVendas.recordCount()) return;
    if (ADOQVendas.fieldAt(linha, QStringLiteral("DESV")).asMoney().isZero()) {
        ui::Informar(QString::fromUtf8("Não tem devolução para esta venda!"));
        ui::Abortar();
    }
    DevolucaoHistoricoReiniciar();
    DevolucaoHist.DevolucaoHistData =
        ADOQVendas.fieldAt(linha, QStringLiteral("DATA")).asDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    DevolucaoHist.DevolucaoHistProduto = InfoQuant.InfoQuantProduto;
    DevolucaoHist.DevolucaoHistPedido = ADOQVendas.fieldAt(linha, QStringLiteral("PEDIDO")).asInt();
    DevolucaoHist.DevolucaoHistSaldo = ADOQVendas.fieldAt(linha, QStringLiteral("SALDO")).asMoney();
    DevolucaoHist.DevolucaoHistItem = Label1->text() + QStringLiteral(" - ") + cxButtonEdit3->text();
    DevolucaoHist.DevolucaoHistQuantidade = geral(ADOQVendas.fieldAt(linha, QStringLiteral("SAIDPRODQUANT")).asMoney());
    TFDevolucaoHistorico h(this);
    ui::ModalExecutar(h);
}

// --- Confirm ----------------------------------------------------------------------------------------

void TFInfoQuantVenda::cxButton1Click()
{
    // The checks run in order and stop at the first failure: the type when no sale was open, then
    // stock or the return sale and balance, the sale's opening, then the return's sale and
    // releaser. Only after them is the item built.
    if (!cxButton1->isEnabled()) return;
    const Money q = quantidadeCampo();
    if (!cxComboBox1->isHidden()) {
        if (cxComboBox1->currentText().trimmed().isEmpty()) {
            ui::Informar(QString::fromUtf8("Operação deve ser informada!"));
            FocoDefinir(cxComboBox1);
            return;
        }
        if (!TipoSaidaVerificar()) return;
        Venda.VendaTipo = TipoCodigo;
    }
    if (Operacao == u"V") {
        // With the quantity check on, more than store and other stock together is refused.
        if (V.VERQTD == u"S" && q > V.ESTQL + V.ESTQR) {
            ui::Informar(QString::fromUtf8("você não tem estoque para esta quantidade!"));
            FocoDefinir(cxCurrencyEdit1);
            return;
        }
    } else {
        const QString numero = cxButtonEdit1->text().trimmed();
        if (V.PEDCOD == u"S" && numero.isEmpty()) {
            ui::Informar(QString::fromUtf8("O código da saida deve ser informada!"));
            FocoDefinir(cxButtonEdit1);
            return;
        }
        // A typed number becomes the return sale even when the list did not select it.
        if (!numero.isEmpty()) V.PEDDEV = CodigoNumero(numero);
        if (V.VERQTD == u"S" && q > Saldo) {
            ui::Informar(QString::fromUtf8("A quantida de devolução maior que o permitido!"));
            FocoDefinir(cxButtonEdit1);
            return;
        }
    }
    const bool alterar = cxImageComboBox1->currentIndex() == 1;
    // Add mode sends item 0, that is, a new line.
    if (!alterar) ItemNumero = QStringLiteral("0");
    // The custom description is dropped when editing is not allowed; otherwise, once one was set,
    // the field's current text replaces it.
    if (V.DESCSN == u"N") DescricaoPersonalizada.clear();
    if (!DescricaoPersonalizada.trimmed().isEmpty()) DescricaoPersonalizada = cxButtonEdit3->text();

    if (Sessao.VendaPedido == u"0" || Sessao.VendaPedido.trimmed().isEmpty()) {
        if (InfoQuantVendaGanchos.VendaIncluir) InfoQuantVendaGanchos.VendaIncluir();
        // Without an open sale there is nothing to add the item to.
        if (Sessao.VendaPedido == u"0" || Sessao.VendaPedido.trimmed().isEmpty()) ui::Abortar();
    }

    if (Operacao == u"D") {
        // The return is priced at the chosen sale's value; a number not in the list aborts.
        if (!ADOQVendas.isEmpty() && !PainelDevolucao->isHidden()) {
            const int linha = devolucaoLinha(CodigoNumero(cxButtonEdit1->text()));
            if (linha < 0) {
                ui::Informar(QString::fromUtf8("Código da venda para devolução não localizada!"));
                FocoDefinir(cxButtonEdit1);
                ui::Abortar();
            }
            PrecoUnitario = ADOQVendas.fieldAt(linha, QStringLiteral("valor")).asMoney();
        }
        if (!PainelLiberacao->isHidden()) {
            if (cxTextEdit1->text().isEmpty()) {
                ui::Informar(QString::fromUtf8("O Usuario deve ser informado para libera a devolução!"));
                FocoDefinir(cxTextEdit1);
                ui::Abortar();
            }
            if (cxTextEdit2->text().isEmpty()) {
                ui::Informar(QString::fromUtf8("A Senha do usuario deve ser informada para libera a devolução!"));
                FocoDefinir(cxTextEdit2);
                ui::Abortar();
            }
            // The line does not exist yet: here the supervisor and the right
            // are only checked; the release is written on the line the add
            // makes, right after it (DevolucaoSupervisorLiberar).
            const LiberacaoResposta r = DevolucaoLiberadorConferir(cxTextEdit1->text(), cxTextEdit2->text());
            if (r.che == u"N") {
                ui::Informar(r.men);
                FocoDefinir(cxTextEdit1);
                ui::Abortar();
            }
            if (!r.men.isEmpty()) ui::Informar(r.men);
            InfoQuant.InfoQuantLiberadorUsuario = cxTextEdit1->text();
            InfoQuant.InfoQuantLiberadorSenha = cxTextEdit2->text();
        }
    }

    // At confirmation the price is set by the wholesale limit again, whatever card is marked: the
    // typed quantity plus the held amount at or above the limit takes table 3.
    if (Operacao == u"V" && AtacadoFlag == u"S") {
        const bool atacado = q + InfoQuant.InfoQuantQuantidadeInicial >= Money(AtacadoLimite);
        PrecoUnitario = V.VAL[atacado ? 3 : 1];
        TabelaDesconto = V.VDCT[atacado ? 3 : 1];
    }

    VendaItemDados d;
    d.codigo = Sessao.VendaPedido;
    d.empcod = Sessao.EmpresaCodigo;
    d.tipyop = Venda.VendaTipo;
    d.item = ItemNumero;
    d.cli = Cliente;
    d.operacao = Operacao;
    d.usucod = Sessao.UsuarioCodigo;
    d.produto = InfoQuant.InfoQuantProduto;
    d.nome = DescricaoPersonalizada;
    d.promossao = V.PRSN;
    d.tabela = TabelaNumero;
    d.quat = q;
    d.qtdAtacado = Money(AtacadoLimite);
    d.qtdTotal = q + InfoQuant.InfoQuantQuantidadeInicial;
    // Rounded once, to the places of the columns they go to: sent, kept and compared alike.
    d.valUnit = Db::ValorColuna(PrecoUnitario + TabelaDesconto, Db::CasasColuna(QStringLiteral("SAIDPRODVALUN")));
    // The table discount is folded into both values: price 9 with table discount 1, 3 units and 2
    // typed as discount send unit 10 and discount 5, the same 25 for the line.
    d.valDesc = Db::ValorColuna(Money::fromString(cxCurrencyEdit4->text()) + TabelaDesconto * q, Db::CasasColuna(QStringLiteral("SAIDPRODVALDESC")));
    d.valPromo = V.VALP;
    d.valCusmed = V.CUSMED;
    d.valUltcus = V.ULTCUS;
    d.deposito = Sessao.EmpresaDeposito;
    d.vendedor = Sessao.VendedorCodigo;
    d.vendedorDv = VendedorDevolucao;
    d.codDevolucao = V.PEDDEV;
    d.quatEstoq = V.ESTQL;
    // For a change, the line about to be sent is first compared with its card as it was read.
    std::optional<Db::Linha> alterada = VendaItemLinhaAlterada(d);
    if (alterada && LinhaJaTem(*alterada)) {
        // Sent unchanged, a lost answer would read the line as it stood as written.
        ui::Informar(QStringLiteral("Nada foi alterado no item."));
        return;
    }
    InfoQuant.InfoQuantOperacao = alterar ? QStringLiteral("A") : QStringLiteral("I");
    InfoQuant.InfoQuantQuantidade = q;
    // The caller gets both the line as read from its card and the changed line, empty for an add.
    if (alterada) InfoQuant.InfoQuantLinhaLida = LinhaComoLida(*alterada);
    InfoQuant.InfoQuantLinhaAlterada = std::move(alterada);
    InfoQuant.InfoQuantItemJson = VendaItemJson(d);
    InfoQuant.InfoQuantConfirmado = true;
    accept();
}

// Finds the card row of the line's item and reports it through VendaLinhaComoLida with its
// quantity, unit price and discount; it gives nothing when the item is not among the cards.
std::optional<ComoLido> TFInfoQuantVenda::LinhaComoLida(const Db::Linha& l) const
{
    const QString item = l.chave.value(Operacao == u"D" ? QStringLiteral("ITEMD") : QStringLiteral("ITEM")).toString();
    // The card holds the line as it was read: ITEM, QTD, DESCR, SAIDPRODVALUN, SAIDPRODVALDESC.
    for (int i = 0; i < cxGrid4CardView1->rowCount(); ++i)
        if (cxGrid4CardView1->valor(i, 1).toString() == item)
            return VendaLinhaComoLida(l.tabela, l.chave, Money::fromVariant(cxGrid4CardView1->valor(i, 2)),
                                      Money::fromVariant(cxGrid4CardView1->valor(i, 4)), Money::fromVariant(cxGrid4CardView1->valor(i, 5)));
    return std::nullopt;
}

// True when the card of the same item already holds every sent column, each compared at its
// column's places. A column not sent is not compared, and an item missing from the cards counts as
// changed.
bool TFInfoQuantVenda::LinhaJaTem(const Db::Linha& l) const
{
    const QString item = l.chave.value(Operacao == u"D" ? QStringLiteral("ITEMD") : QStringLiteral("ITEM")).toString();
    for (int i = 0; i < cxGrid4CardView1->rowCount(); ++i) {
        if (cxGrid4CardView1->valor(i, 1).toString() != item) continue;
        // The card holds the line as it was read: ITEM, QTD, DESCR, SAIDPRODVALUN, SAIDPRODVALDESC.
        const std::pair<const char*, int> colunas[] = {{"SAIDPRODQUANT", 2}, {"DESCRICAO", 3}, {"SAIDPRODVALUN", 4}, {"SAIDPRODVALDESC", 5}};
        for (const auto& [coluna, c] : colunas) {
            const QString nome = QString::fromLatin1(coluna);
            if (l.enviado.contains(nome)
                && !Db::ValorConfere(l.enviado.value(nome), cxGrid4CardView1->valor(i, c), l.casas.value(nome, Db::CasasColuna(nome))))
                return false;
        }
        return true;
    }
    return false;
}

// Cancel closes without confirming; InfoQuantConfirmado stays false from FormShow.
void TFInfoQuantVenda::cxButton2Click() { reject(); }
