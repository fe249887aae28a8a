#pragma once
// What the sale screen's timers do, apart from the timers themselves: the
// open-sale signal, the promotions check and the transfer counters' choice.
#include <QString>

// Intervals of the sale screen's timers, in milliseconds.
namespace Intervalo {
constexpr int AtualEmp = 300;
constexpr int Promocao = 1000;        // Timer7
constexpr int Scripts = 1000;         // Timer8
constexpr int CorMensagem = 100;      // TCorMensagem
constexpr int Agenda = 1000;          // Timer3
constexpr int VendaAberta = 25000;    // TimerAterar
constexpr int Transferencias = 90000; // Timer4
constexpr int Verificacao = 3000;     // Timer6
constexpr int Entrega = 60000;        // TimerEntrega
constexpr int EntregaPiscar = 1000;   // TimerEntregaB
constexpr int Lista = 500;            // TimerListClient, TimerListProd
constexpr int Atexe = 1000;           // TimerAtexe
}

// Tells the server that this terminal keeps the sale VendaPedido open
// (VENDA_ALTERAR with type 'R'). With the reachability test on and the server
// unreachable nothing is sent; returns whether the signal went out.
bool VendaAbertaSinalizar();

// Whether the company has a promotion in force today; the answer goes to
// Venda.ProcStatus as well.
bool PromocaoExiste();

// The transfer counters' tick: nothing while a sale is open; otherwise which
// list to refresh (an empty deposit becomes "1" first).
enum class TransferenciaContagem { Nenhuma, Enviar, Receber };
TransferenciaContagem TransferenciaContagemDecidir();

// The agenda button's blink: a non-zero image becomes 0, image 0 becomes 1.
inline int AgendaImagemAlternar(int imagem) { return imagem != 0 ? 0 : 1; }
