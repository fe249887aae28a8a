// The sales search and the quote folder opened from the real sale screen: a
// sale picked with F1 comes back open on the screen, the coupon of a listed
// sale reaches the coupon dialog, and a quote re-opened is audited and loaded.
#include "fiscal/UCupomSATC.h"
#include "history/UPesqC.h"
#include "history/UPesqV.h"
#include "platform/db/Escrita.h"
#include "platform/db/Pendencia.h"
#include "platform/widgets/DataHoraEdit.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "sale/UVendaEstado.h"
#include "tests/sale/PrincipalSupport.h"
#include "tests/support/Relogio.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

const QStringList kVendas{"CLIENTE", "PEDIDO", "SAIDATA", "TIPSAIDNOME", "SAIDTIP", "VLRTOTAL", "CLIECODIGO", "ENTRADA", "FATSN", "ENVFIN"};
const QStringList kLista = {"TIPO", "ITEM", "PRODCODBARRA", "DESCRICAO", "SAIDPRODQUANT", "QUANTDV", "SAIDPRODVALUN",
                            "SAIDPRODVALDESC", "VLRTOTAL", "PRODUTO", "DESCRVARISN", "STADES", "TABPRECO"};

struct PesquisasEstrada : ::testing::Test {
    TelaVenda t;
    void SetUp() override
    {
        PesqVReiniciar();
        t.chaves({{"PESQCLIK", "N"}, {"CLIENT", 1}, {"NFIMP", 55}, {"PESQVEICULO", "N"}, {"INDCLI", "N"}, {"VENDCODNOM", "S"},
                  {"PESQIND", "S"}, {"CUPOMINFEMP", "N"}, {"VISUIMP", "N"}});
        t.db.proc("SP_PESQUISAS_CADASTROS")
            .rows(kVendas, {{"JOÃO D'ÁVILA", 20, QDate::currentDate(), "VENDA", 4, "190", 8, "N", "N", "N"}});
        t.db.on("Select ALTERAR from USUARIO_CONTVEND where USUACESSA='S' AND USUCOD=").row({"ALTERAR"}, {"S"});
        ASSERT_TRUE(Ativar(t.f()));
    }
};

// The operator in the search: waits for the list, then the keys.
int NaPesquisa(QDialog& d, const std::function<void(TFPesqV&)>& f)
{
    auto& s = static_cast<TFPesqV&>(d);
    s.show();
    s.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&s));
    EXPECT_EQ(s.IBQSaida->rowCount(), 1);
    f(s);
    return s.result();
}

// What loading sale 20 on the sale screen reads: its header, two items, the customer.
void CarregamentoResponder(FakeDatabase& db)
{
    db.on("WHERE SAIDA.EMPCODIGO=")
        .row({"CLIECODIGO", "VENDEDOR", "CONDPAG", "VALDESCADI", "VENDENOME", "SAIDVALPROD", "TIPSAIDNOME", "TOTAL", "ACRESCI", "VALJURO",
              "CLIENOME", "RETIRADPOR", "VENDEXTR", "SAIDTIP", "SAIDOBS", "ENDENTREGA", "DATPROG"},
             {"8", "4", "2", "0", "MARIA", "190", "VENDA", "190", "0", "0", "JOÃO D'ÁVILA", "", "0", "4", "", 0, QVariant()});
    db.on("FROM SAIDA_PROD_ENT S WITH (NOLOCK)")
        .rows(kLista, {{"V", 1, "789", "CAMISA", "1", "0", "100", "0", "100", 5, "N", "G", 1},
                       {"V", 2, "790", "CALÇA", "1", "0", "90", "0", "90", 6, "N", "G", 1}});
    TotaisResponder(db, 190);
    db.on("CLIESITUACAO NOT IN('E') and CLIECODIGO=8").row({"CLIENOME"}, {"JOÃO D'ÁVILA"});
    db.on("WHERE CLIECODIGO=8 AND CLIESITUACAO<>'E'")
        .row({"nome", "fone", "nascimento", "CLIEOBS", "classif", "limit", "CLIESITUACAO", "lib", "DOC", "NDOC", "cred"},
             {"JOÃO D'ÁVILA", "", QDate(1980, 1, 5), "", "", "1000", "A", "N", "123.456.789-09", "C.P.F.", "0"});
    db.on("From PARCEL_TITREC").row({"QUANT", "DIAS", "LIBERADO"}, {0, 0, "S"});
    db.on("declare @CLI").row({"saldo"}, {"0"});
    db.on("CLIENTE_ALERT_VENDA").rows({"TIPALV", "MENALV", "CONTATO", "TIPVIS", "USUARIO"});
}

// The sale screen with sale 20 open, its customer and items shown.
void VendaCarregadaConferir(TelaVenda& t)
{
    EXPECT_EQ(Sessao.VendaPedido, "20");
    EXPECT_EQ(t.db.callsWith("UPDATE SAIDA SET VENDSTAT='A' WHERE EMPCODIGO=2 AND PEDIDO=20").size(), 1u);
    EXPECT_TRUE(Venda.VendaAberta);
    EXPECT_EQ(Sessao.ClienteCodigo, "8");
    EXPECT_EQ(t.f().cxCurrencyEdit1->text(), "8");
    EXPECT_EQ(t.f().cxGrid2Grade->modelo()->rowCount(), 2);
    EXPECT_TRUE(t.operador.texts().isEmpty()) << t.operador.texts().join('|').toStdString();
}

TEST_F(PesquisasEstrada, F1ReopensTheSaleWithItsItemsAndCustomer)
{
    CarregamentoResponder(t.db);
    t.operador.onModal("TFPesqV", [](QDialog& d) {
        return NaPesquisa(d, [](TFPesqV& s) { QTest::keyClick(s.cxGrid1->tabela(), Qt::Key_F1); });
    });
    QTest::keyClick(t.f().cxCurrencyEdit1, Qt::Key_F5);

    EXPECT_TRUE(PesqV.PesqVSelecionou);
    VendaCarregadaConferir(t);
}

// The picked sale's load, whose totals procedure rolls back its own
// transaction: told refused (its answer come) or not written (its answer
// lost, the token gone with the rollback), and the sale is not opened on the
// screen nor marked open on the server. Picked again once the server takes
// it, it opens.
TEST_F(PesquisasEstrada, APickedSaleWhoseLoadTheServerRollsBackIsNotOpened)
{
    CarregamentoResponder(t.db);
    t.operador.onModal("TFPesqV", [](QDialog& d) {
        return NaPesquisa(d, [](TFPesqV& s) { QTest::keyClick(s.cxGrid1->tabela(), Qt::Key_F1); });
    });
    const QString oQue = QString::fromUtf8("a abertura da venda 20 para edição");
    const QString aberta = QStringLiteral("UPDATE SAIDA SET VENDSTAT='A' WHERE EMPCODIGO=2 AND PEDIDO=20");
    for (const bool perdida : {false, true}) {
        SCOPED_TRACE(perdida ? "answer lost" : "answered");
        FakeRule& r = t.db.on("EXEC SP_SOMA_VENDA_PRODUTO").ownRollback();
        if (perdida) r.lost();
        r.once();
        t.operador.clear();
        QTest::keyClick(t.f().cxCurrencyEdit1, Qt::Key_F5);
        EXPECT_EQ(t.operador.last(), perdida ? Db::MensagemNadaGravado(oQue) : Db::MensagemRecusa(oQue, QString(), false));
        EXPECT_FALSE(Venda.VendaAberta);
        EXPECT_EQ(Sessao.VendaPedido, "0");
        EXPECT_EQ(t.db.committed(aberta), 0);
    }
    t.operador.clear();
    QTest::keyClick(t.f().cxCurrencyEdit1, Qt::Key_F5);
    EXPECT_TRUE(t.operador.texts().isEmpty()) << t.operador.texts().join('|').toStdString();
    EXPECT_TRUE(Venda.VendaAberta);
    EXPECT_EQ(Sessao.VendaPedido, "20");
    EXPECT_EQ(t.db.committed(aberta), 1);
}

// "Entregar Produtos" hands the earlier sale and its customer to the counter:
// the customer is shown on the screen, and the delivery ends with the sale it
// was set for: another sale loaded, or the screen reset when a sale is
// finished or cancelled, leaves nothing of it.
TEST_F(PesquisasEstrada, TheDeliveryOfAnEarlierSaleEndsWithItsSale)
{
    CarregamentoResponder(t.db);
    t.db.proc("SP_PESQUISAS_CADASTROS")
        .rows(kVendas, {{"JOÃO D'ÁVILA", 20, QDate::currentDate(), "VENDA", 4, "190", 8, "S", "N", "N"}});
    VendaEstadoReiniciar();
    t.operador.onModal("TFPesqV", [](QDialog& d) {
        return NaPesquisa(d, [](TFPesqV& s) {
            emit s.PopupMenu1->aboutToShow();
            s.MenuEntregarProdutos->trigger();
        });
    });
    t.f().SBPesqVend->click();
    EXPECT_EQ(Venda.VendaFuturaPedido, 20);
    EXPECT_EQ(Sessao.ClienteCodigo, "8");
    EXPECT_EQ(t.f().cxCurrencyEdit1->text(), "8");
    EXPECT_EQ(t.f().ComboBox2->currentText(), QString::fromUtf8("JOÃO D'ÁVILA"));

    t.f().VendaTelaLimpar();
    EXPECT_EQ(Venda.VendaFuturaPedido, 0);

    t.f().SBPesqVend->click();
    ASSERT_EQ(Venda.VendaFuturaPedido, 20);
    t.operador.onModal("TFPesqV", [](QDialog& d) {
        return NaPesquisa(d, [](TFPesqV& s) { QTest::keyClick(s.cxGrid1->tabela(), Qt::Key_F1); });
    });
    t.f().SBPesqVend->click();
    EXPECT_TRUE(Venda.VendaAberta);
    EXPECT_EQ(Venda.VendaFuturaPedido, 0);
}

TEST_F(PesquisasEstrada, TheCouponOfAListedSaleOpensTheCouponDialog)
{
    t.db.on("EXEC CAIXA_RECEB_INICIO_VENDA_JSON").row({"cod", "che", "men"}, {31, "S", ""});
    // The receipts before this start: receipt 31 is the one it makes.
    t.db.on("/*marca*/ ISNULL(MAX(CODIGO),0) M FROM CAIXA_RECEB_PEDIDO").reply([this](const FakeCall&) {
        FakeAnswer a;
        a.columns = {"M"};
        a.rows = {{t.db.committed("EXEC CAIXA_RECEB_INICIO_VENDA_JSON") > 0 ? 31 : 30}};
        return a;
    });
    CupomSATCReiniciar();
    t.operador.onModal("TFCupomSATC", [](QDialog&) { return int(QDialog::Accepted); });
    t.operador.answer(true);
    t.operador.onModal("TFPesqV", [](QDialog& d) {
        return NaPesquisa(d, [](TFPesqV& s) {
            s.SBCupom->click();
            s.Pronto = true;
            QTest::keyClick(s.cxGrid1->tabela(), Qt::Key_F8);
        });
    });
    t.f().SBPesqVend->click();

    EXPECT_EQ(std::count(t.operador.dialogs().begin(), t.operador.dialogs().end(), "TFCupomSATC"), 1);
    EXPECT_EQ(CupomSATC.CupomCodFat, 31);
    EXPECT_EQ(CupomSATC.CupomEmpresa, 2);
    EXPECT_EQ(CupomSATC.CupomModelo, "65");
    EXPECT_EQ(t.db.callsWith("\"codven\": 20,").size(), 1u);
    EXPECT_FALSE(PesqV.PesqVSelecionou);
    EXPECT_FALSE(Venda.VendaAberta);
}

TEST_F(PesquisasEstrada, TheQuoteFolderReopensAQuoteWithItsAudit)
{
    CarregamentoResponder(t.db);
    t.chaves({{"PESQCLIK", "N"}, {"CLIENT", 1}, {"PESQVEICULO", "N"}, {"INDCLI", "N"}, {"VENDCODNOM", "S"}, {"PESQIND", "S"},
              {"CUPOMINFEMP", "N"}, {"VISUIMP", "N"}});
    t.db.proc("SP_PESQUISAS_CADASTROS").rows({"CLIENTE", "PEDIDO", "PEDDATA", "TIPSAIDNOME", "SAIDTIP", "VLRTOTAL", "CLIECODIGO", "DESSTA"},
                                             {{"JOÃO D'ÁVILA", 20, QDate::currentDate(), "ORÇAMENTO", 6, "190", 8, "A"}});
    t.db.on("Select PEDIDO,CANCELADO,VISUTELVEND,GERVEND from SAIDA").row({"PEDIDO", "CANCELADO", "VISUTELVEND", "GERVEND"}, {20, "N", "N", "N"});
    t.db.proc("VENDA_ALTERAR").outputs({{"CHE", "S"}, {"MEN", ""}});
    t.db.on("from USUARIO_CONTVEND where USUCOD=").row({"INCLUIR", "ALTERAR", "EXCLUIR", "CONSULT", "CONFIRMAR", "USUACESSA"},
                                                        {"S", "S", "S", "S", "S", "S"});
    PesqCReiniciar();
    t.operador.onModal("TFPesqC", [](QDialog& d) {
        auto& s = static_cast<TFPesqC&>(d);
        s.show();
        s.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&s));
        EXPECT_EQ(s.IBQSaida->rowCount(), 0);
        QTest::keyClick(s.cxDateEdit1, Qt::Key_Return);
        EXPECT_EQ(s.IBQSaida->rowCount(), 1);
        TimerDisparar(&s.Timer1);
        QTest::keyClick(s.cxGrid1->tabela(), Qt::Key_F1);
        return s.result();
    });
    t.f().SBPesqPend->click();

    EXPECT_TRUE(PesqC.PesqCConfirmado);
    EXPECT_EQ(t.db.callsWith(QString::fromUtf8("exec sp_log_sistema_valor 2,94,7,")).size(), 1u);
    VendaCarregadaConferir(t);
}

} // namespace
