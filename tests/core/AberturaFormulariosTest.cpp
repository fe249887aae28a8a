// The shared forms run their set-up once per opening: restored after being
// minimised or shown again after a hide they keep what the operator typed and
// send nothing; the next opening starts afresh (the login shown again at a
// logoff is a new opening of the same form).
#include "core/BuscaEndereco.h"
#include "core/Sessao.h"
#include "core/UAltenticarUsu.h"
#include "core/UCadGeral.h"
#include "core/UDM1.h"
#include "core/ULogin.h"
#include "core/UPesqCentCusto.h"
#include "core/USolicitLiberacao.h"
#include "core/Unit_Imp_Padrao_Geral.h"
#include "platform/paths/Paths.h"
#include "platform/report/Report.h"
#include "tests/support/AberturaTeste.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class AberturaCore : public ::testing::Test {
protected:
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;
    QTemporaryDir pasta;
    report::Report relatorio{"Vendas do dia"};
    int encerramentos = 0;

    void SetUp() override
    {
        DM1 = &dm;
        SessaoReiniciar();
        LoginReiniciar();
        AutenticarReiniciar();
        BuscaEnderecoReiniciar();
        CadGeralReiniciar();
        PesqCentCustoReiniciar();
        SolicitLiberacaoReiniciar();
        ImpPadraoReiniciar();
        Sessao.EmpresaCodigo = 3;
        Sessao.UsuarioCodigo = 7;
        ProgramaEncerrarDefinir([this] { ++encerramentos; });
        // No map browser here: the map says so and the fields keep the address.
        Paths::definirPastaPrograma(pasta.path());
        MapaPluginDefinir(pasta.filePath("balcao_mapa"));
    }
    void TearDown() override
    {
        MapaPluginDefinir({});
        Paths::definirPastaPrograma({});
        ProgramaEncerrarDefinir({});
        DM1 = nullptr;
    }
};

} // namespace

TEST_F(AberturaCore, EachOpeningRunsItsSetUpOnceAndASecondShowKeepsWhatWasTyped)
{
    const FormularioAbertura casos[] = {
        {"mapa do endereço",
         [](FakeDatabase&) {
             BuscaEnd.BuscaEndCidade = "Campinas";
             BuscaEnd.BuscaEndUF = "SP";
         },
         FormularioCriar<TfmBuscaEndereco>(), "Cidade", "Nova ", nullptr},
        // A user name typed stays for the form's life; each opening asks the proof again.
        {"autenticar usuário",
         [](FakeDatabase&) {
             Autenticar.AutenticarOk = true;
             Autenticar.AutenticarUsuario = 9;
         },
         FormularioCriar<TFAltenticarUsu>(), "cxTextEdit1", "ana", nullptr, false,
         [](QDialog&) {
             EXPECT_FALSE(Autenticar.AutenticarOk);
             EXPECT_EQ(Autenticar.AutenticarUsuario, 0);
         }},
        {"cadastro geral",
         [](FakeDatabase& d) {
             CadGeral.CadGeralTabela = "GRUP";
             CadGeral.CadGeralGravado = true;   // the previous row's
             d.on("FROM PARAMPROG").row({"QGRAU"}, {3});
             d.on(" COD From ").row({"COD"}, {8});
         },
         FormularioCriar<TFCadGeral>(), "Edit2", "TINTAS", "SELECT QGRAU FROM PARAMPROG WHERE EMPCODIGO=3", true,
         [](QDialog&) { EXPECT_FALSE(CadGeral.CadGeralGravado); }},
        {"login",
         [](FakeDatabase&) { Sessao.LoginEfetuado = true; },   // shown again at a logoff
         FormularioCriar<TFLogin>(), "EditUsuario", "ana", nullptr, true,
         [](QDialog&) {
             EXPECT_FALSE(Sessao.LoginEfetuado);
             EXPECT_EQ(Login.LoginTentativas, 0);
         }},
        {"pesquisar centro de custo",
         [](FakeDatabase&) {
             PesqCentCusto.PesqCentCustoGraus = 2;
             PesqCentCusto.PesqCentCustoSelecionou = true;   // the previous pick's
         },
         FormularioCriar<TFPesqCentCusto>(), "cxButtonEdit1", "VENDAS", nullptr, true,
         [](QDialog&) { EXPECT_FALSE(PesqCentCusto.PesqCentCustoSelecionou); }},
        {"solicitar liberação",
         [](FakeDatabase& d) {
             SolicitLiberacao.SolicitLibCodigo = 41;
             SolicitLiberacao.SolicitLibEmpresa = 3;
             SolicitLiberacao.SolicitLibUsuario = 7;
             d.proc("SP_LIBERCAO_MENSAGEM").outputs({{"CHE", "A"}});
         },
         FormularioCriar<TFSolicitLiberacao>(), "Memo1", "Preciso hoje", "SP_LIBERCAO_MENSAGEM"},
        {"saída do relatório",
         [](FakeDatabase& d) {
             ImpPadrao.ImpPadraoCliente = "152";
             ImpPadrao.ImpPadraoMensagem = QString::fromUtf8("Segue seu relatório");
             d.on("from CLIENTE_FONE").rows({"fone"}, {{"(11) 98765-4321"}});
         },
         [this] {
             auto f = std::make_unique<TFrm_Imp_Padrao_Geral>();
             f->PP_Relatorio = &relatorio;
             return std::unique_ptr<QDialog>(std::move(f));
         },
         "cxMemo1", "Bom dia. ", "from CLIENTE_FONE"},
    };
    for (const FormularioAbertura& c : casos) AberturasConferir(db, operador, c);
}
