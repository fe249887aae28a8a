// The payment page on the sale screen: its keys and controls reach the
// payment routines.
#include "PrincipalSupport.h"
#include "VendaServidorTeste.h"
#include "sale/UAlterarParcela.h"
#include "sale/UPagamento.h"
#include "sale/UTabelaModelo.h"
#include "sale/UVendaTotais.h"
#include "platform/db/Conferencia.h"
#include "tests/support/ServidorModelo.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QStringList kColunas{"PARCEL", "FORMPAGTIPO", "PARCVAL", "PARCVENC", "STATUS", "DIA", "VALJUR", "VALDES", "TOTAL", "FROMPAG"};

// The screen started, a generating sale 15 open and the payment page shown.
struct TelaPagamento {
    TelaVenda t;
    TelaPagamento()
    {
        t.loginResponder(3, "JOSE");
        t.f().show();
        EXPECT_TRUE(InicioConcluir(t.f()));
        Sessao.VendaPedido = "15";
        Venda.VendaAberta = true;
        Venda.Tipo.TipoGeraVenda = "S";
        t.f().cxVerticalGrid2->definir("cxVerticalGrid2EditorRow1", "Venda");
        // The sale 15 open on the server, read before the verification page.
        VendaServidorResponder(t.db);
        t.db.on("LEFT JOIN FORMA_PAGTO").rows(kColunas, {});
        t.db.on("GROUP BY TIPO").rows({"TIPO", "VALOR", "JURO"}, {});
        t.db.on("conferido").row({"conferido"}, {"S"});
        t.db.on("From FORMA_PAGTO where ISNULL").rows({"FORMPAG", "FORMPAGTIPO", "TITINT"}, {{1, "DINHEIRO", "A"}, {3, "CARTAO", "E"}});
        t.f().cxPageControl2->setCurrentWidget(t.f().cxTabSheet4);
    }
};

} // namespace

TEST(PagamentoTela, F10WithoutInstalmentsAsksTheCashQuestion)
{
    TelaPagamento p;
    TFPrincipal& f = p.t.f();
    ASSERT_TRUE(Venda.TelaIniciada);
    EXPECT_EQ(f.cxButtonEdit1->text(), "1X");
    EXPECT_EQ(f.cxComboBox3->count(), 2);

    p.t.operador.answer(false);
    f.teclaTratar(Qt::Key_F10, Qt::NoModifier);
    ASSERT_FALSE(p.t.operador.questions().empty());
    EXPECT_EQ(p.t.operador.questions().back(), "Venda A Vista ?");
    EXPECT_EQ(p.t.operador.last(), "O pagamento deve ser informado!");
    EXPECT_EQ(f.cxPageControl2->currentWidget(), f.cxTabSheet4);
}

TEST(PagamentoTela, EnterInTheConditionRecordsThePayment)
{
    TelaPagamento p;
    TFPrincipal& f = p.t.f();
    Totais.VendaValorTotal = Money(90);
    p.t.db.on("MAX_PARCELA").row({"FORMPAG", "MAX_PARCELA", "TITINT"}, {3, 12, "E"});
    p.t.db.proc("sp_venda_pagamento_json").row({"VLRTOT_LIQ", "DES_PAGTO", "PAGTO_TOT", "VLRJUR_TOT_INF"}, {"90", "0", "90", "0"});
    f.cxComboBox3->setCurrentText("CARTAO");
    f.cxCurrencyEdit3->setText("90,00");
    f.cxButtonEdit1->setText("3X");
    emit f.cxButtonEdit1->returnPressed();
    const auto chamadas = p.t.db.callsTo("sp_venda_pagamento_json");
    ASSERT_EQ(chamadas.size(), 1u);
    EXPECT_TRUE(chamadas[0].sql.contains("\"forpag\": 3,\r"));
    EXPECT_TRUE(Venda.PagamentoGravado);
    ASSERT_NE(PaginaPagamento, nullptr);
}

// The instalments read back after a payment while the server fails: the rows
// read last stay on the page, marked as not current, and the operator is told.
// F10 reads them again before the checks; while they cannot be read, nothing
// is checked and the sale stays on the payment page.
TEST(PagamentoTela, F10ReadsAgainInstalmentsThatCouldNotBeReadAndWaitsWhileTheyCannot)
{
    TelaPagamento p;
    TFPrincipal& f = p.t.f();
    FakeDatabase& db = p.t.db;
    TotaisResponder(db, 90);
    Totais.VendaValorTotal = Money(90);
    db.on("MAX_PARCELA").row({"FORMPAG", "MAX_PARCELA", "TITINT"}, {3, 12, "E"});
    db.proc("sp_venda_pagamento_json").row({"VLRTOT_LIQ", "DES_PAGTO", "PAGTO_TOT", "VLRJUR_TOT_INF"}, {"90", "0", "90", "0"});
    const QDate hoje = QDate::currentDate();
    auto parcela = [&](int n, const char* valor) { return QVariantList{n, "CARTAO", valor, hoje.addDays(30 * n), "A", 2, "0", "0", valor, 3}; };
    db.on("LEFT JOIN FORMA_PAGTO").rows(kColunas, {parcela(1, "30"), parcela(2, "30"), parcela(3, "30")});
    auto rotulos = [&f] {
        QStringList r;
        for (int i = 0; i < f.cxGrid1TableView2->rowCount(); ++i) r << f.cxGrid1TableView2->valor(i, ColParcela).toString();
        return r;
    };
    f.cxComboBox3->setCurrentText("CARTAO");
    f.cxCurrencyEdit3->setText("90,00");
    f.cxButtonEdit1->setText("3X");
    emit f.cxButtonEdit1->returnPressed();
    ASSERT_EQ(rotulos(), QStringList({"1-3", "2-3", "3-3"})) << p.t.operador.texts().join('|').toStdString();

    // The payment recorded again in two instalments; its list cannot be read.
    db.on("LEFT JOIN FORMA_PAGTO").rows(kColunas, {parcela(1, "45"), parcela(2, "45")});
    db.on("LEFT JOIN FORMA_PAGTO").error("Communication link failure").once();
    p.t.operador.clear();
    f.cxButtonEdit1->setText("2X");
    emit f.cxButtonEdit1->returnPressed();
    EXPECT_EQ(db.callsTo("sp_venda_pagamento_json").size(), 2u);
    EXPECT_EQ(rotulos(), QStringList({"1-3", "2-3", "3-3"}));
    EXPECT_TRUE(f.cxGrid1->property("desatualizada").toBool());
    EXPECT_EQ(f.cxGrid1->toolTip(), QString::fromUtf8("Lista não atualizada: Communication link failure"));
    EXPECT_EQ(p.t.operador.texts(), QStringList({QString::fromUtf8("A lista de parcelas não pôde ser lida de novo: Communication link failure\r"
                                                                   "Ela mostra a última leitura e pode não estar atual.")}));

    // F10 while it still cannot be read: nothing is checked.
    db.on("LEFT JOIN FORMA_PAGTO").error("Communication link failure").once();
    db.clearCalls();
    p.t.operador.clear();
    f.teclaTratar(Qt::Key_F10, Qt::NoModifier);
    EXPECT_EQ(p.t.operador.last(), QString::fromUtf8("A lista de parcelas não está atual: nada é feito antes de lê-la de novo do servidor. "
                                                     "Tente de novo."));
    EXPECT_TRUE(p.t.db.callsWith("conferido").empty());
    EXPECT_TRUE(p.t.db.callsWith("GROUP BY TIPO").empty());
    EXPECT_TRUE(p.t.operador.questions().empty());
    EXPECT_EQ(f.cxPageControl2->currentWidget(), f.cxTabSheet4);
    EXPECT_EQ(rotulos(), QStringList({"1-3", "2-3", "3-3"}));

    // F10 with the server back: the server's two instalments, then the checks.
    p.t.operador.clear();
    f.teclaTratar(Qt::Key_F10, Qt::NoModifier);
    EXPECT_EQ(rotulos(), QStringList({"1-2", "2-2"}));
    EXPECT_FALSE(f.cxGrid1->property("desatualizada").toBool());
    EXPECT_TRUE(f.cxGrid1->toolTip().isEmpty());
    EXPECT_EQ(p.t.db.callsWith("conferido").size(), 1u);
    EXPECT_EQ(Pagamento.VendaValorPago, Money(90));
    EXPECT_EQ(f.cxPageControl2->currentWidget(), f.cxTabSheet5) << p.t.operador.texts().join('|').toStdString();
}

// "100,005" typed as the amount: the amount is taken once, at the places the
// instalments keep (100,01, ties away from zero), and that is what the
// document sends and what the read-back compares after a lost answer. The
// payment found on the server is told as written, never "nada foi gravado",
// and nothing is sent a second time.
TEST(PagamentoTela, AnAmountWithMorePlacesIsSentAndReadBackAsTheInstalmentsKeepIt)
{
    TelaPagamento p;
    TFPrincipal& f = p.t.f();
    Totais.VendaValorTotal = Money::fromString(QStringLiteral("100.01"));
    ServidorModelo servidor(p.t.db);
    servidor.tabela("PARCELSAIDA", {"EMPCODIGO", "PEDIDO", "PARCEL", "PARCVAL", "VALDES", "VALJUR"}, "PARCEL");
    servidor.escrita("exec sp_venda_pagamento_json", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
        const auto m = QRegularExpression(QStringLiteral("\"valor\": ([0-9.]+)")).match(c.sql);
        // The column keeps two places, as the server rounds a decimal.
        t["PARCELSAIDA"].inserir({{"EMPCODIGO", Sessao.EmpresaCodigo}, {"PEDIDO", 15},
                                  {"PARCVAL", Db::ValorColuna(Money::fromString(m.captured(1)), 2).toSql()}, {"VALDES", "0"}, {"VALJUR", "0"}});
    });
    p.t.db.on("MAX_PARCELA").row({"FORMPAG", "MAX_PARCELA", "TITINT"}, {3, 12, "E"});
    p.t.db.on("exec sp_venda_pagamento_json").row({"VLRTOT_LIQ", "DES_PAGTO", "PAGTO_TOT", "VLRJUR_TOT_INF"}, {"100.01", "0", "100.01", "0"});
    p.t.db.on("exec sp_venda_pagamento_json").lost().once();
    f.cxComboBox3->setCurrentText("CARTAO");
    f.cxCurrencyEdit3->setFocus();
    f.cxCurrencyEdit3->clear();
    QTest::keyClicks(f.cxCurrencyEdit3, "100,005");
    f.cxButtonEdit1->setText("1X");
    emit f.cxButtonEdit1->returnPressed();
    const QString dito = p.t.operador.texts().join('|');
    const auto chamadas = p.t.db.callsWith("exec sp_venda_pagamento_json");
    ASSERT_EQ(chamadas.size(), 1u) << dito.toStdString();
    EXPECT_TRUE(chamadas[0].sql.contains("\"valor\": 100.01,")) << chamadas[0].sql.toStdString();
    EXPECT_FALSE(dito.contains("nada foi gravado")) << dito.toStdString();
    EXPECT_TRUE(Venda.PagamentoGravado) << dito.toStdString();
    const ServidorModelo::Tabelas depois = servidor.estado();
    ASSERT_EQ(depois.at("PARCELSAIDA").linhas.size(), 1u);
    EXPECT_EQ(Money::fromVariant(depois.at("PARCELSAIDA").linhas[0].value("PARCVAL")), Money::fromString(QStringLiteral("100.01")));
}

// "100,005" typed into the instalment edit: taken once, at the places the
// instalment keeps (100,01). The update sends 100,01; its answer lost after
// the commit, the row the server holds reads as written and nothing is sent a
// second time; the spread declined, the page shows 100,01, not what was typed.
TEST(PagamentoTela, AnInstalmentEditedWithMorePlacesIsSentShownAndReadBackAsTheInstalmentKeepsIt)
{
    TelaPagamento p;
    TFPrincipal& f = p.t.f();
    FakeDatabase& db = p.t.db;
    Totais.VendaValorTotal = Money(200);
    const QDate vencimento(2030, 3, 1);
    ServidorModelo servidor(db);
    const auto parcela = [&](int n) {
        return QVariantMap{{"EMPCODIGO", Sessao.EmpresaCodigo}, {"PEDIDO", 15},    {"PARCEL", n},
                           {"FROMPAG", 3},                      {"PARCVENC", vencimento}, {"PARCVAL", "100.00"}};
    };
    servidor.tabela("PARCELSAIDA", {"EMPCODIGO", "PEDIDO", "PARCEL", "FROMPAG", "PARCVENC", "PARCVAL"}, {}, {parcela(1), parcela(2)});
    ParcelaEdicaoModelar(servidor);
    db.on("UPDATE PARCELSAIDA SET FROMPAG=").lost().once();
    db.on("LEFT JOIN FORMA_PAGTO")
        .rows(kColunas, {{1, "CARTAO", "100", vencimento, "A", 2, "0", "0", "100", 3},
                         {2, "CARTAO", "100", vencimento.addMonths(1), "A", 2, "0", "0", "100", 3}});
    db.on("Select FORMPAGTIPO from FORMA_PAGTO").rows({"FORMPAGTIPO"}, {{"CARTAO"}, {"DINHEIRO"}});
    db.on("Select FORMPAG,TITINT").row({"FORMPAG", "TITINT"}, {3, "E"});
    ASSERT_NE(PaginaPagamento, nullptr);
    PaginaPagamento->ParcelasCarregar();

    QString mostrado;
    p.t.operador.onModal("TFAlterarParcela", [&](QDialog& d) {
        d.show();
        auto* valor = d.findChild<QLineEdit*>("cxCurrencyEdit1");
        valor->setFocus();
        valor->selectAll();
        QTest::keyClicks(valor, "100,005");
        d.findChild<QPushButton*>("cxBConfirnar")->click();
        mostrado = valor->text();
        return d.result();
    });
    p.t.operador.answer(false);   // the other instalments stay as they are
    emit f.cxGrid1->doubleClicked(f.cxGrid1->model()->index(0, 0));

    const QString dito = p.t.operador.texts().join('|');
    const auto updates = db.callsWith("UPDATE PARCELSAIDA SET FROMPAG=");
    ASSERT_EQ(updates.size(), 1u) << dito.toStdString();
    EXPECT_TRUE(updates[0].sql.contains("PARCVAL=100.01 ")) << updates[0].sql.toStdString();
    EXPECT_FALSE(dito.contains("nada foi gravado")) << dito.toStdString();
    EXPECT_TRUE(AlterarParcela.AlterarParcelaConfirmado) << dito.toStdString();
    EXPECT_EQ(Money::fromVariant(f.cxGrid1TableView2->valor(0, ColValor)), Money::fromString(QStringLiteral("100.01")));
    const ServidorModelo::Tabelas depois = servidor.estado();
    EXPECT_EQ(Money::fromVariant(depois.at("PARCELSAIDA").linhas[0].value("PARCVAL")), Money::fromString(QStringLiteral("100.01")));
    EXPECT_EQ(Money::fromVariant(depois.at("PARCELSAIDA").linhas[1].value("PARCVAL")), Money(100));
}
