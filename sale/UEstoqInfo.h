#pragma once
// "Informação de Estoque": the stock of the current item in each deposit of
// the company group, and the withdrawals of the item from other deposits
// (SAIDA_PROD_RETIRADA) when the sale's deposit does not have enough.
#include "UTabelaModelo.h"
#include "platform/money/Money.h"

#include <QDialog>
#include <QString>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableView;

struct EstoqInfoVars {
    QString EstoqInfoCodBarra;
    QString EstoqInfoDescricao;
    Money EstoqInfoQuantidade;
    QString EstoqInfoEmpresa;
    QString EstoqInfoPedido;
    QString EstoqInfoItem;
    QString EstoqInfoProduto;
    bool EstoqInfoGerou = false;   // output: withdrawals were recorded
};
extern EstoqInfoVars EstoqInfo;
inline void EstoqInfoReiniciar() { EstoqInfo = EstoqInfoVars{}; }

// The stock of the product per deposit: the sale's deposit first, then the
// active deposits linked to the company that hold some, with the pending
// transfers, their direction and the item's and sale's withdrawals.
QString EstoqueDepositoSql(int empresa, int pedido, int deposito, int item, int produto);
// The physical stock of a product in one deposit, as the server counts it.
QString EstoqueFisicoSql(int produto, int deposito);

// What the sale's deposit lacks for the item's quantity (0 when it suffices);
// a negative stock counts as none.
Money EstoqueFalta(const Money& quantidade, const Money& estoque);
// "É necessária a transferência de 3 unidades de outra loja", empty without a shortfall.
QString EstoqueFaltaTexto(const Money& falta);

struct RetiradaLinha {
    int deposito = 0;
    QString nome;
    Money estoque;
    Money retirar;
};
// Checks the withdrawals typed against the shortfall; empty when they may be recorded.
QString RetiradasValidar(const std::vector<RetiradaLinha>& linhas, const Money& necessario);
// Replaces the item's withdrawals by the rows with a quantity, in one transaction.
QStringList RetiradasGravarLote(int empresa, int pedido, int item, int produto, const std::vector<RetiradaLinha>& linhas);

// The grid: "Qtd. p/ Retirar" alone is editable.
class EstoqInfoModelo : public TabelaModelo {
    Q_OBJECT
public:
    enum Coluna { Loja, Estoque, Transito, Retirar, TotalRetirado, Transferencias, RetirarDaqui, Codigo };
    explicit EstoqInfoModelo(QObject* parent = nullptr);
    Qt::ItemFlags flags(const QModelIndex& i) const override;
    bool setData(const QModelIndex& i, const QVariant& v, int role = Qt::EditRole) override;
    Money money(int linha, int coluna) const { return Money::fromVariant(valor(linha, coluna)); }
};

class TFEstoqInfo : public QDialog {
    Q_OBJECT
public:
    explicit TFEstoqInfo(QWidget* parent = nullptr);

    QLabel *Label1, *Label2, *Label3, *Label4;
    QTableView* cxGrid1;
    EstoqInfoModelo* cxGrid1TableView1;
    QPushButton* cxButton1;      // "Gerar transferencia de estoque"
    QPlainTextEdit* Memo1;       // the load's statement, Ctrl+Alt+T / Ctrl+Alt+F
    Money Necessario;            // the shortfall of the sale's deposit

    void FormShow();
    void EstoqueCarregar();
    // The "Estoque" cell's button: the row's stock counted again.
    void EstoqueRecalcular(int linha);
    // Leaving a row that withdraws more than its stock keeps the focus there.
    bool LinhaSair(int linha);
    void cxButton1Click();

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

extern TFEstoqInfo* FEstoqInfo;
