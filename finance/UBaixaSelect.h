#pragma once
// Settlement of a customer's open receivable instalments in one batch
// ("Recebimento de titulos"). Three pages whose tabs are hidden: the
// selection of the instalments, the review of the batch the server simulated
// (interest, fine, discount and the amount adjusted through the server), and
// the payments and change given, then the confirmation that finishes the
// batch. Closing an unfinished batch undoes everything it wrote.
//
// UBaixaSelect.cpp holds the form, the selection and the review;
// UBaixaSelectPagamentos.cpp the payment page; UBaixaSelectConfirmar.cpp the
// confirmation, the finish and the undo. The statements are UBaixaSelectSql.
#include "PassosDevidos.h"
#include "UBaixaLinhas.h"
#include "UBaixaSelectSql.h"
#include "platform/db/Pendencia.h"
#include "platform/db/StoredProc.h"
#include "platform/money/Money.h"

#include <QDateTime>
#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class GradeVertical;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTimer;
class TabelaModelo;
class ValorEdit;

// The inputs the opener sets and the batch's state, process-wide as the
// payment handlers read and write it.
struct BaixaSelectEstado {
    QString BaixaCliente;            // in: customer code as text
    QString BaixaClienteNome;        // in
    QString BaixaClienteDocumento;   // in: CPF or CNPJ

    QString BaixaCodigo = QStringLiteral("-1");   // the batch; "-1" until created, empty after an undo
    QDateTime BaixaData;                          // settlement date
    Money BaixaValorTotal;                        // amount to receive
    Money BaixaRecebido;                          // sum of the payment list
    Money BaixaTrocoInformado;                    // sum of the change list
    Money BaixaCreditoSaldo, BaixaCreditoUsado, BaixaCreditoLancado;
    Money BaixaChequesVista, BaixaChequesPrazo;
    Money BaixaComissaoSaldo, BaixaComissaoUsada;
    QString BaixaComissaoForma;
    Money BaixaRenegociado, BaixaRenegociacaoAcrescimo;
    QString BaixaRenegociacaoTitulo = QStringLiteral("0");
    QString BaixaLiberacaoCodigo = QStringLiteral("0");
    QString BaixaLiberacaoStatus;
    QString BaixaDireitoRenegociar;
    bool BaixaChequesRegistrados = false;         // the last "Cheque" used the cheque register
    // Bank movements "Banco" wrote for the batch (account company, CAIXBANC): the undo removes them.
    std::vector<std::pair<qint64, qint64>> BaixaMovimentos;
};
extern BaixaSelectEstado BaixaSelect;
inline void BaixaSelectReiniciar() { BaixaSelect = BaixaSelectEstado{}; }

// The customers' problem list that stops a batch with boletos; it belongs to
// the customer registry, which fills this before it opens the settlement.
extern std::function<void(QWidget* pai)> BaixaProblemasMostrar;

// One simulated instalment's figures, as the review and its list read them
// (a column the statement does not bring reads as zero).
struct BaixaSimulada {
    Money valor, saldo, multa, juros, desconto, honorarios, custas, receber, baixa, calculado;
    static BaixaSimulada Ler(const SqlQuery& q, int linha);
};

// The batch's simulated figures, summed from zero at every load of the review.
struct BaixaSomas {
    int parcelas = 0;
    Money valor, saldo, multa, juros, desconto, total, baixa, honorarios, custas, calculado;
    void somar(const BaixaSimulada& s);
};

class TFBaixaSelect : public QDialog {
    Q_OBJECT
public:
    explicit TFBaixaSelect(QWidget* parent = nullptr);
    ~TFBaixaSelect() override;

    // Shared by the pages.
    QLabel* PanelAguarde;                 // the orange waiting panel
    QStackedWidget* cxPageControl1;       // TabSelecao, TabBaixa, TabPagamento
    QWidget* TabSelecao;
    QWidget* TabBaixa;
    QWidget* TabPagamento;
    QPushButton* BBCancelar;              // "Cancelar (F11)"

    // Selection.
    QGroupBox* GBCliente;
    QLabel* ImagemAniversario;
    QLineEdit* EditDataDe;                // "De data (Alt D)"
    QLineEdit* EditDataAte;               // "ate  (Alt A)"
    QLineEdit* EditDocumento;             // "Documento  (Alt N)"
    QLineEdit* EditForma;                 // "Forma Pagto  (Alt F)"
    QPushButton* BBPesquisar;             // "Pesquisar"
    QCheckBox* CBSelecionar;              // "Selecionar parcelas abaixo (Alt T)"
    Grade* GradeParcelas;                 // open instalments
    TabelaModelo* ParcelasLista;
    QMenu* MenuParcelas;                  // "Marcar Todos", "Desmarcar Todos"
    QLabel* LBTotal;                      // "Total"
    QLabel* LBTotalBaixa;                 // "Total da Baixa"
    QLabel* LBCredito;                    // "Credito"
    QPushButton* BBPasta;                 // "Pasta do Cliente"
    QPushButton* BBConfirmar;             // "Confirmar (F10)"

    // Review.
    Grade* GradeSimulada;
    TabelaModelo* SimuladaLista;
    QLineEdit* EditDataBaixa;             // "Data da Baixa"
    QLabel* LBQuantParcelas;              // "Quant. Parcelas"
    QLabel* LBValorBaixa;                 // "Valor da Baixa"
    ValorEdit* EditJuros;                 // "Valor Juros"
    ValorEdit* EditMulta;                 // "Valor Multa"
    ValorEdit* EditDesconto;              // "Valor Desconto"
    QLabel* LBHonorarios;                 // "Vlr. Honorarios"
    QLabel* LBCustas;                     // "Vlr Custas Judiciais"
    QLabel* LBTotalSimulado;              // "Total"
    ValorEdit* EditReceber;               // "Vlr. a Receber"
    QPushButton* BBRetornar;              // "Retornar (F9)"
    QPushButton* BBProximo;               // "Proximo (F10)"

    // Payments.
    BaixaLinhasGrade* GradePagamentos;    // "(Alt+L) Listagem de pagamento"
    BaixaLinhasGrade* GradeTrocos;        // "Listagem de troco"
    GradeVertical* Totais;                // "Total", "Recebido", "Troco", "Troco informado"
    GradeVertical* Creditos;              // credits and commission
    GradeVertical* Figuras;               // the batch's figures
    QPushButton* BBAVista;                // "A vista" (F1)
    QPushButton* BBCartao;                // "Cartão" (F2)
    QPushButton* BBCheque;                // "Cheque" (F3)
    QPushButton* BBCredito;               // "Credito" (F5)
    QPushButton* BBRenegociar;            // "Renegociar" (F6)
    QPushButton* BBBanco;                 // "Banco e PIX" (F7)
    QPushButton* BBComissao;              // "Comissão"
    QPushButton* BBPix;                   // "PIX (F2)"
    QLabel* LBNaoAprovada;                // "Baixa não Aprovada"
    QPushButton* SBSalvar;                // "Confirmar (F10)"

    QTimer* Timer1;                       // load, 1 s
    QTimer* Timer2;                       // batch creation, 1 s
    QTimer* Timer4;                       // collection notice, 1 s
    QTimer* TJuros;                       // adjustments, 500 ms
    QTimer* TMulta;
    QTimer* TDesconto;
    QTimer* TReceber;

    StoredProc ADOSPGeraBaixa;            // SP_TITULO_REC_BAIXA_CLIENTE_INI
    StoredProc ADOSPAcerto;               // SP_TITULO_REC_BAIXA_CLIENTE_ACERTO
    StoredProc ADOSPVerifBaixa;           // SP_TITULO_REC_BLOCO_VERIF
    StoredProc ADOSPBaixa;                // SP_TITULO_REC_BLOCO_FIM
    StoredProc ADOSPBaixaJSON;            // SP_TITULO_REC_BLOCO_FIM_JSOM

    // Read at show and at load.
    QString Alterar;                      // switch 187
    QString Imprimir;                     // switch 341
    QString PixChave;
    QString PixFormaPagamento = QStringLiteral("0");
    QString DireitoData;                  // right 29: "Data da Baixa" editable
    QString Comind;                       // switch 328: the JSON finish
    QString Titocul;                      // right 225: hidden titles shown
    Money ClientePercentualComissao;      // PCOMISS
    QString BaixaDataTexto;               // "dd/MM/yyyy"
    BaixaSomas Somas;
    Money TotalBaixa;                     // "Total da Baixa"
    Money TotalMostrado;                  // the review's "Total"

    // Flags of the confirmation.
    bool ConfirmacaoExecutando = false;
    bool FinalizadaOuRecusada = false;
    bool FinalizacaoSucesso = false;

    // Selection and review.
    void FormShow();
    void Timer1Timer();
    void Timer4Timer();
    void ParcelasAbertasCarregar(const QString& sql);
    void TotalBaixaSomar();
    void ParcelaMarcar(int linha, bool marcada);
    void ParcelaAlternar(int linha);
    void TodasMarcar(bool marcadas);
    void Pesquisar();
    void BBConfirmarClick();
    void Timer2Timer();
    bool ParcelasMarcadasGravar();
    void BaixaGerar();
    void BaixaSimuladaCarregar();
    // A batch the server made with no instalment settles nothing: undone at
    // once (kept owed first, so an undo that fails is done later), and the
    // open instalments read again.
    void BaixaVaziaDesfazer();
    void AcertoTimer(int operacao);
    void TReceberTimer();
    void BBRetornarClick();
    void DocumentoClick(int linha);
    void BBPastaClick();
    void BBCancelarClick();

    // Payments.
    void BBProximoClick();
    void PagamentosCarregar();
    void TrocosCarregar();
    void PagamentoLinhaIncluir(const Money& valor, const QString& forma, int parcela, const QString& classe);
    void TrocoLinhaIncluir(const Money& valor, const QString& forma, int parcela, const QString& classe);
    void PagamentoExcluir();
    void TrocoExcluir();
    void ComissaoIndicadorSaldoMostrar();
    // The referrer's commissioned sales, from the button of the "Comissão" row.
    void ComissaoIndicadorMostrar();
    void CreditosChequesSomar();
    // A payment (or change) row as a write leaves it on the server.
    struct LinhaEsperada {
        int parcela = 0;          // 0: the row of that form (or class), whatever its number: a write that replaces
        qint64 forma = 0;         // FROPAG; 0: a form of `classe`, or any when that is empty
        QString classe;
        Money valor;              // VALPAR
        QString documento;        // NRODOC, empty for none
        qint64 movimento = 0;     // CAIBAN
    };
    // A write of the batch's rows under the batch's record: a lost answer is
    // read back by what was sent (every row in `linhas`); after a lost answer
    // and after any failure the lists are read again.
    Db::Gravacao LinhasGravar(bool troco, const std::vector<LinhaEsperada>& linhas, const std::function<QVariant()>& escrever);
    // Writes one payment (or change) row from `lote`, as `linha` says, and
    // lists it under the form's name `nome`.
    void LinhaGravar(bool troco, const LinhaEsperada& linha, const QString& nome, const QStringList& lote);
    void LinhaExcluir(const QStringList& lote);   // deletes a payment or change row; any failure reloads the lists
    void ListasRecarregar();   // the lists and the credit used as the server holds them; a failure is told and remembered
    void ListasConferir();     // reloads first when the last reload failed
    void PixBaixar();
    void ParcelasBaixaMostrar();
    void TotaisMostrar();
    // The frame of the payment buttons that open the entry dialog: mode and
    // suggested value from what is still to receive; true when confirmed.
    // `ajustar` sets the inputs a class adds (limits, another suggestion).
    bool PagamentoInformar(const QString& classe, const QString& parcelado, const std::function<void()>& ajustar = {});
    // What is still to receive decides the mode: 'R' with that amount, else
    // 'T' with the change not yet given.
    void PagamentoSugerir(QString& modo, Money& valor) const;
    // After a confirmed entry: the totals, and the focus on "Confirmar (F10)"
    // when the batch is exactly paid.
    void PagamentoConcluido();
    void BBAVistaClick();
    void BBCartaoClick();
    void BBChequeClick();
    void BBCreditoClick();
    void BBRenegociarClick();
    void BBBancoClick();
    // The cheque payment rows from the cheques the register stored for the batch.
    void ChequesSincronizar();
    void BBComissaoClick();
    void BBPixClick();

    // Confirmation, finish, undo.
    void SBSalvarClick();
    void PixPendenteVerificar();
    bool BoletosVerificar();
    bool ChequesConferir();
    void BaixaFinalizar();
    void BaixaFinalizarJson();
    void ComissaoIndicadorBaixar();
    void ReciboBaixaImprimir();
    void BoletoRenegociacaoImprimir();
    // After the finish: the commission payout, the receipt and the boletos;
    // a failure of any of them is told and the batch stays finished.
    void BaixaFinalizadaConcluir();
    // The batch kept on the workstation while it is open (PassosDevidos), with
    // what its undo or what follows its finish needs, so that a form that stops
    // leaves it to the next opening: BaixasDevidasConcluir, at the form's
    // show, undoes a batch left unfinished and concludes one left finished.
    // One left unfinished holding a paid PIX cannot be undone: it is offered,
    // and the first one the operator takes is returned, for BaixaRetomar to
    // take up on the payment page, where F10 finishes it; any other waits for
    // the next opening (told). A batch whose check fails is told and waits too.
    PassosDevidos::Passo BaixaPasso() const;
    // False (told) when the workstation could not keep it; from a write's
    // Db::Envio::aoEnviar it throws instead, and that write is not sent.
    bool BaixaPassoGuardar();
    // A batch start, carried by its write with its token (the batch's number
    // comes only with its answer): a stop before that number is kept leaves
    // the batch to the next opening, which finds it by the token.
    PassosDevidos::Passo BaixaInicioPasso(const QString& token) const;
    // The start answered: its step kept under the batch's number (not kept,
    // the start's step stays and its token finds the batch), or, no batch
    // made, the start's step goes.
    void BaixaInicioNumerar();
    void BaixaInicioRemover();
    // An earlier start of this user found made and not taken up (other values):
    // its batch stays owed its undo, under its number, for the next opening.
    void BaixaInicioAnteriorNumerar(qint64 cod);
    // A bank movement "Banco" writes for the batch, kept with the batch before
    // it goes (its number, or the new one's token while its number is not
    // known): the undo of the next opening takes it with the batch.
    void MovimentoDevidoGuardar(qint64 contaEmpresa, qint64 movimento, const QString& token);
    void BaixaPassoRemover();
    std::optional<PassosDevidos::Passo> BaixasDevidasConcluir();
    void BaixaRetomar(const PassosDevidos::Passo& p);
    // The customer's renegotiation boletos never printed are offered at the
    // opening: those the server shows owed (no bar code on an open instalment)
    // and those this workstation keeps owed (a print that did not end printed).
    void BoletosDevidosOferecer();
    // A finish refused because an instalment of the batch is no longer open
    // (settled by another batch): the operator may take those instalments out
    // and finish the batch without them (the payments as they are, checked by
    // the next F10), or leave it (F11 undoes it, or keeps it open with a paid PIX).
    void ParcelasFechadasRetirar();
    // A finish of this batch whose outcome is still unknown is read back before
    // anything else writes to the batch (a payment, a deletion, a renegotiation):
    // true when the batch may be written (nothing pending, or read back as
    // unfinished); false when the server had finished it, and the form closes as
    // after a confirmation. Then a row write of unknown outcome is read back,
    // and the lists read again when it was or when the last reload failed.
    // Throws, sending nothing, while the server cannot tell.
    bool BaixaLivre();
    // The batch's bank movements that no row holds are removed (a payment row
    // refused after its movement was written); throws while one is unknown.
    bool MovimentosSoltosRemover();
    // True when the PIX row may be deleted: pending and unpaid, or concluded
    // by another settlement (then `outraBaixa` is set: not this batch's money).
    bool PixExcluivel(const QString& txid, bool& outraBaixa);
    // The undo when the form closes; false keeps the form open (told why):
    // a finish of unknown outcome or a PIX status that cannot be read. A paid
    // PIX asks whether to leave the batch open (BaixaDeixarAberta).
    bool BaixaFechar();
    // Removes an unfinished batch; false when it must stay (told why): a paid
    // PIX (with `pixPago` given, set there and not told), or one whose status cannot be read.
    bool BaixaDesfazer(bool* pixPago = nullptr);
    // A batch holding a paid PIX cannot be undone: the operator may close the
    // form leaving it open, its PIX kept in it, kept on the workstation to be
    // offered at the next opening of the settlement; false keeps the form open.
    bool BaixaDeixarAberta();

    // The batch code, the company and user and the customer as numbers.
    qint64 baixa() const;
    qint64 empresa() const;
    qint64 usuario() const;
    qint64 cliente() const;
    // The visible rows of the open-instalment list, as indexes of the loaded rows.
    const std::vector<int>& Visiveis() const { return visiveis_; }
    bool Marcada(int carregada) const;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void done(int r) override;

private:
    bool teclaTratar(int tecla, Qt::KeyboardModifiers mods);
    void clienteLer();   // the customer's figures and the user's rights for the settlement, and today's date
    void parcelasCarregar();   // the open instalments, the credit and the totals of the selection
    void creditoLer();   // the customer's credit balance
    void aguardar(const QString& texto);
    void aguardarFim();
    void aguardandoExecutar(const std::function<void()>& passo);   // the waiting panel hidden when the step fails
    void listaMostrar(const std::function<bool(int)>& filtro);
    void somasMostrar();
    void acertoArmar(QTimer* t);
    void linhasCarregar(BaixaLinhasGrade* grade, const QString& sql);
    // The PIX dialog on an amount: a new charge of the batch when `txId` is
    // empty, else the charge of a payment row; the payments reload when it changed them.
    void pixAbrir(const Money& valor, const QString& txId);
    // The cash batch: the payment of this form written or replaced and the
    // automatic change; the row appended with the class letter.
    void recebimentoGravar(qint64 forma, const Money& valor, const QString& nome, const QString& classe);
    // Runs one of the two finishing procedures; true when it finished the batch.
    // Refused because an instalment of the batch is no longer open: told by
    // ParcelasFechadasRetirar, which the confirmation runs after it.
    bool finalizacaoExecutar(StoredProc& sp, const QString& nome);
    bool parcelaFechada_ = false;
    void figurasMostrar();   // the batch's figures on the payment page
    void acertoExecutar(int operacao, const Money& valor);
    void acertoRecarregar();
    void listasRecarregarJa();
    // Runs a read of the lists; a failure is told and the lists marked as not
    // current (read again before the next action), never shown as the truth.
    void listasLer(const std::function<void()>& ler);
    void listasMarcar(bool atuais);   // the lists shown as current, or as rows last read
    void totaisReconstruir();          // the totals kept beside the rows, from the payment rows
    // The instalments of the batch (its simulation): the finish's read-back.
    std::vector<BaixaParcela> parcelasBaixa_;
    bool listasRecarregar_ = false;
    bool chequesSincronizar_ = false;   // a stored cheque is not yet on the payment list
    bool simuladaRecarregar_ = false;   // an adjustment failed and the sums could not be reloaded
    Money figura(ValorEdit* campo) const;
    void pagina(QWidget* p);
    // The loaded open instalments, with their marks.
    std::vector<QVariantList> parcelas_;
    std::vector<int> visiveis_;
    QString pixConcluido_ = QStringLiteral("N");
    bool destruindo_ = false;
    // A new bank movement of unknown number (its token and account company), kept with the batch's step.
    QVariantMap movimentoDevido_;
};

extern TFBaixaSelect* FBaixaSelect;

// The batch's PIX payments whose charge another settlement concluded, each as
// its txid and "txid (R$ valor)".
std::vector<std::pair<QString, QString>> PixConcluidosOutraBaixa(qint64 baixa, qint64 empresa);
// Removes an unfinished batch from its data; false when it must stay (told
// why, ending with `comoSeguir` where a paid PIX keeps it; with `pixPago`
// given, a paid PIX is not told but set there). Throws the write's error. Its
// kept step goes with it.
bool BaixaDesfazerExecutar(BaixaDesfazerDados d, const QString& codigo, const QString& comoSeguir, bool* pixPago = nullptr);

// The record a batch's finish and undo belong to, and whether the server finished the
// batch (every one of its instalments settled under it); throws when it cannot be read.
QString BaixaRegistro(qint64 empresa, qint64 baixa);
// The record of a user's batch start (its number not known yet).
QString BaixaInicioRegistro(qint64 empresa, qint64 usuario);
// Whether the record's settled write was the undo (else it was the finish).
bool BaixaDesfeita(const Db::Anterior& a);
// An earlier finish of the batch that the server holds and accepted (its
// verdict declared: one refused is never held as written).
bool BaixaFinalizadaAntes(const Db::Anterior& a);
bool BaixaFinalizadaConsultar(qint64 baixa, const std::vector<BaixaParcela>& parcelas);
// The record of the batch's payment and change rows (and its PIX charges).
QString BaixaLinhasRegistro(qint64 empresa, qint64 baixa);

// The one way to open the settlement: for a customer, modally. Its batch state
// is process-wide, so a settlement asked for while another is open (a road
// through the forms it opens) is refused and the operator told; false then.
bool BaixaSelectAbrir(QWidget* pai, const QString& cliente, const QString& nome, const QString& documento);
