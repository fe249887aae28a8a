#pragma once
// "Excluir Item da Consignação": the items of a consignment sale that the
// customer brought back. Scans are kept as pending returns and applied to the
// sale only on confirm; otherwise they are discarded when the dialog closes.
#include "platform/db/SqlQuery.h"
#include "platform/db/StoredProc.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QAction;
class QLineEdit;
class QPushButton;
class QTableView;
class QLabel;
class TabelaModelo;

struct ExcItemConsignaVariaveis {
    bool ExcluirItemConsignaConfirmado = false;
    bool VendaAlterada = false;   // a Confirmar whose outcome was unknown was found applied, or is still unknown
};
extern ExcItemConsignaVariaveis ExcItemConsigna;
inline void ExcItemConsignaReiniciar() { ExcItemConsigna = ExcItemConsignaVariaveis{}; }

// The statements that apply one return to the sale's line and its size, only
// while that return is still pending (the variables are declared by the batch).
QStringList ConsignaDevolucaoLote(int empresa, qint64 pedido, int produto, const QString& grade,
                                  const QString& quantidade, int qtroc);
// The batch of Confirmar: the returns above in one transaction.
QStringList ConsignaDevolucoesLote(const QList<QStringList>& linhas);

// A return scanned and Confirmar's batch are writes on the sale: both go
// under the sale's one record (Db::VendaRegistro), settled by the next move
// on the sale, in this dialog or outside it.
QString ConsignaDevolucaoRegistro(int empresa, qint64 pedido);
QString ConsignaConfirmacaoRegistro(int empresa, qint64 pedido);

class TFExcItemConsigna : public QDialog {
    Q_OBJECT
public:
    explicit TFExcItemConsigna(QWidget* parent = nullptr);

    SqlQuery ADOQProdDev;             // pending returns of the sale: EMP, COD
    SqlQuery ADOQExcut;
    StoredProc ADOSPDevolucao;        // VENDA_DEV_CONSIGUI

    QLineEdit* Edit1;                 // code of the returned item
    QAction* Edit1Pesquisa;           // its button: the product search
    QTableView* cxGrid1;
    TabelaModelo* cxGrid1DBTableView1;   // barcode, name, quantity, size, date
    QLabel* Rodape;                   // row count and quantity sum
    QLabel* LabelDesatualizada;       // the rows shown are not current: the last reading failed
    QPushButton* cxButton1;           // "Confirmar"
    QPushButton* cxButton2;           // "Cancelar"

    void FormShow();
    // Reads the pending returns; a reading that fails keeps the rows last read
    // (in ADOQProdDev and on the grid), marks them as not current and throws.
    void ListaAbrir();
    // Sends the typed code. Leaving the field (explicito false) does not send
    // again a code already sent and not typed since.
    void Edit1Exit(bool explicito = true);
    void Edit1PesquisaClick();
    void DevolucaoExcluir(int linha);
    void cxButton1Click();
    void FormClose();

protected:
    void done(int r) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void DevolucaoConcluida();
    void ConfirmacaoConcluida();
    QString CodigoEnviado;            // the code last sent from Edit1, while the field still holds it
};

// Opens the dialog; when returns were applied, or may have been, the sale's
// lines and totals are read again from the server.
void ExcluirItensConsignacaoAbrir(QWidget* dono);
