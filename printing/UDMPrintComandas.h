#pragma once
// Statements of the food-service tickets, from whole numbers only.
#include <QList>
#include <QString>
#include <QStringList>

class SqlQuery;

// The kitchen list of a sale; `item` above 0 keeps that item alone.
QStringList CozinhaItensSql(qint64 empresa, qint64 pedido, qint64 item);
// The items of the sales gathered on a table.
QStringList MesaItensSql(qint64 empresa, const QList<qint64>& pedidos);
// The sale numbers of a table, "15,16, 17": each read as a number; anything else stops the ticket.
QList<qint64> MesaPedidosLer(const QString& texto);
// The restaurant receipt's instalment of the net total when the sale has none, and its signature question.
QStringList RestauranteParcelaSql(qint64 empresa, qint64 pedido);
QStringList RestauranteAssinaturaSql(qint64 empresa, qint64 pedido);
// The delivery order data (:PED, :EMP, :CON), the items (:EMP, :PED), an item's complements
// (:EMP, :PED, :ITEM, :TIP) and the instalments (:EMP, :PED).
extern const QString VendasDelivSql, VendProdSql, VendProdCompSql, VendaPagtoSql;
// The restaurant receipt's customer block, lines joined by CR.
QString RestauranteClienteBloco(const SqlQuery& venda, const SqlQuery& veiculo);
