#pragma once
// The grid of lines typed into a finance dialog (payments, cost centres): the
// first column carries a delete button that asks "Deseja excluir o registro?",
// the last column holds the money value, summed in the footer as "R$ 1.234,56".
#include "platform/money/Money.h"
#include "platform/widgets/Grade.h"

class LancamentoGrade : public Grade {
    Q_OBJECT
public:
    LancamentoGrade(const QStringList& titulos, const QString& textoVazio, QWidget* parent = nullptr);

    int linhas() const { return modelo()->rowCount(); }
    // A line whose last item is the value.
    void adicionar(const QVariantList& linha);
    void limpar() { modelo()->limpar(); }
    QVariant valor(int linha, int coluna) const { return modelo()->valor(linha, coluna); }
    Money valorLinha(int linha) const;
    Money total() const;
    // The delete button's road: asks, then removes the line; true when removed.
    bool excluir(int linha);

signals:
    void excluida();

private:
    int colunaValor_;
};
