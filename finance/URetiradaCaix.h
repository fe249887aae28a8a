#pragma once
// Cash-register movements of one user at one company ("Movimento do Caixa"):
// a withdrawal, an entry or a move to another user's till, with its payment
// lines and cost centres, recorded by sp_caixa_lancamento_json; types that
// need a supervisor go through a release request first.
#include "UCaixaLancamento.h"
#include "platform/db/Pendencia.h"

#include <QDialog>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <map>
#include <utility>

class CentroCustoEntrada;
class LancamentoGrade;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class ValorEdit;

struct RetiradaCaixEntrada {
    QString RetiradaUsuario;    // the user's code
    QString RetiradaEmpresa;    // the company code
};
extern RetiradaCaixEntrada RetiradaCaix;
inline void RetiradaCaixReiniciar() { RetiradaCaix = RetiradaCaixEntrada{}; }

// A movement's voucher is owed from before its write goes (kept on the
// workstation with the write's token, core/PassosDevidos) until it is offered,
// or the write is known not done. One a stopped program (or a dialog left on
// an unknown outcome) never offered is offered here, once, without the
// dialog, under the code the write's token kept: at the program's start and
// when the cash movement is opened. A movement not recorded owes nothing; one
// the server cannot tell yet waits for the next of them.
void LancamentosDevidosOferecer();

class TFRetiradaCaix : public QDialog {
    Q_OBJECT
public:
    explicit TFRetiradaCaix(QWidget* parent = nullptr);

    QWidget* Entrada;                 // everything the operator types: locked while a request exists
    QComboBox* cxTipoMov;             // "Tipo de Movimentação"
    QComboBox* cxTipoOperacao;        // "Tipo de operação": "Credito" / "Debito"
    QLineEdit* cxDocumento;           // "Nº Documento"
    QWidget* PainelTransferir;
    QComboBox* cxTransferir;          // "Transferir Para"
    QWidget* PainelFornecedor;
    QComboBox* cxFornecedor;          // "Fornecedor"
    QLineEdit* cxHistorico;           // "Histórico"
    QComboBox* cxFormaPagto;          // "Forma de Pagto"
    ValorEdit* cxValor;               // "Valor"
    QPushButton* BBConfirmaPagto;
    QPushButton* BBCancelaPagto;
    LancamentoGrade* GradePagamentos;
    CentroCustoEntrada* CentroCusto;
    LancamentoGrade* GradeCentros;
    QLabel* LBNaoAprovado;            // "Lancamento não aprovado"
    QPushButton* BBConfirma;
    QPushButton* BBCancela;
    QPlainTextEdit* MemoLote;         // the last release batch sent (Ctrl+Alt+T / Ctrl+Alt+F)

    // State of the open dialog.
    int Graus = 1;
    QString CaixaNumero = QStringLiteral("1");
    QString CODMOV = QStringLiteral("0");
    QString CODLIB = QStringLiteral("0");
    QString FornecedorCodigo = QStringLiteral("0");
    QString UsuarioTransferencia = QStringLiteral("0");
    struct TipoAplicado {
        QString descricao, credeb, fornecsn, liberasn, conta;
    } Tipo;
    bool Gravado = false;
    QString LancamentoCodigo;         // code of the last movement recorded
    bool fechar_ = false;             // this Confirm recorded its own movement: the dialog closes

    void FormShow();
    void LancamentoNovo();
    void TipoMovimentoAplicar();
    void PagamentoIncluir();
    void PagamentoCancelar();
    void CentroCustoRestanteSugerir();
    void CentroCustoIncluir();
    void CentroCustoExcluido();
    void BBConfirmaClick();
    CaixaLancamentoDados CaixaLancamentoDadosLer() const;
    QString CaixaLancamentoMontarTela() const { return CaixaLancamentoMontar(CaixaLancamentoDadosLer()); }
    void CaixaLancamentoGravar(const QString& documento);
    void ComprovanteImprimir(const QString& codigo);
    // The same movement, sent by an earlier opening and found recorded only
    // now (nothing went): its code is this dialog's result and its voucher is
    // offered, once, under that code (the voucher that write owed, kept under
    // `token`, is then owed no more).
    void AnteriorConcluir(const QString& codigo, const QString& token = {});
    void LancamentoNaoAprovado();
    void LiberacaoSolicitar(const QString& documento);

    bool TransferirMostrado() const { return transferirMostrado_; }
    bool FornecedorMostrado() const { return fornecedorMostrado_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool transferirMostrado_ = false;
    bool fornecedorMostrado_ = false;
    bool usuariosCarregados_ = false;
    bool fornecedoresCarregados_ = false;
    // A new movement or request under the lost-answer rule: the record's
    // pending outcome settled first, then the write, whose token keeps
    // `valor` (a T-SQL expression). jaGravada / respostaPerdida: the write
    // is on the server. `comprovante`: the voucher the write makes owed,
    // carried by it under its token (PassosDevidos::Levar), which `token` gets.
    Db::Gravacao Escrever(const QString& registro, const QString& oQue, const QString& documento, const QString& valor,
                          const std::function<void()>& escrever, const QVariantMap* comprovante = nullptr,
                          QString* token = nullptr);
    Money pagamentosTotal() const;
    Money centrosTotal() const;
};
