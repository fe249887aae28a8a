#pragma once
// The sale's verification before it is finished: the four server checks
// (discount and margin, payment, customer, stock) with their status rows, the
// stock-transfer flag and the delivery time window of the items page.
#include "platform/money/Money.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <vector>

// One row of the status grid: code letter, check name, status and message.
struct LinhaVerificacao {
    QString codigo, nome, status, mensagem;
    bool operator==(const LinhaVerificacao&) const = default;
};

struct VerificacaoEstado {
    bool VendaVerificada = false;
    QString VendaLiberacaoMotivo;        // the reasons collected for the release request
    bool VerificarDesconto = false;      // switch 64
    bool VerificarPagamento = false;     // switch 371 (no row: on)
    bool VerificarEstoque = false;       // switch 66
    bool VerificarTransferencia = false; // switch 38
    bool EstoqueSuficiente = true;
    QString EstoqueStatus = QStringLiteral("S");   // 'S', 'N' or 'T' (transfer needed)
    QString EstoqueErro;                 // the stock check could not run: its error
    QString ChavesErro;                  // the switches could not be read: no check ran
    Money PagamentoTitulos, PagamentoCheques;

    std::vector<LinhaVerificacao> Linhas;   // rows D, P, C, E in that order, each once
    QString DescontoSql;                    // the last discount statement, for the page's memo
    bool TransferenciaVisivel = false;      // the transfer image of the page
};
extern VerificacaoEstado Verificacao;
inline void VerificacaoReiniciar() { Verificacao = VerificacaoEstado{}; }

// What the checks need of the screen besides the session and the sale state.
struct VerificacaoValores {
    QString clienteEscolhido;   // the customer code chosen on the screen
    Money juros, desconto;      // the sale's interest and discount totals
};

// The request of the discount check: one key per line, lines ended by a
// carriage return, numbers bare.
QString VendaVerificacaoJson(const VerificacaoValores& v);

// The verification page is shown: reads the switches and, for a type that
// generates a sale, runs the checks; then the transfer flag. Returns whether
// the checks ran (the form then focuses the status grid).
bool VerificacaoPaginaPreparar(const VerificacaoValores& v, const std::function<void(const QString&)>& legenda = {});

// Reads switches 38, 64, 66 and 371 into the check flags.
void VerificacaoChavesLer();

// Whether the checks must run again although the sale may be verified: the
// stock check could not run.
bool VerificacaoPendente();

// The four checks. The caption callback receives the progress texts of a
// first run and the final status caption. A check that fails with an error
// counts as not passed, with the error on its row; switches that could not be
// read at the page's show are read first, and while they cannot be, no check
// runs and the sale is not verified. Returns VendaVerificada: false asks the
// caller to repeat the checks in 3 seconds.
bool VendaVerificar(const VerificacaoValores& v, const std::function<void(const QString&)>& legenda = {});

// Whether an item of the open sale needs more stock than the deposit has:
// sets EstoqueStatus ('T' or 'S') and the transfer image. Failures leave both.
bool TransferenciaVerificar();

// The message for a programmed delivery outside 07:30-17:00; empty when the
// time is accepted or no date and time is set.
QString EntregaHorarioMensagem(const QDateTime& entrega);

// The delivery window check of the items page (visivel: the field is shown and
// holds a text): a refused time, or a text that is no date and time, shows its
// message, focuses the date field and ends the calling operation silently.
void EntregaHorarioVerificar(bool visivel, const QDateTime& entrega, const std::function<void()>& focar = {});

// The rows shown by a click on the grid's caption (no check runs).
std::vector<LinhaVerificacao> VerificacaoLinhasExemplo();

// The sale number as a number for composed statements ("0" when not one).
QString PedidoSql();
