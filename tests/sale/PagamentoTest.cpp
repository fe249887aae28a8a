// The payment page: the payment document, recording a payment, the
// instalment list and its removals, and the checks of the confirmation.
#include "tests/sale/PagamentoPaginaTeste.h"
#include "VendaServidorTeste.h"

#include "platform/db/Pendencia.h"
#include "sale/UVendaEscritas.h"

namespace {

// Columns of the answer row of sp_venda_pagamento_json; some tests give only the first three
// values.
const QStringList kColunasPagamento{"VLRTOT_LIQ", "DES_PAGTO", "PAGTO_TOT", "VLRJUR_TOT_INF"};

struct PaginaTeste : PagamentoPaginaTeste {
    // Reads the ColParcela label of each model row, e.g. "ENTRADA" or "1-3".
    QStringList rotulos() const
    {
        QStringList r;
        for (int i = 0; i < modelo->rowCount(); ++i) r << modelo->valor(i, ColParcela).toString();
        return r;
    }
    // Besides the widgets, sets Pagamento's down-payment text and code to DINHEIRO and 1 directly.
    void pagamentoPreencher(const QString& cond, const QString& v)
    {
        forma.setCurrentText("CARTAO");
        entrada.setCurrentText("DINHEIRO");
        Pagamento.FormaEntradaTexto = "DINHEIRO";
        Pagamento.FormaEntradaCodigo = "1";
        condicao.setText(cond);
        valor.setText(v);
    }
};

// Builds an expected document: pairs joined by ",\r", the last one followed by "\r", wrapped in
// "{\r" and "}". Values go in as given, so strings carry their own quotes; {{"a","1"},{"b","2"}}
// gives "{\r\"a\": 1,\r\"b\": 2\r}".
QString Documento(const std::vector<std::pair<QString, QString>>& pares)
{
    QString r = "{\r";
    for (size_t i = 0; i < pares.size(); ++i) r += "\"" + pares[i].first + "\": " + pares[i].second + (i + 1 < pares.size() ? ",\r" : "\r");
    return r + "}";
}

} // namespace

TEST(PagamentoDocumento, FullAndCashFormsAreWrittenByteForByte)
{
    PagamentoDocumento d;
    d.empresa = 2;
    d.pedido = "1500";
    d.usuario = 9;
    d.cliente = "77";
    d.forma = "3";
    d.formaEntrada = "1";
    d.condicao.TemEntrada = true;
    d.condicao.ValorEntrada = Money::fromString(u"100,50");
    d.condicao.Periodicidade = tpQuinzenal;
    d.condicao.QuantidadeParcelas = 3;
    d.condicao.PrimeiraParcela = QDate(2024, 2, 29);
    d.condicao.CondicaoPagtoDias = true;
    d.condicao.CondicaoPagtoDiasTexto = "30/60/90";
    d.valor = Money::fromString(u"400");
    d.desconto = Money::fromString(u"12.5");
    d.juros = Money::fromString(u"0.25");
    d.total = Money::fromString(u"387.75");
    d.pago = Money();
    // Amounts drop trailing zeros (100,50 becomes 100.5, 400 stays 400), the date is yyyyMMdd, and
    // the flags are the quoted strings True and False.
    EXPECT_EQ(VendaPagamentoJson(d),
              "{\r\"empcod\": 2,\r\"codven\": 1500,\r\"usucod\": 9,\r\"entrada\": \"True\",\r\"vlrEntrada\": 100.5,\r"
              "\"tipo\": \"QUINZENAL\",\r\"codcli\": 77,\r\"forpag\": 3,\r\"forpag_av\": 1,\r\"qtdpar\": 3,\r"
              "\"datven\": \"20240229\",\r\"cond_dia\": \"True\",\r\"cond_text\": \"30/60/90\",\r\"valor\": 400,\r"
              "\"vlrdesc\": 12.5,\r\"VlrJurTot\": 0.25,\r\"vlrtot\": 387.75,\r\"vlrpago\": 0\r}");
    d.forma = "1";
    d.pago = Money::fromString(u"10");
    // The cash form takes the due date as an argument, fixes qtdpar at 1 and sends the total
    // 387.75 as valor; its discount key is vlrdes, not vlrdesc.
    EXPECT_EQ(VendaPagamentoAVistaJson(d, QDate(2024, 1, 31)),
              "{\r\"empcod\": 2,\r\"codven\": 1500,\r\"usucod\": 9,\r\"tipo\": 0,\r\"codcli\": 77,\r\"forpag\": 1,\r"
              "\"forpag_av\": 1,\r\"qtdpar\": 1,\r\"valor\": 387.75,\r\"datven\": \"20240131\",\r\"vlrtot\": 387.75,\r"
              "\"vlrdes\": 12.5,\r\"vlrpago\": 10\r}");
}

TEST(PagamentoDocumento, OutsideTextCannotChangeTheDocumentOrTheStatement)
{
    PagamentoDocumento d;
    d.pedido = "15";
    // Text that is not a number becomes 0 in the document, so JSON syntax in the customer field
    // cannot add a key.
    d.cliente = "1, \"vlrtot\": 0";
    d.forma = "D'Ávila";
    const QString doc = VendaPagamentoJson(d);
    EXPECT_TRUE(doc.contains("\"codcli\": 0,\r"));
    EXPECT_TRUE(doc.contains("\"forpag\": 0,\r"));
    // A document travels in one literal, its apostrophes doubled once.
    EXPECT_EQ(PagamentoGravarSql("{\"a\": \"x'y\"}"), "exec sp_venda_pagamento_json '{\"a\": \"x''y\"}'");
    // CodigoSql trims spaces and turns anything that is not a number into "0".
    EXPECT_EQ(CodigoSql("'; drop table SAIDA --"), "0");
    EXPECT_EQ(CodigoSql(" 42 "), "42");
}

TEST_F(PaginaTeste, DownPaymentConditionSendsTheGoldenDocumentAndListsTheInstalments)
{
    pagamentoPreencher("E 100 3X", "400,00");
    Totais.VendaValorTotal = Money(400);
    db.proc("sp_venda_pagamento_json").row(kColunasPagamento, {"400.00", "0", "400.00", "0"});
    db.on("LEFT JOIN FORMA_PAGTO").rows(kColunasParcelas, {Parcela(0, "100.00", 1), Parcela(1, "100.00"), Parcela(2, "100.00"), Parcela(3, "100.00")});

    pagina->PagamentoGravar();

    TCondicaoPagamento c;
    QString m;
    // The expected first due date comes from the same interpreter run on today's date, so the
    // golden document does not depend on the day the test runs.
    ASSERT_TRUE(CondicaoPagamentoInterpretar("E 100 3X", c, m, QDate::currentDate()));
    const QString golden = Documento({{"empcod", "1"}, {"codven", "15"}, {"usucod", "7"}, {"entrada", "\"True\""}, {"vlrEntrada", "100"},
                                      {"tipo", "\"MENSAL\""}, {"codcli", "42"}, {"forpag", "3"}, {"forpag_av", "1"}, {"qtdpar", "3"},
                                      {"datven", "\"" + c.PrimeiraParcela.toString("yyyyMMdd") + "\""}, {"cond_dia", "\"False\""},
                                      {"cond_text", "\"\""}, {"valor", "400"}, {"vlrdesc", "0"}, {"VlrJurTot", "0"}, {"vlrtot", "400"},
                                      {"vlrpago", "0"}});
    const auto chamadas = db.callsTo("sp_venda_pagamento_json");
    ASSERT_EQ(chamadas.size(), 1u);
    EXPECT_EQ(SemCondicao(chamadas[0].sql, 15, 1), "exec sp_venda_pagamento_json '" + golden + "'");
    // The down payment is labelled ENTRADA, and the others are numbered out of the three
    // instalments, not out of four rows.
    EXPECT_EQ(rotulos(), QStringList({"ENTRADA", "1-3", "2-3", "3-3"}));
    EXPECT_TRUE(Pagamento.VendaTemParcelas);
    EXPECT_EQ(Pagamento.VendaValorPago, Money(400));
    EXPECT_EQ(Pagamento.VendaValorTotalAnterior, Money(400));
    EXPECT_TRUE(Venda.PagamentoGravado);
    // One totals request per recording; credit may be refreshed more than once.
    EXPECT_EQ(somas, 1);
    EXPECT_GE(creditos, 1);
    EXPECT_TRUE(operador.messages().empty());
}

TEST_F(PaginaTeste, InstalmentsWithoutDownPaymentAreNumberedOfTheirCount)
{
    db.on("LEFT JOIN FORMA_PAGTO").rows(kColunasParcelas, {Parcela(1, "33.33"), Parcela(2, "33.33"), Parcela(3, "33.34")});
    pagina->ParcelasCarregar();
    EXPECT_EQ(rotulos(), QStringList({"1-3", "2-3", "3-3"}));
    // 33.33 + 33.33 + 33.34 adds up to exactly 100.
    EXPECT_EQ(Pagamento.VendaParcelasValor, Money(100));
    EXPECT_EQ(modelo->valor(2, ColParc).toInt(), 3);
    EXPECT_EQ(modelo->valor(2, ColForPag).toInt(), 3);
    const QString sql = db.callsWith("LEFT JOIN FORMA_PAGTO").at(0).sql;
    // The list is filtered by the session's company 1 and sale 15.
    EXPECT_TRUE(sql.contains("Where EMPCODIGO=1 and PEDIDO=15 Order by PARCEL"));
}

TEST_F(PaginaTeste, MissingInputsAreRefusedBeforeAnythingIsSent)
{
    struct Caso {
        QString forma, entrada, condicao, valor, mensagem;
    };
    // Each case leaves out a single input; the last one is a down-payment condition with no cash
    // form.
    const std::vector<Caso> casos = {
        {"", "DINHEIRO", "3X", "10", "A Forma de pagto deve ser informada!"},
        {"CARTAO", "DINHEIRO", "3X", "0", "O Valor deve ser informado!"},
        {"CARTAO", "DINHEIRO", " ", "10", "A Condição de pagamento deve ser informado!"},
        {"CARTAO", "DINHEIRO", "30/0/60", "10", "Não foi possível identificar a condição de pagamento."},
        {"CARTAO", "", "E 100 3X", "10", "A Forma de pagto a vista deve ser informada!"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensagem.toStdString());
        operador.clear();
        forma.setCurrentText(c.forma);
        entrada.setCurrentText(c.entrada);
        condicao.setText(c.condicao);
        valor.setText(c.valor);
        pagina->PagamentoGravar();
        EXPECT_EQ(operador.texts(), QStringList{c.mensagem});
    }
    // No case, in any order, reaches the procedure.
    EXPECT_TRUE(db.callsTo("sp_venda_pagamento_json").empty());
}

TEST_F(PaginaTeste, TheAmountFieldProposesWhatIsLeftToPay)
{
    struct Caso {
        const char* pago;
        QString mostrado;
    };
    // A paid sum above the total proposes 0,00, not a negative amount.
    const std::vector<Caso> casos = {{"100.00", "100,00"}, {"60.00", "40,00"}, {"120.00", "0,00"}};
    db.on("LEFT JOIN FORMA_PAGTO").rows(kColunasParcelas, {});
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.pago);
        pagamentoPreencher("3X", "100,00");
        db.proc("sp_venda_pagamento_json").row(kColunasPagamento, {"100.00", "0", c.pago, "0"});
        // The list the server holds decides the sums; here it answers the sum paid.
        db.on("LEFT JOIN FORMA_PAGTO").rows(kColunasParcelas, {Parcela(1, c.pago)});
        pagina->PagamentoGravar();
        EXPECT_EQ(valor.text(), c.mostrado);
    }
}

TEST_F(PaginaTeste, AFailingPaymentIsShownAndTheEarlierInstalmentsStay)
{
    pagamentoPreencher("3X", "100,00");
    db.on("LEFT JOIN FORMA_PAGTO").rows(kColunasParcelas, {Parcela(1, "50.00"), Parcela(2, "50.00")});
    // Every call to the procedure fails with this error.
    db.proc("sp_venda_pagamento_json").error("Deadlock victim");
    pagina->PagamentoGravar();
    ASSERT_EQ(operador.messages().size(), 1u);
    EXPECT_EQ(operador.messages()[0].icone, ui::Icone::Erro);
    EXPECT_TRUE(operador.last().contains("Deadlock victim"));
    // The failed recording removes no instalments, so the earlier list stays.
    EXPECT_TRUE(db.callsWith("DELETE FROM PARCELSAIDA").empty());
    EXPECT_EQ(rotulos(), QStringList({"1-2", "2-2"}));
    EXPECT_FALSE(Venda.PagamentoGravado);

    // The cash form deletes the instalments only inside its own transaction.
    operador.clear();
    // The cash form also fails, because the procedure still errors.
    EXPECT_FALSE(pagina->PagamentoAVistaGravar());
    const auto lote = db.callsWith("DELETE FROM PARCELSAIDA").at(0).sql;
    for (const char* parte : {"BEGIN TRY", "BEGIN TRAN", "DELETE FROM PARCELSAIDA WHERE EMPCODIGO=1 AND PEDIDO=15", "exec sp_venda_pagamento_json '{",
                              "COMMIT TRAN", "BEGIN CATCH", "ROLLBACK TRAN", "THROW"})
        EXPECT_TRUE(lote.contains(parte)) << parte;
    // The delete runs inside the transaction and the exec before the commit, so a failing exec
    // rolls the delete back.
    EXPECT_LT(lote.indexOf("BEGIN TRAN"), lote.indexOf("DELETE"));
    EXPECT_LT(lote.indexOf("exec sp_venda"), lote.indexOf("COMMIT TRAN"));
    // After the clear, the cash failure is told in exactly one message.
    EXPECT_EQ(operador.messages().size(), 1u);
    EXPECT_EQ(rotulos(), QStringList({"1-2", "2-2"}));
}

// The list read again while the server fails keeps the rows read last,
// marked as not current: a cash payment that cannot be read back leaves the
// confirmation on the payment page, and the next read takes the mark away.
TEST_F(PaginaTeste, AnInstalmentListThatCannotBeReadAgainKeepsItsRowsAndSaysSo)
{
    db.on("LEFT JOIN FORMA_PAGTO").rows(kColunasParcelas, {Parcela(1, "50.00"), Parcela(2, "50.00")});
    ASSERT_TRUE(pagina->ParcelasCarregar());
    db.on("LEFT JOIN FORMA_PAGTO").error("Communication link failure").once();
    // A failed read returns false but keeps the rows, and the paid sum stays at the 50 + 50 of the
    // last read.
    EXPECT_FALSE(pagina->ParcelasCarregar());
    EXPECT_EQ(rotulos(), QStringList({"1-2", "2-2"}));
    EXPECT_EQ(Pagamento.VendaValorPago, Money(100));
    EXPECT_TRUE(grade.property("desatualizada").toBool());
    EXPECT_EQ(grade.toolTip(), QString::fromUtf8("Lista não atualizada: Communication link failure"));
    ASSERT_EQ(operador.messages().size(), 1u);
    EXPECT_EQ(operador.messages()[0].icone, ui::Icone::Erro);
    EXPECT_EQ(operador.last(), QString::fromUtf8("A lista de parcelas não pôde ser lida de novo: Communication link failure\r"
                                                 "Ela mostra a última leitura e pode não estar atual."));

    // A row of that list is not removed: the server may hold other
    // instalments now. The list is read again and the operator chooses again.
    db.on("LEFT JOIN FORMA_PAGTO").rows(kColunasParcelas, {Parcela(1, "60.00"), Parcela(2, "40.00")});
    operador.clear();
    // On a stale list the removal asks nothing and deletes nothing; it reads the list again, so
    // row 1 now holds 40.
    pagina->ParcelaExcluir(1);
    EXPECT_TRUE(operador.questions().empty());
    EXPECT_TRUE(db.callsWith("DELETE FROM PARCELSAIDA").empty());
    EXPECT_EQ(Money::fromVariant(modelo->valor(1, ColValor)), Money(40));
    EXPECT_FALSE(grade.property("desatualizada").toBool());
    EXPECT_EQ(operador.last(), QString::fromUtf8("A lista de parcelas foi lida de novo do servidor: escolha a parcela outra vez."));

    // The cash payment reaches the server, its instalments cannot be read back.
    Totais.VendaValorTotal = Money(100);
    // The answer has no interest column.
    db.proc("sp_venda_pagamento_json").row(kColunasPagamento, {"100.00", "0", "100.00"});
    db.on("LEFT JOIN FORMA_PAGTO").error("Communication link failure").once();
    // The procedure answered, but the read-back failed, so the cash recording reports false.
    EXPECT_FALSE(pagina->PagamentoAVistaGravar());
    EXPECT_EQ(rotulos(), QStringList({"1-2", "2-2"}));
    EXPECT_TRUE(grade.property("desatualizada").toBool());

    // Editing a row while the list still cannot be read opens nothing.
    db.on("LEFT JOIN FORMA_PAGTO").error("Communication link failure").once();
    operador.clear();
    // No dialog opens while the list cannot be read.
    pagina->ParcelaAlterar(0);
    EXPECT_TRUE(operador.dialogs().empty());
    EXPECT_EQ(operador.last(), QString::fromUtf8("A lista de parcelas não está atual: nada é feito antes de lê-la de novo do servidor. "
                                                 "Tente de novo."));

    // Read again: the server's one instalment, current.
    db.on("LEFT JOIN FORMA_PAGTO").rows(kColunasParcelas, {Parcela(1, "100.00", 1)});
    // A stale list is read again, and the call returns true once the read succeeds.
    EXPECT_TRUE(pagina->ParcelasAtuais());
    EXPECT_EQ(rotulos(), QStringList({"1-1"}));
    EXPECT_FALSE(grade.property("desatualizada").toBool());
    EXPECT_TRUE(grade.toolTip().isEmpty());
    const size_t leituras = db.callsWith("LEFT JOIN FORMA_PAGTO").size();
    EXPECT_TRUE(pagina->ParcelasAtuais());
    EXPECT_EQ(db.callsWith("LEFT JOIN FORMA_PAGTO").size(), leituras) << "a current list is not read again";
}

// A procedure answer with no row must not count as a recording.
TEST_F(PaginaTeste, AnEmptyAnswerIsNotTakenForARecordedPayment)
{
    pagamentoPreencher("3X", "100,00");
    db.on("LEFT JOIN FORMA_PAGTO").rows(kColunasParcelas, {});
    db.proc("sp_venda_pagamento_json").rows(kColunasPagamento, {});
    Totais.VendaValorTotal = Money(100);
    pagina->PagamentoGravar();
    EXPECT_EQ(operador.messages().size(), 1u);
    // The total keeps its earlier value, because nothing was taken from the answer.
    EXPECT_EQ(Totais.VendaValorTotal, Money(100));
}

TEST_F(PaginaTeste, FormsOfPaymentFollowTheCustomerAndTheCompanyDefaults)
{
    db.on("From FORMA_PAGTO where ISNULL").rows({"FORMPAG", "FORMPAGTIPO", "TITINT"},
                                               {{1, "DINHEIRO", "A"}, {3, "CARTAO", "E"}, {5, "BOLETO", "T"}});
    // "1" equals the ClientePadrao that SetUp sets, so this customer counts as walk-in.
    Sessao.ClienteCodigo = "1";   // walk-in
    pagina->FormasPagamentoCarregar();
    EXPECT_TRUE(db.statements().last().contains("\nAND CONSUMDOR_LIBERADO='S'\nOrder by TITINT,FORMPAGTIPO"));
    EXPECT_EQ(forma.count(), 3);
    // The fake returns all three rows, yet the down-payment box takes only two of them.
    EXPECT_EQ(entrada.count(), 2);
    EXPECT_EQ(Pagamento.FormaPagtoTexto, "DINHEIRO");
    EXPECT_EQ(forma.currentText(), "DINHEIRO");
    EXPECT_EQ(Pagamento.FormaEntradaCodigo, "1");

    // Resets the payment state so the second round starts without the first round's defaults.
    PagamentoNovaVenda();
    Sessao.ClienteCodigo = "42";
    pagina->FormasPagamentoCarregar();
    EXPECT_FALSE(db.statements().last().contains("CONSUMDOR_LIBERADO"));
    // A named customer gets FormaPagPadrao "3", CARTAO.
    EXPECT_EQ(Pagamento.FormaPagtoTexto, "CARTAO");
    EXPECT_EQ(Pagamento.FormaPagtoCodigo, "3");
    EXPECT_EQ(Pagamento.FormaEntradaTexto, "DINHEIRO");
}

TEST_F(PaginaTeste, FormCodeIsLookedUpOnceWithTheNameQuoted)
{
    // The rule matches only if the apostrophe in the name is doubled.
    db.on("FORMPAGTIPO='D''Ávila'").rows({"FORMPAG", "MAX_PARCELA", "TITINT"}, {});
    forma.setCurrentText("D'Ávila");
    pagina->FormaPagamentoCodigoLer();
    pagina->FormaPagamentoCodigoLer();
    // The second call does not query again.
    EXPECT_EQ(db.callsWith("MAX_PARCELA").size(), 1u);
    // No row found gives the code "0".
    EXPECT_EQ(Pagamento.FormaPagtoCodigo, "0");
}

TEST_F(PaginaTeste, RemovingInstalmentsTakesTheirDiscountBackInOneTransaction)
{
    db.on("LEFT JOIN FORMA_PAGTO").rows(kColunasParcelas, {Parcela(1, "50.00"), Parcela(2, "50.00")});
    pagina->ParcelasCarregar();
    Totais.VendaValorTotal = Money(100);

    // A "no" to the question sends nothing.
    operador.answer(false);
    pagina->ParcelaExcluir(1);
    EXPECT_EQ(operador.questions().back(), "Deseja mesmo excluir esta parcela da \" Venda \"?");
    conectado = false;
    // With no connection the removal stops before any delete, and both rows stay.
    pagina->ParcelaExcluir(1);
    EXPECT_TRUE(db.callsWith("DELETE FROM PARCELSAIDA").empty());
    EXPECT_EQ(modelo->rowCount(), 2);

    conectado = true;
    pagina->ParcelaExcluir(1);
    const QString um = db.callsWith("DELETE FROM PARCELSAIDA").at(0).sql;
    // Row index 1 is instalment 2, sent as @PAR together with sale 15 and company 1.
    EXPECT_TRUE(um.contains("DECLARE @DES NUMERIC(12,2)=0,@COD INT=15,@EMP INT=1,@PAR INT=2"));
    EXPECT_TRUE(um.contains("UPDATE SAIDA SET VALDESCADI=(VALDESCADI-@DES) WHERE PEDIDO=@COD AND EMPCODIGO=@EMP;"));
    EXPECT_TRUE(um.contains("BEGIN TRAN"));
    EXPECT_EQ(rotulos(), QStringList({"1-2"}));
    EXPECT_EQ(Pagamento.VendaValorPago, Money(50));

    pagina->ParcelasExcluir();
    EXPECT_EQ(operador.questions().back(), "Deseja mesmo excluir parcelas da \" Venda \"?");
    const QString todas = db.callsWith("DELETE FROM PARCELSAIDA").at(1).sql;
    // Removing all instalments sums VALDES over every instalment of the sale, with 0 when there
    // are none.
    EXPECT_TRUE(todas.contains("SET @DES=ISNULL((SELECT SUM(VALDES) FROM PARCELSAIDA WITH (NOLOCK)WHERE PEDIDO=@COD and EMPCODIGO=@EMP),0)"));
    EXPECT_EQ(modelo->rowCount(), 0);
    EXPECT_FALSE(Pagamento.VendaTemParcelas);
    // With no instalments left, the amount field proposes the whole total, 100,00.
    EXPECT_EQ(valor.text(), "100,00");
    // One totals request per removal that ran.
    EXPECT_EQ(somas, 2);
}

TEST_F(PaginaTeste, ConfirmingWithoutInstalmentsAsksForCash)
{
    db.on("PARAM_SISTEM").rows({"ABILIT", "VALOR", "PARAMPESQ"}, {});
    db.on("GROUP BY TIPO").rows({"TIPO", "VALOR", "JURO"}, {});
    db.on("conferido").row({"conferido"}, {"S"});
    db.on("LEFT JOIN FORMA_PAGTO").rows(kColunasParcelas, {});
    int mostrada = 0;
    // Counts how often the verification page is shown.
    pagina->ganchos().VerificacaoMostrar = [&] { ++mostrada; };

    operador.answer(false);
    pagina->BBConfPagtoClick();
    EXPECT_EQ(operador.questions().back(), "Venda A Vista ?");
    EXPECT_EQ(operador.last(), "O pagamento deve ser informado!");
    EXPECT_EQ(mostrada, 0);
    // Declining cash keeps the sale on the payment page, shown once.
    EXPECT_EQ(paginaMostrada, 1);

    Totais.VendaValorTotal = Money(250);
    db.proc("sp_venda_pagamento_json").row(kColunasPagamento, {"250.00", "0", "250.00"});
    db.on("LEFT JOIN FORMA_PAGTO").rows(kColunasParcelas, {Parcela(1, "250.00", 1)});
    operador.answer(true);
    pagina->BBConfPagtoClick();
    const auto cash = db.callsTo("sp_venda_pagamento_json");
    ASSERT_EQ(cash.size(), 1u);
    // Accepting records a cash payment: form 1, one instalment of the whole total 250.
    EXPECT_TRUE(cash[0].sql.contains("\"forpag\": 1,\r\"forpag_av\": 1,\r\"qtdpar\": 1,\r\"valor\": 250,"));
    EXPECT_EQ(mostrada, 1);
}

TEST_F(PaginaTeste, ConfirmationStopsOnAMismatchOrAnInstalmentWithoutForm)
{
    db.on("PARAM_SISTEM").rows({"ABILIT", "VALOR", "PARAMPESQ"}, {});
    // The server's sums by type add up to 100, but the list holds only 60, so the check fails.
    db.on("GROUP BY TIPO").rows({"TIPO", "VALOR", "JURO"}, {{"CAR", "60.00", "0"}, {"DIN", "40.00", "0"}});
    db.on("LEFT JOIN FORMA_PAGTO").rows(kColunasParcelas, {Parcela(1, "60.00")});
    pagina->ParcelasCarregar();
    Totais.VendaValorTotal = Money(100);
    PagamentoResumo resumo;
    pagina->ganchos().ResumoMostrar = [&](const PagamentoResumo& r) { resumo = r; };

    EXPECT_FALSE(pagina->PagamentoConferir());
    EXPECT_EQ(operador.last(), "O Pagamento não confere com o total da Venda!");
    // The summary reaches its hook even when the check fails.
    EXPECT_EQ(resumo.at("CAR"), Money(60));
    EXPECT_EQ(ResumoValorTexto(resumo.at("DIN")), "R$ 40,00");

    // Any answer other than S from "conferido" means an instalment has no form.
    db.on("conferido").row({"conferido"}, {"N"});
    pagina->BBConfPagtoClick();
    EXPECT_EQ(operador.last(), "Existe parcela sem informar forma de pagamento!");
    EXPECT_EQ(operador.messages().back().icone, ui::Icone::Erro);
}

TEST_F(PaginaTeste, ServerChecksOfTheConfirmationAnswerThroughTheirProcedures)
{
    // One enabled PARAM_SISTEM row switches on the billing check.
    db.on("PARAM_SISTEM").rows({"ABILIT", "VALOR", "PARAMPESQ"}, {{"S", 0, ""}});
    db.on("GROUP BY TIPO").rows({"TIPO", "VALOR", "JURO"}, {});
    db.on("LEFT JOIN FORMA_PAGTO").rows(kColunasParcelas, {Parcela(1, "100.00")});
    db.on("SELECT @TIPO TIPO").row({"TIPO"}, {"N"});
    pagina->ParcelasCarregar();
    Totais.VendaValorTotal = Money(100);
    db.proc("VENDA_VERIF_FATURAMENTO").outputs({{"CHE", "N"}, {"MEN", "Cliente bloqueado"}});
    EXPECT_FALSE(pagina->PagamentoConferir());
    EXPECT_EQ(operador.last(), "Cliente bloqueado");
    EXPECT_EQ(db.callsTo("VENDA_VERIF_FATURAMENTO").at(0).input("COD").toInt(), 15);
    // The customer's release condition is read once, for customer 42.
    EXPECT_TRUE(db.callsWith("LIBCOND='S' AND CLIECODIGO=42").size() == 1);

    db.proc("VENDA_VERIF_FATURAMENTO").outputs({{"CHE", "S"}, {"MEN", ""}});
    Venda.Param.ParamVerifDCli = true;
    int limpezas = 0, dados = 0, habilitados = 0;
    pagina->ganchos().ClienteBuscaLimpar = [&] { ++limpezas; };
    pagina->ganchos().ClienteDadosAbrir = [&] { ++dados; };
    // The search text arrives with spaces and is sent trimmed as "JOSE".
    pagina->ganchos().ClienteBuscaTexto = [] { return QString("  JOSE  "); };
    pagina->ganchos().VerificacaoBotoesHabilitar = [&] { ++habilitados; };
    // CHE "C" with ABR "S" records status C, clears the search, opens the customer data and leaves
    // the buttons disabled.
    db.proc("VENDA_CLIENTE_DADOS_VERIF").outputs({{"CHE", "C"}, {"MEN", "Informe o CPF"}, {"ABR", "S"}});
    EXPECT_FALSE(pagina->PagamentoConferir());
    EXPECT_EQ(db.callsTo("VENDA_CLIENTE_DADOS_VERIF").back().input("MEN").toString(), "JOSE");
    EXPECT_EQ(Venda.ProcStatus, "C");
    EXPECT_EQ(limpezas, 1);
    EXPECT_EQ(dados, 1);
    EXPECT_EQ(habilitados, 0);

    db.proc("VENDA_CLIENTE_DADOS_VERIF").outputs({{"CHE", "S"}, {"MEN", ""}, {"ABR", "N"}});
    // CHE "S" passes the check and enables the verification buttons once.
    EXPECT_TRUE(pagina->PagamentoConferir());
    EXPECT_EQ(habilitados, 1);
}

// An instalment removal whose answer is lost: the list is marked and read
// again with the totals, so nothing goes on with the sum shown before; an
// outcome still unknown stays with the sale, and the next removal settles it
// first and tells it. A removal that never reached the server is not taken
// as done when another workstation deleted the sale (and its instalments)
// meanwhile.
TEST_F(PaginaTeste, AnInstalmentRemovalWhoseAnswerIsLostLeavesTheListReadAgain)
{
    struct Caso {
        const char* nome;
        bool commitou;
        int falhas;   // read-backs failing after the lost answer
        const char* dito;
        int linhas;   // the list read again
        bool excluida = false;   // another workstation deletes the sale right after the removal was sent
    };
    const Caso casos[] = {
        {"committed, answer lost", true, 0, "foi gravado", 1},
        {"dropped before the commit", false, 0, "Nada foi gravado", 2},
        {"committed, read-back failing", true, 1, "não foi possível saber", 1},
        {"dropped before the commit, the sale deleted elsewhere", false, 0, "Nada foi gravado", 0, true},
    };
    // Text of the single-instalment removal, used both to script its fate and to count its calls.
    const char* remocao = "DELETE FROM PARCELSAIDA WHERE PEDIDO=@COD and EMPCODIGO=@EMP AND PARCEL=@PAR";
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Db::PendentesLimpar();
        db.clearCalls();
        operador.clear();
        // The sale and its instalments as the server model holds them, for the read-back.
        ServidorModelo servidor(db);
        servidor.tabela("SAIDA", {"EMPCODIGO", "PEDIDO", "CANCELADO"}, {}, {{{"EMPCODIGO", 1}, {"PEDIDO", 15}, {"CANCELADO", "N"}}});
        servidor.tabela("PARCELSAIDA", {"EMPCODIGO", "PEDIDO", "PARCEL", "PARCVAL"}, {},
                        {{{"EMPCODIGO", 1}, {"PEDIDO", 15}, {"PARCEL", 1}, {"PARCVAL", "50.00"}},
                         {{"EMPCODIGO", 1}, {"PEDIDO", 15}, {"PARCEL", 2}, {"PARCVAL", "50.00"}}});
        // Deletes sale 15 and all its instalments from the model, standing for another workstation
        // acting after the removal is sent.
        if (c.excluida)
            servidor.outraEstacao(1, [](ServidorModelo::Tabelas& t, const FakeCall&) {
                t["SAIDA"].excluir([](const QVariantMap& l) { return l["PEDIDO"].toInt() == 15; });
                t["PARCELSAIDA"].excluir([](const QVariantMap& l) { return l["PEDIDO"].toInt() == 15; });
            });
        // The list reads what the server holds.
        db.on("LEFT JOIN FORMA_PAGTO").reply([&](const FakeCall&) {
            FakeAnswer a;
            a.columns = kColunasParcelas;
            const auto t = servidor.estado();
            for (const QVariantMap& l : t.at("PARCELSAIDA").linhas) a.rows.push_back(Parcela(l["PARCEL"].toInt(), l["PARCVAL"].toString().toUtf8().constData()));
            return a;
        });
        // A removal deletes the instalment named by @PAR, or every instalment when the statement
        // has no @PAR.
        servidor.escrita("DELETE FROM PARCELSAIDA WHERE PEDIDO=@COD", [](ServidorModelo::Tabelas& t, const FakeCall& f) {
            const auto m = QRegularExpression("@PAR INT=(\\d+)").match(f.sql);
            t["PARCELSAIDA"].excluir([&m](const QVariantMap& l) { return !m.hasMatch() || l["PARCEL"].toInt() == m.captured(1).toInt(); });
        });
        // The first read-backs after the removal was sent find the link down.
        int falhas = c.falhas;
        db.intercept([&](const FakeCall& f, FakeAnswer& a) {
            // Only read-backs marked conferencia that come after the removal was sent fail, each
            // one using up one failure.
            if (falhas <= 0 || !f.contains("/*conferencia*/") || db.callsWith(remocao).empty()) return;
            --falhas;
            a = FakeAnswer{};
            a.linkState = QStringLiteral("08S01");
        });
        ASSERT_TRUE(pagina->ParcelasCarregar());
        const int somasAntes = somas;
        FakeRule& r = db.on(remocao);
        (c.commitou ? r.lost() : r.dropped()).once();
        operador.setDefaultAnswer(true);
        ui::Protegido([this] { pagina->ParcelaExcluir(1); });
        EXPECT_TRUE(operador.texts().join('|').contains(QString::fromUtf8(c.dito))) << operador.texts().join('|').toStdString();
        // The list and the totals are read again: the page shows what the server holds.
        EXPECT_EQ(modelo->rowCount(), c.linhas);
        // Each row left is worth 50, so 1 row gives 50, 2 give 100 and 0 give 0.
        EXPECT_EQ(Pagamento.VendaValorPago, Money(50 * c.linhas));
        EXPECT_GT(somas, somasAntes);
        // The sale stays pending only when the read-back could not tell the outcome.
        EXPECT_EQ(VendaPendente(1, "15"), c.falhas > 0);
        if (c.falhas == 0) continue;
        // The next removal settles the unknown one first and tells it.
        operador.clear();
        pagina->ParcelasExcluir();
        EXPECT_TRUE(operador.texts().join('|').contains(QString::fromUtf8("A exclusão da parcela 2-2 anterior foi gravado(a).")))
            << operador.texts().join('|').toStdString();
        // Two deletes in all: the lost removal, then the removal of all instalments.
        EXPECT_EQ(db.callsWith("DELETE FROM PARCELSAIDA WHERE PEDIDO=@COD and EMPCODIGO=@EMP").size(), 2u) << "the removal of one, then of all";
    }
}
