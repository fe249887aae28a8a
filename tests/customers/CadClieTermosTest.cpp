// Commercial terms: payment terms, special prices, preferences, contracts and
// releases, as statements and on the real record.
#include "CadClieSupport.h"
#include "tests/support/RespostaPerdida.h"
#include "customers/UCadClieContrato.h"
#include "customers/UCadClieFranquias.h"
#include "customers/UCadClieTermos.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "platform/widgets/ValorEdit.h"
#include "printing/UDMPrint.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

namespace {

// Each row fills one more field than the row before, so the message expected is the first rule the
// row breaks, and the last row, with every field valid, passes with an empty message. The day
// rules in order are: present, an integer ("1a" fails), above 0, and at most 30, which leaves 1 to
// 30. The "5x" term is only reported once the form exists, so the form's registration is checked
// before the term is read as a number.
TEST(TermosRegras, RecusasDoPagamentoNaOrdem)
{
    // `existe` tells the check whether the typed form of payment is registered. `mensagem` is the
    // text expected back, with an empty string meaning the row is accepted.
    const struct { const char *dia, *prazo, *forma; bool existe; const char *condicao, *mensagem; } casos[] = {
        {"", "", "", false, "", "O \"Dia do Fechamento\" deve ser informado!"},
        {"10", "", "", false, "", "O \"Prazo\" deve ser informado!"},
        {"1a", "5", "", false, "", "O \"Dia do Fechamento\" deve ser um número inteiro valido!"},
        {"0", "5", "", false, "", "O \"Dia do Fechamento\" deve ser maior que 0!"},
        {"31", "5", "", false, "", "O \"Dia do Fechamento\" deve ser menor ou igual a 30!"},
        {"30", "5", "", false, "", "A \"Forma de Pagto\" deve ser informada!"},
        {"30", "5", "DINHEIRO", false, "", "A \"Condição de Pagto\" deve ser informada!"},
        {"30", "5", "DINHEIRO", false, "30 DIAS", "Forma de Pagto não cadastrada!"},
        {"30", "5x", "DINHEIRO", true, "30 DIAS", "O \"Prazo\" deve ser um número inteiro valido!"},
        {"30", "5", "DINHEIRO", true, "30 DIAS", ""},
    };
    // The literals hold accented text, so they are read as UTF-8 before comparing. Day and term
    // are streamed into the failure so the row that broke can be found.
    for (const auto& c : casos)
        EXPECT_EQ(PagamentoFechamentoVerificar(c.dia, c.prazo, c.forma, c.existe, c.condicao).mensagem, QString::fromUtf8(c.mensagem))
            << c.dia << "/" << c.prazo;
    // The due-day check has its own order: the day must be present, then not negative (so 0 is
    // accepted), then the condition must be given.
    EXPECT_EQ(PagamentoVencimentoVerificar("", "X").mensagem, "O \"Dia do Pagamento\" deve ser informado!");
    EXPECT_EQ(PagamentoVencimentoVerificar("-1", "X").mensagem, "O \"Dia do Pagamento\" deve ser maior ou igual a 0!");
    EXPECT_EQ(PagamentoVencimentoVerificar("10", "").mensagem, "A \"Condição de Pagto\" deve ser informada!");
    // The sale screen's meaning of TIPFAT: 1 cash, 2 monthly closing, 3 settled at the shop.
    EXPECT_EQ(FaturamentoTipo(0), 1);
    // The two points shown fit a combo index plus one: index 0 gives 1 (cash) and index 2 gives 3
    // (settled at the shop).
    EXPECT_EQ(FaturamentoTipo(2), 3);
    // The legend is compared character for character, so the spelling here must match what the
    // list shows.
    EXPECT_EQ(FaturamentoLegenda(3, true), "Arcertar na Loja");
    EXPECT_EQ(FaturamentoLegenda(2, false), "Não");
}

// Shows the checks a row edited in the payment list goes through, which are fewer than the entry
// form's because the list has no condition column.
TEST(TermosRegras, PagamentoAlteradoNaListaSemCondicao)
{
    // The list has no condition: a row is checked on what it shows.
    const struct { bool vencimento; const char *dia, *prazo, *forma; bool existe; const char* mensagem; } casos[] = {
        {false, "31", "30", "DINHEIRO", true, "O \"Dia do Fechamento\" deve ser menor ou igual a 30!"},
        {false, "10", "", "DINHEIRO", true, "O \"Prazo\" deve ser informado!"},
        {false, "10", "30", "CHEQUE", false, "Forma de Pagto não cadastrada!"},
        {false, "10", "30", "DINHEIRO", true, ""},
        {true, "-1", "", "", false, "O \"Dia do Pagamento\" deve ser maior ou igual a 0!"},
        {true, "20", "", "", false, ""},
    };
    // The first argument picks the due-day rules. With it true, term, form and registration are
    // ignored: {true, "20", "", "", false} passes with no form at all.
    for (const auto& c : casos)
        EXPECT_EQ(PagamentoLinhaVerificar(c.vencimento, c.dia, c.prazo, c.forma, c.existe).mensagem, QString::fromUtf8(c.mensagem))
            << c.dia << "/" << c.prazo << "/" << c.forma;
}

// Pins the SQL text the special-price and contract writes send, which is the form the server
// receives.
TEST(TermosRegras, PrecoEspecialEContratoComoOServidorOsRecebe)
{
    // `Money::parse` reads the comma decimal, and the result is dereferenced without a check, so
    // the input must parse. The batch is joined with newlines so the checks can span its lines.
    const QString preco = PrecoEspecialGravarSql(20, 0, 157, *Money::parse(u"12,5")).join('\n');
    // The value 12,5 goes into the batch with a dot, as 12.5, and company 0 is sent as is.
    EXPECT_TRUE(preco.startsWith("DECLARE @INC CHAR(1),@EMP INT=0,@CLI INT=20,@PRO INT=157,@VAL NUMERIC(12,2)=12.5,")) << preco.toStdString();
    // The batch looks for a row under the key client, company and product. When one exists it sets
    // @INC='N', so the row of that key is updated rather than a second one added.
    EXPECT_TRUE(preco.contains("if exists(select CLICOD from CLIENTE_PRECO where CLICOD=20 and EMPPRO=0 and CODPRO=157)\nbegin\n SET @INC='N'"));
    // The batch ends by returning @INC, which is how the caller learns whether the row was
    // inserted.
    EXPECT_TRUE(preco.endsWith("end\nSELECT @INC INC"));
    // One row of the list is one company's price.
    EXPECT_EQ(PrecoEspecialExcluirSql(20, 3, 157), "DELETE FROM CLIENTE_PRECO WHERE CLICOD=20 and CODPRO=157 and EMPPRO=3");
    // The quote in the name is doubled inside the LIKE pattern: d'água becomes d''água.
    EXPECT_TRUE(ProdutoNomeSemelhanteSql("d'água").contains("PRODNOME like '%d''água%' Order by PRODNOME"));

    // A factor of 2 times an index of 1,5 gives 3.
    EXPECT_EQ(ContratoValorIndexado(Money(2), *Money::parse(u"1,5")), Money(3));
    // The indexed value goes to the contract's two places as the server takes
    // it: a tie goes away from zero (it went to the even cent before).
    struct Indexado { const char *fator, *indice, *valor; };
    // Worked ties: 1 × 0,005 = 0,005 becomes 0.01, and 2 × 1,0025 = 2,005 becomes 2.01. Each half
    // cent rounds up to the next cent, and 2,665 becomes 2.67 the same way.
    for (const Indexado& i : {Indexado{"1", "0,005", "0.01"}, Indexado{"1", "2,665", "2.67"}, Indexado{"1", "100,005", "100.01"},
                              Indexado{"2", "1,0025", "2.01"}, Indexado{"1", "2,675", "2.68"}})
        EXPECT_EQ(ContratoValorIndexado(*Money::parse(QString::fromLatin1(i.fator)), *Money::parse(QString::fromLatin1(i.indice))),
                  Money::fromString(QString::fromLatin1(i.valor)))
            << i.fator << " x " << i.indice;
    // `codigo` is left at its default here, and the batch that follows is an insert. Once `codigo`
    // is set further down, the same call builds an update instead.
    ContratoDados c;
    c.empresa = 1;
    c.moeda = 4;
    c.dia = 5;
    c.forma = 2;
    c.fator = Money(2);
    c.mensal = *Money::parse(u"3,5");
    // Client 20 and the second argument 7 appear as the third and fourth values of the insert.
    const QString inc = ContratoGravarSql(20, 7, c).join('\n');
    // Numbered under a lock held to the insert's commit: two workstations never take one number.
    EXPECT_TRUE(inc.contains("SELECT @COD=ISNULL(MAX(CODCON),0)+1 FROM CLIENTE_CONTRATO WITH (UPDLOCK, HOLDLOCK) WHERE EMPCOD=1")) << inc.toStdString();
    // Under XACT_ABORT, an error anywhere in the batch rolls back the whole transaction, so the
    // numbering lock and the insert commit or fail together.
    EXPECT_TRUE(inc.startsWith("SET XACT_ABORT ON\nBEGIN TRAN\n"));
    EXPECT_TRUE(inc.endsWith("\nCOMMIT TRAN"));
    // Read against the update's column order, the values are: company 1, the locked @COD, client
    // 20, 7, currency 4, factor 2, monthly 3.5, NULL for an unset end date, day 5 padded to two
    // digits, and form 2 last.
    EXPECT_TRUE(inc.contains("VALUES(1,@COD,20,7,4,2,3.5,NULL,RIGHT('0'+'5',2),2)"));
    // With a code set, the same data becomes an update of contract 9 under company 3.
    c.codigo = 9;
    c.empresa = 3;
    c.termino = QDate(2027, 1, 31);
    const QString alt = ContratoGravarSql(20, 7, c).join('\n');
    // The end date 2027-01-31 is sent as '20270131', and the day is padded the same way as in the
    // insert.
    EXPECT_TRUE(alt.contains("SET CODMOE=4,VALCON=2,VALMES=3.5,VALIDA='20270131',DIAVEN=RIGHT('0'+'5',2),FORPAG=2")) << alt.toStdString();
    // The update is keyed on company, contract and client. The company is the one given now (3),
    // which replaces the 1 used for the insert.
    EXPECT_TRUE(alt.endsWith("WHERE EMPCOD=3 AND CODCON=9 AND CLICOD=20"));
    // The stored letter "P" is shown spelled out.
    EXPECT_EQ(LiberacaoTipoTexto("P"), "LIBERAR VENDA");
}

// Base for the record tests: the customer opened for change, with the side tables and lookups
// answered by the fake database.
class Termos : public CadClieAlterar {
protected:
    // The side tables on the server model: a new contract's mark and read-back.
    std::unique_ptr<ServidorModelo> servidor;
    // The base `SetUp` runs first so `db` is ready before the server model is built on it. After
    // that the side tables, payment terms and preferences are modeled, and then the lookups are
    // added.
    void SetUp() override
    {
        CadClieAlterar::SetUp();
        // The model is kept in a member so it lives as long as the forms each test opens.
        servidor = std::make_unique<ServidorModelo>(db);
        LateraisModelar(*servidor);
        PagamentosModelar(*servidor);
        PreferenciasModelar(*servidor);
        ImpParamReiniciar();
        // Forms 1 DINHEIRO and 2 BOLETO, condition 30 "30 DIAS", two due days (10 and 20), and two
        // companies, one with a quote in its name.
        db.on("From FORMA_PAGTO").rows({"FORMPAG", "FORMPAGTIPO", "TITINT"}, {{1, "DINHEIRO", "A"}, {2, "BOLETO", "T"}});
        db.on("FROM CONDPAG").rows({"CONDPAG", "CONDPAGDESC"}, {{30, "30 DIAS"}});
        db.on("From PARAM_DIA_VENCIMENTO").rows({"DIAVEN", "DIAFEC"}, {{10, 1}, {20, 11}});
        db.on("from EMPRESA E where exists").rows({"EMPCODIGO", "EMPFANTASIA"}, {{1, "LOJA D'ÁVILA"}, {2, "LOJA 2"}});
    }
};

// Covers a payment term by closing day, then by due day once switch 103 is on.
TEST_F(Termos, PagamentoPorDiaDeFechamentoEDeVencimento)
{
    TFCadClie f;
    abrir(f);
    f.PageControl1->setCurrentWidget(f.TSParametros);
    EXPECT_TRUE(db.callsWith("FROM CONDPAG").back().contains("where LIBERADO='S'"));   // no module-7 right
    EXPECT_FALSE(w<QGroupBox>(f, "GBFechamento")->isHidden());
    auto* dia = w<QLineEdit>(f, "EditDiaFechamento");
    auto* prazo = w<QLineEdit>(f, "EditPrazo");
    // "1a5" typed into the term field leaves "15", because the field drops the letter.
    QTest::keyClicks(dia, "31");
    QTest::keyClicks(prazo, "1a5");
    EXPECT_EQ(prazo->text(), "15");
    w<QComboBox>(f, "CBFormaPagto")->setEditText("BOLETO");
    w<QComboBox>(f, "CBCondPagto")->setCurrentIndex(0);
    // Return on the term field confirms, and day 31 is refused with focus sent back to the day
    // field.
    QTest::keyClick(prazo, Qt::Key_Return);
    EXPECT_EQ(operador.last(), "O \"Dia do Fechamento\" deve ser menor ou igual a 30!");
    EXPECT_EQ(QApplication::focusWidget(), dia);
    dia->clear();
    QTest::keyClicks(dia, "30");
    // Return on the day field confirms as well.
    QTest::keyClick(dia, Qt::Key_Return);
    const auto ins = db.callsWith("INSERT INTO CLIENTE_PAG");
    ASSERT_EQ(ins.size(), 1u);
    // The first term of a customer gets code 1 when no code is found.
    EXPECT_TRUE(ins[0].contains("IF @COD IS NULL SET @COD=1"));
    // The values are client 20, the code, day 30, term 15, form 2 (BOLETO), billing 2 and
    // condition 30, in the list's column order.
    EXPECT_TRUE(ins[0].contains("VALUES(20,@COD,30,15,2,2,30)")) << ins[0].sql.toStdString();
    EXPECT_TRUE(dia->text().isEmpty());

    // Switch 103 is read when the page is shown, so the test leaves the page and comes back to
    // pick it up.
    chave(103, "S");
    f.PageControl1->setCurrentWidget(f.TSDados);
    f.PageControl1->setCurrentWidget(f.TSParametros);
    EXPECT_FALSE(w<QGroupBox>(f, "GBVencimento")->isHidden());
    // Due-day entry opens with monthly closing as its billing.
    EXPECT_EQ(w<QComboBox>(f, "CBFatVendaB")->currentText(), "Fechamento mensal");
    QTest::mouseClick(w<QPushButton>(f, "BPagConfirmarB"), Qt::LeftButton);
    EXPECT_EQ(operador.last(), "O \"Dia do Pagamento\" deve ser informado!");
    w<QComboBox>(f, "CBDiaVencimento")->setCurrentIndex(1);
    w<QComboBox>(f, "CBCondPagtoB")->setCurrentIndex(0);
    w<QComboBox>(f, "CBFatVendaB")->setCurrentIndex(0);   // "Avista"
    QTest::mouseClick(w<QPushButton>(f, "BPagConfirmarB"), Qt::LeftButton);
    // Day 20 is the second due day. The term is null, the form 0, and billing 1 comes from
    // "Avista" at index 0, as `FaturamentoTipo(0)` gives.
    EXPECT_TRUE(db.callsWith("INSERT INTO CLIENTE_PAG").back().contains("VALUES(20,@COD,20,null,0,1,30)"));
}

// The layout switch (103) refused when the page is shown: no term is written
// under a layout the page could not tell; shown again, it reads and writes.
TEST_F(Termos, PaginaQueNaoFoiLidaNaoGravaAteSerLidaDeNovo)
{
    // The read of switch 103 fails once with a deadlock while the page is shown.
    chave(103, "S");
    db.on("EMP=1 and CODIGO=103)").error("Deadlock victim").once();
    TFCadClie f;
    abrir(f);
    f.PageControl1->setCurrentWidget(f.TSParametros);
    EXPECT_TRUE(operador.last().contains("Deadlock victim")) << operador.last().toStdString();
    // With the layout unknown, every write button of the page is off.
    for (const char* b : {"BPagConfirmar", "BPagConfirmarB", "BPagExcluir", "BPrecoConfirmar", "BPrefIncluir"})
        EXPECT_FALSE(w<QPushButton>(f, b)->isEnabled()) << b;
    auto* dia = w<QLineEdit>(f, "EditDiaFechamento");
    QTest::keyClicks(dia, "30");
    QTest::keyClicks(w<QLineEdit>(f, "EditPrazo"), "15");
    w<QComboBox>(f, "CBFormaPagto")->setEditText("BOLETO");
    // Return still reaches the confirm, which refuses with a message and sends no insert.
    QTest::keyClick(dia, Qt::Key_Return);
    EXPECT_TRUE(operador.last().contains(QString::fromUtf8("não pôde ser lida e nada foi gravado"))) << operador.last().toStdString();
    EXPECT_TRUE(db.callsWith("INSERT INTO CLIENTE_PAG").empty());

    // The failing rule fired once, so showing the page again reads the switch and brings up the
    // due-day layout.
    f.PageControl1->setCurrentWidget(f.TSDados);
    f.PageControl1->setCurrentWidget(f.TSParametros);
    EXPECT_FALSE(w<QGroupBox>(f, "GBVencimento")->isHidden());
    EXPECT_TRUE(w<QPushButton>(f, "BPagConfirmarB")->isEnabled());
    w<QComboBox>(f, "CBDiaVencimento")->setCurrentIndex(1);
    w<QComboBox>(f, "CBCondPagtoB")->setCurrentIndex(0);
    QTest::mouseClick(w<QPushButton>(f, "BPagConfirmarB"), Qt::LeftButton);
    ASSERT_EQ(db.callsWith("INSERT INTO CLIENTE_PAG").size(), 1u);
    // The write happens only after the second read succeeded.
    EXPECT_TRUE(db.callsWith("INSERT INTO CLIENTE_PAG").back().contains("VALUES(20,@COD,20,null,0,"));
}

// Edits in the payment list are held until focus leaves the list. After that, a failure re-reads
// the list, and the record's close writes whatever edit is still pending.
TEST_F(Termos, PagamentoAlteradoNaListaGravaAoSairDela)
{
    const QStringList colunas{"CLIECODIGO", "CODPAG", "DIAPAG", "PRASOP", "FORPAG", "TIPFAT", "CONDPAG"};
    // Two rows: code 1 with day 10, term 30, DINHEIRO, billing 2; code 2 with day 15, term 45,
    // BOLETO, billing 1.
    db.on("Select CLIECODIGO,CODPAG,DIAPAG").rows(colunas, {{20, 1, 10, 30, 1, 2, 30}, {20, 2, 15, 45, 2, 1, 30}});
    TFCadClie f;
    abrir(f);
    f.PageControl1->setCurrentWidget(f.TSParametros);
    auto* grade = w<Grade>(f, "GradePagamentos");
    QTableView* tabela = grade->tabela();
    TabelaModelo* m = grade->modelo();
    ASSERT_EQ(m->rowCount(), 2);
    // Form 1 is shown by name, and billing 2 as "Não", as `FaturamentoLegenda(2, false)` gives.
    EXPECT_EQ(m->valor(0, 2).toString(), "DINHEIRO");
    EXPECT_EQ(m->valor(0, 3).toString(), QString::fromUtf8("Não"));

    auto digitar = [&](int linha, int coluna, const QString& texto) { CelulaDigitar(tabela, linha, coluna, texto); };
    auto sair = [&] { w<QLineEdit>(f, "EditDiaFechamento")->setFocus(Qt::TabFocusReason); };

    // Day 31 is refused in the cell itself, and the cell goes back to 10.
    digitar(0, 0, "31");
    EXPECT_EQ(operador.last(), "O \"Dia do Fechamento\" deve ser menor ou igual a 30!");
    EXPECT_EQ(m->valor(0, 0).toString(), "10");
    digitar(0, 0, "25");
    digitar(0, 2, "BOLETO");
    digitar(0, 3, "Sim");
    EXPECT_EQ(m->valor(0, 2).toString(), "BOLETO");
    EXPECT_TRUE(db.callsWith("UPDATE CLIENTE_PAG").empty()) << "written only when the list is left";
    sair();
    auto alteracoes = db.callsWith("UPDATE CLIENTE_PAG");
    ASSERT_EQ(alteracoes.size(), 1u);
    // The update names only the four editable columns, and its binds follow that order and then
    // the key.
    EXPECT_EQ(alteracoes[0].sql, "UPDATE CLIENTE_PAG SET DIAPAG=?,PRASOP=?,FORPAG=?,TIPFAT=? WHERE CLIECODIGO=? AND CODPAG=?");
    // Day 25, term 30 unchanged, form 2 from "BOLETO", billing 1 from "Sim", and the key client
    // 20, code 1.
    EXPECT_EQ(alteracoes[0].binds, (QVariantList{25, 30, 2, 1, 20, 1}));

    // A failing server is told and the list shows what it keeps.
    db.on("UPDATE CLIENTE_PAG").error("deadlock");
    // Term 45 of the second row is typed as 60.
    digitar(1, 1, "60");
    EXPECT_EQ(m->valor(1, 1).toString(), "60");
    // The reads are counted before leaving, so exactly one extra read proves the list was
    // refreshed after the failure.
    const size_t leituras = db.callsWith("Select CLIECODIGO,CODPAG,DIAPAG").size();
    sair();
    EXPECT_TRUE(operador.last().contains("deadlock")) << operador.last().toStdString();
    EXPECT_EQ(db.callsWith("Select CLIECODIGO,CODPAG,DIAPAG").size(), leituras + 1);
    // The refresh shows 45 again, which is what the server kept.
    EXPECT_EQ(m->valor(1, 1).toString(), "45");

    // Due-day layout: only the day and the billing; a change still in the list is written as the record closes.
    db.on("UPDATE CLIENTE_PAG").rows({}, {});
    // Due-day layout: once the page is shown again, the term and form columns are locked.
    chave(103, "S");
    f.PageControl1->setCurrentWidget(f.TSDados);
    f.PageControl1->setCurrentWidget(f.TSParametros);
    EXPECT_FALSE(m->flags(m->index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m->flags(m->index(0, 2)) & Qt::ItemIsEditable);
    // Billing "Arcertar na Loja" is typed and left pending in the list.
    digitar(1, 3, "Arcertar na Loja");
    // The calls are cleared so only the close's writes are counted.
    db.clearCalls();
    f.reject();
    const auto gravadas = db.callsWith("UPDATE CLIENTE_PAG");
    ASSERT_EQ(gravadas.size(), 1u);
    // In this layout the update sets only day and billing.
    EXPECT_EQ(gravadas[0].sql, "UPDATE CLIENTE_PAG SET DIAPAG=?,TIPFAT=? WHERE CLIECODIGO=? AND CODPAG=?");
    // Day 15 is kept, billing 3 comes from the settled-at-shop legend, and the key is client 20,
    // code 2.
    EXPECT_EQ(gravadas[0].binds, (QVariantList{15, 3, 20, 2}));
    // Before the customer's mark of having terms is set again.
    QStringList ordem;
    // Builds the order in which the close sent the term update and the customer's terms mark.
    for (const FakeCall& c : db.calls())
        if (c.contains("UPDATE CLIENTE_PAG")) ordem << "termo";
        else if (c.contains("SET CONFPAG='S'")) ordem << "marca";
    EXPECT_EQ(ordem, (QStringList{"termo", "marca"}));
}

// Covers a special price entered for every company and the deletion of one company's price.
TEST_F(Termos, PrecoParaTodasComEmpresaZeroEExcluirSoAquelaEmpresa)
{
    db.on("and PRODCODBARRA=").row({"PRODUTO", "PRODNOME", "PRODPRECVEND", "PRODCODBARRA"}, {157, "TINTA", "89.9", "789"});
    // The list starts with one price, for company 2 and product 200.
    db.on("from CLIENTE_PRECO C").rows({"LOJA", "PRODCODBARRA", "PRODNOME", "VALPRO", "OBS", "CODPRO", "EMPPRO"},
                                        {{"LOJA 2", "555", "PINCEL", "4.5", "", 200, 2}});
    db.on("SELECT @INC INC").row({"INC"}, {"S"});
    // The server model holds the same row, so the deletion is judged against it.
    servidor->tabela("CLIENTE_PRECO", {"CLICOD", "EMPPRO", "CODPRO", "VALPRO", "VALAVI", "OBS"}, {},
                     {{{"CLICOD", 20}, {"EMPPRO", 2}, {"CODPRO", 200}, {"VALPRO", 4.5}, {"VALAVI", QVariant()}, {"OBS", QVariant()}}});
    PrecoEspecialModelar(*servidor);
    // The printing company name makes LOJA 2 the company picked by default.
    ImpParam.ImpEmpresaNome = "LOJA 2";
    TFCadClie f;
    abrir(f);
    f.EditNome->setText("MARIA");
    f.PageControl1->setCurrentWidget(f.TSParametros);
    auto* empresa = w<QComboBox>(f, "CBEmpresaPreco");
    EXPECT_EQ(empresa->currentText(), "LOJA 2");
    // The first entry, "Todas", is company 0 in the batch below.
    EXPECT_EQ(empresa->itemText(0), "Todas");
    auto* barras = w<QLineEdit>(f, "EditPrecoEspecial");
    barras->setFocus();
    QTest::keyClicks(barras, "789");
    // The record refuses its save while a price waits for "Confirmar".
    QTest::keyClick(barras, Qt::Key_F3);
    // F3 with a barcode typed but not confirmed is refused.
    EXPECT_EQ(operador.last(), "O Preço do produto deve ser Confirmado!") << operador.texts().join(" / ").toStdString();
    w<QLineEdit>(f, "EditProdNome")->setFocus();
    QApplication::processEvents();
    // The barcode is bound as the lookup's first parameter.
    EXPECT_EQ(db.callsWith("and PRODCODBARRA=").back().binds.value(0).toString(), "789");
    EXPECT_EQ(w<QLineEdit>(f, "EditProdNome")->text(), "TINTA");
    auto* valor = w<ValorEdit>(f, "EditValorTabelado");
    // The price starts at the product's sale price of 89,9.
    EXPECT_EQ(valor->valor(), *Money::parse(u"89,9"));
    valor->setText("85,5");
    // Index 0 is "Todas", so the batch is sent with @EMP 0.
    empresa->setCurrentIndex(0);
    QTest::mouseClick(w<QPushButton>(f, "BPrecoConfirmar"), Qt::LeftButton);
    const auto lote = db.callsWith("INSERT INTO CLIENTE_PRECO");
    ASSERT_EQ(lote.size(), 1u);
    EXPECT_TRUE(lote[0].contains("@EMP INT=0,@CLI INT=20,@PRO INT=157,@VAL NUMERIC(12,2)=85.5")) << lote[0].sql.toStdString();
    auto* grade = w<Grade>(f, "GradePrecos");
    // The new price is added after the existing one, shown as "Todas".
    ASSERT_EQ(grade->modelo()->rowCount(), 2);
    EXPECT_EQ(grade->modelo()->valor(1, 0).toString(), "Todas");
    EXPECT_TRUE(barras->text().isEmpty());

    // The rectangle is that of the first row's button in the company column. It must be valid or
    // the click would land nowhere.
    const QRect r = grade->botaoRetangulo(0, TCadClieTermos::PrecoEmpresa, 0);
    ASSERT_TRUE(r.isValid());
    // The confirmation question is answered yes.
    operador.answer(true);
    QTest::mouseClick(grade->tabela()->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(operador.questions().back(), "Deseja mesmo excluir este Registro?");
    ASSERT_EQ(db.callsWith("DELETE FROM CLIENTE_PRECO").size(), 1u);
    // Only company 2's row is deleted, keyed on client, product and company.
    EXPECT_EQ(db.callsWith("DELETE FROM CLIENTE_PRECO").at(0).sql, "DELETE FROM CLIENTE_PRECO WHERE CLICOD=20 and CODPRO=200 and EMPPRO=2");
    EXPECT_EQ(grade->modelo()->rowCount(), 1);
}

// A preference confirmed on a customer not yet saved is written under the new customer's number,
// after the customer's insert.
TEST_F(Termos, PreferenciaNovaDeClienteNovoGravaOClienteAntes)
{
    db.on("From TIPO_PREFERENCIAS_CLIENTE").rows({"PRECOD", "PREDES"}, {{3, "Entrega"}});
    // The insert of the customer returns 10000001, and that number is bound into the preference.
    db.on("SELECT @CLI CLI").row({"CLI"}, {10000001});
    TFCadClie f;
    abrirNovo(f);
    f.PageControl1->setCurrentWidget(f.TSParametros);
    QTest::mouseClick(w<QPushButton>(f, "BPrefIncluir"), Qt::LeftButton);
    // A new preference starts as 'P' and active.
    EXPECT_EQ(w<QLineEdit>(f, "EditPrefTipo")->text(), "P");
    EXPECT_TRUE(w<QCheckBox>(f, "CKPrefAtivo")->isChecked());
    w<QComboBox>(f, "CBPrefTipo")->setCurrentIndex(0);
    w<ValorEdit>(f, "EditPrefQuant")->setText("2,5");
    QTest::mouseClick(w<QPushButton>(f, "BPrefConfirmar"), Qt::LeftButton);
    const auto ins = db.callsWith("INSERT INTO CLIENTE_PREFERENCIAS");
    ASSERT_EQ(ins.size(), 1u);
    EXPECT_EQ(ins[0].binds.value(0).toInt(), 10000001);
    EXPECT_EQ(ins[0].binds.value(1).toInt(), 3);
    EXPECT_EQ(ins[0].binds.value(3).toString(), "S");
    EXPECT_EQ(db.callsWith("INSERT INTO CLIENTE(").size(), 1u);
}

// Covers preference edits in the list being written when focus leaves the page's preference
// controls, and a new row that waits for "Confirmar".
TEST_F(Termos, PreferenciasAlteradasNaListaGravamAoSairEANovaPedeConfirmar)
{
    db.on("From TIPO_PREFERENCIAS_CLIENTE").rows({"PRECOD", "PREDES"}, {{7, "Brinde"}, {3, "Entrega"}, {5, "Frete"}});
    // Code 3 (Entrega) active with value 1, and code 5 inactive with kind 'X'.
    db.on("Select CLICOD,CODPRE,VALAR").rows({"CLICOD", "CODPRE", "VALAR", "ATIVO", "TIPO"},
                                                  {{20, 3, "1", "S", "P"}, {20, 5, "0", "N", "X"}});
    TFCadClie f;
    abrir(f);
    f.PageControl1->setCurrentWidget(f.TSParametros);
    auto* grade = w<Grade>(f, "GradePreferencias");
    QTableView* tabela = grade->tabela();
    TabelaModelo* m = grade->modelo();
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->valor(0, 0).toString(), "Entrega");
    auto sair = [&] { w<QLineEdit>(f, "EditPrecoEspecial")->setFocus(Qt::TabFocusReason); };

    // Kind, quantity and mark changed in the list; the fields under it show the same row.
    CelulaDigitar(tabela, 0, 1, "4,5");
    // The kind changes to Frete, whose code is 5 in the lookup.
    CelulaDigitar(tabela, 0, 0, "Frete");
    tabela->setFocus(Qt::OtherFocusReason);
    tabela->setCurrentIndex(m->index(0, 3));
    // Space on the fourth column toggles the active mark from S to N.
    QTest::keyClick(tabela, Qt::Key_Space);
    EXPECT_EQ(m->valor(0, 3).toString(), "N");
    EXPECT_EQ(w<QComboBox>(f, "CBPrefTipo")->currentText(), "Frete");
    // The quantity is shown with two decimals.
    EXPECT_EQ(w<ValorEdit>(f, "EditPrefQuant")->text(), "4,50");
    EXPECT_FALSE(w<QCheckBox>(f, "CKPrefAtivo")->isChecked());
    // Its own fields are not leaving the list.
    w<QLineEdit>(f, "EditPrefTipo")->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(db.callsWith("UPDATE CLIENTE_PREFERENCIAS").empty());
    sair();
    auto alteradas = db.callsWith("UPDATE CLIENTE_PREFERENCIAS");
    ASSERT_EQ(alteradas.size(), 1u);
    // The key is bound last, apart from the new values, so the kind can change while the row is
    // still found by its old code.
    EXPECT_EQ(alteradas[0].sql, "UPDATE CLIENTE_PREFERENCIAS SET CODPRE=?,VALAR=?,ATIVO=?,TIPO=? WHERE CLICOD=? AND CODPRE=?");
    EXPECT_EQ(alteradas[0].binds.value(0).toInt(), 5);
    EXPECT_EQ(Money::fromVariant(alteradas[0].binds.value(1)), *Money::parse(u"4,5"));
    EXPECT_EQ(alteradas[0].binds.value(2).toString(), "N");
    EXPECT_EQ(alteradas[0].binds.value(3).toString(), "P");
    EXPECT_EQ(alteradas[0].binds.value(4).toInt(), 20);
    EXPECT_EQ(alteradas[0].binds.value(5).toInt(), 3);   // the row as it was stored
    EXPECT_EQ(m->valor(0, 0).toString(), "Entrega");     // read again: the server's rows

    // A new row starts as 'P' and active, waits for "Confirmar" and locks the other rows.
    QTest::mouseClick(w<QPushButton>(f, "BPrefIncluir"), Qt::LeftButton);
    // The new row is made current, and the rows already stored lock until it is confirmed or
    // cancelled.
    ASSERT_EQ(m->rowCount(), 3);
    EXPECT_EQ(grade->linhaAtual(), 2);
    EXPECT_EQ(m->valor(2, 2).toString(), "P");
    EXPECT_EQ(m->valor(2, 3).toString(), "S");
    EXPECT_FALSE(m->flags(m->index(0, 1)) & Qt::ItemIsEditable);
    QTest::mouseClick(w<QPushButton>(f, "BPrefConfirmar"), Qt::LeftButton);
    // Confirming with no kind is refused.
    EXPECT_EQ(operador.last(), "O Tipo deve ser informado!");
    CelulaDigitar(tabela, 2, 0, "Brinde");
    sair();
    // Leaving the list does not insert a new row: only "Confirmar" does.
    EXPECT_TRUE(db.callsWith("INSERT INTO CLIENTE_PREFERENCIAS").empty());
    // Cancelling drops the unconfirmed row and sends nothing.
    QTest::mouseClick(w<QPushButton>(f, "BPrefCancelar"), Qt::LeftButton);
    EXPECT_EQ(m->rowCount(), 2);
    EXPECT_TRUE(db.callsWith("INSERT INTO CLIENTE_PREFERENCIAS").empty());

    QTest::mouseClick(w<QPushButton>(f, "BPrefIncluir"), Qt::LeftButton);
    CelulaDigitar(tabela, 2, 0, "Brinde");
    CelulaDigitar(tabela, 2, 1, "2");
    QTest::mouseClick(w<QPushButton>(f, "BPrefConfirmar"), Qt::LeftButton);
    const auto novas = db.callsWith("INSERT INTO CLIENTE_PREFERENCIAS");
    ASSERT_EQ(novas.size(), 1u);
    // The binds are client 20, kind 7 (Brinde), quantity 2, active 'S' and kind letter 'P'.
    EXPECT_EQ(novas[0].binds.value(0).toInt(), 20);
    EXPECT_EQ(novas[0].binds.value(1).toInt(), 7);
    EXPECT_EQ(Money::fromVariant(novas[0].binds.value(2)), Money(2));
    EXPECT_EQ(novas[0].binds.value(3).toString(), "S");
    EXPECT_EQ(novas[0].binds.value(4).toString(), "P");

    // A failing server is told; the row keeps what was typed, and the record's close tries again.
    db.on("UPDATE CLIENTE_PREFERENCIAS").error("deadlock");
    // Column 2 is the row's kind letter.
    CelulaDigitar(tabela, 1, 2, "Z");
    sair();
    EXPECT_TRUE(operador.last().contains("deadlock")) << operador.last().toStdString();
    // After the failure the row keeps 'Z' rather than being refreshed.
    EXPECT_EQ(m->valor(1, 2).toString(), "Z");
    // The update is now accepted, so the close's retry goes through.
    db.on("UPDATE CLIENTE_PREFERENCIAS").rows({}, {});
    db.clearCalls();
    // Closing the record writes the pending row again.
    f.reject();
    const auto fechamento = db.callsWith("UPDATE CLIENTE_PREFERENCIAS");
    ASSERT_EQ(fechamento.size(), 1u);
    EXPECT_EQ(fechamento[0].binds.value(3).toString(), "Z");
}

// Reloading the kinds and clearing the fields for the next record must not count as editing a row.
TEST_F(Termos, PreferenciasNaoMudamAoMostrarDeNovoNemAoAbrirOutroCliente)
{
    db.on("From TIPO_PREFERENCIAS_CLIENTE").rows({"PRECOD", "PREDES"}, {{7, "Brinde"}, {3, "Entrega"}});
    db.on("Select CLICOD,CODPRE,VALAR").rows({"CLICOD", "CODPRE", "VALAR", "ATIVO", "TIPO"}, {{20, 3, "1", "S", "P"}});
    TFCadClie f;
    abrir(f);
    f.PageControl1->setCurrentWidget(f.TSParametros);
    auto* grade = w<Grade>(f, "GradePreferencias");
    ASSERT_EQ(grade->linhaAtual(), 0);
    // The kinds read again, the fields cleared for the next record: no row is changed by them.
    f.PageControl1->setCurrentWidget(f.TSDados);
    f.PageControl1->setCurrentWidget(f.TSParametros);
    EXPECT_EQ(grade->modelo()->valor(0, 0).toString(), "Entrega");
    f.reject();
    // Another customer is opened on the same form.
    CadClie.CadClieCodigo = 30;
    f.show();
    f.PageControl1->setCurrentWidget(f.TSParametros);
    f.reject();
    // Neither showing the page again nor changing customer writes any preference.
    EXPECT_TRUE(db.callsWith("UPDATE CLIENTE_PREFERENCIAS").empty());
    EXPECT_TRUE(db.callsWith("INSERT INTO CLIENTE_PREFERENCIAS").empty());
}

// A contract whose value is indexed: the day goes out as two digits, the form is required, and an
// impossible end date is refused.
TEST_F(Termos, ContratoIndexadoComDiaDeDoisDigitosEFormaExigida)
{
    // Currency 4 (IGPM), with an exchange rate of 1.5 as the index.
    db.on("From MOEDA Order").rows({"CODIGO", "MOEDA", "CAMBIO"}, {{4, "IGPM", "1.5"}});
    TFCadClie f;
    abrir(f);
    f.PageControl1->setCurrentWidget(f.TSContrato);
    auto* indexador = w<QComboBox>(f, "CBIndexador");
    indexador->setCurrentIndex(0);
    // In Qt, `setCurrentIndex` does not emit `activated`, so the signal is sent by hand to run
    // what a user's pick runs.
    emit indexador->activated(0);
    auto* fator = w<ValorEdit>(f, "EditFator");
    fator->setFocus();
    QTest::keyClicks(fator, "2");
    // Moving focus off the factor triggers the index computation, and `processEvents` lets it
    // finish.
    w<QComboBox>(f, "CBDiaVencContrato")->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(w<ValorEdit>(f, "EditIndice")->valor(), *Money::parse(u"1,5"));
    // 2 × 1,5 shows as 3,00.
    EXPECT_EQ(w<ValorEdit>(f, "EditValorIndexado")->text(), "3,00");
    // Index 4 is the day sent as '5' in the insert below.
    w<QComboBox>(f, "CBDiaVencContrato")->setCurrentIndex(4);
    auto* confirmar = w<QPushButton>(f, "BContratoConfirmar");
    QTest::mouseClick(confirmar, Qt::LeftButton);
    EXPECT_EQ(operador.last(), "A Forma de pagto deve ser informada!");
    // "CLIENTE_CONTRATO(" matches the insert's column list, so any insert attempt would show up.
    EXPECT_TRUE(db.callsWith("CLIENTE_CONTRATO(").empty());
    w<QComboBox>(f, "CBFormaContrato")->setCurrentIndex(1);
    // A "Termino" that does not exist is refused, not stored as none.
    auto* termino = w<QLineEdit>(f, "EditTermino");
    termino->setFocus();
    termino->setCursorPosition(0);
    // 31/02/2026 does not exist.
    QTest::keyClicks(termino, "31022026");
    QTest::mouseClick(confirmar, Qt::LeftButton);
    EXPECT_EQ(operador.last(), "Data invalida!");
    EXPECT_TRUE(db.callsWith("CLIENTE_CONTRATO(").empty());
    // An empty end date is allowed and goes out as NULL.
    termino->clear();
    QTest::mouseClick(confirmar, Qt::LeftButton);
    const auto ins = db.callsWith("INSERT INTO CLIENTE_CONTRATO");
    ASSERT_EQ(ins.size(), 1u);
    EXPECT_TRUE(ins[0].contains("VALUES(1,@COD,20,7,4,2,3,NULL,RIGHT('0'+'5',2),2)")) << ins[0].sql.toStdString();
    // The confirmed entry is cleared.
    EXPECT_EQ(indexador->currentIndex(), -1);
}

// A release is listed with its kind spelled out and its date with the time.
TEST_F(Termos, LiberacoesComOTipoPorExtenso)
{
    db.on("From CLIENTE_LIBERACAO").rows({"CODLIB", "DATLIB", "JUSLIB", "CODVEN", "USUARIO", "TIPLIB"},
                                         {{1, QDateTime(QDate(2026, 5, 4), QTime(8, 30)), "Pagou", 0, "ANA", "T"}});
    TFCadClie f;
    abrir(f);
    f.PageControl1->setCurrentWidget(f.TSLiberacoes);
    auto* grade = w<Grade>(f, "GradeLiberacoes");
    ASSERT_EQ(grade->modelo()->rowCount(), 1);
    // "T" is shown as "LIBER TOTAL".
    EXPECT_EQ(grade->modelo()->valor(0, 3).toString(), "LIBER TOTAL");
    // Dates are shown as day/month/year hours:minutes.
    EXPECT_EQ(grade->modelo()->valor(0, 1).toString(), "04/05/2026 08:30");
    // The read is bound to the customer, code 20.
    EXPECT_EQ(db.callsWith("From CLIENTE_LIBERACAO").at(0).binds.value(0).toInt(), 20);
}

// The franchise list's SQL, then its page.
TEST_F(Termos, FranquiasDoClienteComOsMembrosEOCabeca)
{
    // The customer's own rows, each franchise's members counted on its code, its head named.
    const QString sql = FranquiasListaSql();
    // The customer's own franchise rows, joined to the customer table on the franchise code, in
    // franchise order.
    EXPECT_TRUE(sql.contains("From CLIENTE_FRANQUIA_IND F left join CLIENTE C on C.CLIECODIGO=F.CODFRA Where F.CODCLI=:COD Order by F.CODFRA"));
    EXPECT_TRUE(sql.contains("Where X.CODCLI=F.CODFRA and X.GODGER=1) CADASTRADO"));
    EXPECT_TRUE(sql.contains("Where X.CODCLI=F.CODFRA) QUANT"));
    // The head is shown as 'PROPRIO' when the head is the customer itself.
    EXPECT_TRUE(sql.contains("case when G.CODCLI=F.CODCLI then 'PROPRIO' else N.CLIENOME end")) << sql.toStdString();

    db.on("From CLIENTE_FRANQUIA_IND F").rows({"GODGER", "CODFRA", "CLIENOME", "CADASTRADO", "QUANT", "FRANQUIA", "ATIVSN"},
                                              {{1, 900, "REDE D'ÁVILA", 1, 4, "PROPRIO", "S"}, {0, 901, "REDE SUL", 1, 2, "JOSÉ", "N"}});
    TFCadClie f;
    abrir(f);
    f.PageControl1->setCurrentWidget(f.TSFranquias);
    auto* grade = w<Grade>(f, "GradeFranquias");
    TabelaModelo* m = grade->modelo();
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->valor(0, 2).toString(), QString::fromUtf8("REDE D'ÁVILA"));
    EXPECT_EQ(m->valor(0, 5).toString(), "PROPRIO");
    EXPECT_EQ(m->valor(1, 5).toString(), QString::fromUtf8("JOSÉ"));
    // ATIVSN 'S' shows checked and 'N' unchecked.
    EXPECT_EQ(m->data(m->index(0, 6), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_EQ(m->data(m->index(1, 6), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    const auto leituras = db.callsWith("From CLIENTE_FRANQUIA_IND F");
    ASSERT_EQ(leituras.size(), 1u);
    // The read is bound to customer 20.
    EXPECT_EQ(leituras[0].binds.value(0).toInt(), 20);

    // Read each time the page is shown; a failing server is told and the page stays.
    db.on("From CLIENTE_FRANQUIA_IND F").error("timeout");
    // The page is read each time it is shown, so leaving it and coming back sends the failing
    // read.
    f.PageControl1->setCurrentWidget(f.TSDados);
    f.PageControl1->setCurrentWidget(f.TSFranquias);
    EXPECT_TRUE(operador.last().contains("timeout")) << operador.last().toStdString();
    // The failure is told, and the page stays where it was.
    EXPECT_EQ(f.PageControl1->currentWidget(), f.TSFranquias);
    db.on("From CLIENTE_FRANQUIA_IND F").rows({"GODGER", "CODFRA", "CLIENOME", "CADASTRADO", "QUANT", "FRANQUIA", "ATIVSN"}, {});
    f.PageControl1->setCurrentWidget(f.TSDados);
    f.PageControl1->setCurrentWidget(f.TSFranquias);
    // An empty answer leaves the list with no rows.
    EXPECT_EQ(m->rowCount(), 0);
}

}  // namespace

// A new contract whose answer was lost after the server wrote it, and whose
// link dropped before: one contract on the server, the operator told.
TEST_F(Termos, UmContratoDeRespostaPerdidaFicaUmaVez)
{
    // The same currency as the indexed-contract test, so the contract's value can be computed.
    db.on("From MOEDA Order").rows({"CODIGO", "MOEDA", "CAMBIO"}, {{4, "IGPM", "1.5"}});
    // The contracts as the writes the server holds leave them (the fixture's model): the mark and the read-back.
    for (const bool perdida : {true, false}) {
        SCOPED_TRACE(perdida ? "answer lost" : "link dropped");
        db.clearCalls();
        operador.clear();
        // The insert fails once, either after the server committed it (lost) or before (dropped).
        FakeRule& r = db.on("INSERT INTO CLIENTE_CONTRATO");
        (perdida ? r.lost() : r.dropped()).once();
        TFCadClie f;
        abrir(f);
        f.PageControl1->setCurrentWidget(f.TSContrato);
        auto* indexador = w<QComboBox>(f, "CBIndexador");
        auto preencher = [&] { ContratoDigitar(f); };
        preencher();
        auto* confirmar = w<QPushButton>(f, "BContratoConfirmar");
        QTest::mouseClick(confirmar, Qt::LeftButton);
        if (!perdida) {
            EXPECT_TRUE(operador.last().contains(QString::fromUtf8("não foi gravado"))) << operador.last().toStdString();
            // If the failure cleared the entry, it is typed again before the retry.
            if (indexador->currentIndex() < 0) preencher();
            QTest::mouseClick(confirmar, Qt::LeftButton);   // tried again
        } else {
            EXPECT_TRUE(operador.texts().join("|").contains("A resposta do servidor se perdeu")) << operador.last().toStdString();
        }
        // In both cases exactly one contract is committed: the lost write is not sent twice, and
        // the dropped one is sent again.
        EXPECT_EQ(db.committed("INSERT INTO CLIENTE_CONTRATO"), 1);
        // Once the write is known, the entry is cleared.
        EXPECT_EQ(indexador->currentIndex(), -1);   // confirmed: the entry is cleared
        f.reject();
    }
}

// A special price whose answer was lost, then another price typed for the same
// product: the earlier one is read back and told in its own words (written or
// not), never taken for the new one, which is sent; while the server still
// cannot tell, nothing is sent.
TEST_F(Termos, OutroPrecoDepoisDeUmDesconhecidoEEnviadoEOAnteriorContado)
{
    const char* const escrita = "INSERT INTO CLIENTE_PRECO";
    const char* const leitura = "/\\*conferencia\\*/.* FROM CLIENTE_PRECO WHERE";   // the frame's reads, not the batch
    // Runs once for each loss case in the table, each with its own failure.
    for (const PerdaCaso& caso : PerdaTabelaOutroDocumento()) {
        SCOPED_TRACE(PerdaCasoNome(caso));
        db.clearRules();
        db.clearCalls();
        // Each case starts from fresh rules, calls, fixture, Db's pending state and operator
        // texts, so nothing carries over from the previous case.
        SetUp();
        Db::PendentesLimpar();
        operador.clear();
        db.on("and PRODCODBARRA=").row({"PRODUTO", "PRODNOME", "PRODPRECVEND", "PRODCODBARRA"}, {157, "TINTA", "89.9", "789"});
        db.on("SELECT @INC INC").row({"INC"}, {"S"});
        // The price the server holds: the last one committed.
        ServidorModelo servidor(db);
        servidor.tabela("CLIENTE_PRECO", {"CLICOD", "EMPPRO", "CODPRO", "VALPRO", "VALAVI", "OBS"});
        PrecoEspecialModelar(servidor);
        // The price is judged against the server first: the read after the write is its read-back.
        caso.armarAposEscrita(db, db.on(escrita), QRegularExpression(leitura), [this, escrita] { return !db.callsWith(escrita).empty(); },
                              [&servidor](const FakeCall& c) { return servidor.conferencia(c); });
        TFCadClie f;
        abrir(f);
        f.PageControl1->setCurrentWidget(f.TSParametros);
        auto preco = [&](const char* valor) {
            auto* barras = w<QLineEdit>(f, "EditPrecoEspecial");
            barras->clear();
            barras->setFocus();
            QTest::keyClicks(barras, "789");
            w<QLineEdit>(f, "EditProdNome")->setFocus();
            QApplication::processEvents();
            w<ValorEdit>(f, "EditValorTabelado")->setText(valor);
            w<QComboBox>(f, "CBEmpresaPreco")->setCurrentIndex(0);
            QTest::mouseClick(w<QPushButton>(f, "BPrecoConfirmar"), Qt::LeftButton);
        };
        // The first price, 85,5, meets the case's failure.
        preco("85,5");
        operador.clear();
        // The second price, 90, is for the same product and company.
        preco("90");
        const QString textos = operador.texts().join(" | ");
        // While the read-back still fails, the operator is told the earlier price's outcome is
        // still unknown. When the read-back answers, the message says whether the earlier price
        // was written.
        if (caso.conferenciaFalhaDeNovo) EXPECT_TRUE(textos.contains(QString::fromUtf8("ainda não é conhecido"))) << textos.toStdString();
        else if (caso.desfecho == PerdaDesfecho::Incerta)
            EXPECT_TRUE(textos.contains(QString::fromUtf8(caso.commitou ? "preço especial anterior foi gravado"
                                                                         : "preço especial anterior não foi gravado")))
                << textos.toStdString();
        // The count of sends and commits is set by the case, so a skipped or doubled send shows.
        EXPECT_EQ(db.callsWith(escrita).size(), caso.escritas());
        EXPECT_EQ(db.committed(escrita), caso.gravadas());
        // When a send goes out, it carries the new value 90, never the earlier 85,5.
        if (!caso.conferenciaFalhaDeNovo) EXPECT_TRUE(db.callsWith(escrita).back().contains("@VAL NUMERIC(12,2)=90"));
        f.reject();
    }
}
