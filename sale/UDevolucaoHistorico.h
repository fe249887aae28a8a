#pragma once
// Return history ("Histórico de Devolução"): the returns already made against
// one earlier sale of a product. Read-only.
#include "platform/db/SqlConnection.h"
#include "platform/db/SqlQuery.h"
#include "platform/money/Money.h"

#include <QDialog>
#include <QString>

class QLabel;
class QTableView;
class TabelaModelo;

struct DevolucaoHistoricoVariaveis {
    QString DevolucaoHistProduto;
    qint64 DevolucaoHistPedido = 0;
    QString DevolucaoHistData;          // "DD/MM/YYYY HH:MM"
    QString DevolucaoHistItem;          // barcode + " - " + description
    QString DevolucaoHistQuantidade;
    Money DevolucaoHistSaldo;
};
extern DevolucaoHistoricoVariaveis DevolucaoHist;
inline void DevolucaoHistoricoReiniciar() { DevolucaoHist = DevolucaoHistoricoVariaveis{}; }

class TFDevolucaoHistorico : public QDialog {
    Q_OBJECT
public:
    explicit TFDevolucaoHistorico(QWidget* parent = nullptr);

    SqlConnection ADOCListagemDesvolucao{QStringLiteral("ADOCListagemDesvolucao")};
    SqlQuery ADOQDesvolucao{&ADOCListagemDesvolucao};

    QLabel *Label1, *Label2, *Label3, *Label4, *Label5;
    int Label3Imagem = -1;             // 72 with a balance, 75 without
    QTableView* cxGrid1;
    TabelaModelo* cxGrid1DBTableView1;
    QLabel* Rodape;                    // count, returned quantity and the money sums

    void FormShow();
};
