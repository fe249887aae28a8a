/*
 * Turns a key press on one of the sale screen's pages into the ordered list of actions it asks
 * for. Alt with a letter is resolved first, and only the items and payment pages map any letters.
 * F11 is checked next, for every page, before the per-page function keys. Some keys give two
 * actions, and the caller is expected to run them in the order returned.
 */
#include "UTeclado.h"

std::vector<AcaoTecla> TeclaMapear(PaginaVenda pagina, int tecla, Qt::KeyboardModifiers mod)
{
    using A = AcaoTecla;
    const bool alt = mod.testFlag(Qt::AltModifier);
    // Alt with any letter returns in this branch even when the letter is unmapped. Alt with a
    // non-letter key, such as Alt+F5, falls through and is read as the plain function key below.
    if (alt && tecla >= Qt::Key_A && tecla <= Qt::Key_Z) {
        if (pagina == PaginaVenda::Itens) {
            switch (tecla) {
            case Qt::Key_T: return {A::TransferenciasFoco};
            case Qt::Key_E: return {A::EnderecoFoco};
            case Qt::Key_R: return {A::RetiradoFoco};
            case Qt::Key_I: return {A::ClienteNovo};
            case Qt::Key_A: return {A::ClienteAlterar};
            case Qt::Key_D: return {A::OperacaoDevolucao};
            case Qt::Key_S: return {A::OperacaoSaida};
            case Qt::Key_F: return {A::ClienteFinanceiro};
            case Qt::Key_U: return {A::ItemExcluir};
            case Qt::Key_N: return {A::EntregaDados};
            case Qt::Key_L: return {A::ItensFoco};
            case Qt::Key_P: return {A::PrecoConsultar};
            case Qt::Key_C: return {A::ClientePesquisar};
            case Qt::Key_X: return {A::Caixa};
            case Qt::Key_V: return {A::VendedorFoco};
            case Qt::Key_H: return {A::ClienteFoco};
            case Qt::Key_B: return {A::ProdutoFoco};
            case Qt::Key_Q: return {A::Quantidade};
            default: return {};
            }
        }
        if (pagina == PaginaVenda::Pagamento) {
            switch (tecla) {
            case Qt::Key_C: return {A::CondicaoFoco};
            case Qt::Key_F: return {A::FormaPagamentoFoco};
            case Qt::Key_L: return {A::ParcelasFoco};
            case Qt::Key_O: return {A::ObservacaoFoco};
            case Qt::Key_P: return {A::FormaEntradaFoco};
            case Qt::Key_T: return {A::ValorPagamentoFoco};
            default: return {};
            }
        }
        return {};
    }
    // On the items page F11 also opens the product search, after the cancel.
    if (tecla == Qt::Key_F11)
        return pagina == PaginaVenda::Itens ? std::vector<A>{A::VendaCancelar, A::ProdutoPesquisar}
                                            : std::vector<A>{A::VendaCancelar};
    switch (pagina) {
    case PaginaVenda::Itens:
        switch (tecla) {
        case Qt::Key_F1: return {A::Observacao};
        case Qt::Key_F2: return {A::Comissoes};
        case Qt::Key_F3: return {A::ItensExcluir};
        case Qt::Key_F5: return {A::VendasPesquisar};
        case Qt::Key_F6: return {A::Configuracao};
        case Qt::Key_F8: return {A::Agenda};
        case Qt::Key_F10: return {A::Avancar};
        case Qt::Key_F12: return {A::Logoff};
        default: return {};
        }
    case PaginaVenda::Pagamento:
        // F5 on the payment page saves the payment and then shows the items page, in that order.
        if (tecla == Qt::Key_F5) return {A::PagamentoGravar, A::ItensMostrar};
        if (tecla == Qt::Key_F10) return {A::PagamentoConfirmar};
        return {};
    case PaginaVenda::Verificacao:
        if (tecla == Qt::Key_F9) return {A::PagamentoRetornar};
        if (tecla == Qt::Key_F10) return {A::VerificacaoConfirmar};
        return {};
    }
    // Reached only for a page value outside the three listed.
    return {};
}
