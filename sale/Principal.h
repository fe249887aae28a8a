#pragma once
// The sale screen ("Orçamento"): the main window. It holds the widgets, the
// timers and the keyboard; each concern's logic lives in its own unit of
// sale/ (start-up, company settings, timers, keyboard map).
#include "UTeclado.h"

#include <QMainWindow>
#include <QSet>
#include <QTimer>
#include <array>
#include <functional>
#include <map>
#include <memory>

class QCheckBox;
class QComboBox;
class DataHoraEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTableView;
class QToolBar;
class QToolButton;
class Grade;
class GradeVertical;
class TabelaModelo;
struct ItensTela;
struct LojaSelecao;
struct TelaFinalizacao;
struct FinalizacaoGanchos;
struct TotaisTela;
struct VendedorTela;
struct VerificacaoValores;
class Money;

class TFPrincipal : public QMainWindow {
    Q_OBJECT
public:
    explicit TFPrincipal(QWidget* parent = nullptr);
    ~TFPrincipal() override;

    // Toolbar
    QToolBar* dxBarManager1Bar1 = nullptr;
    QToolButton *SBObs = nullptr, *SBComiss = nullptr, *SBPesqPend = nullptr, *SBPesqVend = nullptr,
        *SBCaixa = nullptr, *BBConfig = nullptr, *sSpeedButton2 = nullptr, *sSpeedButton4 = nullptr,
        *cxButton1 = nullptr, *BBLogoff = nullptr, *BBAgenda = nullptr, *dxBarLargeButton1 = nullptr,
        *dxBarButton1 = nullptr, *dxBarButton2 = nullptr;
    QLabel* LNomeLoja = nullptr;          // the shop selector's caption item
    QComboBox* cxCBLoja = nullptr;        // shop selector
    QLabel* Label2 = nullptr;             // user name

    // Pages: items, payment, verification
    QStackedWidget* cxPageControl2 = nullptr;
    QWidget *cxTabSheet3 = nullptr, *cxTabSheet4 = nullptr, *cxTabSheet5 = nullptr;

    // Items page: customer, seller, indicator, delivery
    QLineEdit* cxCurrencyEdit1 = nullptr;       // customer code
    QLabel* dxLayoutControl1Item2 = nullptr;    // caption of the customer field
    QComboBox* ComboBox2 = nullptr;             // customer
    QWidget* dxLayoutCVendedor = nullptr;
    QComboBox* cxComboBox1 = nullptr;           // seller
    QWidget* dxLayoutIndicador = nullptr;
    QLabel* LIndicador = nullptr;
    QComboBox* cxComboBox2 = nullptr;           // indicator
    QWidget* dxLayoutControl1Item38 = nullptr;  // birthday picture's item, shown in the customer's birthday month
    QLabel* Image12 = nullptr;
    QWidget* dxLayoutEndereco = nullptr;
    QLineEdit* cxTextEdit1 = nullptr;           // delivery address
    QWidget* dxLayoutRetirado = nullptr;
    QLineEdit* cxTextEdit2 = nullptr;           // "Retirado por"
    QWidget* dxLayoutEntrega = nullptr;
    QLineEdit* cxCurrencyEdit2 = nullptr;       // "Vlr Entrega"
    QWidget* dxLayoutDataProg = nullptr;
    DataHoraEdit* cxDateEdit3 = nullptr;        // programmed delivery: date and time, may stay empty
    QComboBox* cxImageComboBox1 = nullptr;      // operation: "Saida" 'V' / "Devolução" 'D'
    QPlainTextEdit* cxMemo1 = nullptr;          // "Informação do Cliente"
    QWidget* Panel1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QToolButton *Image5 = nullptr, *Image6 = nullptr;     // close the alert panel; recolour the panels
    QWidget* Panel3 = nullptr;
    QPlainTextEdit* Memo2 = nullptr;
    QToolButton* Image7 = nullptr;              // closes the status banner
    QTableView* DBGrid7 = nullptr;              // customers found

    // Items page: product entry and items
    QLineEdit* Edit1 = nullptr;                 // product code
    QPushButton* Edit1Cor = nullptr;            // "Escolher cor" (tinting)
    QLineEdit* Label1 = nullptr;                // description
    QToolButton *Label1Cor = nullptr, *Label1Descricao = nullptr;   // its buttons: tinting line, editable description
    QWidget* dxLayoutTamanho = nullptr;         // size group
    QWidget* dxLayoutQtd = nullptr;             // the quantity field's item
    std::array<QWidget*, 13> dxLayoutTamanhoN{};   // size items 01-13
    std::array<QLineEdit*, 13> cxCTam{};           // their quantities
    QLineEdit* Edit2 = nullptr;                 // quantity
    QWidget* dxLayoutControl1Group6 = nullptr;  // price group
    QLineEdit* Edit3 = nullptr;                 // unit price
    QLineEdit* Edit4 = nullptr;                 // discount %
    QLineEdit* Edit5 = nullptr;                 // discount value
    QLineEdit* Edit6 = nullptr;                 // total
    QWidget* dxLayoutCQtd = nullptr;            // the quantity button's item, shown for products that ask for it
    QPushButton* cxBTQtd = nullptr;
    QPushButton* BBExcluirProdConsg = nullptr;  // "Excluir itens do condisional"
    QPushButton* cxButton2 = nullptr;           // "Tabela de Preço"
    QLabel* dxLayoutControl1Item5 = nullptr;    // its caption: the current item's price table, "TB 1" to "TB 4"
    QPushButton* BBVisuEstoque = nullptr;
    QLabel* Label24 = nullptr;                  // promotional price
    QToolButton* Image4 = nullptr;              // applies the promotional price
    QLabel* Label7 = nullptr;                   // unit price with discount
    QLabel* Label6 = nullptr;                   // the customer's last purchase of the product
    QPlainTextEdit* cxMemo2 = nullptr;          // barcode, colour and reference of the line
    QTableView* DBGrid1 = nullptr;              // products found
    QLabel* dxLayoutControl1Item7 = nullptr;    // caption of the items; a click reloads them
    Grade* cxGrid2Grade = nullptr;              // items of the sale: the grid with its buttons
    QTableView* cxGrid2 = nullptr;              // and its table
    TabelaModelo* cxGrid2TableView1 = nullptr;
    QStackedWidget* cxPageControl1 = nullptr;   // totals panel
    QWidget *cxTabSheet1 = nullptr, *cxTabSheet2 = nullptr;
    QTableView* cxGrid3 = nullptr;              // transfers
    TabelaModelo* cxGrid3TableView1 = nullptr;
    QLabel* LabelTransfDesatualizada = nullptr;   // the transfer rows are not current: their last load failed
    GradeVertical* cxVerticalGrid1 = nullptr;   // totals
    QSpinBox* cxSpinEdit2 = nullptr;            // "% para Faturamento"
    QComboBox* cxImageComboBox2 = nullptr;      // "Tipo Faturamento"
    QLabel* LPedido = nullptr;                  // sale number
    QWidget* dxLayoutControl1Item44 = nullptr;  // "Limite de Credito" of the items page
    QLabel *Label10Icone = nullptr, *Label10 = nullptr;
    QPushButton* BitBtn2 = nullptr;             // "Cancelar (F11)"
    QPushButton* BBAvancar = nullptr;           // "Confirmar (F10)"

    // Payment page
    GradeVertical* cxVerticalGrid2 = nullptr;   // operation and totals
    GradeVertical* cxVerticalGrid3 = nullptr;   // payment summary
    QLineEdit* cxButtonEdit1 = nullptr;         // condition
    QComboBox* cxComboBox3 = nullptr;           // payment form
    QComboBox* cxComboBox4 = nullptr;           // down-payment form
    QLineEdit* cxCurrencyEdit3 = nullptr;       // payment value
    Grade* cxGrid1Grade = nullptr;              // instalments: footer of count and sums, row buttons
    QTableView* cxGrid1 = nullptr;
    TabelaModelo* cxGrid1TableView2 = nullptr;
    QPlainTextEdit* cxMemo3 = nullptr;          // observation
    QPushButton* SBCalcParcel = nullptr;        // "Calculo de Juros"
    QPushButton* BBAnterior = nullptr;          // "Voltar pra Produto (F9)"
    QPushButton* BBCancelaPag = nullptr;        // "Cancelar (F11)"
    QPushButton* BBConfPagto = nullptr;         // "Finalizar Venda (F10)"

    // Verification page
    GradeVertical* cxVerticalGrid4 = nullptr;   // customer summary
    GradeVertical* cxVerticalGrid5 = nullptr;   // totals of the verification
    QTableView* cxGrid4 = nullptr;
    TabelaModelo* cxGrid4TableView1 = nullptr;
    QLabel* dxLayoutControl5Item13 = nullptr;   // the status grid's caption; a click shows the example rows
    QPlainTextEdit* Memo3 = nullptr;            // the discount check's statement
    // Payment indicators by kind; each shows the amount of its kind of instalments.
    QToolButton *ICartao = nullptr, *IDinheiro = nullptr, *ICheque = nullptr, *ICredito = nullptr, *ITitulo = nullptr,
        *IBanco = nullptr, *IFinanciamento = nullptr;
    QToolButton* Imagetransf = nullptr;         // "Clique aqui para visualizar a transferencia"
    QPushButton* BBRetornaPag = nullptr;        // "Retorna para Venda (F9)"
    QPushButton* cxButton4 = nullptr;           // "Cancelar venda (F11)"
    QPushButton* BBConfirmaV = nullptr;         // "Finalizar venda (F10)"

    // Status line under the pages: discount status, margin, customer status and
    // the credit limit against the instalments (payment and verification pages).
    QWidget* dxLayoutControl6 = nullptr;
    QLabel* dxLayoutControl6Item5 = nullptr;    // discount status picture
    QLabel* Label4 = nullptr;                   // discount status text
    QWidget* dxLayoutMargem = nullptr;
    QLabel* Label3 = nullptr;                   // "Margem"
    QLabel *LClienteStatusIcone = nullptr, *LClienteStatus = nullptr;   // "Cliente Bloqueado", "Cliente com precadastro"
    QWidget* dxLayoutControl6Item6 = nullptr;   // "Limite de Credito "
    QLabel *Label11Icone = nullptr, *Label11 = nullptr;

    // Status areas
    QLabel *StatusUsuario = nullptr, *StatusLoja = nullptr, *StatusTerminal = nullptr, *StatusVenda = nullptr;

    // Timers
    QTimer TimerAtualEmp, Timer7, Timer8, TCorMensagem, Timer3, TimerAterar, Timer4, Timer6, TimerEntrega,
        TimerEntregaB, TimerListClient, TimerListProd, TimerAtexe;
    int AgendaImagem = 0;
    int EntregasImagem = -1;

    // Hooks that later work fills; empty, they do nothing.
    std::function<void()> AtualizacaoIniciar;     // starts the update check once (after the timers)
    std::function<void()> ScriptsAtualizarIniciar;   // Timer8: the script update thread
    std::function<void()> AtualizadorExecutar;    // TimerAtexe: the maker's updater
    std::function<void(int)> EmpresaCarregada;    // the company is loaded: its client number
    QWidget* dxLayoutAtualiza = nullptr;          // update strip
    // The program's background work reaches the screen through these hooks.
    void AtualizacaoLigar();
    std::function<void()> VendaPendenteCancelar;  // closing the screen cancels an open sale
    std::function<void()> ClientePainelLimpar;    // the customer panel's reset
    std::function<void()> VendedoresCarregar;     // seller and indicator lists
    std::function<void()> TransferenciasAtualizar;   // the transfer list last chosen
    std::function<void()> EntregasContar;         // TimerEntrega: overdue deliveries
    std::function<void()> PaineisColorir;         // message panels' colours
    std::function<void()> VendaVerificar;         // Timer6
    std::function<void()> ProdutoIncluir;         // adds the product of Edit1 to the sale
    // The payment page's routines that leaving the items page runs.
    std::function<void()> PagamentoRefazer;       // the recorded payment again after a change
    std::function<void()> PagamentoAVista;        // the cash payment
    std::function<void()> PagamentoGravar;        // records the condition of the payment page
    std::function<void(const Money&)> ValorPagamentoMostrar;
    std::function<void()> VendaCarregar;          // loads the sale Sessao.VendaPedido onto the screen
    std::function<void()> VendaAberturaAcertar;   // an opening left pending taken as the open sale (throws while unknown)
    std::function<void()> VendaRecarregar;        // the open sale again ("Atualizar"), its withdrawals kept
    std::function<void()> VendedorSair;           // the seller field's exit
    std::function<void()> VendaSomarProduto;      // recomputes and shows the totals
    std::function<void()> ItensCarregar;          // refills the item list
    std::function<bool()> ItensAtuais;            // before a finishing: the list is the server's (ItensAtuaisConferir)
    class BarraFerramentas* barra = nullptr;      // toolbar, cash and transfer menus
    // The items page as handed to the item units (owned by the wiring).
    const ItensTela* itensTela = nullptr;

    // The items page, toolbar and status line are built at the first turn of
    // the event loop (the window comes up empty); the payment and verification
    // pages and the screen's wiring once the login is answered, or at the
    // operator's first key or click on the screen before it. This builds all
    // of it now when it is not yet (tests).
    void TelaCompletar();
    bool telaCompleta() const { return telaCompleta_; }

    // The screen's start-up and shell. Abrir is the program's first opening:
    // the start-up first, the window once it is done.
    void Abrir();
    // The start-up; one that stops leaves the counter closed (Balcao) with
    // what failed, and F5 runs it again.
    void FormShow();
    void FormShowPassos();
    // The sale pages and the toolbar take input only on an open counter.
    void BalcaoMostrar();
    void OpcoesIniLer();
    void ParametrosEmpresaCarregar();
    // Settings that could not be read close the counter, as a failed start-up does.
    void ConfiguracoesFalharam(const QString& erro);
    void TipoSaidaCarregar();
    void VendaTelaLimpar();
    void lercodigovenda();
    void gravarcodigovenda() {}
    void ControleSeguinte();
    bool ConexaoVerificar();
    // A second user authorises a stock-transfer action; otherwise the calling
    // event ends (silently, or after the error box when that user may not work
    // for the shop).
    void TransferenciaAutorizar(const QString& transferencia);
    void LojaSelecaoAplicar(const LojaSelecao& s);
    void PrecoCasasAplicar(int casas);
    void barraMostrar(QWidget* botao, bool visivel);

    // Timer handlers.
    void TimerAtualEmpTimer();
    void Timer7Timer();
    void Timer3Timer();
    void TimerAterarTimer();
    void Timer4Timer();
    void PromocaoVerificar();

    // The sale is opened or closed on this screen.
    void VendaAbertaMarcar(bool aberta);
    // The screen shows the sale's state (UVendaVida): a sale the server
    // finished that owes a step waits on the verification page for F10, with
    // the open-sale signal and the re-verification stopped; avisar tells the
    // operator what it owes.
    void VidaMostrar(bool avisar);

    // Verification page, leaving the items page, finishing and cancelling.
    TelaFinalizacao FinalizacaoTela();
    void FinalizacaoExecutar(const std::function<void(TelaFinalizacao&)>& f);
    VerificacaoValores VerificacaoValoresLer() const;
    void VerificacaoPaginaMostrar();
    bool VerificacaoExecutar();
    void VerificacaoGradeMostrar();
    void VerificacaoRepetir();
    // The transfer picture: the stock-shortage dialog, then the checks again.
    void TransferenciaVisualizar();
    // The operation dialog of the operation rows.
    void OperacaoEscolher(bool focarProduto);
    // The payment indicators of the verification page (an empty map hides them).
    void PagamentoResumoMostrar(const std::map<QString, Money>& resumo);

    // Keyboard: the page shown, the actions of a key, and the action table that
    // later work extends (an action without an entry does nothing).
    PaginaVenda paginaAtual() const;
    bool teclaTratar(int tecla, Qt::KeyboardModifiers modificadores);
    void acaoRegistrar(AcaoTecla a, std::function<void()> f) { acoes_[a] = std::move(f); }
    bool acaoExecutar(AcaoTecla a);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void TelaInicialMontar();
    void PaginasCompletar();
    void TelaMontar();
    QWidget* itensMontar();
    void totaisMontar();
    void tamanhosMontar();
    void listasMontar();
    QWidget* pagamentoMontar();
    QWidget* verificacaoMontar();
    QWidget* statusMontar();
    void barraMontar();
    void acoesPadrao();
    void FinalizacaoLigar();
    // The finishing's routines, built once per screen.
    std::shared_ptr<const FinalizacaoGanchos> finalizacaoGanchos_;
    void FinalizacaoGanchosMontar();
    void timersMontar();
    void impostosMostrar(bool mostrar);
    void statusAtualizar();

    std::map<AcaoTecla, std::function<void()>> acoes_;
    bool telaInicial_ = false;
    bool telaCompleta_ = false;
    bool inicioFeito_ = false;   // the show that follows Abrir's start-up runs none
    QSet<int> deixadasOferecidas_;   // the companies whose sales left open were offered on this screen
};

extern TFPrincipal* FPrincipal;

// The customer, seller, indicator and delivery side of the screen.
void ClienteVendaLigar(TFPrincipal& f);
// The seller field's controls and routines.
VendedorTela VendedorTelaMontar(TFPrincipal& f);

// The invoicing fields, totals grids and labels every totals request reads and writes.
TotaisTela TotaisTelaMontar(TFPrincipal& f);
// The credit-limit display of the sale page and of the verification page.
struct LimiteTela LimiteTelaMontar(TFPrincipal& f);

// The payment page, its instalments and the discount, surcharge and total rows.
void PagamentoVendaLigar(TFPrincipal& f);

// The product field, the item fields, the list of items and the totals.
void ItensVendaLigar(TFPrincipal& f);

// The small events of the screen's fields and panels: drop-down lists, Enter
// moving on, the customer code, indicator, delivery and invoicing fields.
void CamposVendaLigar(TFPrincipal& f);
