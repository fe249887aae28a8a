/*
 * Runs the finance prints through a replaceable function: FinanceiroImprimir starts as the default
 * runner, which maps each print kind to its print-module call, and FinanceiroImprimirReiniciar
 * puts that default back after a caller has swapped it.
 */
#include "UFinanceiroImpressao.h"

#include "printing/UDMPrint.h"

#include <stdexcept>

namespace {

void ImpressaoPadrao(FinanceiroImpressao m)
{
    // With no print module loaded the runner throws, so the caller gets an error rather than a
    // call through a null pointer.
    if (!DMPrint) throw std::runtime_error("O módulo de impressão não está disponível.");
    switch (m) {
    case FinanceiroImpressao::ComprovanteCaixa: DMPrint->ImprimirComprovanteCaixa(); return;
    case FinanceiroImpressao::CaixaFechamento: DMPrint->ImprimirCaixaFechamento(); return;
    case FinanceiroImpressao::FechamentoCaixa: DMPrint->ImprimirFechamentoCaixa(); return;
    case FinanceiroImpressao::ResumoVendas: DMPrint->ResumoVendas(); return;
    case FinanceiroImpressao::ProdutosVendidos: DMPrint->ImprimirProdutosVendidos(); return;
    case FinanceiroImpressao::ReciboTituloRec: DMPrint->ReciboTituloRec(); return;
    case FinanceiroImpressao::ExtratoIndicador: DMPrint->ImprimirExtratoIndicador(); return;
    case FinanceiroImpressao::Boleto: DMPrint->ImpressaoBoleto(); return;
    }
}

} // namespace

std::function<void(FinanceiroImpressao)> FinanceiroImprimir = ImpressaoPadrao;

void FinanceiroImprimirReiniciar() { FinanceiroImprimir = ImpressaoPadrao; }
