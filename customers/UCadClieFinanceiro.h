#pragma once
// The customer record's history pages "Financeiro" (open receivables with the
// charges due today, settlements, cheques) and "Nota Fiscal". Nothing here writes.
#include "platform/money/Money.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantMap>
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

// The company's charges on an overdue instalment.
struct EncargosRegra {
    Money multa, mora;        // percent; mora per month
    int diasAtraso = 0;       // days of grace
    bool composto = false;
};
struct Encargos {
    Money multa, juros;
};
// Fine and interest of an instalment due on `vencimento`, on `hoje`: nothing
// within the grace days; each value rounded to four places, ties to even.
Encargos EncargosCalcular(const EncargosRegra& r, const Money& valor, const QDate& vencimento, const QDate& hoje);

// The open titles of the customer; hidden ones only for a user with right 225.
QString TitulosAbertosSql(int cliente, bool ocultosVisiveis);

// A history search's condition, or the field whose date did not convert.
struct HistoricoFiltro {
    QString sql;
    QString campoInvalido;
};
struct BaixasFiltroDados {
    bool ocultosVisiveis = false;
    QString de, ate;          // "99/99/9999"; blank ones are left out
    QString documento;
    QString baixa;            // 'S', 'N' or "" (all)
};
HistoricoFiltro BaixasFiltroMontar(const BaixasFiltroDados& d);
QString BaixasListaSql(int cliente, const QString& filtro);
QString BaixasTotaisSql(int cliente, const QString& filtro);

struct ChequesFiltroDados {
    int situacao = 0;         // "Caixa", "Custodia", "Deposito", "Descontado", "Devolvido", "Repassado", "Todos"
    int status = 0;           // "Aberto", "Liquidado", "Todos"
    int tipo = 2;             // "A vista", "Pre datado", "Todos"
    int cheque = 2;           // "Proprio", "Terceiro", "Todos"
    bool restrito = false;    // the restricted cheque view hides deleted cheques
};
QString ChequesSql(int cliente, const ChequesFiltroDados& d);

struct NotasFiltroDados {
    bool consolidar = false;
    int empresa = 0;
    int emitidas = 1, pedido = 2, canceladas = 1;   // "Sim", "Não", "Todas"
    QString de, ate, numero, modelo, natureza;
};
HistoricoFiltro NotasFiltroMontar(const NotasFiltroDados& d);
QString NotasSql(int cliente, const QString& filtro);

class TCadClieFinanceiro : public QObject {
    Q_OBJECT
public:
    TCadClieFinanceiro(TFCadClie* form, QWidget* pagina, QWidget* paginaNotas);

    QTabWidget* PageControlFinanceiro;
    QWidget *TSTitAberto, *TSTitBaixados, *TSCheques;
    // Open receivables.
    Grade *GradeTitulos, *GradeParcelas;
    TabelaModelo *ADOQTitulos, *ADOQParcelas;
    GradeVertical* ResumoAberto;
    // Settlements.
    QLineEdit *EditBaixaDe, *EditBaixaAte, *EditBaixaDocumento;
    QComboBox* CBBaixa;
    QPushButton* BBPesqBaixa;
    Grade* GradeBaixas;
    TabelaModelo* ADOQBaixas;
    GradeVertical* ResumoBaixas;
    // Cheques.
    QComboBox *CBChequeSituacao, *CBChequeStatus, *CBChequeTipo, *CBChequeProprio;
    QPushButton* BBPesqCheque;
    Grade* GradeCheques;
    TabelaModelo* ADOQCheques;
    // Fiscal documents.
    QCheckBox* CKConsolidar;
    QComboBox *CBNFEmitidas, *CBNFPedido, *CBNFCanceladas;
    QLineEdit *EditNFDe, *EditNFAte, *EditNFNumero, *EditNFModelo, *EditNFNatureza;
    QPushButton* BBPesqNF;
    Grade* GradeNotas;
    TabelaModelo* ADOQNotas;

    void TabSheet7Show();
    void SBTitAbertClick();
    void SBBaixasClick();
    void SBPesqCheqClick();
    void SBPesqClick();

private:
    void parcelasMostrar();
    TFCadClie* form_;
    std::vector<QVariantMap> parcelas_;
    // Rows of parcelas_ per title, made once per load: moving between titles reads only its own.
    QHash<QString, std::vector<int>> parcelasPorTitulo_;
};
