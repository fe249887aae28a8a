#pragma once
// The product form ("Cadastrar Produto"): registers a new product or changes
// an existing one. The screen itself comes with its own work; until then the
// form opens empty and saves nothing.

#include <QDialog>

// Inputs and outputs of the form.
struct CadProdDados {
    bool CadProdInclusao = false;   // in: a new product
    int CadProdProduto = 0;         // in/out: the product
    bool CadProdGravado = false;    // out: the form saved
};
extern CadProdDados CadProd;
inline void CadProdReiniciar() { CadProd = CadProdDados{}; }

class TFCadProd : public QDialog {
    Q_OBJECT
public:
    explicit TFCadProd(QWidget* parent = nullptr);
};
