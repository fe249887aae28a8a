// The history forms run their set-up once per opening: restored after being
// minimised or shown again after a hide they keep what the operator typed and
// send nothing; the next opening starts afresh.
#include "core/Sessao.h"
#include "core/UAltenticarUsu.h"
#include "core/UDM1.h"
#include "history/UAgenda.h"
#include "history/UComissao.h"
#include "history/UCompromisso.h"
#include "history/UContrato.h"
#include "history/UEntragaVendaFutura.h"
#include "history/UMultFunct.h"
#include "history/UVisulVenda.h"
#include "tests/support/AberturaCampo.h"
#include "tests/support/ModulosTeste.h"
#include "tests/support/Relogio.h"

#include <gtest/gtest.h>

namespace {

// Fixture shared by both tests: a fake database, a fresh session, a scripted operator and the
// global data module, all rebuilt for each test so that no scripted answer or reply carries over.
class AberturaHistorico : public ::testing::Test {
protected:
    FakeDatabase db;
    SessaoNova sessao;
    ScriptedResponder operador;
    ModuloGlobal<TDM1> dm{DM1};

    // The forms keep their caller's values in globals. Resetting each of them here keeps one
    // test's leftovers out of the next test's first opening.
    void SetUp() override
    {
        AutenticarReiniciar();
        CompromissoReiniciar();
        ContratoReiniciar();
        EntregaVendaFuturaReiniciar();
        MultFunctReiniciar();
        VisulVendaReiniciar();
        // Company 2 is the value the sale cancellation case expects in its statement ("FROM
        // PARAMPROG WHERE EMPCODIGO=2"). The delivery case's company "2" also matches it.
        Sessao.EmpresaCodigo = 2;
        Sessao.UsuarioCodigo = 7;
    }
    std::vector<CampoDigitado> casos();
};

} // namespace

// Each form as its caller opens it, the field the operator types into and what
// the next opening finds there.
std::vector<CampoDigitado> AberturaHistorico::casos()
{
    // Expected value for forms whose typed field must come back empty at the next opening.
    const auto vazio = [] { return QString(); };
    return {
        {"agenda",
         [this] {
             // Only the column names are given, so the agenda's search has a result shape to read.
             db.on("From ACOMPANHAMENTO,USUARIO").rows({"CODACOM", "ASSUNTO", "DATLANC", "DATAGEN", "DATSOLU", "USUARIO", "ACANOM", "TIPNOM",
                                                         "STANOM", "CONCLU"});
         },
         FormularioCriar<TFAgenda>(), "From ACOMPANHAMENTO,USUARIO", "edAssunto", "cobranca", vazio},
        {"comissão",
         [this] {
             // The session user's level and vendor, which the commission form reads before listing
             // vendors.
             db.on("From USUARIO where USUCOD").row({"USUNIV", "VENDEDOR"}, {1, 0});
             db.on("From VENDEDOR where VENDATIO='S'").rows({"VENDEDOR", "VENDENOME"}, {{5, "ANA"}, {6, "BIA"}});
         },
         FormularioCriar<TFComissao>(), "From USUARIO where USUCOD", "MaskEdit1", "05/2024",
         [] { return QDate::currentDate().toString("MM/yyyy"); },
         // Its first search runs half a second after the opening.
         [](QDialog& d) { TimerDisparar(&static_cast<TFComissao&>(d).Timer1); }},
        {"compromisso", [this] { db.on("From ACOMPANHAMENTO_ACAO").rows({"ACACOD", "ACANOM"}, {{1, "LIGAR"}}); },
         FormularioCriar<TFCompromisso>(), "From ACOMPANHAMENTO_ACAO", "edAssunto", "Visita", vazio},
        {"contrato", [] { Contrato.ContratoNotaFiscal = "  123 "; }, FormularioCriar<TFContrato>(), "", "EditNotaFiscal", "9",
         [] { return QStringLiteral("123"); }},
        {"entrega de venda futura",
         [this] {
             EntregaVendaFutura.EntregaEmpresa = "2";
             EntregaVendaFutura.EntregaPedido = "950";
             EntregaVendaFutura.EntregaGravada = true;   // the previous delivery's
             db.on("FROM TIPO_SAIDA WHERE TIPCOD=3").rows({"TIPSAIDNOME"}, {{"ENTREGA FUTURA"}});
         },
         FormularioCriar<TFEntragaVendaFutura>(), "FROM TIPO_SAIDA WHERE TIPCOD=3", "EditRetirado", "PEDRO", vazio,
         [](QDialog&) { EXPECT_FALSE(EntregaVendaFutura.EntregaGravada); }},
        {"cancelamento da venda",
         [this] {
             MultFunct.MultFunctModo = "Can";
             MultFunct.MultFunctPedido = "950";
             MultFunct.MultFunctConfirmado = true;   // the previous action's
             db.on("FROM PARAMPROG").row({"IMPEXCVENDSN"}, {"N"});
         },
         FormularioCriar<TFMultFunct>(), "FROM PARAMPROG WHERE EMPCODIGO=2", "Memo1", "cliente desistiu", vazio,
         [](QDialog&) { EXPECT_FALSE(MultFunct.MultFunctConfirmado); }},
        {"visualizar venda",
         [this] {
             VisulVenda.VisulVendaEmpresa = 2;
             VisulVenda.VisulVendaPedido = 1501;
             db.on("From SAIDA\n")
                 .row({"PEDIDO", "SAIDATA", "VENDENOME", "TIPSAIDNOME", "SAIDOBS", "DESCSER", "CLIENTE", "INDICADOR", "SAIDVALPROD",
                       "TOTSERV", "VALFRETCOB", "VALJURO", "VALDESCADI", "VALHAVER", "VLRTOTAL", "RETIRADPOR"},
                      {1501, "2024-05-10", "JOANA", "VENDA", "", "", "MARIA", "", "10.00", "0", "0", "0", "0", "0", "10.00", ""});
         },
         FormularioCriar<TFVisulVenda>(), "From SAIDA\n", "Paginas", "", [] { return QStringLiteral("0"); }},
    };
}

TEST_F(AberturaHistorico, EachOpeningRunsItsSetUpOnceAndASecondShowKeepsWhatWasTyped)
{
    // Each case is opened, typed into, hidden or minimised and shown again, then opened afresh,
    // through the shared check.
    for (const CampoDigitado& c : casos()) AberturaConferir(CampoDigitadoCaso(c), db, operador);
}

TEST_F(AberturaHistorico, ASetUpThatFailsIsToldOnceAndTriedAgainByTheNextOpening)
{
    // Only cases whose preparation step is set are run through the failing set-up check.
    for (const CampoDigitado& c : casos())
        if (*c.preparo) AberturaFalhaConferir(CampoDigitadoCaso(c), db, operador);
}
