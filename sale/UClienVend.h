#pragma once
// The sale's customer data ("Dados do Cliente "): the walk-in sale's own
// delivery address, or the registered customer's addresses, with the postal
// code looked up in a web service and the address map.
#include "core/UCepConsulta.h"
#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QNetworkReply;
class QPushButton;
class QWidget;

struct ClienVendDados {
    int ClienVendCliente = 0;
    int ClienVendPedido = 0;
    int ClienVendEndereco = 0;       // SEGEND being edited
    int ClienVendPrimeiro = 0;
    int ClienVendUltimo = 0;         // after a new address: its SEGEND
    bool ClienVendConfirmado = false;
    bool ClienVendNovo = false;
    QString ClienVendCelular;        // digits of the cell phone confirmed
};
extern ClienVendDados ClienVend;
inline void ClienVendReiniciar() { ClienVend = ClienVendDados{}; }

// The next registered address from `atual`, wrapping at either end.
int EnderecoPasso(int cliente, int atual, int primeiro, int ultimo, bool seguinte);

class TFClienVend : public QDialog {
    Q_OBJECT
public:
    explicit TFClienVend(QWidget* parent = nullptr);
    ~TFClienVend() override;

    QLineEdit* cxButtonEdit1;   // "CEP"
    QLineEdit* cxTextEdit1;     // "Endereço"
    QLineEdit* cxTextEdit6;     // "Número"
    QLineEdit* cxTextEdit8;     // "Complemento"
    QLineEdit* cxTextEdit2;     // "Bairro"
    QWidget* itemCidadeTexto;
    QLineEdit* cxTextEdit3;     // "cidade"
    QWidget* itemCidadeLista;
    QComboBox* cxComboBox1;     // "Cidade"
    QLineEdit* cxTextEdit4;     // "U.F."
    QLineEdit* cxTextEdit5;     // "Ponto de referencia"
    QLineEdit* cxTextEdit7;     // "e-mail"
    QLineEdit* cxMaskEdit1;     // "Fone"
    QLineEdit* cxMaskEdit2;     // "Celular"
    QWidget* itemTipo;
    QComboBox* cxComboBox2;     // "Tipo de Endereço"
    QPushButton* cxButton3;     // "Mapa"
    QPushButton* BBConfirmar;   // "Confimar"
    QPushButton* dxBarLargeButton1;   // "Excluir"
    QPushButton* BBCancelar;
    QPushButton* dxBarLargeButton3;   // "Novo"
    QPushButton* dxBarLargeButton4;   // "Anterior"
    QPushButton* dxBarLargeButton5;   // "Próximo"
    QLabel* cxBarEditItem1;

    void FormShow();
    void BBConfirmarClick();
    void dxBarLargeButton1Click();   // "Excluir"
    void dxBarLargeButton2Click();   // "Cancelar"
    void dxBarLargeButton3Click();   // "Novo"
    void dxBarLargeButton4Click();   // "Anterior"
    void dxBarLargeButton5Click();   // "Próximo"
    void cxButtonEdit1Exit();
    void cxButtonEdit1KeyPress();    // Enter
    void cxButtonEdit1PropertiesButtonClick();
    void cxTextEdit4Exit();
    void cxComboBox1Exit();
    void cxComboBox2Exit();
    void cxButton3Click();

    // Working values, readable by the screen's tests.
    QString clientePadrao() const { return clientePadrao_; }
    QString ibge() const { return ibge_; }
    QString tipoEndereco() const { return tipEnd_; }
    bool consultando() const { return resposta_ != nullptr; }

signals:
    // A postal-code lookup ended (true: the fields were filled).
    void cepConsultado(bool ok);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    bool avulso() const;   // the walk-in customer's sale
    void dadosCarregar();
    // Moves to the previous or next address; a load refused keeps the one shown.
    void enderecoIr(bool seguinte);
    void camposLimpar();
    void cepConsultar();
    void cepRespondido();
    bool cidadeListaVisivel() const;
    // A registered address is stored only with its city (IBGE code) and type:
    // false, with the operator told and the focus on the field, when either
    // is missing or unknown.
    bool cidadeTipoConferir(QString& ibge, QString& tipEnd);
    void gravarLote(const QString& registro, const QString& oQue, const QStringList& lote);
    int enderecoNovoGravar(const QStringList& lote);
    QString clientePadrao_, cepCarregado_, ufAtual_, ibge_ = QStringLiteral("0"), cidade_, tipEnd_ = QStringLiteral("4"), endDes_;
    QString fone_, celular_;
    bool carregado_ = false;
    QNetworkAccessManager* rede_ = nullptr;
    QNetworkReply* resposta_ = nullptr;
    QString cepPedido_;   // the digits the running lookup asked for
};
