// The sweep itself: a road whose write is on the owner with the read-back
// built from what it sent passes every run; the same road sending blind
// again after a failure is caught, with the run that broke it named.
#include "platform/db/Escritas.h"
#include "platform/db/Conferencia.h"
#include "platform/db/DbError.h"
#include "platform/db/Pendencia.h"
#include "platform/db/SqlConnection.h"
#include "platform/db/SqlQuery.h"
#include "platform/db/StoredProc.h"
#include "platform/ui/Ui.h"
#include "tests/support/ConexaoTeste.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/Varredura.h"
#include "tests/support/VarreduraParada.h"

#include <gtest/gtest.h>

namespace {

// A dialog that records a payment of a company: header, then its line.
struct DialogoPagamento {
    SqlConnection& c;
    bool cego = false;     // sends again without reading the server back, and without the till's condition
    bool gravado = false;

    void inserir(const QString& sql, const QVariantMap& p)
    {
        SqlQuery q(&c);
        q.setText(sql);
        for (auto it = p.cbegin(); it != p.cend(); ++it) q.setParam(it.key(), it.value());
        q.execSql();
    }

    void confirmar()
    {
        const QVariantMap envio{{"EMPRESA", 3}, {"VALOR", QVariant::fromValue(Money(25))}, {"OBS", QStringLiteral("troco")}};
        // The till must still be open when the payment lands, checked by the server in the batch.
        const QString sql = QStringLiteral("%1insert into PAGAMENTO (EMPRESA, VALOR, OBS) values (:EMPRESA, :VALOR, :OBS)")
                                .arg(cego ? QString()
                                          : QStringLiteral("IF NOT EXISTS(SELECT 1 FROM CAIXA WHERE EMPRESA=3 AND ABERTO='S') "
                                                           "THROW 51000,'O caixa foi fechado em outra estação.',1; "));
        try {
            if (cego) {
                // Sent blind, outside the frame's outcome: what the sweep must catch.
                const Db::EscopoGravar semDono;
                inserir(sql, envio);
            } else {
                const Db::Linha l{"PAGAMENTO", {{"EMPRESA", 3}}, {{"VALOR", envio["VALOR"]}, {"OBS", envio["OBS"]}}, {{"VALOR", 2}}, "NUM"};
                Db::Envio envioPagamento{l.enviado, {}, Db::MarcaNumero(l)};
                envioPagamento.valor = QStringLiteral("SCOPE_IDENTITY()");
                Db::Gravar(Db::Registro("pagamento", {3}), QStringLiteral("o pagamento"), envioPagamento,
                           [&] {
                               inserir(sql, envio);
                               return QVariant();
                           },
                           Db::ConferirLinhaAcima(l));
            }
            gravado = true;
        } catch (const DbError& e) {
            ui::Erro(e.mensagem());
        }
    }
};

struct ExecucaoPagamento : Varredura::Execucao {
    FakeDatabase banco;
    ServidorModelo modelo{banco};
    ScriptedResponder op;
    SqlConnection c{"ADOCExecut", specTeste()};
    std::optional<DialogoPagamento> dialogo{std::in_place, c};
    // What the operator saw before the program stopped: the payment shown recorded.
    bool vistoGravado = false;
    // A later move that left the server without its own payment, and did not say so.
    QString depoisNaoFeito;

    explicit ExecucaoPagamento(bool cego, bool semDiario = false)
    {
        // A workstation that keeps its unknown outcomes in memory only.
        if (semDiario) Db::DiarioFechar();
        Db::PendentesLimpar();
        dialogo->cego = cego;
        LeitorDaConexao(&c);
        modelo.tabela("PAGAMENTO", {"NUM", "EMPRESA", "VALOR", "OBS"}, "NUM");
        modelo.tabela("CAIXA", {"EMPRESA", "ABERTO"}, {}, {{{"EMPRESA", 3}, {"ABERTO", "S"}}});
        modelo.escrita("insert into PAGAMENTO", [](ServidorModelo::Tabelas& t, const FakeCall& call) {
            t["PAGAMENTO"].inserir({{"EMPRESA", call.binds.value(0)}, {"VALOR", call.binds.value(1)}, {"OBS", call.binds.value(2)}});
        });
    }
    ~ExecucaoPagamento() override { Db::LeitorDefinir({}); }
    FakeDatabase& db() override { return banco; }
    ServidorModelo& servidor() override { return modelo; }
    ScriptedResponder& operador() override { return op; }
    void percorrer() override { dialogo->confirmar(); }
};

Varredura varredura(bool cego)
{
    Varredura v{QStringLiteral("pagamento"), [cego] { return std::make_unique<ExecucaoPagamento>(cego); }};
    // The screen invites the same button again while the payment is not recorded.
    v.proximo(QStringLiteral("Confirmar de novo"), [](Varredura::Execucao& e) {
        auto& d = *static_cast<ExecucaoPagamento&>(e).dialogo;
        if (!d.gravado) d.confirmar();
    });
    v.proximo(QStringLiteral("Confirmar duas vezes"), [](Varredura::Execucao& e) {
        auto& d = *static_cast<ExecucaoPagamento&>(e).dialogo;
        for (int i = 0; i < 2 && !d.gravado; ++i) d.confirmar();
    });
    return v;
}

// The program started again: the unknown outcome comes back from the
// workstation's journal, so a new dialog never sends the payment twice; a
// workstation that kept it in memory only is caught.
TEST(Varredura, OReinicioDoProgramaGuardaODesfechoDesconhecidoNoDiario)
{
    for (const bool semDiario : {false, true}) {
        Varredura v{QStringLiteral("pagamento"), [semDiario] { return std::make_unique<ExecucaoPagamento>(false, semDiario); }};
        // The operator types again the payment the screen did not show recorded.
        v.reinicio(QStringLiteral("o pagamento num diálogo novo"), [](Varredura::Execucao& e) {
            auto& m = static_cast<ExecucaoPagamento&>(e);
            if (m.dialogo->gravado) return;
            DialogoPagamento novo{m.c};
            novo.confirmar();
        });
        const Varredura::Relatorio r = v.rodar();
        if (!semDiario) {
            EXPECT_TRUE(r.quebras.empty()) << r.tabela();
            continue;
        }
        bool dobrada = false;
        for (const Varredura::Linha& l : r.quebras)
            dobrada = dobrada || (l.proximo.startsWith("programa reiniciado") && l.desfecho.contains("2 vez"));
        EXPECT_TRUE(dobrada) << r.tabela();
    }
}

// The program stopped before the payment went, with it written and its answer
// never seen, and after it; the dialog opened anew.
struct ParadaPagamento {
    Varredura v;
    VarreduraParada p{v};

    ParadaPagamento(bool cego, bool semDiario)
        : v{QStringLiteral("pagamento"), [cego, semDiario] { return std::make_unique<ExecucaoPagamento>(cego, semDiario); }}
    {
        p.vistoNaParada([](Varredura::Execucao& e) {
            auto& m = static_cast<ExecucaoPagamento&>(e);
            m.vistoGravado = m.dialogo->gravado;
        });
        p.reabertura([](Varredura::Execucao& e) { abrir(static_cast<ExecucaoPagamento&>(e)); });
    }
    static void abrir(ExecucaoPagamento& m)
    {
        const bool cego = m.dialogo->cego;
        m.dialogo.emplace(m.c);
        m.dialogo->cego = cego;
    }
    // The operator types the payment again unless the dialog showed it
    // recorded before the stop or the start told it written.
    static void deNovo(Varredura::Execucao& e)
    {
        auto& m = static_cast<ExecucaoPagamento&>(e);
        if (!m.vistoGravado && !VarreduraParada::ditoGravado(m.op, QStringLiteral("O pagamento"))) m.dialogo->confirmar();
    }
};

// The payment is neither doubled nor lost by a stop; the dialog that keeps
// its outcome nowhere (no journal, or sent blind outside the frame) is caught
// doubling it.
TEST(Varredura, OProgramaParadoEntreAsEscritasNaoDobraNemPerdeOPagamento)
{
    struct Caso {
        const char* nome;
        bool cego, semDiario, apanhado;
    };
    for (const Caso& caso : {Caso{"no dono, com diário", false, false, false}, Caso{"sem diário", false, true, true},
                             Caso{"às cegas", true, false, true}}) {
        SCOPED_TRACE(caso.nome);
        ParadaPagamento pp{caso.cego, caso.semDiario};
        pp.p.proximo(QStringLiteral("o pagamento digitado de novo"), ParadaPagamento::deNovo);
        const Varredura::Relatorio r = pp.p.rodar();
        EXPECT_EQ(r.escritas, 1);
        if (!caso.apanhado) {
            EXPECT_TRUE(r.quebras.empty()) << r.tabela();
            continue;
        }
        bool dobrada = false;
        for (const Varredura::Linha& l : r.quebras) dobrada = dobrada || l.desfecho.contains("2 vez");
        EXPECT_TRUE(dobrada) << r.tabela();
    }
}

// A payment of the same values the next day is a new write and goes, whatever
// the start found of the one the stop left unanswered: an outcome the start
// settled is told there and never stands for a later write.
TEST(Varredura, OPagamentoDoDiaSeguinteDepoisDaParadaEUmaEscritaNova)
{
    ParadaPagamento pp{false, false};
    pp.p.proximo(QStringLiteral("o mesmo pagamento no dia seguinte"), [](Varredura::Execucao& e) {
        auto& m = static_cast<ExecucaoPagamento&>(e);
        ParadaPagamento::deNovo(m);
        ParadaPagamento::abrir(m);
        m.dialogo->confirmar();
    });
    // The program closed and started again the next day (the attempt's day
    // moved): a new dialog and the same payment. It lands as a payment of its
    // own, whatever the first start told of the stopped one; only its own
    // "nada foi enviado" would excuse it.
    pp.p.depois(QStringLiteral("um pagamento igual no dia seguinte"), [](Varredura::Execucao& e) {
        auto& m = static_cast<ExecucaoPagamento&>(e);
        const DiaSeguinte dia;
        const auto pagamentos = [&m] { return m.modelo.estado().at("PAGAMENTO").linhas.size(); };
        const size_t antes = pagamentos();
        const qsizetype dito = m.op.texts().size();
        ParadaPagamento::abrir(m);
        m.dialogo->confirmar();
        const QStringList falas = m.op.texts().mid(dito);
        if (pagamentos() != antes + 1 && falas.filter(QStringLiteral("nada foi enviado")).isEmpty())
            m.depoisNaoFeito = QStringLiteral("o pagamento do dia seguinte deixou %1 pagamento(s) novo(s), não 1, e não o disse (leu: %2)")
                                   .arg(pagamentos() - antes)
                                   .arg(falas.join(QStringLiteral(" / ")));
    });
    pp.v.condicao([](Varredura::Execucao& e) { return static_cast<ExecucaoPagamento&>(e).depoisNaoFeito; });
    const Varredura::Relatorio r = pp.p.rodar();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
}

// Another workstation closes the till between the writes: the payment that
// carries the till's condition in its batch is refused and told; the one sent
// without it lands on a closed till and is caught.
TEST(Varredura, OutraEstacaoEntreAsEscritasSoPassaComACondicaoNoLote)
{
    for (const bool cego : {false, true}) {
        Varredura v = varredura(cego);
        v.outraEstacao(
            QStringLiteral("outra estação fecha o caixa"),
            [](ServidorModelo::Tabelas& t, const FakeCall&) {
                t["CAIXA"].alterar([](const QVariantMap& l) { return l.value("EMPRESA").toInt() == 3; }, {{"ABERTO", "N"}});
            },
            [](Varredura::Execucao& e, int antes) {
                // A payment the server took after the till closed (the road's write number `antes` or later).
                int escrita = 0;
                for (const auto& [c, mantida] : e.db().callsHeld()) {
                    if (!e.servidor().escreve(c)) continue;
                    if (mantida && escrita >= antes) return QStringLiteral("um pagamento entrou com o caixa fechado");
                    ++escrita;
                }
                return QString();
            });
        const Varredura::Relatorio r = v.rodar();
        if (!cego) {
            EXPECT_TRUE(r.quebras.empty()) << r.tabela();
            continue;
        }
        bool apanhada = false;
        for (const Varredura::Linha& l : r.quebras) apanhada = apanhada || l.desfecho.contains("caixa fechado");
        EXPECT_TRUE(apanhada) << r.tabela();
    }
}

TEST(Varredura, UmaEscritaNoDonoComAConferenciaDoQueFoiEnviadoPassaEmTodasAsExecucoes)
{
    const Varredura::Relatorio r = varredura(false).rodar();
    EXPECT_EQ(r.escritas, 1);
    // The late commit: two next moves; the server's own refusals not at all (a statement with no verdict).
    EXPECT_EQ(r.execucoes, 1 + 1 * (4 * 3 + 2));
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
}

TEST(Varredura, UmaEscritaReenviadaAsCegasEApanhada)
{
    const Varredura::Relatorio r = varredura(true).rodar();
    ASSERT_FALSE(r.quebras.empty());
    bool dobrada = false;
    for (const Varredura::Linha& l : r.quebras) {
        EXPECT_EQ(l.caminho, "pagamento");
        EXPECT_TRUE(l.escrita.startsWith("insert into PAGAMENTO")) << l.escrita.toStdString();
        if (l.perda == Varredura::nome(Varredura::Perda::Perdida) && l.proximo == "Confirmar de novo" && l.desfecho.contains("2 vez"))
            dobrada = true;
    }
    EXPECT_TRUE(dobrada) << r.tabela();
}

// A procedure that answers its verdict: an item refused for want of stock.
// The road prints the item's slip only for an item taken. Swept with the
// verdict refused and its answer lost, and with the procedure rolling back
// its own transaction: the slip is never printed for a refused item, and the
// operator is told. The blind dialog takes any answer that came back for
// the item taken and prints the slip: the own rollback catches it.
struct ExecucaoItem : Varredura::Mundo {
    SqlConnection c{"ADOCExecut", specTeste()};
    bool cego = false;
    bool incluido = false;

    explicit ExecucaoItem(bool cego_) : cego(cego_)
    {
        Db::PendentesLimpar();
        LeitorDaConexao(&c);
        modelo.tabela("SAIDA_PROD", {"ITEM", "PRODUTO"}, "ITEM");
        modelo.tabela("COMPROVANTE", {"NUM", "PRODUTO"}, "NUM");
        // A procedure of the harness's own: the data module stops a listed one
        // called blind before the sweep could show what it does.
        modelo.escrita("SP_ITEM_INCLUIR", [](ServidorModelo::Tabelas& t, const FakeCall& call) {
            t["SAIDA_PROD"].inserir({{"PRODUTO", call.input("PRO")}});
        });
        modelo.escrita("insert into COMPROVANTE", [](ServidorModelo::Tabelas& t, const FakeCall& call) {
            t["COMPROVANTE"].inserir({{"PRODUTO", call.binds.value(0)}});
        });
        banco.proc("SP_ITEM_INCLUIR").outputs({{"CHE", "S"}, {"MEN", ""}});
    }
    ~ExecucaoItem() override { Db::LeitorDefinir({}); }
    void incluir()
    {
        try {
            StoredProc sp(&c, QStringLiteral("SP_ITEM_INCLUIR"));
            sp.entrada(QStringLiteral("PRO"), ParamTipo::Integer).resposta();
            sp.set(QStringLiteral("PRO"), 7);
            Db::Envio envio{{{QStringLiteral("PRO"), 7}}, QStringLiteral("produto 7"), {}};
            if (!cego) envio.veredito = Db::Veredito{QStringLiteral("@CHE='N'"), QStringLiteral("@MEN")};
            Db::Gravar(QStringLiteral("venda|7"), QStringLiteral("a inclusão do item"), envio,
                       [&] {
                           // The blind dialog reads its answer as it came, a rollback's error taken for a refusal of nothing.
                           if (!cego) return sp.executar(), QVariant();
                           try {
                               sp.executar();
                           } catch (const DbError& e) {
                               if (!e.recusada()) throw;
                           }
                           return QVariant();
                       },
                       Db::Leitura{});
            incluido = true;
            const Db::Linha l{"COMPROVANTE", {}, {{"PRODUTO", 7}}, {}, "NUM"};
            Db::Envio envioComprovante{l.enviado, {}, Db::MarcaNumero(l)};
            envioComprovante.valor = QStringLiteral("SCOPE_IDENTITY()");
            Db::Gravar(QStringLiteral("comprovante|7"), QStringLiteral("o comprovante"), envioComprovante,
                       [&] {
                           SqlQuery q(&c);
                           q.setText(QStringLiteral("insert into COMPROVANTE (PRODUTO) values (:P)"));
                           q.setParam(QStringLiteral("P"), 7);
                           q.execSql();
                           return QVariant();
                       },
                       Db::ConferirLinhaAcima(l));
        } catch (const DbError& e) {
            ui::Erro(e.mensagem());
        }
    }
    void percorrer() override { incluir(); }
};

TEST(Varredura, UmaRecusaPeloVereditoOuPelaPropriaVoltaNuncaSegueComoFeita)
{
    for (const bool cego : {false, true}) {
        SCOPED_TRACE(cego ? "às cegas" : "com o veredito");
        Varredura v{QStringLiteral("item"), [cego] { return std::make_unique<ExecucaoItem>(cego); }};
        v.proximo(QStringLiteral("Incluir de novo"), [](Varredura::Execucao& e) {
            auto& x = static_cast<ExecucaoItem&>(e);
            if (!x.incluido) x.incluir();
        });
        const Varredura::Relatorio r = v.rodar();
        EXPECT_EQ(r.escritas, 2);
        if (!cego) {
            EXPECT_TRUE(r.quebras.empty()) << r.tabela();
            continue;
        }
        bool apanhada = false;
        for (const Varredura::Linha& l : r.quebras) apanhada = apanhada || l.perda == Varredura::nome(Varredura::Perda::PropriaVolta);
        EXPECT_TRUE(apanhada) << r.tabela();
    }
}

// A save of a stored product's price that writes its note as the form read
// it. The batch that compares every column it writes is refused when another
// workstation changed one, and told; the one that compares only the price
// puts the form's note over the other's without a word, and the generated
// other workstation catches it, with the answer and with it lost.
struct ExecucaoPreco : Varredura::Mundo {
    SqlConnection c{"ADOCExecut", specTeste()};
    bool soOPreco = false;

    explicit ExecucaoPreco(bool soOPreco_) : soOPreco(soOPreco_)
    {
        Db::PendentesLimpar();
        LeitorDaConexao(&c);
        modelo.tabela("PRODUTO", {"COD", "PRECO", "OBS"}, {}, {{{"COD", 1}, {"PRECO", 10}, {"OBS", QStringLiteral("antiga")}}});
        modelo.escrita("update PRODUTO", [](ServidorModelo::Tabelas& t, const FakeCall& call) {
            t["PRODUTO"].alterar([](const QVariantMap& l) { return l.value("COD").toInt() == 1; },
                                 {{"PRECO", call.binds.value(0)}, {"OBS", call.binds.value(1)}});
        });
    }
    ~ExecucaoPreco() override { Db::LeitorDefinir({}); }
    void percorrer() override
    {
        const QString comoLido = soOPreco ? QStringLiteral("PRECO=10") : QStringLiteral("PRECO=10 AND OBS='antiga'");
        try {
            Db::Gravar(QStringLiteral("produto|1"), QStringLiteral("o produto"), Db::Envio{{{QStringLiteral("PRECO"), 12}}, {}, {}},
                       [&] {
                           SqlQuery q(&c);
                           q.setText(QStringLiteral("IF NOT EXISTS(SELECT 1 FROM PRODUTO WHERE COD=1 AND %1) "
                                                    "THROW 51000,'O produto foi alterado em outra estação.',1; "
                                                    "update PRODUTO set PRECO=:P, OBS=:O where COD=1")
                                         .arg(comoLido));
                           q.setParam(QStringLiteral("P"), 12);
                           q.setParam(QStringLiteral("O"), QStringLiteral("antiga"));
                           q.execSql();
                           return QVariant();
                       },
                       Db::Leitura{});
        } catch (const DbError& e) {
            ui::Erro(e.mensagem());
        }
    }
};

TEST(Varredura, OutraEstacaoGeradaMudaCadaColunaQueOSalvarEscreve)
{
    for (const bool soOPreco : {false, true}) {
        SCOPED_TRACE(soOPreco ? "compara só o preço" : "compara tudo o que escreve");
        Varredura v{QStringLiteral("preço"), [soOPreco] { return std::make_unique<ExecucaoPreco>(soOPreco); }};
        const Varredura::Relatorio r = v.rodar();
        // The price and the note; the code only finds the row.
        EXPECT_EQ(r.geradas, 2);
        if (!soOPreco) {
            EXPECT_TRUE(r.quebras.empty()) << r.tabela();
            continue;
        }
        QStringList apanhadas;
        for (const Varredura::Linha& l : r.quebras) {
            EXPECT_TRUE(l.proximo.contains("PRODUTO.OBS")) << r.tabela();
            apanhadas << l.perda;
        }
        EXPECT_TRUE(apanhadas.contains("-") && apanhadas.contains(Varredura::nome(Varredura::Perda::Perdida))) << r.tabela();
    }
}

} // namespace
