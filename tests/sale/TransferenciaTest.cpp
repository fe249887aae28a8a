// Stock between shops on the sale screen: the transfer panel, its menu, the
// stock per deposit with its withdrawals and the short-stock dialog.
#include "core/Sessao.h"
#include "TransferenciaTeste.h"
#include "core/UAltenticarUsu.h"
#include "core/UDM1.h"
#include "printing/UDMPrint.h"
#include "sale/UCaixaMenu.h"
#include "sale/UConfVenda.h"
#include "sale/UDMPE.h"
#include "sale/UEstoqInfo.h"
#include "sale/UTabelaModelo.h"
#include "sale/UTransferencias.h"
#include "sale/UVendaEstado.h"
#include "platform/db/Pendencia.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>


namespace {


// Each test gets its own fake server, scripted operator and data modules. SetUp points the globals
// the sale code reads (DM1, DMPE, session, sale and transfer state) at them or resets them,
// because those globals outlive a single test.
class Transferencias : public ::testing::Test {
protected:
    // Answers statements by the rules set with on() and proc() and records every call, so tests
    // check both what reached the server and how often. A newer rule for the same statement takes
    // over from an older one, which FailedReload and ReceiveRefusals rely on.
    FakeDatabase db;
    // Stands in for the operator: queued answer() values reply to questions in order, onModal()
    // runs a lambda in place of the named dialog, and every text shown is kept for texts(),
    // questions() and last().
    ScriptedResponder operador;
    TDM1 dm;
    // Held by pointer so DMPE can point into it; TearDown clears DMPE before the fixture destroys
    // it.
    std::unique_ptr<TDMPE> pe;
    // Each print request in order, captured by the ImpressaoExecutar hook set in SetUp, so no real
    // print runs.
    std::vector<ImpressaoMetodo> impressos;
    // Bumped by every TransferenciasMostrar call that gets past the ready and connection checks,
    // whether the list reloads, stays unchanged or fails to load: ListReloads reaches 2 after one
    // reload and one unchanged call.
    int timerReiniciado = 0;
    // Bumped through ctx.ListaMostrar; in ListReloads it matches the four reloads and ignores the
    // unchanged call.
    int listaMostrada = 0;
    // Callbacks through which the transfer functions reach back into the screen; tests replace the
    // ones they watch with counters.
    TransferenciaContexto ctx;

    // The session values are set after the resets, which would otherwise wipe them. Company 2 is
    // the screen's shop that the lists filter on, user 7 is who marks a separation, and order 15
    // is the sale the short-stock dialog reads.
    void SetUp() override
    {
        // Points the global module at this fixture's instance; TearDown sets it back to null
        // before dm is destroyed.
        DM1 = &dm;
        pe = std::make_unique<TDMPE>();
        DMPE = pe.get();
        SessaoReiniciar();
        VendaEstadoReiniciar();
        TransferenciaReiniciar();
        AutenticarReiniciar();
        ImpParamReiniciar();
        EstoqInfoReiniciar();
        ConfVendaReiniciar();
        Sessao.EmpresaCodigo = 2;
        Sessao.UsuarioCodigo = 7;
        Sessao.VendaPedido = "15";
        // Without this TransferenciasMostrar returns at once and loads nothing, as
        // NothingBeforeStartUpOrWithoutServer shows.
        Venda.TelaPronta = true;
        // The lambda captures this, so TearDown must restore the default with
        // ImpressaoExecutarReiniciar before the fixture is gone.
        ImpressaoExecutar = [this](ImpressaoMetodo m) { impressos.push_back(m); };
        ctx.TimerReiniciar = [this] { ++timerReiniciado; };
        ctx.ListaMostrar = [this] { ++listaMostrada; };
    }
    // Undoes what SetUp pointed at this fixture, so no global keeps the address of a member once
    // the fixture is destroyed.
    void TearDown() override
    {
        ImpressaoExecutarReiniciar();
        DMPE = nullptr;
        DM1 = nullptr;
    }
    // Only the row load starts with "select CODMOV,CODPRO"; the count probe starts with "select
    // COUNT", so this counts reloads and not change checks.
    size_t cargas() const { return db.callsWith("select CODMOV,CODPRO").size(); }
    // One pending transfer, 15, of company 3, not sent yet.
    void listaCarregada()
    {
        // Values follow kTransferenciaColunas; the 3 is the transfer's company and the final "N"
        // its sent flag, as the menu tests read them.
        db.on("select CODMOV,CODPRO").rows(kTransferenciaColunas, {{15, 77, "2", "2024-05-02", "TINTA", "789", "LOJA D'OESTE", QVariant(), 0, 3, "N"}});
        // The check made just before a write then finds nothing sent and nobody receiving, so
        // sends and receives reach the procedure unless a test overrides this rule.
        situacao(0, 0);
        TransferenciasMostrar("E", ctx);
        TransferenciaMenu m;
        // Preparing the menu on row 0 makes that row the current transfer: its company, number and
        // product name land in Transferencia, where the send, receive, separation and print calls
        // that follow read them.
        TransferenciaMenuPreparar(m, 0);
    }
    // What the server holds of transfer 15 (one product): sent, received by.
    void situacao(int enviados, int recebeu)
    {
        // USUREC is the receiving user (0 for none), PRODUTOS the transfer's product count and
        // ENVIADOS how many of them are sent, so {0,1,1} reads as fully sent and not yet received.
        db.on("Select M.USUREC").row({"USUREC", "PRODUTOS", "ENVIADOS"}, {recebeu, 1, enviados});
    }
    void autenticar(int usuario)
    {
        // A user of 0 or less stands for a cancelled login: the dialog is rejected and
        // AutenticarOk is false, which ReceiveRefusals expects to end the action silently with
        // ui::Abort.
        operador.onModal("TFAltenticarUsu", [usuario](QDialog&) {
            Autenticar.AutenticarOk = usuario > 0;
            Autenticar.AutenticarUsuario = usuario;
            return int(usuario > 0 ? QDialog::Accepted : QDialog::Rejected);
        });
    }
};

} // namespace

// The list is read only when the mode, the row count or the newest date differs from the previous
// call; the count query is the probe run on each call.
TEST_F(Transferencias, ListReloadsOnlyWhenModeCountOrLatestDateChange)
{
    // Chained answers are given one per call: 2 at 10:00 twice, then count 3, then date 11:30,
    // then the same figures again for the switch to mode R.
    db.on("select COUNT(CODMOV) QUANT")
        .row({"QUANT", "DATA"}, {2, "2024-05-02 10:00:00"})
        .then()
        .row({"QUANT", "DATA"}, {2, "2024-05-02 10:00:00"})
        .then()
        .row({"QUANT", "DATA"}, {3, "2024-05-02 10:00:00"})
        .then()
        .row({"QUANT", "DATA"}, {3, "2024-05-02 11:30:00"})
        .then()
        .row({"QUANT", "DATA"}, {3, "2024-05-02 11:30:00"});
    db.on("select CODMOV,CODPRO").rows(kTransferenciaColunas);

    EXPECT_TRUE(TransferenciasMostrar("E", ctx));
    // Same count and date as before: no load and false is returned, yet the timer is still
    // restarted.
    EXPECT_FALSE(TransferenciasMostrar("E", ctx));
    EXPECT_EQ(cargas(), 1u);
    // An unchanged panel keeps counting.
    EXPECT_EQ(timerReiniciado, 2);
    EXPECT_TRUE(TransferenciasMostrar("E", ctx));   // one more transfer
    EXPECT_TRUE(TransferenciasMostrar("E", ctx));   // a newer one
    // Count and date match the previous call, but the mode moved from E to R, which alone forces a
    // reload.
    EXPECT_TRUE(TransferenciasMostrar("R", ctx));   // the other list, same figures
    EXPECT_EQ(cargas(), 4u);
    EXPECT_EQ(listaMostrada, 4);
    EXPECT_EQ(Venda.TransferenciaModo, "R");
}

// Send mode keeps transfers whose DEPRET deposit belongs to company 2 and joins the DEPENV deposit
// for display. Receive mode is the mirror. Both keep only rows with USUREC=0, not yet received.
TEST_F(Transferencias, StatementsOfEachMode)
{
    const QString enviar = TransferenciaListaSql("E", 2);
    EXPECT_TRUE(enviar.contains("EXISTS(SELECT DEPOSITO FROM DEPOSITO WHERE DEPOSITO=DEPRET AND DEPOSITO.EMPCODIGO=2) and "
                                "CODPRO=PRODUTO and DEPENV=DEPOSITO and USUREC=0 Order by CODMOV"));
    const QString receber = TransferenciaContagemSql("R", 2);
    EXPECT_TRUE(receber.startsWith("select COUNT(CODMOV) QUANT,MAX(DATMOV) DATA from MOV_ESTOQUE_PROD,PRODUTO,DEPOSITO,MOV_ESTOQUE"));
    EXPECT_TRUE(receber.contains("WHERE DEPOSITO=DEPENV AND DEPOSITO.EMPCODIGO=2) and CODPRO=PRODUTO and DEPRET=DEPOSITO and USUREC=0"));
    EXPECT_EQ(TransferenciaDepositoTitulo("E"), "Enviar para");
    EXPECT_EQ(TransferenciaDepositoTitulo("R"), "Receber de");
}

TEST_F(Transferencias, NothingBeforeStartUpOrWithoutServer)
{
    Venda.TelaPronta = false;
    EXPECT_FALSE(TransferenciasMostrar("E", ctx));
    Venda.TelaPronta = true;
    // A failing connection check is handled like an unready screen: no statement reaches the
    // server and the timer is not restarted.
    ctx.ConexaoVerificar = [] { return false; };
    EXPECT_FALSE(TransferenciasMostrar("E", ctx));
    EXPECT_TRUE(db.calls().empty());
    EXPECT_EQ(timerReiniciado, 0);
    EXPECT_EQ(Venda.Param.VendaDeposito, "1");
}

TEST_F(Transferencias, FailedReloadKeepsTheLastRowsMarkedAsNotCurrent)
{
    // Call 1 loads the row. Call 2 sees count 2 and a newer date, and its load fails with timeout.
    // Call 3 sees the same figures, because the last chained answer repeats, and loads again only
    // because the previous load failed.
    db.on("select COUNT(CODMOV) QUANT").row({"QUANT", "DATA"}, {1, "2024-05-02"}).then().row({"QUANT", "DATA"}, {2, "2024-05-03"});
    db.on("select CODMOV,CODPRO").rows(kTransferenciaColunas, {{15, 77, "2", "2024-05-02", "TINTA", "789", "LOJA", QVariant(), 0, 3, "N"}}).then().error("timeout");
    // Filled through ListaMostrar from the transfer state, standing in for the screen's grid so
    // the test sees which rows survive a failed load.
    TabelaModelo grade(TransferenciaColunas("E"));
    ctx.ListaMostrar = [&] { TransferenciasGradePreencher(grade); };
    EXPECT_TRUE(TransferenciasMostrar("E", ctx));
    EXPECT_FALSE(Transferencia.Desatualizada);

    // The next change fails to load: the row stays, marked, and the counter goes on.
    EXPECT_TRUE(TransferenciasMostrar("E", ctx));
    EXPECT_TRUE(Transferencia.Desatualizada);
    EXPECT_TRUE(Transferencia.Erro.contains("timeout"));
    ASSERT_EQ(grade.rowCount(), 1);
    EXPECT_EQ(grade.valor(0, 1).toInt(), 15);
    EXPECT_EQ(timerReiniciado, 2);
    // Nothing changed since, but the failed load is tried again.
    EXPECT_TRUE(TransferenciasMostrar("E", ctx));
    // Three loads: the first, the failed one, and its retry with unchanged figures.
    EXPECT_EQ(cargas(), 3u);

    // The other list failing shows none of this one's rows, still marked.
    EXPECT_TRUE(TransferenciasMostrar("R", ctx));
    // The kept rows belong to the E list, so a failed load of the R list shows none of them.
    EXPECT_EQ(grade.rowCount(), 0);
    EXPECT_TRUE(Transferencia.Desatualizada);

    // The count failing too is a failed load; a load that works clears the mark.
    db.on("select COUNT(CODMOV) QUANT").error("Login failed").then().row({"QUANT", "DATA"}, {0, QVariant()});
    db.on("select CODMOV,CODPRO").rows(kTransferenciaColunas);
    // A failing count is itself a failed load: false is returned and the error is kept in
    // Transferencia.Erro.
    EXPECT_FALSE(TransferenciasMostrar("R", ctx));
    EXPECT_TRUE(Transferencia.Erro.contains("Login failed"));
    EXPECT_TRUE(TransferenciasMostrar("R", ctx));
    EXPECT_FALSE(Transferencia.Desatualizada);
    // Six calls in this test, each one past the ready and connection checks, including the one
    // whose count failed.
    EXPECT_EQ(timerReiniciado, 6);
}

// The rule on CODIGO=131 acts as the switch: without it neither send nor receive is offered,
// though the entry texts and the current transfer's fields are still filled.
TEST_F(Transferencias, MenuOffersSendOrReceiveOnlyWithSwitch131)
{
    db.on("select CODMOV,CODPRO").rows(kTransferenciaColunas, {{15, 77, "2", "2024-05-02", "TINTA", "789", "LOJA", QVariant(), 0, 3, "S"}});
    db.on("select COUNT(CODMOV) QUANT").row({"QUANT", "DATA"}, {1, "2024-05-02"});
    TransferenciasMostrar("E", ctx);

    TransferenciaMenu m;
    TransferenciaMenuPreparar(m, 0);
    EXPECT_FALSE(m.enviar);
    EXPECT_FALSE(m.receber);
    EXPECT_EQ(m.enviarTexto, QString::fromUtf8("Enviar Transferencia - Nº 15"));
    EXPECT_EQ(m.listagemTexto, QString::fromUtf8("Listagem de Transf. - Nº 15"));
    EXPECT_EQ(Transferencia.Empresa, "3");
    EXPECT_EQ(Transferencia.ProdutoNome, "TINTA");

    db.on("CODIGO=131)").row({"ABILIT", "VALOR"}, {"S", ""});
    TransferenciaMenuPreparar(m, 0);
    EXPECT_TRUE(m.enviar && m.separar && m.listagem);
    EXPECT_FALSE(m.receber);
    // The same row in receive mode offers only receiving; send, separation and listing belong to
    // mode E.
    Venda.TransferenciaModo = "R";
    TransferenciaMenuPreparar(m, 0);
    EXPECT_TRUE(m.receber);
    EXPECT_FALSE(m.enviar || m.separar || m.listagem);
    // -1 means no focused row, and the whole menu is disabled.
    TransferenciaMenuPreparar(m, -1);
    EXPECT_FALSE(m.habilitado);
}

TEST_F(Transferencias, SendIsOffForATransferAlreadySent)
{
    // 15 has two products, one sent; 16 has both sent.
    db.on("select CODMOV,CODPRO").rows(kTransferenciaColunas, {{15, 77, "2", "2024-05-02", "TINTA", "789", "LOJA", QVariant(), 0, 3, "S"},
                                                {15, 78, "1", "2024-05-02", "ROLO", "790", "LOJA", QVariant(), 0, 3, "N"},
                                                {16, 77, "1", "2024-05-02", "TINTA", "789", "LOJA", QVariant(), 0, 3, "S"},
                                                {16, 79, "1", "2024-05-02", "PINCEL", "791", "LOJA", QVariant(), 0, 3, "S"}});
    db.on("select COUNT(CODMOV) QUANT").row({"QUANT", "DATA"}, {4, "2024-05-02"});
    db.on("CODIGO=131)").row({"ABILIT", "VALOR"}, {"S", ""});
    TransferenciasMostrar("E", ctx);
    struct Caso {
        int linha;
        bool enviar;
    };
    for (const Caso c : {Caso{0, true}, Caso{1, true}, Caso{2, false}, Caso{3, false}}) {
        TransferenciaMenu m;
        TransferenciaMenuPreparar(m, c.linha);
        // enviar says the entry is shown and enviarHabilitado whether it can be chosen, which
        // follows the whole transfer. 15 still has a product not sent, so both its rows are on; 16
        // has all sent, so both are off.
        EXPECT_TRUE(m.enviar);
        EXPECT_EQ(m.enviarHabilitado, c.enviar) << c.linha;
    }
    // Learnt from the server after the rows were read (a reload that failed).
    Transferencia.Feitas.insert("E|3|15");
    TransferenciaMenu m;
    TransferenciaMenuPreparar(m, 0);
    // An entry in Feitas keyed mode|company|number turns send off even though row 0 itself still
    // reads as sent only in part.
    EXPECT_FALSE(m.enviarHabilitado);
    // A send whose outcome is unknown is settled by choosing it again.
    Db::PendenteGuardar(TransferenciaEstoqueRegistro(3, 16), Db::Pendente{"o envio", {}, {}, [] { return Db::Conferencia{}; }});
    // A pending record of unknown outcome for company 3, transfer 16 turns send back on for row 2,
    // so choosing it again can settle that outcome.
    TransferenciaMenuPreparar(m, 2);
    EXPECT_TRUE(m.enviarHabilitado);
}

TEST_F(Transferencias, SendReauthenticatesAgainstTheTransfersCompanyAndRecordsTheAuthoriser)
{
    listaCarregada();
    autenticar(9);
    db.on("USUARIO_EMPRESA").row({"LOC"}, {"S"});
    db.proc("SP_MOV_ESTOQ_ENVREC").outputs({{"CHE", "S"}, {"MEN", ""}});
    operador.answer(true);    // send
    operador.answer(true);    // print it
    const size_t antes = cargas();
    // Expected order: confirm the send, log in as 9, check user 9 against company 3 (the
    // transfer's, not the session's 2), call the procedure, ask to print, then reload the list
    // once.
    TransferenciaEnviarReceber(true, ctx);

    EXPECT_EQ(operador.questions(), (std::vector<QString>{"Deseja mesmo enviar a Transferencia 15?",
                                                         "Deseja imprimir este envio da Transferencia 15?"}));
    ASSERT_EQ(db.callsWith("USUARIO_EMPRESA").size(), 1u);
    EXPECT_TRUE(db.callsWith("USUARIO_EMPRESA").front().sql.contains(
        "if exists(select USUCOD from USUARIO_EMPRESA where USUCOD=9 and EMPCODIGO=3) SET @LOC='S'"));
    ASSERT_EQ(db.callsTo("SP_MOV_ESTOQ_ENVREC").size(), 1u);
    // The procedure gets the transfer (COD), its company (EMP) and the user who logged in (USU)
    // rather than session user 7; OPE is E for a send and R for a receive.
    const FakeCall c = db.callsTo("SP_MOV_ESTOQ_ENVREC").front();
    EXPECT_EQ(c.input("COD").toInt(), 15);
    EXPECT_EQ(c.input("EMP").toInt(), 3);
    EXPECT_EQ(c.input("USU").toInt(), 9);
    EXPECT_EQ(c.input("TIP").toString(), "U");
    EXPECT_EQ(c.input("OPE").toString(), "E");
    // The authoriser is kept in the session as text.
    EXPECT_EQ(Sessao.UsuarioAutorizador, "9");
    EXPECT_EQ(impressos, std::vector<ImpressaoMetodo>{ImpressaoMetodo::Transferencia});
    // The print parameters come from the current transfer that the menu on row 0 set.
    EXPECT_EQ(ImpParam.ImpTransferencia, "15");
    EXPECT_EQ(ImpParam.ImpEmpresa, "3");
    EXPECT_EQ(ImpParam.ImpTransfLayout, "A4T");
    // Exactly one reload after the write, so the list shows the send.
    EXPECT_EQ(cargas(), antes + 1);
}

TEST_F(Transferencias, ReceiveRefusals)
{
    listaCarregada();
    db.proc("SP_MOV_ESTOQ_ENVREC").outputs({{"CHE", "N"}, {"MEN", "Transferencia ja recebida"}});

    // The login is cancelled: silently nothing.
    autenticar(0);
    // The cancelled login ends with ui::Abort before any message or server call.
    EXPECT_THROW(TransferenciaEnviarReceber(false, ctx), ui::Abort);
    EXPECT_TRUE(operador.messages().empty());

    // The authoriser does not work for the transfer's company.
    autenticar(9);
    db.on("USUARIO_EMPRESA").row({"LOC"}, {"N"});
    // Access is checked against company 3; LOC N stops with an error message before the procedure
    // is called.
    EXPECT_THROW(TransferenciaEnviarReceber(false, ctx), ui::Abort);
    EXPECT_EQ(operador.last(), "O usuario não tem acesso a empresa da transferencia 15!");
    EXPECT_EQ(operador.messages().back().icone, ui::Icone::Erro);
    EXPECT_TRUE(db.callsTo("SP_MOV_ESTOQ_ENVREC").empty());

    // The server refuses: its message, no print question.
    db.on("USUARIO_EMPRESA").row({"LOC"}, {"S"});
    operador.clear();
    // CHE N is a refusal: the run under ui::Protegido reports false, MEN is shown as given, and no
    // print question follows.
    EXPECT_FALSE(ui::Protegido([this] { TransferenciaEnviarReceber(false, ctx); }));
    EXPECT_EQ(db.callsTo("SP_MOV_ESTOQ_ENVREC").front().input("OPE").toString(), "R");
    EXPECT_EQ(operador.questions(), std::vector<QString>{"Deseja mesmo receber a Transferencias 15?"});
    EXPECT_EQ(operador.last(), "Transferencia ja recebida");
    EXPECT_TRUE(impressos.empty());
}

// Just before the write the server, not the rows shown, says whether the
// transfer is still to be sent (received): another workstation may have done it.
TEST_F(Transferencias, TheServersStateDecidesBeforeTheWrite)
{
    struct Caso {
        const char* nome;
        bool enviar;
        QVariantList situacao;   // USUREC, PRODUTOS, ENVIADOS; empty: no such transfer; error text: the read fails
        QString dito;            // empty: the write is sent
    };
    const Caso casos[] = {
        {"send, nothing done", true, {0, 1, 0}, ""},
        {"send, sent elsewhere", true, {0, 1, 1}, "A transferência 15 já foi enviada. Nada foi gravado; a lista foi atualizada."},
        {"send, received elsewhere", true, {11, 1, 1}, "A transferência 15 já foi recebida. Nada foi gravado; a lista foi atualizada."},
        {"send, gone", true, {}, "A transferência 15 não existe mais no servidor. Nada foi gravado; a lista foi atualizada."},
        {"send, state unreadable", true, {"Login failed"}, "A situação da transferência 15 não pôde ser lida: nada foi enviado.\rLogin failed"},
        {"receive, sent", false, {0, 1, 1}, ""},
        {"receive, received elsewhere", false, {11, 1, 1}, "A transferência 15 já foi recebida. Nada foi gravado; a lista foi atualizada."},
    };
    // Each case rebuilds the server rules, recorded calls, operator and transfer state, since the
    // loop shares one fixture.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db.clearRules();
        db.clearCalls();
        operador.clear();
        TransferenciaReiniciar();
        listaCarregada();
        autenticar(9);
        db.on("USUARIO_EMPRESA").row({"LOC"}, {"S"});
        db.proc("SP_MOV_ESTOQ_ENVREC").outputs({{"CHE", "S"}, {"MEN", ""}});
        if (c.situacao.size() == 1) db.on("Select M.USUREC").error(c.situacao.front().toString());
        else if (c.situacao.empty()) db.on("Select M.USUREC").rows({"USUREC", "PRODUTOS", "ENVIADOS"});
        else db.on("Select M.USUREC").row({"USUREC", "PRODUTOS", "ENVIADOS"}, c.situacao);
        // Where another workstation did it, the reload that follows fails too.
        const bool outra = QString(c.nome).contains("elsewhere");
        if (outra) db.on("select CODMOV,CODPRO").error("timeout");
        operador.answer(true);
        const size_t antes = cargas();
        ui::Protegido([&] { TransferenciaEnviarReceber(c.enviar, ctx); });
        const std::vector<FakeCall> leituras = db.callsWith("Select M.USUREC");
        // Exactly one read of the server's state per action, keyed on transfer 15 and company 3.
        ASSERT_EQ(leituras.size(), 1u);
        EXPECT_TRUE(leituras.front().sql.contains("Where M.CODMOVEST=15 and M.EMPCODIGO=3"));
        // The procedure runs only in the cases with no message to show.
        EXPECT_EQ(db.callsTo("SP_MOV_ESTOQ_ENVREC").size(), c.dito.isEmpty() ? 1u : 0u);
        EXPECT_EQ(cargas(), antes + 1);   // the list shows what the server holds
        if (!c.dito.isEmpty()) EXPECT_EQ(operador.last(), c.dito);
        // The rows kept are not current, but what the server said stays in the menu.
        if (outra) {
            EXPECT_TRUE(Transferencia.Desatualizada);
            TransferenciaMenu m;
            TransferenciaMenuPreparar(m, 0);
            EXPECT_EQ(m.enviarHabilitado, false);
            // Receiving stays on where the server said sent but not received, and is off once it
            // said received.
            EXPECT_EQ(m.receberHabilitado, !QString(c.nome).contains("received"));
        }
    }
}

TEST_F(Transferencias, SeparationMarksTheProductAndRefreshes)
{
    listaCarregada();
    int atualizou = 0, pesquisou = 0;
    ctx.PainelAtualizar = [&] { ++atualizou; };
    ctx.PesquisaDepois = [&] { ++pesquisou; };
    // Separation asks with the product name, marks the current row's product as checked by session
    // user 7, then has the screen refresh the panel and rerun its search once each.
    TransferenciaSeparar(ctx);
    EXPECT_EQ(operador.questions(), std::vector<QString>{QString::fromUtf8("Deseja mesmo confirmar recebeu o pedido de transferência de TINTA?")});
    ASSERT_EQ(db.callsWith("UPDATE MOV_ESTOQUE_PROD").size(), 1u);
    EXPECT_EQ(db.callsWith("UPDATE MOV_ESTOQUE_PROD").front().sql, "UPDATE MOV_ESTOQUE_PROD SET USUCON=7 WHERE CODMOV=15 AND CODPRO=77");
    EXPECT_EQ(atualizou, 1);
    EXPECT_EQ(pesquisou, 1);

    TransferenciasImprimirTodas();
    EXPECT_EQ(impressos, std::vector<ImpressaoMetodo>{ImpressaoMetodo::TransfTodas});
    // Printing all transfers takes the current list mode, E after listaCarregada.
    EXPECT_EQ(ImpParam.ImpTransfTipo, "E");
}

// ---- Stock per deposit and withdrawals ----

TEST(Retiradas, TypedWithdrawalsMustCoverTheShortfallExactly)
{
    // The shortfall passed is 3, and any withdrawn total other than 3 gets this message, as the
    // cases totalling 2 and 4 show.
    const QString excesso = QStringLiteral("Foi informado retida maior que o permitido.");
    struct Caso {
        std::vector<RetiradaLinha> linhas;
        QString mensagem;
    };
    // Each row is deposit code, name, stock and quantity to withdraw. Rows over their own stock
    // are named and joined by ", ", a total mismatch is added on a new line, and a zero total has
    // its own message.
    const Caso casos[] = {
        {{{4, "NORTE", 10, 3}}, ""},
        {{{4, "NORTE", 10, 2}, {5, "SUL", 10, 1}}, ""},
        {{{4, "NORTE", 10, 2}}, excesso},
        {{{4, "NORTE", 10, 4}}, excesso},
        {{{4, "NORTE", 10, 0}}, "Nenhuma transferencia informada!"},
        {{{4, "NORTE", 1, 2}, {5, "SUL", 10, 1}}, "Contem quantidade informada maior que o estoque em NORTE."},
        {{{4, "NORTE", 1, 4}, {5, "SUL", 0, 1}}, "Contem quantidade informada maior que o estoque em NORTE, SUL.\n" + excesso},
    };
    for (const Caso& c : casos) EXPECT_EQ(RetiradasValidar(c.linhas, 3), c.mensagem) << c.mensagem.toStdString();

    // EstoqueFalta(wanted, stock): 5 minus 2 leaves 3; a negative stock counts as none, giving 5;
    // a stock above the wanted amount gives an empty Money.
    EXPECT_EQ(EstoqueFalta(5, 2), Money(3));
    EXPECT_EQ(EstoqueFalta(5, -4), Money(5));
    EXPECT_EQ(EstoqueFalta(5, 9), Money());
    // The amount is written with a comma decimal, 2,5.
    EXPECT_EQ(EstoqueFaltaTexto(Money::fromString(u"2,5")), QString::fromUtf8("É necessária a transferência de 2,5 unidades de outra loja"));
}

namespace {
// Columns of the per-deposit query, in the order the rows below fill them.
const QStringList kDepositos = {"DEPOSITO", "DEPONOME", "QESTOQ", "TRANSF", "TIPTRANS", "RETIRAR", "TOTRETIRADO", "STATUS_RET"};
}

TEST_F(Transferencias, FiveWantedWithTwoInStockTakesExactlyThreeFromOtherShops)
{
    // Deposit 1 is the sale's own: its stock of 2 against the 5 wanted leaves the 3 to fetch from
    // deposit 4.
    Venda.Param.VendaDeposito = "1";
    EstoqInfo.EstoqInfoCodBarra = "789";
    EstoqInfo.EstoqInfoDescricao = "TINTA";
    EstoqInfo.EstoqInfoQuantidade = 5;
    EstoqInfo.EstoqInfoEmpresa = "2";
    EstoqInfo.EstoqInfoPedido = "15";
    EstoqInfo.EstoqInfoItem = "4";
    EstoqInfo.EstoqInfoProduto = "77";
    db.on("WITH PLOC AS").rows(kDepositos, {{1, "LOJA CENTRO", "2", 0, "N", 0, 0, "N"},
                                            {4, "LOJA D'OESTE", "10", "1", "E", 0, 0, "N"}});
    TFEstoqInfo d;
    d.FormShow();
    const QString sql = db.callsWith("WITH PLOC AS").front().sql;
    // The statement is built from the EstoqInfo fields and the sale's deposit: company 2, order
    // 15, deposit 1, item 4, product 77.
    EXPECT_TRUE(sql.startsWith("DECLARE @EMP INT=2,@PED INT=15,@DEP INT=1,@ITEM INT=4,@PRO INT=77;"));
    // The dialog shows the statement it ran in Memo1.
    EXPECT_EQ(d.Memo1->toPlainText(), sql);
    EXPECT_EQ(d.Label4->text(), QString::fromUtf8("É necessária a transferência de 3 unidades de outra loja"));
    EXPECT_FALSE(d.cxButton1->isHidden());

    // Sets the withdrawal on row 1, deposit 4, and presses confirm.
    auto retirar = [&](const char* q) {
        d.cxGrid1TableView1->setData(d.cxGrid1TableView1->index(1, EstoqInfoModelo::Retirar), QString::fromLatin1(q));
        d.cxButton1Click();
    };
    retirar("2");
    retirar("4");
    EXPECT_EQ(operador.texts(), QStringList({"Foi informado retida maior que o permitido.", "Foi informado retida maior que o permitido."}));
    // Refused totals write nothing and leave EstoqInfoGerou false.
    EXPECT_TRUE(db.callsWith("SAIDA_PROD_RETIRADA WHERE EMPCOD=2").empty());
    EXPECT_FALSE(EstoqInfo.EstoqInfoGerou);

    retirar("3");
    // One batch in one transaction: the item's earlier withdrawals are deleted before the new row
    // is inserted, so confirming again replaces them rather than adding to them.
    ASSERT_EQ(db.callsWith("DELETE FROM SAIDA_PROD_RETIRADA").size(), 1u);
    const QString lote = db.callsWith("DELETE FROM SAIDA_PROD_RETIRADA").front().sql;
    EXPECT_TRUE(lote.contains("BEGIN TRANSACTION\nDELETE FROM SAIDA_PROD_RETIRADA WHERE EMPCOD=2 AND PEDIDO=15 AND ITEM=4\n"
                              "INSERT INTO SAIDA_PROD_RETIRADA(EMPCOD,PEDIDO,ITEM,PROCOD,DEPCOD,QUARET,QUAEST)\n"
                              "VALUES(2,15,4,77,4,3,3)\nCOMMIT TRANSACTION"));
    EXPECT_TRUE(EstoqInfo.EstoqInfoGerou);
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST_F(Transferencias, StockThatCoversTheItemAsksForNothing)
{
    Venda.Param.VendaDeposito = "1";
    EstoqInfo.EstoqInfoQuantidade = 2;
    for (auto* v : {&EstoqInfo.EstoqInfoEmpresa, &EstoqInfo.EstoqInfoPedido, &EstoqInfo.EstoqInfoItem, &EstoqInfo.EstoqInfoProduto})
        *v = "1";
    // The own deposit's stock of 2 covers the 2 wanted, so there is no shortfall text and no
    // confirm button.
    db.on("WITH PLOC AS").rows(kDepositos, {{1, "LOJA CENTRO", "2", 0, "N", 0, 0, "N"}});
    db.on("SP_ESTOQUE_FISICO").row({"qtd"}, {"1.5"});
    TFEstoqInfo d;
    d.FormShow();
    EXPECT_TRUE(d.Label4->text().isEmpty());
    EXPECT_TRUE(d.cxButton1->isHidden());

    // Recalculating row 0 reads SP_ESTOQUE_FISICO through an OUTPUT variable and puts its result,
    // 1.5, in the row's stock column.
    d.EstoqueRecalcular(0);
    EXPECT_EQ(db.callsWith("SP_ESTOQUE_FISICO").front().sql,
              "declare @qtd numeric(15,3)=0\nexec SP_ESTOQUE_FISICO 1,'S',1,@qtd OUTPUT\nSelect @qtd qtd");
    EXPECT_EQ(d.cxGrid1TableView1->money(0, EstoqInfoModelo::Estoque), Money::fromString(u"1.5"));
    // More to withdraw than the row's stock keeps the focus on the row.
    d.cxGrid1TableView1->setData(d.cxGrid1TableView1->index(0, EstoqInfoModelo::Retirar), "2");
    // With 2 to withdraw against 1.5 in stock, leaving the row is refused and a message is shown.
    EXPECT_FALSE(d.LinhaSair(0));
    EXPECT_EQ(operador.last(), QString::fromUtf8("Mudou de coluna/célula!"));
}

TEST_F(Transferencias, ShortStockDialogConfirmsOnTheServer)
{
    db.on("declare @PED INT=").rows({"PROCOD", "ITEM", "PRODCODBARRA", "PRODNOME", "qtd", "est", "transf"},
                                    {{77, 4, "789", "TINTA", "5", "2", "3"}});
    db.on("Select PROCOD,QUARET").rows({"PROCOD", "QUARET", "QUAEST", "DEPONOME", "DEPCOD"}, {{77, "3", "3", "LOJA D'OESTE", 4}});
    db.proc("VENDA_CONFERI_ESTOQ_FECHA").outputs({{"CHE", "N"}, {"MEN", "Estoque insuficiente"}}).then().outputs({{"CHE", "S"}, {"MEN", ""}});
    // With ConfVendaConfirmar false the confirm button starts hidden.
    ConfVenda.ConfVendaConfirmar = false;
    TFConfVenda d;
    d.FormShow();
    EXPECT_TRUE(d.BBConfirmar->isHidden());
    const FakeCall produtos = db.callsWith("declare @PED INT=").front();
    // The products query binds the order, 15, taken from the session.
    EXPECT_TRUE(produtos.binds.contains(15));
    EXPECT_EQ(d.cxGrid1DBTableView2->rowCount(), 1);

    // Changing the withdrawals opens the stock dialog for the focused product.
    operador.onModal("TFEstoqInfo", [](QDialog&) {
        // The dialog receives the focused row's item and wanted quantity: item 4, 5 units. Setting
        // EstoqInfoGerou stands for a saved withdrawal.
        EXPECT_EQ(EstoqInfo.EstoqInfoItem, "4");
        EXPECT_EQ(EstoqInfo.EstoqInfoQuantidade, Money(5));
        EstoqInfo.EstoqInfoGerou = true;
        return int(QDialog::Accepted);
    });
    d.BBAlterarClick();
    // After the save the withdrawals are read again, two reads in all.
    EXPECT_EQ(db.callsWith("Select PROCOD,QUARET").size(), 2u);

    // The first procedure answer is CHE N: its MEN is shown as an error and the dialog stays open.
    // The second, CHE S, accepts it.
    d.BBConfirmarClick();
    EXPECT_EQ(operador.last(), "Estoque insuficiente");
    EXPECT_EQ(operador.messages().back().icone, ui::Icone::Erro);
    EXPECT_NE(d.result(), QDialog::Accepted);
    d.BBConfirmarClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    const FakeCall c = db.callsTo("VENDA_CONFERI_ESTOQ_FECHA").back();
    // The check runs for the session's company 2 and order 15.
    EXPECT_EQ(c.input("EMP").toInt(), 2);
    EXPECT_EQ(c.input("PED").toInt(), 15);
}
