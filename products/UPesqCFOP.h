#pragma once
// "Pesquisa de (CFOP)": finds a fiscal operation code by its nature, its
// description, the code itself and its direction, and hands the code back.
#include <QDialog>
#include <QString>

class QButtonGroup;
class QLineEdit;
class QPushButton;
class Grade;
class TabelaModelo;

struct PesqCFOPDados {
    bool PesqCFOPConfirmado = false;   // out: a code was chosen
    QString PesqCFOPCodigo;            // out: the chosen CODIGO
};
extern PesqCFOPDados PesqCFOP;
inline void PesqCFOPReiniciar() { PesqCFOP = PesqCFOPDados{}; }

// tipo: 0 "Entrada", 1 "Saida", 2 "Todos". The typed parts are quoted.
QString PesqCFOPSql(const QString& natureza, const QString& descricao, const QString& codigo, int tipo);

class TFPesqCFOP : public QDialog {
    Q_OBJECT
public:
    explicit TFPesqCFOP(QWidget* parent = nullptr);

    QLineEdit *Edit3, *Edit1, *Edit2;     // "CFOP:", "Natureza da Operação:", "Descrição:"
    QButtonGroup* RadioGroup1;            // "Tipo:" Entrada, Saida, Todos
    QPushButton *BBPesquisar, *BBTransp, *BBCancelar, *BBPrimeiro, *BBAnterior, *BBProximo, *BBUltimo;
    Grade* cxGrid1;
    TabelaModelo* ADOQCFOP;

    void Pesquisar();
    void BBTranspClick();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
};
