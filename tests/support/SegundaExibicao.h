#pragma once
// The ways a window is shown again within one opening: restored after being
// minimised (Qt sends a spontaneous show) and hidden then shown. A form's
// set-up must not run again for either: nothing is sent and every field the
// operator filled stays as it was.
#include "tests/support/FakeDatabase.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

struct SegundaExibicao {
    const char* nome;
    std::function<void(QWidget&)> executar;
};

inline const std::vector<SegundaExibicao>& SegundasExibicoes()
{
    static const std::vector<SegundaExibicao> casos = {
        {"minimizada e restaurada",
         [](QWidget& w) {
             w.showMinimized();
             QCoreApplication::processEvents();
             w.showNormal();
             QCoreApplication::processEvents();
         }},
        {"escondida e mostrada",
         [](QWidget& w) {
             w.hide();
             QCoreApplication::processEvents();
             w.show();
             QCoreApplication::processEvents();
         }},
    };
    return casos;
}

// What the operator sees filled in: every named field, choice, page and list size.
inline QStringList CamposEstado(const QWidget& w)
{
    QStringList r;
    for (const QWidget* c : w.findChildren<QWidget*>()) {
        const QString n = c->objectName();
        if (n.isEmpty() || n.startsWith(QLatin1String("qt_"))) continue;
        if (auto* e = qobject_cast<const QLineEdit*>(c)) r << n + "=" + e->text();
        else if (auto* b = qobject_cast<const QComboBox*>(c)) r << n + "=" + b->currentText();
        else if (auto* p = qobject_cast<const QPlainTextEdit*>(c)) r << n + "=" + p->toPlainText();
        else if (auto* t = qobject_cast<const QTextEdit*>(c)) r << n + "=" + t->toPlainText();
        else if (auto* s = qobject_cast<const QAbstractSpinBox*>(c)) r << n + "=" + s->text();
        else if (auto* k = qobject_cast<const QAbstractButton*>(c); k && k->isCheckable()) r << n + "=" + (k->isChecked() ? "1" : "0");
        else if (auto* g = qobject_cast<const QTabWidget*>(c)) r << n + "=" + QString::number(g->currentIndex());
        else if (auto* k2 = qobject_cast<const QStackedWidget*>(c)) r << n + "=" + QString::number(k2->currentIndex());
        else if (auto* v = qobject_cast<const QAbstractItemView*>(c); v && v->model())
            r << n + "=" + QString::number(v->model()->rowCount());
    }
    return r;
}

// Shows the form again that way and checks that nothing was sent, the form is
// still on screen and every field holds what it held.
inline void SegundaExibicaoSemComandos(QWidget& w, FakeDatabase& db, const SegundaExibicao& c)
{
    SCOPED_TRACE(c.nome);
    // Leaving the field being typed is the operator's own step (a value is
    // formatted, a code looked up); what follows must change nothing.
    if (QWidget* foco = QApplication::focusWidget(); foco && foco->window() == w.window()) {
        foco->clearFocus();
        QCoreApplication::processEvents();
    }
    const QStringList antes = CamposEstado(w);
    db.clearCalls();
    c.executar(w);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(db.statements(), QStringList()) << "a second show ran statements";
    const QStringList depois = CamposEstado(w);
    for (qsizetype i = 0; i < std::max(antes.size(), depois.size()); ++i)
        EXPECT_EQ(depois.value(i).toStdString(), antes.value(i).toStdString()) << "a field changed";
}
