// The first code of a sale opens it (VENDA_INICIO) and the opening's answer
// is lost, refused or dropped; then the operator changes the sale's customer
// (in the customer field, through the customer search dialog, or after the
// screen was closed and opened again) and adds the item. On the real sale
// screen: the server ends with one open sale, holding the item, with the new
// customer; no empty sale is left open beside it.
#include "PrincipalSupport.h"

#include "customers/UPesqClie.h"
#include "history/UPesqC.h"
#include "platform/db/Pendencia.h"
#include "sale/UVendaCliente.h"
#include "sale/UVendaItens.h"
#include "tests/support/RespostaPerdida.h"

#include <QAction>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The screen with an opening left pending: VENDA_INICIO committed for
// customer 42, making sale 15, with its answer lost and its token's check
// failing (and failing again on the next move when asked). The server holds
// the empty sale 15 until it is cancelled.
void AberturaPendenteDeixar(TelaVenda& t, bool falhaDeNovo)
{
    FakeDatabase& db = t.db;
    t.iniciar();
    t.vendaResponder();
    t.clienteEscolher("42", "MARIA");
    FakeRule& checagem = db.on(kChecagemToken).dropped();
    if (falhaDeNovo) checagem.then().dropped();
    checagem.once();
    db.proc("VENDA_INICIO").outputs({{"PED", 15}}).lost().once();
    t.produtoDigitar("789");
    ASSERT_TRUE(Db::HaPendente(VendaInicioRegistro(2, 7))) << t.operador.texts().join('|').toStdString();
}

// What the fake server holds of the sales the test opens: each committed
// VENDA_INICIO makes the next number from 15; a sale is cancelled by the
// cancel batch of a sale created on the screen.
struct AberturaServidor {
    FakeDatabase& db;
    bool primeiraGravada;   // the first opening, whose answer was lost, committed

    int abertas() const { return db.committed("VENDA_INICIO"); }
    bool cancelada(int p) const { return db.committed(QStringLiteral("EXEC VENDA_CANCELAR %1,2").arg(p)) > 0; }
    // The committed openings in order, with the customer each was sent.
    std::vector<int> clientesAbertos() const
    {
        std::vector<int> r;
        const auto chamadas = db.callsTo("VENDA_INICIO");
        for (size_t i = 0; i < chamadas.size(); ++i)
            if (i > 0 || primeiraGravada) r.push_back(chamadas[i].input("CLI").toInt());
        return r;
    }
    int cliente(int p) const
    {
        int c = clientesAbertos().at(size_t(p - 15));
        if (db.committed(QStringLiteral("Update SAIDA set CLIECODIGO=43 Where PEDIDO=%1 ").arg(p)) > 0) c = 43;
        return c;
    }
    int itens(int p) const
    {
        int n = 0;
        for (const FakeCall& c : db.callsTo("SP_VENDA_PRODUTO"))
            if (c.input("PED").toInt() == p) ++n;
        return n;
    }
    std::vector<int> naoCanceladas() const
    {
        std::vector<int> r;
        for (int p = 15; p < 15 + abertas(); ++p)
            if (!cancelada(p)) r.push_back(p);
        return r;
    }
};

// The case's index in the shared table (its name says which case it is).
class AberturaPerdida : public ::testing::TestWithParam<size_t> {};

TEST_P(AberturaPerdida, TheCustomerChangeGoesToTheOneSaleTheServerOpened)
{
    const PerdaCaso c = PerdaTabela().at(GetParam());
    TelaVenda t;
    FakeDatabase& db = t.db;
    AberturaServidor servidor{db, c.commitou};
    auto preparar = [&] {
        t.iniciar();
        t.vendaResponder();
        // Each opening numbers its sale after those the server holds.
        db.proc("VENDA_INICIO").reply([&](const FakeCall&) {
            FakeAnswer a;
            a.outputs = {{"PED", 14 + servidor.abertas()}};
            return a;
        });
        db.proc("SP_PESQUISAS_CADASTROS").rows({"CLIECODIGO", "CLIENOME", "DOC"}, {{43, "JOSE", ""}});
        db.on("CLIESITUACAO NOT IN('E') and CLIECODIGO=43").row({"CLIENOME"}, {"JOSE"});
        db.on("WHERE CLIECODIGO=43 AND CLIESITUACAO<>'E'")
            .row({"nome", "fone", "nascimento", "CLIEOBS", "classif", "limit", "CLIESITUACAO", "lib", "DOC", "NDOC", "cred"},
                 {"JOSE", "", QDate(1970, 3, 1), "", "", "0", "A", "N", "", "C.P.F.", "0"});
    };
    preparar();
    t.clienteEscolher("42", "MARIA");
    // The first opening makes sale 15, whatever becomes of its answer: its
    // token keeps the number.
    FakeRule& abertura = db.proc("VENDA_INICIO");
    abertura.outputs({{"PED", 15}});
    c.armar(db, abertura, {});

    // 1. The first code: the opening's answer goes wrong.
    t.produtoDigitar("789");
    TFPrincipal* f = &t.f();
    const QString primeiro = t.operador.texts().join('|');
    const char* contado = c.desfecho == PerdaDesfecho::Recusada     ? "Violation of PRIMARY KEY"
                          : c.desfecho == PerdaDesfecho::Gravada    ? "foi gravado"
                          : c.desfecho == PerdaDesfecho::NaoGravada ? "não foi gravado"
                                                                    : "não foi possível saber";
    EXPECT_TRUE(primeiro.contains(QString::fromUtf8(contado))) << primeiro.toStdString();
    EXPECT_EQ(Venda.VendaAberta, c.desfecho == PerdaDesfecho::Gravada);
    EXPECT_EQ(db.callsTo("SP_VENDA_PRODUTO").size(), c.desfecho == PerdaDesfecho::Gravada ? 1u : 0u);
    EXPECT_EQ(Db::HaPendente(VendaInicioRegistro(2, 7)), c.desfecho == PerdaDesfecho::Incerta);

    // 2. The customer changed to 43 (or, for the screen closed, the close).
    auto clienteNoCampo = [&] {
        f->ComboBox2->setEditText("jose");
        QTest::keyClick(f->ComboBox2->lineEdit(), Qt::Key_Return);
    };
    auto clienteNaPesquisa = [&] {
        t.operador.onModal("TFPesqClie", [](QDialog&) {
            PesqClie.PesqClieSelecionou = true;
            PesqClie.PesqClieCodigo = 43;
            return 1;
        });
        auto* cliente = f->findChild<TClienteVenda*>();
        ASSERT_NE(cliente, nullptr);
        cliente->botao(TClienteVenda::Pesquisar)->trigger();
    };
    t.operador.clear();
    const bool semSaber = c.conferenciaFalhaDeNovo;
    bool reaberta = false;
    switch (c.seguinte) {
    case PerdaSeguinte::MesmoDialogo: clienteNoCampo(); break;
    case PerdaSeguinte::OutroDialogo: clienteNaPesquisa(); break;
    case PerdaSeguinte::Reaberto:
        // Closed while the server cannot tell: the operator is asked, and stays.
        if (semSaber) t.operador.answer(false);
        if (f->close()) {
            reaberta = true;
            // A sale left by the opening was cancelled with the screen.
            EXPECT_EQ(servidor.naoCanceladas(), std::vector<int>{}) << t.operador.texts().join('|').toStdString();
            EXPECT_EQ(db.committed("EXEC VENDA_CANCELAR 15,2"), c.commitou ? 1 : 0);
            t.telaNova();
            preparar();
            f = &t.f();
        }
        EXPECT_EQ(reaberta, !semSaber);
        if (semSaber) {
            ASSERT_EQ(t.operador.questions().size(), 1u);
            EXPECT_TRUE(t.operador.questions()[0].contains(QString::fromUtf8("O resultado da última gravação ainda não é conhecido")))
                << t.operador.questions()[0].toStdString();
        } else {
            clienteNoCampo();
        }
        break;
    }
    const QString segundo = t.operador.texts().join('|');
    if (semSaber) {
        // Nothing sent while the server cannot tell, and the operator told so.
        if (c.seguinte != PerdaSeguinte::Reaberto)
            EXPECT_TRUE(segundo.contains(QString::fromUtf8("O resultado da última gravação ainda não é conhecido"))) << segundo.toStdString();
        EXPECT_TRUE(db.callsWith("Update SAIDA set CLIECODIGO").empty());
        EXPECT_TRUE(db.callsWith("VENDA_CANCELAR").empty());
        EXPECT_EQ(db.callsTo("VENDA_INICIO").size(), 1u);
        EXPECT_FALSE(Venda.VendaAberta);
        EXPECT_EQ(Sessao.ClienteCodigo, "42");
        EXPECT_TRUE(Db::HaPendente(VendaInicioRegistro(2, 7)));
        // The same move once the server answers.
        t.operador.clear();
        clienteNoCampo();
    } else if (!reaberta) {
        // A sale the server opened is taken, its number shown, and takes the customer.
        EXPECT_EQ(Venda.VendaAberta, c.commitou) << segundo.toStdString();
        if (c.commitou) {
            EXPECT_EQ(f->LPedido->text(), "15");
            EXPECT_EQ(db.committed("Update SAIDA set CLIECODIGO=43 Where PEDIDO=15 "), 1);
        }
        EXPECT_EQ(db.callsTo("VENDA_INICIO").size(), 1u);
    }
    EXPECT_EQ(Sessao.ClienteCodigo, "43") << t.operador.texts().join('|').toStdString();
    EXPECT_EQ(f->cxCurrencyEdit1->text(), "43");
    EXPECT_FALSE(Db::HaPendente(VendaInicioRegistro(2, 7)));

    // 3. The code again: the item goes into the one open sale.
    t.operador.clear();
    if (c.desfecho != PerdaDesfecho::Gravada || reaberta) t.produtoDigitar("789");
    const std::vector<int> abertas = servidor.naoCanceladas();
    ASSERT_EQ(abertas.size(), 1u) << t.operador.texts().join('|').toStdString();
    const int venda = abertas[0];
    EXPECT_EQ(servidor.cliente(venda), 43);
    EXPECT_EQ(servidor.itens(venda), 1);
    EXPECT_TRUE(Venda.VendaAberta);
    EXPECT_EQ(Sessao.VendaPedido, QString::number(venda));
    EXPECT_EQ(f->LPedido->text(), QString::number(venda));
    // A sale the server opened once is never opened again; a second opening
    // only after a refusal, nothing written, or the first sale cancelled with the screen.
    EXPECT_EQ(db.callsTo("VENDA_INICIO").size(), c.commitou && !reaberta ? 1u : 2u);
    // The token checked after the lost answer and once more for each move that settled it.
    const size_t esperadas = c.desfecho == PerdaDesfecho::Recusada ? 0u : c.desfecho != PerdaDesfecho::Incerta ? 1u : semSaber ? 3u : 2u;
    EXPECT_EQ(db.callsWith(kChecagemToken).size(), esperadas);
}

// An opening left pending (committed, its read-back failed), then the
// operator's move that ends it instead of keeping it: the cancel button,
// another sale picked in the quote folder, the screen closed. The sale the
// opening left is cancelled as a sale created on the screen, never left open
// on the server; while its read-back fails again nothing is sent and the
// operator is told.
TEST(AberturaPerdidaFim, ASaleLeftByTheOpeningIsCancelledWhenNotKept)
{
    enum class Movimento { Cancelar, OutraVenda, Fechar };
    struct Caso {
        const char* nome;
        Movimento movimento;
        bool conferenciaFalhaDeNovo;
    };
    const std::vector<Caso> casos{
        {"cancel button", Movimento::Cancelar, false},
        {"cancel button, read-back fails again", Movimento::Cancelar, true},
        {"another sale picked", Movimento::OutraVenda, false},
        {"another sale picked, read-back fails again", Movimento::OutraVenda, true},
        {"screen closed", Movimento::Fechar, false},
        {"screen closed, read-back fails again", Movimento::Fechar, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Db::PendentesLimpar();
        TelaVenda t;
        FakeDatabase& db = t.db;
        AberturaPendenteDeixar(t, c.conferenciaFalhaDeNovo);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        TFPrincipal& f = t.f();

        t.operador.clear();
        bool fechou = false;
        switch (c.movimento) {
        case Movimento::Cancelar:
            t.operador.answer(true);   // "Deseja Cancelar esta VENDA?"
            f.BitBtn2->click();
            break;
        case Movimento::OutraVenda:
            PesqCReiniciar();
            t.operador.onModal("TFPesqC", [](QDialog&) {
                PesqC.PesqCConfirmado = true;
                PesqC.PesqCPedido = 20;
                return 1;
            });
            t.operador.answer(true);   // "A venda 15 está aberta e será cancelada. Deseja carregar a venda 20?"
            f.SBPesqPend->click();
            break;
        case Movimento::Fechar:
            t.operador.answer(false);   // asked only while the server cannot tell: the screen stays
            fechou = f.close();
            break;
        }
        const QString dito = (t.operador.texts() + QStringList(t.operador.questions().begin(), t.operador.questions().end())).join('|');
        EXPECT_EQ(db.callsTo("VENDA_INICIO").size(), 1u);
        if (c.conferenciaFalhaDeNovo) {
            EXPECT_TRUE(dito.contains(QString::fromUtf8("O resultado da última gravação ainda não é conhecido"))) << dito.toStdString();
            EXPECT_TRUE(db.callsWith("VENDA_CANCELAR").empty());
            EXPECT_FALSE(fechou);
            EXPECT_EQ(Sessao.VendaPedido, "0");
            EXPECT_TRUE(Db::HaPendente(VendaInicioRegistro(2, 7)));
            continue;
        }
        // The sale is cancelled once, as a sale created here.
        EXPECT_EQ(db.committed("EXEC VENDA_CANCELAR 15,2"), 1) << dito.toStdString();
        EXPECT_FALSE(Db::HaPendente(VendaInicioRegistro(2, 7)));
        if (c.movimento == Movimento::OutraVenda) EXPECT_EQ(Sessao.VendaPedido, "20") << dito.toStdString();
        else EXPECT_EQ(Sessao.VendaPedido, "0");
        EXPECT_EQ(fechou, c.movimento == Movimento::Fechar);
    }
}

// An opening left pending with customer 42; the operator empties the customer
// field (the walk-in customer) and types the code: the sale the opening left
// is taken and given the walk-in customer, and the item goes into it.
TEST(AberturaPerdidaFim, TheSaleTakenGetsTheCustomerTheScreenHasNow)
{
    TelaVenda t;
    FakeDatabase& db = t.db;
    AberturaPendenteDeixar(t, false);
    ASSERT_FALSE(HasFatalFailure());
    ClienteVenda.ClienteNome = "MARIA";
    db.on("CLIESITUACAO NOT IN('E') and CLIECODIGO=1").row({"CLIENOME"}, {"CONSUMIDOR"});
    db.on("WHERE CLIECODIGO=1 AND CLIESITUACAO<>'E'")
        .row({"nome", "fone", "nascimento", "CLIEOBS", "classif", "limit", "CLIESITUACAO", "lib", "DOC", "NDOC", "cred"},
             {"CONSUMIDOR", "", QVariant(), "", "", "0", "A", "N", "", "C.P.F.", "0"});
    TFPrincipal& f = t.f();
    f.ComboBox2->setEditText(QString());
    QFocusEvent saida(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(f.ComboBox2, &saida);
    ASSERT_TRUE(Sessao.ClienteCodigo.isEmpty()) << t.operador.texts().join('|').toStdString();

    t.operador.clear();
    t.produtoDigitar("789");
    EXPECT_EQ(db.callsTo("VENDA_INICIO").size(), 1u) << t.operador.texts().join('|').toStdString();
    EXPECT_EQ(Sessao.VendaPedido, "15");
    EXPECT_EQ(f.LPedido->text(), "15");
    EXPECT_EQ(Sessao.ClienteCodigo, "1");
    EXPECT_EQ(db.committed("Update SAIDA set CLIECODIGO=1 Where PEDIDO=15 "), 1);
    ASSERT_EQ(db.callsTo("SP_VENDA_PRODUTO").size(), 1u);
    EXPECT_EQ(db.callsTo("SP_VENDA_PRODUTO")[0].input("PED").toInt(), 15);
    EXPECT_EQ(db.callsTo("SP_VENDA_PRODUTO")[0].input("CLI").toInt(), 1);
}

// An opening left pending, then another shop chosen in the shop selector: the
// sale the opening left is taken and keeps its shop, as an open sale does;
// while the server cannot tell, the shop stays too and the operator is told.
TEST(AberturaPerdidaFim, AnotherShopWaitsForTheSaleLeftByTheOpening)
{
    for (const bool falhaDeNovo : {false, true}) {
        SCOPED_TRACE(falhaDeNovo ? "read-back fails again" : "read-back answers");
        Db::PendentesLimpar();
        TelaVenda t;
        FakeDatabase& db = t.db;
        AberturaPendenteDeixar(t, falhaDeNovo);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        db.on("SELECT EMPCODIGO FROM EMPRESA WHERE EMPFANTASIA=").row({"EMPCODIGO"}, {3});
        TFPrincipal& f = t.f();
        const QString loja = f.cxCBLoja->currentText();

        t.operador.clear();
        db.clearCalls();
        f.cxCBLoja->addItem("LOJA NORTE");
        f.cxCBLoja->setCurrentText("LOJA NORTE");
        f.TimerAtualEmpTimer();
        EXPECT_EQ(Sessao.EmpresaCodigo, 2);
        EXPECT_EQ(f.cxCBLoja->currentText(), loja);
        EXPECT_TRUE(db.callsWith("EMPFANTASIA=").empty());
        EXPECT_EQ(Venda.VendaAberta, !falhaDeNovo);
        EXPECT_EQ(Sessao.VendaPedido, falhaDeNovo ? "0" : "15");
        if (falhaDeNovo)
            EXPECT_TRUE(t.operador.texts().join('|').contains(QString::fromUtf8("O resultado da última gravação ainda não é conhecido")))
                << t.operador.texts().join('|').toStdString();
        else EXPECT_FALSE(f.cxCBLoja->isEnabled());
    }
}

// The first open-sale signal, sent as the sale opens, fails (refused, or its
// link dropped). The sale the server opened is still this screen's, made
// here: the code typed goes into it, and the cancel button cancels it on the
// server. The operator is told of the signal.
TEST(AberturaPerdidaFim, AFailingFirstSignalLeavesTheOpenedSaleWhole)
{
    for (const bool queda : {false, true}) {
        SCOPED_TRACE(queda ? "signal dropped" : "signal refused");
        Db::PendentesLimpar();
        TelaVenda t;
        FakeDatabase& db = t.db;
        t.iniciar();
        t.vendaResponder();
        t.clienteEscolher("42", "MARIA");
        FakeRule& sinal = db.proc("VENDA_ALTERAR");
        if (queda) sinal.dropped().once();
        else sinal.error("Deadlock victim").once();
        t.produtoDigitar("789");
        const QString dito = t.operador.texts().join('|');
        // The signal carries no token (harmless to repeat): a dropped one is told unknown, to go again.
        EXPECT_TRUE(dito.contains(queda ? QString::fromUtf8("Não se sabe se o sinal da venda aberta chegou") : QStringLiteral("Deadlock victim")))
            << dito.toStdString();
        EXPECT_TRUE(Venda.VendaAberta);
        EXPECT_EQ(t.f().LPedido->text(), "15");
        EXPECT_EQ(db.callsTo("SP_VENDA_PRODUTO").size(), 1u) << dito.toStdString();

        t.operador.clear();
        t.operador.answer(true);   // "Deseja Cancelar esta VENDA?"
        t.f().BitBtn2->click();
        EXPECT_EQ(db.committed("EXEC VENDA_CANCELAR 15,2"), 1) << t.operador.texts().join('|').toStdString();
        EXPECT_EQ(db.callsTo("VENDA_INICIO").size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Casos, AberturaPerdida, ::testing::Range(size_t(0), PerdaTabela().size()),
                         [](const ::testing::TestParamInfo<size_t>& i) { return PerdaCasoIdentificador(PerdaTabela().at(i.param)); });

} // namespace
