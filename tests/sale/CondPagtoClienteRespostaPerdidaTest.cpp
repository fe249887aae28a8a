// The customer's payment terms dialog when a write's answer is lost after the
// server committed it, when the link drops before, when the server refuses it,
// and when the read-back fails too: the operator's next move (the same picture
// or box again) leaves one write on the server, the dialog shows what the
// server holds, and the operator is told.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/USolicitLiberacao.h"
#include "platform/db/Pendencia.h"
#include "sale/UCondPagtoCliente.h"
#include "sale/UDMPE.h"
#include "tests/sale/LiberacaoServidor.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ModulosTeste.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ScriptedResponder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <memory>

namespace {

enum class Falha { Perdida, Caiu, Recusada, ConferenciaFalhou };

const char* nome(Falha f)
{
    switch (f) {
    case Falha::Perdida: return "answer lost";
    case Falha::Caiu: return "link dropped";
    case Falha::Recusada: return "refused";
    case Falha::ConferenciaFalhou: return "answer lost, the server unreadable for a moment";
    }
    return "";
}

const QStringList kPagto{"CLIECODIGO", "CODPAG", "DIAPAG", "PRASOP", "FORPAG", "TIPFAT", "CONDPAG", "NFSN", "CONDPAGDESC", "DATLAN"};
using Linhas = std::vector<QVariantList>;

struct Termos : ::testing::Test {
    FakeDatabase db;
    ScriptedResponder operador;
    SessaoNova sessao;
    ModuloGlobal<TDM1> dm{DM1};
    ModuloGlobal<TDMPE> pe{DMPE};
    Falha falha = Falha::Perdida;
    bool leituraFalhou = false;
    int pedidos = 0;   // release requests the supervisor was asked about

    Termos()
    {
        Sessao.EmpresaCodigo = 2;
        Sessao.UsuarioCodigo = 7;
    }
    ~Termos() override
    {
        CondPagtoClienteReiniciar();
        DMPE = nullptr;
        DM1 = nullptr;
    }
    void preparar(Falha x)
    {
        db.clearRules();
        db.clearCalls();
        operador.clear();
        operador.setDefaultAnswer(true);
        CondPagtoClienteReiniciar();
        Db::PendentesLimpar();
        CondPagtoCliente.CondPagtoClienteCliente = QStringLiteral("42");
        falha = x;
        leituraFalhou = false;
        pedidos = 0;
        db.on("from CONDPAG where LIBERADO").rows({"CONDPAG", "CONDPAGDESC"}, {{4, "30/60"}, {5, "30/60/90"}});
        db.on("from PARAM_DIA_VENCIMENTO").rows({"DIAVEN", "DIAFEC"}, {{10, 25}, {20, 5}});
        db.on("Select ALTERAR").row({"STAT"}, {"S"});
        db.on("Select EXCLUIR").row({"STAT"}, {"S"});
        db.on("CODIGO=211)").row({"ABILIT", "VALOR"}, {"S", ""});
        db.on("SELECT @CODIGO AS CODIGO").row({"CODIGO"}, {31});
        operador.onModal("TFSolicitLiberacao", [this](QDialog&) {
            ++pedidos;
            SolicitLiberacao.SolicitLibStatus = "S";
            return 1;
        });
    }
    size_t enviadas(const QString& escrita) const { return db.callsWith(escrita).size(); }
    // The writes the server holds.
    int feitas(const QString& escrita) const { return db.committed(escrita); }
    // The server's terms row; in `ConferenciaFalhou` the write's outcome check
    // and the first read of the terms after the write committed fail as the
    // link does (the dialog's reload).
    void servidor(const QString& escrita, std::function<Linhas()> termos)
    {
        auto cai = [this, escrita](bool& falhou, FakeAnswer& a) {
            if (falha != Falha::ConferenciaFalhou || falhou || db.committed(escrita) == 0) return false;
            falhou = true;
            a.error = "Communication link failure";
            return true;
        };
        db.on("from CLIENTE_PAG").reply([this, termos, cai](const FakeCall&) {
            FakeAnswer a;
            if (cai(leituraFalhou, a)) return a;
            a.columns = kPagto;
            a.rows = termos();
            return a;
        });
        FakeRule& r = db.on(escrita);
        switch (falha) {
        case Falha::Perdida: r.lost().once(); break;
        case Falha::ConferenciaFalhou:
            r.lost().once();
            db.on(kChecagemToken).dropped().once();
            break;
        case Falha::Caiu: r.dropped().once(); break;
        case Falha::Recusada: r.error("Deadlock victim").once(); break;
        }
    }
};

struct Caso {
    const char* nome;
    QString escrita;
    std::function<Linhas(Termos&)> termos;               // the server's row, from the writes it holds
    std::function<void(Termos&, std::unique_ptr<TFCondPagtoCliente>&, bool)> operar;   // the write; again (true) as the next move
    std::function<void(Termos&, TFCondPagtoCliente&)> conferir;
    bool liberacao = false;   // a change that asks a release first
    bool repetePendente = true;   // the next move is the same write, which reads an unknown outcome back first
};

void abrir(std::unique_ptr<TFCondPagtoCliente>& f)
{
    f = std::make_unique<TFCondPagtoCliente>();
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
}

void clicar(QAbstractButton* b)
{
    if (b->isVisible() && b->isEnabled()) QTest::mouseClick(b, Qt::LeftButton);
}

std::vector<Caso> casos()
{
    const QString avista = QStringLiteral("INSERT INTO CLIENTE_PAG");
    const QString mensal = QStringLiteral("UPDATE CLIENTE_PAG SET DIAPAG=");
    const QString nota = QStringLiteral("UPDATE CLIENTE_PAG SET NFSN=");
    const QString remover = QStringLiteral("DELETE FROM CLIENTE_PAG");
    return {
        {"new cash terms", avista,
         [avista](Termos& t) { return t.feitas(avista) ? Linhas{{42, 1, QVariant(), 0, 0, 1, QVariant(), "S", QVariant(), QVariant()}} : Linhas{}; },
         [](Termos&, std::unique_ptr<TFCondPagtoCliente>& d, bool) {
             TFCondPagtoCliente& f = *d;
             if (!f.isVisible() || f.Image7->isHidden()) return;
             clicar(f.cxButton1);
             if (!f.CheckBox2->isChecked()) f.CheckBox2->setChecked(true);
             clicar(f.Image7);
         },
         [](Termos&, TFCondPagtoCliente& f) { EXPECT_EQ(f.result(), QDialog::Accepted); }},
        {"monthly terms changed after a release", mensal,
         [mensal](Termos& t) {
             return t.feitas(mensal) ? Linhas{{42, 1, 10, 0, 0, 2, 4, "N", "30/60", QVariant()}}
                                     : Linhas{{42, 1, 20, 0, 0, 2, 5, "N", "30/60/90", QVariant()}};
         },
         [](Termos&, std::unique_ptr<TFCondPagtoCliente>& d, bool) {
             TFCondPagtoCliente& f = *d;
             if (!f.isVisible()) return;
             clicar(f.Image11);
             f.cxLookupComboBox2->setCurrentText("10");
             f.cxLookupComboBox13->setCurrentIndex(0);
             clicar(f.Image2);
         },
         [](Termos&, TFCondPagtoCliente& f) { EXPECT_EQ(f.result(), QDialog::Accepted); }, true},
        {"the fiscal note box", nota,
         [nota](Termos& t) {
             return Linhas{{42, 1, QVariant(), 0, 0, 1, QVariant(), t.feitas(nota) ? "S" : "N", QVariant(), QVariant()}};
         },
         [](Termos&, std::unique_ptr<TFCondPagtoCliente>& d, bool denovo) {
             // The box shows the click until the server is read: the next move is closing and opening again.
             if (denovo) {
                 d->reject();
                 abrir(d);
             }
             if (!d->CheckBox2->isChecked()) clicar(d->CheckBox2);
         },
         [](Termos&, TFCondPagtoCliente& f) {
             EXPECT_TRUE(f.CheckBox2->isChecked());
             EXPECT_EQ(f.termos().nfsn, "S");
         },
         false, false},
        {"removing the terms", remover,
         [remover](Termos& t) { return t.feitas(remover) ? Linhas{} : Linhas{{42, 1, QVariant(), 0, 0, 1, QVariant(), "N", QVariant(), QVariant()}}; },
         [](Termos&, std::unique_ptr<TFCondPagtoCliente>& f, bool) { clicar(f->Image6); },
         [](Termos&, TFCondPagtoCliente& f) {
             EXPECT_FALSE(f.termos().existe);
             EXPECT_FALSE(f.Image7->isHidden());
         }},
    };
}

} // namespace

TEST_F(Termos, EachWriteOfTheTermsLandsOnceAndTheDialogShowsTheServer)
{
    for (const Caso& c : casos())
        for (Falha x : {Falha::Perdida, Falha::Caiu, Falha::Recusada, Falha::ConferenciaFalhou}) {
            SCOPED_TRACE(std::string(c.nome) + " (" + nome(x) + ")");
            preparar(x);
            servidor(c.escrita, [this, &c] { return c.termos(*this); });
            std::unique_ptr<TFCondPagtoCliente> f;
            abrir(f);
            c.operar(*this, f, false);
            const QString primeiro = operador.texts().join(" | ");
            switch (x) {
            case Falha::Perdida: EXPECT_TRUE(primeiro.contains("A resposta do servidor se perdeu")) << primeiro.toStdString(); break;
            case Falha::Caiu: EXPECT_TRUE(primeiro.contains(QString::fromUtf8("não foi gravado"))) << primeiro.toStdString(); break;
            case Falha::Recusada: EXPECT_TRUE(primeiro.contains("Deadlock victim")) << primeiro.toStdString(); break;
            case Falha::ConferenciaFalhou:
                EXPECT_TRUE(primeiro.contains(QString::fromUtf8("não foi possível saber"))) << primeiro.toStdString();
                break;
            }
            operador.clear();
            c.operar(*this, f, true);   // the operator's next move
            const QString depois = operador.texts().join(" | ");
            if (x == Falha::ConferenciaFalhou && c.repetePendente)   // read back first, found, told
                EXPECT_TRUE(depois.contains("A resposta do servidor se perdeu")) << depois.toStdString();
            EXPECT_EQ(feitas(c.escrita), 1);
            const bool repetida = x == Falha::Caiu || x == Falha::Recusada;
            EXPECT_EQ(enviadas(c.escrita), repetida ? 2u : 1u);
            // A change whose outcome was unknown asks no second release.
            if (c.liberacao) EXPECT_EQ(pedidos, repetida ? 2 : 1);
            c.conferir(*this, *f);
            if (f->isVisible()) f->reject();
        }
}

// A change's release request loses its answer and the server cannot be read
// back then; the dialog is closed. Opened again for the same customer, the
// same change reads the earlier request back first and finds it filed only
// now: no second request is filed; the supervisor, never asked about it, is
// asked once, under its own code, and the change granted is written once.
TEST_F(Termos, AReleaseRequestWithoutAnswerIsToldAtTheNextOpeningBeforeAnotherIsFiled)
{
    preparar(Falha::Recusada);
    const QString mensal = QStringLiteral("UPDATE CLIENTE_PAG SET DIAPAG=");
    servidor(QStringLiteral("-- nenhuma escrita falha --"), [this, mensal] {
        return feitas(mensal) ? Linhas{{42, 1, 10, 0, 0, 2, 4, "N", "30/60", QVariant()}}
                              : Linhas{{42, 1, 20, 0, 0, 2, 5, "N", "30/60/90", QVariant()}};
    });
    const QString pedido = kLiberacaoPedido;
    LiberacaoPedidosResponder(db);
    db.on(kChecagemToken).dropped().once();
    db.on(pedido).row({"CODIGO"}, {31}).lost().once();   // the code its token keeps
    auto mudar = [](TFCondPagtoCliente& f) {
        clicar(f.Image11);
        f.cxLookupComboBox2->setCurrentText("10");
        f.cxLookupComboBox13->setCurrentIndex(0);
        clicar(f.Image2);
    };
    std::unique_ptr<TFCondPagtoCliente> f;
    abrir(f);
    mudar(*f);
    EXPECT_TRUE(operador.texts().join(" ").contains(QString::fromUtf8("não foi possível saber"))) << operador.texts().join(" | ").toStdString();
    EXPECT_EQ(pedidos, 0);
    EXPECT_EQ(feitas(mensal), 0);
    f->reject();
    f.reset();

    int perguntado = 0;
    operador.onModal("TFSolicitLiberacao", [&](QDialog&) {
        ++pedidos;
        perguntado = SolicitLiberacao.SolicitLibCodigo;
        SolicitLiberacao.SolicitLibStatus = "S";
        return 1;
    });
    operador.clear();
    abrir(f);
    mudar(*f);
    ASSERT_FALSE(operador.texts().isEmpty());
    const QString dito = operador.texts().front();
    EXPECT_TRUE(dito.startsWith(QString::fromUtf8("O pedido de liberação anterior, Ateração")) && dito.endsWith("foi gravado(a)."))
        << operador.texts().join(" | ").toStdString();
    EXPECT_EQ(db.callsWith(pedido).size(), 1u);
    EXPECT_EQ(pedidos, 1);
    EXPECT_EQ(perguntado, 31);
    EXPECT_EQ(feitas(mensal), 1);
    EXPECT_EQ(enviadas(mensal), 1u);
    EXPECT_FALSE(f->isVisible());
}
