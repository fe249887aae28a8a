/*
 * Keeps rows as loaded lists of QVariant, and each view column reaches its item through an
 * optional column-to-item map, so bruto is the one path from a column to a raw value. data turns
 * that raw value into what each role asks for, in a fixed order: image columns, then check-box
 * columns, then masked columns, then columns with decimal places, with alignment and row colours
 * after. Footer summaries and groups read raw values rather than displayed text, so sums stay
 * exact. GradeVertical wraps a two-column model (caption, value), finds rows by name through a
 * list kept parallel to the rows, and draws and hit-tests value-column buttons through the cell
 * delegate.
 */
#include "TabelaModelo.h"

#include "BotoesCelula.h"
#include "MascaraNumero.h"

#include "platform/money/Money.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <algorithm>

TabelaModelo::TabelaModelo(const QStringList& titulos, QObject* parent) : QAbstractTableModel(parent), titulos_(titulos) {}

// The caller must pass a row in range; this is not checked here. An unmapped column (-1) or an
// item past the end of the row gives an invalid QVariant.
QVariant TabelaModelo::bruto(int linha, int coluna) const
{
    const int o = origem(coluna);
    if (o < 0) return {};
    return linhas_[size_t(linha)].value(o);
}

// The order of the branches matters: an image column answers only decoration, tooltip, accessible
// text and edit, and a check-box column only check state and edit, so neither ever gets display
// text, alignment or row colours.
QVariant TabelaModelo::data(const QModelIndex& i, int role) const
{
    if (!i.isValid() || i.row() >= rowCount() || i.column() >= columnCount()) return {};
    const QVariant v = bruto(i.row(), i.column());
    const auto img = imagens_.constFind(i.column());
    if (img != imagens_.cend()) {
        // The icon is looked up by the trimmed text of the value, so " A" and "A" share an entry;
        // with no entry the tooltip falls back to the raw value.
        const auto it = img->constFind(v.toString().trimmed());
        if (role == Qt::DecorationRole) return it != img->cend() ? QVariant(it->first) : QVariant();
        if (role == Qt::ToolTipRole || role == Qt::AccessibleTextRole) return it != img->cend() ? it->second : v;
        if (role == Qt::EditRole) return v;
        return {};
    }
    if (marcas_.value(i.column())) {
        // For example, "s " trims and uppercases to "S" and is checked, while a null value becomes
        // "" and is unchecked.
        if (role == Qt::CheckStateRole) return v.toString().trimmed().toUpper() == QLatin1String("S") ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::EditRole) return v;
        return {};
    }
    // A mask wins over decimal places for display; the right alignment below applies to either
    // kind of column.
    if (role == Qt::DisplayRole && mascaras_.contains(i.column())) {
        if (!v.isValid() || v.isNull()) return v;
        // A text that is not a number (empty, a caption) stays as it is.
        if (v.metaType().id() == QMetaType::QString) {
            const auto m = Money::parse(v.toString());
            return m ? QVariant(MascaraFormatar(*m, mascaras_.value(i.column()))) : v;
        }
        return MascaraFormatar(Money::fromVariant(v), mascaras_.value(i.column()));
    }
    if (role == Qt::DisplayRole) {
        const int c = casas(i.column());
        // No places set (-1) shows the value exactly as it came.
        if (c < 0 || !v.isValid() || v.isNull()) return v;
        // Money columns show their values with the column's places; a text that
        // is not a number (a caption in a vertical grid) stays as it is.
        if (v.metaType().id() == QMetaType::QString) {
            const auto m = Money::parse(v.toString());
            return m ? QVariant(m->toBr(c)) : v;
        }
        return Money::fromVariant(v).toBr(c);
    }
    if (role == Qt::EditRole) return v;
    if (role == Qt::TextAlignmentRole && (casas(i.column()) >= 0 || mascaras_.contains(i.column()))) return int(Qt::AlignRight | Qt::AlignVCenter);
    // The callback gets only the row, so every cell of a row gets the same colours; it runs once
    // per cell for each of the two roles.
    if ((role == Qt::BackgroundRole || role == Qt::ForegroundRole) && cores_) {
        const Cores c = cores_(i.row());
        if (!c) return {};
        // An invalid colour leaves that part to the view (not black).
        const QColor& cor = role == Qt::BackgroundRole ? c->first : c->second;
        return cor.isValid() ? QVariant(cor) : QVariant();
    }
    return {};
}

Qt::ItemFlags TabelaModelo::flags(const QModelIndex& i) const
{
    // No item is ever editable; definir is the only way values change.
    if (!i.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QVariant TabelaModelo::headerData(int secao, Qt::Orientation o, int role) const
{
    // Only horizontal display titles exist; the vertical header has no text.
    if (role != Qt::DisplayRole || o != Qt::Horizontal || secao < 0 || secao >= titulos_.size()) return {};
    return titulos_[secao];
}

void TabelaModelo::definirTitulo(int coluna, const QString& t)
{
    // An unchanged title emits nothing.
    if (coluna < 0 || coluna >= titulos_.size() || titulos_[coluna] == t) return;
    titulos_[coluna] = t;
    emit headerDataChanged(Qt::Horizontal, coluna, coluna);
}

void TabelaModelo::carregar(std::vector<QVariantList>&& linhas, const QVector<int>& origem)
{
    beginResetModel();
    // The new map replaces the old one; an empty map makes column c read item c again.
    linhas_ = std::move(linhas);
    origem_ = origem;
    endResetModel();
}

void TabelaModelo::definirImagem(int coluna, const QString& valor, const QIcon& icone, const QString& texto)
{
    // A value registered again replaces its icon and text. No dataChanged is emitted, so rows
    // already shown repaint only when the view next asks.
    imagens_[coluna].insert(valor, {icone, texto});
}

void TabelaModelo::definirMascara(int coluna, const QString& mascara)
{
    // Removing the mask sends the column back to its decimal places, or to raw values.
    if (mascara.isEmpty()) mascaras_.remove(coluna);
    else mascaras_.insert(coluna, mascara);
    // Repaints only that column, and only when there are rows.
    if (rowCount() > 0) emit dataChanged(index(0, coluna), index(rowCount() - 1, coluna));
}

void TabelaModelo::definirMarca(int coluna, bool marca) { marcas_.insert(coluna, marca); }

void TabelaModelo::definirCores(std::function<Cores(int)> f)
{
    cores_ = std::move(f);
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void TabelaModelo::definirResumo(int coluna, Resumo r, const QString& prefixo)
{
    // The prefix is used only when the column has no mask.
    resumos_.insert(coluna, r);
    prefixos_.insert(coluna, prefixo);
}

void TabelaModelo::remover(int linha)
{
    // Out-of-range rows are ignored.
    if (linha < 0 || linha >= rowCount()) return;
    beginRemoveRows({}, linha, linha);
    linhas_.erase(linhas_.begin() + linha);
    endRemoveRows();
}

QString TabelaModelo::resumoTexto(int coluna) const
{
    // Every row, in model order.
    std::vector<int> todas(static_cast<size_t>(rowCount()));
    for (int l = 0; l < rowCount(); ++l) todas[size_t(l)] = l;
    return resumoTexto(coluna, todas);
}

namespace {
// sum / n rounded to the given places, ties away from zero, from the exact sum.
Money MediaArredondada(Money soma, int64_t n, int casas)
{
    // Raw values count ten-thousandths, as the loop up to 4 implies. Example, casas 2: unidade
    // 100; a sum raw of 100000 (10,0000) over n 3 gives divisor 300, q 333 and resto 100; 200 <
    // 300 keeps 333, so 33300, that is 3,33. A tie, raw 5 over n 1 with casas 3: divisor 10, resto
    // 5, and 10 >= 10 turns q into 1, which gives 0,001. With n 0 the result is zero.
    if (n <= 0) return {};
    int64_t unidade = 1;
    for (int i = casas; i < 4; ++i) unidade *= 10;
    const int64_t divisor = n * unidade;
    int64_t q = soma.raw() / divisor;
    const int64_t resto = soma.raw() % divisor;
    if (resto != 0 && 2 * (resto < 0 ? -resto : resto) >= divisor) q += soma.raw() < 0 ? -1 : 1;
    return Money::fromRaw(q * unidade);
}
}

QString TabelaModelo::resumoTexto(int coluna, const std::vector<int>& linhas) const
{
    // Places default to 2 when the column has none and are clamped to 0..4. A mask replaces both
    // the prefix and the places.
    const int n = std::clamp(casas(coluna) < 0 ? 2 : casas(coluna), 0, 4);
    const QString prefixo = prefixos_.value(coluna);
    const QString mascara = mascaras_.value(coluna);
    auto formatar = [&](Money v) {
        if (!mascara.isEmpty()) return MascaraFormatar(v, mascara);
        if (v < Money()) return QLatin1Char('-') + prefixo + (-v).toBr(n);
        return prefixo + v.toBr(n);
    };
    switch (resumo(coluna)) {
    case Resumo::Nenhum: return {};
    // Counts every row given, empty or not.
    case Resumo::Contagem: return QString::number(linhas.size());
    case Resumo::Soma: {
        Money total;
        for (int l : linhas) total += Money::fromVariant(bruto(l, coluna));
        return formatar(total);
    }
    case Resumo::Media: {
        Money total;
        int64_t contados = 0;
        for (int l : linhas) {
            const QVariant v = bruto(l, coluna);
            // Invalid, null or blank-text cells neither add to the total nor count toward the
            // divisor.
            if (!v.isValid() || v.isNull() || (v.metaType().id() == QMetaType::QString && v.toString().trimmed().isEmpty())) continue;
            total += Money::fromVariant(v);
            ++contados;
        }
        return formatar(MediaArredondada(total, contados, n));
    }
    }
    return {};
}

QString TabelaModelo::texto(int linha, int coluna) const
{
    if (linha < 0 || linha >= rowCount()) return {};
    // Image and check-box columns give no display value, so the tooltip text is tried next: an
    // image column yields its icon's text or its raw value, a check-box column an empty string.
    const QVariant v = data(index(linha, coluna), Qt::DisplayRole);
    if (v.isValid()) return v.toString();
    return data(index(linha, coluna), Qt::ToolTipRole).toString();
}

std::vector<TabelaModelo::Grupo> TabelaModelo::grupos(int coluna) const
{
    std::vector<Grupo> g;
    if (coluna < 0 || coluna >= columnCount()) return g;
    // The key is the value's text, with null as the empty string, so 1 and "1" fall into one
    // group, which keeps the first value seen.
    QHash<QString, size_t> indice;
    for (int l = 0; l < rowCount(); ++l) {
        const QVariant v = bruto(l, coluna);
        const QString chave = v.isNull() ? QString() : v.toString();
        auto it = indice.constFind(chave);
        if (it == indice.cend()) {
            it = indice.insert(chave, g.size());
            g.push_back({v, {}});
        }
        g[*it].linhas.push_back(l);
    }
    // Numbers and dates by their value, texts as a person sorts them; empty first.
    std::stable_sort(g.begin(), g.end(), [](const Grupo& a, const Grupo& b) {
        const bool va = a.valor.isNull() || a.valor.toString().isEmpty(), vb = b.valor.isNull() || b.valor.toString().isEmpty();
        // Empty values go before all others; two empty values compare equal.
        if (va || vb) return va && !vb;
        if (a.valor.metaType().id() == QMetaType::QString || b.valor.metaType().id() == QMetaType::QString)
            return QString::localeAwareCompare(a.valor.toString(), b.valor.toString()) < 0;
        // Values of different types that QVariant cannot order (Unordered) fall back to comparing
        // their text.
        const QPartialOrdering o = QVariant::compare(a.valor, b.valor);
        if (o == QPartialOrdering::Less) return true;
        if (o == QPartialOrdering::Greater || o == QPartialOrdering::Equivalent) return false;
        return QString::localeAwareCompare(a.valor.toString(), b.valor.toString()) < 0;
    });
    return g;
}

void TabelaModelo::limpar()
{
    // Only rows are dropped; the column map and every column setting stay.
    beginResetModel();
    linhas_.clear();
    endResetModel();
}

int TabelaModelo::adicionar(const QVariantList& linha)
{
    const int n = rowCount();
    beginInsertRows({}, n, n);
    QVariantList l = linha;
    // Pads the row to the larger of the column count and the highest mapped item plus one, so
    // every mapped column finds its item; a longer row is kept whole.
    int largura = int(titulos_.size());
    for (int o : origem_) largura = std::max(largura, o + 1);
    while (l.size() < largura) l << QVariant();
    linhas_.push_back(l);
    endInsertRows();
    return n;
}

QVariant TabelaModelo::valor(int linha, int coluna) const
{
    if (linha < 0 || linha >= rowCount()) return {};
    return bruto(linha, coluna);
}

QVariant TabelaModelo::origemValor(int linha, int n) const
{
    if (linha < 0 || linha >= rowCount()) return {};
    // Reads item n directly, bypassing the column map.
    return linhas_[size_t(linha)].value(n);
}

void TabelaModelo::definir(int linha, int coluna, const QVariant& v)
{
    // Out-of-range rows or columns and unmapped columns are ignored; a short row is padded up to
    // the mapped item before it is written.
    if (linha < 0 || linha >= rowCount() || coluna < 0 || coluna >= columnCount()) return;
    const int o = origem(coluna);
    if (o < 0) return;
    QVariantList& l = linhas_[size_t(linha)];
    while (l.size() <= o) l << QVariant();
    l[o] = v;
    emit dataChanged(index(linha, coluna), index(linha, coluna));
}

void TabelaModelo::definirCasas(int coluna, int c)
{
    casas_.insert(coluna, c);
    if (rowCount() > 0) emit dataChanged(index(0, coluna), index(rowCount() - 1, coluna));
}

// Two empty titles make the model two columns wide: the caption column fits its contents and the
// value column takes the rest. The view neither edits, selects nor takes focus.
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
    setItemDelegate(new BotoesCelulaDelegate(this, [this](const QModelIndex& i) {
        // Buttons appear only in the value column, for the name of the row being painted.
        return i.column() == 1 ? botoes(nomes_.value(i.row())) : QStringList();
    }));
}

void GradeVertical::definirBotoes(const QString& nome, const QStringList& legendas)
{
    // An empty list removes the row's buttons.
    if (legendas.isEmpty()) botoes_.remove(nome);
    else botoes_.insert(nome, legendas);
    viewport()->update();
}

QStringList GradeVertical::botoes(const QString& nome) const
{
    // A hidden row gives no buttons even when some are defined.
    return ocultos_.contains(nome) ? QStringList() : botoes_.value(nome);
}

void GradeVertical::botoesVisiveis(const QString& nome, bool visiveis)
{
    // Removing first keeps each name in the hidden list at most once.
    ocultos_.removeAll(nome);
    if (!visiveis) ocultos_ << nome;
    viewport()->update();
}

// True only when the row has buttons and they are not hidden.
bool GradeVertical::botoesVisiveis(const QString& nome) const { return !botoes(nome).isEmpty(); }

QRect GradeVertical::botaoRetangulo(const QString& nome, int botao) const
{
    const int i = indice(nome);
    // An unknown name or an invalid cell rectangle gives an empty QRect, which contains no point.
    if (i < 0) return {};
    const QRect celula = visualRect(modelo_->index(i, 1));
    if (!celula.isValid()) return {};
    return BotaoCelulaRetangulo(celula, fontMetrics(), botoes(nome), botao);
}

bool GradeVertical::viewportEvent(QEvent* e)
{
    // Acts on release, not press. A click on a button is consumed so the view does not handle it;
    // every other event goes to QTableView.
    if (e->type() == QEvent::MouseButtonRelease) {
        const QPoint ponto = static_cast<QMouseEvent*>(e)->position().toPoint();
        const QModelIndex i = indexAt(ponto);
        const QString nome = nomes_.value(i.row());
        if (i.isValid() && i.column() == 1)
            for (int n = 0; n < botoes(nome).size(); ++n)
                if (botaoRetangulo(nome, n).contains(ponto)) {
                    emit botaoClicado(nome, n);
                    return true;
                }
    }
    return QTableView::viewportEvent(e);
}

// Gives -1 for an unknown name, and the first row when names repeat.
int GradeVertical::indice(const QString& nome) const { return int(nomes_.indexOf(nome)); }

void GradeVertical::linhaAdicionar(const QString& nome, const QString& legenda, const QVariant& valor)
{
    // A name and its model row are appended together, so row i of the model is named nomes_[i].
    nomes_ << nome;
    modelo_->adicionar({legenda, valor});
}

// An unknown name gives row -1, which definir ignores; valor and legenda then give an invalid
// value or empty text.
void GradeVertical::definir(const QString& nome, const QVariant& valor) { modelo_->definir(indice(nome), 1, valor); }

QVariant GradeVertical::valor(const QString& nome) const { return modelo_->valor(indice(nome), 1); }

QString GradeVertical::legenda(const QString& nome) const { return modelo_->valor(indice(nome), 0).toString(); }

void GradeVertical::linhaVisivel(const QString& nome, bool visivel)
{
    const int i = indice(nome);
    if (i >= 0) setRowHidden(i, !visivel);
}

bool GradeVertical::linhaVisivel(const QString& nome) const
{
    const int i = indice(nome);
    return i >= 0 && !isRowHidden(i);
}
