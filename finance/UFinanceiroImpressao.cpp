#include "UFinanceiroImpressao.h"

#include "platform/ui/Ui.h"
#include "printing/UDMPrint.h"

#include <stdexcept>

QString FinanceiroBoletoFiltro;

namespace {

void ImpressaoPadrao(FinanceiroImpressao m)
{
    if (!DMPrint) throw std::runtime_error("O módulo de impressão não está disponível.");
    switch (m) {
    case FinanceiroImpressao::ComprovanteCaixa: DMPrint->ImprimirComprovanteCaixa(); return;
    case FinanceiroImpressao::CaixaFechamento: DMPrint->ImprimirCaixaFechamento(); return;
    case FinanceiroImpressao::FechamentoCaixa: DMPrint->ImprimirFechamentoCaixa(); return;
    case FinanceiroImpressao::ResumoVendas: DMPrint->ResumoVendas(); return;
    case FinanceiroImpressao::ProdutosVendidos: DMPrint->ImprimirProdutosVendidos(); return;
    case FinanceiroImpressao::ReciboTituloRec: DMPrint->ReciboTituloRec(); return;
    case FinanceiroImpressao::ExtratoIndicador: DMPrint->ImprimirExtratoIndicador(); return;
    case FinanceiroImpressao::Boleto:
        // Boletos are not printed yet: the operator is told rather than left waiting for paper.
        ui::Informar(QString::fromUtf8("A impressão de boletos ainda não está disponível."));
        return;
    }
}

} // namespace

std::function<void(FinanceiroImpressao)> FinanceiroImprimir = ImpressaoPadrao;

void FinanceiroImprimirReiniciar() { FinanceiroImprimir = ImpressaoPadrao; }
