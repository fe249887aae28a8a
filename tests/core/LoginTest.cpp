// The login and re-authentication dialogs against the fake database.
#include "core/Sessao.h"
#include "core/UAltenticarUsu.h"
#include "core/UDM1.h"
#include "core/ULogin.h"
#include "platform/db/Gravacao.h"
#include "platform/db/Pendencia.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

// Sends a press and then a release of one key straight to the widget through
// QApplication::sendEvent, so the widget's handlers have run before the call returns; the text is
// what a line edit would insert, and it stays empty for keys such as Return or Escape.
void Tecla(QWidget* w, int tecla, const QString& texto = {})
{
    QKeyEvent press(QEvent::KeyPress, tecla, Qt::NoModifier, texto);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, tecla, Qt::NoModifier, texto);
    QApplication::sendEvent(w, &release);
}
void Digitar(QWidget* w, const QString& texto)
{
    // Each character goes as its upper-case key code with the character itself as text: "ana"
    // sends keys A, N, A carrying "a", "n", "a". Any upper-casing seen in a field afterwards is
    // the dialog's own doing.
    for (QChar c : texto) Tecla(w, c.toUpper().unicode(), QString(c));
}

// Column order of every scripted USUARIO row below: code, main password, second password, seller,
// search type, module. For example {7, "SEGREDO", null, null, "D", 3} is user 7 with no second
// password and no seller.
const QStringList ColunasUsuario = {"USUCOD", "USUSENHA", "SENLEB", "VENDEDOR", "PESQT", "MODULO"};

class LoginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The session, login and re-authentication state are globals, so each test starts them
        // afresh; otherwise one test's login or failure count would carry into the next.
        SessaoReiniciar();
        LoginReiniciar();
        AutenticarReiniciar();
        // The dialogs reach the database through the DM1 global, pointed here at this fixture's
        // data module; TearDown clears it before the fixture is destroyed.
        DM1 = &dm;
        // Ending the program is replaced by a counter, so a test can check how many times the
        // dialogs asked to end it without the test process stopping.
        ProgramaEncerrarDefinir([this] { ++encerramentos; });
    }
    void TearDown() override
    {
        // Both globals go back to empty, so nothing after this test calls into a destroyed
        // fixture.
        ProgramaEncerrarDefinir({});
        DM1 = nullptr;
    }
    // Fills both fields and calls the login handler directly rather than through the button.
    void entrar(TFLogin& f, const QString& usuario, const QString& senha)
    {
        f.EditUsuario->setText(usuario);
        f.EditSenha->setText(senha);
        f.BBLoginClick();
    }

    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;
    // Counts the calls to the replaced program-ending hook; the tests check it rather than any
    // exit.
    int encerramentos = 0;
};

} // namespace

TEST_F(LoginTest, ThreeWrongPasswordsThenTheRightOneLogIn)
{
    // Password "SEGREDO", no second password, null seller, search type "D", module 3.
    db.on("from USUARIO").rows(ColunasUsuario, {{7, "SEGREDO", QVariant(), QVariant(), "D", 3}});
    Sessao.EmpresaCodigo = 5;
    TFLogin f;
    f.show();
    // Three failures are tolerated: each shows the message and leaves the program running.
    for (int i = 0; i < 3; ++i) entrar(f, "ANA", "ERRADA");
    EXPECT_EQ(operador.texts(), QStringList({"Senha Inválida!", "Senha Inválida!", "Senha Inválida!"}));
    EXPECT_EQ(f.EditSenha->text(), "ERRADA");   // the wrong password stays for correction
    EXPECT_FALSE(Sessao.LoginEfetuado);

    entrar(f, "ANA", "SEGREDO");
    EXPECT_EQ(encerramentos, 0);
    EXPECT_TRUE(Sessao.LoginEfetuado);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(Sessao.UsuarioCodigo, 7);
    EXPECT_EQ(Sessao.UsuarioNome, "ANA");
    // A null VENDEDOR is read as "0".
    EXPECT_EQ(Sessao.UsuarioVendedor, "0");    // no seller linked
    EXPECT_EQ(Sessao.UsuarioPesqTipo, "D");
    EXPECT_EQ(Sessao.UsuarioModulo, 3);
    EXPECT_EQ(Sessao.EmpresaCodigo, 5);         // the company is kept
    ASSERT_FALSE(db.callsWith("USUCHEC").empty());
    // The login marks the user by code: code 7 gives USUCHEC='B' for USUCOD=7.
    EXPECT_EQ(db.callsWith("USUCHEC").back().sql, "Update USUARIO set USUCHEC='B' Where USUCOD=7");
    // Nothing of a password reaches a statement.
    for (const QString& s : db.statements()) EXPECT_FALSE(s.contains("SEGREDO")) << s.toStdString();
}

TEST_F(LoginTest, TheFourthFailureOfAnyKindEndsTheProgram)
{
    // ANA's second password is empty, so the empty password tried below must still fail.
    db.on("USUARIO='ANA'").rows(ColunasUsuario, {{7, "SEGREDO", "", 12, "", 0}});
    // Columns but no rows: ZE counts as an unknown user.
    db.on("USUARIO='ZE'").rows(ColunasUsuario);
    TFLogin f;
    f.show();
    entrar(f, "ZE", "X");
    entrar(f, "ANA", "X");
    entrar(f, "ZE", "X");
    EXPECT_EQ(encerramentos, 0);
    EXPECT_EQ(operador.texts(), QStringList({"Erro: Usuário Não Cadastrado!", "Senha Inválida!",
                                             "Erro: Usuário Não Cadastrado!"}));
    // An unknown user is shown as an error and a wrong password as information, yet both count
    // toward the same limit.
    EXPECT_EQ(operador.messages().at(0).icone, ui::Icone::Erro);
    EXPECT_EQ(operador.messages().at(1).icone, ui::Icone::Informacao);

    operador.clear();
    entrar(f, "ANA", "");      // an empty password is no way through an empty second password
    EXPECT_EQ(operador.texts(), QStringList({"Cancelada tentativa de Login. O Sistema será Fechado!"}));
    EXPECT_EQ(encerramentos, 1);
    EXPECT_TRUE(ProgramaEncerrando());
    EXPECT_FALSE(f.isVisible());
    EXPECT_FALSE(Sessao.LoginEfetuado);
}

// Each opening (the start-up's, a logoff's) starts the count and the fields
// afresh; the window hidden and shown again within an opening does not, so
// the fourth failure still ends the program.
TEST_F(LoginTest, ANewOpeningResetsTheCountAndTheFieldsAHideAndShowDoesNot)
{
    // No rows at all, so every attempt below is an unknown user.
    db.on("from USUARIO").rows(ColunasUsuario);
    TFLogin f;
    int aberturas = 0;
    // Stands in for the modal loop: each ModalExecutar(f) calls this hook, which drives the dialog
    // as a user would and first checks that the count and both fields were reset by the opening.
    operador.onModal("TFLogin", [&](QDialog&) {
        ++aberturas;
        f.show();
        EXPECT_EQ(Login.LoginTentativas, 0);
        EXPECT_TRUE(f.EditUsuario->text().isEmpty());
        EXPECT_TRUE(f.EditSenha->text().isEmpty());
        // First opening: three failures, then hide and show; the count stays at 3, so the fourth
        // failure ends the program.
        if (aberturas == 1) {
            for (int i = 0; i < 3; ++i) entrar(f, "ZE", "X");
            f.hide();
            f.show();
            EXPECT_EQ(Login.LoginTentativas, 3);
            EXPECT_EQ(encerramentos, 0);
            entrar(f, "ZE", "X");
            EXPECT_EQ(encerramentos, 1);
            EXPECT_FALSE(f.isVisible());
        } else {
            entrar(f, "ZE", "X");
            EXPECT_EQ(Login.LoginTentativas, 1);
            EXPECT_EQ(encerramentos, 1);
        }
        // The dialog's own result is handed back as the modal result.
        return f.result();
    });
    ui::ModalExecutar(f);
    ui::ModalExecutar(f);
    EXPECT_EQ(aberturas, 2);
}

TEST_F(LoginTest, NameWithApostropheAndSecondPassword)
{
    // The rule matches the name with its apostrophe doubled, so the query built from "D'AVILA"
    // must quote it that way; the second password "SEGUNDA" is accepted, and seller 4 is kept as
    // "4".
    db.on("USUARIO='D''AVILA'").rows(ColunasUsuario, {{9, "PRIMEIRA", "SEGUNDA", 4, "C", 1}});
    TFLogin f;
    f.show();
    entrar(f, "D'AVILA", "SEGUNDA");
    EXPECT_TRUE(Sessao.LoginEfetuado);
    EXPECT_EQ(Sessao.UsuarioCodigo, 9);
    EXPECT_EQ(Sessao.UsuarioVendedor, "4");
    EXPECT_EQ(Sessao.UsuarioNome, "D'AVILA");
}

TEST_F(LoginTest, LettersBecomeCapitalsSoALowerCasePasswordNeverMatches)
{
    // The stored password is lower-case, and typed letters become capitals, so "SENHA" can never
    // equal it.
    db.on("from USUARIO").rows(ColunasUsuario, {{7, "senha", QVariant(), 0, "", 0}});
    TFLogin f;
    f.show();
    Digitar(f.EditUsuario, "ana");
    Digitar(f.EditSenha, "senha");
    EXPECT_EQ(f.EditUsuario->text(), "ANA");
    EXPECT_EQ(f.EditSenha->text(), "SENHA");
    EXPECT_EQ(f.EditSenha->echoMode(), QLineEdit::Password);
    f.BBLoginClick();
    EXPECT_FALSE(Sessao.LoginEfetuado);
    EXPECT_EQ(operador.last(), "Senha Inválida!");
    ASSERT_FALSE(db.callsWith("from USUARIO").empty());
    EXPECT_TRUE(db.callsWith("from USUARIO").back().contains("USUARIO='ANA'"));
}

TEST_F(LoginTest, EnterMovesOnThenLogsIn)
{
    db.on("from USUARIO").rows(ColunasUsuario, {{7, "X", QVariant(), 0, "", 0}});
    TFLogin f;
    f.show();
    // The window is made active so that the focus check below can hold.
    QApplication::setActiveWindow(&f);
    Digitar(f.EditUsuario, "ana");
    Tecla(f.EditUsuario, Qt::Key_Return);
    // Return in the user field moves on to the password field instead of logging in.
    EXPECT_TRUE(f.EditSenha->hasFocus());
    Digitar(f.EditSenha, "x");
    Tecla(f.EditSenha, Qt::Key_Return);
    EXPECT_TRUE(Sessao.LoginEfetuado);
    // Exactly one query: the Return in the password field submits only once.
    EXPECT_EQ(db.callsWith("from USUARIO").size(), 1u);
}

TEST_F(LoginTest, LeavingWithoutALoginEndsTheProgram)
{
    {   // "Sair"
        TFLogin f;
        f.show();
        f.BBCancelar->click();
        EXPECT_EQ(encerramentos, 1);
        EXPECT_FALSE(f.isVisible());
    }
    {   // closing the window, even after an earlier login
        db.on("from USUARIO").rows(ColunasUsuario, {{7, "X", QVariant(), 0, "", 0}});
        TFLogin f;
        f.show();
        entrar(f, "ANA", "X");
        ASSERT_TRUE(Sessao.LoginEfetuado);
        f.show();
        f.close();
        EXPECT_EQ(encerramentos, 2);
        EXPECT_EQ(Sessao.UsuarioCodigo, 7);
    }
    {   // Escape does not leave the dialog
        TFLogin f;
        f.show();
        Tecla(&f, Qt::Key_Escape);
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(encerramentos, 2);
    }
}

TEST_F(LoginTest, ServerErrorKeepsTheDialogAndTheSession)
{
    db.on("from USUARIO").rows(ColunasUsuario, {{7, "X", QVariant(), 0, "", 0}});
    // The query for the user succeeds and the USUCHEC mark fails, so the error comes after the
    // password has matched.
    db.on("USUCHEC").error("Deadlock");
    TFLogin f;
    f.show();
    f.EditUsuario->setText("ANA");
    f.EditSenha->setText("X");
    f.BBLogin->click();   // through the event guard
    EXPECT_EQ(operador.last(), "Deadlock");
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(Sessao.LoginEfetuado);
    // The session is left as it was: no login and user code 0.
    EXPECT_EQ(Sessao.UsuarioCodigo, 0);
    EXPECT_EQ(encerramentos, 0);
}

TEST_F(LoginTest, ReauthenticationAcceptsOnlyTheMainPassword)
{
    // SENLEB is not looked at: the statement asks for USUSENHA, the password bound.
    db.on("from USUARIO").reply([](const FakeCall& c) {
        FakeAnswer a;
        a.columns = {"USUCOD"};
        if (c.binds.value(0).toString() == "PRIMEIRA") a.rows = {{9}};
        return a;
    });
    TFAltenticarUsu a;
    a.show();
    EXPECT_EQ(a.windowTitle(), "Autenticar senha de usuário");

    // The lower-case name reaches the statement upper-cased with its apostrophe doubled, while the
    // password goes only as a bound value.
    a.cxTextEdit1->setText("d'avila");
    a.cxTextEdit2->setText("SEGUNDA");
    a.cxButton1Click();
    EXPECT_EQ(operador.last(), "O Usuário ou senha invado!");
    EXPECT_FALSE(Autenticar.AutenticarOk);
    EXPECT_EQ(db.calls().back().sql, "SELECT USUCOD FROM USUARIO WHERE USUARIO='D''AVILA' and USUSENHA=?");
    EXPECT_EQ(db.calls().back().binds, QVariantList{"SEGUNDA"});

    // A password with quotes and SQL in it is a value, not text of the statement.
    a.cxTextEdit2->setText("x' or '1'='1");
    a.cxButton1Click();
    EXPECT_FALSE(Autenticar.AutenticarOk);
    EXPECT_FALSE(db.calls().back().sql.contains("'1'='1"));

    a.cxTextEdit2->setText("PRIMEIRA");
    a.cxButton1Click();
    EXPECT_TRUE(Autenticar.AutenticarOk);
    EXPECT_EQ(Autenticar.AutenticarUsuario, 9);
    EXPECT_EQ(a.result(), QDialog::Accepted);
}

TEST_F(LoginTest, ReauthenticationRequiresBothFieldsAndKeepsPasswordCase)
{
    TFAltenticarUsu a;
    a.show();
    // With both fields empty, only the user is reported; the password is checked next, and no
    // query is sent until both are filled.
    a.cxButton1Click();
    a.cxTextEdit1->setText("ANA");
    a.cxButton1Click();
    EXPECT_EQ(operador.texts(), QStringList({"O Usuário deve ser informado!", "A Senha deve ser informada!"}));
    EXPECT_TRUE(db.calls().empty());

    // Unlike the login dialog, this password field keeps the case as typed.
    Digitar(a.cxTextEdit2, "Senha");
    EXPECT_EQ(a.cxTextEdit2->text(), "Senha");
    // Cancelling leaves authentication off and the user at 0, and it does not end the program.
    a.cxButton2->click();
    EXPECT_FALSE(Autenticar.AutenticarOk);
    EXPECT_EQ(Autenticar.AutenticarUsuario, 0);
    EXPECT_EQ(encerramentos, 0);
}

TEST(Login, TheBannerIsDrawnWhenTheDialogIsFirstShown)
{
    TFLogin f;
    auto* logo = f.findChild<QLabel*>("Image1");
    ASSERT_NE(logo, nullptr);
    // The label has no pixmap until the first show; once shown, the banner matches the label's
    // size.
    EXPECT_TRUE(logo->pixmap().isNull());   // nothing drawn while the program starts
    f.show();
    EXPECT_FALSE(logo->pixmap().isNull());
    EXPECT_EQ(logo->pixmap().deviceIndependentSize().toSize(), logo->size());
    f.hide();
}

// The write token's table comes with the login's first batch: created when
// missing, its old tokens removed, and whether the login may write it read
// from the batch's last result. A login that cannot create it, or lacks one
// of the rights a write uses on it (its token inserted, its value and verdict
// updated, its outcome read back), is told what the administrator must run,
// and no write is sent until it can.
TEST_F(LoginTest, TheTokenTableComesWithTheLoginsBatch)
{
    // Per case: whether the token table is missing, the login's rights on it, and whether writes
    // should then be allowed.
    struct Caso {
        const char* nome;
        bool semTabela;
        QStringList direitos;   // the user's rights on the table
        bool grava;             // the writes may go
    };
    const Caso casos[] = {
        {"table and every right", false, {"INSERT", "UPDATE", "SELECT", "DELETE"}, true},
        {"no table, no right to create it", true, {"INSERT", "UPDATE", "SELECT", "DELETE"}, false},
        {"no INSERT", false, {"UPDATE", "SELECT", "DELETE"}, false},
        {"no UPDATE", false, {"INSERT", "SELECT", "DELETE"}, false},
        {"no SELECT", false, {"INSERT", "UPDATE", "DELETE"}, false},
    };
    // The fixture is shared by all cases, so calls, rules, operator messages and the session are
    // cleared at the start of each one.
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const bool semGravar = !caso.grava;
        db.clearCalls();
        db.clearRules();
        operador.clear();
        SessaoReiniciar();
        db.semTabelaDeGravacao(caso.semTabela);
        db.direitosDeGravacao(caso.direitos);
        db.on("from USUARIO").rows(ColunasUsuario, {{7, "X", QVariant(), 0, "", 0}});
        TFLogin f;
        f.show();
        entrar(f, "ANA", "X");
        EXPECT_TRUE(Sessao.LoginEfetuado);
        const std::vector<FakeCall> lote = db.callsWith("from USUARIO");
        ASSERT_EQ(lote.size(), 1u);
        EXPECT_TRUE(lote[0].sql.contains("IF OBJECT_ID(N'dbo.BALCAO_GRAVACAO',N'U') IS NULL")) << lote[0].sql.toStdString();
        EXPECT_TRUE(lote[0].sql.contains("DELETE FROM dbo.BALCAO_GRAVACAO WHERE MOMENTO < DATEADD(DAY,-30,GETDATE())"));
        // The table's setup rides inside the login's single batch: exactly one call names
        // BALCAO_GRAVACAO.
        EXPECT_EQ(db.callsWith("BALCAO_GRAVACAO").size(), 1u);   // no round trip of its own
        EXPECT_EQ(Db::GravacaoTabelaDisponivel(), !semGravar);
        // The login mark is a write like any other: with its token, and not sent without the table.
        const std::vector<FakeCall> marca = db.callsWith("USUCHEC");
        // The login mark is itself a write, so it is sent only when the table is usable, and then
        // it carries a token.
        ASSERT_EQ(marca.size(), semGravar ? 0u : 1u);
        if (!semGravar) EXPECT_FALSE(marca[0].token.isEmpty());
        // When writes may go, no message is shown to the operator and the case ends here.
        if (!semGravar) {
            EXPECT_TRUE(operador.texts().isEmpty()) << operador.texts().join("\n").toStdString();
            continue;
        }
        ASSERT_FALSE(operador.texts().isEmpty());
        EXPECT_TRUE(operador.last().contains("Peça ao administrador do banco de dados")) << operador.last().toStdString();
        EXPECT_TRUE(operador.last().contains("CREATE TABLE dbo.BALCAO_GRAVACAO"));
        db.clearCalls();
        // Db::Gravar must throw before anything is sent, the callback's UPDATE included, which is
        // why the call list is checked empty afterwards.
        try {
            Db::Gravar("x|1", "o teste", Db::Envio{{{"A", 1}}, {}, {}}, [] {
                DM1->Executar("UPDATE X SET A=1");
                return QVariant();
            }, Db::Leitura{});
            ADD_FAILURE() << "a write went without the token table";
        } catch (const DbError& e) {
            EXPECT_EQ(e.mensagem(), Db::MensagemGravacaoSemTabela());
        }
        EXPECT_TRUE(db.calls().empty());
    }
    // The last case leaves the global availability flag false, and it outlives this test, so it is
    // set back to true.
    Db::GravacaoTabelaDefinir(true);
}
