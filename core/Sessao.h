#pragma once
// The session: who works, for which company, on which workstation and with
// which connections. One process-wide instance; tests reset it.
#include "platform/db/ConnectionSpec.h"

#include <QString>

struct SessaoEstado {
    int UsuarioCodigo = 0;
    QString UsuarioNome;
    QString UsuarioVendedor = QStringLiteral("0");
    QString UsuarioPesqTipo;
    int UsuarioModulo = 0;
    bool LoginEfetuado = false;
    int EmpresaCodigo = 0;
    int TerminalNumero = 1;

    // The texts the program has always built, and what the channel connects with.
    QString StringConexao;
    QString StringConexaoSuporte;
    ConnectionSpec ConexaoPrincipal;
    ConnectionSpec ConexaoSuporte;
    ConnectionSpec ConexaoCentral;     // maker's central application database

    QString AppId = QStringLiteral("4");
    QString AppVersao = QStringLiteral("5");
    QString UsuarioAutorizador;

    QString VendaPedido = QStringLiteral("0");
    QString ClienteCodigo;
    QString VendedorCodigo;

    // The working company's record, loaded by EmpresaCarregar.
    QString EmpFantasia, EmpFone, EmpEndereco, EmpCidadeUfCep, EmpDDD, EmpCNPJ;
    QString EmpBairro, EmpCidade, EmpCEP, EmpUF;
    int EmpresaCliCod = 0;
    QString EmpresaGrupo = QStringLiteral("0");
    QString ClientePadrao;
    QString EmpresaDeposito;
    QString EmpNFSerie;
    QString CaixaNumero = QStringLiteral("0");
    QString TokenVozelo, VozeloUrl;

    // Company switches loaded with it.
    int CaixaUsuario = 0;            // 55: the user's own cash register, 0 the shared one
    bool ParamFullTexPro = false;    // 113
    bool ParamFullTexCli = false;    // 114
    bool ParamConexaoI = false;      // 136
    bool ParamIndCadCli = false;     // 217
    bool ParamNumerario = false;     // 238
    bool AgendaPiscar = false;       // 276: the agenda button blinks
    QString ParamGrupCliet = QStringLiteral("N");   // 296
    QString ParamGrupProd = QStringLiteral("N");    // 297
    QString ParamGroupEmp = QStringLiteral("N");    // 313
    bool ParamMargem = false;        // 337
    bool ParamIndicador = true;      // 340

    // False makes the product form apply its tab layout again; every company load clears it.
    bool CadProdConfigurado = false;
};

extern SessaoEstado Sessao;

inline void SessaoReiniciar() { Sessao = SessaoEstado{}; }
