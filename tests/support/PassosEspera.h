#pragma once
// While it lives, a change of the owed steps' store waits only a moment for
// a lock another copy holds (the program waits PassosDevidos::kTravaEsperaPadrao):
// a test that holds the lock on purpose does not spend those seconds on each
// try, and what the operator is told is the same.
#include "core/PassosDevidos.h"

struct PassosEsperaCurta {
    explicit PassosEsperaCurta(int milissegundos = 50) : antes_(PassosDevidos::TravaEspera())
    {
        PassosDevidos::TravaEsperaDefinir(milissegundos);
    }
    ~PassosEsperaCurta() { PassosDevidos::TravaEsperaDefinir(antes_); }
    PassosEsperaCurta(const PassosEsperaCurta&) = delete;
    PassosEsperaCurta& operator=(const PassosEsperaCurta&) = delete;

private:
    int antes_;
};
