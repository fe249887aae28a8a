/*
 * Holds the module's global pointer and the shared print parameters, filters and state, and sets
 * up the print data module. Construction points each connection at its session database, declares
 * the stored procedures' parameters, and registers the module as the current print service.
 * Destruction undoes that registration only if it still points to this module.
 */
#include "UDMPrint.h"

#include "core/Sessao.h"

#include <stdexcept>

TDMPrint* DMPrint = nullptr;
ImpressaoParametros ImpParam;
VendasPesquisaFiltro ImpVendasFiltro;
RelatorioFiltro ImpRelatorioFiltro;
ImpressaoEstado ImpEst;

TDMPrint::TDMPrint(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DMPrint"));
    // Connections are set before the module is registered, so the print service is never handed
    // out with unset connections.
    DataModuleCreate();
    ServicosImpressaoDefinir(this);
}

TDMPrint::~TDMPrint()
{
    // Only clears the registration when it still points here, so a module registered later is not
    // unhooked.
    if (ServicosImpressaoDisponiveis() && &ServicosImpressaoAtual() == this) ServicosImpressaoDefinir(nullptr);
}

void TDMPrint::DataModuleCreate()
{
    ContaBoletoChaveR.clear();
    ADOCRelatorio.desconectar();
    ADOCExecut.desconectar();
    ADOCSuporte.definirDestino(Sessao.ConexaoSuporte);
    ADOCRelatorio.definirDestino(Sessao.ConexaoPrincipal);
    ADOCExecut.definirDestino(Sessao.ConexaoPrincipal);
    // Both reach the maker's central application database, a setting of its own.
    ADOCApp.definirDestino(Sessao.ConexaoCentral);
    ADOCPIX.definirDestino(Sessao.ConexaoCentral);
    ADOQPIX.setText(PixWebhookSql);
    // Each procedure gets its return value first, then two integer inputs.
    ADOSPTotalVenda.retorno().entrada(QStringLiteral("COD"), ParamTipo::Integer).entrada(QStringLiteral("EMP"), ParamTipo::Integer);
    ADOSPVendaMensagem.retorno().entrada(QStringLiteral("EMP"), ParamTipo::Integer).entrada(QStringLiteral("PED"), ParamTipo::Integer);
    ADOSPVendaProdutoListar.retorno().entrada(QStringLiteral("EMP"), ParamTipo::Integer).entrada(QStringLiteral("COD"), ParamTipo::Integer);
    BoletoLogoPasta = BancoLogoPasta();
}

void TDMPrint::ContaBoletoChavesLimpar()
{
    ContaBoletoChave.clear();
    ContaBoletoChaveR.clear();
}

void TDMPrint::ExtratoIndicadorImprimir(const QString& documento)
{
    // ImprimirExtratoIndicador reads the payout from ImpParam, so it must be written before the
    // call.
    ImpParam.ImpDocumento = documento;
    ImprimirExtratoIndicador();
}

