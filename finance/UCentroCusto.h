#pragma once
// The cost-centre account of several levels, shared by the cash movement, the
// renegotiation and the customer record. A company has G levels
// (PARAMPROG.QGRAU, 1 to 6): every level but the last in use has a code of 3
// digits, the last 5; each level's code is an account of CENTRO_CUSTO at that
// level (its parent is not looked at). The account reads "001.002.00003", its
// description joins the level names with "-".
#include "platform/money/Money.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;
class ValorEdit;

constexpr int CentroCustoNiveisMax = 6;

// The number of levels from QGRAU: missing or below 1 gives 1, above 6 gives 6.
int CentroCustoGrausLimitar(qint64 qgrau);
// The width of a level's code: 5 for the last level in use, else 3.
int CentroCustoNivelTamanho(int nivel, int graus);
// An account's digits cut into level codes 1..graus: level k from position
// 3(k-1), 3 digits, the last 5; with one level it takes them all.
QStringList CentroCustoContaDividir(const QString& digitos, int graus);
// A level's text as it is kept when the field is left: its digits, zeros in
// front up to the level's width, a longer code keeping its first digits.
// Empty when it has no digits.
QString CentroCustoNivelCompletar(const QString& texto, int nivel, int graus);
// The account text: level 1, then "." and each further level up to the first blank one.
QString CentroCustoContaMontar(const QStringList& niveis);
// The lookup of one level's name.
QString CentroCustoNivelSql(const QString& codigo, int nivel);

// The entry of one account: a field per level with its search button, the
// joined description, a value and "Confirmar". Leaving a level checks it
// against CENTRO_CUSTO after 300 ms; Enter or the button opens the picker.
class CentroCustoEntrada : public QWidget {
    Q_OBJECT
public:
    explicit CentroCustoEntrada(QWidget* parent = nullptr);

    void definirGraus(int graus);
    int graus() const { return graus_; }

    QLineEdit* nivel(int n) const { return niveis_[size_t(n - 1)]; }   // 1..6
    QToolButton* busca(int n) const { return buscas_[size_t(n - 1)]; }
    QTimer* temporizador(int n) const { return timers_[size_t(n - 1)]; }
    QLineEdit* Descricao;
    ValorEdit* Valor;
    QPushButton* Confirmar;

    QString nome(int n) const { return nomes_[size_t(n - 1)]; }
    bool valido(int n) const { return validos_[size_t(n - 1)]; }
    // The last level in use was found: the entry can be added.
    bool completo() const { return completo_; }
    void completoDefinir(bool c) { completo_ = c; }
    // The first invalid level, 0 when none.
    int primeiroInvalido() const;

    QStringList niveisTexto() const;
    QString conta() const { return CentroCustoContaMontar(niveisTexto()); }

    // A type's default account: its digits cut into the levels, each then
    // checked as if its field had been left.
    void contaAplicar(const QString& digitos);
    // Level fields, names, description and value cleared; not complete.
    void limpar();

    // Leaving level n: its check runs when its timer fires.
    void nivelSair(int n);
    // What the timer runs: the code completed, then the levels checked.
    void nivelVerificar(int n);
    // CentroCustoGrausValidar: the level just left looked up, the names joined.
    void GrausValidar(int n);
    // The picker for level n.
    void pesquisar(int n);

signals:
    // The last level in use was found (the owner suggests the value).
    void completou();
    // "Confirmar" or Enter in "Valor".
    void incluir();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void focoSeguinte(int n);

    int graus_ = 1;
    std::array<QLineEdit*, CentroCustoNiveisMax> niveis_{};
    std::array<QToolButton*, CentroCustoNiveisMax> buscas_{};
    std::array<QTimer*, CentroCustoNiveisMax> timers_{};
    std::array<QLabel*, CentroCustoNiveisMax> legendas_{};
    std::array<QString, CentroCustoNiveisMax> nomes_{};
    std::array<bool, CentroCustoNiveisMax> validos_{};
    bool completo_ = false;
};
