#pragma once
// The sales search.
// The screen itself comes with its subsystem; until then the dialog opens
// empty and answers nothing.

#include <QDialog>
#include <QString>

// Inputs and outputs of the dialog.
struct PesqVDados {
    bool PesqVSelecao = false;
    bool PesqVSelecionou = false;
    int PesqVPedido = 0;
};
extern PesqVDados PesqV;
inline void PesqVReiniciar() { PesqV = PesqVDados{}; }

class TFPesqV : public QDialog {
    Q_OBJECT
public:
    explicit TFPesqV(QWidget* parent = nullptr);
};
