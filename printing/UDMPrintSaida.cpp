// A report to where the caller asked: the printer, or the report output from
// which the operator previews, prints, saves or sends it.
#include "UDMPrint.h"

#include "core/Unit_Imp_Padrao_Geral.h"
#include "platform/report/Report.h"
#include "platform/textprint/TextPrint.h"
#include "platform/ui/Ui.h"

#include <stdexcept>

void RelatorioLigar(report::Report& relatorio, const SqlQuery& dados)
{
    relatorio.setData(dados.result().colunas, dados.result().linhas);
}

namespace {

// The job goes to CUPS as PDF, so that a refused job is known here.
void Imprimir(const report::Report& relatorio, ImpressoraDestino destino)
{
    QString impressora = destino == ImpressoraDestino::Escolhida ? ImpParam.ImpImpressora.trimmed() : QString();
    if (impressora.isEmpty()) impressora = textprint::printers().defaultPrinter();
    if (impressora.isEmpty()) throw std::runtime_error("Nenhuma impressora disponível.");
    QString erro;
    const textprint::Job job{impressora, relatorio.documentName(), relatorio.toPdf(true), textprint::JobFormat::Pdf};
    if (!textprint::sendJob(job, &erro)) throw std::runtime_error(erro.toStdString());
}

} // namespace

void TDMPrint::FrxSaida(report::Report& relatorio, ImpressoraDestino destino)
{
    if (ImpParam.ImpDireto) Imprimir(relatorio, destino);
    else relatorio.preview();
    ADOCRelatorio.desconectar();
}

void TDMPrint::RelatorioSaida(report::Report& relatorio, ImpressoraDestino destino)
{
    if (ImpParam.ImpDireto) {
        Imprimir(relatorio, destino);
        ADOCRelatorio.desconectar();
        return;
    }
    TFrm_Imp_Padrao_Geral saida;
    Frm_Imp_Padrao_Geral = &saida;
    saida.PP_Relatorio = &relatorio;
    ImpPadrao.ImpPadraoCliente = QStringLiteral("0");
    ImpPadrao.ImpPadraoMensagem.clear();
    struct Limpar {
        ~Limpar() { Frm_Imp_Padrao_Geral = nullptr; }
    } limpar;
    ui::ModalExecutar(saida);
    ADOCRelatorio.desconectar();
}
