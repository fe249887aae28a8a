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
