#include "VendaAcerto.h"

std::function<void(const Db::Anterior&)>& VendaAcertoSeguir()
{
    // Built on first use: the sale's road sets it while the program starts.
    static std::function<void(const Db::Anterior&)> seguir;
    return seguir;
}

std::optional<Db::Anterior> VendaAcertoFazer(int empresa, qint64 pedido)
{
    std::optional<Db::Anterior> a = Db::Acertar(Db::VendaRegistro(empresa, pedido));
    if (a && VendaAcertoSeguir()) VendaAcertoSeguir()(*a);
    return a;
}
