/*
 * Asks for the operator's password before a treasury transfer. ValoresDefinir fills a read-only
 * grid of forms and values. FormShow runs on each opening and resets the wrong-password count and
 * the result flag. BBConfirmarClick reads USUSENHA for the session's user and compares it in the
 * client. A right password sets LogiTrans.LogiTransConfirmou and accepts. The fourth wrong one
 * rejects. Enter never reaches QDialog's default-button handling: in the field it moves focus to
 * "Confirmar", and on that button it clicks it.
 */
#include "ULogiTrans.h"

#include "core/Sessao.h"
#include "core/UDM1.h"
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The result other code reads once the dialog has closed; FormShow and BBConfirmarClick are what
// set it.
LogiTransSaida LogiTrans;

// The password is read back and compared in BBConfirmarClick; the query itself never compares it,
// so the server's collation cannot decide a match.
QString LogiTransSenhaSql()
{
    return QStringLiteral("SELECT USUSENHA FROM USUARIO WHERE USUCOD=:COD");
}

TFLogiTrans::TFLogiTrans(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FLogiTrans"));
    setWindowTitle(QStringLiteral("Login"));
    // Only a title bar and a close button; closing the window goes through reject and leaves
    // LogiTransConfirmou false.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    // A restore keeps the password typed and the count of wrong ones.
    ui::Abertura::instalar(this, [this] { FormShow(); });

    auto* titulo = new QLabel(QStringLiteral("Transferencia de Valores"), this);
    titulo->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; }"));
    GradeValores = new Grade(this);
    GradeValores->setObjectName(QStringLiteral("GradeValores"));
    GradeValores->definirModelo(new TabelaModelo({QStringLiteral("Forma de Pagamento"), QStringLiteral("Valor")}, GradeValores));
    GradeValores->modelo()->definirCasas(1, 2);
    GradeValores->modelo()->definirResumo(1, TabelaModelo::Resumo::Soma, QStringLiteral("R$ "));
    edSenha = new QLineEdit(this);
    edSenha->setObjectName(QStringLiteral("edSenha"));
    edSenha->setEchoMode(QLineEdit::Password);
    BBConfirmar = new QPushButton(QStringLiteral("Confirmar"), this);
    BBConfirmar->setObjectName(QStringLiteral("BBConfirmar"));
    BBCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    BBCancelar->setObjectName(QStringLiteral("BBCancelar"));
    // No button becomes the default, so Enter in the password field cannot press "Confirmar" on
    // its own; keyPressEvent and returnPressed decide instead.
    for (QPushButton* b : {BBConfirmar, BBCancelar}) b->setAutoDefault(false);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(BBConfirmar);
    botoes->addWidget(BBCancelar);
    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(titulo);
    raiz->addWidget(new QLabel(QStringLiteral("Valores a ser transferido"), this));
    raiz->addWidget(GradeValores, 1);
    raiz->addWidget(new QLabel(QStringLiteral("Senha"), this));
    raiz->addWidget(edSenha);
    raiz->addLayout(botoes);
    resize(420, 360);

    // The password is kept in upper case as typed.
    connect(edSenha, &QLineEdit::textEdited, this, [this](const QString& t) {
        // The text is set again only when upper-casing changes it, and the cursor is put back
        // where it was, so typing in the middle of the field keeps its place.
        const QString m = t.toUpper();
        if (m != t) {
            const int pos = edSenha->cursorPosition();
            edSenha->setText(m);
            edSenha->setCursorPosition(pos);
        }
    });
    // Enter in the field only moves focus: a second Enter, now on the button, is what confirms
    // (see keyPressEvent).
    connect(edSenha, &QLineEdit::returnPressed, BBConfirmar, [this] { BBConfirmar->setFocus(); });
    connect(BBConfirmar, &QPushButton::clicked, this, ui::guardado([this] { BBConfirmarClick(); }));
    connect(BBCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

void TFLogiTrans::ValoresDefinir(const std::vector<std::pair<QString, Money>>& linhas)
{
    // The grid is cleared first, so each call replaces the lines rather than adding to them.
    GradeValores->modelo()->limpar();
    for (const auto& [forma, valor] : linhas) GradeValores->modelo()->adicionar({forma, QVariant::fromValue(valor)});
}

void TFLogiTrans::keyPressEvent(QKeyEvent* e)
{
    // Enter in the password goes to "Confirmar"; on the button it presses it.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && focusWidget() == BBConfirmar) {
        BBConfirmar->click();
        return;
    }
    // Any other Enter is swallowed so the dialog never accepts or rejects through QDialog's
    // handling of Enter.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) return;
    QDialog::keyPressEvent(e);
}

void TFLogiTrans::FormShow()
{
    // Each opening starts with no wrong passwords and no confirmation, so an earlier cancelled or
    // failed attempt carries nothing over.
    Falhas = 0;
    LogiTrans.LogiTransConfirmou = false;
    edSenha->clear();
    edSenha->setFocus();
}

void TFLogiTrans::BBConfirmarClick()
{
    // An empty password is refused before any read and does not count as a wrong attempt.
    if (edSenha->text().isEmpty()) {
        ui::Erro(QStringLiteral("Erro: A Senha deve ser informada!"));
        edSenha->setFocus();
        return;
    }
    SqlQuery q(&DM1->ADOCExecut);
    q.setText(LogiTransSenhaSql());
    q.setParam(QStringLiteral("COD"), Sessao.UsuarioCodigo);
    q.open();
    // Compared here, character for character: the server's "=" ignores case
    // under the usual collation and trailing blanks under any.
    const bool certa = !q.isEmpty() && !q.field(QStringLiteral("USUSENHA")).isNull()
                       && q.field(QStringLiteral("USUSENHA")).asString() == edSenha->text();
    q.close();
    if (certa) {
        LogiTrans.LogiTransConfirmou = true;
        accept();
        return;
    }
    ui::Erro(QStringLiteral("Erro: Senha invalida!"));
    edSenha->setFocus();
    // Falhas counts wrong passwords: after the first three the dialog stays open; the fourth makes
    // it 4, which is greater than 3, and rejects with LogiTransConfirmou still false.
    if (++Falhas > 3) reject();
}
