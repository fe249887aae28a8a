// Which printer a document goes to: the company's configured printer checked
// against the workstation's printers, and the delivery printers of the ini.
#include "UDMPrint.h"

#include "core/Sessao.h"
#include "platform/ini/IniFile.h"
#include "platform/paths/Paths.h"
#include "platform/textprint/TextPrint.h"

QString ImpressoraVerificar(const QString& nome)
{
    textprint::PrinterRegistry& impressoras = textprint::printers();
    const QString padrao = impressoras.defaultPrinter();
    if (padrao.isEmpty()) return nome;
    return impressoras.exists(nome) ? nome : padrao;
}

ImpressorasDelivery ImpressorasDeliveryResolver(ImpressorasDelivery lidas, const QString& padrao)
{
    if (lidas.caixa.isEmpty()) lidas.caixa = padrao;
    if (lidas.cozinha.isEmpty()) lidas.cozinha = lidas.caixa;
    if (lidas.relCaixa.isEmpty()) lidas.relCaixa = lidas.caixa;
    return lidas;
}

void TDMPrint::CarregarImpressoraPadrao()
{
    ADOQExecut.clear();
    ADOQExecut.add(QStringLiteral("SELECT NOMEIMP1 FROM PARAMPROG WHERE EMPCODIGO=%1").arg(Sessao.EmpresaCodigo));
    ADOQExecut.open();
    const QString nome = ADOQExecut.isEmpty() ? QString() : ADOQExecut.field(QStringLiteral("NOMEIMP1")).asTrimmed();
    ADOQExecut.close();
    ADOCExecut.desconectar();
    if (!nome.isEmpty()) ImpEst.ImpressoraPadrao = nome;
    // Only the name is settled here: a raw document opens its job when it prints.
    ImpEst.ImpressoraPadrao = ImpressoraVerificar(ImpEst.ImpressoraPadrao);
}

void TDMPrint::CarregarImpressorasDelivery()
{
    ImpressorasDelivery lidas;
    const IniFile ini(Paths::iniPrograma());
    const QString secao = QStringLiteral("Delivery");
    lidas.cozinha = ini.readString(secao, QStringLiteral("Impressora_cozinha")).trimmed();
    lidas.caixa = ini.readString(secao, QStringLiteral("Impressora_caixa")).trimmed();
    lidas.relCaixa = ini.readString(secao, QStringLiteral("Impressora_rel_caixa")).trimmed();
    QString padrao;
    if (lidas.caixa.isEmpty()) {
        CarregarImpressoraPadrao();
        padrao = ImpEst.ImpressoraPadrao;
    }
    const ImpressorasDelivery r = ImpressorasDeliveryResolver(lidas, padrao);
    ImpEst.ImpressoraCozinha = r.cozinha;
    ImpEst.ImpressoraCaixa = r.caixa;
    ImpEst.ImpressoraRelCaixa = r.relCaixa;
}
