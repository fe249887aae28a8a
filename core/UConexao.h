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
    // The shop's connection, plain keys of [Config]: Criptografia "solicitar"
    // (default: TLS when the server has it) or "exigir"; VerificarCertificado
    // 1 requires TLS and checks the server's certificate against
    // CertificadoCA (empty: the system's CA bundle).
    bool criptografiaExigida = false;
    bool verificarCertificado = false;
    QString certificadoCA;
    // Support database: [Suporte] Servidor, Banco, Usuario, Senha (scrambled).
    // The program carries no login of its own: without all four the maker's
    // services are off.
    QString suporteServidor, suporteBanco, suporteUsuario, suporteSenha;
    // The support connection is always encrypted. [Suporte] VerificarCertificado
    // (plain, default 1): the server's certificate is checked against
    // [Suporte] CertificadoCA (plain; empty: the system's CA bundle); 0 trusts
    // any certificate, as the maker's string did.
    bool suporteVerificarCertificado = true;
    QString suporteCertificadoCA;
    // Central application database: [Central] Servidor, Banco, Usuario, Senha (scrambled);
    // encrypted, its certificate checked as the support's is by
    // [Central] VerificarCertificado and [Central] CertificadoCA.
    QString centralServidor, centralBanco, centralUsuario, centralSenha;
    bool centralVerificarCertificado = true;
    QString centralCertificadoCA;
};

// Defaults of the maker's databases' certificate check.
namespace SuportePadrao {
inline const QString CertificadoCA = QStringLiteral("/etc/ssl/certs/ca-certificates.crt");
// The freetds.conf entry the shop's connection goes by when its certificate is checked.
inline const QString LojaNome = QStringLiteral("balcao-loja");
// The freetds.conf entry the support connection goes by when its certificate is checked.
inline const QString ServidorNome = QStringLiteral("balcao-suporte");
// The entry of the central application database.
inline const QString CentralNome = QStringLiteral("balcao-central");
}

ConfigBanco ConfigDBLer(const QString& caminho);
// Writes a ConfigDB.ini with every value scrambled, readable only by its owner.
bool ConfigDBGravar(const QString& caminho, const ConfigBanco& c);

// True when [Suporte] gives server, database, login and password.
bool SuporteConfigurado(const ConfigBanco& c);
// True when the connection was set up to reach the support database; the
// maker's services (scripts, update offers, print menus, NCM rates, module
// catalogue, error and fiscal copies) run only then.
bool SuporteConfigurado(const ConnectionSpec& suporte);
// True when the support database is set up and its link is encrypted with the
// server's certificate checked by the driver: the error log and the fiscal
// copies go there only then (the error line stays in the local file otherwise).
bool SuporteVerificado(const ConnectionSpec& suporte);
// What the log says once per start when [Suporte] is incomplete.
QString SuporteDesligadoTexto();

struct Conexoes {
    QString StringConexao, StringConexaoSuporte;
    ConnectionSpec principal, suporte, central;
};
// Without complete [Suporte] values the support connection is left with no
// server and every use of it fails with SuporteDesligadoTexto.
Conexoes ConexoesMontar(const ConfigBanco& c);

// The message of a missing ConfigDB.ini: which file, and how to write it.
QString ConfigDBAusenteTexto(const QString& caminho);
// The message of a shop's connection whose certificate check, asked for in
// the file at `caminho`, cannot be set up for the reason `motivo`.
QString VerificacaoImpossivelTexto(const QString& caminho, const QString& motivo);

// Reads ConfigDB.ini beside the executable and sets the session's connections.
// Without the file, every use of the shop's database fails with that message.
// The connections that check their certificate through FreeTDS get their
// freetds.conf entries written here, before any connection. When the shop's
// check cannot be set up (a CA file that cannot be read, entries that cannot be
// written, a driver that cannot be told to check) every use of the shop's
// database fails with the reason. The support or central connection is then
// encrypted but trusts the certificate, which is logged once per start, and
// nothing that needs a checked link is done over it.
void ConexaoConfigurar();
// The lines ConexaoConfigurar logged (at most one per connection and start);
// empty when every certificate check it was asked for is in place.
QStringList ConexaoAvisosCertificado();
// Tests: forget which lines this start already logged.
void ConexaoAvisosReiniciar();
