#pragma once
// A settlement's road stopped between two writes (VarreduraParada): what the
// stopped form showed, the settlement opened fresh as the operator opens it,
// and the work done again on it unless the stopped form showed it ended.
#include "VarreduraBaixa.h"
#include "core/PassosDevidos.h"
#include "tests/support/VarreduraParada.h"

// `aoPartir`: what the road's world notes as the program starts again, before the opening.
inline void VarreduraBaixaParadaMontar(VarreduraParada& p, const QString& deNovo, std::function<void(MundoBaixa&)> aoPartir = {})
{
    p.vistoNaParada([](Varredura::Execucao& e) {
        auto& m = static_cast<MundoBaixa&>(e);
        m.vistaConcluida = m.f && (m.f->isVisible() ? m.concluida() : m.f->result() == QDialog::Accepted);
    });
    p.reabertura([aoPartir = std::move(aoPartir)](Varredura::Execucao& e) {
        auto& m = static_cast<MundoBaixa&>(e);
        m.f.reset();
        if (aoPartir) aoPartir(m);
        m.modulosReiniciar();
        m.abrir();
    });
    p.proximo(deNovo, [](Varredura::Execucao& e) {
        auto& m = static_cast<MundoBaixa&>(e);
        if (m.vistaConcluida || !m.f->isVisible() || m.concluida()) return;
        if (m.marcar()) m.pagar();
    });
}
