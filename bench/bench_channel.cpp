// What a statement costs through the shared pair, against the fake database.
#include "core/UDM1.h"
#include "core/UFunctions.h"
#include "tests/support/FakeDatabase.h"

#include <benchmark/benchmark.h>

static void BM_SharedPairStatement(benchmark::State& state)
{
    FakeDatabase db;
    db.on("from PRODUTO").rows({"PRODCODIGO", "PRODNOME", "PRODPRECVEND"}, {{1, "TINTA", "12.5000"}});
    TDM1 dm;
    int64_t n = 0;
    for (auto _ : state) {
        // Each of the 10,000 statements has its own PRODCODIGO, but "from PRODUTO" matches them
        // all, so each gets the same row.
        for (int i = 0; i < 10000; ++i) {
            SqlQuery& q = dm.Abrir(QStringLiteral("select PRODCODIGO,PRODNOME,PRODPRECVEND from PRODUTO where PRODCODIGO=")
                                   + QString::number(i));
            benchmark::DoNotOptimize(q.field(QStringLiteral("PRODPRECVEND")).asMoney());
            // The pair is released after each statement, so every Abrir goes the whole way again.
            dm.ADOCExecut.desconectar();
        }
        n += 10000;
        // The call log is emptied outside the timed part so it does not grow across iterations.
        state.PauseTiming();
        db.clearCalls();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(n);
    // An inverted rate gives seconds per statement: 10,000 statements in 0.05 s give 5e-6 s.
    state.counters["us_per_statement"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                           benchmark::Counter::OneK::kIs1000);
}
BENCHMARK(BM_SharedPairStatement)->Unit(benchmark::kMillisecond);
