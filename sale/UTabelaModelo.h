#pragma once
// The sale screen's grids: one table model for every list of the screen, and
// the vertical property grid (a caption and a value per row) built on it.
#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <QTableView>
#include <QVariant>
#include <vector>

class TabelaModelo : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TabelaModelo(const QStringList& titulos, QObject* parent = nullptr);

    int rowCount(const QModelIndex& = {}) const override { return int(linhas_.size()); }
    int columnCount(const QModelIndex& = {}) const override { return int(titulos_.size()); }
    QVariant data(const QModelIndex& i, int role) const override;
    QVariant headerData(int secao, Qt::Orientation o, int role) const override;

    void limpar();
    int adicionar(const QVariantList& linha);
    QVariant valor(int linha, int coluna) const;
    void definir(int linha, int coluna, const QVariant& v);
    // Decimal places shown for the money values of one column (-1: as they come).
    void definirCasas(int coluna, int casas);
    int casas(int coluna) const { return casas_.value(coluna, -1); }

private:
    QStringList titulos_;
    std::vector<QVariantList> linhas_;
    QHash<int, int> casas_;
};

// A vertical grid: named rows of a caption and a value.
class GradeVertical : public QTableView {
    Q_OBJECT
public:
    explicit GradeVertical(QWidget* parent = nullptr);
    void linhaAdicionar(const QString& nome, const QString& legenda, const QVariant& valor = {});
    void definir(const QString& nome, const QVariant& valor);
    QVariant valor(const QString& nome) const;
    void linhaVisivel(const QString& nome, bool visivel);
    bool linhaVisivel(const QString& nome) const;
    QString legenda(const QString& nome) const;
    TabelaModelo* modelo() const { return modelo_; }

private:
    int indice(const QString& nome) const;
    TabelaModelo* modelo_;
    QStringList nomes_;
};
