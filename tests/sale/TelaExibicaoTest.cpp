// What the real sale screen shows the operator: the discount status and the
// margin, the verification page's indicators, memo, transfer picture and
// buttons, the customer's status, birthday and credit, against the fake
// database's answers.
#include "PrincipalSupport.h"
#include "VendaServidorTeste.h"

#include "sale/UClienteStatus.h"
#include "sale/UCondPagtoCliente.h"
#include "sale/UConfVenda.h"
#include "sale/UDescJusrusTot.h"
#include "sale/UFinalizacao.h"
#include "sale/UItemEdicao.h"
#include "sale/UOperacao.h"
#include "sale/UPagamento.h"
#include "sale/UTabelaModelo.h"
#include "sale/UVendaCliente.h"
#include "sale/UVendaTotais.h"
#include "sale/UVerificacao.h"
#include "core/UFunctions.h"
#include "platform/widgets/Grade.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The procedure name holds a non-ASCII letter, so it is built with fromUtf8 to match the name the
// screen calls.
const QString kConfigExibicao = QString::fromUtf8("VENDA_CONFIGURACÃO");
// These are the column names of the totals answer. totais() fills any column a test does not give
// with 0. The tests set "dst" for the discount status and "mar" for the margin.
const QStringList kTotais = {"tot", "sub", "vfe", "dst", "tcc", "cuv", "cud", "cus", "cut", "vdp", "vdd", "vds", "vdt",
                             "vda", "pdt", "pda", "vjp", "vjd", "vjs", "vjt", "vja", "pjt", "pja", "tpd", "vpr", "vdv",
                             "vsr", "vmin", "cfe", "vpm", "dmx", "mar", "icms_bct", "icms_vlrt", "icms_st_bct",
                             "icms_st_vlrt", "ipi_bct", "ipi_vlrt"};
// Columns of the item line. The row in iniciar() is 3 units at 100 with total 300 and TABPRECO 3,
// which becomes the price button's "TB 3".
const QStringList kLinha = {"PRODUTO", "ITEM", "PRODCODBARRA", "DESCRICAO", "SAIDPRODUNID", "SAIDPRODQUANT",
                            "SAIDPRODVALUN", "VALJURP", "SAIDPRODVALDESC", "VLRTOTAL", "DESCRVARISN", "CODINTERNO",
                            "CORDES", "FABRNOME", "PROMOCAO", "VALPROMO", "TINTOMETRIA", "STADES", "TABPRECO",
                            "INFOQTDV"};
// Columns of the instalment list. Each test passes its rows in this order.
const QStringList kParcelas = {"PARCEL", "FORMPAGTIPO", "PARCVAL", "PARCVENC", "STATUS", "DIA", "VALJUR", "VALDES",
                               "TOTAL", "FROMPAG"};
const QStringList kClienteExibicao = {"nome", "fone", "nascimento", "CLIEOBS", "classif", "limit", "CLIESITUACAO", "lib", "DOC",
                              "NDOC", "cred"};

// This resets ClienteStatus and ConfVenda as well, which the customer and transfer tests change.
void UnidadesReiniciarExibicao()
{
    VerificacaoReiniciar();
    FinalizacaoReiniciar();
    ItensEstadoReiniciar();
    ClienteVendaReiniciar();
    ClienteStatusReiniciar();
    VendaTotaisReiniciar();
    PagamentoEstadoReiniciar();
    OperacaoReiniciar();
    ConfVendaReiniciar();
}

// The real screen started by its start parameter (company 2, user 7), with a
// sale of one item open; the switches of each test set before the start.
class TelaExibicao : public ::testing::Test {
protected:
    // f is bound from t in its initializer, so t must stay declared above it; members are built in
    // declaration order.
    TelaVenda t;
    TFPrincipal& f = t.f();

    // The reset runs on both sides of every test, so state a test leaves does not reach the next
    // one.
    void SetUp() override { UnidadesReiniciarExibicao(); }
    void TearDown() override { UnidadesReiniciarExibicao(); }

    // A one-row answer is built in kTotais order, with each missing column set to 0. Example:
    // totais({{"tot", "300"}, {"dst", "O"}}) gives "300" first, "O" in the "dst" place, and 0 in
    // the other 36.
    void totais(const std::map<QString, QVariant>& valores)
    {
        QVariantList linha;
        for (const QString& c : kTotais) linha << (valores.count(c) ? valores.at(c) : QVariant(0));
        t.db.on("SP_VENDA_SOMA_PRODUTO_SERVICO_JSON").rows(kTotais, {linha});
    }

    // The start parameter 1 and ParametroMontar(7, 2, ...) start the screen as user 7 of company
    // 2. The screen is shown and must become the active window before FormShow, so that
    // focus-driven tests behave as for an operator.
    void iniciar(const std::map<QString, QVariant>& chaves = {})
    {
        t.chaves(chaves);
        t.ini("[Inicio]\nParametroInicial=1\n");
        t.db.on("from USUARIO where USUCOD=").row({"VEND"}, {5});
        t.db.proc(kConfigExibicao).outputs({{"N04", "N"}});
        t.db.on("SELECT TIPSAIDNOME,GERVEND").row({"TIPSAIDNOME", "GERVEND", "TRANSFOFIC", "ESTOQUE", "CUSTO", "QVIAS",
                                                   "PAGAMENT", "VENDDIRET", "VENDEDOR", "DATPROG"},
                                                  {"VENDA", "S", "N", "S", "N", 1, "S", "N", "N", "N"});
        Sessao.UsuarioNome = ParametroMontar(7, 2, "MARIA");
        f.resize(1366, 768);
        f.show();
        f.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        f.FormShow();
        ASSERT_TRUE(Venda.TelaPronta);
        f.ParametrosEmpresaCarregar();
        // Status "G" is the starting one. The first test expects its text "Ate 50% do desconto
        // permitido" and picture 82.
        totais({{"tot", "300"}, {"sub", 300.0}, {"dst", "G"}});
        t.operador.onModal("TFOperacao", [](QDialog&) {
            Operacao.OperacaoTipo = 1;
            Operacao.OperacaoConfirmada = true;
            return 1;
        });
        // Opening the sale answers order 15.
        t.db.proc("VENDA_INICIO").outputs({{"PED", 15}});
        // The sale as the server holds it, read before the verification page.
        VendaServidorResponder(t.db);
        // The item procedure answers item 1 of product 77. The removal test expects exactly these
        // two in its call.
        t.db.proc("SP_VENDA_PRODUTO").outputs({{"CHE", "S"}, {"MEN", ""}, {"ITE", 1}, {"PRO", 77}});
        t.db.on("TABPRECO,INFOQTDV").rows(kLinha, {{77, 1, "789", "TINTA BRANCA", "UN", "3", "100", "0", "0", "300", "N",
                                                    "REF9", "", "CORAL", "N", "0", "", "", 3, "N"}});
        // A registered customer and who takes the goods, as the finishing asks.
        {
            // The blocker keeps the combo's change handling from running while the name is set.
            // The customer is put directly into Sessao and ClienteVenda below.
            const QSignalBlocker b(f.ComboBox2);
            f.ComboBox2->setCurrentText("MARIA");
        }
        f.cxCurrencyEdit1->setText("42");
        f.cxTextEdit2->setText("Maria");
        Sessao.ClienteCodigo = "42";
        ClienteVenda.ClienteEscolhido = "42";
        ClienteVenda.ClienteNome = "MARIA";
        // Typing the code and pressing Enter adds the item and opens the sale. Every test starts
        // from this open sale.
        f.Edit1->setText("789");
        emit f.Edit1->returnPressed();
        ASSERT_TRUE(Venda.VendaAberta) << t.operador.texts().join('|').toStdString();
    }

    // The payment page with its answers; the instalments are those given.
    void pagamentoResponder(const std::vector<QVariantList>& parcelas)
    {
        // The payment type is CARTAO, internal title "E", at most 12 instalments.
        t.db.on("From FORMA_PAGTO where").rows({"FORMPAG", "FORMPAGTIPO", "TITINT", "MAX_PARCELA"}, {{3, "CARTAO", "E", 12}});
        // The payment procedure accepts ("S"): net 300, payment total 300, no interest.
        t.db.on("sp_venda_pagamento_json")
            .row({"che", "men", "VLRTOT_LIQ", "DES_PAGTO", "PAGTO_TOT", "VLRJUR_TOT_INF"}, {"S", "", "300", "0", "300", "0"});
        // Whatever the test passed becomes the payment page's instalment list. An empty vector
        // means no instalments.
        t.db.on("From PARCELSAIDA WITH (NOLOCK) LEFT JOIN").rows(kParcelas, parcelas);
        t.db.on("select @CONF conferido").row({"conferido"}, {"S"});
    }

    // desconto is the discount check's answer: "N" fails it with "Desconto alto". transferencia is
    // the answer to whether the sale has a transfer.
    void verificacaoResponder(const QString& desconto, const QString& transferencia = "N")
    {
        // Switch 371 turns on all four checks: transfer, discount, stock and payment.
        t.db.on("CODIGO=371").row({"TRANSF", "DESCONT", "ESTOQUE", "PAGAMENTO"}, {"S", "S", "S", "S"});
        t.db.on("sp_venda_verificacao_descontos_json").row({"che", "men"}, {desconto, desconto == "N" ? "Desconto alto" : ""});
        // The payment, customer and stock checks all pass, so only the discount and transfer
        // answers vary between tests.
        t.db.proc("VENDA_VERIF_PAGTO").outputs({{"CHE", "S"}, {"MEN", ""}, {"TIT", "0"}, {"CHQ", "0"}});
        t.db.proc("VENDA_VERIF_CLIE").outputs({{"CHE", "S"}, {"MEN", ""}});
        t.db.proc("VENDA_CONFERI_ESTOQ").outputs({{"CHE", "S"}, {"MEN", ""}});
        t.db.on("SELECT @CHE AS CONTEM").row({"CONTEM"}, {transferencia});
    }

    void tecla(int k, Qt::KeyboardModifiers m = Qt::NoModifier) { f.teclaTratar(k, m); }
};

} // namespace

TEST_F(TelaExibicao, DiscountStatusAndMarginFollowEachTotalsAnswer)
{
    // The MARGEM switch is on, so the margin label is shown.
    iniciar({{"MARGEM", "S"}});
    EXPECT_EQ(f.Label4->text(), "Ate 50% do desconto permitido");
    EXPECT_EQ(f.dxLayoutControl6Item5->property("imagem").toInt(), 82);
    EXPECT_FALSE(f.dxLayoutControl6Item5->pixmap().isNull());

    struct Caso { const char* status; int imagem; const char* texto; };
    // Each status letter maps to a text and a picture number. The empty status changes nothing, so
    // the previous case's "R" values (85) remain.
    const Caso casos[] = {{"Y", 83, "Ate 80% do desconto permitido"},
                          {"O", 84, "Ate 100% do desconto permitido"},
                          {"R", 85, "Desconto acima do permitido"},
                          {"", 85, "Desconto acima do permitido"}};   // no status: the last one stays
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.status);
        // A new totals answer, read by the next VendaSomarProduto. The margin "35.6" is shown
        // rounded as "36%".
        totais({{"tot", "300"}, {"dst", c.status}, {"mar", "35.6"}});
        f.VendaSomarProduto();
        EXPECT_EQ(f.Label4->text(), c.texto);
        EXPECT_EQ(f.dxLayoutControl6Item5->property("imagem").toInt(), c.imagem);
    }

    // The margin is on the status line, shown with the payment page too.
    f.cxPageControl2->setCurrentWidget(f.cxTabSheet4);
    EXPECT_TRUE(f.Label3->isVisible());
    EXPECT_TRUE(f.Label4->isVisible());
    EXPECT_EQ(f.Label3->text(), "36%");
}

TEST_F(TelaExibicao, MarginHiddenWithoutItsSwitch)
{
    // Without MARGEM only the margin label hides; the discount status stays.
    iniciar();
    f.cxPageControl2->setCurrentWidget(f.cxTabSheet4);
    EXPECT_FALSE(f.Label3->isVisible());
    EXPECT_TRUE(f.Label4->isVisible());
}

TEST_F(TelaExibicao, VerificationIndicatorsFollowThePayments)
{
    iniciar();
    const QDate hoje = QDate::currentDate();
    // Two instalments: 200 by card due in 30 days and 100 in cash due today.
    pagamentoResponder({{1, "CARTAO", "200", hoje.addDays(30), "A", 2, "0", "0", "200", 3},
                        {2, "DINHEIRO", "100", hoje, "A", 2, "0", "0", "100", 1}});
    verificacaoResponder("S");
    // The totals grouped by type feed the indicators: CAR 200 and DIN 100 show the card and cash
    // buttons.
    t.db.on("GROUP BY TIPO").rows({"TIPO", "VALOR", "JURO"}, {{"CAR", "200", "0"}, {"DIN", "100", "0"}});

    t.operador.answer(false);   // "VENDA A Vista ?": no
    tecla(Qt::Key_F10);
    ASSERT_EQ(f.cxPageControl2->currentWidget(), f.cxTabSheet4) << t.operador.texts().join('|').toStdString();
    f.cxComboBox3->setCurrentText("CARTAO");
    // A condition the parser takes, typed and recorded with Enter in its field.
    t.operador.clear();
    // "30 dias" becomes one instalment with cond_dia "True" and cond_text "30". It raises no
    // message, and exactly one payment call is made.
    FocoDefinir(f.cxButtonEdit1);
    f.cxButtonEdit1->selectAll();
    QTest::keyClicks(f.cxButtonEdit1, "30 dias");
    QTest::keyClick(f.cxButtonEdit1, Qt::Key_Return);
    EXPECT_TRUE(t.operador.texts().isEmpty()) << t.operador.texts().join('|').toStdString();
    const auto pagamentos = t.db.callsWith("exec sp_venda_pagamento_json");
    ASSERT_EQ(pagamentos.size(), 1u);
    for (const char* campo : {"\"qtdpar\": 1,", "\"cond_dia\": \"True\",", "\"cond_text\": \"30\","})
        EXPECT_TRUE(pagamentos[0].sql.contains(QString::fromLatin1(campo))) << campo << "\n" << pagamentos[0].sql.toStdString();
    tecla(Qt::Key_F10);
    ASSERT_EQ(f.cxPageControl2->currentWidget(), f.cxTabSheet5) << t.operador.texts().join('|').toStdString();

    EXPECT_TRUE(f.ICartao->isVisible());
    EXPECT_EQ(f.ICartao->text(), "R$ 200,00");
    EXPECT_TRUE(f.IDinheiro->isVisible());
    EXPECT_EQ(f.IDinheiro->text(), "R$ 100,00");
    // Types with no group row hide their button. IBanco still holds "R$ 0,00" as text while
    // hidden.
    for (QToolButton* b : {f.ICheque, f.ICredito, f.ITitulo, f.IBanco, f.IFinanciamento})
        EXPECT_FALSE(b->isVisible()) << b->objectName().toStdString();
    EXPECT_EQ(f.IBanco->text(), "R$ 0,00");
    EXPECT_TRUE(f.BBConfirmaV->isEnabled());
    EXPECT_TRUE(f.cxButton4->isEnabled());
    EXPECT_EQ(f.BBConfirmaV->text(), "Finalizar venda (F10)");
    EXPECT_EQ(f.cxButton4->text(), "Cancelar venda (F11)");
    // The discount statement the page ran.
    EXPECT_TRUE(f.Memo3->toPlainText().startsWith("exec sp_venda_verificacao_descontos_json '{")) << f.Memo3->toPlainText().toStdString();

    // Back to the payment; the instalments are paid another way now.
    tecla(Qt::Key_F9);
    ASSERT_EQ(f.cxPageControl2->currentWidget(), f.cxTabSheet4);
    // The grouped answer is changed before F10 returns to verification, so the indicators are
    // rebuilt from it: only title with 300.
    t.db.on("GROUP BY TIPO").rows({"TIPO", "VALOR", "JURO"}, {{"TIT", "300", "0"}});
    tecla(Qt::Key_F10);
    ASSERT_EQ(f.cxPageControl2->currentWidget(), f.cxTabSheet5);
    EXPECT_TRUE(f.ITitulo->isVisible());
    EXPECT_EQ(f.ITitulo->text(), "R$ 300,00");
    EXPECT_FALSE(f.ICartao->isVisible());
    EXPECT_FALSE(f.IDinheiro->isVisible());

    // No instalment of any kind: every indicator hidden.
    tecla(Qt::Key_F9);
    // With no groups at all, all seven indicators hide.
    t.db.on("GROUP BY TIPO").rows({"TIPO", "VALOR", "JURO"}, {});
    tecla(Qt::Key_F10);
    for (QToolButton* b : {f.ICartao, f.IDinheiro, f.ICheque, f.ICredito, f.ITitulo, f.IBanco, f.IFinanciamento})
        EXPECT_FALSE(b->isVisible()) << b->objectName().toStdString();
}

TEST_F(TelaExibicao, CancellingWaitsWhileThePaymentChecksFail)
{
    iniciar();
    // No instalments, and an empty grouped answer.
    pagamentoResponder({});
    t.db.on("GROUP BY TIPO").rows({"TIPO", "VALOR", "JURO"}, {});
    // The payment page: its cancel button asks the question.
    t.operador.answer(false);
    tecla(Qt::Key_F10);
    ASSERT_EQ(f.cxPageControl2->currentWidget(), f.cxTabSheet4);
    EXPECT_EQ(f.BBCancelaPag->text(), "Cancelar (F11)");
    EXPECT_EQ(f.BitBtn2->text(), "Cancelar (F11)");
    t.operador.clear();
    // The cancel question is answered "no", so the sale stays open.
    t.operador.answer(false);
    EXPECT_TRUE(f.cxButton4->isEnabled());
    EXPECT_TRUE(f.BBCancelaPag->isEnabled());
    f.BBCancelaPag->click();
    EXPECT_EQ(t.operador.questions(), std::vector<QString>{"Deseja Cancelar esta VENDA?"});

    // Confirming without instalments: "VENDA A Vista ?" No stops the checks,
    // and the cancel waits until they pass.
    t.operador.clear();
    t.operador.answer(false);
    // With no instalments, answering "no" to the cash question stops the checks and disables the
    // verification page's cancel button.
    tecla(Qt::Key_F10);
    EXPECT_FALSE(f.cxButton4->isEnabled());
    t.operador.clear();
    // While the checks are failing, neither F11 nor the payment page's button asks the cancel
    // question, and the sale stays open.
    tecla(Qt::Key_F11);
    f.BBCancelaPag->click();
    EXPECT_TRUE(t.operador.questions().empty());
    EXPECT_TRUE(Venda.VendaAberta);

    // A new sale can be cancelled again.
    f.VendaTelaLimpar();
    EXPECT_TRUE(f.cxButton4->isEnabled());
}

TEST_F(TelaExibicao, StatusCaptionClickShowsTheExampleRows)
{
    iniciar();
    // A click on the status caption fills the status grid with 4 example rows. It does not verify
    // the sale.
    QTest::mouseClick(f.dxLayoutControl5Item13, Qt::LeftButton);
    ASSERT_EQ(f.cxGrid4TableView1->rowCount(), 4);
    EXPECT_EQ(f.cxGrid4TableView1->valor(2, 3).toString(), "Cliente sem limite de credito para esta venda");
    EXPECT_EQ(f.cxGrid4TableView1->valor(3, 2).toString(), "T");
    EXPECT_EQ(f.cxGrid4TableView1->valor(3, 3).toString(), "Trasferencia de mercadoria");
    EXPECT_FALSE(Verificacao.VendaVerificada);
}

TEST_F(TelaExibicao, TransferPictureOpensTheShortageDialogAndVerifiesAgain)
{
    iniciar();
    pagamentoResponder({{1, "CARTAO", "300", QDate::currentDate(), "A", 2, "0", "0", "300", 3}});
    t.db.on("GROUP BY TIPO").rows({"TIPO", "VALOR", "JURO"}, {{"CAR", "300", "0"}});
    // The discount check fails and a transfer exists: the transfer picture shows, the sale stays
    // unverified and Timer6 runs.
    verificacaoResponder("N", "S");
    t.operador.answer(false);
    tecla(Qt::Key_F10);
    f.cxComboBox3->setCurrentText("CARTAO");
    emit f.cxButtonEdit1->returnPressed();
    tecla(Qt::Key_F10);
    ASSERT_EQ(f.cxPageControl2->currentWidget(), f.cxTabSheet5) << t.operador.texts().join('|').toStdString();
    ASSERT_TRUE(f.Imagetransf->isVisible());
    EXPECT_EQ(f.Imagetransf->text(), "Clique aqui para visualizar a transferencia");
    EXPECT_FALSE(Verificacao.VendaVerificada);
    EXPECT_TRUE(f.Timer6.isActive());

    bool confirmar = false;
    bool timerParado = false;
    // The confirmation dialog must open in confirm mode, with Timer6 stopped while it is open.
    t.operador.onModal("TFConfVenda", [&](QDialog&) {
        confirmar = ConfVenda.ConfVendaConfirmar;
        timerParado = !f.Timer6.isActive();
        return 1;
    });
    const size_t antes = t.db.callsWith("sp_venda_verificacao_descontos_json").size();
    f.Imagetransf->click();
    EXPECT_EQ(t.operador.dialogs().back(), "TFConfVenda");
    EXPECT_TRUE(confirmar);
    EXPECT_TRUE(timerParado);
    // Closing the dialog runs the discount check once more.
    EXPECT_EQ(t.db.callsWith("sp_venda_verificacao_descontos_json").size(), antes + 1);

    // A verified sale is not checked again after the dialog.
    verificacaoResponder("S", "S");
    // VendaVerificar makes the second discount call (antes + 2). The click after it adds none,
    // because a verified sale is not checked again.
    f.VendaVerificar();
    ASSERT_TRUE(Verificacao.VendaVerificada);
    f.Imagetransf->click();
    EXPECT_EQ(t.db.callsWith("sp_venda_verificacao_descontos_json").size(), antes + 2);
}

TEST_F(TelaExibicao, CustomerStatusBirthdayAndCreditAndTheirClearing)
{
    iniciar();
    t.db.on("CLIESITUACAO NOT IN('E') and CLIECODIGO=").rows({"CLIENOME"}, {{"ANA"}});
    // A birthday in the current month, day 1, shows the birthday picture. Customer 9 is one month
    // later, which is another month even in December, since the year changes too.
    const QDate aniversario(1980, QDate::currentDate().month(), 1);
    // Situation "B" gives "Cliente Bloqueado" with icon 4. Credit "50" is shown as "50,00".
    t.db.on("WHERE CLIECODIGO=8 AND CLIESITUACAO<>'E'")
        .row(kClienteExibicao, {"ANA", "", aniversario, "", "", "0", "B", "N", "123.456.789-09", "C.P.F.", "50"});
    // No overdue titles, and balance 0.
    t.db.on("From PARCEL_TITREC").row({"QUANT", "DIAS", "LIBERADO"}, {0, 0, "S"});
    t.db.on("declare @CLI").row({"saldo"}, {"0"});
    f.cxCurrencyEdit1->setText("8");
    // Enter in the code field loads customer 8 through the two rows above.
    f.cxCurrencyEdit1->setFocus();
    QTest::keyClick(f.cxCurrencyEdit1, Qt::Key_Return);
    ASSERT_EQ(Sessao.ClienteCodigo, "8") << t.operador.texts().join('|').toStdString();

    EXPECT_EQ(f.LClienteStatus->text(), "Cliente Bloqueado");
    EXPECT_EQ(f.LClienteStatusIcone->property("icone").toInt(), 4);
    EXPECT_TRUE(f.Image12->isVisible());
    EXPECT_EQ(f.cxVerticalGrid3->valor("cxVerticalGrid3EditorRow1").toString(), "ANA");
    EXPECT_EQ(f.cxVerticalGrid3->valor("cxVerticalGrid3EditorRow4").toString(), "50,00");
    // The discount status keeps its own place beside the customer's.
    EXPECT_EQ(f.Label4->text(), "Ate 50% do desconto permitido");

    // A customer born in another month shows no birthday picture; pre-registration its own text.
    t.db.on("WHERE CLIECODIGO=9 AND CLIESITUACAO<>'E'")
        .row(kClienteExibicao, {"RUI", "", aniversario.addMonths(1), "", "", "0", "P", "N", "", "C.P.F.", "0"});
    f.cxCurrencyEdit1->setText("9");
    QTest::keyClick(f.cxCurrencyEdit1, Qt::Key_Return);
    EXPECT_EQ(f.LClienteStatus->text(), "Cliente com precadastro");
    EXPECT_EQ(f.LClienteStatusIcone->property("icone").toInt(), 2);
    EXPECT_FALSE(f.Image12->isVisible());

    // Emptying the customer field clears the customer rows of the payment summary.
    for (int i = 2; i <= 5; ++i) f.cxVerticalGrid3->definir(QStringLiteral("cxVerticalGrid3EditorRow%1").arg(i), "x");
    f.ComboBox2->setFocus();
    f.ComboBox2->setCurrentText(QString());
    f.Edit2->setFocus();
    EXPECT_TRUE(Sessao.ClienteCodigo.isEmpty());
    for (int i = 1; i <= 5; ++i)
        EXPECT_TRUE(f.cxVerticalGrid3->valor(QStringLiteral("cxVerticalGrid3EditorRow%1").arg(i)).toString().isEmpty()) << i;
    EXPECT_TRUE(f.LClienteStatus->text().isEmpty());
    EXPECT_FALSE(f.Image12->isVisible());
}

TEST_F(TelaExibicao, CustomerWithABannerShowsTheWarningIconOnTheCustomerCaption)
{
    iniciar();
    t.db.on("CLIESITUACAO NOT IN('E') and CLIECODIGO=").rows({"CLIENOME"}, {{"ANA"}});
    t.db.on("WHERE CLIECODIGO=8 AND CLIESITUACAO<>'E'")
        .row(kClienteExibicao, {"ANA", "", QDate(1980, 1, 1), "", "", "0", "L", "N", "123.456.789-09", "C.P.F.", "0"});
    // 2 titles overdue 10 days make the customer carry a banner. That puts a tooltip and a warning
    // picture on the customer caption.
    t.db.on("From PARCEL_TITREC").row({"QUANT", "DIAS", "LIBERADO"}, {2, 10, "S"});
    t.db.on("declare @CLI").row({"saldo"}, {"0"});
    QLabel* legenda = f.dxLayoutControl1Item2;
    auto icone = [legenda] { return legenda->findChild<QLabel*>("LegendaAviso"); };
    // Before any customer is loaded, the warning picture is either not built yet or hidden.
    EXPECT_TRUE(icone() == nullptr || !icone()->isVisible());
    f.cxCurrencyEdit1->setText("8");
    f.cxCurrencyEdit1->setFocus();
    QTest::keyClick(f.cxCurrencyEdit1, Qt::Key_Return);
    ASSERT_EQ(Sessao.ClienteCodigo, "8") << t.operador.texts().join('|').toStdString();
    ASSERT_FALSE(legenda->toolTip().isEmpty());
    // Drawn on the screen: a visible picture at the caption's left, the text past it.
    ASSERT_NE(icone(), nullptr);
    EXPECT_TRUE(icone()->isVisible());
    EXPECT_FALSE(icone()->pixmap().isNull());
    // The picture sits at the caption's left edge. The caption's indent is at least the picture's
    // width, so the text starts past it.
    EXPECT_EQ(icone()->geometry().left(), 0);
    EXPECT_GE(legenda->indent(), icone()->width());
    // A click on it shows the banner again, as a click on the caption does.
    f.Panel3->hide();
    QTest::mouseClick(legenda, Qt::LeftButton, {}, icone()->geometry().center());
    EXPECT_TRUE(f.Panel3->isVisible());
}

TEST_F(TelaExibicao, EnterMovesAlongTheItemFieldsAndBackToTheCode)
{
    iniciar();
    // The line's price table names the price button.
    EXPECT_EQ(f.dxLayoutControl1Item5->text(), "TB 3");
    // The product has no sizes: its size group is hidden, the quantity is not.
    EXPECT_FALSE(f.dxLayoutTamanho->isVisible());
    // Enter moves Edit2 → Edit4 → Edit5 → Edit6 and back to the code field Edit1. Edit3 is not in
    // this path.
    const std::pair<QLineEdit*, QLineEdit*> caminho[] = {{f.Edit2, f.Edit4}, {f.Edit4, f.Edit5}, {f.Edit5, f.Edit6}, {f.Edit6, f.Edit1}};
    for (auto [de, para] : caminho) {
        FocoDefinir(de);
        // The operator is in the field, as a hidden one could never be.
        ASSERT_EQ(QApplication::focusWidget(), de) << de->objectName().toStdString();
        QTest::keyClick(de, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), para) << de->objectName().toStdString();
    }

    // A quantity of zero typed and confirmed with Enter is refused in the field.
    t.operador.clear();
    // The number of line-change calls is taken before the zero, to show the refusal sends nothing.
    const auto alteracoes = t.db.callsTo("VENDA_PRODUTO_ALTERAR_TAB").size();
    FocoDefinir(f.Edit2);
    f.Edit2->selectAll();
    QTest::keyClicks(f.Edit2, "0");
    QTest::keyClick(f.Edit2, Qt::Key_Return);
    // A zero quantity gives one message and keeps focus in the quantity field.
    EXPECT_EQ(t.operador.texts(), QStringList{QString::fromUtf8("A quantidade não pode ser 0(zero)!")});
    EXPECT_EQ(QApplication::focusWidget(), f.Edit2);
    EXPECT_EQ(t.db.callsTo("VENDA_PRODUTO_ALTERAR_TAB").size(), alteracoes);

    // A table other than 1 to 4 leaves the caption as it was.
    f.cxGrid2TableView1->definir(0, ItemColuna::TabPreco, 7);
    f.cxGrid2->clearSelection();
    f.cxGrid2->setCurrentIndex({});
    f.cxGrid2->selectRow(0);
    EXPECT_EQ(f.dxLayoutControl1Item5->text(), "TB 3");
}

TEST_F(TelaExibicao, ItemColumnButtonRemovesItsLine)
{
    iniciar();
    t.db.proc("SP_VENDA_PRODUTO_ITEM_EXCLUIR").outputs({{"CHE", "S"}, {"MEN", ""}});
    // The rectangle of button 0 in the item column of row 0; the click lands on its centre.
    const QRect botao = f.cxGrid2Grade->botaoRetangulo(0, ItemColuna::Item, 0);
    ASSERT_TRUE(botao.isValid());
    // Answering "no" to the removal question sends nothing.
    t.operador.answer(false);
    QTest::mouseClick(f.cxGrid2->viewport(), Qt::LeftButton, {}, botao.center());
    EXPECT_EQ(t.operador.questions(), std::vector<QString>{"Deseja mesmo Excluir este item?"});
    EXPECT_TRUE(t.db.callsTo("SP_VENDA_PRODUTO_ITEM_EXCLUIR").empty());

    // With "yes", item 1 of product 77, as the item answer gave them, is removed.
    t.operador.answer(true);
    QTest::mouseClick(f.cxGrid2->viewport(), Qt::LeftButton, {}, botao.center());
    const auto chamadas = t.db.callsTo("SP_VENDA_PRODUTO_ITEM_EXCLUIR");
    ASSERT_EQ(chamadas.size(), 1u);
    EXPECT_EQ(chamadas[0].input("ITE").toInt(), 1);
    EXPECT_EQ(chamadas[0].input("PRO").toInt(), 77);
}

TEST_F(TelaExibicao, InstalmentListFooterEmptyTextRowButtonsAndTheLimit)
{
    iniciar();
    // The empty list shows this text before any instalment exists.
    EXPECT_EQ(f.cxGrid1Grade->textoVazio(), "Nenhum pagamento informado");
    const QDate hoje = QDate::currentDate();
    // Two card instalments: 100 with VALJUR 5 and VALDES 1, total 96; and 200 with VALJUR 2.5 and
    // VALDES 0, total 197.5.
    pagamentoResponder({{1, "CARTAO", "100", hoje.addDays(30), "A", 2, "5", "1", "96", 3},
                        {2, "CARTAO", "200", hoje.addDays(60), "A", 2, "2.5", "0", "197.5", 3}});
    // The limit check counts 300 against the balance. 1000 - 300 gives "atualizado R$ 700,00".
    t.db.on("ANALIVENDA='S'").row({"valor"}, {"300"});
    ClienteStatus.ClienteSaldo = Money(1000);
    t.operador.answer(false);
    tecla(Qt::Key_F10);
    ASSERT_EQ(f.cxPageControl2->currentWidget(), f.cxTabSheet4);
    f.cxComboBox3->setCurrentText("CARTAO");
    emit f.cxButtonEdit1->returnPressed();
    ASSERT_EQ(f.cxGrid1TableView2->rowCount(), 2);

    EXPECT_TRUE(f.cxGrid1Grade->rodapeVisivel());
    // The footer sums each column: 2 rows, 100 + 200 = 300,00, discount 1 + 0 = 1,00, increase 5 +
    // 2.5 = 7,50, and total 96 + 197.5 = 293,50.
    EXPECT_EQ(f.cxGrid1Grade->rodapeTexto(ColParcela), "2");
    EXPECT_EQ(f.cxGrid1Grade->rodapeTexto(ColValor), "300,00");
    EXPECT_EQ(f.cxGrid1Grade->rodapeTexto(ColDesconto), "1,00");
    EXPECT_EQ(f.cxGrid1Grade->rodapeTexto(ColAcrescimo), "7,50");
    EXPECT_EQ(f.cxGrid1Grade->rodapeTexto(ColTotal), "293,50");
    // The payment sum shows the limit against the instalments that count for credit.
    EXPECT_EQ(f.Label11->text(), "R$ 1.000,00  atualizado R$ 700,00 ");
    EXPECT_TRUE(f.Label11->isVisible());

    // Row buttons: the first removes (after the question), the second edits.
    t.operador.answer(false);
    // Button 0 of row 1 asks before removing. Answered "no", it removes nothing.
    QTest::mouseClick(f.cxGrid1->viewport(), Qt::LeftButton, {}, f.cxGrid1Grade->botaoRetangulo(1, ColParcela, 0).center());
    EXPECT_EQ(t.operador.questions().back(), "Deseja mesmo excluir esta parcela da \" VENDA \"?");
    bool editou = false;
    t.operador.onModal("TFAlterarParcela", [&](QDialog&) {
        editou = true;
        return 0;
    });
    // Button 1 of row 1 opens the instalment editor and leaves row 1 current.
    QTest::mouseClick(f.cxGrid1->viewport(), Qt::LeftButton, {}, f.cxGrid1Grade->botaoRetangulo(1, ColParcela, 1).center());
    EXPECT_TRUE(editou);
    EXPECT_EQ(f.cxGrid1->currentIndex().row(), 1);
}

TEST_F(TelaExibicao, TotalRowsButtonsFollowSwitch377)
{
    // Both values of the switch run on the same screen. TearDown and SetUp are called by hand to
    // reset the units between rounds, and the calls and operator record are cleared.
    for (const char* chave : {"S", "N"}) {
        SCOPED_TRACE(chave);
        TelaExibicao::TearDown();
        TelaExibicao::SetUp();
        t.db.clearCalls();
        t.operador.clear();
        iniciar({{"ValorTotal", chave}});
        const bool ligado = QLatin1String(chave) == u"S";
        f.cxPageControl2->setCurrentWidget(f.cxTabSheet4);
        // Rows 4 to 6 of the totals grid carry buttons only while the switch is "S". With it off,
        // a button rectangle is invalid.
        for (const char* linha : {"cxVerticalGrid2EditorRow4", "cxVerticalGrid2EditorRow5", "cxVerticalGrid2EditorRow6"})
            EXPECT_EQ(f.cxVerticalGrid2->botoesVisiveis(linha), ligado) << linha;
        if (!ligado) {
            EXPECT_FALSE(f.cxVerticalGrid2->botaoRetangulo("cxVerticalGrid2EditorRow4", 0).isValid());
            continue;
        }
        QString modo;
        t.operador.onModal("TFDescJusrusTot", [&](QDialog&) {
            modo = DescJusrusTot.DescJusrusTotModo;
            return 0;
        });
        // The button on row 5 opens the dialog in mode "J". The procedure is called once with OPE
        // "J".
        t.db.proc("SP_VENDA_DESC_JURO").outputs({{"CHE", "S"}, {"RES", ""}, {"TOT", "300"}});
        const QRect r = f.cxVerticalGrid2->botaoRetangulo("cxVerticalGrid2EditorRow5", 0);
        ASSERT_TRUE(r.isValid());
        QTest::mouseClick(f.cxVerticalGrid2->viewport(), Qt::LeftButton, {}, r.center());
        EXPECT_EQ(modo, "J");
        ASSERT_EQ(t.db.callsTo("SP_VENDA_DESC_JURO").size(), 1u);
        EXPECT_EQ(t.db.callsTo("SP_VENDA_DESC_JURO")[0].input("OPE").toString(), "J");
    }
}

TEST_F(TelaExibicao, ConditionRowButtonHiddenWithStandingTermsAndTheDialogClosedStoresNoCondition)
{
    iniciar();
    pagamentoResponder({});
    // The fragment includes the line break, so it matches only the terms statement written over
    // two lines.
    const QString termos = "FROM CLIENTE_PAG\nLEFT JOIN FORMA_PAGTO";
    const QStringList colunas = {"DIA", "FORMPAGTIPO", "CONDPAGDESC", "QUAPARC", "QUANDIA", "DIAPAG", "FORPAG"};
    t.db.on(termos).rows(colunas, {});
    t.operador.answer(false);
    tecla(Qt::Key_F10);
    ASSERT_EQ(f.cxPageControl2->currentWidget(), f.cxTabSheet4);
    // With no standing terms, the condition row has its button.
    EXPECT_TRUE(f.cxVerticalGrid3->botoesVisiveis("cxVerticalGrid3EditorRow2"));

    // Standing terms: the row shows them and loses its button.
    t.db.on(termos).rows(colunas, {{"Dia do Vencimento 10", "BOLETO", "30/60", 2, 30, 10, 4}});
    // Leaving the payment page and coming back reloads the terms from the new answer: "BOLETO" is
    // shown and the button goes.
    f.cxPageControl2->setCurrentWidget(f.cxTabSheet3);
    f.cxPageControl2->setCurrentWidget(f.cxTabSheet4);
    EXPECT_FALSE(f.cxVerticalGrid3->botoesVisiveis("cxVerticalGrid3EditorRow2"));
    EXPECT_EQ(f.cxVerticalGrid3->valor("cxVerticalGrid3EditorRow2").toString(), "BOLETO");

    // Without them, the button opens the terms dialog; outside change mode its
    // condition list is shown only, and closing it stores nothing.
    t.db.on(termos).rows(colunas, {});
    f.cxPageControl2->setCurrentWidget(f.cxTabSheet3);
    f.cxPageControl2->setCurrentWidget(f.cxTabSheet4);
    ASSERT_TRUE(f.cxVerticalGrid3->botoesVisiveis("cxVerticalGrid3EditorRow2"));
    t.db.on("from CONDPAG where LIBERADO").rows({"CONDPAG", "CONDPAGDESC"}, {{4, "30/60"}, {5, "30/60/90"}});
    t.db.on("from PARAM_DIA_VENCIMENTO").rows({"DIAVEN", "DIAFEC"}, {{10, 25}});
    t.db.on("from CLIENTE_PAG\nLEFT JOIN CONDPAG")
        .rows({"CLIECODIGO", "CODPAG", "DIAPAG", "PRASOP", "FORPAG", "TIPFAT", "CONDPAG", "NFSN", "CONDPAGDESC", "DATLAN"},
              {{42, 1, 10, 0, 0, 2, 4, "N", "30/60", QVariant()}});
    bool listaLivre = true;
    // The dialog is shown for customer 42. Outside change mode its condition list is disabled, so
    // Down cannot pick a condition, and rejecting it makes no UPDATE.
    t.operador.onModal("TFCondPagtoCliente", [&](QDialog& d) {
        auto& c = static_cast<TFCondPagtoCliente&>(d);
        c.FormShow();
        listaLivre = c.cxLookupComboBox13->isEnabled();
        QTest::keyClick(c.cxLookupComboBox13, Qt::Key_Down);
        c.reject();
        return 0;
    });
    QTest::mouseClick(f.cxVerticalGrid3->viewport(), Qt::LeftButton, {},
                      f.cxVerticalGrid3->botaoRetangulo("cxVerticalGrid3EditorRow2", 0).center());
    EXPECT_EQ(t.operador.dialogs().back(), "TFCondPagtoCliente");
    EXPECT_EQ(CondPagtoCliente.CondPagtoClienteCliente, "42");
    EXPECT_FALSE(listaLivre);
    EXPECT_TRUE(t.db.callsWith("UPDATE CLIENTE_PAG SET CONDPAG").empty());
    EXPECT_TRUE(f.cxVerticalGrid3->botoesVisiveis("cxVerticalGrid3EditorRow2"));
}

TEST_F(TelaExibicao, AnUnreadableItemValueIsRefusedAndSendsNothing)
{
    iniciar();
    // Line changes are accepted, so any call that is missing below was refused on the screen, not
    // by the server.
    t.db.proc("VENDA_PRODUTO_ALTERAR_TAB").outputs({{"CHE", "S"}, {"RES", ""}});
    // Typing slips in each value field of the line: none may reach the server as 0.
    struct Caso {
        QLineEdit* campo;
        const char* texto;
        const char* carregado;
    };
    // Each text has a letter where a digit belongs: "1OO", "5S", "l0" and "abc". Each field gets
    // "Valor inválido!", makes no call, and is reloaded with the line's own value: price 100,00,
    // 0,00, 0,00, and total 300,00.
    for (const Caso& c : {Caso{f.Edit3, "1OO", "100,00"}, Caso{f.Edit4, "5S", "0,00"}, Caso{f.Edit5, "l0", "0,00"},
                          Caso{f.Edit6, "abc", "300,00"}}) {
        SCOPED_TRACE(c.campo->objectName().toStdString());
        t.db.clearCalls();
        t.operador.clear();
        FocoDefinir(c.campo);
        c.campo->setText(c.texto);
        QTest::keyClick(c.campo, Qt::Key_Return);
        EXPECT_TRUE(t.db.callsTo("VENDA_PRODUTO_ALTERAR_TAB").empty());
        EXPECT_EQ(t.operador.last(), QString::fromUtf8("Valor inválido!"));
        EXPECT_EQ(c.campo->text(), c.carregado);
    }
    // A readable value still goes.
    t.db.clearCalls();
    FocoDefinir(f.Edit6);
    // A readable total goes as operation "T" with TOT 280.
    f.Edit6->setText("280");
    QTest::keyClick(f.Edit6, Qt::Key_Return);
    const auto alterar = t.db.callsTo("VENDA_PRODUTO_ALTERAR_TAB");
    ASSERT_EQ(alterar.size(), 1u);
    EXPECT_EQ(alterar[0].input("OPE").toString(), "T");
    EXPECT_EQ(Money::fromVariant(alterar[0].input("TOT")), Money(280));
}

// Amounts typed with more places than their columns keep ("100,005"), on the
// line of 3 units at 100,00 (total 300,00): each is taken once at its column's
// places (ties away from zero, as the server converts it) and that value is
// sent; a quantity that rounds to the one the line holds is no change.
TEST_F(TelaExibicao, ALineValueTypedWithMorePlacesIsTakenAtItsColumnsPlaces)
{
    iniciar();
    t.db.proc("VENDA_PRODUTO_ALTERAR_TAB").outputs({{"CHE", "S"}, {"RES", ""}});
    struct Caso {
        QLineEdit* campo;
        const char* texto;
        const char* parametro;   // nullptr: nothing sent
        const char* enviado;
    };
    // Quantity keeps 3 places: "3,0004" is 3.000, the line's own quantity, so nothing is sent.
    // "2,0005" is a tie and goes up to 2.001.
    for (const Caso& c : {Caso{f.Edit2, "3,0004", nullptr, nullptr}, Caso{f.Edit2, "2,0005", "QUA", "2.001"},
                          Caso{f.Edit3, "100,005", "VPR", "100.005"}, Caso{f.Edit3, "10,00005", "VPR", "10.0001"},
                          Caso{f.Edit5, "100,005", "VDE", "100.005"},
                          Caso{f.Edit6, "100,005", "TOT", "100.01"}}) {
        SCOPED_TRACE(c.campo->objectName().toStdString() + " " + c.texto);
        t.db.clearCalls();
        t.operador.clear();
        FocoDefinir(c.campo);
        // The whole text is selected so the keys replace the line's value instead of adding to it.
        c.campo->selectAll();
        QTest::keyClicks(c.campo, QString::fromLatin1(c.texto));
        QTest::keyClick(c.campo, Qt::Key_Return);
        const auto alterar = t.db.callsTo("VENDA_PRODUTO_ALTERAR_TAB");
        if (!c.parametro) {
            EXPECT_TRUE(alterar.empty()) << t.operador.texts().join('|').toStdString();
            continue;
        }
        ASSERT_EQ(alterar.size(), 1u) << t.operador.texts().join('|').toStdString();
        // The text form of the sent amount is compared, so a value off in its last place fails.
        EXPECT_EQ(Money::fromVariant(alterar[0].input(c.parametro)).toSql(), QString::fromLatin1(c.enviado));
    }
}
