/*
 * A modal dialog asks for a user name and a password and checks them against USUARIO. It leaves
 * its answer in the global Autenticar, which callers read after the dialog closes. FormShow clears
 * that answer each time the dialog opens, so a cancel or a failed check leaves code 0 and false.
 * Ok, or Enter in the password field, runs cxButton1Click, which checks the inputs, queries the
 * database and accepts the dialog only on a match.
 */
#include "UAltenticarUsu.h"

#include "UCampos.h"
#include "UDM1.h"
#include "UFunctions.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

// The one result shared with every caller. Each new attempt overwrites it, so read it right after
// the dialog returns.
AutenticarResultado Autenticar;

TFAltenticarUsu::TFAltenticarUsu(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FAltenticarUsu"));
    ui::Abertura::instalar(this, [this] { FormShow(); });
    setWindowTitle(QStringLiteral("Autenticar senha de usuário"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    cxTextEdit1 = new QLineEdit(this);
    cxTextEdit1->setObjectName(QStringLiteral("cxTextEdit1"));
    MaiusculasDefinir(cxTextEdit1);
    cxTextEdit2 = new QLineEdit(this);
    cxTextEdit2->setObjectName(QStringLiteral("cxTextEdit2"));
    cxTextEdit2->setEchoMode(QLineEdit::Password);
    cxButton1 = new QPushButton(QStringLiteral("Ok"), this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton2 = new QPushButton(QStringLiteral("Cancelar"), this);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    // With autoDefault and default off, Enter in a field does not also press a button. Enter is
    // handled only by the returnPressed connections below.
    for (QPushButton* b : {cxButton1, cxButton2}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    auto* campos = new QFormLayout;
    campos->addRow(QStringLiteral("Usuario"), cxTextEdit1);
    campos->addRow(QStringLiteral("Senha"), cxTextEdit2);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(cxButton1);
    botoes->addWidget(cxButton2);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(campos);
    raiz->addLayout(botoes);
    setMinimumWidth(300);

    // Enter in the user field only moves on to the password. Enter in the password field submits,
    // the same as Ok.
    connect(cxTextEdit1, &QLineEdit::returnPressed, this, ui::guardado([this] { cxTextEdit2->setFocus(); }));
    connect(cxTextEdit2, &QLineEdit::returnPressed, this, ui::guardado([this] { cxButton1Click(); }));
    connect(cxButton1, &QPushButton::clicked, this, ui::guardado([this] { cxButton1Click(); }));
    connect(cxButton2, &QPushButton::clicked, this, &QDialog::reject);
}

void TFAltenticarUsu::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // This runs after the base showEvent, so the rect used for centring has the dialog's shown
    // size.
    if (QScreen* tela = screen()) move(tela->availableGeometry().center() - rect().center());
}

void TFAltenticarUsu::FormShow()
{
    // Cleared before input, so the previous attempt's user can never be read as this one's.
    Autenticar.AutenticarUsuario = 0;
    Autenticar.AutenticarOk = false;
    cxTextEdit1->setFocus();
}

void TFAltenticarUsu::cxButton1Click()
{
    // The user is checked before the password, and focus goes to whichever field is empty.
    if (cxTextEdit1->text().isEmpty()) {
        ui::Erro(QStringLiteral("O Usuário deve ser informado!"));
        cxTextEdit1->setFocus();
        return;
    }
    if (cxTextEdit2->text().isEmpty()) {
        ui::Erro(QStringLiteral("A Senha deve ser informada!"));
        cxTextEdit2->setFocus();
        return;
    }
    // The password goes bound, never into the statement's text (traces, error log).
    SqlQuery& q = DM1->ADOQExecut;
    q.close();
    q.clear();
    // The user name is put into the statement through SqlTexto, and the password is bound as
    // SENHA. Any row that matches counts, and the first one gives the code.
    q.setText(QStringLiteral("SELECT USUCOD FROM USUARIO WHERE USUARIO=") + SqlTexto(cxTextEdit1->text())
              + QStringLiteral(" and USUSENHA=:SENHA"));
    q.setParam(QStringLiteral("SENHA"), cxTextEdit2->text());
    q.open();
    // No row means a wrong user or password. The dialog stays open for another try, and Autenticar
    // keeps 0 and false.
    if (q.isEmpty()) {
        q.close();
        ui::Informar(QStringLiteral("O Usuário ou senha invado!"));
        cxTextEdit1->setFocus();
        return;
    }
    q.first();
    Autenticar.AutenticarUsuario = int(q.field(QStringLiteral("USUCOD")).asInt());
    Autenticar.AutenticarOk = true;
    q.close();
    // The dialog is accepted only after Autenticar holds the code and true.
    accept();
}
