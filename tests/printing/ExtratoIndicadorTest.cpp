// The referrer-commission statement: printed from the session's payout, with
// its heading, its sales and returns and the cash movement that paid it.
#include "ImpressaoTeste.h"

#include "core/UFunctionsPreco.h"
#include "core/Unit_Imp_Padrao_Geral.h"
#include "platform/report/Report.h"

#include <QProcess>

namespace {

class ExtratoIndicador : public ImpressaoTeste {
protected:
    void SetUp() override
    {
        ImpressaoTeste::SetUp();
        // This handler stands in for the report output window. It writes the report to
        // extrato.pdf, reads it back with pdftotext -layout into texto, and returns Rejected so
        // nothing is printed.
        operador.onModal("TFrm_Imp_Padrao_Geral", [this](QDialog& d) {
            const QString caminho = pasta.filePath("extrato.pdf");
            EXPECT_TRUE(static_cast<TFrm_Imp_Padrao_Geral&>(d).PP_Relatorio->writePdf(caminho));
            QProcess p;
            p.start("pdftotext", {"-layout", caminho, "-"});
            p.waitForFinished(30000);
            texto = QString::fromUtf8(p.readAllStandardOutput());
            return int(QDialog::Rejected);
        });
        dados();
    }
    void dados()
    {
        // A return of -30.00 and a sale of 200.00. The statement's 170,00 checked below is 200 -
        // 30.
        db.on("FROM COMISSAO_INDICACAO_VENDAS")
            .rows({"TIPMOV", "PEDIDO", "TIPSAIDNOME", "CLIENTE", "SAIDATA", "VLR_PRODUTO", "VENDENOME", "COMISSAO", "COMISSIND"},
                  {{"D", 88, "DEVOLUÇÃO VENDA - TINTA ACRILICA", "0000000012 - ANA", QDate(2024, 3, 2), "-30.00", "JOAO", "-1.50", "-1.50"},
                   {"V", 87, "VENDA", "0000000012 - ANA", QDate(2024, 3, 1), "200.00", "JOAO", "10.00", "10.00"}});
        db.on("CAIXA_FRENTE.CAICOD = ")
            .rows({"CAITIP", "CAIDAT", "CAIDOC", "HISTORICO", "VALDEBI", "FORMPAGTIPO"},
                  {{"RETIRADA", QDate(2024, 3, 5), "COM-5", "PAGTO COMISSAO", "8.50", "DINHEIRO"}});
    }
    // caixa becomes the header's CAICOD. A null QVariant stands for a payout with no cash
    // movement.
    void cabecalho(const QVariant& caixa)
    {
        db.on("FROM COMISSAO_INDICACAO C ")
            .row({"CODCOM", "DATLAN", "USUARIO", "CAICOD", "NOME", "EMPFANTASIA"}, {5, QDate(2024, 3, 5), "MARIA", caixa, "12 ANA D'ÁVILA", "LOJA CENTRO"});
    }
    QString texto;
};

} // namespace

// The payout recorded by the session prints its statement without a warning.
TEST_F(ExtratoIndicador, SessionPayoutPrintsTheStatement)
{
    TDMPrint dm;
    cabecalho(77);
    // The procedure answers CODCOM 5, which ends up in ImpDocumento. The header's CAICOD 77 ends
    // up in ImpLancamentoCodigo.
    db.on("SP_COMISSAO_INICADOR_BAIXA_JSON").row({"CODCOM"}, {5});
    EXPECT_TRUE(ComissaoIndicadorBaixaGravar("{\"x\":1}"));
    EXPECT_TRUE(operador.messages().empty());
    EXPECT_EQ(ImpParam.ImpDocumento, "5");
    EXPECT_EQ(ImpParam.ImpLancamentoCodigo, "77");
    const QString lote = db.statements().join('\n');
    EXPECT_TRUE(lote.contains("left JOIN USUARIO U on U.USUCOD=C.USUCOD WHERE CODCOM=5"));
    EXPECT_TRUE(lote.contains("DECLARE @COD INT=5"));
    bool caixa = false;
    // Each matching call overwrites the flag, so the last cash query decides the result, and it
    // must bind 77.
    for (const FakeCall& c : db.calls())
        if (c.sql.contains("CAIXA_FRENTE.CAICOD = ")) caixa = !c.binds.isEmpty() && c.binds.first().toString() == "77";
    EXPECT_TRUE(caixa);
    for (const char* t : {"EXTRATO DE PAGTO DE COMISSÃO", "Nº 5", "LOJA CENTRO", "05/03/2024", "12 ANA D'ÁVILA", "MARIA", "DEVOLUÇÃO VENDA - TINTA",
                          "-30,00", "200,00", "170,00", "8,50", "LANÇAMENTO DE CAIXA", "PAGTO COMISSAO", "Assinatuara do caixa"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(t))) << t << "\n" << texto.toStdString();
}

// A payout without a cash movement prints no cash rows, even after one that had them.
TEST_F(ExtratoIndicador, PayoutWithoutCashMovementShowsNoCashRows)
{
    TDMPrint dm;
    cabecalho(77);
    ImpParam.ImpDocumento = "5";
    dm.ImprimirExtratoIndicador();
    ASSERT_TRUE(texto.contains("PAGTO COMISSAO"));
    // The rules are rebuilt with a null cash code, and the calls are cleared so the checks below
    // only see the second print.
    db.clearRules();
    dados();
    cabecalho(QVariant());
    db.clearCalls();
    texto.clear();
    dm.ImprimirExtratoIndicador();
    // The 77 left by the first print must be cleared, or the cash rows would come back.
    EXPECT_TRUE(ImpParam.ImpLancamentoCodigo.isEmpty());
    EXPECT_FALSE(db.statements().join('\n').contains("CAIXA_FRENTE.CAICOD"));
    EXPECT_TRUE(texto.contains("200,00"));
    EXPECT_FALSE(texto.contains("PAGTO COMISSAO"));
}

// A document that is not a number never reaches the statement; a server error reaches the caller.
TEST_F(ExtratoIndicador, BadDocumentOrServerErrorStops)
{
    TDMPrint dm;
    // A document that is not purely numeric throws before any statement is sent.
    ImpParam.ImpDocumento = "5 or 1=1";
    EXPECT_THROW(dm.ImprimirExtratoIndicador(), std::runtime_error);
    EXPECT_TRUE(db.statements().isEmpty());
    ImpParam.ImpDocumento = "5";
    // The server error reaches the caller, and no report window is opened.
    db.on("FROM COMISSAO_INDICACAO C ").error("Timeout expired");
    EXPECT_ANY_THROW(dm.ImprimirExtratoIndicador());
    EXPECT_TRUE(operador.dialogs().empty());
}
