#pragma once
// Discount, surcharge and total of the whole sale on the payment page: the
// three row buttons of the payment summary, the server call that applies the
// change, and the re-recording of the payment after the total moved.
#include <QChar>
#include <QString>

class PagamentoPagina;
class QWidget;

struct DescontoJurosEstado {
    QString TotalAjusteModo;   // 'D', 'J' or 'T', sent as @OPE
};
extern DescontoJurosEstado DescontoJuros;
inline void DescontoJurosReiniciar() { DescontoJuros = DescontoJurosEstado{}; }

// A row button of the payment summary: 'D' "Desconto", 'J' "Vlr Acrecimo",
// 'T' "Vlr Total". Does nothing while the company switch is off. The total
// adjustment dialog is shown, then the change is applied on the server
// (also when the dialog was closed without confirming). `resumo` takes the
// focus after a discount.
void TotalAjusteBotao(PagamentoPagina& pagina, QChar letra, QWidget* resumo = nullptr);

// Applies the discount, surcharge or total of the screen (by TotalAjusteModo)
// to the open sale through SP_VENDA_DESC_JURO. A refusal shows the server's
// message and asks the server for the totals again.
void DescontoAcrescimoAplicar(PagamentoPagina& pagina);

// Brings the recorded payment back in line with a total that moved: records
// it again, or deletes the instalments of a sale whose total is 0.
void PagamentoRefazer(PagamentoPagina& pagina);
