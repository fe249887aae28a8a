#pragma once
// The tinting form on the fake database, shown and active as the operator
// sees it, for company 3, user 9 and a new tinted item of customer 21 and
// seller 4; the sale it may open is answered by the test (sale 15).
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "products/UTintometria.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"

#include <QApplication>
#include <QFocusEvent>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

class TintometriaTelaBase : public ::testing::Test {
protected:
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;
    std::unique_ptr<TFTintometria> d;
    bool vendaAbre = true;
    int vendaAberturas = 0;

    void SetUp() override
    {
        DM1 = &dm;
        SessaoReiniciar();
        TintometriaReiniciar();
        Sessao.EmpresaCodigo = 3;
        Sessao.UsuarioCodigo = 9;
        Tintometria.TintometriaCliente = 21;
        Tintometria.TintometriaVendedor = 4;
        Tintometria.TintometriaModo = QStringLiteral("I");
        TintometriaGanchos.VendaGarantir = [this] {
            ++vendaAberturas;
            if (vendaAbre) Sessao.VendaPedido = QStringLiteral("15");
            return vendaAbre;
        };
    }
    void TearDown() override
    {
        d.reset();
        TintometriaGanchos = {};
        DM1 = nullptr;
    }
    void abrir()
    {
        d = std::make_unique<TFTintometria>();
        d->show();
        d->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
    }
    template <class T> T* w(const char* n) { return d->findChild<T*>(QLatin1String(n)); }
    // The operator moves on from a field.
    void sair(QWidget* campo)
    {
        QFocusEvent e(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(campo, &e);
    }
};
