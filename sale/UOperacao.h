#pragma once
// Operation dialog ("Operação"): chooses the sale type among those the user may use.
#include <QDialog>

class QComboBox;
class QPushButton;

struct OperacaoVariaveis {
    int OperacaoTipo = 0;              // in: the proposed type; out: the chosen TIPSAID
    bool OperacaoConfirmada = false;   // out: cleared at show
};
extern OperacaoVariaveis Operacao;
inline void OperacaoReiniciar() { Operacao = OperacaoVariaveis{}; }

class TFOperacao : public QDialog {
    Q_OBJECT
public:
    explicit TFOperacao(QWidget* parent = nullptr);

    QComboBox* cxComboBox1;
    QPushButton* BBConfirmar;   // "Confirmar (F10)"
    QPushButton* BBCancelar;    // "Cancelar (F11)"

    void FormShow();
    void BBConfirmarClick();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
};

extern TFOperacao* FOperacao;
