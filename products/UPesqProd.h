#pragma once
// The product search ("Pesquisa de Produto"): finds a product by name, code,
// group, brand, location, application, stock or price, shows its stock per
// deposit, photo, related products and status, sends it to the open sale as
// a sale or return item, or hands it back to the caller.
// One instance for the whole run, reused by every caller through PesqProdExecutar.
#include "UPesqProdSql.h"
#include "platform/db/Conferencia.h"
#include "platform/db/DbError.h"
#include "platform/db/SqlConnection.h"
#include "platform/db/SqlQuery.h"
#include "platform/money/Money.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <array>
#include <functional>
#include <optional>

class QAction;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolBar;
class QToolButton;
class QWidget;
class Grade;
class GradeVertical;
class TabelaModelo;
class TFPesqProd;
class PesqProdHistorico;

// Inputs and outputs of the search, set by the caller before the show and
// read after it.
struct PesqProdDados {
    QString PesqProdTexto;                 // the sale's customer name: the customer filter's caption
    QString PesqProdCliente = QStringLiteral("0");   // the customer filter's code ("0" none)
    QString PesqProdOperacao = QStringLiteral("V");  // 'V' sale, 'D' return
    bool PesqProdSelecao = false;          // the caller wants a product back, not an item in the sale
    bool PesqProdSelecionou = false;       // a product was chosen
    QString PesqProdCodBarra;              // its barcode
    int PesqProdProduto = 0;               // its code
    bool PesqProdItemIncluido = false;     // items went into the open sale while it was open
    bool PesqProdTemRegistros = false;     // the last search returned rows
    bool PesqProdFlagA = false, PesqProdFlagB = false;
    // The sale screen's customer and seller fields hold text.
    bool ClienteInformado = false, VendedorInformado = false;
};
extern PesqProdDados PesqProd;
inline void PesqProdReiniciar() { PesqProd = PesqProdDados{}; }

// The one instance; empty until the first caller opens it.
extern QPointer<TFPesqProd> FPesqProd;

// Opens the search (created on first use, owned by the program) with the
// inputs the caller set in PesqProd; true when a product was picked
// (PesqProdCodBarra, PesqProdProduto).
bool PesqProdExecutar();
// Ends the instance (tests, and the program's end).
void PesqProdLiberar();

// One product going to the item entry dialog and what comes back.
struct PesqProdItemEntrada {
    QString codBarra;
    qint64 produto = 0;
    QString descricao;
    Money quantidade;
    bool opcaoExtra = false;
    QString operacao = QStringLiteral("V");
    // Back from the dialog.
    bool confirmado = false;
    QString itemJson;
    // A change of an existing line: the line and the columns the change sets.
    std::optional<Db::Linha> linhaAlterada;
    // The same line as the dialog showed it: runs the write with the line
    // compared in its batch, and tells a refusal because another workstation
    // changed it (true: told). Empty for a new line.
    std::function<QVariant(const std::function<QVariant()>&)> linhaComoLida;
    std::function<bool(const DbError&)> linhaAlteradaTratar;
};

// What the search needs of the sale screen to put items into the open sale.
// The sale screen fills it while it exists.
struct PesqProdVendaLigacao {
    std::function<void()> Atualizar;       // refreshes the values below; run at every show
    QString ClienteObrigatorio;            // 'S': a customer before any item
    bool ParamVendProd = false;            // 350: the seller before any item
    std::function<bool()> VendedorCampoVisivel;
    bool ParamPVendaAV2 = true;            // 369: brand field and column
    // Runs the item entry dialog (owned by dono); fills operacao, confirmado, itemJson.
    std::function<void(QWidget* dono, PesqProdItemEntrada&)> QuantidadeInformar;
    std::function<void()> VendaSomarProduto;
    // After an item the sale took: what the entry dialog left for its line.
    std::function<void()> ItemGravado;
    // Sub total, discount, surcharge, total of the open sale.
    std::function<std::array<Money, 4>()> Totais;
};
extern PesqProdVendaLigacao PesqProdVenda;

// --- Rules without widgets -------------------------------------------------------

// The quantity proposed for an item: what the sale already holds, else 1.
Money PesqProdQuantidadeProposta(const QVariant& quant);
// The item's operation from the product's state in the sale.
QString PesqProdOperacaoItem(const QString& stat, const QString& atual);
// The photo folder from the workstation's name=value file (blank when missing).
QString PesqProdPastaFotos();

// Columns of the result grid; the number (index + 1) is the saved COLUMA.
namespace PesqColuna {
enum : int {
    CodBarra = 0, CodFabricante, EstoqueLoja, Descricao, Grupo, Marca, Preco, Estoque, QVendida, Localizacao,
    Aplicacao, Cor, Custo, Margem, Mostruario, ForaLinha, PrecoLoja, Promocao, VlrPromocao, Cor2, Referencia,
    StaVen, Stat, Tabela2, Unidade, Tabela3, Tabela4, DescReduzida, SubGrupo, Total
};
}

class TFPesqProd : public QDialog {
    Q_OBJECT
public:
    explicit TFPesqProd(QWidget* parent = nullptr);

    // The form's own connections.
    SqlConnection ADOCListPesq{QStringLiteral("ADOCListPesq")};
    SqlConnection ADOCExecutPesq{QStringLiteral("ADOCExecutPesq")};
    SqlConnection ADOCProduto{QStringLiteral("ADOCProduto")};
    SqlQuery ADOQGrade{&ADOCExecutPesq};

    // Search fields
    QLineEdit *EditQ, *Edit3, *cxTextEdit4, *cxTextEdit6, *cxTextEdit2, *cxTextEdit5;
    QLineEdit *cxCurrencyEdit1, *cxCurrencyEdit2;
    QComboBox *cxImageComboBox1, *cxImageComboBox2;
    QButtonGroup *cxRadioGroup1, *cxRadioGroup2;
    QPushButton* SBPesq;
    QLabel* LabelAguarde;
    QLabel* cxBarEditItem1;                // the customer's name beside the filter button
    QWidget *dxLayoutMarca, *dxLayoutAplicacao;

    // Toolbar
    QToolBar* dxBarManager1;
    QAction *SBIncluir, *SBAlterar, *dxBarButton2, *SBExcluir, *SBPrimeiro, *SBAnterior, *SBProximo, *SBUltimo;
    QAction *SBTranspG, *SBTransp, *dxBarButton1, *dxBarButton3, *dxBarButton4, *SBSair;

    // Pages
    QTabWidget* cxPageControl1;
    QWidget *cxTabSheet1, *cxTabSheet2, *cxTabSheet3;
    Grade* cxGrid1;                        // result
    TabelaModelo* cxGrid1DBTableView1;
    GradeVertical* cxVerticalGrid1;        // "Totais da Venda"
    QPlainTextEdit* Memo1;                 // the last statement

    // Side panels
    QLabel* LabelProduto;                  // barcode - name
    QWidget* dxLayoutEstoque;
    QLabel* LabelEstoque;                  // "Estoque" caption
    Grade* cxGrid2;                        // stock by deposit
    TabelaModelo* cxGrid2TableView1;
    QWidget* dxLayoutFoto;
    QLabel *Image1, *Image2;               // placeholder, product photo
    QWidget* dxLayoutRelacionados;
    QLabel* LabelRelacionados;
    QLabel* LabelInformacao;   // says why the information page is empty
    Grade* cxGrid7;
    TabelaModelo* cxGrid7TableView1;
    QWidget* dxLayoutStatus;
    QLabel *LabelUltimaVenda, *LabelUltimaCompra, *LabelProgramada, *LabelQuantidade, *LabelSolicitada;
    QLabel *ValorUltimaVenda, *ValorUltimaCompra, *ValorProgramada, *ValorQuantidade, *ValorSolicitada;
    // Information page
    GradeVertical* cxDBVerticalGrid1;
    QLabel* Image3;
    // History page
    PesqProdHistorico* Historico;

    QTimer Timer1;

    // State
    PesqProdChaves Chaves;
    bool PesquisaPronta = false;
    bool PaineisLigados = false;
    QString Ordem = QStringLiteral("PRODNOME");
    QString ClienteClausula;
    QString DepositoResultado = QStringLiteral("1");
    QString PastaFotos;
    qint64 ProdutoFocado = 0;
    QString FotoCarregada;                 // the photo file shown, empty for the placeholder
    bool AplicacaoVisivel = false;
    // The product being sent to the sale.
    qint64 EnvioProduto = 0;
    QString EnvioCodBarra, EnvioNome;
    QChar EnvioOrigem = QLatin1Char('P');
    Money EnvioQuantidade;
    bool EnvioConfirmado = false;
    QString EnvioItemJson;
    std::optional<Db::Linha> EnvioLinhaAlterada;
    std::function<QVariant(const std::function<QVariant()>&)> EnvioLinhaComoLida;
    std::function<bool(const DbError&)> EnvioLinhaAlteradaTratar;
    bool StockGradeTem = false;            // the product last loaded into the stock grid has sizes
    qint64 StockProduto = 0;               // which product that was

    // Operations
    void FormShow();
    void FormClose();
    void SBPesqClick();
    void ProdutoSelecionar();
    void ItemVendaAdicionar();
    void ItemDevolucaoAdicionar();
    void ItemPesquisaAdicionar();
    void QuantidadeVendaInformar();
    void ItemVendaGravar();
    void ClienteFiltroAlternar();
    void CamposLimpar();
    void SBIncluirClick();
    void SBAlterarClick();
    void SBExcluirClick();
    void LinhaMover(int passo);
    void LinhaPrimeira();
    void LinhaUltima();
    void Timer1Timer();
    void GradeEstoqueCarregar();
    void EstoqueDepositosCarregar(qint64 produto);
    void TamanhoSelecionar();
    void ProdutosRelacionadosCarregar();
    void RelacionadoEnviar(int linha);
    void VendaTotaisMostrar();
    void InformacaoMostrar();
    void StatusCarregar();
    void FotoCarregar(const QString& arquivo);

    // The focused result row (-1 none) and its values.
    int linhaAtual() const;
    QVariant campo(int linha, const QString& nome) const;
    qint64 produtoLinha(int linha) const;
    // The result rows are read as they came: these give the column of a field.
    int origem(const QString& nome) const { return origem_.value(nome.toUpper(), -1); }

protected:
    void done(int r) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void montar();
    void statusReiniciar();
    void estoqueReiniciar();
    void linhaMudou(int linha);
    bool teclaTratar(QKeyEvent* k, QObject* alvo);
    bool direitoVerificar(const QString& coluna);
    void resultadoAtivar(bool linhas);
    void pesquisarSeClique();
    void layoutCarregar();
    void colunasAplicar();
    void cadastroAbrir(bool inclusao);
    bool envioLinha();                    // the focused row becomes the product being sent
    void gradeAbrir(qint64 produto);      // the size row into ADOQGrade
    bool gradeTem(qint64 produto);
    void localizar(qint64 produto);
    PesqProdFiltros filtros() const;

    QHash<QString, int> origem_;
    bool mostrando_ = false;
};
