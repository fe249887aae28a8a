#pragma once
// A table of dialogs, each opened as its caller opens it: the operator fills a
// field, the dialog is restored from minimised and hidden and shown (nothing
// sent, the field kept), then closed and opened again (the set-up runs again
// and leaves the field as a new opening has it).
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ModulosTeste.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/SegundaExibicao.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

struct FormularioAbertura {
    const char* nome;
    // The caller's inputs and the database's answers, set before each opening.
    std::function<void(FakeDatabase&)> preparar;
    std::function<std::unique_ptr<QDialog>()> criar;
    const char* campo;                          // what the operator fills in (none: a read-only list)
    std::function<void(QWidget&)> preencher;    // real keys into that field
    const char* consulta;                       // a statement of the set-up (none: it sends nothing)
    const char* aberto;                         // the field as the set-up leaves it
};

// The field as the operator sees it, read as the second-show check reads it.
inline std::string CampoValor(const QWidget& f, const QString& campo)
{
    for (const QString& c : CamposEstado(f))
        if (c.startsWith(campo + QLatin1Char('='))) return c.mid(campo.size() + 1).toStdString();
    ADD_FAILURE() << "no field " << campo.toStdString();
    return {};
}

// Replaces what the field holds by typing, as the operator does.
inline void CampoDigitar(QWidget& w, const char* texto)
{
    w.setFocus(Qt::OtherFocusReason);
    QTest::keyClick(&w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&w, QString::fromUtf8(texto));
}

// A key the operator presses on the field (a choice moved, a box ticked).
inline void CampoTecla(QWidget& w, Qt::Key tecla)
{
    w.setFocus(Qt::OtherFocusReason);
    QTest::keyClick(&w, tecla);
}

inline void AberturasVerificar(const std::vector<FormularioAbertura>& casos, FakeDatabase& db, ScriptedResponder& operador)
{
    const auto enviadas = [&db](const char* consulta) { return db.callsWith(QString::fromUtf8(consulta)).size(); };
    for (const FormularioAbertura& caso : casos) {
        SCOPED_TRACE(caso.nome);
        db.clearRules();
        db.clearCalls();
        operador.clear();
        caso.preparar(db);
        std::unique_ptr<QDialog> f = caso.criar();
        f->show();
        QApplication::processEvents();
        if (caso.consulta) EXPECT_EQ(enviadas(caso.consulta), 1u);

        std::string digitado;
        if (caso.campo) {
            auto* campo = f->findChild<QWidget*>(QString::fromLatin1(caso.campo));
            ASSERT_NE(campo, nullptr);
            EXPECT_EQ(CampoValor(*f, caso.campo), std::string(caso.aberto));
            caso.preencher(*campo);
            digitado = CampoValor(*f, caso.campo);
            EXPECT_NE(digitado, std::string(caso.aberto)) << "the operator's keys reached the field";
        }
        for (const SegundaExibicao& c : SegundasExibicoes()) {
            SegundaExibicaoSemComandos(*f, db, c);
            if (caso.campo) EXPECT_EQ(CampoValor(*f, caso.campo), digitado);
        }

        // Closed, then opened again by its caller: a new opening.
        f->close();
        QApplication::processEvents();
        EXPECT_FALSE(f->isVisible());
        db.clearCalls();
        caso.preparar(db);
        f->show();
        QApplication::processEvents();
        if (caso.consulta) EXPECT_EQ(enviadas(caso.consulta), 1u) << "the new opening runs its set-up";
        if (caso.campo) EXPECT_EQ(CampoValor(*f, caso.campo), std::string(caso.aberto));
        EXPECT_TRUE(operador.texts().isEmpty()) << operador.last().toStdString();
        f.reset();
    }
}

// The database, the operator and the session such a table runs against.
class AberturaTela : public ::testing::Test {
protected:
    SessaoNova sessao;
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;

    void SetUp() override
    {
        DM1 = &dm;
        Sessao.EmpresaCodigo = 3;
        Sessao.UsuarioCodigo = 7;
    }
    void TearDown() override { DM1 = nullptr; }
};
