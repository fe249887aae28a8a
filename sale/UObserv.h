#pragma once
// Observation dialog ("Observação"): edits the observation of the open sale.
#include <QDialog>
#include <QPoint>
#include <QString>

class QPlainTextEdit;
class QToolButton;

struct ObservVariaveis {
    QString ObservVendaPedido;   // in: the sale number
};
extern ObservVariaveis Observ;
inline void ObservReiniciar() { Observ = ObservVariaveis{}; }

class TFObserv : public QDialog {
    Q_OBJECT
public:
    explicit TFObserv(QWidget* parent = nullptr);

    QPlainTextEdit* cxMemo1;     // "Observação da venda"
    QToolButton* BBConfirmar;    // "Confirmar"
    QToolButton* BBCancelar;     // "Cancelar"

    void FormShow();
    void BBConfirmarClick();

protected:
    // A drag anywhere on the window's own area moves the window.
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QString condicao() const;
    QPoint arrasto_;
    bool arrastando_ = false;
};

extern TFObserv* FObserv;
