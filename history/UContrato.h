#pragma once
// "Impressão de Contrato": the sale's instalment contract. Calling order: set
// Contrato's inputs, create the dialog, run it modally (ui::ModalExecutar).

#include <QDate>
#include <QDialog>
#include <QString>

struct ContratoDados {
    int ContratoPedido = 0;        // the sale number
    QString ContratoCliente;       // the sale's customer code
    QString ContratoNotaFiscal;    // the sale's fiscal-note number
    QDate ContratoDataVenda;       // SAIDATA
};
extern ContratoDados Contrato;
inline void ContratoReiniciar() { Contrato = ContratoDados{}; }

class TFContrato : public QDialog {
    Q_OBJECT
public:
    explicit TFContrato(QWidget* parent = nullptr);
};

extern TFContrato* FContrato;
