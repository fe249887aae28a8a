#pragma once
// The coupon dialog swept: opened as the receipt opens it, in a world of its
// own against the authority's stand-in, with a server model of its own.
#include "CupomAutoridadeApoio.h"

#include "fiscal/UParcelaNFe.h"

#include "tests/support/RespostaPerdida.h"
#include "tests/support/ServidorModelo.h"
#include "tests/support/Varredura.h"
#include "tests/support/VarreduraParada.h"
#include "core/PassosDevidos.h"

#include <QElapsedTimer>
#include <iostream>

#include <memory>

namespace {

// The note a statement names: its NF written out or bound (the batch's
// declared @COD too); 0 when it names none.
inline int cupomNotaNomeada(const FakeCall& c)
{
    static const QRegularExpression nf(QStringLiteral(R"((?:\bNF|@COD INT)\s*=\s*(\?|\d+)|sp_nota_fiscal_totaliza\s+(\d+))"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = nf.match(c.sql);
    if (!m.hasMatch()) return 0;
    if (!m.captured(2).isEmpty()) return m.captured(2).toInt();
    if (m.captured(1) != u"?") return m.captured(1).toInt();
    return c.binds.value(int(c.sql.left(m.capturedStart(1)).count(QLatin1Char('?')))).toInt();
}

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
        // The receipt's sales: 501 paid by receipt 88 (the road's), 502 by 89 (the next day's).
        CupomAutoridadeTela::db.on("From SAIDA S").reply([](const FakeCall& c) {
            static const QRegularExpression codigo(QStringLiteral(R"(CODIGO=(\d+))"));
            const int recebimento = codigo.match(c.sql).captured(1).toInt();
            const int pedido = recebimento == 88 ? 501 : recebimento == 89 ? 502 : 0;
            FakeAnswer a;
            a.columns = QStringList{"PEDIDO", "SAIDATA", "TIPSAIDNOME", "SAIDVALPROD", "TOTSERV", "VALFRETCOB", "MAQCOD", "TOTAL", "CLIENTE"};
            if (pedido) a.rows.push_back({pedido, "2026-03-09", "VENDA", "20.00", "0.00", "0.00", 1, "20.00", "MARIA D'ÁVILA"});
            return a;
        });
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
        esquecer();
        Db::DiarioAcertar();
    }
    // The fiscal module's state as at a fresh start, the opener's choice kept.
    void esquecer()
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
    }
    // The next day's sale, paid by receipt 89, finished: its coupon is
    // opened as the receipt's start opens it, naming the receipt. The
    // program was started again before (the journal settled then).
    void outroCupomPreparar()
    {
        esquecer();
        CupomSATC.CupomCodFat = 89;
        CupomSATC.CupomNotaCodigo = 0;
    }
    QString depoisNaoFeito;   // the later move's coupon not left as the move leaves it, unsaid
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

// The later move: the coupon of another sale the next day, opened fresh
// (`passo` acts on it), and what it must have left on the server (`feito`:
// empty when it did, else what is wrong).
struct CupomDepois {
    QString nome;
    Varredura::Passo passo;
    std::function<QString(MundoCupom&)> feito;
};

// The coupon's road stopped between its writes: the program started again
// on its journal, the coupon opened fresh, then `proximo`, the operator's
// move on it (`nome`); later, the next day, `depois` on another sale's
// coupon. `caminho` names the road in what the run prints.
inline void cupomParadaVarrer(Varredura& v, const char* caminho, const QString& nome, const Varredura::Passo& proximo, int minimo,
                              const CupomDepois& depois)
{
    VarreduraParada p{v, PassosDevidos::Acolher};
    p.reabertura([](Varredura::Execucao& e) { static_cast<MundoCupom&>(e).reabrir(); });
    p.proximo(nome, proximo);
    // Nothing of the stopped coupon stands for the next day's: it is made whole, whatever the start told.
    p.depois(depois.nome, [depois](Varredura::Execucao& e) {
        auto& m = static_cast<MundoCupom&>(e);
        const DiaSeguinte dia;
        m.outroCupomPreparar();
        const qsizetype dito = m.operador().texts().size();
        depois.passo(e);
        if (const QString f = depois.feito(m); !f.isEmpty())
            m.depoisNaoFeito = QStringLiteral("no cupom do dia seguinte: %1 (leu: %2)").arg(f, m.operador().texts().mid(dito).join(QStringLiteral(" / ")));
    });
    v.condicao([](Varredura::Execucao& e) { return static_cast<MundoCupom&>(e).depoisNaoFeito; });
    QElapsedTimer relogio;
    relogio.start();
    const Varredura::Relatorio r = p.rodar();
    EXPECT_GE(r.escritas, minimo) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela() << "escritas: " << r.escritasVistas.join(" / ").toStdString();
    std::cout << "parada de " << caminho << ": " << r.varridas << " escrita(s) parada(s) de " << r.escritas << ", "
              << r.execucoes << " execuções, " << r.quebras.size() << " quebras, " << relogio.elapsed() / 1000.0 << " s\n";
}

} // namespace
