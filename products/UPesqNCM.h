#pragma once
// "Pesquisa de NCM": finds an NCM by code or description and hands its code back.
#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;
class Grade;
class TabelaModelo;

struct PesqNCMDados {
    bool PesqNCMConfirmado = false;   // out: a code was chosen
    QString PesqNCMCodigo;            // out: the chosen NCMCOD
};
extern PesqNCMDados PesqNCM;
inline void PesqNCMReiniciar() { PesqNCM = PesqNCMDados{}; }

// The search: the typed parts quoted, nothing typed lists the whole table.
QString PesqNCMSql(const QString& codigo, const QString& descricao);

class TFPesqNCM : public QDialog {
    Q_OBJECT
public:
    explicit TFPesqNCM(QWidget* parent = nullptr);

    QLineEdit *cxTextEdit1, *cxTextEdit2;   // "NCM", "Descrição"
    QPushButton *BBPesquisar, *BBTransp, *BBCancelar;
    Grade* cxGrid1;
    TabelaModelo* ADOQNCM;

    void Pesquisar();
    void BBTranspClick();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
};
