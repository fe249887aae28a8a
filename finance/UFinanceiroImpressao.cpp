#include "UFinanceiroImpressao.h"

#include "platform/ui/Ui.h"
#include "printing/UDMPrint.h"

#include <stdexcept>

namespace {

void ImpressaoPadrao(FinanceiroImpressao m)
{
    if (!DMPrint) throw std::runtime_error("O módulo de impressão não está disponível.");
    switch (m) {
    case FinanceiroImpressao::ComprovanteCaixa: DMPrint->ImprimirComprovanteCaixa(); return;
    case FinanceiroImpressao::CaixaFechamento: DMPrint->ImprimirCaixaFechamento(); return;
    case FinanceiroImpressao::FechamentoCaixa: DMPrint->ImprimirFechamentoCaixa(); return;
    // The print module has no layout for these two yet: the operator is told
    // rather than left waiting for a paper that never comes.
    case FinanceiroImpressao::ResumoVendas:
        ui::Informar(QString::fromUtf8("O resumo de vendas do dia ainda não está disponível para impressão."));
        return;
    case FinanceiroImpressao::ProdutosVendidos:
        ui::Informar(QString::fromUtf8("O relatório de produtos vendidos ainda não está disponível para impressão."));
        return;
    }
}

} // namespace

std::function<void(FinanceiroImpressao)> FinanceiroImprimir = ImpressaoPadrao;

void FinanceiroImprimirReiniciar() { FinanceiroImprimir = ImpressaoPadrao; }
