#pragma once
// Customer payment terms ("Condição de Pagto do Cliente"): records, changes
// or removes the customer's standing terms (CLIENTE_PAG, CODPAG 1). Changes of
// monthly terms may need a supervisor's release.
#include <QDialog>
#include <QString>
#include <QVariantMap>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class QWidget;
struct TelaFinalizacao;

struct CondPagtoClienteVariaveis {
    QString CondPagtoClienteCliente;   // in: the customer code
};
extern CondPagtoClienteVariaveis CondPagtoCliente;
inline void CondPagtoClienteReiniciar() { CondPagtoCliente = CondPagtoClienteVariaveis{}; }

class TFCondPagtoCliente : public QDialog {
    Q_OBJECT
public:
    explicit TFCondPagtoCliente(QWidget* parent = nullptr);

    QPushButton *cxButton1, *cxButton2, *cxButton3;   // "Avista", "Acertar na loja", "Fechamento mensal"
    QWidget *Panel1, *Panel2, *Panel3;                // kinds 2, 1 and 3
    QComboBox* cxLookupComboBox2;                     // due days (DIAVEN)
    QComboBox* cxLookupComboBox13;                    // conditions (CONDPAGDESC, data CONDPAG)
    QLabel *LDiaGravado, *LCondicaoGravada;           // the stored day and condition
    QLabel *LData1, *LData2, *LData3;                 // DATLAN on each panel
    QToolButton *Image7, *Image2, *Image10;           // save kinds 1, 2, 3
    QToolButton *Image6, *Image4, *Image9;            // remove
    QToolButton* Image11;                             // change the monthly terms
    QCheckBox *CheckBox2, *CheckBox3, *CheckBox1;     // "Emitir Nota Fiscal" of kinds 1, 2, 3

    // The customer's terms as loaded.
    struct Termos {
        bool existe = false;
        int tipo = 0;
        QString dia, condicao, condicaoDesc, nfsn, data;
    };
    const Termos& termos() const { return termos_; }
    bool modoAlteracao() const { return alterando_; }

    void FormShow();
    void ADOQPagtoAbrir();       // loads the terms and shows them
    void TipoMostrar(int tipo);  // the kind buttons
    void NotaFiscalClick(QCheckBox* caixa);
    void SalvarAvista();         // Image7
    void SalvarLoja();           // Image10
    void SalvarMensal();         // Image2
    void Alterar();              // Image11
    void Remover();              // Image4, Image6, Image9
    void CondicaoGuardar();      // the close step: a condition changed in change mode, when allowed
    void done(int r) override;

private:
    QString cliente() const;
    void termosMostrar();
    void inserir(int tipo, const QString& dia, const QString& condicao, const QString& nfsn);
    // Asks a supervisor; true when approved. A request not approved is removed.
    bool liberacaoSolicitar(const QString& descricao);
    // The customer's terms are one record: a write whose outcome stayed
    // unknown is settled before any other write to them. `pendenteAcertar`
    // is true when that earlier write sent these same values and the server
    // holds it (nothing more to send); an earlier write of other values found
    // there reloads the terms and stops the operator's move.
    QString registro() const;
    bool pendenteAcertar(const QVariantMap& enviado);
    // Runs the write under that rule, a lost answer told by its token; true
    // when an earlier write of these values was already there.
    bool gravar(const QVariantMap& enviado, const std::function<void()>& escrever, const QString& oQue);
    // Change mode ends and the lists show the stored terms again.
    void alteracaoDesfazer();
    Termos termos_;
    bool alterando_ = false;
};

extern TFCondPagtoCliente* FCondPagtoCliente;

// The sale screen's entry: opens the dialog on the sale's customer, then
// reloads the terms into the payment summary and, for monthly terms, records
// the payment.
void CondicaoClienteAbrir(TelaFinalizacao& t);
