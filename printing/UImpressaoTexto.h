#pragma once
// What the text and dot-matrix documents share: numbers in fixed columns that
// never lose a digit, plain quantities, the dates and the time they print, and
// the lines of a text document as the printer gets them.
#include "platform/money/Money.h"
#include "platform/textprint/DotMatrix.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

// The time documents print. Tests put a clock of their own; an empty function
// puts the workstation's clock back.
QDateTime ImpressaoAgora();
void ImpressaoRelogioDefinir(std::function<QDateTime()> relogio);

// "#,##0.00" with the Brazilian separators.
QString ImpValor(const Money& valor);
// A quantity as its plain decimal text: no grouping, only the decimals it needs ("2", "1,5").
QString ImpQuantidade(const Money& quantidade);
// A date as "dd/mm/aaaa", followed by " hh:mm:ss" when the value carries a time.
QString ImpDataTexto(const QVariant& valor);
// A due date, "dd/mm/aaaa".
QString ImpVencimento(const QVariant& valor);

// Numbers right-aligned in their columns. A number wider than its column is
// never cut: it takes the room it needs, and the line it lands on is kept for
// the error log, so that whoever reads the log finds the misaligned line.
class ColunasNumericas {
public:
    QString valor(const Money& v, int largura) { return numero(ImpValor(v), largura); }
    QString numero(const QString& texto, int largura);
    // The line just finished; kept when a number in it overflowed.
    void linhaFechada(const QString& linha);
    const QStringList& excedidas() const { return excedidas_; }
    // Each overflowing line into the error log, under the document's name.
    void excedidasRegistrar(const QString& documento) const;

private:
    bool excedeu_ = false;
    QStringList excedidas_;
};

// The lines of a 40-column document.
class TextoLinhas : public ColunasNumericas {
public:
    void linha(const QString& texto = {});
    // A line followed by printer codes of the program's own, sent as they are
    // before its line end.
    void linha(const QString& texto, const QByteArray& codigos);
    void vazias(int n);
    const QStringList& linhas() const { return linhas_; }
    // What the printer gets: each line's printable characters, its codes, CR LF.
    QByteArray bytes() const;

private:
    QStringList linhas_;
    QHash<int, QByteArray> codigos_;
};

// A dot-matrix form with the same number columns.
class FormularioMatricial : public ColunasNumericas {
public:
    using Fonte = textprint::DotMatrixFont;
    textprint::DotMatrixWriter w;
    void fonte(Fonte f) { w.setFont(f); }
    void imprimir(int coluna, const QString& texto, bool fimLinha = false);
    void centro(const QString& texto);
    void vazias(int n);
    // A line of 80 dashes in the default font.
    void tracos();
};
