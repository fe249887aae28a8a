// The bank payment entries as the operator uses them, against the fake database.
#include "BaixaServidor.h"
#include "LogosBancos.h"
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "finance/UContasBancarias.h"
#include "finance/UInfoPagto.h"
#include "finance/UInfoPagtoBanc.h"
#include "core/ComoLido.h"
#include "platform/widgets/ValorEdit.h"
#include "platform/db/Pendencia.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ScriptedResponder.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Column lists of the fake answers: kContas for the CONT_BANC account rows, kMovimento for the
// bank movement reads, extended at the second entry with the payment row's columns.
const QStringList kContas{"CONTBAN", "CONTA", "BANCO", "EMPCODIGO", "LOJA", "BANCNOME"};
const QStringList kMovimento{"EMPCODIGO", "BANCO", "CONTBAN", "CAIXBANC", "CAIXBANCVALOR", "CAIXBANCNUMOP", "OPFINANC"};

// Fixture shared by every test, and by BancoAlteradoFora through inheritance. The model is built
// on the same fake database the dialog talks to, so its writes and read-backs answer the dialog's
// SQL.
class Banco : public ::testing::Test {
protected:
    FakeDatabase db;
    // Records what the dialogs tell the operator, read back through last(), texts() and
    // messages().
    ScriptedResponder operador;
    TDM1 dm;
    std::unique_ptr<TFInfoPagtoBanc> f;
    std::unique_ptr<ServidorModelo> servidor;

    void SetUp() override
    {
        // The global data module points at this fixture's instance for the test's span; TearDown
        // sets it back to null so no later code sees a destroyed object.
        DM1 = &dm;
        // Session and both dialogs' global state are reset so no test inherits another's company,
        // movement or confirmation.
        SessaoReiniciar();
        InfoPagtoBancReiniciar();
        InfoPagtoReiniciar();
        // Company 3 owns none of the three CONT_BANC accounts below (companies 1, 5 and 2), which
        // is why the first test lands on the PIX account from PARAMPROG. User 7 comes back as
        // @USU.
        Sessao.EmpresaCodigo = 3;
        Sessao.UsuarioCodigo = 7;
        // Forms ordered by FORMPAGTIPO, DEPOSITO first, so it is the default. Its OPFBAN 21
        // becomes @OPF. TED SEM OPERACAO has OPFBAN 0, which the refusal test uses to reach the
        // missing-operation message.
        db.on("TITINT='B' order by FORMPAGTIPO").rows({"FORMPAG", "FORMPAGTIPO", "TITINT", "OPFBAN"},
                                                      {{9, "DEPOSITO", "B", 21}, {12, "PIX", "B", 22}, {13, "TED SEM OPERACAO", "B", 0}});
        // PARAMPROG's PIX account is company 5, bank 341, account 77-0, matching the middle row of
        // the account list.
        db.on("ISNULL(PIXEMP, EMPBAN)").row({"EMPBAN", "BOLBANCO", "BOLCONTA"}, {5, 341, "77-0"});
        // Three accounts in this order put the PIX account in the middle, so both neighbour
        // buttons have a card to reach. The first row, bank 1 BB, is what the logo test steps back
        // to.
        db.on("From CONT_BANC C").rows(kContas, {{"10-0", "10-0 - MATRIZ", 1, 1, "LOJA 1", "BB"},
                                                 {"77-0", "77-0 - PIX", 341, 5, "LOJA 5", "ITAU"},
                                                 {"99-1", "99-1 - FILIAL", 237, 2, "LOJA 2", "BRADESCO"}});
        // The account's movements: another batch's 320 is the highest before the dialog's.
        servidor = std::make_unique<ServidorModelo>(db);
        // With 320 the highest movement already on the account, a new one written by SP_CAIXA_BANC
        // comes back as 321, the number the first test expects.
        baixa_servidor::MovimentosModelar(*servidor, db,
                                          {{{"EMPCODIGO", 5}, {"CAIXBANC", 320}, {"CODBAI", 54}, {"TIPBAI", "R"}, {"BANCO", 341},
                                            {"CONTBAN", "77-0"}, {"CAIXBANCVALOR", "95"}, {"CAIXBANCNUMOP", "123"}, {"OPFINANC", 21}}});
    }
    void TearDown() override
    {
        // The dialog is destroyed first, while the model and DM1 it was built against still exist.
        f.reset();
        servidor.reset();
        DM1 = nullptr;
    }
    // Fills the dialog's inputs for batch 55 of company 3, with a fixed date and history, then
    // opens it. Mode "R" reads RECEB_TIT_PAGAMENTO and "T" reads RECEB_TIT_TROCO, as the tests
    // check.
    void abrir(const char* modo, const char* valor)
    {
        InfoPagtoBanc.InfoPagtoBancModo = modo;
        // The amount text is parsed as Money, so "95" is shown as "95,00" and "5" as "5,00".
        InfoPagtoBanc.InfoPagtoBancValor = Money::fromString(QString::fromLatin1(valor));
        InfoPagtoBanc.InfoPagtoBancBaixa = 55;
        InfoPagtoBanc.InfoPagtoBancEmpresa = 3;
        InfoPagtoBanc.InfoPagtoBancData = QDateTime(QDate(2026, 12, 15), QTime(0, 0));
        InfoPagtoBanc.InfoPagtoBancHistorico = "RECEBIMENTO DE TITULO CODIGO 55";
        InfoPagtoBanc.InfoPagtoBancTipoBaixa = "R";
        f = std::make_unique<TFInfoPagtoBanc>();
        f->show();
        f->activateWindow();
        // Key clicks reach the dialog only once it is the active window. A failing ASSERT here
        // ends abrir only; the calling test goes on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    }
};

} // namespace

TEST_F(Banco, ANewMovementGoesToThePixAccountAndIsWrittenBySpCaixaBanc)
{
    // No movement set beforehand, so the dialog inserts: action "I", DEPOSITO, the amount given,
    // and the account group open to choose.
    abrir("R", "95");
    EXPECT_EQ(InfoPagtoBanc.InfoPagtoBancAcao, "I");
    EXPECT_EQ(f->cbForma->currentText(), "DEPOSITO");
    EXPECT_EQ(f->EditValor->text(), "95,00");
    EXPECT_TRUE(f->GBContas->isEnabled());
    // No account of the working company: the PIX account of PARAMPROG.
    EXPECT_EQ(f->Contas->escolhida()->contban, "77-0");
    EXPECT_TRUE(f->Contas->BBAnterior->isEnabled()) << "the card in the middle reaches the ones before it";
    // Each of the two reads, the batch's payment rows and its movement with CAIXBANC=0, is made
    // exactly once on opening.
    EXPECT_TRUE(db.callsWith("JOIN RECEB_TIT_PAGAMENTO L ON L.RECEBTIT=55").size() == 1);
    EXPECT_TRUE(db.callsWith("WHERE C.CODBAI=55 AND C.TIPBAI='R' AND C.CAIXBANC=0").size() == 1);

    // The document field keeps only digits, so "00.1-2/3" becomes "00123". Return in it confirms
    // the dialog.
    QTest::keyClicks(f->EditDocumento, "00.1-2/3");
    EXPECT_EQ(f->EditDocumento->text(), "00123");
    QTest::keyClick(f->EditDocumento, Qt::Key_Return);
    ASSERT_TRUE(InfoPagtoBanc.InfoPagtoBancConfirmou);
    // Inputs are compared as strings so an integer and its text match. COD 0 with IAE "I" asks for
    // a new movement. EMP 5 is the account's company, not the session's 3. OPF 21 comes from
    // DEPOSITO's OPFBAN.
    const FakeCall sp = db.callsTo("SP_CAIXA_BANC").at(0);
    const std::map<QString, QVariant> esperado{
        {"EMP", 5}, {"COD", 0}, {"DAT", "20261215"}, {"DTV", "20261215"}, {"CON", "77-0"}, {"BAN", 341}, {"DOC", "00123"},
        {"HIS", "RECEBIMENTO DE TITULO CODIGO 55"}, {"USU", 7}, {"OPF", 21}, {"CHP", "N"}, {"IAE", "I"}, {"BAI", 55},
        {"NOM", ""}, {"EDE", 0}, {"CDE", ""}, {"BDE", 0}, {"CHE", "R"}};
    for (const auto& [nome, valor] : esperado) EXPECT_EQ(sp.input(nome).toString(), valor.toString()) << nome.toStdString();
    // VAL is compared through Money so its numeric form in the variant does not matter.
    EXPECT_EQ(Money::fromVariant(sp.input("VAL")), Money(95));
    // 321 is one past the model's 320, the number the procedure handed back.
    EXPECT_EQ(InfoPagtoBanc.InfoPagtoBancMovimento, 321);
    EXPECT_EQ(InfoPagtoBanc.InfoPagtoBancForma, "9");
    EXPECT_EQ(InfoPagtoBanc.InfoPagtoBancFormaNome, "DEPOSITO");
    EXPECT_EQ(InfoPagtoBanc.InfoPagtoBancOperacao, "21");
    EXPECT_EQ(InfoPagtoBanc.InfoPagtoBancContaEmpresa, 5);
    EXPECT_EQ(InfoPagtoBanc.InfoPagtoBancDocumento, "00123");
}

TEST_F(Banco, ASecondEntryOfTheBatchReopensItsMovementWithItsAccountFixed)
{
    // A movement already set for the batch makes the dialog read it back and alter it instead of
    // inserting.
    InfoPagtoBanc.InfoPagtoBancMovimento = 321;
    // Movement 321 stands in its account as the dialog reads it.
    baixa_servidor::Movimento321Modelar(*servidor, "80", "5555", 22);
    // The exact read of movement 321 with its payment row: company 2, bank 237, account 99-1,
    // value 80, document 5555, operation 22 and form 12 (PIX). That is what the screen must show.
    db.on("JOIN RECEB_TIT_PAGAMENTO L ON L.RECEBTIT=55 AND L.EMPCODIGO=3 AND L.CAIBAN=C.CAIXBANC AND L.EMPBAN=C.EMPCODIGO WHERE C.CODBAI=55 "
          "AND C.TIPBAI='R' AND C.CAIXBANC=321")
        .row(kMovimento + QStringList{"FROPAG", "VALPAR", "NRODOC", "OPCOD"}, {2, 237, "99-1", 321, "80", "5555", 22, 12, "80", "5555", 22});
    abrir("R", "95");
    EXPECT_EQ(InfoPagtoBanc.InfoPagtoBancAcao, "A");
    EXPECT_EQ(f->cbForma->currentText(), "PIX");
    EXPECT_EQ(f->EditValor->text(), "80,00");
    EXPECT_EQ(f->EditDocumento->text(), "5555");
    // A reopened movement keeps its account: the account group is disabled and the card stays on
    // 99-1.
    EXPECT_FALSE(f->GBContas->isEnabled());
    EXPECT_EQ(f->Contas->escolhida()->contban, "99-1");
    // The value is replaced by 95 and F10 confirms. The write alters 321 and keeps the operation
    // 22 that was read.
    f->EditValor->selectAll();
    QTest::keyClicks(f->EditValor, "95");
    QTest::keyClick(f->EditValor, Qt::Key_F10);
    const FakeCall sp = db.callsTo("SP_CAIXA_BANC").at(0);
    EXPECT_EQ(sp.input("IAE").toString(), "A");
    EXPECT_EQ(sp.input("COD").toInt(), 321);
    EXPECT_EQ(sp.input("OPF").toInt(), 22);

    // A change never reopens the payment's movement: it writes one of its own.
    InfoPagtoBancReiniciar();
    InfoPagtoBanc.InfoPagtoBancMovimento = 321;
    // Cleared so callsWith counts only the change dialog's reads.
    db.clearCalls();
    abrir("T", "5");
    EXPECT_TRUE(db.callsWith("JOIN RECEB_TIT_TROCO L ON L.RECEBTIT=55 AND L.EMPCODIGO=3").size() == 1);
    EXPECT_EQ(InfoPagtoBanc.InfoPagtoBancAcao, "I");
    EXPECT_TRUE(f->RBTroco->isChecked());
    EXPECT_EQ(f->EditValor->text(), "5,00");
}

TEST_F(Banco, RefusalsKeepTheDialogOpen)
{
    abrir("R", "95");
    // Refusals are checked in order: empty document, then a form without operation, then the
    // server's own refusal. Nothing reaches SP_CAIXA_BANC before the third.
    f->BBConfirmar->click();
    EXPECT_EQ(operador.last(), QString::fromUtf8("O Nº Documento deve ser informado!"));
    QTest::keyClicks(f->EditDocumento, "1");
    f->cbForma->setCurrentText("TED SEM OPERACAO");
    f->BBConfirmar->click();
    EXPECT_EQ(operador.last(), QString::fromUtf8("A Operação financeira não foi informada para esta forma de Pagto!"));
    EXPECT_TRUE(db.callsTo("SP_CAIXA_BANC").empty());
    f->cbForma->setCurrentText("DEPOSITO");
    // CHE "N" with COD 0 is a refusal; the dialog shows @RES as given, with the error icon, and
    // stays open unconfirmed.
    db.proc("SP_CAIXA_BANC").outputs({{"COD", 0}, {"CHE", "N"}, {"RES", "Conta bloqueada"}});
    f->BBConfirmar->click();
    EXPECT_EQ(operador.last(), "Conta bloqueada");
    EXPECT_EQ(operador.messages().back().icone, ui::Icone::Erro);
    EXPECT_FALSE(InfoPagtoBanc.InfoPagtoBancConfirmou);
    EXPECT_TRUE(f->isVisible());
}

TEST_F(Banco, ZeroOrNegativeAmountsAreRefusedInTheValueWithNothingWritten)
{
    // Each value gets a fresh dialog; the previous one is destroyed when f is replaced. "0,004" is
    // under one cent and is refused like zero, the negative and the empty field.
    for (const char* valor : {"0", "-10", "0,004", ""}) {
        operador.clear();
        InfoPagtoBancReiniciar();
        abrir("R", "95");
        QTest::keyClicks(f->EditDocumento, "123");
        f->EditValor->setFocus();
        f->EditValor->selectAll();
        // After selecting everything, Backspace empties the field, so the typed text is the whole
        // value; for "" the field stays empty.
        QTest::keyClick(f->EditValor, Qt::Key_Backspace);
        QTest::keyClicks(f->EditValor, QString::fromLatin1(valor));
        QTest::keyClick(f->EditValor, Qt::Key_F10);
        EXPECT_EQ(operador.texts(), QStringList{"O Valor deve ser maior que zero!"}) << valor;
        // After the refusal, focus stays in the value field for the operator to retype.
        EXPECT_EQ(QApplication::focusWidget(), f->EditValor) << valor;
        EXPECT_TRUE(f->isVisible()) << valor;
        EXPECT_FALSE(InfoPagtoBanc.InfoPagtoBancConfirmou) << valor;
        EXPECT_TRUE(db.callsTo("SP_CAIXA_BANC").empty()) << valor;
    }
    // Typed again, the same dialog goes on.
    f->EditValor->selectAll();
    // The dialog left open by the last, empty case accepts 10. Exactly one write follows, so the
    // refusals left nothing that blocks or doubles it.
    QTest::keyClicks(f->EditValor, "10");
    QTest::keyClick(f->EditValor, Qt::Key_F10);
    EXPECT_TRUE(InfoPagtoBanc.InfoPagtoBancConfirmou);
    ASSERT_EQ(db.callsTo("SP_CAIXA_BANC").size(), 1u);
    EXPECT_EQ(Money::fromVariant(db.callsTo("SP_CAIXA_BANC").at(0).input("VAL")), Money(10));
}

TEST_F(Banco, TheEntryDialogsBankClassTakesTheFocusedAccount)
{
    // These rules answer TFInfoPagto's own queries: the forms of class B, each form's operation,
    // and PARAMPROG's boleto account of company 2, bank 237, account 99-1.
    db.on("TITINT IN('B')").rows({"FORMPAGTIPO"}, {{"DEPOSITO"}, {"BOLETO SEM OPERACAO"}});
    db.on("Where FORMPAGTIPO='DEPOSITO'").row({"FORMPAG", "OPFBAN", "OPFPAG"}, {9, 21, 0});
    // A null OPFBAN is what makes BOLETO SEM OPERACAO refused at confirmation.
    db.on("Where FORMPAGTIPO='BOLETO SEM OPERACAO'").row({"FORMPAG", "OPFBAN", "OPFPAG"}, {14, QVariant(), 0});
    db.on("Select EMPBAN,BOLBANCO,BOLCONTA From PARAMPROG").row({"EMPBAN", "BOLBANCO", "BOLCONTA"}, {2, 237, "99-1"});
    // With grouped companies, the account read is restricted to companies of group 4 through
    // EMPRESA_GRUPO_EMP.
    Sessao.ParamGroupEmp = "S";
    Sessao.EmpresaGrupo = "4";
    InfoPagto.InfoPagtoClasse = "B";
    InfoPagto.InfoPagtoValor = Money(95);
    TFInfoPagto i;
    i.show();
    EXPECT_EQ(i.LBDocumento->text(), QString::fromUtf8("Nº Documento:"));
    EXPECT_TRUE(db.callsWith("From CONT_BANC C").at(0).contains(
        "AND exists(SELECT EMPGRU_ID FROM EMPRESA_GRUPO_EMP WHERE EMPGRU_EMP=C.EMPCODIGO AND EMPGRU_ID=4)"));
    // No account of company 3: the company's default boleto account.
    ASSERT_NE(i.Contas->escolhida(), nullptr);
    // Company 3 has no account, so the boleto account 99-1 is chosen. As the last card it has no
    // next, only a previous one.
    EXPECT_EQ(i.Contas->escolhida()->contban, "99-1");
    EXPECT_TRUE(i.Contas->BBProxima->isEnabled() == false);
    EXPECT_TRUE(i.Contas->BBAnterior->isEnabled());
    // Stepping back to 77-0 makes the focused card the confirmed account: company 5, bank 341,
    // operation 21 from DEPOSITO.
    i.Contas->BBAnterior->click();
    EXPECT_EQ(i.Contas->LBConta->text(), "Conta: 77-0 - PIX");
    QTest::keyClicks(i.EditDocumento, "D1");
    i.cbTipo->setCurrentText("BOLETO SEM OPERACAO");
    i.BBConfirmar->click();
    EXPECT_EQ(operador.last(), QString::fromUtf8("Operação financeira não informada para esta forma de pagamento!"));
    i.cbTipo->setCurrentText("DEPOSITO");
    i.BBConfirmar->click();
    ASSERT_TRUE(InfoPagto.InfoPagtoConfirmou);
    EXPECT_EQ(InfoPagto.InfoPagtoContaEmpresa, 5);
    EXPECT_EQ(InfoPagto.InfoPagtoBanco, 341);
    EXPECT_EQ(InfoPagto.InfoPagtoConta, "77-0");
    EXPECT_EQ(InfoPagto.InfoPagtoOperacao, "21");
    EXPECT_EQ(InfoPagto.InfoPagtoDocumento, "D1");
}

TEST_F(Banco, TheCardShowsTheBanksLogoOrItsNumberAndNameWithoutOne)
{
    // Bank 341 is given a logo file here, so its card shows a picture and no text. Bank 1, one
    // card back, has none and shows "number - name".
    const LogosBancos logos{"341.jpg"};
    abrir("R", "95");
    const auto* banco = f->findChild<QLabel*>("LBBanco");
    ASSERT_NE(banco, nullptr);
    ASSERT_EQ(f->Contas->escolhida()->banco, 341);
    EXPECT_FALSE(banco->pixmap().isNull());
    EXPECT_TRUE(banco->text().isEmpty());
    f->findChild<QPushButton*>("BBContaAnterior")->click();
    EXPECT_EQ(banco->text(), "1 - BB");
    EXPECT_TRUE(banco->pixmap().isNull());
}

// A new bank movement refused, without an answer, with the read-back failing
// once or twice; then "Confirmar" again, or "Banco" reopened with another
// value, or a second entry dialog of the same batch. The write's token tells
// the outcome and keeps the movement's number (@COD), never the screen's;
// one movement on the server, changed to the screen's value when it was found.
TEST_F(Banco, ANewMovementWhoseOutcomeIsUnknownIsNeverSentTwice)
{
    // Counts only inserts ("I"); alterations of a found movement ("A") are not counted.
    const auto inclusoes = [this] {
        size_t n = 0;
        for (const FakeCall& c : db.callsTo("SP_CAIXA_BANC")) n += c.input("IAE").toString() == "I";
        return n;
    };
    // Every loss case starts clean: no pending writes, no dialog, no recorded calls or messages,
    // and reset globals.
    for (const PerdaCaso& c : PerdaTabela()) {
        SCOPED_TRACE(PerdaCasoNome(c));
        Db::PendentesLimpar();
        f.reset();
        // In the OutroDialogo case this keeps the first dialog alive while a second one of the
        // same batch is opened. It is destroyed at the end of the iteration.
        std::unique_ptr<TFInfoPagtoBanc> anterior;
        db.clearCalls();
        operador.clear();
        InfoPagtoBancReiniciar();
        // The procedure numbers the movement 321, which the write's token keeps.
        c.armar(db, db.proc("SP_CAIXA_BANC").outputs({{"COD", 321}, {"CHE", "S"}, {"RES", ""}}), QString());
        abrir("R", "95");
        QTest::keyClicks(f->EditDocumento, "123");
        QTest::keyClick(f->EditDocumento, Qt::Key_Return);
        // A pending write for company 3, mode R, batch 55 is recorded only when the outcome stays
        // unknown.
        EXPECT_EQ(Db::HaPendente(MovimentoRegistro(3, "R", 55)), c.desfecho == PerdaDesfecho::Incerta);
        const char* valorFinal = "95";
        if (c.desfecho != PerdaDesfecho::Gravada) {
            EXPECT_FALSE(InfoPagtoBanc.InfoPagtoBancConfirmou);
            EXPECT_TRUE(f->isVisible());
            operador.clear();
            if (c.seguinte == PerdaSeguinte::MesmoDialogo) {
                QTest::mouseClick(f->BBConfirmar, Qt::LeftButton);
            } else {
                if (c.seguinte == PerdaSeguinte::OutroDialogo) anterior = std::move(f);
                f.reset();
                abrir("R", "95");
                // The reopened dialog writes 90, so the checks below expect 90 on the one movement
                // found, not the first 95.
                valorFinal = "90";
                f->EditValor->clear();
                QTest::keyClicks(f->EditValor, "90");
                QTest::keyClicks(f->EditDocumento, "123");
                QTest::keyClick(f->EditDocumento, Qt::Key_Return);
            }
        }
        // A refused first attempt leaves two inserts, the refusal and the accepted one. Otherwise
        // the count is exactly what the case says was written.
        EXPECT_EQ(inclusoes(), c.recusada ? 2u : c.escritas());
        // When the second read-back also fails, the operator is told the outcome is still unknown,
        // the dialog stays open, and the rest of the checks are skipped.
        if (c.conferenciaFalhaDeNovo) {
            EXPECT_EQ(operador.last(), Db::MensagemAindaDesconhecido(QString::fromUtf8("o movimento bancário")));
            EXPECT_FALSE(InfoPagtoBanc.InfoPagtoBancConfirmou);
            EXPECT_TRUE(f->isVisible());
            continue;
        }
        ASSERT_TRUE(InfoPagtoBanc.InfoPagtoBancConfirmou);
        EXPECT_EQ(InfoPagtoBanc.InfoPagtoBancMovimento, 321);
        EXPECT_EQ(InfoPagtoBanc.InfoPagtoBancValor, Money::fromString(QString::fromLatin1(valorFinal)));
        EXPECT_FALSE(f->isVisible());
        const auto chamadas = db.callsTo("SP_CAIXA_BANC");
        // Uncertain but committed: the last write alters 321 of company 5 to the final value. The
        // first message names the earlier "documento 123".
        if (c.desfecho == PerdaDesfecho::Incerta && c.commitou) {
            // Found: the movement is changed to what the screen holds, never made again.
            ASSERT_FALSE(chamadas.empty());
            EXPECT_EQ(chamadas.back().input("IAE").toString(), "A");
            EXPECT_EQ(chamadas.back().input("COD").toInt(), 321);
            EXPECT_EQ(chamadas.back().input("EMP").toInt(), 5);
            EXPECT_EQ(Money::fromVariant(chamadas.back().input("VAL")), Money::fromString(QString::fromLatin1(valorFinal)));
            EXPECT_EQ(operador.texts().value(0),
                      Db::MensagemAnterior(QString::fromUtf8("o movimento bancário"), QStringLiteral("documento 123"), true));
        }
        if (c.desfecho == PerdaDesfecho::Gravada)
            EXPECT_TRUE(operador.texts().contains(QString::fromUtf8("A resposta do servidor se perdeu, mas a conferência no servidor "
                                                                    "mostra que o movimento bancário foi gravado(a).")))
                << operador.texts().join('|').toStdString();
    }
}

// The batch's movement that no row holds (its row was refused) is reopened:
// altered to the screen, with its account, and handed back for its row. A
// set-up whose read is refused writes nothing: "Confirmar" stays off.
TEST_F(Banco, AMovementNoRowHoldsIsReopenedAndASetUpThatFailedWritesNothing)
{
    // The batch's list holds movement 321 of company 2. The NOT EXISTS read finds it because no
    // payment row holds it.
    InfoPagtoBanc.InfoPagtoBancMovimento = 321;
    InfoPagtoBanc.InfoPagtoBancEmpresa = 3;
    InfoPagtoBanc.InfoPagtoBancMovimentos = {{2, 321}};
    baixa_servidor::Movimento321Modelar(*servidor, "95", "5555", 22);
    db.on("AND NOT EXISTS(SELECT 1 FROM RECEB_TIT_PAGAMENTO P").row(kMovimento, {2, 237, "99-1", 321, "95", "5555", 22});
    abrir("R", "95");
    const auto solto = db.callsWith("AND NOT EXISTS(SELECT 1 FROM RECEB_TIT_PAGAMENTO P");
    ASSERT_EQ(solto.size(), 1u);
    // The read filters on the batch, the listed company and movement, and the absence of a payment
    // row of batch 55 for company 3.
    EXPECT_TRUE(solto[0].contains("C.CODBAI=55 AND C.TIPBAI='R' AND ((C.EMPCODIGO=2 AND C.CAIXBANC=321)) AND NOT EXISTS(SELECT 1 FROM "
                                  "RECEB_TIT_PAGAMENTO P WHERE P.RECEBTIT=55 AND P.EMPCODIGO=3"))
        << solto[0].sql.toStdString();
    EXPECT_EQ(InfoPagtoBanc.InfoPagtoBancAcao, "A");
    EXPECT_TRUE(InfoPagtoBanc.InfoPagtoBancLinha.isEmpty()) << "no row holds it: the caller writes one";
    EXPECT_FALSE(f->GBContas->isEnabled());
    // The value already reads 95, so F10 alone confirms. The write alters 321 under company 2, the
    // movement's own company.
    QTest::keyClick(f->EditValor, Qt::Key_F10);
    const auto sp = db.callsTo("SP_CAIXA_BANC");
    ASSERT_EQ(sp.size(), 1u);
    EXPECT_EQ(sp[0].input("IAE").toString(), "A");
    EXPECT_EQ(sp[0].input("COD").toInt(), 321);
    EXPECT_EQ(sp[0].input("EMP").toInt(), 2);
    EXPECT_TRUE(InfoPagtoBanc.InfoPagtoBancConfirmou);

    // The movement's read refused: told, and nothing is written by Confirmar or F10.
    InfoPagtoBancReiniciar();
    InfoPagtoBanc.InfoPagtoBancMovimento = 321;
    db.clearCalls();
    operador.clear();
    // Any SQL naming movement 321 fails, so the read on opening is refused. Confirmar is left
    // disabled, and neither F10 nor a click writes.
    db.on("C.CAIXBANC=321").error("Timeout expired");
    abrir("R", "95");
    EXPECT_TRUE(operador.last().contains("Timeout expired")) << operador.last().toStdString();
    EXPECT_FALSE(f->BBConfirmar->isEnabled());
    QTest::keyClicks(f->EditDocumento, "123");
    QTest::keyClick(f->EditDocumento, Qt::Key_F10);
    QTest::mouseClick(f->BBConfirmar, Qt::LeftButton);
    EXPECT_TRUE(db.callsTo("SP_CAIXA_BANC").empty());
    EXPECT_FALSE(InfoPagtoBanc.InfoPagtoBancConfirmou);
}

// SP_CAIXA_BANC refuses the movement ('N', its words in @RES), answered or
// with its answer lost after the refusal committed: the operator reads the
// server's refusal, never that it was written; nothing is confirmed, so the
// settlement writes no payment row for a movement 0, and the batch has no
// movement on the server. The dialog stays open, and confirmed again once the
// server accepts, it writes the movement with the number the server gives.
TEST_F(Banco, AMovementTheServerRefusedIsToldRefusedEvenWithItsAnswerLost)
{
    for (const bool perdida : {false, true}) {
        SCOPED_TRACE(perdida ? "answer lost" : "answered");
        Db::PendentesLimpar();
        f.reset();
        db.clearCalls();
        operador.clear();
        InfoPagtoBancReiniciar();
        FakeRule& recusa = db.proc("SP_CAIXA_BANC").outputs({{"COD", 0}, {"CHE", "N"}, {"RES", "Conta bloqueada"}});
        if (perdida) recusa.lost();
        recusa.once();
        abrir("R", "95");
        QTest::keyClicks(f->EditDocumento, "123");
        QTest::keyClick(f->EditDocumento, Qt::Key_Return);
        const QString ditos = operador.texts().join('|');
        EXPECT_EQ(operador.last(), Db::MensagemRecusa(QString::fromUtf8("o movimento bancário"), QStringLiteral("Conta bloqueada"), perdida));
        EXPECT_FALSE(ditos.contains("gravado")) << ditos.toStdString();
        EXPECT_EQ(operador.messages().back().icone, ui::Icone::Erro);
        EXPECT_FALSE(InfoPagtoBanc.InfoPagtoBancConfirmou);
        EXPECT_EQ(InfoPagtoBanc.InfoPagtoBancMovimento, 0);
        EXPECT_TRUE(f->isVisible());
        EXPECT_FALSE(Db::HaPendente(MovimentoRegistro(3, "R", 55)));
        ASSERT_EQ(servidor->estado().at("CAIXA_BANC").linhas.size(), 1u) << "only the other batch's movement";

        QTest::mouseClick(f->BBConfirmar, Qt::LeftButton);
        ASSERT_TRUE(InfoPagtoBanc.InfoPagtoBancConfirmou);
        EXPECT_EQ(InfoPagtoBanc.InfoPagtoBancMovimento, 321);
        EXPECT_EQ(db.callsTo("SP_CAIXA_BANC").back().input("IAE").toString(), "I");
    }
}

namespace {

// A column another workstation changes while the dialog is open, and what the dialog tells and shows then.
struct MovimentoAlteradoFora {
    const char* nome;
    const char* tabela;
    const char* coluna;
    const char* valor;
    // Text ComoLidoMensagem builds the warning from; it names the movement or the payment row that
    // holds it.
    const char* quem;            // the record the message names
    // Only a change of the movement's value or document alters what is shown. Changes to the
    // operation or to the row leave "80,00" and "5555" on screen.
    const char* valorVisto;      // what the dialog shows after
    const char* documentoVisto;
};
// Three cases change CAIXA_BANC columns and three change RECEB_TIT_PAGAMENTO columns. Each case
// sets a value different from the one the dialog read.
const MovimentoAlteradoFora kMovimentosAlteradosFora[] = {
    {"MovementValue", "CAIXA_BANC", "CAIXBANCVALOR", "81", "O movimento bancário", "81,00", "5555"},
    {"MovementDocument", "CAIXA_BANC", "CAIXBANCNUMOP", "7777", "O movimento bancário", "80,00", "7777"},
    {"MovementOperation", "CAIXA_BANC", "OPFINANC", "21", "O movimento bancário", "80,00", "5555"},
    {"RowValue", "RECEB_TIT_PAGAMENTO", "VALPAR", "81", "O recebimento deste movimento bancário", "80,00", "5555"},
    {"RowForm", "RECEB_TIT_PAGAMENTO", "FROPAG", "9", "O recebimento deste movimento bancário", "80,00", "5555"},
    {"RowDocument", "RECEB_TIT_PAGAMENTO", "NRODOC", "7777", "O recebimento deste movimento bancário", "80,00", "5555"},
};

// Parameterized over the cases below; it inherits Banco's SetUp and TearDown.
class BancoAlteradoFora : public Banco, public ::testing::WithParamInterface<MovimentoAlteradoFora> {};

} // namespace

// Another workstation changes the reopened movement, or the payment row that
// holds it, while the dialog is open: Confirmar writes nothing, says so, and
// shows the movement as the server holds it now; Confirmar again writes what
// is shown, over the other's value the operator has now seen.
TEST_P(BancoAlteradoFora, IsToldAndShownNeverWrittenOverUnseen)
{
    const MovimentoAlteradoFora& c = GetParam();
    baixa_servidor::Movimento321Modelar(*servidor, "80", "5555", 22);
    baixa_servidor::MovimentoReabrirModelar(*servidor, db);
    // The payment row holds movement 321 of company 2, so the dialog reopens it as "A" with row
    // "P".
    servidor->tabela("RECEB_TIT_PAGAMENTO", baixa_servidor::kLinha, {},
                     {{{"RECEBTIT", 55}, {"EMPCODIGO", 3}, {"PARCEL", 1}, {"FROPAG", 12}, {"VALPAR", "80"}, {"NRODOC", "5555"},
                       {"CAIBAN", 321}, {"EMPBAN", 2}, {"TITINT", "B"}, {"FORMPAGTIPO", "PIX"}}});
    InfoPagtoBanc.InfoPagtoBancMovimento = 321;
    abrir("R", "95");
    ASSERT_EQ(InfoPagtoBanc.InfoPagtoBancAcao, "A");
    ASSERT_EQ(InfoPagtoBanc.InfoPagtoBancLinha, "P");
    // The other workstation's change lands while the operator types.
    const QString tabela = QLatin1String(c.tabela), coluna = QLatin1String(c.coluna), valor = QLatin1String(c.valor);
    // The other workstation's change is registered with the model; it sets the case's column in
    // every row of the case's table.
    servidor->outraEstacaoNaChegada(0, [tabela, coluna, valor](ServidorModelo::Tabelas& t, const FakeCall&) {
        for (QVariantMap& l : t[tabela].linhas) l[coluna] = valor;
    });
    f->EditValor->selectAll();
    QTest::keyClicks(f->EditValor, "95");
    QTest::keyClick(f->EditValor, Qt::Key_F10);
    EXPECT_EQ(operador.last(), ComoLidoMensagem(QString::fromUtf8(c.quem)));
    EXPECT_FALSE(InfoPagtoBanc.InfoPagtoBancConfirmou);
    // Set so the settlement reads its lists again after the dialog.
    EXPECT_TRUE(InfoPagtoBanc.InfoPagtoBancAlteradoFora) << "the settlement reads its lists again";
    ASSERT_TRUE(f->isVisible());
    EXPECT_EQ(f->EditValor->text(), QString::fromUtf8(c.valorVisto));
    EXPECT_EQ(f->EditDocumento->text(), QLatin1String(c.documentoVisto));
    const auto movimento = [this] { return servidor->estado().at("CAIXA_BANC").linhas.at(0); };
    // CAIXBANCVALOR is unchanged at 80 unless the case itself set that column to 81, the other
    // workstation's value.
    EXPECT_EQ(movimento().value("CAIXBANCVALOR").toString(), coluna == u"CAIXBANCVALOR" ? valor : QStringLiteral("80")) << "nothing written";

    // Confirmar again: what the dialog shows now is written.
    QTest::mouseClick(f->BBConfirmar, Qt::LeftButton);
    ASSERT_TRUE(InfoPagtoBanc.InfoPagtoBancConfirmou) << operador.last().toStdString();
    // The shown "81,00" becomes "81.00" before Money::fromString, so it compares with the written
    // value.
    EXPECT_EQ(Money::fromVariant(movimento().value("CAIXBANCVALOR")), Money::fromString(QString::fromUtf8(c.valorVisto).replace(u',', u'.')));
    EXPECT_EQ(movimento().value("CAIXBANCNUMOP").toString(), QLatin1String(c.documentoVisto));
    // The row as read again, for its own change.
    if (tabela == u"RECEB_TIT_PAGAMENTO") EXPECT_EQ(InfoPagtoBanc.InfoPagtoBancLinhaLida.value(coluna).toString(), valor);
}

// Each instantiated test is named by the case's nome field.
INSTANTIATE_TEST_SUITE_P(Casos, BancoAlteradoFora, ::testing::ValuesIn(kMovimentosAlteradosFora),
                         [](const ::testing::TestParamInfo<MovimentoAlteradoFora>& i) { return std::string(i.param.nome); });
