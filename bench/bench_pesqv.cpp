// The sales search filling its grid with 10,000 sales from the fake database:
// the program's own time from "Pesquisar" to a grid ready to scroll, and the
// number of statements that one search sends (the list, then the focused
// sale's items and payments: never one per row).
#include "bench/AmbienteBench.h"
#include "history/UPesqV.h"
#include "platform/widgets/TabelaModelo.h"
#include "tests/support/MenuImpressaoLinha.h"

#include <benchmark/benchmark.h>

namespace {

// The number of sales the fake procedure returns; after the searches the grid must hold exactly
// this many rows, or the run is marked as failed.
constexpr int kVendas = 10000;

// Thirty names, in the same order as the thirty values of each row built by vendas(); adding a
// column means adding its value at the same position.
const QStringList kColunas = {"CLIENTE", "PEDIDO", "SAIDATA", "SAIDVALPROD", "TIPSAIDNOME", "SAIDTIP", "LOGENTR", "VLRTOTAL", "USUARIO",
                              "SAIDA", "CLIECODIGO", "GERVEND", "EXCLUIR", "VLRJUROS", "VLRDESCONTO", "ENTRADA", "MARGLUCR", "VALCUSTO",
                              "FATSN", "DESCSER", "SAIDOBS", "MAQCOD", "PLACA", "MAQDES", "ENVFIN", "MAQHORTRAB", "SERVIÇO", "VENDEDOR",
                              "INDICADOR", "RETIRADPOR"};

std::vector<QVariantList> vendas()
{
    std::vector<QVariantList> r;
    r.reserve(kVendas);
    // Row i = 30 gives "CLIENTE 30", order 31, sale date 2024-05-03 (1 + 30 % 28) and customer
    // code 30. The day stays between 1 and 28, so every date is valid.
    for (int i = 0; i < kVendas; ++i)
        r.push_back({QString("CLIENTE %1").arg(i), i + 1, QDate(2024, 5, 1 + i % 28), "100.00", "VENDA", 4, "", "105.50", "ANA", "0", i % 500,
                     "S", "N", "5.50", "0", "N", "30.000", "70.00", "N", "", "", 0, "", "", "N", 0, "", "JOANA", "", ""});
    return r;
}

struct Ambiente : AmbienteBench {
    Ambiente()
    {
        QStringList menu;
        const QVariantList valores = MenuLinha({}, 0, 0, &menu);
        db.on("EMPRESA_MENU_IMPRESSAO").row(menu, valores);
        db.on("FROM PARAMPROG WHERE EMPCODIGO=@EMP")
            .row({"PESQCLIK", "CLIENT", "NFIMP", "PESQVEICULO", "INDCLI", "VENDCODNOM", "PESQIND", "CUPOMINFEMP", "VISUIMP"},
                 {"N", 1, 65, "N", "N", "S", "S", "N", "N"});
        // The search's list comes from this procedure; the next two responders answer the reads
        // for the focused sale, and the payments read returns no rows.
        db.proc("SP_PESQUISAS_CADASTROS").rows(kColunas, vendas());
        db.on("DECLARE @PED INT,@EMP INT").rows({"STATUS", "TIPO", "OPERACAO", "ITEM"}, {{"N", 1, 1, 1}});
        db.on("from PARCELSAIDA").rows({"PARCEL", "PARCVAL", "PARCVENC", "FORMPAGTIPO"});
    }
};

void BM_PesqVPreencher(benchmark::State& state)
{
    Ambiente a;
    TFPesqV f;
    f.show();
    // Stopped once the form is shown, so none of this timer's work falls inside the measure.
    f.Timer1.stop();
    // Drops the statements sent while the form opened, so the count below holds only those sent by
    // the searches.
    a.db.clearCalls();
    for (auto _ : state) {
        f.SBPesquisarClick();
        benchmark::DoNotOptimize(f.IBQSaida->rowCount());
    }
    // Checked once after the loop, on the last search's grid.
    if (f.IBQSaida->rowCount() != kVendas) state.SkipWithError("the grid did not get every sale");
    state.counters["vendas"] = kVendas;
    // Total statements divided by the number of searches: for example, 15 statements over 5
    // iterations report 3.
    state.counters["comandos_por_pesquisa"] = double(a.db.calls().size()) / double(state.iterations());
}
BENCHMARK(BM_PesqVPreencher)->Unit(benchmark::kMillisecond);

} // namespace
