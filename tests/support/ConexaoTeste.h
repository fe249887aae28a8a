#pragma once
// The connection the channel tests open on the fake database: any server and
// database will do, as long as both are given (a connection without them fails
// as the driver would).
#include "platform/db/ConnectionSpec.h"

inline ConnectionSpec specTeste()
{
    ConnectionSpec s;
    s.server = "srv";
    s.database = "loja";
    s.user = "sa";
    s.password = "x";
    return s;
}

#include "platform/db/Conferencia.h"
#include "platform/db/SqlConnection.h"
#include "platform/db/SqlQuery.h"

// Tests without the general data module: the frame's read-backs go through this connection.
inline void LeitorDaConexao(SqlConnection* con)
{
    Db::LeitorDefinir([con](const QString& sql, const QVariantMap& p) {
        SqlQuery q(con);
        q.setText(sql);
        for (auto it = p.cbegin(); it != p.cend(); ++it) q.setParam(it.key(), it.value());
        q.open();
        return q.takeResult();
    });
}
