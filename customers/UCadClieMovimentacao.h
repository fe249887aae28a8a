#pragma once
// The customer record's page "Movimentação de produtos": the person's sales
// with items and instalments, the products sold less those returned with the
// price's evolution and a print, the sales chart, the products bought from the
// person as a supplier and the vehicles. Nothing here writes.
#include "UCadClieFinanceiro.h"
#include "GraficoDesenho.h"
#include "platform/db/SqlQuery.h"
#include "platform/money/Money.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <vector>

class Grade;
class GradeVertical;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;
class TabelaModelo;
class TFCadClie;
namespace report { class Report; }

// A list of sale numbers typed by the operator ("12,15"), rewritten from the
// numbers read; "" for a blank text, nothing when it is not a list of numbers.
std::optional<QString> PedidosListaLer(const QString& texto);

struct VendasFiltroDados {
    int tipo = 0;             // "Venda", "Orçamento", "Todos"
    QString de, ate;          // "99/99/9999"; blank ones are left out
    QString tipoSaida, vendedor;
    int status = 0;           // "Ativa", "Cancelada"
};
HistoricoFiltro VendasFiltroMontar(const VendasFiltroDados& d);
QString VendasSql(int cliente, const QString& filtro);
// The instalments of one sale (:EMP, :PED).
QString VendaParcelasSql();

struct ProdutosVendidosFiltroDados {
    QString de, ate;
    int retirar = 0;          // "Ritira vendas" (not in), "Apenas as Vendas" (in)
    QString pedidos;
    QString descricao, codigoBarras, marca, grupo, cor;
    bool consolidar = false;  // "Consolidar Empresa": every company
    int empresa = 0;
    int financeiro = 2;       // "Sim", "Não", "Todos"
};
HistoricoFiltro ProdutosVendidosFiltroMontar(const ProdutosVendidosFiltroDados& d);
QString ProdutosVendidosSql(int cliente, const QString& filtro);
// The last unit value of a product: the net value over the net quantity; the
// sold one when the net quantity is 0; the returned one when nothing was sold; 0.
Money UltimoValorCalcular(const Money& quant, const Money& valor, const Money& quantDev, const Money& valorDev);
// The customer's sales of one product (:PRO, :CLI), newest first.
QString ProdutoVendasSql();
// A row's value in the named column; null when the statement has no such column.
QVariant MovimentoCampo(const ResultSet& rs, const QVariantList& linha, const char* coluna);
// The products-sold rows with ULT_VALOR added, as the list and the print show them.
void UltimoValorAcrescentar(ResultSet& rs);
// "Relatório de Produtos Comprados" on the rows of the products-sold statement.
void ProdutosVendidosRelatorioMontar(report::Report& r, ResultSet linhas, const QString& cliente, const QString& periodo);

// The chart's period "99/99/9999 99/99/9999": the end is the start when blank.
struct GraficoPeriodo {
    QDate de, ate;
    QString erro;             // the message when the field is blank or a date is invalid
};
GraficoPeriodo GraficoPeriodoLer(const QString& texto);
// The period's condition ("" for the whole history).
QString GraficoPeriodoSql(const GraficoPeriodo& p);
QString GraficoResumoSql(int empresa, int cliente, const QString& periodo);
QString GraficoSerieSql(int empresa, int cliente, const QString& periodo);
// Lines for several sales, bars for one.
GraficoSerie::Tipo GraficoTipo(int vendas);
struct GraficoMedias {
    Money dias, valor;
};
// Days between the first and the last sale over the count, and the total over
// the count; 0 without sales.
GraficoMedias GraficoMediasCalcular(const QDate& primeira, const QDate& ultima, qint64 vendas, const Money& total);

struct ComprasFiltroDados {
    QString de, ate;
    bool consolidar = false;
    int empresa = 0;
    int tipo = -1;            // none, "Entrada", "Ordem de Compra"
};
HistoricoFiltro ComprasFiltroMontar(const ComprasFiltroDados& d);
QString ComprasLinhasSql(int cliente, const QString& filtro);
QString ComprasProdutosSql(int cliente, const QString& filtro);

class TCadClieMovimentacao : public QObject {
    Q_OBJECT
public:
    TCadClieMovimentacao(TFCadClie* form, QWidget* pagina);

    QTabWidget* PageControlMov;
    QWidget *TSVendas, *TSProdVendidos, *TSGrafico, *TSProdComprados, *TSVeiculos, *TSCompras;
    // Sales.
    QComboBox *CBVendaTipo, *CBVendaStatus;
    QLineEdit *EditVendaDe, *EditVendaAte, *EditVendaTipo, *EditVendaVendedor;
    QPushButton* cxButton19;
    Grade *GradeVendas, *GradeVendaItens, *GradeVendaParcelas;
    TabelaModelo *ADOQVendas, *ADOQVendaItens, *ADOQVendaParcelas;
    // Products sold.
    QLineEdit *EditProdDe, *EditProdAte, *EditPedidos, *EditDescricao, *EditCodBarras, *EditMarca, *EditGrupo, *EditCor;
    QComboBox *CBRetirar, *CBConsolidar, *CBFinanceiro;
    QPushButton *SBClieProd, *cxButton18;
    Grade *GradeProdVendidos, *GradeProdVendas, *GradeProdParcelas;
    TabelaModelo *ADOQProdVendidos, *ADOQProdVendas, *ADOQProdParcelas;
    QWidget* GraficoPreco;     // "Evolução do Preço"
    // Sales chart.
    QPushButton *SBGrafComp, *SBPesqG, *SBLinha, *SBBarras;
    QLineEdit* EditPeriodo;
    QCheckBox *CKLegenda, *CK3D;
    GradeVertical* ResumoGrafico;
    QWidget* GraficoVendas;    // "Grafico de Compras"
    // Products bought.
    QLineEdit *EditCompDe, *EditCompAte;
    QCheckBox* CKConsolidarComp;
    QComboBox* CBCompTipo;
    QPushButton *BitBtn5, *BitBtn6;
    Grade *GradeProdComprados, *GradeCompraLinhas;
    TabelaModelo *ADOQProdComprados, *ADOQCompraLinhas;
    // Vehicles.
    Grade* GradeVeiculos;
    TabelaModelo* ADOQVeiculos;

    void TabSheet3Show();
    void cxButton19Click();
    void SBClieProdClick();
    void cxButton18Click();
    void SBGrafCompClick();
    void SBPesqGClick();
    void BitBtn5Click();
    void BitBtn6Click();
    // The chart drawn last, as the operator may switch it.
    const GraficoSerie& serieVendas() const { return serieVendas_; }

private:
    void vendaMostrar();
    void produtoMostrar();
    void produtoVendaMostrar();
    void produtoVendaAbrir(int linha);
    void veiculosAbrir();
    void compraLinhasMostrar();
    void graficoMontar(const QString& periodo);
    void graficoDesenhar(QWidget* lugar, QWidget*& grafico, const char* nome, const QString& titulo, const GraficoSerie& s);
    // The sales chart, flat or in 3D as "3D" says.
    void vendasDesenhar();
    bool filtroValido(const HistoricoFiltro& f);
    void parcelasCarregar(TabelaModelo* m, int empresa, int pedido);
    ProdutosVendidosFiltroDados produtosFiltro() const;

    TFCadClie* form_;
    bool margemLida_ = false;
    GraficoDesenho* desenho_ = nullptr;
    GraficoDesenho* desenho3d_ = nullptr;   // loaded the first time "3D" is switched on
    QWidget* graficoVendas3d_ = nullptr;
    QWidget *graficoVendas_ = nullptr, *graficoPreco_ = nullptr;
    GraficoSerie serieVendas_;
    std::vector<QVariantList> compraLinhas_;   // every purchase line; each product shows its own
};
