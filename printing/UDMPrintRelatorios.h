#pragma once
// Statements of the sales and product reports, composed from typed filters.
#include "URelatorioFiltro.h"

#include <QList>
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

struct RelatorioFiltro;

// The purchased products of the entries a filter picks (alias E), among the
// shops of `usuario`; `c` receives the bound values.
QStringList ProdutosCompradosSql(const RelatorioFiltro& f, qint64 usuario, Condicoes& c);
// The sales a filter picks (SAIDA S), totalled by month "yyyy/mm".
QStringList VendaMesSql(const RelatorioFiltro& f, Condicoes& c);
// The codes of a comma-separated list, each read as a whole number;
// `erro` opens the message of a code that is not one; an empty list stops too.
QList<qint64> CodigosLer(const QString& texto, const QString& erro, const QString& vazio);
// The outsourcing sheets and the production orders of the sheet codes.
QStringList FichaSql(const QList<qint64>& fichas);
QStringList FichaCSql(const QList<qint64>& fichas);
// The weighing tickets of a sale (:COD, :EMP): four copies of each row.
extern const QString PesagemVendaSql;
extern const QString ProdutoFotoSql;
