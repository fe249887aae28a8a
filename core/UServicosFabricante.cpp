#include "UServicosFabricante.h"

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
