// Company loading, company choice, switches and rights against the fake database.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UEmpresa.h"
#include "platform/db/DbError.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ModulosTeste.h"
#include "tests/support/ScriptedResponder.h"

#include <gtest/gtest.h>

namespace {

const QStringList ColunasEmpresa = {"EMPFANTASIA", "EMPFONE1", "EMPENDERECO", "NUMERO", "EMPCIDADE", "EMPUF",
                                    "EMPCEP", "EMPDDD", "EMPCNPJ", "EMPBAIRRO", "CLICOD", "GRUPO_COD", "CLIENT",
                                    "DEPOSITO", "NFSERIE", "TokenVozelo", "vozelourl", "CAIXA"};
const QStringList ColunasChaves = {"CAIUSU", "FULLTEXPRO", "FULLTEXCLI", "CONEXAOI", "INDCADCLI", "NUMERARIO",
                                   "STATUSAT", "GRUPCLIET", "GRUPPROD", "GROUPEMP", "MARGEM", "INDICADOR"};

class EmpresaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Sessao.UsuarioCodigo = 12;
        Sessao.EmpresaCodigo = 3;
        DM1 = &dm;
    }
    void TearDown() override { DM1 = nullptr; }

    SessaoNova sessao;
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;
};

} // namespace

TEST_F(EmpresaTest, CarregarSendsColumnTestCompanyQueryAndOneSwitchBatch)
{
    db.on("from EMPRESA E").rows(ColunasEmpresa, {{"Loja D'Ávila", "3333-4444", "Rua A", "10", "Natal", "RN",
                                                    "59000-000", "84", "11222333000181", "Centro", 77, 2, "15",
                                                    "1", "3", "tok", "https://gw", 4}});
    db.on("PARAM_SISTEM").rows(ColunasChaves, {{"", "S", "N", "S", "S", "S", "S", "G1", "N", "E2", "S", "N"}});
    Sessao.CadProdConfigurado = true;

    ASSERT_TRUE(EmpresaCarregar("3"));

    const QStringList s = db.statements();
    ASSERT_EQ(s.size(), 3);
    EXPECT_EQ(s[0], "IF COL_LENGTH('Empresa', 'TokenVozelo') IS NULL ALTER TABLE dbo.Empresa ADD TokenVozelo VARCHAR(4000) NULL;\r"
                    "IF COL_LENGTH('Empresa', 'vozelourl') IS NULL ALTER TABLE dbo.Empresa ADD vozelourl VARCHAR(4000) NULL;\r"
                    "SELECT COL_LENGTH('Empresa', 'TokenVozelo') TOKENVOZELO, COL_LENGTH('Empresa', 'vozelourl') VOZELOURL");
    // The guarded schema change is no write outside the frame.
    EXPECT_TRUE(db.escritasFora().isEmpty()) << db.escritasFora().join('\n').toStdString();
    EXPECT_TRUE(s[1].contains("where E.EMPCODIGO=3"));
    EXPECT_TRUE(s[1].contains("left join PARAMPROG P on P.EMPCODIGO=E.EMPCODIGO"));
    EXPECT_TRUE(s[1].contains("left join EMPRESA_NFE on COD_EMPRESA=E.EMPCODIGO"));
    EXPECT_TRUE(s[1].contains("ISNULL((SELECT CAIXA FROM CAIXA_FRENTE_EMPRESA_USUCOD WHERE ATIVO='S' AND EMPCOD=E.EMPCODIGO AND USUCOD=12),0) CAIXA"));
    const QStringList chaves = s[2].split('\n');
    ASSERT_EQ(chaves.size(), 14);
    EXPECT_EQ(chaves[0], "declare @EMP INT =3");
    EXPECT_EQ(chaves[1], "select");
    EXPECT_EQ(chaves[2], "isnull((SELECT ABILIT FROM PARAM_SISTEM where EMP=@EMP and CODIGO=55),'N') CAIUSU,");
    EXPECT_EQ(chaves[13], "isnull((SELECT ABILIT FROM PARAM_SISTEM where EMP=@EMP and CODIGO=340),'S') INDICADOR");

    EXPECT_EQ(Sessao.EmpFantasia, "Loja D'Ávila");
    EXPECT_EQ(Sessao.EmpEndereco, "Rua A, 10");
    EXPECT_EQ(Sessao.EmpCidadeUfCep, "Natal - RN - CEP 59000-000");
    EXPECT_EQ(Sessao.EmpresaCliCod, 77);
    EXPECT_EQ(Sessao.EmpresaGrupo, "2");
    EXPECT_EQ(Sessao.ClientePadrao, "15");
    EXPECT_EQ(Sessao.EmpNFSerie, "3");
    EXPECT_EQ(Sessao.CaixaNumero, "4");
    EXPECT_EQ(Sessao.TokenVozelo, "tok");
    EXPECT_EQ(Sessao.VozeloUrl, "https://gw");
    EXPECT_EQ(Sessao.CaixaUsuario, 12);    // a blank is not 'N': the user's own register
    EXPECT_TRUE(Sessao.ParamFullTexPro);
    EXPECT_FALSE(Sessao.ParamFullTexCli);
    EXPECT_TRUE(Sessao.AgendaPiscar);
    EXPECT_EQ(Sessao.ParamGrupCliet, "G1");
    EXPECT_EQ(Sessao.ParamGroupEmp, "E2");
    EXPECT_TRUE(Sessao.ParamMargem);
    EXPECT_FALSE(Sessao.ParamIndicador);
    EXPECT_FALSE(Sessao.CadProdConfigurado);
}

TEST_F(EmpresaTest, CarregarFillsDefaultsForMissingRows)
{
    QVariantList nulos;
    for (int i = 0; i < ColunasEmpresa.size(); ++i) nulos << QVariant();
    nulos[0] = "Loja";
    db.on("from EMPRESA E").rows(ColunasEmpresa, {nulos});
    // What the switch batch answers when no PARAM_SISTEM row exists.
    db.on("PARAM_SISTEM").rows(ColunasChaves, {{"N", "N", "N", "N", "N", "N", "N", "N", "N", "N", "N", "S"}});
    Sessao.AgendaPiscar = true;
    Sessao.CaixaUsuario = 9;

    ASSERT_TRUE(EmpresaCarregar("3"));
    EXPECT_EQ(Sessao.EmpresaCliCod, 0);
    EXPECT_EQ(Sessao.EmpresaGrupo, "0");
    EXPECT_EQ(Sessao.CaixaNumero, "0");
    EXPECT_EQ(Sessao.CaixaUsuario, 0);
    EXPECT_FALSE(Sessao.AgendaPiscar);
    EXPECT_EQ(Sessao.ParamGrupProd, "N");
    EXPECT_TRUE(Sessao.ParamIndicador);
}

TEST_F(EmpresaTest, CarregarOfAMissingCompanyKeepsTheSession)
{
    db.on("from EMPRESA E").rows(ColunasEmpresa);
    Sessao.EmpFantasia = "Anterior";
    Sessao.ParamMargem = true;
    Sessao.CadProdConfigurado = true;

    EXPECT_FALSE(EmpresaCarregar("99"));
    EXPECT_EQ(Sessao.EmpFantasia, "Anterior");
    EXPECT_TRUE(Sessao.ParamMargem);
    EXPECT_FALSE(Sessao.CadProdConfigurado);
    EXPECT_TRUE(db.callsWith("PARAM_SISTEM").empty());

    // A code that is not a number is no company and reaches no statement.
    EXPECT_FALSE(EmpresaCarregar("1; drop table EMPRESA"));
    EXPECT_TRUE(db.callsWith("drop").empty());
}

// The gateway's columns answered missing after their batch (a login without
// the right to add them): the load stops with what to do, before the company
// is read, and the session stays as it was; answered there, the load goes on.
TEST_F(EmpresaTest, CarregarStopsWhenTheGatewayColumnsCouldNotBeAdded)
{
    db.on("from EMPRESA E").rows(ColunasEmpresa, {{"Nova", "", "", "", "", "", "", "", "", "", 1, 1, "", "", "", "", "", 0}});
    db.on("PARAM_SISTEM").rows(ColunasChaves, {{"N", "N", "N", "N", "N", "N", "N", "N", "N", "N", "N", "S"}});
    struct Caso {
        const char* nome;
        QVariant token, url;
        bool carrega;
    };
    for (const Caso& c : {Caso{"ambas", 8000, 8000, true}, Caso{"sem TokenVozelo", QVariant(), 8000, false},
                          Caso{"sem vozelourl", 8000, QVariant(), false}}) {
        SCOPED_TRACE(c.nome);
        db.clearCalls();
        db.on("SELECT COL_LENGTH").row({"TOKENVOZELO", "VOZELOURL"}, {c.token, c.url}).once();
        Sessao.EmpFantasia = "Anterior";
        if (c.carrega) {
            EXPECT_TRUE(EmpresaCarregar("3"));
            EXPECT_EQ(Sessao.EmpFantasia, "Nova");
            continue;
        }
        try {
            EmpresaCarregar("3");
            ADD_FAILURE() << "carregou";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.mensagem().contains("administrador")) << e.mensagem().toStdString();
        }
        EXPECT_EQ(Sessao.EmpFantasia, "Anterior");
        EXPECT_TRUE(db.callsWith("from EMPRESA E").empty());
    }
}

TEST_F(EmpresaTest, CarregarServerErrorOnSwitchesLeavesTheSession)
{
    db.on("from EMPRESA E").rows(ColunasEmpresa, {{"Nova", "", "", "", "", "", "", "", "", "", 1, 1, "", "", "", "", "", 0}});
    db.on("PARAM_SISTEM").error("Timeout");
    Sessao.EmpFantasia = "Anterior";
    EXPECT_THROW(EmpresaCarregar("3"), DbError);
    EXPECT_EQ(Sessao.EmpFantasia, "Anterior");
}

TEST_F(EmpresaTest, Selecionar)
{
    const QStringList colunas = {"EMPCODIGO", "EMPFANTASIA", "PRIMARIA"};
    struct Caso {
        const char* nome;
        int codigo;
        std::vector<QVariantList> linhas;
        int esperadoEmpresa;
        QString escolhida, legenda;
    } casos[] = {
        {"primary", 0, {{4, "Alfa", "N"}, {8, "Beta", "S"}, {9, "Gama", "N"}}, 8, "Beta", "Loja"},
        {"last primary wins", -1, {{4, "Alfa", "S"}, {8, "Beta", "S"}}, 8, "Beta", "Loja"},
        {"no primary keeps the company", 0, {{4, "Alfa", "N"}, {8, "Beta", "N"}}, 3, "Alfa", "Loja"},
        {"by code", 9, {{4, "Alfa", "S"}, {9, "Gama", "N"}}, 9, "Gama", "Loja"},
        {"one company", 0, {{4, "D'Ávila", "N"}}, 3, "D'Ávila", "D'Ávila"},
        {"none", 0, {}, 3, "", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Sessao.EmpresaCodigo = 3;
        db.clearRules();
        db.clearCalls();
        db.on("USUARIO_EMPRESA").rows(colunas, c.linhas);
        LojaSelecao s;
        EXPECT_EQ(EmpresaSelecionar(c.codigo, &s), int(c.linhas.size()));
        EXPECT_EQ(Sessao.EmpresaCodigo, c.esperadoEmpresa);
        EXPECT_EQ(s.escolhida, c.escolhida);
        EXPECT_EQ(s.legenda, c.legenda);
        EXPECT_EQ(s.nomes.size(), qsizetype(c.linhas.size()));
        ASSERT_EQ(db.calls().size(), 1u);
        EXPECT_EQ(db.calls()[0].connection, "EmpresaSelecionar");
        EXPECT_EQ(db.calls()[0].sql, "Select E.EMPCODIGO,EMPFANTASIA,PRIMARIA from EMPRESA E,USUARIO_EMPRESA UE\n"
                                     "where USUCOD=12 and UE.EMPCODIGO=E.EMPCODIGO Order by EMPFANTASIA");
    }
}

TEST_F(EmpresaTest, ParamSistemLerGivesAbilitAndValor)
{
    db.on("CODIGO=201").rows({"ABILIT", "VALOR"}, {{"S", "3"}});
    QString valor;
    EXPECT_EQ(ParamSistemLer(3, 201, &valor), "S");
    EXPECT_EQ(valor, "3");
    EXPECT_EQ(db.calls().back().sql,
              "Select ISNULL((select ABILIT from PARAM_SISTEM where EMP=3 and CODIGO=201),'N') ABILIT,"
              "(select VALOR from PARAM_SISTEM where EMP=3 and CODIGO=201) VALOR");

    db.on("CODIGO=202").rows({"ABILIT", "VALOR"}, {{"N", QVariant()}});
    EXPECT_EQ(ParamSistemLer(3, 202, &valor), "N");
    EXPECT_EQ(valor, "");
    EXPECT_EQ(ParamSistemLer(3, 202), "N");

    db.on("CODIGO=203").error("Falha de rede");
    EXPECT_THROW(ParamSistemLer(3, 203), DbError);
}

TEST_F(EmpresaTest, AcessoVerificarPicksTheColumnByLetter)
{
    const std::pair<const char*, const char*> letras[] = {
        {"I", "Select INCLUIR"}, {"A", "Select ALTERAR"}, {"E", "Select EXCLUIR"},
        {"C", "Select CONSULT"}, {"P", "Select USUACESSA"},
    };
    db.on("From ACESSO").rows({"STAT"}, {{"S"}});
    for (const auto& [letra, coluna] : letras) {
        SCOPED_TRACE(letra);
        EXPECT_EQ(AcessoVerificar(letra, 236), "S");
        EXPECT_EQ(db.calls().back().sql, QStringList({"DECLARE @STAT CHAR(1)", "SELECT @STAT=ISNULL((", coluna,
                                                      "From ACESSO Where USUCOD=12 and MODULO=236),'N')",
                                                      "SELECT @STAT STAT"}).join('\n'));
    }
    db.clearCalls();
    EXPECT_EQ(AcessoVerificar("X", 236), "N");   // no such right
    EXPECT_TRUE(db.calls().empty());

    db.on("From ACESSO").error("Sem conexão");
    EXPECT_THROW(AcessoVerificar("I", 1), DbError);
}

TEST_F(EmpresaTest, VendasPropriasLer)
{
    db.on("VENDASPROPRIA").rows({"VENDASPROPRIA"}, {{"S"}});
    EXPECT_EQ(VendasPropriasLer(), "S");
    EXPECT_EQ(db.calls().back().sql,
              "Select ISNULL(VENDASPROPRIA,'N') VENDASPROPRIA From USUARIO Where USUCOD=12");
    db.on("VENDASPROPRIA").rows({"VENDASPROPRIA"});
    EXPECT_EQ(VendasPropriasLer(), "");          // no such user
    // A restriction that cannot be read is never read as "none": the caller fails with the error.
    db.on("VENDASPROPRIA").error("Falha");
    EXPECT_THROW(VendasPropriasLer(), DbError);
    db.on("VENDASPROPRIA").rows({"VENDASPROPRIA"}, {{"S"}}).cutAfter(0);
    EXPECT_THROW(VendasPropriasLer(), DbError);
    EXPECT_TRUE(operador.messages().empty());
    EXPECT_TRUE(ServidorConectado());
}
