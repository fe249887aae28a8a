#pragma once
// The read-only sale viewer ("Visualizar Venda"): one finished sale or quote
// with its totals, sold and returned items and their sizes, instalments,
// occurrence text, services and vehicle check list. It changes nothing.
#include "platform/db/SqlQuery.h"
#include "platform/db/StoredProc.h"

#include <QDialog>
#include <QString>
#include <array>

class Grade;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTextEdit;

struct VisulVendaEntrada {
    int VisulVendaPedido = 0;    // SAIDA.PEDIDO
    int VisulVendaEmpresa = 0;   // SAIDA.EMPCODIGO
};
extern VisulVendaEntrada VisulVenda;
inline void VisulVendaReiniciar() { VisulVenda = VisulVendaEntrada{}; }

// The header of the sale; the indicator is a registered customer with switch
// 217, an external salesperson otherwise.
QString VisulVendaCabecalhoSql(int empresa, int pedido, bool indicadorCliente);
// The quantity under each of the thirteen sizes: none where the size has no
// name (empty or two blanks).
std::array<QString, 13> VisulVendaTamanhos(const SqlQuery& nomes, const SqlQuery& quantidades);

class TFVisulVenda : public QDialog {
    Q_OBJECT
public:
    explicit TFVisulVenda(QWidget* parent = nullptr);

    QLabel* LBTitulo;            // "Nº", sale type and date
    QLabel* LBCliente;
    QLabel* LBVendedor;
    QLabel* LBIndicador;
    QLabel* LBRetirado;
    QTextEdit* MemoObservacao;
    std::array<QLabel*, 7> Totais{};   // Produtos, Serviços, Acrecimo, Frete, Descontos, Creditos, Total Liquido
    QTabWidget* Paginas;
    Grade* GradeItens;
    QWidget* FaixaTamanhos;      // "Tamanho:" and the thirteen sizes
    QLabel* LBTamanhoLegenda;
    std::array<QLabel*, 13> TamanhoNomes{};
    std::array<QLabel*, 13> TamanhoQuantidades{};
    QPushButton* BBDevolvidos;
    QPlainTextEdit* MemoOcorrencia;
    Grade* GradeServicos;
    Grade* GradeVistoria;
    Grade* GradeParcelas;
    QLabel* LBCodigo;            // "Código : "
    QLabel* LBData;              // "Data : "

    SqlQuery IBQPedido;
    SqlQuery ADOQParcel;
    StoredProc ADOSPListagemProd{nullptr, QStringLiteral("VENDA_PRODUTO_LISTAGEM")};

    void FormShow();
    // Shows the sizes of the focused item: sold, or returned.
    void TamanhosMostrar(bool devolvidos);
    void ServicosAbrir();
    void VistoriaAbrir();
};

extern TFVisulVenda* FVisulVenda;
