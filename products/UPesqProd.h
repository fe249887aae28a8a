#pragma once
// The product search ("Pesquisa de Produto").
// The screen itself comes with its subsystem; until then the form opens
// empty and answers nothing. It is created once and reused by every caller.

#include <QDialog>
#include <QPointer>
#include <QString>

class TFPesqProd;

// Inputs and outputs of the search, set by the caller before the show and
// read after it.
struct PesqProdDados {
    QString PesqProdTexto;                 // the sale's customer name: the customer filter's caption
    QString PesqProdCliente = QStringLiteral("0");   // the customer filter's code ("0" none)
    QString PesqProdOperacao = QStringLiteral("V");  // 'V' sale, 'D' return
    bool PesqProdSelecao = false;          // the caller wants a product back, not an item in the sale
    bool PesqProdSelecionou = false;       // a product was chosen
    QString PesqProdCodBarra;              // its barcode
    int PesqProdProduto = 0;               // its code
    bool PesqProdItemIncluido = false;     // items went into the open sale while it was open
    bool PesqProdFlagA = false, PesqProdFlagB = false;
    // The sale screen's customer and seller fields hold text.
    bool ClienteInformado = false, VendedorInformado = false;
};
extern PesqProdDados PesqProd;
inline void PesqProdReiniciar() { PesqProd = PesqProdDados{}; }

// The one instance; empty until a caller creates it, and again if its owner goes.
extern QPointer<TFPesqProd> FPesqProd;

class TFPesqProd : public QDialog {
    Q_OBJECT
public:
    explicit TFPesqProd(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* e) override;
};
