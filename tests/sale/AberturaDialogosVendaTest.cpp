// The sale's dialogs run their set-up once per opening: restored after being
// minimised or hidden and shown again, they send nothing and keep what the
// operator typed and chose; the next opening runs the set-up again.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "platform/paths/Paths.h"
#include "sale/UAlterarParcela.h"
#include "sale/UClienVend.h"
#include "sale/UCondPagtoCliente.h"
#include "sale/UConfVenda.h"
#include "sale/UDMPE.h"
#include "sale/UVendaEstado.h"
#include "tests/support/AberturaCaso.h"
#include "tests/support/ModulosTeste.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct AberturaVenda : ::testing::Test {
    std::vector<AberturaCaso> casos();
    FakeDatabase db;
    ScriptedResponder operador;
    SessaoNova sessao;
    ModuloGlobal<TDM1> dm{DM1};
    ModuloGlobal<TDMPE> pe{DMPE};
    QTemporaryDir pasta;
    QString programa = Paths::pastaPrograma();

    AberturaVenda()
    {
        VendaEstadoReiniciar();
        AlterarParcelaReiniciar();
        ClienVendReiniciar();
        CondPagtoClienteReiniciar();
        ConfVendaReiniciar();
        // No postal-code service is reached from these dialogs.
        Paths::definirPastaPrograma(pasta.path());
        Sessao.EmpresaCodigo = 2;
        Sessao.UsuarioCodigo = 7;
        Sessao.VendaPedido = QStringLiteral("15");
        Sessao.ClientePadrao = QStringLiteral("1");
    }
    ~AberturaVenda() override { Paths::definirPastaPrograma(programa); }

    template <class T> static T* w(QDialog& d, const char* nome)
    {
        T* r = d.findChild<T*>(QLatin1String(nome));
        EXPECT_NE(r, nullptr) << nome;
        return r;
    }
    static void trocar(QLineEdit* e, const char* texto)
    {
        e->setFocus();
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(e, QString::fromUtf8(texto));
    }
    static void descer(QWidget* w)
    {
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Down);
    }
};

} // namespace

// Each dialog as its caller opens it, with what the operator does in it.
std::vector<AberturaCaso> AberturaVenda::casos()
{
    return {
        {"instalment edit",
         [this] {
             AlterarParcela.AlterarParcelaPedido = "15";
             AlterarParcela.AlterarParcelaEmpresa = "2";
             AlterarParcela.AlterarParcelaNumero = 2;
             AlterarParcela.AlterarParcelaQuantidade = 3;
             AlterarParcela.AlterarParcelaUltima = 3;
             AlterarParcela.AlterarParcelaTotal = Money(100);
             AlterarParcela.AlterarParcelaForma = "CARTAO";
             db.on("Select FORMPAGTIPO from FORMA_PAGTO").rows({"FORMPAGTIPO"}, {{"BOLETO"}, {"CARTAO"}, {"CREDITO"}});
         },
         [] {
             // The payment page hands the row's due date and amount to the fields.
             auto f = std::make_unique<TFAlterarParcela>();
             f->cxDateEdit1->setDate(QDate(2024, 3, 1));
             f->cxCurrencyEdit1->setText("33,33");
             return f;
         },
         "Select FORMPAGTIPO from FORMA_PAGTO",
         [](QDialog& d) {
             descer(w<QComboBox>(d, "cxComboBox1"));
             ASSERT_EQ(w<QComboBox>(d, "cxComboBox1")->currentText(), "CREDITO");
             trocar(w<QLineEdit>(d, "cxCurrencyEdit1"), "40,00");
         },
         [](QDialog& d) {
             EXPECT_EQ(w<QComboBox>(d, "cxComboBox1")->currentText(), "CREDITO");
             EXPECT_EQ(w<QLineEdit>(d, "cxCurrencyEdit1")->text(), "40,00");
         },
         nullptr,
         [](QDialog& d) {
             EXPECT_EQ(w<QComboBox>(d, "cxComboBox1")->currentText(), "CARTAO");
             EXPECT_EQ(w<QLineEdit>(d, "cxTextEdit1")->text(), "2");
             EXPECT_FALSE(AlterarParcela.AlterarParcelaConfirmado);
         }},
        {"delivery data of the walk-in sale",
         [this] {
             ClienVend.ClienVendCliente = 1;
             ClienVend.ClienVendPedido = 77;
             db.on("SELECT CLIENT FROM PARAMPROG").row({"CLIENT"}, {1});
             db.on("FROM SAIDA_CLIENTE WHERE PEDIDO=77 AND EMPCODIGO=2")
                 .row({"ENDERECO", "CEP", "BAIRRO", "CIDADE", "UF", "FONE1", "CEL", "EMAIL", "NUMERO", "PONT_REF", "COMP", "IBGE", "ENDTIP", "ENDDES"},
                      {"RUA A", "01001-000", "CENTRO", "SAO PAULO", "SP", "1133334444", "11999998888", "a@b.com", "10", "", "", 0, 0, ""});
         },
         [] { return std::make_unique<TFClienVend>(); }, "SELECT CLIENT FROM PARAMPROG",
         [](QDialog& d) {
             ASSERT_EQ(w<QLineEdit>(d, "cxTextEdit6")->text(), "10");
             trocar(w<QLineEdit>(d, "cxTextEdit6"), "123");
         },
         [](QDialog& d) { EXPECT_EQ(w<QLineEdit>(d, "cxTextEdit6")->text(), "123"); }, nullptr,
         [this](QDialog& d) {
             EXPECT_FALSE(db.callsWith("FROM SAIDA_CLIENTE WHERE PEDIDO=77").empty());
             EXPECT_EQ(w<QLineEdit>(d, "cxTextEdit6")->text(), "10");
             EXPECT_FALSE(ClienVend.ClienVendConfirmado);
         }},
        {"customer's payment terms",
         [this] {
             CondPagtoCliente.CondPagtoClienteCliente = "42";
             db.on("from CONDPAG where LIBERADO").rows({"CONDPAG", "CONDPAGDESC"}, {{4, "30/60"}, {5, "30/60/90"}});
             db.on("from PARAM_DIA_VENCIMENTO").rows({"DIAVEN", "DIAFEC"}, {{10, 25}, {20, 5}});
             db.on("from CLIENTE_PAG")
                 .rows({"CLIECODIGO", "CODPAG", "DIAPAG", "PRASOP", "FORPAG", "TIPFAT", "CONDPAG", "NFSN", "CONDPAGDESC", "DATLAN"}, {});
         },
         [] { return std::make_unique<TFCondPagtoCliente>(); }, "from CLIENTE_PAG",
         [](QDialog& d) {
             QTest::mouseClick(w<QPushButton>(d, "cxButton3"), Qt::LeftButton);   // "Fechamento mensal"
             ASSERT_TRUE(w<QWidget>(d, "Panel1")->isVisible());
             descer(w<QComboBox>(d, "cxLookupComboBox2"));
             descer(w<QComboBox>(d, "cxLookupComboBox13"));
             ASSERT_EQ(w<QComboBox>(d, "cxLookupComboBox2")->currentText(), "10");
         },
         [](QDialog& d) {
             EXPECT_TRUE(w<QWidget>(d, "Panel1")->isVisible());
             EXPECT_EQ(w<QComboBox>(d, "cxLookupComboBox2")->currentText(), "10");
         },
         nullptr,
         [](QDialog& d) {
             EXPECT_FALSE(w<QWidget>(d, "Panel1")->isVisible());
             EXPECT_EQ(w<QComboBox>(d, "cxLookupComboBox2")->currentIndex(), -1);
             EXPECT_EQ(w<QComboBox>(d, "cxLookupComboBox13")->currentIndex(), -1);
         }},
        {"products short of stock",
         [this] {
             ConfVenda.ConfVendaConfirmar = true;
             db.on("declare @PED INT=").rows({"PROCOD", "ITEM", "PRODCODBARRA", "PRODNOME", "qtd", "est", "transf"},
                                             {{77, 4, "789", "TINTA", "5", "2", "3"}, {78, 5, "790", "VERNIZ", "2", "0", "0"}});
             db.on("Select PROCOD,QUARET").rows({"PROCOD", "QUARET", "QUAEST", "DEPONOME", "DEPCOD"}, {{77, "3", "3", "LOJA D'OESTE", 4}});
         },
         [] { return std::make_unique<TFConfVenda>(); }, "declare @PED INT=",
         [](QDialog& d) {
             auto* g = w<QTableView>(d, "cxGrid1");
             g->setFocus();
             if (!g->currentIndex().isValid()) g->setCurrentIndex(g->model()->index(0, 0));
             QTest::keyClick(g, Qt::Key_Down);
             ASSERT_EQ(g->currentIndex().row(), 1);
             ASSERT_EQ(w<QTableView>(d, "cxGrid2")->model()->rowCount(), 0);   // VERNIZ has no withdrawal
         },
         [](QDialog& d) { EXPECT_EQ(w<QTableView>(d, "cxGrid1")->currentIndex().row(), 1); }, nullptr,
         [this](QDialog& d) {
             EXPECT_TRUE(db.callsWith("declare @PED INT=").at(0).binds.contains(15));
             EXPECT_TRUE(w<QPushButton>(d, "BBConfirmar")->isVisible());
             EXPECT_EQ(w<QTableView>(d, "cxGrid1")->model()->rowCount(), 2);
         }},
    };
}

TEST_F(AberturaVenda, ASecondShowChangesNothingAndANewOpeningRunsTheSetUpAgain)
{
    for (const AberturaCaso& c : casos()) AberturaConferir(c, db, operador);
}

TEST_F(AberturaVenda, AFailingSetUpIsToldOnceAndTriedAgainOnlyByTheNextOpening)
{
    for (const AberturaCaso& c : casos())
        if (*c.preparo) AberturaFalhaConferir(c, db, operador);
}
