#pragma once
// The item entry dialog: how much of one product goes into the open sale
// (operation 'V') or comes back from the customer ('D'), at which price table
// and discount, and whether the stock or the returnable balance covers it.
// On confirm it leaves the item document for the product search to send.
#include "core/ComoLido.h"
#include "platform/db/Conferencia.h"
#include "platform/db/SqlConnection.h"
#include "platform/db/SqlQuery.h"
#include "platform/money/Money.h"

#include <QColor>
#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class Grade;
class TabelaModelo;

// Inputs and outputs of the dialog.
struct InfoQuantVendaVariaveis {
    QString InfoQuantCodBarra;
    QString InfoQuantProduto;
    QString InfoQuantDescricao;
    Money InfoQuantQuantidade;
    Money InfoQuantQuantidadeInicial;
    bool InfoQuantOpcaoExtra = false;
    QString InfoQuantOperacao = QStringLiteral("V");
    bool InfoQuantConfirmado = false;
    QString InfoQuantItemJson;
    // A change of an existing line: the line and the columns the change sets,
    // for the read-back of a lost answer (empty for a new line).
    std::optional<Db::Linha> InfoQuantLinhaAlterada;
    // The same line as the dialog showed it: its write goes only over that.
    std::optional<ComoLido> InfoQuantLinhaLida;
    // A return the supervisor vouched for (switch 372): the release goes on
    // the line the add makes, right after it (empty user: none asked).
    QString InfoQuantLiberadorUsuario;
    QString InfoQuantLiberadorSenha;
};
extern InfoQuantVendaVariaveis InfoQuant;
inline void InfoQuantReiniciar() { InfoQuant = InfoQuantVendaVariaveis{}; }

// What the dialog needs of the sale screen: opening a sale when none is open.
struct InfoQuantGanchos {
    std::function<void()> VendaIncluir;
};
extern InfoQuantGanchos InfoQuantVendaGanchos;

// --- Rules without widgets ---------------------------------------------------

// Colours of the message panel, Windows numbers (blue-green-red).
constexpr int kCorAviso = 0x4080FF;     // orange: a warning
constexpr int kCorRecusa = 0x0000FF;    // red: a refusal
QColor CorWindows(int bgr);

// Height of the message panel for a text of this many characters.
int MensagemPainelAltura(int caracteres);

// The line's figures as the fields show them.
struct ItemValores {
    Money quantidade, unitario, percentual, desconto, total;
    Money bruto() const { return quantidade * unitario; }
};
// Total from the gross; a percentage other than 0 recomputes the amount.
void ItemTotalCalcular(ItemValores& v);
// Leaving the discount amount: the percentage follows the amount.
void ItemDescontoSair(ItemValores& v);
// Leaving the total: a total below the gross becomes a discount. The unit
// price sent is the price table's, so a total above the gross cannot raise
// it: the total goes back to the gross, without discount.
void ItemTotalSair(ItemValores& v);

// The stock check of a sale.
struct EstoqueAviso {
    bool mostrar = false;
    QString texto;
    int cor = kCorAviso;
    bool confirmar = true;
    bool depositos = false;       // the stock-by-deposit grid is loaded
    bool gradeVisivel = false;    // and shown (other shops hold stock)
};
EstoqueAviso EstoqueAvaliar(const Money& necessario, const Money& loja, const Money& outras, const QString& verQtd);

// The line a change of an existing item sets, with the values the document
// sends for it: the sale's line ITEM (a return's ITEMD), its quantity and, for
// a sale, its unit price, its discount and a custom description. A new line
// (item "0") gives nothing.
struct VendaItemDados;
std::optional<Db::Linha> VendaItemLinhaAlterada(const VendaItemDados& d);

// The wholesale refusal of the table-3 card.
QString AtacadoAvisoTexto(int limite, int quantidade);

// --- The dialog ----------------------------------------------------------------

class TFInfoQuantVenda : public QDialog {
    Q_OBJECT
public:
    explicit TFInfoQuantVenda(QWidget* parent = nullptr);

    // The returnable-sales list has a connection of its own.
    SqlConnection ADOCListagemVenda{QStringLiteral("ADOCListagemVenda")};
    SqlQuery ADOQVendas{&ADOCListagemVenda};

    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6;
    QComboBox* cxComboBox1;            // operation
    QComboBox* cxImageComboBox1;       // "Adicionar um Novo Item" / "Alterar Quantidde"
    QLineEdit* cxButtonEdit3;          // "Descrição do produto"
    QLineEdit* cxCurrencyEdit1;        // "Quant vendido"
    QLineEdit* cxCurrencyEdit2;        // "Vlr. Unitario" (shows the chosen table's price)
    QLineEdit* cxCurrencyEdit3;        // "Desconto%"
    QLineEdit* cxCurrencyEdit4;        // "Desconto $"
    QLineEdit* cxCurrencyEdit5;        // "Vlr. Total"
    QTableView* cxGrid1;               // "Tabela de Preço"
    TabelaModelo* cxGrid1CardView1;    // check, price, table name, discount, number
    QWidget* PainelDepositos;
    QTableView* cxGrid2;               // "Outras Lojas com estoque"
    TabelaModelo* cxGrid2TableView1;
    QLabel* cxGrid2Vazio;
    QTableView* cxGrid4;               // "Itens "
    TabelaModelo* cxGrid4CardView1;    // image, ITEM, QTD, DESCR, SAIDPRODVALUN, SAIDPRODVALDESC
    QPlainTextEdit* Memo1;             // message panel
    QPushButton* cxButton1;            // "Confirmar F10"
    QPushButton* cxButton2;            // "Cancelar F11"

    // Return side
    QWidget* PainelDevolucao;
    QLineEdit* cxButtonEdit1;          // sale of the return
    QAction *BotaoEncontrada, *BotaoNaoEncontrada, *BotaoVazio;
    QLabel* ListaTitulo;
    Grade* cxGrid3Grade;               // returnable sales: pick and history buttons, empty text
    QTableView* cxGrid3;               // its table
    TabelaModelo* cxGrid3TableView1;
    QWidget* PainelLiberacao;
    QLineEdit* cxTextEdit1;            // "Usuario para libera a devolução"
    QLineEdit* cxTextEdit2;            // "Senha"

    // The dialog's state, readable by tests.
    struct Valores {
        Money SAL, VALP, ESTQL, ESTQR;
        Money VAL[5], VDCT[5];
        QString TB[5];
        QString PRSN, OPT, PEDCOD, VERQTD, DEVCLI, DEVVEN, DESCSN, DESCRV, CHE, MEN;
        qint64 PEDDEV = 0;
        Money CUSMED, ULTCUS;
        QString VENDEDOR_DV;
    };
    Valores V;
    QString Operacao = QStringLiteral("V");
    QString ItemNumero = QStringLiteral("0");
    QString Cliente = QStringLiteral("0");
    QString TipoCodigo, TipoNome, TipoEncontrado = QStringLiteral("N");
    Money PrecoUnitario;              // the chosen table's price
    int TabelaNumero = 1;
    Money TabelaDesconto;
    int AtacadoLimite = 0;
    QString AtacadoFlag = QStringLiteral("N");
    int AtacadoImagem = -1;           // 151 below the threshold, 152 from it on
    bool ItensExistem = false;
    Money ItensQuantidade;            // sum of the product's lines in the sale
    Money LinhaQuantidade;            // quantity of the chosen line
    Money Necessaria;
    QString DescricaoEditavel = QStringLiteral("N");
    QString DescricaoPersonalizada;
    QString MensagemTexto;
    int MensagemCor = kCorAviso;
    Money Saldo;                      // returnable balance of the chosen sale
    QString VendedorDevolucao;
    ItemValores Item;

    void FormShow();
    void cxComboBox1Exit();
    bool TipoSaidaVerificar();
    void ValoresProdutoCarregar();
    void QuantidadeAtacadoLer();
    void ItensVendaCarregar();
    void ItensDevolucaoCarregar();
    void ItemLinhaSelecionar(int linha);
    void cxImageComboBox1PropertiesChange();
    void cxGrid1CardView1CellClick(int linha);
    void TabelaPrecoSelecionar(int tabela);
    void TabelaPrecoAplicar(int tabela);
    void ItemTotalCalcularTela();
    void cxCurrencyEdit3Exit();
    void cxCurrencyEdit4Exit();
    void cxCurrencyEdit5Exit();
    void cxCurrencyEdit1PropertiesChange();
    void SaldoVerificar();
    void EstoqueDepositoCarregar();
    void cxButtonEdit3KeyPress();
    void FormResize();
    void cxButton1Click();
    // Whether the line's card already holds every value the change sends.
    bool LinhaJaTem(const Db::Linha& l) const;
    // The line as the card shows it, read with the dialog (nullopt: not listed).
    std::optional<ComoLido> LinhaComoLida(const Db::Linha& l) const;
    void cxButton2Click();

    // Return side
    void VendasDevolucaoCarregar();
    void VendaDevolucaoSelecionar();
    void VendaDevolucaoEscolher(int linha);
    void SaldoDevolucaoVerificar();
    void DevolucaoHistoricoAbrir(int linha);

    // The quantity as typed: sets the field and runs its change handler.
    void QuantidadeDefinir(const Money& q);
    bool ConfirmarHabilitado() const;
    bool PainelVisivel() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void camposMostrar();
    void painelMostrar(const QString& texto, int cor);
    void painelEsconder();
    void procedimentoMensagem();
    void confirmarDefinir(bool habilitado);
    void alturaAjustar(int extra);
    void cartoesMontar();
    int devolucaoLinha(qint64 pedido) const;
    void botaoVenda(int qual);
    Money quantidadeCampo() const;
    Money ultimaQuantidade_;
    bool quantidadeVista_ = false;
    bool guarda_ = true;               // off while the program writes the sale-number field
};

extern TFInfoQuantVenda* FInfoQuantVenda;
