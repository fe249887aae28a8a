#pragma once
// The colour search of the tinting form: colours of the paint maker's
// formulas by name, only those that fit the chosen base when there is one.
#include <QDialog>
#include <QString>

class QLineEdit;
class Grade;
class TabelaModelo;

struct PesquisaCorDados {
    QString PesquisaCorProduto = QStringLiteral("0");   // in: the base product, "0" for none
    QString PesquisaCorCodigo;                           // out: the colour chosen
    bool PesquisaCorSelecionou = false;
};
extern PesquisaCorDados PesquisaCor;
inline void PesquisaCorReiniciar() { PesquisaCor = PesquisaCorDados{}; }

// The search statement; the typed text goes in quoted, the product as a number.
QString PesquisaCorSql(const QString& texto, const QString& produto);

class TFPesquisaCor : public QDialog {
    Q_OBJECT
public:
    explicit TFPesquisaCor(QWidget* parent = nullptr);
    void CorPesquisar();
    void CorEscolher();

private:
    QLineEdit* edit_ = nullptr;
    Grade* grade_ = nullptr;
    TabelaModelo* modelo_ = nullptr;
};
