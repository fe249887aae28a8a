// The cash-register prints: the filter of the register reports, the closing's
// two statements, which layout each switch gives and what the preview shows.
#include "ImpressaoTeste.h"

#include "core/Unit_Imp_Padrao_Geral.h"
#include "platform/report/Report.h"
#include "platform/textprint/TextPrint.h"

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>

namespace {

// Renders the report to a PDF, then runs pdftotext with -layout so columns stay on one line, and
// returns what it writes to standard output. A failed write is recorded by the EXPECT but the run
// goes on. If pdftotext is absent or exceeds the 30-second wait, the returned text is empty or
// partial, so the text checks that follow fail.
QString PdfTexto(const report::Report& r, const QString& caminho)
{
    EXPECT_TRUE(r.writePdf(caminho));
    QProcess p;
    p.start("pdftotext", {"-layout", caminho, "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Shared prefix of the payment-form balance statement for company 2. %1 is the user, %2 the
// situation, and %3/%4 the start and end dates in yyyy-MM-dd. It ends inside the EXISTS, so each
// case appends its own filter, the closing parenthesis and the ordering.
const QString kFormapagInicio =
    "Select FORMPAG,FORMPAGTIPO,dbo.FN_SAL_CX_FORPAG(2,%1,FORMPAG,'%2','%3','%4') VALOR From FORMA_PAGTO WHERE "
    "EXISTS(Select CAIDAT From CAIXA_FRENTE C,CAIXA_FRENTE_FORPAG CF Where CF.CAICOD=C.CAICOD and CF.EMPCODIGO=C.EMPCODIGO and "
    "C.EMPCODIGO=2 and FORPAG=FORMPAG ";

} // namespace

// Register, user or all; dates or none; situation "A" or no filter ("T").
TEST(CaixaFiltro, StatementsOfTheRegisterReports)
{
    // One input set for CaixaFiltroLer, with the two statements it must produce.
    struct Caso {
        const char *usuario, *caixa, *situacao, *dt1, *dt2;
        QString formapag, ocorrencia;
    };
    // Register clause, used when the register number is nonzero. CAIXA=3 comes from the case's
    // caixa, and EMPCOD=5 from the second argument passed to CaixaFiltroLer.
    const QString registro = "and exists(select EMPCOD FROM CAIXA_FRENTE_EMPRESA_USUCOD UC where CAIXA=3 and EMPCOD=5 and UC.USUCOD=C.USUCOD)";
    // Occurrences base. The register case appends the register clause, the user case appends " AND
    // USUCOD=7", and a case with neither keeps it bare.
    const QString ocorr = "SELECT CAICOD,CAIDAT,CAIDOC,VALTOT,HISTORICO FROM CAIXA_FRENTE_OCORECIA C WHERE SITUA='A' and EMPCODIGO=2";
    // Case 1 uses register 3 with situation A. Case 2 has register 0 and "T", so only the user
    // filter applies and no SITUA clause. Case 3 has user 0 and shows "01/03/2024" arriving as
    // 2024-03-01. Case 4 has only an end date.
    const Caso casos[] = {
        {"7", "3", "A", "", "", kFormapagInicio.arg("7", "A", "", "") + registro + " and SITUA = 'A') order by FORMPAGTIPO", ocorr + " " + registro},
        {"7", "0", "T", "", "", kFormapagInicio.arg("7", "T", "", "") + " and C.USUCOD=7) order by FORMPAGTIPO", ocorr + " AND USUCOD=7"},
        {"0", "", "A", "01/03/2024", "2024-03-31",
         kFormapagInicio.arg("0", "A", "2024-03-01", "2024-03-31")
             + " and cast(CAIDAT as date)>='2024-03-01' and cast(CAIDAT as date)<='2024-03-31' and SITUA = 'A') order by FORMPAGTIPO",
         ocorr},
        {"0", "0", "T", "", "31/03/2024", kFormapagInicio.arg("0", "T", "", "2024-03-31") + " and cast(CAIDAT as date)<='2024-03-31') order by FORMPAGTIPO", ocorr},
    };
    for (const Caso& c : casos) {
        ImpressaoParametros p;
        p.ImpEmpresa = "2";
        p.ImpCaixaUsuario = c.usuario;
        p.ImpCaixaNumero = c.caixa;
        p.ImpCaixaSituacao = c.situacao;
        p.ImpDataInicial = c.dt1;
        p.ImpDataFinal = c.dt2;
        // The 5 here reappears as EMPCOD=5 in the register clause of case 1.
        const CaixaFiltro f = CaixaFiltroLer(p, 5);
        // The streamed fields identify which case failed.
        EXPECT_EQ(CaixaFormapagSql(f).join('\n').toStdString(), c.formapag.toStdString()) << c.usuario << c.caixa << c.dt1;
        EXPECT_EQ(CaixaOcorenciaSql(f).join('\n').toStdString(), c.ocorrencia.toStdString()) << c.usuario << c.caixa;
    }
}

// Text that is not a date or a number never reaches the statement; a situation
// is quoted as text.
TEST(CaixaFiltro, HostileParametersStopThePrint)
{
    // Trailing SQL after a date, a time before the date, and 31 February must each be rejected
    // before any statement is built.
    const char* datas[] = {"2024-01-01' or 1=1 --", "14:22:05 12/03/2024", "31/02/2024"};
    for (const char* d : datas) {
        ImpressaoParametros p;
        p.ImpEmpresa = "2";
        p.ImpDataFinal = d;
        EXPECT_THROW(CaixaFiltroLer(p, 2), std::runtime_error) << d;
    }
    ImpressaoParametros p;
    p.ImpEmpresa = "2";
    // A user code that is not a plain number is also rejected.
    p.ImpCaixaUsuario = "7; drop table CAIXA_FRENTE";
    EXPECT_THROW(CaixaFiltroLer(p, 2), std::runtime_error);
    p.ImpCaixaUsuario = "7";
    // A lone quote comes back doubled inside the literal, giving SITUA = ''''.
    p.ImpCaixaSituacao = "'";
    EXPECT_TRUE(CaixaFormapagSql(CaixaFiltroLer(p, 2)).join("").contains("SITUA = ''''"));
}

// The closing's movements with the earlier balance of type-'A' forms, and the
// balances at the closing: register filter or user filter.
TEST(CaixaFiltro, ClosingStatements)
{
    // With a register number the closing statements filter by register, and with 0 they filter by
    // user.
    const QString porCaixa = " AND SITUA='F' AND CF.EMPCODIGO=2 AND C.CAIXA=3";
    const QString porUsuario = " AND SITUA='F' AND CF.EMPCODIGO=2 AND C.USUCOD=7";
    // Arguments map in order to @EMP, @CODFEC, @USU and @cax, as the first line shows.
    const QStringList l = CaixaFechamentoLancamentosSql(2, 41, 7, 3);
    EXPECT_EQ(l.first(), "DECLARE @EMP int=2,@CODFEC INT=41,@USU INT=7,@cax int=3");
    // Lines are checked by fixed index, so adding or removing a line in the statement shifts l[5],
    // l[7] and l[10].
    EXPECT_EQ(l[5], "WHERE CODFECH=@CODFEC " + porCaixa);
    // The earlier balance sums payments whose closing code, with null taken as 0, is below this
    // closing.
    EXPECT_EQ(l[10], "WHERE C.EMPCODIGO=CF.EMPCODIGO AND C.CAICOD=CF.CAICOD AND FORPAG=FORMPAG AND ISNULL(CODFECH,0)<@CODFEC " + porCaixa + ") VALOR");
    EXPECT_TRUE(l[7].contains("'SALDO ANTERIOR' TIPO,'SALDO ANTERIOR' HIST,case when VALOR<0 then (VALOR*-1) else 0 end DEBITO"));
    EXPECT_TRUE(l[1].contains("'(Parcelado em '+convert(varchar,QPAR)+'X) - '+HISTORICO"));
    EXPECT_EQ(l.last(), "order by FORMA,DAT");
    // Register 0 switches the lancamentos statement to the user filter.
    EXPECT_TRUE(CaixaFechamentoLancamentosSql(2, 41, 7, 0).join('\n').contains("@CODFEC " + porUsuario + ")"));

    // The balances statement declares its variables in a different order and spacing than the
    // lancamentos one.
    const QStringList s = CaixaFechamentoSaldosSql(2, 41, 7, 0);
    EXPECT_EQ(s.first(), "DECLARE @EMP int = 2,@cax int = 0,@Cfec int=41");
    // Both the cumulative (<=) and the this-closing-only (=) selections carry the same user
    // filter.
    EXPECT_TRUE(s.contains("    WHERE ISNULL(C.CODFECH,0)<=@Cfec " + porUsuario));
    EXPECT_TRUE(s.contains("    WHERE C.CODFECH = @Cfec " + porUsuario));
    // The type-'A' branch must appear exactly twice.
    EXPECT_EQ(s.count("        WHEN FP.TIPO = 'A' THEN ISNULL(MS.VALOR, 0)"), 2);
    EXPECT_EQ(s.last(), "ORDER BY FP.FORMPAGTIPO, FP.FORMPAG;");
    EXPECT_TRUE(CaixaFechamentoSaldosSql(2, 41, 7, 3).contains("    WHERE C.CODFECH = @Cfec " + porCaixa));
}

// Fixture for the print entry points. Each test stubs switches and server rows first, then arms
// the preview capture, then calls a TDMPrint method.
class CaixaImpressao : public ImpressaoTeste {
protected:
    // The base SetUp runs first so these values override its defaults. User 7, situation A and
    // register 0 make the default filter the user one, as the check on C.USUCOD=7 later relies on.
    void SetUp() override
    {
        ImpressaoTeste::SetUp();
        Sessao.EmpFantasia = "LOJA CENTRO";
        Sessao.UsuarioNome = "MARIA";
        ImpParam.ImpEmpresa = "2";
        ImpParam.ImpCaixaUsuario = "7";
        ImpParam.ImpCaixaSituacao = "A";
        ImpParam.ImpCaixaNumero = "0";
    }
    // Answers any statement containing "CODIGO=<code>)" with one row carrying ABILIT and an empty
    // VALOR.
    void chave(int codigo, const char* abilit)
    {
        db.on(QStringLiteral("CODIGO=%1)").arg(codigo)).row({"ABILIT", "VALOR"}, {abilit, ""});
    }
    // What the report output or the report's own preview shows, as text.
    void previa()
    {
        // The report's own preview is rendered to PDF and read back, then rejected so the dialog
        // closes without printing.
        operador.onModal("TFrm_Imp_Padrao_Geral", [&](QDialog& d) {
            texto = PdfTexto(*static_cast<TFrm_Imp_Padrao_Geral&>(d).PP_Relatorio, pasta.filePath("saida.pdf"));
            return int(QDialog::Rejected);
        });
        // A Qt print preview is read through PreviaTexto and accepted.
        operador.onModal("QPrintPreviewDialog", [&](QDialog& d) {
            texto = PreviaTexto(d, pasta.filePath("previa.pdf"));
            return int(QDialog::Accepted);
        });
    }
    // Filled by whichever capture runs. It stays empty when no preview opens.
    QString texto;
    // Grouped-report data. DINHEIRO has a sale of 50 and a withdrawal of 20, PIX has a sale of 80,
    // and the procedure returns an empty message.
    void movimentos()
    {
        db.proc("SP_CAIXA_MOVIMENTACAO")
            .rows({"FORMA", "DAT", "DOC", "TIPO", "HIST", "DEBITO", "CREDITO", "TOTAL"},
                  {{"DINHEIRO", QDateTime(QDate(2024, 3, 1), QTime(9, 5)), "101", "VENDA", "VENDA 101", "0", "50.00", "50.00"},
                   {"DINHEIRO", QDateTime(QDate(2024, 3, 1), QTime(10, 0)), "102", "SANGRIA", "RETIRADA", "20.00", "0", "-20.00"},
                   {"PIX", QDateTime(QDate(2024, 3, 1), QTime(11, 0)), "103", "VENDA", "VENDA 103", "0", "80.00", "80.00"}})
            .outputs({{"NOM", "MARIA SILVA"}, {"MEN", ""}});
        // Summary balances 30 + 80 = 110, which is why "110,00" is expected.
        db.on("FN_SAL_CX_FORPAG").rows({"FORMPAG", "FORMPAGTIPO", "VALOR"}, {{1, "DINHEIRO", "30.00"}, {5, "PIX", "80.00"}});
        db.on("CAIXA_FRENTE_OCORECIA").rows({"CAICOD", "CAIDAT", "CAIDOC", "VALTOT", "HISTORICO"},
                                            {{9, QDate(2024, 3, 1), "9", "5.00", "DIFERENCA NO TROCO"}});
    }
};

// Switch 210 'N' (or no row): grouped by payment form, balance running within each form.
TEST_F(CaixaImpressao, A4GroupedReportPreviewsItsSections)
{
    chave(210, "N");
    chave(55, "S");
    movimentos();
    previa();
    TDMPrint dm;
    dm.ImprimirCaixa();
    // Switch 210 'N' selects the grouped layout "G".
    EXPECT_EQ(dm.ImpCaixaModo, "G");
    const QString lote = db.statements().join('\n');
    EXPECT_TRUE(lote.contains("SP_CAIXA_MOVIMENTACAO")) << lote.toStdString();
    // The contains check above would also match the GERAL procedure, so it is excluded here.
    EXPECT_FALSE(lote.contains("SP_CAIXA_MOVIMENTACAO_GERAL"));
    EXPECT_TRUE(lote.contains(" and C.USUCOD=7 and SITUA = 'A') order by FORMPAGTIPO"));
    for (const char* t : {"MOVIMENTAÇÃO DE CAIXA", "LOJA CENTRO", "MARIA SILVA", "DINHEIRO", "01/03/2024 09:05", "TOTAL EM DINHEIRO",
                          "OCORRÊCIAS", "DIFERENCA NO TROCO", "RESUMO DA MOVIMENTAÇÃO", "110,00"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(t))) << t << "\n" << texto.toStdString();
    // DINHEIRO: 50 then 30 after the withdrawal; PIX starts again at 80.
    EXPECT_TRUE(texto.contains("30,00"));
    // An empty MEN output produces no message to the operator.
    EXPECT_TRUE(operador.messages().empty());
}

// Switch 55 'N': one shared register, every user; a message of the procedure is shown.
TEST_F(CaixaImpressao, SharedRegisterCoversAllUsersAndShowsTheProcedureMessage)
{
    chave(210, "N");
    chave(55, "N");
    movimentos();
    // Replaces the outputs so the procedure returns a message, which must reach the operator
    // exactly once.
    db.proc("SP_CAIXA_MOVIMENTACAO").outputs({{"NOM", "TODOS"}, {"MEN", "Caixa sem movimento hoje"}});
    previa();
    TDMPrint dm;
    dm.ImprimirCaixa();
    // Switch 55 'N' resets the user to "0", so the user filter disappears from every statement.
    EXPECT_EQ(ImpParam.ImpCaixaUsuario, "0");
    ASSERT_EQ(operador.messages().size(), 1u);
    EXPECT_EQ(operador.messages()[0].texto, "Caixa sem movimento hoje");
    EXPECT_FALSE(db.statements().join('\n').contains("C.USUCOD=7"));
}

// Switch 210 'S': movement by movement; each movement's payment forms from the
// server, the balance running across the report, the sub-total only for a
// movement paid in more than one form.
TEST_F(CaixaImpressao, A4MovementLayoutRunsTheBalanceAcrossTheReport)
{
    chave(210, "S");
    chave(55, "S");
    // Movement layout: two movements, each of which will ask for its own payment forms.
    db.proc("SP_CAIXA_MOVIMENTACAO_GERAL")
        .rows({"CODIDO", "DAT", "DOC", "TIPO", "HIST", "EMP"},
              {{101, QDate(2024, 3, 1), "101", "VENDA", "VENDA BALCAO", 2}, {102, QDate(2024, 3, 1), "102", "SANGRIA", "RETIRADA", 2}})
        .outputs({{"NOM", "MARIA SILVA"}, {"MEN", ""}});
    // Totals row: 10 initial − 20 debit + 50 credit = 40 final, hence "40,00".
    db.proc("SP_CAIXA_MOVIMENTACAO_GERAL_TOTAL").rows({"FORDES", "SALINI", "VALDEB", "VALDCRE", "SALTOT"}, {{"DINHEIRO", "10.00", "20.00", "50.00", "40.00"}});
    // The first call answers movement 101 with two forms (30 + 20 = 50, so a sub-total is
    // printed). The chained second answer gives movement 102 a single form of −20.
    db.proc("SP_CAIXA_MOVIMENTACAO_GERAL_FORPAG")
        .rows({"FORMA", "DEBITO", "CREDITO", "TOTAL"}, {{"DINHEIRO", "0", "30.00", "30.00"}, {"PIX", "0", "20.00", "20.00"}})
        .then()
        .rows({"FORMA", "DEBITO", "CREDITO", "TOTAL"}, {{"DINHEIRO", "20.00", "0", "-20.00"}});
    db.on("CAIXA_FRENTE_OCORECIA").rows({"CAICOD", "CAIDAT", "CAIDOC", "VALTOT", "HISTORICO"}, {});
    previa();
    TDMPrint dm;
    dm.ImprimirCaixa();
    EXPECT_EQ(dm.ImpCaixaModo, "L");
    // Running balance 30, then 50 after PIX, then 30 after the withdrawal. The last value stays on
    // the object.
    EXPECT_EQ(dm.ImpCaixaSaldoCorrente, Money(30));
    int forpag = 0;
    for (const FakeCall& c : db.calls())
        if (c.sql.contains("SP_CAIXA_MOVIMENTACAO_GERAL_FORPAG")) ++forpag;
    // One payment-form call per movement.
    EXPECT_EQ(forpag, 2);
    for (const char* t : {"VENDA BALCAO", "RETIRADA", "RESUMO DE CAIXA", "OCORENCIAS", "Foma da Pagto", "50,00", "40,00"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(t))) << t << "\n" << texto.toStdString();
    // Running balance 30, 50, then 30 after the withdrawal.
    EXPECT_TRUE(texto.contains("30,00"));
}

// The thermal report: always grouped, on the cash-report printer, previewed.
TEST_F(CaixaImpressao, ThermalReportPreviews)
{
    chave(55, "S");
    movimentos();
    previa();
    // An empty register number must come back as "0".
    ImpParam.ImpCaixaNumero = "";
    // The chosen printer must survive the thermal path unchanged.
    ImpParam.ImpImpressora = "ESCOLHIDA";
    TDMPrint dm;
    // Preset to "L" to show that the thermal report forces "G" regardless.
    dm.ImpCaixaModo = "L";
    dm.ImprimirFechamentoCaixa();
    EXPECT_EQ(dm.ImpCaixaModo, "G");
    EXPECT_EQ(ImpParam.ImpCaixaNumero, "0");
    EXPECT_EQ(ImpParam.ImpImpressora, "ESCOLHIDA");
    for (const char* t : {"MOVIMENTAÇÃO DE CAIXA", "DINHEIRO", "PIX", "SALDO TOTAL", "110,00"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(t))) << t << "\n" << texto.toStdString();
}

// The closing report: A4 with its heading texts and no occurrences of another
// report, or thermal by switch 250; dates a sale receipt left behind do not matter.
TEST_F(CaixaImpressao, ClosingReportA4OrThermal)
{
    // This value is rejected by CaixaFiltroLer, yet the closing print must not throw, so the
    // closing path must not depend on it.
    ImpParam.ImpDataFinal = "14:22:05 12/03/2024";
    ImpParam.ImpFechamentoCodigo = "41";
    ImpParam.ImpCaixaNumero = "3";
    ImpParam.ImpUsuarioNome = "MARIA";
    ImpParam.ImpEmpresaNome = "LOJA CENTRO";
    ImpParam.ImpFechamentoTexto = "FECHAMENTO 41";
    // Matches the lancamentos statement. The SEQ 0 row is the earlier balance, with no date or
    // document.
    db.on("WHERE CODFECH=@CODFEC").rows({"SEQ", "CODIGO", "FORMA", "DAT", "DOC", "TIPO", "HIST", "DEBITO", "CREDITO", "TOTAL"},
                                         {{0, 1, "DINHEIRO", QVariant(), QVariant(), "SALDO ANTERIOR", "SALDO ANTERIOR", "0", "100.00", "100.00"},
                                          {2, 55, "DINHEIRO", QDateTime(QDate(2024, 3, 12), QTime(8, 30)), "55", "VENDA",
                                           "(Parcelado em 2X) - VENDA", "0", "40.00", "40.00"}});
    // 140 is the earlier 100 plus the sale's 40.
    db.on("MovSemSitua").rows({"FORMPAG", "FORMPAGTIPO", "VALOR"}, {{1, "DINHEIRO", "140.00"}});
    // An occurrence that must never be printed. The statement checks also confirm it is never
    // queried.
    db.on("CAIXA_FRENTE_OCORECIA").rows({"CAICOD", "CAIDAT", "CAIDOC", "VALTOT", "HISTORICO"}, {{9, QDate(2024, 1, 1), "9", "5.00", "DE OUTRO RELATORIO"}});
    // Both switch 250 values run in one test. clearCalls and texto.clear keep each run's
    // statements and text separate.
    for (const char* c250 : {"N", "S"}) {
        db.clearCalls();
        chave(250, c250);
        texto.clear();
        previa();
        TDMPrint dm;
        ASSERT_NO_THROW(dm.ImprimirCaixaFechamento()) << c250;
        const QString lote = db.statements().join('\n');
        // Closing 41, user 7 and register 3 come from the parameters set above.
        EXPECT_TRUE(lote.contains("DECLARE @EMP int=2,@CODFEC INT=41,@USU INT=7,@cax int=3"));
        EXPECT_TRUE(lote.contains("DECLARE @EMP int = 2,@cax int = 3,@Cfec int=41"));
        EXPECT_FALSE(lote.contains("CAIXA_FRENTE_OCORECIA"));
        for (const char* t : {"SALDO ANTERIOR", "(Parcelado em 2X) - VENDA", "140,00"})
            EXPECT_TRUE(texto.contains(QString::fromUtf8(t))) << c250 << t << "\n" << texto.toStdString();
        EXPECT_FALSE(texto.contains("DE OUTRO RELATORIO"));
        // Only the A4 layout carries the heading texts and the movement date.
        if (QString(c250) == "N") {
            for (const char* t : {"MARIA", "LOJA CENTRO", "FECHAMENTO 41", "12/03/2024 08:30", "RESUMO DA MOVIMENTAÇÃO"})
                EXPECT_TRUE(texto.contains(QString::fromUtf8(t))) << t << "\n" << texto.toStdString();
        } else {
            EXPECT_TRUE(texto.contains("SALDO TOTAL"));
        }
    }
}

// Printed directly, the closing reports and the cash voucher go to their own
// printer (the workstation's default), never to the one last chosen for a sale.
TEST_F(CaixaImpressao, DirectPrintsGoToThePrinterEachOneNames)
{
    // Fake registry with two printers, whose default is "balcao-a4".
    struct Impressoras : textprint::PrinterRegistry {
        QStringList names() override { return {"balcao-a4", "IMPRESSORA-DA-VENDA"}; }
        bool exists(const QString& n) override { return names().contains(n); }
        QString defaultPrinter() override { return "balcao-a4"; }
    } impressoras;
    std::vector<textprint::Job> jobs;
    textprint::setPrinters(&impressoras);
    // Records each job and reports success, so nothing reaches a real printer.
    textprint::setSender([&](const textprint::Job& j, QString*) {
        jobs.push_back(j);
        return true;
    });
    // The destructor restores the global registry and sender even when an ASSERT leaves the test
    // early.
    struct Limpar {
        ~Limpar()
        {
            textprint::setPrinters(nullptr);
            textprint::setSender({});
        }
    } limpar;
    ImpParam.ImpFechamentoCodigo = "41";
    db.on("WHERE CODFECH=@CODFEC").rows({"SEQ", "CODIGO", "FORMA", "DAT", "DOC", "TIPO", "HIST", "DEBITO", "CREDITO", "TOTAL"},
                                         {{0, 1, "DINHEIRO", QVariant(), QVariant(), "SALDO ANTERIOR", "SALDO ANTERIOR", "0", "100.00", "100.00"}});
    db.on("MovSemSitua").rows({"FORMPAG", "FORMPAGTIPO", "VALOR"}, {{1, "DINHEIRO", "100.00"}});
    // Voucher data: the movement's payment value and the movement row itself.
    db.on("From CAIXA_FRENTE_FORPAG,FORMA_PAGTO").rows({"VALOR", "FORMPAGTIPO"}, {{"30.00", "DINHEIRO"}});
    db.on("FROM CAIXA_FRENTE C").row({"CAICOD", "CAITIP", "CAIDAT", "CAIDOC", "HISTORICO", "USUARIO", "CLIENOME", "EMPCODIGO"},
                                     {4567, "SANGRIA", QDateTime(QDate(2024, 3, 1), QTime(10, 15)), "DOC-9", "TROCO", "MARIA", "JOSE", 2});
    ImpParam.ImpLancamentoCodigo = "4567";
    // Each case names the print method through a member-function pointer.
    struct Caso { const char* nome; const char* c250; void (TDMPrint::*imprimir)(); const char* impressora; };
    const Caso casos[] = {
        {"thermal closing report", "S", &TDMPrint::ImprimirCaixaFechamento, "balcao-a4"},
        {"cash voucher", "S", &TDMPrint::ImprimirComprovanteCaixa, "balcao-a4"},
        {"A4 closing report", "N", &TDMPrint::ImprimirCaixaFechamento, "balcao-a4"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        jobs.clear();
        chave(250, k.c250);
        ImpParam.ImpDireto = true;
        // Reset every iteration, so a print that reused it would send to this printer instead of
        // the default.
        ImpParam.ImpImpressora = "IMPRESSORA-DA-VENDA";   // the printer last chosen for a sale
        TDMPrint dm;
        (dm.*k.imprimir)();
        // Exactly one job is expected. On failure, the operator's last message explains why.
        ASSERT_EQ(jobs.size(), 1u) << operador.last().toStdString();
        EXPECT_EQ(jobs[0].printer, k.impressora);
        EXPECT_EQ(jobs[0].format, textprint::JobFormat::Pdf);
        // A direct print opens no dialog.
        EXPECT_TRUE(operador.dialogs().empty());
    }
}

// A server error reaches the caller; nothing is previewed.
TEST_F(CaixaImpressao, ServerErrorReachesTheCaller)
{
    chave(210, "N");
    chave(55, "S");
    // The procedure fails, and the error must propagate out of ImprimirCaixa.
    db.proc("SP_CAIXA_MOVIMENTACAO").error("Timeout expired");
    TDMPrint dm;
    EXPECT_ANY_THROW(dm.ImprimirCaixa());
    // Nothing was previewed after the failure.
    EXPECT_TRUE(operador.dialogs().empty());
}
