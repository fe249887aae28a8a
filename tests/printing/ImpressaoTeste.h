#pragma once
// What every print-service test starts from: a program folder of its own, a
// fresh session and print parameters, the fake database and the general data module.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "platform/paths/Paths.h"
#include "printing/UDMPrint.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

class ImpressaoTeste : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pasta.isValid());
        anterior = Paths::pastaPrograma();
        Paths::definirPastaPrograma(pasta.path());
        SessaoReiniciar();
        ImpParamReiniciar();
        ImpEstReiniciar();
        Sessao.EmpresaCodigo = 2;
        Sessao.ClientePadrao = "1";
        DM1 = &dm1;
    }
    void TearDown() override
    {
        DM1 = nullptr;
        Paths::definirPastaPrograma(anterior);
    }

    QTemporaryDir pasta;
    QString anterior;
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm1;
};
