/*
 * Builds a grid over a TabelaModelo whose last column holds the money value, shown with two
 * decimals and summed in the footer with an "R$ " prefix. The button in the first column runs
 * excluir, which selects the row, asks, removes it and emits excluida. total() sums valorLinha
 * over the rows rather than reading the footer.
 */
#include "ULancamentoGrade.h"

#include "platform/ui/Ui.h"

#include <QHeaderView>

LancamentoGrade::LancamentoGrade(const QStringList& titulos, const QString& textoVazio, QWidget* parent)
    : Grade(parent), colunaValor_(int(titulos.size()) - 1)
{
    auto* m = new TabelaModelo(titulos, this);
    m->definirCasas(colunaValor_, 2);
    m->definirResumo(colunaValor_, TabelaModelo::Resumo::Soma, QStringLiteral("R$ "));
    definirModelo(m);
    definirTextoVazio(textoVazio);
    definirBotoes(0, {QStringLiteral("X")});
    tabela()->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    connect(this, &Grade::botaoClicado, this, ui::guardado([this](int linha, int coluna, int) {
                if (coluna == 0) excluir(linha);
            }));
}

void LancamentoGrade::adicionar(const QVariantList& linha)
{
    linhaDefinir(modelo()->adicionar(linha));
}

Money LancamentoGrade::valorLinha(int linha) const { return Money::fromVariant(modelo()->valor(linha, colunaValor_)); }

Money LancamentoGrade::total() const
{
    Money t;
    for (int l = 0; l < linhas(); ++l) t += valorLinha(l);
    return t;
}

bool LancamentoGrade::excluir(int linha)
{
    if (linhas() == 0) return false;
    // A negative row keeps the current selection, so excluir(-1) deletes whichever row is already
    // selected.
    if (linha >= 0) linhaDefinir(linha);
    if (!ui::Confirmar(QStringLiteral("Deseja excluir o registro?"))) return false;
    // The row is taken from the selection after the question is answered, and nothing is removed
    // when no row is selected.
    const int atual = linhaAtual();
    if (atual < 0) return false;
    modelo()->remover(atual);
    emit excluida();
    return true;
}
