// The helpers that go through the print data module and the maker's central
// database: referrer-commission payout, cash transfers, PIX settlement, and
// the boleto keys a company load clears.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "core/UEmpresa.h"
#include "core/UFunctionsPreco.h"
#include "printing/UDMPrint.h"
#include "tests/support/ConexaoVerificada.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"

#include <gtest/gtest.h>

namespace {

class ServicosTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SessaoReiniciar();
        ImpParamReiniciar();
        DM1 = &dm;
    }
    void TearDown() override { DM1 = nullptr; }

    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;
};

// A print data module whose statement print can be made to work.
class ImpressaoFabricanteTeste : public TDMPrint {
public:
    bool falhar = false;
    QStringList impressos;
    void ExtratoIndicadorImprimir(const QString& documento) override
    {
        ImpParam.ImpDocumento = documento;
        if (falhar) throw std::runtime_error("Impressora desligada");
        impressos << ImpParam.ImpDocumento;
    }
};

} // namespace

TEST_F(ServicosTest, ComissaoBaixaPassesTheDocumentAndPrintsItsStatement)
{
    ImpressaoFabricanteTeste imp;
    db.proc("SP_COMISSAO_INICADOR_BAIXA_JSON").rows({"CODCOM"}, {{321}});
    const QString json = "{\"obs\": \"D'Ávila\"}";
    EXPECT_TRUE(ComissaoIndicadorBaixaGravar(json));
    ASSERT_EQ(db.callsTo("SP_COMISSAO_INICADOR_BAIXA_JSON").size(), 1u);
    EXPECT_TRUE(db.callsTo("SP_COMISSAO_INICADOR_BAIXA_JSON").at(0).contains("EXEC SP_COMISSAO_INICADOR_BAIXA_JSON '{\"obs\": \"D''Ávila\"}';"));
    EXPECT_EQ(imp.impressos, QStringList({"321"}));
    EXPECT_TRUE(operador.messages().empty());
}

TEST_F(ServicosTest, ComissaoBaixaFailures)
{
    ImpressaoFabricanteTeste imp;
    // Recorded but not printed: the payout stands and the print failure is told.
    db.proc("SP_COMISSAO_INICADOR_BAIXA_JSON").rows({"CODCOM"}, {{5}});
    imp.falhar = true;
    EXPECT_TRUE(ComissaoIndicadorBaixaGravar("{}"));
    ASSERT_EQ(operador.messages().size(), 1u);
    EXPECT_TRUE(operador.last().contains("Impressora desligada"));
    EXPECT_EQ(ImpParam.ImpDocumento, "5");

    // Not recorded: false and no message.
    operador.clear();
    imp.falhar = false;
    db.proc("SP_COMISSAO_INICADOR_BAIXA_JSON").error("Saldo insuficiente");
    EXPECT_FALSE(ComissaoIndicadorBaixaGravar("{}"));
    EXPECT_TRUE(operador.messages().empty());
    // Written, but answered without its number: recorded, no statement, and told.
    db.proc("SP_COMISSAO_INICADOR_BAIXA_JSON").rows({"OUTRA"}, {{1}});
    EXPECT_TRUE(ComissaoIndicadorBaixaGravar("{}"));
    EXPECT_TRUE(operador.last().contains(QString::fromUtf8("foi gravada, mas o número dela não chegou"))) << operador.last().toStdString();
    EXPECT_TRUE(imp.impressos.isEmpty());
}

TEST_F(ServicosTest, ComissaoSaldoAndCaixaTransferencia)
{
    db.on("FN_COMISS_INDICADOR_SALDO").rows({"SALDO"}, {{"12.3400"}});
    EXPECT_EQ(ComissaoIndicadorSaldo("15", "3"), Money::fromString(u"12.34"));
    EXPECT_EQ(db.calls().back().sql, "SELECT dbo.FN_COMISS_INDICADOR_SALDO(15,3) SALDO");
    db.on("FN_COMISS_INDICADOR_SALDO").rows({"SALDO"}, {{QVariant()}});
    EXPECT_EQ(ComissaoIndicadorSaldo("15", "3"), Money());

    CaixaTransferenciaFechar("3", "12", {{"CODFECH", 901}});
    EXPECT_EQ(db.calls().back().sql, "EXEC CAIXA_FRENTE_FEICHAR_TRANSF 3,0,12,0,''");

    // Codes are numbers or nothing reaches the server.
    db.clearCalls();
    EXPECT_THROW(ComissaoIndicadorSaldo("1) --", "3"), std::invalid_argument);
    EXPECT_THROW(CaixaTransferenciaFechar("3", "0;drop table CAIXA", {{"CODFECH", 901}}), std::invalid_argument);
    EXPECT_TRUE(db.calls().empty());

    db.on("CAIXA_FRENTE_FEICHAR_TRANSF").error("Deadlock");
    EXPECT_ANY_THROW(CaixaTransferenciaFechar("3", "12", {{"CODFECH", 902}}));
}

TEST_F(ServicosTest, PixWebhookBaixar)
{
    Sessao.ConexaoCentral = ConexaoVerificadaTeste();
    TDMPrint imp;
    EXPECT_FALSE(PixWebhookBaixar(""));
    EXPECT_TRUE(db.calls().empty());

    // Only notifications of another event: marked processed, nothing settled.
    db.on("WEBHOOK_BB_PIX").rows({"JsonRetorno"});
    EXPECT_FALSE(PixWebhookBaixar("TX1"));
    ASSERT_EQ(db.calls().size(), 1u);
    EXPECT_EQ(db.calls()[0].connection, "ADOCPIX");
    EXPECT_TRUE(db.calls()[0].contains("update WEBHOOK_BB_PIX set Processado=1,DataProcessado=getdate()"));
    ASSERT_EQ(db.calls()[0].binds.size(), 1);
    EXPECT_EQ(db.calls()[0].binds[0].toString(), "TX1");
    EXPECT_TRUE(db.callsTo("SP_WEBHOOK_BB_PIX_JSON_BX").empty());

    db.clearCalls();
    db.on("WEBHOOK_BB_PIX").rows({"JsonRetorno"}, {{"{\"pix\":\"O'Neil\"}"}, {"{\"outro\":1}"}});
    EXPECT_TRUE(PixWebhookBaixar("TX'2"));
    EXPECT_EQ(db.calls()[0].binds[0].toString(), "TX'2");
    ASSERT_EQ(db.callsTo("SP_WEBHOOK_BB_PIX_JSON_BX").size(), 1u);
    EXPECT_EQ(db.calls().back().connection, "ADOCExecut");
    EXPECT_EQ(db.calls().back().sql, "exec SP_WEBHOOK_BB_PIX_JSON_BX '{\"pix\":\"O''Neil\"}',0");

    db.on("WEBHOOK_BB_PIX").error("Central fora do ar");
    EXPECT_ANY_THROW(PixWebhookBaixar("TX3"));
}

// A notification read over a link whose certificate is not checked could come
// from anyone on the way: nothing is read or settled, and the operator hears
// once per charge that the payment could not be confirmed safely.
TEST_F(ServicosTest, PixIsSettledOnlyOverACheckedLink)
{
    ConnectionSpec semCa = ConexaoVerificadaTeste();
    semCa.certificadoCA.clear();          // encrypted, any certificate accepted
    ConnectionSpec confiada = ConexaoVerificadaTeste();
    confiada.trustServerCertificate = true;
    ConnectionSpec aberta = ConexaoVerificadaTeste();
    aberta.encrypt = false;
    int n = 0;
    for (const ConnectionSpec& d : {semCa, confiada, aberta}) {
        Sessao.ConexaoCentral = d;
        TDMPrint imp;
        db.clearCalls();
        operador.clear();
        db.on("WEBHOOK_BB_PIX").rows({"JsonRetorno"}, {{"{\"pix\":1}"}});
        const QString tx = "TXN" + QString::number(++n);
        EXPECT_FALSE(PixWebhookBaixar(tx));
        EXPECT_FALSE(PixWebhookBaixar(tx));   // the payment watch asks again
        EXPECT_TRUE(db.calls().empty());
        EXPECT_EQ(operador.texts(), QStringList{PixNaoVerificadoTexto});
    }
    EXPECT_TRUE(PixNaoVerificadoTexto.contains("com segurança"));
}

TEST_F(ServicosTest, CompanyLoadClearsTheBoletoKeysEvenWithoutACompany)
{
    TDMPrint imp;
    imp.ContaBoletoChave = "001-1234";
    imp.ContaBoletoChaveR = "237-9";
    db.on("from EMPRESA E").rows({"EMPFANTASIA"});
    EXPECT_FALSE(EmpresaCarregar("8"));
    EXPECT_TRUE(imp.ContaBoletoChave.isEmpty());
    EXPECT_TRUE(imp.ContaBoletoChaveR.isEmpty());
}

// The payout is recorded even when its statement cannot be printed: the operator is told.
TEST_F(ServicosTest, StatementPrintFailureIsToldNotAFailedPayout)
{
    TDMPrint imp;
    db.proc("SP_COMISSAO_INICADOR_BAIXA_JSON").rows({"CODCOM"}, {{9}});
    db.on("FROM COMISSAO_INDICACAO C ").error("Timeout expired");
    EXPECT_TRUE(ComissaoIndicadorBaixaGravar("{}"));
    EXPECT_EQ(ImpParam.ImpDocumento, "9");
    EXPECT_EQ(operador.messages().size(), 1u);
}
