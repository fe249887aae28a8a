#include "PrincipalSupport.h"

#include <QDir>
#include <QFile>

namespace {
const QStringList kChaves = {
    "PESQCLIK", "FORMPAG", "FORPDINH", "TRAVCODPAGSN", "TRAVCODPAG", "QTDCASA", "TIPCLIVEN", "CONSULT", "EstoqVis",
    "FULLTEXPRO", "FULLTEXCLI", "SenhaVend", "CONEXAOI", "INDCADCLI", "VERIFDCLI", "USUGROUP", "TINTOMET", "CAIXA",
    "ENTREGA", "GRUPCLIET", "GRUPPROD", "GROUPEMP", "RETIRAPOR", "RETIRAOB", "EMICUPOM", "MARGEM", "INDICADOR", "ALTVLR",
    "ALTQTD", "MENBANER", "VENDPROD", "CUPOMINFEMP", "VISUAOBSCLI", "INDICOBRIG", "TotImposto", "PVENDAAV", "MARCA",
    "PERGNFCE", "ValorTotal"};
const std::map<QString, QVariant> kPadroes = {
    {"PESQCLIK", "N"}, {"FORMPAG", "1"}, {"FORPDINH", "1"}, {"TRAVCODPAGSN", "N"}, {"TRAVCODPAG", 0}, {"QTDCASA", 0},
    {"TIPCLIVEN", ""}, {"RETIRAPOR", "S"}, {"RETIRAOB", "S"}, {"EMICUPOM", "S"}, {"ALTVLR", "S"}, {"ALTQTD", "S"},
    {"MENBANER", "S"}, {"VISUAOBSCLI", "S"}, {"PVENDAAV", "S"}, {"MARCA", "S"}, {"PERGNFCE", "S"}, {"ValorTotal", "S"}};
}

TelaVenda::TelaVenda()
{
    Paths::definirPastaPrograma(pasta.path());
    Paths::definirRaizWindows(pasta.path() + "/raiz");
    SessaoReiniciar();
    VendaEstadoReiniciar();
    dm1 = std::make_unique<TDM1>();
    DM1 = dm1.get();
    dmpe = std::make_unique<TDMPE>();
    DMPE = dmpe.get();
    login = std::make_unique<TFLogin>();
    FLogin = login.get();

    db.on("SELECT MIN(EMPCODIGO)").row({"EMPCODIGO"}, {1});
    db.on("from EMPRESA E,USUARIO_EMPRESA UE")
        .rows({"EMPCODIGO", "EMPFANTASIA", "PRIMARIA"}, {{2, "LOJA CENTRO", "S"}, {3, "LOJA D'OESTE", "N"}});
    db.on("Select EMPFANTASIA from EMPRESA where EMPCODIGO=").row({"EMPFANTASIA"}, {"LOJA CENTRO"});
    db.on("SELECT EMPCODIGO FROM EMPRESA WHERE EMPFANTASIA=").row({"EMPCODIGO"}, {2});
    db.on("From USUARIO,TIPO_SAIDA").row({"MODULO", "TIPSAIDNOME", "EstoqVis"}, {1, "VENDA", "N"});
    db.on("from ACESSO").row({"INCLUIR", "ALTERAR", "EXCLUIR", "CONSULT", "USUACESSA"}, {"S", "S", "N", "N", "S"});
    db.on("Select E.EMPFANTASIA,E.EMPFONE1")
        .row({"EMPFANTASIA", "EMPFONE1", "EMPENDERECO", "NUMERO", "EMPCIDADE", "EMPUF", "EMPCEP", "EMPDDD", "EMPCNPJ",
              "EMPBAIRRO", "CLICOD", "GRUPO_COD", "CLIENT", "DEPOSITO", "NFSERIE", "TokenVozelo", "vozelourl", "CAIXA"},
             {"LOJA CENTRO", "", "RUA A", "1", "CIDADE", "SP", "01000-000", "11", "", "", 0, 1, "1", "1", "1", "", "", 0});
    db.on("CODIGO=276)").row({"CAIUSU", "FULLTEXPRO", "FULLTEXCLI", "CONEXAOI", "INDCADCLI", "NUMERARIO", "STATUSAT",
                              "GRUPCLIET", "GRUPPROD", "GROUPEMP", "MARGEM", "INDICADOR"},
                             {"N", "N", "N", "N", "N", "N", "N", "N", "N", "N", "N", "S"});
    db.on("FROM PARAMPROG P,EMPRESA E").row({"NFIMP", "LOGOFF", "PEDIDOCOMGRADE", "ENDE", "CID", "CODREGIAO"},
                                           {65, "N", "N", "RUA A, 1", "CIDADE - SP - CEP 01000-000", "3"});
    db.on("SELECT @CONF AS CONF").row({"CONF"}, {"N"});
    chaves();

    tela = std::make_unique<TFPrincipal>();
    FPrincipal = tela.get();
}

TelaVenda::~TelaVenda()
{
    FPrincipal = nullptr;
    tela.reset();
    FLogin = nullptr;
    DMPE = nullptr;
    DM1 = nullptr;
    Paths::definirPastaPrograma(QString());
    Paths::definirRaizWindows(QString());
    SessaoReiniciar();
    VendaEstadoReiniciar();
}

void TelaVenda::ini(const QString& texto)
{
    QFile f(Paths::iniPrograma());
    f.open(QIODevice::WriteOnly);
    f.write(texto.toUtf8());
}

void TelaVenda::chaves(const std::map<QString, QVariant>& valores)
{
    QVariantList linha;
    for (const QString& c : kChaves) {
        auto v = valores.find(c);
        auto p = kPadroes.find(c);
        linha << (v != valores.end() ? v->second : p != kPadroes.end() ? p->second : QVariant("N"));
    }
    db.on("FROM PARAMPROG WHERE EMPCODIGO=@EMP").row(kChaves, linha);
}

void TelaVenda::loginResponder(int codigo, const QString& nome)
{
    operador.onModal("TFLogin", [codigo, nome](QDialog&) {
        if (codigo > 0) {
            Sessao.UsuarioCodigo = codigo;
            Sessao.UsuarioNome = nome;
            Sessao.LoginEfetuado = true;
        }
        return codigo > 0 ? 1 : 0;
    });
}
