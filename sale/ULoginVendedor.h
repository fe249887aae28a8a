#pragma once
// The seller's password ("Login do Vendedor"): the seller logs in, or sets a
// password when none is stored; a seller linked to a user makes that user the
// session's active user.
#include "platform/money/Money.h"

#include <QDialog>
#include <QString>
#include <functional>

class QLineEdit;
class QPushButton;
class QStackedWidget;

struct LoginVendedorDados {
    int LoginVendedorCodigo = 0;           // in: the seller
    bool LoginVendedorConfirmado = false;  // out: logged in or a new password set
    int LoginVendedorUsuario = 0;          // the seller's linked user (0 or less: none)
    // Out, when the linked user became the active user: that user's maximum discount.
    bool LoginVendedorUsuarioTrocado = false;
    Money LoginVendedorDescontoMaximo;
};
extern LoginVendedorDados LoginVendedor;
inline void LoginVendedorReiniciar() { LoginVendedor = LoginVendedorDados{}; }

class TFLoginVendedor : public QDialog {
    Q_OBJECT
public:
    explicit TFLoginVendedor(QWidget* parent = nullptr);
    ~TFLoginVendedor() override;

    QStackedWidget* paginas;
    QWidget* sTabSheet1;
    QLineEdit* cxTextEdit4;     // "Vendedor"
    QLineEdit* cxTextEdit1;     // "Senha"
    QPushButton* cxButton1;     // "entrar"
    QPushButton* cxButton3;     // "Alterar senha"
    QPushButton* cxButton2;     // "Cancelar"
    QWidget* sTabSheet2;
    QLineEdit* cxTextEdit5;     // "Vendedor"
    QLineEdit* cxTextEdit2;     // "Nova Senha"
    QLineEdit* cxTextEdit3;     // "Confirmação"
    QPushButton* cxButton4;     // "Confirmar"
    QPushButton* cxButton5;     // "Cancelar"

    // The main form's user label, when the active user changes.
    std::function<void(const QString&)> usuarioMostrar;

    void FormShow();
    void cxButton1Click();   // "entrar"
    void cxButton3Click();   // "Alterar senha"
    void cxButton4Click();   // "Confirmar"

private:
    bool senhaConferir();
    void paginaMostrar(QWidget* pagina);
    void usuarioAtivar();
    bool temSenha_ = false;   // the seller has a stored password
};
