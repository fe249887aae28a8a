// The sale's one road for its writes: any write of the sale settles first an
// earlier one of another kind, tells it and has the screen read its lists
// again; only the same write found written stands for this one.
#include "platform/db/DbError.h"
#include "platform/db/Leitura.h"
#include "core/Sessao.h"
#include "sale/UVendaEscritas.h"
#include "sale/UVendaEstado.h"
#include "sale/UVendaVida.h"
#include "platform/ui/Ui.h"
#include "tests/support/ScriptedResponder.h"

#include <gtest/gtest.h>

namespace {
struct Marcas {
    QStringList itens, parcelas;
    Marcas()
    {
        VendaEscritasTela.ItensMarcar = [this](const QString& motivo) { itens << motivo.section(' ', 0, 0); };
        VendaEscritasTela.ParcelasMarcar = [this](const QString& motivo) { parcelas << motivo.section(' ', 0, 0); };
    }
    ~Marcas() { VendaEscritasTela = {}; }
};

Db::Gravacao perdida(const QString& escrita, const QVariantMap& enviado)
{
    try {
        return VendaGravar(1, "15", VendaEnvio{escrita, escrita, enviado, {}, {}},
                           []() -> QVariant { throw DbError("lost", {}, "08S01", true); },
                           Db::Leitura{});
    } catch (const DbError& e) {
        EXPECT_TRUE(e.incerto());
    }
    return {};
}
} // namespace

TEST(VendaEscritas, EveryWriteOfTheSaleSettlesTheOneBeforeItWhateverItsKind)
{
    struct Caso {
        const char* nome;
        QString antes, agora;
        QVariantMap enviadoAntes, enviadoAgora;
        bool gravadaAntes;
        bool jaGravada;   // this write stands, nothing sent
        const char* dito;
    };
    const QVariantMap item{{"codigo", "7891"}, {"operacao", "V"}};
    const Caso casos[] = {
        {"an item, then a payment: item written", VendaEscrita::Item, VendaEscrita::Pagamento, item, {{"parcelas", "1"}}, true, false,
         "foi gravado(a)"},
        {"an item, then a payment: item not written", VendaEscrita::Item, VendaEscrita::Pagamento, item, {{"parcelas", "1"}}, false,
         false, "não foi gravado(a)"},
        {"the same item again, written", VendaEscrita::Item, VendaEscrita::Item, item, item, true, true, "foi gravado"},
        {"another code, earlier not written", VendaEscrita::Item, VendaEscrita::Item, item,
         {{"codigo", "7892"}, {"operacao", "V"}}, false, false, "não foi gravado(a)"},
        {"the same values under another kind", VendaEscrita::ItemPesquisa, VendaEscrita::Item, item, item, true, false,
         "foi gravado(a)"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Db::PendentesLimpar();
        ScriptedResponder operador;
        Marcas marcas;
        perdida(c.antes, c.enviadoAntes);
        ASSERT_TRUE(VendaPendente(1, "15"));
        EXPECT_EQ(VendaPendenteEscrita(1, " 15"), c.antes);
        const bool gravada = c.gravadaAntes;
        auto p = *Db::PendenteLer(Db::VendaRegistro(1, 15));
        p.conferir = [gravada] { return Db::Conferencia{gravada, {}}; };
        Db::PendenteGuardar(Db::VendaRegistro(1, 15), p);
        operador.clear();
        int escritas = 0;
        const Db::Gravacao g = VendaGravar(1, "15", VendaEnvio{c.agora, c.agora, c.enviadoAgora, {}, {}},
                                           [&] { ++escritas; return QVariant(); },
                                           Db::Leitura{});
        EXPECT_EQ(g.jaGravada, c.jaGravada);
        EXPECT_EQ(escritas, c.jaGravada ? 0 : 1);
        EXPECT_FALSE(VendaPendente(1, "15"));
        ASSERT_EQ(operador.texts().size(), 1);
        EXPECT_TRUE(operador.texts().at(0).contains(QString::fromUtf8(c.dito))) << operador.texts().at(0).toStdString();
        // Another write settled: the screen's lists are read again before finishing.
        const QStringList esperado = c.jaGravada ? QStringList{} : QStringList{c.antes};
        EXPECT_EQ(marcas.itens, esperado);
        EXPECT_EQ(marcas.parcelas, esperado);
    }
}

TEST(VendaEscritas, TheNextMoveSettlesTheSaleAndNothingGoesOnWhileTheServerCannotTell)
{
    ScriptedResponder operador;
    Marcas marcas;
    perdida(VendaEscrita::Unidade, {{"produto", 7}, {"quantidade", "1"}});
    // Another sale is free.
    EXPECT_FALSE(VendaAcertar(1, "16").has_value());
    EXPECT_FALSE(VendaAcertar(2, "15").has_value());
    try {
        VendaAcertar(1, "15");
        ADD_FAILURE() << "settled while the server cannot tell";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.incerto());
        EXPECT_TRUE(e.mensagem().contains(QString::fromUtf8("ainda não é conhecido")));
    }
    EXPECT_TRUE(marcas.itens.isEmpty());
    auto p = *Db::PendenteLer(Db::VendaRegistro(1, 15));
    p.conferir = [] { return Db::Conferencia{true, {}}; };
    Db::PendenteGuardar(Db::VendaRegistro(1, 15), p);
    const std::optional<Db::Anterior> a = VendaAcertar(1, "15");
    ASSERT_TRUE(a.has_value());
    EXPECT_TRUE(a->gravada);
    EXPECT_EQ(a->enviado.value("escrita").toString(), VendaEscrita::Unidade);
    EXPECT_EQ(marcas.itens, QStringList{VendaEscrita::Unidade});
    EXPECT_FALSE(VendaAcertar(1, "15").has_value());
}

// A form of another area settles the sale's earlier write through the owner
// itself: when it closes, the screen's lists are marked, and an earlier
// payment the server holds counts as recorded. A form that settled nothing,
// or left the same write pending, marks nothing.
TEST(VendaEscritas, AnEarlierWriteSettledInAnotherFormIsLearntWhenItCloses)
{
    struct Caso { const char* nome; QString escrita; bool gravada; bool acerta; bool marca; bool pagamento; };
    const Caso casos[] = {
        {"a payment written, settled in the form", VendaEscrita::Pagamento, true, true, true, true},
        {"a payment not written, settled in the form", VendaEscrita::Pagamento, false, true, true, false},
        {"an item written, settled in the form", VendaEscrita::Item, true, true, true, false},
        {"a payment left pending", VendaEscrita::Pagamento, true, false, false, false},
    };
    ScriptedResponder operador;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Db::PendentesLimpar();
        Sessao.EmpresaCodigo = 1;
        Sessao.VendaPedido = "15";
        Venda.PagamentoGravado = false;
        Marcas marcas;
        const bool gravada = c.gravada;
        Db::PendenteGuardar(Db::VendaRegistro(1, 15), Db::Pendente{"o pagamento", {{"escrita", c.escrita}, {"parcelas", "2"}}, {},
                                                                   [gravada] { return Db::Conferencia{gravada, {}}; }, {}});
        {
            const VendaFormularioVigia vigia;
            if (c.acerta) Db::Acertar(Db::VendaRegistro(1, 15));   // as the form does, outside the sale's road
        }
        EXPECT_EQ(!marcas.parcelas.isEmpty(), c.marca);
        EXPECT_EQ(!marcas.itens.isEmpty(), c.marca);
        EXPECT_EQ(Venda.PagamentoGravado, c.pagamento);
    }
    Db::PendentesLimpar();
    Venda.PagamentoGravado = false;
    Sessao.VendaPedido.clear();
}

// Sale 15 of company 1 finished here, its coupon owed. Core's road for a
// sale's batches asks the sale's gate first, whichever caller reaches it (a
// dialog of the screen, a form of another area): the operator is told what
// the sale owes, the move ends and nothing is sent. Another sale, or this one
// open, goes through.
TEST(VendaEscritas, CoresRoadForASalesBatchesAsksTheSalesStateFirst)
{
    struct Caso {
        const char* nome;
        qint64 pedido;
        EstadoVenda estado;
        bool enviada;
    };
    const Caso casos[] = {
        {"finished here, coupon owed", 15, EstadoVenda::Pendente, false},
        {"its finishing unknown", 15, EstadoVenda::Finalizando, false},
        {"open", 15, EstadoVenda::Aberta, true},
        {"another sale than the screen's", 16, EstadoVenda::Pendente, true},
    };
    enum class Via { Escrever, Gravar };
    for (const Caso& c : casos)
        for (const Via via : {Via::Escrever, Via::Gravar}) {
            SCOPED_TRACE(std::string(c.nome) + (via == Via::Escrever ? ", VendaAbertaEscrever" : ", VendaAbertaGravar"));
            Db::PendentesLimpar();
            ScriptedResponder operador;
            const int empresaAntes = Sessao.EmpresaCodigo;
            const QString pedidoAntes = Sessao.VendaPedido;
            const bool abertaAntes = Venda.VendaAberta;
            Sessao.EmpresaCodigo = 1;
            Sessao.VendaPedido = "15";
            Venda.VendaAberta = true;
            VidaReiniciar();
            VidaMover(c.estado, PassoFinal::Cupom);
            int enviadas = 0;
            auto escrever = [&enviadas]() -> QVariant {
                ++enviadas;
                return {};
            };
            bool abortada = false;
            try {
                if (via == Via::Escrever) VendaAbertaEscrever(1, c.pedido, escrever);
                else
                    VendaAbertaGravar(1, c.pedido, "o item", Db::Envio{{{"escrita", VendaEscrita::ItemPesquisa}, {"codigo", "7891"}}, {}, {}},
                                      escrever, Db::Leitura{});
            } catch (const ui::Abort&) {
                abortada = true;
            }
            EXPECT_EQ(enviadas, c.enviada ? 1 : 0);
            EXPECT_EQ(abortada, !c.enviada);
            if (!c.enviada) EXPECT_TRUE(operador.texts().join('|').contains("Tecle F10")) << operador.texts().join('|').toStdString();
            VidaReiniciar();
            Sessao.EmpresaCodigo = empresaAntes;
            Sessao.VendaPedido = pedidoAntes;
            Venda.VendaAberta = abertaAntes;
        }
}

// The product search and the tinting form write on the sale through the open
// sale's road, with no form watching around them: an earlier write they
// settle is learnt by the sale screen at once, as on its own road.
TEST(VendaEscritas, AnEarlierWriteSettledByAnotherAreasWriteIsLearntAtOnce)
{
    ScriptedResponder operador;
    for (const bool gravada : {true, false}) {
        SCOPED_TRACE(gravada ? "payment written" : "payment not written");
        Db::PendentesLimpar();
        Sessao.EmpresaCodigo = 1;
        Sessao.VendaPedido = "15";
        Venda.PagamentoGravado = false;
        Marcas marcas;
        Db::PendenteGuardar(Db::VendaRegistro(1, 15), Db::Pendente{"o pagamento", {{"escrita", VendaEscrita::Pagamento}, {"parcelas", "2"}},
                                                                   {}, [gravada] { return Db::Conferencia{gravada, {}}; }, {}});
        const Db::Envio envio{{{"escrita", VendaEscrita::ItemPesquisa}, {"produto", 55}}, {}, {}};
        VendaAbertaGravar(1, 15, "o item 55", envio, [] { return QVariant(); }, Db::Leitura{});
        EXPECT_FALSE(marcas.itens.isEmpty());
        EXPECT_FALSE(marcas.parcelas.isEmpty());
        EXPECT_EQ(Venda.PagamentoGravado, gravada);
    }
    Db::PendentesLimpar();
    Venda.PagamentoGravado = false;
    Sessao.VendaPedido.clear();
}
