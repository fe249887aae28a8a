#pragma once
// An opening (AberturaCaso) in which the operator types into one field: a
// second show keeps it (the named fields are compared); the next opening finds
// the field as the set-up leaves it, and each opening finds what the set-up
// resets (a caller's flags).
#include "tests/support/AberturaCaso.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

// A form made as its callers make it, with no owner.
template <class F>
std::function<std::unique_ptr<QDialog>()> FormularioCriar()
{
    return [] { return std::make_unique<F>(); };
}

inline QString CampoValor(const QWidget* w)
{
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
    if (auto* p = qobject_cast<const QPlainTextEdit*>(w)) return p->toPlainText();
    if (auto* s = qobject_cast<const QAbstractSpinBox*>(w)) return s->text();
    if (auto* c = qobject_cast<const QComboBox*>(w)) return c->currentText();
    if (auto* t = qobject_cast<const QTabWidget*>(w)) return QString::number(t->currentIndex());
    return {};
}

// As the operator does: into the field from its start, over all of it when it
// is full; a page control moves to its next page with Ctrl+Tab.
inline void CampoDigitar(QWidget* w, const QString& texto)
{
    if (auto* t = qobject_cast<QTabWidget*>(w)) {
        QTest::keyClick(t, Qt::Key_Tab, Qt::ControlModifier);
        return;
    }
    QWidget* alvo = w;
    if (auto* c = qobject_cast<QComboBox*>(w); c && c->lineEdit()) alvo = c->lineEdit();
    alvo->setFocus();
    auto* e = qobject_cast<QLineEdit*>(alvo);
    if (e && e->text().size() >= e->maxLength()) QTest::keyClick(alvo, Qt::Key_A, Qt::ControlModifier);
    else QTest::keyClick(alvo, Qt::Key_Home);
    QTest::keyClicks(alvo, texto);
}

struct CampoDigitado {
    const char* nome;
    std::function<void()> regras;                      // before each opening
    std::function<std::unique_ptr<QDialog>()> criar;
    const char* preparo;                               // "" when the set-up sends nothing
    const char* campo;                                 // object name
    const char* texto;                                 // ASCII: typed key by key
    std::function<QString()> reposto;                  // the field at a new opening; empty: the set-up leaves it alone
    std::function<void(QDialog&)> aberto = {};         // checked as each opening starts
    bool sondagem = false;                             // as AberturaCaso::sondagem
};

inline AberturaCaso CampoDigitadoCaso(const CampoDigitado& c)
{
    auto achar = [](QDialog& d, const char* nome) {
        QWidget* w = d.findChild<QWidget*>(QLatin1String(nome));
        EXPECT_NE(w, nullptr) << nome;
        return w;
    };
    return {c.nome, c.regras, c.criar, c.preparo,
            [c, achar](QDialog& d) {
                if (c.aberto) c.aberto(d);
                QWidget* w = achar(d, c.campo);
                if (!w) return;
                const QString antes = CampoValor(w);
                CampoDigitar(w, QString::fromUtf8(c.texto));
                EXPECT_NE(CampoValor(w), antes) << "nothing typed";
            },
            {}, {},
            [c, achar](QDialog& d) {
                if (c.aberto) c.aberto(d);
                QWidget* w = achar(d, c.campo);
                if (w && c.reposto) EXPECT_EQ(CampoValor(w).toStdString(), c.reposto().toStdString()) << "the new opening kept what was typed";
            },
            c.sondagem};
}
