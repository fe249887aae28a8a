#pragma once
// The coupon question: which shop issues the fiscal coupon of a finished sale.
// The fiscal documents build its contents; the sale screen relies on its
// inputs and results.
#include <QDialog>
#include <QString>

struct CupomPerguntaVariaveis {
    QString CupomPerguntaModelo;          // in: fiscal model; "59" asks for the SAT coupon
    bool CupomPerguntaConfirmado = false; // out: cleared at every show
    QString CupomPerguntaEmpresa;         // out: EMPCODIGO of the chosen shop
};
extern CupomPerguntaVariaveis CupomPergunta;
inline void CupomPerguntaReiniciar() { CupomPergunta = CupomPerguntaVariaveis{}; }

class TFCupomPergunta : public QDialog {
    Q_OBJECT
public:
    explicit TFCupomPergunta(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* e) override;
};

extern TFCupomPergunta* FCupomPergunta;
