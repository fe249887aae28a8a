// What a report of 1,000 detail rows costs to lay out and write as a PDF:
// the operator waits for it, so it has to stay well under a second.
#include "platform/report/Report.h"

#include <QDate>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Lays out every band of the report and fills it with linhas generated rows; the caller writes the
// PDF.
void montar(report::Report& r, int linhas)
{
    using report::Style;
    r.title().height(14).text(0, 0, 190, 8, "Relatório de Vendas", Style().size(14).bold().center());
    r.pageHeader().height(7)
        .text(0, 0, 25, 5, "Pedido", Style().bold())
        .text(25, 0, 25, 5, "Data", Style().bold())
        .text(50, 0, 90, 5, "Cliente", Style().bold())
        .text(150, 0, 40, 5, "Valor", Style().bold().right())
        .line(0, 6, 190, 6);
    // Rows i / 100 share a seller, so the 1,000 rows arrive already in order as 10 groups of 100,
    // each with its own header and footer sum.
    auto& g = r.group("VENDEDOR");
    g.header.height(6).text(0, 0, 190, 5, "Vendedor: {VENDEDOR}", Style().bold());
    g.footer.height(6).sum(150, 0, 40, 5, "VALOR", Style().money().bold());
    r.detail().height(5)
        .field(0, 0, 25, 5, "PEDIDO")
        .field(25, 0, 25, 5, "DATA", Style().date())
        .field(50, 0, 90, 5, "CLIENTE")
        .field(150, 0, 40, 5, "VALOR", Style().money());
    r.summary().height(8).sum(150, 1, 40, 5, "VALOR", Style().money().bold());
    r.pageFooter().height(6).text(0, 1, 190, 4, "Página {PAGE} de {PAGES}", Style().right().size(7));
    std::vector<QVariantList> rows;
    rows.reserve(size_t(linhas));
    for (int i = 0; i < linhas; ++i)
        rows.push_back({QString("VENDEDOR %1").arg(i / 100), 100000 + i, QDate(2024, 3, 1 + i % 28),
                        QString("Cliente número %1 da Silva").arg(i), QString("%1.2500").arg(i * 3)});
    r.setData({"VENDEDOR", "PEDIDO", "DATA", "CLIENTE", "VALOR"}, std::move(rows));
}

} // namespace

static void BM_Report1000RowsToPdf(benchmark::State& state)
{
    // The folder is removed when the benchmark returns; every iteration writes over the same file.
    QTemporaryDir dir;
    report::Report r("Vendas");
    montar(r, 1000);
    const QString caminho = dir.filePath("vendas.pdf");
    // DoNotOptimize keeps writePdf's result, so the write cannot be dropped.
    for (auto _ : state) benchmark::DoNotOptimize(r.writePdf(caminho));
    // One item per detail row written, so the rate reads as rows per second.
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Report1000RowsToPdf)->Unit(benchmark::kMillisecond);
