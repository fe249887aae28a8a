#pragma once
// The renegotiation of a settlement batch's balance into a new title of series
// 'RN'. The title exists in TIT_REC from the moment the dialog opens and every
// step writes at once; closing without "Confirmar" deletes the title row.
#include "core/ComoLido.h"
#include "platform/money/Money.h"

#include <QDate>
#include <QDialog>
#include <QString>
#include <optional>
#include <vector>

struct RenegociacaoVariaveis {
    QString RenegociacaoBaixa;        // in: the settlement batch
    QString RenegociacaoCliente;      // in/out: customer code
    Money RenegociacaoValor;          // in/out: amount to renegotiate; out: "Valor Total" less "R$"
    Money RenegociacaoAcrescimo;      // in/out: surcharge
    Money RenegociacaoTotal;          // in: total of the title
    QString RenegociacaoTitulo = QStringLiteral("0");   // out: TITREC of the title, "0" when none
    bool RenegociacaoConfirmou = false;                 // out
};
extern RenegociacaoVariaveis Renegociacao;
inline void RenegociacaoReiniciar() { Renegociacao = RenegociacaoVariaveis{}; }

// --- Arithmetic and dates (no widgets) ---------------------------------------

// The surcharge fields: percentage P, value V, total T over the balance B.
struct RenegociacaoAcrescimoValores {
    Money percentual;
    Money valor;
    Money total;
};
// From the field the operator left. A zero balance gives a zero percentage
// instead of a division by zero.
RenegociacaoAcrescimoValores RenegociacaoPeloPercentual(const Money& saldo, const Money& percentual);
RenegociacaoAcrescimoValores RenegociacaoPeloValor(const Money& saldo, const Money& valor);
RenegociacaoAcrescimoValores RenegociacaoPeloTotal(const Money& saldo, const Money& total);

// "01-12"; three digits each when there are 100 or more.
QString RenegociacaoParcelaNumero(int i, int n);
// The first due date from "dd/mm": this year, the next when the month is
// already past. Empty when the day and month make no date.
std::optional<QDate> RenegociacaoPrimeiroVencimento(const QString& diaMes, const QDate& hoje);
// The next monthly due date: the typed day, cut to the month's end as the shop
// has always done (February always 28).
QDate VencimentoMensalProximo(const QDate& anterior, int dia);

struct RenegociacaoParcela {
    QString numero;
    Money valor;
    QDate vencimento;
};
// 'M' monthly, 'S' weekly (7 days), 'Q' fortnightly (15 days). The values
// are in cents and add up to the total: the last takes the remainder.
std::vector<RenegociacaoParcela> RenegociacaoParcelasGerar(const Money& total, int n, QChar tipo, const QDate& primeiro,
                                                           int dia);
// An instalment edited: the later ones share what is left of the total, the
// last taking the remainder; the earlier ones and the edited one stay.
std::vector<Money> RenegociacaoParcelasRedistribuir(std::vector<Money> valores, int editada, const Money& total);

// --- Statements --------------------------------------------------------------

// The batch's renegotiation title, with the user who made it and every column of its list.
QString RenegociacaoTituloSql(qint64 baixa, int empresa);
// The title's columns the dialog writes, each compared as the dialog read it
// (its series and date are the creation's and never written again).
const ComoLidoColunas& RenegociacaoTituloColunas();
// Creates the title and answers its identity as TITREC.
QStringList RenegociacaoTituloCriarSql(qint64 baixa, int empresa, int terminal, int usuario, qint64 cliente,
                                       const Money& total, const QDate& hoje);
QString RenegociacaoClientesSql(qint64 baixa, int empresa);
// The title with its instalments and cost-centre split, in one transaction.
QStringList RenegociacaoTituloExcluirSql(int empresa, qint64 titulo);
// The record of the title's cost-centre split and of its delete.
QString RenegociacaoTituloRegistro(int empresa, qint64 titulo);
// The record of the creation of a batch's title.
QString RenegociacaoCriacaoRegistro(int empresa, qint64 baixa);
// "Gerar Parcela": the old instalments out, the new ones in, the header and
// the split, as one transaction; the document number is bound as :DOC.
QStringList RenegociacaoParcelasGerarSql(int empresa, int usuario, int terminal, qint64 titulo, qint64 cliente, qint64 forma,
                                        qint64 cobranca, qint64 baixa, const Money& total, const std::vector<RenegociacaoParcela>& parcelas);
// The title's value, the sum and the count of its instalments.
QString RenegociacaoTituloSomaSql(int empresa, qint64 titulo);

class CentroCustoEntrada;
class Grade;
class LancamentoGrade;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TabelaModelo;
class ValorEdit;

class TFRenegociacao : public QDialog {
    Q_OBJECT
public:
    explicit TFRenegociacao(QWidget* parent = nullptr);
    ~TFRenegociacao() override;

    void done(int r) override;

    QComboBox* cbCliente;
    QComboBox* cbFormaPagto;
    QComboBox* cbTipoCobranca;
    QLineEdit* edDocumento;
    ValorEdit* edDisponivel;
    QLineEdit* edPercentual;
    ValorEdit* edAcrescimo;
    ValorEdit* edTotal;
    QLineEdit* edDiaPagamento;
    QLineEdit* edParcelas;
    QComboBox* cbTipoParcelamento;
    QPushButton* BBGerarParcela;
    Grade* GradeParcelas;
    CentroCustoEntrada* CentroCusto;
    Grade* GradeCentros;
    QLabel* LBTitulo;
    QLabel* LBData;
    QLabel* LBValorTitulo;
    QLabel* LBUsuario;
    QPushButton* BBConfirmar;
    QPushButton* BBCancelar;

    void FormShow();
    void BBGerarParcelaClick();
    void BBConfirmarClick();
    // An instalment's value typed into the grid.
    void ParcelaEditada(int linha, const Money& valor);
    bool CentroCustoConfirmar();
    void CentroCustoExcluir(int linha);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void TituloRenegociacaoCriar();
    void AcrescimoAplicar(QObject* campo);
    void ParcelasCarregar();
    void CentrosCarregar();
    // After a failed write: the title's value and both grids as the server holds them.
    void TituloRecarregar();
    Money centrosTotal() const;
    qint64 titulo() const;
    // False when a close's delete of unknown outcome is read back as done: the
    // dialog closes; throws, sending nothing, while the server cannot tell.
    bool TituloLivre();
    // The title as this dialog read it, following its own writes.
    ComoLidoLinha tituloLido_;
    void TituloLidoDefinir(const QVariantMap& linha);
    // A write refused because another workstation changed the title: what it
    // holds now is read, told and taken as read; `repetir` says how to write over it.
    void TituloAlteradoInformar(const QString& repetir);
    bool tituloExcluido_ = false;   // the title is gone: closing deletes nothing more
    qint64 baixa() const;
    qint64 formaCodigo() const;
    qint64 cobrancaCodigo() const;
    void cabecalhoGravar(bool completo, const Money& total);

    QDate Data;
    Money Saldo;           // B
    Money ValorTitulo;     // T0
    int Graus = 0;
    qint64 FormaPadrao = 0;
    bool Pronto = false;
    bool Alterar = false;
    bool EntradaPendente = false;
    TabelaModelo* parcelas_;
    TabelaModelo* centros_;
};

extern TFRenegociacao* FRenegociacao;
