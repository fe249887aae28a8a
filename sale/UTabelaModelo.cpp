/*
 * Implements a table model that stores rows as QVariant lists under a fixed list of column titles,
 * and a two-column read-only view on it whose rows are addressed by name. Columns given a count of
 * places display their values as Money in that many places and align right; other columns show
 * values as they are. GradeVertical keeps nomes_ in step with the model's rows, so a name's
 * position in that list is its row index. An unknown name gives index -1, which every model method
 * here rejects.
 */
#include "UTabelaModelo.h"

#include "platform/money/Money.h"

#include <QHeaderView>

TabelaModelo::TabelaModelo(const QStringList& titulos, QObject* parent) : QAbstractTableModel(parent), titulos_(titulos) {}

QVariant TabelaModelo::data(const QModelIndex& i, int role) const
{
    if (!i.isValid() || i.row() >= rowCount() || i.column() >= columnCount()) return {};
    const QVariant& v = linhas_[size_t(i.row())].value(i.column());
    if (role == Qt::DisplayRole) {
        const int c = casas(i.column());
        // A negative place count, or an invalid or null value, is returned unformatted, so empty
        // cells stay empty instead of showing zero.
        if (c < 0 || !v.isValid() || v.isNull()) return v;
        // Money columns show their values with the column's places; a text that
        // is not a number (a caption in a vertical grid) stays as it is.
        if (v.metaType().id() == QMetaType::QString) {
            const auto m = Money::parse(v.toString());
            return m ? QVariant(m->toBr(c)) : v;
        }
        // Values that are not text, such as numbers read from a query, go through
        // Money::fromVariant and are shown with c places.
        return Money::fromVariant(v).toBr(c);
    }
    if (role == Qt::EditRole) return v;
    if (role == Qt::TextAlignmentRole && casas(i.column()) >= 0) return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant TabelaModelo::headerData(int secao, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole || o != Qt::Horizontal || secao < 0 || secao >= titulos_.size()) return {};
    return titulos_[secao];
}

void TabelaModelo::limpar()
{
    beginResetModel();
    linhas_.clear();
    endResetModel();
}

int TabelaModelo::adicionar(const QVariantList& linha)
{
    const int n = rowCount();
    // The row goes at the end, so its index is the row count before the insert, and that index is
    // returned.
    beginInsertRows({}, n, n);
    // Short rows are padded with empty values up to the title count, so a later write to any
    // titled column lands on an existing slot; longer rows are kept whole.
    QVariantList l = linha;
    while (l.size() < titulos_.size()) l << QVariant();
    linhas_.push_back(l);
    endInsertRows();
    return n;
}

QVariant TabelaModelo::valor(int linha, int coluna) const
{
    if (linha < 0 || linha >= rowCount()) return {};
    return linhas_[size_t(linha)].value(coluna);
}

void TabelaModelo::definir(int linha, int coluna, const QVariant& v)
{
    // An out-of-range row or column is ignored without error; this includes the -1 that
    // GradeVertical passes for an unknown name.
    if (linha < 0 || linha >= rowCount() || coluna < 0 || coluna >= columnCount()) return;
    linhas_[size_t(linha)][coluna] = v;
    emit dataChanged(index(linha, coluna), index(linha, coluna));
}

void TabelaModelo::definirCasas(int coluna, int c)
{
    casas_.insert(coluna, c);
    // The whole column is signalled so existing rows redraw with the new places; with no rows
    // nothing is emitted.
    if (rowCount() > 0) emit dataChanged(index(0, coluna), index(rowCount() - 1, coluna));
}

// Two untitled columns: the caption in column 0 and the value in column 1, which definir, valor
// and legenda address.
GradeVertical::GradeVertical(QWidget* parent) : QTableView(parent), modelo_(new TabelaModelo({QString(), QString()}, this))
{
    setModel(modelo_);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->setDefaultSectionSize(24);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
}

int GradeVertical::indice(const QString& nome) const { return int(nomes_.indexOf(nome)); }

void GradeVertical::linhaAdicionar(const QString& nome, const QString& legenda, const QVariant& valor)
{
    // The name and the model row are appended together so that their positions stay equal; for a
    // duplicate name indexOf finds the first row, so the later one cannot be reached by name.
    nomes_ << nome;
    modelo_->adicionar({legenda, valor});
}

void GradeVertical::definir(const QString& nome, const QVariant& valor) { modelo_->definir(indice(nome), 1, valor); }

QVariant GradeVertical::valor(const QString& nome) const { return modelo_->valor(indice(nome), 1); }

QString GradeVertical::legenda(const QString& nome) const { return modelo_->valor(indice(nome), 0).toString(); }

void GradeVertical::linhaVisivel(const QString& nome, bool visivel)
{
    const int i = indice(nome);
    // An unknown name is ignored.
    if (i >= 0) setRowHidden(i, !visivel);
}

bool GradeVertical::linhaVisivel(const QString& nome) const
{
    const int i = indice(nome);
    return i >= 0 && !isRowHidden(i);
}
