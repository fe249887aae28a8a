#pragma once
// The history lines of one cash document ("Histórico").
#include "platform/db/StoredProc.h"

#include <QDialog>

class Grade;
class TabelaModelo;

struct HistoricoCaixaEntrada {
    int HistoricoCaixaCodigo = 0;    // the cash document
    int HistoricoCaixaEmpresa = 0;   // its company
};
extern HistoricoCaixaEntrada HistoricoCaixa;
inline void HistoricoCaixaReiniciar() { HistoricoCaixa = HistoricoCaixaEntrada{}; }

class TFHistoricoCaixa : public QDialog {
    Q_OBJECT
public:
    explicit TFHistoricoCaixa(QWidget* parent = nullptr);
    Grade* cxGrid1;
    TabelaModelo* HistoricoLista;
    void FormShow();
};

extern TFHistoricoCaixa* FHistoricoCaixa;
