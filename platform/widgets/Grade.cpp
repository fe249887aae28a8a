#include "Grade.h"

#include "BotoesCelula.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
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
        const QHeaderView* h = grade_->tabela()->horizontalHeader();
        const int x0 = grade_->tabela()->x() + grade_->tabela()->viewport()->x();
        for (int c = 0; c < m->columnCount(); ++c) {
            if (h->isSectionHidden(c) || m->resumo(c) == TabelaModelo::Resumo::Nenhum) continue;
            const QRect r(x0 + h->sectionViewportPosition(c), 1, h->sectionSize(c), height() - 2);
            p.setPen(palette().mid().color());
            p.drawRect(r.adjusted(0, 0, -1, -1));
            p.setPen(palette().text().color());
            p.drawText(r.adjusted(3, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, m->resumoTexto(c));
        }
    }

private:
    Grade* grade_;
};

GradeTabela::GradeTabela(QWidget* parent) : QTableView(parent) {}

void GradeTabela::paintEvent(QPaintEvent* e)
{
    QTableView::paintEvent(e);
    if (textoVazio.isEmpty() || (model() && model()->rowCount() > 0)) return;
    QPainter p(viewport());
    p.setPen(palette().placeholderText().color());
    p.drawText(viewport()->rect().adjusted(0, 12, 0, 0), Qt::AlignHCenter | Qt::AlignTop, textoVazio);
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
    tabela_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabela_->verticalHeader()->hide();
    tabela_->verticalHeader()->setDefaultSectionSize(tabela_->fontMetrics().height() + 8);
    tabela_->horizontalHeader()->setSectionsMovable(true);
    tabela_->horizontalHeader()->setHighlightSections(false);
    tabela_->setItemDelegate(new BotoesCelulaDelegate(this, [this](const QModelIndex& i) { return botoes(i.column()); }));
    tabela_->viewport()->installEventFilter(this);
    setFocusProxy(tabela_);
    auto repintar = [this] { rodape_->update(); };
    connect(tabela_->horizontalHeader(), &QHeaderView::sectionResized, this, repintar);
    connect(tabela_->horizontalHeader(), &QHeaderView::sectionMoved, this, repintar);
    connect(tabela_->horizontalScrollBar(), &QScrollBar::valueChanged, this, repintar);
}

void Grade::definirModelo(TabelaModelo* m)
{
    modelo_ = m;
    tabela_->setModel(m);
    auto repintar = [this] { rodape_->update(); };
    connect(m, &QAbstractItemModel::modelReset, rodape_, repintar);
    connect(m, &QAbstractItemModel::rowsInserted, rodape_, repintar);
    connect(m, &QAbstractItemModel::rowsRemoved, rodape_, repintar);
    connect(m, &QAbstractItemModel::dataChanged, rodape_, repintar);
    connect(tabela_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& atual) { emit linhaMudou(atual.isValid() ? atual.row() : -1); });
    bool algum = false;
    for (int c = 0; c < m->columnCount(); ++c) algum = algum || m->resumo(c) != TabelaModelo::Resumo::Nenhum;
    rodape_->setVisible(algum);
}

void Grade::definirTextoVazio(const QString& t)
{
    tabela_->textoVazio = t;
    tabela_->viewport()->update();
}

void Grade::rodapeVisivel(bool v) { rodape_->setVisible(v); }
bool Grade::rodapeVisivel() const { return !rodape_->isHidden(); }
QString Grade::rodapeTexto(int coluna) const { return modelo_ ? modelo_->resumoTexto(coluna) : QString(); }

void Grade::definirBotoes(int coluna, const QStringList& legendas)
{
    if (legendas.isEmpty()) botoes_.remove(coluna);
    else botoes_.insert(coluna, legendas);
    tabela_->viewport()->update();
}

QRect Grade::botaoRetangulo(int linha, int coluna, int botao) const
{
    if (!modelo_) return {};
    const QRect celula = tabela_->visualRect(modelo_->index(linha, coluna));
    if (!celula.isValid()) return {};
    return BotaoCelulaRetangulo(celula, tabela_->fontMetrics(), botoes_.value(coluna), botao);
}

bool Grade::eventFilter(QObject* o, QEvent* e)
{
    if (o == tabela_->viewport() && e->type() == QEvent::MouseButtonRelease && modelo_) {
        const auto* me = static_cast<QMouseEvent*>(e);
        const QModelIndex i = tabela_->indexAt(me->position().toPoint());
        if (i.isValid() && botoes_.contains(i.column())) {
            for (int n = 0; n < botoes_.value(i.column()).size(); ++n) {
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
    const QModelIndex i = tabela_->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void Grade::linhaDefinir(int linha)
{
    if (!modelo_ || linha < 0 || linha >= modelo_->rowCount()) return;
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
    for (int c = 0; c < modelo_->columnCount(); ++c)
        l.push_back({c + 1, h->visualIndex(c), h->sectionSize(c), !h->isSectionHidden(c), modelo_->titulo(c)});
    return l;
}

void Grade::aplicarLayout(const std::vector<ColunaLayout>& l)
{
    if (!modelo_) return;
    QHeaderView* h = tabela_->horizontalHeader();
    // In the order of their places, so that each move lands where it was saved.
    std::vector<ColunaLayout> ordem = l;
    std::stable_sort(ordem.begin(), ordem.end(), [](const auto& a, const auto& b) { return a.posicao < b.posicao; });
    for (const ColunaLayout& c : ordem) {
        const int logica = c.coluna - 1;
        if (logica < 0 || logica >= modelo_->columnCount()) continue;
        if (!c.visivel) {
            h->hideSection(logica);
            continue;
        }
        h->showSection(logica);
        if (c.posicao >= 0 && c.posicao < h->count()) h->moveSection(h->visualIndex(logica), c.posicao);
        if (c.tamanho >= 0) h->resizeSection(logica, c.tamanho);
    }
    rodape_->update();
}

void Grade::colunaVisivel(int coluna, bool v)
{
    tabela_->horizontalHeader()->setSectionHidden(coluna, !v);
    rodape_->update();
}

bool Grade::colunaVisivel(int coluna) const { return !tabela_->horizontalHeader()->isSectionHidden(coluna); }
