#pragma once
// The cheque register ("Cadastro de Cheque"): one cheque a customer hands over
// while a settlement batch is paid, stored through SP_CADASTRO_CHEQUES_CAIXA
// and tied to the batch. The settlement then turns the batch's cheques into
// its payment rows.
#include "platform/db/StoredProc.h"
#include "platform/money/Money.h"

#include <QDate>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class ValorEdit;

struct CadCheqVariaveis {
    bool CadCheqInclusao = false;     // in: a new cheque
    QString CadCheqAcao;              // in: "N" new
    int CadCheqEmpresa = 0;           // in: company of the cheque
    QString CadCheqBaixa;             // in: settlement batch (RECEBCHEQ); cleared on close
    QString CadCheqCliente;           // in: customer code; cleared on close
    QString CadCheqClienteNome;       // in
    QString CadCheqPedido;            // in: sale, "0" for none
    Money CadCheqValor;               // in: amount preset in "Valor"
    bool CadCheqValorInformado = false;
    int CadCheqCaixa = 0;             // in: cash register (@CAIREC)
    bool CadCheqGravou = false;       // out: a cheque was saved
};
extern CadCheqVariaveis CadCheq;
inline void CadCheqReiniciar() { CadCheq = CadCheqVariaveis{}; }
// The form the register stores a new cheque under, until the settlement that
// holds it gives it the batch's cheque form.
inline constexpr int kCadCheqFormaCadastro = 1;

// The customer search belongs to the customer registry, which builds on this
// library: the program fills this at start. Returns the chosen customer's
// code, nothing when the operator chose none.
extern std::function<std::optional<int>(QWidget* pai)> CadCheqClientePesquisar;

// The codes the fields stand for, in the order of their lists.
const QStringList& CadCheqSituacoes();          // "Caixa"... as shown
QString CadCheqSituacaoCodigo(int indice);      // 'A', 'CT', 'DP', 'DC', 'DV', 'TF'
// A cheque due today is cashed now; any other date, earlier or later, is pre-dated.
QString CadCheqTipoPorVencimento(const QDate& vencimento, const QDate& hoje);

// The dialog's statements, from parsed numbers and quoted texts.
QString CadCheqBancoSql(qint64 banco);
QString CadCheqDuplicadoSql(qint64 empresa, qint64 banco, const QString& agencia, const QString& conta, qint64 numero);
// The same cheque already held by the batch, read before storing it.
QString CadCheqExistenteSql(qint64 empresa, qint64 baixa, qint64 banco, const QString& agencia, const QString& conta, qint64 numero);
QString CadCheqClienteSql(qint64 cliente);
QString CadCheqVendaSql(qint64 pedido, qint64 empresa);
QString CadCheqNotaSql(qint64 empresa, qint64 lancamento, std::optional<qint64> nota);

// A new cheque owes the fiscal note typed with it (a second write, after the
// cheque's): kept on the workstation from before the cheque's write goes,
// under that write's token, which keeps the cheque's number. The dialog takes
// it out once the note is set or the cheque is known not stored. One left over
// (the program stopped between the two writes, the dialog closed after the
// note failed) is done once, without its dialog, at the next opening of the
// cheque register or of the settlement: the note set on the cheque the token
// names; a cheque not stored owes nothing; the server unable to tell, it waits.
void ChequeNotasDevidasConcluir(int empresa);

class TFCadCheq : public QDialog {
    Q_OBJECT
public:
    explicit TFCadCheq(QWidget* parent = nullptr);
    ~TFCadCheq() override;

    QLineEdit* EditBanco;          // "Banco"
    QLineEdit* EditComp;           // "Comp"
    QLineEdit* EditAgencia;        // "Agencia"
    QLineEdit* EditConta;          // "Conta"
    QLineEdit* EditNumero;         // "Nº Cheque"
    QLineEdit* EditSerie;          // "Serie"
    ValorEdit* EditValor;          // "Valor"
    QLineEdit* EditVencimento;     // "Vencimento" dd/mm/aaaa
    QLineEdit* EditCliente;        // "Código do Cliente", with its search button
    QAction* AcaoPesqCliente;      // the search button of the code
    QLineEdit* EditNome;           // "Nome"
    QLineEdit* EditEmitente;       // "Emitente"
    QComboBox* CBTipo;             // "A vista" / "Pre datado"
    QComboBox* CBCheque;           // "Proprio" / "Terceiro"
    QComboBox* CBSituacao;         // "Situação"
    QLineEdit* EditPedido;         // "Código da Venda"
    QComboBox* CBNotaFiscal;       // "Nota Fiscal" "Sim" / "Não"
    QLineEdit* EditNotaFiscal;     // "Nota Fiscal" number
    QPlainTextEdit* MemoObs;       // "Observação"
    QLabel* LBNominal;             // the note for a third party's cheque (switch 227)
    QPushButton* BBConfirmar;      // "Confirmar"
    QPushButton* BBCancelar;       // "Cancelar"

    StoredProc ADOSPCadCheq;       // SP_CADASTRO_CHEQUES_CAIXA
    bool Nominal = false;          // switch 227 of the cheque's company

    void FormShow();
    void BancoSair();
    void NumeroSair();
    void ClienteSair();
    void ClientePesquisar();
    void NomeSair();
    void ChequeEscolher();
    void VencimentoSair();
    void TipoEscolher();
    void BBConfirmarClick();
    // The typed due date, nothing while the field is empty or not a date.
    std::optional<QDate> Vencimento() const;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void done(int r) override;

private:
    void emitenteCopiar();
    // SP_CADASTRO_CHEQUES_CAIXA with the fields; lancamento_ holds the new cheque unless refused.
    void chequeGravar(int empresa, const Money& valor, const QDate& vencimento, qint64 pedido, const QVariant& vendedor,
                      std::optional<qint64> nota);
    // Stored without its number: the settlement told, the dialog closed.
    void chequeSemNumero();
    qint64 lancamento_ = 0;        // the cheque this dialog stored
    QString notaToken_;            // the write that stored it, whose fiscal note is owed
    bool pronto_ = false;
    bool fechando_ = false;
    QList<QWidget*> ordem_;        // where Enter moves
};

extern TFCadCheq* FCadCheq;
