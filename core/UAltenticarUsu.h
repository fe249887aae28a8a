#pragma once
// Re-authentication of a second user before a guarded action
// ("Autenticar senha de usuário").
#include <QDialog>

class QLineEdit;
class QPushButton;

struct AutenticarResultado {
    int AutenticarUsuario = 0;    // the authenticated user's code, 0 when none
    bool AutenticarOk = false;    // user and password accepted
};
extern AutenticarResultado Autenticar;
inline void AutenticarReiniciar() { Autenticar = AutenticarResultado{}; }

class TFAltenticarUsu : public QDialog {
    Q_OBJECT
public:
    explicit TFAltenticarUsu(QWidget* parent = nullptr);

    QLineEdit* cxTextEdit1;     // user
    QLineEdit* cxTextEdit2;     // password
    QPushButton* cxButton1;     // "Ok"
    QPushButton* cxButton2;     // "Cancelar"

    void FormShow();
    void cxButton1Click();

protected:
    void showEvent(QShowEvent* e) override;
};
