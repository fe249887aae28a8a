#pragma once
// The prints the finance dialogs ask of the print module. The dialog sets the
// print parameters (ImpParam) first; tests replace the runner to see which
// print was asked for and with what.
#include <QString>
#include <functional>

enum class FinanceiroImpressao {
    ComprovanteCaixa,   // voucher of one cash movement
    CaixaFechamento,    // report of one closing
    FechamentoCaixa,    // thermal till report
    ResumoVendas,       // the day's sales summary
    ProdutosVendidos,   // the products sold today
    ReciboTituloRec,    // settlement receipt: ImpReciboCodigo of ImpEmpresa
    ExtratoIndicador,   // referrer-commission statement: ImpDocumento
    Boleto,             // the instalments of ImpParam.ImpBoletoFiltro
};

extern std::function<void(FinanceiroImpressao)> FinanceiroImprimir;
void FinanceiroImprimirReiniciar();
