// Closing the sale screen: deleting it with the focus in a field runs none of
// the screen's handlers (the field's exit would ask the server or start a
// timer of a form half destroyed).
#include "PrincipalSupport.h"

#include "sale/UFinalizacao.h"
#include "sale/UItemEdicao.h"
#include "sale/UVendaCliente.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Campo {
    const char* nome;
    const char* texto;
    bool pagamento;   // on the payment page
};

// Fields whose exit reaches the server or the operator when they are left.
const Campo kCampos[] = {
    {"ComboBox2", "MARIA", false},
    {"cxComboBox3", "9", true},
    {"cxComboBox4", "9", true},
};

void Escrever(QWidget* w, const QString& texto)
{
    // Typed text would search at once; only the exit is under test.
    QSignalBlocker bloqueio(w);
    if (auto* c = qobject_cast<QComboBox*>(w)) c->setEditText(texto);
    else if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(texto);
}

struct FechamentoTela : ::testing::TestWithParam<Campo> {
    TelaVenda t;

    FechamentoTela()
    {
        ItensEstadoReiniciar();
        ClienteVendaReiniciar();
        FinalizacaoReiniciar();
        Sessao.UsuarioNome = ParametroMontar(7, 2, "MARIA");
        t.ini("[Inicio]\nParametroInicial=1\n");
        t.db.on("from USUARIO where USUCOD=").row({"VEND"}, {5});
        t.db.on("CLIENTE").rows({"CLIECODIGO"}, {});
        t.db.on("FORMA").rows({"CODIGO"}, {});
    }
    ~FechamentoTela() override
    {
        ItensEstadoReiniciar();
        ClienteVendaReiniciar();
        FinalizacaoReiniciar();
    }
};

TEST_P(FechamentoTela, DeletingTheScreenWithTheFocusInAFieldRunsNoHandler)
{
    const Campo c = GetParam();
    TFPrincipal& f = t.f();
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    Esperar(50);   // the start-up
    Sessao.VendaPedido = "15";
    Venda.VendaAberta = true;
    if (c.pagamento) f.cxPageControl2->setCurrentWidget(f.cxTabSheet4);
    auto* campo = f.findChild<QWidget*>(c.nome);
    ASSERT_NE(campo, nullptr);
    QWidget* outro = c.pagamento ? static_cast<QWidget*>(f.cxGrid1) : f.LPedido;

    // Leaving the field on a live screen runs its exit.
    Escrever(campo, c.texto);
    campo->setFocus();
    ASSERT_TRUE(campo->hasFocus());
    t.db.clearCalls();
    t.operador.clear();
    outro->setFocus();
    // (The customer field clears the customer and starts the list's timer.)
    EXPECT_TRUE(!t.db.calls().empty() || !t.operador.messages().empty() || f.TimerListClient.isActive());

    // Deleting the screen with the focus there reaches nothing.
    Escrever(campo, QString::fromUtf8(c.texto) + "1");
    campo->setFocus();
    ASSERT_TRUE(campo->hasFocus());
    t.db.clearCalls();
    t.operador.clear();
    t.tela.reset();
    EXPECT_TRUE(t.db.calls().empty()) << t.db.calls().front().sql.toStdString();
    EXPECT_TRUE(t.operador.messages().empty());
    EXPECT_EQ(FPrincipal, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Campos, FechamentoTela, ::testing::ValuesIn(kCampos),
                         [](const auto& i) { return std::string(i.param.nome); });

} // namespace
