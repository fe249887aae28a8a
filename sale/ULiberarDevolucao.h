#pragma once
// Return release ("Liberar Devolução"): a supervisor names the sale the goods
// come from and releases the return line; without a release the line goes.
#include "platform/db/SqlQuery.h"
#include "platform/money/Money.h"

#include <QDialog>
#include <QString>

struct DevolucaoLinha;
struct DevolucaoLiberacao;
class QLabel;
class QLineEdit;
class QPushButton;

struct LiberarDevolucaoVariaveis {
    QString LiberarDevProduto;
    QString LiberarDevCodBarra;
    QString LiberarDevDescricao;
    Money LiberarDevValor;
    Money LiberarDevQuantidade;
    int LiberarDevCliente = 0;
    QString LiberarDevPedido;
    qint64 LiberarDevPedidoOrigem = 0;
    int LiberarDevIndicador = 0;
    bool LiberarDevConfirmado = false;
};
extern LiberarDevolucaoVariaveis LiberarDev;
inline void LiberarDevolucaoReiniciar() { LiberarDev = LiberarDevolucaoVariaveis{}; }

class TFLiberarDevolucao : public QDialog {
    Q_OBJECT
public:
    explicit TFLiberarDevolucao(QWidget* parent = nullptr);

    SqlQuery ADOQDevoluVerif;          // on the shared connection

    QLineEdit* EditCodBarra;           // "Código de Barras"
    QLineEdit* EditDescricao;          // "Descrição do Produto"
    QLineEdit* EditValor;              // "Valor"
    QLineEdit* cxTextEdit3;            // "Usuario"
    QLineEdit* cxTextEdit4;            // "Senha"
    QLineEdit* cxButtonEdit1;          // "Código da Venda"
    QPushButton* cxButton1;            // "Confirmar"
    QPushButton* cxButton2;            // "Cancelar"

    // The check of the sale now in the field.
    bool VerificacaoOk = false;
    qint64 VerificadoPedido = 0;
    Money ValorUnitario;
    Money QuantidadePermitida;

    void FormShow();
    bool DevolucaoVerificar();
    void VendaPesquisar();
    void cxButtonEdit1PropertiesChange();
    void cxButtonEdit1Exit();
    void cxButton1Click();
    void cxButton2Click();
    void FormClose();

protected:
    void done(int r) override;
    bool eventFilter(QObject* o, QEvent* e) override;
};

// The release of a return line just added by typed code: fills the inputs from
// the line, runs the dialog and answers whether it was released and with which
// indicator ("0" for none).
DevolucaoLiberacao DevolucaoLiberacaoPedir(QWidget* dono, const DevolucaoLinha& linha);
