// The till's end of day from the sale screen's till menu: the transfer and the
// closing by blind count, through the real dialogs.
#include "PrincipalSupport.h"
#include "finance/UFechamentoCaixa.h"
#include "finance/UFinanceiroImpressao.h"
#include "finance/UTransfCaixa.h"
#include "platform/widgets/ValorEdit.h"
#include "printing/UDMPrint.h"
#include "tests/finance/FechamentoServidor.h"
#include "tests/support/ServidorModelo.h"
#include "sale/UBarraFerramentas.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

void CaixaMenuEscolher(TFPrincipal& f, const char* item)
{
    f.SBCaixa->click();
    QMenu* menu = f.barra->PopupMenu6;
    ASSERT_TRUE(menu->isVisible());
    QAction* a = f.findChild<QAction*>(QLatin1String(item));
    ASSERT_NE(a, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
}

void Chave(FakeDatabase& db, int codigo, const char* abilit)
{
    db.on(QStringLiteral("CODIGO=%1)").arg(codigo)).row({"ABILIT", "VALOR"}, {abilit, ""});
}

struct FimDia : ::testing::Test {
    TelaVenda t;
    std::vector<FinanceiroImpressao> impressos;

    void SetUp() override
    {
        FechamentoCaixaReiniciar();
        TransfCaixaReiniciar();
        t.chaves({{"CAIXA", "S"}});
        // Switch 238: the closing goes through the blind count.
        t.db.on("CODIGO=276)").row({"CAIUSU", "FULLTEXPRO", "FULLTEXCLI", "CONEXAOI", "INDCADCLI", "NUMERARIO", "STATUSAT",
                                    "GRUPCLIET", "GRUPPROD", "GROUPEMP", "MARGEM", "INDICADOR"},
                                   {"N", "N", "N", "N", "N", "S", "N", "N", "N", "N", "N", "S"});
        t.iniciar();
        Venda.TelaPronta = true;
        Venda.VendaAberta = false;
        FinanceiroImprimir = [this](FinanceiroImpressao m) { impressos.push_back(m); };
        t.db.on("FROM FORMA_PAGTO WHERE VISCAIX='S' ORDER BY FORMPAGTIPO")
            .rows({"FORMPAG", "FORMPAGTIPO", "TITINT"}, {{1, "DINHEIRO", "A"}, {5, "PIX", "B"}});
        t.db.on("FN_SAL_CX_FORPAG").rows({"FORMPAG", "FORMPAGTIPO", "VALOR"}, {{1, "DINHEIRO", "80.00"}});
        t.db.on("From CONT_BANC C").rows({"CONTBAN", "CONTA", "BANCO", "EMPCODIGO", "LOJA", "BANCNOME"});
        t.db.on("SELECT SENHASN FROM TIPO_MOV_CAIXA").row({"SENHASN"}, {"N"});
        t.db.proc("SP_API_CAIXA_TRANSFERENCIA_VERIFICA_SALDO").outputs({{"CHE", "S"}, {"MEN", ""}});
        t.db.proc("SP_API_CAIXA_TRANSFERENCIA_INCLUIR").outputs({{"COD", 640}});
        // The highest header before this transfer's, under which its own is looked for.
        t.db.on("/*marca*/ ISNULL(MAX(CAICOD),0) M FROM CAIXA_FRENTE").row({"M"}, {600});
        t.operador.onModal("QPrintPreviewDialog", [](QDialog&) { return int(QDialog::Accepted); });
    }
    void TearDown() override { FinanceiroImprimirReiniciar(); }
};

TEST_F(FimDia, TillMenuTransfersTheBalancesOfTheSharedTill)
{
    Chave(t.db, 55, "N");
    QString estado;
    t.operador.onModal("TFTransfCaixa", [&](QDialog& d) {
        d.show();
        if (d.findChild<QComboBox*>("cxFormaPagto")->count() != 2) estado = "formas";
        d.findChild<QPushButton*>("BBConfirma")->click();
        return d.result();
    });
    CaixaMenuEscolher(t.f(), "TransferenciadeCaixa1");

    EXPECT_TRUE(estado.isEmpty()) << estado.toStdString();
    EXPECT_EQ(t.operador.dialogs().front(), "TFTransfCaixa");
    ASSERT_EQ(t.db.callsTo("SP_API_CAIXA_TRANSFERENCIA_FINAL").size(), 1u);
    const FakeCall final = t.db.callsTo("SP_API_CAIXA_TRANSFERENCIA_FINAL").at(0);
    EXPECT_EQ(final.input("USU").toInt(), 0);
    EXPECT_EQ(final.input("COD").toInt(), 640);
    EXPECT_EQ(final.input("TIP").toString(), "T");
    EXPECT_EQ(Money::fromVariant(final.input("VAL")), Money(80));
    EXPECT_EQ(t.db.callsTo("SP_API_CAIXA_TRANSFERENCIA_VERIFICA_SALDO").at(0).input("USU").toInt(), 7);
}

TEST_F(FimDia, FecharCaixaWithSwitch238TransfersFirstThenCountsAndCloses)
{
    Chave(t.db, 142, "S");
    Chave(t.db, 357, "S");
    t.db.on("CODIGO=282").row({"IMPPROD", "IMPVEND", "IMPCX", "CODCX", "CAIXA"}, {"N", "S", "S", 0, " Usuario ANA"});
    t.db.on("select case when @VDIN<>dinh")
        .row({"vdinsn", "vbansn", "vcarsn", "vchasn", "vchpsn", "vchfsn", "dinh", "bank", "cart", "cheqa", "cheqp", "cheqf", "caimax"},
             {"N", "S", "S", "S", "S", "S", "80", "0", "0", "0", "0", "0", 900})
        .then()
        .row({"vdinsn", "vbansn", "vcarsn", "vchasn", "vchpsn", "vchfsn", "dinh", "bank", "cart", "cheqa", "cheqp", "cheqf", "caimax"},
             {"S", "S", "S", "S", "S", "S", "80", "0", "0", "0", "0", "0", 900});
    t.db.on("SELECT @COD=ISNULL(MAX(CODFECHA),0)+1").row({"COD"}, {31});
    // The attempts' rows as the server holds them, for the mark read before the first one.
    ServidorModelo servidor(t.db);
    servidor.tabela("CAIXA_FECHAMENTO_CONF_VAL", {"CODFECHA", "EMPCOD", "USUCOD"}, "CODFECHA").proxima = 31;
    servidor.escrita("INSERT INTO CAIXA_FECHAMENTO_CONF_VAL(", [](ServidorModelo::Tabelas& tab, const FakeCall& c) {
        tab["CAIXA_FECHAMENTO_CONF_VAL"].inserir(FechamentoConferenciaInserida(c));
    });
    t.db.on("INSERT INTO CAIXA_FECHAMENTO(").row({"COD"}, {77});

    // The operator leaves the transfer without recording it.
    t.operador.onModal("TFTransfCaixa", [](QDialog& d) {
        d.show();
        d.findChild<QPushButton*>("BBCancela")->click();
        return d.result();
    });
    t.operador.answer(true);   // "Deseja mesmo Fechar este caixa?"
    QString primeira, titulo;
    t.operador.onModal("TFFechamentoCaixa", [&](QDialog& d) {
        d.show();
        titulo = d.windowTitle();
        auto* dinheiro = d.findChild<ValorEdit*>("edVDIN");
        QTest::keyClicks(dinheiro, "79,99");
        d.findChild<QPushButton*>("BBConfirmar")->click();
        primeira = d.findChild<QLabel*>("lbSituacaoVDIN")->text();
        dinheiro->clear();
        QTest::keyClicks(dinheiro, "80");
        d.findChild<QPushButton*>("BBConfirmar")->click();
        d.findChild<QPushButton*>("BBSair")->click();
        return d.result();
    });
    CaixaMenuEscolher(t.f(), "FecharCaixa1");

    EXPECT_EQ(t.operador.dialogs(), (std::vector<QString>{"TFTransfCaixa", "TFFechamentoCaixa"}));
    EXPECT_EQ(t.operador.questions().back(), "Deseja mesmo Fechar este caixa?");
    EXPECT_TRUE(t.db.callsTo("SP_API_CAIXA_TRANSFERENCIA_INCLUIR").empty());
    EXPECT_EQ(titulo, "Fechamento de caixa -  Usuario ANA");
    EXPECT_EQ(primeira, QString::fromUtf8("Divergência confira os valores e corrija se necessário"));
    EXPECT_TRUE(t.db.callsWith("select case when @VDIN<>dinh").back().sql.contains("  CF.EMPCODIGO=@EMP AND C.USUCOD=@USU"));
    EXPECT_EQ(t.db.callsWith("UPDATE CAIXA_FECHAMENTO_CONF_VAL SET VALDIN=80,").size(), 1u);
    ASSERT_EQ(t.db.callsWith("INSERT INTO CAIXA_FECHAMENTO(").size(), 1u);
    EXPECT_TRUE(t.db.callsWith("INSERT INTO CAIXA_FECHAMENTO(").front().sql.contains("AND USUCOD=@USU\n"));
    EXPECT_TRUE(FechamentoCaixa.FechamentoConferido);
    EXPECT_EQ(FechamentoCaixa.FechamentoCodigo, "77");
    EXPECT_EQ(FechamentoCaixa.FechamentoValorContado, Money(80));
    EXPECT_EQ(impressos, (std::vector{FinanceiroImpressao::CaixaFechamento, FinanceiroImpressao::FechamentoCaixa,
                                      FinanceiroImpressao::ResumoVendas}));
    // The screen then closes the pending transfers (switch 357) and records no closing of its own.
    EXPECT_EQ(t.db.callsWith("CAIXA_FRENTE_FEICHAR_TRANSF").size(), 1u);
}

TEST_F(FimDia, LeavingTheCountBeforeItClosesLeavesTheTillOpen)
{
    t.db.on("CODIGO=282").row({"IMPPROD", "IMPVEND", "IMPCX", "CODCX", "CAIXA"}, {"N", "N", "S", 3, "CAIXA 3"});
    Chave(t.db, 357, "S");
    t.operador.answer(true);
    t.operador.onModal("TFFechamentoCaixa", [](QDialog& d) {
        d.show();
        d.close();
        return d.result();
    });
    CaixaMenuEscolher(t.f(), "FecharCaixa1");
    EXPECT_FALSE(FechamentoCaixa.FechamentoConferido);
    EXPECT_TRUE(t.db.callsWith("INSERT INTO CAIXA_FECHAMENTO").empty());
    EXPECT_TRUE(t.db.callsWith("CAIXA_FRENTE_FEICHAR_TRANSF").empty());
    EXPECT_TRUE(impressos.empty());
}

} // namespace
