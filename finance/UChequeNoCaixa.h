#pragma once
// The till's cheques that go with a cash transfer ("Cheques no Caixa para
// transferencia"): each cheque chosen or removed writes or deletes its link in
// LANC_CHEQ_CAIXA at once; the totals by type go back to the transfer. Closing
// without "Concluir" drops every link of the transfer.
#include "platform/db/SqlQuery.h"
#include "platform/money/Money.h"

#include <QDate>
#include <QDialog>
#include <QString>
#include <optional>

class DataHoraEdit;
class Grade;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TabelaModelo;
class ValorEdit;

struct ChequeNoCaixaEntrada {
    QString ChequeNoCaixaTransferencia = QStringLiteral("0");   // the transfer: CODCAI of the links
    QString ChequeNoCaixaEmpresa;                               // the company: EMPCAI of the links
    int ChequeNoCaixaUsuario = 0;                               // the till's user: USUCAI of links from the lists
};
extern ChequeNoCaixaEntrada ChequeNoCaixa;
inline void ChequeNoCaixaReiniciar() { ChequeNoCaixa = ChequeNoCaixaEntrada{}; }

// The fields a CMC-7 line carries that find a cheque, without leading zeros.
struct Cmc7Dados {
    QString banco, agencia, numero, conta;
};
// A 34-character CMC-7 line read; none when a code position holds other than a
// digit or one of its three check digits does not match.
std::optional<Cmc7Dados> Cmc7Ler(const QString& linha);
// The check digit of one CMC-7 field: weights 2 and 1 from the right, the
// digits of each product summed, the complement to ten.
int Cmc7Digito(const QString& campo);

// The search of the till list, as the operator typed it.
struct ChequeFiltro {
    QString situacao = QStringLiteral("Caixa");   // "Caixa", "Descontado", "Devolvido", "Repassado"
    QDate de, ate;                                // due-date range
    QString cliente, emitente, banco, numero, linha;
    std::optional<Money> valor;
    QString valorModo = QStringLiteral("Igual");  // "Maior", "Menor", "Igual"
};

// Statements; the transfer and the companies are numbers, typed texts quoted.
QString ChequeCaixaSql(qint64 transferencia, qint64 empresa, int usuario, const ChequeFiltro& f);
QString ChequeTransferenciaSql(qint64 transferencia, qint64 empresa);
QString ChequeTotaisSql(qint64 transferencia, qint64 empresa);
// The transfer's cheque totals by type, read from the server into TransfCaixa.
void ChequeTotaisLer(qint64 transferencia, qint64 empresa);
QString ChequeIncluirSql(qint64 cheque, qint64 chequeEmpresa, qint64 transferencia, qint64 empresa, int usuario);
QString ChequeRetirarSql(qint64 cheque, qint64 chequeEmpresa, qint64 transferencia);
QString ChequesTodosRetirarSql(qint64 transferencia, qint64 empresa);
// The CMC-7 lookup with :BAN, :NUM, :AGE, :CON and :USU bound: only a cheque of
// this till that is not yet in the transfer.
QString ChequeCmc7Sql(qint64 transferencia, qint64 empresa);

class TFChequeNoCaixa : public QDialog {
    Q_OBJECT
public:
    explicit TFChequeNoCaixa(QWidget* parent = nullptr);
    ~TFChequeNoCaixa() override;

    DataHoraEdit* edData;
    DataHoraEdit* edAte;
    QLineEdit* edCliente;
    QLineEdit* edEmitente;
    QLineEdit* edBanco;
    QLineEdit* edNumero;
    QLineEdit* edLinha;
    ValorEdit* edValor;
    QComboBox* cbValorModo;       // "Valor do cheque"
    QComboBox* cbSituacao;        // "Situação"
    QLineEdit* edCmc7;            // "Código CNC7"
    QPushButton* BBPesquisar;
    QPushButton* BBEnviarTodos;
    QPushButton* BBEstornarTodos;
    QPushButton* BBConcluir;
    QPushButton* BBCancelar;
    QLabel* LBCodigo;
    Grade* GradeCaixa;            // "Listagem de cheques no caixa"
    Grade* GradeTransferencia;    // "Listagem de cheques para transferencia"

    bool Concluido = false;
    SqlQuery ADOQCheque;          // the till list, on the dialog's own connection
    SqlQuery ADOQCheqDep;         // the transfer list, on a second one

    void FormShow();
    void Pesquisar();
    void ChequeTransferenciaIncluir(int linha);
    void ChequeTransferenciaRetirar(int linha);
    void EnviarTodos();
    void EstornarTodos();
    void ChequesTransferenciaSomar();
    void ChequeCmc7Localizar();
    void ConcluirClick();
    void CancelarClick();
    ChequeFiltro FiltroLer() const;

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    qint64 transferencia() const;
    qint64 empresa() const;
    void ListasAbrir();
    void CaixaAbrir();
    void TransferenciaAbrir();
    void Posicionar(Grade* g, const SqlQuery& q, qint64 cheque);
    void RelacaoImprimir();
    // A choice (incluir) or a removal of one cheque's link, read back after a lost answer.
    void LigacaoGravar(qint64 cheque, qint64 chequeEmpresa, int usuario, bool incluir);
    void ListasRecarregar();
    void ListasAtuais(bool atuais);
    bool fechando_ = false;
    bool listasAtuais_ = false;
};
