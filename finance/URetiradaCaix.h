#pragma once
// Cash-register movements of one user at one company ("Movimento do Caixa").
// An empty form until the cash-register screens are built.
#include <QDialog>
#include <QString>

struct RetiradaCaixEntrada {
    QString RetiradaUsuario;    // the user's code
    QString RetiradaEmpresa;    // the company code
};
extern RetiradaCaixEntrada RetiradaCaix;
inline void RetiradaCaixReiniciar() { RetiradaCaix = RetiradaCaixEntrada{}; }

class TFRetiradaCaix : public QDialog {
    Q_OBJECT
public:
    explicit TFRetiradaCaix(QWidget* parent = nullptr);
};
