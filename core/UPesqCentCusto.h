#pragma once
// Cost-centre picker ("Pesquisar Centro de Custo"): lists the accounts of one
// level by description, returns the chosen one, and registers a new account
// of that level through the general registry.
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

struct PesqCentCustoVariaveis {
    int PesqCentCustoGraus = 0;              // in: the level listed
    bool PesqCentCustoSelecionou = false;    // out
    QString PesqCentCustoConta;              // out: CONTCENT
    QString PesqCentCustoNome;               // out: NOMECENT (not set for a new account)
};
extern PesqCentCustoVariaveis PesqCentCusto;
inline void PesqCentCustoReiniciar() { PesqCentCusto = PesqCentCustoVariaveis{}; }

class TFPesqCentCusto : public QDialog {
    Q_OBJECT
public:
    explicit TFPesqCentCusto(QWidget* parent = nullptr);

    QLineEdit* cxButtonEdit1;       // "Buscar:"
    QTableView* cxGrid1;            // "Listagem de contas"
    QStandardItemModel* ADOQPesq;   // the listed rows
    QPushButton* SBIncluir;         // "Incluir" (F1)
    QPushButton* SBTransp;          // "Tranportar" (F2)
    QPushButton* dxBarLargeButton2; // "Sair" (F3)
    QLabel* LAviso;                 // shown while the list is empty because its read failed

    void FormShow();
    void cxButtonEdit1PropertiesButtonClick();
    void SBTranspClick();
    void SBIncluirClick();
    QString sqlBase() const { return sqlBase_; }

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QString sqlBase_;
};

extern TFPesqCentCusto* FPesqCentCusto;
