// Leaving the items page, finishing and cancelling a sale against the fake database.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "fiscal/UCupomPergunta.h"
#include "fiscal/UCupomSATC.h"
#include "platform/ui/Ui.h"
#include "printing/UContImpVendas.h"
#include "sale/UDMPE.h"
#include "sale/UFinalizacao.h"
#include "sale/USolicitLiberaV.h"
#include "sale/UVendaEstado.h"
#include "sale/UVerificacao.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ModulosTeste.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ScriptedResponder.h"
#include "VendaServidorTeste.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Column names shared by both row sets that the fake database returns for
// SP_LIBERCAO_ACOMPANHAMENTO in the release test. The first answer and the later answer keep the
// same layout of message, status and code.
const QStringList kAcompanha{"MEN", "STATUS", "COD"};

// Each test builds this fixture from scratch: a fake database, a scripted operator, a new session,
// the two global modules, the screen values in t, and the list of events. The globals are reset in
// the constructor, so no state from an earlier test leaks in.
struct Finalizar : ::testing::Test {
    FakeDatabase db;
    ScriptedResponder operador;
    SessaoNova sessao;
    ModuloGlobal<TDM1> dm{DM1};
    ModuloGlobal<TDMPE> pe{DMPE};
    TelaFinalizacao t;
    QStringList eventos;   // what the screen was asked to do, in order

    // Resets every module state that these steps read before setting values. Sessao, Venda and the
    // other module states are globals shared by all the tests.
    Finalizar()
    {
        VendaEstadoReiniciar();
        VerificacaoReiniciar();
        FinalizacaoReiniciar();
        CupomSATCReiniciar();
        CupomPerguntaReiniciar();
        ContImpVendasReiniciar();
        SolicitLiberaVReiniciar();
        // The baseline sale is order 15 of company 2, user 7, customer 42 and seller 5. Venda type
        // 1 is open and generates a sale, stock and payment, with note model 65.
        // Verificacao.VendaVerificada starts true, so finishing goes ahead unless a test clears
        // it.
        Sessao.VendaPedido = QStringLiteral("15");
        Sessao.EmpresaCodigo = 2;
        Sessao.UsuarioCodigo = 7;
        Sessao.ClienteCodigo = QStringLiteral("42");
        Sessao.ClientePadrao = QStringLiteral("1");
        Sessao.VendedorCodigo = QStringLiteral("5");
        Sessao.EmpNFSerie = QStringLiteral("1");
        Venda.VendaAberta = true;
        Venda.VendaTipo = QStringLiteral("1");
        Venda.Tipo.VendaTipoNome = QStringLiteral("Venda");
        Venda.Tipo.TipoGeraVenda = QStringLiteral("S");
        Venda.Tipo.TipoEstoque = QStringLiteral("S");
        Venda.Tipo.TipoPagamento = QStringLiteral("S");
        Venda.Param.ParamNFImp = 65;
        Venda.Param.ParamLogoff = QStringLiteral("N");
        Venda.Param.ParamPerguntaNFCe = false;
        Venda.Param.ParamPVendaAV = false;
        Verificacao.VendaVerificada = true;

        // These screen values are what the finishing sends. CLI 42, NOM MARIA, RET Maria and JUR
        // 1.5 reach VENDA_FINAL, and the observation and delivery address 2 reach the SAIDOBS
        // update.
        t.vendedorTexto = QStringLiteral("JOAO");
        t.clienteTexto = QStringLiteral("MARIA");
        t.clienteEscolhido = QStringLiteral("42");
        t.retiradoTexto = QStringLiteral("Maria");
        t.observacao = QStringLiteral("Entregar à tarde");
        t.enderecoEntrega = 2;
        t.valorTotal = Money::fromUnits(300);
        t.jurosTotal = Money::fromString(u"1.5");
        t.descontoTotal = Money::fromUnits(10);
        t.vendaCriadaAqui = true;
        // Each screen callback only appends a text to eventos. Focar and PaginaMostrar record the
        // enum as its integer, for example "foco 3" when CampoVenda's value is 3.
        t.Focar = [this](CampoVenda c) { eventos << QStringLiteral("foco %1").arg(int(c)); };
        t.PaginaMostrar = [this](PaginaVenda p) { eventos << QStringLiteral("pagina %1").arg(int(p)); };
        t.Timer6Parar = [this] { eventos << "Timer6 parar"; };
        t.Timer6Iniciar = [this] { eventos << "Timer6 iniciar"; };
        t.TimerAterarParar = [this] { eventos << "TimerAterar parar"; };
        // Records Sessao.VendaPedido at the moment of clearing. "limpar 0" therefore proves the
        // order was already reset to "0" before the screen was cleared.
        t.VendaTelaLimpar = [this] { eventos << "limpar " + Sessao.VendaPedido; };
        t.gravarcodigovenda = [this] { eventos << "gravarcodigovenda"; };
        t.PagamentoAVista = [this] { eventos << "avista"; };
        t.PagamentoGravar = [this] { eventos << "gravar pagamento"; };
        t.ClienteCondicaoMostrar = [this](const ClienteCondicao& c) { eventos << "condicao " + c.condicao + " / " + c.forma; };
        t.LoginMostrar = [this] { eventos << "login"; };

        // By default every check answers CHE "S" with an empty message. The coupon start answers
        // cod 88, which the road test later reads back as CupomCodFat.
        db.on("sp_venda_verificacao_descontos_json").row({"che", "men"}, {"S", ""});
        db.proc("VENDA_VERIF_PAGTO").outputs({{"CHE", "S"}, {"MEN", ""}, {"TIT", "0"}, {"CHQ", "0"}});
        db.proc("VENDA_VERIF_CLIE").outputs({{"CHE", "S"}, {"MEN", ""}});
        db.proc("VENDA_CONFERI_ESTOQ").outputs({{"CHE", "S"}, {"MEN", ""}});
        db.proc("VENDA_FINAL").outputs({{"CHE", "S"}, {"MEN", ""}});
        db.on("CAIXA_RECEB_INICIO_VENDA_JSON").row({"cod", "che", "men"}, {88, "S", ""});
        // Answers reads of order 15 on the server with interest 1.5, discount 10 and total 300.
        // These match the jurosTotal, descontoTotal and valorTotal set on the screen above.
        VendaServidorResponder(db, 15, [](VendaServidorLinha& l) {
            l.juros = "1.5", l.desconto = "10";
            l.total = "300";   // the sale the server holds
        });
    }
    ~Finalizar() override
    {
        // The destructor body runs before the members are destroyed. The globals are nulled here,
        // while dm and pe still exist, so nothing after the test reaches the destroyed modules.
        DMPE = nullptr;
        DM1 = nullptr;
    }

    // Answers any SQL containing "CODIGO=<n>)" with one row whose ABILIT is the given flag. The
    // closing parenthesis bounds the number, so chave(25, ...) would not match a query for 254.
    void chave(int codigo, const char* abilit)
    {
        db.on(QStringLiteral("CODIGO=%1)").arg(codigo)).row({"ABILIT", "VALOR"}, {QString::fromLatin1(abilit), ""});
    }
    // Each call named by what it is, in order.
    std::string road() const
    {
        // Patterns are tried in this order and the first one a call contains names it. The order
        // matters wherever one call could hold two patterns.
        const std::vector<std::pair<const char*, const char*>> nomes = {
            {"UPDATE SAIDA SET DATPROG", "datprog"},
            {"declare @EMP INT =2", "chaves"},
            {"sp_venda_verificacao_descontos_json", "desconto"},
            {"[VENDA_VERIF_PAGTO]", "pagamento"},
            {"[VENDA_VERIF_CLIE]", "cliente"},
            {"[VENDA_CONFERI_ESTOQ]", "estoque"},
            {"SELECT @CHE AS CONTEM", "transferencia"},
            {"From SAIDA_PROD Where", "zerados"},
            {"From SAIDA_PROD_ENT", "devolvidos"},
            {"Update SAIDA set SAIDOBS", "observacao"},
            {"[VENDA_FINAL]", "VENDA_FINAL"},
            {"CODIGO=278", "chave 278"},
            {"CODIGO=254", "chave 254"},
            {"[SP_CAIXA_RECEB_VENDAS_TITUTOS]", "titulos"},
            {"CAIXA_RECEB_INICIO_VENDA_JSON", "cupom"},
            {"From SAIDA S left join TIPO_SAIDA", "servidor"},
            {"VENDSTAT", "vendstat"},
            {"VENDA_CANCELAR", "cancelar"},
            {"VENDA_ATUALIZA_PROD", "atualiza"},
        };
        // Every recorded call adds one name, repeats included. This is why "servidor" appears
        // several times in the road.
        QStringList r;
        for (const FakeCall& c : db.calls()) {
            // An unmatched call shows as "? " plus its first 40 characters. An unexpected
            // statement then appears by its text in the failure message.
            QString n = QStringLiteral("? ") + c.sql.left(40);
            for (const auto& [f, nome] : nomes)
                if (c.contains(QLatin1String(f))) {
                    n = QLatin1String(nome);
                    break;
                }
            r << n;
        }
        // Joined with ", " so that a whole sequence of calls is compared as one string.
        return r.join(", ").toStdString();
    }
    // Returns what ui::Protegido reports for f. The tests expect true where the steps run to their
    // end, and false where VendaAvancar refuses.
    bool rodar(const std::function<void()>& f) { return ui::Protegido(f); }
};

} // namespace

// Checks the coupon-start document built from the finishing's state.
TEST_F(Finalizar, CashReceiptDocumentIsOneKeyPerLine)
{
    Finalizacao.CupomEmpresaVenda = 3;
    // empcod 3 comes from CupomEmpresaVenda, empven 2 is the session's company, codven 15 is the
    // order and codusu 7 is the user. Each key sits on its own line, separated by "\r".
    EXPECT_EQ(CaixaInicioVendaJson(), "{\r\"empcod\": 3,\r\"empven\": 2,\r\"codven\": 15,\r\"codusu\": 7\r}");
}

// The database calls are never cleared in this test, so road covers VendaAvancar, the verification
// and the finishing in one sequence.
TEST_F(Finalizar, RoadOfOneSaleFromF10ToThePrintDialog)
{
    // Switch 254 is off, so no tinting check runs, and switch 278 is on, so the titles call
    // follows VENDA_FINAL.
    chave(254, "N");
    chave(278, "S");
    // With TRANSF "N", no transfer call appears in the road. Discount, stock and payment are
    // checked.
    db.on("declare @EMP INT").row({"TRANSF", "DESCONT", "ESTOQUE", "PAGAMENTO"}, {"N", "S", "S", "S"});
    QString pedidoNaImpressao;
    // Both modal handlers record their dialog and return 1, so each dialog is taken as accepted.
    operador.onModal("TFCupomSATC", [&](QDialog&) {
        eventos << "TFCupomSATC";
        return 1;
    });
    operador.onModal("TFContImpVendas", [&](QDialog&) {
        eventos << "TFContImpVendas";
        pedidoNaImpressao = Sessao.VendaPedido;
        return 1;
    });

    // F10 on the items page goes to the payment page.
    ASSERT_TRUE(rodar([&] { VendaAvancar(t); }));
    // F10 ends by showing the payment page, and that is the last event.
    EXPECT_EQ(eventos.last(), QStringLiteral("pagina %1").arg(int(PaginaVenda::Pagamento)));
    // The verification page, then F10 on it.
    VerificacaoPaginaPreparar(VerificacaoValores{t.clienteEscolhido, t.jurosTotal, t.descontoTotal});
    eventos.clear();
    ASSERT_TRUE(rodar([&] { EXPECT_TRUE(VendaFinalizar(t)); }));

    // The server is read before the finishing and before each step after it.
    EXPECT_EQ(road(), "datprog, chave 254, chaves, desconto, pagamento, cliente, estoque, zerados, devolvidos, servidor, observacao, "
                      "VENDA_FINAL, servidor, chave 278, titulos, servidor, cupom");
    // Only the confirmation question is asked. The coupon dialog and the print dialog are modal
    // dialogs, not questions.
    EXPECT_EQ(operador.questions(), std::vector<QString>{"Deseja Confimar esta Venda?"});

    // VENDA_FINAL's inputs come from the session and the screen. PED is the order, TIP is
    // VendaTipo, CLI is clienteEscolhido, VEN is VendedorCodigo, NOM and RET are the customer and
    // "retirado" texts, and JUR is jurosTotal.
    const auto fin = db.callsTo("VENDA_FINAL").at(0);
    EXPECT_EQ(fin.input("PED").toInt(), 15);
    EXPECT_EQ(fin.input("TIP").toInt(), 1);
    EXPECT_EQ(fin.input("CLI").toInt(), 42);
    EXPECT_EQ(fin.input("VEN").toInt(), 5);
    EXPECT_EQ(fin.input("NOM").toString(), "MARIA");
    EXPECT_EQ(fin.input("RET").toString(), "Maria");
    EXPECT_EQ(fin.input("SIT").toString(), "N");
    EXPECT_EQ(Money::fromVariant(fin.input("JUR")), Money::fromString(u"1.5"));
    // The titles call takes the session's company 2 and user 7, plus seller 5.
    const auto tit = db.callsTo("SP_CAIXA_RECEB_VENDAS_TITUTOS").at(0);
    EXPECT_EQ(tit.input("EMP").toInt(), 2);
    EXPECT_EQ(tit.input("USU").toInt(), 7);
    EXPECT_EQ(tit.input("VEN").toInt(), 5);
    EXPECT_EQ(SemPassoCondicao(db.callsWith("CAIXA_RECEB_INICIO_VENDA_JSON").at(0).sql, PassoFinal::Cupom), CupomInicio15());

    // The coupon with the finishing's inputs, then the reset, then the print of the sale.
    EXPECT_EQ(CupomSATC.CupomEmpresa, 2);
    EXPECT_EQ(CupomSATC.CupomModelo, "65");
    EXPECT_EQ(CupomSATC.CupomSerie, "1");
    EXPECT_EQ(CupomSATC.CupomNotaCodigo, 0);
    EXPECT_EQ(CupomSATC.CupomCodFat, 88);
    // Order of events: both timers stop, the coupon dialog runs, the screen is cleared with the
    // order already at "0", the code is recorded, and the print dialog opens last.
    EXPECT_EQ(eventos, QStringList({"Timer6 parar", "TimerAterar parar", "TFCupomSATC", "limpar 0", "gravarcodigovenda", "TFContImpVendas"}));
    // The print module keeps order 15 and customer "42" even though Sessao.VendaPedido is "0"
    // while its dialog is open.
    EXPECT_EQ(ContImpVendas.ContImpPedido, 15);
    EXPECT_EQ(ContImpVendas.ContImpCliente, "42");
    EXPECT_EQ(ContImpVendas.ContImpTipoSaida, 1);
    EXPECT_EQ(pedidoNaImpressao, "0");
    // After finishing, the sale is closed and VendaFinalizando stays set.
    EXPECT_FALSE(Venda.VendaAberta);
    EXPECT_TRUE(Finalizacao.VendaFinalizando);
}

// Every switch in the keys row is off. Only the customer check refuses, with the message that
// becomes the release's motive.
TEST_F(Finalizar, RefusedCustomerOpensTheReleaseThatApprovesWhenTheAnswerFlips)
{
    db.on("declare @EMP INT").row({"TRANSF", "DESCONT", "ESTOQUE", "PAGAMENTO"}, {"N", "N", "N", "N"});
    db.proc("VENDA_VERIF_CLIE").outputs({{"CHE", "N"}, {"MEN", "Cliente sem limite"}});
    VerificacaoPaginaPreparar(VerificacaoValores{t.clienteEscolhido, t.jurosTotal, t.descontoTotal});
    // The refused check leaves the verification unpassed, which makes VendaFinalizar open the
    // release dialog.
    ASSERT_FALSE(Verificacao.VendaVerificada);

    // The first tracking answer has status "A" and CHE "A", so the dialog opens waiting for
    // approval.
    db.proc("SP_LIBERCAO_ACOMPANHAMENTO").rows(kAcompanha, {{"Cliente sem limite", "A", 1}}).outputs({{"CHE", "A"}});
    QString antes, depois;
    bool okVisivel = false;
    // The handler drives the dialog by hand. It calls FormShow and reads the label, checks the
    // 5000 ms poll, then switches both fake answers to approval and runs a single poll with
    // Timer1Timer.
    operador.onModal("TFSolicitLiberaV", [&](QDialog& d) {
        auto& f = static_cast<TFSolicitLiberaV&>(d);
        f.FormShow();
        antes = f.Label1->text();
        EXPECT_TRUE(f.Timer1->isActive());
        EXPECT_EQ(f.Timer1->interval(), 5000);
        // The supervisor approves; the customer check now passes.
        db.proc("SP_LIBERCAO_ACOMPANHAMENTO").rows(kAcompanha, {{"Cliente sem limite", "A", 1}, {"Liberado", "L", 2}}).outputs({{"CHE", "S"}});
        db.proc("VENDA_VERIF_CLIE").outputs({{"CHE", "S"}, {"MEN", ""}});
        f.Timer1Timer();
        depois = f.Label1->text();
        okVisivel = !f.cxButton2->isHidden();
        // Clicking OK must stop the poll. The dialog's result then becomes the modal's return
        // value.
        emit f.cxButton2->clicked();
        EXPECT_FALSE(f.Timer1->isActive());
        return f.result();
    });
    ASSERT_TRUE(rodar([&] { EXPECT_TRUE(VendaFinalizar(t)); }));
    EXPECT_EQ(antes, QString::fromUtf8("Aguardando Aprovação"));
    EXPECT_EQ(depois, "Venda Aprovada");
    EXPECT_TRUE(okVisivel);
    EXPECT_TRUE(Finalizacao.VendaLiberada);
    // The first tracking call files the request with the motive, type "V", operation "L" and the
    // subject text. The later poll sends an empty motive.
    const auto pedidos = db.callsTo("SP_LIBERCAO_ACOMPANHAMENTO");
    ASSERT_GE(pedidos.size(), 2u);
    EXPECT_EQ(pedidos.at(0).input("MOT").toString(), "Cliente sem limite");
    EXPECT_EQ(pedidos.at(0).input("TIP").toString(), "V");
    EXPECT_EQ(pedidos.at(0).input("OPE").toString(), "L");
    EXPECT_EQ(pedidos.at(0).input("ASU").toString(), QString::fromUtf8("Consulta de Aprovação"));
    EXPECT_EQ(pedidos.at(0).input("REM").toInt(), 1);
    EXPECT_EQ(pedidos.at(1).input("MOT").toString(), "");
    EXPECT_EQ(db.callsTo("VENDA_FINAL").size(), 1u);
}

// With the release still pending, Timer6 is started so the check can run again later. Nothing
// reaches VENDA_FINAL and the sale stays open.
TEST_F(Finalizar, ReleaseStillWaitingKeepsReverifyingAndFinishesNothing)
{
    Verificacao.VendaVerificada = false;
    t.LiberacaoSolicitar = [] { return false; };
    ASSERT_TRUE(rodar([&] { EXPECT_FALSE(VendaFinalizar(t)); }));
    EXPECT_TRUE(eventos.contains("Timer6 iniciar"));
    EXPECT_TRUE(db.callsTo("VENDA_FINAL").empty());
    EXPECT_FALSE(Finalizacao.VendaFinalizando);
    EXPECT_TRUE(Venda.VendaAberta);
}

// Each refusal below leaves VendaFinalizando unset, so the same sale can be tried again.
TEST_F(Finalizar, StopsBeforeTheServerFinishes)
{
    // No stock: refused at once.
    Verificacao.EstoqueSuficiente = false;
    EXPECT_FALSE(VendaFinalizar(t));
    EXPECT_EQ(operador.last(), "Existem produtos vendidos com estoque insuficiente!");
    EXPECT_TRUE(db.calls().empty());
    Verificacao.EstoqueSuficiente = true;

    // Items with quantity zero: singular and plural, positioned on the first.
    struct Caso {
        std::vector<QVariantList> itens;
        QString mensagem;
    };
    // One row gives the singular message and two rows give the plural. ItemPosicionar receives the
    // first row's item, "3" and then "2".
    for (const Caso& c : {Caso{{{"3"}}, QString::fromUtf8("Existe produto vendido com quantidade zero(0)!")},
                          Caso{{{"2"}, {"4"}}, QString::fromUtf8("Existem produtos vendidos com quantidade zero(0)!")}}) {
        db.on("From SAIDA_PROD Where").rows({"ITEM"}, c.itens);
        QString posicionado;
        t.ItemPosicionar = [&](const QString& i) { posicionado = i; };
        EXPECT_FALSE(VendaFinalizar(t));
        EXPECT_EQ(operador.last(), c.mensagem);
        EXPECT_EQ(posicionado, c.itens.front().front().toString());
        EXPECT_FALSE(Finalizacao.VendaFinalizando);
    }
    // Restores the empty answer so the cases after the loop pass the zero-quantity check.
    db.on("From SAIDA_PROD Where").rows({"ITEM"}, {});

    // The server refuses: the sale stays open and can be tried again.
    db.proc("VENDA_FINAL").outputs({{"CHE", "N"}, {"MEN", "Pagamento incompleto"}});
    EXPECT_FALSE(VendaFinalizar(t));
    EXPECT_EQ(operador.last(), "Pagamento incompleto");
    EXPECT_FALSE(Finalizacao.VendaFinalizando);
    EXPECT_TRUE(Venda.VendaAberta);
    EXPECT_TRUE(db.callsWith("CODIGO=278").empty());
    EXPECT_EQ(SemCondicao(db.callsWith("Update SAIDA set SAIDOBS").at(0).sql),
              QString::fromUtf8("Update SAIDA set SAIDOBS='Entregar à tarde',ENDENTREGA=2\nWhere PEDIDO=15 and EMPCODIGO=2"));

    // Unreachable server before the observation: nothing written.
    db.clearCalls();
    db.proc("VENDA_FINAL").outputs({{"CHE", "S"}, {"MEN", ""}});
    // ConexaoVerificar answers true on its first call (1 < 2) and false on its second (2 < 2). The
    // second check is the one before the observation, so SAIDOBS is never sent.
    int vez = 0;
    t.ConexaoVerificar = [&] { return ++vez < 2; };
    EXPECT_FALSE(VendaFinalizar(t));
    EXPECT_TRUE(db.callsWith("SAIDOBS").empty());
    EXPECT_FALSE(Finalizacao.VendaFinalizando);
}

// A type that does not generate a sale goes straight from the server reads to VENDA_FINAL. Even
// with 278 on there is no titles call and no coupon, yet the print dialog still opens.
TEST_F(Finalizar, QuoteIsFinishedByTheServerAloneAndStillPrinted)
{
    Venda.Tipo.TipoGeraVenda = QStringLiteral("N");
    chave(278, "S");
    ASSERT_TRUE(rodar([&] { EXPECT_TRUE(VendaFinalizar(t)); }));
    EXPECT_EQ(road(), "zerados, devolvidos, servidor, observacao, VENDA_FINAL, servidor");
    EXPECT_EQ(operador.dialogs(), std::vector<QString>{"TFContImpVendas"});
}

// With no row for 278, the switch counts as off. The titles call is skipped, but the coupon start
// is still sent exactly once.
TEST_F(Finalizar, MissingSwitch278CountsAsOff)
{
    db.on("CODIGO=278").rows({"ABILIT", "VALOR"}, {});
    ASSERT_TRUE(rodar([&] { VendaFinalizar(t); }));
    EXPECT_TRUE(db.callsTo("SP_CAIXA_RECEB_VENDAS_TITUTOS").empty());
    EXPECT_EQ(db.callsWith("CAIXA_RECEB_INICIO_VENDA_JSON").size(), 1u);
}

// The coupon start is refused with CHE "N". Its message is shown and kept in
// CupomSATC.CupomMensagem, and no dialog opens, yet the finished sale still leaves the screen.
TEST_F(Finalizar, RefusedCouponStillLetsTheFinishedSaleGo)
{
    db.on("CAIXA_RECEB_INICIO_VENDA_JSON").row({"cod", "che", "men"}, {0, "N", "Caixa fechado"});
    ASSERT_TRUE(rodar([&] { EXPECT_TRUE(VendaFinalizar(t)); }));
    EXPECT_EQ(operador.last(), "Caixa fechado");
    EXPECT_EQ(CupomSATC.CupomMensagem, "Caixa fechado");
    EXPECT_TRUE(operador.dialogs().empty());   // neither the coupon nor the print
    EXPECT_TRUE(eventos.contains("TimerAterar parar"));
    EXPECT_TRUE(eventos.contains("limpar 0"));
    EXPECT_EQ(Sessao.VendaPedido, "0");

    // F11 afterwards cancels nothing; neither does the finish button.
    db.clearCalls();
    ASSERT_TRUE(rodar([&] { VendaCancelarPerguntar(t); }));
    EXPECT_FALSE(VendaFinalizar(t));
    EXPECT_TRUE(db.calls().empty());
}

// The server declines the coupon's start (no receipt, "Caixa fechado"),
// answered or with its answer lost after the commit: the token keeps the
// refusal and the server's words. The operator reads them, no dialog opens on
// a receipt that does not exist, and the sale, which owes no coupon the
// server declined, concludes without the print; nothing is sent again.
TEST_F(Finalizar, ADeclinedCouponStartIsToldInTheServersWordsAnswerComeOrLost)
{
    // Runs once with the refusal answered and once with its answer lost. Each pass first restores
    // the open order 15, because the previous pass closed it and reset the order to "0".
    for (const bool perdida : {false, true}) {
        SCOPED_TRACE(perdida ? "answer lost" : "answered");
        db.clearCalls();
        operador.clear();
        VidaReiniciar();
        Finalizacao = FinalizacaoEstado{};
        Venda.VendaAberta = true;
        Sessao.VendaPedido = "15";
        VendaServidorResponder(db, 15, [](VendaServidorLinha& l) {
            l.juros = "1.5", l.desconto = "10";
            l.total = "300";
            // The server row carries no receipt, which is how the check after a lost answer sees
            // that the start was declined.
            l.caixa = QVariant();   // the declined start opened no receipt
        });
        FakeRule& inicio = db.on("CAIXA_RECEB_INICIO_VENDA_JSON").row({"cod", "che", "men"}, {0, "N", "Caixa fechado"});
        if (perdida) inicio.lost();
        inicio.once();
        ASSERT_TRUE(rodar([&] { EXPECT_TRUE(VendaFinalizar(t)); }));
        const QString dito = operador.texts().join('|');
        EXPECT_TRUE(dito.contains(perdida ? QString::fromUtf8("A resposta do servidor se perdeu, mas a conferência mostra que ele recusou o "
                                                              "início do cupom fiscal da venda 15: Caixa fechado")
                                          : QStringLiteral("Caixa fechado")))
            << dito.toStdString();
        EXPECT_FALSE(dito.contains("gravado")) << dito.toStdString();
        EXPECT_TRUE(operador.dialogs().empty());   // neither the coupon nor the print
        EXPECT_EQ(Sessao.VendaPedido, "0");
        EXPECT_EQ(db.callsWith("CAIXA_RECEB_INICIO_VENDA_JSON").size(), 1u);
        // No coupon is left owed for company 2, order 15.
        EXPECT_FALSE(VendaDevidaLer(2, "15").has_value());
    }
}

// Two answers are queued and consumed in order: yes to the confirmation, then no to the coupon
// without the CNPJ.
TEST_F(Finalizar, CouponRefusedWithoutItsCnpjEndsTheFinishingBeforeThePrint)
{
    // The note carries a CNPJ; the operator refuses the coupon without it.
    db.proc("SP_NOTA_FISCAL_GERAR_NFe").outputs({{"CNF", 123}});
    db.on("left join EMPRESA_SAT").row({"CANCELADA", "EMAIL", "NFIMP", "NFNOME", "CLIECODIGO", "NFCNPJCPF", "PREVIE", "USUCOD"},
                                       {"N", "", "N", "MARIA", "42", "11.222.333/0001-81", 0, QVariant()});
    bool mostrado = true;
    // Shows the dialog and processes events. mostrado ends false when the dialog has already
    // closed itself by the time the events were processed.
    operador.onModal("TFCupomSATC", [&](QDialog& d) {
        d.show();
        QApplication::processEvents();
        mostrado = d.isVisible();
        return d.result();
    });
    operador.answer(true);    // "Deseja Confimar esta Venda?"
    operador.answer(false);   // the coupon without the CNPJ
    ASSERT_TRUE(rodar([&] { EXPECT_TRUE(VendaFinalizar(t)); }));
    ASSERT_EQ(operador.questions().size(), 2u);
    EXPECT_EQ(operador.questions()[1],
              QString::fromUtf8("Não e permitido a emissãp de cupom fiscal para CNPJ deseja mesmo continuar a emissão sem o CNPJ?"));
    EXPECT_FALSE(mostrado);
    EXPECT_TRUE(CupomSATC.CupomRecusado);
    // The finished sale leaves the screen; the print dialog does not follow.
    EXPECT_EQ(operador.dialogs(), std::vector<QString>{"TFCupomSATC"});
    EXPECT_TRUE(eventos.contains("limpar 0"));
    EXPECT_FALSE(Venda.VendaAberta);
    // The refusal produces no message to the operator. Only the sale leaving the screen follows.
    EXPECT_TRUE(operador.texts().isEmpty()) << operador.texts().join('|').toStdString();
}

// VidaMover marks the sale as pending at the Cupom step, that is, already finished on the server.
// Cancelling it is then refused without any database call.
TEST_F(Finalizar, FinishedSaleStillOnScreenIsNeverCancelled)
{
    // The server's finishing is final: the sale stays on the screen for F10.
    VidaMover(EstadoVenda::Pendente, PassoFinal::Cupom);
    ASSERT_TRUE(rodar([&] { VendaPendenteCancelar(t); }));
    EXPECT_TRUE(db.calls().empty());
    EXPECT_TRUE(Venda.VendaAberta);
    EXPECT_EQ(operador.last(), QString::fromUtf8("Venda Nº 15 já foi finalizada e não pode ser cancelada.\rTecle F10 para concluí-la."));
}

// With ParamCupomInfEmp on, the shop chosen in the question (4) replaces the session's company. It
// appears both in the coupon start's JSON and in CupomSATC.
TEST_F(Finalizar, CouponQuestionsDecideTheStart)
{
    // The shop question: the chosen shop issues the coupon.
    Venda.Param.ParamCupomInfEmp = true;
    operador.onModal("TFCupomPergunta", [&](QDialog&) {
        EXPECT_EQ(CupomPergunta.CupomPerguntaModelo, "65");
        CupomPergunta.CupomPerguntaConfirmado = true;
        CupomPergunta.CupomPerguntaEmpresa = QStringLiteral("4");
        return 1;
    });
    ASSERT_TRUE(rodar([&] { VendaFinalizar(t); }));
    EXPECT_TRUE(db.callsWith("CAIXA_RECEB_INICIO_VENDA_JSON").at(0).sql.contains("\"empcod\": 4,"));
    EXPECT_EQ(CupomSATC.CupomEmpresa, 4);

    // The NFC-e question answered No: no coupon start.
    FinalizacaoReiniciar();
    db.clearCalls();
    Venda.VendaAberta = true;
    Sessao.VendaPedido = QStringLiteral("16");
    VendaServidorResponder(db, 16, [](VendaServidorLinha& l) { l.juros = "1.5", l.desconto = "10", l.total = "300"; });
    Venda.Param.ParamCupomInfEmp = false;
    Venda.Param.ParamPerguntaNFCe = true;
    // The second "no" answers the NFC-e question. No coupon start is sent, while the finishing
    // itself still succeeds.
    operador.answer(true);    // confirm the finishing
    operador.answer(false);   // no coupon
    ASSERT_TRUE(rodar([&] { EXPECT_TRUE(VendaFinalizar(t)); }));
    EXPECT_EQ(operador.questions().back(), "Deseja mesmo emitir cupom fiscal desta venda?");
    EXPECT_TRUE(db.callsWith("CAIXA_RECEB_INICIO_VENDA_JSON").empty());
}

// F11 on an open sale asks once. It then sends the server read and a single batch.
TEST_F(Finalizar, F11CancelsTheOpenSaleWithTheStatementsOfItsKind)
{
    ASSERT_TRUE(rodar([&] { VendaCancelarPerguntar(t); }));
    EXPECT_EQ(operador.questions(), std::vector<QString>{"Deseja Cancelar esta Venda?"});
    // The server is read first: the sale is still open there. The status and
    // the cancel go together, or neither does.
    ASSERT_EQ(db.statements().size(), 2);
    EXPECT_TRUE(db.statements().front().contains(kVendaServidorLeitura));
    ASSERT_EQ(db.statements().size(), 2);
    // XACT_ABORT with one transaction makes the VENDSTAT update and VENDA_CANCELAR commit together
    // or not at all.
    EXPECT_EQ(QStringList{SemCondicao(db.statements().at(1))}, QStringList({"SET XACT_ABORT ON\nBEGIN TRANSACTION\nUPDATE SAIDA SET VENDSTAT='S' WHERE PEDIDO=15 AND EMPCODIGO=2\n"
                                            "EXEC VENDA_CANCELAR 15,2\nCOMMIT TRANSACTION"}));
    EXPECT_EQ(eventos, QStringList({"Timer6 parar", "TimerAterar parar", "limpar 0", "gravarcodigovenda"}));
    EXPECT_FALSE(Venda.VendaAberta);

    // A re-opened sale goes back to what it was.
    db.clearCalls();
    // A reopened sale not created on this screen is restored rather than cancelled.
    // VENDA_ATUALIZA_PROD receives company 2, order 16, user 7, original type 3, interest 1.5 and
    // discount 10.
    Venda.VendaAberta = true;
    Venda.VendaReaberta = true;
    Venda.VendaTipoOriginal = QStringLiteral("3");
    Sessao.VendaPedido = QStringLiteral("16");
    t.vendaCriadaAqui = false;
    ASSERT_TRUE(rodar([&] { VendaPendenteCancelar(t); }));
    ASSERT_EQ(db.statements().size(), 2);
    EXPECT_EQ(QStringList{SemCondicao(db.statements().at(1), 16)}, QStringList({"SET XACT_ABORT ON\nBEGIN TRANSACTION\nUPDATE SAIDA SET VENDSTAT='S' WHERE PEDIDO=16 AND EMPCODIGO=2\n"
                                                   "EXEC VENDA_ATUALIZA_PROD 2,16,7,3,1.5,10,'',''\nCOMMIT TRANSACTION"}));

    // Answering No cancels nothing; without a sale F11 offers the login.
    db.clearCalls();
    eventos.clear();
    Venda.VendaAberta = true;
    // Answering No sends nothing. With no open sale and ParamLogoff "S", F11 only shows the login.
    operador.answer(false);
    ASSERT_TRUE(rodar([&] { VendaCancelarPerguntar(t); }));
    EXPECT_TRUE(db.calls().empty());
    Venda.VendaAberta = false;
    Venda.Param.ParamLogoff = QStringLiteral("S");
    ASSERT_TRUE(rodar([&] { VendaCancelarPerguntar(t); }));
    EXPECT_EQ(eventos, QStringList({"login"}));
}

// OpcaoExclVendP enables deleting a reopened sale. The delete and the products' update go in one
// batch starting with the delete.
TEST_F(Finalizar, ReopenedSaleWithoutItemsIsDeleted)
{
    Venda.Opcoes.OpcaoExclVendP = true;
    Venda.VendaReaberta = true;
    t.vendaCriadaAqui = false;
    ASSERT_TRUE(rodar([&] { VendaReabertaExcluir(t); }));
    // The delete and the products' update of the re-opened sale: one batch.
    const QString lote = SemCondicao(db.statements().first());
    EXPECT_TRUE(lote.startsWith("Delete from SAIDA Where PEDIDO=15 and EMPCODIGO=2\n")) << lote.toStdString();
    EXPECT_TRUE(lote.contains("\nEXEC VENDA_ATUALIZA_PROD 2,15,")) << lote.toStdString();
    EXPECT_EQ(db.statements().size(), 1);
    EXPECT_EQ(operador.last(), QString::fromUtf8("Venda Nº 15 foi excluida!"));

    // Switch 136 with the server unreachable: nothing is sent, nothing told as deleted.
    db.clearCalls();
    // The server is unreachable, so nothing is sent, the sale stays open and the operator is told
    // why.
    Venda.VendaAberta = true;
    Sessao.VendaPedido = QStringLiteral("15");
    t.ConexaoVerificar = [] { return false; };
    ASSERT_TRUE(rodar([&] { VendaReabertaExcluir(t); }));
    EXPECT_TRUE(db.calls().empty());
    EXPECT_EQ(operador.last(), QString::fromUtf8("Venda Nº 15 não foi excluida: o servidor não está acessível."));
    EXPECT_TRUE(Venda.VendaAberta);
}

TEST_F(Finalizar, LeavingTheItemsPageRefusesMissingFields)
{
    // Each case pairs a change to the screen with the expected refusal and the field that receives
    // the focus.
    struct Caso {
        std::function<void(TelaFinalizacao&)> preparar;
        QString mensagem;
        CampoVenda campo;
    };
    // "Ana" has 3 characters, below the minimum of 4. An indicator that resolves to an empty code
    // counts as unregistered, and 07:29 falls before the 07:30 start of deliveries.
    const std::vector<Caso> casos = {
        {[](TelaFinalizacao& x) { x.vendedorTexto.clear(); }, "O Vendedor deve ser informado!", CampoVenda::Vendedor},
        {[](TelaFinalizacao& x) { x.clienteTexto = "  "; }, "O Cliente deve ser informado!", CampoVenda::Cliente},
        {[](TelaFinalizacao& x) { x.retiradoTexto.clear(); }, "O campo \"Retirado por\" deve ser informado!", CampoVenda::Retirado},
        {[](TelaFinalizacao& x) { x.retiradoTexto = "Ana"; }, "O campo \"Retirado por\" deve ter no minimo 4 caracteres!",
         CampoVenda::Retirado},
        {[](TelaFinalizacao& x) {
             x.indicadorVisivel = true;
             x.indicadorTexto = "Zé";
             x.IndicadorResolver = [](const QString&) { return QString(); };
         },
         QString::fromUtf8("Indicador não cadastrado!"), CampoVenda::Indicador},
        {[](TelaFinalizacao& x) {
             x.entregaVisivel = true;
             x.entregaProgramada = QDateTime(QDate(2024, 5, 10), QTime(7, 29));
         },
         QString::fromUtf8("Horario anterior ao inicio das entregas, as entregas inicião as 07:30!"), CampoVenda::EntregaData},
    };
    // Each case works on a copy of t, so one case's change never reaches the next. Every refusal
    // must focus only its own field.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensagem.toStdString());
        TelaFinalizacao x = t;
        c.preparar(x);
        eventos.clear();
        EXPECT_FALSE(rodar([&] { VendaAvancar(x); }));
        EXPECT_EQ(operador.last(), c.mensagem);
        EXPECT_EQ(eventos, QStringList({QStringLiteral("foco %1").arg(int(c.campo))}));
    }
    // None of the refusals reached the database. Without an open sale, F10 is refused with its own
    // message.
    EXPECT_TRUE(db.calls().empty());
    Venda.VendaAberta = false;
    EXPECT_FALSE(rodar([&] { VendaAvancar(t); }));
    EXPECT_EQ(operador.last(), QString::fromUtf8("Não consta venda para confirmar!"));
}

// The scheduled delivery is written as 'yyyyMMdd hh:mm', here '20240510 09:15'. A hidden seller
// field sets VendedorCodigo to "0".
TEST_F(Finalizar, LeavingTheItemsPageWritesTheDeliveryAndChoosesThePayment)
{
    chave(254, "N");
    t.entregaVisivel = true;
    t.entregaProgramada = QDateTime(QDate(2024, 5, 10), QTime(9, 15));
    t.vendedorVisivel = false;
    ASSERT_TRUE(rodar([&] { VendaAvancar(t); }));
    EXPECT_EQ(SemCondicao(db.statements().first()), "UPDATE SAIDA SET DATPROG='20240510 09:15' WHERE EMPCODIGO=2 and PEDIDO=15");
    EXPECT_EQ(Sessao.VendedorCodigo, "0");

    // A registered customer asked "A Vista ?": No loads the standing terms.
    db.clearCalls();
    eventos.clear();
    t.entregaVisivel = false;
    Venda.Param.ParamPVendaAV = true;
    db.on("FROM CLIENTE_PAG").row({"DIA", "FORMPAGTIPO", "CONDPAGDESC", "QUAPARC", "QUANDIA", "DIAPAG", "FORPAG"},
                                  {"Dia do Vencimento 10", "BOLETO", "30/60/90", 3, 30, 10, 4});
    operador.answer(false);
    ASSERT_TRUE(rodar([&] { VendaAvancar(t); }));
    EXPECT_EQ(SemCondicao(db.statements().first()), "UPDATE SAIDA SET DATPROG=null WHERE EMPCODIGO=2 and PEDIDO=15");
    EXPECT_EQ(operador.questions().back(), "Venda A Vista ?");
    EXPECT_EQ(db.callsWith("FROM CLIENTE_PAG").at(0).binds.value(0).toInt(), 42);
    // The terms text combines DIA, QUAPARC, CONDPAGDESC and FORMPAGTIPO, for example "Dia do
    // Vencimento 10 em 3 vezes - 30/60/90 / BOLETO".
    EXPECT_TRUE(eventos.contains("condicao Dia do Vencimento 10 em 3 vezes - 30/60/90 / BOLETO"));
    EXPECT_TRUE(Venda.ClienteCondicaoCadastrada);

    // The walk-in customer pays cash without the question; a direct sale goes to the verification.
    eventos.clear();
    // Customer "1" equals ClientePadrao, so no question is asked and cash is chosen. Because the
    // sale is direct, the verification page follows instead of payment.
    Sessao.ClienteCodigo = QStringLiteral("1");
    Venda.Tipo.TipoVendaDireta = QStringLiteral("S");
    const size_t perguntas = operador.questions().size();
    ASSERT_TRUE(rodar([&] { VendaAvancar(t); }));
    EXPECT_EQ(operador.questions().size(), perguntas);
    EXPECT_EQ(eventos, QStringList({"avista", QStringLiteral("pagina %1").arg(int(PaginaVenda::Verificacao))}));
}

// With switch 254 on, leaving the items page runs the tinting check for company 2, order 15. A
// refusal stops the step and shows its message.
TEST_F(Finalizar, TintingCheckCanStopLeavingTheItemsPage)
{
    chave(254, "S");
    db.proc("VENDA_TINTOMETRIA_VERIFICAR").outputs({{"CHE", "N"}, {"MEN", "Cor sem formula"}});
    EXPECT_FALSE(rodar([&] { VendaAvancar(t); }));
    EXPECT_EQ(operador.last(), "Cor sem formula");
    const auto c = db.callsTo("VENDA_TINTOMETRIA_VERIFICAR").at(0);
    EXPECT_EQ(c.input("EMP").toInt(), 2);
    EXPECT_EQ(c.input("PED").toInt(), 15);
}

// When the connection check fails before a cancel, nothing is sent, order 15 stays open and the
// screen is not cleared.
TEST_F(Finalizar, ACancelTheConnectionCheckRefusesCancelsNothingAndKeepsTheSale)
{
    t.ConexaoVerificar = [] { return false; };
    ASSERT_TRUE(rodar([&] { VendaPendenteCancelar(t); }));
    EXPECT_TRUE(db.calls().empty());
    EXPECT_TRUE(Venda.VendaAberta);
    EXPECT_EQ(Sessao.VendaPedido, "15");
    EXPECT_FALSE(eventos.contains("limpar 0"));
}
