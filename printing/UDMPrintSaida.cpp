// A report to where the caller asked: the printer, or the report output from
// which the operator previews, prints, saves or sends it.
#include "UDMPrint.h"

#include "core/Unit_Imp_Padrao_Geral.h"
#include "platform/report/Report.h"
#include "platform/textprint/TextPrint.h"
#include "platform/ui/Ui.h"

#include <stdexcept>

// Hands the query's result columns and rows to the report as its data.
void RelatorioLigar(report::Report& relatorio, const SqlQuery& dados)
{
    relatorio.setData(dados.result().colunas, dados.result().linhas);
}

// Tries three sources in order: the named printer (trimmed), then the dialog's printer when the
// destination is Escolhida, then the system default. For example, a name of "  " with Escolhida
// and an empty dialog printer gives the default printer. The result can still be empty when no
// default exists.
QString ImpressoraResolver(const QString& nomeada, ImpressoraDestino destino)
{
    QString impressora = nomeada.trimmed();
    if (impressora.isEmpty() && destino == ImpressoraDestino::Escolhida) impressora = ImpParam.ImpImpressora.trimmed();
    if (impressora.isEmpty()) impressora = textprint::printers().defaultPrinter();
    return impressora;
}

namespace {

// Example: impressas 2, vias 3, documento "vias" gives "só 2 das 3 vias foram impressas"; exactly
// one printed copy takes the singular wording.
QString ViasTexto(int impressas, int vias, const QString& documento)
{
    return impressas == 1 ? QStringLiteral("só 1 das %1 %2 foi impressa").arg(vias).arg(documento)
                          : QStringLiteral("só %1 das %2 %3 foram impressas").arg(impressas).arg(vias).arg(documento);
}

// Capitalizes the first character of the part, then puts the error on the next line after a colon.
std::string ParcialTexto(QString parte, const QString& erro)
{
    parte[0] = parte[0].toUpper();
    return (parte + QStringLiteral(":\n") + erro).toStdString();
}

} // namespace

ImpressaoParcial::ImpressaoParcial(int impressas_, int vias_, const QString& documento, const QString& erro_)
    : std::runtime_error(ParcialTexto(ViasTexto(impressas_, vias_, documento), erro_)), impressas(impressas_), vias(vias_),
      parte(ViasTexto(impressas_, vias_, documento)), erro(erro_)
{
}

ImpressaoParcial::ImpressaoParcial(const QString& parte_, const QString& erro_)
    : std::runtime_error(ParcialTexto(parte_, erro_)), parte(parte_), erro(erro_)
{
}

// Calls imprimir once per copy, with indexes 0 to vias-1. A failure on the first copy rethrows the
// original exception unchanged. A later failure becomes ImpressaoParcial counting the copies
// already printed: with 3 copies failing at index 2, it reports 2 of 3.
void ViasImprimir(int vias, const QString& documento, const std::function<void(int)>& imprimir)
{
    for (int i = 0; i < vias; ++i) {
        try {
            imprimir(i);
        } catch (const std::exception& e) {
            if (i == 0) throw;
            throw ImpressaoParcial(i, vias, documento, QString::fromUtf8(e.what()));
        }
    }
}

namespace {

// The job goes to CUPS as PDF, so that a refused job is known here.
void Imprimir(const report::Report& relatorio)
{
    const QString impressora = relatorio.printerName();
    // Without a printer name there is nowhere to send the PDF, so this stops before rendering.
    if (impressora.isEmpty()) throw std::runtime_error("Nenhuma impressora disponível.");
    QString erro;
    const textprint::Job job{impressora, relatorio.documentName(), relatorio.toPdf(true), textprint::JobFormat::Pdf};
    if (!textprint::sendJob(job, &erro)) throw std::runtime_error(erro.toStdString());
}

// The report goes out on the printer resolved for this output; afterwards it
// names again only what its document named.
struct ImpressoraDaSaida {
    report::Report& r;
    // Declared after r, so it is initialized from r before the constructor body replaces the
    // printer name.
    QString nomeada = r.printerName();
    ImpressoraDaSaida(report::Report& relatorio, ImpressoraDestino destino) : r(relatorio)
    {
        r.setPrinterName(ImpressoraResolver(r.printerName(), destino));
    }
    ~ImpressoraDaSaida() { r.setPrinterName(nomeada); }
};

} // namespace

// The guard restores the document's printer name when this returns or throws; desconectar is
// reached only if no exception is thrown.
void TDMPrint::FrxSaida(report::Report& relatorio, ImpressoraDestino destino)
{
    const ImpressoraDaSaida impressora(relatorio, destino);
    if (ImpParam.ImpDireto) Imprimir(relatorio);
    else relatorio.preview();
    ADOCRelatorio.desconectar();
}

void TDMPrint::RelatorioSaida(report::Report& relatorio, ImpressoraDestino destino)
{
    const ImpressoraDaSaida impressora(relatorio, destino);
    if (ImpParam.ImpDireto) {
        Imprimir(relatorio);
        ADOCRelatorio.desconectar();
        return;
    }
    TFrm_Imp_Padrao_Geral saida;
    // The global points at a form on this stack frame only while the modal runs; Limpar resets it
    // on every exit, including exceptions.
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
