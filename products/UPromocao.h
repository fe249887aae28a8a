#pragma once
// The promotions list: the company's confirmed products whose promotion is in
// force at this moment, each with a cart button that hands its barcode back.

#include <QDialog>
#include <QString>

#include "platform/db/SqlConnection.h"

class Grade;
class TabelaModelo;
class QLabel;
class QTimer;

// Inputs and outputs of the dialog.
struct PromocaoDados {
    bool PromocaoSelecionou = false;
    QString PromocaoProduto;
};
extern PromocaoDados Promocao;
inline void PromocaoReiniciar() { Promocao = PromocaoDados{}; }

// The list's statement for the working company.
QString PromocaoListaSql(int empresa);

class QTreeView;

class TFPromocao : public QDialog {
    Q_OBJECT
public:
    explicit TFPromocao(QWidget* parent = nullptr);

    void FormShow();
    void CarrinhoClick(int linha);

    SqlConnection ADOConnection1{QStringLiteral("FPromocao.ADOConnection1")};
    QLabel* Label1;        // "Listagem de Produtos em promoção"
    QLabel* Label2;        // the hint that turns red
    Grade* cxGrid1;
    TabelaModelo* cxGrid1DBTableView1;
    QTimer* Timer1;        // 500 ms from creation

protected:
    void done(int r) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // The grouped view is made when the operator first groups the list: its
    // rows get the same cart button, and Enter or a double-click there too.
    void gruposLigar(QTreeView* arvore);
    void gruposCarrinhos(QTreeView* arvore);
    QTreeView* grupos_ = nullptr;
};
