#pragma once
// Leaving the items page, finishing a sale and cancelling it: the checks in
// order, the server's finishing, the receivables, the coupon road, the screen
// reset and the print dialog.
#include "UTeclado.h"
#include "UVendaVida.h"
#include "core/ComoLido.h"
#include "platform/money/Money.h"

#include <QDateTime>
#include <QString>
#include <functional>

class QWidget;

struct FinalizacaoEstado {
    bool VendaFinalizando = false;    // a finishing is under way (re-entry guard)
    bool VendaLiberada = false;       // the release dialog reported approval
    int CupomEmpresaVenda = 0;        // company that issues the coupon
    int CaixaReceberCodigo = 0;       // "cod" of the coupon start
    int VendaEnderecoEntrega = 0;     // delivery address (its number) of the sale
    int ClienteCondicaoDia = 0;       // due day of the customer's standing terms
    // The header's observation and delivery address as this screen read them
    // (the sale's load), following every write of them from this screen (F1's
    // observation, the finishing's header, an earlier one of them settled),
    // for the sale of record `CabecalhoRegistro`.
    ComoLidoLinha Cabecalho;
    QString CabecalhoRegistro;
};
extern FinalizacaoEstado Finalizacao;
// The header of sale `pedido` as read from the server (its load).
void FinalizacaoCabecalhoLido(const QString& pedido, const QString& observacao, int endereco);
// The header of sale `pedido` as this screen read it. A sale it never read
// was opened here: its opening made the header with neither.
ComoLidoLinha& FinalizacaoCabecalho(int empresa, const QString& pedido);
// An earlier write of the header of the sale of record `registro`, settled
// by any move on the sale: what the screen read of it follows it, and an
// observation of F1 found written shows on the payment page
// (VendaEscritasTela.ObservacaoMostrar).
void FinalizacaoCabecalhoAcertado(const Db::Anterior& a, const QString& registro);
inline void FinalizacaoReiniciar()
{
    Finalizacao = FinalizacaoEstado{};
    VidaReiniciar();
    Balcao = BalcaoInicio{};
}

enum class CampoVenda { Vendedor, Indicador, Cliente, Retirado, EntregaData, Itens };

// The customer's standing payment terms as the payment page shows them.
struct ClienteCondicao {
    bool cadastrada = false;
    int dia = 0;                // DIAPAG
    QString condicao;           // "Dia do Vencimento 10 em 3 vezes - 30/60/90"
    QString forma;              // FORMPAGTIPO of the terms' payment form
};

// The routines of the other units of the screen that the road calls. The
// screen builds them once; an empty routine does nothing (ConexaoVerificar:
// allowed).
struct FinalizacaoGanchos {
    std::function<bool()> ConexaoVerificar;
    std::function<void(CampoVenda)> Focar;
    std::function<void(PaginaVenda)> PaginaMostrar;
    std::function<void(const QString&)> VendedorResolver;     // may end the click silently
    std::function<QString(const QString&)> IndicadorResolver; // the code, empty when not registered
    std::function<void()> VendedorNomeMostrar;
    std::function<bool()> EntregaDadosAbrir;                  // true when a cell phone was given
    std::function<void()> ClienteLimpar;
    std::function<void(const Money&)> ValorPagamentoMostrar;
    std::function<void()> PagamentoRefazer;
    std::function<void()> PagamentoAVista;
    std::function<void()> PagamentoGravar;
    std::function<void(const QString&)> CondicaoDefinir;
    std::function<void(const ClienteCondicao&)> ClienteCondicaoMostrar;
    std::function<void(bool)> CondicaoBotaoMostrar;           // the condition row's edit button
    std::function<void()> OpcoesIniLer;
    std::function<void(const QString&)> ItemPosicionar;       // ITEM of a sold line
    std::function<void(const QString&)> DevolucaoPosicionar;  // PRODUTO of a returned line
    std::function<void()> Timer6Parar, Timer6Iniciar, TimerAterarParar, TimerAterarIniciar;
    std::function<bool()> VendaVerificar;                     // empty: the checks with the screen's values
    std::function<bool()> LiberacaoSolicitar;                 // empty: the release dialog
    std::function<void()> VendaTelaLimpar;
    std::function<void()> gravarcodigovenda;
    std::function<void()> TotaisAtualizar;                    // the totals read again from the server
    std::function<bool()> ParcelasAtuais;                     // empty: the instalment list is current
    std::function<void()> ParcelasRecarregar;                 // the instalment list read again from the server
    std::function<bool()> ItensAtuais;                        // empty: the item list is current, no add unknown
    std::function<void()> LoginMostrar;                       // empty: the login dialog
};

// What the screen shows at the moment of the click, with the screen's routines.
struct TelaFinalizacao : FinalizacaoGanchos {
    QWidget* pai = nullptr;

    bool vendedorVisivel = true;
    QString vendedorTexto;
    bool indicadorVisivel = false;
    QString indicadorTexto;
    QString indicadorLegenda = QStringLiteral("Indicador");
    QString clienteTexto;             // the customer field
    QString clienteEscolhido;
    QString clienteSituacao = QStringLiteral("N");
    QString retiradoTexto;            // "Retirado por"
    int enderecoEntrega = 0;          // SEGEND of the address in the delivery line, 0 for none
    bool entregaVisivel = false;
    QDateTime entregaProgramada;      // invalid when the field is empty
    bool entregaPreenchida = true;    // the field holds a text: a date and time to check against the delivery window
    QString condicaoTexto;            // the payment condition field
    QString observacao;               // the payment page's observation memo
    Money valorTotal, jurosTotal, descontoTotal;
    bool temParcelas = false;         // the instalments the payment was confirmed with
    Money parcelasValor;
    bool vendaCriadaAqui = false;
    QString vendaIndicador = QStringLiteral("0");   // in/out
};

// The document that starts the coupon of a finished sale (the screen's, or `pedido`).
QString CaixaInicioVendaJson();
QString CaixaInicioVendaJson(const QString& pedido);

// "Confirmar (F10)" on the items page: the checks in order, then the next page.
void VendaAvancar(TelaFinalizacao& t);

// "Finalizar venda (F10)" on the verification page. Returns true when the
// server finished the sale. On a finished sale that still owes a step it runs
// that step (after reading the server when its last answer was lost); on a
// sale whose finishing got no answer it first asks the server whether the sale
// was finished.
bool VendaFinalizar(TelaFinalizacao& t);

// Whether the server holds the sale as finished (SAIDA.VENDSTAT 'S'); throws
// when it cannot be read.
bool VendaFinalizadaLer(const QString& pedido);

// Starts the coupon of the finished sale `pedido`; false when the server
// refused it or the operator refused the coupon without the CNPJ. After a
// lost answer its token tells the outcome and the receipt it made (the live
// one of the sale above `caixaAntes`, the highest one before it); one the
// token cannot tell stays pending on the sale's coupon record and throws an
// uncertain DbError.
bool CaixaReceberIniciar(const QString& pedido, QWidget* pai = nullptr, int caixaAntes = 0);

// The sale-release dialog for a sale that is not verified; true when approved.
bool LiberacaoSolicitar(QWidget* pai = nullptr);

// The cancel buttons and F11: asks, then cancels the open sale.
void VendaCancelarPerguntar(TelaFinalizacao& t);

// Cancels the open sale on the server (one transaction) and resets the
// screen; without an open sale offers the login. A sale the server finished is
// never cancelled; one the server may have finished is read first; when the
// connection check refuses, nothing is cancelled and the sale stays on the
// screen.
void VendaPendenteCancelar(TelaFinalizacao& t);

// Before a move that writes to the sale on the screen as an open sale (its
// reload): settles what the sale holds and reads it from the server. A sale
// finished, cancelled or gone elsewhere is told and the screen reset; false
// then, or when the server cannot tell or be read (told, `acao` says what was
// not done).
bool VendaAbertaConferir(TelaFinalizacao& t, const QString& acao);
// A sale found no longer open on the server by one of its writes (finished,
// cancelled or deleted elsewhere, or a cancel of it found written): the text
// is told (when not empty) and the screen reset for the next sale.
void VendaForaLimpar(TelaFinalizacao& t, const QString& texto);

// The counter's opening, the company's settings loaded and no sale on the
// screen: each finished sale of the company whose owed steps a stopped
// program left (VendaDevida) is told and concluded here, without the screen,
// once: the receivables, then the coupon as the finishing offers it. A sale
// whose finishing never committed, or no longer finished, owes nothing and
// its entry goes. A step that fails stays owed for the next opening.
void VendasDevidasConcluir(QWidget* pai = nullptr);

// A re-opened sale whose last item was removed is deleted.
void VendaReabertaExcluir(TelaFinalizacao& t);

// The customer's standing payment terms (sets ClienteCondicaoCadastrada).
ClienteCondicao ClienteCondicaoLer();
// Reads them and hands them to the payment page.
void ClienteCondicaoCarregar(TelaFinalizacao& t);

// A new sale is open: the previous finishing is over.
void FinalizacaoVendaAberta();

// The login dialog, when the company asks for a log-off after each sale.
void LogoffMostrar(const std::function<void()>& loginMostrar = {});
