#include "UDMPrint.h"

#include "core/Sessao.h"

#include <stdexcept>

TDMPrint* DMPrint = nullptr;
ImpressaoParametros ImpParam;

TDMPrint::TDMPrint(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DMPrint"));
    DataModuleCreate();
    ServicosImpressaoDefinir(this);
}

TDMPrint::~TDMPrint()
{
    if (ServicosImpressaoDisponiveis() && &ServicosImpressaoAtual() == this) ServicosImpressaoDefinir(nullptr);
}

void TDMPrint::DataModuleCreate()
{
    ADOCSuporte.definirDestino(Sessao.ConexaoSuporte);
    for (SqlConnection* c : {&ADOCRel1, &ADOCRel2, &ADOCRel3}) c->definirDestino(Sessao.ConexaoPrincipal);
    ADOCPIX.definirDestino(Sessao.ConexaoCentral);
    ADOQPIX.setText(PixWebhookSql);
}

void TDMPrint::ContaBoletoChavesLimpar()
{
    ContaBoletoChave.clear();
    ContaBoletoChaveR.clear();
}

void TDMPrint::ExtratoIndicadorImprimir(const QString& documento)
{
    ImpParam.ImpDocumento = documento;
    ImprimirExtratoIndicador();
}

void TDMPrint::ImprimirExtratoIndicador()
{
    // The statement report arrives with the rest of the prints.
    throw std::runtime_error("Impressão do extrato do indicador ainda não disponível.");
}

namespace {
[[noreturn]] void ImpressaoIndisponivel(const char* nome)
{
    // These reports arrive with the rest of the prints.
    throw std::runtime_error(std::string("Impressão ") + nome + " ainda não disponível.");
}
} // namespace

void TDMPrint::ImprimirTransferencia() { ImpressaoIndisponivel("da transferência"); }
void TDMPrint::ImprimirTransfTodas() { ImpressaoIndisponivel("das transferências"); }
void TDMPrint::ImprimirCaixa() { ImpressaoIndisponivel("do caixa"); }
void TDMPrint::ImprimirFechamentoCaixa() { ImpressaoIndisponivel("do caixa"); }
void TDMPrint::ImprimirCaixaFechamento() { ImpressaoIndisponivel("do fechamento de caixa"); }
