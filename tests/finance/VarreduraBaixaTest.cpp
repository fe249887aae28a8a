// The settlement's road swept with each form of payment, the undo and a bank
// movement changed.
#include "VarreduraBaixa.h"

namespace {

TEST(VarreduraBaixa, ABaixaComCartaoEDinheiroComTrocoTerminaComoAEstradaRetaOuOOperadorSabe)
{
    const Varredura::Relatorio r = VarreduraBaixaMontar(QString::fromUtf8("baixa com cartão e dinheiro com troco"), false).rodar();
    // The marks, the batch, the card, the cash with its change, the finish.
    EXPECT_EQ(r.escritas, 5) << r.escritasVistas.join('\n').toStdString();
    EXPECT_EQ(r.escritasVistas.value(4), "SP_TITULO_REC_BLOCO_FIM") << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
}

// The same batch paid, then cancelled with F11: the undo takes the batch, its
// payment and change back, and the server ends as it started.
TEST(VarreduraBaixa, ABaixaDesfeitaTerminaComoAEstradaRetaOuOOperadorSabe)
{
    const Varredura::Relatorio r = VarreduraBaixaMontar(QStringLiteral("baixa paga e desfeita"), true).rodar();
    EXPECT_EQ(r.escritas, 5) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.escritasVistas.value(4).contains("delete from TIT_REC_BAIXA_SIMULADA")) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
}

// Paid by "Banco": movement 321 of 80, changed to 95 by "Banco" again, and
// the finish; the movement and the row that holds it go together. The
// removal of movements no row holds, lost or refused, stops the finish only
// while one is left (read back), and says so.
TEST(VarreduraBaixa, ABaixaComMovimentoBancarioEASuaAlteracaoTerminaComoAEstradaRetaOuOOperadorSabe)
{
    const Varredura::Relatorio r = VarreduraBaixaMontar(QString::fromUtf8("baixa com movimento bancário alterado"), false, true).rodar();
    // The marks, the batch, the movement and its row, the change and its row, the removal of movements no row holds, the finish.
    EXPECT_EQ(r.escritas, 8) << r.escritasVistas.join('\n').toStdString();
    EXPECT_EQ(r.escritasVistas.value(4), "SP_CAIXA_BANC") << r.escritasVistas.join('\n').toStdString();
    EXPECT_EQ(r.escritasVistas.last(), "SP_TITULO_REC_BLOCO_FIM") << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
}

// Paid with one cheque of 95 (the register off), and the finish.
TEST(VarreduraBaixa, ABaixaComChequeTerminaComoAEstradaRetaOuOOperadorSabe)
{
    const Varredura::Relatorio r = VarreduraBaixaMontar(QStringLiteral("baixa com cheque"), false, false, true).rodar();
    // The marks, the batch, the cheque's row, the finish.
    EXPECT_EQ(r.escritas, 4) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.escritasVistas.value(2).startsWith("INSERT INTO RECEB_TIT_PAGAMENTO")) << r.escritasVistas.join('\n').toStdString();
    EXPECT_EQ(r.escritasVistas.last(), "SP_TITULO_REC_BLOCO_FIM") << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
}

// The batch's 95 in one row of each form that holds nothing else: the
// customer's credit (F5) and a deposit typed in the entry dialog (F7 with the
// bank movement off); then the finish.
TEST(VarreduraBaixa, ABaixaComCreditoOuDepositoTerminaComoAEstradaRetaOuOOperadorSabe)
{
    for (const char* forma : {"credito", "deposito"}) {
        SCOPED_TRACE(forma);
        const Varredura::Relatorio r =
            VarreduraBaixaMontar(QStringLiteral("baixa com ") + QLatin1String(forma), false, false, false, QLatin1String(forma)).rodar();
        // The marks, the batch, the row, the finish.
        EXPECT_EQ(r.escritas, 4) << r.escritasVistas.join('\n').toStdString();
        EXPECT_TRUE(r.escritasVistas.value(2).startsWith("INSERT INTO RECEB_TIT_PAGAMENTO")) << r.escritasVistas.join('\n').toStdString();
        EXPECT_EQ(r.escritasVistas.last(), "SP_TITULO_REC_BLOCO_FIM") << r.escritasVistas.join('\n').toStdString();
        EXPECT_TRUE(r.quebras.empty()) << r.tabela();
    }
}

} // namespace
