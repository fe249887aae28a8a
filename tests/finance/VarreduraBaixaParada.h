#pragma once
// A settlement's road stopped between two writes (VarreduraParada): what the
// stopped form showed, the settlement opened fresh as the operator opens it,
// and the work done again on it unless the stopped form showed it ended.
#include "VarreduraBaixa.h"
#include "core/PassosDevidos.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/VarreduraParada.h"

#include <QScopeGuard>

// How many instalments the server holds settled.
inline int VarreduraBaixaQuitadas(const MundoBaixa& m)
{
    int n = 0;
    for (const QVariantMap& p : VarrCaixaLinhas(m.modelo, "PARCEL_TITREC")) n += VarrCaixaCampo(p, "PARTITRECABFEC") == "F";
    return n;
}

// A later settlement of the same customer, the next day: the form opened
// anew, the first instalment still open marked, the batch made and paid with
// the road's form of payment (its 30 in the road's rows, card 10 and cash 50
// with change, a bank movement of 20 changed to 30), and finished, on the
// undo's road too. It must end with that instalment settled whatever the
// start told of an earlier write: the operator's reading of the start excuses
// a server unlike the straight road's, never a later batch taken for an
// earlier one (MundoBaixa::depoisNaoFeito). Only its own "nada foi enviado"
// excuses it.
inline void VarreduraBaixaOutraParcela(MundoBaixa& m)
{
    const DiaSeguinte dia;
    m.dia = 1;
    m.f.reset();
    m.modulosReiniciar();
    m.abrir();
    const int antes = VarreduraBaixaQuitadas(m);
    const qsizetype dito = m.op.texts().size();
    const auto conferir = qScopeGuard([&] {
        const QStringList falas = m.op.texts().mid(dito);
        if (VarreduraBaixaQuitadas(m) != antes + 1 && falas.filter(QStringLiteral("nada foi enviado")).isEmpty())
            m.depoisNaoFeito = QStringLiteral("a parcela de depois não foi baixada, e o operador não leu que nada foi enviado (leu: %1)")
                                   .arg(falas.join(QStringLiteral(" / ")));
    });
    if (m.f->GradeParcelas->tabela()->model()->rowCount() < 1) return;
    m.f->GradeParcelas->linhaDefinir(0);
    QTest::keyClick(m.f->GradeParcelas->tabela(), Qt::Key_Return);
    m.tecla(Qt::Key_F10);
    if (m.f->Timer2->isActive()) TimerDisparar(m.f->Timer2);
    if (m.f->cxPageControl1->currentWidget() != m.f->TabBaixa) return;
    m.tecla(Qt::Key_F10);
    // Settled, also on the undo's road: a batch left undone changes nothing to tell.
    m.desistir = false;
    m.valores = {QStringLiteral("10"), QStringLiteral("50"), QStringLiteral("20"), QStringLiteral("30"), QStringLiteral("30")};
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
