#pragma once
// The sale data module: the sale's stored-procedure components and queries.
// It holds call contracts only; each caller fills the inputs, runs the
// component and reads the answer.
#include "platform/db/SqlConnection.h"
#include "platform/db/SqlQuery.h"
#include "platform/db/StoredProc.h"

#include <QObject>
#include <vector>

class TDMPE : public QObject {
    Q_OBJECT
public:
    explicit TDMPE(QObject* parent = nullptr);

    SqlConnection ADOCExecut{QStringLiteral("DMPE.ADOCExecut")};
    SqlConnection ADOCRelatorio{QStringLiteral("DMPE.ADOCRelatorio")};
    SqlConnection ADOCListagemProd{QStringLiteral("ADOCListagemProd")};
    SqlConnection ADOCListagemTransf{QStringLiteral("ADOCListagemTransf")};
    SqlConnection ADOCTabelas{QStringLiteral("ADOCTabelas")};

    // Stored-procedure components, all on ADOCExecut.
    StoredProc ADOSPVendaInicio{&ADOCExecut, QStringLiteral("VENDA_INICIO;1")};
    StoredProc ADOSPProduto{&ADOCExecut, QStringLiteral("SP_VENDA_PRODUTO;1")};
    StoredProc ADOSPProdutoAlterar{&ADOCExecut, QStringLiteral("VENDA_PRODUTO_ALTERAR_TAB;1")};
    StoredProc ADOSPProdutoExcluirItem{&ADOCExecut, QStringLiteral("SP_VENDA_PRODUTO_ITEM_EXCLUIR;1")};
    StoredProc ADOSTabelaValores{&ADOCExecut, QStringLiteral("SP_VENDA_PRODUTO_VALOR_TAB;1")};
    StoredProc ADOSValores{&ADOCExecut, QStringLiteral("SP_API_VENDAS_PRODUTO_VALORES_TAB;1")};
    StoredProc ADOSPDescJuros{&ADOCExecut, QStringLiteral("SP_VENDA_DESC_JURO;1")};
    StoredProc ADOSPConfig{&ADOCExecut, QStringLiteral("VENDA_CONFIGURACÃO;1")};
    StoredProc ADOSPPagamento{&ADOCExecut, QStringLiteral("VENDA_VERIF_PAGTO;1")};
    StoredProc ADOSCliente{&ADOCExecut, QStringLiteral("VENDA_VERIF_CLIE;1")};
    StoredProc ADOSPConfEstoqC{&ADOCExecut, QStringLiteral("VENDA_CONFERI_ESTOQ;1")};
    StoredProc ADOSPVerifDadosClie{&ADOCExecut, QStringLiteral("VENDA_CLIENTE_DADOS_VERIF;1")};
    StoredProc ADOSPVerifCondicao{&ADOCExecut, QStringLiteral("VENDA_VERIF_FATURAMENTO;1")};
    StoredProc ADOSPFinaliza{&ADOCExecut, QStringLiteral("VENDA_FINAL;1")};
    StoredProc ADOSPVendAlterar{&ADOCExecut, QStringLiteral("VENDA_ALTERAR;1")};
    StoredProc ADOSPTransf{&ADOCExecut, QStringLiteral("SP_MOV_ESTOQ_ENVREC;1")};
    StoredProc ADOSPPesqProd{&ADOCExecut, QStringLiteral("SP_PESQUISAS_CADASTROS;1")};
    StoredProc ADOSPCliente{&ADOCExecut, QStringLiteral("SP_PESQUISAS_CADASTROS;1")};

    // Queries.
    SqlQuery IBQProd{&ADOCListagemProd};          // items of the open sale: EMP, COD, TIP
    SqlQuery ADOQConsig{&ADOCExecut};             // sale header: EMPCODIGO, PEDIDO
    SqlQuery ADOQPagto{&ADOCExecut};              // the customer's standing terms: CLI
    SqlQuery ADOQTransfProduto{&ADOCListagemTransf};   // statement composed by the caller
    SqlQuery ADOQTotalVenda;                      // on TDM1's main connection
    SqlQuery ADOQTotalFormaP;

    // Every stored-procedure component, for walking the catalogue.
    std::vector<StoredProc*> procedimentos();

private:
    void DataModuleCreate();
};

extern TDMPE* DMPE;

// Declares a component's parameters from a list in the catalogue's own
// notation: "@EMP numeric(4,0); @PED int in/out; @TB1..@TB4 varchar(50) in/out".
// @RETURN_VALUE comes first. A malformed list throws DbError.
void ParametrosDeclarar(StoredProc& sp, const QString& lista);
