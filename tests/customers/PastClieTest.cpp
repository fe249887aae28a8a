// The customer folder as the operator uses it, fed scripted rows.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/Unit_Imp_Padrao_Geral.h"
#include "customers/UHistoricoCaixa.h"
#include "customers/UPastClie.h"
#include "history/UVisulVenda.h"
#include "platform/report/Report.h"
#include "platform/widgets/Grade.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/Relogio.h"
#include "tests/support/PdfTexto.h"
#include "tests/support/ScriptedResponder.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// These are the account columns in the order conta() fills them. Column 7, VLRDEBITO, carries the
// debit footer, and column 16, LOJA, is the one a test hides.
const QStringList kConta = {"STAT", "TIPO", "DATA", "VENCIMENTO", "DOCUMENTO", "PARCELA", "SERIE", "VLRDEBITO", "VLRCREDITO",
                            "VALPAGO", "VLRMULTA", "VLRJUROS", "VLRDES", "SALDEBITO", "SALCREDITO", "FORMAPAG", "LOJA", "BAIXA",
                            "TIP_COD"};

// Only the status, document, debit, credit and type change from row to row. The debit and credit
// are repeated into SALDEBITO and SALCREDITO, BAIXA is null, and the store is the session's own
// store, which the hidden-title tests rely on.
QVariantList conta(int stat, const char* doc, const char* debito, const char* credito, int tip)
{
    return {stat, "TITULO", QDateTime(QDate(2024, 5, 2), QTime()), "02/06/2024", doc, "1", "A", debito, credito, "0", "0",
            "0", "0", debito, credito, "BOLETO", "LOJA CENTRO", QVariant(), tip};
}

struct PastClieTela : ::testing::Test {
    FakeDatabase db;
    ScriptedResponder operador;
    // SetUp points the global DM1 at this instance, and TearDown sets it back to null so that no
    // later code reaches a destroyed module.
    TDM1 dm;

    void SetUp() override
    {
        DM1 = &dm;
        // The session, folder and dialog globals are reset so that values left by an earlier test
        // cannot leak into this one.
        SessaoReiniciar();
        PastClieReiniciar();
        VisulVendaReiniciar();
        HistoricoCaixaReiniciar();
        Sessao.EmpresaCodigo = 3;
        Sessao.UsuarioCodigo = 7;
        Sessao.EmpresaGrupo = "1";
        Sessao.EmpFantasia = "LOJA CENTRO";
        PastClie.PastClieCliente = "42";
        // The apostrophe and the accented letter check both the quoting of SQL and the UTF-8 in
        // captions and reports.
        PastClie.PastClieNome = "MARIA D'ÁVILA";
        PastClie.PastClieDocumento = "123.456.789-09";
        db.on("FN_COMISS_INDICADOR_SALDO").row({"SALDO"}, {"20"});
        // Answering "S" for module 225 grants the right to see hidden titles, so nothing is
        // filtered by default.
        db.on("MODULO=225").row({"STAT"}, {"S"});
        // With indicator "S" the commission is shown. A punctuality of -1 gives the early-payment
        // sentence.
        carga("S", -1, 2);
        // Row 1 is a 30 debit of type 2 with STAT 1, and row 2 is a 50 credit of type 3. Together
        // they give the 130/50/30/50 totals and the red row that the first test checks.
        db.on("sp_cliente_conta_corrente_josn")
            .rows(kConta, {conta(0, "100", "100", "0", 0), conta(1, "101", "30", "0", 2), conta(0, "102", "0", "50", 3)});
        db.on("From CLIENTE_CONSULTA Where").row({"VALIDADE", "DATACONS", "TIPO", "RESULT", "RESTRI"},
                                                 {"", "10/05/2024", "SERASA", "N", "Nada Consta"});
    }
    void TearDown() override { DM1 = nullptr; }

    void carga(const char* indicador, int pontualidade, int cobrancas)
    {
        // Tests call this again to replace the fixture's answer, and their expectations follow the
        // newer values.
        db.on("INDCADCLI").row({"INDCADCLI", "PONTUALIDA", "COB"}, {indicador, pontualidade, cobrancas});
    }
    void abrir(TFPastClie& f)
    {
        f.show();
        f.activateWindow();
        // The form is shown and made active before any key is simulated, so that keyboard input
        // reaches it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    }
    // The ledger: a sale (type 0), a cash document (1) and an entry of another type.
    void lancamentos()
    {
        // The entries are a 25 debit on sale 5501 for company 3, a 10 credit on cash document 77
        // for company 2, and a 5 credit of type 2. So the footers are 25 for debits and 15 for
        // credits.
        db.on("From CLIENTE_CRED_DEB").rows({"CODCRED", "VALCRE", "VALDEB", "DATLAC", "NRODOC", "CODTIP", "USUARIO", "EMPFANTASIA", "EMPCODIGO"},
                                            {{1, "0", "25", QDateTime(QDate(2024, 3, 2), QTime()), 5501, 0, "ANA", "LOJA", 3},
                                             {2, "10", "0", QDateTime(QDate(2024, 3, 3), QTime()), 77, 1, "ANA", "LOJA", 2},
                                             {3, "5", "0", QDateTime(QDate(2024, 3, 4), QTime()), 78, 2, "ANA", "LOJA", 2}});
    }
    // Reads a row of the first vertical grid by its name, as displayed text.
    QString linha(TFPastClie& f, const char* nome) { return f.cxVerticalGrid1->valor(QLatin1String(nome)).toString(); }
};

// Writes the report to a PDF in a temporary folder, which is removed on return, and extracts its
// text with pdftotext -layout, waiting at most 30 seconds. If the tool cannot run, the text comes
// back empty and the content checks fail.
QString pdfTexto(report::Report& r)
{
    QTemporaryDir pasta;
    const QString pdf = pasta.filePath("r.pdf");
    EXPECT_TRUE(r.writePdf(pdf));
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST_F(PastClieTela, LoadShowsBalancesCaptionColourAndPunctuality)
{
    TFPastClie f;
    abrir(f);
    EXPECT_EQ(f.EditCliente->text(), "123.456.789-09 - MARIA D'ÁVILA");
    EXPECT_EQ(f.LabelStatus->text(), "Aguarde carregando informações");
    EXPECT_TRUE(db.calls().empty());   // the load waits until the screen is painted
    // Firing the timer is what starts the load. Every query below comes from it.
    TimerDisparar(&f.Timer1);
    EXPECT_EQ(db.callsWith("sp_cliente_conta_corrente_josn").at(0).sql,
              "exec sp_cliente_conta_corrente_josn '{\r\n\"clicod\": 42,\r\n\"empcod\": 3\r\n}'");
    // The group query that is bound to the client parameter must also run during the load.
    EXPECT_FALSE(db.callsWith("GRUPO_COD,0)=1 AND CLIECODIGO=@CLI").empty());
    EXPECT_EQ(linha(f, "Comissao"), "20,00 ");
    EXPECT_EQ(linha(f, "Debitos"), "130,00");
    EXPECT_EQ(linha(f, "Creditos"), "50,00");
    EXPECT_EQ(linha(f, "PixCreditado"), "50,00");
    EXPECT_EQ(linha(f, "PixAguardando"), "30,00");
    EXPECT_EQ(f.cxVerticalGrid1->legenda("Saldo"), "Saldo a receber do Cliente");   // 50 + 20 - 130
    EXPECT_EQ(linha(f, "Saldo"), "60,00");
    // Row 5, column 1 is the balance value cell. It is red because the balance is negative.
    EXPECT_EQ(f.cxVerticalGrid1->modelo()->index(5, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(f.cxVerticalGrid2->valor("Pontualidade"), "Paga antecipado em média 1 dias");
    EXPECT_FALSE(f.LabelSPC->isHidden());
    EXPECT_FALSE(f.SBSPC->isHidden());
    EXPECT_EQ(f.LabelStatus->text(), "SERASA Nada Consta - 10/05/2024");
    EXPECT_EQ(f.ContasLista->rowCount(), 3);
    // Footer column 1 counts the rows, and footer column 7 sums the debits: 100 + 30 + 0.
    EXPECT_EQ(f.cxGrid1->rodapeTexto(1), "3");
    EXPECT_EQ(f.cxGrid1->rodapeTexto(7), "130,00");
    EXPECT_EQ(f.ContasLista->index(1, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));   // STAT 1
    // The status colour changes only the text. The cell keeps the grid's own background.
    EXPECT_FALSE(f.ContasLista->index(1, 1).data(Qt::BackgroundRole).isValid());   // the grid's own, not black

    // Ctrl+Alt+T on the grid copies the exact request text that was sent to the clipboard.
    QTest::keyClick(f.cxGrid1->tabela(), Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), f.ContaRequisicao);
}

TEST_F(PastClieTela, CommissionOffStillCountsAndNoConsultationIsRed)
{
    carga("N", 3, 0);
    db.on("sp_cliente_conta_corrente_josn").rows(kConta, {conta(0, "100", "10", "0", 0)});
    db.on("From CLIENTE_CONSULTA Where").rows({"VALIDADE", "DATACONS", "TIPO", "RESULT", "RESTRI"});
    TFPastClie f;
    abrir(f);
    // Calling the slot directly runs the same load without waiting for the timer.
    f.Timer1Timer();
    // With indicator "N" the commission row shows zero, yet the balance below still adds the 20.
    EXPECT_EQ(linha(f, "Comissao"), "0,00");
    EXPECT_EQ(f.cxVerticalGrid1->legenda("Saldo"), "Saldo a pagar ao Cliente");   // 0 + 20 - 10
    EXPECT_EQ(linha(f, "Saldo"), "10,00");
    EXPECT_EQ(f.cxVerticalGrid1->modelo()->index(5, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
    EXPECT_EQ(f.cxVerticalGrid2->valor("Pontualidade"), "Atrasa em média 3 dias");
    // With no consultation rows the SPC label stays hidden, and the status turns into a red
    // warning.
    EXPECT_TRUE(f.LabelSPC->isHidden());
    EXPECT_EQ(f.LabelStatus->text(), "Não consta nenhuma consulta de Credito para este Cliente; Favor consulta!");
    EXPECT_EQ(f.LabelStatus->palette().color(QPalette::WindowText), QColor(Qt::red));
}

TEST_F(PastClieTela, HiddenReceivablesStayHiddenFromAUserWithoutTheRight)
{
    db.on("MODULO=225").row({"STAT"}, {"N"});
    // The right is refused, and hidden title 9 matches document 100, series A, store LOJA CENTRO.
    // So row 100 leaves the list and only the 30 debit of row 101 is summed.
    db.on("TITOCULT='S'").row({"TITREC", "EMPCODIGO", "TITRECNUMDOC", "TITRECSERI", "EMPFANTASIA"}, {9, 3, "100", "A", "LOJA CENTRO"});
    TFPastClie f;
    abrir(f);
    f.Timer1Timer();
    EXPECT_EQ(f.ContasLista->rowCount(), 2);
    EXPECT_EQ(linha(f, "Debitos"), "30,00");
}

// The right read refused: nothing is listed (the hidden title among the rest
// would show); the next load reads the right again and hides it.
TEST_F(PastClieTela, AHiddenReceivablesRightThatCannotBeReadIsNotGranted)
{
    db.on("MODULO=225").row({"STAT"}, {"N"});
    db.on("TITOCULT='S'").row({"TITREC", "EMPCODIGO", "TITRECNUMDOC", "TITRECSERI", "EMPFANTASIA"}, {9, 3, "100", "A", "LOJA CENTRO"});
    // once() makes only the first read of the right fail. The next read falls back to the "N"
    // answer registered above.
    db.on("MODULO=225").error("Deadlock victim").once();
    TFPastClie f;
    abrir(f);
    ui::Protegido([&] { f.Timer1Timer(); });
    EXPECT_TRUE(operador.last().contains("Deadlock victim")) << operador.last().toStdString();
    EXPECT_EQ(f.ContasLista->rowCount(), 0);
    // After the failed read of the right, the account procedure is never called.
    EXPECT_TRUE(db.callsWith("sp_cliente_conta_corrente_josn").empty());
    ui::Protegido([&] { f.Timer1Timer(); });
    // The second load asks for the right again instead of reusing the first answer.
    EXPECT_EQ(db.callsWith("MODULO=225").size(), 2u);
    EXPECT_EQ(f.ContasLista->rowCount(), 2);
    EXPECT_EQ(linha(f, "Debitos"), "30,00");
}

TEST_F(PastClieTela, FailingLoadKeepsTheWaitingText)
{
    // Without once(), every load fails with this error.
    db.on("sp_cliente_conta_corrente_josn").error("Deadlock");
    TFPastClie f;
    abrir(f);
    TimerDisparar(&f.Timer1);
    EXPECT_TRUE(operador.last().contains("Deadlock"));
    EXPECT_EQ(f.LabelStatus->text(), "Aguarde carregando informações");
    // A client code that is not a number is refused with a message, and no statement with it is
    // sent.
    PastClie.PastClieCliente = "1 or 1=1";
    // Clearing the log limits the check at the end to the second run.
    db.clearCalls();
    ui::Protegido([&] { f.Timer1Timer(); });   // as the timer runs it
    EXPECT_EQ(operador.last(), "Código de cliente inválido!");
    EXPECT_TRUE(db.callsWith("1=1").empty());
}

TEST_F(PastClieTela, SettlementsFilterGoesToTheProcedure)
{
    // The settlements credit 103.5 and 50, which makes the 153,50 footer. Their punctualities of 3
    // and -1 average to 1.
    db.proc("SP_CLIENTE_CONTA_CORRENTE_BAIXA_JSON")
        .rows({"TIPO", "CODIGO", "EMPRESA", "VENCIMENTO", "BAIXA", "PONTUALIDA", "DOCUMENTO", "PARCELA", "AMORTISADO", "VLRMULTA",
               "VLRJURO", "VLRDESCONTO", "VLRDEBITO", "VLRCREDITO", "USUARIO", "FORMAPAG", "LOJA"},
              {{"TITULO", 9, 3, "02/06/2024", QDateTime(QDate(2024, 6, 5), QTime()), 3, "100", "1", "100", "2", "1.5", "0", "0",
                "103.5", "ANA", "DINHEIRO", "LOJA CENTRO"},
               {"TITULO", 10, 3, "02/07/2024", QDateTime(QDate(2024, 7, 1), QTime()), -1, "101", "1", "50", "0", "0", "0", "0",
                "50", "ANA", "PIX", "LOJA CENTRO"}});
    TFPastClie f;
    abrir(f);
    f.Timer1Timer();
    // Alt+W opens the settlements page and queries with the default choice, which sends only
    // "baixa": "S" and no dates.
    QTest::keyClick(f.cxGrid1->tabela(), Qt::Key_W, Qt::AltModifier);
    EXPECT_EQ(f.cxPageControl1->currentIndex(), 1);
    auto chamadas = db.callsTo("SP_CLIENTE_CONTA_CORRENTE_BAIXA_JSON");
    ASSERT_EQ(chamadas.size(), 1u);
    // The procedure runs on the ADOCBaixa connection, with CLI and EMP taken from the folder's
    // client 42 and the session company 3.
    EXPECT_EQ(chamadas[0].connection, "ADOCBaixa");
    EXPECT_EQ(chamadas[0].input("CLI"), 42);
    EXPECT_EQ(chamadas[0].input("EMP"), 3);
    EXPECT_EQ(chamadas[0].input("JSON"), "{\r\"baixa\": \"S\"\r}");
    EXPECT_EQ(f.BaixasLista->rowCount(), 2);
    EXPECT_EQ(f.cxGrid2->rodapeTexto(11), "153,50");
    EXPECT_EQ(f.LabelPontualidadeMedia->text(), "Pontualidade média: 1");

    // The filter row narrows the list and its footer without asking the server again.
    auto* forma = f.cxGrid2->findChild<QLineEdit*>("filtro12");
    ASSERT_NE(forma, nullptr);
    EXPECT_EQ(f.cxGrid2->findChild<QLineEdit*>("filtro0")->placeholderText(), "Clique aqui para pesquisar");
    QTest::keyClicks(forma, "pix");
    EXPECT_EQ(f.cxGrid2->rodapeTexto(0), "1");
    EXPECT_EQ(f.cxGrid2->rodapeTexto(11), "50,00");
    // The filtered-out row is hidden in the view, not removed from the list.
    EXPECT_TRUE(f.cxGrid2->tabela()->isRowHidden(0));
    EXPECT_EQ(db.callsTo("SP_CLIENTE_CONTA_CORRENTE_BAIXA_JSON").size(), 1u);
    forma->clear();
    EXPECT_EQ(f.cxGrid2->rodapeTexto(11), "153,50");

    // Index 2 leaves out the "baixa" member. The typed dates are sent as yyyyMMdd.
    f.cxBaixado->setCurrentIndex(2);   // "Todos"
    QTest::keyClicks(f.EditBaixaDe, "01052024");
    QTest::keyClicks(f.EditBaixaAte, "31072024");
    QTest::mouseClick(f.SBBaixa, Qt::LeftButton);
    EXPECT_EQ(db.callsTo("SP_CLIENTE_CONTA_CORRENTE_BAIXA_JSON").back().input("JSON"),
              "{\r\"data1\": \"20240501\",\r\"data2\": \"20240731\"\r}");

    // The settlements report uses the last filter, on the report connection.
    QString texto;
    operador.onModal("TFrm_Imp_Padrao_Geral", [&](QDialog& d) {
        // The report is read back as text while its modal output dialog is open.
        texto = pdfTexto(*static_cast<TFrm_Imp_Padrao_Geral&>(d).PP_Relatorio);
        return QDialog::Accepted;
    });
    QTest::mouseClick(f.dxBarButton7, Qt::LeftButton);
    chamadas = db.callsTo("SP_CLIENTE_CONTA_CORRENTE_BAIXA_JSON");
    // The report reruns the procedure on ADOCRelatorio with the last filter that was applied on
    // screen.
    EXPECT_EQ(chamadas.back().connection, "ADOCRelatorio");
    EXPECT_EQ(chamadas.back().input("JSON"), "{\r\"data1\": \"20240501\",\r\"data2\": \"20240731\"\r}");
    EXPECT_TRUE(texto.contains("Relatório de Baixas - 123.456.789-09 - MARIA D'ÁVILA")) << texto.toStdString();
    // The document and the parcel are printed together as "100/1".
    EXPECT_TRUE(texto.contains("100/1"));
    EXPECT_TRUE(texto.contains("153,50"));
    EXPECT_TRUE(texto.contains(QRegularExpression("Quant Total\\s+2")));

    // A date that is not a date stops with a message.
    f.EditBaixaDe->setText("31/02/2024");
    QTest::mouseClick(f.SBBaixa, Qt::LeftButton);
    EXPECT_EQ(operador.last(), "Data invalida!");
}

TEST_F(PastClieTela, LedgerFiltersAndDocumentButtons)
{
    lancamentos();
    TFPastClie f;
    abrir(f);
    f.Timer1Timer();
    // Alt+U opens the ledger page, puts the focus on the initial date and lists the entries as
    // soon as the page is shown.
    QTest::keyClick(f.cxGrid1->tabela(), Qt::Key_U, Qt::AltModifier);
    EXPECT_EQ(f.cxPageControl1->currentIndex(), 2);
    EXPECT_TRUE(f.EditDataInicial->hasFocus());
    EXPECT_EQ(f.CreditoLista->rowCount(), 3);   // the page lists when shown
    QTest::keyClick(f.EditDataInicial, Qt::Key_I, Qt::AltModifier);
    QTest::keyClicks(f.EditDocumento, "55'");
    QTest::keyClick(f.EditDocumento, Qt::Key_U, Qt::AltModifier);
    QTest::keyClick(f.EditDataInicial, Qt::Key_Home);
    QTest::keyClicks(f.EditDataInicial, "01032024");
    QTest::keyClick(f.EditDataInicial, Qt::Key_Return);
    // Only fields that are filled become conditions, so no final date, company or user appears.
    // The typed quote is doubled.
    EXPECT_TRUE(db.statements().last().endsWith(
        "where CLIECODIGO=42 and CLIENTE_CRED_DEB.USUCOD=USUARIO.USUCOD and DATLAC>='20240301' and NRODOC like '%55''%'"));
    // The fake returns the same three entries again, so the footers stay at a 25 debit and 10 + 5
    // of credit.
    EXPECT_EQ(f.cxGrid5->rodapeTexto(3), "25,00");
    EXPECT_EQ(f.cxGrid5->rodapeTexto(4), "15,00");

    operador.onModal("TFVisulVenda", [](QDialog&) {
        EXPECT_EQ(VisulVenda.VisulVendaPedido, 5501);
        EXPECT_EQ(VisulVenda.VisulVendaEmpresa, 3);
        return QDialog::Rejected;
    });
    operador.onModal("TFHistoricoCaixa", [](QDialog&) {
        EXPECT_EQ(HistoricoCaixa.HistoricoCaixaCodigo, 77);
        EXPECT_EQ(HistoricoCaixa.HistoricoCaixaEmpresa, 2);
        return QDialog::Rejected;
    });
    // Each click lands on the button in column 2. Type 0 opens the sale, with order 5501 from
    // NRODOC and company 3. Type 1 opens the cash history, with code 77 and company 2. Type 2
    // opens nothing.
    for (int l = 0; l < 3; ++l) {
        const QRect r = f.cxGrid5->botaoRetangulo(l, 2, 0);
        QTest::mouseClick(f.cxGrid5->tabela()->viewport(), Qt::LeftButton, {}, r.center());
    }
    EXPECT_EQ(operador.dialogs(), (std::vector<QString>{"TFVisulVenda", "TFHistoricoCaixa"}));   // type 2: nothing
}

TEST_F(PastClieTela, CashHistoryListsTheDocumentLines)
{
    db.proc("SP_HISTORICO_CAIXA").rows({"SEG", "CODIGO", "EMP", "HISTORICO", "TIP", "DATA", "VALOR"},
                                       {{1, 77, 2, "Recebimento de titulo", "C", QDateTime(QDate(2024, 3, 3), QTime()), "10.5"}});
    HistoricoCaixa.HistoricoCaixaCodigo = 77;
    HistoricoCaixa.HistoricoCaixaEmpresa = 2;
    TFHistoricoCaixa h;
    // Showing the dialog is enough to run SP_HISTORICO_CAIXA with the code and company globals on
    // ADOConnection1.
    h.show();
    const auto c = db.callsTo("SP_HISTORICO_CAIXA");
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].input("COD"), 77);
    EXPECT_EQ(c[0].input("EMP"), 2);
    EXPECT_EQ(c[0].connection, "ADOConnection1");
    EXPECT_EQ(h.HistoricoLista->index(0, 0).data().toString(), "Recebimento de titulo");
    // The value 10.5 in column 2 is shown with a comma as "10,50".
    EXPECT_EQ(h.HistoricoLista->index(0, 2).data().toString(), "10,50");
}

TEST_F(PastClieTela, StatementReportReadsBackFromThePdf)
{
    // The title leaves -103 and the credit 40, so the total is -63. That is printed as 63,00 to
    // receive from the client.
    db.proc("SP_CLIENTE_CONTA_CORRENTE_EMP")
        .rows({"TIPO", "DOCUMENTO", "PARCELA", "VENCIMENTO", "VLRCREDITO", "VLRDEBITO", "VLRDES", "VLRJUROS", "VLRMULTA", "VALPAGO",
               "SALDO", "CODIGO", "EMPRESA", "PEDIDO"},
              {{"TITULO", "100", "1", "02/06/2024", "0", "100", "0", "2", "1", "0", "-103", 9, 3, 15},
               {"CREDITO", "7", "1", "", "40", "0", "0", "0", "0", "0", "40", 0, 3, 0}});
    // The client, address and phone queries fill the statement's header.
    db.on("From CLIENTE Where CLIECODIGO=42").row({"CLIECODIGO", "CLIENOME", "CLIEFANTASIA", "DOCUMENTO", "CLIEEMAIL"},
                                                  {42, "MARIA D'ÁVILA", "ARMAZEM", "123.456.789-09", "maria@x.com"});
    db.on("From CLIENTE_ENDERECO").row({"ENDDES", "ENDERE", "BAIRRO", "CEP", "ENDUF", "NUMERO", "MUNICIPIO"},
                                       {"RESIDENCIAL", "RUA DAS FLORES", "CENTRO", "01001-000", "SP", "10", "SANTOS"});
    db.on("From CLIENTE_FONE").row({"FONDES", "FONE", "OBS"}, {"CELULAR", "(13) 99999-0000", ""});
    TFPastClie f;
    abrir(f);
    f.Timer1Timer();
    QString texto;
    operador.onModal("TFrm_Imp_Padrao_Geral", [&](QDialog& d) {
        auto& saida = static_cast<TFrm_Imp_Padrao_Geral&>(d);
        EXPECT_EQ(saida.PP_Relatorio->documentName(), "Conta Corrente do Cliente");
        texto = pdfTexto(*saida.PP_Relatorio);
        return QDialog::Accepted;
    });
    // dxBarButton3 prints the statement by running SP_CLIENTE_CONTA_CORRENTE_EMP on the report
    // connection.
    QTest::mouseClick(f.dxBarButton3, Qt::LeftButton);
    const auto c = db.callsTo("SP_CLIENTE_CONTA_CORRENTE_EMP");
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].connection, "ADOCRelatorio");
    EXPECT_EQ(c[0].input("CLI"), 42);
    for (const char* esperado : {"LOJA CENTRO", "MARIA D'ÁVILA", "Documento: 123.456.789-09", "RUA DAS FLORES", "SANTOS",
                                 "(13) 99999-0000", "100/1", "103,00", "40,00", "Valor Total a receber do cliente R$ 63,00"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado << "\n" << texto.toStdString();
}

TEST_F(PastClieTela, OpenAccountsPreviewAndPrintAsListedWithTheTotals)
{
    TFPastClie f;
    abrir(f);
    f.Timer1Timer();
    // A column the operator hides must also be left out of the preview and the print.
    f.cxGrid1->colunaVisivel(16, false);   // "Loja", hidden by the operator
    QTemporaryDir pasta;
    QString previa;
    operador.onModal("QPrintPreviewDialog", [&](QDialog& d) {
        // The preview is rendered to a PDF file and read back as text. The dialog is then closed.
        previa = PreviaTexto(d, pasta.filePath("previa.pdf"));
        return int(QDialog::Rejected);
    });
    QTest::mouseClick(f.BBVisualizarContas, Qt::LeftButton);
    for (const char* esperado : {"LOJA CENTRO", "Contas em aberto - 123.456.789-09 - MARIA D'ÁVILA", "Documento", "02/06/2024", "BOLETO",
                                 "101", "130,00", "Saldo a receber do Cliente: 60,00", "Vlr. Comissão: 20,00"})
        EXPECT_TRUE(previa.contains(QString::fromUtf8(esperado))) << esperado << "\n" << previa.toStdString();
    EXPECT_FALSE(previa.contains("Loja\n")) << previa.toStdString();
    // The regex is case-sensitive, so the store name "LOJA CENTRO" in the header does not match
    // it.
    EXPECT_FALSE(previa.contains(QRegularExpression("\\bLoja\\b")));

    // "Imprimir": the same document through the report output.
    QString texto;
    operador.onModal("TFrm_Imp_Padrao_Geral", [&](QDialog& d) {
        auto& saida = static_cast<TFrm_Imp_Padrao_Geral&>(d);
        EXPECT_EQ(saida.PP_Relatorio->documentName(), "Contas em aberto");
        // The printed document carries the same three listed rows.
        EXPECT_EQ(saida.PP_Relatorio->rowCount(), 3);
        texto = pdfTexto(*saida.PP_Relatorio);
        return int(QDialog::Accepted);
    });
    QTest::mouseClick(f.BBImprimirContas, Qt::LeftButton);
    EXPECT_TRUE(texto.contains("Saldo a receber do Cliente: 60,00")) << texto.toStdString();
    // Nothing is asked of the server for either.
    EXPECT_EQ(db.callsWith("sp_cliente_conta_corrente_josn").size(), 1u);
}

TEST_F(PastClieTela, LedgerFindsAnEntryByTheTypedDocumentNumber)
{
    lancamentos();
    TFPastClie f;
    abrir(f);
    f.Timer1Timer();
    QTest::keyClick(f.cxGrid1->tabela(), Qt::Key_U, Qt::AltModifier);
    ASSERT_EQ(f.CreditoLista->rowCount(), 3);
    QTableView* t = f.cxGrid5->tabela();
    // Into the last entry's document, clear of its button.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(f.CreditoLista->index(2, 2)).topLeft() + QPoint(4, 4));
    ASSERT_EQ(t->currentIndex().column(), 2);
    // Typing in the document column searches as you type. "5" finds entry 5501, and after a
    // backspace "77" moves to the cash entry and stays as the search text.
    QTest::keyClicks(t, "5");
    EXPECT_EQ(f.cxGrid5->linhaAtual(), 0);
    QTest::keyClick(t, Qt::Key_Backspace);
    QTest::keyClicks(t, "77");
    EXPECT_EQ(f.cxGrid5->linhaAtual(), 1);
    EXPECT_EQ(f.cxGrid5->pesquisaTexto(), "77");
    // The document button of the entry found opens that entry.
    operador.onModal("TFHistoricoCaixa", [](QDialog&) {
        EXPECT_EQ(HistoricoCaixa.HistoricoCaixaCodigo, 77);
        return QDialog::Rejected;
    });
    // The button is located on whichever row the search selected.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, f.cxGrid5->botaoRetangulo(f.cxGrid5->linhaAtual(), 2, 0).center());
    EXPECT_EQ(operador.dialogs(), (std::vector<QString>{"TFHistoricoCaixa"}));
}
