#pragma once
// Transfer of the till's balances ("Transferencia de Valor") to the treasury
// or to a bank account, per form of payment, with the till's cheques chosen in
// TFChequeNoCaixa; each amount is checked against the till on the server first.
#include "platform/db/Leitura.h"
#include "platform/db/SqlQuery.h"
#include "platform/money/Money.h"

#include <QDialog>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <vector>

class Grade;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class ValorEdit;
namespace report {
class Report;
}

struct TransfCaixaValores {
    int TransfCaixaUsuario = 0;   // the till's user, 0 for the shared till
    // Totals of the transfer's cheques by type, written by TFChequeNoCaixa.
    Money TransfChequeAVista, TransfChequePreDatado, TransfChequeTipoD;
    // False while those totals may not be the server's (a drop of every cheque
    // refused and the totals not read back): nothing is confirmed until they are read.
    bool TransfChequesConhecidos = true;
};
extern TransfCaixaValores TransfCaixa;
inline void TransfCaixaReiniciar() { TransfCaixa = TransfCaixaValores{}; }

// One active bank account, as its card shows it.
struct ContaCartao {
    qint64 banco = 0;
    QString conta;          // CONTBAN - holder
    QString loja;           // the owning company's trade name
    qint64 empresa = 0;     // the owning company
    QString contban;
    QString bancoNome;
};
// The card the dialog opens on: the first of the working company, else the
// company's boleto account, else the first.
int ContaFocoEscolher(const std::vector<ContaCartao>& contas, qint64 empresa, qint64 boletoEmpresa, qint64 boletoBanco,
                      const QString& boletoConta);

// The cards of the accounts' statement (CONTBAN, CONTA, BANCO, EMPCODIGO,
// LOJA and, when it brings it, BANCNOME).
std::vector<ContaCartao> ContasCartoesLer(const SqlQuery& q);
// The card's bank: its logo when the shop has a picture for it, else its
// number and name.
void ContaBancoMostrar(QLabel* l, const ContaCartao& c);

QString TransferenciaSaldosSql(int empresa, int usuario);
QString ContasBancariasSql();
QString ContaBoletoSql(int empresa);
// The undo of a transfer that did not finish: its header, cheque links and
// lines in one transaction, refused when the header was finished meanwhile.
QString TransferenciaDesfazerSql(qint64 transferencia, qint64 empresa);
// The final step's row: the header carrying the amount sent.
Db::Linha TransferenciaFinalLinha(qint64 transferencia, qint64 empresa, const Money& total);
// What a line or the final step carries in its batch: the header still there
// and not finished; refused otherwise with a reason TransferenciaForaMotivo
// reads.
QString TransferenciaAbertaCondicao(qint64 transferencia, qint64 empresa);
// The condition's end: it commits, or rolls back and passes on every error,
// a procedure's own rollback (266) included, which the write's frame tells as
// the server's refusal.
QString TransferenciaAbertaFim();
// The final step's condition on the header's document (CAIDOC) as the dialog
// read it when it took the header: another workstation's change refuses it
// (TransferenciaAlteradaRecusa tells it).
QString TransferenciaDocumentoCondicao(qint64 transferencia, qint64 empresa, const QString& lido);
bool TransferenciaAlteradaRecusa(const std::exception& e);
// "concluída" or "desfeita" when the server refused a write for its header; nullopt otherwise.
std::optional<QString> TransferenciaForaMotivo(const std::exception& e);
QString TransferenciaForaMensagem(qint64 transferencia, const QString& motivo);
// A header this workstation's own final step finished as the program stopped.
QString TransferenciaConcluidaAquiMensagem(qint64 transferencia);
// The records an unknown outcome belongs to: a till user's transfers (a new
// header, the undo of one that did not finish) and the final step of its transfer.
QString TransferenciaRegistro(qint64 empresa, qint64 usuario);
QString TransferenciaFinalRegistro(qint64 empresa, qint64 usuario);
// The lines of one transfer (a line's unknown outcome belongs to its header).
QString TransferenciaFormaRegistro(qint64 empresa, qint64 transferencia);
QString TransferenciaCabecalhoSql();   // :COD, :EMP
QString TransferenciaFormasSql();      // :COD, :EMP

// The voucher of a recorded transfer: the header row and its forms of payment,
// twice on the page; a bank transfer adds the bank block.
struct TransferenciaBanco {
    QString loja, bancoNome, conta, operacao, documento;
};
void TransferenciaComprovanteMontar(report::Report& r, const QString& loja, const ResultSet& cabecalho, const ResultSet& formas,
                                    const TransferenciaBanco* banco);
// That voucher of transfer `transferencia`, read from the server and previewed.
void TransferenciaComprovanteImprimir(qint64 empresa, qint64 transferencia, const TransferenciaBanco* banco, QWidget* pai);
// The vouchers of this company's transfers recorded without one shown (the
// program stopped in the final step or in the preview, the preview failed),
// offered once each, at the start and at the transfer's opening; one whose
// final step is not known recorded yet stays owed.
void TransferenciasComprovantesDevidosOferecer(QWidget* pai = nullptr);

class TFTransfCaixa : public QDialog {
    Q_OBJECT
public:
    explicit TFTransfCaixa(QWidget* parent = nullptr);
    ~TFTransfCaixa() override;

    QComboBox* cxFormaPagto;          // "Forma de Pagto"
    ValorEdit* cxValor;               // "Valor"
    QPushButton* BBConfirmaPagto;
    QPushButton* BBCancelaPagto;
    QPushButton* BBInformarCheque;    // "Infromar Cheque"
    Grade* GradeTransferencia;        // "Listagem de transferencia"
    QGroupBox* rgTipoTransferencia;   // "Tipo de transferencia"
    QRadioButton* rbBanco;
    QRadioButton* rbTesouraria;
    QWidget* Cartao;                  // the focused account card
    QLabel* LBBanco;
    QLabel* LBConta;
    QLabel* LBLoja;
    QPushButton* BBContaAnterior;
    QPushButton* BBContaProxima;
    QGroupBox* gbBanco;               // "Informações bancarias"
    QComboBox* cxOperacao;            // "Operação"
    QLineEdit* edDocumento;           // "Documento"
    QPushButton* BBConfirma;
    QPushButton* BBCancela;

    QString TransferenciaCodigo = QStringLiteral("0");
    std::vector<ContaCartao> Contas;
    int ContaAtual = -1;
    qint64 OPFINANC = 0;
    bool Concluida = false;

    void FormShow();
    void ContasBancariasCarregar();
    void ContaNavegacaoAtualizar();
    void ContaMostrar(int i);
    void OperacoesFinanceirasCarregar();
    void TipoTransferenciaMudou();
    void LinhaConfirmar();
    void LinhaCancelar();
    void LinhaExcluir(int linha);
    void TransferenciaLinhaEditar(int linha);
    void InformarChequeClick();
    void BBConfirmaClick();
    void TransferenciaIniciar();
    bool TransferenciaSenhaConfirmar();
    // The voucher of the transfer just recorded: once shown it is owed no more.
    void ComprovanteConcluidaImprimir();
    // The bank block of the voucher, for a bank transfer.
    std::optional<TransferenciaBanco> BancoDados() const;
    bool Banco() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void done(int r) override;

private:
    void LinhaGravar(qint64 forma, const QString& descricao, const Money& valor);
    void TransferenciaGravar(bool banco);
    [[noreturn]] void TransferenciaFalhou(const std::exception& erro);
    void TransferenciaDesfazer();
    // Nothing pending: nullopt; else whether the final step is recorded.
    std::optional<bool> TransferenciaConferir();
    // An undo of a transfer that did not finish, still to be done (kept
    // unknown in the journal, or this dialog's header whose undo failed).
    bool DesfazimentoPendente() const;
    void DesfazimentoAcertar();
    // A header of unknown outcome a dialog left: found made, this dialog takes it.
    void CabecalhoAnteriorAcertar();
    // A header made and neither finished nor undone is kept on the workstation
    // (PassosDevidos) while its dialog lives: a dialog that stopped (the
    // program closed or crashed) leaves it, with the cheques it holds, to the
    // next opening, which settles what the journal keeps and undoes it (told).
    // While the final step is on its way the header is kept marked so: found
    // finished, it is this workstation's own transfer, never another's.
    void CabecalhoGuardar(bool finalEnviado = false, const QString& token = {});
    void CabecalhoDeixadoDesfazer();
    // The header is no longer this dialog's (finished or undone elsewhere):
    // it is forgotten, and the operator told.
    void TransferenciaPerdida(const QString& motivo);
    void LinhaGravarServidor(qint64 forma, const Money& valor);
    bool desfeito_ = false;
    bool desfazerDevido_ = false;   // this dialog's header is owed its undo
    QVariantMap finalEnviado_;   // what the final step sent
    // The header's document as read when this dialog took the header (nullopt: not read yet).
    std::optional<QString> documentoLido_;
    // Reads the header's document now (throws DbError when it cannot); empty when the header is gone.
    std::optional<QString> CabecalhoDocumentoLer() const;
};
