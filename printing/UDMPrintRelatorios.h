#pragma once
// Statements of the sales and product reports, composed from typed filters.
#include "URelatorioFiltro.h"

#include <QStringList>

struct VendasPesquisaFiltro;

// The search's conditions inside a sub-select on SAIDA S (its aliases C, I, T, V, UC, E).
Condicoes VendasPesquisaCondicoes(const VendasPesquisaFiltro& f, const QString& prefixo);
// The indicator join the search chose: none, the external seller or the customer, as alias I.
QString VendasIndicadorJuncao(const VendasPesquisaFiltro& f);

// Products sold and returned in the searched sales, by product or by customer and product.
// `vendidos` and `devolvidos` receive the bound values of each branch.
QStringList ProdutosVendidosSql(const VendasPesquisaFiltro& f, bool porCliente, Condicoes& vendidos, Condicoes& devolvidos);
// The same, one line per item, by sale.
QStringList ProdutosVendidosVendaSql(const VendasPesquisaFiltro& f, Condicoes& vendidos, Condicoes& devolvidos);
