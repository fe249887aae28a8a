#pragma once
// The customers whose registration keeps a settlement with boletos from going
// on ("Cadastros de clientes com problemas"): the rows the settlement's check
// left in TDM1's ADOSPVerific, each opened for correction in the customer record.
#include <QDialog>

class Grade;
class TabelaModelo;

class TFBoletoVerif : public QDialog {
    Q_OBJECT
public:
    explicit TFBoletoVerif(QWidget* parent = nullptr);

    Grade* cxGrid1;               // "Listagem de clientes com problema no cadastro"
    TabelaModelo* ADOSPVerificLista;

    void FormShow();
    // The edit button of a row.
    void EditarClick(int linha);

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
};

extern TFBoletoVerif* FBoletoVerif;
