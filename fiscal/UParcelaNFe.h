#pragma once
// One payment instalment of a fiscal note: added or edited in
// NOTA_FISCAL_PARCEL, with the rest of the note's total spread over the others
// when the operator asks.
#include "UDMS1.h"
#include "platform/money/Money.h"

#include <QDate>
#include <QDialog>
#include <QString>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

struct ParcelaNFeVariaveis {
    bool ParcelaNFeNova = false;   // in: add rather than edit
    QString ParcelaNFeEmpresa, ParcelaNFeNumero, ParcelaNFeModelo, ParcelaNFeSerie;
    QString ParcelaNFeFormaPagtoNome;   // in: form of payment preselected
    Money ParcelaNFeValorAnterior;      // in: the instalment's value before the edit
    Money ParcelaNFeValorTotal;         // in: what the instalments must add up to
    int ParcelaNFeQuantidade = 0;       // in: instalments of the note
    int ParcelaNFeParcela = 0;          // in: the instalment edited
    QString ParcelaNFeFormaPagto, ParcelaNFeValor, ParcelaNFeVencimento;   // working
    // in: the note as the opener saw it, which the write's batch requires
    // (empty: only a note issued meanwhile refuses it).
    NotaCondicao ParcelaNFeNota;
    bool ParcelaNFeGravou = false;      // out
    QString ParcelaNFeRecusa;           // out: refused, the note moved meanwhile: the server's words
    // The fields as the opener fills them.
    QString Parcela;
    QDate Vencimento;
    Money Valor;
};
extern ParcelaNFeVariaveis ParcelaNFe;
inline void ParcelaNFeReiniciar() { ParcelaNFe = ParcelaNFeVariaveis{}; }

// The write of the instalment in ParcelaNFe (its working values set). A new
// one takes the note's next number in the batch itself, under a lock on the
// note's instalments held to its end, into @PAR: another workstation's
// instalment is never taken for this one's.
QStringList ParcelaNFeGravacao();
// The batch that spreads the rest of the total over the instalments after or,
// for the last one, before the instalment k.
QStringList ParcelaNFeRateio(const QString& k);

class TFParcelaNFe : public QDialog {
    Q_OBJECT
public:
    explicit TFParcelaNFe(QWidget* parent = nullptr);
    void BBConfirmarClick();

private:
    void FormShow();

    QLabel *LParcela, *LVencimento;
    QLineEdit *EParcela, *EValor;
    QDateEdit* EVencimento;
    QComboBox* CBForma;
    QPushButton *BBConfirmar, *BBCancelar;
};

extern TFParcelaNFe* FParcelaNFe;
