/*
 * A modal picker of cost-centre accounts for the grade given in PesqCentCusto. FormShow clears the
 * choice and the list and builds the base query. A search adds a name filter and fills a
 * three-column model. Choosing, from any of its ways in, copies the current row's account and name
 * into PesqCentCusto, marks it chosen and accepts. Incluir opens TFCadGeral and takes an account
 * saved there. The caller sets the grade before opening and reads the result from the same global
 * afterwards.
 */
#include "UPesqCentCusto.h"

#include "UCadGeral.h"
#include "UDM1.h"
#include "UFunctions.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <functional>

// Shared with the caller: the grade goes in, and the chosen flag, account and name come out.
PesqCentCustoVariaveis PesqCentCusto;

namespace {
// The "Conta" column: the account with a choose button at its right edge.
class ContaBotao : public QStyledItemDelegate {
public:
    ContaBotao(QObject* pai, std::function<void()> escolher) : QStyledItemDelegate(pai), escolher_(std::move(escolher)) {}
    // A 21-pixel strip at the cell's right edge, one pixel in from the top and bottom. A cell
    // spanning x 0 to 119 gets a button from 98 to 118.
    static QRect botao(const QRect& celula) { return QRect(celula.right() - 21, celula.top() + 1, 21, celula.height() - 2); }
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        QStyleOptionViewItem texto = o;
        // The text ends one pixel before the button so that it is not drawn underneath it.
        texto.rect.setRight(botao(o.rect).left() - 1);
        QStyledItemDelegate::paint(p, texto, i);
        QStyleOptionButton b;
        b.rect = botao(o.rect);
        b.text = QStringLiteral("»");
        b.state = QStyle::State_Enabled;
        const QWidget* w = o.widget;
        (w ? w->style() : QApplication::style())->drawControl(QStyle::CE_PushButton, &b, p, w);
    }
    bool editorEvent(QEvent* e, QAbstractItemModel* m, const QStyleOptionViewItem& o, const QModelIndex& i) override
    {
        // Only a left-button release inside the button chooses, and the event is consumed. Every
        // other event, including a release elsewhere in the cell, gets the default handling.
        if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton
            && botao(o.rect).contains(static_cast<QMouseEvent*>(e)->position().toPoint())) {
            escolher_();
            return true;
        }
        return QStyledItemDelegate::editorEvent(e, m, o, i);
    }

private:
    std::function<void()> escolher_;
};
}
TFPesqCentCusto* FPesqCentCusto = nullptr;

TFPesqCentCusto::TFPesqCentCusto(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FPesqCentCusto"));
    ui::Abertura::instalar(this, [this] { FormShow(); });
    setWindowTitle(QStringLiteral("Pesquisar Centro de Custo"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    SBIncluir = new QPushButton(QStringLiteral("Incluir"), this);
    SBTransp = new QPushButton(QStringLiteral("Tranportar"), this);
    dxBarLargeButton2 = new QPushButton(QStringLiteral("Sair"), this);
    // With no focus and no default, these buttons never take Enter away from the edit or the grid.
    for (QPushButton* b : {SBIncluir, SBTransp, dxBarLargeButton2}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
    }
    cxButtonEdit1 = new QLineEdit(this);
    cxButtonEdit1->setObjectName(QStringLiteral("cxButtonEdit1"));
    QAction* buscar = cxButtonEdit1->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                               QLineEdit::TrailingPosition);
    // The third column holds only the » marker that a click on it acts on.
    ADOQPesq = new QStandardItemModel(0, 3, this);
    ADOQPesq->setHorizontalHeaderLabels({QStringLiteral("Conta"), QStringLiteral("Descrição"), QString()});
    cxGrid1 = new QTableView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setModel(ADOQPesq);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1->verticalHeader()->hide();
    cxGrid1->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    cxGrid1->setColumnWidth(0, 120);
    cxGrid1->setColumnWidth(2, 28);
    // The filter turns Enter in the grid into a choice; see eventFilter.
    cxGrid1->installEventFilter(this);

    auto* barra = new QHBoxLayout;
    barra->addWidget(SBIncluir);
    barra->addWidget(SBTransp);
    barra->addStretch();
    barra->addWidget(dxBarLargeButton2);
    auto* busca = new QHBoxLayout;
    busca->addWidget(new QLabel(QStringLiteral("Buscar:"), this));
    busca->addWidget(cxButtonEdit1);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(barra);
    raiz->addLayout(busca);
    raiz->addWidget(new QLabel(QStringLiteral("Listagem de contas"), this));
    raiz->addWidget(cxGrid1);
    LAviso = new QLabel(this);
    LAviso->setObjectName(QStringLiteral("LAviso"));
    LAviso->setStyleSheet(QStringLiteral("color: red"));
    LAviso->hide();
    raiz->addWidget(LAviso);
    resize(560, 420);

    connect(cxButtonEdit1, &QLineEdit::returnPressed, this, ui::guardado([this] { cxButtonEdit1PropertiesButtonClick(); }));
    connect(buscar, &QAction::triggered, this, ui::guardado([this] { cxButtonEdit1PropertiesButtonClick(); }));
    connect(cxGrid1, &QTableView::doubleClicked, this, ui::guardado([this](const QModelIndex&) { SBTranspClick(); }));
    // The account and the narrow last column carry the choose button.
    cxGrid1->setItemDelegateForColumn(0, new ContaBotao(cxGrid1, ui::guardado([this] { SBTranspClick(); })));
    connect(cxGrid1, &QTableView::clicked, this, ui::guardado([this](const QModelIndex& i) {
                // A click in the marker column chooses the row at once.
                if (i.column() == 2) SBTranspClick();
            }));
    connect(SBTransp, &QPushButton::clicked, this, ui::guardado([this] { SBTranspClick(); }));
    connect(SBIncluir, &QPushButton::clicked, this, ui::guardado([this] { SBIncluirClick(); }));
    // Closing with Sair leaves PesqCentCustoSelecionou false, as FormShow set it.
    connect(dxBarLargeButton2, &QPushButton::clicked, this, &QDialog::reject);
}

void TFPesqCentCusto::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (QScreen* tela = screen()) move(tela->availableGeometry().center() - rect().center());
}

void TFPesqCentCusto::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    // F1 includes and F2 chooses, both run through ui::Protegido; F3 closes without a choice.
    case Qt::Key_F1: ui::Protegido([this] { SBIncluirClick(); }); return;
    case Qt::Key_F2: ui::Protegido([this] { SBTranspClick(); }); return;
    case Qt::Key_F3: reject(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: return;   // Enter never closes the picker by itself
    default: QDialog::keyPressEvent(e);
    }
}

bool TFPesqCentCusto::eventFilter(QObject* o, QEvent* e)
{
    // Enter in the grid chooses the current row, and returning true keeps the view from handling
    // the key itself.
    if (o == cxGrid1 && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            ui::Protegido([this] { SBTranspClick(); });
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void TFPesqCentCusto::FormShow()
{
    PesqCentCusto.PesqCentCustoSelecionou = false;
    cxButtonEdit1->clear();
    LAviso->hide();
    ADOQPesq->removeRows(0, ADOQPesq->rowCount());
    // Kept for the searches of this opening; each search appends its own name filter to it.
    sqlBase_ = QStringLiteral("Select CONTCENT,NOMECENT From CENTRO_CUSTO Where GRAUCENT=%1").arg(PesqCentCusto.PesqCentCustoGraus);
    cxButtonEdit1->setFocus();
    setWindowTitle(QStringLiteral("Pesquisar centro de custo - contas do %1º Grau").arg(PesqCentCusto.PesqCentCustoGraus));
}

void TFPesqCentCusto::cxButtonEdit1PropertiesButtonClick()
{
    // The typed text, passed through AspasDuplicar, goes between % wildcards, so empty text
    // matches every non-null name of the grade.
    const QString sql = sqlBase_ + QStringLiteral(" and NOMECENT like '%") + AspasDuplicar(cxButtonEdit1->text())
                        + QStringLiteral("%'");
    // The rows of an earlier search never stand for this one: a read that
    // failed leaves the list empty, marked, and nothing to choose.
    ADOQPesq->removeRows(0, ADOQPesq->rowCount());
    ResultSet rs;
    try {
        rs = DM1->Abrir(sql).takeResult();
    } catch (const std::exception&) {
        LAviso->setText(QString::fromUtf8("A pesquisa não pôde ser lida: a lista está vazia. Pesquise de novo."));
        LAviso->show();
        cxButtonEdit1->setFocus();
        // The warning stays shown and the exception goes on to the caller; it is hidden again only
        // by a read that succeeds or by the next opening.
        throw;
    }
    LAviso->hide();
    // A column missing from the result gives an index of -1, and its cells stay blank.
    const int conta = rs.indice(QStringLiteral("CONTCENT"));
    const int nome = rs.indice(QStringLiteral("NOMECENT"));
    for (const QVariantList& l : rs.linhas) {
        QList<QStandardItem*> itens{new QStandardItem(conta >= 0 ? l.value(conta).toString() : QString()),
                                    new QStandardItem(nome >= 0 ? l.value(nome).toString() : QString()),
                                    new QStandardItem(QStringLiteral("»"))};
        ADOQPesq->appendRow(itens);
    }
    if (ADOQPesq->rowCount() > 0) {
        // The first row becomes current and the grid takes focus, so Enter or F2 picks it at once;
        // with no rows, focus returns to the edit.
        cxGrid1->setCurrentIndex(ADOQPesq->index(0, 0));
        cxGrid1->setFocus();
    } else {
        cxButtonEdit1->setFocus();
    }
}

void TFPesqCentCusto::SBTranspClick()
{
    const QModelIndex atual = cxGrid1->currentIndex();
    // With no current row, nothing is chosen and the dialog stays open.
    if (!atual.isValid()) return;
    PesqCentCusto.PesqCentCustoConta = ADOQPesq->item(atual.row(), 0)->text();
    PesqCentCusto.PesqCentCustoNome = ADOQPesq->item(atual.row(), 1)->text();
    PesqCentCusto.PesqCentCustoSelecionou = true;
    accept();
}

void TFPesqCentCusto::SBIncluirClick()
{
    // The dialog lives on the stack, and the global FCadGeral points to it only while it runs
    // modally.
    TFCadGeral dialogo(this);
    FCadGeral = &dialogo;
    // The shared CadGeral state is reset before the table and grade are set, so nothing from an
    // earlier opening carries over.
    CadGeralReiniciar();
    CadGeral.CadGeralTabela = QStringLiteral("CENTCUST");
    CadGeral.CadGeralGrau = PesqCentCusto.PesqCentCustoGraus;
    const int r = ui::ModalExecutar(dialogo);
    FCadGeral = nullptr;
    // Only an account this opening saved is chosen.
    if (r == QDialog::Accepted && CadGeral.CadGeralGravado && !CadGeral.CadGeralConta.isEmpty()) {
        PesqCentCusto.PesqCentCustoConta = CadGeral.CadGeralConta;
        PesqCentCusto.PesqCentCustoSelecionou = true;
        accept();
    }
}
