#pragma once
// Overdue deliveries: the count that makes the "Entregas" button blink and
// the dialog that lists the company's open scheduled deliveries.
#include "platform/db/SqlConnection.h"
#include "platform/db/SqlQuery.h"

#include <QDialog>
#include <QString>

class QLabel;
class QTableView;
class QTimer;
class QToolButton;
class TabelaModelo;

// The count of the company's overdue deliveries. comCadastros adds the joins of
// the customer and payment-form tables, as the screen's timer sends it.
QString EntregasContagemSql(int empresa, bool comCadastros);
// The list of the company's open scheduled deliveries, overdue or not.
QString EntregasListaSql(int empresa);
// Runs the timer's count on the shared pair.
int EntregasAtrasadasContar();
// "Estamos com 1 entrega em atraso", "... N entregas em atraso", or empty.
QString EntregasLegenda(int quantidade);

// The button's blink: the count starts or stops the blink timer, and each
// blink tick swaps the button's image between the warning and none.
class EntregasAviso : public QObject {
    Q_OBJECT
public:
    EntregasAviso(QToolButton* botao, QTimer* piscar, QObject* parent = nullptr);
    // TimerEntregaTimer: counts and starts or stops the blink.
    void contar();
    // TimerEntregaB: swaps the image.
    void piscar();
    bool aceso() const { return aceso_; }

private:
    QToolButton* botao_;
    QTimer* piscar_;
    bool aceso_ = false;
};

class TFEntregas : public QDialog {
    Q_OBJECT
public:
    explicit TFEntregas(QWidget* parent = nullptr);

    SqlConnection ADOCListagemEntregas{QStringLiteral("ADOCListagemEntregas")};
    SqlQuery ADOQEntregas{&ADOCListagemEntregas};

    QLabel* cxImage1;
    QLabel* dxLayoutControl1Item1;      // the overdue count's caption
    QTableView* cxGrid1;
    TabelaModelo* cxGrid1DBTableView2;

    void FormShow();
};

extern TFEntregas* FEntregas;
