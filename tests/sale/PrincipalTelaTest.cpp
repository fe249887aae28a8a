// The sale screen at the counter's usual resolution: every page's fields fit,
// none is squeezed below its minimum size and none covers another.
#include "PrincipalSupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableView>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {
// Collects the visible edits, combos, buttons, labels and tables of the form, then reports each
// fault as text: a field outside the window's rectangle, a field other than a table smaller than
// its minimumSizeHint, or two fields whose rectangles overlap when neither contains the other. An
// empty list means the page passes.
QStringList Problemas(TFPrincipal& f)
{
    QStringList r;
    QList<QWidget*> folhas;
    for (QWidget* w : f.findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        if (!(qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractButton*>(w)
              || qobject_cast<QLabel*>(w) || qobject_cast<QTableView*>(w)))
            continue;
        // Qt's own inner parts (a combo's or a spin box's editor, the toolbar's extension) are not the screen's.
        if (w->objectName().startsWith("qt_") || qobject_cast<QComboBox*>(w->parentWidget())) continue;
        folhas << w;
    }
    const QRect janela = f.rect();
    for (QWidget* w : folhas) {
        // mapTo gives the field's top-left corner in form coordinates, so fields with different
        // parents are compared in one space.
        const QRect g(w->mapTo(&f, QPoint(0, 0)), w->size());
        // Fields without an object name are reported by class name, e.g. "QLabel espremido".
        const QString nome = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
        if (!janela.contains(g)) r << nome + " fora da janela";
        const QSize minimo = w->minimumSizeHint();
        // Tables are exempt from the squeeze check; only their place in the window and overlaps
        // count for them.
        if (!qobject_cast<QTableView*>(w) && (w->width() < minimo.width() || w->height() < minimo.height()))
            r << nome + " espremido";
    }
    // Each unordered pair is checked once because j starts after i: 4 fields give 6 checks.
    for (int i = 0; i < folhas.size(); ++i)
        for (int j = i + 1; j < folhas.size(); ++j) {
            QWidget* a = folhas[i];
            QWidget* b = folhas[j];
            // A field nested inside another is laid out there, so this is not counted as covering.
            if (a->isAncestorOf(b) || b->isAncestorOf(a)) continue;
            const QRect ga(a->mapTo(&f, QPoint(0, 0)), a->size());
            const QRect gb(b->mapTo(&f, QPoint(0, 0)), b->size());
            if (ga.intersects(gb)) r << a->objectName() + " cobre " + b->objectName();
        }
    return r;
}
}

TEST(PrincipalTela, EveryPageFitsAt1366x768)
{
    TelaVenda t;
    t.loginResponder(3, "JOSE");
    TFPrincipal& f = t.f();
    // Clearing any maximized state lets resize fix the window at 1366x768, the size every check
    // measures against.
    f.setWindowState(Qt::WindowNoState);
    f.resize(1366, 768);
    f.show();
    ASSERT_TRUE(InicioConcluir(f));
    ASSERT_TRUE(Venda.TelaIniciada);
    for (QWidget* pagina : {f.cxTabSheet3, f.cxTabSheet4, f.cxTabSheet5}) {
        f.cxPageControl2->setCurrentWidget(pagina);
        Esperar(20);
        SCOPED_TRACE(pagina->objectName().toStdString());
        const QStringList p = Problemas(f);
        EXPECT_TRUE(p.isEmpty()) << p.join("; ").toStdString();
        // When BALCAO_CAPTURA names a folder, each page is saved there as a PNG named after the
        // page, e.g. cxTabSheet3.png. When it is unset or empty, nothing is written.
        const QString captura = qEnvironmentVariable("BALCAO_CAPTURA");
        if (!captura.isEmpty()) f.grab().save(captura + "/" + pagina->objectName() + ".png");
    }
    // Toolbar buttons must stay visible at this width. SBCaixa is left out because a company
    // parameter shows or hides it.
    for (QWidget* w : f.dxBarManager1Bar1->findChildren<QAbstractButton*>())
        if (!w->objectName().startsWith("qt_") && w->objectName() != "SBCaixa") EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
}
