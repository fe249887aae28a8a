// What one write under the frame costs: its round trips to the server (the
// write's batch, and any batch that puts the session back after it) and its
// time through the channel, against the fake database and over the real
// driver to the tests' TDS peer.
#include "platform/db/Pendencia.h"
#include "platform/db/SqlConnection.h"
#include "platform/db/SqlQuery.h"
#include "tests/support/ConexaoTeste.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/TdsTlsPar.h"

#include <QSqlDatabase>

#include <benchmark/benchmark.h>

static void BM_EscritaNoFrame(benchmark::State& state)
{
    FakeDatabase db;
    SqlConnection c{"ADOCExecut", specTeste()};
    int64_t n = 0, idas = 0;
    for (auto _ : state) {
        for (int i = 0; i < 2000; ++i) {
            Db::Gravar(QStringLiteral("caixa|%1").arg(i), QStringLiteral("o lançamento"), Db::Envio{{{QStringLiteral("DOC"), i}}, {}, {}},
                       [&] {
                           SqlQuery q(&c);
                           q.setText(QStringLiteral("UPDATE CAIXA SET SALDO=SALDO+1 WHERE DOC=%1").arg(i));
                           q.execSql();
                           return QVariant();
                       },
                       Db::Leitura{});
        }
        n += 2000;
        state.PauseTiming();
        // The writes' batches, their outcome checks if any, and the restores after them.
        idas += int64_t(db.calls().size());
        for (const QString& s : db.sessionStatements()) idas += s.startsWith(Db::RestauroInicio) ? 1 : 0;
        db.clearCalls();
        state.ResumeTiming();
    }
    state.counters["idas_por_escrita"] = double(idas) / double(n);
    state.counters["us_por_escrita"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
}
BENCHMARK(BM_EscritaNoFrame)->Unit(benchmark::kMillisecond);

// The same write through the real FreeTDS driver against the tests' TDS peer,
// each answer delayed by the link's time (30 ms, a shop's link to a server
// elsewhere): the batches each write sends, and what they cost in time.
static void BM_EscritaNoFrameTds(benchmark::State& state)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC"))) {
        state.SkipWithError("no QODBC driver");
        return;
    }
    qputenv("BALCAO_PAR_ATRASO_MS", QByteArray::number(state.range(0)));
    tdstls::ParLotes par;
    const ConnectionSpec destino = par.iniciar();
    qunsetenv("BALCAO_PAR_ATRASO_MS");
    if (destino.server.isEmpty()) {
        state.SkipWithError("python3");
        return;
    }
    SqlConnection c{"ADOCExecut", destino};
    LeitorDaConexao(&c);
    {
        // The login's own batches are not the write's.
        SqlQuery q(&c);
        q.setText(QStringLiteral("SELECT 1"));
        q.execSql();
        par.lotesAgora();
    }
    int64_t n = 0, idas = 0;
    for (auto _ : state) {
        Db::Envio envio{{{QStringLiteral("Y"), int(n)}}, {}, {}};
        Db::Gravar(QStringLiteral("tds|%1").arg(n), QStringLiteral("o lançamento"), envio,
                   [&] {
                       SqlQuery q(&c);
                       q.setText(QStringLiteral("UPDATE B SET Y=2 WHERE Z=1"));
                       q.execSql();
                       return QVariant();
                   },
                   Db::Leitura{});
        ++n;
        state.PauseTiming();
        idas += par.lotesAgora().size();
        state.ResumeTiming();
    }
    Db::LeitorDefinir({});
    c.fechar();
    // One write per iteration: the time column is each write's.
    state.counters["idas_por_escrita"] = double(idas) / double(n);
}
BENCHMARK(BM_EscritaNoFrameTds)->Arg(0)->Arg(30)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();
