#include "EstiloIconesTardios.h"

#include <QIconEngine>
#include <QPainter>
#include <QPointer>

namespace {

// Asks the style for the icon at its first use and hands everything on to it.
// A size the style's single standard pixmap covers is drawn from that pixmap
// alone: the full icon decodes every size it has (up to 128 pixels) at once.
class IconeTardio : public QIconEngine {
public:
    IconeTardio(QStyle* estilo, QStyle::StandardPixmap icone) : estilo_(estilo), icone_(icone) {}

    void paint(QPainter* p, const QRect& r, QIcon::Mode m, QIcon::State s) override
    {
        para(r.size()).paint(p, r, Qt::AlignCenter, m, s);
    }
    QPixmap pixmap(const QSize& t, QIcon::Mode m, QIcon::State s) override { return para(t).pixmap(t, m, s); }
    QPixmap scaledPixmap(const QSize& t, QIcon::Mode m, QIcon::State s, qreal escala) override
    {
        return para(t * escala).pixmap(t, escala, m, s);
    }
    QSize actualSize(const QSize& t, QIcon::Mode m, QIcon::State s) override { return para(t).actualSize(t, m, s); }
    QList<QSize> availableSizes(QIcon::Mode m, QIcon::State s) override { return real().availableSizes(m, s); }
    // Asked by every size hint: a standard icon is there, and reading it now
    // would decode it before the screen is drawn.
    bool isNull() override { return lido && icone.isNull(); }
    QString key() const override { return QStringLiteral("IconeTardio"); }
    QIconEngine* clone() const override
    {
        auto* c = new IconeTardio(estilo_, icone_);
        c->icone = icone;
        c->lido = lido;
        c->unico = unico;
        c->unicoLido = unicoLido;
        return c;
    }

private:
    const QIcon& real()
    {
        if (!lido) {
            lido = true;
            if (estilo_) icone = estilo_->standardIcon(icone_);
        }
        return icone;
    }

    const QIcon& para(const QSize& t)
    {
        if (!lido && !unicoLido) {
            unicoLido = true;
            const QPixmap p = estilo_ ? estilo_->standardPixmap(icone_) : QPixmap();
            if (!p.isNull()) unico = QIcon(p);
        }
        if (!lido && !unico.isNull()) {
            const QSize u = unico.availableSizes().value(0);
            if (t.width() <= u.width() && t.height() <= u.height()) return unico;
        }
        return real();
    }

    QPointer<QStyle> estilo_;
    QStyle::StandardPixmap icone_;
    QIcon icone;
    bool lido = false;
    QIcon unico;
    bool unicoLido = false;
};

} // namespace

QIcon EstiloIconesTardios::standardIcon(StandardPixmap icone, const QStyleOption* opcao, const QWidget* widget) const
{
    // An icon that depends on an option or a widget is the style's at once.
    if (opcao || widget) return QProxyStyle::standardIcon(icone, opcao, widget);
    return QIcon(new IconeTardio(baseStyle(), icone));
}
