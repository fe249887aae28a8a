#pragma once
// "Produto com estoque infuficiente": the sale's products short of stock with
// the withdrawals planned from other deposits, changed through TFEstoqInfo
// and confirmed on the server.
#include "platform/db/SqlQuery.h"
#include "platform/db/StoredProc.h"

#include <QDialog>
#include <memory>

class QPushButton;
class QTableView;
class TabelaModelo;

struct ConfVendaVars {
    bool ConfVendaConfirmar = false;   // input: the confirm button is offered
};
extern ConfVendaVars ConfVenda;
inline void ConfVendaReiniciar() { ConfVenda = ConfVendaVars{}; }

// The products of the sale short of stock, one row per product.
QString ConfVendaProdutosSql();
// The sale's withdrawals with their deposits.
QString ConfVendaRetiradasSql();

class TFConfVenda : public QDialog {
    Q_OBJECT
public:
    explicit TFConfVenda(QWidget* parent = nullptr);
    ~TFConfVenda() override;

    SqlQuery ADOQProdutos;
    SqlQuery ADOQRetirada;
    std::unique_ptr<StoredProc> ADOSPConfEstoq;   // VENDA_CONFERI_ESTOQ_FECHA

    QTableView* cxGrid1;           // products
    TabelaModelo* cxGrid1DBTableView1;
    QTableView* cxGrid2;           // withdrawals of the focused product
    TabelaModelo* cxGrid1DBTableView2;
    QPushButton* BBAlterar;        // "Alterar Transferencia F2"
    QPushButton* BBConfirmar;      // "Confirmar F10"

    void FormShow();
    void ProdutosAbrir();
    void RetiradasMostrar();
    void BBAlterarClick();
    void BBConfirmarClick();

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

extern TFConfVenda* FConfVenda;
