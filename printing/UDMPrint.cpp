#include "UDMPrint.h"

#include "core/Sessao.h"

TDMPrint* DMPrint = nullptr;

TDMPrint::TDMPrint(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DMPrint"));
    DataModuleCreate();
}

void TDMPrint::DataModuleCreate()
{
    ADOCSuporte.definirSpec(Sessao.ConexaoSuporte);
    for (SqlConnection* c : {&ADOCRel1, &ADOCRel2, &ADOCRel3}) c->definirSpec(Sessao.ConexaoPrincipal);
    ADOCPIX.definirSpec(Sessao.ConexaoCentral);
}
