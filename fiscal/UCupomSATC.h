#pragma once
// The coupon dialog: issues the fiscal coupon of a billed sale. The fiscal
// documents build its contents; the sale screen gives it its inputs.
#include <QDialog>
#include <QString>

struct CupomSATCVariaveis {
    int CupomEmpresa = 0;       // issuing company
    QString CupomModelo;        // fiscal model
    QString CupomSerie;         // invoice series
    int CupomNotaCodigo = 0;    // 0: a new document
    int CupomCodFat = 0;        // billing code answered by the cash-receipt start
    QString CupomMensagem;      // the cash-receipt start's message
};
extern CupomSATCVariaveis CupomSATC;
inline void CupomSATCReiniciar() { CupomSATC = CupomSATCVariaveis{}; }

class TFCupomSATC : public QDialog {
    Q_OBJECT
public:
    explicit TFCupomSATC(QWidget* parent = nullptr);
};

extern TFCupomSATC* FCupomSATC;
