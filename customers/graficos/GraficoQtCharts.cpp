// The customer's charts on QtCharts behind the GraficoDesenho interface.
#include "customers/GraficoDesenho.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QObject>
#include <QValueAxis>

class GraficoQtCharts : public QObject, public GraficoDesenho {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID GraficoDesenho_iid)
    Q_INTERFACES(GraficoDesenho)
public:
    QWidget* graficoCriar(QWidget* pai) override
    {
        // The view owns its chart. The legend stays hidden because desenhar puts a single series
        // on the chart.
        auto* v = new QChartView(new QChart, pai);
        v->setRenderHint(QPainter::Antialiasing);
        v->chart()->legend()->hide();
        return v;
    }

    void desenhar(QWidget* grafico, const QString& titulo, const GraficoSerie& serie) override
    {
        auto* v = qobject_cast<QChartView*>(grafico);
        if (!v) return;
        QChart* c = v->chart();
        // Each draw starts from an empty chart. The previous series and axes are removed, and the
        // axes are also deleted, since removeAxis hands their ownership back.
        c->removeAllSeries();
        for (QAbstractAxis* a : c->axes()) {
            c->removeAxis(a);
            delete a;
        }
        c->setTitle(titulo);
        // The marks flag is stored on the view by marcasMostrar, so a redraw keeps the operator's
        // choice.
        const bool marcas = v->property("marcas").toBool();
        // Both bounds start at 0, so the value axis always includes zero. Values 5 and 20 give a
        // range of 0 to 22.
        double menor = 0, maior = 0;
        for (double x : serie.valores) {
            menor = std::min(menor, x);
            maior = std::max(maior, x);
        }
        QAbstractSeries* s = nullptr;
        if (serie.tipo == GraficoSerie::Tipo::Barras) {
            auto* conjunto = new QBarSet(serie.nome);
            for (double x : serie.valores) conjunto->append(x);
            auto* barras = new QBarSeries;
            barras->append(conjunto);
            barras->setLabelsVisible(marcas);
            s = barras;
        } else {
            auto* linha = new QLineSeries;
            linha->setName(serie.nome);
            // Each point takes its index as x, so it lines up with its label on the category axis.
            for (size_t i = 0; i < serie.valores.size(); ++i) linha->append(double(i), serie.valores[i]);
            linha->setPointsVisible(true);
            linha->setPointLabelsVisible(marcas);
            linha->setPointLabelsFormat(QStringLiteral("@yPoint"));
            s = linha;
        }
        c->addSeries(s);
        auto* x = new QBarCategoryAxis;
        x->append(serie.rotulos);
        auto* y = new QValueAxis;
        // The top gets 10% headroom. When every value is 0, or there are none, maior equals menor
        // and the range becomes 0 to 1, so the axis still has a span.
        y->setRange(menor, maior > menor ? maior * 1.1 : menor + 1);
        c->addAxis(x, Qt::AlignBottom);
        c->addAxis(y, Qt::AlignLeft);
        s->attachAxis(x);
        s->attachAxis(y);
    }

    void marcasMostrar(QWidget* grafico, bool mostrar) override
    {
        auto* v = qobject_cast<QChartView*>(grafico);
        if (!v) return;
        v->setProperty("marcas", mostrar);
        // Updates the series already drawn. Later draws read the property instead.
        for (QAbstractSeries* s : v->chart()->series()) {
            if (auto* l = qobject_cast<QLineSeries*>(s)) l->setPointLabelsVisible(mostrar);
            else if (auto* b = qobject_cast<QBarSeries*>(s)) b->setLabelsVisible(mostrar);
        }
    }
};

#include "GraficoQtCharts.moc"
