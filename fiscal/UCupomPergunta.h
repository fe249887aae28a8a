#pragma once
// The coupon question: which of the user's shops issues the fiscal coupon of a
// finished sale. The sale screen and the sales search open it and start the
// cash receipt for the shop it answers.
#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QPushButton;

struct CupomPerguntaVariaveis {
    QString CupomPerguntaModelo;          // in: fiscal model; "59" asks for the SAT coupon
    bool CupomPerguntaConfirmado = false; // out: cleared at every show
    QString CupomPerguntaEmpresa;         // out: EMPCODIGO of the chosen shop
};
extern CupomPerguntaVariaveis CupomPergunta;
inline void CupomPerguntaReiniciar() { CupomPergunta = CupomPerguntaVariaveis{}; }

// The question line for a model.
QString CupomPerguntaTexto(const QString& modelo);

class TFCupomPergunta : public QDialog {
    Q_OBJECT
public:
    explicit TFCupomPergunta(QWidget* parent = nullptr);

    void BBConfirmarClick();

private:
    void FormShow();
    void LojasCarregar();

    QLabel* LPergunta;
    QComboBox* CBLoja;
    QPushButton* BBConfirmar;
    QPushButton* BBCancelar;
};

extern TFCupomPergunta* FCupomPergunta;
