// Writes ConfigDB.ini for a shop: balcao-configdb [--arquivo PATH]
// Asks for each value on the terminal; the password is not echoed.
#include "core/UConexao.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {
QString perguntar(const QString& rotulo, const QString& padrao, bool secreto = false)
{
    QTextStream out(stdout);
    out << rotulo;
    if (!padrao.isEmpty() && !secreto) out << " [" << padrao << "]";
    out << ": " << Qt::flush;
    termios antigo{};
    const bool tty = secreto && isatty(STDIN_FILENO);
    if (tty) {
        tcgetattr(STDIN_FILENO, &antigo);
        termios novo = antigo;
        novo.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &novo);
    }
    QTextStream in(stdin);
    QString v = in.readLine();
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSANOW, &antigo);
        out << "\n";
    }
    return v.isEmpty() ? padrao : v;
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString arquivo = QStringLiteral("ConfigDB.ini");
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--arquivo") && i + 1 < args.size()) arquivo = args[++i];
        else if (args[i] == QLatin1String("--help") || args[i] == QLatin1String("-h")) {
            std::printf("uso: balcao-configdb [--arquivo ConfigDB.ini]\n");
            return 0;
        }
    }
    ConfigBanco c = QFileInfo::exists(arquivo) ? ConfigDBLer(arquivo) : ConfigBanco{};
    c.servidor = perguntar(QStringLiteral("Servidor (host ou host,porta)"), c.servidor);
    c.banco = perguntar(QStringLiteral("Banco de dados"), c.banco);
    c.usuario = perguntar(QStringLiteral("Usuário"), c.usuario.isEmpty() ? QStringLiteral("sa") : c.usuario);
    c.senha = perguntar(QStringLiteral("Senha (Enter mantém a atual)"), c.senha, true);
    c.conf7 = perguntar(QStringLiteral("Criptografar conexão de suporte (True/False)"), c.conf7);
    c.driverOdbc = perguntar(QStringLiteral("Driver ODBC"), c.driverOdbc.isEmpty() ? QStringLiteral("FreeTDS") : c.driverOdbc);
    if (!ConfigDBGravar(arquivo, c)) {
        std::fprintf(stderr, "Não foi possível gravar %s\n", qPrintable(arquivo));
        return 1;
    }
    std::printf("%s gravado.\n", qPrintable(arquivo));
    return 0;
}
