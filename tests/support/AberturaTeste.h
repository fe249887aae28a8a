#pragma once
// Two openings of one form, run as its callers run it (ui::ModalExecutar). In
// the first the operator types into a field, the window is restored after being
// minimised and hidden then shown (nothing is sent, nothing changes), and the
// form is closed. The next opening of the same form runs its set-up again: its
// statement is sent again and the field holds what the set-up puts there.
#include "platform/ui/Ui.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/SegundaExibicao.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

struct FormularioAbertura {
    const char* nome;
    // What the caller sets and the server answers, before each opening.
    std::function<void(FakeDatabase&)> preparar;
    std::function<std::unique_ptr<QDialog>()> criar;
    const char* campo;           // the field the operator types into (object name)
    const char* texto;           // what he types
    const char* preparo;         // a statement the set-up sends; nullptr when it sends none
    bool campoReposto = true;    // the set-up puts the field back (clears it or fills it)
    // What each opening must have done besides, checked right after it is shown.
    std::function<void(QDialog&)> conferir = {};
    // Waits out what an opening starts by itself (a delayed first search).
    std::function<void(QDialog&)> pronto = {};
};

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

inline void AberturasConferir(FakeDatabase& db, ScriptedResponder& operador, const FormularioAbertura& c)
{
    SCOPED_TRACE(c.nome);
    c.preparar(db);
    const std::unique_ptr<QDialog> f = c.criar();
    QString inicial;
    int aberturas = 0;
    operador.onModal(QString::fromLatin1(f->metaObject()->className()), [&](QDialog& d) {
        ++aberturas;
        d.show();
        QCoreApplication::processEvents();
        if (c.pronto) c.pronto(d);
        if (c.preparo) EXPECT_FALSE(db.callsWith(QString::fromUtf8(c.preparo)).empty()) << "opening " << aberturas << " ran no set-up";
        if (c.conferir) c.conferir(d);
        QWidget* w = d.findChild<QWidget*>(QLatin1String(c.campo));
        if (!w) {
            ADD_FAILURE() << "no field " << c.campo;
        } else if (aberturas == 1) {
            inicial = CampoValor(w);
            CampoDigitar(w, QString::fromUtf8(c.texto));
            EXPECT_NE(CampoValor(w), inicial) << "nothing typed";
            for (const SegundaExibicao& s : SegundasExibicoes()) SegundaExibicaoSemComandos(d, db, s);
            EXPECT_NE(CampoValor(w), inicial) << "what was typed is gone";
        } else if (c.campoReposto) {
            EXPECT_EQ(CampoValor(w), inicial) << "the new opening kept what was typed";
        }
        d.reject();
        return int(QDialog::Rejected);
    });
    db.clearCalls();
    ui::ModalExecutar(*f);
    EXPECT_FALSE(f->isVisible());
    c.preparar(db);
    db.clearCalls();
    ui::ModalExecutar(*f);
    EXPECT_EQ(aberturas, 2);
}
