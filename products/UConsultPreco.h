#pragma once
// The price check.
// The screen itself comes with its subsystem; until then the dialog opens
// empty and answers nothing.

#include <QDialog>
#include <QString>

// Inputs and outputs of the dialog.
struct ConsultPrecoDados {
    bool ConsultPrecoSelecionou = false;
    QString ConsultPrecoProduto;
};
extern ConsultPrecoDados ConsultPreco;
inline void ConsultPrecoReiniciar() { ConsultPreco = ConsultPrecoDados{}; }

class TFConsultPreco : public QDialog {
    Q_OBJECT
public:
    explicit TFConsultPreco(QWidget* parent = nullptr);
};
