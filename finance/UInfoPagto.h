#pragma once
// The entry of one payment, or one change given, of the settlement
// ("Informar Pagamento"): the form of payment of a class, the value and
// whether it is a receipt or change. Writes nothing to the database; the
// settlement writes the rows from its results.
#include "platform/money/Money.h"

#include <QDialog>
#include <QString>

class ContasBancariasLista;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class ValorEdit;

struct InfoPagtoVariaveis {
    // In.
    QString InfoPagtoClasse;            // 'A' cash, 'C' card (C, E, L), 'D' credit, 'H' cheque, 'S' commission...
    QString InfoPagtoModo = QStringLiteral("R");   // in/out: 'R' receipt, 'T' change
    Money InfoPagtoValor;               // in: suggested; out: confirmed
    QString InfoPagtoParcelado = QStringLiteral("N");   // 'S' shows "Quant. de Parcelas"
    Money InfoPagtoCreditoLimite;       // class 'D'
    Money InfoPagtoValorPermitido;      // 0: no maximum
    Money InfoPagtoComissaoSaldo;       // class 'S'
    // Out.
    bool InfoPagtoConfirmou = false;
    QString InfoPagtoForma = QStringLiteral("0");       // FORMPAG, "0" when "Tipo" is empty
    QString InfoPagtoFormaNome;
    QString InfoPagtoDocumento;         // "null" when the field is hidden
    QString InfoPagtoOperacao = QStringLiteral("0");    // OPFBAN
    int InfoPagtoContaEmpresa = 0;
    int InfoPagtoBanco = 0;
    QString InfoPagtoConta;
    int InfoPagtoParcelas = 1;
};
extern InfoPagtoVariaveis InfoPagto;
inline void InfoPagtoReiniciar() { InfoPagto = InfoPagtoVariaveis{}; }

class TFInfoPagto : public QDialog {
    Q_OBJECT
public:
    explicit TFInfoPagto(QWidget* parent = nullptr);

    QRadioButton* RBRecebimento;       // "Recebimento"
    QRadioButton* RBTroco;             // "Troco"
    QComboBox* cbTipo;                 // "Tipo"
    ValorEdit* EditValor;              // "Valor"
    QLabel* LBDocumento;               // "Nº Aprovação:" / "Nº Documento:"
    QLineEdit* EditDocumento;
    QLabel* LBParcelas;
    QSpinBox* EditParcelas;            // "Quant. de Parcelas"
    QLabel* LBOperadora;
    QComboBox* cbOperadora;            // "Operadora de Cartão"
    QGroupBox* GBContas;               // class 'B': "Listagem de Contas"
    ContasBancariasLista* Contas;
    QLabel* Imagem;                    // the class's picture
    QPushButton* BBConfirmar;          // "Confirmar F10"
    QPushButton* BBCancelar;           // "Cancelar F9"

    void FormShow();
    void FormaPagtoLer();
    void BBConfirmarClick();

    // The chosen name was found in FORMA_PAGTO by the last FormaPagtoLer.
    bool FormaEncontrada() const { return formaEncontrada_; }
    bool ComissaoTroco() const { return comissaoTroco_; }

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    // The set-up of this opening read everything: until then "Confirmar"
    // hands nothing back (a switch or list it failed to read is not taken as read).
    bool preparado_ = false;
    bool formaEncontrada_ = false;
    bool comissaoTroco_ = true;       // switch 319: a commission above the permitted value may become change
    QString classe_;
};

extern TFInfoPagto* FInfoPagto;
