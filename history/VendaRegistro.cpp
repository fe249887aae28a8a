#include "VendaRegistro.h"

namespace {
const char* const kTipos[] = {"cupom", "cliente", "status", "entrega", "cancelamento"};
}

QString VendaRegistro(const char* tipo, qint64 empresa, qint64 pedido)
{
    return Db::Registro(QStringLiteral("venda.") + QLatin1String(tipo), {empresa, pedido});
}

std::optional<Db::Conferencia> VendaAcertar(const char* tipo, qint64 empresa, qint64 pedido)
{
    const QString proprio = VendaRegistro(tipo, empresa, pedido);
    for (const char* t : kTipos) {
        const QString reg = VendaRegistro(t, empresa, pedido);
        if (reg != proprio) Db::PendenteAcertar(reg);
    }
    return Db::PendenteAcertar(proprio);
}
