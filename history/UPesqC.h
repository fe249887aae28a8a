#pragma once
// The quote folder ("Pasta de Orçamentos"): the working company's quotes and
// pending documents the user may consult, with their items and the size
// quantities of the focused item. Re-opens a quote on the sale screen (F1),
// records its status (F2), cancels it through the sale actions dialog (F3)
// and prints or previews it (F4, F5, the menus).
#include "UPesqVendasSql.h"
#include "platform/db/SqlConnection.h"

#include <QDialog>
#include <QHash>
#include <QString>
#include <QTimer>
#include <array>

class DataHoraEdit;
class Grade;
class MenusImpressao;
class PesqLista;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class TabelaModelo;

// Outputs of the dialog.
struct PesqCDados {
    bool PesqCConfirmado = false;
    int PesqCPedido = 0;
};
extern PesqCDados PesqC;
inline void PesqCReiniciar() { PesqC = PesqCDados{}; }

class TFPesqC : public QDialog {
    Q_OBJECT
public:
    explicit TFPesqC(QWidget* parent = nullptr);
    ~TFPesqC() override;

    SqlConnection ADOCListagem{QStringLiteral("PesqC.ADOCListagem")};
    SqlConnection ADOCListProduto{QStringLiteral("PesqC.ADOCListProduto")};
    SqlConnection ADOCExecut{QStringLiteral("PesqC.ADOCExecut")};
    SqlConnection ADOCBase{QStringLiteral("PesqC.ADOCBase")};

    DataHoraEdit *cxDateEdit1, *cxDateEdit2;   // "De", "ate"
    QLineEdit *EditCliente, *EditRetirado, *EditPedido, *EditVendedor, *EditIndicador, *EditObs, *EditTipo, *EditCodBarras, *EditDescricao;
    QLabel* LabelIndicador;
    QComboBox* cxStatus;                    // "Tipo Status": Aguardando, Concluido, Todos
    QPushButton* SBPesquisar;
    QToolButton *SBAlterar, *SBStatus, *SBExcluir, *SBVisualizar, *SBImprimir, *SBAnterior, *SBProximo, *SBSair;
    Grade* cxGrid1;
    QLabel* LabelDesatualizada;     // the list's rows are not current: its last reload failed
    TabelaModelo* IBQSaida;
    Grade* cxGrid2;
    TabelaModelo* IBQProd;
    std::array<QLineEdit*, 13> Grades{};    // "G 01" to "G 13"
    std::array<QLabel*, 13> GradesRotulos{};
    QPlainTextEdit* Memo1;                  // the last search statement
    MenusImpressao* Menus;
    QTimer Timer1;

    PesqChaves Chaves;
    PesqColunas Colunas;
    QString BaseSql, FiltroSql, ProdutoSql, Ordem = QStringLiteral("PEDIDO");
    // The keys of an opening settle a moment before a write runs.
    bool Pronto = false;
    bool Pesquisado = false;

    void FormShow();
    void Preparar();                // the switches, columns and print menus the search and the writes start from
    void SBPesquisarClick();
    void SBAlterarClick();     // F1, double click, Enter in the list
    void SBStatusClick();      // F2
    void SBExcluirClick();     // F3
    void SBVisualizarClick();
    void SBImprimirClick();
    void Mover(int passo);
    void SBSairClick();
    // A key released in "De": F2 re-opens, F3 cancels, F6 and F7 are the
    // "Visualizar F4" and "Imprimir F5" buttons.
    void DeTeclaSolta(int tecla);
    void OrcamentoMostrar();   // items of the focused quote
    void GradeItemMostrar();   // size quantities of the focused item

    PesqFiltros filtros() const;
    int linhaAtual() const;
    QVariant campo(const QString& nome) const;
    qint64 pedidoAtual() const;

protected:
    void done(int r) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void ListaAbrir(qint64 posicionar);
    bool teclaTratar(int tecla, Qt::KeyboardModifiers m);
    // The checks of a re-open or a cancellation; false after showing why not.
    bool Verificar(bool cancelar);
    // ALTERAR or EXCLUIR of the user on the focused quote's type.
    bool Direito(const QString& coluna);
    PesqLista* Lista = nullptr;
    QString sql_;
    PesqFiltros filtrosPesquisa_;
    int produtoOrigem_ = -1;
    qint64 mostradoPedido_ = -1;
};
