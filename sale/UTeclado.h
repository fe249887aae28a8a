#pragma once
// The sale screen's keyboard map: which action a function key or an Alt +
// letter asks for on each page. The form handles the keys itself, so no
// widget mnemonic can take them first.
#include <Qt>
#include <vector>

enum class PaginaVenda { Itens, Pagamento, Verificacao };

enum class AcaoTecla {
    VendaCancelar,        // F11 on every page, before anything else
    Observacao,           // F1
    Comissoes,            // F2
    ItensExcluir,         // F3
    VendasPesquisar,      // F5 on the items page
    PagamentoGravar,      // F5 on the payment page, then ItensMostrar
    ItensMostrar,
    Configuracao,         // F6
    Agenda,               // F8
    PagamentoRetornar,    // F9 on the verification page
    Avancar,              // F10 on the items page
    PagamentoConfirmar,   // F10 on the payment page
    VerificacaoConfirmar, // F10 on the verification page
    ProdutoPesquisar,     // F11 on the items page, after the cancel
    Logoff,               // F12
    // Alt + letter on the items page
    TransferenciasFoco, EnderecoFoco, RetiradoFoco, ClienteNovo, ClienteAlterar, OperacaoDevolucao,
    OperacaoSaida, ClienteFinanceiro, ItemExcluir, EntregaDados, ItensFoco, PrecoConsultar,
    ClientePesquisar, Caixa, VendedorFoco, ClienteFoco, ProdutoFoco, Quantidade,
    // Alt + letter on the payment page
    CondicaoFoco, FormaPagamentoFoco, ParcelasFoco, ObservacaoFoco, FormaEntradaFoco, ValorPagamentoFoco,
};

// The actions a key asks for on a page, in order; empty when the key is not
// the screen's.
std::vector<AcaoTecla> TeclaMapear(PaginaVenda pagina, int tecla, Qt::KeyboardModifiers modificadores);
