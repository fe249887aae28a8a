#pragma once
// The statements and documents of the settlement, composed from numbers the
// form has already parsed (codes of the customer, batch, company, user) and
// from Money; nothing typed reaches them as text. No widgets, no database.
#include "platform/money/Money.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

// Switches and the PIX settings read when the form is shown: ALTERAR (187),
// IMPRIMIR (341), CHAVE, FORPIX.
QStringList BaixaParametrosSql(qint64 empresa);
// The load: DATA (the server's date, dd/mm/yyyy), CLIENASC, PCOMISS and the
// rights and switch V_ALTERAR (29), RENEGOCIA (172), COMIND (328), TITOCUL (225).
QStringList BaixaCarregarSql(qint64 empresa, qint64 usuario, qint64 cliente);
// The customer's open instalments of every company; without the right 225
// the hidden titles are left out.
QString ParcelasAbertasSql(qint64 cliente, bool ocultosVisiveis);
QString CreditoSaldoSql(qint64 cliente);
// The balance of the instalments the user has marked in the database.
QString TotalBaixaSql(qint64 cliente, qint64 usuario);

// One marked instalment: its company, title and parcel (a text such as "01/03").
struct ParcelaMarcada {
    qint64 empresa = 0;
    qint64 titulo = 0;
    QString parcela;
};
// The marks of this selection, one UPDATE per instalment, after the user's
// marks left by an earlier, interrupted use are cleared. Empty for no row.
QStringList ParcelasMarcadasSql(const std::vector<ParcelaMarcada>& parcelas, qint64 usuario);

// The simulated settlement of a batch (TIT_REC_BAIXA_SIMULADA with its titles).
QStringList BaixaSimuladaSql(qint64 baixa, qint64 empresa);
// The review list's query (parameters :COD and :EMP).
extern const QString ParcelasBaixaSql;
// The payment and change lists (parameters :COD and :EMP).
extern const QString PagamentosSql;
extern const QString TrocosSql;

// Deleting one payment (troco false) or change row by its parcel, with what
// it created: the bank movement of a class 'B' row, the renegotiation title of
// a class 'R' payment, otherwise the batch's cheques of that payment form.
QStringList PagamentoExcluirSql(qint64 baixa, qint64 empresa, int parcela, qint64 renegociacaoTitulo, bool troco);

// "A vista" as a receipt: the payment of this form written or replaced, and
// change beyond the amount to receive written under the first cash form.
// Answers TROCO, RECEBIDO, PAR, FORNON, ATPAG, ATTRO.
struct AVistaDados {
    qint64 empresa = 0, baixa = 0, forma = 0;
    Money total;            // BaixaValorTotal
    Money valor;            // the amount paid
    int parcela = 1;        // the new payment's parcel
};
QStringList AVistaRecebimentoSql(const AVistaDados& d);
// "A vista" as change: under the first cash form (the chosen form when there
// is none). Answers TROCO, FORNON, ATTRO.
QStringList AVistaTrocoSql(const AVistaDados& d, const QString& formaNome);

// SALCRED, SALCHEQA, SALCHEQP of the batch.
QStringList CreditosChequesSql(qint64 empresa, qint64 baixa);

// The confirmation's value check: the refusal, or empty when received less
// total less change is exactly zero.
QString BaixaValorConferir(const Money& recebido, const Money& total, const Money& troco);
// CHEQA and CHEQP: the batch's cheque payments by class.
QStringList ChequesConferirSql(qint64 baixa, qint64 empresa);
// The batch's payments and PIX charges (parameters :PARREC and :EMPCOD).
extern const QString PixPendenteSql;
QString PixPendentesListaSql(qint64 baixa, qint64 empresa);
// One instalment a batch settles (EMPBAIX, TITREC, PARCTITREC of its simulation).
struct BaixaParcela {
    qint64 empresa = 0, titulo = 0;
    QString parcela;
    bool operator==(const BaixaParcela&) const = default;
};
// The finish's batch opens with this: each instalment it settles read under
// lock and still open, or the batch is refused (kBaixaParcelaFechada) and
// nothing of the finish is done. Closed by BaixaParcelasAbertasFim.
QString BaixaParcelasAbertasCondicao(const std::vector<BaixaParcela>& parcelas);
QString BaixaParcelasAbertasFim();
inline const QString kBaixaParcelaFechada =
    QString::fromUtf8("Uma parcela desta baixa não está mais em aberto (baixada por outra baixa): a baixa não foi finalizada.");
// Takes out of the batch's simulation every instalment no longer open (settled
// by another batch): the batch is then finished without them.
QString ParcelasFechadasRetirarSql(qint64 baixa, qint64 empresa);
// FINALIZADA: how many of these instalments the finish settled under the batch.
QString BaixaFinalizadaSql(qint64 baixa, const std::vector<BaixaParcela>& parcelas);
// pix_txid and pix_status of the batch's PIX payments.
QString PixPagamentosSql(qint64 baixa, qint64 empresa);
// The batch's PIX payments whose charge another settlement concluded (its
// revision a concluded one): pix_txid and VALPAR.
QString PixConcluidosSql(qint64 baixa, qint64 empresa);
// The customer's renegotiation titles of finished batches, of a form that
// makes boletos, with an open instalment whose boleto was never printed (no
// bar code), or among `devidos` (a print this workstation owes, whatever the
// codes say): TITREC.
QString BoletosDevidosSql(qint64 empresa, qint64 cliente, const QList<qint64>& devidos = {});
// conf 'S' when the renegotiation title's payment form generates boletos.
QStringList BoletoRenegociacaoSql(qint64 titulo, qint64 empresa);

// The undo of an unfinished batch: everything it wrote, in one transaction.
struct BaixaDesfazerDados {
    qint64 baixa = 0, empresa = 0, usuario = 0, cliente = 0, liberacao = 0;
    bool comissaoUsada = false;
    // Bank movements "Banco" wrote for the batch (account company, CAIXBANC),
    // undone even when no payment row holds them.
    std::vector<std::pair<qint64, qint64>> movimentos;
};
QStringList BaixaDesfazerSql(const BaixaDesfazerDados& d);

// The referrer-commission payout document (lines end with CR alone).
struct ComissaoIndicadorDados {
    qint64 empresa = 0, baixa = 0, cliente = 0, usuario = 0, forma = 0;
    QString nome;
    Money valor;
};
QString ComissaoIndicadorJson(const ComissaoIndicadorDados& d);

// --- The other payment forms ----------------------------------------------

// A credit, cheque or card-change row: the form and the amount, no bank data.
QString PagamentoLinhaSql(bool troco, qint64 baixa, qint64 empresa, int parcela, qint64 forma, const Money& valor);
// The card amount in n instalments of two decimals that add up exactly to
// it, the last taking what the rounding left (100 in 3: 33.33, 33.33, 33.34).
std::vector<Money> CartaoParcelasDividir(const Money& valor, int n);
// The card instalments on consecutive parcels from `primeira`, each with the
// approval number, in one transaction.
QStringList CartaoParcelasSql(qint64 baixa, qint64 empresa, int primeira, qint64 forma, const std::vector<Money>& parcelas,
                              const QString& aprovacao);
// A payment into a bank account or its change, in the 11 columns.
struct BancoLinha {
    qint64 forma = 0;
    Money valor;
    QString documento;
    qint64 banco = 0;
    QString conta;
    qint64 operacao = 0;
    qint64 movimento = 0;       // CAIBAN, 0 when the row has no bank movement
    qint64 contaEmpresa = 0;    // EMPBAN
};
QString BancoLinhaSql(bool troco, qint64 baixa, qint64 empresa, int parcela, const BancoLinha& b);
// The batch's payment (or change) row that holds the movement b.movimento of
// account company b.contaEmpresa, when that movement was altered.
QString BancoPagamentoAlterarSql(bool troco, qint64 baixa, qint64 empresa, const BancoLinha& b);
// Removes the batch's bank movements among these (account company, CAIXBANC)
// that no payment or change row of the batch holds. Empty for none.
QString MovimentosSoltosExcluirSql(qint64 baixa, qint64 empresa, const std::vector<std::pair<qint64, qint64>>& movimentos);
// The batch's renegotiation titles that no renegotiation row of its payments
// holds (by the title's number), and their removal with their instalments and
// cost-centre split, all or nothing.
QString RenegociacaoSoltaSql(qint64 baixa, qint64 empresa);
QStringList RenegociacaoSoltaExcluirSql(qint64 baixa, qint64 empresa);
// The batch's bank movements whose value differs from the payment or change row that holds them.
QString MovimentosDivergentesSql(qint64 baixa, qint64 empresa);
// The batch's cheque payments brought in line with its registered cheques.
QStringList ChequesSincronizarSql(qint64 empresa, qint64 baixa);
// The renegotiation row (form of class 'R', form 1 when none) written or replaced.
QStringList RenegociacaoGravarSql(qint64 baixa, qint64 empresa, const Money& valor, int parcela, qint64 titulo);
QStringList RenegociacaoExcluirSql(qint64 baixa, qint64 empresa);
QString ClientePixChaveSql(qint64 cliente);
