// The customer dialogs run their set-up once per opening: restored after being
// minimised or hidden and shown again, they send nothing and keep what the
// operator did; the next opening runs the set-up again.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "customers/UBoletoVerif.h"
#include "customers/UCapFotosWebcam.h"
#include "customers/UHistoricoCaixa.h"
#include "customers/UPastClie.h"
#include "history/UVisulVenda.h"
#include "platform/paths/Paths.h"
#include "platform/widgets/Grade.h"
#include "tests/support/AberturaCaso.h"
#include "tests/support/ModulosTeste.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Each test gets a fake database, a new session, a scripted operator and the DM1 module installed
// for its lifetime, together with a temporary program folder.
struct AberturaClientes : ::testing::Test {
    std::vector<AberturaCaso> casos();
    FakeDatabase db;
    SessaoNova sessao;
    ScriptedResponder operador;
    ModuloGlobal<TDM1> dm{DM1};
    QTemporaryDir pasta;
    // Captured when the fixture is built and restored in TearDown, since SetUp points the program
    // folder into the temporary directory.
    QString programa = Paths::pastaPrograma();

    // Clears each dialog's global state so that values set by one case or test do not reach the
    // next; the company and user codes are those the procedures are called with.
    void SetUp() override
    {
        PastClieReiniciar();
        HistoricoCaixaReiniciar();
        CapFotosWebcamReiniciar();
        VisulVendaReiniciar();
        Sessao.EmpresaCodigo = 3;
        Sessao.UsuarioCodigo = 7;
        Sessao.EmpresaGrupo = "1";
        Paths::definirPastaPrograma(pasta.filePath("programa"));
    }
    void TearDown() override
    {
        Paths::definirPastaPrograma(programa);
    }
    // Finds the grid by object name among the dialog's children; a missing grid is reported with
    // its name.
    static Grade& grade(QDialog& d, const char* nome)
    {
        Grade* g = d.findChild<Grade*>(QLatin1String(nome));
        EXPECT_NE(g, nullptr) << nome;
        return *g;
    }
    // Focuses the grid's table and presses Down, requiring the cursor to land on the second row.
    static void descer(QDialog& d, const char* nome)
    {
        Grade& g = grade(d, nome);
        g.tabela()->setFocus();
        QTest::keyClick(g.tabela(), Qt::Key_Down);
        ASSERT_EQ(g.linhaAtual(), 1);
    }
};

} // namespace

// Each dialog as its caller opens it, with what the operator does in it.
std::vector<AberturaCaso> AberturaClientes::casos()
{
    // Each entry gives a name, a preparation run before opening, a factory for the dialog, a call
    // text or an empty one, the operator's actions, the check after the dialog is shown again, an
    // unused slot, and the check after a fresh opening.
    return {
        {"problem list",
         [this] {
             // The settlement runs the check before each opening and leaves its rows open.
             db.proc("SP_TITULO_REC_BOLETO_VERIFIC")
                 .rows({"CLIE", "Nome", "Endereço", "Cidade", "UF", "CEP", "Documento", "Número"},
                       {{15, "ANA", "RUA A", "SANTOS", "SP", "", "123.456.789-09", "10"}, {16, "BIA", "", "", "", "", "", ""}});
             // The test sets the parameters and opens the verification query itself, as the caller
             // does, so the dialog finds its rows already open.
             dm.ADOSPVerific.set("EMP", 3);
             dm.ADOSPVerific.set("USU", 7);
             dm.ADOSPVerific.abrir();
         },
         [] { return std::make_unique<TFBoletoVerif>(); }, "", [](QDialog& d) { descer(d, "cxGrid1"); },
         [](QDialog& d) { EXPECT_EQ(grade(d, "cxGrid1").linhaAtual(), 1); }, nullptr,
         [](QDialog& d) {
             // A fresh opening shows both rows again with the cursor back on the first.
             EXPECT_EQ(grade(d, "cxGrid1").modelo()->rowCount(), 2);
             EXPECT_EQ(grade(d, "cxGrid1").linhaAtual(), 0);
         }},
        {"cash document history",
         [this] {
             // The caller chooses the document and company; the check below expects code 77 to
             // reach the procedure as COD.
             HistoricoCaixa.HistoricoCaixaCodigo = 77;
             HistoricoCaixa.HistoricoCaixaEmpresa = 2;
             db.proc("SP_HISTORICO_CAIXA")
                 .rows({"SEG", "CODIGO", "EMP", "HISTORICO", "TIP", "DATA", "VALOR"},
                       {{1, 77, 2, "Recebimento de titulo", "C", QDateTime(QDate(2024, 3, 3), QTime()), "10.5"},
                        {2, 77, 2, "Troco", "D", QDateTime(QDate(2024, 3, 3), QTime()), "2"}});
         },
         [] { return std::make_unique<TFHistoricoCaixa>(); }, "SP_HISTORICO_CAIXA",
         [](QDialog& d) {
             Grade& g = grade(d, "cxGrid1");
             g.tabela()->setFocus();
             QTest::keyClick(g.tabela(), Qt::Key_Down);
             // A second Down is pressed only if the first one merely selected the first row.
             if (g.linhaAtual() == 0) QTest::keyClick(g.tabela(), Qt::Key_Down);
             ASSERT_EQ(g.linhaAtual(), 1);
         },
         [](QDialog& d) { EXPECT_EQ(grade(d, "cxGrid1").linhaAtual(), 1); }, nullptr,
         [this](QDialog& d) {
             // The first call to the procedure must carry the code set before opening.
             EXPECT_EQ(db.callsTo("SP_HISTORICO_CAIXA").at(0).input("COD"), 77);
             EXPECT_EQ(grade(d, "cxGrid1").modelo()->rowCount(), 2);
         }},
        {"customer folder",
         [this] {
             // The customer code, a name containing an apostrophe and a document are set; the
             // statement query answers with no rows and the credit/debit query with one.
             PastClie.PastClieCliente = "42";
             PastClie.PastClieNome = "MARIA D'ÁVILA";
             PastClie.PastClieDocumento = "123.456.789-09";
             db.on("FN_COMISS_INDICADOR_SALDO").row({"SALDO"}, {"20"});
             db.on("MODULO=225").row({"STAT"}, {"S"});
             db.on("INDCADCLI").row({"INDCADCLI", "PONTUALIDA", "COB"}, {"S", -1, 2});
             db.on("sp_cliente_conta_corrente_josn").rows({"STAT", "TIPO", "DATA", "VENCIMENTO", "DOCUMENTO", "PARCELA", "SERIE",
                                                           "VLRDEBITO", "VLRCREDITO", "VALPAGO", "VLRMULTA", "VLRJUROS", "VLRDES",
                                                           "SALDEBITO", "SALCREDITO", "FORMAPAG", "LOJA", "BAIXA", "TIP_COD"});
             db.on("From CLIENTE_CRED_DEB").rows({"CODCRED", "VALCRE", "VALDEB", "DATLAC", "NRODOC", "CODTIP", "USUARIO", "EMPFANTASIA", "EMPCODIGO"},
                                                 {{1, "0", "25", QDateTime(QDate(2024, 3, 2), QTime()), 5501, 0, "ANA", "LOJA", 3}});
         },
         [] { return std::make_unique<TFPastClie>(); }, "",
         [](QDialog& d) {
             auto& f = static_cast<TFPastClie&>(d);
             // Alt+U moves to the tab at index 2, where a document number is typed, and both must
             // survive a second show.
             f.Timer1Timer();   // the load that follows the painted screen
             QTest::keyClick(f.cxGrid1->tabela(), Qt::Key_U, Qt::AltModifier);
             ASSERT_EQ(f.cxPageControl1->currentIndex(), 2);
             QTest::keyClicks(f.EditDocumento, "55");
         },
         [](QDialog& d) {
             auto& f = static_cast<TFPastClie&>(d);
             EXPECT_EQ(f.cxPageControl1->currentIndex(), 2);
             EXPECT_EQ(f.EditDocumento->text(), "55");
         },
         nullptr,
         [](QDialog& d) {
             auto& f = static_cast<TFPastClie&>(d);
             EXPECT_EQ(f.cxPageControl1->currentIndex(), 0);
             // A fresh opening returns to the first tab, and the customer field shows the
             // document, a dash and the name.
             EXPECT_EQ(f.EditCliente->text(), "123.456.789-09 - MARIA D'ÁVILA");
         }},
        {"customer photos",
         [this] {
             // Two photos are listed; BProxima moves to the second, and a fresh opening starts
             // again at the first.
             CapFotosWebcam.WebcamCliente = "57";
             db.on("Select FOTCAM,FOTOBS from CLIENTE_FOTO").rows({"FOTCAM", "FOTOBS"}, {{"57-3.png", "nova"}, {"57-2.png", "antiga"}});
         },
         [] { return std::make_unique<TFCapFotosWebcam>(); }, "from CLIENTE_FOTO",
         [](QDialog& d) {
             QTest::mouseClick(d.findChild<QPushButton*>("BProxima"), Qt::LeftButton);
             ASSERT_EQ(static_cast<TFCapFotosWebcam&>(d).fotoAtual(), 1);
         },
         [](QDialog& d) { EXPECT_EQ(static_cast<TFCapFotosWebcam&>(d).fotoAtual(), 1); }, nullptr,
         [](QDialog& d) { EXPECT_EQ(static_cast<TFCapFotosWebcam&>(d).fotoAtual(), 0); }},
    };
}

TEST_F(AberturaClientes, ASecondShowChangesNothingAndANewOpeningRunsTheSetUpAgain)
{
    for (const AberturaCaso& c : casos()) AberturaConferir(c, db, operador);
}

TEST_F(AberturaClientes, AFailingSetUpIsToldOnceAndTriedAgainOnlyByTheNextOpening)
{
    // Only the cases whose preparation holds something are run, since the failure is made in the
    // set-up.
    for (const AberturaCaso& c : casos())
        if (*c.preparo) AberturaFalhaConferir(c, db, operador);
}
