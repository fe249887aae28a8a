// The payment entry dialog as the operator uses it, against the fake database.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "finance/UInfoPagto.h"
#include "platform/widgets/ValorEdit.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh fake database, a scripted responder and its own TDM1 as the global DM1.
// Tests read the last message shown to the operator through operador.last().
class InfoPagtoTela : public ::testing::Test {
protected:
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;
    std::unique_ptr<TFInfoPagto> f;

    void SetUp() override
    {
        // DM1 is pointed at this fixture's module before the session and InfoPagto globals are
        // reset, so nothing touched during set-up reaches a module left over from an earlier test.
        DM1 = &dm;
        SessaoReiniciar();
        InfoPagtoReiniciar();
        Sessao.EmpresaCodigo = 3;
        // Replies are keyed by a SQL fragment, so the class given to abrir picks the list of
        // forms. Class A yields DINHEIRO and VALE, D yields CREDITO CLIENTE, and C (queried as
        // IN('C','E','L')) yields VISA and ELO DEBITO.
        db.on("TITINT IN('A')").rows({"FORMPAGTIPO"}, {{"DINHEIRO"}, {"VALE"}});
        db.on("TITINT IN('D')").rows({"FORMPAGTIPO"}, {{"CREDITO CLIENTE"}});
        db.on("TITINT IN('C','E','L')").rows({"FORMPAGTIPO"}, {{"VISA"}, {"ELO DEBITO"}});
        // The FORMPAG of the chosen form comes back as InfoPagtoForma, so DINHEIRO returns "1".
        // The OPFBAN of VISA, which is 12, comes back as InfoPagtoOperacao "12".
        db.on("Where FORMPAGTIPO='DINHEIRO'").row({"FORMPAG", "OPFBAN", "OPFPAG"}, {1, 0, 0});
        db.on("Where FORMPAGTIPO='CREDITO CLIENTE'").row({"FORMPAG", "OPFBAN", "OPFPAG"}, {7, 0, 0});
        db.on("Where FORMPAGTIPO='VISA'").row({"FORMPAG", "OPFBAN", "OPFPAG"}, {4, 12, 0});
        // These are the card operators of company 3. They match only because SetUp sets
        // Sessao.EmpresaCodigo to 3.
        db.on("FROM CARTAO_CREDITO_OPERADORA WHERE CODEMP=3").rows({"OPECAR", "MAQDES"}, {{1, "CIELO"}, {2, "REDE"}});
    }
    void TearDown() override
    {
        // The dialog is destroyed while DM1 still points at dm, and only then is DM1 cleared.
        f.reset();
        DM1 = nullptr;
    }
    // The InfoPagto inputs are set before the dialog is built, because it reads them on
    // construction. Waiting for the window to become active lets focus checks and key clicks land
    // on it. Passing "95" shows as "95,00" in EditValor.
    void abrir(const char* classe, const char* modo, const char* valor, const char* parcelado = "N")
    {
        InfoPagto.InfoPagtoClasse = classe;
        InfoPagto.InfoPagtoModo = modo;
        InfoPagto.InfoPagtoValor = Money::fromString(QString::fromLatin1(valor));
        InfoPagto.InfoPagtoParcelado = parcelado;
        f = std::make_unique<TFInfoPagto>();
        f->show();
        f->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    }
    void digitar(const char* valor)
    {
        // The field is cleared first so that the typed text replaces the current value instead of
        // being appended to it.
        f->EditValor->clear();
        QTest::keyClicks(f->EditValor, QString::fromLatin1(valor));
    }
};

} // namespace

TEST_F(InfoPagtoTela, CashOffersItsFormsAndConfirmsWithEnterInTheValue)
{
    abrir("A", "R", "95");
    EXPECT_EQ(f->windowTitle(), "Informar Pagamento");
    EXPECT_EQ(db.callsWith("Select FORMPAGTIPO From FORMA_PAGTO").at(0).sql,
              "Select FORMPAGTIPO From FORMA_PAGTO where FORMPAGTIPO<>'' AND TITINT IN('A')");
    EXPECT_EQ(f->cbTipo->count(), 2);
    EXPECT_EQ(f->cbTipo->currentText(), "DINHEIRO");
    EXPECT_TRUE(f->RBRecebimento->isChecked());
    EXPECT_EQ(f->EditValor->text(), "95,00");
    EXPECT_EQ(QApplication::focusWidget(), f->EditValor);
    // For the cash class, the document, instalment and operator fields are all hidden.
    for (QWidget* w : std::initializer_list<QWidget*>{f->EditDocumento, f->EditParcelas, f->cbOperadora}) EXPECT_FALSE(w->isVisible());

    digitar("100");
    QTest::keyClick(f->EditValor, Qt::Key_Return);
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_TRUE(InfoPagto.InfoPagtoConfirmou);
    EXPECT_EQ(InfoPagto.InfoPagtoValor, Money(100));
    EXPECT_EQ(InfoPagto.InfoPagtoModo, "R");
    EXPECT_EQ(InfoPagto.InfoPagtoForma, "1");
    EXPECT_EQ(InfoPagto.InfoPagtoFormaNome, "DINHEIRO");
    // With no document field shown, the document is returned as the text "null" and the
    // instalments as 1.
    EXPECT_EQ(InfoPagto.InfoPagtoDocumento, "null");
    EXPECT_EQ(InfoPagto.InfoPagtoParcelas, 1);
}

TEST_F(InfoPagtoTela, ChangeModeAndCancelAreReturnedAsTheOperatorLeftThem)
{
    abrir("A", "T", "5");
    EXPECT_TRUE(f->RBTroco->isChecked());
    // After F10 in change mode, the mode and the value are still exactly as the dialog was opened
    // with them.
    QTest::keyClick(f->EditValor, Qt::Key_F10);
    EXPECT_EQ(InfoPagto.InfoPagtoModo, "T");
    EXPECT_EQ(InfoPagto.InfoPagtoValor, Money(5));

    // The globals are reset between the two openings, so the outcome of the first cannot leak into
    // the second's InfoPagtoConfirmou.
    InfoPagtoReiniciar();
    abrir("A", "R", "95");
    QTest::keyClick(f->EditValor, Qt::Key_F9);
    EXPECT_EQ(f->result(), QDialog::Rejected);
    EXPECT_FALSE(InfoPagto.InfoPagtoConfirmou);
}

TEST_F(InfoPagtoTela, RefusalsKeepTheDialogOpenOnTheFieldConcerned)
{
    // An empty mensagem means the value is accepted: the dialog closes, nothing is told to the
    // operator, and InfoPagtoConfirmou becomes true.
    struct Caso {
        const char* classe;
        const char* modo;
        const char* tipo;        // text put in "Tipo"; nullptr keeps the first form
        const char* valor;
        const char* mensagem;    // empty: accepted
    };
    // The lookup for SUMIU returns the columns but no rows, which triggers the "not registered"
    // refusal.
    db.on("Where FORMPAGTIPO='SUMIU'").rows({"FORMPAG", "OPFBAN", "OPFPAG"});
    // The credit limit is 30. In class D receipt mode, 30,01 is refused and exactly 30 passes.
    // Change mode "T" accepts 30,01, since it is not checked against the limit.
    const Caso casos[] = {
        {"A", "R", "", "10", "O Tipo deve ser informado!"},
        {"A", "R", "SUMIU", "10", "Forma de pagamento não catastrada!"},
        {"A", "R", nullptr, "0", "O Valor deve ser maior que zero!"},
        {"A", "T", nullptr, "-5", "O Valor deve ser maior que zero!"},
        {"D", "R", nullptr, "30,01", "O Valor informado esta maior que o saldo de credito do cliente!"},
        {"D", "T", nullptr, "30,01", ""},
        {"D", "R", nullptr, "30", ""},
        {"C", "R", nullptr, "30", "O Nº Aprovação deve ser informado!"},
    };
    for (const Caso& c : casos) {
        operador.clear();
        InfoPagtoReiniciar();
        // The limit is set after InfoPagtoReiniciar, which would otherwise clear it, and before
        // the dialog opens.
        InfoPagto.InfoPagtoCreditoLimite = Money(30);
        abrir(c.classe, c.modo, "1");
        if (c.tipo) {
            // Making the combo editable lets a text that is not in the list, or an empty one, be
            // placed in "Tipo".
            f->cbTipo->setEditable(true);
            f->cbTipo->setCurrentText(QString::fromLatin1(c.tipo));
        }
        digitar(c.valor);
        f->BBConfirmar->click();
        const QString esperado = QString::fromUtf8(c.mensagem);
        EXPECT_EQ(operador.last(), esperado) << c.classe << c.modo << " " << c.valor;
        EXPECT_EQ(InfoPagto.InfoPagtoConfirmou, esperado.isEmpty()) << c.classe << c.modo << " " << c.valor;
        EXPECT_EQ(f->isVisible(), !esperado.isEmpty()) << c.classe << c.modo << " " << c.valor;
    }
}

TEST_F(InfoPagtoTela, CardShowsTheApprovalTheOperatorsAndTheInstalments)
{
    // The form's own operator table returns a single row. The company's two operators, CIELO and
    // REDE, are then no longer offered.
    db.on("CARTAO_OPERADORA_TAXA_FORMA_PAGTO").rows({"CODOPE", "MAQDES"}, {{2, "REDE"}});
    db.on("WHERE MAQDES='REDE'").row({"OPECAR"}, {2});
    abrir("C", "R", "100", "S");
    EXPECT_EQ(db.callsWith("Select FORMPAGTIPO From FORMA_PAGTO").at(0).sql,
              "Select FORMPAGTIPO From FORMA_PAGTO where FORMPAGTIPO<>'' AND TITINT IN('C','E','L')");
    EXPECT_EQ(f->LBDocumento->text(), QString::fromUtf8("Nº Aprovação:"));
    EXPECT_TRUE(f->EditDocumento->isVisible());
    EXPECT_TRUE(f->EditParcelas->isVisible());
    EXPECT_EQ(f->EditParcelas->minimum(), 1);
    // For the card class, focus starts on Tipo, and Enter there moves focus on without confirming.
    EXPECT_EQ(QApplication::focusWidget(), f->cbTipo);
    QTest::keyClick(f->cbTipo, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f->EditValor) << "Enter moves to the next field";
    EXPECT_TRUE(f->isVisible());
    // The form's own operators replace the company's.
    EXPECT_EQ(f->cbOperadora->count(), 1);
    EXPECT_EQ(f->cbOperadora->currentText(), "REDE");
    // The apostrophe is typed on purpose and must come back unchanged in InfoPagtoDocumento.
    QTest::keyClicks(f->EditDocumento, "A1'9");
    f->EditParcelas->setValue(3);
    // Enter in the instalments field confirms the dialog with 3 instalments.
    QTest::keyClick(f->EditParcelas, Qt::Key_Return);
    EXPECT_TRUE(InfoPagto.InfoPagtoConfirmou);
    EXPECT_EQ(InfoPagto.InfoPagtoDocumento, "A1'9");
    EXPECT_EQ(InfoPagto.InfoPagtoParcelas, 3);
    EXPECT_EQ(InfoPagto.InfoPagtoOperacao, "12");
}

// A set-up read refused (the forms, the card operators): told,
// and "Confirmar" or F10 hands nothing back to the settlement.
TEST_F(InfoPagtoTela, ASetUpReadRefusedHandsNothingBack)
{
    for (const char* leitura : {"TITINT IN('C','E','L')", "FROM CARTAO_CREDITO_OPERADORA"}) {
        SCOPED_TRACE(leitura);
        InfoPagtoReiniciar();
        operador.clear();
        // Only the first matching query fails, so the next round and later reads are answered
        // normally.
        db.on(leitura).error("Timeout expired").once();
        abrir("C", "R", "95", "S");
        EXPECT_TRUE(operador.last().contains("Timeout expired")) << operador.last().toStdString();
        EXPECT_FALSE(f->BBConfirmar->isEnabled());
        QTest::keyClick(f->EditValor, Qt::Key_F10);
        QTest::mouseClick(f->BBConfirmar, Qt::LeftButton);
        EXPECT_FALSE(InfoPagto.InfoPagtoConfirmou);
        EXPECT_TRUE(f->isVisible());
        // The dialog is destroyed before the next round opens a new one.
        f.reset();
    }
}
