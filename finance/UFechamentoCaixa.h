#pragma once
// Cash closing by blind count ("Fechamento de Caixa"): the operator types what
// was counted per tender without seeing the balances; the server compares in
// the same batch. Three attempts; the third closes the till anyway with the
// divergences recorded and shown.
#include "platform/db/Leitura.h"
#include "platform/db/Pendencia.h"
#include "platform/money/Money.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <array>
#include <map>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class SqlQuery;
class ValorEdit;

struct FechamentoCaixaSaida {
    bool FechamentoConferido = false;     // the count was accepted and the closing went through
    Money FechamentoValorContado;         // total counted; kept after the dialog is freed
    QString FechamentoCodigo = QStringLiteral("0");   // closing recorded, "0" when none
    QString FechamentoTexto;              // extra header line of the closing report
    // In: the till's pending transfers are closed with each closing (switch
    // 357), so a closing sent owes that close from before it goes.
    bool FechamentoFecharTransferencias = false;
    // Out: the write of the closing handed back (its token, empty when not known here).
    QString FechamentoToken;
};
extern FechamentoCaixaSaida FechamentoCaixa;
inline void FechamentoCaixaReiniciar() { FechamentoCaixa = FechamentoCaixaSaida{}; }

// The six tenders counted, in the order of the fields and of every statement.
struct FechamentoEspecie {
    const char* legenda;      // field caption
    const char* variavel;     // batch variable, without '@'
    const char* flag;         // answer: 'S' matches
    const char* saldo;        // answer: the till's balance
    const char* colValor;     // CAIXA_FECHAMENTO_CONF_VAL columns: counted, flag, balance
    const char* colFlag;
    const char* colSaldo;
};
constexpr int FechamentoEspeciesQtd = 6;
extern const std::array<FechamentoEspecie, FechamentoEspeciesQtd> FechamentoEspecies;

// One attempt: what was counted and what the server answered per tender.
struct FechamentoTentativa {
    std::array<Money, FechamentoEspeciesQtd> contado{};
    std::array<bool, FechamentoEspeciesQtd> confere{};
    std::array<Money, FechamentoEspeciesQtd> saldo{};
    // The till's highest movement when it was compared: the closing of this
    // count holds only while the till has none above it.
    qint64 movimentoMaior = 0;
    Money saldoTotal() const;
    Money contadoTotal() const;
    bool tudoConfere() const;
};

// The switches and the user's active till, read when the dialog opens.
QStringList FechamentoAberturaSql(int empresa, int usuario, const QString& usuarioNome);
// Before each comparison, one transaction: the recent movements (and, for a
// user without a till, the open ones and the closings) take the user's till
// number, and attempt rows without a closing get the one made within 20 minutes (or 0).
QStringList FechamentoAcertoSql(const QString& caixaNumero);
// The comparison of one attempt (a read); a till number "0" compares the user's own movements.
// It answers, with the balances, the till's highest movement (caimax), read before them.
QStringList FechamentoComparacaoSql(int empresa, int usuario, const QString& caixaNumero,
                                    const std::array<Money, FechamentoEspeciesQtd>& contado);
// Reads the comparison's answer row into the attempt.
void FechamentoRespostaLer(const SqlQuery& q, FechamentoTentativa& t);
// The attempt's row: inserted at the first attempt (conferencia "0"), rewritten after.
QStringList FechamentoConferenciaGravarSql(const QString& conferencia, int empresa, int usuario, const QString& caixaNumero,
                                           const FechamentoTentativa& t);
// The row the first attempt inserts, with every column it sets: this user's
// row of the company numbered by the server.
Db::Linha FechamentoConferenciaLinha(int empresa, int usuario, const QString& caixaNumero, const FechamentoTentativa& t);
// The closing after a count: one transaction that records the closing with the
// balance total, closes the till's open movements and the company's open
// occurrences, adds the closing occurrence and links the attempt row; answers COD.
// The closing this attempt's row was linked to (only the closing batch links it); 0 when none.
QString FechamentoGravadoSql(const QString& conferencia);
// Whether the till has no open movement left (read; false when the answer holds no row).
bool FechamentoCaixaSemAberto(int empresa, int usuario, const QString& caixaNumero);
inline const QString kFechamentoCaixaSemAberto =
    QString::fromUtf8("Não há lançamento aberto neste caixa: ele foi fechado depois que esta contagem começou. Nada foi fechado.");
// The closing's refusal when the till has no open movement left (closed since the count).
inline const QString kFechamentoCaixaFechado =
    QString::fromUtf8("O caixa foi fechado depois desta contagem (não há lançamento aberto): este fechamento não foi gravado.");
// The closing's refusal when the till has a movement above the one it had at
// the count: the count no longer holds what the closing would close.
inline const QString kFechamentoCaixaMovido =
    QString::fromUtf8("O caixa teve lançamentos depois desta contagem: este fechamento não foi gravado.");
// What the operator is told then: the count is dropped and the dialog counts anew.
inline const QString kFechamentoContagemNova = kFechamentoCaixaMovido + QString::fromUtf8("\nConte o caixa de novo.");
// What the operator reads when an earlier closing was found written at the
// press of "Confirmar": the count typed was not compared.
inline const QString kFechamentoContagemNaoConferida =
    QString::fromUtf8("A contagem digitada não foi conferida: o caixa tem agora só o que entrou depois daquele fechamento. "
                      "Conte-o e clique em \"Confirmar\".");
// The closing of the count `t` (its balances' total, its till's highest movement).
QStringList FechamentoCaixaFecharSql(int empresa, int usuario, const QString& caixaNumero, const FechamentoTentativa& t,
                                     const QString& usuarioNome, const QString& conferencia);
// A diverging tender's caption: a hint while attempts remain, the balance and
// the difference after the last one.
QString FechamentoDivergenciaTexto(const Money& saldo, const Money& contado, bool ultima);

class TFFechamentoCaixa : public QDialog {
    Q_OBJECT
public:
    explicit TFFechamentoCaixa(QWidget* parent = nullptr);

    std::array<ValorEdit*, FechamentoEspeciesQtd> Valores{};     // "ed" + variable
    std::array<QLabel*, FechamentoEspeciesQtd> Conferencias{};   // tick or cross, "img" + variable
    std::array<QLabel*, FechamentoEspeciesQtd> Situacoes{};      // shown when diverging, "lbSituacao" + variable
    QPushButton* BBConfirmar;
    QLabel* LBTentativas;
    QLabel* LBSucesso;
    QLabel* LBDivergencia;
    QPushButton* BBImprimir;
    QPushButton* BBSair;
    QPlainTextEdit* MemoSql;          // the last statement sent (Ctrl+Alt+T / Ctrl+Alt+F)

    int FechamentoTentativas = 0;
    QString FechamentoConferenciaCodigo = QStringLiteral("0");
    QString FechamentoCaixaNumero = QStringLiteral("0");
    FechamentoTentativa Ultima;
    QString IMPCX = QStringLiteral("S"), IMPVEND = QStringLiteral("N"), IMPPROD = QStringLiteral("N");

    void FormShow();
    void BBConfirmarClick();
    void BBImprimirClick();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void FechamentoConferenciaGravar(const FechamentoTentativa& t);
    void CaixaFechar();
    void FechadoConcluir(qint64 codigo);
    // An earlier closing of the till (another opening's, another choice's, one
    // a stopped program left) found written: never this opening's. Its
    // reports are printed once, under its code and headed as the earlier
    // closing's, and what it owed leaves with it.
    // `token`: the write that recorded it, whose report was owed.
    void AnteriorConcluir(qint64 codigo, const QString& token);
    void RelatoriosImprimir(const QString& codigo, const QString& texto);
    // The report owed by this opening's closing writes, done: one recorded the
    // closing, the others recorded nothing.
    void RelatoriosDevidosConcluir();
    void FechamentoValoresTravar();
    void FechadoMostrar(bool semDivergencia);
    void TentativaMostrar(const FechamentoTentativa& t, bool ultima);
    void FechamentoAcertoGravar(const QStringList& sql);
    // The final count whose closing is owed is kept on the workstation until
    // the closing is recorded: a reopening, or a restart, offers only that closing.
    void FechamentoDevidoGuardar(const QString& token);
    void FechamentoDevidoRetomar();
    // The count is no longer the till's (it moved since, or the kept count
    // cannot tell): its owed closing goes, the operator is told why, and the
    // dialog starts a new blind count.
    void ContagemDescartar(const QString& porque);
    // Counted and compared, but the closing itself failed: Confirmar retries only the closing.
    bool fechamentoPendente_ = false;
    // This opening sent its attempt row: one of unknown outcome found written is
    // this opening's; one of an earlier opening stays that opening's attempt.
    bool conferenciaEnviada_ = false;
    // The tokens of this opening's closing writes, each with its report kept as owed.
    QStringList relatorioTokens_;
    // The token of this opening's closing write, which the transfers' close it owes is kept under.
    QString fechamentoToken_;
};

// The records an unknown outcome of the closing belongs to: this user's
// closing in the company, and its attempt row. They outlive the dialog.
QString FechamentoRegistro(int empresa, int usuario);
QString FechamentoConferenciaRegistro(int empresa, int usuario);

// The closing's report is owed from before the closing's write goes, kept on
// the workstation under that write's token (one per write: an earlier closing
// left unknown keeps its own beside a later one's), so that a program stopped
// once the closing committed still prints it, under the closing's own code.
// `contagem`: the blind count's closing (its two reports), else the direct
// closing of the till menu (its one). Carried by the closing's write
// (PassosDevidos::Levar): not kept, the closing does not go; refused, it goes
// with it. `token` gets the write's token once it is kept.
inline const QString kPassoFechamentoRelatorio = QStringLiteral("caixa.fechamento.relatorio");
// Where the owed report (and the kept count) hold the closing write's token.
inline const QString kFechamentoDevidoToken = QStringLiteral("TOKEN");
void FechamentoRelatorioDevidoLevar(Db::Envio& envio, const QString& caixaNumero, bool contagem, QString* token);
void FechamentoRelatorioDevidoRemover(const QString& token);
// The print parameters of a closing's report: closing `codigo` of the session's
// user and company, till `caixaNumero`, headed `texto`.
void FechamentoRelatorioParametros(const QString& codigo, const QString& texto, const QString& caixaNumero);
// The blind count's reports of closing `codigo` headed `texto` (switch 285 decides whether they are owed).
void FechamentoRelatoriosImprimir(const QString& codigo, const QString& texto, const QString& caixaNumero);
// The kept final count whose closing is the write of `token`: that closing is
// recorded, so the count owes nothing any more.
void FechamentoContagemConcluida(const QString& token);
// The close of the till's pending transfers (CAIXA_FRENTE_FEICHAR_TRANSF) a
// blind count's closing owes with switch 357, kept under the closing write's
// token before it goes: a closing found written later (after a stop, or by
// the next opening) has it done once, for its own code, not left to the next
// closing's. The procedure takes only the company and the user; the closing's
// code names the write.
inline const QString kPassoFechamentoTransferencias = QStringLiteral("caixa.fechamento.transferencias");
void FechamentoTransferenciasDevidoRemover(const QString& token);
// That close for closing `codigo`, sent now; the step kept under `token`
// goes once it is written or refused (an unknown outcome keeps it).
void FechamentoTransferenciasFechar(const QString& token, const QString& codigo, quint64 abertura = 0);
// The closes the session user's closings still owe, each done once for its
// own closing once that closing is known written, none for one not written.
// At the start (`inicio`), and while it has not been settled, a closing the
// journal still holds is left to the closing's next move, as its report is.
void FechamentoTransferenciasDevidasFechar(bool inicio);
