// The sale screen's customer field opens the real customer search and folder;
// what the operator picks there reaches the sale.
#include "PrincipalSupport.h"

#include "customers/UPastClie.h"
#include "customers/UPesqClie.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "sale/UVendaCliente.h"

#include <QAction>
#include <QApplication>
#include <algorithm>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

const QStringList kLista = {"CLIECODIGO", "CLIENOME", "CLIEENDERECO", "CLIEFANTASIA", "CLIECIDADE", "CLIECPF",
                            "CLIECNPJ",   "CLIECEP",  "CLIEUF",       "FONE",         "CLIEBAIRRO", "COMPEND"};
const QStringList kCarregar{"nome", "fone", "nascimento", "CLIEOBS", "classif", "limit", "CLIESITUACAO", "lib", "DOC", "NDOC", "cred"};

struct ClienteAbertura : ::testing::Test {
    TelaVenda t;
    void SetUp() override
    {
        ClienteVendaReiniciar();
        PesqClieReiniciar();
        PastClieReiniciar();
        t.db.on("CODIGO=114),'N') FULLTEXT").row({"FULLTEXT", "BAIXA", "PCLIENT", "TIPCLI", "PESQT"}, {"N", "N", "N", "", "C"});
        t.db.proc("SP_PESQUISAS_CADASTROS").rows(kLista, {{10, "ANA SILVA", "", "", "", "111.111.111-11", "", "", "", "", "", ""},
                                                      {11, "JOSE SILVA", "", "", "", "123.456.789-09", "", "", "", "", "", ""}});
        t.db.on("CLIESITUACAO NOT IN('E') and CLIECODIGO=11").row({"CLIENOME"}, {"JOSE SILVA"});
        t.db.on("WHERE CLIECODIGO=11 AND CLIESITUACAO<>'E'")
            .row(kCarregar, {"JOSE SILVA", "", QDate(1980, 1, 5), "", "", "1000", "A", "N", "123.456.789-09", "C.P.F.", "0"});
        t.db.on("From PARCEL_TITREC").row({"QUANT", "DIAS", "LIBERADO"}, {0, 0, "S"});
        t.db.on("CLIENTE_ALERT_VENDA").rows({"TIPALV", "MENALV", "CONTATO", "TIPVIS", "USUARIO"});
        TotaisResponder(t.db);
        TFPrincipal& f = t.f();
        f.show();
        f.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    }
    // The button the customer field draws for its action.
    QToolButton* botao(const QString& texto)
    {
        QLineEdit* campo = t.f().ComboBox2->lineEdit();
        for (QToolButton* b : campo->findChildren<QToolButton*>())
            if (b->defaultAction() && b->defaultAction()->text() == texto) return b;
        return nullptr;
    }
};

// The operator in the search: waits for it, types a name, Enter, moves down and F8.
int PesquisarEEscolher(QDialog& d)
{
    auto& s = static_cast<TFPesqClie&>(d);
    s.show();
    s.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&s));
    Esperar(50);
    EXPECT_EQ(QApplication::focusWidget(), s.EditNome) << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() + QApplication::focusWidget()->metaObject()->className() : QString("none")).toStdString();
    EXPECT_FALSE(s.SBTransp->isHidden());
    Esperar(1100);
    QTest::keyClicks(s.EditNome, "silva");
    QTest::keyClick(s.EditNome, Qt::Key_Return);
    QTest::keyClick(s.cxGrid1->tabela(), Qt::Key_Down);
    QTest::keyClick(s.cxGrid1->tabela(), Qt::Key_F8);
    return s.result();
}

} // namespace

TEST_F(ClienteAbertura, SearchButtonHandsThePickedCustomerToTheSale)
{
    QToolButton* pesquisar = botao("Pesquisar Cliente");
    ASSERT_TRUE(pesquisar);
    t.operador.onModal("TFPesqClie", PesquisarEEscolher);
    QTest::mouseClick(pesquisar, Qt::LeftButton);
    ASSERT_EQ(std::count(t.operador.dialogs().begin(), t.operador.dialogs().end(), "TFPesqClie"), 1);
    EXPECT_TRUE(t.db.callsTo("SP_PESQUISAS_CADASTROS").back().input("SQL").toString().contains("like '%silva%'"));
    EXPECT_EQ(PesqClie.PesqClieCodigo, 11);
    EXPECT_EQ(PesqClie.PesqClieNome, "JOSE SILVA");
    EXPECT_EQ(Sessao.ClienteCodigo, "11");
    EXPECT_EQ(t.f().ComboBox2->currentText(), "JOSE SILVA");
}

TEST_F(ClienteAbertura, AltCOpensTheSearchAndLeavingItKeepsTheSale)
{
    t.operador.onModal("TFPesqClie", [](QDialog& d) {
        auto& s = static_cast<TFPesqClie&>(d);
        s.show();
        QTest::mouseClick(s.SBSair, Qt::LeftButton);
        return s.result();
    });
    QTest::keyClick(t.f().ComboBox2, Qt::Key_C, Qt::AltModifier);
    ASSERT_EQ(std::count(t.operador.dialogs().begin(), t.operador.dialogs().end(), "TFPesqClie"), 1);
    EXPECT_FALSE(PesqClie.PesqClieSelecionou);
    EXPECT_EQ(Sessao.ClienteCodigo, "");

    t.operador.onModal("TFPesqClie", PesquisarEEscolher);
    QTest::keyClick(t.f().ComboBox2, Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(Sessao.ClienteCodigo, "11");
}

TEST_F(ClienteAbertura, FolderButtonOpensTheRealFolderOnTheSaleCustomer)
{
    t.operador.onModal("TFPesqClie", PesquisarEEscolher);
    QTest::mouseClick(botao("Pesquisar Cliente"), Qt::LeftButton);
    ASSERT_EQ(Sessao.ClienteCodigo, "11");

    t.db.on("FN_COMISS_INDICADOR_SALDO").row({"SALDO"}, {"0"});
    t.db.on("MODULO=225").row({"STAT"}, {"S"});
    t.db.on("INDCADCLI").row({"INDCADCLI", "PONTUALIDA", "COB"}, {"N", 0, 0});
    t.db.on("sp_cliente_conta_corrente_josn").rows({"STAT", "TIPO", "VLRDEBITO", "VLRCREDITO", "TIP_COD"}, {{1, "TITULO", "80", "0", 0}});
    t.db.on("From CLIENTE_CONSULTA Where").rows({"VALIDADE", "DATACONS", "TIPO", "RESULT", "RESTRI"});
    QString cliente, saldo, legenda;
    t.operador.onModal("TFPastClie", [&](QDialog& d) {
        auto& p = static_cast<TFPastClie&>(d);
        p.show();
        Esperar(600);   // the folder loads once it is painted
        cliente = p.EditCliente->text();
        legenda = p.cxVerticalGrid1->legenda("Saldo");
        saldo = p.cxVerticalGrid1->valor("Saldo").toString();
        QTest::mouseClick(p.SBSair, Qt::LeftButton);
        return p.result();
    });
    QTest::mouseClick(botao("Financeiro do Cliente"), Qt::LeftButton);
    EXPECT_EQ(t.operador.last(), "Usuário sem permissão!");   // the start-up read no folder right
    Venda.AcessoClienteConsultar = "S";
    QTest::mouseClick(botao("Financeiro do Cliente"), Qt::LeftButton);
    EXPECT_EQ(PastClie.PastClieCliente, "11");
    EXPECT_EQ(cliente, "123.456.789-09 - JOSE SILVA");
    EXPECT_TRUE(t.db.callsWith("\"clicod\": 11,").size() == 1);
    EXPECT_EQ(legenda, "Saldo a receber do Cliente");
    EXPECT_EQ(saldo, "80,00");
}
