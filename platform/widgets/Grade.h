#pragma once
// The program's grid: a QTableView on a TabelaModelo with a footer of counts
// and sums, cells that carry buttons, a text shown when there are no rows,
// and a column layout (order, widths, visibility) that can be read and applied
// so that it can be saved per user (core/UGradeLayout.h keeps it in the database).
// A grid may let the operator group its rows by a column (the header's menu):
// the rows then show under one line per value with that group's count and sums.
// A grid may also carry a filter row: a field per column over the table; the
// rows shown, the footer and the groups then keep only the rows that match.
//
//   auto* g = new Grade(this);
//   g->setObjectName("cxGrid1DBTableView1");
//   g->definirModelo(new TabelaModelo({"Código", "Valor"}, g));
//   g->modelo()->definirResumo(1, TabelaModelo::Resumo::Soma);
//   g->definirBotoes(0, {"..."});                  // emits botaoClicado(linha, 0, 0)
//   g->definirTextoVazio("Nenhum produto encontrado");
#include "TabelaModelo.h"

#include <QTableView>
#include <QWidget>
#include <functional>
#include <vector>

class QHeaderView;
class QLineEdit;
class QTimer;
class QMenu;
class QStandardItemModel;
class QStyledItemDelegate;
class QTreeView;

// One column's saved place: its number (the logical column + 1, stable
// whatever the order on screen), its place on screen, its width (-1: keep),
// (0 too: a hidden column read as 0 wide), whether it is shown, and its caption.
struct ColunaLayout {
    int coluna = 0;
    int posicao = 0;
    int tamanho = -1;
    bool visivel = true;
    QString titulo;
    bool operator==(const ColunaLayout&) const = default;
};

// The row whose text in the column starts with the prefix, case and accents
// aside ("acu" finds "AÇÚCAR"), searched from the top past the rows oculta
// names (those a filter hides); -1 when none does.
int PesquisaLinha(const QAbstractItemModel& m, int coluna, const QString& prefixo, const std::function<bool(int)>& oculta = {});

// The table part: draws the empty text over an empty grid and, when asked,
// searches as the operator types.
class GradeTabela : public QTableView {
    Q_OBJECT
public:
    explicit GradeTabela(QWidget* parent = nullptr);
    QString textoVazio;
    bool editando() const { return state() == QAbstractItemView::EditingState; }

    void definirPesquisa(bool v);
    bool pesquisa() const { return pesquisa_; }
    QString pesquisaTexto() const { return pesquisaTexto_; }
    void pesquisaLimpar();
    void definirPesquisaIntervalo(int ms);
    int pesquisaIntervalo() const;
    // Takes the typed text (Qt hands every printable key here).
    void keyboardSearch(const QString& texto) override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void currentChanged(const QModelIndex& atual, const QModelIndex& anterior) override;

private:
    bool pesquisaIr(const QString& texto);
    bool pesquisa_ = false;
    bool pesquisando_ = false;   // the focus is being moved by the search itself
    QString pesquisaTexto_;
    QTimer* pesquisaPausa_;
};

class GradeRodape;
class GradeFiltro;

class Grade : public QWidget {
    Q_OBJECT
public:
    explicit Grade(QWidget* parent = nullptr);

    void definirModelo(TabelaModelo* m);
    TabelaModelo* modelo() const { return modelo_; }
    GradeTabela* tabela() const { return tabela_; }

    void definirTextoVazio(const QString& t);
    QString textoVazio() const { return tabela_->textoVazio; }
    // The footer is shown when any column has a summary.
    void rodapeVisivel(bool v);
    bool rodapeVisivel() const;
    QString rodapeTexto(int coluna) const;

    // Buttons drawn at the right of every cell of the column, in this order.
    void definirBotoes(int coluna, const QStringList& legendas);
    QStringList botoes(int coluna) const { return botoes_.value(coluna); }
    // Where button n of a cell is, in viewport coordinates (for a click).
    QRect botaoRetangulo(int linha, int coluna, int botao) const;
    // A column whose cells (when the model lets them be edited) are chosen
    // from these texts; empty, edited as text again.
    void definirLista(int coluna, const QStringList& itens);

    // Posts the cell being edited, as leaving it would, and closes its editor;
    // nothing when no cell is being edited.
    void edicaoConcluir();

    // Incremental search (off unless a form asks): what is typed in the
    // focused column takes the focus to the first row whose text there starts
    // with it, case and accents aside. A key that would find nothing is
    // refused; Backspace takes the last one back; Esc, a pause longer than
    // pesquisaIntervalo() ms, another row or column or a new list start over.
    void definirPesquisaIncremental(bool v) { tabela_->definirPesquisa(v); }
    bool pesquisaIncremental() const { return tabela_->pesquisa(); }
    QString pesquisaTexto() const { return tabela_->pesquisaTexto(); }
    void definirPesquisaIntervalo(int ms) { tabela_->definirPesquisaIntervalo(ms); }
    int pesquisaIntervalo() const { return tabela_->pesquisaIntervalo(); }

    // The focused row (-1 none) and moving it.
    int linhaAtual() const;
    void linhaDefinir(int linha);

    // Grouping by a column (-1: none). While grouped the rows show in the tree
    // arvore(); the focused row is still a row of the model.
    void agrupar(int coluna);
    // Whether the header's menu offers grouping (off unless a form asks).
    void definirAgrupavel(bool v) { agrupavel_ = v; }
    bool agrupavel() const { return agrupavel_; }
    int agrupamento() const { return agrupamento_; }
    QTreeView* arvore() const { return arvore_; }
    // The line a group shows: "Cliente: ANA (Quant 2, Vlr. Total 300,00)",
    // the count from a column counted in the footer, the sums and averages
    // of the others.
    QString grupoTexto(const TabelaModelo::Grupo& g) const;
    // The caption before a group's count ("Quant " unless a form says otherwise).
    void definirGrupoContagem(const QString& rotulo) { grupoContagem_ = rotulo; }
    // The header's menu for a column ("Agrupar por esta coluna", "Desagrupar").
    QMenu* cabecalhoMenu(int coluna);

    // The filter row: one field per column (object name "filtro" + column),
    // the hint shown in the first visible field while every field is empty.
    // A row is shown when, for each filled field, its cell's text contains the
    // typed text, case aside.
    void definirFiltro(bool v, const QString& dica = {});
    bool filtroVisivel() const;
    QLineEdit* filtroCampo(int coluna) const;
    void filtrar(int coluna, const QString& texto);
    QString filtro(int coluna) const;
    void filtroLimpar();
    bool linhaFiltrada(int linha) const;      // true: the row is left out by the filter
    std::vector<int> linhasVisiveis() const;  // the model's rows the filter keeps

    // Column layout.
    std::vector<ColunaLayout> layout() const;
    void aplicarLayout(const std::vector<ColunaLayout>& l);
    void colunaVisivel(int coluna, bool v);
    bool colunaVisivel(int coluna) const;

signals:
    void botaoClicado(int linha, int coluna, int botao);
    void linhaMudou(int linha);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    friend class GradeRodape;
    friend class GradeFiltro;
    QHeaderView* cabecalhoAtivo() const;
    QWidget* vistaAtiva() const;
    void arvoreMontar();
    void filtroAplicar();
    bool filtrando() const;
    GradeTabela* tabela_;
    GradeRodape* rodape_;
    GradeFiltro* filtro_ = nullptr;
    std::vector<bool> ocultas_;   // rows the filter leaves out, as of its last change
    QHash<int, int> larguras_;    // each column's last width above zero, kept while it is hidden
    TabelaModelo* modelo_ = nullptr;
    QHash<int, QStringList> botoes_;
    QHash<int, QStringList> listas_;
    int agrupamento_ = -1;
    bool agrupavel_ = false;
    QString grupoContagem_ = QStringLiteral("Quant ");
    QTreeView* arvore_ = nullptr;
    QStandardItemModel* arvoreModelo_ = nullptr;
    QMenu* menu_ = nullptr;
};
