/*
 * Turns a grid into a report. It reads the header's visual order to pick the shown columns and
 * scales their widths to the page. For each column it adds a header caption, a detail field named
 * C plus the model column, an optional footer text, and that column's displayed values for the
 * rows the grid shows.
 */
#include "UGradeRelatorio.h"

#include "platform/report/Report.h"
#include "platform/widgets/Grade.h"

#include <QHeaderView>
#include <QStyledItemDelegate>

void GradeRelatorioMontar(report::Report& r, const Grade& g)
{
    using report::Style;
    const TabelaModelo* m = g.modelo();
    // Without a model the report is left untouched.
    if (!m) return;
    const QHeaderView* cab = g.tabela()->horizontalHeader();
    std::vector<int> visiveis;
    // Walks visual positions and maps each one to its model column, so a moved column prints where
    // the operator put it; hidden sections are skipped.
    for (int v = 0; v < cab->count(); ++v) {
        const int c = cab->logicalIndex(v);
        if (!cab->isSectionHidden(c)) visiveis.push_back(c);
    }
    const double largura = r.pageSetup().usableWidth();
    double total = 0;
    for (int c : visiveis) total += cab->sectionSize(c);
    const std::vector<int> linhasMostradas = g.linhasVisiveis();
    const auto* delegado = qobject_cast<const QStyledItemDelegate*>(g.tabela()->itemDelegate());
    QStringList nomes;
    std::vector<QVariantList> linhas(linhasMostradas.size());
    auto& h = r.pageHeader().height(6);
    auto& d = r.detail().height(4.5);
    report::Band* resumo = g.rodapeVisivel() ? &r.summary().height(7) : nullptr;
    if (resumo) resumo->line(0, 0.5, largura, 0.5);
    double x = 0;
    for (int c : visiveis) {
        // On a 180 wide page with sections of 100 and 200, the columns get 60 and 120. When every
        // section is zero wide, the columns share the page equally.
        const double w = total > 0 ? largura * cab->sectionSize(c) / total : largura / double(visiveis.size());
        const QString nome = QStringLiteral("C%1").arg(c);
        // Amounts stand to the right, as the grid shows them.
        // A small type, so that a wide grid's cells fit a page.
        const Style estilo = m->casas(c) >= 0 ? Style().size(7).right() : Style().size(7);
        nomes << nome;
        h.text(x, 0, w, 5, m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), Style(estilo).bold());
        d.field(x, 0, w, 4.5, nome, estilo);
        if (resumo && m->resumo(c) != TabelaModelo::Resumo::Nenhum) resumo->text(x, 1, w, 5, g.rodapeTexto(c), Style(estilo).bold());
        for (size_t i = 0; i < linhasMostradas.size(); ++i) {
            const QVariant v = m->data(m->index(linhasMostradas[i], c), Qt::DisplayRole);
            // Dates and numbers as the grid's delegate writes them on screen.
            linhas[i] << (delegado && v.isValid() ? QVariant(delegado->displayText(v, g.tabela()->locale())) : v);
        }
        x += w;
    }
    h.line(0, 5.5, largura, 5.5);
    // Each row list holds one value per visible column, in the same order as the names, so field
    // C3 finds column 3's text.
    r.setData(nomes, std::move(linhas));
}
