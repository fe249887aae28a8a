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
#include "tests/support/AberturaCampo.h"
#include "tests/support/ModulosTeste.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class AberturaCore : public ::testing::Test {
protected:
    FakeDatabase db;
    SessaoNova sessao;
    ScriptedResponder operador;
    ModuloGlobal<TDM1> dm{DM1};
    QTemporaryDir pasta;
    report::Report relatorio{"Vendas do dia"};
    int encerramentos = 0;

    void SetUp() override
    {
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
    }
    std::vector<CampoDigitado> casos();
};

} // namespace

// Each form as its caller opens it, the field the operator types into and what
// the next opening finds there.
std::vector<CampoDigitado> AberturaCore::casos()
{
    const auto vazio = [] { return QString(); };
    return {
        {"mapa do endereço",
         [] {
             BuscaEnd.BuscaEndCidade = "Campinas";
             BuscaEnd.BuscaEndUF = "SP";
         },
         FormularioCriar<TfmBuscaEndereco>(), "", "Cidade", "Nova ", [] { return QStringLiteral("Campinas"); }},
        // A user name typed stays for the form's life; each opening asks the proof again.
        {"autenticar usuário",
         [] {
             Autenticar.AutenticarOk = true;
             Autenticar.AutenticarUsuario = 9;
         },
         FormularioCriar<TFAltenticarUsu>(), "", "cxTextEdit1", "ana", {},
         [](QDialog&) {
             EXPECT_FALSE(Autenticar.AutenticarOk);
             EXPECT_EQ(Autenticar.AutenticarUsuario, 0);
         }},
        {"cadastro geral",
         [this] {
             CadGeral.CadGeralTabela = "GRUP";
             CadGeral.CadGeralGravado = true;   // the previous row's
             db.on("FROM PARAMPROG").row({"QGRAU"}, {3});
             db.on(" COD From ").row({"COD"}, {8});
         },
         FormularioCriar<TFCadGeral>(), "SELECT QGRAU FROM PARAMPROG WHERE EMPCODIGO=3", "Edit2", "TINTAS", vazio,
         [](QDialog&) { EXPECT_FALSE(CadGeral.CadGeralGravado); }},
        {"login",
         [] { Sessao.LoginEfetuado = true; },   // shown again at a logoff
         FormularioCriar<TFLogin>(), "", "EditUsuario", "ana", vazio,
         [](QDialog&) {
             EXPECT_FALSE(Sessao.LoginEfetuado);
             EXPECT_EQ(Login.LoginTentativas, 0);
         }},
        {"pesquisar centro de custo",
         [] {
             PesqCentCusto.PesqCentCustoGraus = 2;
             PesqCentCusto.PesqCentCustoSelecionou = true;   // the previous pick's
         },
         FormularioCriar<TFPesqCentCusto>(), "", "cxButtonEdit1", "VENDAS", vazio,
         [](QDialog&) { EXPECT_FALSE(PesqCentCusto.PesqCentCustoSelecionou); }},
        {"solicitar liberação",
         [this] {
             SolicitLiberacao.SolicitLibCodigo = 41;
             SolicitLiberacao.SolicitLibEmpresa = 3;
             SolicitLiberacao.SolicitLibUsuario = 7;
             db.proc("SP_LIBERCAO_MENSAGEM").outputs({{"CHE", "A"}});
         },
         FormularioCriar<TFSolicitLiberacao>(), "SP_LIBERCAO_MENSAGEM", "Memo1", "Preciso hoje", vazio, {}, true},
        {"saída do relatório",
         [this] {
             ImpPadrao.ImpPadraoCliente = "152";
             ImpPadrao.ImpPadraoMensagem = QString::fromUtf8("Segue seu relatório");
             db.on("from CLIENTE_FONE").rows({"fone"}, {{"(11) 98765-4321"}});
         },
         [this] {
             auto f = std::make_unique<TFrm_Imp_Padrao_Geral>();
             f->PP_Relatorio = &relatorio;
             return std::unique_ptr<QDialog>(std::move(f));
         },
         "from CLIENTE_FONE", "cxMemo1", "Bom dia. ", [] { return QString::fromUtf8("Segue seu relatório"); }},
    };
}

TEST_F(AberturaCore, EachOpeningRunsItsSetUpOnceAndASecondShowKeepsWhatWasTyped)
{
    for (const CampoDigitado& c : casos()) AberturaConferir(CampoDigitadoCaso(c), db, operador);
}

TEST_F(AberturaCore, ASetUpThatFailsIsToldOnceAndTriedAgainByTheNextOpening)
{
    for (const CampoDigitado& c : casos())
        if (*c.preparo) AberturaFalhaConferir(CampoDigitadoCaso(c), db, operador);
}
