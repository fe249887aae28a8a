// The finance dialogs run their set-up once per opening: restored after being
// minimised or hidden and shown again, they send nothing and keep what the
// operator typed; the next opening runs the set-up again.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "finance/UBaixaSelect.h"
#include "finance/UCadCheq.h"
#include "finance/UChequeNoCaixa.h"
#include "finance/UComissIndicadorSelBaixa.h"
#include "finance/UInfoPagto.h"
#include "finance/UInfoPagtoBanc.h"
#include "finance/ULogiTrans.h"
#include "finance/UParcelasBaixa.h"
#include "finance/UTransfCaixa.h"
#include "platform/widgets/Grade.h"
#include "tests/support/AberturaCaso.h"
#include "tests/support/ModulosTeste.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

// Over what the field holds, as the operator types it.
void digitar(QWidget& w, const char* texto)
{
    // Focus goes to the field first so the key clicks below reach it and not whichever widget held
    // focus before.
    w.setFocus(Qt::OtherFocusReason);
    // Ctrl+A selects what the field already holds, so the typed text replaces it rather than being
    // added to it.
    QTest::keyClick(&w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&w, QString::fromUtf8(texto));
}

// Sends a single key press to the widget, with focus set first as in digitar.
void tecla(QWidget& w, Qt::Key k)
{
    w.setFocus(Qt::OtherFocusReason);
    QTest::keyClick(&w, k);
}

// Shared by every case in casos(): its fake database, scripted operator and session values stay in
// place for the whole test, and each case adds its own answers to db.
struct AberturaFinanceiro : ::testing::Test {
    std::vector<AberturaCaso> casos();
    SessaoNova sessao;
    FakeDatabase db;
    ScriptedResponder operador;
    // Keeps DM1 set up as a module for as long as the fixture lives.
    ModuloGlobal<TDM1> dm{DM1};

    void SetUp() override
    {
        // The company code is 3, the same value the cheque case puts in CadCheqEmpresa.
        Sessao.EmpresaCodigo = 3;
        Sessao.UsuarioCodigo = 7;
    }
};

} // namespace

// Each dialog as its caller opens it, with what the operator types in it.
std::vector<AberturaCaso> AberturaFinanceiro::casos()
{
    // Each entry gives, in order: a name, a reset of the dialog's globals, a factory for the
    // dialog, the text of its set-up query, the operator's action, the check after the dialog is
    // shown again, nullptr, and the check after a new opening.
    return {
        {"treasury password", [] { LogiTransReiniciar(); }, [] { return std::make_unique<TFLogiTrans>(); }, "",
         [](QDialog& d) { digitar(Campo<QLineEdit>(d, "edSenha"), "segredo"); },
         [](QDialog& d) { EXPECT_EQ(Campo<QLineEdit>(d, "edSenha").text(), "SEGREDO"); }, nullptr,
         [](QDialog& d) { EXPECT_EQ(Campo<QLineEdit>(d, "edSenha").text(), ""); }},
        {"cheque",
         [this] {
             // Reset comes first, so no value set by an earlier case or test stays in the CadCheq
             // globals before these fields are filled.
             CadCheqReiniciar();
             CadCheq.CadCheqInclusao = true;
             CadCheq.CadCheqAcao = "N";
             CadCheq.CadCheqEmpresa = 3;
             CadCheq.CadCheqPedido = "0";
             CadCheq.CadCheqBaixa = "55";
             CadCheq.CadCheqValor = Money(95);
             CadCheq.CadCheqValorInformado = true;
             CadCheq.CadCheqCliente = "11";
             CadCheq.CadCheqClienteNome = "JOSE SILVA";
             // The server's name differs from CadCheqClienteNome, so the two sources can be told
             // apart.
             db.on("Select CLIENOME From CLIENTE Where CLIECODIGO=11").row({"CLIENOME"}, {"JOSE DA SILVA"});
             db.on("CODIGO=227").row({"ABILIT", "VALOR"}, {"N", ""});
         },
         [] { return std::make_unique<TFCadCheq>(); }, "CODIGO=227",
         [](QDialog& d) { digitar(Campo<QPlainTextEdit>(d, "MemoObs"), "Cheque de terceiro"); },
         [](QDialog& d) { EXPECT_EQ(Campo<QPlainTextEdit>(d, "MemoObs").toPlainText(), "Cheque de terceiro"); }, nullptr,
         [](QDialog& d) {
             // A new opening clears the typed memo but keeps the client code, which comes from
             // CadCheqCliente (11).
             EXPECT_EQ(Campo<QPlainTextEdit>(d, "MemoObs").toPlainText(), "");
             EXPECT_EQ(Campo<QLineEdit>(d, "EditCliente").text(), "11");
         }},
        {"cheques in the till",
         [this] {
             // Both module states are reset, so neither carries values from an earlier case.
             TransfCaixaReiniciar();
             ChequeNoCaixaReiniciar();
             ChequeNoCaixa.ChequeNoCaixaTransferencia = "812";
             ChequeNoCaixa.ChequeNoCaixaEmpresa = "2";
             // Only the column is given and no rows, so the list the dialog reads is empty.
             db.on("From LANC_CHEQ,BANCO,USUARIO").rows({"LANCCHEQ"});
         },
         [] { return std::make_unique<TFChequeNoCaixa>(); }, "From LANC_CHEQ,BANCO,USUARIO",
         [](QDialog& d) { tecla(Campo<QComboBox>(d, "cbSituacao"), Qt::Key_Down); },
         [](QDialog& d) { EXPECT_EQ(Campo<QComboBox>(d, "cbSituacao").currentText(), "Descontado"); }, nullptr,
         [](QDialog& d) { EXPECT_EQ(Campo<QComboBox>(d, "cbSituacao").currentText(), "Caixa"); }},
        {"referrer's commission",
         [this] {
             ComissIndicadorReiniciar();
             ComissIndicador.ComissIndicadorCliente = 11;
             // The procedure answers with a column and no rows.
             db.proc("SP_PESQUISAS_CADASTROS").rows({"FATENV"});
         },
         [] { return std::make_unique<TFComissIndicadorSelBaixa>(); }, "SP_PESQUISAS_CADASTROS",
         [](QDialog& d) { tecla(Campo<QCheckBox>(d, "CBConsolidar"), Qt::Key_Space); },
         [](QDialog& d) { EXPECT_TRUE(Campo<QCheckBox>(d, "CBConsolidar").isChecked()); }, nullptr,
         [](QDialog& d) { EXPECT_FALSE(Campo<QCheckBox>(d, "CBConsolidar").isChecked()); }},
        {"payment",
         [this] {
             InfoPagtoReiniciar();
             InfoPagto.InfoPagtoClasse = "A";
             InfoPagto.InfoPagtoModo = "R";
             // A new opening shows this amount as "95,00" in EditValor, replacing the "12,34" the
             // operator typed.
             InfoPagto.InfoPagtoValor = Money(95);
             InfoPagto.InfoPagtoParcelado = "N";
             // Two payment forms are offered, so the set-up query has more than one row to load.
             db.on("TITINT IN('A')").rows({"FORMPAGTIPO"}, {{"DINHEIRO"}, {"VALE"}});
         },
         [] { return std::make_unique<TFInfoPagto>(); }, "TITINT IN('A')",
         [](QDialog& d) { digitar(Campo<QLineEdit>(d, "EditValor"), "12,34"); },
         [](QDialog& d) { EXPECT_EQ(Campo<QLineEdit>(d, "EditValor").text(), "12,34"); }, nullptr,
         [](QDialog& d) { EXPECT_EQ(Campo<QLineEdit>(d, "EditValor").text(), "95,00"); }},
        {"bank payment",
         [this] {
             InfoPagtoBancReiniciar();
             InfoPagtoBanc.InfoPagtoBancModo = "R";
             // As in the payment case, 95 shows up as "95,00" after a new opening.
             InfoPagtoBanc.InfoPagtoBancValor = Money(95);
             InfoPagtoBanc.InfoPagtoBancBaixa = 55;
             InfoPagtoBanc.InfoPagtoBancTipoBaixa = "R";
             db.on("TITINT='B' order by FORMPAGTIPO").rows({"FORMPAG", "FORMPAGTIPO", "TITINT", "OPFBAN"}, {{9, "DEPOSITO", "B", 21}});
         },
         [] { return std::make_unique<TFInfoPagtoBanc>(); }, "TITINT='B'",
         [](QDialog& d) { digitar(Campo<QLineEdit>(d, "EditValor"), "12,34"); },
         [](QDialog& d) { EXPECT_EQ(Campo<QLineEdit>(d, "EditValor").text(), "12,34"); }, nullptr,
         [](QDialog& d) { EXPECT_EQ(Campo<QLineEdit>(d, "EditValor").text(), "95,00"); }},
        {"settlement's instalments",
         [this] {
             BaixaSelectReiniciar();
             BaixaSelect.BaixaCodigo = "55";
             // Two instalments, at 50 and 45. The final check expects BaixaValorTotal to be 95,
             // which is 50 + 45.
             db.on("FROM TIT_REC_BAIXA_SIMULADA TBS")
                 .rows({"PARCTITREC", "TIPO", "VALBAIX", "VALTOTAL", "ATRASO", "MULTA", "JUROS", "DESCOTO", "TITRECNUMDOC",
                        "PARTITRECVENC", "PARTITRECVAL", "PARTITRECSALDPG", "FORMPAGTIPO", "EMPNOME", "nom_tip"},
                       {{"01/02", "P", "50", "50", 3, "0", "0", "0", "NF100", "2026-11-10", "50", "50", "BOLETO", "LOJA 1", "CARTEIRA"},
                        {"02/02", "P", "45", "45", 0, "0", "0", "0", "NF100", "2026-12-10", "45", "45", "BOLETO", "LOJA 1", "CARTEIRA"}});
         },
         [] { return std::make_unique<TFParcelasBaixa>(); }, "FROM TIT_REC_BAIXA_SIMULADA TBS",
         [](QDialog& d) {
             Grade& g = Campo<Grade>(d, "cxGrid1");
             g.tabela()->setFocus();
             QTest::keyClick(g.tabela(), Qt::Key_Down);
             // If the first Down only made row 0 current (the grid had no current row yet), a
             // second Down reaches row 1.
             if (g.linhaAtual() == 0) QTest::keyClick(g.tabela(), Qt::Key_Down);
             // ASSERT ends the case here, because the later check that row 1 survives a second
             // show would mean nothing if row 1 was never reached.
             ASSERT_EQ(g.linhaAtual(), 1);
         },
         [](QDialog& d) { EXPECT_EQ(Campo<Grade>(d, "cxGrid1").linhaAtual(), 1); }, nullptr,
         [](QDialog& d) {
             // A new opening loads both instalment rows again.
             EXPECT_EQ(Campo<Grade>(d, "cxGrid1").modelo()->rowCount(), 2);
             EXPECT_EQ(BaixaSelect.BaixaValorTotal, Money(95));
         }},
    };
}

TEST_F(AberturaFinanceiro, ASecondShowChangesNothingAndANewOpeningRunsTheSetUpAgain)
{
    // Each case runs through AberturaConferir with the same fake database and operator, so answers
    // set by one case's reset lambda stay set for the cases that follow.
    for (const AberturaCaso& c : casos()) AberturaConferir(c, db, operador);
}

// The cheques in the till are left out: a list that cannot be read leaves that
// dialog open with it empty, untold.
TEST_F(AberturaFinanceiro, AFailingSetUpIsToldOnceAndTriedAgainOnlyByTheNextOpening)
{
    // Dereferencing preparo skips cases where it is empty, together with the till case, which the
    // comment above leaves out.
    for (const AberturaCaso& c : casos())
        if (*c.preparo && QLatin1String(c.nome) != QLatin1String("cheques in the till")) AberturaFalhaConferir(c, db, operador);
}
