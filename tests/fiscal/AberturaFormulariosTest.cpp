// The fiscal dialogs run their set-up once per opening: restored after being
// minimised or hidden and shown again, they send nothing and keep what the
// operator typed; the next opening runs the set-up again.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "fiscal/UCancelNFeChave.h"
#include "fiscal/UCupomPergunta.h"
#include "fiscal/UParcelaNFe.h"
#include "tests/support/AberturaCaso.h"
#include "tests/support/ModulosTeste.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace {

// Each test gets its own session, fake database, scripted operator and DM1 module; casos() builds
// its cases from this fixture, so the shop and instalment rules go into this test's fake database.
struct AberturaFiscal : ::testing::Test {
    std::vector<AberturaCaso> casos();
    SessaoNova sessao;
    FakeDatabase db;
    ScriptedResponder operador;
    ModuloGlobal<TDM1> dm{DM1};

    void SetUp() override
    {
        // Company 3 is the code of the LOJA CENTRO row that the shop case returns, and a fresh
        // opening is expected to show that shop.
        Sessao.EmpresaCodigo = 3;
        Sessao.UsuarioCodigo = 9;
    }
};

} // namespace

// Each dialog as its caller opens it, with what the operator types in it.
std::vector<AberturaCaso> AberturaFiscal::casos()
{
    // Each case gives a name, the caller's preparation, the dialog factory, the statement the
    // set-up is expected to send (empty for cancellation), the operator's typing, the check after
    // restoring, and the check after a new opening.
    return {
        {"cancellation by key",
         [] {
             CancelNFeChaveReiniciar();
             CancelNFeChave.CancelChaveNumero = "123";
             CancelNFeChave.CancelChaveModelo = "65";
         },
         [] { return std::make_unique<TFCancelNFeChave>(); }, "",
         [](QDialog& d) { QTest::keyClicks(&Campo<QPlainTextEdit>(d, "MJustificativa"), "Venda digitada em duplicidade"); },
         [](QDialog& d) { EXPECT_EQ(Campo<QPlainTextEdit>(d, "MJustificativa").toPlainText(), "Venda digitada em duplicidade"); },
         nullptr, [](QDialog& d) { EXPECT_EQ(Campo<QPlainTextEdit>(d, "MJustificativa").toPlainText(), ""); }},
        {"coupon's shop",
         [this] {
             CupomPerguntaReiniciar();
             CupomPergunta.CupomPerguntaModelo = "65";
             db.on("from EMPRESA E,USUARIO_EMPRESA UE")
                 .rows({"EMPCODIGO", "EMPFANTASIA", "PRIMARIA"}, {{3, "LOJA CENTRO", "S"}, {5, "LOJA NORTE", "N"}});
         },
         [] { return std::make_unique<TFCupomPergunta>(); }, "from EMPRESA E,USUARIO_EMPRESA UE",
         [](QDialog& d) {
             QComboBox& c = Campo<QComboBox>(d, "CBLoja");
             c.setFocus();
             // With the focus on the combo, Down moves from the first row, LOJA CENTRO, to the
             // second, LOJA NORTE, so a restore that reran the set-up would be visible.
             QTest::keyClick(&c, Qt::Key_Down);
         },
         [](QDialog& d) { EXPECT_EQ(Campo<QComboBox>(d, "CBLoja").currentText(), "LOJA NORTE"); }, nullptr,
         [](QDialog& d) { EXPECT_EQ(Campo<QComboBox>(d, "CBLoja").currentText(), "LOJA CENTRO"); }},
        {"note's instalment",
         [this] {
             ParcelaNFeReiniciar();
             ParcelaNFe.ParcelaNFeModelo = "55";
             ParcelaNFe.Parcela = "2";
             ParcelaNFe.Vencimento = QDate(2027, 1, 10);
             ParcelaNFe.Valor = Money::fromString(u"12,50");
             ParcelaNFe.ParcelaNFeFormaPagtoNome = "DINHEIRO";
             db.on("select FORMPAGTIPO from FORMA_PAGTO").rows({"FORMPAGTIPO"}, {{"DINHEIRO"}, {"BOLETO"}});
         },
         [] { return std::make_unique<TFParcelaNFe>(); }, "select FORMPAGTIPO from FORMA_PAGTO",
         [](QDialog& d) {
             QLineEdit& e = Campo<QLineEdit>(d, "EValor");
             e.setFocus();
             // Selecting everything first makes the typed "30,00" replace the prepared "12,50"
             // instead of being added to it.
             e.selectAll();
             QTest::keyClicks(&e, "30,00");
         },
         [](QDialog& d) { EXPECT_EQ(Campo<QLineEdit>(d, "EValor").text(), "30,00"); }, nullptr,
         [](QDialog& d) {
             // A new opening shows the prepared 12,50 and DINHEIRO again, not the 30,00 the
             // operator typed before.
             EXPECT_EQ(Campo<QLineEdit>(d, "EValor").text(), "12,50");
             EXPECT_EQ(Campo<QComboBox>(d, "CBForma").currentText(), "DINHEIRO");
         }},
    };
}

TEST_F(AberturaFiscal, ASecondShowChangesNothingAndANewOpeningRunsTheSetUpAgain)
{
    for (const AberturaCaso& c : casos()) AberturaConferir(c, db, operador);
}

TEST_F(AberturaFiscal, AFailingSetUpIsToldOnceAndTriedAgainOnlyByTheNextOpening)
{
    // Cases whose preparation tests false are not run through the failure check.
    for (const AberturaCaso& c : casos())
        if (*c.preparo) AberturaFalhaConferir(c, db, operador);
}
