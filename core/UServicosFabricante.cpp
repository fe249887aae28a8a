/*
 * Keeps the registered print data module in a file-local pointer, hands it out (throwing while
 * none is registered) and tells whether a query's connection checks the server's certificate.
 */
#include "UServicosFabricante.h"

#include "platform/db/SqlConnection.h"
#include "platform/db/SqlQuery.h"

#include <stdexcept>

namespace {
ServicosImpressao* g_impressao = nullptr;
}

void ServicosImpressaoDefinir(ServicosImpressao* s) { g_impressao = s; }

bool ServicosImpressaoDisponiveis() { return g_impressao != nullptr; }

ServicosImpressao& ServicosImpressaoAtual()
{
    if (!g_impressao) throw std::runtime_error("Módulo de impressão não carregado.");
    return *g_impressao;
}

bool ConexaoFabricanteVerificada(const SqlQuery& q)
{
    return q.conexao() && q.conexao()->destino().certificadoVerificado(Db::driverOdbc());
}
