#pragma once
// The customer's financial folder.
// The screen itself comes with its subsystem; until then the dialog opens
// empty and answers nothing.

#include <QDialog>
#include <QString>

// Inputs and outputs of the dialog.
struct PastClieDados {
    QString PastClieCliente;
    QString PastClieNome;
    QString PastClieTipoPessoa;
    QString PastClieDocumento;
};
extern PastClieDados PastClie;
class TFPastClie;
extern TFPastClie* FPastClie;
inline void PastClieReiniciar() { PastClie = PastClieDados{}; }

class TFPastClie : public QDialog {
    Q_OBJECT
public:
    explicit TFPastClie(QWidget* parent = nullptr);
};
