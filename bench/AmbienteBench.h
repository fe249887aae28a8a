// What a search bench needs around its screen: the fake database behind DM1,
// an operator who answers every dialog, and a fresh session of shop 1, user 1.
#pragma once

#include "core/Sessao.h"
#include "core/UDM1.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"

struct AmbienteBench {
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;
    AmbienteBench()
    {
        DM1 = &dm;
        SessaoReiniciar();
        Sessao.EmpresaCodigo = 1;
        Sessao.UsuarioCodigo = 1;
    }
    ~AmbienteBench() { DM1 = nullptr; }
    AmbienteBench(const AmbienteBench&) = delete;
    AmbienteBench& operator=(const AmbienteBench&) = delete;
};
