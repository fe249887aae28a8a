#include "UDMS1.h"

#include "core/Sessao.h"

TDMS1* DMS1 = nullptr;

TDMS1::TDMS1(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DMS1"));
    DataModuleCreate();
}

void TDMS1::DataModuleCreate()
{
    ADOCSuporte.definirSpec(Sessao.ConexaoSuporte);
    for (SqlConnection* c : {&ADOConnection1, &ADOConnection2, &ADOConnection3}) c->definirSpec(Sessao.ConexaoPrincipal);
}
