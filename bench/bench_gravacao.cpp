// What one write under the frame costs: its round trips to the server (the
// write's batch, and any batch that puts the session back after it) and its
// time through the channel, against the fake database.
#include "platform/db/Pendencia.h"
#include "platform/db/SqlConnection.h"
#include "platform/db/SqlQuery.h"
#include "tests/support/ConexaoTeste.h"
#include "tests/support/FakeDatabase.h"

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
