#pragma once
// Statements of the stock-transfer documents, from whole numbers and typed filters.
#include <QString>
#include <QStringList>

struct RelatorioFiltro;
class Condicoes;

extern const QString TransferenciaProdutoSql;   // :COD, :EMP
QString TransferenciaDepositosSql(qint64 transferencia, qint64 empresa);
// The pending transfers of the company's deposits: to send ("E") or to receive.
QStringList TransfTodasSql(bool enviar, qint64 empresa);
// The listing and the products of the transfers a filter picks; `c` receives the bound values.
QStringList TransfListagemSql(const RelatorioFiltro& f, Condicoes* c);
QStringList TransfRelProdTodosSql(const RelatorioFiltro& f, Condicoes* c);
