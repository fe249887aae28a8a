// A customer search that returns 20,000 customers: the time from the search
// to a filled list (the program's own time against the fake database) and the
// statements it costs, which must not grow with the rows.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "customers/UCadClie.h"
#include "customers/UPesqClie.h"
#include "platform/paths/Paths.h"
#include "platform/widgets/Grade.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"

#include "platform/widgets/TabelaModelo.h"

#include <QApplication>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void BM_PesquisaClientes(benchmark::State& state)
{
    // The customer count comes from the benchmark's Arg, 20,000 below.
    const int quantos = int(state.range(0));
    FakeDatabase db;
    ScriptedResponder operador;
    // Session and search state are reset before DM1 points at the local module, which is cleared
    // again before returning.
    SessaoReiniciar();
    TDM1 dm1;
    DM1 = &dm1;
    PesqClieReiniciar();
    Sessao.EmpresaCodigo = 1;
    Sessao.UsuarioCodigo = 7;
    // The access query is answered with all four rights set to "S".
    db.on("From ACESSO").row({"INCLUIR", "ALTERAR", "EXCLUIR", "CONSULT"}, {"S", "S", "S", "S"});
    db.on("CODIGO=114").row({"FULLTEXT", "BAIXA", "PCLIENT", "TIPCLI", "PESQT"}, {"N", "N", "N", "", "C"});
    std::vector<QVariantList> linhas;
    linhas.reserve(size_t(quantos));
    // Every name contains "DA SILVA", so the search for "silva" matches all rows.
    for (int i = 1; i <= quantos; ++i)
        linhas.push_back({i, QStringLiteral("CLIENTE %1 DA SILVA").arg(i), "RUA DAS FLORES, 100", "", "SANTOS",
                          "123.456.789-09", "", "11000-000", "SP", "(13) 99999-0000 ", "CENTRO", ""});
    // The stored procedure answers each call with all the generated rows.
    db.proc("SP_PESQUISAS_CADASTROS")
        .rows({"CLIECODIGO", "CLIENOME", "CLIEENDERECO", "CLIEFANTASIA", "CLIECIDADE", "CLIECPF", "CLIECNPJ", "CLIECEP", "CLIEUF",
               "FONE", "CLIEBAIRRO", "COMPEND"},
              linhas);
    TFPesqClie f;
    // FormShow and TimerProntoTimer do what opening the form does; the calls they make are cleared
    // below so they are not charged to the searches.
    f.FormShow();
    f.TimerProntoTimer();
    f.EditNome->setText("silva");
    db.clearCalls();

    int64_t pesquisas = 0;
    size_t instrucoes = 0;
    for (auto _ : state) {
        f.SBPesqClick();
        ++pesquisas;
        // Counting and clearing the calls happen with the timer paused.
        state.PauseTiming();
        instrucoes += db.calls().size();
        db.clearCalls();
        state.ResumeTiming();
    }
    // The mean over the 20 searches: one that costs the same statements every time gives the same
    // figure at any row count.
    state.counters["statements_per_search"] = double(instrucoes) / double(pesquisas);
    // The list's rows after the last search, to check the whole result was loaded.
    state.counters["rows"] = f.ADOSPPesquisaLista->rowCount();
    DM1 = nullptr;
}
BENCHMARK(BM_PesquisaClientes)->Arg(20000)->Iterations(20)->Unit(benchmark::kMillisecond);

// The customer record's financial page with 50,000 open instalments (5,000
// titles of 10): one move of the operator from a title to the next, which
// lists that title's instalments (nothing is read from the server).
void BM_FinanceiroTituloMover(benchmark::State& state)
{
    const int titulos = int(state.range(0));
    // 5,000 titles of 10 instalments each make the 50,000 instalments.
    const int porTitulo = 10;
    FakeDatabase db;
    ScriptedResponder operador;
    SessaoReiniciar();
    TDM1 dm1;
    DM1 = &dm1;
    QTemporaryDir pasta;
    Paths::definirPastaPrograma(pasta.path());
    // The next run's DM1 finds the ConfigDB.ini beside the program again.
    const auto pastaDevolver = qScopeGuard([] { Paths::definirPastaPrograma({}); });
    CadClieReiniciar();
    Sessao.EmpresaCodigo = 1;
    Sessao.UsuarioCodigo = 7;
    std::vector<QVariantList> tit, parc;
    for (int t = 1; t <= titulos; ++t) {
        // The key "t-1" (42 gives "42-1") is what each instalment's TITREC column carries to tie
        // it to its title.
        const QString chave = QStringLiteral("%1-1").arg(t);
        tit.push_back({chave, QDate(2026, 1, 5), QStringLiteral("NF %1").arg(t), "100", "1", "150", "50", "0", "BOLETO", "LOJA", 1, "N"});
        for (int p = 1; p <= porTitulo; ++p)
            parc.push_back({p, p, "15", "0", QDate(2026, 2, 5).addMonths(p), "0", "0", QVariant(), "15", "0", chave});
    }
    db.on("from TIT_REC,FORMA_PAGTO,EMPRESA").rows({"TITREC", "TITRECDATA", "TITRECNUMDOC", "TITRECSALDO", "TITRECSERI", "TITRECVALOR",
                                                    "TITRECSALDPG", "VALJUROS", "FORMPAGTIPO", "EMPFANTASIA", "EMPCODIGO", "TITOCULT"},
                                                   tit);
    db.proc("SP_CLIENTE_RECEB_PARCEL").rows({"COD", "PARCEL", "VALPAR", "VALDES", "DATVEN", "VALMUL", "VALJUR", "DATBAI", "VALSAL", "VALPAG", "TITREC"},
                                            parc);
    // The stored customer: a record that cannot be read closes.
    db.on("FROM CLIENTE C LEFT JOIN USUARIO UC").row({"CLIECODIGO", "CLIEFISIJUR"}, {20, "F"});
    // The record opens customer 20 for change as an outside call, matching the stored-customer row
    // faked above.
    CadClie.CadClieInclusao = false;
    CadClie.CadClieChamadaExterna = true;
    CadClie.CadClieCodigo = 20;
    TFCadClie f;
    f.show();
    // Processing events lets the form finish loading before the financial page is chosen, and
    // again so that page loads its titles.
    QApplication::processEvents();
    f.PageControl1->setCurrentWidget(f.TSFinanceiro);
    QApplication::processEvents();
    auto* grade = f.findChild<Grade*>(QStringLiteral("GradeTitulos"));
    auto* parcelas = f.findChild<Grade*>(QStringLiteral("GradeParcelas"));
    // Without both grids and every title loaded the moves would measure nothing; DM1 is cleared
    // here as well because this returns early.
    if (!grade || !parcelas || grade->modelo()->rowCount() != titulos) {
        state.SkipWithError("the financial page did not load its titles");
        DM1 = nullptr;
        return;
    }
    // From here the calls are only those made by the moves.
    db.clearCalls();
    int linha = 0;
    for (auto _ : state) {
        // The row walks 1, 2, … 4999, 0 and round again, so every iteration is a real move.
        linha = (linha + 1) % titulos;
        grade->linhaDefinir(linha);
    }
    state.counters["instalments_shown"] = parcelas->modelo()->rowCount();
    // Counts every statement of all the moves; the page should read none.
    state.counters["statements"] = double(db.calls().size());
    f.close();
    DM1 = nullptr;
}
// One move is short, so it is reported in microseconds.
BENCHMARK(BM_FinanceiroTituloMover)->Arg(5000)->Unit(benchmark::kMicrosecond);

} // namespace

