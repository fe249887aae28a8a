/*
 * A modal seller login with two pages in a stack: password entry and password change. FormShow
 * loads the seller named by LoginVendedor.LoginVendedorCodigo. It opens the login page when a
 * password exists, and the change page straight away when none does. A login checks the password
 * on the server, then copies the seller's linked user into Sessao, Config and Totais. Setting a
 * new password writes it through Db::Gravar. Both paths leave
 * LoginVendedor.LoginVendedorConfirmado set for the caller.
 */
#include "ULoginVendedor.h"
#include "UVendaTotais.h"

#include "core/Sessao.h"
#include "core/UConfiguracoes.h"
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "platform/db/Pendencia.h"
#include "platform/db/SqlQuery.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"

#include <QCryptographicHash>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

// FormShow resets its confirmation flags; the caller reads them after the dialog closes.
LoginVendedorDados LoginVendedor;

namespace {

// Created without a parent; adding it to a form layout reparents it to the page.
QLineEdit* senhaCampo(const QString& nome)
{
    auto* e = new QLineEdit;
    e->setObjectName(nome);
    e->setEchoMode(QLineEdit::Password);
    return e;
}

QPushButton* botao(const QString& nome, const QString& texto)
{
    auto* b = new QPushButton(texto);
    b->setObjectName(nome);
    // Without auto-default, Enter in a password field runs only its returnPressed handler, not a
    // button as well.
    b->setAutoDefault(false);
    return b;
}

} // namespace

TFLoginVendedor::TFLoginVendedor(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FLoginVendedor"));
    ui::Abertura::instalar(this, [this] { FormShow(); });
    setWindowTitle(QStringLiteral("Login do Vendedor"));
    auto* raiz = new QVBoxLayout(this);
    paginas = new QStackedWidget;
    raiz->addWidget(paginas);

    sTabSheet1 = new QWidget;
    sTabSheet1->setObjectName(QStringLiteral("sTabSheet1"));
    auto* f1 = new QFormLayout(sTabSheet1);
    cxTextEdit4 = new QLineEdit;
    cxTextEdit4->setObjectName(QStringLiteral("cxTextEdit4"));
    cxTextEdit4->setReadOnly(true);
    // The name display takes no focus, so Tab moves only between passwords and buttons.
    cxTextEdit4->setFocusPolicy(Qt::NoFocus);
    cxTextEdit1 = senhaCampo(QStringLiteral("cxTextEdit1"));
    f1->addRow(QStringLiteral("Vendedor"), cxTextEdit4);
    f1->addRow(QStringLiteral("Senha"), cxTextEdit1);
    auto* b1 = new QHBoxLayout;
    cxButton1 = botao(QStringLiteral("cxButton1"), QStringLiteral("entrar"));
    cxButton3 = botao(QStringLiteral("cxButton3"), QStringLiteral("Alterar senha"));
    cxButton2 = botao(QStringLiteral("cxButton2"), QStringLiteral("Cancelar"));
    b1->addWidget(cxButton1);
    b1->addWidget(cxButton3);
    b1->addWidget(cxButton2);
    f1->addRow(b1);
    paginas->addWidget(sTabSheet1);

    sTabSheet2 = new QWidget;
    sTabSheet2->setObjectName(QStringLiteral("sTabSheet2"));
    auto* f2 = new QFormLayout(sTabSheet2);
    cxTextEdit5 = new QLineEdit;
    cxTextEdit5->setObjectName(QStringLiteral("cxTextEdit5"));
    cxTextEdit5->setReadOnly(true);
    cxTextEdit5->setFocusPolicy(Qt::NoFocus);
    cxTextEdit2 = senhaCampo(QStringLiteral("cxTextEdit2"));
    cxTextEdit3 = senhaCampo(QStringLiteral("cxTextEdit3"));
    f2->addRow(QStringLiteral("Vendedor"), cxTextEdit5);
    f2->addRow(QStringLiteral("Nova Senha"), cxTextEdit2);
    f2->addRow(QStringLiteral("Confirmação"), cxTextEdit3);
    auto* b2 = new QHBoxLayout;
    cxButton4 = botao(QStringLiteral("cxButton4"), QStringLiteral("Confirmar"));
    cxButton5 = botao(QStringLiteral("cxButton5"), QStringLiteral("Cancelar"));
    b2->addWidget(cxButton4);
    b2->addWidget(cxButton5);
    f2->addRow(b2);
    paginas->addWidget(sTabSheet2);

    connect(cxButton1, &QPushButton::clicked, this, ui::guardado([this] { cxButton1Click(); }));
    // Enter in the password is the same as pressing entrar.
    connect(cxTextEdit1, &QLineEdit::returnPressed, this, ui::guardado([this] { cxButton1Click(); }));
    connect(cxButton3, &QPushButton::clicked, this, ui::guardado([this] { cxButton3Click(); }));
    connect(cxButton4, &QPushButton::clicked, this, ui::guardado([this] { cxButton4Click(); }));
    // Enter in the new password only moves to the confirmation.
    connect(cxTextEdit2, &QLineEdit::returnPressed, this, [this] { cxTextEdit3->setFocus(); });
    connect(cxTextEdit3, &QLineEdit::returnPressed, this, ui::guardado([this] { cxButton4Click(); }));
    // The cancel buttons close with no checks, leaving Confirmado false.
    connect(cxButton2, &QPushButton::clicked, this, &QDialog::reject);
    connect(cxButton5, &QPushButton::clicked, this, &QDialog::reject);
}

TFLoginVendedor::~TFLoginVendedor() = default;

void TFLoginVendedor::paginaMostrar(QWidget* pagina)
{
    paginas->setCurrentWidget(pagina);
    // Focus goes to the first password of the page shown.
    FocoDefinir(pagina == sTabSheet1 ? cxTextEdit1 : cxTextEdit2);
}

void TFLoginVendedor::FormShow()
{
    LoginVendedor.LoginVendedorConfirmado = false;
    LoginVendedor.LoginVendedorUsuarioTrocado = false;
    // Only whether a password exists: the password itself stays on the server.
    SqlQuery& q = DM1->Abrir(QStringLiteral("Select VENDEDOR,VENDENOME,CASE WHEN DATALENGTH(SENHA)>0 THEN 'S' ELSE 'N' END TEMSENHA,"
                                            "USUCODVEND from VENDEDOR WHERE VENDEDOR=")
                             + QString::number(LoginVendedor.LoginVendedorCodigo));
    if (q.eof()) {
        // A seller that no longer exists can neither log in nor get a password.
        ui::Informar(QStringLiteral("Vendedor não cadastrado!"));
        // Closed once the show is over: closed while it is being shown, the
        // modal run would never return.
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    // A seller without a password goes straight to the change page, with no check, to set one.
    temSenha_ = q.field(QStringLiteral("TEMSENHA")).asTrimmed() == QLatin1String("S");
    // usuarioAtivar skips a code of zero or less.
    LoginVendedor.LoginVendedorUsuario = int(q.field(QStringLiteral("USUCODVEND")).asInt());
    const QString nome = q.field(QStringLiteral("VENDENOME")).asString();
    q.close();
    cxTextEdit4->setText(nome);
    cxTextEdit5->setText(nome);
    cxTextEdit1->clear();
    cxTextEdit2->clear();
    cxTextEdit3->clear();
    paginaMostrar(temSenha_ ? sTabSheet1 : sTabSheet2);
}

// An empty password is refused before any query. The server compares the SHA-256 digests of the
// stored and the typed password, both cast to NVARCHAR. No row, such as a seller removed since
// opening, counts as a wrong password.
bool TFLoginVendedor::senhaConferir()
{
    const QString digitada = cxTextEdit1->text();
    if (digitada.isEmpty()) {
        ui::Informar(QStringLiteral("A senha deve ser informada!"));
        FocoDefinir(cxTextEdit1);
        return false;
    }
    // Compared on the server, bound and byte for byte (case and trailing blanks count).
    SqlQuery& q = DM1->ADOQExecut;
    // DM1->ADOQExecut is used elsewhere too, so it is cleared before use and again after.
    q.clear();
    q.add(QStringLiteral("Select CASE WHEN HASHBYTES('SHA2_256',CAST(SENHA AS NVARCHAR(4000)))="
                         "HASHBYTES('SHA2_256',CAST(:SENHA AS NVARCHAR(4000))) THEN 'S' ELSE 'N' END CONFERE "
                         "from VENDEDOR WHERE VENDEDOR=")
          + QString::number(LoginVendedor.LoginVendedorCodigo));
    q.setParam(QStringLiteral("SENHA"), digitada);
    q.open();
    const bool confere = !q.eof() && q.field(QStringLiteral("CONFERE")).asTrimmed() == QLatin1String("S");
    q.close();
    q.clear();
    if (!confere) {
        ui::Informar(QStringLiteral("Senha invalida!"));
        FocoDefinir(cxTextEdit1);
        return false;
    }
    return true;
}

// When the user row is missing, the session is left as it was and LoginVendedorUsuarioTrocado
// stays false.
void TFLoginVendedor::usuarioAtivar()
{
    if (LoginVendedor.LoginVendedorUsuario <= 0) return;
    // Only what the session takes over; the user's password stays on the server.
    SqlQuery& q = DM1->Abrir(QStringLiteral("Select USUARIO,USUNIV,VENDEDOR,DESCMAX,PESQT,NOMEIMP From USUARIO where USUCOD=")
                             + QString::number(LoginVendedor.LoginVendedorUsuario));
    if (q.eof()) return;
    Sessao.UsuarioCodigo = LoginVendedor.LoginVendedorUsuario;
    Sessao.UsuarioNome = q.field(QStringLiteral("USUARIO")).asString();
    Config.VendedorLoginNivel = int(q.field(QStringLiteral("USUNIV")).asInt());
    LoginVendedor.LoginVendedorDescontoMaximo = q.field(QStringLiteral("DESCMAX")).asMoney();
    // The discount checks read the limit of the user now at the counter.
    Totais.VendaDescontoMaximo = LoginVendedor.LoginVendedorDescontoMaximo;
    Sessao.UsuarioPesqTipo = q.field(QStringLiteral("PESQT")).asString();
    LoginVendedor.LoginVendedorUsuarioTrocado = true;
    // usuarioMostrar is optional, and is called only once the session holds the new user.
    if (usuarioMostrar) usuarioMostrar(Sessao.UsuarioNome);
}

void TFLoginVendedor::cxButton1Click()
{
    // The user is switched only after the password passes.
    if (!senhaConferir()) return;
    usuarioAtivar();
    LoginVendedor.LoginVendedorConfirmado = true;
    accept();
}

void TFLoginVendedor::cxButton3Click()
{
    // Changing an existing password needs the current one first.
    if (!senhaConferir()) return;
    paginaMostrar(sTabSheet2);
}

void TFLoginVendedor::cxButton4Click()
{
    const QString nova = cxTextEdit2->text();
    if (nova.isEmpty()) {
        ui::Informar(QStringLiteral("A nova senha deve ser informada!"));
        FocoDefinir(cxTextEdit2);
        return;
    }
    if (cxTextEdit3->text().isEmpty()) {
        ui::Informar(QStringLiteral("A Confirmação da senha deve ser informada!"));
        FocoDefinir(cxTextEdit3);
        return;
    }
    // On a mismatch both new fields are cleared, so they are typed again together.
    if (cxTextEdit3->text() != nova) {
        ui::Informar(QStringLiteral("A Senha não confere!"));
        cxTextEdit2->clear();
        cxTextEdit3->clear();
        FocoDefinir(cxTextEdit2);
        return;
    }
    // Bound, so the password never becomes part of a statement's text (nor of an error log).
    // Nor of the workstation's journal: a retry is known by the password's digest.
    const int vendedor = LoginVendedor.LoginVendedorCodigo;
    // The hex SHA-256 of the UTF-8 password is what goes into Db::Envio; the password itself
    // reaches only the bound parameter in the lambda.
    const QString resumo = QString::fromLatin1(QCryptographicHash::hash(nova.toUtf8(), QCryptographicHash::Sha256).toHex());
    Db::Gravar(Db::Registro(QStringLiteral("vendedor.senha"), {vendedor}), QStringLiteral("a nova senha do vendedor"),
               Db::Envio{{{QStringLiteral("VENDEDOR"), vendedor}, {QStringLiteral("SENHA_SHA256"), resumo}}, QString(), {}},
               [&] {
                   SqlQuery& q = DM1->ADOQExecut;
                   q.clear();
                   q.add(QStringLiteral("Update VENDEDOR set SENHA=:SENHA WHERE VENDEDOR=") + QString::number(vendedor));
                   q.setParam(QStringLiteral("SENHA"), nova);
                   q.execSql();
                   q.clear();
                   return QVariant();
               },
               Db::Leitura{});
    // Setting a password also confirms the login. This path does not call usuarioAtivar, so the
    // session user is not switched here.
    LoginVendedor.LoginVendedorConfirmado = true;
    accept();
}
