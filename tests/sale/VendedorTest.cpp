// Seller and indicator of the sale and the seller's password dialog against the fake database.
#include "core/Sessao.h"
#include "VendaServidorTeste.h"
#include "core/UConfiguracoes.h"
#include "core/UDM1.h"
#include "sale/ULoginVendedor.h"
#include "sale/UVendaEstado.h"
#include "sale/UVendedor.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"

#include <QComboBox>
#include <QTimer>
#include <QLineEdit>
#include <QStackedWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Each test, and each pass of a looping test, builds its own fixture, so the session, sale,
// seller, login and configuration globals start from their reset values. The fake database answers
// the statements, and the scripted responder records the messages and modal dialogs.
struct Ambiente {
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;
    Ambiente()
    {
        // The global data module points at this fixture's own. The destructor sets it back to
        // null, so nothing reaches it once the fixture is gone.
        DM1 = &dm;
        SessaoReiniciar();
        VendaEstadoReiniciar();
        VendedorReiniciar();
        LoginVendedorReiniciar();
        ConfigReiniciar();
        // Company 3 and sale 77 are the values the expected statements below carry: CODEMP=3,
        // EMPCODIGO=3 and PEDIDO=77.
        Sessao.EmpresaCodigo = 3;
        Sessao.VendaPedido = "77";
        Sessao.UsuarioCodigo = 1;
        Sessao.UsuarioNome = "CAIXA";
    }
    ~Ambiente() { DM1 = nullptr; }
};

} // namespace

TEST(Vendedor, ListIsFilledAndANameBecomesItsCode)
{
    Ambiente a;
    // Three names come back, one of them empty. The count of 2 checked below shows that the empty
    // one is not added to the list.
    a.db.on("SELECT VENDENOME FROM VENDEDOR").rows({"VENDENOME"}, {{"ANA"}, {""}, {"D'ÁVILA"}});
    a.db.on("SELECT VENDEDOR FROM VENDEDOR").rows({"VENDEDOR"});
    QComboBox campo;
    campo.setEditable(true);
    // The typed name is not among the loaded ones, so the load looks it up (the second statement).
    // With no row found, the field is emptied.
    campo.setEditText("SAIU DA LOJA");
    VendedoresCarregar(&campo);
    EXPECT_EQ(campo.count(), 2);
    EXPECT_EQ(campo.itemText(1), QString::fromUtf8("D'ÁVILA"));
    EXPECT_EQ(campo.currentText(), "");   // a name no longer found is emptied
    const QStringList s = a.db.statements();
    // The list is read first, and the lookup of the field's current text second, both limited to
    // sellers active in company 3.
    EXPECT_EQ(s[0], "SELECT VENDENOME FROM VENDEDOR where VENDATIO='S' AND EXISTS(SELECT CODVEN FROM VENDEDOR_EMPRESA "
                    "WHERE CODEMP=3 AND ATIVSN='S' AND CODVEN=VENDEDOR)");
    EXPECT_EQ(s[1], "SELECT VENDEDOR FROM VENDEDOR WHERE VENDENOME='SAIU DA LOJA' AND EXISTS(SELECT CODVEN FROM "
                    "VENDEDOR_EMPRESA WHERE CODVEN=VENDEDOR AND CODEMP=3 AND ATIVSN='S')");

    // The lookup now has to answer with seller 12. The assertions rely on this rule answering
    // instead of the empty one registered above.
    a.db.on("SELECT VENDEDOR FROM VENDEDOR").row({"VENDEDOR"}, {12});
    VendedorCodigoObter(QString::fromUtf8("D'ÁVILA"));
    // The apostrophe in the name is doubled inside the SQL literal, so the name stays one string.
    EXPECT_TRUE(a.db.statements().last().contains(QString::fromUtf8("VENDENOME='D''ÁVILA'")));
    EXPECT_TRUE(Vendedor.VendedorEncontrado);
    EXPECT_EQ(Sessao.VendedorCodigo, "12");
}

TEST(Vendedor, ExitRefusesUnknownWritesOpenSaleAndOnlySetsCodeWithoutOne)
{
    // The same steps run with no open sale and with an open one. Only the second may write the
    // sale's header.
    for (bool aberta : {false, true}) {
        Ambiente a;
        Venda.VendaAberta = aberta;
        int somas = 0;
        QComboBox campo;
        campo.setEditable(true);
        // The third member is the callback counted as `somas`. The check below expects it once,
        // and only when a sale is open.
        VendedorTela tela{&campo, [] { return true; }, [&] { ++somas; }, {}};

        a.db.on("SELECT VENDEDOR FROM VENDEDOR").rows({"VENDEDOR"});
        campo.setEditText("NINGUEM");
        // An unknown seller ends in an error message and no update, whether or not a sale is open.
        VendedorSair(tela);
        EXPECT_EQ(a.operador.last(), QString::fromUtf8("Vendedor não cadastrado!"));
        EXPECT_EQ(a.operador.messages().back().icone, ui::Icone::Erro);
        EXPECT_TRUE(a.db.callsWith("Update SAIDA").empty());

        a.db.on("SELECT VENDEDOR FROM VENDEDOR").row({"VENDEDOR"}, {12});
        campo.setEditText("ANA");
        VendedorSair(tela);
        EXPECT_EQ(Sessao.VendedorCodigo, "12");
        const auto updates = a.db.callsWith("Update SAIDA");
        // Without an open sale, the code is only kept in the session, and SAIDA gets nothing.
        ASSERT_EQ(updates.size(), aberta ? 1u : 0u);
        // The open-sale condition is stripped with sale 77 and company 3, matching the fixture
        // rather than the helper's defaults.
        if (aberta) EXPECT_EQ(SemCondicao(updates[0].sql, 77, 3), "Update SAIDA set VENDEDOR=12 Where PEDIDO=77 and EMPCODIGO=3");
        EXPECT_EQ(somas, aberta ? 1 : 0);
    }
}

TEST(Vendedor, RefusedPasswordLeavesTheSaleWithoutSeller)
{
    Ambiente a;
    Venda.VendaAberta = true;
    Venda.Param.ParamSenhaVend = true;
    a.db.on("SELECT VENDEDOR FROM VENDEDOR").row({"VENDEDOR"}, {12});
    // The seller's password dialog is rejected as if the operator had cancelled it.
    a.operador.onModal("TFLoginVendedor", [](QDialog&) { return QDialog::Rejected; });
    QComboBox campo;
    campo.setEditable(true);
    campo.setEditText("ANA");
    VendedorSair({&campo, {}, {}, {}});
    EXPECT_EQ(a.operador.dialogs(), std::vector<QString>{"TFLoginVendedor"});
    // The seller's code is found before the dialog opens, so the dialog knows which seller to
    // check even though it is refused.
    EXPECT_EQ(LoginVendedor.LoginVendedorCodigo, 12);
    EXPECT_EQ(campo.currentText(), "");
    EXPECT_EQ(Sessao.VendedorCodigo, "");
    EXPECT_TRUE(a.db.callsWith("Update SAIDA").empty());
}

// The seller's row as the dialog reads it, and the server comparing the
// typed password, bound, with the stored one byte for byte.
void VendedorResponder(FakeDatabase& db, const QVariant& senha, int usuario)
{
    // A seller counts as having a password only when it is neither null nor empty. The row then
    // says TEMSENHA 'S', otherwise 'N'.
    const bool tem = !senha.isNull() && !senha.toString().isEmpty();
    db.on("from VENDEDOR WHERE VENDEDOR=12").row({"VENDEDOR", "VENDENOME", "TEMSENHA", "USUCODVEND"}, {12, "ANA", tem ? "S" : "N", usuario});
    // The check compares the first bound value with the stored password as exact strings.
    // "segredo" or "Segredo " against "Segredo" answers 'N'.
    db.on("END CONFERE from VENDEDOR WHERE VENDEDOR=12").reply([senha](const FakeCall& c) {
        FakeAnswer a;
        a.columns = {"CONFERE"};
        a.rows = {{c.binds.value(0).toString() == senha.toString() ? "S" : "N"}};
        return a;
    });
}

TEST(LoginVendedor, SellerWithoutPasswordMustSetOne)
{
    Ambiente a;
    LoginVendedor.LoginVendedorCodigo = 12;
    // With no password, the row says TEMSENHA 'N', and the dialog opens on the page for setting
    // one.
    VendedorResponder(a.db, QVariant(), 0);
    TFLoginVendedor f;
    f.FormShow();
    EXPECT_EQ(f.paginas->currentWidget(), f.sTabSheet2);
    EXPECT_EQ(f.cxTextEdit5->text(), "ANA");

    struct Caso { const char* nova; const char* confirma; const char* mensagem; };
    // The refusals are listed in the order the dialog checks them: new password empty,
    // confirmation empty, then the two differing.
    const Caso recusas[] = {
        {"", "", "A nova senha deve ser informada!"},
        {"x1", "", "A Confirmação da senha deve ser informada!"},
        {"x1", "x2", "A Senha não confere!"},
    };
    for (const auto& c : recusas) {
        f.cxTextEdit2->setText(c.nova);
        f.cxTextEdit3->setText(c.confirma);
        f.cxButton4->click();   // "Confirmar"
        EXPECT_EQ(a.operador.last(), c.mensagem);
        EXPECT_FALSE(LoginVendedor.LoginVendedorConfirmado);
    }
    // After the last refusal, the mismatch has emptied the fields. Nothing is written while any
    // refusal stands.
    EXPECT_EQ(f.cxTextEdit2->text(), "");   // a mismatch empties both
    EXPECT_TRUE(a.db.callsWith("Update VENDEDOR").empty());

    // The quotes in the password check that it travels as a bound value: the statement holds `?`,
    // and the value reaches the bind unchanged.
    f.cxTextEdit2->setText("it's 'x'");
    f.cxTextEdit3->setText("it's 'x'");
    f.cxButton4Click();
    const auto u = a.db.callsWith("Update VENDEDOR");
    ASSERT_EQ(u.size(), 1u);
    EXPECT_EQ(u[0].sql, "Update VENDEDOR set SENHA=? WHERE VENDEDOR=12");
    EXPECT_EQ(u[0].binds.value(0).toString(), "it's 'x'");
    EXPECT_TRUE(LoginVendedor.LoginVendedorConfirmado);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(Sessao.UsuarioCodigo, 1);   // setting a password does not change the active user
    // No message shown to the operator may repeat the typed password.
    for (const auto& m : a.operador.texts()) EXPECT_FALSE(m.contains("it's"));
}

TEST(LoginVendedor, PasswordIsComparedExactlyAndALinkedUserBecomesActive)
{
    Ambiente a;
    LoginVendedor.LoginVendedorCodigo = 12;
    VendedorResponder(a.db, "Segredo", 9);
    // The seller is linked to user 9. After a good password, this user's name, level, search type
    // and maximum discount become the active ones.
    a.db.on("From USUARIO where USUCOD=9").row({"USUARIO", "USUNIV", "VENDEDOR", "DESCMAX", "PESQT", "NOMEIMP"},
                                                {"ANA SILVA", 3, 12, "12.5", "N", ""});
    QString rotulo;
    TFLoginVendedor f;
    f.usuarioMostrar = [&](const QString& n) { rotulo = n; };
    f.FormShow();
    EXPECT_EQ(f.paginas->currentWidget(), f.sTabSheet1);

    // An empty password, a different case and a trailing space are each refused, so the comparison
    // is exact.
    for (const auto& [senha, mensagem] : std::vector<std::pair<QString, QString>>{
             {"", "A senha deve ser informada!"}, {"segredo", "Senha invalida!"}, {"Segredo ", "Senha invalida!"}}) {
        f.cxTextEdit1->setText(senha);
        f.cxButton1Click();
        EXPECT_EQ(a.operador.last(), mensagem) << senha.toStdString();
        EXPECT_FALSE(LoginVendedor.LoginVendedorConfirmado);
    }
    // Failed attempts leave the fixture's user 1 active.
    EXPECT_EQ(Sessao.UsuarioCodigo, 1);

    f.cxTextEdit1->setText("Segredo");
    f.cxButton1Click();
    EXPECT_TRUE(LoginVendedor.LoginVendedorConfirmado);
    EXPECT_EQ(Sessao.UsuarioCodigo, 9);
    EXPECT_EQ(Sessao.UsuarioNome, "ANA SILVA");
    EXPECT_EQ(Config.VendedorLoginNivel, 3);
    EXPECT_EQ(Sessao.UsuarioPesqTipo, "N");
    EXPECT_EQ(LoginVendedor.LoginVendedorDescontoMaximo, Money::fromString(QStringLiteral("12.5")));
    EXPECT_EQ(rotulo, "ANA SILVA");
    // No password is ever read: the seller's is compared on the server, bound, the user's is not asked for.
    EXPECT_FALSE(a.db.callsWith("From USUARIO").at(0).sql.contains("USUSENHA"));
    for (const FakeCall& c : a.db.callsWith("from VENDEDOR")) {
        EXPECT_FALSE(c.sql.contains("Segredo"));
        // The pattern matches a column list that selects SENHA itself, as in "Select SENHA," or
        // ",SENHA,". "TEMSENHA," does not match, because an M comes before SENHA.
        EXPECT_FALSE(c.sql.contains(QRegularExpression("(Select|,)SENHA,"))) << c.sql.toStdString();
    }
    EXPECT_EQ(a.db.callsWith("END CONFERE").back().binds.value(0).toString(), "Segredo");
}

TEST(LoginVendedor, ChangePasswordChecksTheCurrentOneFirst)
{
    Ambiente a;
    LoginVendedor.LoginVendedorCodigo = 12;
    VendedorResponder(a.db, "abc", 0);
    TFLoginVendedor f;
    f.FormShow();
    // A wrong current password keeps the dialog on the login page. Only the right one moves it to
    // the page for the new password.
    f.cxTextEdit1->setText("abd");
    f.cxButton3Click();
    EXPECT_EQ(f.paginas->currentWidget(), f.sTabSheet1);
    f.cxTextEdit1->setText("abc");
    f.cxButton3Click();
    EXPECT_EQ(f.paginas->currentWidget(), f.sTabSheet2);
    // Reaching the change page does not confirm the login. Confirmation waits for the new
    // password.
    EXPECT_FALSE(LoginVendedor.LoginVendedorConfirmado);
}

TEST(Indicador, ListAndLookupBySwitch)
{
    struct Caso { bool cadCli; const char* regiao; const char* lista; const char* busca; const char* nome; };
    // With indicators taken from customers, the list is limited to the company's region when one
    // is set and to none when it is empty. A region holding an apostrophe goes quoted with the
    // apostrophe doubled. From the external sellers' table, the region is ignored.
    const Caso casos[] = {
        {true, "5",
         "Select CLIENOME INDICADOR from CLIENTE C WITH (NOLOCK) left join TIPO_CADASTRO T ON T.TIPCAD=C.TIPCAD \nwhere "
         "INDICASN='S' and CLIESITUACAO not in('E')\nand REGIAO=5\nOrder by INDICADOR",
         "Select CLIECODIGO CODIGO from CLIENTE C,TIPO_CADASTRO T WITH (NOLOCK) where T.TIPCAD=C.TIPCAD and INDICASN='S' and "
         "CLIESITUACAO not in('E') AND CLIENOME='D''Ávila'",
         "Select CLIENOME INDICADOR from CLIENTE C,TIPO_CADASTRO T WITH (NOLOCK) where T.TIPCAD=C.TIPCAD and INDICASN='S' and "
         "CLIESITUACAO not in('E') AND CLIECODIGO=31"},
        {true, "",
         "Select CLIENOME INDICADOR from CLIENTE C WITH (NOLOCK) left join TIPO_CADASTRO T ON T.TIPCAD=C.TIPCAD \nwhere "
         "INDICASN='S' and CLIESITUACAO not in('E')\nOrder by INDICADOR",
         nullptr, nullptr},
        {true, "N'1", nullptr, nullptr, nullptr},
        {false, "5", "Select VENDNOME INDICADOR from VENDEDOR_EXTERNO Order by INDICADOR",
         "Select VENDEXTR CODIGO from VENDEDOR_EXTERNO WITH (NOLOCK) WHERE ATIVO='S' AND VENDNOME='D''Ávila'",
         "Select VENDNOME INDICADOR from VENDEDOR_EXTERNO WITH (NOLOCK) WHERE ATIVO='S' AND VENDEXTR=31"},
    };
    for (const auto& c : casos) {
        Ambiente a;
        Sessao.ParamIndCadCli = c.cadCli;
        Venda.Param.EmpRegiao = c.regiao;
        a.db.on("INDICADOR from").rows({"INDICADOR"}, {{"ANA"}, {"BETO"}});
        QComboBox campo;
        campo.setEditable(true);
        IndicadoresCarregar(&campo);
        EXPECT_EQ(campo.count(), 2);
        if (c.lista) EXPECT_EQ(a.db.statements().at(0), QString::fromUtf8(c.lista));
        else EXPECT_TRUE(a.db.statements().at(0).contains("and REGIAO='N''1'"));
        // Cases without a lookup statement stop after the list.
        if (!c.busca) continue;

        a.db.on("CODIGO from").row({"CODIGO"}, {31});
        IndicadorCodigoObter(QString::fromUtf8("D'Ávila"));
        EXPECT_EQ(a.db.statements().last(), QString::fromUtf8(c.busca));
        EXPECT_TRUE(Vendedor.IndicadorEncontrado);
        EXPECT_EQ(Vendedor.VendaIndicador, "31");

        // The name is read back by code 31. The list's rule answers this read too, so its first
        // row, "ANA", is shown.
        IndicadorNomeMostrar(&campo);
        EXPECT_EQ(a.db.statements().last(), QString::fromUtf8(c.nome));
        EXPECT_EQ(campo.currentText(), "ANA");

        // No row found leaves the indicator not found and its code "0".
        a.db.on("CODIGO from").rows({"CODIGO"});
        IndicadorCodigoObter("NINGUEM");
        EXPECT_FALSE(Vendedor.IndicadorEncontrado);
        EXPECT_EQ(Vendedor.VendaIndicador, "0");

        // An empty name sends no statement and keeps the code "0".
        const int antes = int(a.db.statements().size());
        IndicadorCodigoObter("");
        EXPECT_EQ(int(a.db.statements().size()), antes);
        EXPECT_EQ(Vendedor.VendaIndicador, "0");
    }
}

// A seller the login cannot find: told once, and the dialog's own modal run
// ends with the dialog closed (it used to close while being shown, run its
// set-up twice and never return).
TEST(Vendedor, ASellerTheLoginCannotFindIsToldOnceAndTheDialogCloses)
{
    Ambiente a;
    Venda.VendaAberta = true;
    Venda.Param.ParamSenhaVend = true;
    a.db.on("SELECT VENDEDOR FROM VENDEDOR").row({"VENDEDOR"}, {12});
    // The dialog's read of seller 12 finds no row, although the seller's lookup by name found one.
    a.db.on("from VENDEDOR WHERE VENDEDOR=12").rows({"VENDEDOR", "VENDENOME", "TEMSENHA", "USUCODVEND"});
    bool travou = false;
    bool visivel = true;
    int resultado = -1;
    // The handler runs the dialog's own modal loop. If the dialog is still open after three
    // seconds, the timer rejects it and marks the run as stuck.
    a.operador.onModal("TFLoginVendedor", [&](QDialog& d) {
        QTimer::singleShot(3000, &d, [&] {
            travou = true;
            d.done(QDialog::Rejected);
        });
        resultado = d.exec();
        visivel = d.isVisible();
        return resultado;
    });
    QComboBox campo;
    campo.setEditable(true);
    campo.setEditText("ANA");
    VendedorSair({&campo, {}, {}, {}});
    EXPECT_FALSE(travou);
    EXPECT_FALSE(visivel);
    EXPECT_EQ(resultado, int(QDialog::Rejected));
    // The operator hears only this one message, and the dialog reads the seller just once.
    EXPECT_EQ(a.operador.texts(), QStringList{QString::fromUtf8("Vendedor não cadastrado!")});
    EXPECT_EQ(a.db.callsWith("from VENDEDOR WHERE VENDEDOR=12").size(), 1u);
    EXPECT_EQ(Sessao.VendedorCodigo, "");
    EXPECT_TRUE(a.db.callsWith("Update SAIDA").empty());
}

// The seller left in the field goes to the open sale's header. A seller the
// header already holds sends nothing and says nothing (the operator changed
// nothing); another one is read back by that seller, which the header did not
// hold: committed with its answer lost it reads "gravado" and is sent once;
// dropped before its commit, "não foi gravado", the header unchanged.
TEST(Vendedor, TheSellerIsSentOnlyWhenTheHeaderHoldsAnotherAndReadBackByIt)
{
    struct Caso {
        const char* nome;
        // Each case gives the seller the header holds before the exit, the failure of the write,
        // what is said, how many writes are sent, and the seller the modelled row holds
        // afterwards.
        int antes;                      // the header's seller
        enum { Responde, Perde, Cai } falha;
        const char* dito;               // empty: nothing said
        size_t enviados;
        int depois;
    };
    const Caso casos[] = {
        {"held already", 12, Caso::Responde, "", 0, 12},
        {"another, answer lost after its commit", 5, Caso::Perde, "foi gravado(a)", 1, 12},
        {"another, dropped before its commit", 5, Caso::Cai, "não foi gravado(a)", 1, 5},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Ambiente a;
        // Pending sales left over from earlier cases are cleared, since the last check asks
        // whether this sale is left pending.
        Db::PendentesLimpar();
        Venda.VendaAberta = true;
        ServidorModelo servidor(a.db);
        // The modelled server holds the one open sale 77 of company 3, with the case's seller in
        // its header.
        servidor.tabela("SAIDA", {"EMPCODIGO", "PEDIDO", "VENDEDOR", "CANCELADO", "VENDSTAT"}, {},
                        {{{"EMPCODIGO", 3}, {"PEDIDO", 77}, {"VENDEDOR", c.antes}, {"CANCELADO", "N"}, {"VENDSTAT", "A"}}});
        // The modelled server applies a seller write to the row whose PEDIDO the statement names.
        servidor.escrita("Update SAIDA set VENDEDOR=", [](ServidorModelo::Tabelas& t, const FakeCall& f) {
            const auto m = QRegularExpression("VENDEDOR=(\\d+) Where PEDIDO=(\\d+)").match(f.sql);
            t["SAIDA"].alterar([&m](const QVariantMap& l) { return l["PEDIDO"].toInt() == m.captured(2).toInt(); },
                               {{"VENDEDOR", m.captured(1).toInt()}});
        });
        // Only the first write fails. The lost one is applied by the model and its answer never
        // comes back, while the dropped one is never applied.
        if (c.falha == Caso::Perde) a.db.on("Update SAIDA set VENDEDOR=").lost().once();
        if (c.falha == Caso::Cai) a.db.on("Update SAIDA set VENDEDOR=").dropped().once();
        a.db.on("SELECT VENDEDOR FROM VENDEDOR").row({"VENDEDOR"}, {12});
        QComboBox campo;
        campo.setEditable(true);
        campo.setEditText("ANA");
        ui::Protegido([&] { VendedorSair({&campo, [] { return true; }, {}, {}}); });
        const QString dito = a.operador.texts().join('|');
        if (QString(c.dito).isEmpty()) EXPECT_TRUE(dito.isEmpty()) << dito.toStdString();
        else EXPECT_TRUE(dito.contains(QString::fromUtf8(c.dito))) << dito.toStdString();
        EXPECT_EQ(a.db.callsWith("Update SAIDA set VENDEDOR=").size(), c.enviados);
        // For a lost answer, the row holds seller 12 even though the client never heard back. The
        // read-back is how that gets reported as written.
        EXPECT_EQ(servidor.estado()["SAIDA"].linhas.at(0)["VENDEDOR"].toInt(), c.depois);
        EXPECT_FALSE(Db::HaPendente(Db::VendaRegistro(3, 77)));
    }
}
