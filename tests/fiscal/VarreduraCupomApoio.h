#pragma once
// The coupon dialog swept: opened as the receipt opens it, in a world of its
// own against the authority's stand-in, with a server model of its own.
#include "CupomAutoridadeApoio.h"

#include "fiscal/UParcelaNFe.h"

#include "tests/support/ServidorModelo.h"
#include "tests/support/Varredura.h"
#include "tests/support/VarreduraParada.h"
#include "core/PassosDevidos.h"

#include <QElapsedTimer>
#include <iostream>

#include <memory>

namespace {

// The coupon opened as the receipt opens it, with what its opening told kept
// for the sweep; `f` acts on it while it stays open.
inline void cupomAbrir(ScriptedResponder& op, const std::function<void(TFCupomSATC&)>& f)
{
    op.onModal("TFCupomSATC", [&f](QDialog& dd) {
        dd.show();
        QTest::qWait(5);
        auto& d = static_cast<TFCupomSATC&>(dd);
        d.activateWindow();
        if (d.isVisible()) f(d);
        if (d.isVisible()) d.reject();
        return d.result();
    });
    TFCupomSATC dialogo;
    ui::ModalExecutar(dialogo);
}

// A run's world: the coupon dialog's fixture against the authority's
// stand-in, with a server model of its own.
struct MundoCupom : CupomAutoridadeTela, Varredura::Execucao {
    std::unique_ptr<ServidorModelo> modelo;

    MundoCupom()
    {
        SetUp();
        modelo = std::make_unique<ServidorModelo>(CupomAutoridadeTela::db);
    }
    ~MundoCupom() override
    {
        modelo.reset();
        TearDown();
    }
    void TestBody() override {}
    FakeDatabase& db() override { return CupomAutoridadeTela::db; }
    ServidorModelo& servidor() override { return *modelo; }
    ScriptedResponder& operador() override { return CupomAutoridadeTela::operador; }

    // The program stopped and started again, then the same coupon opened: the
    // dialog of before went with its modal run (its Sair only hides it), the
    // fiscal module's state is as at a fresh start, the login settles the
    // journal, and the opener names the same note again.
    void reiniciar()
    {
        const CupomSATCVariaveis antes = CupomSATC;
        CupomSATCReiniciar();
        CupomNFCeReiniciar();
        CancelNFeChaveReiniciar();
        ParcelaNFeReiniciar();
        CupomEmissorEsquecer();
        CupomSATC.CupomEmpresa = antes.CupomEmpresa;
        CupomSATC.CupomModelo = antes.CupomModelo;
        CupomSATC.CupomSerie = antes.CupomSerie;
        CupomSATC.CupomNotaCodigo = antes.CupomNotaCodigo;
        CupomSATC.CupomCodFat = antes.CupomCodFat;
        CupomSATC.CupomMensagem = antes.CupomMensagem;
        Db::DiarioAcertar();
    }
    // The program stopped and started again (its journal settled by the
    // start), then the coupon opened as the receipt's start opens it, naming
    // the receipt, not the note, and closed: what the opening does on its own.
    void reabrir()
    {
        const CupomSATCVariaveis antes = CupomSATC;
        reiniciar();
        CupomSATC.CupomNotaCodigo = 0;
        cupomAbrir(operador(), [](TFCupomSATC&) {});
        // The note the opening found is the one the next move names.
        if (CupomSATC.CupomNotaCodigo == 0) CupomSATC.CupomNotaCodigo = antes.CupomNotaCodigo;
    }
};

// The coupon's road stopped between its writes: the program started again
// on its journal, the coupon opened fresh, then `proximo`, the operator's
// move on it (`nome`); `caminho` names the road in what the run prints.
inline void cupomParadaVarrer(Varredura& v, const char* caminho, const QString& nome, const Varredura::Passo& proximo, int minimo)
{
    VarreduraParada p{v, PassosDevidos::Acolher};
    p.reabertura([](Varredura::Execucao& e) { static_cast<MundoCupom&>(e).reabrir(); });
    p.proximo(nome, proximo);
    QElapsedTimer relogio;
    relogio.start();
    const Varredura::Relatorio r = p.rodar();
    EXPECT_GE(r.escritas, minimo) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela() << "escritas: " << r.escritasVistas.join(" / ").toStdString();
    std::cout << "parada de " << caminho << ": " << r.varridas << " escrita(s) parada(s) de " << r.escritas << ", "
              << r.execucoes << " execuções, " << r.quebras.size() << " quebras, " << relogio.elapsed() / 1000.0 << " s\n";
}

} // namespace
