#pragma once
// The coupon dialog swept: opened as the receipt opens it, in a world of its
// own against the authority's stand-in, with a server model of its own.
#include "CupomAutoridadeApoio.h"

#include "fiscal/UParcelaNFe.h"

#include "tests/support/ServidorModelo.h"
#include "tests/support/Varredura.h"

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
};

} // namespace
