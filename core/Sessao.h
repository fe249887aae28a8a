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
    int EmpresaCliCod = 0;
};

extern SessaoEstado Sessao;

inline void SessaoReiniciar() { Sessao = SessaoEstado{}; }
