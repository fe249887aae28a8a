#pragma once
// The payment page of the sale screen: forms of payment, the payment document
// the server turns into instalments, the instalment list and its removals,
// and the checks run when the payment is confirmed.
//
// The statements and the document are built by free functions; the page's
// work runs in PagamentoPagina on the widgets the form hands it, with the
// sale's totals reached through references, so tests drive it without the form.
#include "sale/uCondicaoPagamento.h"
#include "platform/money/Money.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <map>

class QComboBox;
class QLineEdit;
class QTableView;
class QObject;
class TabelaModelo;

// Values of the sale screen kept for the payment.
struct PagamentoEstado {
    QString FormaPagtoTexto;
    QString FormaPagtoCodigo = QStringLiteral("0");
    QString FormaEntradaTexto;       // kept across sales for the whole run
    QString FormaEntradaCodigo;
    bool VendaTemParcelas = false;
    Money VendaParcelasValor;
    Money VendaValorPago;
    Money VendaParcelasAnalise;      // instalments whose form needs credit analysis
    Money VendaValorTotalAnterior;   // the total before the last payment document
};
extern PagamentoEstado Pagamento;
inline void PagamentoEstadoReiniciar() { Pagamento = PagamentoEstado{}; }
// A new sale: the chosen form and the sums are cleared, the down-payment form is kept.
void PagamentoNovaVenda();

// --- Documents and statements -------------------------------------------------

// What the payment document carries besides the parsed condition.
struct PagamentoDocumento {
    int empresa = 0;
    QString pedido;
    int usuario = 0;
    QString cliente;                 // as the customer panel holds it
    QString forma, formaEntrada;     // FORMPAG codes
    TCondicaoPagamento condicao;
    Money valor;                     // this payment's amount
    Money desconto, juros, total, pago;
};

// The full document: one key per line, lines ended by a carriage return alone,
// a blank after each colon. Codes that are numbers go in bare (a code that is
// not a number goes as 0).
QString VendaPagamentoJson(const PagamentoDocumento& d);
// The short cash form: the whole total in the cash form (d.forma), one
// instalment due `hoje`.
QString VendaPagamentoAVistaJson(const PagamentoDocumento& d, const QDate& hoje);

// "exec sp_venda_pagamento_json '<document>'", the document quoted once.
QString PagamentoGravarSql(const QString& documento);
// The cash form: the sale's instalments deleted and the document run in one
// transaction, so a failure leaves the earlier instalments in place.
QString PagamentoAVistaSql(int empresa, const QString& pedido, const QString& documento);
// What identifies a payment on the sale's one road (VendaGravar's `enviado`).
QVariantMap pagamentoEnviado(const PagamentoDocumento& d, bool substituir);
// The payment recorded again: as the cash form, with the full document.
QString PagamentoSubstituirSql(int empresa, const QString& pedido, const QString& documento);

QString FormasPagamentoSql(bool consumidor);
QString FormaPagamentoCodigoSql(const QString& nome);
QString ParcelasCarregarSql(int empresa, const QString& pedido);
QString ParcelasAnaliseSql(int empresa, const QString& pedido);
QString ParcelaExcluirSql(int empresa, const QString& pedido, int parcela);
QString ParcelasExcluirSql(int empresa, const QString& pedido);
QString PagamentoResumoSql(int empresa, const QString& pedido);
QString CondicaoClienteSql(int empresa, const QString& pedido, const QString& cliente);
QString ParcelaSemFormaSql(int empresa, const QString& pedido);

// "ENTRADA" for the down payment, else "1-3".
QString ParcelaRotulo(int parcela, int quantidade);

// The statements as one transaction in their own batch: any error undoes
// them all and reaches the program.
QString TransacaoMontar(const QStringList& comandos);

// A code or number for a composed statement: its integer value, 0 when the
// text is not a whole number.
QString CodigoSql(const QString& codigo);

// Deletes every instalment of the open sale on the sale's one road (the list
// on screen is left as it is); throws DbError when that is not known done.
void ParcelasVendaApagar();

// --- The instalment list ------------------------------------------------------

// Columns of the instalment list, in order; the last three are hidden.
enum ParcelaColuna {
    ColParcela, ColForma, ColVencimento, ColValor, ColDesconto, ColAcrescimo, ColTotal, ColDia, ColForPag, ColParc,
    ParcelaColunas
};
// The list's model with its captions and money columns.
TabelaModelo* ParcelasModeloCriar(QObject* parent);
// Hides the three helper columns of the list's view.
void ParcelasColunasOcultar(QTableView* grade);

// The payment indicators of the verification page: kind ("DIN", "CAR", "CHE",
// "CRE", "TIT", "BAN", "FIN") to amount.
using PagamentoResumo = std::map<QString, Money>;
// The indicator text of an amount: "R$ 1.234,56".
QString ResumoValorTexto(const Money& valor);

// --- The page -------------------------------------------------------------------

// The sale's totals as the totals request leaves them.
struct TotaisVendaRef {
    Money* VendaSubTotal = nullptr;
    Money* VendaValorTotal = nullptr;
    Money* VendaDescontoTotal = nullptr;
    Money* VendaJurosTotal = nullptr;
    Money* VendaDescontoPercentual = nullptr;
    Money* VendaJurosPercentual = nullptr;
};

// The sale screen's own totals values.
TotaisVendaRef TotaisDaVenda();

struct PagamentoTela {
    QComboBox* cxComboBox3 = nullptr;      // form of payment
    QComboBox* cxComboBox4 = nullptr;      // down-payment form
    QLineEdit* cxCurrencyEdit3 = nullptr;  // amount
    QLineEdit* cxButtonEdit1 = nullptr;    // condition
    TabelaModelo* cxGrid1TableView2 = nullptr;
    QTableView* cxGrid1 = nullptr;         // optional: the focused row
};

// What the page needs of the rest of the screen. Every hook may stay empty.
struct PagamentoGanchos {
    std::function<void()> VendaSomarProduto;        // the totals request
    std::function<void()> LimiteCreditoAtualizar;   // the customer's credit display
    std::function<bool()> ConexaoVerificar;         // empty: reachable
    std::function<void()> PaginaMostrar;            // shows the payment page
    std::function<QString()> OperacaoNome;          // the sale type's name; empty: Venda.Tipo
    std::function<QString()> ClienteCodigo;         // the customer panel's code; empty: Sessao
    std::function<Money()> ClienteCredito;          // the customer's credit balance
    std::function<QString()> ClienteBuscaTexto;     // the customer search field
    std::function<void()> ClienteBuscaLimpar;       // clears it and the page's "Cliente" row, focuses it
    std::function<void()> ClienteDadosAbrir;        // the sale's customer data dialog
    std::function<void(const PagamentoResumo&)> ResumoMostrar;   // empty map first: indicators reset
    std::function<void()> VerificacaoPreparar;      // copies the type, hides indicators, disables buttons
    std::function<void()> VerificacaoBotoesHabilitar;
    std::function<void()> VerificacaoMostrar;       // shows the verification page
    // The sale as the server holds it before the verification page is shown:
    // false when it was finished, cancelled or deleted elsewhere (told, the
    // screen reset) or could not be read (told); empty: not asked.
    std::function<bool()> VendaAbertaConferir;
};

class PagamentoPagina {
public:
    explicit PagamentoPagina(const PagamentoTela& tela, PagamentoGanchos ganchos = {}, const TotaisVendaRef& totais = TotaisDaVenda());

    void FormasPagamentoCarregar();
    void FormaPagamentoCodigoLer();
    void FormaEntradaCodigoLer();
    // Records the payment typed on the page. `substituir`: the sale's
    // instalments are replaced by it in one transaction (the payment recorded
    // again after the total changed), instead of added to.
    void PagamentoGravar(bool substituir = false);
    // False when the payment did not reach the server or its instalments
    // could not be read back (the error was shown).
    bool PagamentoAVistaGravar();
    // False when the list could not be read: its last rows stay, marked as
    // not current, and the operator was told.
    bool ParcelasCarregar();
    // The instalments as the server holds them before the payment is
    // confirmed or the sale finished: a list whose last read failed is read
    // again; false (the operator told) while it still cannot be.
    bool ParcelasAtuais();
    void PagamentoSomar();
    void ParcelaAlterar(int linha);
    void ParcelaExcluir(int linha);
    void ParcelasExcluir();
    void ParcelasLimpar();
    // False when a check stopped the confirmation.
    bool PagamentoConferir();
    void PagamentoResumoMostrar();
    void BBConfPagtoClick();
    // The hidden "Calculo de Juros" button: the parsed condition in one box.
    void SBCalcParcelClick();

    // The totals request of the sale screen, the one road the page takes to
    // it (the form connects the hook).
    void VendaSomarProduto();

    // The focused row of the list, -1 without one.
    int linhaAtual() const;
    Money valorPagamento() const;
    void valorPagamentoMostrar(const Money& v);

    const PagamentoTela& tela() const { return tela_; }
    const TotaisVendaRef& totais() const { return totais_; }
    PagamentoGanchos& ganchos() { return ganchos_; }

private:
    QString operacaoNome() const;
    QString clienteCodigo() const;
    void foco(QWidget* w);
    QObject* lista() const;
    // A row of a list whose last read failed may name an instalment the
    // server no longer holds: the list is read again and the operator
    // chooses again (false), or it is current (true).
    bool linhaAtualizada();
    void respostaAplicar(const QString& sql, bool completa);
    bool parcelasExcluir(int parcela, const QString& oQue, const QString& sql);
    // The list marked as not current (the reason shown) and read again with the totals.
    void parcelasReler(const QString& motivo);
    bool pagamentoRegistrar(const QString& sql, const QVariantMap& enviado, const Money& valor, bool completo);

    PagamentoTela tela_;
    TotaisVendaRef totais_;
    PagamentoGanchos ganchos_;
};

// The sale screen's payment page, set when the screen wires it; null before.
extern PagamentoPagina* PaginaPagamento;
