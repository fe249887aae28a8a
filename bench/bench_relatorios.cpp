// What the products-sold report by customer costs for 10,000 detail rows, from
// the call to the PDF the printer gets, on the fake database (the program's own
// time): the operator waits for it, so it has to stay well under a second.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "printing/UDMPrint.h"
#include "platform/textprint/TextPrint.h"
#include "tests/support/FakeDatabase.h"

#include <benchmark/benchmark.h>

namespace {

class Impressoras : public textprint::PrinterRegistry {
public:
    QStringList names() override { return {"a4"}; }
    bool exists(const QString& n) override { return n == "a4"; }
    QString defaultPrinter() override { return "a4"; }
};

} // namespace

static void BM_ProdutosVendidosPorCliente10000(benchmark::State& state)
{
    FakeDatabase db;
    TDM1 dm1;
    DM1 = &dm1;
    Impressoras impressoras;
    textprint::setPrinters(&impressoras);
    qint64 bytes = 0;
    textprint::setSender([&bytes](const textprint::Job& j, QString*) {
        bytes = j.data.size();
        return true;
    });
    std::vector<QVariantList> linhas;
    for (int i = 0; i < 10000; ++i)
        linhas.push_back({QString("CLIENTE %1").arg(i / 20, 4, 10, QChar('0')), QString("PRODUTO NÚMERO %1").arg(i), 1, "3", "299.70", "99.90", 0, "0",
                          "0", "0", "299.70"});
    db.on("group by CLIENOME,DESCRICAO")
        .rows({"CLIENOME", "DESCRICAO", "Q_VENDA", "Q_VOLUME_V", "VLR_TOT_V", "VLR_UNIT_V", "Q_DEVOL", "Q_VOLUME_D", "VLR_UNIT_D", "VLR_TOT_D", "TOTAL"},
              linhas);
    ImpParamReiniciar();
    ImpParam.ImpDireto = true;
    TDMPrint dm;
    for (auto _ : state) dm.ImprimirProdutosVenDev_clie();
    state.counters["pdf_bytes"] = double(bytes);
    state.SetItemsProcessed(state.iterations() * 10000);
    textprint::setSender({});
    textprint::setPrinters(nullptr);
    DM1 = nullptr;
}
BENCHMARK(BM_ProdutosVendidosPorCliente10000)->Unit(benchmark::kMillisecond);
