#include "VendaAcerto.h"

#include "VendaAberta.h"

std::function<void(const Db::Anterior&, bool, const QString&)>& VendaAcertoSeguir()
{
    // Built on first use: the sale's road sets it while the program starts.
    static std::function<void(const Db::Anterior&, bool, const QString&)> seguir;
    return seguir;
}

std::optional<Db::Anterior> VendaAcertoFazer(int empresa, qint64 pedido)
{
    const QString registro = Db::VendaRegistro(empresa, pedido);
    const std::optional<Db::Pendente> antes = Db::PendenteLer(registro);
    std::optional<Db::Anterior> a = Db::Acertar(registro);
    if (!a) return a;
    // The very outcome the start settled (not one another thread kept since).
    const bool dito = antes && antes->achada && antes->enviado == a->enviado && antes->tentativa == a->tentativa;
    if (VendaAcertoSeguir()) VendaAcertoSeguir()(*a, dito, registro);
    if (dito && !VendaEncerrada(*a)) return std::nullopt;
    return a;
}
