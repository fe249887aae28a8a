#pragma once
// What the address map needs of a web browser. The browser (Qt WebEngine) is
// heavy, so it lives in a plugin beside the executable that the map loads
// the first time it is opened; the program itself never links it.
#include <QtPlugin>
#include <QUrl>

class QWidget;

class MapaNavegador {
public:
    virtual ~MapaNavegador() = default;
    // A browser widget owned by pai.
    virtual QWidget* navegadorCriar(QWidget* pai) = 0;
    virtual void navegar(QWidget* navegador, const QUrl& endereco) = 0;
    virtual QUrl endereco(const QWidget* navegador) const = 0;
};

#define MapaNavegador_iid "br.com.balcao.MapaNavegador/1"
Q_DECLARE_INTERFACE(MapaNavegador, MapaNavegador_iid)
