#pragma once
// The price check: a product found by barcode or reference, its prices, the
// value of one instalment, which sizes have stock; F9 hands its barcode back.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "platform/money/Money.h"

class Grade;
class TabelaModelo;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QKeyEvent;

// Inputs and outputs of the dialog.
struct ConsultPrecoDados {
    bool ConsultPrecoSelecionou = false;
    QString ConsultPrecoProduto;
};
extern ConsultPrecoDados ConsultPreco;
inline void ConsultPrecoReiniciar() { ConsultPreco = ConsultPrecoDados{}; }

inline constexpr int ConsultPrecoGrades = 13;

// The search's condition for the typed text. Empty when a short barcode is not
// a whole number (erro then holds the message).
QString ConsultPrecoCondicao(const QString& texto, bool referencia, QString* erro = nullptr);
// One instalment of the price in the typed number of instalments (not a number: 1).
Money ConsultPrecoParcela(Money preco, const QString& parcelas);
// An instalment as shown when a product is shown: grouped only above 10,00.
QString ConsultPrecoParcelaTexto(Money parcela);
// The width of the size strip for the 13 captions.
int ConsultPrecoGradeLargura(const QStringList& legendas);
// The four statements of the stock by size: entries, returns, audit, sales.
QStringList ConsultPrecoGradeSql();

class TFConsultPreco : public QDialog {
    Q_OBJECT
public:
    explicit TFConsultPreco(QWidget* parent = nullptr);

    void FormShow();
    void Pesquisar();
    void ProdutoMostrar(int linha);
    void ParcelasMudou();
    void Selecionar();

    QLabel* Label1;            // the search field's caption
    QLineEdit* Edit1;          // search text
    QRadioButton* RBCodigo;
    QRadioButton* RBReferencia;
    QPushButton* BBPesquisar;
    QPushButton* BBSelecionar;
    Grade* cxGrid1;
    TabelaModelo* cxGrid1DBTableView1;
    QLabel* LDescricao;
    QLabel* LCodBarra;
    QLabel* LReferencia;
    QLabel* LValor;
    QLabel* LDesconto;
    QLabel* LValorVenda;
    QLineEdit* EParcelas;
    QLabel* LParcela;
    QFrame* PGrade;            // the size strip
    std::array<QLabel*, ConsultPrecoGrades> GradeLegenda{};
    std::array<QFrame*, ConsultPrecoGrades> GradeIndicador{};

    // Values of the product shown.
    int ProdutoCodigo = 0;
    Money Preco;
    Money ParcelaValor;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    bool teclaTratar(QKeyEvent* k);
    void modoMudou();
    void produtoLimpar();
    void gradeMostrar(int produto);
    bool carregando_ = false;
    int colunaProduto_ = -1;
};
