#pragma once
// Fixture pieces that build the data modules in the program's order: a fresh
// session first, then DM1 (which reads the shop's databases into the session),
// then the modules and forms that take their destination from DM1 or from the
// session. Members are built in the order they are declared, so a fixture
// declares them in that order.
#include "core/Sessao.h"

// A fresh session, before the data modules declared after it fill it.
struct SessaoNova {
    SessaoNova() { SessaoReiniciar(); }
};

// A data module its global points at from the moment it is built (as the
// program's start sets DM1, DMPE... before it builds the next module), and
// no longer once it is gone.
template <class T>
class ModuloGlobal : public T {
public:
    explicit ModuloGlobal(T*& global) : global_(global) { global_ = this; }
    ~ModuloGlobal() { if (global_ == this) global_ = nullptr; }
    ModuloGlobal(const ModuloGlobal&) = delete;
    ModuloGlobal& operator=(const ModuloGlobal&) = delete;

private:
    T*& global_;
};
