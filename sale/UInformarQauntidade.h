#pragma once
// "Informar Qauntidade do produto": a new quantity for the focused line.
// The dialog changes nothing itself; the opener applies the quantity.
#include "platform/money/Money.h"

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

struct InformarQauntidadeVariaveis {
    QString InformarQtdCodBarra;
    QString InformarQtdDescricao;
    Money InformarQtdQuantidade;       // in: current; out: confirmed
    bool InformarQtdConfirmado = false;
};
extern InformarQauntidadeVariaveis InformarQtd;
inline void InformarQauntidadeReiniciar() { InformarQtd = InformarQauntidadeVariaveis{}; }

class TFInformarQauntidade : public QDialog {
    Q_OBJECT
public:
    explicit TFInformarQauntidade(QWidget* parent = nullptr);

    QLabel* Label1;                    // barcode
    QPlainTextEdit* cxMemo1;           // description
    QLineEdit* cxCurrencyEdit1;        // quantity, three decimals
    QPushButton* cxButton1;            // "Confirmar F10"
    QPushButton* cxButton2;            // "Cancelar F4"

    void FormShow();
    void cxButton1Click();

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

// Runs the dialog for a line; true with the confirmed quantity in `quantidade`.
bool QuantidadeInformar(QWidget* dono, const QString& codBarra, const QString& descricao, Money& quantidade);
