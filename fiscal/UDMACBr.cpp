#include "UDMACBr.h"

#include "core/Sessao.h"

TDMACBr* DMACBr = nullptr;

TDMACBr::TDMACBr(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DMACBr"));
    DataModuleCreate();
}

void TDMACBr::DataModuleCreate()
{
    ADOCSuporte.definirSpec(Sessao.ConexaoSuporte);
    for (SqlConnection* c : {&ADOConnection1, &ADOConnection2, &ADOConnection3}) c->definirSpec(Sessao.ConexaoPrincipal);
}
