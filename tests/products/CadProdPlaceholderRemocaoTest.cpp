// A new product's placeholder whose removal lost its answer and could not be
// checked, on the real form: removed at the operator's "No" to the offer a
// stopped program left, or at the close of an unsaved new product.
#include "VarreduraProdutoMundo.h"
#include "core/PassosDevidos.h"
#include "platform/db/Escrita.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const char* const kPrOferta = "O produto 102 foi começado nesta estação e não foi gravado";

// The placeholder stays owed until its removal's outcome is known: the next
// start tells what the server holds; written, the next new product's opening
// drops it without a word; not written, or still unknown while its row is
// there, it is offered again and the operator's "No" removes it. No nameless
// product stays behind and nothing is owed at the end.
TEST(CadProdPlaceholderRemocao, UmaRemocaoDeDesfechoDesconhecidoFicaDevidaAteSeSaberOQueOServidorTem)
{
    struct Caso {
        const char* nome;
        bool naOferta;           // removed at the offer's "No" (else at the close, F11)
        bool commitou;           // the removal committed before its answer was lost
        bool inicioSemResposta;  // the next start's check fails too
        bool ofertaDeNovo;       // the next opening offers product 102 again
        const char* inicio;      // what the next start tells of it
        bool voltaNoFechamento = false;   // the server answers checks again before the form closes
    };
    const Caso casos[] = {
        {"oferta, não gravada", true, false, false, true, "produto 102, não foi gravado(a)."},
        // The same opening's new placeholder is numbered 102 again by the
        // server; its removal at the close waits on the earlier one, still
        // unknown then, so it is that one the next opening offers.
        {"oferta, gravada", true, true, false, true, "produto 102, foi gravado(a)."},
        // Settled at that close instead: found written, it is told there and
        // never stands for the removal of the new 102, which goes.
        {"oferta, gravada, conferida no fechamento", true, true, false, false, "", true},
        {"oferta, ainda desconhecida no início", true, false, true, true, "ainda tem(têm) resultado desconhecido"},
        {"fechamento, não gravada", false, false, false, true, "produto 102, não foi gravado(a)."},
        {"fechamento, gravada", false, true, false, false, "produto 102, foi gravado(a)."},
    };
    const QString desconhecido = Db::MensagemDesfechoDesconhecido(QString::fromUtf8("a exclusão do produto não gravado"));
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        QTemporaryDir pasta;
        const Varredura::Diario diario;
        MundoProduto m(true, pasta.path());
        bool perder = false, perdeu = false, conferenciaFalha = false;
        m.banco.intercept([&](const FakeCall& c, FakeAnswer& a) {
            if (perder && !perdeu && c.contains("Delete R from PRODUTO_RELACIONADOS")) {
                perdeu = true;
                a = FakeAnswer{};
                a.linkState = QStringLiteral("08S01");
                a.lostAfterCommit = k.commitou;
            } else if (conferenciaFalha && c.contains("/*conferencia*/")) {
                a = FakeAnswer{};
                a.error = QStringLiteral("Tempo de espera esgotado");
            }
        });
        const auto devido102 = [] {
            for (const PassosDevidos::Passo& p : PassosDevidos::Listar(kPassoPlaceholder))
                if (p.dados.value("PRODUTO").toLongLong() == 102) return true;
            return false;
        };
        ASSERT_TRUE(m.carregar());
        ASSERT_EQ(m.f->Label2->text(), "102");
        perder = conferenciaFalha = true;
        if (k.naOferta) {
            m.reiniciar();   // stopped with the form open
            m.op.answerTo(QString::fromUtf8(kPrOferta), false);
            ASSERT_TRUE(m.carregar());
            conferenciaFalha = !k.voltaNoFechamento;
            m.f->reject();
        } else {
            QTest::keyClick(m.f->cxCurrencyEdit12, Qt::Key_F11);
            EXPECT_FALSE(m.f->isVisible());
        }
        ASSERT_TRUE(perdeu);
        const QString ditos = m.op.texts().join('\n');
        EXPECT_TRUE(ditos.contains(desconhecido)) << ditos.toStdString();
        EXPECT_TRUE(ditos.contains(QString::fromUtf8("Se o produto 102 não tiver sido excluído, ele será oferecido de novo")))
            << ditos.toStdString();
        EXPECT_EQ(devido102(), !k.voltaNoFechamento);
        if (k.voltaNoFechamento)
            EXPECT_TRUE(ditos.contains(QString::fromUtf8("anterior, produto 102, foi gravado(a)."))) << ditos.toStdString();

        // The next start: the program started again.
        conferenciaFalha = k.inicioSemResposta;
        m.op.clear();
        Db::DiarioRecarregar();
        m.reiniciar();
        EXPECT_TRUE(m.op.texts().join('\n').contains(QString::fromUtf8(k.inicio))) << m.op.texts().join('\n').toStdString();

        // The next new product's opening, the server answering again.
        conferenciaFalha = false;
        m.op.clear();
        m.op.answerTo(QString::fromUtf8(kPrOferta), false);
        ASSERT_TRUE(m.carregar()) << m.op.texts().join('\n').toStdString();
        EXPECT_EQ(m.op.questions().size(), k.ofertaDeNovo ? 1u : 0u) << m.op.texts().join('\n').toStdString();
        if (k.ofertaDeNovo)
            EXPECT_TRUE(m.op.texts().join('\n').contains(QString::fromUtf8("O produto 102, não gravado, foi excluído.")))
                << m.op.texts().join('\n').toStdString();
        m.f->reject();
        QStringList produtos;
        const VpTabelas t = m.modelo.estado();
        for (const QVariantMap& l : t.at("PRODUTO").linhas) produtos << l["PRODUTO"].toString();
        EXPECT_EQ(produtos.join(' '), "101");
        EXPECT_TRUE(PassosDevidos::Listar(kPassoPlaceholder).empty());

        // Opened again: nothing left to offer.
        m.op.clear();
        ASSERT_TRUE(m.carregar());
        EXPECT_TRUE(m.op.questions().empty());
        m.banco.intercept({});
    }
}

} // namespace
