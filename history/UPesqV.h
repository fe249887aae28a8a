#pragma once
// The sales search ("Pesquisa de Vendas"): the working company's finished
// sales the user may consult, filtered by date, customer, number, seller,
// indicator, type, vehicle, observation, who collected and product; the items,
// payments, observation and occurrence of the focused sale; and the actions on
// it: pick it for the caller (F1), change its customer (F2), cancel it through
// the sale actions dialog (F3), print and preview it (F4, F5, the menus), the
// fiscal coupon, the carnê, the contract, the future delivery and the delivery
// of its pending products on the sale screen.
// Statements: UPesqVendasSql; menus: UMenusImpressao.
#include "UPesqVendasSql.h"
#include "platform/db/SqlConnection.h"
#include "platform/db/SqlQuery.h"

#include <QDialog>
#include <QHash>
#include <QString>
#include <QTimer>
#include <functional>

class DataHoraEdit;
class Grade;
class MenusImpressao;
class PesqLista;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;
class QPushButton;
class TabelaModelo;

// Inputs and outputs of the dialog.
struct PesqVDados {
    bool PesqVSelecao = false;      // in: pick mode; cleared when the form closes
    bool PesqVSelecionou = false;   // out
    int PesqVPedido = 0;            // out
};
extern PesqVDados PesqV;
inline void PesqVReiniciar() { PesqV = PesqVDados{}; }

// The supervisor's release of a customer change the server held back: its
// message, the description it returned and the sale; true when granted.
// Empty: the sale-release request dialog.
extern std::function<bool(const QString& mensagem, const QString& texto, qint64 pedido)> ClienteAlteracaoLiberar;

// A date typed as "dd/mm/aaaa"; null when empty or incomplete.
QDate PesqDataLer(const QString& texto);

class TFPesqV : public QDialog {
    Q_OBJECT
public:
    explicit TFPesqV(QWidget* parent = nullptr);
    ~TFPesqV() override;

    SqlConnection ADOCListagem{QStringLiteral("PesqV.ADOCListagem")};
    SqlConnection ADOCListProduto{QStringLiteral("PesqV.ADOCListProduto")};

    // Filters.
    DataHoraEdit *cxDateEdit1, *cxDateEdit2;   // "De data", "ate"
    QLineEdit *EditPlaca, *EditVeiculo, *EditCliente, *EditRetirado, *EditPedido, *EditVendedor, *EditIndicador, *EditObs,
        *EditTipo, *EditCodBarras, *EditDescricao;
    QLabel *LabelPlaca, *LabelVeiculo, *LabelIndicador;
    QPushButton* SBPesquisar;

    // Toolbar.
    QToolButton *SBSelecionar, *SBAlterarCliente, *SBExcluir, *SBVisualizar, *SBImprimir, *SBCupom, *SBAnterior, *SBProximo, *SBSair;

    Grade* cxGrid1;                 // the sales
    QLabel* LabelDesatualizada;     // the list's rows are not current: its last reload failed
    TabelaModelo* IBQSaida;
    QTabWidget* cxPageControl1;
    Grade* cxGrid2;                 // items, returned items and services
    TabelaModelo* IBQProd;
    Grade* cxGrid3;                 // informed payments
    TabelaModelo* ADOQParcel;
    QPlainTextEdit *MemoObs, *MemoOcorrencia;
    QPlainTextEdit *Memo1, *Memo2;  // the last search statements, the last item statement

    QMenu* PopupMenu1;              // the list's menu
    QAction *MenuAlterarCliente, *MenuExcluir, *MenuVisualizar, *MenuImprimir, *MenuCarne, *MenuContrato, *MenuEntregaFutura,
        *MenuEntregarProdutos, *MenuPromissoria, *MenuLiberar, *MenuImportar, *MenuSair;
    MenusImpressao* Menus;
    QTimer Timer1;

    PesqChaves Chaves;
    PesqColunas Colunas;
    QString BaseSql, FiltroSql, ProdutoSql, Ordem = QStringLiteral("PEDIDO");
    QString CupomEmpresa;
    // The keys of an opening settle a moment before a write runs.
    bool Pronto = false;

    void FormShow();
    void Preparar();                // the switches and columns the search and the writes start from
    bool Pesquisar();               // false when no search ran
    void SBPesquisarClick();
    void SBSelecionarClick();       // F1
    void SBAlterarClienteClick();   // F2
    void SBExcluirClick();          // F3
    void SBVisualizarClick();       // the preview menu at the mouse
    void SBImprimirClick();
    void SBCupomClick();
    // `caixaAntes`: the sale's newest receipt read before the question.
    void CupomVendaIniciar(int caixaAntes);
    void cupomRecusado(const QString& venda, const QString& motivo, int caixaAntes);
    void cupomAbrir(int recebimento, int empresa);
    // The coupon opened on the receipt a start made; one whose number is not known is told, never opened on 0.
    void cupomDoRecebimentoAbrir(const QString& venda, const QVariant& recebimento, int empresaCupom);
    void ClienteDadosAbrir();       // the customer cell's button
    void CarneClick();
    void ContratoClick();
    void EntregaFuturaClick();
    void EntregarProdutosClick();
    void Mover(int passo);          // F6 / F7
    void SBSairClick();
    void VendaMostrar();            // items and payments of the focused sale

    PesqFiltros filtros() const;
    int linhaAtual() const;
    QVariant campo(const QString& nome) const;
    qint64 pedidoAtual() const;
    // The typed filter of the last search, for the sold-products reports.
    void RelatorioFiltroDefinir();

protected:
    void done(int r) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void ListaAbrir(qint64 posicionar);
    void ListaRecarregar(qint64 posicionar);
    bool teclaTratar(int tecla, Qt::KeyboardModifiers m);
    bool direito(const QString& coluna, const QString& sql);
    bool VendaAlterarPermitir(qint64 pedido);
    PesqLista* Lista = nullptr;
    QString sql_;
    PesqFiltros filtrosPesquisa_;
    qint64 mostradoPedido_ = -1;
};
