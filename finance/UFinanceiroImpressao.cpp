#include "UFinanceiroImpressao.h"

#include "printing/UDMPrint.h"

#include <stdexcept>

namespace {

void ImpressaoPadrao(FinanceiroImpressao m)
{
    if (!DMPrint) throw std::runtime_error("O módulo de impressão não está disponível.");
    switch (m) {
    case FinanceiroImpressao::ComprovanteCaixa: DMPrint->ImprimirComprovanteCaixa(); return;
    }
}

} // namespace

std::function<void(FinanceiroImpressao)> FinanceiroImprimir = ImpressaoPadrao;

void FinanceiroImprimirReiniciar() { FinanceiroImprimir = ImpressaoPadrao; }
