#pragma once
// Buttons drawn at the right end of a cell, shared by the grid and the
// vertical grid: where each one is and the delegate that draws them.
#include <QFontMetrics>
#include <QRect>
#include <QStringList>
#include <QStyledItemDelegate>
#include <functional>

// Where button n of the cell is; the buttons share the cell's right end, left
// to right in their order.
QRect BotaoCelulaRetangulo(const QRect& celula, const QFontMetrics& fm, const QStringList& legendas, int n);

class BotoesCelulaDelegate : public QStyledItemDelegate {
public:
    // The captions of the buttons of a cell; empty, the cell has none.
    using Legendas = std::function<QStringList(const QModelIndex&)>;
    BotoesCelulaDelegate(QObject* pai, Legendas legendas);
    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& i) const override;

    // Cells edited by choosing one of a list of texts: a drop-down as editor.
    using Listas = std::function<QStringList(const QModelIndex&)>;
    void definirListas(Listas listas) { listas_ = std::move(listas); }
    QWidget* createEditor(QWidget* pai, const QStyleOptionViewItem& opt, const QModelIndex& i) const override;
    void setEditorData(QWidget* editor, const QModelIndex& i) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* m, const QModelIndex& i) const override;

private:
    Legendas legendas_;
    Listas listas_;
};
