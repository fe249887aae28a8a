// The update check against a fake support database: registration, offers,
// the hand-over to the screen and the updater's arguments.
#include "core/Sessao.h"
#include "core/UAtualizacao.h"
#include "platform/paths/Paths.h"
#include "tests/support/ConexaoVerificada.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/Relogio.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPaintEvent>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

struct AmbienteAtualizacao {
    AmbienteAtualizacao()
    {
        // Both resets come before the fields below, so each test starts from an idle module and a
        // fresh session; user 12 set here is the value the tests later find in the registration
        // SQL and in the updater's arguments.
        AtualizacaoReiniciar();
        SessaoReiniciar();
        // The program folder is the temporary directory, so the updater is looked for there and
        // the ini file the last tests write lives there too.
        Paths::definirPastaPrograma(dir.path());
        Sessao.UsuarioCodigo = 12;
        Sessao.ConexaoSuporte = ConexaoVerificadaTeste(QStringLiteral("balcao-suporte"));
        Sessao.ConexaoSuporte.server = QStringLiteral("suporte");
        Sessao.ConexaoSuporte.database = QStringLiteral("NuvarSuporte");
        // The closing hook only records the request, so a test can check that an offer with fechar
        // "S" ends the program without ending the test process.
        AtualizacaoDefinirEncerramento([this] { encerrado = true; });
    }
    // The destructor body runs before any member is destroyed, so the reset happens while db and
    // dir still exist.
    ~AmbienteAtualizacao() { AtualizacaoReiniciar(); }

    // Lets queued hand-overs reach this thread until cond holds or time runs out.
    template <class F>
    bool esperar(F cond, int ms = 5000)
    {
        QElapsedTimer t;
        t.start();
        // Each pass delivers queued events for up to 20 ms and then sleeps 2 ms; with the default
        // of 5000 ms that is about five seconds of polling at most.
        while (!cond() && t.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(2);
        }
        // The condition is checked once more after the loop, so a hand-over that arrives on the
        // last pass still counts.
        return cond();
    }

    QTemporaryDir dir;
    FakeDatabase db;   // destroyed after the thread has ended
    bool encerrado = false;
};

const QStringList kOferta{"link", "versao", "mensg", "fechar"};

} // namespace

TEST(Atualizacao, WaitsForTheCompanyThenRegistersTheWorkstationOnce)
{
    AmbienteAtualizacao amb;
    FakeDatabase& db = amb.db;
    // The support table, as the server would keep it across two program starts.
    QSet<QString> registradas;
    // Each statement naming the workstation table is answered with the offer columns and no rows,
    // and its quoted machine id is added to the set, which stands for the server's table of
    // registered workstations.
    db.on("app_modelo_maquinas_cliente where id_maquina=").reply([&](const FakeCall& c) {
        // For "... where id_maquina='0A1B2C3D' and ..." the first section gives "0A1B2C3D' and
        // ..." and the second cuts it at the quote, leaving 0A1B2C3D.
        const QString m = c.sql.section(QLatin1String("id_maquina='"), 1, 1).section(QLatin1Char('\''), 0, 0);
        registradas.insert(m);
        return FakeAnswer{kOferta, {}};
    });

    ASSERT_TRUE(ThreadAtualexeIniciar());
    EXPECT_FALSE(ThreadAtualexeIniciar()) << "once per program";
    // The 150 ms give the thread time to send something if it were going to; nothing may go before
    // the company code arrives.
    QThread::msleep(150);
    EXPECT_TRUE(db.calls().empty()) << "nothing is sent before the company is loaded";
    AtualizacaoEmpresaCarregada(777);
    ASSERT_TRUE(AtualizacaoAguardar(5000));

    const auto calls = db.calls();
    // One batch that registers the workstation and reads the offers, then the log-in update; since
    // no offer row came back, neither the strip nor the updater follows.
    ASSERT_EQ(calls.size(), 2u);
    const QString maquina = MaquinaIdAtual();
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}$").match(maquina).hasMatch()) << maquina.toStdString();
    EXPECT_EQ(calls[0].connection, "ADOCAtualexe");
    EXPECT_TRUE(calls[0].contains("where id_maquina='" + maquina + "' and id_app=4)"));
    EXPECT_TRUE(calls[0].contains(" VALUES('" + maquina + "',4,777,12,'"));
    EXPECT_TRUE(calls[0].contains("and (id_cliente=0 or id_cliente=777) and versao>5"));
    EXPECT_EQ(calls[1].sql, "update app_modelo_maquinas_cliente set dat_ultimo_log=getdate(),id_user=12 where id_maquina='"
                                + maquina + "' AND id_app=4");
    EXPECT_EQ(registradas.size(), 1);
    EXPECT_FALSE(AtualizacaoFaixaVisivel());
    EXPECT_FALSE(AtualizacaoExecutarPendente());
    // With no offer, the running version stays "5".
    EXPECT_EQ(Sessao.AppVersao, "5");
}

TEST(Atualizacao, NoticeOfferShowsTheStripAndNeverStartsTheUpdater)
{
    AmbienteAtualizacao amb;
    FakeDatabase& db = amb.db;
    db.on("from app_modelo_atualizacao").rows(kOferta, {{"http://x/L", "7", "S", "N"}});
    int faixa = 0, agendar = 0;
    // Connections made with ctx as context are dropped when ctx is destroyed at the end of the
    // test, so no later emission reaches lambdas that capture this test's locals.
    QObject ctx;
    QObject::connect(AtualizacaoSinais(), &TAtualizacaoSinais::faixaMostrar, &ctx, [&] { ++faixa; });
    QObject::connect(AtualizacaoSinais(), &TAtualizacaoSinais::atualizadorAgendar, &ctx, [&] { ++agendar; });

    // Here the company is loaded before the thread starts, the reverse of the first test; the
    // check runs either way.
    AtualizacaoEmpresaCarregada(0);
    ThreadAtualexeIniciar();
    ASSERT_TRUE(amb.esperar([&] { return faixa > 0; }));
    EXPECT_EQ(agendar, 0);
    EXPECT_TRUE(AtualizacaoFaixaVisivel());
    EXPECT_EQ(Sessao.AppVersao, "7");
    const AtualizacaoOferta o = AtualizacaoOfertaLer();
    EXPECT_EQ(o.AppVersaoAnterior, "5");
    EXPECT_EQ(o.AtualizacaoLink, "http://x/L");
    // A notice offer is not followed by the log-in update that the empty answer led to in the
    // first test.
    EXPECT_TRUE(db.callsWith("dat_ultimo_log").empty());
}

TEST(Atualizacao, OtherOfferSchedulesTheUpdaterWithItsEightArguments)
{
    AmbienteAtualizacao amb;
    FakeDatabase& db = amb.db;
    // A stub updater that records its arguments, one per line.
    const QString saida = amb.dir.filePath("args.txt");
    const QString stub = amb.dir.filePath("PNuvarAtualiza.exe");
    {
        QFile f(stub);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The stub writes to a .tmp file and then renames it, so the file waited for below appears
        // only once it holds every argument.
        f.write(("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + saida + ".tmp'; mv '" + saida + ".tmp' '" + saida + "'\n")
                    .toUtf8());
        // The owner needs execute permission for the stub to be run.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // A link with blanks, quotes and shell characters stays one argument.
    const QString link = "http://x/a b\"c;$(rm -rf x)";
    db.on("from app_modelo_atualizacao").rows(kOferta, {{link, "7", "N", "S"}});
    int agendar = 0;
    QObject ctx;
    QObject::connect(AtualizacaoSinais(), &TAtualizacaoSinais::atualizadorAgendar, &ctx, [&] { ++agendar; });

    AtualizacaoEmpresaCarregada(5);
    ThreadAtualexeIniciar();
    // Scheduling reaches this thread only through a queued signal, so the wait has to pump events.
    ASSERT_TRUE(amb.esperar([&] { return agendar > 0; }));
    EXPECT_TRUE(AtualizacaoExecutarPendente());
    EXPECT_FALSE(AtualizacaoFaixaVisivel());

    // Calling the tick by hand runs the pending updater: the pending flag clears, the closing hook
    // fires because fechar is "S", and the stub records its arguments.
    AtualizacaoTimerAtexe();   // what TimerAtexe's tick does
    EXPECT_FALSE(AtualizacaoExecutarPendente());
    EXPECT_TRUE(amb.encerrado) << "fechar 'S' ends the program";
    ASSERT_TRUE(amb.esperar([&] { return QFile::exists(saida); }));
    QFile f(saida);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // One argument per line; SkipEmptyParts drops the empty part after the final newline.
    const QStringList args = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    const QString maquina = MaquinaIdAtual();
    // The link comes back unchanged and as a single argument, even though it holds a blank, a
    // quote and shell characters.
    EXPECT_EQ(args, QStringList({maquina, "4", "7", "5", link, "PBalcao.exe", "12", "S"}));
}

// An offer read over a support link whose certificate is not checked could
// come from anyone on the way: its updater address and its order to close the
// program are not obeyed; it only shows the strip.
// Nor does its version replace the running one; a version that is not a
// number is never taken either, whatever the link.
TEST(Atualizacao, AnOfferOverAnUncheckedLinkIsOnlyANotice)
{
  struct Caso { const char* nome; bool verificado; const char* versao; };
  // One case per way the offer may be refused: an unchecked link with a numeric version, and a
  // checked link whose version "7;x" is not a number.
  const Caso casos[] = {{"unchecked link", false, "7"}, {"checked link, a version that is not a number", true, "7;x"}};
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    AmbienteAtualizacao amb;
    // trustServerCertificate set to true marks the support link as unchecked.
    Sessao.ConexaoSuporte.trustServerCertificate = !k.verificado;
    const QString antes = Sessao.AppVersao;
    amb.db.on("from app_modelo_atualizacao").rows(kOferta, {{"http://intruso/falso.exe", k.versao, "N", "S"}});
    int faixa = 0, agendar = 0;
    QObject ctx;
    QObject::connect(AtualizacaoSinais(), &TAtualizacaoSinais::faixaMostrar, &ctx, [&] { ++faixa; });
    QObject::connect(AtualizacaoSinais(), &TAtualizacaoSinais::atualizadorAgendar, &ctx, [&] { ++agendar; });
    AtualizacaoEmpresaCarregada(5);
    ThreadAtualexeIniciar();
    ASSERT_TRUE(amb.esperar([&] { return faixa > 0; }));
    // Waits for the strip, then for the thread to end, then runs one more event pass, so a
    // scheduling signal queued late would still be counted before agendar is checked.
    ASSERT_TRUE(AtualizacaoAguardar(5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(agendar, 0);
    EXPECT_FALSE(AtualizacaoExecutarPendente());
    const AtualizacaoOferta o = AtualizacaoOfertaLer();
    EXPECT_TRUE(o.AtualizacaoLink.isEmpty());
    EXPECT_NE(o.AtualizacaoFechar, "S");
    EXPECT_FALSE(amb.encerrado);
    EXPECT_EQ(o.AppVersao, antes);
    EXPECT_EQ(Sessao.AppVersao, antes);
  }
}

TEST(Atualizacao, UpdaterArgumentsAndProgram)
{
    AmbienteAtualizacao amb;
    AtualizacaoOferta o{"0A1B2C3D", "7", "5", "L", "N", "S"};
    // The parameters insert "4" after the first field, and "PBalcao.exe" and user 12 before the
    // last one; the offer's other fields keep their order.
    EXPECT_EQ(AtualizadorParametros(o, "4", 12),
              QStringList({"0A1B2C3D", "4", "7", "5", "L", "PBalcao.exe", "12", "S"}));
    EXPECT_EQ(AtualizadorExecutavel("9"), "");
    // Found beside the program, never on the search path; a setting may name another.
    EXPECT_EQ(AtualizadorPrograma(), amb.dir.filePath("PNuvarAtualiza.exe"));
    // A relative Programa in the ini is taken from the program folder; an absolute one is used as
    // written.
    QFile ini(Paths::iniPrograma());
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Atualizacao]\r\nPrograma=atualizador.sh\r\n");
    ini.close();
    EXPECT_EQ(AtualizadorPrograma(), amb.dir.filePath("atualizador.sh"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Atualizacao]\r\nPrograma=/opt/nuvar/atualiza\r\n");
    ini.close();
    EXPECT_EQ(AtualizadorPrograma(), "/opt/nuvar/atualiza");
    // With fechar 'N' the program keeps running after starting it.
    EXPECT_TRUE(AtualizadorExecutar());
    EXPECT_FALSE(amb.encerrado);
}

TEST(Atualizacao, MachineIdFromTheMachineIdFile)
{
    QTemporaryDir dir;
    auto escrever = [&](const QString& nome, const QByteArray& conteudo) {
        QFile f(dir.filePath(nome));
        f.open(QIODevice::WriteOnly);
        f.write(conteudo);
        return f.fileName();
    };
    const QString valido = escrever("valido", "0123456789abcdef0011223344556677\n");
    const QString outro = escrever("outro", "ffffffff000000000000000000000000\n");
    const QString invalido = escrever("invalido", "not-a-machine-id\n");
    const QString faltando = dir.filePath("faltando");
    struct Caso { QStringList arquivos; QString esperado; };
    // 01234567 ^ 89ABCDEF ^ 00112233 ^ 44556677 = CCCCCCCC
    const Caso casos[] = {
        {{valido}, "CCCCCCCC"},
        {{outro}, "FFFFFFFF"},
        {{faltando, invalido, valido}, "CCCCCCCC"},
        {{faltando, invalido}, "00000000"},
    };
    for (const auto& c : casos) EXPECT_EQ(MaquinaIdDeArquivos(c.arquivos), c.esperado) << c.arquivos.join(',').toStdString();
    EXPECT_EQ(VolumeSerialObter("D"), "00000000");
    EXPECT_EQ(MaquinaIdObter().size(), 8);
    EXPECT_FALSE(ComputadorNomeObter().isEmpty());
    EXPECT_LE(ComputadorNomeObter().size(), 15);
}

TEST(Atualizacao, ComputerNameGoesInAsALiteral)
{
    const QStringList l = AtualizacaoRegistroSql("0A1B2C3D", "4", 0, 1, "D'Ávila'; drop table X --", "5");
    // Each quote in the name is doubled, so the whole name stays inside a single string literal in
    // the VALUES part, which is the fourth statement of the list.
    EXPECT_EQ(l.at(3), QString::fromUtf8(" VALUES('0A1B2C3D',4,0,1,'D''Ávila''; drop table X --',5,getdate())"));
}

TEST(Atualizacao, UnreachableSupportEndsQuietly)
{
    AmbienteAtualizacao amb;
    FakeDatabase& db = amb.db;
    // When the connection fails no statement is sent; the thread still ends within the wait, and
    // neither the strip nor the updater is left pending.
    db.failConnect("Servidor inacessível");
    AtualizacaoEmpresaCarregada(1);
    ThreadAtualexeIniciar();
    ASSERT_TRUE(AtualizacaoAguardar(5000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(AtualizacaoFaixaVisivel());
    EXPECT_FALSE(AtualizacaoExecutarPendente());
    EXPECT_TRUE(db.calls().empty());
}

TEST(Atualizacao, ScreenKeepsRepaintingWhileTheSupportIsSlow)
{
    AmbienteAtualizacao amb;
    FakeDatabase& db = amb.db;
    // The reply keeps the worker thread busy for 800 ms, which is the answer the screen must not
    // wait on.
    db.on("from app_modelo_atualizacao").reply([](const FakeCall&) {
        QThread::msleep(800);
        return FakeAnswer{kOferta, {{"L", "7", "S", "N"}}};
    });
    struct Janela : QWidget {
        int pinturas = 0;
        void paintEvent(QPaintEvent*) override { ++pinturas; }
    } janela;
    janela.resize(200, 100);
    janela.show();
    QTimer relogio;
    RelogioReal(relogio);
    int ticks = 0;
    // Every tick asks for a repaint; the counts checked below show that the GUI thread kept
    // handling events during the slow answer.
    QObject::connect(&relogio, &QTimer::timeout, [&] { ++ticks; janela.update(); });
    relogio.start(20);

    AtualizacaoEmpresaCarregada(1);
    ThreadAtualexeIniciar();
    QElapsedTimer t;
    t.start();
    const int antes = janela.pinturas;
    while (!AtualizacaoFaixaVisivel() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(AtualizacaoFaixaVisivel());
    // At least 700 ms shows that the answer really was delayed; at 20 ms per tick that is about 35
    // ticks, so requiring 15 ticks and 10 paints leaves room for a slow machine.
    EXPECT_GE(t.elapsed(), 700);
    EXPECT_GE(ticks, 15) << "the timers kept running while the answer was pending";
    EXPECT_GE(janela.pinturas - antes, 10) << "the window kept repainting";
}

// Two program starts against one support table: the first registers the
// workstation, the second finds it and only refreshes its last log-in.
TEST(Atualizacao, SecondStartOnlyUpdatesTheWorkstation)
{
    AmbienteAtualizacao amb;
    FakeDatabase& db = amb.db;
    QSet<QString> registradas;
    int insercoes = 0;
    db.on("app_modelo_maquinas_cliente where id_maquina=").reply([&](const FakeCall& c) {
        const QString m = c.sql.section(QLatin1String("id_maquina='"), 1, 1).section(QLatin1Char('\''), 0, 0);
        // The batch inserts only when the row is missing, as the server's IF NOT EXISTS does.
        if (c.contains("IF NOT EXISTS") || c.contains("if not exists")) {
            if (!registradas.contains(m)) ++insercoes;
        }
        registradas.insert(m);
        return FakeAnswer{kOferta, {}};
    });

    for (int inicio = 0; inicio < 2; ++inicio) {
        if (inicio > 0) {
            AtualizacaoReiniciar();
            // The reset of the second start is followed by installing the closing hook again, as
            // the environment's constructor does.
            AtualizacaoDefinirEncerramento([&amb] { amb.encerrado = true; });
        }
        ASSERT_TRUE(ThreadAtualexeIniciar()) << "start " << inicio + 1;
        AtualizacaoEmpresaCarregada(777);
        ASSERT_TRUE(AtualizacaoAguardar(5000));
    }

    const auto calls = db.calls();
    // Two calls per start; calls 1 and 3 are the two log-in updates.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(insercoes, 1);
    EXPECT_EQ(registradas.size(), 1);
    for (int i : {1, 3})
        EXPECT_TRUE(calls[i].sql.startsWith("update app_modelo_maquinas_cliente set dat_ultimo_log=getdate()")) << i;
}
