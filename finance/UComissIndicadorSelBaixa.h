#pragma once
// The referrer's commissioned sales ("Comissão Indicador Selecionar Baixa"):
// the sales whose VENDEXTR is the settlement's customer, with the commission
// each earned, so that the operator sees where the commission balance comes
// from, and prints it. Read-only: it writes and returns nothing.
#include "platform/db/SqlConnection.h"
#include "platform/db/StoredProc.h"
#include "platform/money/Money.h"

#include <QDate>
#include <QDialog>
#include <QString>

class Grade;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TabelaModelo;

struct ComissIndicadorVariaveis {
    int ComissIndicadorCliente = 0;           // the referrer's customer code
    Money ComissIndicadorPercentual;          // CLIENTE.PCOMISS; 0: the sale's own rules
    bool ComissIndicadorConsolidar = false;   // initial state of "Consolidar"
};
extern ComissIndicadorVariaveis ComissIndicador;
inline void ComissIndicadorReiniciar() { ComissIndicador = ComissIndicadorVariaveis{}; }

// The commission column: the sale's own rules without a percentage; with one,
// the server's function for it (switch 51) or the sale total times the rate.
QString ComissaoIndicadorColuna(const Money& percentual, bool chave51);

enum class ComissaoStatus { APagar, Pagas, Todas };

// What the filters of the form hold, as typed values.
struct ComissaoIndicadorFiltro {
    qint64 cliente = 0;
    QString coluna;              // ComissaoIndicadorColuna
    bool consolidar = false;
    qint64 empresa = 0;          // the working company
    qint64 usuario = 0;          // the logged-in user, for "Consolidar"
    QDate de, ate;               // sale date; null: no limit
    QDate baixadoDe, baixadoAte; // commission payment date; null: no limit
    QString pesquisa;            // words that must appear in this order
    ComissaoStatus status = ComissaoStatus::APagar;
};

// The statement of one search in its four parts, so that the print runs
// exactly the same selection.
struct ComissaoIndicadorConsulta {
    QString selecao, filtros, status, ordem;
    QString sql() const { return selecao + filtros + status + ordem; }
    bool vazia() const { return selecao.isEmpty(); }
};
ComissaoIndicadorConsulta ComissaoIndicadorConsultaMontar(const ComissaoIndicadorFiltro& f);

// SP_PESQUISAS_CADASTROS takes at most this much of @SQL.
constexpr int ComissaoIndicadorSqlMaximo = 7000;

class TFComissIndicadorSelBaixa : public QDialog {
    Q_OBJECT
public:
    explicit TFComissIndicadorSelBaixa(QWidget* parent = nullptr);

    QLabel* LBTitulo;             // the referrer's name, in red
    QLineEdit* EditDe;            // "De"
    QLineEdit* EditAte;           // "ate"
    QLineEdit* EditBaixadoDe;     // "Baixado de"
    QLineEdit* EditBaixadoAte;    // "ate"
    QComboBox* CBStatus;          // "A pagar", "Pagas", "Todas"
    QCheckBox* CBConsolidar;      // "Consolidar"
    QLineEdit* EditPesquisar;     // "Pesquisar", with its button
    QAction* AcaoPesquisar;
    Grade* cxGrid1;
    TabelaModelo* Lista;
    QPushButton* BBImprimir;      // "Imprimir"
    QPushButton* BBFechar;        // "Fechar"

    StoredProc ADOSPPesquisa;            // SP_PESQUISAS_CADASTROS on TDM1's main connection
    ComissaoIndicadorConsulta Consulta;   // the last search

    // The list's columns.
    enum Coluna { Baixado, Data, DataBaixa, Codigo, Tipo, Cliente, Vendedor, VlrTotal, VlrComiss, Loja };

    void FormShow();
    void ComissaoIndicadorPesquisar();
    void BBImprimirClick();

protected:

private:
    QDate data(const QLineEdit* e) const;
};

extern TFComissIndicadorSelBaixa* FComissIndicadorSelBaixa;
