#pragma once
// The print and preview menus of the sales search and of the quote folder:
// the company's enabled sale print models (EMPRESA_MENU_IMPRESSAO, module 1,
// or the lowest company that has rows), the default print and preview models,
// and the sold-products reports of the current search.
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

class QAction;
class QMenu;
class QWidget;
class SqlQuery;

// What a menu entry asks of the print module, the parameters already set.
enum class PesqImpressao { Modelo, Formula, Carne, ProdutosVenDev, ProdutosVenDevClie, ProdutosVenDevVenda };
// Runs it on TDMPrint; tests replace it to see what was asked for.
extern std::function<void(PesqImpressao, int modelo)> PesqImpressaoExecutar;
void PesqImpressaoExecutarReiniciar();

// Codes 1 to 20: the model's description where it is enabled, 'N' otherwise.
struct MenuModelos {
    std::array<QString, 21> imp, vis;
    int imppd = 0, vispd = 0;
};
// The statement of ADOQMenuImpressaoEmp (parameter :EMP).
QStringList MenuImpressaoSql();
MenuModelos MenuModelosLer(const SqlQuery& q);
// Whether a code has a sale print routine (1 to 16 and 18).
bool ModeloTemRotina(int codigo);

class MenusImpressao : public QObject {
    Q_OBJECT
public:
    // `vendas`: the sales search (carnê and tint-formula entries, "Relatório por Venda").
    MenusImpressao(QWidget* dono, bool vendas);

    QMenu* PopupMenu4;            // print
    QMenu* MenuVisualizar;        // preview: PopupMenu2 of the sales search, PopupMenu1 of the folder
    std::array<QAction*, 19> ImpCod{}, VisCod{};   // index = model code; 17 only in the sales search
    QAction* ImpFormula = nullptr;
    QAction* VisForma = nullptr;
    int ModeloImpressao = 0;      // imppd
    int ModeloVisualizacao = 0;   // vispd

    // The focused document's number; 0 when there is none.
    std::function<qint64()> Documento;
    // Hands the last search's filter to the reports.
    std::function<void()> FiltroDefinir;

    void MenusImpressaoMontar();
    void ModeloPadraoImprimir() { ModeloPadrao(true); }
    void ModeloPadraoVisualizar() { ModeloPadrao(false); }
    // The print parameters of the focused document; false when there is none.
    bool ParametrosDefinir(bool direto);

private:
    void ModeloPadrao(bool direto);
    void Modelo(int codigo, bool direto);
    void Relatorio(PesqImpressao r, bool direto);
    void RelatoriosAdicionar(QMenu* m, bool direto);
    bool vendas_;
};
