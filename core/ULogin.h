#pragma once
// The login dialog ("Login do Sistema") and the program's ending.
#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;

struct LoginEstado {
    qint16 LoginTentativas = 0;   // failed attempts since the dialog was last shown
};
extern LoginEstado Login;
inline void LoginReiniciar() { Login = LoginEstado{}; }

// Ends the program: leaves the message loop, also when it has not started yet.
void ProgramaEncerrar();
// True once the program has been asked to end.
bool ProgramaEncerrando();
// Tests observe the ending instead of leaving the loop (an empty function puts
// the real ending back); clears the ending flag.
void ProgramaEncerrarDefinir(std::function<void()> f);

class TFLogin : public QDialog {
    Q_OBJECT
public:
    explicit TFLogin(QWidget* parent = nullptr);

    QLineEdit* EditUsuario;
    QLineEdit* EditSenha;
    QPushButton* BBLogin;
    QPushButton* BBCancelar;

    void FormShow();
    void BBLoginClick();
    void BBCancelarClick();
    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void TentativaFalhou();
    void Encerrar();
    QPoint arrasto_;
    bool arrastando_ = false;
    bool encerrando_ = false;
};

extern TFLogin* FLogin;
// The login dialog, made when first needed (the start-up needs none when the
// start parameter logs the user in).
TFLogin& LoginFormulario();

// What every way into a session does with the token table, from the last
// result set of its first batch (which began with Db::GravacaoPreparoSql and
// ended with Db::GravacaoSituacaoSql): the writes carry this user and
// workstation, are known to the shop's database, and are sent only when the
// table is usable; without it the administrator is told what to run.
// Answers whether writes can be sent.
struct ResultSet;
bool GravacaoDaSessaoPreparar(const ResultSet& situacao, int usuario);
