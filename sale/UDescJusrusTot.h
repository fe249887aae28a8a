#pragma once
// The total adjustment dialog: a discount on the whole sale, a surcharge on
// the whole sale, or the total the sale is to have, typed as an amount or
// (discount and surcharge) as a percentage of the subtotal.
#include "platform/money/Money.h"
#include "sale/UPagamento.h"

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

struct DescJusrusTotVariaveis {
    QString DescJusrusTotModo;   // in: 'D' discount, 'J' surcharge, 'T' total
};
extern DescJusrusTotVariaveis DescJusrusTot;
inline void DescJusrusTotReiniciar() { DescJusrusTot = DescJusrusTotVariaveis{}; }

// The places the server keeps of the amount (the procedure's @DES, @JUR and
// @TOT are numeric(12,2)): an amount typed or computed is rounded to them
// once, when it is taken, and that one value is shown, sent and read back.
inline constexpr int AjusteCasas = 2;

// The percentage shown for an amount: of the subtotal for 'D' and 'J'; for
// 'T' the size of the change from the subtotal. 0 with a subtotal of 0.
Money AjustePercentualCalcular(const QString& modo, const Money& valor, const Money& subTotal);
// The amount of a percentage of the subtotal, at the places the server keeps.
Money AjusteValorCalcular(const Money& percentual, const Money& subTotal);

class TFDescJusrusTot : public QDialog {
    Q_OBJECT
public:
    // The sale's totals that the dialog reads and, when confirmed, writes.
    TFDescJusrusTot(const TotaisVendaRef& totais, QWidget* parent = nullptr);

    QLineEdit* cxCurrencyEdit1;   // "Valor"
    QLineEdit* cxCurrencyEdit2;   // "Percentual"
    QPushButton* cxButton1;       // "Confirmar"

    void FormShow();
    void cxCurrencyEdit1Exit();
    void cxCurrencyEdit2Exit();
    void cxButton1Click();

    Money valor() const { return valor_; }
    Money percentual() const { return percentual_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void valorMostrar();
    void percentualMostrar();
    TotaisVendaRef totais_;
    Money valor_, percentual_;
};
