// The folder's documents, sums, balance and texts.
#include "customers/UPastClieConta.h"

#include <gtest/gtest.h>

// The request is the client code and the company code in a JSON object whose lines end in CR LF.
// The SQL form wraps that same text in single quotes as the one argument of
// sp_cliente_conta_corrente_josn.
TEST(PastClieConta, AccountRequestIsTheGoldenText)
{
    EXPECT_EQ(ClienteContaCorrenteJson(42, 3), "{\r\n\"clicod\": 42,\r\n\"empcod\": 3\r\n}");
    EXPECT_EQ(ClienteContaCorrenteSql(42, 3), "exec sp_cliente_conta_corrente_josn '{\r\n\"clicod\": 42,\r\n\"empcod\": 3\r\n}'");
}

TEST(PastClieConta, SettlementsFilterMembersByChoice)
{
    // Each case sets a member only when its value is set. A null date leaves out its data member,
    // and 'T' leaves out "baixa". Members end in a bare CR, so with nothing set the text is
    // "{\r}".
    const QDate de(2024, 1, 5), ate(2024, 2, 29);
    struct Caso { QDate de, ate; char baixa; const char* json; };
    const Caso casos[] = {
        {de, ate, 'T', "{\r\"data1\": \"20240105\",\r\"data2\": \"20240229\"\r}"},
        {{}, {}, 'T', "{\r}"},
        {{}, {}, 'S', "{\r\"baixa\": \"S\"\r}"},
        {de, {}, 'N', "{\r\"data1\": \"20240105\",\r\"baixa\": \"N\"\r}"},
        {{}, ate, 'S', "{\r\"data2\": \"20240229\",\r\"baixa\": \"S\"\r}"},
    };
    // Streaming the expected JSON names the failing case in the report.
    for (const Caso& c : casos) EXPECT_EQ(ClienteBaixaFiltroJson(c.de, c.ate, QLatin1Char(c.baixa)), c.json) << c.json;
}

TEST(PastClieConta, BalanceCaptionColourAndPix)
{
    // Trace: debits are 100 + 30 = 130, credits are 50 and the commission is 20. The balance is 50
    // + 20 - 130 = -60. It is shown as 60, and because it is negative the caption is "a receber"
    // and the colour is red.
    ContaResumo r;
    r.somar(Money(100), Money(), 0);
    r.somar(Money(30), Money(), 2);        // PIX awaiting payment is also a debit
    r.somar(Money(), Money(50), 3);        // PIX credited is also a credit
    r.comissao = Money(20);
    EXPECT_EQ(r.debitos, Money(130));
    EXPECT_EQ(r.creditos, Money(50));
    EXPECT_EQ(r.pixCreditado, Money(50));
    EXPECT_EQ(r.pixAguardando, Money(30));
    EXPECT_EQ(r.saldo(), Money(-60));
    EXPECT_EQ(r.saldoMostrado(), Money(60));
    EXPECT_EQ(r.saldoLegenda(), "Saldo a receber do Cliente");
    EXPECT_EQ(r.saldoCor(), QColor(Qt::red));

    // A zero balance counts as owed to the client, so it takes the blue "a pagar" caption.
    ContaResumo zero;
    EXPECT_EQ(zero.saldoLegenda(), "Saldo a pagar ao Cliente");
    EXPECT_EQ(zero.saldoCor(), QColor(Qt::blue));
    // Only a positive amount reads "a Pagar ao fornecedor"; zero and negative amounts read "a
    // receber do cliente". The amount is printed without its sign and with Brazilian grouping, so
    // 1234.5 becomes "1.234,50" and -7 becomes "7,00".
    EXPECT_EQ(ExtratoSaldoTexto(Money()), "Valor Total a receber do cliente R$ 0,00");
    EXPECT_EQ(ExtratoSaldoTexto(Money::fromString(u"1234.5")), "Valor Total a Pagar ao fornecedor R$ 1.234,50");
    EXPECT_EQ(ExtratoSaldoTexto(Money(-7)), "Valor Total a receber do cliente R$ 7,00");
}

TEST(PastClieConta, PunctualitySentences)
{
    // A negative value gives the early-payment sentence with the days unsigned, and it keeps
    // "dias" even for 1. Zero gives "em dia". A positive value uses "dia" for exactly 1.
    const std::pair<int, const char*> casos[] = {
        {-5, "Paga antecipado em média 5 dias"}, {-1, "Paga antecipado em média 1 dias"}, {0, "Paga em dia"},
        {1, "Atrasa em média 1 dia"}, {12, "Atrasa em média 12 dias"},
    };
    for (auto [p, texto] : casos) EXPECT_EQ(PontualidadeTexto(p), QString::fromUtf8(texto)) << p;
}

TEST(PastClieConta, LedgerFilterQuotesTypedTexts)
{
    CreditoDebitoFiltro f;
    f.inicial = QDate(2024, 3, 1);
    f.final = QDate(2024, 3, 31);
    // Each typed text is matched with like '%…%' and has every single quote doubled, so "ANA' --"
    // stays inside its literal. The dates are written as yyyyMMdd.
    f.documento = "12'3";
    f.empresa = "2";
    f.usuario = "ANA' --";
    EXPECT_EQ(PastClieCreditoDebitoSql(42, f),
              "Select CODCRED,VALCRE,VALDEB,DATLAC,NRODOC,CODTIP,USUARIO,EMPFANTASIA,CLIENTE_CRED_DEB.EMPCODIGO From "
              "CLIENTE_CRED_DEB left join USUARIO on CLIENTE_CRED_DEB.USUCOD=USUARIO.USUCOD left join EMPRESA on "
              "CLIENTE_CRED_DEB.EMPCODIGO=EMPRESA.EMPCODIGO where CLIECODIGO=42 and CLIENTE_CRED_DEB.USUCOD=USUARIO.USUCOD "
              "and DATLAC>='20240301' and DATLAC<='20240331' and NRODOC like '%12''3%' and CLIENTE_CRED_DEB.EMPCODIGO like "
              "'%2%' and USUARIO like '%ANA'' --%'");
}

TEST(PastClieConta, HiddenTitlesLeaveTheRowsOfARestrictedUser)
{
    TitulosOcultos o;
    ResultSet ocultos{{"TITREC", "EMPCODIGO", "TITRECNUMDOC", "TITRECSERI", "EMPFANTASIA"}, {{7, 1, "100", "A", "LOJA 1"}}};
    // The hidden titles are loaded once and then applied to any result set by filtrar.
    o.carregar(ocultos);
    ResultSet conta{{"DOCUMENTO", "SERIE", "LOJA", "VLRDEBITO"}, {{"100", "A", "LOJA 1", 10}, {"101", "A", "LOJA 1", 20}}};
    // While ativo is false, filtrar returns every row.
    EXPECT_EQ(o.filtrar(conta).linhas.size(), 2u);   // a user with the right sees everything
    o.ativo = true;
    // When active, the account row whose document, series and store all match a hidden title
    // ("100", "A", "LOJA 1") is dropped.
    ResultSet r = o.filtrar(conta);
    ASSERT_EQ(r.linhas.size(), 1u);
    EXPECT_EQ(r.linhas[0][0], "101");
    // A credit entry that shares the title's number is not a title.
    ResultSet baixas{{"CODIGO", "EMPRESA", "DOCUMENTO"}, {{7, 1, "100"}, {7, 2, "100"}, {7, 1, "CR-7"}}};
    // In settlement rows, only the row that matches code 7, company 1 and document "100" is
    // dropped. The same code under company 2 stays, and so does the "CR-7" row that has the same
    // code and company.
    r = o.filtrar(baixas);
    ASSERT_EQ(r.linhas.size(), 2u);
    EXPECT_EQ(r.linhas[0][1], 2);
    EXPECT_EQ(r.linhas[1][2], "CR-7");
}
