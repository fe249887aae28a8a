#pragma once
// "Informar Status do Orçamento": records why a quote was not closed, as the
// quote's next status entry (SEGORC 1, 2, ...) and its current reason.
#include <QDialog>
#include <QString>

class QComboBox;
class QPlainTextEdit;
class QPushButton;

struct StatusOrcDados {
    QString StatusOrcEmpresa;          // in: the quote's company
    QString StatusOrcPedido;           // in: the quote's number
    QString StatusOrcCodigo;           // in: written with the entry; no caller sets it
    bool StatusOrcConfirmado = false;  // out
};
extern StatusOrcDados StatusOrc;
inline void StatusOrcReiniciar() { StatusOrc = StatusOrcDados{}; }

class TFStatusOrcamento : public QDialog {
    Q_OBJECT
public:
    explicit TFStatusOrcamento(QWidget* parent = nullptr);

    QComboBox* cxComboBox1;       // "Motivo"
    QPlainTextEdit* cxMemo1;      // "Detalhar motivos"
    QPushButton *BBConfirmar, *BBCancelar;

    void MotivosCarregar();
    void BBConfirmarClick();

};
