#pragma once
// The customer registry.
// The screen itself comes with its subsystem; until then the dialog opens
// empty and answers nothing.

#include <QDialog>
#include <QString>

// Inputs and outputs of the dialog.
struct CadClieDados {
    bool CadClieInclusao = false;
    bool CadClieChamadaExterna = false;
    QString CadClieTipoPessoa;
    QString CadClieTexto;
    int CadClieCodigo = 0;
    bool CadClieGravado = false;
};
extern CadClieDados CadClie;
inline void CadClieReiniciar() { CadClie = CadClieDados{}; }

class TFCadClie : public QDialog {
    Q_OBJECT
public:
    explicit TFCadClie(QWidget* parent = nullptr);
};
