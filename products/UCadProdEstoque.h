#pragma once
// The product form's tab "Lojas / Depositos": the product's row in each
// deposit (PRODUTO_LOCAL), written at once by "Confirmar", removed by Delete,
// its store prices, discounts, costs and showroom flag edited in the grid.
// The statements are functions; CadProdEstoque wires them to the page.
#include "core/ComoLido.h"
#include "platform/money/Money.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <map>

class DbError;
class TFCadProd;
class QComboBox;
class QLineEdit;
class QPushButton;
class Grade;
class TabelaModelo;
class ValorEdit;

// --- Statements ----------------------------------------------------------------------

QString EstocagemSql();      // :PRO; by name: every deposit the tab offers and every active one
QString DepositosSql();      // never deposit 0
QString LocalExisteSql();    // :PRO, :DEP
// Insert and update of one row, every value bound: :LOCALIZ, :ESTMIN, :ESTMAX,
// :TEMENT, :MOSTSN, with `precos` :VALVENP, :VALVENA, :VLRTAB3, :VLRTAB4, then
// :PRO, :DEP. Without `precos` the row's store prices are left as they are.
QString EstoqueInserirSql(bool precos);
QString EstoqueAtualizarSql(bool precos);
QString EstoqueExcluirSql();  // :PRO, :DEP
// One cell edited in the grid (:VAL, :PRO, :DEP); empty for a column the grid
// may not write.
QString EstoqueCelulaSql(const QString& coluna);
// A deposit's row as one list: every column this tab writes (Confirmar, a
// cell), each compared as read by every write of the row (Delete too).
const ComoLidoColunas& EstoqueColunas();

// A date of the row as shown: empty when unset (also the zero date 30/12/1899).
QString EstoqueDataTexto(const QVariant& v);
// "Venda" of the grid: 0 "Sem Venda" .. 5 "+ 120 Dias".
QString EstoqueVendaTexto(const QVariant& v);
// The row the grid stands on after row `linha` of `total` is removed: the
// next one, the one before when it was the last, -1 when none is left.
int EstoqueLinhaAposExcluir(int linha, int total);

// --- The page ----------------------------------------------------------------------------

class CadProdEstoque : public QObject {
    Q_OBJECT
public:
    explicit CadProdEstoque(TFCadProd* form);

    QComboBox* cxLookupComboBox7;       // "Deposito"
    QLineEdit *Edit15, *Edit16;         // "Localização", "Tempo de Entrega"
    ValorEdit *Edit17, *Edit19;         // "Estoq. minimo", "Estoq. Maximo"
    QComboBox* cxImageComboBox2;        // "Mostruario"
    ValorEdit *cxCurrencyEdit16, *cxCurrencyEdit13, *cxCurrencyEdit14, *cxCurrencyEdit15;
    QLineEdit *cxDateEdit1, *cxDateEdit2;   // "Ult. Compra", "Ult. Venda"
    QPushButton *BBConf, *BBCancel;
    Grade* cxGrid7;
    TabelaModelo* ADOQEstocagem;

    // The company's names and visibility of the store prices.
    void ParametrosAplicar();
    // The load: the deposit list and the grid; a new product starts with empty fields.
    void Abrir();
    void EstocagemAbrir(qint64 deposito = -1);
    void LinhaMostrar(int linha);
    bool BBConfClick();   // false: the row was not written (the operator was told)
    void BBCancelClick();
    void LocalEstoqueExcluir();
    bool DepositoInexistente() const;
    // One grid cell written; false when refused or failed (the cell keeps its value).
    bool CelulaGravar(int linha, int coluna, const QVariant& valor);
    // Whether this opening may write a store price.
    bool PrecoGravavel() const;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // A write of a deposit's row (Confirmar, Delete) refused because another
    // workstation changed or made the row since the list was read: the list is
    // read again and the operator told `mensagem`. False: `e` is another failure.
    bool AlteradaFora(const DbError& e, qint64 deposito, const QString& mensagem);
    int depositoIndice(const QString& nome) const;
    qint64 depositoDaLinha(int linha) const;
    // What the tab read of a deposit's row (the list, or as this tab's own
    // writes left it since: a list read again does not replace those).
    ComoLidoLinha& linhaLida(qint64 deposito);
    std::map<qint64, ComoLidoLinha> lidas_;
    TFCadProd* f_;
    int colDeposito_ = -1;
};
