#pragma once
// The customer search.
// The screen itself comes with its subsystem; until then the dialog opens
// empty and answers nothing.

#include <QDialog>
#include <QString>

// Inputs and outputs of the dialog.
struct PesqClieDados {
    bool PesqClieSelecao = false;
    bool PesqClieSelecaoDireta = false;
    bool PesqClieSelecionou = false;
    int PesqClieCodigo = 0;
};
extern PesqClieDados PesqClie;
inline void PesqClieReiniciar() { PesqClie = PesqClieDados{}; }

class TFPesqClie : public QDialog {
    Q_OBJECT
public:
    explicit TFPesqClie(QWidget* parent = nullptr);
};
