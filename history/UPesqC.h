#pragma once
// The quote folder.
// The screen itself comes with its subsystem; until then the dialog opens
// empty and answers nothing.

#include <QDialog>
#include <QString>

// Inputs and outputs of the dialog.
struct PesqCDados {
    bool PesqCConfirmado = false;
    int PesqCPedido = 0;
};
extern PesqCDados PesqC;
inline void PesqCReiniciar() { PesqC = PesqCDados{}; }

class TFPesqC : public QDialog {
    Q_OBJECT
public:
    explicit TFPesqC(QWidget* parent = nullptr);
};
