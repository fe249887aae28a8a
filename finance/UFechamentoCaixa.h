#pragma once
// Cash closing with blind counting ("Fechamento de Caixa"), for the session's
// company and user. An empty form until the cash-register screens are built.
#include "platform/money/Money.h"

#include <QDialog>
#include <QString>

struct FechamentoCaixaSaida {
    bool FechamentoConferido = false;     // the count was accepted and the closing went through
    Money FechamentoValorContado;         // total counted; kept after the dialog is freed
    QString FechamentoCodigo = QStringLiteral("0");   // closing recorded, "0" when none
    QString FechamentoTexto;              // extra header line of the closing report
};
extern FechamentoCaixaSaida FechamentoCaixa;
inline void FechamentoCaixaReiniciar() { FechamentoCaixa = FechamentoCaixaSaida{}; }

class TFFechamentoCaixa : public QDialog {
    Q_OBJECT
public:
    explicit TFFechamentoCaixa(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* e) override;
};
