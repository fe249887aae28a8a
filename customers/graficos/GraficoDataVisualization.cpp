// The sales chart's 3D view on Qt Data Visualization behind the GraficoDesenho
// interface: bars as 3D bars, a line as a ribbon. The library draws with
// OpenGL: without a context the chart is not created (graficoCriar answers null).
#include "customers/GraficoDesenho.h"

#include <QObject>
#include <QVBoxLayout>
#include <QWidget>
#include <QtDataVisualization/Q3DBars>
#include <QtDataVisualization/Q3DSurface>
#include <QtDataVisualization/QBar3DSeries>
#include <QtDataVisualization/QBarDataProxy>
#include <QtDataVisualization/QCategory3DAxis>
#include <QtDataVisualization/QSurface3DSeries>
#include <QtDataVisualization/QSurfaceDataProxy>
#include <QtDataVisualization/QValue3DAxis>

namespace {

// The graph inside the chart widget, kept as a property of the widget.
QAbstract3DGraph* graficoDe(QWidget* w)
{
    return w ? qobject_cast<QAbstract3DGraph*>(w->property("grafico3d").value<QObject*>()) : nullptr;
}

void marcasAplicar(QAbstract3DGraph* g, bool mostrar)
{
    if (auto* b = qobject_cast<Q3DBars*>(g))
        for (QBar3DSeries* s : b->seriesList()) s->setItemLabelVisible(mostrar);
    else if (auto* f = qobject_cast<Q3DSurface*>(g))
        for (QSurface3DSeries* s : f->seriesList()) s->setItemLabelVisible(mostrar);
}

}  // namespace

class GraficoDataVisualization : public QObject, public GraficoDesenho {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID GraficoDesenho_iid)
    Q_INTERFACES(GraficoDesenho)
public:
    QWidget* graficoCriar(QWidget* pai) override
    {
        // A graph that got no OpenGL context cannot take a series.
        auto* prova = new Q3DBars;
        const bool gl = prova->hasContext();
        delete prova;
        if (!gl) return nullptr;
        auto* w = new QWidget(pai);
        (new QVBoxLayout(w))->setContentsMargins(0, 0, 0, 0);
        return w;
    }

    void desenhar(QWidget* grafico, const QString& titulo, const GraficoSerie& serie) override
    {
        if (!grafico) return;
        // Bars and a line are two kinds of graph: the old one goes.
        if (QAbstract3DGraph* velho = graficoDe(grafico)) {
            grafico->setProperty("grafico3d", QVariant());
            delete velho->property("recipiente").value<QObject*>();
        }
        QAbstract3DGraph* g = nullptr;
        if (serie.tipo == GraficoSerie::Tipo::Barras) g = barras(serie);
        else g = linha(serie);
        g->setTitle(titulo);
        QWidget* recipiente = QWidget::createWindowContainer(g, grafico);
        recipiente->setObjectName(QStringLiteral("Grafico3DRecipiente"));
        g->setProperty("recipiente", QVariant::fromValue<QObject*>(recipiente));
        grafico->layout()->addWidget(recipiente);
        grafico->setProperty("grafico3d", QVariant::fromValue<QObject*>(g));
        marcasAplicar(g, grafico->property("marcas").toBool());
    }

    void marcasMostrar(QWidget* grafico, bool mostrar) override
    {
        if (!grafico) return;
        grafico->setProperty("marcas", mostrar);
        marcasAplicar(graficoDe(grafico), mostrar);
    }

private:
    static Q3DBars* barras(const GraficoSerie& serie)
    {
        auto* g = new Q3DBars;
        auto* s = new QBar3DSeries;
        s->setName(serie.nome);
        s->setItemLabelFormat(QStringLiteral("@valueLabel"));
        auto* linha = new QBarDataRow;
        for (double v : serie.valores) linha->append(QBarDataItem(float(v)));
        s->dataProxy()->addRow(linha, serie.nome);
        s->dataProxy()->setColumnLabels(serie.rotulos);
        g->addSeries(s);
        return g;
    }

    static Q3DSurface* linha(const GraficoSerie& serie)
    {
        // A line drawn in depth: the same values at two depths make a ribbon.
        auto* g = new Q3DSurface;
        auto* s = new QSurface3DSeries;
        s->setName(serie.nome);
        s->setItemLabelFormat(QStringLiteral("@yLabel"));
        s->setDrawMode(QSurface3DSeries::DrawSurfaceAndWireframe);
        auto* linhas = new QSurfaceDataArray;
        for (float z : {0.0f, 1.0f}) {
            auto* l = new QSurfaceDataRow;
            for (size_t i = 0; i < serie.valores.size(); ++i) l->append(QSurfaceDataItem(QVector3D(float(i), float(serie.valores[i]), z)));
            linhas->append(l);
        }
        s->dataProxy()->resetArray(linhas);
        g->addSeries(s);
        return g;
    }
};

#include "GraficoDataVisualization.moc"
