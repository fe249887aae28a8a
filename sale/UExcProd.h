#pragma once
// "Excluir Produto": removes single units of the open sale by scanning them.
// Each scan changes the sale at once; closing undoes nothing.
#include <QDialog>
#include <QString>

#include "platform/db/Leitura.h"
#include "platform/money/Money.h"

class QLineEdit;
class QPushButton;

struct ExcProdVariaveis {
    bool ExcProdConfirmado = false;    // at least one unit was removed
};
extern ExcProdVariaveis ExcProd;
inline void ExcProdReiniciar() { ExcProd = ExcProdVariaveis{}; }

// What one scan names: the product and its size ("00" without sizes), or
// the refusal to show.
struct ExcProdLeitura {
    int produto = 0;
    QString grade = QStringLiteral("00");
    QString erro;                      // non-empty: refused with this error box
};
// Finds the product of a scanned code. With sizes a 12-character code is a
// per-size code, any other length five characters of barcode and two of size.
ExcProdLeitura ExcProdCodigoLer(const QString& codigo, bool comGrade);
// "GRADE3 = GRADE3 - 1" for "03"; empty for "00" or a text outside "01".."13".
QString ExcProdGradeClausula(const QString& grade);

class TFExcProd : public QDialog {
    Q_OBJECT
public:
    explicit TFExcProd(QWidget* parent = nullptr);

    QLineEdit* cxTextEdit1;            // the code
    QPushButton* SBConf;               // "Confrimar Exclusão (F10)"
    QPushButton* BBCancelar;           // "Cancelar (F9)"
    QString PedidoComGrade;            // PARAMPROG.PEDIDOCOMGRADE, read at show

    // The last scan.
    int Produto = 0;
    int Item = 0;
    QString Grade;
    QString GradeClausula;

    void FormShow();
    // Removes one unit of the scanned code; false when refused.
    bool SBConfClick();

    // A removal: the line and its quantity before it, what a lost answer is
    // read back against (kept by the owner of unknown outcomes, per product
    // of the sale, after the dialog is gone).
    struct PendenteRemocao {
        qint64 pedido = 0;
        int produto = 0;
        int item = 0;
        Money quantidade;
    };

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    static Db::Leitura UnidadeRemovida(int empresa, const PendenteRemocao& p);
    bool RemocaoConcluida();
};

// Opens the dialog for the open sale; afterwards the list is refilled and a
// sale left without lines is deleted.
void ExcluirProdutoAbrir(QWidget* dono);
