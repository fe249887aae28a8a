// A customer search that returns 20,000 customers: the time from the search
// to a filled list (the program's own time against the fake database) and the
// statements it costs, which must not grow with the rows.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "customers/UPesqClie.h"
#include "platform/widgets/Grade.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"

#include <QLineEdit>
#include <benchmark/benchmark.h>

namespace {

void BM_PesquisaClientes(benchmark::State& state)
{
    const int quantos = int(state.range(0));
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm1;
    DM1 = &dm1;
    SessaoReiniciar();
    PesqClieReiniciar();
    Sessao.EmpresaCodigo = 1;
    Sessao.UsuarioCodigo = 7;
    db.on("From ACESSO").row({"INCLUIR", "ALTERAR", "EXCLUIR", "CONSULT"}, {"S", "S", "S", "S"});
    db.on("CODIGO=114").row({"FULLTEXT", "BAIXA", "PCLIENT", "TIPCLI", "PESQT"}, {"N", "N", "N", "", "C"});
    std::vector<QVariantList> linhas;
    linhas.reserve(size_t(quantos));
    for (int i = 1; i <= quantos; ++i)
        linhas.push_back({i, QStringLiteral("CLIENTE %1 DA SILVA").arg(i), "RUA DAS FLORES, 100", "", "SANTOS",
                          "123.456.789-09", "", "11000-000", "SP", "(13) 99999-0000 ", "CENTRO", ""});
    db.proc("SP_PESQUISAS_CADASTROS")
        .rows({"CLIECODIGO", "CLIENOME", "CLIEENDERECO", "CLIEFANTASIA", "CLIECIDADE", "CLIECPF", "CLIECNPJ", "CLIECEP", "CLIEUF",
               "FONE", "CLIEBAIRRO", "COMPEND"},
              linhas);
    TFPesqClie f;
    f.FormShow();
    f.TimerProntoTimer();
    f.EditNome->setText("silva");
    db.clearCalls();

    int64_t pesquisas = 0;
    size_t instrucoes = 0;
    for (auto _ : state) {
        f.SBPesqClick();
        ++pesquisas;
        state.PauseTiming();
        instrucoes += db.calls().size();
        db.clearCalls();
        state.ResumeTiming();
    }
    state.counters["statements_per_search"] = double(instrucoes) / double(pesquisas);
    state.counters["rows"] = f.ADOSPPesquisaLista->rowCount();
    DM1 = nullptr;
}
BENCHMARK(BM_PesquisaClientes)->Arg(20000)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

