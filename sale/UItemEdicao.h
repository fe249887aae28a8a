#pragma once
// The open sale's items on the sale screen: the list, the current line in the
// item fields, the changes typed into them, the customer's last purchase and
// the line's sizes. The widgets come in through ItensTela, so the logic runs
// the same on the form and in tests; a null widget is skipped.
#include "UVendaTotais.h"
#include "platform/money/Money.h"

#include <QString>
#include <optional>
#include <QStringList>
#include <QVariantList>
#include <array>
#include <functional>

class QComboBox;
class DataHoraEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class QTableView;
class QWidget;
class GradeVertical;
class TabelaModelo;
struct ResultSet;

// The list's columns in their design order.
namespace ItemColuna {
enum : int {
    Tipo, Item, CodBarra, Descricao, Unidade, Quantidade, QuantDevolucao, ValorUnitario, ValorDesconto, Status,
    Total, Marca, Grupo, MarkUp, Produto, DescrVari, Tintometria, Promocao, ValorPromo, DesMax, VlrMax, CodInterno,
    Cor, TabPreco, Ipi, IcmsSt, Quantas
};
}

// The current line as it was loaded.
struct ItemAtual {
    Money quantidade, valorUnitario, descontoValor, descontoPercentual, total;
    QString codBarra, descricao, unidade, codInterno, cor, status, marca, grupo;
    Money markup;
    QString descrVari, tintometria, promocao;
    Money valorPromo, desmax, vlrmax;
    QString infoQtd;
    Money ipi, icmsSt;
};

// A return line waiting for its release, and the release's answer.
struct DevolucaoLinha {
    QString produto, codBarra, nome, cliente, pedido;
    Money valorUnitario, quantidade;
};
struct DevolucaoLiberacao {
    bool liberada = false;
    QString indicador = QStringLiteral("0");
};

// The item entry's process-wide values.
struct ItensEstado {
    bool VendaItemAdicionado = false;   // an item has just been added
    bool VendaCriadaAqui = false;       // the open sale was opened here
    bool EntradaConcluida = true;       // the entry-done flag of the product field
    QString ItemProduto;
    QString ItemInformaQuantidade;
    QString VendaIndicador = QStringLiteral("0");
    int VendaTabelaPreco = 1;           // the sale's price table, sent as @TAB
    int ItemTabelaPreco = 1;
    Money PrecoTabela1, PrecoTabela2, PrecoTabela3, PrecoTabela4, PrecoPromocional;
    QString ItemAlteracao;              // change kind: Q V P D T N
    QString ItemValorNovo;
    bool ListaGravando = false;         // the list's focus handler must not react
    bool DescricaoEntrou = false;       // the description field was entered: typing there searches
    QString DescricaoPesquisa;          // the text the description search started from
    QString CodigoRecusado;             // the product code the server just refused, kept in the field
    bool ProdutoIncluindo = false;      // an add is running (its refusals move the focus)
    QString ProdutoVisto;               // product of the row last focused
    ItemAtual Item;
    // Switch 282 (last purchase hidden), read once per company.
    int UltimaCompraEmpresa = -1;
    bool UltimaCompraOculta = false;
    // Header values of a loaded sale kept for the payment page.
    QString CondicaoCarregada;
    Money ValorLiquidoCarregado, AcrescimoCarregado;
};

extern ItensEstado Itens;
inline void ItensEstadoReiniciar() { Itens = ItensEstado{}; }

// The widgets of the items page and what the item logic asks of the rest of
// the screen. Empty hooks do the plain thing noted beside them.
struct ItensTela {
    QLineEdit* Edit1 = nullptr;          // product code
    QLineEdit* Label1 = nullptr;         // description
    QLineEdit *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr, *Edit5 = nullptr, *Edit6 = nullptr;
    QComboBox* cxImageComboBox1 = nullptr;   // operation: data "V" / "D"
    QComboBox* ComboBox2 = nullptr;          // customer
    QComboBox* cxComboBox1 = nullptr;        // seller
    QComboBox* cxComboBox2 = nullptr;        // indicator
    QWidget* dxLayoutCVendedor = nullptr;
    QLineEdit* cxCurrencyEdit1 = nullptr;    // customer code
    QLineEdit* cxTextEdit2 = nullptr;        // "Retirado por"
    DataHoraEdit* cxDateEdit3 = nullptr;
    QPlainTextEdit* cxMemo2 = nullptr;       // barcode, colour and reference
    QPlainTextEdit* cxMemo3 = nullptr;       // observation
    TabelaModelo* cxGrid2TableView1 = nullptr;
    QTableView* cxGrid2 = nullptr;
    QLabel* Label5 = nullptr;                // sale number
    QLabel* Label6 = nullptr;                // last purchase
    QLabel* Label7 = nullptr;                // unit price with discount
    QLabel* Label24 = nullptr;               // promotional price
    QWidget* BBVisuEstoque = nullptr;
    QWidget* BBExcluirProdConsg = nullptr;
    QWidget* dxLayoutCQtd = nullptr;
    QWidget* dxLayoutQtd = nullptr;          // the quantity field's item
    QWidget* Label1Cor = nullptr;            // first button of the description
    QWidget* Label1Descricao = nullptr;      // second button of the description
    QWidget* cxCBLoja = nullptr;
    QLabel* dxLayoutControl1Item5 = nullptr;    // the price-table button's caption, "TB 1" to "TB 4"
    QStackedWidget* cxPageControl1 = nullptr;
    QWidget* cxTabSheet2 = nullptr;
    QWidget* dxLayoutTamanho = nullptr;
    std::array<QWidget*, 13> dxLayoutTamanhoN{};
    std::array<QLineEdit*, 13> cxCTam{};
    GradeVertical* cxVerticalGrid3 = nullptr;   // payment summary (customer row)
    TotaisTela totais;

    std::function<void(QWidget*)> Focar;                 // FocoDefinir
    std::function<bool()> ConexaoVerificar;              // reachable
    std::function<void()> Totalizar;                     // VendaSomarProduto(totais)
    std::function<bool(QString& tipo)> OperacaoEscolher; // the operation-type dialog; none: refused
    std::function<void()> VendaCancelar;                 // the cancel button
    std::function<void()> TipoSaidaCarregar;             // the sale type's settings
    std::function<void(bool)> VendaAbertaMarcar;         // Venda.VendaAberta
    std::function<void()> PagamentoReiniciar;            // per-sale figures of the payment page
    std::function<void()> ClienteAnexar;                 // the customer attached again
    std::function<void()> VendedorIndicadorMostrar;      // seller code and indicator name of a loaded sale
    std::function<void(const QString&)> IndicadorMostrar;   // the indicator's name by code
    std::function<void()> QuantidadeDialogo;             // the quantity button
    std::function<DevolucaoLiberacao(const DevolucaoLinha&)> DevolucaoLiberar;   // none: not released
    std::function<void()> Avancar;                       // the advance button

    // Inside an ItensCaminho only the last field asked for is kept, and focused at its end.
    void focar(QWidget* w) const;
    bool conexao() const { return !ConexaoVerificar || ConexaoVerificar(); }
    void totalizar();
    int linhaFocada() const;
};

// One walk of the item path (an add, a line read back): each field it would
// focus on the way runs that field's handlers when focus leaves it, so the
// focus asked for is kept and given once, to the last field asked, when the
// outermost walk ends (an error included).
class ItensCaminho {
public:
    ItensCaminho();
    ~ItensCaminho();
    ItensCaminho(const ItensCaminho&) = delete;
    ItensCaminho& operator=(const ItensCaminho&) = delete;
};

// The list's row from a row of the list query (its own columns TIPO and QUANTDV).
QVariantList ItemLinhaMontar(const ResultSet& rs, int linha);
// The statement that loads one line: a sale line by item, a return line by product.
QString ItemLinhaSql(const QString& operacao, int empresa, int pedido, int item, int produto, int tipoVenda);
// The amounts of one line (its quantity, unit price and discount) as the server holds them now; nullopt: gone.
std::optional<ItemAtual> VendaLinhaLer(const QString& operacao, int empresa, int pedido, int item, int produto);

void ItemCarregar(ItensTela& t);
void ItensLimpar(ItensTela& t);
void ItensCarregar(ItensTela& t);
void ItemFocadoMostrar(ItensTela& t);

// Applies the fields to the current line with the kind in Itens.ItemAlteracao;
// returns the status.
QString ProdutoAlterar(ItensTela& t);
void QuantidadeAlterar(ItensTela& t);

// The exit of an item field: sends a change only when the value differs from
// the one loaded.
enum class ItemCampo { Quantidade, ValorUnitario, DescontoPercentual, DescontoValor, Total, Descricao };
void ItemCampoSair(ItensTela& t, ItemCampo campo);

void UltimaCompraMostrar(ItensTela& t);
void GradeMostrar(ItensTela& t);

// Decimal places of a Windows number mask ("#,##0.00" -> 2).
int MascaraCasas(const QString& formato);
