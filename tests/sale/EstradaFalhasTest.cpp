// The road of one sale on the real screen with one of its calls failing: the
// operator is told what failed, the screen stays usable, nothing is reported
// as done that was not, and F10 again does only what is still missing.
#include "PrincipalSupport.h"
#include "VendaServidorTeste.h"

#include "sale/UFinalizacao.h"
#include "sale/USolicitLiberaV.h"
#include "sale/UTabelaModelo.h"
#include "sale/UVendaCliente.h"
#include "sale/UVendaVida.h"
#include "sale/UVerificacao.h"
#include "tests/support/Relogio.h"
#include "tests/support/RespostaPerdida.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The sale 15 of one item for customer 42, open on the items page, the
// operator answering Yes to every question but the "A Vista ?" one.
struct EstradaFalha {
    TelaVenda t;
    TFPrincipal& f;

    EstradaFalha() : f(t.f())
    {
        t.iniciar();
        t.vendaResponder();
        t.operador.setDefaultAnswer(true);
        t.clienteEscolher("42", "MARIA");
        f.cxTextEdit2->setText("Maria");
        t.produtoDigitar("789");
        EXPECT_TRUE(Venda.VendaAberta) << t.operador.texts().join('|').toStdString();
    }
    QString falhas() const { return t.operador.texts().join('|'); }
    // F10 to the payment page ("A Vista ?" No), "3X" on card, F10 to the verification page.
    void verificacaoAbrir()
    {
        t.operador.answer(false);
        tecla(Qt::Key_F10);
        ASSERT_EQ(f.cxPageControl2->currentWidget(), f.cxTabSheet4) << falhas().toStdString();
        f.cxComboBox3->setCurrentText("CARTAO");
        f.cxButtonEdit1->setText("3X");
        emit f.cxButtonEdit1->returnPressed();
        tecla(Qt::Key_F10);
        ASSERT_EQ(f.cxPageControl2->currentWidget(), f.cxTabSheet5) << falhas().toStdString();
    }
    void tecla(int k) { f.teclaTratar(k, Qt::NoModifier); }
    // The calls are counted from a mark: the server keeps what it holds.
    size_t marca = 0;
    void limpar() { marca = t.db.calls().size(); }
    size_t chamadas(const char* trecho) const { return ChamadasDesde(t.db, marca, QLatin1String(trecho)).size(); }
    bool naTela() const { return Venda.VendaAberta && Sessao.VendaPedido == "15" && f.cxPageControl2->currentWidget() == f.cxTabSheet5; }
};

} // namespace

TEST(EstradaFalhas, SwitchesThatCannotBeReadRunNoCheckAndLeaveTheSaleUnverifiedUntilTheyAre)
{
    EstradaFalha e;
    e.t.db.on("CODIGO=371").error("Timeout expired").once();
    e.t.db.on("CODIGO=371").error("Timeout expired").once();
    e.t.db.on("CODIGO=371").error("Timeout expired").once();
    e.verificacaoAbrir();
    const QString motivo = QString::fromUtf8("Não foi possível ler a configuração da verificação da venda: Timeout expired");
    EXPECT_EQ(e.t.operador.last(), motivo);
    EXPECT_FALSE(Verificacao.VendaVerificada);
    EXPECT_EQ(e.chamadas("sp_venda_verificacao_descontos_json") + e.chamadas("[VENDA_VERIF_PAGTO]") + e.chamadas("[VENDA_VERIF_CLIE]")
                  + e.chamadas("[VENDA_CONFERI_ESTOQ]"),
              0u);
    EXPECT_TRUE(e.f.Timer6.isActive());

    // F10: a release granted for checks that never ran finishes nothing; the
    // repeated read fails again and the reason is told.
    e.t.operador.onModal("TFSolicitLiberaV", [](QDialog&) {
        SolicitLiberaV.LiberacaoResultado = "S";
        return 1;
    });
    e.t.operador.clear();
    e.tecla(Qt::Key_F10);
    EXPECT_EQ(e.t.operador.dialogs(), std::vector<QString>{"TFSolicitLiberaV"});
    EXPECT_EQ(SolicitLiberaV.LiberacaoMotivo, motivo);
    EXPECT_EQ(e.t.operador.last(), motivo);
    EXPECT_EQ(e.chamadas("Update SAIDA set SAIDOBS") + e.chamadas("[VENDA_FINAL]"), 0u);
    EXPECT_TRUE(e.naTela());

    // The 3-second repetition reads them again; once they come the four checks run.
    TimerDisparar(&e.f.Timer6);
    EXPECT_FALSE(Verificacao.VendaVerificada);
    e.limpar();
    TimerDisparar(&e.f.Timer6);
    EXPECT_TRUE(Verificacao.VendaVerificada) << e.falhas().toStdString();
    EXPECT_EQ(e.chamadas("[VENDA_VERIF_CLIE]"), 1u);
    EXPECT_EQ(e.chamadas("[VENDA_CONFERI_ESTOQ]"), 1u);
    EXPECT_FALSE(e.f.Timer6.isActive());
    e.tecla(Qt::Key_F10);
    EXPECT_EQ(e.chamadas("[VENDA_FINAL]"), 1u);
    EXPECT_FALSE(Venda.VendaAberta) << e.falhas().toStdString();
}

TEST(EstradaFalhas, AStockCheckThatFailsIsToldAsItsErrorAndRunsAgain)
{
    {
    EstradaFalha e;
    e.t.db.proc("VENDA_CONFERI_ESTOQ").error("Transaction (Process ID 57) was deadlocked").once();
    e.verificacaoAbrir();
    EXPECT_TRUE(Verificacao.VendaVerificada);   // the three checks that need a release passed
    const std::vector<QVariant> linhaE = {"E", "Estoque", "N", "Transaction (Process ID 57) was deadlocked"};
    ASSERT_EQ(e.f.cxGrid4TableView1->rowCount(), 4);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(e.f.cxGrid4TableView1->valor(3, c), linhaE[c]) << c;
    EXPECT_TRUE(e.f.Timer6.isActive()) << "a check that could not run is tried again";

    e.limpar();
    e.tecla(Qt::Key_F10);
    EXPECT_EQ(e.t.operador.last(), QString::fromUtf8("Não foi possível conferir o estoque da venda: Transaction (Process ID 57) was deadlocked"));
    EXPECT_FALSE(e.t.operador.texts().contains("Existem produtos vendidos com estoque insuficiente!"));
    EXPECT_TRUE(ChamadasDesde(e.t.db, e.marca).empty());
    EXPECT_TRUE(e.naTela());

    // The repetition runs the stock check again; it passes and F10 finishes.
    TimerDisparar(&e.f.Timer6);
    EXPECT_EQ(e.chamadas("[VENDA_CONFERI_ESTOQ]"), 1u);
    EXPECT_EQ(e.f.cxGrid4TableView1->valor(3, 2).toString(), "S");
    EXPECT_FALSE(e.f.Timer6.isActive());
    e.tecla(Qt::Key_F10);
    EXPECT_EQ(e.chamadas("[VENDA_FINAL]"), 1u);
    EXPECT_FALSE(Venda.VendaAberta) << e.falhas().toStdString();
    }

    // A real shortage still refuses with its own message.
    EstradaFalha curta;
    curta.t.db.proc("VENDA_CONFERI_ESTOQ").outputs({{"CHE", "N"}, {"MEN", "Sem estoque do item 1"}});
    curta.verificacaoAbrir();
    curta.tecla(Qt::Key_F10);
    EXPECT_EQ(curta.t.operador.last(), "Existem produtos vendidos com estoque insuficiente!");
    EXPECT_EQ(curta.chamadas("[VENDA_FINAL]"), 0u);
}

TEST(EstradaFalhas, AFailureBeforeTheServerFinishesLeavesF10Ready)
{
    for (const char* trecho : {"and CANCEL='N' and SAIDPRODQUANT = 0", "From SAIDA_PROD_ENT", "Update SAIDA set SAIDOBS"}) {
        SCOPED_TRACE(trecho);
        EstradaFalha e;
        e.verificacaoAbrir();
        e.t.db.on(QLatin1String(trecho)).error("Connection reset by peer").once();
        e.limpar();
        e.tecla(Qt::Key_F10);
        // The observation is on the sale's road: its dropped link is told as not written.
        const QString dito = std::string_view(trecho).starts_with("Update SAIDA") ? QString::fromUtf8("a observação da venda não foi gravado")
                                                                                : QStringLiteral("Connection reset by peer");
        EXPECT_TRUE(e.t.operador.last().contains(dito)) << e.falhas().toStdString();
        EXPECT_EQ(e.chamadas("[VENDA_FINAL]"), 0u);
        EXPECT_FALSE(Finalizacao.VendaFinalizando);
        EXPECT_TRUE(e.naTela());

        // F10 again runs the whole finishing once.
        e.limpar();
        e.tecla(Qt::Key_F10);
        EXPECT_EQ(e.chamadas(trecho), 1u);
        EXPECT_EQ(e.chamadas("[VENDA_FINAL]"), 1u);
        EXPECT_EQ(e.chamadas("[SP_CAIXA_RECEB_VENDAS_TITUTOS]"), 1u);
        EXPECT_FALSE(Venda.VendaAberta) << e.falhas().toStdString();
    }
}

TEST(EstradaFalhas, AFinishingWithoutAnswerAsksTheServerBeforeFinishingAgainOrCancelling)
{
    struct Caso {
        bool comitou;           // the server committed the finishing before the link dropped
        int finais;             // VENDA_FINAL calls the server holds in the end
    };
    const QString leitura = QStringLiteral("Select S.VENDSTAT,S.CANCELADO,S.ENVFIN,S.FATSN,S.CLIECODIGO,S.VALJURO,S.VALDESCADI,T.GERVEND,CX.CODIGO CAIXA,CX.EMPCOD CAIXAEMP,\n"
                                           "((S.SAIDVALPROD+S.VALFRETCOB+S.TOTSERV+S.VALJURO)-(S.VALDESCADI+S.VALHAVER)) TOTAL,PS.PARCELAS,PS.PARCVAL\n"
                                           "From SAIDA S left join TIPO_SAIDA T on T.TIPSAID=S.SAIDTIP\n"
                                           "outer apply (Select top 1 CP.CODIGO,CP.EMPCOD From CAIXA_RECEB_PEDIDO CP Where "
                                           "CP.CODVEN=S.PEDIDO and CP.EMPVEN=S.EMPCODIGO and CP.CANCELADO='N' order by CP.CODIGO desc) CX\n"
                                           "outer apply (Select count(*) PARCELAS,isnull(sum(P.PARCVAL),0) PARCVAL From PARCELSAIDA P Where "
                                           "P.EMPCODIGO=S.EMPCODIGO and P.PEDIDO=S.PEDIDO) PS\n"
                                           "Where S.EMPCODIGO=2 and S.PEDIDO=15");
    for (const Caso c : {Caso{true, 1}, Caso{false, 1}}) {
        SCOPED_TRACE(c.comitou);
        EstradaFalha e;
        FakeDatabase& db = e.t.db;
        if (c.comitou) db.proc("VENDA_FINAL").lost().once();
        else db.proc("VENDA_FINAL").dropped().once();
        // The server is read before the finishing, and cannot be read after it, the finishing's token neither.
        VendaServidorResponder(db, 15, [&db](VendaServidorLinha& l) { l.falha = !db.callsTo("VENDA_FINAL").empty(); });
        db.on(kChecagemToken).dropped().once();
        e.verificacaoAbrir();
        e.t.operador.clear();
        e.tecla(Qt::Key_F10);
        EXPECT_EQ(e.t.operador.last(), QString::fromUtf8("A conexão com o servidor caiu e não foi possível saber se a finalização da VENDA Nº 15 "
                                                         "foi gravado(a). Nada será repetido antes de conferir o que o servidor tem.\r"
                                                         "Tecle F10 para consultar o servidor antes de uma nova tentativa."));
        EXPECT_TRUE(e.naTela());
        EXPECT_FALSE(Finalizacao.VendaFinalizando);
        EXPECT_FALSE(e.f.TimerAterar.isActive()) << "the open-sale signal belongs to an open sale";
        EXPECT_TRUE(e.t.operador.dialogs().empty());

        // Still unreadable: neither F10 nor F11 does anything but ask.
        const size_t antes = db.calls().size();
        e.t.operador.clear();
        e.tecla(Qt::Key_F10);
        e.tecla(Qt::Key_F11);
        QStringList depois;
        for (size_t i = antes; i < db.calls().size(); ++i) depois << db.calls()[i].sql;
        EXPECT_EQ(depois, (QStringList{leitura, leitura}));
        ASSERT_EQ(e.t.operador.texts().size(), 2);
        EXPECT_EQ(e.t.operador.texts()[0], QString::fromUtf8("Não foi possível consultar se VENDA Nº 15 foi finalizada: Communication link failure\r"
                                                             "Nada foi feito; tente de novo."));
        EXPECT_TRUE(e.naTela());

        // The server answers with what it holds.
        VendaServidorResponder(db);
        e.t.operador.clear();
        if (c.comitou) {
            // Finished: F11 cancels nothing, F10 goes on after the finishing.
            e.tecla(Qt::Key_F11);
            EXPECT_EQ(e.t.operador.last(), QString::fromUtf8("VENDA Nº 15 já foi finalizada e não pode ser cancelada.\r"
                                                             "Tecle F10 para concluí-la."));
            EXPECT_EQ(e.chamadas("VENDSTAT='S'") + e.chamadas("VENDA_CANCELAR"), 0u);
            EXPECT_TRUE(e.naTela());
        }
        e.tecla(Qt::Key_F10);
        EXPECT_EQ(db.committed("VENDA_FINAL"), c.finais);
        EXPECT_EQ(db.committed("SP_CAIXA_RECEB_VENDAS_TITUTOS"), 1);
        EXPECT_EQ(db.committed("EXEC CAIXA_RECEB_INICIO_VENDA_JSON"), 1);
        EXPECT_EQ(e.t.operador.dialogs(), (std::vector<QString>{"TFCupomSATC", "TFContImpVendas"}));
        EXPECT_FALSE(Venda.VendaAberta) << e.falhas().toStdString();
        EXPECT_EQ(Sessao.VendaPedido, "0");
    }
}

TEST(EstradaFalhas, AStepAfterTheFinishingThatFailsIsToldAndRunAgainByF10)
{
    struct Caso {
        const char* trecho;
        const char* passo;
        size_t titulos, cupons;   // calls in all, the failed one included
    };
    const Caso casos[] = {
        {"CODIGO=278", "os títulos a receber não foram gerados", 1, 1},
        {"[SP_CAIXA_RECEB_VENDAS_TITUTOS]", "os títulos a receber não foram gerados", 2, 1},
        {"CAIXA_RECEB_INICIO_VENDA_JSON", "o cupom fiscal não foi iniciado", 1, 2},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.trecho);
        EstradaFalha e;
        e.verificacaoAbrir();
        // Refused by the server: nothing of it stays.
        e.t.db.on(QLatin1String(c.trecho)).error("Deadlock victim").once();
        e.limpar();
        e.t.operador.clear();
        e.tecla(Qt::Key_F10);
        EXPECT_EQ(e.t.operador.last(), QString::fromUtf8("VENDA Nº 15 foi finalizada, mas %1: Deadlock victim\rTecle F10 para tentar de novo.")
                                           .arg(QString::fromUtf8(c.passo)));
        // Nothing after the failed step ran, nothing claims the sale done.
        EXPECT_TRUE(e.t.operador.dialogs().empty());
        if (c.cupons == 1) EXPECT_EQ(e.chamadas("CAIXA_RECEB_INICIO_VENDA_JSON"), 0u);
        EXPECT_TRUE(e.naTela());
        EXPECT_FALSE(e.f.TimerAterar.isActive()) << "a finished sale is no open sale";

        // F11 cancels nothing of a finished sale and keeps it; F10 runs what is missing, once.
        e.tecla(Qt::Key_F11);
        EXPECT_EQ(e.t.operador.last(), QString::fromUtf8("VENDA Nº 15 já foi finalizada e não pode ser cancelada.\r"
                                                         "Tecle F10 para concluí-la."));
        EXPECT_EQ(e.chamadas("VENDSTAT='S'") + e.chamadas("VENDA_CANCELAR"), 0u);
        EXPECT_TRUE(e.naTela());
        e.tecla(Qt::Key_F10);
        EXPECT_EQ(e.chamadas("[VENDA_FINAL]"), 1u);
        EXPECT_EQ(e.chamadas("Update SAIDA set SAIDOBS"), 1u);
        EXPECT_EQ(e.chamadas("[SP_CAIXA_RECEB_VENDAS_TITUTOS]"), c.titulos);
        EXPECT_EQ(e.chamadas("CAIXA_RECEB_INICIO_VENDA_JSON"), c.cupons);
        EXPECT_EQ(e.t.operador.dialogs(), (std::vector<QString>{"TFCupomSATC", "TFContImpVendas"}));
        EXPECT_FALSE(Venda.VendaAberta) << e.falhas().toStdString();
    }
}

TEST(EstradaFalhas, TheCustomerChangesOnScreenOnlyAfterTheSaleHeaderTookIt)
{
    EstradaFalha e;
    e.t.db.proc("SP_PESQUISAS_CADASTROS").rows({"CLIECODIGO", "CLIENOME", "DOC"}, {{43, "JOSE", ""}});
    e.t.db.on("CLIESITUACAO NOT IN('E') and CLIECODIGO=43").row({"CLIENOME"}, {"JOSE"});
    e.t.db.on("WHERE CLIECODIGO=43 AND CLIESITUACAO<>'E'")
        .row({"nome", "fone", "nascimento", "CLIEOBS", "classif", "limit", "CLIESITUACAO", "lib", "DOC", "NDOC", "cred"},
             {"JOSE", "", QDate(1970, 3, 1), "", "", "0", "A", "N", "", "C.P.F.", "0"});
    e.t.db.on("Update SAIDA set CLIECODIGO=43").error("Lock request time out period exceeded").once();
    e.f.cxCurrencyEdit1->setText("42");
    const QString memo = e.f.cxMemo1->toPlainText();
    e.limpar();
    e.f.ComboBox2->setEditText("jose");
    QTest::keyClick(e.f.ComboBox2->lineEdit(), Qt::Key_Return);

    EXPECT_EQ(e.t.operador.last(), QString::fromUtf8("O cliente da venda não foi alterado: Lock request time out period exceeded"));
    EXPECT_EQ(Sessao.ClienteCodigo, "42");
    EXPECT_EQ(ClienteVenda.ClienteEscolhido, "42");
    EXPECT_EQ(e.f.cxCurrencyEdit1->text(), "42");
    EXPECT_EQ(e.f.cxMemo1->toPlainText(), memo);
    EXPECT_EQ(e.chamadas("WHERE CLIECODIGO=43 AND CLIESITUACAO<>'E'"), 0u) << "the new customer's data are not shown";
    EXPECT_EQ(e.chamadas("SP_VENDA_SOMA_PRODUTO_SERVICO_JSON"), 0u);

    // The sale goes on with the customer its header holds.
    e.limpar();
    e.verificacaoAbrir();
    EXPECT_EQ(ChamadasDesde(e.t.db, e.marca, "[VENDA_VERIF_CLIE]").at(0).input("CLI").toInt(), 42);
    EXPECT_TRUE(ChamadasDesde(e.t.db, e.marca, "sp_venda_verificacao_descontos_json").at(0).sql.contains("\"cli\": 42,"));

    // Enter again: the header first, then the screen.
    e.limpar();
    e.f.ComboBox2->setEditText("jos");
    QTest::keyClick(e.f.ComboBox2->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(Sessao.ClienteCodigo, "43") << e.falhas().toStdString();
    QStringList s;
    for (const FakeCall& c : ChamadasDesde(e.t.db, e.marca)) s << c.sql;
    const auto pos = [&](const char* trecho) {
        for (int i = 0; i < s.size(); ++i)
            if (s[i].contains(QLatin1String(trecho))) return i;
        return -1;
    };
    ASSERT_GE(pos("Update SAIDA set CLIECODIGO=43 Where PEDIDO=15 and EMPCODIGO=2"), 0);
    EXPECT_LT(pos("Update SAIDA set CLIECODIGO=43"), pos("WHERE CLIECODIGO=43 AND CLIESITUACAO<>'E'"));
    EXPECT_EQ(e.f.cxCurrencyEdit1->text(), "43");
}

TEST(EstradaFalhas, AScreenResetThatCannotReadTheDefaultTypeStillClearsTheSaleAndSaysSo)
{
    EstradaFalha e;
    e.verificacaoAbrir();
    e.t.db.on("From USUARIO,TIPO_SAIDA").error("Timeout expired");
    e.f.cxMemo3->setPlainText("Entregar à tarde");
    QString naImpressao;
    e.t.operador.onModal("TFContImpVendas", [&](QDialog&) {
        naImpressao = e.falhas();
        return 1;
    });
    e.tecla(Qt::Key_F10);
    EXPECT_EQ(e.chamadas("[VENDA_FINAL]"), 1u);
    EXPECT_TRUE(naImpressao.endsWith(QString::fromUtf8("A tela foi limpa, mas o tipo de venda padrão não pôde ser lido: Timeout expired")))
        << naImpressao.toStdString();
    EXPECT_TRUE(e.f.cxMemo3->toPlainText().isEmpty());
    EXPECT_EQ(e.f.cxPageControl2->currentWidget(), e.f.cxTabSheet3);
    EXPECT_EQ(e.f.cxGrid2TableView1->rowCount(), 0);
    EXPECT_EQ(e.f.cxGrid4TableView1->rowCount(), 0);
    EXPECT_TRUE(e.f.ComboBox2->currentText().isEmpty());
    EXPECT_EQ(Sessao.VendaPedido, "0");
}

// A release granted for a sale whose re-verification finds a shortage, or
// cannot check the stock, does not finish it.
TEST(EstradaFalhas, AReleaseDoesNotFinishASaleTheReverificationFindsShortOfStock)
{
    for (const bool erro : {false, true}) {
        SCOPED_TRACE(erro);
        EstradaFalha e;
        // Not verified when the page is shown; released, then checked again.
        e.t.db.on("sp_venda_verificacao_descontos_json").row({"che", "men"}, {"N", "Desconto acima do permitido"}).once();
        if (erro) e.t.db.proc("VENDA_CONFERI_ESTOQ").error("Deadlock victim");
        else e.t.db.proc("VENDA_CONFERI_ESTOQ").outputs({{"CHE", "N"}, {"MEN", "Sem estoque"}});
        e.t.db.proc("VENDA_CONFERI_ESTOQ").outputs({{"CHE", "S"}, {"MEN", ""}}).once();
        e.t.operador.onModal("TFSolicitLiberaV", [](QDialog&) {
            SolicitLiberaV.LiberacaoResultado = "S";
            return 1;
        });
        e.verificacaoAbrir();
        ASSERT_FALSE(Verificacao.VendaVerificada);
        e.t.operador.clear();
        e.tecla(Qt::Key_F10);
        EXPECT_EQ(e.t.operador.dialogs(), std::vector<QString>{"TFSolicitLiberaV"});
        EXPECT_EQ(e.t.operador.last(), erro ? QString::fromUtf8("Não foi possível conferir o estoque da venda: Deadlock victim")
                                            : QString::fromUtf8("Existem produtos vendidos com estoque insuficiente!"));
        EXPECT_EQ(e.chamadas("[VENDA_FINAL]") + e.chamadas("Update SAIDA set SAIDOBS"), 0u);
        EXPECT_TRUE(e.naTela());
        EXPECT_FALSE(Finalizacao.VendaFinalizando);
    }
}

// "Entregar Produtos" with a sale open: the sale's header takes the delivered
// sale's customer first; when it does not, the counter keeps the customer the
// header holds and no delivery is set.
TEST(EstradaFalhas, DeliveringAnEarlierSaleChangesTheCustomerOnlyAfterTheHeaderTookIt)
{
    EstradaFalha e;
    e.t.db.on("CLIESITUACAO NOT IN('E') and CLIECODIGO=8").row({"CLIENOME"}, {"JOAO"});
    e.t.db.on("WHERE CLIECODIGO=8 AND CLIESITUACAO<>'E'")
        .row({"nome", "fone", "nascimento", "CLIEOBS", "classif", "limit", "CLIESITUACAO", "lib", "DOC", "NDOC", "cred"},
             {"JOAO", "", QDate(1970, 3, 1), "", "", "0", "A", "N", "", "C.P.F.", "0"});
    e.t.db.on("Update SAIDA set CLIECODIGO=8").error("Lock request time out period exceeded").once();
    // The search hands over the earlier sale 20 and its customer 8, as its menu does.
    e.t.operador.onModal("TFPesqV", [](QDialog&) {
        Venda.VendaFuturaPedido = 20;
        Sessao.ClienteCodigo = "8";
        return int(QDialog::Rejected);
    });
    e.f.cxCurrencyEdit1->setText("42");
    e.f.SBPesqVend->click();
    EXPECT_EQ(e.t.operador.last(), QString::fromUtf8("O cliente da venda não foi alterado: Lock request time out period exceeded"));
    EXPECT_EQ(Sessao.ClienteCodigo, "42");
    EXPECT_EQ(ClienteVenda.ClienteEscolhido, "42");
    EXPECT_EQ(Venda.VendaFuturaPedido, 0);
    EXPECT_EQ(e.f.cxCurrencyEdit1->text(), "42");

    // Again, and the header takes it.
    e.f.SBPesqVend->click();
    EXPECT_EQ(e.t.db.callsWith("Update SAIDA set CLIECODIGO=8 Where PEDIDO=15 and EMPCODIGO=2").size(), 2u);
    EXPECT_EQ(Sessao.ClienteCodigo, "8");
    EXPECT_EQ(Venda.VendaFuturaPedido, 20);
}

// The item list read again (a click on its caption) while the server fails:
// the lines read last stay, marked as not current, and the operator is told.
TEST(EstradaFalhas, AnItemListThatCannotBeReadAgainKeepsItsLinesAndSaysSo)
{
    EstradaFalha e;
    ASSERT_EQ(e.f.cxGrid2TableView1->rowCount(), 1);
    const QString lista = QStringLiteral("SELECT 'V' TIPO, S.ITEM");
    e.t.db.on(lista).row({"TIPO", "ITEM", "PRODUTO", "PRODCODBARRA", "DESCRICAO", "SAIDPRODQUANT", "SAIDPRODVALUN", "VLRTOTAL"},
                         {"V", 1, 77, "789", "TINTA BRANCA", "3", "100", "300"});
    e.t.db.on(lista).error("Servidor fora do ar").once();
    e.t.operador.clear();
    QTest::mouseClick(e.f.dxLayoutControl1Item7, Qt::LeftButton);
    EXPECT_EQ(e.f.cxGrid2TableView1->rowCount(), 1);
    EXPECT_TRUE(e.f.cxGrid2->property("desatualizada").toBool());
    EXPECT_TRUE(e.falhas().contains(QString::fromUtf8("A lista de itens não pôde ser lida de novo: Servidor fora do ar"))) << e.falhas().toStdString();

    // Read again when the server answers: current.
    QTest::mouseClick(e.f.dxLayoutControl1Item7, Qt::LeftButton);
    EXPECT_EQ(e.f.cxGrid2TableView1->rowCount(), 1);
    EXPECT_FALSE(e.f.cxGrid2->property("desatualizada").toBool());
}

// A sale type that skips the payment page records the payment again on the
// way to the verification page; when its instalments cannot be read back,
// F10 reads them again before finishing and finishes nothing while it cannot.
TEST(EstradaFalhas, F10FinishesNothingOnInstalmentsThatCouldNotBeReadAgain)
{
    EstradaFalha e;
    e.verificacaoAbrir();
    ASSERT_TRUE(Venda.PagamentoGravado);
    Venda.Tipo.TipoVendaDireta = "S";
    e.tecla(Qt::Key_F9);
    ASSERT_EQ(e.f.cxPageControl2->currentWidget(), e.f.cxTabSheet4);
    e.f.BBAnterior->click();
    ASSERT_EQ(e.f.cxPageControl2->currentWidget(), e.f.cxTabSheet3);

    const QString lista = QStringLiteral("From PARCELSAIDA WITH (NOLOCK) LEFT JOIN");
    e.t.db.on(lista).error("Communication link failure").once();
    e.t.operador.clear();
    e.tecla(Qt::Key_F10);
    ASSERT_EQ(e.f.cxPageControl2->currentWidget(), e.f.cxTabSheet5) << e.falhas().toStdString();
    EXPECT_TRUE(e.f.cxGrid1->property("desatualizada").toBool());
    EXPECT_EQ(e.f.cxGrid1TableView2->rowCount(), 3);
    EXPECT_TRUE(e.falhas().contains(QString::fromUtf8("A lista de parcelas não pôde ser lida de novo: Communication link failure")))
        << e.falhas().toStdString();

    // Still unreadable: no question, nothing finished.
    e.t.db.on(lista).error("Communication link failure").once();
    e.t.operador.clear();
    e.tecla(Qt::Key_F10);
    EXPECT_EQ(e.chamadas("[VENDA_FINAL]"), 0u);
    EXPECT_TRUE(e.t.operador.questions().empty());
    EXPECT_EQ(e.t.operador.last(), QString::fromUtf8("A lista de parcelas não está atual: nada é feito antes de lê-la de novo do servidor. "
                                                     "Tente de novo."));
    EXPECT_TRUE(e.naTela());
    EXPECT_FALSE(Finalizacao.VendaFinalizando);

    // Read again, then finished once.
    e.tecla(Qt::Key_F10);
    EXPECT_EQ(e.chamadas("[VENDA_FINAL]"), 1u);
    EXPECT_FALSE(Venda.VendaAberta) << e.falhas().toStdString();
}

// A finishing without answer that the next F10 finds still open on the
// server gives the page back: "Retorna para Venda" and F9 work again, and the
// checks run again when the verification page comes back.
TEST(EstradaFalhas, AFinishingWithoutAnswerFoundOpenGivesBackTheReturnAndTheChecks)
{
    EstradaFalha e;
    FakeDatabase& db = e.t.db;
    bool servidorFora = true;
    db.proc("VENDA_FINAL").dropped().once();
    VendaServidorResponder(db, 15, [&](VendaServidorLinha& l) { l.falha = servidorFora && !db.callsTo("VENDA_FINAL").empty(); });
    db.on(kChecagemToken).dropped().once();
    e.verificacaoAbrir();
    e.tecla(Qt::Key_F10);
    ASSERT_EQ(VidaEstado(), EstadoVenda::Finalizando) << e.falhas().toStdString();
    EXPECT_FALSE(e.f.BBRetornaPag->isEnabled());
    EXPECT_FALSE(e.f.Timer6.isActive());
    e.tecla(Qt::Key_F9);
    EXPECT_TRUE(e.naTela()) << "nothing leaves the page while the finishing is unknown";

    // The server answers: the sale is open. The operator does not confirm.
    servidorFora = false;
    e.t.operador.clear();
    e.t.operador.answer(false);
    e.tecla(Qt::Key_F10);
    EXPECT_EQ(e.t.operador.questions(), std::vector<QString>{"Deseja Confimar esta VENDA?"}) << e.falhas().toStdString();
    EXPECT_NE(VidaEstado(), EstadoVenda::Finalizando);
    EXPECT_TRUE(e.naTela());
    EXPECT_TRUE(e.f.BBRetornaPag->isEnabled());
    EXPECT_EQ(db.committed("VENDA_FINAL"), 0);

    // F9 goes back to the payment; F10 there runs the checks again.
    e.tecla(Qt::Key_F9);
    ASSERT_EQ(e.f.cxPageControl2->currentWidget(), e.f.cxTabSheet4);
    e.limpar();
    db.on("sp_venda_verificacao_descontos_json").row({"che", "men"}, {"N", "Desconto acima do permitido"}).once();
    e.tecla(Qt::Key_F10);
    ASSERT_EQ(e.f.cxPageControl2->currentWidget(), e.f.cxTabSheet5) << e.falhas().toStdString();
    EXPECT_EQ(e.chamadas("sp_venda_verificacao_descontos_json"), 1u);
    EXPECT_FALSE(Verificacao.VendaVerificada);
    EXPECT_TRUE(e.f.Timer6.isActive()) << "an unverified sale is checked again";
    TimerDisparar(&e.f.Timer6);
    EXPECT_TRUE(Verificacao.VendaVerificada);

    // "Retorna para Venda" too, and back; F10 then finishes once.
    e.f.BBRetornaPag->click();
    ASSERT_EQ(e.f.cxPageControl2->currentWidget(), e.f.cxTabSheet4);
    e.tecla(Qt::Key_F10);
    ASSERT_EQ(e.f.cxPageControl2->currentWidget(), e.f.cxTabSheet5) << e.falhas().toStdString();
    e.tecla(Qt::Key_F10);
    EXPECT_EQ(db.committed("VENDA_FINAL"), 1);
    EXPECT_FALSE(Venda.VendaAberta) << e.falhas().toStdString();
}

// The payment's instalments whose write dropped before its commit: the screen
// kept showing the ones it had, the server holds none. F10 compares the
// server's instalments with the screen's and stops on the payment page
// without finishing or writing anything; paid again, the sale is finished.
TEST(EstradaFalhas, F10StopsWhenTheServerLostTheInstalmentsTheScreenShows)
{
    EstradaFalha e;
    e.t.db.on("sp_venda_pagamento_json").dropped().once();
    e.verificacaoAbrir();
    ASSERT_EQ(e.t.db.committed("sp_venda_pagamento_json"), 0);
    ASSERT_TRUE(Pagamento.VendaTemParcelas);
    ASSERT_EQ(Pagamento.VendaValorPago, Money(300));

    e.t.operador.clear();
    e.limpar();
    e.tecla(Qt::Key_F10);
    EXPECT_EQ(e.t.operador.last(), QString::fromUtf8("As parcelas de VENDA Nº 15 no servidor (R$ 0,00 para o total de R$ 300,00) não conferem "
                                                     "com as da tela (R$ 300,00) e foram lidas de novo.\rConfira o pagamento e tecle F10 de novo."));
    EXPECT_EQ(e.f.cxPageControl2->currentWidget(), e.f.cxTabSheet4);
    EXPECT_EQ(e.chamadas("[VENDA_FINAL]") + e.chamadas("Update SAIDA set SAIDOBS") + e.chamadas("SP_CAIXA_RECEB_VENDAS_TITUTOS"), 0u);
    EXPECT_TRUE(Venda.VendaAberta);

    // Paid again, the server holds the instalments and F10 finishes the sale.
    e.f.cxComboBox3->setCurrentText("CARTAO");
    e.f.cxButtonEdit1->setText("3X");
    emit e.f.cxButtonEdit1->returnPressed();
    ASSERT_EQ(e.t.db.committed("sp_venda_pagamento_json"), 1);
    e.tecla(Qt::Key_F10);
    ASSERT_EQ(e.f.cxPageControl2->currentWidget(), e.f.cxTabSheet5) << e.falhas().toStdString();
    e.tecla(Qt::Key_F10);
    EXPECT_EQ(e.chamadas("[VENDA_FINAL]"), 1u);
    EXPECT_FALSE(Venda.VendaAberta) << e.falhas().toStdString();
}
