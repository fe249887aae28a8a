#pragma once
// The sales search and the quote folder on their real forms: the fake
// database, the scripted operator and the data module of company 3 and user
// 7; each suite adds its switches, rows and print seam.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "history/UMenusImpressao.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

template <class Tela>
class PesquisaTela : public ::testing::Test {
protected:
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;
    std::unique_ptr<Tela> f;

    void SetUp() override
    {
        DM1 = &dm;
        SessaoReiniciar();
        Sessao.EmpresaCodigo = 3;
        Sessao.UsuarioCodigo = 7;
    }
    void TearDown() override
    {
        f.reset();
        PesqImpressaoExecutarReiniciar();
    }
    // The form as the operator gets it: shown and active.
    Tela& abrir()
    {
        f = std::make_unique<Tela>();
        f->show();
        f->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(f.get()));
        return *f;
    }
    // The same form opened again after it was closed, its keys settled.
    Tela& reabrir()
    {
        f->show();
        f->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(f.get()));
        f->Pronto = true;
        return *f;
    }
    void tecla(int k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(k), m); }
};
