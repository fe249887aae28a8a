#pragma once
// "Alterar Parcela": changes the due date, amount and form of one stored
// instalment of the sale and can spread what is left of the total evenly
// over the other instalments.
#include "platform/money/Money.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

struct AlterarParcelaVariaveis {
    QString AlterarParcelaPedido;           // in: the sale
    QString AlterarParcelaEmpresa;          // in: the company
    int AlterarParcelaNumero = 0;           // in: PARCEL (0 is the down payment)
    QString AlterarParcelaForma;            // in: FORMPAGTIPO of the instalment
    Money AlterarParcelaCredito;            // in: the customer's credit balance
    int AlterarParcelaQuantidade = 0;       // in: rows of the list, down payment included
    int AlterarParcelaUltima = -1;          // in: the highest instalment number; -1: the row count
    Money AlterarParcelaTotal;              // in: the sale total
    QString AlterarParcelaFormaCodigo;      // out: FORMPAG of the chosen form
    Money AlterarParcelaValor;              // out: the amount saved, at the places the instalment keeps
    bool AlterarParcelaConfirmado = false;  // out: the instalment was saved
    // out: the others were re-spread, or a write failed: either way the page
    // reads every instalment back from the server.
    bool AlterarParcelaRedistribuida = false;
};
extern AlterarParcelaVariaveis AlterarParcela;
inline void AlterarParcelaReiniciar() { AlterarParcela = AlterarParcelaVariaveis{}; }

// The batch that spreads the rest of the total over the other instalments.
// The edited one counts as the last when it is the highest instalment number:
// the others are then those below it, otherwise those above it. The share is
// rounded to two places by the server; the difference goes onto the last of
// the others, and every commission amount of the sale follows its instalment.
QString ParcelasRedistribuirSql(int empresa, const QString& pedido, int numero, int quantidade, int ultima, const Money& total);

class TFAlterarParcela : public QDialog {
    Q_OBJECT
public:
    explicit TFAlterarParcela(QWidget* parent = nullptr);

    QLineEdit* cxTextEdit1;       // "Parcela" (read-only)
    QDateEdit* cxDateEdit1;       // "Vencimento"
    QLineEdit* cxCurrencyEdit1;   // "Valor"
    QComboBox* cxComboBox1;       // "Forma de Pagto"
    QPushButton* cxBConfirnar;
    QPushButton* cxBCancelar;

    void FormShow();
    void cxBConfirnarClick();
    void cxBCancelarClick() { reject(); }

    // An empty due date: the edit's blank first value.
    bool vencimentoVazio() const;
    void vencimentoLimpar();

private:
    // A write failed or its outcome is unsure: the page must show the
    // server's instalments, not the ones it had.
    void ParcelasRelerPedir();
};
