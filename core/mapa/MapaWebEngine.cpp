// The address map's browser: Qt WebEngine behind the MapaNavegador interface.
#include "core/MapaNavegador.h"

#include <QCoreApplication>
#include <QObject>
#include <QOpenGLContext>
#include <QWebEngineView>

// Qt's own setter of the context that its windows share (exported for Qt
// WebEngine, not in the public headers).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* contexto);

namespace {

// Qt WebEngine draws through a context shared with the application's windows,
// which Qt makes at start-up only when asked before the application exists.
// Asking there costs every start of the program (a GL driver loaded for a map
// rarely opened), so the context is made here, before the first browser.
void contextoCompartilhadoGarantir()
{
    if (QOpenGLContext::globalShareContext()) return;
    auto* contexto = new QOpenGLContext(qApp);
    contexto->create();
    qt_gl_set_global_share_context(contexto);
}

} // namespace

class MapaWebEngine : public QObject, public MapaNavegador {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID MapaNavegador_iid)
    Q_INTERFACES(MapaNavegador)
public:
    QWidget* navegadorCriar(QWidget* pai) override
    {
        contextoCompartilhadoGarantir();
        return new QWebEngineView(pai);
    }
    void navegar(QWidget* navegador, const QUrl& endereco) override
    {
        if (auto* v = qobject_cast<QWebEngineView*>(navegador)) v->setUrl(endereco);
    }
    QUrl endereco(const QWidget* navegador) const override
    {
        auto* v = qobject_cast<const QWebEngineView*>(navegador);
        return v ? v->url() : QUrl();
    }
};

#include "MapaWebEngine.moc"
