// The sale contract: its words and row, and the real dialog against the fake
// database, previewed and printed.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "history/UContrato.h"
#include "platform/db/Pendencia.h"
#include "platform/textprint/TextPrint.h"
#include "printing/UDMPrint.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/PdfTexto.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/ServidorModelo.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(ContratoTextos, TheInstalmentsDayAndTotalAreWrittenInTheContractsOwnWords)
{
    const std::pair<int, const char*> parcelas[] = {{1, "1 (uma)"},       {2, "2 (duas)"},         {3, "3 (tres)"},
                                                    {14, "14 (quatroze)"}, {15, "15 (quize)"},      {21, "21 (vinte uma)"},
                                                    {31, "31 (trinta Uma)"}, {32, "32"},           {48, "48"}};
    for (const auto& [n, texto] : parcelas) EXPECT_EQ(ContratoParcelas(n), texto) << n;

    // Three instalments due from 5 Jan to 5 Mar 2025 give DIAVEN from the first due day (5),
    // MESINI and MESFIN as month/year of the first and last due dates, and VALTOT as the total
    // with a plain decimal point.
    const ContratoValores v = ContratoValoresMontar(3, QDate(2025, 1, 5), QDate(2025, 3, 5), Money::fromString(u"1234.56"));
    EXPECT_EQ(v.PARCEL, "3 (tres)");
    EXPECT_EQ(v.VALTEX, "Um Mil, Duzentos e Trinta e Quatro Reais e Cinquenta e Seis Centavos");
    EXPECT_EQ(v.DIAVEN, "5 (Cinco )");
    EXPECT_EQ(v.MESINI, "01/2025");
    EXPECT_EQ(v.MESFIN, "03/2025");
    EXPECT_EQ(v.VALTOT, "1234.56");
    // The due-day words differ from the instalment words: day 21 becomes "21 (Vinte e Um )", while
    // 21 instalments read "21 (vinte uma)" above.
    EXPECT_EQ(ContratoValoresMontar(1, QDate(2025, 1, 21), QDate(2025, 1, 21), Money::fromUnits(1)).DIAVEN, "21 (Vinte e Um )");

    // The upsert is keyed on EMPRESA alone, so each company holds one contract row that every sale
    // overwrites. All values are written as literals in the statement text, with the text values
    // in quotes.
    EXPECT_EQ(ContratoGravarSql(2, 1501, 42, v, "123", "10/12/2024"),
              "if not exists(select CODIGO from CONTRATO_VENDA where EMPRESA=2)\n"
              "begin\n"
              " Insert InTo CONTRATO_VENDA(EMPRESA,CODIGO,CLICOD,VALTOT,VALTEX,PARCEL,DIAVEN,MESINI,MESFIN,NOTFIS,DATCON)Values(2,1501,42,1234.56,"
              "'Um Mil, Duzentos e Trinta e Quatro Reais e Cinquenta e Seis Centavos','3 (tres)','5 (Cinco )','01/2025','03/2025','123',"
              "'10/12/2024')\n"
              "end\n"
              "else\n"
              "begin\n"
              " update CONTRATO_VENDA set CODIGO=1501,CLICOD=42,VALTOT=1234.56,VALTEX='Um Mil, Duzentos e Trinta e Quatro Reais e Cinquenta e "
              "Seis Centavos',PARCEL='3 (tres)',DIAVEN='5 (Cinco )',MESINI='01/2025',MESFIN='03/2025',NOTFIS='123',DATCON='10/12/2024'"
              "where EMPRESA=2\n"
              "end");
}

// Reports one printer, "balcao-a4", as both the only and the default printer, so the print job
// must name it.
class Impressoras : public textprint::PrinterRegistry {
public:
    QStringList names() override { return {"balcao-a4"}; }
    bool exists(const QString& n) override { return n == "balcao-a4"; }
    QString defaultPrinter() override { return "balcao-a4"; }
};

class ContratoTela : public ::testing::Test {
protected:
    FakeDatabase db;
    // Answers the modal dialogs it is scripted for and records every message the dialog shows to
    // the operator.
    ScriptedResponder operador;
    TDM1 dm;
    TDMPrint impressao;
    std::unique_ptr<TFContrato> f;
    QTemporaryDir pasta;
    Impressoras impressoras;
    // Filled by the sender installed in SetUp; one entry per print job.
    std::vector<textprint::Job> jobs;

    // Installs the data modules as the globals the dialog uses, then resets session, contract and
    // print parameters, so each test starts from sale 1501 of company 2 for customer 42.
    void SetUp() override
    {
        DM1 = &dm;
        DMPrint = &impressao;
        SessaoReiniciar();
        ContratoReiniciar();
        ImpParamReiniciar();
        Sessao.EmpresaCodigo = 2;
        Contrato.ContratoPedido = 1501;
        Contrato.ContratoCliente = "42";
        // Stored with leading zeros; the dialog's edit shows "123", as the first screen test
        // checks.
        Contrato.ContratoNotaFiscal = "000123";
        Contrato.ContratoDataVenda = QDate(2024, 12, 10);
        textprint::setPrinters(&impressoras);
        // Captures each job instead of printing, and returns true so the job counts as sent.
        textprint::setSender([this](const textprint::Job& j, QString*) {
            jobs.push_back(j);
            return true;
        });
        // Instalment summary of the sale: count, first and last due date, total. The dialog builds
        // the contract values from it, as the expected write below shows.
        db.on("From TIT_REC T,PARCEL_TITREC P")
            .row({"QTD", "MINVENC", "MAXVENC", "VAL"}, {3, "2025-01-05T00:00:00", "2025-03-05T00:00:00", "1234.5600"});
        // The saved contract joined to its customer; the name with an apostrophe and an accent is
        // what the preview and print tests look for.
        db.on("From CONTRATO_VENDA,CLIENTE")
            .row({"CODIGO", "CLICOD", "VALTOT", "VALTEX", "PARCEL", "DIAVEN", "MESINI", "MESFIN", "NOTFIS", "DATCON", "CLIENOME",
                  "CLIEFISIJUR", "CLIECPF", "CLIECNPJ", "CLIECEP", "CLIECIDADE", "CLIEUF", "CLIEENDERECO", "CLIEBAIRRO", "ESTCIVIL"},
                 {1501, 42, "1234.56", "Um Mil, Duzentos e Trinta e Quatro Reais e Cinquenta e Seis Centavos", "3 (tres)", "5 (Cinco )",
                  "01/2025", "03/2025", "123", "10/12/2024", "MARIA D'ÁVILA", "F", "123.456.789-09", "", "13010-000", "CAMPINAS", "SP",
                  "RUA DO CAMPO, 45", "JARDIM IPE", "CASADA"});
        db.on("From SAIDA_PROD S").rows({"SAIDPRODQUANT", "PRODNOME", "VALOR", "CORDES", "FABRNOME"},
                                        {{"2.000", "GELADEIRA FROST FREE", "1234.56", "BRANCA", "ACME"}});
        db.on("FROM EMPRESA WHERE EMPCODIGO=")
            .row({"EMPNOME", "EMPFANTASIA", "EMPCNPJ", "EMPENDERECO", "EMPCIDADE", "EMPUF"},
                 {"LOJA BOA COMERCIO LTDA", "LOJA BOA", "11.222.333/0001-81", "RUA A, 1", "CAMPINAS", "SP"});
    }
    // The dialog goes first, while the globals it uses are still set; the sender is then cleared
    // because its lambda holds this fixture's jobs vector.
    void TearDown() override
    {
        f.reset();
        textprint::setSender({});
        textprint::setPrinters(nullptr);
        DM1 = nullptr;
        DMPrint = nullptr;
    }
    void abrir()
    {
        f = std::make_unique<TFContrato>();
        f->show();
    }
    // Looked up by object name; a renamed widget gives a null pointer here.
    QLineEdit* nota() { return f->findChild<QLineEdit*>("EditNotaFiscal"); }
    void clicar(const char* botao) { f->findChild<QPushButton*>(botao)->click(); }
};

TEST_F(ContratoTela, VisualisarWritesTheCompanysContractRowAndPreviewsIt)
{
    QString texto;
    // Reads the preview as PDF text and returns 0, closing it as if the operator dismissed it.
    operador.onModal("QPrintPreviewDialog", [&](QDialog& d) {
        texto = PreviaTexto(d, pasta.filePath("contrato.pdf"));
        return 0;
    });
    abrir();
    EXPECT_EQ(f->windowTitle(), QString::fromUtf8("Impressão de Contrato"));
    EXPECT_EQ(nota()->text(), "123");
    clicar("BBVisualisar");

    // The instalment query is filtered by this sale's order and company.
    EXPECT_TRUE(db.callsWith("From TIT_REC T,PARCEL_TITREC P").at(0).contains("Where T.PEDIDO=1501 and T.EMPCODIGO=2 and"));
    const std::vector<FakeCall> gravar = db.callsWith("CONTRATO_VENDA(EMPRESA");
    ASSERT_EQ(gravar.size(), 1u);
    // One batch, one transaction.
    EXPECT_EQ(gravar.at(0).sql, "SET XACT_ABORT ON\nBEGIN TRANSACTION\n"
                                    + ContratoGravarSql(2, 1501, 42, ContratoValoresMontar(3, QDate(2025, 1, 5), QDate(2025, 3, 5),
                                                                                          Money::fromString(u"1234.56")),
                                                        "123", "10/12/2024")
                                    + "\nCOMMIT TRANSACTION");
    // The contract read binds company then order, so it returns only this sale's row.
    EXPECT_EQ(db.callsWith("From CONTRATO_VENDA,CLIENTE").at(0).binds, (QVariantList{2, 1501}));
    EXPECT_EQ(db.callsWith("From SAIDA_PROD S").at(0).binds, (QVariantList{2, 1501}));
    for (const char* e : {"CONTRATO DE COMPRA E VENDA A PRAZO", "LOJA BOA COMERCIO LTDA", "MARIA D'ÁVILA", "CPF 123.456.789-09",
                          "GELADEIRA FROST FREE", "1.234,56", "Cinquenta e Seis Centavos", "3 (tres)", "5 (Cinco )", "01/2025", "03/2025",
                          "10/12/2024"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(e))) << e << "\n" << texto.toStdString();
    // Previewing sends nothing to the printer.
    EXPECT_TRUE(jobs.empty());
    EXPECT_FALSE(f->isVisible());
}

TEST_F(ContratoTela, ImprimirSendsTheContractToThePrinterAndLeavesThePrintParametersAlone)
{
    abrir();
    clicar("BBImprimir");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].printer, "balcao-a4");
    const QString texto = PdfTexto(jobs[0].data, pasta.filePath("job.pdf"));
    EXPECT_TRUE(texto.contains(QString::fromUtf8("MARIA D'ÁVILA"))) << texto.toStdString();
    // Printing from this dialog leaves the direct-print flag as SetUp reset it.
    EXPECT_FALSE(ImpParam.ImpDireto);
    EXPECT_FALSE(f->isVisible());
}

TEST_F(ContratoTela, ASaleWithoutInstalmentsOrABadNoteNumberWritesNothing)
{
    abrir();
    // A note number with a quote is refused before any query; the dialog stays open for
    // correction.
    nota()->setText("12'3");
    clicar("BBVisualisar");
    EXPECT_EQ(operador.last(), QString::fromUtf8("Número da Nota Fiscal inválido!"));
    EXPECT_TRUE(f->isVisible());

    nota()->setText("123");
    // The instalment query now reports zero instalments with null dates and total, which makes the
    // sale one without a contract.
    db.on("From TIT_REC T,PARCEL_TITREC P").row({"QTD", "MINVENC", "MAXVENC", "VAL"}, {0, QVariant(), QVariant(), QVariant()});
    clicar("BBImprimir");
    EXPECT_EQ(operador.last(), QString::fromUtf8("Esta venda não tem contrato!"));
    // Not even the contract read runs, and no job is sent; the dialog still closes.
    EXPECT_TRUE(db.callsWith("CONTRATO_VENDA").empty());
    EXPECT_TRUE(jobs.empty());
    EXPECT_FALSE(f->isVisible());
}

TEST_F(ContratoTela, AServerErrorIsShownAndTheDialogStaysOpen)
{
    // The upsert fails with a server error; the shown message carries its text.
    db.on("CONTRATO_VENDA(EMPRESA").error("String or binary data would be truncated");
    abrir();
    clicar("BBVisualisar");
    EXPECT_TRUE(operador.last().contains("truncated"));
    EXPECT_TRUE(f->isVisible());
}

// Two workstations print contracts of company 2: B's sale 1600 (customer 77)
// is written into the company's one row right after A's write, before A's
// read (once, or after each of A's two writes). A never prints B's customer
// and total under its items: it writes again and prints its own, or tells
// that nothing was printed and stays open.
TEST_F(ContratoTela, AContractPrintedAtAnotherWorkstationMeanwhileIsNeverPrintedUnderThisSale)
{
    // B's sale overwrites the company row after A's first write only (1), or after each of A's
    // first two writes (2).
    for (const int vezesB : {1, 2}) {
        SCOPED_TRACE(vezesB);
        // The fixture is shared by both passes, so calls and messages are cleared each time.
        db.clearCalls();
        operador.clear();
        ServidorModelo s(db);
        const QStringList colunas{"EMPRESA", "CODIGO", "CLICOD", "VALTOT", "VALTEX", "PARCEL", "DIAVEN", "MESINI", "MESFIN", "NOTFIS", "DATCON"};
        s.tabela("CONTRATO_VENDA", colunas);
        s.tabela("CLIENTE", {"CLIECODIGO", "CLIENOME"}, {}, {{{"CLIECODIGO", 42}, {"CLIENOME", "MARIA D'ÁVILA"}}, {{"CLIECODIGO", 77}, {"CLIENOME", "JOAO B"}}});
        // A's writes counted in the tables themselves, as they are rebuilt from the calls held.
        s.tabela("ESCRITAS_A", {"N"});
        // Updates the company's row when one exists, otherwise inserts it, keeping one row per
        // company as the real upsert does.
        const auto gravar = [](ServidorModelo::Tabelas& t, const QVariantMap& v) {
            ServidorModelo::Tabela& c = t["CONTRATO_VENDA"];
            if (!c.alterar([&](const QVariantMap& l) { return l.value("EMPRESA") == v.value("EMPRESA"); }, v)) c.inserir(v);
        };
        // The company's upsert, as sent; B's print of its sale 1600 lands right after A's write.
        s.escrita("CONTRATO_VENDA(EMPRESA", [gravar, vezesB](ServidorModelo::Tabelas& t, const FakeCall& c) {
            // Parses the update half of the sent upsert; A's statement yields CODIGO 1501, CLICOD
            // 42, VALTOT 1234.56, EMPRESA 2.
            const auto m = QRegularExpression(R"(update CONTRATO_VENDA set CODIGO=(\d+),CLICOD=(\d+),VALTOT=([\d.]+),.*where EMPRESA=(\d+))").match(c.sql);
            gravar(t, {{"EMPRESA", m.captured(4).toLongLong()}, {"CODIGO", m.captured(1).toLongLong()}, {"CLICOD", m.captured(2).toLongLong()},
                       {"VALTOT", m.captured(3)}});
            t["ESCRITAS_A"].inserir({{"N", 1}});
            // ESCRITAS_A counts A's writes. With vezesB 1 only the first write is overwritten, so
            // A's second write stands (two writes, MARIA printed); with 2 both are, so A gives up
            // and says so.
            if (int(t["ESCRITAS_A"].linhas.size()) <= vezesB) gravar(t, {{"EMPRESA", 2}, {"CODIGO", 1600}, {"CLICOD", 77}, {"VALTOT", "99.00"}});
        });
        // The contract read joined to the customer, by what the statement binds.
        db.on("From CONTRATO_VENDA,CLIENTE").reply([&s, colunas](const FakeCall& c) {
            const ServidorModelo::Tabelas t = s.estado();
            FakeAnswer a;
            // The read's columns: every contract column but EMPRESA, plus the customer name.
            a.columns = colunas.mid(1) + QStringList{"CLIENOME"};
            for (const QVariantMap& l : t.at("CONTRATO_VENDA").linhas) {
                if (l.value("EMPRESA").toLongLong() != c.binds.value(0).toLongLong()) continue;
                if (c.binds.size() > 1 && l.value("CODIGO").toLongLong() != c.binds.value(1).toLongLong()) continue;
                for (const QVariantMap& k : t.at("CLIENTE").linhas) {
                    if (k.value("CLIECODIGO").toLongLong() != l.value("CLICOD").toLongLong()) continue;
                    QVariantList r;
                    for (const QString& col : a.columns) r << (col == "CLIENOME" ? k.value(col) : l.value(col));
                    a.rows.push_back(r);
                }
            }
            return a;
        });
        // The code lookup picks the rows whose company appears as "EMPRESA=n" in the statement
        // text.
        s.linhas("SELECT CODIGO FROM CONTRATO_VENDA WHERE EMPRESA=", "CONTRATO_VENDA", {"CODIGO"},
                 [](const QVariantMap& l, const FakeCall& c) { return c.contains("EMPRESA=" + l.value("EMPRESA").toString()); });
        QString texto;
        operador.onModal("QPrintPreviewDialog", [&](QDialog& d) {
            texto = PreviaTexto(d, pasta.filePath("contrato.pdf"));
            return 0;
        });
        abrir();
        clicar("BBVisualisar");
        EXPECT_FALSE(texto.contains("JOAO B")) << texto.toStdString();
        if (vezesB == 1) {
            EXPECT_TRUE(texto.contains(QString::fromUtf8("MARIA D'ÁVILA"))) << texto.toStdString();
            EXPECT_EQ(db.callsWith("CONTRATO_VENDA(EMPRESA").size(), 2u);
            EXPECT_FALSE(f->isVisible());
        } else {
            // The preview never opened, so nothing was read into texto.
            EXPECT_TRUE(texto.isEmpty());
            EXPECT_EQ(operador.last(), QString::fromUtf8("Outra estação está imprimindo um contrato desta empresa: o contrato da venda 1501 não "
                                                         "foi impresso.\nImprima de novo."));
            EXPECT_TRUE(f->isVisible());
        }
        // Destroyed before the next pass reopens the dialog against a fresh model.
        f.reset();
    }
}

// The contract row written with its answer lost and its check failing: the
// dialog stays, nothing printed. Printed from the dialog opened again, the
// same contract is found written only then: told, not written again, and
// printed now, once.
TEST_F(ContratoTela, AContractRowFoundWrittenAtTheNextOpeningIsPrintedNotWrittenAgain)
{
    // Pending entries are cleared before and after, so none leak to or from other tests.
    Db::PendentesLimpar();
    // The upsert's answer is lost once and the check of its token drops once, so the first print's
    // outcome stays unknown.
    db.on("CONTRATO_VENDA(EMPRESA").lost().once();
    db.on(kChecagemToken).dropped().once();
    abrir();
    clicar("BBImprimir");
    // Unknown outcome: nothing is printed and the dialog stays open.
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(jobs.empty());
    f.reset();
    operador.clear();
    abrir();
    clicar("BBImprimir");
    // Exactly one message: the earlier contract of sale 1501 was found recorded.
    EXPECT_EQ(operador.texts(), QStringList{Db::MensagemAnterior(QStringLiteral("o contrato da venda"), QStringLiteral("venda 1501"), true)});
    // Still one write: the reopened dialog prints the row found instead of writing it again.
    EXPECT_EQ(db.callsWith("CONTRATO_VENDA(EMPRESA").size(), 1u);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(PdfTexto(jobs[0].data, pasta.filePath("job.pdf")).contains(QString::fromUtf8("MARIA D'ÁVILA")));
    EXPECT_FALSE(f->isVisible());
    Db::PendentesLimpar();
}

} // namespace
