#pragma once
// A settlement's road stopped between two writes (VarreduraParada): what the
// stopped form showed, the settlement opened fresh as the operator opens it,
// and the work done again on it unless the stopped form showed it ended.
#include "VarreduraBaixa.h"
#include "core/PassosDevidos.h"
#include "tests/support/VarreduraParada.h"

// A later settlement of the same customer: the form opened anew, the one
// instalment still open marked, the batch made and paid as the road pays, and finished.
inline void VarreduraBaixaOutraParcela(MundoBaixa& m)
{
    m.f.reset();
    m.modulosReiniciar();
    m.abrir();
    if (m.f->GradeParcelas->tabela()->model()->rowCount() < 1) return;
    m.f->GradeParcelas->linhaDefinir(0);
    QTest::keyClick(m.f->GradeParcelas->tabela(), Qt::Key_Return);
    m.tecla(Qt::Key_F10);
    if (m.f->Timer2->isActive()) TimerDisparar(m.f->Timer2);
    if (m.f->cxPageControl1->currentWidget() != m.f->TabBaixa) return;
    m.tecla(Qt::Key_F10);
    // Its 30 typed where the road types a value.
    m.op.onModal("TFInfoPagto", [](QDialog& d) {
        auto& i = static_cast<TFInfoPagto&>(d);
        d.show();
        i.EditValor->clear();
        QTest::keyClicks(i.EditValor, QStringLiteral("30"));
        QTest::keyClick(i.EditValor, Qt::Key_F10);
        return d.result();
    });
    m.pagar();
}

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
