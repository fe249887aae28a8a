#pragma once
// The one table model of the program's grids, and the vertical property grid
// (a caption and a value per row) built on it. The grid view with footers,
// buttons, empty text and saved layout is Grade (Grade.h).
#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QIcon>
#include <QStringList>
#include <QTableView>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

class Money;

class TabelaModelo : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TabelaModelo(const QStringList& titulos, QObject* parent = nullptr);

    int rowCount(const QModelIndex& = {}) const override { return int(linhas_.size()); }
    int columnCount(const QModelIndex& = {}) const override { return int(titulos_.size()); }
    QVariant data(const QModelIndex& i, int role) const override;
    QVariant headerData(int secao, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& i) const override;

    void limpar();
    int adicionar(const QVariantList& linha);
    void remover(int linha);
    // Replaces every row at once (one reset, no copy). When origem is given,
    // column c shows item origem[c] of each row (-1: nothing), so a result set
    // read from the server is shown as it came, whatever its column order.
    void carregar(std::vector<QVariantList>&& linhas, const QVector<int>& origem = {});
    QVariant valor(int linha, int coluna) const;
    // Item n of a row as it was loaded, shown in a column or not.
    QVariant origemValor(int linha, int n) const;
    void definir(int linha, int coluna, const QVariant& v);
    // Decimal places shown for the money values of one column (-1: as they come).
    void definirCasas(int coluna, int casas);
    int casas(int coluna) const { return casas_.value(coluna, -1); }
    // A number mask for a column ("###,###,###,###0 km", "0.000%"; see
    // MascaraNumero.h): its values and its footer are written through it.
    void definirMascara(int coluna, const QString& mascara);
    QString mascara(int coluna) const { return mascaras_.value(coluna); }

    QString titulo(int coluna) const { return titulos_.value(coluna); }
    void definirTitulo(int coluna, const QString& t);

    // Image column: each value shows its icon and, as tooltip, its text.
    void definirImagem(int coluna, const QString& valor, const QIcon& icone, const QString& texto);
    // Check-box column: 'S' checked, anything else unchecked (read-only).
    void definirMarca(int coluna, bool marca = true);
    // Row colours (background, text) decided per row; nothing = the view's.
    using Cores = std::optional<std::pair<QColor, QColor>>;
    void definirCores(std::function<Cores(int linha)> f);

    // Footer summaries.
    enum class Resumo { Nenhum, Contagem, Soma, Media };
    // A prefix such as "R$ " goes after a minus sign: "-R$ 5,00".
    void definirResumo(int coluna, Resumo r, const QString& prefixo = {});
    Resumo resumo(int coluna) const { return resumos_.value(coluna, Resumo::Nenhum); }
    // The footer text of a column: the count of rows, or the sum or the average
    // with the column's places (exact: values are summed as Money and the
    // average rounded once, ties away from zero as printed values are). The
    // average leaves out empty cells; with none it is 0.
    QString resumoTexto(int coluna) const;
    // The same summary over some rows only (a group's).
    QString resumoTexto(int coluna, const std::vector<int>& linhas) const;

    // Rows grouped by the values of one column: groups in ascending order of
    // the value, each with its rows in their order in the model.
    struct Grupo {
        QVariant valor;
        std::vector<int> linhas;
    };
    std::vector<Grupo> grupos(int coluna) const;
    // The text a cell shows (its display value as text).
    QString texto(int linha, int coluna) const;

private:
    int origem(int coluna) const { return origem_.isEmpty() ? coluna : origem_.value(coluna, -1); }
    QVariant bruto(int linha, int coluna) const;

    QStringList titulos_;
    std::vector<QVariantList> linhas_;
    QVector<int> origem_;
    QHash<int, int> casas_;
    QHash<int, QString> mascaras_;
    QHash<int, QHash<QString, std::pair<QIcon, QString>>> imagens_;
    QHash<int, bool> marcas_;
    QHash<int, Resumo> resumos_;
    QHash<int, QString> prefixos_;
    std::function<Cores(int)> cores_;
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

    // Buttons at the right end of a row's value; a row's buttons can be hidden.
    void definirBotoes(const QString& nome, const QStringList& legendas);
    QStringList botoes(const QString& nome) const;   // the buttons shown, none while hidden
    void botoesVisiveis(const QString& nome, bool visiveis);
    bool botoesVisiveis(const QString& nome) const;
    // Where button n of the row is, in viewport coordinates (for a click).
    QRect botaoRetangulo(const QString& nome, int botao) const;

signals:
    void botaoClicado(const QString& nome, int botao);

protected:
    bool viewportEvent(QEvent* e) override;

private:
    int indice(const QString& nome) const;
    TabelaModelo* modelo_;
    QStringList nomes_;
    QHash<QString, QStringList> botoes_;
    QStringList ocultos_;
};
