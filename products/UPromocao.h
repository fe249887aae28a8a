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
};
