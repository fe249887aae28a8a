// The problem list shows the check's rows and opens each in the customer record.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "customers/UBoletoVerif.h"
#include "customers/UCadClie.h"
#include "platform/widgets/Grade.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// The check's result columns in the order the stored procedure returns them; each row handed to
// verificar must list its values in this order, with the customer code first.
const QStringList kColunas = {"CLIE", "Nome", "Endereço", "Cidade", "UF", "CEP", "Documento", "Número"};

// Before each test the fixture installs its own data module as the global DM1 and resets the
// session and customer-record globals. The list then sends company 3 and user 7 and checks rights
// for that user.
struct BoletoVerif : ::testing::Test {
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;
    void SetUp() override
    {
        // DM1 must point at dm before anything opens ADOSPVerific. TearDown clears it again so the
        // global never outlives the module it points to.
        DM1 = &dm;
        SessaoReiniciar();
        CadClieReiniciar();
        Sessao.EmpresaCodigo = 3;
        Sessao.UsuarioCodigo = 7;
    }
    void TearDown() override { DM1 = nullptr; }
    // The settlement's confirmation runs the check before opening the list.
    void verificar(const std::vector<QVariantList>& linhas)
    {
        // The procedure's answer is scripted first so that abrir, which runs it, reads these rows;
        // EMP and USU repeat the session values set in SetUp.
        db.proc("SP_TITULO_REC_BOLETO_VERIFIC").rows(kColunas, linhas);
        dm.ADOSPVerific.set("EMP", 3);
        dm.ADOSPVerific.set("USU", 7);
        dm.ADOSPVerific.abrir();
    }
    void clicarEditar(TFBoletoVerif& f, int linha)
    {
        // Clicks the centre of the edit button drawn in column 0 of the given visual row.
        const QRect r = f.cxGrid1->botaoRetangulo(linha, 0, 0);
        QTest::mouseClick(f.cxGrid1->tabela()->viewport(), Qt::LeftButton, {}, r.center());
    }
};

} // namespace

TEST_F(BoletoVerif, RowsOpenTheRecordWhenTheUserMayAlter)
{
    // The second customer has only a code and a name, so blank fields must not stop the row from
    // listing.
    verificar({{15, "ANA", "RUA A", "SANTOS", "SP", "", "123.456.789-09", "10"}, {16, "BIA", "", "", "", "", "", ""}});
    EXPECT_EQ(db.callsTo("SP_TITULO_REC_BOLETO_VERIFIC").at(0).input("USU"), 7);
    // An access answer with columns and no row means the user has no rights at all, so the first
    // click on the button must be refused without opening a dialog.
    db.on("From ACESSO").rows({"INCLUIR", "ALTERAR", "EXCLUIR", "CONSULT"});
    TFBoletoVerif f;
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_EQ(f.windowTitle(), "Cadastros de clientes com problemas");
    // The list model does not keep kColunas order: Documento is read at index 2 and Número at
    // index 5.
    ASSERT_EQ(f.ADOSPVerificLista->rowCount(), 2);
    EXPECT_EQ(f.ADOSPVerificLista->valor(0, 1), "ANA");
    EXPECT_EQ(f.ADOSPVerificLista->valor(0, 2), "123.456.789-09");
    EXPECT_EQ(f.ADOSPVerificLista->valor(0, 5), "10");   // Número after Endereço

    clicarEditar(f, 1);
    EXPECT_EQ(operador.last(), "Usuário sem permissão!");
    EXPECT_TRUE(operador.dialogs().empty());

    // With ALTERAR set to 'S' the same click opens TFCadClie modally for code 16 as an external
    // call that does not include a new record.
    db.on("From ACESSO").row({"INCLUIR", "ALTERAR", "EXCLUIR", "CONSULT"}, {"N", "S", "N", "N"});
    operador.onModal("TFCadClie", [](QDialog&) {
        EXPECT_FALSE(CadClie.CadClieInclusao);
        EXPECT_TRUE(CadClie.CadClieChamadaExterna);
        EXPECT_EQ(CadClie.CadClieCodigo, 16);
        return QDialog::Accepted;
    });
    clicarEditar(f, 1);
    EXPECT_EQ(operador.dialogs().size(), 1u);
    // Rejecting the list also closes the check's result set, which the next line asserts.
    f.reject();
    EXPECT_FALSE(dm.ADOSPVerific.resultado().active());
}

TEST_F(BoletoVerif, EmptyCheckShowsTheEmptyText)
{
    verificar({});
    TFBoletoVerif f;
    f.show();
    EXPECT_EQ(f.ADOSPVerificLista->rowCount(), 0);
    EXPECT_EQ(f.cxGrid1->textoVazio(), "Nenhum cliente encontrado");
}

// Type-ahead search works on the Nome column. "er" finds ÉRICA D'ÁVILA at row 1 despite the
// accent, "ern" moves to ERNESTO at row 2, and a "z" that matches nothing leaves both the row and
// the search text as they were.
TEST_F(BoletoVerif, TypingANameFindsTheCustomerWhoseRecordTheButtonOpens)
{
    verificar({{15, "ANA", "RUA A", "SANTOS", "SP", "", "", "10"},
               {16, "ÉRICA D'ÁVILA", "", "", "", "", "", ""},
               {17, "ERNESTO", "", "", "", "", "", ""}});
    db.on("From ACESSO").row({"INCLUIR", "ALTERAR", "EXCLUIR", "CONSULT"}, {"N", "S", "N", "N"});
    TFBoletoVerif f;
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QTableView* t = f.cxGrid1->tabela();
    // The search uses the column of the current cell, so the click lands on a Nome cell first.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(f.ADOSPVerificLista->index(0, 1)).center());
    ASSERT_EQ(t->currentIndex().column(), 1);
    QTest::keyClicks(t, "er");
    EXPECT_EQ(f.cxGrid1->linhaAtual(), 1);
    QTest::keyClicks(t, "n");
    EXPECT_EQ(f.cxGrid1->linhaAtual(), 2);
    // A name not in the list leaves the customer found.
    QTest::keyClicks(t, "z");
    EXPECT_EQ(f.cxGrid1->linhaAtual(), 2);
    EXPECT_EQ(f.cxGrid1->pesquisaTexto(), "ern");
    // Esc ends the search, not the list.
    QTest::keyClick(t, Qt::Key_Escape);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.cxGrid1->pesquisaTexto(), "");
    operador.onModal("TFCadClie", [](QDialog&) {
        EXPECT_EQ(CadClie.CadClieCodigo, 17);
        return QDialog::Accepted;
    });
    // The button on the row the search found opens that row's customer, code 17.
    clicarEditar(f, f.cxGrid1->linhaAtual());
    EXPECT_EQ(operador.dialogs().size(), 1u);
}
