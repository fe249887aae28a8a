#pragma once
// The product form's tab "Grade": the thirteen size labels of the product
// (PRODUTO_GRADE) and the codes that name one size, optionally in one colour
// (PRODUTO_GRADE_COD). Labels are written as they are left; a new product's
// generated labels are written by the save. Statements are functions;
// CadProdGrade wires them to the page.
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

class TFCadProd;
class QComboBox;
class QLineEdit;
class QPushButton;
class Grade;
class TabelaModelo;

using GradeRotulos = std::array<QString, 13>;

// What is wrong with the generation's three fields, as the operator is told,
// and the field (0 first, 1 last, 2 step) that takes the focus.
struct GradeFalha {
    QString mensagem;
    int campo = 0;
};
std::optional<GradeFalha> GradeGeracaoValidar(const QString& inicio, const QString& fim, const QString& passo);
// The labels from the first number to the last by the step, the last never
// passed; the first thirteen are kept. The step must be positive.
GradeRotulos GradeGerar(int inicio, int fim, int passo);

QString GradeLerSql();                                       // :COD
QString GradeInserirSql(qint64 produto, const GradeRotulos& r);
QString GradeExcluirSql(qint64 produto);
// Label 1 left: the row updated or made, and the codes of position 01 renamed.
QStringList GradeRotulo1Sql(qint64 produto, const QString& rotulo, bool existe);
// Label n (2..13) left: the row updated, and the codes of that position renamed.
QStringList GradeRotuloSql(qint64 produto, int n, const QString& rotulo);
// A new product's labels at the save: made or replaced.
QStringList GradeGravarSql(qint64 produto, const GradeRotulos& r);
QString GradeCodigosSql();                                   // :COD
QString GradeCoresSql();
QString GradeCodigoIncluirSql(const QString& codigo, const QString& posicao, qint64 produto, qint64 cor);
QString GradeCodigoExcluirSql(qint64 produto, const QString& posicao, const QString& codigo);

class CadProdGrade : public QObject {
    Q_OBJECT
public:
    explicit CadProdGrade(TFCadProd* form);

    QLineEdit *cxCurrencyEdit9, *cxCurrencyEdit10, *cxCurrencyEdit11;   // first, last, step
    QPushButton *BBGeraG, *BBExcluir;
    std::array<QLineEdit*, 13> EG;       // EG01 .. EG13
    QComboBox *cxImageComboBox3, *cxLookupComboBox8;   // "Tamanho", "Cor"
    QLineEdit* cxButtonEdit1;            // "Código"
    Grade* cxGrid2;
    TabelaModelo* Codigos;
    GradeRotulos Rotulos;                // the labels last generated or typed
    // The labels as the tab read them, following its own writes: a label left goes only over its own.
    GradeRotulos Lidos;
    bool LinhaLida = false;              // the sizes' row was there as read (or this tab made it)
    bool GradesExcluidas = false;
    // The sizes' row the save still writes: labels generated or typed while the
    // product was new. It outlives a reactivation, which makes the product an
    // existing one before the save.
    bool GravarNaSaida = false;

    void Limpar();
    // The product's labels, read with the product.
    void Carregar();
    void BBGeraGClick();
    void BBExcluirClick();
    void RotuloSair(int n);              // 1 .. 13
    // Label n written over the row as read; false when another workstation changed it (told, the labels read again).
    bool rotuloGravarComoLido(int n, const QStringList& sql);
    void GradeGravar();
    void GradeCodigosCarregar();
    void GradeCodigoIncluir();
    void GradeCodigoEditar();
    void GradeCodigoExcluir();
    void cxTabSheet21Show();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void rotulosMostrar();
    TFCadProd* f_;
    bool coresLidas_ = false;
};
