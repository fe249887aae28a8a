// A barcode scanned into the product field of a sale that already has N
// items: the program's own time per item and the statements each item costs,
// against the fake database. The time per item must not grow with N.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "sale/UDMPE.h"
#include "sale/UTabelaModelo.h"
#include "sale/UVendaEstado.h"
#include "sale/UVendaItens.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <benchmark/benchmark.h>

namespace {

// The widgets ItensTela points to, so Edit1Enter can run without the sale form.
struct Tela {
    QWidget raiz;
    QLineEdit edit1, label1, edit2, edit3, edit4, edit5, edit6;
    QComboBox operacao;
    QPlainTextEdit memo2;
    // The model gets ItemColuna::Quantas columns, each with an empty title.
    TabelaModelo modelo{QStringList(ItemColuna::Quantas, QString())};
    QTableView grade;
    QLabel label5, label6, label7, label24;
    QWidget tamanhos;
    ItensTela t;

    Tela()
    {
        operacao.addItem("Saida", "V");
        grade.setModel(&modelo);
        for (QWidget* w : std::initializer_list<QWidget*>{&label5, &label6, &label7, &label24, &tamanhos}) w->setParent(&raiz);
        t.Edit1 = &edit1, t.Label1 = &label1, t.Edit2 = &edit2, t.Edit3 = &edit3, t.Edit4 = &edit4;
        t.Edit5 = &edit5, t.Edit6 = &edit6, t.cxImageComboBox1 = &operacao, t.cxMemo2 = &memo2;
        t.cxGrid2TableView1 = &modelo, t.cxGrid2 = &grade;
        t.Label5 = &label5, t.Label6 = &label6, t.Label7 = &label7, t.Label24 = &label24, t.dxLayoutTamanho = &tamanhos;
        // Focus requests do nothing here.
        t.Focar = [](QWidget*) {};
    }
};

void regras(FakeDatabase& db)
{
    // The counter lives in a shared_ptr so the reply, which the fake database keeps after regras
    // returns, can still reach it; each call answers the next item number: 1, 2, 3 and so on.
    auto item = std::make_shared<int>(0);
    db.proc("SP_VENDA_PRODUTO").reply([item](const FakeCall&) {
        FakeAnswer a;
        a.outputs = {{"CHE", "S"}, {"MEN", ""}, {"ITE", ++*item}, {"PRO", 77}, {"IDI", 0}, {"TAB", 1}};
        return a;
    });
    const QStringList totais = {"tot", "sub", "vfe", "dst", "tcc", "cuv", "cud", "cus", "cut", "vdp", "vdd", "vds", "vdt",
                                "vda", "pdt", "pda", "vjp", "vjd", "vjs", "vjt", "vja", "pjt", "pja", "tpd", "vpr", "vdv",
                                "vsr", "vmin", "cfe", "vpm", "dmx", "mar", "icms_bct", "icms_vlrt", "icms_st_bct",
                                "icms_st_vlrt", "ipi_bct", "ipi_vlrt"};
    QVariantList linha{"10", 10.0, "0", "G"};
    while (linha.size() < totais.size()) linha << QVariant();
    db.on("SP_VENDA_SOMA_PRODUTO_SERVICO_JSON").rows(totais, {linha});
    // The item row is product 77 with the same barcode that is scanned, which is the product the
    // procedure answers with.
    db.on("TABPRECO,INFOQTDV").rows({"PRODUTO", "ITEM", "PRODCODBARRA", "DESCRICAO", "SAIDPRODUNID", "SAIDPRODQUANT", "SAIDPRODVALUN",
                            "VALJURP", "SAIDPRODVALDESC", "VLRTOTAL", "DESCRVARISN", "STADES", "TABPRECO", "INFOQTDV"},
                           {{77, 1, "7891234567890", "TINTA BRANCA", "UN", "1", "10", "0", "0", "10", "N", "G", 1, "N"}});
}

// Adds `base` items first, then measures items added one at a time.
void BM_ItemPorCodigo(benchmark::State& state)
{
    // base is 0 or 1000 (the two Args), to compare the cost per item with and without items
    // already in the sale.
    const int base = int(state.range(0));
    FakeDatabase db;
    ScriptedResponder operador;
    SessaoReiniciar();
    TDM1 dm1;
    DM1 = &dm1;
    TDMPE dmpe;
    DMPE = &dmpe;
    // Sale, item and total state are reset, so each run starts with an empty sale of its own.
    VendaEstadoReiniciar();
    ItensEstadoReiniciar();
    VendaTotaisReiniciar();
    Sessao.EmpresaCodigo = 1;
    Sessao.VendaPedido = "15";
    Sessao.ClienteCodigo = "1";
    // The sale is marked open before any item is entered.
    Venda.VendaAberta = true;
    Venda.VendaTipo = "5";
    regras(db);
    Tela tela;
    // The base items go through the same Edit1Enter path, outside the timed loop.
    for (int i = 0; i < base; ++i) {
        tela.edit1.setText("7891234567890");
        Edit1Enter(tela.t);
    }
    // Only calls made by the timed items are counted.
    db.clearCalls();

    int64_t itens = 0;
    size_t instrucoes = 0;
    for (auto _ : state) {
        tela.edit1.setText("7891234567890");
        Edit1Enter(tela.t);
        ++itens;
        // Counting and clearing are kept out of the timing.
        state.PauseTiming();
        instrucoes += db.calls().size();
        db.clearCalls();
        state.ResumeTiming();
    }
    // An inverted rate gives seconds per item, the figure that must stay flat from base 0 to base
    // 1000.
    state.counters["us_per_item"] = benchmark::Counter(double(itens), benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                       benchmark::Counter::OneK::kIs1000);
    state.counters["statements_per_item"] = double(instrucoes) / double(itens);
    // The grid's rows after the run, beside the base plus the 1000 timed items.
    state.counters["rows"] = tela.modelo.rowCount();
    // DMPE and DM1 are cleared before dmpe and dm1 are destroyed, so neither global points at a
    // freed module.
    DMPE = nullptr;
    DM1 = nullptr;
}
// A fixed 1000 iterations, so both Args add the same number of items.
BENCHMARK(BM_ItemPorCodigo)->Arg(0)->Arg(1000)->Iterations(1000)->Unit(benchmark::kMicrosecond);

} // namespace
