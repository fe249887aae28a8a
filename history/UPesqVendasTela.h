#pragma once
// What the sales search and the quote folder share on screen: the item list,
// the list and payment readers, the sale-change check, the cancellation
// through the sale actions dialog, the report filter and the key preview.
#include "UPesqVendasSql.h"

#include <QEvent>
#include <QHash>
#include <QVariant>
#include <QString>
#include <functional>
#include <initializer_list>
#include <utility>

class Grade;
class QDialog;
class QLabel;
class QLineEdit;
class QObject;
class QWidget;
class SqlConnection;
class TabelaModelo;
class VendaVista;
struct ResultSet;

// Digits only.
void PesqCampoNumerico(QLineEdit* e);
// The item list: with status, colour, seller and technician in the sales search.
Grade* PesqItensGrade(QWidget* pai, bool vendas, TabelaModelo** modelo);
void PesqItensMargem(Grade* g, bool vendas, bool visivel);
// A search's text and the filter parts the reports reuse.
struct PesqMontagem {
    QString filtro, produto, sql;
};
// `f` filtered by `filtroSql` under the session's company, user and own-sales
// seller; false after telling the operator why it cannot run.
bool PesqMontar(const PesqFiltros& f, const PesqChaves& chaves, QString (*filtroSql)(const PesqFiltros&, const PesqContexto&),
                const QString& base, const QString& ordem, PesqMontagem& m);
// The search text through SP_PESQUISAS_CADASTROS.
ResultSet PesqListaAbrir(SqlConnection& c, const QString& sql);
// Returns where the product code (CODPRO) is in each row, -1 when absent.
int PesqItensAbrir(SqlConnection& c, const QString& sql, TabelaModelo* m, bool vendas);
void PesqParcelasAbrir(SqlConnection& c, qint64 pedido, TabelaModelo* m);
// VENDA_ALTERAR with type "A": its message shown; false when the sale may not be changed now.
bool PesqVendaAlterar(SqlConnection& c, qint64 pedido);
// "Can" of the sale actions dialog; true when it cancelled the sale. `vista`:
// the sale as the caller checked it, which the cancel's batch checks again.
bool PesqVendaCancelar(QWidget* pai, qint64 pedido, const QString& tipoNome, const VendaVista* vista = nullptr);

// The list of a search: the rows the server answered, shown as they came in a
// grid, their fields read by name.
class PesqLista {
public:
    // `aviso` tells the operator when the rows shown are not current.
    PesqLista(Grade* g, TabelaModelo* m, QLabel* aviso = nullptr) : grade_(g), modelo_(m), aviso_(aviso) {}
    // Shows `colunas` (field names, in grid order) and focuses the row of
    // `posicionar`, else the first.
    void carregar(ResultSet&& rs, const QStringList& colunas, qint64 posicionar);
    // Reads the rows with `ler` and shows them. A read that fails keeps the
    // rows last read, marked as not current, and throws: a list is never
    // emptied and then shown as the truth.
    void abrir(const std::function<ResultSet()>& ler, const QStringList& colunas, qint64 posicionar);
    bool desatualizada() const { return desatualizada_; }
    int linhaAtual() const;
    QVariant campo(const QString& nome) const;
    qint64 pedido() const { return pedidoLinha(linhaAtual()); }
    qint64 pedidoLinha(int linha) const;
    void posicionar(qint64 pedido);
    void mover(int passo);
    // The number of the row after the focused one (before it at the end of the list); 0 when none.
    qint64 vizinho() const;

private:
    Grade* grade_;
    TabelaModelo* modelo_;
    QLabel* aviso_;
    bool desatualizada_ = false;
    QHash<QString, int> campos_;
};
// The label over a search's list that says its rows are not current; hidden.
QLabel* PesqListaAviso(QWidget* pai);
// Alt+letter: the field gets the focus unless it is hidden.
void PesqFocar(QWidget* alvo);
// The Alt keys of a search: Ctrl+Alt+T shows the statement memos and Ctrl+Alt+F
// hides them; Alt+letter focuses the field `campos` gives that letter.
bool PesqTeclaAlt(int tecla, Qt::KeyboardModifiers m, std::initializer_list<QWidget*> memos,
                  std::initializer_list<std::pair<int, QWidget*>> campos);
// The last search's filter as typed values for the sold-products reports.
void PesqRelatorioFiltroDefinir(const PesqFiltros& f, const PesqChaves& c, bool orcamentos);
// The forms' key preview: F1 to F8 and the Alt and Ctrl+Alt letters of the
// dialog's own widgets go to `tratar` before any field sees them.
bool PesqTeclaFiltrar(QDialog* dialogo, QObject* o, QEvent* e, const std::function<bool(int, Qt::KeyboardModifiers)>& tratar);
