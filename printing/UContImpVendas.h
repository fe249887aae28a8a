#pragma once
// The print dialog of a finished sale ("Imprimir"): the operator picks the
// company's print model, the printer, the copies and an extra exchange coupon,
// then prints (F10) or previews (F11) the sale. The sale's machine-made tint
// formulas print after it.
#include <QDialog>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QWidget;

struct ContImpVendasVariaveis {
    int ContImpPedido = 0;       // the sale
    QString ContImpCliente;      // its customer
    int ContImpTipoSaida = 0;    // its sale type
    // Dialog state, settled again each time the dialog is shown.
    int ModeloImpressao = 0;     // the model printed or previewed
    int ModeloVisualizacao = 0;  // the preview default, only to pre-select the list
    int TipoModeloImp = 0;       // TIPO_SAIDA.MODULO_IMP of the sale type
    int TipoModeloVis = 0;       // TIPO_SAIDA.MODULO_VIS
    QString TipoNome;            // TIPSAIDNOME, "Venda" when the type has no row
    bool PreSelecaoVisualizar = false;   // switch 320
};
extern ContImpVendasVariaveis ContImpVendas;
inline void ContImpVendasReiniciar() { ContImpVendas = ContImpVendasVariaveis{}; }

// Statements of the dialog, composed from whole numbers only.
QStringList ContImpConfigSql(int empresa, int tipoSaida);
QStringList ModeloPadraoSql(int empresa);
QString ModelosListaSql(int tipoSaida, int empresa);
// The customer's 11-digit phones; :CLI is bound.
extern const QString ContImpTelefonesSql;
// The code of a model list entry ("009 - Venda LOGO"): its first three characters; 0 when not a number.
int ModeloCodigoLer(const QString& entrada);

class TFContImpVendas : public QDialog {
    Q_OBJECT
public:
    explicit TFContImpVendas(QWidget* parent = nullptr);
    ~TFContImpVendas() override;

    QLabel* LabelPedidoTitulo;    // "<sale type> código"
    QLabel* Label1;               // the sale number
    QCheckBox* cxCheckGroup1;     // "Imprimir Cupom de Troca"
    QComboBox* cxComboBox2;       // printers
    QComboBox* cxComboBox1;       // print models
    QSpinBox* cxSpinEdit1;        // copies
    QComboBox* cxComboBox3;       // the customer's chat numbers
    QPushButton* cxButton3;       // "Enviar F2", no action
    QPushButton* BBConfirmar;     // "Enviar F2": prints
    QPushButton* cxButton1;       // "Visualizar F3": previews
    QPushButton* cxButton2;       // "Sair F4"
    QWidget* ItemModelo;          // the model list with its caption
    QWidget* ItemVias;            // the copies field with its caption

    void FormShow();
    void ModeloPadraoCarregar();
    void BBConfirmarClick() { Imprimir(true); }
    void cxButton1Click() { Imprimir(false); }
    void cxButton2Click() { reject(); }
    // F4 closes, F10 prints, F11 previews; true when the key was one of them.
    bool teclaTratar(int tecla);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void Imprimir(bool direto);
    // Whether the sale's document went out (a model with no routine, or a
    // carnê that found nothing or failed, did not).
    bool ModeloImprimir();
    QWidget* ItemPedido;
};

extern TFContImpVendas* FContImpVendas;
