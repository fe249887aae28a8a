#pragma once
// What the customer's charts need of a chart library. QtCharts is heavy, so
// it lives in a plugin beside the executable ("balcao_graficos") that the
// record loads the first time a chart is drawn; the program never links it.
#include <QString>
#include <QStringList>
#include <QtPlugin>
#include <vector>

class QWidget;

struct GraficoSerie {
    enum class Tipo { Linha, Barras };
    Tipo tipo = Tipo::Linha;
    QString nome;
    QStringList rotulos;           // one category on the horizontal axis per value
    std::vector<double> valores;   // drawing only: sums and averages are never taken from here
};

class GraficoDesenho {
public:
    virtual ~GraficoDesenho() = default;
    // An empty chart owned by pai.
    virtual QWidget* graficoCriar(QWidget* pai) = 0;
    // Replaces what the chart shows.
    virtual void desenhar(QWidget* grafico, const QString& titulo, const GraficoSerie& serie) = 0;
    // The values written beside their points or bars.
    virtual void marcasMostrar(QWidget* grafico, bool mostrar) = 0;
};

#define GraficoDesenho_iid "br.com.balcao.GraficoDesenho/1"
Q_DECLARE_INTERFACE(GraficoDesenho, GraficoDesenho_iid)

// The plugin, loaded once on first use; null when it cannot be loaded (erro says why).
GraficoDesenho* GraficoDesenhoCarregar(QString* erro = nullptr);
// Tests name the built plugin file.
void GraficoPluginDefinir(const QString& arquivo);
// The 3D view ("balcao_graficos3d", Qt Data Visualization), loaded the first time it is asked for.
GraficoDesenho* Grafico3DDesenhoCarregar(QString* erro = nullptr);
void Grafico3DPluginDefinir(const QString& arquivo);
