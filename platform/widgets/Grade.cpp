/*
 * A grid made of a table view, an optional filter row above it, a footer of column summaries
 * below, and a tree view that takes the table's place when rows are grouped by a column. The
 * TabelaModelo drives everything: the table shows it directly, and the tree is rebuilt from it
 * into a QStandardItemModel whose cells carry the source row in UserRole. The filter works out a
 * hidden-row list that the table, the tree, the footer sums and the current-row logic all read.
 * Footer and filter fields place themselves from the active header and follow resize, move and
 * scroll signals. Typing in the table jumps to the first row whose cell in the current column
 * starts with the typed text, accents and case aside.
 */
#include "Grade.h"

#include "BotoesCelula.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QStandardItemModel>
#include <QTreeView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

// The footer follows the table's columns: same places, same widths, same scroll.
class GradeRodape : public QWidget {
public:
    GradeRodape(Grade* g) : QWidget(g), grade_(g)
    {
        setObjectName(QStringLiteral("rodape"));
        setFixedHeight(fontMetrics().height() + 8);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        const TabelaModelo* m = grade_->modelo();
        if (!m) return;
        const QHeaderView* h = grade_->cabecalhoAtivo();
        const auto* vista = static_cast<QAbstractScrollArea*>(grade_->vistaAtiva());
        // x0 is where the active view's viewport starts inside the grid; with
        // sectionViewportPosition, which already includes the horizontal scroll, each box sits
        // under its column.
        const int x0 = vista->x() + vista->viewport()->x();
        for (int c = 0; c < m->columnCount(); ++c) {
            // Hidden columns and columns without a summary get no box; columns are visited by
            // logical index, so moved ones are followed through their header positions.
            if (h->isSectionHidden(c) || m->resumo(c) == TabelaModelo::Resumo::Nenhum) continue;
            const QRect r(x0 + h->sectionViewportPosition(c), 1, h->sectionSize(c), height() - 2);
            p.setPen(palette().mid().color());
            p.drawRect(r.adjusted(0, 0, -1, -1));
            p.setPen(palette().text().color());
            p.drawText(r.adjusted(3, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, grade_->rodapeTexto(c));
        }
    }

private:
    Grade* grade_;
};

// The filter row: a field over each column, placed and sized as the column is.
class GradeFiltro : public QWidget {
public:
    GradeFiltro(Grade* g) : QWidget(g), grade_(g)
    {
        setObjectName(QStringLiteral("filtroLinha"));
        setFixedHeight(fontMetrics().height() + 10);
    }

    void montar(int colunas)
    {
        // Rebuilding discards the old fields and any text in them; each new field reapplies the
        // whole filter at every keystroke.
        for (QLineEdit* e : campos) delete e;
        campos.clear();
        for (int c = 0; c < colunas; ++c) {
            auto* e = new QLineEdit(this);
            e->setObjectName(QStringLiteral("filtro%1").arg(c));
            e->setClearButtonEnabled(true);
            QObject::connect(e, &QLineEdit::textChanged, grade_, [this] { grade_->filtroAplicar(); });
            campos.push_back(e);
        }
        posicionar();
    }

    void posicionar()
    {
        const QHeaderView* h = grade_->cabecalhoAtivo();
        const auto* vista = static_cast<QAbstractScrollArea*>(grade_->vistaAtiva());
        const int x0 = vista->x() + vista->viewport()->x();
        // primeira is the leftmost visible column in visual order; the hint is shown only there
        // and only while every field is empty.
        int primeira = -1;
        for (int v = 0; v < h->count() && primeira < 0; ++v)
            if (!h->isSectionHidden(h->logicalIndex(v))) primeira = h->logicalIndex(v);
        bool vazio = true;
        for (const QLineEdit* e : campos) vazio = vazio && e->text().isEmpty();
        for (int c = 0; c < int(campos.size()); ++c) {
            QLineEdit* e = campos[size_t(c)];
            // Fields are indexed by logical column and follow the active header; a field past the
            // header's count is hidden.
            e->setVisible(c < h->count() && !h->isSectionHidden(c));
            if (c < h->count()) e->setGeometry(x0 + h->sectionViewportPosition(c), 1, h->sectionSize(c), height() - 2);
            e->setPlaceholderText(vazio && c == primeira ? dica : QString());
        }
    }

    std::vector<QLineEdit*> campos;
    QString dica;

protected:
    void resizeEvent(QResizeEvent*) override { posicionar(); }

private:
    Grade* grade_;
};

namespace {
// Case and accents aside: operators type "acucar" for "AÇÚCAR".
QString PesquisaDobrar(const QString& t)
{
    // Pure ASCII skips normalisation and is only case folded. Otherwise NFD splits each accented
    // letter into its base and a combining mark, the marks are dropped and the rest folded.
    // Example: "AÇÚCAR" decomposes into six letters plus two marks, loses the marks and folds to
    // "acucar".
    bool simples = true;
    for (QChar c : t) simples = simples && c.unicode() < 0x80;
    if (simples) return t.toCaseFolded();
    const QString d = t.normalized(QString::NormalizationForm_D);
    QString r;
    r.reserve(d.size());
    for (QChar c : d)
        if (c.category() != QChar::Mark_NonSpacing) r += c;
    return r.toCaseFolded();
}

// What a cell shows; an image column's caption, since it shows no text.
QString CelulaTexto(const QModelIndex& i)
{
    // The tooltip is used only when there is no display value at all; an empty string still counts
    // as a value.
    const QVariant v = i.data(Qt::DisplayRole);
    return v.isValid() ? v.toString() : i.data(Qt::ToolTipRole).toString();
}
}  // namespace

int PesquisaLinha(const QAbstractItemModel& m, int coluna, const QString& prefixo, const std::function<bool(int)>& oculta)
{
    // An out-of-range column or an empty prefix finds nothing.
    if (coluna < 0 || coluna >= m.columnCount() || prefixo.isEmpty()) return -1;
    const QString p = PesquisaDobrar(prefixo);
    // Only the start of each cell matters; twice the prefix leaves room for
    // letters whose accent is stored apart from them.
    const qsizetype trecho = 2 * p.size() + 2;
    for (int l = 0; l < m.rowCount(); ++l)
        if ((!oculta || !oculta(l)) && PesquisaDobrar(CelulaTexto(m.index(l, coluna)).left(trecho)).startsWith(p)) return l;
    return -1;
}

GradeTabela::GradeTabela(QWidget* parent) : QTableView(parent), pesquisaPausa_(new QTimer(this))
{
    // Single shot: the typed text is forgotten this long after the last key that found a row.
    pesquisaPausa_->setSingleShot(true);
    // Long enough for a name typed by someone who looks at the keys.
    pesquisaPausa_->setInterval(2000);
    connect(pesquisaPausa_, &QTimer::timeout, this, &GradeTabela::pesquisaLimpar);
}

void GradeTabela::definirPesquisa(bool v)
{
    pesquisa_ = v;
    // Turning the search on or off drops whatever was typed so far.
    pesquisaLimpar();
}

void GradeTabela::definirPesquisaIntervalo(int ms) { pesquisaPausa_->setInterval(ms); }
int GradeTabela::pesquisaIntervalo() const { return pesquisaPausa_->interval(); }

void GradeTabela::pesquisaLimpar()
{
    pesquisaPausa_->stop();
    // Repaints only when there was text, since the highlight is drawn from it.
    if (pesquisaTexto_.isEmpty()) return;
    pesquisaTexto_.clear();
    viewport()->update();
}

bool GradeTabela::pesquisaIr(const QString& texto)
{
    if (!model()) return false;
    const QHeaderView* h = horizontalHeader();
    // Searches the current cell's column; with no current cell, or a hidden column, the leftmost
    // visible column in visual order.
    int coluna = currentIndex().isValid() ? currentIndex().column() : -1;
    if (coluna < 0 || h->isSectionHidden(coluna)) {
        coluna = -1;
        for (int v = 0; v < h->count() && coluna < 0; ++v)
            if (!h->isSectionHidden(h->logicalIndex(v))) coluna = h->logicalIndex(v);
    }
    const int linha = PesquisaLinha(*model(), coluna, texto, [this](int l) { return isRowHidden(l); });
    if (linha < 0) return false;
    // Marks the move as the search's own, so currentChanged keeps the typed text instead of
    // clearing it.
    pesquisando_ = true;
    setCurrentIndex(model()->index(linha, coluna));
    pesquisando_ = false;
    scrollTo(currentIndex());
    // The text is stored only after a hit, so a key that finds nothing leaves both the old text
    // and the row.
    pesquisaTexto_ = texto;
    pesquisaPausa_->start();
    viewport()->update();
    return true;
}

void GradeTabela::keyboardSearch(const QString& texto)
{
    if (!pesquisa_ || texto.isEmpty()) return;
    // Space alone marks the row; nobody looks for a name by its leading blank.
    if (pesquisaTexto_.isEmpty() && texto.trimmed().isEmpty()) return;
    // A key that finds nothing is refused: what was found stays found.
    if (!pesquisaIr(pesquisaTexto_ + texto) && !pesquisaTexto_.isEmpty()) pesquisaPausa_->start();
}

void GradeTabela::keyPressEvent(QKeyEvent* e)
{
    // Backspace and Escape are taken only while a search is under way and no editor is open;
    // otherwise they keep their usual meaning.
    if (pesquisa_ && !pesquisaTexto_.isEmpty() && state() != EditingState) {
        if (e->key() == Qt::Key_Backspace) {
            // Backspace drops the last letter and jumps again; with nothing left, or no match for
            // the shorter text, the search ends.
            const QString menor = pesquisaTexto_.chopped(1);
            if (menor.isEmpty() || !pesquisaIr(menor)) pesquisaLimpar();
            e->accept();
            return;
        }
        // Esc ends the search, not the window.
        if (e->key() == Qt::Key_Escape) {
            pesquisaLimpar();
            e->accept();
            return;
        }
    }
    QTableView::keyPressEvent(e);
}

void GradeTabela::focusOutEvent(QFocusEvent* e)
{
    // Leaving the table ends the search.
    pesquisaLimpar();
    QTableView::focusOutEvent(e);
}

void GradeTabela::currentChanged(const QModelIndex& atual, const QModelIndex& anterior)
{
    QTableView::currentChanged(atual, anterior);
    // Any move not made by the search itself, by arrows or a click, ends it.
    if (!pesquisando_) pesquisaLimpar();
}

void GradeTabela::paintEvent(QPaintEvent* e)
{
    QTableView::paintEvent(e);
    // Drawn only over a cell with a display value, so an image column found through its tooltip
    // shows no highlight.
    if (!pesquisaTexto_.isEmpty() && currentIndex().isValid() && currentIndex().data(Qt::DisplayRole).isValid()) {
        // The part of the cell that was found, as the operator typed it.
        const QModelIndex i = currentIndex();
        const QString texto = CelulaTexto(i);
        const qsizetype procurado = PesquisaDobrar(pesquisaTexto_).size();
        qsizetype n = 0;
        while (n < texto.size() && PesquisaDobrar(texto.left(n)).size() < procurado) ++n;
        const QRect r = visualRect(i);
        const QFontMetrics fm = fontMetrics();
        const int margem = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
        const bool direita = i.data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight;
        // In a right-aligned cell the highlight starts where the whole text begins, found from the
        // text's full width.
        const int x = direita ? r.right() - margem - fm.horizontalAdvance(texto) : r.left() + margem;
        const QRect achado(x, r.top() + 2, fm.horizontalAdvance(texto.left(n)), r.height() - 4);
        QPainter p(viewport());
        // Colours swapped from the selection's, so the found part stands out inside the
        // highlighted current row.
        p.fillRect(achado, palette().highlightedText());
        p.setPen(palette().highlight().color());
        p.drawText(achado, Qt::AlignLeft | Qt::AlignVCenter, texto.left(n));
    }
    // The empty-table message is drawn only when one is set and there is no model or it has no
    // rows.
    if (textoVazio.isEmpty() || (model() && model()->rowCount() > 0)) return;
    QPainter p(viewport());
    p.setPen(palette().placeholderText().color());
    p.drawText(viewport()->rect().adjusted(0, 12, 0, 0), Qt::AlignHCenter | Qt::AlignTop, textoVazio);
}

namespace {
// The footer's sums stand under their columns wherever these go.
void rodapeSeguir(QHeaderView* cabecalho, QAbstractScrollArea* vista, QWidget* rodape)
{
    auto repintar = [rodape] { rodape->update(); };
    QObject::connect(cabecalho, &QHeaderView::sectionResized, rodape, repintar);
    QObject::connect(cabecalho, &QHeaderView::sectionMoved, rodape, repintar);
    QObject::connect(vista->horizontalScrollBar(), &QScrollBar::valueChanged, rodape, repintar);
}
}

Grade::Grade(QWidget* parent) : QWidget(parent), tabela_(new GradeTabela(this)), rodape_(new GradeRodape(this))
{
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(tabela_);
    l->addWidget(rodape_);
    rodape_->hide();
    tabela_->setObjectName(QStringLiteral("tabela"));
    tabela_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabela_->setSelectionMode(QAbstractItemView::SingleSelection);
    // No edit triggers: a cell opens an editor only when the code asks for one.
    tabela_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabela_->verticalHeader()->hide();
    tabela_->verticalHeader()->setDefaultSectionSize(tabela_->fontMetrics().height() + 8);
    tabela_->horizontalHeader()->setSectionsMovable(true);
    tabela_->horizontalHeader()->setHighlightSections(false);
    // One delegate draws each column's buttons and gives its drop-down editor, looking up per
    // column the captions set by definirBotoes and the lists set by definirLista.
    auto* delegado = new BotoesCelulaDelegate(this, [this](const QModelIndex& i) { return botoes(i.column()); });
    delegado->definirListas([this](const QModelIndex& i) { return listas_.value(i.column()); });
    tabela_->setItemDelegate(delegado);
    // This filter turns a mouse release over a drawn button into botaoClicado.
    tabela_->viewport()->installEventFilter(this);
    // Focus given to the grid goes to the table.
    setFocusProxy(tabela_);
    rodapeSeguir(tabela_->horizontalHeader(), tabela_, rodape_);
    // A hidden column reads 0 wide: the layout keeps the width it last had.
    connect(tabela_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int c, int, int largura) {
        if (largura > 0) larguras_[c] = largura;
    });
    tabela_->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tabela_->horizontalHeader(), &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        const int c = tabela_->horizontalHeader()->logicalIndexAt(p);
        // The table's header offers the menu only when agrupavel_ is set; the tree's header offers
        // it without that check.
        if (agrupavel_ && c >= 0) cabecalhoMenu(c)->popup(tabela_->horizontalHeader()->mapToGlobal(p));
    });
}

QHeaderView* Grade::cabecalhoAtivo() const
{
    // The tree counts as active only while grouped and built; footer and filter fields place
    // themselves from this header.
    return agrupamento_ >= 0 && arvore_ ? arvore_->header() : tabela_->horizontalHeader();
}

QWidget* Grade::vistaAtiva() const
{
    return agrupamento_ >= 0 && arvore_ ? static_cast<QWidget*>(arvore_) : tabela_;
}

QMenu* Grade::cabecalhoMenu(int coluna)
{
    // One menu is kept and reused: each request clears it and rebuilds it for the clicked column.
    if (!menu_) {
        menu_ = new QMenu(this);
        menu_->setObjectName(QStringLiteral("menuCabecalho"));
    }
    menu_->clear();
    if (!modelo_) return menu_;
    QAction* a = menu_->addAction(QStringLiteral("Agrupar por esta coluna"), this, [this, coluna] { agrupar(coluna); });
    a->setObjectName(QStringLiteral("acaoAgrupar"));
    // Grouping again by the current column is disabled, as is a click outside every column (-1).
    a->setEnabled(coluna >= 0 && coluna < modelo_->columnCount() && coluna != agrupamento_);
    QAction* d = menu_->addAction(QStringLiteral("Desagrupar"), this, [this] { agrupar(-1); });
    d->setObjectName(QStringLiteral("acaoDesagrupar"));
    d->setEnabled(agrupamento_ >= 0);
    return menu_;
}

QString Grade::grupoTexto(const TabelaModelo::Grupo& g) const
{
    // The caption is the grouping column's title and value, then the summaries over the group's
    // rows in parentheses. A count summary goes first, once, whichever column carries it, prefixed
    // with grupoContagem_; every other summary follows as its column title, a space and its value.
    if (!modelo_ || agrupamento_ < 0) return {};
    QStringList partes;
    bool contado = false;
    for (int c = 0; c < modelo_->columnCount(); ++c) {
        const auto r = modelo_->resumo(c);
        if (r == TabelaModelo::Resumo::Nenhum) continue;
        if (r == TabelaModelo::Resumo::Contagem) {
            if (!contado) partes.prepend(grupoContagem_ + modelo_->resumoTexto(c, g.linhas));
            contado = true;
            continue;
        }
        partes << modelo_->titulo(c) + QLatin1Char(' ') + modelo_->resumoTexto(c, g.linhas);
    }
    // The value is the first row's text in the grouping column, or the group's raw value when that
    // text is empty.
    QString valor = g.linhas.empty() ? QString() : modelo_->texto(g.linhas.front(), agrupamento_);
    if (valor.isEmpty()) valor = g.valor.toString();
    QString t = modelo_->titulo(agrupamento_) + QStringLiteral(": ") + valor;
    if (!partes.isEmpty()) t += QStringLiteral(" (") + partes.join(QStringLiteral(", ")) + QLatin1Char(')');
    return t;
}

void Grade::agrupar(int coluna)
{
    // No model, or a column past the model's end, means ungroup.
    if (!modelo_ || coluna >= modelo_->columnCount()) coluna = -1;
    // The current source row is read from the tree before the switch, so the same row stays
    // current in whichever view follows.
    const int anterior = agrupamento_ >= 0 ? linhaAtual() : -1;
    agrupamento_ = coluna;
    if (coluna < 0) {
        if (arvore_) arvore_->hide();
        tabela_->show();
        if (anterior >= 0) linhaDefinir(anterior);
        rodape_->update();
        return;
    }
    if (!arvore_) {
        // The tree is built on the first grouping and kept, hidden, for later ones.
        arvore_ = new QTreeView(this);
        arvore_->setObjectName(QStringLiteral("grupos"));
        arvoreModelo_ = new QStandardItemModel(arvore_);
        arvore_->setModel(arvoreModelo_);
        arvore_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        arvore_->setSelectionBehavior(QAbstractItemView::SelectRows);
        arvore_->setUniformRowHeights(true);
        arvore_->header()->setSectionsMovable(true);
        arvore_->header()->setStretchLastSection(false);
        arvore_->header()->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(arvore_->header(), &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
            const int c = arvore_->header()->logicalIndexAt(p);
            cabecalhoMenu(c)->popup(arvore_->header()->mapToGlobal(p));
        });
        rodapeSeguir(arvore_->header(), arvore_, rodape_);
        static_cast<QVBoxLayout*>(QWidget::layout())->insertWidget(1, arvore_);
        connect(arvore_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex&) {
            // Row changes in the tree report the source row, like the table's, but only while
            // grouped.
            if (agrupamento_ >= 0) emit linhaMudou(linhaAtual());
        });
    }
    arvoreMontar();
    tabela_->hide();
    arvore_->show();
    // With nothing yet current from the tree, the table's current row is carried over.
    if (anterior >= 0 || tabela_->currentIndex().isValid()) linhaDefinir(anterior >= 0 ? anterior : tabela_->currentIndex().row());
    rodape_->update();
}

void Grade::arvoreMontar()
{
    if (!arvore_ || agrupamento_ < 0 || !modelo_) return;
    // Rebuilt from scratch: every model change, filter change and regrouping clears and refills
    // the whole tree.
    arvoreModelo_->clear();
    QStringList titulos;
    for (int c = 0; c < modelo_->columnCount(); ++c) titulos << modelo_->titulo(c);
    arvoreModelo_->setHorizontalHeaderLabels(titulos);
    // g is a copy, so rows the filter removes leave the model's groups alone; a group left empty
    // is not shown.
    for (TabelaModelo::Grupo g : modelo_->grupos(agrupamento_)) {
        if (filtrando()) {
            std::erase_if(g.linhas, [this](int l) { return linhaFiltrada(l); });
            if (g.linhas.empty()) continue;
        }
        auto* grupo = new QStandardItem(grupoTexto(g));
        // Group rows carry -1 in UserRole and leaf cells their source row, which linhaAtual and
        // linhaDefinir read; a group row as current reads as no row.
        grupo->setData(-1, Qt::UserRole);
        QFont negrito = arvore_->font();
        negrito.setBold(true);
        grupo->setFont(negrito);
        for (int l : g.linhas) {
            QList<QStandardItem*> celulas;
            for (int c = 0; c < modelo_->columnCount(); ++c) {
                const QModelIndex i = modelo_->index(l, c);
                auto* item = new QStandardItem(modelo_->texto(l, c));
                const QVariant marca = modelo_->data(i, Qt::CheckStateRole);
                if (marca.isValid()) {
                    // A check cell shows only its state, read-only, with its text dropped.
                    item->setText({});
                    item->setCheckState(Qt::CheckState(marca.toInt()));
                    item->setCheckable(false);
                }
                const QVariant icone = modelo_->data(i, Qt::DecorationRole);
                if (icone.isValid()) item->setData(icone, Qt::DecorationRole);
                const QVariant alinhamento = modelo_->data(i, Qt::TextAlignmentRole);
                if (alinhamento.isValid()) item->setData(alinhamento, Qt::TextAlignmentRole);
                item->setData(l, Qt::UserRole);
                celulas << item;
            }
            grupo->appendRow(celulas);
        }
        arvoreModelo_->appendRow(grupo);
        // The group's caption spans every column.
        arvore_->setFirstColumnSpanned(arvoreModelo_->rowCount() - 1, {}, true);
    }
    // The same columns as the table: hidden, moved and as wide.
    const QHeaderView* t = tabela_->horizontalHeader();
    QHeaderView* h = arvore_->header();
    for (int v = 0; v < t->count(); ++v) {
        const int logica = t->logicalIndex(v);
        h->setSectionHidden(logica, t->isSectionHidden(logica));
        // Placed in the table's visual order one position at a time, left to right, so each move
        // settles that position for good.
        h->moveSection(h->visualIndex(logica), v);
        h->resizeSection(logica, t->sectionSize(logica));
    }
    arvore_->expandAll();
}

void Grade::definirModelo(TabelaModelo* m)
{
    modelo_ = m;
    // Saved widths belong to the previous model's columns.
    larguras_.clear();
    tabela_->setModel(m);
    auto repintar = [this] { rodape_->update(); };
    connect(m, &QAbstractItemModel::modelReset, rodape_, repintar);
    connect(m, &QAbstractItemModel::rowsInserted, rodape_, repintar);
    connect(m, &QAbstractItemModel::rowsRemoved, rodape_, repintar);
    connect(m, &QAbstractItemModel::dataChanged, rodape_, repintar);
    // A grouped grid follows its rows.
    auto remontar = [this] { if (agrupamento_ >= 0) arvoreMontar(); };
    connect(m, &QAbstractItemModel::modelReset, this, remontar);
    connect(m, &QAbstractItemModel::rowsInserted, this, remontar);
    connect(m, &QAbstractItemModel::rowsRemoved, this, remontar);
    connect(m, &QAbstractItemModel::dataChanged, this, remontar);
    // New or changed rows go through the filter too (the view shows a reset model whole).
    auto refiltrar = [this] { if (filtrando()) filtroAplicar(); };
    connect(m, &QAbstractItemModel::modelReset, this, refiltrar);
    connect(m, &QAbstractItemModel::rowsInserted, this, refiltrar);
    connect(m, &QAbstractItemModel::rowsRemoved, this, refiltrar);
    connect(m, &QAbstractItemModel::dataChanged, this, refiltrar);
    if (filtro_) filtro_->montar(m->columnCount());
    // A reset drops the typed search, since the found row may be gone.
    connect(m, &QAbstractItemModel::modelReset, tabela_, &GradeTabela::pesquisaLimpar);
    connect(tabela_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& atual) { emit linhaMudou(atual.isValid() ? atual.row() : -1); });
    bool algum = false;
    for (int c = 0; c < m->columnCount(); ++c) algum = algum || m->resumo(c) != TabelaModelo::Resumo::Nenhum;
    // The footer shows only when some column has a summary; rodapeVisivel can still change that.
    rodape_->setVisible(algum);
}

void Grade::definirTextoVazio(const QString& t)
{
    tabela_->textoVazio = t;
    tabela_->viewport()->update();
}

void Grade::rodapeVisivel(bool v) { rodape_->setVisible(v); }
bool Grade::rodapeVisivel() const { return !rodape_->isHidden(); }
QString Grade::rodapeTexto(int coluna) const
{
    if (!modelo_) return {};
    // While filtering, summaries cover only the rows still shown.
    return filtrando() ? modelo_->resumoTexto(coluna, linhasVisiveis()) : modelo_->resumoTexto(coluna);
}

void Grade::definirFiltro(bool v, const QString& dica)
{
    if (!v) {
        if (!filtro_) return;
        // Turning the filter off clears its text first, so every row shows again.
        filtroLimpar();
        filtro_->hide();
        return;
    }
    if (!filtro_) {
        filtro_ = new GradeFiltro(this);
        static_cast<QVBoxLayout*>(QWidget::layout())->insertWidget(0, filtro_);
        auto posicionar = [this] { filtro_->posicionar(); };
        // Only the table's header moves the fields; posicionar reads the active header each time
        // it runs.
        for (QHeaderView* h : {tabela_->horizontalHeader()}) {
            connect(h, &QHeaderView::sectionResized, filtro_, posicionar);
            connect(h, &QHeaderView::sectionMoved, filtro_, posicionar);
        }
        connect(tabela_->horizontalScrollBar(), &QScrollBar::valueChanged, filtro_, posicionar);
        if (modelo_) filtro_->montar(modelo_->columnCount());
    }
    filtro_->dica = dica;
    filtro_->show();
    filtro_->posicionar();
}

bool Grade::filtroVisivel() const { return filtro_ && !filtro_->isHidden(); }

QLineEdit* Grade::filtroCampo(int coluna) const
{
    if (!filtro_ || coluna < 0 || coluna >= int(filtro_->campos.size())) return nullptr;
    return filtro_->campos[size_t(coluna)];
}

void Grade::filtrar(int coluna, const QString& texto)
{
    if (QLineEdit* e = filtroCampo(coluna)) e->setText(texto);
}

QString Grade::filtro(int coluna) const
{
    const QLineEdit* e = filtroCampo(coluna);
    return e ? e->text() : QString();
}

void Grade::filtroLimpar()
{
    if (!filtro_) return;
    for (QLineEdit* e : filtro_->campos) {
        // Signals blocked, so clearing several fields applies the filter once, below, rather than
        // once per field.
        QSignalBlocker b(e);
        e->clear();
    }
    filtroAplicar();
}

bool Grade::filtrando() const
{
    if (!filtro_ || !modelo_) return false;
    for (const QLineEdit* e : filtro_->campos)
        if (!e->text().isEmpty()) return true;
    return false;
}

bool Grade::linhaFiltrada(int linha) const
{
    // ocultas_ counts only while some field has text, so an old list with every field empty hides
    // nothing.
    return filtrando() && linha >= 0 && linha < int(ocultas_.size()) && ocultas_[size_t(linha)];
}

std::vector<int> Grade::linhasVisiveis() const
{
    std::vector<int> l;
    if (!modelo_) return l;
    for (int r = 0; r < modelo_->rowCount(); ++r)
        if (!linhaFiltrada(r)) l.push_back(r);
    return l;
}

void Grade::filtroAplicar()
{
    if (!modelo_) return;
    // Worked out once per change, since the footer asks at every paint.
    ocultas_.assign(size_t(modelo_->rowCount()), false);
    if (filtrando()) {
        for (int r = 0; r < modelo_->rowCount(); ++r)
            for (int c = 0; c < int(filtro_->campos.size()) && c < modelo_->columnCount(); ++c) {
                const QString t = filtro_->campos[size_t(c)]->text();
                // A row is hidden when any non-empty field's text does not occur, case aside,
                // anywhere in that column's text: fields combine by AND and match inside the cell,
                // not just at its start, with accents compared as typed. Example: "ana" in a name
                // field and "12" in a code field keep only rows holding both.
                if (!t.isEmpty() && !modelo_->texto(r, c).contains(t, Qt::CaseInsensitive)) {
                    ocultas_[size_t(r)] = true;
                    break;
                }
            }
    }
    for (int r = 0; r < modelo_->rowCount(); ++r) tabela_->setRowHidden(r, ocultas_[size_t(r)]);
    // The focus leaves a row the filter hides.
    const int atual = tabela_->currentIndex().isValid() ? tabela_->currentIndex().row() : -1;
    if (atual >= 0 && tabela_->isRowHidden(atual)) {
        const std::vector<int> v = linhasVisiveis();
        // When every row is hidden the table is left with no current cell.
        if (v.empty()) tabela_->setCurrentIndex({});
        else linhaDefinir(v.front());
    }
    if (filtro_) filtro_->posicionar();
    if (agrupamento_ >= 0) arvoreMontar();
    rodape_->update();
}

void Grade::definirBotoes(int coluna, const QStringList& legendas)
{
    // An empty caption list removes the column's buttons.
    if (legendas.isEmpty()) botoes_.remove(coluna);
    else botoes_.insert(coluna, legendas);
    tabela_->viewport()->update();
}

void Grade::definirLista(int coluna, const QStringList& itens)
{
    if (itens.isEmpty()) listas_.remove(coluna);
    else listas_.insert(coluna, itens);
}

QRect Grade::botaoRetangulo(int linha, int coluna, int botao) const
{
    if (!modelo_) return {};
    const QRect celula = tabela_->visualRect(modelo_->index(linha, coluna));
    // A cell off the screen gives an empty rectangle.
    if (!celula.isValid()) return {};
    return BotaoCelulaRetangulo(celula, tabela_->fontMetrics(), botoes_.value(coluna), botao);
}

bool Grade::eventFilter(QObject* o, QEvent* e)
{
    // Only the release is taken; the press still reaches the table, which selects as usual.
    if (o == tabela_->viewport() && e->type() == QEvent::MouseButtonRelease && modelo_) {
        const auto* me = static_cast<QMouseEvent*>(e);
        const QModelIndex i = tabela_->indexAt(me->position().toPoint());
        if (i.isValid() && botoes_.contains(i.column())) {
            for (int n = 0; n < botoes_.value(i.column()).size(); ++n) {
                // Hit-tested with the same rectangles the delegate painted; the release is
                // consumed so the table does not also act on it.
                if (botaoRetangulo(i.row(), i.column(), n).contains(me->position().toPoint())) {
                    tabela_->setCurrentIndex(i);
                    emit botaoClicado(i.row(), i.column(), n);
                    return true;
                }
            }
        }
    }
    return QWidget::eventFilter(o, e);
}

int Grade::linhaAtual() const
{
    if (agrupamento_ >= 0 && arvore_) {
        const QModelIndex a = arvore_->currentIndex();
        // Column 0's sibling holds the source row; a group row gives -1.
        return a.isValid() ? a.siblingAtColumn(0).data(Qt::UserRole).toInt() : -1;
    }
    const QModelIndex i = tabela_->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void Grade::edicaoConcluir()
{
    if (!tabela_->editando()) return;
    // The open editor is the focused widget's ancestor that sits on the viewport.
    QWidget* editor = QApplication::focusWidget();
    while (editor && editor->parentWidget() != tabela_->viewport()) editor = editor->parentWidget();
    if (!editor) return;
    QAbstractItemDelegate* d = tabela_->itemDelegate();
    // The delegate's own signals make the view write the value to the model and then close the
    // editor.
    emit d->commitData(editor);
    emit d->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void Grade::linhaDefinir(int linha)
{
    if (!modelo_ || linha < 0 || linha >= modelo_->rowCount()) return;
    if (agrupamento_ >= 0 && arvore_) {
        // In the tree, a linear search over every group's leaves for the source row; a row the
        // filter removed is not found and nothing changes.
        for (int g = 0; g < arvoreModelo_->rowCount(); ++g) {
            const QStandardItem* grupo = arvoreModelo_->item(g);
            for (int f = 0; f < grupo->rowCount(); ++f)
                if (grupo->child(f)->data(Qt::UserRole).toInt() == linha) {
                    arvore_->setCurrentIndex(grupo->child(f)->index());
                    arvore_->scrollTo(grupo->child(f)->index());
                    return;
                }
        }
        return;
    }
    // Keeps the current column when there is one; a hidden column gives way to the leftmost
    // visible one in visual order.
    int coluna = tabela_->currentIndex().isValid() ? tabela_->currentIndex().column() : 0;
    const QHeaderView* h = tabela_->horizontalHeader();
    if (h->isSectionHidden(coluna)) coluna = h->logicalIndex(0);
    for (int v = 0; v < h->count() && h->isSectionHidden(coluna); ++v) coluna = h->logicalIndex(v);
    tabela_->setCurrentIndex(modelo_->index(linha, coluna));
    tabela_->scrollTo(modelo_->index(linha, coluna));
}

std::vector<ColunaLayout> Grade::layout() const
{
    std::vector<ColunaLayout> l;
    if (!modelo_) return l;
    const QHeaderView* h = tabela_->horizontalHeader();
    for (int c = 0; c < modelo_->columnCount(); ++c) {
        const bool oculta = h->isSectionHidden(c);
        // Columns are saved 1-based with their visual place; a hidden one saves the last width it
        // showed, or -1 when it never had one.
        l.push_back({c + 1, h->visualIndex(c), oculta ? larguras_.value(c, -1) : h->sectionSize(c), !oculta, modelo_->titulo(c)});
    }
    return l;
}

void Grade::aplicarLayout(const std::vector<ColunaLayout>& l)
{
    if (!modelo_) return;
    QHeaderView* h = tabela_->horizontalHeader();
    // In the order of their places, so that each move lands where it was saved.
    std::vector<ColunaLayout> ordem = l;
    // Example: saved places 2, 0, 1 are applied as 0, 1, 2, so a later move cannot displace a
    // column already put in a lower place.
    std::stable_sort(ordem.begin(), ordem.end(), [](const auto& a, const auto& b) { return a.posicao < b.posicao; });
    for (const ColunaLayout& c : ordem) {
        const int logica = c.coluna - 1;
        // Entries for columns the model does not have are skipped.
        if (logica < 0 || logica >= modelo_->columnCount()) continue;
        if (!c.visivel) {
            h->hideSection(logica);
            continue;
        }
        h->showSection(logica);
        if (c.posicao >= 0 && c.posicao < h->count()) h->moveSection(h->visualIndex(logica), c.posicao);
        // 0 is a hidden column's width saved as it read: keep the width it has.
        if (c.tamanho > 0) h->resizeSection(logica, c.tamanho);
    }
    rodape_->update();
}

void Grade::colunaVisivel(int coluna, bool v)
{
    tabela_->horizontalHeader()->setSectionHidden(coluna, !v);
    // Keeps the tree's header in step, so the grouped view hides the same columns.
    if (arvore_) arvore_->header()->setSectionHidden(coluna, !v);
    rodape_->update();
}

bool Grade::colunaVisivel(int coluna) const { return !tabela_->horizontalHeader()->isSectionHidden(coluna); }
