#pragma once
// Price, interest and commission helpers: the product form's price
// calculators, interest on overdue amounts, the referrer commission, the
// closing of pending cash transfers and the settlement of a received PIX.
#include "platform/money/Money.h"

#include <QString>
#include <QVariantMap>
#include <functional>

// Results of the price calculators, read by the product form after each call.
struct PrecoResultado {
    Money PrecoMargem;   // margin on the price: 100 - cost x 100 / price
    Money PrecoMarkup;   // markup on the cost: price x 100 / cost - 100
    Money PrecoLucro;    // profit: price - cost
};
extern PrecoResultado Preco;
inline void PrecoReiniciar() { Preco = PrecoResultado{}; }

// Sale price from a cost and a percentage: the margin on the price for mode
// "P", the markup on the cost for any other mode.
Money PrecoPorPercentualCalcular(const QString& modo, const Money& percentual, const Money& custo);
// Margin (mode "P") or markup (other modes) of a price over a cost. A zero
// price changes neither and the previous value is returned.
Money PercentualLucroCalcular(const QString& modo, const Money& preco, const Money& custo);
// Sale price from a cost and a profit value; leaves PrecoLucro as it was.
Money PrecoPorLucroCalcular(const Money& lucro, const Money& custo);
// The amount with interest at a monthly rate (percent) over a number of days:
// whole 30-day periods compound, the rest earns a thirtieth of the rate a day.
// Mode "S" treats the rate as a discount on the future value; it needs a rate
// below 100 and throws std::invalid_argument otherwise.
Money JurosCalcular(const QString& modo, const Money& valor, const Money& taxa, const Money& dias);

// The referrer-commission balance of a customer at a company.
Money ComissaoIndicadorSaldo(const QString& cliente, const QString& empresa);
// What became of a referrer-commission payout.
enum class ComissaoBaixa {
    Gravada,       // recorded; its statement printed, or the print's failure told
    NaoGravada,    // refused, or read back as not recorded: nothing of it stands
    Desconhecida,  // its answer was lost and the server could not be read back: it may stand
};
struct ComissaoBaixaResultado {
    ComissaoBaixa desfecho = ComissaoBaixa::NaoGravada;
    QString erro;   // why not recorded, or why it cannot be known
    explicit operator bool() const { return desfecho == ComissaoBaixa::Gravada; }
};
// Records a referrer-commission payout (the document passes unchanged) and
// prints its statement; a failed print is told to the operator but the payout
// stands. The payout's number, captured in the batch, is kept with the
// write's token, so a lost answer is told by the token with that number; a
// payout whose outcome stays unknown is kept with its batch and settled
// before the next one is sent. A payout written whose number did not come is recorded all
// the same (told, no statement). Shows no failure itself and never throws.
// `aoEnviar` gets the write's token before its batch goes (Db::Envio::aoEnviar).
ComissaoBaixaResultado ComissaoIndicadorBaixaGravar(const QString& json,
                                                    std::function<void(const QString& token)> aoEnviar = {});
// Closes the pending cash transfers of a company and user for one till
// closing, which `fechamento` names (the closing's code, or what names a
// direct closing): the transfers of another closing are another write.
// `abertura` names the move that sends it (Db::Envio::abertura); `aoEnviar`
// gets the write's token before it goes (Db::Envio::aoEnviar).
void CaixaTransferenciaFechar(const QString& empresa, const QString& usuario, const QVariantMap& fechamento,
                              quint64 abertura = 0, std::function<void(const QString& token)> aoEnviar = {});
// The record that close's outcome belongs to.
QString CaixaTransferenciaFecharRegistro(const QString& empresa, const QString& usuario);
// Settles the PIX payment the bank notified for a transaction id; true when a
// received-payment notification existed and went to the settlement. Only over
// a checked link to the central database: otherwise nothing is read, false,
// and the operator is told once per charge.
bool PixWebhookBaixar(const QString& txId);
// The same, telling a charge with no payment notification (NaoPago) from one
// whose notifications were not read (Desconhecido: the link is not checked):
// such a charge may have been paid. A failing read throws.
enum class PixWebhookSituacao { Pago, NaoPago, Desconhecido };
PixWebhookSituacao PixWebhookConsultar(const QString& txId);
// What the operator is told when the central database's link is not checked.
inline const QString PixNaoVerificadoTexto = QStringLiteral(
    "O pagamento PIX não pôde ser confirmado com segurança: a conexão com o banco central não verifica o "
    "certificado do servidor (ConfigDB.ini, [Central] VerificarCertificado e CertificadoCA).");
