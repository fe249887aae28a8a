#pragma once
// Relation groups of products: a group is a number (CODREL) shared by rows of
// PRODUTO_RELACIONADOS, one per member, of type 'S' similar or 'R' sold
// together. The dialog "Produtos similares" finds candidates and adds them
// (page 1), joins members of another product's groups (page 2) and takes a
// product out of its groups (page 3). Every batch that writes runs in one
// transaction, and a new group number is taken under lock, so two
// workstations relating products at once cannot share a number.
#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class Grade;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TabelaModelo;

// Inputs and outputs, set by the caller before the dialog runs.
struct ProdRelacDadosT {
    QChar ProdRelacModo = QLatin1Char('P');   // 'P' search and add, 'I' join a group, 'E' remove groups
    qint64 ProdRelacProdutoPrincipal = 0;     // the product being edited
    QString ProdRelacProdutoSimilar = QStringLiteral("0");   // the other product ('I')
    QString ProdRelacProdutoGrupos;           // the product whose groups page 3 shows ('E')
    QString ProdRelacCodBarra, ProdRelacDescricao;
    QChar ProdRelacTipo = QLatin1Char('R');   // type of new rows: 'S' or 'R'
    QString Legenda;                          // the caption the caller gives
    bool ProdRelacAlterado = false;           // out: relation rows were written
};
extern ProdRelacDadosT ProdRelac;
inline void ProdRelacReiniciar() { ProdRelac = ProdRelacDadosT{}; }

// --- Statements ---------------------------------------------------------------------
// Numbers go in as digits, typed texts quoted, the type as one letter.

// The search page's filters: barcode, reference, brand, name, group, subgroup.
struct RelacFiltros {
    QString codBarra, ref, marca, descricao, grupo, subgrupo;
};
// Active products not yet related to the principal (parentes false), or those
// already related to it with the type of their first row (parentes true).
QString RelacCandidatosSql(qint64 principal, const RelacFiltros& f, bool parentes);
// The groups of a product (page 3's cards).
QString RelacGruposSql(qint64 produto);
// The active members of one group.
QString RelacGrupoMembrosSql(qint64 grupo);
// Every membership row of the other product's groups, less its own.
QString RelacMembrosSql(qint64 outro);
// The outro joins the principal's group, or both start a new one.
QString RelacParSql(qint64 principal, qint64 outro, QChar tipo);
// The pair written under its record's rule: after a lost answer the server is
// read for the pair in one group, never written twice.
void RelacParGravar(qint64 principal, qint64 outro, QChar tipo);
// The member leaves the group it shares with the principal.
QString RelacRetirarSql(qint64 principal, qint64 membro);
// Every row of the product: a group of one is dissolved.
QString RelacDissolverSql(qint64 produto);
// Takes the member out and dissolves what would leave the principal alone, in one transaction.
QString RelacRetirarDissolverSql(qint64 principal, qint64 membro);
// Takes the member out of the group it shares with the principal, and the
// principal's own row too when nobody active stays beside it: one transaction.
void RelacRetirarGravar(qint64 principal, qint64 membro);
// One product out of one group; a group left with one member is dissolved.
QString RelacGrupoRetirarSql(qint64 grupo, qint64 produto);
// Every member of the other group chosen: the principal's group and the other
// merge under the lower number, or the principal joins the other group.
QString RelacUnirTodosSql(qint64 principal, qint64 outro, qint64 grupoOutro, QChar tipo);
// Some members chosen (group, product of each chosen row): each joins the
// principal's group, or a new one holding the principal.
QString RelacUnirAlgunsSql(qint64 principal, QChar tipo, const QList<QPair<qint64, qint64>>& escolhidos);
// 'N', 'S', 'D' as the lists show them.
QString RelacIndicadorTexto(const QString& v);

// --- The dialog ----------------------------------------------------------------------

class TFProdutoRelacinamentos : public QDialog {
    Q_OBJECT
public:
    explicit TFProdutoRelacinamentos(QWidget* parent = nullptr);

    QTabWidget* cxPageControl1;
    QWidget *cxTabSheet1, *cxTabSheet2, *cxTabSheet3;
    // Search page
    QLineEdit *cxButtonEdit1, *cxButtonEdit2, *cxButtonEdit3, *cxButtonEdit4, *cxButtonEdit5, *cxButtonEdit6;
    QPushButton* cxButton3;
    QButtonGroup* cxRadioGroup1;
    Grade* cxGrid1;                      // candidates
    TabelaModelo* ADOQPesquisa;
    Grade* cxGrid2;                      // the principal's relatives
    TabelaModelo* ADOQSimilaRelac;
    // Item page
    QLabel* Label1;
    QLineEdit *cxTextEdit1, *cxTextEdit2;
    Grade* cxGrid3;
    TabelaModelo* ADOQProdRelacionados;
    QCheckBox* cxCheckBox1;
    QPushButton *cxButton1, *cxButton2;
    // Group page
    QLabel* LabelGrupos;
    Grade* cxGrid4;                      // one row per group
    TabelaModelo* ADOQGrupos;
    Grade* cxGrid5;                      // members of the focused group
    TabelaModelo* ADOQProdGrupos;
    QLineEdit *cxTextEdit3, *cxTextEdit4;
    QPushButton *cxButton4, *cxButton5;

    void FormShow();
    void Pesquisar();
    void Adicionar(int linha);
    void Retirar(int linha);
    void ItensPreparar();
    void MarcarTodos(bool marcar);
    void Confirmar();
    void Cancelar();
    void GruposCarregar();
    void GrupoMembrosCarregar();
    void GrupoExcluir(int linha);
    void GrupoMembroRetirar(int linha);
    void ExcluirTodos();
    void Voltar();

private:
    void montar();
    RelacFiltros filtros() const;
    void listasCarregar(qint64 posicionarCandidato = 0, qint64 posicionarParente = 0);
    bool itensPreparados_ = false;
    RelacFiltros ultimos_;
};

// Runs the dialog (through the modal layer, so tests answer it).
void ProdutoRelacinamentosExecutar(QWidget* dono);
