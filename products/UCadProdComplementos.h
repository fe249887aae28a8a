#pragma once
// The product form's tab "Complementos": groups of add-ons offered with the
// product, each with its items (other products), numbered within the product
// and within the group, written at once; and the copy of another product's
// complements.
#include "platform/money/Money.h"

#include <QObject>
#include <QString>
#include <optional>

class TFCadProd;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class Grade;
class TabelaModelo;
class ValorEdit;

QString GruposComplementoSql(qint64 produto);
QString ComplementosSql(qint64 produto, qint64 grupo);
// A group saved: updated (grupo above 0) or numbered and inserted, answering its CODIGO.
QString GrupoComplementoGravarSql(qint64 produto, qint64 grupo, const QString& descricao, bool obrigatorio, bool ativo, int minimo,
                                  int maximo);
QString GrupoComplementoExcluirSql(qint64 produto, qint64 grupo);
QString ComplementoProdutoSql(const QString& codBarra);
QString ComplementoGravarSql(qint64 produto, qint64 grupo, qint64 complemento, bool novo, int gratis, int maximo, bool ativo);
QString ComplementoExcluirSql(qint64 produto, qint64 grupo, qint64 complemento);
// The copy from another product, given by its code; nothing for a code that is not a number.
std::optional<QString> ComplementosCopiarSql(qint64 produto, const QString& origem);

class CadProdComplementos : public QObject {
    Q_OBJECT
public:
    explicit CadProdComplementos(TFCadProd* form);

    QTabWidget* cxPageControl4;          // "Listagem", "Grupo de complementos" (tabs hidden)
    QWidget *cxTabSheet25, *cxTabSheet23;
    QPushButton *dxBarButton6, *dxBarButton7, *dxBarButton8, *dxBarButton12;
    QLineEdit* cxButtonEdit6;            // "Código do Produto para copiar"
    Grade* cxGrid4;
    TabelaModelo* Grupos;
    QLineEdit* cxTextEdit1;              // "Descrição do grupo"
    QComboBox *cxImageComboBox4, *cxImageComboBox6, *cxImageComboBox5;   // obligatory, group status, item status
    QSpinBox *cxSpinEdit3, *cxSpinEdit4, *cxSpinEdit5, *cxSpinEdit6;
    QPushButton *cxButton1, *cxButton2, *cxButton3, *cxButton4, *dxBarButton9, *dxBarButton10, *dxBarButton11;
    QLineEdit *cxButtonEdit2, *cxButtonEdit5;   // barcode, description
    ValorEdit *ComplCusto, *ComplVenda, *ComplMarketplace;
    Grade* cxGrid14;
    TabelaModelo* Itens;
    Grade* DBGrid1;                      // the description's type-ahead result
    TabelaModelo* ADOSPProd;

    QString GrupoAtual;                  // "0" a group not saved yet; empty until one is chosen
    QString ItemProduto = QStringLiteral("0");
    bool NovoItem = false;

    void Limpar();
    void cxTabSheet14Show();
    void GruposComplementoCarregar();
    void ComplementosCarregar();
    void GrupoIncluir();
    void GrupoAlterar();
    void GrupoExcluir();
    void GrupoComplementoGravar();
    void ComplementoIncluir();
    void ComplementoEditar();
    void ComplementoExcluir();
    void ComplementoProdutoObter();
    void ComplementoConfirmar();
    void ComplementosCopiar();
    void ComplementoBuscar();
    void ComplementoEscolher();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    TFCadProd* f_;
    bool buscaLigada_ = false;
    QString buscaTexto_;                 // the description as left, put back when the result is entered
};
