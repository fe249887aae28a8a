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
#include "tests/support/AberturaTeste.h"

#include <gtest/gtest.h>

namespace {

class AberturaHistorico : public ::testing::Test {
protected:
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;

    void SetUp() override
    {
        DM1 = &dm;
        SessaoReiniciar();
        AutenticarReiniciar();
        CompromissoReiniciar();
        ContratoReiniciar();
        EntregaVendaFuturaReiniciar();
        MultFunctReiniciar();
        VisulVendaReiniciar();
        Sessao.EmpresaCodigo = 2;
        Sessao.UsuarioCodigo = 7;
    }
    void TearDown() override { DM1 = nullptr; }
};

} // namespace

TEST_F(AberturaHistorico, EachOpeningRunsItsSetUpOnceAndASecondShowKeepsWhatWasTyped)
{
    const FormularioAbertura casos[] = {
        {"agenda",
         [](FakeDatabase& d) {
             d.on("From ACOMPANHAMENTO,USUARIO").rows({"CODACOM", "ASSUNTO", "DATLANC", "DATAGEN", "DATSOLU", "USUARIO", "ACANOM", "TIPNOM",
                                                        "STANOM", "CONCLU"});
         },
         FormularioCriar<TFAgenda>(), "edAssunto", "cobranca", "From ACOMPANHAMENTO,USUARIO"},
        {"comissão",
         [](FakeDatabase& d) {
             d.on("From USUARIO where USUCOD").row({"USUNIV", "VENDEDOR"}, {1, 0});
             d.on("From VENDEDOR where VENDATIO='S'").rows({"VENDEDOR", "VENDENOME"}, {{5, "ANA"}, {6, "BIA"}});
         },
         FormularioCriar<TFComissao>(), "MaskEdit1", "05/2024", "From USUARIO where USUCOD", true, {},
         // Its first search runs half a second after the opening.
         [](QDialog& d) { EXPECT_TRUE(QTest::qWaitFor([&] { return !static_cast<TFComissao&>(d).Timer1.isActive(); })); }},
        {"compromisso",
         [](FakeDatabase& d) { d.on("From ACOMPANHAMENTO_ACAO").rows({"ACACOD", "ACANOM"}, {{1, "LIGAR"}}); },
         FormularioCriar<TFCompromisso>(), "edAssunto", "Visita", "From ACOMPANHAMENTO_ACAO"},
        {"contrato", [](FakeDatabase&) { Contrato.ContratoNotaFiscal = "  123 "; }, FormularioCriar<TFContrato>(), "EditNotaFiscal", "9",
         nullptr},
        {"entrega de venda futura",
         [](FakeDatabase& d) {
             EntregaVendaFutura.EntregaEmpresa = "2";
             EntregaVendaFutura.EntregaPedido = "950";
             EntregaVendaFutura.EntregaGravada = true;   // the previous delivery's
             d.on("FROM TIPO_SAIDA WHERE TIPCOD=3").rows({"TIPSAIDNOME"}, {{"ENTREGA FUTURA"}});
         },
         FormularioCriar<TFEntragaVendaFutura>(), "EditRetirado", "PEDRO", "FROM TIPO_SAIDA WHERE TIPCOD=3", true,
         [](QDialog&) { EXPECT_FALSE(EntregaVendaFutura.EntregaGravada); }},
        {"cancelamento da venda",
         [](FakeDatabase& d) {
             MultFunct.MultFunctModo = "Can";
             MultFunct.MultFunctPedido = "950";
             MultFunct.MultFunctConfirmado = true;   // the previous action's
             d.on("FROM PARAMPROG").row({"IMPEXCVENDSN"}, {"N"});
         },
         FormularioCriar<TFMultFunct>(), "Memo1", "cliente desistiu", "FROM PARAMPROG WHERE EMPCODIGO=2", true,
         [](QDialog&) { EXPECT_FALSE(MultFunct.MultFunctConfirmado); }},
        {"visualizar venda",
         [](FakeDatabase& d) {
             VisulVenda.VisulVendaEmpresa = 2;
             VisulVenda.VisulVendaPedido = 1501;
             d.on("From SAIDA\n").row({"PEDIDO", "SAIDATA", "TIPSAIDNOME", "VLRTOTAL"}, {1501, "2024-05-10", "VENDA", "10.00"});
         },
         FormularioCriar<TFVisulVenda>(), "Paginas", "", "From SAIDA\n"},
    };
    for (const FormularioAbertura& c : casos) AberturasConferir(db, operador, c);
}
