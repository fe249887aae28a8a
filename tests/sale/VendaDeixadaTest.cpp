// A sale left open on the real sale screen by a program that stopped (killed,
// the machine switched off) before the close could cancel it: the next start
// tells it once and the operator continues it or has it cancelled as the close
// would have; a cancel refused, unknown or a server that cannot be read leaves
// it offered again; a sale the screen ended leaves nothing behind.
#include "PrincipalSupport.h"
#include "VendaServidorTeste.h"

#include "core/PassosDevidos.h"
#include "history/UPesqV.h"
#include "sale/UItemEdicao.h"
#include "sale/UTabelaModelo.h"
#include "sale/UVendaDeixada.h"
#include "sale/UVendaVida.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/Varredura.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

const QString kDeixada15 = QString::fromUtf8("A venda nº 15 ficou aberta quando o programa foi fechado sem terminá-la.\rDeseja continuar esta venda?");
const QString kDeixadaTrecho = QStringLiteral("ficou aberta quando o programa foi fechado");

// The counter with its workstation folder (journal and owed steps); the
// server's sale 15 follows what it committed (open, finished, cancelled,
// given back), `ajuste` changes it.
struct BalcaoDeixado {
    const Varredura::Diario diario;
    TelaVenda t;
    std::function<void(VendaServidorLinha&)> ajuste;

    BalcaoDeixado()
    {
        t.iniciar();
        t.vendaResponder();
        // The sale's list: its one line.
        t.db.on("SELECT 'V' TIPO, S.ITEM")
            .rows({"TIPO", "PRODUTO", "ITEM", "PRODCODBARRA", "DESCRICAO", "SAIDPRODUNID", "SAIDPRODQUANT", "SAIDPRODVALUN", "VALJURP",
                   "SAIDPRODVALDESC", "VLRTOTAL"},
                  {{"V", 77, 1, "789", "TINTA BRANCA", "UN", "3", "100", "0", "0", "300"}});
        VendaServidorResponder(t.db, 15, [this](VendaServidorLinha& l) {
            if (ajuste) ajuste(l);
        });
        t.operador.setDefaultAnswer(true);
        t.clienteEscolher("42", "MARIA");
        f().cxTextEdit2->setText("Maria");
    }
    TFPrincipal& f() { return t.f(); }
    QString falas() const { return t.operador.texts().join('|'); }
    // The sales search picks the sale.
    void escolher(int pedido)
    {
        // (Its reads answer what an opening's batch also holds: they come once a sale is open.)
        t.cargaResponder();
        t.vendaEscolher(pedido);
    }
    // The program killed and started again: the screen gone without its
    // close, the workstation's folder read back, the start-up run.
    void reiniciar()
    {
        t.operador.clear();
        t.cargaResponder();
        t.reiniciar();
        Db::DiarioRecarregar();
        t.iniciar();
    }
    int perguntas(const QString& trecho) const
    {
        int n = 0;
        for (const QString& q : t.operador.questions()) n += q.contains(trecho) ? 1 : 0;
        return n;
    }
    bool mostraProduto(int produto)
    {
        TabelaModelo* m = f().cxGrid2TableView1;
        for (int i = 0; i < m->rowCount(); ++i)
            if (m->valor(i, ItemColuna::Produto).toInt() == produto) return true;
        return false;
    }
    int cancelamentos() const { return t.db.committed(QStringLiteral("EXEC VENDA_CANCELAR 15,2")); }
    int devolucoes() const { return t.db.committed(QStringLiteral("EXEC VENDA_ATUALIZA_PROD 2,15,7,1,")); }
};

TEST(VendaDeixada, ASaleLeftOpenByAStoppedProgramIsOfferedOnceAtTheNextStart)
{
    enum class Como { Criada, Escolhida, AberturaSemResposta };
    struct Caso {
        const char* nome;
        Como como;
        bool continuar;
    };
    const Caso casos[] = {
        {"opened here, continued", Como::Criada, true},
        {"opened here, not continued", Como::Criada, false},
        {"picked in the sales search, continued", Como::Escolhida, true},
        {"picked in the sales search, not continued", Como::Escolhida, false},
        {"its opening's answer lost, continued", Como::AberturaSemResposta, true},
        {"its opening's answer lost, not continued", Como::AberturaSemResposta, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        BalcaoDeixado b;
        switch (c.como) {
        case Como::Criada:
            b.t.produtoDigitar("789");
            ASSERT_TRUE(Venda.VendaAberta) << b.falas().toStdString();
            break;
        case Como::Escolhida:
            b.escolher(15);
            ASSERT_TRUE(Venda.VendaAberta) << b.falas().toStdString();
            break;
        case Como::AberturaSemResposta:
            // The sale 15 is made, its number never reaches the screen.
            b.t.db.on(kChecagemToken).dropped().once();
            b.t.db.proc("VENDA_INICIO").outputs({{"PED", 15}}).lost().once();
            b.t.produtoDigitar("789");
            ASSERT_FALSE(Venda.VendaAberta) << b.falas().toStdString();
            ASSERT_EQ(b.t.db.committed("VENDA_INICIO"), 1);
            break;
        }
        const size_t marca = b.t.db.calls().size();
        b.t.operador.answerTo(kDeixadaTrecho, c.continuar);
        b.reiniciar();
        EXPECT_EQ(b.perguntas(kDeixada15), 1) << b.falas().toStdString();
        const std::vector<FakeCall> alterar = ChamadasDesde(b.t.db, marca, QStringLiteral("VENDA_ALTERAR"));
        const bool perguntouAlterar =
            std::any_of(alterar.begin(), alterar.end(), [](const FakeCall& a) { return a.input("TIP").toString() == "A" && a.input("COD").toInt() == 15; });
        if (c.continuar) {
            // Picked as the sales search picks it: asked of the server first, then loaded with its line.
            EXPECT_TRUE(perguntouAlterar);
            EXPECT_TRUE(Venda.VendaAberta);
            EXPECT_EQ(Sessao.VendaPedido, "15");
            EXPECT_TRUE(b.mostraProduto(77));
            EXPECT_EQ(b.cancelamentos() + b.devolucoes(), 0);
            EXPECT_TRUE(VendaDeixadaHa(2, "15"));
            // Closed, it is cancelled as before the stop: a sale made here cancelled, a picked one given back.
            b.f().close();
            EXPECT_FALSE(Venda.VendaAberta) << b.falas().toStdString();
            EXPECT_EQ(b.cancelamentos(), c.como == Como::Escolhida ? 0 : 1);
            EXPECT_EQ(b.devolucoes(), c.como == Como::Escolhida ? 1 : 0);
            EXPECT_FALSE(VendaDeixadaHa(2, "15"));
            continue;
        }
        // The close's cancel: a sale made here cancelled, a picked one given back; once, in one transaction.
        EXPECT_FALSE(perguntouAlterar);
        EXPECT_FALSE(Venda.VendaAberta);
        EXPECT_EQ(b.cancelamentos(), c.como == Como::Escolhida ? 0 : 1) << b.falas().toStdString();
        EXPECT_EQ(b.devolucoes(), c.como == Como::Escolhida ? 1 : 0) << b.falas().toStdString();
        const std::vector<FakeCall> lote = ChamadasDesde(b.t.db, marca, QStringLiteral("UPDATE SAIDA SET VENDSTAT='S' WHERE PEDIDO=15 AND EMPCODIGO=2"));
        ASSERT_EQ(lote.size(), 1u);
        EXPECT_TRUE(lote[0].contains(c.como == Como::Escolhida ? "EXEC VENDA_ATUALIZA_PROD 2,15,7,1," : "EXEC VENDA_CANCELAR 15,2"));
        EXPECT_TRUE(b.falas().contains(QString::fromUtf8("A venda nº 15 foi cancelada."))) << b.falas().toStdString();
        EXPECT_FALSE(VendaDeixadaHa(2, "15"));
        EXPECT_TRUE(PassosDevidos::Listar(kPassoDeixada).empty());

        // The next start has nothing to tell.
        b.reiniciar();
        EXPECT_EQ(b.perguntas(kDeixadaTrecho), 0) << b.falas().toStdString();
        EXPECT_EQ(b.cancelamentos() + b.devolucoes(), 1);
    }
}

TEST(VendaDeixada, ACancelRefusedOrUnknownOrAServerUnreadableIsToldAndTheSaleStaysOwed)
{
    enum class Falha { Recusado, LeituraFalha, SemResposta };
    struct Caso {
        const char* nome;
        Falha falha;
        const char* dito;
    };
    const Caso casos[] = {
        {"the cancel refused", Falha::Recusado, "A venda nº 15 não foi cancelada: Venda em uso no caixa"},
        {"the sale's read failing", Falha::LeituraFalha, "Não foi possível consultar a venda nº 15, que ficou aberta quando o programa parou"},
        {"the cancel's answer lost, its check failing", Falha::SemResposta, "não foi possível saber se o cancelamento da venda nº 15 foi gravado"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        BalcaoDeixado b;
        b.t.produtoDigitar("789");
        ASSERT_TRUE(Venda.VendaAberta) << b.falas().toStdString();
        switch (c.falha) {
        case Falha::Recusado: b.t.db.on("EXEC VENDA_CANCELAR 15,2").error("Venda em uso no caixa").once(); break;
        case Falha::LeituraFalha: b.ajuste = [](VendaServidorLinha& l) { l.falha = true; }; break;
        case Falha::SemResposta:
            b.t.db.on("EXEC VENDA_CANCELAR 15,2").lost().once();
            b.t.db.on(kChecagemToken).dropped().once();
            break;
        }
        b.t.operador.answerTo(kDeixadaTrecho, false);
        b.reiniciar();
        EXPECT_TRUE(b.falas().contains(QString::fromUtf8(c.dito))) << b.falas().toStdString();
        EXPECT_TRUE(b.falas().contains(QString::fromUtf8("próxima abertura do balcão"))) << b.falas().toStdString();
        EXPECT_FALSE(b.falas().contains(QString::fromUtf8("foi cancelada."))) << b.falas().toStdString();
        EXPECT_EQ(b.perguntas(kDeixada15), c.falha == Falha::LeituraFalha ? 0 : 1);
        EXPECT_TRUE(VendaDeixadaHa(2, "15"));
        EXPECT_EQ(b.cancelamentos(), c.falha == Falha::SemResposta ? 1 : 0);
        b.ajuste = {};

        // The screen goes on: a new sale opens and is cancelled with F11, owing nothing.
        b.t.db.proc("VENDA_INICIO").outputs({{"PED", 16}});
        b.t.produtoDigitar("789");
        ASSERT_TRUE(Venda.VendaAberta) << b.falas().toStdString();
        EXPECT_EQ(Sessao.VendaPedido, "16");
        b.f().teclaTratar(Qt::Key_F11, Qt::NoModifier);
        EXPECT_FALSE(Venda.VendaAberta) << b.falas().toStdString();
        EXPECT_FALSE(VendaDeixadaHa(2, "16"));

        // The next start offers the sale 15 again (one whose cancel went through is settled, unsaid), and cancels it once.
        b.reiniciar();
        EXPECT_EQ(b.perguntas(kDeixada15), c.falha == Falha::SemResposta ? 0 : 1) << b.falas().toStdString();
        EXPECT_EQ(b.perguntas(kDeixadaTrecho), b.perguntas(kDeixada15));
        EXPECT_EQ(b.cancelamentos(), 1) << b.falas().toStdString();
        EXPECT_FALSE(VendaDeixadaHa(2, "15"));
    }
}

TEST(VendaDeixada, ASaleTheScreenEndedLeavesNothingForTheNextStart)
{
    enum class Fim { F11, Finalizada, TelaFechada };
    for (Fim fim : {Fim::F11, Fim::Finalizada, Fim::TelaFechada}) {
        SCOPED_TRACE(int(fim));
        BalcaoDeixado b;
        b.t.produtoDigitar("789");
        ASSERT_TRUE(Venda.VendaAberta) << b.falas().toStdString();
        EXPECT_TRUE(VendaDeixadaHa(2, "15"));
        switch (fim) {
        case Fim::F11: b.f().teclaTratar(Qt::Key_F11, Qt::NoModifier); break;
        case Fim::Finalizada: ASSERT_EQ(b.t.vendaConcluir(), QString()); break;
        case Fim::TelaFechada: b.f().close(); break;
        }
        ASSERT_FALSE(Venda.VendaAberta) << b.falas().toStdString();
        EXPECT_TRUE(PassosDevidos::Listar(kPassoDeixada).empty());
        b.reiniciar();
        EXPECT_EQ(b.perguntas(kDeixadaTrecho), 0) << b.falas().toStdString();
        EXPECT_EQ(b.cancelamentos(), fim == Fim::Finalizada ? 0 : 1);
    }
}

} // namespace
