#pragma once
// ConfigDB.ini: the shop database's connection, stored scrambled, and the
// settings of the maker's support and central databases.
#include "platform/db/ConnectionSpec.h"

#include <QString>

// The scrambling of ConfigDB.ini values; the same call scrambles and unscrambles.
// Leading and trailing blanks are trimmed; characters outside its tables are dropped.
QString TextoEmbaralhar(const QString& texto);

struct ConfigBanco {
    QString servidor, banco, usuario, senha, conf7, conf8;
    QString driverOdbc;                 // [ODBC] Driver, plain text; empty: the default
    // Support database: [Suporte] Servidor, Banco, Usuario, Senha (scrambled).
    QString suporteServidor, suporteBanco, suporteUsuario, suporteSenha;
    // [Suporte] VerificarCertificado=1 (plain): with conf7 "True" the support
    // connection is encrypted and the server's certificate is checked instead of trusted.
    bool suporteVerificarCertificado = false;
    // Central application database: [Central] Servidor, Banco, Usuario, Senha (scrambled).
    QString centralServidor, centralBanco, centralUsuario, centralSenha;
};

// Defaults of the maker's support database when ConfigDB.ini does not name it.
namespace SuportePadrao {
inline const QString Servidor = QStringLiteral("suporte.nuvar.com.br,1433");
inline const QString Banco = QStringLiteral("NuvarSuporte");
inline const QString Usuario = QStringLiteral("sa");
inline const QString Senha = QStringLiteral("qdn*518349");
}

ConfigBanco ConfigDBLer(const QString& caminho);
// Writes a ConfigDB.ini with every value scrambled, readable only by its owner.
bool ConfigDBGravar(const QString& caminho, const ConfigBanco& c);

struct Conexoes {
    QString StringConexao, StringConexaoSuporte;
    ConnectionSpec principal, suporte, central;
};
// The maker's support defaults stand in for the [Suporte] values the file lacks.
Conexoes ConexoesMontar(const ConfigBanco& c);

// The message of a missing ConfigDB.ini: which file, and how to write it.
QString ConfigDBAusenteTexto(const QString& caminho);

// Reads ConfigDB.ini beside the executable and sets the session's connections.
// Without the file, every use of the shop's database fails with that message.
void ConexaoConfigurar();
