/*
 * Places caption-sized buttons along a cell's right edge and draws them from a delegate that also
 * gives a drop-down editor to cells with a list of choices. The one rectangle function serves both
 * painting and hit testing, so a click is matched against exactly where a button was drawn.
 */
#include "BotoesCelula.h"

#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <algorithm>

namespace {
int botaoLargura(const QFontMetrics& fm, const QString& legenda) { return fm.horizontalAdvance(legenda) + 10; }
}  // namespace

QRect BotaoCelulaRetangulo(const QRect& celula, const QFontMetrics& fm, const QStringList& legendas, int n)
{
    // Walks the captions from last to first, stacking buttons leftwards from just past the right
    // edge; each is its caption plus 10 pixels wide, capped at the larger of 12 and an even share
    // of the cell. Example: a 100-wide cell with captions 30 and 50 pixels wide: shares are 50, so
    // the second button is 50 (min(60, 50)) and the first 40, starting 90 pixels left of
    // right()+1. Each rectangle is one pixel narrower and inset one pixel top and bottom; an n
    // outside the list gives an empty rectangle.
    int x = celula.right() + 1;
    for (int i = int(legendas.size()) - 1; i >= 0; --i) {
        const int w = std::min(botaoLargura(fm, legendas[i]), std::max(12, celula.width() / int(legendas.size())));
        x -= w;
        if (i == n) return QRect(x, celula.top() + 1, w - 1, celula.height() - 2);
    }
    return {};
}

BotoesCelulaDelegate::BotoesCelulaDelegate(QObject* pai, Legendas legendas)
    : QStyledItemDelegate(pai), legendas_(std::move(legendas))
{
}

void BotoesCelulaDelegate::paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& i) const
{
    const QStringList legendas = legendas_ ? legendas_(i) : QStringList();
    if (legendas.isEmpty()) return QStyledItemDelegate::paint(p, opt, i);
    QStyleOptionViewItem texto = opt;
    const QRect primeiro = BotaoCelulaRetangulo(opt.rect, opt.fontMetrics, legendas, 0);
    // The cell's text is clipped to end just left of the first button.
    texto.rect.setRight(primeiro.left() - 1);
    QStyledItemDelegate::paint(p, texto, i);
    for (int n = 0; n < legendas.size(); ++n) {
        QStyleOptionButton b;
        b.rect = BotaoCelulaRetangulo(opt.rect, opt.fontMetrics, legendas, n);
        b.text = legendas[n];
        b.state = QStyle::State_Enabled | QStyle::State_Raised;
        b.fontMetrics = opt.fontMetrics;
        // Drawn enabled and raised whatever the cell's state; the delegate draws them only and
        // handles no click.
        QApplication::style()->drawControl(QStyle::CE_PushButton, &b, p);
    }
}

QWidget* BotoesCelulaDelegate::createEditor(QWidget* pai, const QStyleOptionViewItem& opt, const QModelIndex& i) const
{
    const QStringList itens = listas_ ? listas_(i) : QStringList();
    if (itens.isEmpty()) return QStyledItemDelegate::createEditor(pai, opt, i);
    auto* c = new QComboBox(pai);
    // The object name marks this delegate's editor, so setEditorData and setModelData can tell it
    // from a default editor that is also a combo box.
    c->setObjectName(QStringLiteral("listaCelula"));
    c->addItems(itens);
    return c;
}

void BotoesCelulaDelegate::setEditorData(QWidget* editor, const QModelIndex& i) const
{
    if (auto* c = qobject_cast<QComboBox*>(editor); c && c->objectName() == QLatin1String("listaCelula")) {
        // A value not in the list gives index -1, no item chosen; setModelData then writes nothing
        // and the cell keeps its old value.
        c->setCurrentIndex(c->findText(i.data(Qt::EditRole).toString().trimmed()));
        return;
    }
    QStyledItemDelegate::setEditorData(editor, i);
}

void BotoesCelulaDelegate::setModelData(QWidget* editor, QAbstractItemModel* m, const QModelIndex& i) const
{
    if (auto* c = qobject_cast<QComboBox*>(editor); c && c->objectName() == QLatin1String("listaCelula")) {
        if (c->currentIndex() >= 0) m->setData(i, c->currentText(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, m, i);
}
