#pragma once
// "Impressão de Contrato": the sale's instalment contract. The sale's
// receivable instalments are summed up into the company's CONTRATO_VENDA row
// (the contract last printed there), from which the contract is laid out.
// Calling order: set Contrato's inputs, create the dialog, run it modally
// (ui::ModalExecutar).

#include "platform/db/SqlQuery.h"
#include "platform/money/Money.h"

#include <QDate>
#include <QDialog>
#include <QString>
#include <memory>

namespace report { class Report; }
class QLineEdit;
class QPushButton;

struct ContratoDados {
    int ContratoPedido = 0;        // the sale number
    QString ContratoCliente;       // the sale's customer code
    QString ContratoNotaFiscal;    // the sale's fiscal-note number
    QDate ContratoDataVenda;       // SAIDATA
};
extern ContratoDados Contrato;
inline void ContratoReiniciar() { Contrato = ContratoDados{}; }

// The contract's texts from the instalment summary.
struct ContratoValores {
    QString VALTOT, VALTEX, PARCEL, DIAVEN, MESINI, MESFIN;
};
// The count and its words: "1 (uma)" ... "31 (trinta Uma)"; above 31 the digits alone.
QString ContratoParcelas(int quantidade);
ContratoValores ContratoValoresMontar(int quantidade, const QDate& primeiro, const QDate& ultimo, const Money& total);
// The company's row written or replaced, one batch; the texts quoted.
QString ContratoGravarSql(int empresa, int pedido, qint64 cliente, const ContratoValores& v, const QString& notaFiscal,
                          const QString& dataContrato);
extern const QString ContratoSql;       // :COD
extern const QString ContratoProdSql;   // :EMPCODIGO, :PEDIDO
// The contract laid out from the row of ContratoSql, the seller's record and the sale's items.
std::unique_ptr<report::Report> ContratoRelatorio(const SqlQuery& contrato, const SqlQuery& empresa, const SqlQuery& itens);

class TFContrato : public QDialog {
    Q_OBJECT
public:
    explicit TFContrato(QWidget* parent = nullptr);

    QLineEdit* EditNotaFiscal;   // "Nota Fiscal :"
    QPushButton* BBImprimir;     // "Imprimir"
    QPushButton* BBVisualisar;   // "Visualisar"

    SqlQuery ADOQContrato;
    SqlQuery ADOQProd;

    void FormShow();
    // Both buttons; the dialog closes afterwards, unless the server failed.
    void ContratoImprimir(bool impressora);
};

extern TFContrato* FContrato;
