// The workstation's journal: one per running copy of the program, tied to
// its database, owner-only, and told when it cannot keep what it must.
#include "platform/db/DbError.h"
#include "platform/db/Escrita.h"
#include "platform/db/Gravacao.h"
#include "platform/db/Pendencia.h"
#include "platform/db/SqlConnection.h"
#include "platform/db/SqlQuery.h"
#include "tests/support/ConexaoTeste.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/ServidorModelo.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QThread>
#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <functional>
#include <thread>

namespace {

struct Diario : ::testing::Test {
    FakeDatabase db;
    ScriptedResponder operador;
    ServidorModelo servidor{db};
    SqlConnection c{"ADOCExecut", specTeste()};
    QTemporaryDir pasta;

    void SetUp() override
    {
        Db::DiarioFechar();
        Db::PendentesLimpar();
        LeitorDaConexao(&c);
        servidor.tabela("PARCELA", {"NUM", "OBS"}, "NUM", {{{"NUM", 1}, {"OBS", QStringLiteral("gravada")}}});
    }
    void TearDown() override
    {
        Db::DiarioBancoDefinir({});
        Db::DiarioFechar();
        Db::PendentesLimpar();
        Db::LeitorDefinir({});
    }
    QString arquivo(const QString& nome = QStringLiteral("Pendencias.json")) const { return pasta.filePath(nome); }
    // An outcome left unknown by a write of the observation.
    static void guardar(const QString& registro, const QString& obs)
    {
        const Db::Linha l{"PARCELA", {{"NUM", 1}}, {{"OBS", obs}}};
        Db::PendenteGuardar(registro, Db::Pendente{QStringLiteral("a observação"), l.enviado, {}, {}, {}, l, false, {}});
    }
    static QStringList registrosNoArquivo(const QString& a)
    {
        QFile f(a);
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList r;
        for (const QJsonValue& v : QJsonDocument::fromJson(f.readAll()).array()) r << v.toObject().value("registro").toString();
        return r;
    }
    QString tudoDito() const { return operador.texts().join('\n'); }
    // A write of the observation under the frame (`repetivel`: harmless to repeat).
    void escrever(const QString& obs, bool repetivel)
    {
        Db::Envio envio{{{QStringLiteral("OBS"), obs}}, {}, {}};
        envio.repetivel = repetivel;
        Db::Gravar(QStringLiteral("parcela|1"), QStringLiteral("a observação"), envio,
                   [&] {
                       SqlQuery q(&c);
                       q.setText(QStringLiteral("UPDATE PARCELA SET OBS='%1' WHERE NUM=1").arg(obs));
                       q.execSql();
                       return QVariant();
                   },
                   Db::Leitura{});
    }
};

// The second copy of the program, run by the test below as a process of its own.
TEST(DiarioSegundaCopia, DISABLED_Copia)
{
    const QString pasta = qEnvironmentVariable("BALCAO_DIARIO_COPIA");
    ASSERT_FALSE(pasta.isEmpty());
    Db::DiarioAbrir(QDir(pasta).filePath("Pendencias.json"));
    const Db::Linha l{"PARCELA", {{"NUM", 2}}, {{"OBS", QStringLiteral("b")}}};
    Db::PendenteGuardar("parcela|b", Db::Pendente{QStringLiteral("a observação"), l.enviado, {}, {}, {}, l, false, {}});
    printf("ARQUIVO %s\n", qPrintable(Db::DiarioArquivo()));
    fflush(stdout);
    char linha[16];
    // Runs until the first copy tells it to end, then ends as a killed program would.
    if (!fgets(linha, sizeof linha, stdin)) {}
    _exit(0);
}

// Two copies in one folder: each keeps its own journal, neither rewrites nor
// settles the other's, and the copy that opens after one ended takes its
// outcomes over.
TEST_F(Diario, TwoCopiesInOneFolderKeepTheirOwn)
{
    Db::DiarioAbrir(arquivo());
    guardar("parcela|a", "a");
    ASSERT_EQ(Db::DiarioArquivo(), arquivo());

    QProcess b;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("BALCAO_DIARIO_COPIA", pasta.path());
    env.remove("GTEST_TOTAL_SHARDS");
    env.remove("GTEST_SHARD_INDEX");
    b.setProcessEnvironment(env);
    b.start(QCoreApplication::applicationFilePath(),
            {"--gtest_also_run_disabled_tests", "--gtest_filter=DiarioSegundaCopia.DISABLED_Copia"});
    ASSERT_TRUE(b.waitForStarted(30000));
    QString saida;
    while (!saida.contains("ARQUIVO ") || saida.indexOf(QLatin1Char(10), saida.indexOf("ARQUIVO ")) < 0) {
        ASSERT_TRUE(b.waitForReadyRead(60000)) << saida.toStdString();
        saida += QString::fromLocal8Bit(b.readAllStandardOutput());
    }
    const QString deB = saida.mid(saida.indexOf("ARQUIVO ") + 8).section('\n', 0, 0).trimmed();
    EXPECT_EQ(deB, arquivo("Pendencias-2.json"));

    // A's change rewrites only A's file; A's start does not take B's while B runs.
    guardar("parcela|a2", "a2");
    EXPECT_EQ(registrosNoArquivo(arquivo()), (QStringList{"parcela|a", "parcela|a2"}));
    EXPECT_EQ(registrosNoArquivo(deB), QStringList{"parcela|b"});
    Db::DiarioRecarregar();
    EXPECT_FALSE(Db::HaPendente("parcela|b"));

    // B ends; A's next start takes what B kept.
    b.write("sair\n");
    b.closeWriteChannel();
    ASSERT_TRUE(b.waitForFinished(60000));
    Db::DiarioFechar();
    Db::PendentesLimpar();
    Db::DiarioAbrir(arquivo());
    EXPECT_TRUE(Db::HaPendente("parcela|a"));
    EXPECT_TRUE(Db::HaPendente("parcela|b"));
    EXPECT_FALSE(QFile::exists(deB));
    EXPECT_EQ(registrosNoArquivo(arquivo()), (QStringList{"parcela|a", "parcela|a2", "parcela|b"}));
}

// Within one process a lock held by someone else counts as another copy too.
TEST_F(Diario, ALockedJournalIsAnotherCopys)
{
    QLockFile outra(arquivo() + ".trava");
    ASSERT_TRUE(outra.tryLock(0));
    QFile f(arquivo());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[]");
    f.close();
    Db::DiarioAbrir(arquivo());
    EXPECT_EQ(Db::DiarioArquivo(), arquivo("Pendencias-2.json"));
    guardar("parcela|1", "x");
    QFile original(arquivo());
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll(), QByteArray("[]")) << "a copy rewrote another copy's journal";
}

// An entry names its database: pointed at another one (a training copy), the
// program leaves it alone, keeps it in the file and says so; back on its own
// database it is settled as any other.
TEST_F(Diario, AnotherDatabasesOutcomesAreLeftAlone)
{
    Db::DiarioAbrir(arquivo());
    Db::DiarioBancoDefinir("srv/loja");
    guardar("parcela|1", "gravada");
    Db::DiarioFechar();
    Db::PendentesLimpar();

    Db::DiarioAbrir(arquivo());
    Db::DiarioBancoDefinir("srv/treino");
    EXPECT_FALSE(Db::HaPendente("parcela|1"));
    db.clearCalls();
    EXPECT_EQ(Db::DiarioAcertar(), 0);
    EXPECT_TRUE(db.calls().empty()) << "an outcome of another database was asked of this one";
    EXPECT_TRUE(tudoDito().contains("outro banco de dados (srv/loja)")) << tudoDito().toStdString();
    guardar("parcela|2", "x");
    EXPECT_EQ(registrosNoArquivo(arquivo()), (QStringList{"parcela|1", "parcela|2"}));

    Db::DiarioBancoDefinir("srv/loja");
    EXPECT_TRUE(Db::HaPendente("parcela|1"));
    EXPECT_FALSE(Db::HaPendente("parcela|2"));
    Db::DiarioRecarregar();
    EXPECT_EQ(Db::DiarioAcertar(), 0);
    EXPECT_TRUE(tudoDito().contains(Db::MensagemAnterior("a observação", {}, true)));
}

// A damaged journal is set aside, never overwritten, and told; the next
// outcome goes to a new one.
TEST_F(Diario, ADamagedJournalIsSetAsideAndTold)
{
    QFile f(arquivo());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[{\"registro\": \"venda|1|2\", ");
    f.close();
    Db::DiarioAbrir(arquivo());
    const QStringList aparte = QDir(pasta.path()).entryList({"Pendencias.json.danificado-*"});
    ASSERT_EQ(aparte.size(), 1);
    QFile guardado(pasta.filePath(aparte.front()));
    ASSERT_TRUE(guardado.open(QIODevice::ReadOnly));
    EXPECT_EQ(guardado.readAll(), QByteArray("[{\"registro\": \"venda|1|2\", "));
    guardar("parcela|1", "x");
    EXPECT_EQ(registrosNoArquivo(arquivo()), QStringList{"parcela|1"});
    Db::DiarioAcertar();
    EXPECT_TRUE(tudoDito().contains("danificado e foi guardado à parte como " + pasta.filePath(aparte.front())))
        << tudoDito().toStdString();
}

// A journal that cannot be written is told while the write is on screen.
TEST_F(Diario, AJournalThatCannotBeWrittenIsTold)
{
    ASSERT_TRUE(QDir(pasta.path()).mkdir("Pendencias.json"));   // nothing can be written in its place, not even by root
    Db::DiarioAbrir(arquivo());
    operador.clear();
    guardar("parcela|1", "x");
    EXPECT_TRUE(tudoDito().contains("não podem ser guardados nesta estação")) << tudoDito().toStdString();
    EXPECT_FALSE(Db::DiarioFalha().isEmpty());
}

// It holds customers' names and documents: readable by its owner only.
TEST_F(Diario, TheJournalIsOwnerOnly)
{
    Db::DiarioAbrir(arquivo());
    guardar("parcela|1", "x");
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(arquivo()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// What the start settled as not written leaves once told; what it still
// cannot tell is counted in the same message.
TEST_F(Diario, TheStartTellsWhatIsStillUnknownAndKeepsNothingForNothing)
{
    Db::DiarioAbrir(arquivo());
    guardar("parcela|1", "outra");     // the server holds "gravada": not written
    guardar("parcela|9", "x");
    Db::DiarioRecarregar();
    // The first read-back is answered from the server's rows; the second fails.
    int conferencias = 0;
    db.intercept([&](const FakeCall& call, FakeAnswer& a) {
        if (call.contains("/*conferencia*/") && ++conferencias == 2) a.error = "deadlock";
    });
    operador.clear();
    EXPECT_EQ(Db::DiarioAcertar(), 1);
    EXPECT_TRUE(tudoDito().contains(Db::MensagemAnterior("a observação", {}, false))) << tudoDito().toStdString();
    EXPECT_TRUE(tudoDito().contains(Db::MensagemAindaDesconhecidasNaPartida(1))) << tudoDito().toStdString();
    EXPECT_FALSE(Db::HaPendente("parcela|1"));
    EXPECT_TRUE(Db::HaPendente("parcela|9"));
    EXPECT_EQ(registrosNoArquivo(arquivo()), QStringList{"parcela|9"});
    db.intercept({});
}

// An empty journal costs the start nothing: no statement, nothing said.
TEST_F(Diario, AnEmptyJournalAddsNoRoundTripToTheStart)
{
    Db::DiarioAbrir(arquivo());
    Db::DiarioRecarregar();
    db.clearCalls();
    operador.clear();
    EXPECT_EQ(Db::DiarioAcertar(), 0);
    EXPECT_TRUE(db.calls().empty());
    EXPECT_TRUE(operador.messages().empty());
}

// The start and another thread settling the same record: read once, told once.
TEST_F(Diario, OneOutcomeIsToldOnceWhoeverSettlesIt)
{
    for (const bool startFirst : {false, true}) {
        SCOPED_TRACE(startFirst);
        Db::DiarioAbrir(arquivo());
        guardar("parcela|1", "gravada");
        Db::DiarioRecarregar();
        operador.clear();
        QSemaphore entrou, solta;
        bool primeira = true;
        db.intercept([&](const FakeCall& call, FakeAnswer&) {
            if (!call.contains("/*conferencia*/") || !primeira) return;
            primeira = false;
            entrou.release();
            solta.acquire();
        });
        const int leiturasAntes = int(db.callsWith("/*conferencia*/").size());
        if (!startFirst) {
            std::thread outra([] {
                try {
                    Db::Acertar("parcela|1");
                } catch (const DbError&) {
                }
            });
            entrou.acquire();
            Db::DiarioAcertar();   // leaves it to the thread settling it
            solta.release();
            outra.join();
        } else {
            std::thread outra([&] {
                entrou.acquire();
                std::thread tarde([] {
                    try {
                        Db::Acertar("parcela|1");
                    } catch (const DbError&) {
                    }
                });
                QThread::msleep(50);
                solta.release();
                tarde.join();
            });
            Db::DiarioAcertar();
            outra.join();
        }
        db.intercept({});
        QCoreApplication::processEvents();   // what a worker tells is shown by the screen's thread
        EXPECT_EQ(int(db.callsWith("/*conferencia*/").size()), leiturasAntes + 1);
        EXPECT_EQ(tudoDito().count(Db::MensagemAnterior("a observação", {}, true)), 1) << tudoDito().toStdString();
        Db::DiarioFechar();
        Db::PendentesLimpar();
    }
}

// What goes with a removed record: every record of its kind named by its key,
// the ones the start already settled (waiting for their move) included.
TEST_F(Diario, ARemovedRecordFindsEveryOutcomeHeldForItsKeySettledOnesIncluded)
{
    Db::DiarioAbrir(arquivo());
    guardar("cliente.pix|7", "gravada");      // settled at the start as written: waits, unlisted
    Db::DiarioRecarregar();
    Db::DiarioAcertar();
    guardar("cliente.endereco|7|0", "x");     // still unknown
    guardar("cliente.pix|70", "x");           // another key
    guardar("clientes|7", "x");               // another kind that only starts alike
    guardar("produto|7", "x");
    ASSERT_FALSE(Db::PendentesRegistros().contains("cliente.pix|7"));
    EXPECT_EQ(Db::RegistrosGuardados("cliente", 7), (QStringList{"cliente.pix|7", "cliente.endereco|7|0"}));
    EXPECT_EQ(Db::RegistrosGuardados("cliente.pix", 70), QStringList{"cliente.pix|70"});
}

} // namespace

namespace {
// An outcome older than the tokens the server keeps can no longer be told:
// the start says so once, in words that send the operator to the server, and
// it no longer blocks its record (its next write is sent, and no wrong "the
// server did not answer" is told).
TEST_F(Diario, AnOutcomeOlderThanTheTokensIsToldOnceAndDropped)
{
    for (const bool naPartida : {true, false}) {
        SCOPED_TRACE(naPartida ? "na partida" : "no próximo passo");
        operador.clear();
        Db::DiarioAbrir(arquivo());
        Db::Pendente p{QStringLiteral("o fechamento do caixa"), {{"DIA", 1}}, {}, {}, QStringLiteral("caixa 3"), {}, false, {}};
        p.token = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");
        p.momento = QDateTime::currentDateTime().addDays(-Db::kGravacaoDias - 5);
        Db::PendenteGuardar(QStringLiteral("caixa|3"), p);
        Db::DiarioRecarregar();
        if (naPartida) EXPECT_EQ(Db::DiarioAcertar(), 0);
        else EXPECT_FALSE(Db::Acertar(QStringLiteral("caixa|3")).has_value());
        EXPECT_EQ(tudoDito().count(Db::MensagemVelha(QStringLiteral("o fechamento do caixa"), QStringLiteral("caixa 3"))), 1)
            << tudoDito().toStdString();
        EXPECT_FALSE(tudoDito().contains(QStringLiteral("não respondeu")));
        EXPECT_FALSE(Db::HaPendente(QStringLiteral("caixa|3")));
        EXPECT_TRUE(db.callsWith(QStringLiteral("/*conferencia*/")).empty());
        EXPECT_FALSE(registrosNoArquivo(arquivo()).contains(QStringLiteral("caixa|3")));
        Db::DiarioFechar();
    }
}
} // namespace

namespace {
// A token the server no longer holds though the journal's entry is young (an
// administrator emptied the token table, a database restored): when the table
// keeps no token older than the write, nothing can tell whether it was
// written. Wherever it is settled (the start, the record's next move, the
// write's own check) it is told once in words that send the operator to the
// server, never "not written" nor "the server did not answer", it leaves the
// journal, and the record's next write goes. Where older tokens are still
// there, the missing token does prove "not written".
TEST(DiarioToken, ATokenTheServerLostEarlyIsToldOnceAndNeverNotWritten)
{
    enum class Onde { Partida, ProximoPasso, PropriaConferencia };
    const QString checagem = QStringLiteral("'B') /*conferencia*/");
    const QString anteriores = QStringLiteral("AS ANTERIOR");
    struct Caso {
        const char* nome;
        Onde onde;
        bool gravou;      // the server committed the write
        bool esvaziada;   // the token table emptied after it
        // What of the start's check is lost, for a record settled at its next move:
        // the blocked insert, or the question after it (the token then blocked).
        QString perdidaNaPartida = {};
    };
    const Caso casos[] = {
        {"na partida, gravada, tabela esvaziada", Onde::Partida, true, true},
        {"na partida, não gravada, tabela esvaziada", Onde::Partida, false, true},
        {"na partida, não gravada, tokens mais antigos lá", Onde::Partida, false, false},
        {"no próximo passo, gravada, tabela esvaziada", Onde::ProximoPasso, true, true, checagem},
        {"no próximo passo, não gravada, tokens mais antigos lá", Onde::ProximoPasso, false, false, checagem},
        {"no próximo passo, gravada, tabela esvaziada, a partida parou depois de bloquear", Onde::ProximoPasso, true, true, anteriores},
        {"no próximo passo, não gravada, tokens mais antigos lá, a partida parou depois de bloquear", Onde::ProximoPasso, false, false,
         anteriores},
        {"na própria conferência, gravada, tabela esvaziada", Onde::PropriaConferencia, true, true},
        {"na própria conferência, não gravada, tabela esvaziada", Onde::PropriaConferencia, false, true},
    };
    const QString oQue = QStringLiteral("a observação");
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        Db::DiarioFechar();
        Db::PendentesLimpar();
        FakeDatabase banco;
        ScriptedResponder operador;
        ServidorModelo modelo{banco};
        SqlConnection conexao{"ADOCExecut", specTeste()};
        LeitorDaConexao(&conexao);
        const QTemporaryDir dir;
        const QString diario = dir.filePath(QStringLiteral("Pendencias.json"));
        Db::DiarioAbrir(diario);
        const auto gravar = [&](const QString& obs, const std::function<void()>& aposEnvio) {
            Db::Gravar(QStringLiteral("parcela|1"), oQue, Db::Envio{{{QStringLiteral("OBS"), obs}}, {}, {}},
                       [&] {
                           SqlQuery q(&conexao);
                           q.setText(QStringLiteral("UPDATE PARCELA SET OBS='%1' WHERE NUM=1").arg(obs));
                           try {
                               q.execSql();
                           } catch (const DbError&) {
                               if (aposEnvio) aposEnvio();
                               throw;
                           }
                           return QVariant();
                       },
                       Db::Leitura{});
        };
        FakeRule& escrita = banco.on(QStringLiteral("UPDATE PARCELA SET OBS='a'"));
        if (k.gravou) escrita.lost().once();
        else escrita.dropped(QStringLiteral("HYT00")).once();
        QString primeira;
        if (k.onde == Onde::PropriaConferencia) {
            try {
                gravar(QStringLiteral("a"), [&] { banco.tokensExpurgar(); });
            } catch (const DbError& e) {
                primeira = e.mensagem();
                EXPECT_TRUE(e.incerto());
            }
            EXPECT_EQ(primeira.toStdString(), Db::MensagemDesfechoSemConferencia(oQue).toStdString());
        } else {
            banco.on(checagem).dropped().once();
            try {
                gravar(QStringLiteral("a"), {});
            } catch (const DbError& e) {
                primeira = e.mensagem();
            }
            ASSERT_EQ(primeira.toStdString(), Db::MensagemDesfechoDesconhecido(oQue).toStdString());
            ASSERT_TRUE(Db::HaPendente(QStringLiteral("parcela|1")));
            if (k.esvaziada) banco.tokensExpurgar();
            // The program stopped and started again.
            Db::DiarioRecarregar();
            if (k.onde == Onde::ProximoPasso) {
                banco.on(k.perdidaNaPartida).dropped().once();
                EXPECT_EQ(Db::DiarioAcertar(), 1);
            } else {
                EXPECT_EQ(Db::DiarioAcertar(), 0);
            }
        }
        ASSERT_EQ(banco.committed(QStringLiteral("UPDATE PARCELA SET OBS='a'")), k.gravou ? 1 : 0);
        // The record's next move: settled first where still held, then sent.
        gravar(QStringLiteral("b"), {});
        EXPECT_EQ(banco.committed(QStringLiteral("UPDATE PARCELA SET OBS='b'")), 1);
        const QString dito = operador.texts().join('\n');
        if (k.onde != Onde::PropriaConferencia)
            EXPECT_EQ(dito.count(k.esvaziada ? Db::MensagemTokenApagado(oQue, {}) : Db::MensagemAnterior(oQue, {}, false)), 1)
                << dito.toStdString();
        if (k.esvaziada) {
            EXPECT_FALSE(dito.contains(QString::fromUtf8("não foi gravado"))) << dito.toStdString();
            EXPECT_FALSE(dito.contains(QString::fromUtf8("não respondeu"))) << dito.toStdString();
        }
        EXPECT_FALSE(Db::HaPendente(QStringLiteral("parcela|1")));
        EXPECT_FALSE(Diario::registrosNoArquivo(diario).contains(QStringLiteral("parcela|1")));
        Db::DiarioFechar();
        Db::PendentesLimpar();
        Db::LeitorDefinir({});
    }
}
} // namespace

namespace {
// A write the journal cannot hold before its batch goes is not sent: a stop
// during it would leave nothing to check. The operator reads why, with the
// journal's file and the system's words; once the file can be written again
// the same write goes, once. A write harmless to repeat is never journalled
// and goes all the same.
TEST_F(Diario, AWriteTheJournalCannotHoldIsNotSentUntilItCan)
{
    struct Caso {
        const char* nome;
        std::function<void(const QString& pasta, const QString& arquivo)> quebrar, consertar;
    };
    const Caso casos[] = {
        // Nothing can be written in the journal's place, not even by root.
        {"o nome do diário tomado por uma pasta",
         [](const QString&, const QString& a) { ASSERT_TRUE(QFile::remove(a) && QDir().mkdir(a)); },
         [](const QString&, const QString& a) { ASSERT_TRUE(QDir().rmdir(a)); }},
        {"a pasta do diário sumiu",
         [](const QString& p, const QString&) { ASSERT_TRUE(QDir(p).removeRecursively()); },
         [](const QString& p, const QString&) { ASSERT_TRUE(QDir().mkpath(p)); }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        QTemporaryDir raiz;
        const QString dir = raiz.filePath(QStringLiteral("programa"));
        ASSERT_TRUE(QDir().mkpath(dir));
        const QString diario = QDir(dir).filePath(QStringLiteral("Pendencias.json"));
        Db::DiarioAbrir(diario);
        Db::PendentesLimpar();   // the journal's file exists, as after any start
        db.clearCalls();
        operador.clear();
        caso.quebrar(dir, diario);
        try {
            escrever(QStringLiteral("nova"), false);
            ADD_FAILURE() << "a write went that the journal could not hold";
        } catch (const DbError& e) {
            EXPECT_FALSE(e.incerto());
            EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("Nada foi enviado: o diário das gravações desta estação (") + diario + ") não pôde ser gravado: ")
                        && e.mensagem().contains(QStringLiteral("durante a observação")))
                << e.mensagem().toStdString();
        }
        EXPECT_TRUE(db.callsWith(QStringLiteral("UPDATE PARCELA")).empty());
        EXPECT_FALSE(Db::HaPendente(QStringLiteral("parcela|1")));
        // The signal-like write goes, without a token.
        escrever(QStringLiteral("sinal"), true);
        ASSERT_EQ(db.callsWith(QStringLiteral("UPDATE PARCELA")).size(), 1u);
        EXPECT_TRUE(db.callsWith(QStringLiteral("UPDATE PARCELA")).front().token.isEmpty());
        // Writable again: the same write goes once, journalled, and nothing is left to tell.
        caso.consertar(dir, diario);
        escrever(QStringLiteral("nova"), false);
        const std::vector<FakeCall> enviadas = db.callsWith(QStringLiteral("UPDATE PARCELA SET OBS='nova'"));
        ASSERT_EQ(enviadas.size(), 1u);
        EXPECT_FALSE(enviadas.front().token.isEmpty());
        EXPECT_TRUE(QFile::exists(diario));
        EXPECT_TRUE(Db::DiarioAvisosTomar().isEmpty());
        EXPECT_TRUE(operador.texts().isEmpty()) << tudoDito().toStdString();
        Db::DiarioFechar();
    }
}

// A start that could not take a journal (the program's folder not writable,
// every copy's journal held by a running copy) says once that nothing will be
// sent until it can; each write that a stop could leave unknown is then
// refused before its batch, told why and what to do, and nothing is kept of
// it. A write harmless to repeat still goes. Opened again once the cause is
// gone, the same write goes, once, journalled.
TEST_F(Diario, AStartWithoutAJournalSendsNoWriteUntilItHasOne)
{
    struct Caso {
        const char* nome;
        const char* fazer;
        std::function<void(const QString& pasta)> quebrar, consertar;
    };
    std::vector<std::unique_ptr<QLockFile>> copias;
    const auto nome = [](const QString& p, int n) {
        return QDir(p).filePath(n == 1 ? QStringLiteral("Pendencias.json") : QStringLiteral("Pendencias-%1.json").arg(n));
    };
    const Caso casos[] = {
        {"a pasta do programa não pode ser gravada", "Libere a permissão de gravação nessa pasta",
         [](const QString& p) { ASSERT_TRUE(QDir(p).removeRecursively()); },
         [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p)); }},
        {"o diário de cada cópia em uso por outra aberta", "Feche uma das outras cópias do programa",
         [&](const QString& p) {
             for (int n = 1; n <= 16; ++n) {
                 copias.push_back(std::make_unique<QLockFile>(nome(p, n) + ".trava"));
                 ASSERT_TRUE(copias.back()->tryLock(0));
             }
         },
         [&](const QString&) { copias.pop_back(); }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        QTemporaryDir raiz;
        const QString dir = raiz.filePath(QStringLiteral("programa"));
        ASSERT_TRUE(QDir().mkpath(dir));
        caso.quebrar(dir);
        db.clearCalls();
        operador.clear();
        Db::DiarioAbrir(nome(dir, 1));
        EXPECT_TRUE(Db::DiarioArquivo().isEmpty());
        const QStringList avisos = Db::DiarioAvisosTomar();
        ASSERT_EQ(avisos.size(), 1);
        EXPECT_TRUE(avisos.front().contains(QStringLiteral("nenhuma gravação será enviada ao servidor"))
                    && avisos.front().contains(QString::fromUtf8(caso.fazer)))
            << avisos.front().toStdString();
        for (int vez = 0; vez < 2; ++vez) {
            try {
                escrever(QStringLiteral("nova"), false);
                ADD_FAILURE() << "a write went with no journal to hold it";
            } catch (const DbError& e) {
                EXPECT_FALSE(e.incerto());
                EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("Nada foi enviado: esta estação está sem o diário das gravações."))
                            && e.mensagem().contains(QStringLiteral("durante a observação"))
                            && e.mensagem().contains(QString::fromUtf8(caso.fazer)))
                    << e.mensagem().toStdString();
            }
        }
        EXPECT_TRUE(db.callsWith(QStringLiteral("UPDATE PARCELA")).empty());
        EXPECT_FALSE(Db::HaPendente(QStringLiteral("parcela|1")));
        EXPECT_TRUE(Db::DiarioAvisosTomar().isEmpty()) << "told more than once at the start";
        escrever(QStringLiteral("sinal"), true);
        ASSERT_EQ(db.callsWith(QStringLiteral("UPDATE PARCELA")).size(), 1u);
        EXPECT_TRUE(db.callsWith(QStringLiteral("UPDATE PARCELA")).front().token.isEmpty());
        caso.consertar(dir);
        Db::DiarioAbrir(nome(dir, 1));
        ASSERT_FALSE(Db::DiarioArquivo().isEmpty());
        EXPECT_TRUE(Db::DiarioFalha().isEmpty());
        escrever(QStringLiteral("nova"), false);
        const std::vector<FakeCall> enviadas = db.callsWith(QStringLiteral("UPDATE PARCELA SET OBS='nova'"));
        ASSERT_EQ(enviadas.size(), 1u);
        EXPECT_FALSE(enviadas.front().token.isEmpty());
        EXPECT_TRUE(operador.texts().isEmpty()) << tudoDito().toStdString();
        Db::DiarioFechar();
        copias.clear();
    }
}
} // namespace
