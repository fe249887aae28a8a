#pragma once
// The operator's password before a treasury transfer ("Login"): the lines to
// transfer are shown; the fourth wrong password closes without confirming.
#include "platform/money/Money.h"

#include <QDialog>
#include <QString>
#include <utility>
#include <vector>

class Grade;
class QLineEdit;
class QPushButton;

struct LogiTransSaida {
    bool LogiTransConfirmou = false;
};
extern LogiTransSaida LogiTrans;
inline void LogiTransReiniciar() { LogiTrans = LogiTransSaida{}; }

// The operator's stored password, read by the bound code and compared exactly
// (case and trailing blanks included) with what was typed.
QString LogiTransSenhaSql();   // :COD

class TFLogiTrans : public QDialog {
    Q_OBJECT
public:
    explicit TFLogiTrans(QWidget* parent = nullptr);

    Grade* GradeValores;      // "Valores a ser transferido"
    QLineEdit* edSenha;       // "Senha"
    QPushButton* BBConfirmar;
    QPushButton* BBCancelar;
    int Falhas = 0;

    void ValoresDefinir(const std::vector<std::pair<QString, Money>>& linhas);
    void FormShow();
    void BBConfirmarClick();

protected:
    void keyPressEvent(QKeyEvent* e) override;
};
