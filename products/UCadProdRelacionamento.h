#pragma once
// The product form's tab "Relacionamento": the products sharing a relation
// group with this one, another product put into its group as related or
// similar, or taken out; cases that involve more than one group go to the
// relation groups dialog (UProdutoRelacinamentos).
#include <QObject>
#include <QString>

class TFCadProd;
class Grade;
class QButtonGroup;
class QLineEdit;
class QPushButton;
class TabelaModelo;

// Every active product other than this one sharing a group with it.
QString CadProdRelacionadosSql(qint64 produto);
// The active product of a barcode (parameter :COD).
QString CadProdRelacProdutoSql();
// The other product already shares a group with this one.
QString CadProdRelacJaSql(qint64 produto, qint64 outro);
// The other product belongs to some group.
QString CadProdRelacOutroGrupoSql(qint64 outro);

class CadProdRelacionamento : public QObject {
    Q_OBJECT
public:
    explicit CadProdRelacionamento(TFCadProd* form);
    ~CadProdRelacionamento() override;

    Grade* cxGrid3;
    TabelaModelo* ADOQProdRelacionados;
    QButtonGroup* cxRadioGroup1;          // "Relacionado" 'R', "Similar" 'S'
    QLineEdit *cxButtonEdit3, *cxButtonEdit4;   // the other product's barcode and name
    QPushButton *cxButton11, *cxButton12;
    qint64 OutroProduto = 0;

    void Limpar();
    void cxTabSheet5Show();
    void cxButtonEdit3Exit();
    void ProdutosRelacionadosAbrir();
    void cxButton11Click();
    void cxButton12Click();
    void Excluir(int linha);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QChar tipo() const;
    QString produtoTexto() const;         // "barcode - name" of the form's product
    TFCadProd* f_;
};
