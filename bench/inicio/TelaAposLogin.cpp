// The wait the operator sees after the login: from the login's answer to the
// sale screen painted and idle (every visible window painted, the loop about
// to sleep with nothing queued). The program starts as balcao does (the main
// form, the data modules, the start-up before the window), on the fake
// database of the tests with the rows a shop's start-up reads, the login
// answered at once by the scripted operator. Prints "<wall µs> <cpu µs>" of
// that wait and ends; a start-up that did not complete prints what failed and
// ends with 1. Run by bench/inicio.sh.
#include "app/Entrada.h"
#include "core/Sessao.h"
#include "platform/paths/Paths.h"
#include "platform/ui/EstiloIconesTardios.h"
#include "platform/ui/GuardedApplication.h"
#include "platform/ui/TextoSimples.h"
#include "sale/Principal.h"
#include "sale/UVendaVida.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/LojaTeste.h"
#include "tests/support/ScriptedResponder.h"
#include "Pinturas.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QSet>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>

namespace {

struct Instante {
    qint64 paredeUs = 0;
    qint64 cpuUs = 0;
    static Instante agora()
    {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        rusage uso{};
        getrusage(RUSAGE_SELF, &uso);
        return {qint64(t.tv_sec) * 1000000 + t.tv_nsec / 1000,
                (qint64(uso.ru_utime.tv_sec) + uso.ru_stime.tv_sec) * 1000000 + uso.ru_utime.tv_usec + uso.ru_stime.tv_usec};
    }
};

// What a shop's start-up reads: the first company, the user's shops, the
// user's sale type and rights, the company's data and switches.
void LojaResponder(FakeDatabase& db)
{
    db.on("SELECT MIN(EMPCODIGO)").row({"EMPCODIGO"}, {1});
    db.on("from EMPRESA E,USUARIO_EMPRESA UE").rows({"EMPCODIGO", "EMPFANTASIA", "PRIMARIA"}, {{2, "LOJA CENTRO", "S"}, {3, "LOJA OESTE", "N"}});
    db.on("Select EMPFANTASIA from EMPRESA where EMPCODIGO=").row({"EMPFANTASIA"}, {"LOJA CENTRO"});
    db.on("SELECT EMPCODIGO FROM EMPRESA WHERE EMPFANTASIA=").row({"EMPCODIGO"}, {2});
    db.on("From USUARIO,TIPO_SAIDA").row({"MODULO", "TIPSAIDNOME", "EstoqVis"}, {1, "VENDA", "N"});
    db.on("from ACESSO").row({"INCLUIR", "ALTERAR", "EXCLUIR", "CONSULT", "USUACESSA"}, {"S", "S", "N", "N", "S"});
    db.on("SELECT TIPSAIDNOME,GERVEND").row({"TIPSAIDNOME", "GERVEND", "TRANSFOFIC", "ESTOQUE", "CUSTO", "QVIAS", "PAGAMENT", "VENDDIRET", "VENDEDOR", "DATPROG"},
                                            {"VENDA", "S", "N", "S", "N", 1, "S", "N", "N", "N"});
    db.proc(QString::fromUtf8("VENDA_CONFIGURACÃO")).outputs({{"N04", "N"}});
    db.on("SELECT @CONF AS CONF").row({"CONF"}, {"N"});
}

} // namespace

int main(int argc, char** argv)
{
    GuardedApplication app(argc, argv);
    ui::TextoSimplesPadraoInstalar();
    QApplication::setStyle(new EstiloIconesTardios);
    QTemporaryDir pasta;
    Paths::definirPastaPrograma(pasta.path());
    Paths::definirRaizWindows(pasta.path() + QStringLiteral("/raiz"));
    LojaTeste::ConfigDBGravar(pasta.path());
    FakeDatabase db;
    LojaResponder(db);
    ScriptedResponder operador;
    Instante resposta;
    bool respondido = false;
    operador.onModal(QStringLiteral("TFLogin"), [&](QDialog&) {
        Sessao.UsuarioCodigo = 7;
        Sessao.UsuarioNome = QStringLiteral("MARIA");
        Sessao.LoginEfetuado = true;
        respondido = true;
        resposta = Instante::agora();
        return 1;
    });

    auto* pinturas = new Pinturas;
    app.installEventFilter(pinturas);
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, [&] {
        if (!respondido || !FPrincipal || !FPrincipal->isVisible() || !pinturas->tudoPintado()) return;
        const Instante fim = Instante::agora();
        if (!Balcao.concluido || !operador.texts().isEmpty()) {
            std::fprintf(stderr, "the start-up did not complete: %s\n", qPrintable(operador.texts().join(QLatin1Char('|'))));
            std::fflush(stderr);
            _exit(1);
        }
        std::printf("%lld %lld\n", fim.paredeUs - resposta.paredeUs, fim.cpuUs - resposta.cpuUs);
        std::fflush(stdout);
        _exit(0);
    });
    ProgramaCriar(app.arguments());
    FPrincipal->Abrir();
    return app.exec();
}
