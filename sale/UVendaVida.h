#pragma once
// The life of the sale on the screen: the state it is in and the ways into it
// that each state allows. Every way into the sale (item entry, payment page,
// F9, F10, F11, "Atualizar", the sales search's pick, "Entregar Produtos", the
// close, the reset, the removal of a re-opened sale) asks this unit first; the
// screen shows what it says and keeps no copy of its own.
//
// A sale the server finished whose receivables or coupon did not follow owes
// them: its finishing keeps them on the workstation (VendaDevida, below) from
// before VENDA_FINAL is sent until they are done. Loaded again it is offered
// the step it still owes, never an edit or a second finishing. The server's
// rows say what is done; only a coupon never started needs the workstation's
// word that it is owed: a sale whose coupon was declined (the operator's No,
// the server's 'N') keeps none, owes nothing and is re-opened like any
// finished sale.
//
//   state        item pay F9 F10items F10finish F11 refresh pick deliver close reset remove
//   Nenhuma       yes  yes yes  yes     yes      yes   yes    yes   yes    yes   yes   yes
//   Aberta        yes  yes yes  yes     yes      yes   yes    yes   yes    yes   yes   yes
//   Verificada    yes  yes yes  yes     yes      yes   yes    yes   yes    yes   yes   yes
//   Liberada      yes  yes yes  yes     yes      yes   yes    yes   yes    yes   yes   yes
//   Finalizando    -    -   -    -      read     read   -      -     -     ask    -     -
//   Pendente       -    -   -    -      step      -    read   leave  -     ask    -     -
//   Concluida      -    -   -    -       -        -     -      -     -     yes   yes    -
//
// With no sale each way does what it does without one (opens a sale, offers
// the login, says there is no sale). "read": the server is read first (a
// finishing whose answer was lost and whose token could not tell yet);
// "step": F10 runs only the step still owed; "leave": another sale may be
// loaded, this one stays owed on the server; "ask": the close asks first.
#include "core/VendaAberta.h"
#include "platform/db/DbError.h"
#include "platform/money/Money.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

enum class EstadoVenda {
    Nenhuma,      // no sale on the screen
    Aberta,       // open, being edited
    Verificada,   // its checks passed
    Liberada,     // a supervisor released it
    Finalizando,  // the server's finishing was sent and its outcome is not known
    Pendente,     // finished on the server; receivables or coupon still owed
    Concluida,    // finished with every step; the screen is being reset
};

// The steps after the server's finishing, in order.
enum class PassoFinal { Nenhum, Titulos, Cupom };

enum class EntradaVenda {
    Item,              // a product typed, scanned, searched; an item changed or removed; the customer changed
    Pagamento,         // the payment page's condition, instalments and "Confirmar (F10)"
    Voltar,            // F9 and the ways back to the items page
    Avancar,           // "Confirmar (F10)" of the items page
    Finalizar,         // "Finalizar venda (F10)"
    Cancelar,          // "Cancelar venda (F11)"
    Atualizar,         // "Atualizar" on the toolbar
    Escolher,          // a sale picked in the sales search
    EntregarProdutos,  // "Entregar Produtos" of the sales search
    Fechar,            // the screen closes
    Limpar,            // the screen is reset for the next sale
    Excluir,           // a re-opened sale whose last item went is deleted
};

enum class Permissao { Nao, Sim, Conferir, Passo, Deixar, Perguntar };

struct VidaVendaEstado {
    EstadoVenda estado = EstadoVenda::Nenhuma;
    QString pedido;                         // the sale the state belongs to
    PassoFinal passo = PassoFinal::Nenhum;  // Pendente: the first step still owed
    // The highest cash receipt of the sale before this finishing: a receipt
    // above it is this finishing's coupon start, one at or below it belongs to
    // an earlier finishing of a re-opened sale.
    int caixaAntes = 0;
};
extern VidaVendaEstado Vida;
void VidaReiniciar();

// The counter's start-up. Until it completes (login, company, switches and
// rights read) the counter is closed to sales: every way into a sale is
// refused with what failed, and F5 tries the start-up again.
struct BalcaoInicio {
    bool concluido = true;
    QString falha;
};
extern BalcaoInicio Balcao;

// The table above.
Permissao VidaPermissao(EstadoVenda estado, EntradaVenda entrada);
// The state of the sale on the screen: Nenhuma when no sale or another sale
// than Sessao.VendaPedido.
EstadoVenda VidaEstado();
// Asks the table for the sale on the screen. A way the state refuses is told
// to the operator (the sale and the step it owes) and gives false.
bool VidaEntrar(EntradaVenda entrada);
// The sale on the screen moves to a state.
void VidaMover(EstadoVenda estado, PassoFinal passo = PassoFinal::Nenhum);
// Finished on the server (or perhaps finished): no edit, no cancel.
bool VidaFinalizada();
// What the status bar shows after the sale's number; empty for an open sale.
QString VidaEstadoTexto();
// "os títulos a receber", "o cupom fiscal".
QString PassoNome(PassoFinal passo);
// "VENDA Nº 15 foi finalizada, mas falta gerar os títulos a receber.\rTecle F10 para concluí-la."
QString VidaPendenteMensagem();

// What the server holds of a sale: the marks each step leaves behind.
//   finished:     SAIDA.VENDSTAT 'S' (VENDA_FINAL)
//   receivables:  SAIDA.ENVFIN 'S' (SP_CAIXA_RECEB_VENDAS_TITUTOS)
//   coupon start: a CAIXA_RECEB_PEDIDO row of the sale, not cancelled (CAIXA_RECEB_INICIO_VENDA_JSON);
//                 its EMPCOD is the company that issues the coupon
//   coupon:       SAIDA.FATSN 'S' (issued) or 'A' (being issued), written by the coupon dialog
struct VendaServidor {
    bool existe = false;
    bool finalizada = false;
    bool cancelada = false;       // SAIDA.CANCELADO 'S'
    bool geraVenda = false;       // TIPO_SAIDA.GERVEND of its type
    bool titulosGerados = false;
    int caixaReceber = 0;         // CAIXA_RECEB_PEDIDO.CODIGO of the latest coupon start, 0 for none
    int caixaEmpresa = 0;         // its EMPCOD
    bool cupomEmitido = false;
    QString cliente;              // SAIDA.CLIECODIGO
    Money juros, desconto;        // SAIDA.VALJURO, VALDESCADI: the surcharge and discount the server holds
    QString status;               // SAIDA.VENDSTAT as held ('A' open, 'S' finished or cancelled)
    Money total;                  // the sale's total as the server sums its header
    int parcelas = 0;             // PARCELSAIDA rows of the sale
    Money parcelasValor;          // their PARCVAL summed
};
// One statement; throws DbError when the server cannot be read. The company
// is the session's unless given (a finishing's owed steps, done without the
// screen).
VendaServidor VendaServidorLer(const QString& pedido, int empresa = -1);
// The first step a finished sale of a type that makes a sale (GERVEND) still
// owes under the company's settings (receivables: switch 278 and none
// generated; coupon: ParamEmiteCupom, none issued, and one started, or this
// workstation's finishing still owing it, VendaDevida); Nenhum for a sale
// that is open, unknown or owes nothing. A
// finished sale with no coupon started and no finishing owing one (declined
// on purpose, or finished elsewhere) owes none. Throws when the server cannot
// be read.
PassoFinal PassoDevido(const VendaServidor& v, const QString& pedido);
PassoFinal PassoDevidoLer(const QString& pedido);
// Reads the sale from the server; when it owes a step, the sale on the screen
// becomes Pendente at that step (a coupon already started: its dialog only).
// `lida`, when given, receives what was read.
PassoFinal VidaServidorAplicar(const QString& pedido, VendaServidor* lida = nullptr);

// A step a finished sale owes carries, in its own batch, that it is still
// owed: the server locks the sale's header (UPDLOCK, HOLDLOCK, to the end of
// the transaction) and refuses the step when the sale is gone, cancelled or
// open again, or when the step is done already (receivables: ENVFIN 'S';
// coupon: FATSN 'S' or 'A', or a live receipt above `caixaAntes`, the newest
// the caller read). So another counter, or the sales search, running the same
// step after this counter's read never gets it run twice.
QString PassoCondicao(int empresa, const QString& pedido, PassoFinal passo, int caixaAntes = 0);
// Runs `escrever` with the step's condition around each batch it sends.
QVariant PassoEscrever(int empresa, const QString& pedido, PassoFinal passo, int caixaAntes, const std::function<QVariant()>& escrever);
// Why the server refused a step: PassoFeito::Titulos, ::Iniciado, ::Emitido
// (done elsewhere), "excluida", "cancelada", "reaberta" (the sale is no
// longer finished); nullopt for any other error.
namespace PassoFeito {
inline const QString Titulos = QStringLiteral("titulos");
inline const QString Iniciado = QStringLiteral("iniciado");
inline const QString Emitido = QStringLiteral("emitido");
} // namespace PassoFeito
std::optional<QString> PassoRecusa(const DbError& e);

// The record of a sale's coupon start and of its receivables, for the owner
// of unknown outcomes.
QString CupomRegistro(int empresa, const QString& pedido);
QString TitulosRegistro(int empresa, const QString& pedido);
// The kind of the sale's cancel batch under its record (Db::VendaRegistro),
// as enviado["escrita"], is kVendaCancelamento (core/VendaAberta.h).
// The sale holds a cancel whose outcome is unknown: it may be cancelled, so
// nothing more is sent for it as an open sale.
bool VendaCancelamentoPendente(int empresa, const QString& pedido);

// The steps a finishing owes once VENDA_FINAL commits, kept on the
// workstation (core/PassosDevidos) from before it is sent: what they need to
// be done without the screen. The server's rows say which of them is still to
// do (a finishing that never committed owes nothing); the entry goes when
// they are done, declined (a coupon refused by the operator or the server),
// when the finishing is refused or found not written, or when the sale is no
// longer finished. A program stopped in between leaves it for the counter's
// next opening (VendasDevidasConcluir, sale/UFinalizacao), which settles the
// finishing's unknown outcome first and does what the rows say is left.
struct VendaDevida {
    int empresa = 0;
    QString pedido;
    QString tipoNome;        // the sale type's name, as the operator knows the sale
    qint64 vendedor = 0;     // the seller its receivables go with (0: the field was hidden)
    int caixaAntes = 0;      // the highest cash receipt of the sale before this finishing
    PassoFinal passo = PassoFinal::Titulos;   // the first step not yet done
};
inline const QString kPassoVenda = QStringLiteral("venda.final");
void VendaDevidaGuardar(const VendaDevida& d);
std::optional<VendaDevida> VendaDevidaLer(int empresa, const QString& pedido);
void VendaDevidaRemover(int empresa, const QString& pedido);
// The company's, oldest first.
std::vector<VendaDevida> VendasDevidas(int empresa);
