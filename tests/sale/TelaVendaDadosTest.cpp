// What the operator gives on the real sale screen reaches the server: the
// invoicing type, the delivery address and time, and a new sale after a
// finished one starts clean.
#include "PrincipalSupport.h"
#include "VendaServidorTeste.h"
#include "platform/db/Pendencia.h"
#include "sale/UVendedor.h"
#include "tests/support/RespostaPerdida.h"

#include "sale/UAlterarParcela.h"
#include "sale/UEntrega.h"
#include "sale/UItemEdicao.h"
#include "sale/ULoginVendedor.h"
#include "sale/UOperacao.h"
#include "sale/UTabelaModelo.h"
#include "sale/UFinalizacao.h"
#include "sale/UVendaCliente.h"
#include "sale/UVendaTotais.h"
#include "sale/UVerificacao.h"
#include "platform/widgets/DataHoraEdit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QStringList kCliente = {"nome", "fone", "nascimento", "CLIEOBS", "classif", "limit", "CLIESITUACAO", "lib", "DOC", "NDOC", "cred"};

// A registered customer with this document, typed by code in the code field.
void ClienteDigitar(TelaVenda& t, int codigo, const QString& documento)
{
    t.db.on("CLIESITUACAO NOT IN('E') and CLIECODIGO=").rows({"CLIENOME"}, {{"ANA"}});
    t.db.on(QStringLiteral("WHERE CLIECODIGO=%1 AND CLIESITUACAO<>'E'").arg(codigo))
        .row(kCliente, {"ANA", "", QDate(1980, 1, 5), "", "", "0", "A", "N", documento,
                        documento.size() == 18 ? "C.N.P.J." : "C.P.F.", "0"});
    t.f().cxCurrencyEdit1->setText(QString::number(codigo));
    Tecla(t.f().cxCurrencyEdit1, Qt::Key_Return);
}

QString UltimoTotais(const FakeDatabase& db)
{
    const auto c = db.callsWith("SP_VENDA_SOMA_PRODUTO_SERVICO_JSON");
    if (c.empty()) return {};
    QString s = c.back().sql;
    for (const QVariant& b : c.back().binds) s += b.toString();
    return s;
}

// A sale type whose sales may be scheduled for delivery.
void EntregaProgramadaMostrar(TelaVenda& t)
{
    t.db.on("SELECT TIPSAIDNOME,GERVEND").row({"TIPSAIDNOME", "GERVEND", "TRANSFOFIC", "ESTOQUE", "CUSTO", "QVIAS", "PAGAMENT",
                                               "VENDDIRET", "VENDEDOR", "DATPROG"},
                                              {"VENDA", "S", "N", "S", "N", 1, "S", "N", "N", "S"});
}

} // namespace

TEST(TelaVendaDados, InvoicingTypeFollowsTheCustomersDocument)
{
    struct Caso {
        const char* documento;
        const char* revenda;
        const char* texto;
    };
    for (const Caso& c : {Caso{"12.345.678/0001-90", "S", "Revenda"}, Caso{"123.456.789-09", "N", "Consumidor Final"}}) {
        SCOPED_TRACE(c.documento);
        TelaVenda t;
        TFPrincipal& f = t.f();
        t.iniciar();
        t.vendaResponder();
        ASSERT_EQ(f.cxImageComboBox2->count(), 2);
        ClienteDigitar(t, 8, QString::fromLatin1(c.documento));
        EXPECT_EQ(f.cxImageComboBox2->currentText(), c.texto);
        t.produtoDigitar("789");
        ASSERT_TRUE(Venda.VendaAberta) << t.operador.texts().join('|').toStdString();
        EXPECT_TRUE(UltimoTotais(t.db).contains(QStringLiteral("\"revenda\":\"%1\"").arg(c.revenda)))
            << UltimoTotais(t.db).toStdString();
    }
}

TEST(TelaVendaDados, TheDeliveryAddressShownIsTheOneWrittenAtTheFinishing)
{
    TelaVenda t;
    TFPrincipal& f = t.f();
    t.iniciar();
    t.vendaResponder();
    t.db.on("SELECT MIN(SEGEND) PRIM,MAX(SEGEND) ULTIM FROM CLIENTE_ENDERECO where CLIECODIGO=8").row({"PRIM", "ULTIM"}, {1, 2});
    t.db.on("SELECT top 1 CLIECODIGO,SEGEND FROM CLIENTE_ENDERECO where CLIECODIGO=8 and SEGEND>1").row({"CLIECODIGO", "SEGEND"}, {8, 2});
    t.db.on("SELECT ENDERE,BAIRRO,CEP,NUMERO,MUNICIPIO FROM CLIENTE_ENDERECO")
        .row({"ENDERE", "BAIRRO", "CEP", "NUMERO", "MUNICIPIO"}, {"RUA UM", "CENTRO", "01000-000", "1", "SAO PAULO"});
    t.db.on("AND SEGEND=2").row({"ENDERE", "BAIRRO", "CEP", "NUMERO", "MUNICIPIO"}, {"RUA DOIS", "CENTRO", "01000-000", "2", "SAO PAULO"});
    ClienteDigitar(t, 8, "123.456.789-09");
    f.cxTextEdit2->setText("Maria");
    t.produtoDigitar("789");
    ASSERT_TRUE(Venda.VendaAberta);

    auto* entrega = f.findChild<TEntregaVenda*>();
    ASSERT_TRUE(entrega);
    QAction* seguinte = entrega->botao(2);
    ASSERT_TRUE(f.cxTextEdit1->actions().contains(seguinte));
    ASSERT_TRUE(seguinte->isVisible());
    seguinte->trigger();
    EXPECT_TRUE(f.cxTextEdit1->text().contains("RUA DOIS")) << f.cxTextEdit1->text().toStdString();

    ASSERT_EQ(t.vendaConcluir().toStdString(), "");
    const auto obs = t.db.callsWith("Update SAIDA set SAIDOBS");
    ASSERT_EQ(obs.size(), 1u);
    EXPECT_TRUE(obs[0].sql.contains(",ENDENTREGA=2\n")) << obs[0].sql.toStdString();
}

TEST(TelaVendaDados, ProgrammedDeliveryTakesTheTypedTimeInsideTheWindow)
{
    TelaVenda t;
    TFPrincipal& f = t.f();
    t.iniciar();
    t.vendaResponder();
    EntregaProgramadaMostrar(t);
    ASSERT_TRUE(Ativar(f));   // shown, the start-up runs once more before the sale
    ClienteDigitar(t, 8, "123.456.789-09");
    f.cxTextEdit2->setText("Maria");
    t.produtoDigitar("789");
    ASSERT_TRUE(Venda.VendaAberta);
    ASSERT_FALSE(f.dxLayoutDataProg->isHidden());

    // Typed as the mask asks: the separators come by themselves, seconds may stay blank.
    const QDate amanha = QDate::currentDate().addDays(1);
    auto digitar = [&](const char* hora) {
        f.cxDateEdit3->setFocus();
        f.cxDateEdit3->selectAll();
        QTest::keyClicks(f.cxDateEdit3, amanha.toString("ddMMyyyy") + QLatin1String(hora));
    };
    digitar("0729");
    EXPECT_EQ(f.cxDateEdit3->dateTime(), QDateTime(amanha, QTime(7, 29)));
    // Leaving the field checks the window.
    f.cxTextEdit2->setFocus();
    Esperar(10);
    const QString antes = QString::fromUtf8("Horario anterior ao inicio das entregas, as entregas inicião as 07:30!");
    EXPECT_EQ(t.operador.last().toStdString(), antes.toStdString());
    EXPECT_EQ(QApplication::focusWidget(), f.cxDateEdit3);

    // F10 refuses it as well, before anything is written.
    t.operador.clear();
    const size_t marca = t.db.calls().size();
    f.teclaTratar(Qt::Key_F10, Qt::NoModifier);
    EXPECT_EQ(t.operador.last().toStdString(), antes.toStdString());
    EXPECT_EQ(f.cxPageControl2->currentWidget(), f.cxTabSheet3);
    EXPECT_TRUE(ChamadasDesde(t.db, marca, "UPDATE SAIDA SET DATPROG").empty());

    digitar("1000");
    t.operador.clear();
    ASSERT_EQ(t.vendaConcluir().toStdString(), "");
    const auto datprog = t.db.callsWith("UPDATE SAIDA SET DATPROG");
    ASSERT_FALSE(datprog.empty());
    EXPECT_EQ(SemCondicao(datprog.front().sql), "UPDATE SAIDA SET DATPROG='" + amanha.toString("yyyyMMdd") + " 10:00' WHERE EMPCODIGO=2 and PEDIDO=15");
    f.hide();   // the focus leaves the screen while it is whole
    Esperar(10);
}

TEST(TelaVendaDados, EmptyOrTodaysDeliveryDateIsNotConfused)
{
    TelaVenda t;
    TFPrincipal& f = t.f();
    t.iniciar();
    t.vendaResponder();
    EntregaProgramadaMostrar(t);
    t.clienteEscolher("42", "MARIA");
    f.cxTextEdit2->setText("Maria");
    t.produtoDigitar("789");
    ASSERT_TRUE(Venda.VendaAberta);
    // Left empty: no delivery.
    EXPECT_TRUE(f.cxDateEdit3->vazio());
    ASSERT_EQ(t.vendaConcluir().toStdString(), "");
    EXPECT_EQ(SemCondicao(t.db.callsWith("UPDATE SAIDA SET DATPROG").at(0).sql), "UPDATE SAIDA SET DATPROG=null WHERE EMPCODIGO=2 and PEDIDO=15");
    EXPECT_TRUE(f.cxDateEdit3->vazio());   // the reset leaves it empty again

    // Today at 16:00 is a delivery like any other; half a date is refused, not dropped.
    // The next sale is the server's 16th.
    t.vendaResponder();
    t.db.proc("VENDA_INICIO").outputs({{"PED", 16}});
    VendaServidorResponder(t.db, 16);
    t.clienteEscolher("42", "MARIA");
    f.cxTextEdit2->setText("Maria");
    t.produtoDigitar("789");
    const size_t marca = t.db.calls().size();
    f.cxDateEdit3->setText(QDate::currentDate().toString("dd/MM/yy"));
    f.teclaTratar(Qt::Key_F10, Qt::NoModifier);
    EXPECT_EQ(t.operador.last(), QString::fromUtf8("Data e hora da entrega programada inválidas!"));
    EXPECT_TRUE(ChamadasDesde(t.db, marca, "UPDATE SAIDA SET DATPROG").empty());
    f.cxDateEdit3->setDateTime(QDateTime(QDate::currentDate(), QTime(16, 0)));
    ASSERT_EQ(t.vendaConcluir().toStdString(), "");
    EXPECT_EQ(SemCondicao(ChamadasDesde(t.db, marca, "UPDATE SAIDA SET DATPROG").at(0).sql, 16),
              "UPDATE SAIDA SET DATPROG='" + QDate::currentDate().toString("yyyyMMdd") + " 16:00' WHERE EMPCODIGO=2 and PEDIDO=16");
}

TEST(TelaVendaDados, ASecondSaleAfterAFinishedOneStartsWithNoCustomerAndNoTotals)
{
    TelaVenda t;
    TFPrincipal& f = t.f();
    t.iniciar();
    t.vendaResponder();
    ClienteDigitar(t, 8, "123.456.789-09");
    f.cxTextEdit2->setText("Maria");
    t.produtoDigitar("789");
    ASSERT_EQ(Totais.VendaValorTotal, Money(300));
    ASSERT_EQ(t.vendaConcluir().toStdString(), "");

    EXPECT_EQ(f.ComboBox2->currentText(), QString());
    EXPECT_EQ(f.cxCurrencyEdit1->text(), QString());
    EXPECT_EQ(Sessao.ClienteCodigo, QString());
    EXPECT_EQ(ClienteVenda.ClienteEscolhido, QString());
    EXPECT_EQ(Totais.VendaValorTotal, Money());
    EXPECT_EQ(Totais.VendaSubTotal, Money());

    // The next code typed opens a sale for the walk-in customer, not for 8.
    t.db.clearCalls();
    Sessao.ClientePadrao = "1";
    t.produtoDigitar("789");
    const auto inicio = t.db.callsTo("VENDA_INICIO");
    ASSERT_EQ(inicio.size(), 1u);
    EXPECT_EQ(inicio[0].input("CLI").toInt(), 1);
}

TEST(TelaVendaDados, EditingAReturnLineReloadsItAsAReturnWhateverTheOperationBoxShows)
{
    TelaVenda t;
    TFPrincipal& f = t.f();
    t.iniciar();
    t.vendaResponder();
    t.clienteEscolher("42", "MARIA");
    t.produtoDigitar("789");
    ASSERT_TRUE(Venda.VendaAberta);

    // The list: the sale line and a return line of another product.
    t.db.on("FROM SAIDA_PROD_ENT S WITH (NOLOCK)")
        .rows({"TIPO", "ITEM", "PRODCODBARRA", "DESCRICAO", "SAIDPRODQUANT", "QUANTDV", "SAIDPRODVALUN", "SAIDPRODVALDESC",
               "VLRTOTAL", "PRODUTO", "DESCRVARISN", "STADES", "TABPRECO"},
              {{"V", 1, "789", "TINTA BRANCA", "3", "0", "100", "0", "300", 77, "N", "G", 1},
               {"D", 0, "555", "LIXA", "0", "2", "10", "0", "-20", 88, "N", "G", 1}});
    t.db.on("and S.PRODUTO=88")
        .rows({"PRODUTO", "ITEM", "PRODCODBARRA", "DESCRICAO", "SAIDPRODUNID", "SAIDPRODQUANT", "SAIDPRODVALUN", "VALJURP",
               "SAIDPRODVALDESC", "VLRTOTAL", "DESCRVARISN", "CODINTERNO", "CORDES", "FABRNOME", "PROMOCAO", "VALPROMO",
               "TINTOMETRIA", "STADES", "TABPRECO", "INFOQTDV"},
              {{88, 0, "555", "LIXA", "UN", "2", "9", "0", "0", "18", "N", "", "", "", "N", "0", "", "", 1, "N"}});
    t.db.proc("VENDA_PRODUTO_ALTERAR_TAB").outputs({{"CHE", "S"}, {"RES", ""}});
    QTest::mouseClick(f.dxLayoutControl1Item7, Qt::LeftButton);
    ASSERT_EQ(f.cxGrid2TableView1->rowCount(), 2);
    f.cxGrid2->setCurrentIndex(f.cxGrid2TableView1->index(1, ItemColuna::Tipo));
    ASSERT_EQ(f.cxImageComboBox1->currentData().toString(), "V");   // the box still shows "Saida"
    ASSERT_EQ(f.Edit6->text(), "20,00");

    t.db.clearCalls();
    f.Edit6->setText("18,00");
    emit f.Edit6->editingFinished();
    const auto alterar = t.db.callsTo("VENDA_PRODUTO_ALTERAR_TAB");
    ASSERT_EQ(alterar.size(), 1u) << t.operador.texts().join('|').toStdString();
    EXPECT_EQ(alterar[0].input("TIP").toString(), "D");
    EXPECT_EQ(alterar[0].input("PRO").toInt(), 88);
    EXPECT_EQ(t.db.callsWith("and S.PRODUTO=88").size(), 1u);
    EXPECT_TRUE(t.db.callsWith("TABPRECO,INFOQTDV").size() == 1u && t.db.callsWith("and ITEM=").empty());

    const TabelaModelo& m = *f.cxGrid2TableView1;
    EXPECT_EQ(m.valor(1, ItemColuna::Tipo).toString(), "D");
    EXPECT_EQ(m.valor(1, ItemColuna::Descricao).toString(), "LIXA");
    EXPECT_EQ(Money::fromVariant(m.valor(1, ItemColuna::Total)), Money(-18));
    EXPECT_EQ(m.valor(0, ItemColuna::Descricao).toString(), "TINTA BRANCA");
    EXPECT_EQ(Money::fromVariant(m.valor(0, ItemColuna::Total)), Money(300));
}

TEST(TelaVendaDados, RemovingAnItemOfAPaidSaleRecordsThePaymentOnceMore)
{
    TelaVenda t;
    TFPrincipal& f = t.f();
    t.iniciar();
    t.vendaResponder();
    t.clienteEscolher("42", "MARIA");
    f.cxTextEdit2->setText("Maria");
    t.produtoDigitar("789");
    t.produtoDigitar("789");
    const QStringList lista = {"TIPO", "ITEM", "PRODCODBARRA", "DESCRICAO", "SAIDPRODQUANT", "QUANTDV", "SAIDPRODVALUN",
                               "SAIDPRODVALDESC", "VLRTOTAL", "PRODUTO", "DESCRVARISN", "STADES", "TABPRECO"};
    t.db.on("FROM SAIDA_PROD_ENT S WITH (NOLOCK)")
        .rows(lista, {{"V", 1, "789", "TINTA BRANCA", "3", "0", "100", "0", "300", 77, "N", "G", 1},
                      {"V", 2, "789", "TINTA BRANCA", "3", "0", "100", "0", "300", 77, "N", "G", 1}});
    QTest::mouseClick(f.dxLayoutControl1Item7, Qt::LeftButton);
    ASSERT_EQ(f.cxGrid2TableView1->rowCount(), 2);

    // The payment recorded on the payment page, then back to the items.
    t.operador.answer(false);
    f.teclaTratar(Qt::Key_F10, Qt::NoModifier);
    ASSERT_EQ(f.cxPageControl2->currentWidget(), f.cxTabSheet4) << t.operador.texts().join('|').toStdString();
    f.cxComboBox3->setCurrentText("CARTAO");
    f.cxButtonEdit1->setText("3X");
    emit f.cxButtonEdit1->returnPressed();
    ASSERT_TRUE(Venda.PagamentoGravado);
    f.BBAnterior->click();
    ASSERT_EQ(f.cxPageControl2->currentWidget(), f.cxTabSheet3);

    // Alt+U on the second line, Yes: one line is left.
    t.db.proc("SP_VENDA_PRODUTO_ITEM_EXCLUIR").outputs({{"CHE", "S"}, {"MEN", ""}});
    t.db.on("FROM SAIDA_PROD_ENT S WITH (NOLOCK)").rows(lista, {{"V", 1, "789", "TINTA BRANCA", "3", "0", "100", "0", "300", 77, "N", "G", 1}});
    f.cxGrid2->setCurrentIndex(f.cxGrid2TableView1->index(1, ItemColuna::Tipo));
    t.db.clearCalls();
    t.operador.answer(true);
    f.teclaTratar(Qt::Key_U, Qt::AltModifier);
    ASSERT_EQ(t.db.callsTo("SP_VENDA_PRODUTO_ITEM_EXCLUIR").size(), 1u);
    EXPECT_EQ(t.db.callsTo("SP_VENDA_PRODUTO_ITEM_EXCLUIR")[0].input("ITE").toInt(), 2);

    // Recording adds instalments: recorded again, the payment replaces the
    // sale's instalments in one transaction, so a failure keeps the earlier ones.
    const auto gravacoes = t.db.callsWith("sp_venda_pagamento_json");
    ASSERT_EQ(gravacoes.size(), 1u);
    const QString& sql = gravacoes.at(0).sql;
    EXPECT_TRUE(sql.startsWith("SET XACT_ABORT ON")) << sql.toStdString();
    EXPECT_LT(sql.indexOf("DELETE FROM PARCELSAIDA WHERE EMPCODIGO=2 AND PEDIDO=15"), sql.indexOf("sp_venda_pagamento_json"));
    EXPECT_GE(sql.indexOf("DELETE FROM PARCELSAIDA WHERE EMPCODIGO=2 AND PEDIDO=15"), 0) << sql.toStdString();
    EXPECT_EQ(t.db.callsWith("DELETE FROM PARCELSAIDA").size(), 1u);
}

TEST(TelaVendaDados, EditingTheLastInstalmentReSpreadsWithoutTouchingTheDownPayment)
{
    TelaVenda t;
    TFPrincipal& f = t.f();
    t.iniciar();
    t.vendaResponder();
    const QDate hoje = QDate::currentDate();
    t.db.on("From PARCELSAIDA WITH (NOLOCK) LEFT JOIN")
        .rows({"PARCEL", "FORMPAGTIPO", "PARCVAL", "PARCVENC", "STATUS", "DIA", "VALJUR", "VALDES", "TOTAL", "FROMPAG"},
              {{0, "CARTAO", "30", hoje, "A", 2, "0", "0", "30", 3},
               {1, "CARTAO", "90", hoje.addDays(30), "A", 2, "0", "0", "90", 3},
               {2, "CARTAO", "90", hoje.addDays(60), "A", 2, "0", "0", "90", 3},
               {3, "CARTAO", "90", hoje.addDays(90), "A", 2, "0", "0", "90", 3}});
    t.db.on("Select FORMPAGTIPO from FORMA_PAGTO").rows({"FORMPAGTIPO"}, {{"CARTAO"}});
    t.db.on("Select FORMPAG,TITINT").row({"FORMPAG", "TITINT"}, {3, "E"});
    t.clienteEscolher("42", "MARIA");
    f.cxTextEdit2->setText("Maria");
    t.produtoDigitar("789");
    t.operador.answer(false);
    f.teclaTratar(Qt::Key_F10, Qt::NoModifier);
    f.cxComboBox3->setCurrentText("CARTAO");
    f.cxButtonEdit1->setText("1+3X");
    emit f.cxButtonEdit1->returnPressed();
    ASSERT_EQ(f.cxGrid1TableView2->rowCount(), 4) << t.operador.texts().join('|').toStdString();

    // The last instalment edited to 60 and the others corrected (Yes).
    t.operador.onModal("TFAlterarParcela", [](QDialog& d) {
        auto& a = static_cast<TFAlterarParcela&>(d);
        a.FormShow();
        a.cxCurrencyEdit1->setText("60,00");
        a.cxBConfirnarClick();
        return 1;
    });
    t.operador.answer(true);
    t.db.clearCalls();
    emit f.cxGrid1->doubleClicked(f.cxGrid1TableView2->index(3, 0));
    const auto lote = t.db.callsWith("@VALTOT=");
    ASSERT_EQ(lote.size(), 1u) << t.operador.texts().join('|').toStdString();
    EXPECT_TRUE(lote[0].sql.contains("SELECT @VALTOT=300.00,@PARTOT=4")) << lote[0].sql.toStdString();
    EXPECT_TRUE(lote[0].sql.contains("and (PARCEL >= 3 or PARCEL = 0)")) << lote[0].sql.toStdString();
    EXPECT_TRUE(lote[0].sql.contains("Update PARCELSAIDA Set PARCVAL=@VALPAR Where EMPCODIGO=2 and PEDIDO=15 and PARCEL < 3 and PARCEL > 0"))
        << lote[0].sql.toStdString();
}

TEST(TelaVendaDados, SellerPasswordRunsOnceAndItsUsersDiscountLimitHolds)
{
    TelaVenda t;
    TFPrincipal& f = t.f();
    t.chaves({{"SenhaVend", "S"}});
    t.iniciar();
    ASSERT_TRUE(Venda.Param.ParamSenhaVend);
    t.vendaResponder();
    t.db.on("SELECT VENDEDOR FROM VENDEDOR WHERE VENDENOME=").row({"VENDEDOR"}, {9});
    t.db.on("Select VENDEDOR,VENDENOME,CASE WHEN DATALENGTH(SENHA)").row({"VENDEDOR", "VENDENOME", "TEMSENHA", "USUCODVEND"},
                                                                       {9, "JOAO", "S", 12});
    t.db.on("END CONFERE from VENDEDOR WHERE VENDEDOR=9").reply([](const FakeCall& c) {
        FakeAnswer a;
        a.columns = {"CONFERE"};
        a.rows = {{c.binds.value(0).toString() == "123" ? "S" : "N"}};
        return a;
    });
    t.db.on("Select USUARIO,USUNIV,VENDEDOR,DESCMAX,PESQT,NOMEIMP From USUARIO where USUCOD=12")
        .row({"USUARIO", "USUNIV", "VENDEDOR", "DESCMAX", "PESQT", "NOMEIMP"}, {"JOAO", 2, 9, "15", "N", ""});
    // The password dialog takes the focus from the seller field while it is open:
    // that is no leaving of the field.
    int aberturas = 0;
    t.operador.onModal("TFLoginVendedor", [&](QDialog& d) {
        ++aberturas;
        auto& l = static_cast<TFLoginVendedor&>(d);
        l.FormShow();
        QFocusEvent saida(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(f.cxComboBox1, &saida);
        l.cxTextEdit1->setText("123");
        l.cxButton1->click();
        return l.result();
    });
    f.cxComboBox1->setCurrentText("JOAO");
    QFocusEvent deixar(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(f.cxComboBox1, &deixar);
    EXPECT_EQ(aberturas, 1);
    EXPECT_EQ(Sessao.UsuarioCodigo, 12);
    EXPECT_EQ(f.Label2->text(), "JOAO");
    EXPECT_EQ(Totais.VendaDescontoMaximo, Money(15));

    // With a sale open, a message box over the field writes the seller no second time.
    t.clienteEscolher("42", "MARIA");
    t.produtoDigitar("789");
    ASSERT_TRUE(Venda.VendaAberta);
    t.db.clearCalls();
    aberturas = 0;
    QApplication::sendEvent(f.cxComboBox1, &deixar);
    QFocusEvent caixa(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(f.cxComboBox1, &caixa);
    EXPECT_EQ(aberturas, 1);
    EXPECT_EQ(t.db.callsWith("Update SAIDA set VENDEDOR=").size(), 1u);
}

// A seller the login cannot find, on the sale screen: told once, and the
// login's own modal run returns with the dialog closed (it used to close while
// being shown, run its set-up twice and leave an invisible modal window).
TEST(TelaVendaDados, ASellerTheLoginCannotFindIsToldOnceAndItsDialogCloses)
{
    TelaVenda t;
    TFPrincipal& f = t.f();
    t.chaves({{"SenhaVend", "S"}});
    t.iniciar();
    ASSERT_TRUE(Venda.Param.ParamSenhaVend);
    t.db.on("SELECT VENDEDOR FROM VENDEDOR WHERE VENDENOME=").row({"VENDEDOR"}, {9});
    t.db.on("Select VENDEDOR,VENDENOME,CASE WHEN DATALENGTH(SENHA)").rows({"VENDEDOR", "VENDENOME", "TEMSENHA", "USUCODVEND"});
    bool travou = false, visivel = true;
    int resultado = -1;
    t.operador.onModal("TFLoginVendedor", [&](QDialog& d) {
        QTimer::singleShot(3000, &d, [&] {
            travou = true;
            d.done(QDialog::Accepted);
        });
        resultado = d.exec();
        visivel = d.isVisible();
        return resultado;
    });
    t.db.clearCalls();
    t.operador.clear();
    f.cxComboBox1->setCurrentText("JOAO");
    QFocusEvent deixar(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(f.cxComboBox1, &deixar);
    EXPECT_FALSE(travou);
    EXPECT_FALSE(visivel);
    EXPECT_EQ(resultado, int(QDialog::Rejected));
    EXPECT_EQ(t.operador.texts(), QStringList{QString::fromUtf8("Vendedor não cadastrado!")}) << t.operador.texts().join('|').toStdString();
    EXPECT_EQ(t.db.callsWith("Select VENDEDOR,VENDENOME,CASE WHEN DATALENGTH(SENHA)").size(), 1u);
    EXPECT_EQ(Sessao.UsuarioCodigo, 7);
    EXPECT_TRUE(t.db.callsWith("Update SAIDA").empty());
}

TEST(TelaVendaDados, RefusingTheOperationOfTheFirstCodeOpensNoSaleAndLogsNobodyOff)
{
    TelaVenda t;
    TFPrincipal& f = t.f();
    // A shop that logs off after each sale.
    t.db.on("FROM PARAMPROG P,EMPRESA E").row({"NFIMP", "LOGOFF", "PEDIDOCOMGRADE", "ENDE", "CID", "CODREGIAO"},
                                             {65, "S", "N", "RUA A, 1", "CIDADE - SP - CEP 01000-000", "3"});
    t.iniciar();
    t.vendaResponder();
    t.loginResponder(7, "MARIA");
    t.operador.onModal("TFOperacao", [](QDialog&) {
        Operacao.OperacaoConfirmada = false;
        return 0;
    });
    ASSERT_EQ(Venda.VendaTipo, "0");
    t.operador.clear();
    t.db.clearCalls();
    t.produtoDigitar("789");

    EXPECT_EQ(t.operador.dialogs(), (std::vector<QString>{"TFOperacao"}));
    EXPECT_TRUE(t.db.callsTo("VENDA_INICIO").empty());
    EXPECT_TRUE(t.db.callsTo("SP_VENDA_PRODUTO").empty());
    EXPECT_FALSE(Venda.VendaAberta);
    EXPECT_EQ(f.Edit1->text(), "789");

    // Confirming it on the next Enter opens the sale with the scanned code.
    t.operador.onModal("TFOperacao", [](QDialog&) {
        Operacao.OperacaoTipo = 1;
        Operacao.OperacaoConfirmada = true;
        return 1;
    });
    emit f.Edit1->returnPressed();
    EXPECT_TRUE(Venda.VendaAberta);
    ASSERT_EQ(t.db.callsTo("SP_VENDA_PRODUTO").size(), 1u);
    EXPECT_EQ(t.db.callsTo("SP_VENDA_PRODUTO")[0].input("CBP").toString(), "789");
}

namespace {
// ANA is seller 12, BIA 13.
void vendedoresResponder(FakeDatabase& db)
{
    db.on("SELECT VENDEDOR FROM VENDEDOR WHERE VENDENOME=").reply([](const FakeCall& q) {
        FakeAnswer a;
        a.columns = {"VENDEDOR"};
        if (q.sql.contains("VENDENOME='ANA'")) a.rows = {{12}};
        if (q.sql.contains("VENDENOME='BIA'")) a.rows = {{13}};
        return a;
    });
}
// The operator types a seller over the field's and leaves it.
void vendedorDeixar(TFPrincipal& f, const char* nome)
{
    f.cxComboBox1->setFocus();
    f.cxComboBox1->lineEdit()->selectAll();
    QTest::keyClicks(f.cxComboBox1, nome);
    QFocusEvent saida(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(f.cxComboBox1, &saida);
}
} // namespace

// The operator types another seller over the open sale's and leaves the field:
// the server refuses the change, loses its answer after the commit or before,
// or cannot be read back. The screen ends showing the seller the sale holds on
// the server, the code the finishing sends agrees with it, and the next leaving
// of the field sends nothing blind.
TEST(TelaVendaDados, ASellerChangeTheServerDidNotTakeShowsTheSaleSeller)
{
    for (const PerdaCaso& c : PerdaTabela()) {
        if (c.seguinte != PerdaSeguinte::MesmoDialogo) continue;
        SCOPED_TRACE(PerdaCasoNome(c));
        Db::PendentesLimpar();
        TelaVenda t;
        TFPrincipal& f = t.f();
        t.iniciar();
        t.vendaResponder();
        t.clienteEscolher("42", "MARIA");
        t.produtoDigitar("789");
        ASSERT_TRUE(Venda.VendaAberta);
        const QString pedido = Sessao.VendaPedido;
        // ANA (12) is the sale's seller on the server; BIA is 13.
        vendedoresResponder(t.db);
        t.db.on("SELECT VENDENOME FROM VENDEDOR WHERE VENDEDOR=").reply([](const FakeCall& q) {
            FakeAnswer a;
            a.columns = {"VENDENOME"};
            a.rows = {{q.sql.endsWith("=13") ? "BIA" : "ANA"}};
            return a;
        });
        const QString escrita = "Update SAIDA set VENDEDOR=13 Where PEDIDO=" + pedido;
        const QString leitura = "SELECT VENDEDOR FROM SAIDA WHERE PEDIDO=" + pedido;
        // The sale's header as the server holds it: each change sets its seller.
        ServidorModelo servidor(t.db);
        servidor.tabela("SAIDA", {"EMPCODIGO", "PEDIDO", "VENDEDOR"}, {},
                        {{{"EMPCODIGO", Sessao.EmpresaCodigo}, {"PEDIDO", pedido.toLongLong()}, {"VENDEDOR", QVariant()}}});
        servidor.escrita("Update SAIDA set VENDEDOR=", [](ServidorModelo::Tabelas& tabelas, const FakeCall& c) {
            const auto m = QRegularExpression("VENDEDOR=(\\d+) Where PEDIDO=(\\d+)").match(c.sql);
            tabelas["SAIDA"].alterar([&m](const QVariantMap& l) { return l["PEDIDO"].toLongLong() == m.captured(2).toLongLong(); },
                                     {{"VENDEDOR", m.captured(1).toInt()}});
        });
        servidor.linhas(leitura, "SAIDA", {"VENDEDOR"});
        auto deixar = [&f](const char* nome) { vendedorDeixar(f, nome); };
        // ANA goes into this sale first, as the operator gives her.
        deixar("ANA");
        ASSERT_EQ(t.db.callsWith("Update SAIDA set VENDEDOR=12 Where PEDIDO=" + pedido).size(), 1u);
        c.armarModelo(t.db, t.db.on(escrita), escrita, "SAIDA");
        deixar("BIA");
        const QString dito = t.operador.texts().join(" | ");
        const bool tem = t.db.committed(escrita) > 0;
        // The screen shows what the server holds; while that is unknown, the seller last written.
        const QString esperado = tem && !c.conferenciaFalha ? "BIA" : "ANA";
        EXPECT_EQ(f.cxComboBox1->currentText(), esperado) << dito.toStdString();
        EXPECT_EQ(Sessao.VendedorCodigo, esperado == "BIA" ? "13" : "12");
        if (c.desfecho == PerdaDesfecho::Recusada) EXPECT_TRUE(dito.contains("Violation of PRIMARY KEY")) << dito.toStdString();

        // Unless it was read back as written, the operator leaves the field with BIA
        // again: one write on the server.
        t.operador.clear();
        if (c.desfecho != PerdaDesfecho::Gravada) deixar("BIA");
        EXPECT_EQ(t.db.committed(escrita), c.gravadas());
        EXPECT_EQ(t.db.callsWith(escrita).size(), c.escritas()) << t.operador.texts().join(" | ").toStdString();
        if (c.conferenciaFalhaDeNovo) {
            EXPECT_TRUE(t.operador.texts().join(" ").contains(QString::fromUtf8("ainda não é conhecido")));
        } else {
            EXPECT_EQ(f.cxComboBox1->currentText(), "BIA");
            EXPECT_EQ(Sessao.VendedorCodigo, "13");
        }
    }
}

// The seller the screen falls back to, when a change is refused and the sale
// cannot be read, is this sale's: the next sale never shows the last sale's
// seller, its field is emptied and F10 asks for one instead of sending it.
TEST(TelaVendaDados, TheNextSaleNeverFallsBackToTheLastSalesSeller)
{
    TelaVenda t;
    TFPrincipal& f = t.f();
    t.iniciar();
    // A sale type that shows the seller.
    t.db.on("SELECT TIPSAIDNOME,GERVEND").row({"TIPSAIDNOME", "GERVEND", "TRANSFOFIC", "ESTOQUE", "CUSTO", "QVIAS", "PAGAMENT",
                                               "VENDDIRET", "VENDEDOR", "DATPROG"},
                                              {"VENDA", "S", "N", "S", "N", 1, "S", "N", "S", "N"});
    t.vendaResponder();
    t.operador.setDefaultAnswer(true);
    vendedoresResponder(t.db);
    auto deixar = [&f](const char* nome) { vendedorDeixar(f, nome); };
    // Sale 15 takes ANA, then is cancelled.
    t.clienteEscolher("42", "MARIA");
    t.produtoDigitar("789");
    ASSERT_TRUE(Venda.VendaAberta);
    deixar("ANA");
    ASSERT_EQ(Sessao.VendedorCodigo, "12");
    VendaServidorResponder(t.db, Sessao.VendaPedido.toInt());
    f.teclaTratar(Qt::Key_F11, Qt::NoModifier);
    ASSERT_FALSE(Venda.VendaAberta) << t.operador.texts().join(" | ").toStdString();

    // Sale 16: BIA is refused and the sale cannot be read.
    t.db.proc("VENDA_INICIO").outputs({{"PED", 16}});
    t.clienteEscolher("42", "MARIA");
    t.produtoDigitar("789");
    ASSERT_TRUE(Venda.VendaAberta);
    ASSERT_EQ(Sessao.VendaPedido, "16");
    ASSERT_FALSE(f.dxLayoutCVendedor->isHidden());
    t.db.on("Update SAIDA set VENDEDOR=13").error("Lock request time out period exceeded").once();
    t.db.on("SELECT VENDEDOR FROM SAIDA WHERE PEDIDO=").error("Communication link failure").once();
    t.operador.clear();
    deixar("BIA");
    EXPECT_EQ(f.cxComboBox1->currentText(), "");
    EXPECT_TRUE(Sessao.VendedorCodigo.isEmpty());
    t.db.clearCalls();
    t.operador.clear();
    f.teclaTratar(Qt::Key_F10, Qt::NoModifier);
    EXPECT_TRUE(t.operador.texts().contains("O Vendedor deve ser informado!")) << t.operador.texts().join(" | ").toStdString();
    EXPECT_TRUE(t.db.callsWith("VENDEDOR=12").empty());
    EXPECT_TRUE(t.db.callsTo("VENDA_FINAL").empty());
}
