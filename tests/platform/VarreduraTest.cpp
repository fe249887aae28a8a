// The sweep itself: a road whose write is on the owner with the read-back
// built from what it sent passes every run; the same road sending blind
// again after a failure is caught, with the run that broke it named.
#include "platform/db/Conferencia.h"
#include "platform/db/DbError.h"
#include "platform/db/Pendencia.h"
#include "platform/db/SqlConnection.h"
#include "platform/db/SqlQuery.h"
#include "platform/ui/Ui.h"
#include "tests/support/ConexaoTeste.h"
#include "tests/support/Varredura.h"

#include <gtest/gtest.h>

namespace {

// A dialog that records a payment of a company: header, then its line.
struct DialogoPagamento {
    SqlConnection& c;
    bool cego = false;     // sends again without reading the server back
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
        const QString sql = QStringLiteral("insert into PAGAMENTO (EMPRESA, VALOR, OBS) values (:EMPRESA, :VALOR, :OBS)");
        try {
            if (cego) {
                inserir(sql, envio);
            } else {
                const Db::Linha l{"PAGAMENTO", {{"EMPRESA", 3}}, {{"VALOR", envio["VALOR"]}, {"OBS", envio["OBS"]}}, {{"VALOR", 2}}, "NUM"};
                Db::Gravar(Db::Registro("pagamento", {3}), QStringLiteral("o pagamento"), Db::Envio{l.enviado, {}, Db::MarcaNumero(l)},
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
    DialogoPagamento dialogo{c};

    explicit ExecucaoPagamento(bool cego)
    {
        Db::PendentesLimpar();
        dialogo.cego = cego;
        LeitorDaConexao(&c);
        modelo.tabela("PAGAMENTO", {"NUM", "EMPRESA", "VALOR", "OBS"}, "NUM");
        modelo.escrita("insert into PAGAMENTO", [](ServidorModelo::Tabelas& t, const FakeCall& call) {
            t["PAGAMENTO"].inserir({{"EMPRESA", call.binds.value(0)}, {"VALOR", call.binds.value(1)}, {"OBS", call.binds.value(2)}});
        });
    }
    ~ExecucaoPagamento() override { Db::LeitorDefinir({}); }
    FakeDatabase& db() override { return banco; }
    ServidorModelo& servidor() override { return modelo; }
    ScriptedResponder& operador() override { return op; }
    void percorrer() override { dialogo.confirmar(); }
};

Varredura varredura(bool cego)
{
    Varredura v{QStringLiteral("pagamento"), [cego] { return std::make_unique<ExecucaoPagamento>(cego); }};
    // The screen invites the same button again while the payment is not recorded.
    v.proximo(QStringLiteral("Confirmar de novo"), [](Varredura::Execucao& e) {
        auto& d = static_cast<ExecucaoPagamento&>(e).dialogo;
        if (!d.gravado) d.confirmar();
    });
    v.proximo(QStringLiteral("Confirmar duas vezes"), [](Varredura::Execucao& e) {
        auto& d = static_cast<ExecucaoPagamento&>(e).dialogo;
        for (int i = 0; i < 2 && !d.gravado; ++i) d.confirmar();
    });
    return v;
}

TEST(Varredura, UmaEscritaNoDonoComAConferenciaDoQueFoiEnviadoPassaEmTodasAsExecucoes)
{
    const Varredura::Relatorio r = varredura(false).rodar();
    EXPECT_EQ(r.escritas, 1);
    EXPECT_EQ(r.execucoes, 1 + 1 * 4 * 3);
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

} // namespace
