// The cash-register menu of the sale screen against the fake database.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "finance/UFechamentoCaixa.h"
#include "finance/URetiradaCaix.h"
#include "finance/UTransfCaixa.h"
#include "platform/db/DbError.h"
#include "printing/UDMPrint.h"
#include "sale/UCaixaMenu.h"
#include "sale/UDMPE.h"
#include "sale/UVendaEstado.h"
#include "platform/db/Pendencia.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ScriptedResponder.h"

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Fixture for the till menu functions. They run against a fake database, a scripted operator and
// globals that are reset in SetUp.
class CaixaMenu : public ::testing::Test {
protected:
    FakeDatabase db;
    ScriptedResponder operador;
    // The global DM1 points at this member for the test's life; TearDown sets it back to null.
    TDM1 dm;
    std::unique_ptr<TDMPE> pe;
    // Every print method passed to ImpressaoExecutar, in call order.
    std::vector<ImpressaoMetodo> impressos;
    std::vector<QString> fechamentosImpressos;   // each closing report: its code and heading
    // Value returned by ctx.ConexaoVerificar. Tests set it to false to make the server
    // unreachable.
    bool conectado = true;
    CaixaMenuContexto ctx;

    void SetUp() override
    {
        DM1 = &dm;
        pe = std::make_unique<TDMPE>();
        DMPE = pe.get();
        // Resets session, sale, closing, transfer and print globals, so values left by earlier
        // tests do not leak in.
        SessaoReiniciar();
        VendaEstadoReiniciar();
        FechamentoCaixaReiniciar();
        TransfCaixaReiniciar();
        ImpParamReiniciar();
        Sessao.EmpresaCodigo = 2;
        Sessao.UsuarioCodigo = 7;
        // The apostrophe in this name is what the closing batch must double, checked as D''ÁVILA.
        Sessao.UsuarioNome = QString::fromUtf8("D'ÁVILA");
        Sessao.EmpFantasia = "LOJA CENTRO";
        // CaixaNumero is a string; "3" becomes @CODCX INT=3 in the batch.
        Sessao.CaixaNumero = "3";
        // Records each print. For closing reports it also records "code|heading" taken from
        // ImpParam at that moment.
        ImpressaoExecutar = [this](ImpressaoMetodo m) {
            impressos.push_back(m);
            if (m == ImpressaoMetodo::CaixaFechamento)
                fechamentosImpressos.push_back(ImpParam.ImpFechamentoCodigo + u'|' + ImpParam.ImpFechamentoTexto);
        };
        ctx.ConexaoVerificar = [this] { return conectado; };
        // Which closing it is: the till's highest movement and the server's day.
        db.on("CAIMAX,CONVERT(char(8),GETDATE(),112) DIA").reply([this](const FakeCall&) {
            FakeAnswer a;
            a.columns = QStringList{"CAIMAX", "DIA"};
            a.rows = {{movimentoMaior, dia}};
            return a;
        });
    }
    // Default till state: highest movement 800 on day 20260511. The lost-closing test varies both.
    qint64 movimentoMaior = 800;
    QString dia = "20260511";
    void TearDown() override
    {
        ImpressaoExecutarReiniciar();
        DMPE = nullptr;
        DM1 = nullptr;
    }
    // Answers the switch query for one code with the given ABILIT. It matches on "CODIGO=n)", so
    // code 55 does not also answer code 550.
    void chave(int codigo, const char* abilit)
    {
        db.on(QStringLiteral("CODIGO=%1)").arg(codigo)).row({"ABILIT", "VALOR"}, {abilit, ""});
    }
    // Rebuilt on each call from the fake's log, so it reflects every call made so far.
    std::vector<FakeCall> fechamentos() const { return db.callsWith("INSERT INTO CAIXA_FECHAMENTO"); }
};

} // namespace

TEST_F(CaixaMenu, DirectClosingIsOneTransactionThatSumsTheEntriesItCloses)
{
    // The insert answers COD 41, which CaixaFechar returns as the string "41".
    db.on("INSERT INTO CAIXA_FECHAMENTO").row({"COD"}, {41});
    EXPECT_EQ(CaixaFechar(ctx), "41");

    ASSERT_EQ(fechamentos().size(), 1u);
    const QString sql = fechamentos().front().sql;
    // With XACT_ABORT ON, SQL Server rolls back the whole transaction on any run-time error, so a
    // failure leaves no half-closed till.
    EXPECT_TRUE(sql.contains("SET XACT_ABORT ON"));
    // The amount is read inside the transaction, under the same locks as the closing.
    EXPECT_LT(sql.indexOf("BEGIN TRANSACTION"), sql.indexOf("SELECT @VALOR="));
    // The amount comes from the payment-form rows of the register's open entries, before they are closed.
    EXPECT_TRUE(sql.contains("SELECT @VALOR=ISNULL(SUM(ISNULL(CF.VALCRED,0)-ISNULL(CF.VALDEBI,0)),0)\n"
                             "FROM CAIXA_FRENTE C WITH (UPDLOCK,HOLDLOCK)\n"
                             "INNER JOIN CAIXA_FRENTE_FORPAG CF ON CF.EMPCODIGO=C.EMPCODIGO AND CF.CAICOD=C.CAICOD\n"
                             "WHERE C.SITUA='A' AND C.EMPCODIGO=@EMP\nAND C.CAIXA=@CODCX"))
        << sql.toStdString();
    // Amounts must come only from the payment-form table's VALCRED/VALDEBI, never from entry
    // columns named VALCRE or VALDEB.
    EXPECT_FALSE(sql.contains("VALCRE,") || sql.contains("VALDEB,"));
    // The sum takes rows with SITUA='A'. Running it after the UPDATE that closes them would find
    // no open rows and sum zero.
    EXPECT_LT(sql.indexOf("SELECT @VALOR="), sql.indexOf("UPDATE CAIXA_FRENTE SET"));
    EXPECT_TRUE(sql.contains("VALUES(@EMP,1,@USU,GetDate(),@USU,@VALOR)"));
    // SCOPE_IDENTITY returns the identity made in this scope; @@IDENTITY could return one made by
    // a trigger's insert.
    EXPECT_TRUE(sql.contains("SELECT @COD=SCOPE_IDENTITY()"));
    EXPECT_FALSE(sql.contains("@@IDENTITY"));
    EXPECT_TRUE(sql.contains("DECLARE @COD INT,@EMP INT=2,@USU INT=7,@CODCX INT=3"));
    EXPECT_TRUE(sql.contains("UPDATE CAIXA_FRENTE_OCORECIA SET SITUA='F',CODFECH=@COD WHERE EMPCODIGO=@EMP AND SITUA='A'"));
    // The operator's name is embedded with its apostrophe doubled, so the string literal stays
    // intact.
    EXPECT_TRUE(sql.contains(QString::fromUtf8("VALUES(@EMP,@USU,21,@COD,@VALOR,'FECHAMENTO DE CAIXA - D''ÁVILA')")));
    // The code is selected only after COMMIT, so a returned code belongs to a committed closing.
    EXPECT_LT(sql.indexOf("COMMIT TRANSACTION"), sql.indexOf("SELECT @COD COD"));

    // A direct closing asks one confirmation, opens no dialog and does not call the
    // transfer-closing procedure.
    EXPECT_EQ(operador.questions(), std::vector<QString>{"Deseja mesmo Fechar este caixa?"});
    EXPECT_TRUE(operador.dialogs().empty());
    EXPECT_TRUE(db.callsWith("CAIXA_FRENTE_FEICHAR_TRANSF").empty());
    // One closing report is printed. Its parameters carry code, user, company, register and names
    // from the session, and it is not sent straight to the printer.
    EXPECT_EQ(impressos, std::vector<ImpressaoMetodo>{ImpressaoMetodo::CaixaFechamento});
    EXPECT_EQ(FechamentoCaixa.FechamentoCodigo, "41");
    EXPECT_EQ(ImpParam.ImpFechamentoCodigo, "41");
    EXPECT_EQ(ImpParam.ImpCaixaUsuario, "7");
    EXPECT_EQ(ImpParam.ImpEmpresa, "2");
    EXPECT_EQ(ImpParam.ImpCaixaNumero, "3");
    EXPECT_EQ(ImpParam.ImpUsuarioNome, QString::fromUtf8("D'ÁVILA"));
    EXPECT_EQ(ImpParam.ImpEmpresaNome, "LOJA CENTRO");
    EXPECT_FALSE(ImpParam.ImpDireto);
}

// Register "0" closes by the user's entries; any other number closes by register, and surrounding
// blanks are trimmed (" 4 " gives 4).
TEST(CaixaFechamentoLote, RegisterNumberChoosesWhoseEntriesClose)
{
    struct Caso {
        const char* caixa;
        const char* declaracao;
        const char* filtro;
    };
    const Caso casos[] = {
        {"0", "@CODCX INT=0", "AND USUCOD=@USU"},
        {"12", "@CODCX INT=12", "AND CAIXA=@CODCX"},
        {" 4 ", "@CODCX INT=4", "AND CAIXA=@CODCX"},
    };
    for (const Caso& c : casos) {
        const QStringList l = CaixaFechamentoLote(1, 5, c.caixa, "ANA");
        EXPECT_TRUE(l.join('\n').contains(c.declaracao)) << c.caixa;
        // The amount and the closing take the same entries.
        EXPECT_EQ(l.count(c.filtro), 1) << c.caixa;
        EXPECT_EQ(l.count(QString(c.filtro).replace("AND ", "AND C.")), 1) << c.caixa;
    }
    // Non-numeric, injected and negative register numbers are refused with DbError.
    for (const char* ruim : {"1;DROP TABLE CAIXA_FRENTE", "x", "-1"})
        EXPECT_THROW(CaixaFechamentoLote(1, 5, ruim, "ANA"), DbError) << ruim;
}

// An empty register number is replaced by "1", both in the session and in the batch.
TEST_F(CaixaMenu, EmptyRegisterNumberClosesRegisterOne)
{
    Sessao.CaixaNumero = "";
    db.on("INSERT INTO CAIXA_FECHAMENTO").row({"COD"}, {5});
    CaixaFechar(ctx);
    EXPECT_EQ(Sessao.CaixaNumero, "1");
    ASSERT_EQ(fechamentos().size(), 1u);
    EXPECT_TRUE(fechamentos().front().sql.contains("@CODCX INT=1"));
}

TEST_F(CaixaMenu, NoOrUnreachableServerClosesNothing)
{
    // First call: the operator declines, giving "0". Second call: the server is unreachable,
    // giving "0". Neither writes, opens a dialog or prints.
    operador.answer(false);
    EXPECT_EQ(CaixaFechar(ctx), "0");
    conectado = false;
    EXPECT_EQ(CaixaFechar(ctx), "0");
    EXPECT_TRUE(fechamentos().empty());
    EXPECT_TRUE(operador.dialogs().empty());
    EXPECT_TRUE(impressos.empty());
}

TEST_F(CaixaMenu, FailedBatchPrintsNothing)
{
    // A server error on the batch propagates as DbError. Nothing is printed and FechamentoCodigo
    // keeps its reset value "0".
    db.on("INSERT INTO CAIXA_FECHAMENTO").error("deadlock");
    EXPECT_THROW(CaixaFechar(ctx), DbError);
    EXPECT_TRUE(impressos.empty());
    EXPECT_EQ(FechamentoCaixa.FechamentoCodigo, "0");
}

TEST_F(CaixaMenu, CountingDialogClosesWhenSwitch238IsOn)
{
    // With ParamNumerario and switch 357 on, closing goes through the counting dialog instead of
    // the direct batch.
    Sessao.ParamNumerario = true;
    chave(357, "S");
    // A stale FechamentoConferido must not count: a rejected dialog calls no transfer closing.
    FechamentoCaixa.FechamentoConferido = true;   // left over from an earlier count
    operador.onModal("TFFechamentoCaixa", [](QDialog&) { return int(QDialog::Rejected); });
    CaixaFechar(ctx);
    EXPECT_TRUE(db.callsWith("CAIXA_FRENTE_FEICHAR_TRANSF").empty());

    // An accepted, counted dialog with code 88 makes CaixaFechar return "88". The transfers are
    // closed once with company 2 and user 7, and the direct insert and its print do not run.
    operador.onModal("TFFechamentoCaixa", [](QDialog&) {
        FechamentoCaixa.FechamentoConferido = true;
        FechamentoCaixa.FechamentoCodigo = "88";
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(CaixaFechar(ctx), "88");
    ASSERT_EQ(db.callsWith("CAIXA_FRENTE_FEICHAR_TRANSF").size(), 1u);
    EXPECT_EQ(db.callsWith("CAIXA_FRENTE_FEICHAR_TRANSF").front().sql, "EXEC CAIXA_FRENTE_FEICHAR_TRANSF 2,0,7,0,''");
    EXPECT_TRUE(fechamentos().empty());
    EXPECT_TRUE(impressos.empty());
}

TEST_F(CaixaMenu, TransferComesFirstOnTheSharedRegister)
{
    // With switch 55 "N" and 142 "S", the transfer dialog opens first with user 0. The closing
    // question that follows is declined.
    chave(55, "N");
    chave(142, "S");
    int usuarioDaTransferencia = -1;
    operador.onModal("TFTransfCaixa", [&](QDialog&) {
        usuarioDaTransferencia = TransfCaixa.TransfCaixaUsuario;
        return int(QDialog::Accepted);
    });
    operador.answer(false);
    CaixaFechar(ctx);
    EXPECT_EQ(usuarioDaTransferencia, 0);
    EXPECT_EQ(operador.dialogs(), std::vector<QString>{"TFTransfCaixa"});
    EXPECT_EQ(operador.questions().size(), 1u);
}

TEST_F(CaixaMenu, CashReportsChooseTheirPrint)
{
    struct Caso {
        bool a4;
        const char* chave55;
        const char* chave250;
        ImpressaoMetodo metodo;
        const char* usuario;
        const char* caixa;
    };
    const Caso casos[] = {
        {false, "S", "N", ImpressaoMetodo::FechamentoCaixa, "7", "3"},
        {false, "N", "N", ImpressaoMetodo::FechamentoCaixa, "0", "3"},
        {true, "S", "S", ImpressaoMetodo::FechamentoCaixa, "7", "0"},
        {true, "N", "N", ImpressaoMetodo::Caixa, "0", "0"},
    };
    for (const Caso& c : casos) {
        // Rules are cleared on each case, so switch answers from the previous case cannot linger.
        db.clearRules();
        chave(55, c.chave55);
        chave(250, c.chave250);
        impressos.clear();
        // Set beforehand so the test can see each report clear it.
        ImpParam.ImpDataInicial = "20240101";
        // Case table: the thermal report always keeps register 3. Switch 55 "S" puts user 7,
        // otherwise 0. On A4, switch 250 "S" with 55 "S" gives the closing report with register 0,
        // and both "N" give the plain Caixa report.
        c.a4 ? CaixaA4Imprimir() : CaixaTermicaImprimir();
        EXPECT_EQ(impressos, std::vector<ImpressaoMetodo>{c.metodo});
        EXPECT_EQ(ImpParam.ImpCaixaUsuario, c.usuario);
        EXPECT_EQ(ImpParam.ImpCaixaNumero, c.caixa);
        EXPECT_EQ(ImpParam.ImpCaixaSituacao, "A");
        EXPECT_EQ(ImpParam.ImpEmpresa, "2");
        EXPECT_TRUE(ImpParam.ImpDataInicial.isEmpty());
        EXPECT_FALSE(ImpParam.ImpDireto);
    }
}

TEST_F(CaixaMenu, MovementAndTransferDialogsGetTheirInputs)
{
    // With switch 55 "S", the movement dialog receives the session's user "7" and company "2" as
    // strings.
    chave(55, "S");
    QString usuario, empresa;
    operador.onModal("TFRetiradaCaix", [&](QDialog&) {
        usuario = RetiradaCaix.RetiradaUsuario;
        empresa = RetiradaCaix.RetiradaEmpresa;
        return int(QDialog::Accepted);
    });
    CaixaLancamentoAbrir(ctx);
    EXPECT_EQ(usuario, "7");
    EXPECT_EQ(empresa, "2");

    // With the server unreachable, the transfer dialog is not opened; with it reachable, the
    // transfer takes user 7.
    conectado = false;
    CaixaTransferenciaAbrir(ctx);
    EXPECT_EQ(operador.dialogs(), std::vector<QString>{"TFRetiradaCaix"});
    conectado = true;
    CaixaTransferenciaAbrir(ctx);
    EXPECT_EQ(TransfCaixa.TransfCaixaUsuario, 7);
}

namespace {
// Runs the external pdftotext tool in layout mode and waits up to 20 seconds. It returns the
// standard output, which is empty if the tool is absent or fails.
QString PdfTexto(const QString& caminho)
{
    QProcess p;
    p.start("pdftotext", {"-layout", caminho, "-"});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

TEST_F(CaixaMenu, TotalOfSalesPreviewsTheDaysSales)
{
    QTemporaryDir pasta;
    const QString pdf = pasta.filePath("vendas.pdf");
    db.on("From SAIDA LEFT JOIN CLIENTE")
        .rows({"CLIENTE", "PEDIDO", "SAIDATA", "SAIDVALPROD", "VENDENOME", "TIPSAIDNOME", "VALTOTAL", "DESCONTO"},
              {{QString::fromUtf8("D'ÁVILA"), 1501, "2024-05-02", "1234.50", "JOANA", "VENDA", "1234.50", "0"},
               {"CONSUMIDOR", 1502, "2024-05-02", "100.00", "JOANA", "VENDA", "90.00", "-10.00"}});
    db.on("FROM PARCELSAIDA").rows({"FORMPAGTIPO", "VALOR"}, {{"DINHEIRO", "1324.50"}});
    // Instead of showing a preview, the handler emits paintRequested with a PDF printer, so the
    // report is drawn into a file the test can read.
    operador.onModal("QPrintPreviewDialog", [&](QDialog& d) {
        QPrinter impressora;
        impressora.setOutputFormat(QPrinter::PdfFormat);
        impressora.setOutputFileName(pdf);
        emit static_cast<QPrintPreviewDialog&>(d).paintRequested(&impressora);
        return int(QDialog::Accepted);
    });
    TotalVendasImprimir(ctx);

    // The queries use the client's current date in yyyyMMdd form, so the expected text is built
    // the same way.
    const QString hoje = QDate::currentDate().toString("yyyyMMdd");
    ASSERT_EQ(db.callsWith("From SAIDA LEFT JOIN CLIENTE").size(), 1u);
    const QString vendas = db.callsWith("From SAIDA LEFT JOIN CLIENTE").front().sql;
    EXPECT_TRUE(vendas.contains("SELECT @COD=CLIENT FROM PARAMPROG WHERE EMPCODIGO=2"));
    EXPECT_TRUE(vendas.contains("USUARIO_CONTVEND.USUCOD=7 Where SAIDA.EMPCODIGO=2 and CANCELADO='N' and USUACESSA='S' and "
                                "GERVEND='S' and SAIDATA='" + hoje + "' Order by PEDIDO"));
    const QString formas = db.callsWith("FROM PARCELSAIDA").front().sql;
    EXPECT_TRUE(formas.contains("S.SAIDATA='" + hoje + "' AND S.CANCELADO='N' AND P.EMPCODIGO=2 AND VENDSTAT='S' AND GERVEND='S' "
                                "GROUP BY FORMPAGTIPO"));

    const QString texto = PdfTexto(pdf);
    // Amounts appear with Brazilian separators: 1234.50 becomes 1.234,50 and the discount -10.00
    // becomes -10,00.
    for (const char* esperado : {"LOJA CENTRO", "Relatório de Vendas do Dia", "Vlr. Total", "Vendedor", "D'ÁVILA", "1501",
                                 "1.234,50", "1.324,50", "DINHEIRO", "-10,00"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado << "\n" << texto.toStdString();
}

TEST_F(CaixaMenu, DayWithoutSalesStillPrintsAndUnreachableServerStops)
{
    // A day with no rows still opens the preview.
    db.on("From SAIDA LEFT JOIN CLIENTE").rows({"CLIENTE", "PEDIDO", "SAIDATA", "SAIDVALPROD", "VENDENOME", "TIPSAIDNOME", "VALTOTAL",
                                                "DESCONTO"});
    db.on("FROM PARCELSAIDA").rows({"FORMPAGTIPO", "VALOR"});
    TotalVendasImprimir(ctx);
    EXPECT_EQ(operador.dialogs(), std::vector<QString>{"QPrintPreviewDialog"});

    // Unreachable server: no database call at all and no further dialog.
    conectado = false;
    db.clearCalls();
    TotalVendasImprimir(ctx);
    EXPECT_TRUE(db.calls().empty());
    EXPECT_EQ(operador.dialogs().size(), 1u);
}

// Switch 357 closes the pending cash transfers first, as the direct closing
// always did: before the till is looked at, so a till that holds only
// transfers still gets them closed, and before the closing's batch otherwise.
TEST_F(CaixaMenu, Switch357ClosesThePendingTransfersBeforeTheTillIsLookedAt)
{
    chave(357, "S");
    for (const bool vazio : {true, false}) {
        SCOPED_TRACE(vazio ? "empty till" : "till with entries");
        db.clearCalls();
        // VAZIO "S" means the till has nothing open; in that case CaixaFechar returns "0" without
        // inserting a closing.
        db.on("THEN 'N' ELSE 'S' END VAZIO").row({"VAZIO"}, {vazio ? "S" : "N"});
        db.on("INSERT INTO CAIXA_FECHAMENTO").row({"COD"}, {41});
        EXPECT_EQ(CaixaFechar(ctx), vazio ? "0" : "41");
        const QStringList s = db.statements();
        // Index of the first statement containing the fragment, or -1 when none does.
        const auto posicao = [&s](const char* trecho) {
            for (int i = 0; i < s.size(); ++i)
                if (s[i].contains(QLatin1String(trecho))) return i;
            return -1;
        };
        ASSERT_GE(posicao("EXEC CAIXA_FRENTE_FEICHAR_TRANSF 2,0,7,0,''"), 0);
        // The transfer procedure runs before the emptiness check in both passes, including the
        // pass where the till is empty.
        EXPECT_LT(posicao("EXEC CAIXA_FRENTE_FEICHAR_TRANSF"), posicao("END VAZIO"));
        EXPECT_EQ(posicao("INSERT INTO CAIXA_FECHAMENTO") >= 0, !vazio);
    }
}

// A closing whose answer was lost and whose outcome could not be told, found
// written at the next start, is told there and is that closing only. The
// next "Fechar Caixa" is the operator's new move and goes: after the day's
// sales (or on another day) the pending transfers and the till are closed
// again and its own report is printed; with nothing moved since, the till
// has nothing open and the operator reads that nothing was closed (the
// counting dialog finds it closed and closes nothing). The earlier closing's
// report, never printed, is printed once before, under its own code and headed
// as the earlier closing's; never as the later one's.
TEST_F(CaixaMenu, AClosingFoundWrittenAtTheStartNeverAnswersALaterOne)
{
    struct Caso {
        const char* nome;
        qint64 movimento;   // the till's highest movement at the later closing
        const char* dia;    // the server's day then
        bool outro;         // the till moved since: another closing is made
    };
    const Caso casos[] = {
        {"the evening after the day's sales", 815, "20260511", true},
        {"the next day, new sales", 800, "20260512", true},
        {"asked again, nothing moved", 800, "20260511", false},
    };
    // Each case runs once with a direct closing and once with a blind count through the dialog.
    for (const bool contando : {false, true}) {
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(contando ? "blind count, " : "direct, ") + c.nome);
            QTemporaryDir pasta;
            // Each case gets a fresh journal, no pending entries, a reset closing state and the
            // base till state 800 on 20260511.
            Db::DiarioAbrir(pasta.filePath("Pendencias.json"));
            Db::PendentesLimpar();
            FechamentoCaixaReiniciar();
            db.clearCalls();
            movimentoMaior = 800;
            dia = "20260511";
            chave(357, "S");
            Sessao.ParamNumerario = contando;
            db.on("INSERT INTO CAIXA_FECHAMENTO").row({"COD"}, {42});
            // The first closing's write (the transfers' close after a count) is lost, and so is its check.
            db.on(contando ? "CAIXA_FRENTE_FEICHAR_TRANSF" : "INSERT INTO CAIXA_FECHAMENTO").row({"COD"}, {41}).lost().once();
            db.on(kChecagemToken).dropped().once();
            operador.onModal("TFFechamentoCaixa", [](QDialog&) {
                FechamentoCaixa.FechamentoConferido = true;
                FechamentoCaixa.FechamentoCodigo = "41";
                return int(QDialog::Accepted);
            });
            // With both answer and check lost, the first closing ends in DbError.
            EXPECT_THROW(CaixaFechar(ctx), DbError);
            // The counting dialog closes what the till holds open; a till the
            // earlier closing left with nothing open is told and not closed.
            bool aberto = true;
            // The second counting dialog closes, with code 42, only if the till was left open.
            operador.onModal("TFFechamentoCaixa", [&aberto](QDialog&) {
                FechamentoCaixa.FechamentoConferido = aberto;
                FechamentoCaixa.FechamentoCodigo = aberto ? "42" : "0";
                return int(QDialog::Accepted);
            });
            // The next start finds it written and tells it.
            Db::DiarioRecarregar();
            operador.clear();
            Db::DiarioAcertar();
            EXPECT_TRUE(operador.texts().join('|').contains("foi gravado")) << operador.texts().join('|').toStdString();
            operador.clear();
            impressos.clear();
            fechamentosImpressos.clear();
            // Calls from here on belong to the later closing only.
            const size_t antes = db.calls().size();
            movimentoMaior = c.movimento;
            dia = c.dia;
            aberto = c.outro;
            db.on("THEN 'N' ELSE 'S' END VAZIO").row({"VAZIO"}, {c.outro ? "N" : "S"});
            // Example: movement 815 on the same day, or a new day, closes again as 42. Nothing
            // moved returns "0".
            EXPECT_EQ(CaixaFechar(ctx), c.outro ? "42" : "0") << operador.texts().join('|').toStdString();
            size_t transferencias = 0, fechamentos = 0;
            const std::vector<FakeCall> todas = db.calls();
            for (size_t i = antes; i < todas.size(); ++i) {
                transferencias += todas[i].contains("EXEC CAIXA_FRENTE_FEICHAR_TRANSF 2,0,7,0,''");
                fechamentos += todas[i].contains("INSERT INTO CAIXA_FECHAMENTO");
            }
            // Directly, the pending transfers are closed before the till is read (a new move goes whole).
            EXPECT_EQ(transferencias, c.outro || !contando ? 1u : 0u);
            EXPECT_EQ(fechamentos, c.outro && !contando ? 1u : 0u);
            if (!contando) {
                // The earlier report is printed first under 41 with its own heading; a new closing
                // then prints "42|" with an empty heading.
                std::vector<QString> esperados{QString::fromUtf8("41|Fechamento anterior nº 41")};
                if (c.outro) esperados.push_back("42|");
                EXPECT_EQ(fechamentosImpressos, esperados);
                if (!c.outro) EXPECT_TRUE(operador.texts().join('|').contains("nada foi fechado")) << operador.texts().join('|').toStdString();
            }
            Db::DiarioFechar();
        }
    }
    // Restores the counting flag so tests after this one start in direct mode.
    Sessao.ParamNumerario = false;
}
