// The payment page on the sale screen: its keys and controls reach the
// payment routines.
#include "PrincipalSupport.h"
#include "sale/UPagamento.h"
#include "sale/UTabelaModelo.h"
#include "sale/UVendaTotais.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStackedWidget>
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
        Esperar(450);
        Sessao.VendaPedido = "15";
        Venda.VendaAberta = true;
        Venda.Tipo.TipoGeraVenda = "S";
        t.f().cxVerticalGrid2->definir("cxVerticalGrid2EditorRow1", "Venda");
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
