// Writes ConfigDB.ini for a shop: balcao-configdb [--arquivo PATH]
// Asks for each value on the terminal, or reads the answers one per line from
// a pipe; the password is not echoed.
#include "core/UConexao.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {
// One answer per line, from the same stream whether a terminal or a pipe
// feeds it; nothing when the input ended.
std::optional<QString> perguntar(const QString& rotulo, const QString& padrao, bool secreto = false)
{
    // Writes the label, then the default in brackets unless the answer is secret, so a stored
    // password is never printed; the flush makes the prompt appear before getline blocks.
    QTextStream out(stdout);
    out << rotulo;
    if (!padrao.isEmpty() && !secreto) out << " [" << padrao << "]";
    out << ": " << Qt::flush;
    termios antigo{};
    // Echo is turned off only for a secret answer typed at a terminal; with a pipe, stdin has no
    // terminal settings to change.
    const bool tty = secreto && isatty(STDIN_FILENO);
    if (tty) {
        tcgetattr(STDIN_FILENO, &antigo);
        termios novo = antigo;
        // Clears only the ECHO bit, so line editing and Enter still work while the password is
        // typed.
        novo.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &novo);
    }
    std::string linha;
    // getline fails only when the input has ended; an empty line still counts as an answer.
    const bool lida = bool(std::getline(std::cin, linha));
    // The old settings are restored even when the input ended, and the newline stands in for the
    // Enter the terminal did not echo.
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSANOW, &antigo);
        out << "\n";
    }
    if (!lida) return std::nullopt;
    // Drops a trailing carriage return from CRLF input, so "abc\r" becomes "abc".
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
    const QString v = QString::fromStdString(linha);
    // An empty answer keeps the default, which is how Enter keeps the current password.
    return v.isEmpty() ? padrao : v;
}

// The values the file would not give back as typed (its scrambling trims and
// keeps only the characters of its tables).
QStringList naoGuardados(const ConfigBanco& c)
{
    QStringList r;
    const std::pair<const char*, QString> campos[] = {
        {"Servidor", c.servidor},
        {"Banco de dados", c.banco},
        {"Usuário", c.usuario},
        {"Senha", c.senha},
        {"Servidor do suporte", c.suporteServidor},
        {"Banco do suporte", c.suporteBanco},
        {"Usuário do suporte", c.suporteUsuario},
        {"Senha do suporte", c.suporteSenha}};
    // A value counts as storable only when scrambling it twice gives it back unchanged; the driver
    // and conf7 are not checked here.
    for (const auto& [nome, v] : campos)
        if (TextoEmbaralhar(TextoEmbaralhar(v)) != v) r << QString::fromUtf8(nome);
    return r;
}

bool iguais(const ConfigBanco& a, const ConfigBanco& b)
{
    // Compares every field the tool asks for, plus conf7, so a file read back after writing can be
    // checked against what was typed.
    return a.servidor == b.servidor && a.banco == b.banco && a.usuario == b.usuario && a.senha == b.senha
           && a.conf7 == b.conf7 && a.driverOdbc == b.driverOdbc && a.suporteServidor == b.suporteServidor
           && a.suporteBanco == b.suporteBanco && a.suporteUsuario == b.suporteUsuario
           && a.suporteSenha == b.suporteSenha && a.criptografiaExigida == b.criptografiaExigida
           && a.verificarCertificado == b.verificarCertificado;
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString arquivo = QStringLiteral("ConfigDB.ini");
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        // "--arquivo" as the last argument, with no path after it, is ignored, and so is any
        // unknown argument.
        if (args[i] == QLatin1String("--arquivo") && i + 1 < args.size()) arquivo = args[++i];
        else if (args[i] == QLatin1String("--help") || args[i] == QLatin1String("-h")) {
            std::printf("uso: balcao-configdb [--arquivo ConfigDB.ini]\n");
            return 0;
        }
    }
    // The values of an existing file become the defaults; otherwise every question starts from a
    // default-constructed ConfigBanco.
    ConfigBanco c = QFileInfo::exists(arquivo) ? ConfigDBLer(arquivo) : ConfigBanco{};
    // The two flags are asked as text so they can go through the same question loop; they are
    // parsed back after all the answers are in.
    QString criptografia = c.criptografiaExigida ? QStringLiteral("exigir") : QStringLiteral("solicitar");
    QString verificar = c.verificarCertificado ? QStringLiteral("s") : QStringLiteral("n");
    // Each default is taken before any question is asked, and a pipe must give its lines in
    // exactly this order, one per question.
    const struct {
        QString rotulo;
        QString* campo;
        QString padrao;
        bool secreto;
    } perguntas[] = {
        {QStringLiteral("Servidor (host ou host,porta)"), &c.servidor, c.servidor, false},
        {QStringLiteral("Banco de dados"), &c.banco, c.banco, false},
        {QStringLiteral("Usuário"), &c.usuario, c.usuario.isEmpty() ? QStringLiteral("sa") : c.usuario, false},
        {QStringLiteral("Senha (Enter mantém a atual)"), &c.senha, c.senha, true},
        {QStringLiteral("Driver ODBC"), &c.driverOdbc, c.driverOdbc.isEmpty() ? QStringLiteral("FreeTDS") : c.driverOdbc, false},
        {QStringLiteral("Criptografia da conexão com o banco (solicitar/exigir)"), &criptografia, criptografia, false},
        {QStringLiteral("Verificar o certificado do servidor (s/n; s exige a criptografia)"), &verificar, verificar, false},
        // The maker's services stay off until the installer gives its support login.
        {QStringLiteral("Servidor do suporte do fabricante (vazio: serviços desligados)"), &c.suporteServidor,
         c.suporteServidor, false},
        {QStringLiteral("Banco do suporte"), &c.suporteBanco, c.suporteBanco, false},
        {QStringLiteral("Usuário do suporte"), &c.suporteUsuario, c.suporteUsuario, false},
        {QStringLiteral("Senha do suporte (Enter mantém a atual)"), &c.suporteSenha, c.suporteSenha, true},
    };
    for (const auto& p : perguntas) {
        const std::optional<QString> v = perguntar(p.rotulo, p.padrao, p.secreto);
        // If the input ends early, nothing is written and the tool exits with 1, so a partial
        // configuration never reaches the file.
        if (!v) {
            std::fprintf(stderr, "\nA entrada terminou antes de todas as respostas: %s não foi gravado.\n", qPrintable(arquivo));
            return 1;
        }
        *p.campo = *v;
    }
    // Answers are trimmed and lowercased, so " Exigir " is accepted as "exigir".
    const QString cri = criptografia.trimmed().toLower();
    const QString ver = verificar.trimmed().toLower();
    if ((cri != QLatin1String("solicitar") && cri != QLatin1String("exigir"))
        || (ver != QLatin1String("s") && ver != QLatin1String("n"))) {
        std::fprintf(stderr, "Criptografia deve ser \"solicitar\" ou \"exigir\", e a verificação do certificado \"s\" ou "
                             "\"n\": %s não foi gravado.\n", qPrintable(arquivo));
        return 1;
    }
    c.criptografiaExigida = cri == QLatin1String("exigir");
    c.verificarCertificado = ver == QLatin1String("s");
    // Values the file could not keep as typed are refused before anything is written, and their
    // names are listed in the message.
    const QStringList recusados = naoGuardados(c);
    if (!recusados.isEmpty()) {
        std::fprintf(stderr,
                     "O arquivo não guarda como foi digitado (espaços nas pontas ou caracteres fora de A-Z, 0-9 e "
                     "sinais): %s. %s não foi gravado.\n",
                     qPrintable(recusados.join(QStringLiteral(", "))), qPrintable(arquivo));
        return 1;
    }
    // Only what reads back as typed is reported as saved.
    if (!ConfigDBGravar(arquivo, c) || !iguais(ConfigDBLer(arquivo), c)) {
        std::fprintf(stderr, "Não foi possível gravar %s\n", qPrintable(arquivo));
        return 1;
    }
    std::printf("%s gravado.\n", qPrintable(arquivo));
    return 0;
}
