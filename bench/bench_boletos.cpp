// The boletos of one title of 500 instalments, from the call on the fake
// database to the PDF of 500 slips: the program's own time and the statements
// the print costs, which must not grow with the instalments.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "platform/report/Report.h"
#include "printing/UDMPrint.h"
#include "tests/support/FakeDatabase.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

static void BM_Boletos500(benchmark::State& state)
{
    FakeDatabase db;
    // The session is reset before DM1 points at the local module, so no earlier shop or user leaks
    // into the statements.
    SessaoReiniciar();
    TDM1 dm1;
    DM1 = &dm1;
    Sessao.EmpresaCodigo = 2;
    Sessao.UsuarioCodigo = 7;
    // The print parameters start clean, and the filter then carries the title 315 and shop 2 that
    // every faked answer below repeats.
    ImpParamReiniciar();
    ImpParam.ImpBoletoFiltro = {315, 2};
    const QDate venc = QDate::currentDate().addDays(30);
    // Each db.on answers any statement containing its text, here with one row.
    db.on("DATEDIFF ( day ,PARTITRECVENC").row({"EMPCODIGO", "TITREC", "NROBANCO", "NROCONTA", "EMPBAN", "VENBOLETO", "DIA"},
                                               {2, 315, "341", "12345-7", 2, venc, -30});
    db.on("FROM CONT_BANC C LEFT JOIN BANCO")
        .row({"DOCUMENT", "CONTAGENCIA", "CARTEIRA", "CONTBANCTITULAR", "BANCNOME", "EMPCEP", "EMPBAIRRO", "EMPCIDADE", "EMPENDERECO", "EMPUF"},
             {"12.345.678/0001-90", "0057", "109", "LOJA CENTRO LTDA", "ITAU", "13000-000", "CENTRO", "CAMPINAS", "AV BRASIL, 10", "SP"});
    std::vector<QVariantList> parcelas;
    // 500 instalments: instalment i is due i-1 months after venc and gets NOSSONRO 10000000+i, so
    // 1 gives 10000001 and 500 gives 10000500.
    for (int i = 1; i <= 500; ++i)
        parcelas.push_back({"JOSÉ DA SILVA", 12, 2, 315, QString::number(i), "", "", "0.50", "12345678900", QString("RN900 %1").arg(i), "150.00",
                            venc.addMonths(i - 1), QDate::currentDate(), QString::number(10000000 + i), "109", "2.00"});
    db.on("VALBOLETO VALOR")
        .rows({"CLIENOME", "CLIE", "EMPCODIGO", "TITREC", "PARCTITREC", "BOLOBST", "BOLOBSP", "MORADIA", "DOCP", "DOCT", "VALOR", "VENBOLETO",
               "TITRECDATA", "NOSSONRO", "CARTEIRA", "MULTA"},
              parcelas);
    db.on("FROM CLIENTE_ENDERECO")
        .row({"CLIECODIGO", "ENDERE", "BAIRRO", "MUNICIPIO", "CEP", "COMPLE", "ENDUF", "NUMERO"},
             {12, "RUA DAS FLORES", "CENTRO", "CAMPINAS", "13000-000", "", "SP", "10"});
    db.on("TIT_REC_BAIXA TB").rows({"TIPO", "NOME", "DOC", "DATA", "VALOR"},
                                   {{"Titulo Renegociado", "JOSÉ DA SILVA", "NF123 - 1", QDate(2025, 1, 10), "180.00"},
                                    {"Titulo Renegociado", "JOSÉ DA SILVA", "NF123 - 2", QDate(2025, 2, 10), "120.00"}});
    // The temporary folder and the PDF inside it are removed when pasta leaves scope.
    QTemporaryDir pasta;
    const QString pdf = pasta.filePath("boletos.pdf");
    TDMPrint dm;
    qint64 instrucoes = 0, impressoes = 0, bytes = 0;
    for (auto _ : state) {
        // Clearing the recorded calls first makes db.calls() hold only this print's statements.
        db.clearCalls();
        dm.CarregarBoleto();
        report::Report r;
        BoletoRelatorioMontar(r, dm.BoletoConta, dm.BoletoTitulos, QString());
        QString erro;
        if (!r.writePdf(pdf, &erro)) state.SkipWithError(erro.toStdString().c_str());
        // Summed over iterations and divided by the prints below: 3 prints of 12 statements each
        // give 36 / 3 = 12.
        instrucoes += qint64(db.calls().size());
        ++impressoes;
        // Only the last PDF's size is kept, since every iteration writes the same file.
        bytes = QFileInfo(pdf).size();
    }
    state.counters["statements_per_print"] = double(instrucoes) / double(impressoes);
    state.counters["slips"] = double(dm.BoletoTitulos.size());
    state.counters["pdf_bytes"] = double(bytes);
    // DM1 must not keep pointing at dm1 once this function returns and dm1 is destroyed.
    DM1 = nullptr;
}
// Three fixed iterations, since one print of 500 slips is slow.
BENCHMARK(BM_Boletos500)->Unit(benchmark::kMillisecond)->Iterations(3);
