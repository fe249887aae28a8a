// The product search filling its grid with 50,000 rows from the fake
// database: the program's own time from "Pesquisar" to a grid ready to
// scroll (statement, reading the rows, loading the model), a scroll through
// the whole result, painting the rows on screen at each step, that must read
// nothing from the server, and a
// key typed in the list's description column that finds nothing (the
// incremental search reads every row of the column).
#include "bench/AmbienteBench.h"
#include "platform/widgets/Grade.h"
#include "products/UPesqProd.h"

#include <QImage>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <benchmark/benchmark.h>

namespace {

constexpr int kLinhas = 50000;

const QStringList kColunas = {"PRODUTO", "CODINTERNO", "PRODCODBARRA", "CODFINAME", "PRODNOME", "GRUPNOME", "FABRNOME",
                              "PRODUNDVEND", "LOCALIZ", "CORDES", "QESTOQUE", "PRODULTPCCOMP", "ATLICAC", "MARGEM",
                              "QESTOQ", "MOSTSN", "FORALINHA", "VALVENP", "PROMOCAO", "PROMOCAOSN", "STAVEN", "PRODFOTO",
                              "QUANT", "STAT", "VLRAVISTA", "VALTAB2", "VALTAB3", "VALVENA", "PRODDESRED", "SUBGNOME"};

std::vector<QVariantList> linhas()
{
    std::vector<QVariantList> r;
    r.reserve(kLinhas);
    for (int i = 0; i < kLinhas; ++i)
        r.push_back({i + 1, QString("REF%1").arg(i), QString("789%1").arg(i, 10, 10, QChar('0')), "FAB", QString("PRODUTO %1").arg(i),
                     "GRUPO", "MARCA", "UN", "A1", "AZUL", QString::number(i % 7), "10.5", "", "30", QString::number(i % 5), "N",
                     "N", "25.9", "0", "N", "1", "", "0", "N", "24.9", "23", "22", "26", "PROD", "SUB"});
    return r;
}

struct Ambiente : AmbienteBench {
    Ambiente()
    {
        db.on("FROM PARAMETRO_GRIDS").rows({"COLUMA", "POSICAO", "TAMANHO", "TITULO", "VISIVEL"});
        db.on("from PARAM_SISTEM where EMP=@EMP").row({"QUANTDEP", "INFOVEND", "RELACPRO", "FOTOPROD"}, {3, "N", "N", "N"});
        db.proc("SP_PESQUISAS_CADASTROS").rows(kColunas, linhas());
    }
};

void BM_PesquisaPreencher(benchmark::State& state)
{
    Ambiente a;
    TFPesqProd f;
    f.show();
    f.Timer1.stop();
    f.EditQ->setText("produto");
    for (auto _ : state) {
        f.SBPesqClick();
        benchmark::DoNotOptimize(f.cxGrid1DBTableView1->rowCount());
    }
    if (f.cxGrid1DBTableView1->rowCount() != kLinhas) state.SkipWithError("the grid did not get every row");
    state.counters["linhas"] = kLinhas;
}
BENCHMARK(BM_PesquisaPreencher)->Unit(benchmark::kMillisecond);

// The form with the whole result listed, nothing recorded yet.
struct Listada {
    Ambiente a;
    TFPesqProd f;
    Listada()
    {
        f.show();
        f.Timer1.stop();
        f.SBPesqClick();
        a.db.clearCalls();
    }
};

// Counts the paint events a widget gets, so the scroll is known to have drawn its rows.
struct PinturasContar : QObject {
    int pinturas = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) ++pinturas;
        return false;
    }
};

// Moves through the whole result 500 rows at a time and paints the rows then
// on screen each time (the grid's delegate, masks and colours), as the
// operator sees them scroll by.
void BM_PesquisaRolar(benchmark::State& state)
{
    Listada lista;
    auto& [a, f] = lista;
    QTableView* t = f.cxGrid1->tabela();
    f.resize(1280, 800);
    if (!QTest::qWaitForWindowExposed(&f)) {
        state.SkipWithError("the search window was never shown");
        return;
    }
    PinturasContar contador;
    t->viewport()->installEventFilter(&contador);
    QImage quadro(t->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    int passos = 0;
    for (auto _ : state) {
        for (int l = 0; l < kLinhas; l += 500) {
            f.cxGrid1->linhaDefinir(l);
            t->viewport()->render(&quadro);
            ++passos;
        }
    }
    t->viewport()->removeEventFilter(&contador);
    f.Timer1.stop();
    if (!a.db.calls().empty()) state.SkipWithError("scrolling read from the server");
    if (contador.pinturas < passos) state.SkipWithError("a step of the scroll painted nothing");
    state.counters["paints_per_step"] = double(contador.pinturas) / double(std::max(passos, 1));
}
BENCHMARK(BM_PesquisaRolar)->Unit(benchmark::kMillisecond);

void BM_PesquisaIncremental(benchmark::State& state)
{
    Listada lista;
    TFPesqProd& f = lista.f;
    GradeTabela* t = f.cxGrid1->tabela();
    t->setCurrentIndex(f.cxGrid1DBTableView1->index(0, PesqColuna::Descricao));
    for (auto _ : state) {
        t->pesquisaLimpar();
        t->keyboardSearch(QStringLiteral("ç"));
    }
    if (f.cxGrid1->linhaAtual() != 0) state.SkipWithError("a key that finds nothing moved the row");
    state.counters["linhas"] = kLinhas;
}
BENCHMARK(BM_PesquisaIncremental)->Unit(benchmark::kMillisecond);

}  // namespace
