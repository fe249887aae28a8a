#pragma once
// A form opened as its caller opens it (a modal run): the operator works on
// it, it is shown again within that opening (restored, hidden and shown) and
// nothing is sent nor changed; closed and run again, the new opening runs its
// set-up again.
#include "platform/ui/Abertura.h"
#include "platform/ui/Ui.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/SegundaExibicao.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QTest>
#include <functional>
#include <memory>

// The form's field of that name; the test fails when there is none.
template <class T>
T& Campo(QDialog& d, const char* nome)
{
    T* w = d.findChild<T*>(QLatin1String(nome));
    EXPECT_NE(w, nullptr) << nome;
    return *w;
}

struct AberturaCaso {
    const char* nome;
    std::function<void()> regras;                      // the caller's inputs and the answers the set-up needs, before each opening
    std::function<std::unique_ptr<QDialog>()> criar;   // the form, and what the caller fills in before running it
    const char* preparo;                               // a statement the set-up sends ("" when it sends none)
    std::function<void(QDialog&)> operar;              // what the operator does in the opening
    std::function<void(QDialog&)> mantido;             // what a second show must keep beyond the named fields
    std::function<void(QDialog&)> fechar;              // how the operator ends the opening (rejected when empty)
    std::function<void(QDialog&)> reaberto;            // what the next opening finds
    // The set-up's read is a poll the form retries itself: a failed one is
    // told and the form stays, the frame's set-up done (nothing it writes
    // starts from the poll).
    bool sondagem = false;
};

inline void AberturaConferir(const AberturaCaso& c, FakeDatabase& db, ScriptedResponder& operador)
{
    SCOPED_TRACE(c.nome);
    auto mostrar = [](QDialog& d) {
        d.show();
        d.activateWindow();
        (void)QTest::qWaitForWindowActive(&d);
        QCoreApplication::processEvents();
    };
    for (const SegundaExibicao& s : SegundasExibicoes()) {
        SCOPED_TRACE(s.nome);
        c.regras();
        std::unique_ptr<QDialog> f = c.criar();
        const QString classe = QString::fromLatin1(f->metaObject()->className());
        db.clearCalls();
        operador.onModal(classe, [&](QDialog& d) {
            mostrar(d);
            if (*c.preparo) EXPECT_FALSE(db.callsWith(QString::fromUtf8(c.preparo)).empty()) << "the set-up sent nothing";
            c.operar(d);
            SegundaExibicaoSemComandos(d, db, s);
            if (c.mantido) c.mantido(d);
            if (c.fechar) c.fechar(d);
            else d.reject();
            EXPECT_FALSE(d.isVisible()) << "the opening did not end";
            return d.result();
        });
        ui::ModalExecutar(*f);

        c.regras();
        db.clearCalls();
        operador.onModal(classe, [&](QDialog& d) {
            mostrar(d);
            if (*c.preparo) EXPECT_FALSE(db.callsWith(QString::fromUtf8(c.preparo)).empty()) << "a new opening ran no set-up";
            if (c.reaberto) c.reaberto(d);
            d.reject();
            return d.result();
        });
        ui::ModalExecutar(*f);
    }
}

// The set-up's statement fails: the operator is told once and the form does
// what it declared at installation: with no write named it closes (its modal
// run returns), since it never read what it would write; with its writes named
// it stays up with each of them off, and a restore or a hide and show neither
// tries again nor tells again. The next opening tries again and, the server
// answering, tells nothing.
inline void AberturaFalhaConferir(const AberturaCaso& c, FakeDatabase& db, ScriptedResponder& operador)
{
    SCOPED_TRACE(c.nome);
    ASSERT_TRUE(*c.preparo) << "a set-up that sends nothing cannot fail on the server";
    const QString preparo = QString::fromUtf8(c.preparo);
    for (const SegundaExibicao& s : SegundasExibicoes()) {
        SCOPED_TRACE(s.nome);
        c.regras();
        db.on(preparo).error(QStringLiteral("Timeout expired"));
        std::unique_ptr<QDialog> f = c.criar();
        const QString classe = QString::fromLatin1(f->metaObject()->className());
        db.clearCalls();
        operador.clear();
        operador.onModal(classe, [&](QDialog& d) {
            d.show();
            QCoreApplication::processEvents();
            EXPECT_EQ(db.callsWith(preparo).size(), 1u);
            EXPECT_EQ(operador.messages().size(), 1u);
            EXPECT_TRUE(operador.last().contains(QStringLiteral("Timeout expired"))) << operador.last().toStdString();
            const ui::Abertura* a = ui::Abertura::de(d);
            EXPECT_NE(a, nullptr) << "the form has no set-up frame";
            EXPECT_EQ(a && a->lida(), c.sondagem) << (c.sondagem ? "a poll's failure failed the set-up" : "the form caught its set-up's failure itself");
            const QStringList escritas = a && !c.sondagem ? a->escritas() : QStringList();
            if (c.sondagem) EXPECT_TRUE(d.isVisible()) << "a form that polls again closed";
            else EXPECT_EQ(d.isVisible(), !escritas.isEmpty()) << (escritas.isEmpty() ? "a form naming no write stayed open" : "a form naming its writes closed");
            for (const QString& n : escritas) {
                const QObject* o = d.findChild<QObject*>(n);
                const auto* w = qobject_cast<const QWidget*>(o);
                const auto* acao = qobject_cast<const QAction*>(o);
                EXPECT_TRUE((w && !w->isEnabled()) || (acao && !acao->isEnabled())) << qPrintable(n) << " is on";
            }
            if (d.isVisible()) {
                SegundaExibicaoSemComandos(d, db, s);
                EXPECT_EQ(operador.messages().size(), 1u) << "a second show told the failure again";
                d.reject();
            }
            return d.result();
        });
        EXPECT_EQ(ui::ModalExecutar(*f), int(QDialog::Rejected));

        c.regras();
        db.clearCalls();
        operador.clear();
        operador.onModal(classe, [&](QDialog& d) {
            d.show();
            QCoreApplication::processEvents();
            EXPECT_EQ(db.callsWith(preparo).size(), 1u) << "a new opening did not try again";
            EXPECT_TRUE(operador.messages().empty()) << operador.last().toStdString();
            EXPECT_TRUE(d.isVisible()) << "a set-up that worked closed its form";
            d.reject();
            return d.result();
        });
        ui::ModalExecutar(*f);
    }
}
