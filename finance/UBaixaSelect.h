#pragma once
// Settlement of a customer's receivables ("Recebimento de titulos").
// An empty form until the settlement screens are built.
#include <QDialog>
#include <QString>

struct BaixaSelectEntrada {
    QString BaixaCliente;            // customer code as text
    QString BaixaClienteNome;
    QString BaixaClienteDocumento;   // CPF or CNPJ
};
extern BaixaSelectEntrada BaixaSelect;
inline void BaixaSelectReiniciar() { BaixaSelect = BaixaSelectEntrada{}; }

class TFBaixaSelect : public QDialog {
    Q_OBJECT
public:
    explicit TFBaixaSelect(QWidget* parent = nullptr);
};

extern TFBaixaSelect* FBaixaSelect;
