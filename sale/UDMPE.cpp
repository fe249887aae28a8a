#include "UDMPE.h"

#include "core/UDM1.h"

TDMPE* DMPE = nullptr;

TDMPE::TDMPE(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DMPE"));
    DataModuleCreate();
}

void TDMPE::DataModuleCreate()
{
    // Every connection takes the main connection's target.
    const ConnectionSpec spec = DM1 ? DM1->ADOConnection1.spec() : ConnectionSpec{};
    for (SqlConnection* c : {&ADOCExecut, &ADOCRelatorio, &ADOCListagemProd, &ADOCListagemTransf, &ADOCTabelas})
        c->definirSpec(spec);
}
