#pragma once
// The product form ("Cadastrar Produto"): registers a new product or changes
// an existing one. A new product exists from the moment the form opens (a
// placeholder row the server makes); every tab writes under its code at once,
// the save sends the first tab as one document, and closing an unsaved new
// form removes the placeholder. The rules without widgets are in UCadProdDados.
#include "UCadProdDados.h"
#include "platform/db/DbError.h"
#include "platform/db/SqlConnection.h"
#include "platform/db/StoredProc.h"

#include <QDialog>
#include <QTimer>
#include <array>
#include <functional>
#include <map>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QKeyEvent;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QWidget;
class Grade;
class TabelaModelo;
class ValorEdit;
class CadProdPrecos;
class CadProdEstoque;
class CadProdTributacao;
class CadProdGrade;
class CadProdComposicao;
class CadProdOpcoes;
class CadProdComplementos;
class CadProdRelacionamento;
class CadProdTintometria;

// Inputs and outputs of the form.
struct CadProdDados {
    bool CadProdInclusao = false;   // in: a new product
    int CadProdProduto = 0;         // in/out: the product (a new one's placeholder)
    bool CadProdGravado = false;    // out: the form saved
    QString CadProdCodBarra;        // out: the saved product's barcode
    QString CadProdPastaFotos;      // the photo folder, read at each show
    int CadProdCasasDecimais = 2;   // decimal places of the money fields (switch 119)
};
extern CadProdDados CadProd;
inline void CadProdReiniciar() { CadProd = CadProdDados{}; }

// The one way to open the form: the globals above belong to the open form, so
// an opener keeps its own state and gets this form's results back.
struct CadProdResposta {
    bool gravado = false;
    int produto = 0;
    QString codBarra;
};
CadProdResposta CadProdAbrir(QWidget* pai, bool inclusao, int produto);

// The company settings that shape the form (PARAMPROG / PARAMPROG_PRODUTO).
struct CadProdParametros {
    QString deposito = QStringLiteral("1");
    Money pimpost;
    QString geraCodBarra = QStringLiteral("S");
    bool lancEstoq = false, similar = false, desRed = false, percPerca = false;
    bool cor = false, fabr = false, colecao = false, comiss = false, aplica = false, tabMont = false;
    bool fatorC = false, tribut = false, compos = false;
    QString margVend, fvvMedCut;
    QString tab1Nome, tab2Nome, tab3Nome, tab4Nome, descCampCor = QStringLiteral("Cor"),
                                                    colecaoNome = QStringLiteral("Coleção");
};

namespace PassosDevidos {
struct Passo;
}

class TFCadProd : public QDialog {
    Q_OBJECT
public:
    explicit TFCadProd(QWidget* parent = nullptr);
    ~TFCadProd() override;

    // The form's own connections.
    SqlConnection ADOCProduto{QStringLiteral("ADOCProduto")};
    SqlConnection ADOCTabelas{QStringLiteral("ADOCTabelas")};
    SqlConnection ADOCPesquisas{QStringLiteral("ADOCPesquisas")};
    StoredProc ADOSPIncluir{&ADOCProduto, QStringLiteral("SP_PRODUTO_INCLUIR;1")};
    StoredProc ADOStoredProc1{&ADOCProduto, QStringLiteral("SP_CONTAGEM_ESTOQUE;1")};

    // Bar
    QPushButton *dxBarLargeButton1, *dxBarLargeButton2;   // "Gravar F10", "Cancelar F11"
    // Tabs; each later tab fills its own page, writing under CadProdProduto.
    QTabWidget* cxPageControl1;
    QWidget *cxTabSheet1, *cxTabSheet21, *cxTabSheet2, *cxTabSheet3, *cxTabSheet20, *cxTabSheet4, *cxTabSheet5;
    QWidget *cxTabSheet7, *cxTabSheet13, *cxTabSheet14, *cxTabSheet15, *cxTabSheet16, *cxTabSheet17;

    // "Dados do Produto"
    QLineEdit *cxTextEdit2, *cxTextEdit3, *cxTextEdit4, *cxTextEdit5, *cxTextEdit6;
    QLabel* LabelTextEdit4;               // "Código Fabricante" / "Produto Similar"
    QPlainTextEdit* cxMemo2;              // "Aplicação"
    QComboBox *cxComboBox4, *cxComboBox5, *cxComboBox6, *cxComboBox7, *cxComboBox8, *cxComboBox9, *cxComboBox11;
    QComboBox *cxComboBox12, *cxComboBox14;
    QLabel *LabelCor, *LabelColecao;
    QPushButton *cxButton14, *cxButton15, *cxButton16, *cxButton17, *cxButton18;
    QWidget *LinhaGrupo, *LinhaSubgrupo, *LinhaCor, *LinhaColecao, *LinhaMarca, *LinhaComissao, *LinhaEmpresa,
        *LinhaAplicacao, *LinhaDescRed, *LinhaPerca, *LinhaMoeda, *LinhaAtacado, *LinhaEstoque, *LinhaTabMont;
    QButtonGroup* cxRadioGroup2;          // "Tipo de cadastro" 1..5
    std::array<QCheckBox*, 6> cxCheckGroup1;   // "Opções do produto"
    ValorEdit *cxCurrencyEdit12;          // "Quant. Estoque"
    ValorEdit *cxCurrencyEdit22, *cxCurrencyEdit23, *cxCurrencyEdit24, *cxCurrencyEdit25, *cxCurrencyEdit26;
    ValorEdit *cxCurrencyEdit27, *cxCurrencyEdit28, *cxCurrencyEdit29, *cxCurrencyEdit30, *cxCurrencyEdit31;
    ValorEdit *cxCurrencyEdit32, *cxCurrencyEdit33, *cxCurrencyEdit34, *cxCurrencyEdit35, *cxCurrencyEdit36;
    ValorEdit *cxCurrencyEdit37;
    QSpinBox *cxSpinEdit7, *cxSpinEdit8, *cxSpinEdit9;
    QWidget* PainelPrecos;                // the price panel, gated by module 190's rights
    QLineEdit *cxButtonEdit8, *cxButtonEdit9, *cxButtonEdit10, *cxButtonEdit11;   // NCM, CEST, CFOPs
    QLineEdit* cxButtonEdit12;            // photo file name
    QLabel* cxImage1;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6;
    QPlainTextEdit* Memo1;
    QComboBox *cxComboBox13, *cxComboBox10;   // "Moeda", "Tabela de Montagem"
    Grade* cxGrid9;                       // "Registro de Alterações"
    TabelaModelo* ADOQRegistLog;
    Grade* cxGrid5;                       // "Promoção"
    TabelaModelo* ADOQPromocaoProduto;

    QTimer TIniciar;

    // State
    CadProdParametros Parametros;
    std::map<CadProdListaTipo, CadProdCodigo> Codigos;
    CadProdCodigo UnidadeCompra;          // the purchase unit ('C'); Codigos[Unidade] is the sale unit
    QString MoedaCodigo = QStringLiteral("1"), MontagemCodigo = QStringLiteral("0");
    QString CodBarraAceito;               // the last barcode the check accepted
    bool CodBarraDuplicado = false;
    bool DescricaoVerificar = false;      // switch 233
    bool PlaceholderExcluir = false;      // a placeholder this form made and nothing has kept yet
    // A placeholder a program stopped with its form open left on this
    // workstation, offered to continue (its code, 0: none taken) or removed.
    qint64 placeholderDeixado();
    // Whether the product is still a nameless placeholder on the server.
    static bool placeholderAinda(qint64 produto);
    qint64 PassoPlaceholder = 0;   // the placeholder this form keeps as a step owed (0: none)
    void passoGuardar(qint64 produto);
    static void passoPlaceholderGuardar(qint64 produto);
    // The user's earlier new product whose document stayed unknown when its
    // form closed, settled as this one opens: written, kept for F10 (the same
    // product typed again is not made twice); not written, its placeholder is
    // offered as one a stopped program left (continued, or removed).
    void documentoAnteriorAcertar();
    std::optional<Db::Anterior> DocumentoAnterior;
    // Removes an unsaved placeholder with every row it got (throws DbError);
    // false: its document was saved since by another form, so it stays (told).
    bool placeholderRemover(qint64 produto);
    bool DocumentoGravado = false;        // the product document reached the server
    QString DocumentoRegistro;   // the record the last document F10 sent went under
    // The product's row as this form read it, following its own saves: F10 goes only over that row.
    ComoLidoLinha Lido;
    void lidoLer(const ResultSet& r);
    // What a save that failed later already did, so F10 again does not do it twice.
    bool EstoqueInicialLancado = false;   // SP_CONTAGEM_ESTOQUE posted the initial stock
    bool EtiquetasGravadas = false;       // the label queue was sent and is on the server
    int EtiquetasTotal = 0;               // labels of the stock posted
    bool Reativado = false;
    // Whether the form treats its product as new: the one reading of the opener's
    // switch for every tab. Reactivation turns it off; what a tab left for the
    // save is kept by that tab, never by this switch.
    bool ProdutoNovo() const { return CadProd.CadProdInclusao; }
    bool Carregado = false;               // the set-up read everything: only then may the form write
    QString Direitos[2];                  // INCLUIR, ALTERAR of module 190
    bool DireitoPreco = false;            // prices may change: the one of the two this opening needs
    QString CopiaOrigem;                  // the similar product last copied
    QString SimilarCarregado;             // "Produto Similar" as loaded (or last declined): leaving it so copies nothing
    QString TintaTextos[10];              // tinting selections kept for the document
    QString Log;                          // the load's and the save's statements
    // The units of the price panel and of the later tabs.
    CadProdPrecos* Precos = nullptr;
    CadProdEstoque* Estoque = nullptr;
    CadProdTributacao* Tributacao = nullptr;
    CadProdGrade* Tamanhos = nullptr;
    CadProdComposicao* Composicao = nullptr;
    CadProdOpcoes* Opcoes = nullptr;
    CadProdComplementos* Complementos = nullptr;
    CadProdRelacionamento* Relacionamento = nullptr;
    CadProdTintometria* Tintometria = nullptr;
    // What the later tabs add to the save; each may stay empty.
    std::function<bool()> DepositoInexistente;    // the stock tab names an unknown deposit
    std::function<bool()> EstoqueLinhaGravar;     // the stock tab's pending row; false: not written, the save stops
    // The tax tab's rows being edited (the ICMS row alone when asked); false when one failed.
    std::function<bool(bool soIcms)> TributacaoPostar;
    std::function<void()> GradeGravar;            // the size labels
    // Picks a photo file (a file dialog unless a test sets another).
    std::function<QString(const QString& pasta)> FotoEscolher;

    // Operations
    void FormShow();
    void ParametrosProdutoCarregar();
    void ProdutoCarregar();
    // The product's row read and shown (the opening's writes left out).
    void ProdutoLer();
    void CamposLimpar();
    bool CodigoBarrasVerificar();
    void ProdutoNomeVerificar();
    void ProdutoCopiar();
    void FotoMostrar();
    void FotoEscolherClick();
    void ListasCarregar();
    void ListaCarregar(CadProdListaTipo t);
    void SubgruposCarregar();
    void CodigoObter(CadProdListaTipo t);
    void UnidadeCodigoObter(QChar tipo);
    void NovoRegistro(CadProdListaTipo t);
    void dxBarLargeButton1Click();        // the save
    void FormClose();
    void cxTabSheet16Show();              // change log, read when shown
    void cxTabSheet4Show();               // promotions, read when shown

    QComboBox* combo(CadProdListaTipo t) const;
    QWidget* campo(CadProdCampo c) const;
    ProdutoDocumento documento() const;

protected:
    void done(int r) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void montar();
    void preparar();
    void preparoFalhou(const DbError& e);
    void listasLimpar();
    void saidaPendente();
    void reativar();
    bool teclaTratar(QKeyEvent* e);
    // Queues the labels not yet queued of the stock posted.
    void etiquetasGerar();
    // The save's writes after the document, each its own record (throw DbError).
    void carimboGravar(qint64 produto, int usuario);
    // `aoEnviar`: the posting's token kept in the product's owed step before it goes.
    void estoqueInicialLancar(qint64 produto, int empresa, int usuario, qint64 deposito, const Money& quantidade, int etiquetas,
                              const std::function<void(const QString& token)>& aoEnviar = {});
    void etiquetasInserir(qint64 produto, const QVariantMap& valores, int quantas);
    // The step a new product's save owes after its document, kept before the
    // document goes and brought up to date after each write that follows it.
    void conclusaoGuardar(const Money& quantidade);
    PassosDevidos::Passo conclusaoPasso(const Money& quantidade) const;
    void conclusaoFeita(const char* parte);
    // The initial stock's posting is owed from before it goes, under its
    // token: a program stopped after it is never posted twice.
    void estoqueTokenGuardar(PassosDevidos::Passo p, const QString& token);
    // The steps a save stopped after its document left, done at the opening.
    void conclusoesDevidas();
    // Settles the initial stock and the labels a save of this product left
    // unknown; the labels the posted stock still owes are offered.
    void EstoqueEtiquetasAcertar();
    void escolhaMostrar(CadProdListaTipo t, const QString& nome);
    bool fechando_ = false;
    bool listasLidas_ = false;
};
