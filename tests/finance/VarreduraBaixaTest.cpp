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

// Customer 11's referral commission (100.00 to draw on) pays the batch's 95:
// its payment row, the finish, and the payout the finish makes of it
// (COMISSAO_INDICACAO, numbered by the server), read back above the mark.
struct MundoComissao : MundoBaixa {
    static QString Campo(const FakeCall& c, const char* nome)
    {
        return QRegularExpression(QStringLiteral("\"%1\": ([\\d.]+)").arg(QLatin1String(nome))).match(c.sql).captured(1);
    }
    MundoComissao() : MundoBaixa(true)
    {
        banco.on("and CODIGO=376)").row({"ABILIT", "VALOR"}, {"N", ""});
        banco.on("CODIGO=319").row({"COMISSNTROC"}, {"S"});
        banco.on("TITINT IN('S')").rows({"FORMPAGTIPO"}, {{"COMISSAO"}});
        banco.on("Where FORMPAGTIPO='COMISSAO'").row({"FORMPAG", "OPFBAN", "OPFPAG"}, {10, 0, 0});
        modelo.tabela("COMISSAO_INDICACAO", {"CODCOM", "EMPCOD", "CODVEN", "USUCOD", "CODBAI", "VALOR"}, "CODCOM",
                      {{{"CODCOM", 40}, {"EMPCOD", 3}, {"CODVEN", 12}, {"USUCOD", 7}, {"CODBAI", 50}, {"VALOR", "5.00"}}});
        modelo.escrita("EXEC SP_COMISSAO_INICADOR_BAIXA_JSON", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            t["COMISSAO_INDICACAO"].inserir({{"EMPCOD", Campo(c, "emp").toLongLong()}, {"CODVEN", Campo(c, "ind").toLongLong()},
                                             {"USUCOD", Campo(c, "usu").toLongLong()}, {"CODBAI", Campo(c, "cod").toLongLong()},
                                             {"VALOR", Campo(c, "valor")}});
        });
        // The call is already held when it is answered: the payout is the highest one.
        banco.on("EXEC SP_COMISSAO_INICADOR_BAIXA_JSON").reply([this](const FakeCall&) {
            FakeAnswer a;
            a.columns = QStringList{"CODCOM"};
            a.rows = {{modelo.estado().at("COMISSAO_INDICACAO").proxima - 1}};
            return a;
        });
        modelo.maximo("select isnull(max(CODCOM),0) CODCOM from COMISSAO_INDICACAO", "COMISSAO_INDICACAO", "CODCOM", "CODCOM",
                      [](const QVariantMap& l, const FakeCall& c) {
                          if (l.value("EMPCOD").toLongLong() != c.binds.value(0).toLongLong()) return false;
                          return !c.contains("CODVEN=")
                                 || (l.value("CODVEN").toLongLong() == c.binds.value(1).toLongLong()
                                     && l.value("USUCOD").toLongLong() == c.binds.value(2).toLongLong()
                                     && l.value("CODCOM").toLongLong() > c.binds.value(3).toLongLong());
                      });
        // What the customer has left to draw: 100 less what was paid out to them.
        banco.on("FN_COMISS_INDICADOR_SALDO").reply([this](const FakeCall&) {
            Money saldo(100);
            const ServidorModelo::Tabelas t = modelo.estado();
            for (const QVariantMap& l : t.at("COMISSAO_INDICACAO").linhas)
                if (l.value("CODVEN").toLongLong() == 11) saldo -= Money::fromString(l.value("VALOR").toString());
            FakeAnswer a;
            a.columns = QStringList{"SALDO"};
            a.rows = {{QVariant::fromValue(saldo)}};
            return a;
        });
    }
    void pagar() override
    {
        if (f->BBComissao->isVisible()) f->BBComissao->click();
        tecla(Qt::Key_F10);
    }
};

TEST(VarreduraBaixa, ABaixaComComissaoDoIndicadorTerminaComoAEstradaRetaOuOOperadorSabe)
{
    Varredura v{QString::fromUtf8("baixa com comissão do indicador"), [] { return std::make_unique<MundoComissao>(); }};
    VarreduraBaixaPassos(v, false, false, false, {});
    // The commission again while the list shows no row of it, then F10.
    VarreduraBaixaFormaDeNovo(v, QString::fromUtf8("Comissão de novo e F10"), [](MundoBaixa& m) {
        if (m.f->BBComissao->isVisible()) m.f->BBComissao->click();
    });
    const Varredura::Relatorio r = v.rodar();
    // The marks, the batch, the commission's row, the finish, the payout.
    EXPECT_EQ(r.escritas, 5) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.escritasVistas.value(2).startsWith("DECLARE @EMP INT=3,@COD INT=55,@FOR INT=10")) << r.escritasVistas.join('\n').toStdString();
    EXPECT_EQ(r.escritasVistas.value(3), "SP_TITULO_REC_BLOCO_FIM") << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.escritasVistas.value(4).contains("SP_COMISSAO_INICADOR_BAIXA_JSON")) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
}

} // namespace
