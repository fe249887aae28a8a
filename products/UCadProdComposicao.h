#pragma once
// The product form's tabs "Composição do produto" (the raw materials of one
// unit, MATPRIM_PROD, written at once; their total becomes the product's
// costs) and "Serviços Tercerizados" (PRODUTO_SERV_EXT, numbered per
// product). Statements are functions; CadProdComposicao wires the pages.
#include "platform/money/Money.h"

#include <QObject>
#include <map>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

class TFCadProd;
namespace report { class Report; }
class QComboBox;
class QLineEdit;
class QBoxLayout;
class QPushButton;
class QWidget;
class Grade;
class TabelaModelo;
class ValorEdit;

// --- Statements ------------------------------------------------------------------------------

QString ComposicaoListaSql();   // :PRO
QString SetoresSql();
QString AplicacoesSql();
QString MateriaPrimaSql(const QString& codBarra, qint64 produto);
// The type-ahead search handed to SP_PESQUISAS_CADASTROS as its @SQL.
QString MateriaPrimaBuscaSql(const QString& nome, qint64 produto);
class SqlConnection;
// Runs that search for the text of nome on the connection, fills m with barcode
// and name and drops grade below nome (abaixo pixels down on base) when it has
// rows, else hides it; used by every product type-ahead of the form.
// A button of the product form's pages; never auto-default, so Enter in a field does not press it.
QPushButton* CadProdBotao(QWidget* pai, QBoxLayout* l, const char* nome, const QString& texto);
void ProdutoBuscar(SqlConnection& c, QLineEdit* nome, qint64 produto, TabelaModelo* m, Grade* grade, QWidget* base, int abaixo);
// A row of the composition: every value a parsed number or a bound text.
struct ComposicaoLinha {
    qint64 materia = 0, produto = 0, setor = 0;
    std::optional<qint64> aplicacao;   // none: NULL
    QString unidade;
    Money quantidade, perca;
};
QString ComposicaoInserirSql(const ComposicaoLinha& l);
QString ComposicaoAtualizarSql(const ComposicaoLinha& l);
QString MateriaSetorSql(const ComposicaoLinha& l);
QString ComposicaoExcluirSql(qint64 materia, qint64 produto);
QString ComposicaoModeloSql(qint64 produto, qint64 grupo, qint64 subgrupo);
// "Custo perca" and "Vlr. Total" of the row being typed.
struct ComposicaoTotal {
    Money custoPerca, total;
};
ComposicaoTotal ComposicaoTotalCalcular(const Money& unitario, const Money& quantidade, const Money& perca);

// The report "Materia prima" of the composition as the list shows it: one line
// per raw material, the sums of quantity, unit cost and total, and the count.
struct MateriaPrimaImpressa {
    QString codBarra, nome;
    Money quantidade, unitario, total;
};
void MateriaPrimaRelatorioMontar(report::Report& r, const QString& produto, const std::vector<MateriaPrimaImpressa>& linhas);

QString ServicosSql();          // :PRO
// A new service numbered inside its batch, under a lock held to the insert's
// commit (one more than the product's last): :PRO, :DESCRI, :TITD01, :TITD02,
// :DESC01, :DESC02; answers SER, and @SER holds it.
QString ServicoInserirSql();
QString ServicoAtualizarSql();  // the same
QString ServicoExcluirSql();    // :PRO, :SER

// --- The pages -------------------------------------------------------------------------------

class CadProdComposicao : public QObject {
    Q_OBJECT
public:
    explicit CadProdComposicao(TFCadProd* form);

    // Composition
    QPushButton *SBIncMatPri, *SBAltMatPri, *SBExcMatPri, *SBAtualSub, *SBAntMatPri, *SBProxMatPri, *SBGravMatPri, *SBCancMatPri;
    QPushButton* SpeedButton3;       // "Imprimir"
    QLineEdit *Edit32, *ENomProd, *Edit33;
    ValorEdit *Edit34, *Edit35, *Edit36, *cxCurrencyEdit20, *cxCurrencyEdit21;
    QComboBox *ComboBox9, *cxLookupComboBox6;
    QWidget* Editores;
    Grade* cxGrid13;
    TabelaModelo* IBQMatPrim;
    Grade* DBGrid8;                  // the type-ahead's result
    TabelaModelo* ADOSPProd;
    qint64 MateriaPrima = 0;
    bool NovaLinha = false;
    // The sector each raw material's product had as this tab read it (0: none),
    // following the tab's own writes: a line's save sets it, only over it as read.
    std::map<qint64, qint64> SetoresLidos;
    // Services
    QPushButton *dxBarButton1, *dxBarButton2, *dxBarButton3, *dxBarButtonAnterior, *dxBarButtonProximo, *cxBConfirmar, *cxBCancelar;
    QLineEdit *ServDESCRI, *ServTITD01, *ServTITD02, *ServDESC01, *ServDESC02;
    Grade* cxGrid1;
    TabelaModelo* ADOQServExtr;

    void cxTabSheet7Show();
    void ComposicaoAbrir(qint64 materia = -1);
    void LinhaIniciar(bool nova);
    void ComposicaoProdutoObter();
    // The material's sector read again after another workstation changed it, and shown for the line.
    void setorMateriaLer(qint64 materia);
    void ComposicaoTotalMostrar();
    void MateriaPrimaBuscar();
    void MateriaPrimaEscolher();
    void SBGravMatPriClick();
    void SBExcMatPriClick();
    void SBCancMatPriClick();
    void SBAtualSubClick();
    void EditoresMostrar(int linha);
    void SpeedButton3Click();

    void cxTabSheet13Show();
    void ServicoIniciar(bool novo);
    void cxBConfirmarClick();
    // The services again, the one of this number focused.
    void ServicosMostrar(qint64 numero);
    void cxBCancelarClick();
    void ServicoExcluir();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void editando(bool sim);
    void servicoEditando(bool sim);
    QString servicosRegistro() const;
    int colunaMateria_ = -1;
    TFCadProd* f_;
    bool listasLidas_ = false;
    bool buscaLigada_ = false;
    bool servicoNovo_ = true;        // the editing inserts a new service (false: changes servicoNumero_)
    qint64 servicoNumero_ = 0;       // the service changed (0 for a new one until the server numbers it)
};
