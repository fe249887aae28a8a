// A stored product's save whose answer was lost while the server still holds
// the lost write's transaction, on the real form: the outcome check waits the
// stated time for its lock and no longer.
#include "VarreduraProdutoMundo.h"
#include "platform/db/Escrita.h"
#include "platform/db/Gravacao.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The check's wait runs out (the server's lock timeout, 1222): the operator
// reads that the outcome is unknown, the form stays open and usable, and F10
// pressed again once the server lets go settles the same save: stored once
// with the price typed, whether the lost batch had committed or not.
TEST(CadProdConferenciaBloqueada, AEsperaDaConferenciaAcabaEOOperadorSabeQueEDesconhecidoComATelaUtilizavel)
{
    for (const bool commitou : {true, false}) {
        SCOPED_TRACE(commitou ? "committed" : "not committed");
        QTemporaryDir pasta;
        const Varredura::Diario diario;
        MundoProduto m(false, pasta.path());
        bool perdeu = false, travado = true;
        m.banco.intercept([&](const FakeCall& c, FakeAnswer& a) {
            if (!perdeu && c.contains("exec sp_produto_json")) {
                perdeu = true;
                a = FakeAnswer{};
                a.linkState = QStringLiteral("08S01");
                a.lostAfterCommit = commitou;
            } else if (perdeu && travado && c.sql.startsWith("SET LOCK_TIMEOUT") && c.contains("/*conferencia*/")) {
                a = FakeAnswer{};
                a.error = QStringLiteral("Lock request time out period exceeded.");
                a.errorCode = QStringLiteral("1222");
            }
        });
        const auto preco = [&m] {
            const VpTabelas t = m.modelo.estado();
            for (const QVariantMap& l : t.at("PRODUTO").linhas)
                if (l["PRODUTO"].toLongLong() == 101) return Money::fromVariant(l["PRODPRECVEND"]);
            return Money();
        };
        m.percorrer();   // 20,00 typed and F10
        ASSERT_TRUE(perdeu);
        // The token's check states its wait.
        const auto checagens = m.banco.callsWith("INSERT INTO BALCAO_GRAVACAO");
        ASSERT_FALSE(checagens.empty());
        EXPECT_TRUE(checagens.front().sql.startsWith(QStringLiteral("SET LOCK_TIMEOUT %1; ").arg(Db::kConferenciaEsperaMs)))
            << checagens.front().sql.toStdString();
        EXPECT_TRUE(checagens.front().contains("/*conferencia*/"));
        ASSERT_FALSE(m.op.texts().isEmpty());
        EXPECT_TRUE(m.op.last().contains(Db::MensagemDesfechoDesconhecido(QStringLiteral("o produto")))) << m.op.last().toStdString();
        ASSERT_TRUE(m.f->isVisible());
        EXPECT_TRUE(m.f->cxPageControl1->isEnabled());
        EXPECT_FALSE(CadProd.CadProdGravado);

        // The server let go: F10 again.
        travado = false;
        m.gravar();
        EXPECT_FALSE(m.f->isVisible()) << m.op.texts().join('\n').toStdString();
        EXPECT_EQ(preco(), Money::fromString(u"20"));
        EXPECT_EQ(m.banco.committed("exec sp_produto_json"), 1) << m.op.texts().join('\n').toStdString();
        EXPECT_FALSE(Db::HaPendente(ProdutoRegistro(101)));
        m.banco.intercept({});
    }
}

} // namespace
