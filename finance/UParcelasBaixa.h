#pragma once
// The review list of a settlement batch's instalments ("Parcelas da Baixa"),
// opened by F8 on the payment page; read-only, with the batch's sums.
#include "UBaixaSelect.h"

#include <QDialog>

class Grade;
class TabelaModelo;

class TFParcelasBaixa : public QDialog {
    Q_OBJECT
public:
    explicit TFParcelasBaixa(QWidget* parent = nullptr);

    Grade* cxGrid1;              // "Listagem das Parcelas a ser baixadas"
    TabelaModelo* ADOQBaixaSel;
    BaixaSomas Somas;            // recomputed from zero at each opening

    void FormShow();
};

extern TFParcelasBaixa* FParcelasBaixa;
