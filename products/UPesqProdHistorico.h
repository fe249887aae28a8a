#pragma once
// The product search's movement history ("Histórico de vendas/compras"):
// sales, purchase entries and returns of the focused product and, for the
// complete history, service-order requisitions, paint production, transfers
// and stock-audit corrections, newest first, in one UNION statement run on the
// page's own connection.
#include "platform/db/SqlConnection.h"
#include "platform/db/SqlQuery.h"

#include <QChar>
#include <QDate>
#include <QObject>
#include <QString>

class DataHoraEdit;
class Grade;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TabelaModelo;
class TFPesqProd;

// What the page's filters ask for.
struct HistoricoFiltro {
    qint64 produto = 0;
    QDate de, ate;                             // invalid: no limit
    QString cliente;                           // the name text, as typed
    QChar vendaEntrada = QLatin1Char('T');     // "Venda / Entrada": 'S', 'N', 'T'
    QChar estoque = QLatin1Char('T');          // "Estoque": 'S', 'N', 'T'
    QChar tipo = QLatin1Char('V');             // 'V' sales, 'E' entries, 'H' complete history
    bool consolidar = false;                   // every company and deposit
    int empresa = 0;                           // the working company
    qint64 deposito = 1;                       // its stock deposit (PARAMPROG.DEPOSITO)
};

// The whole statement, ordered by Data, newest first. The end date compares
// dates only, so the whole of that day is in.
QString HistoricoSql(const HistoricoFiltro& f);

// Columns of the history grid, in the order shown.
namespace HistColuna {
enum : int { Codigo = 0, Tipo, Data, CodCliente, Cliente, Unidade, Entrada, Saida, VlrUnit, VlrDesconto, VlrAcrecimo, VlrTotal, Vendedor, Total };
}

// The page: its filters and grid, built on the search's third tab.
class PesqProdHistorico : public QObject {
    Q_OBJECT
public:
    PesqProdHistorico(TFPesqProd& form, QWidget* pagina);

    SqlConnection ADOCHistorico{QStringLiteral("ADOCHistorico")};
    SqlQuery ADOQHistorico{&ADOCHistorico};

    DataHoraEdit *cxDateEdit1, *cxDateEdit2;
    QLineEdit* cxTextEdit1;
    QButtonGroup *cxRadioGroup3, *cxRadioGroup4, *cxRadioGroup5;
    QCheckBox* CheckBox1;
    QPushButton* cxBPesquisar;
    QLabel* Label7;
    Grade* cxGrid3;
    TabelaModelo* cxGrid3DBTableView1;

    qint64 ProdutoHistorico = 0;   // the product whose list is shown

    // The filters as they stand (the product is the search's focused one).
    HistoricoFiltro filtro() const;
    void HistoricoCarregar();
    // The page is shown: loads only when the focused product changed.
    void PaginaMostrar();
    // The value columns follow the search's cost column.
    void valoresVisiveis(bool visiveis);

private:
    TFPesqProd& f_;
};
