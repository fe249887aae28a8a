// Removing lines and units of the open sale, consignment returns and the
// quantity dialog, against the fake database.
#include "core/Sessao.h"
#include "VendaServidorTeste.h"
#include "core/UDM1.h"
#include "platform/ui/Ui.h"
#include "sale/UDMPE.h"
#include "sale/UExcItemConsigna.h"
#include "sale/UExcProd.h"
#include "sale/UExcluirItem.h"
#include "sale/UInformarQauntidade.h"
#include "sale/UTabelaModelo.h"
#include "sale/UVendaEstado.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ModulosTeste.h"
#include "tests/support/ScriptedResponder.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Each test gets a fake database, a scripted operator and a fresh session, with DM1 and DMPE
// installed for the fixture's life. The counters record how often the sale's totalling and
// sale-deletion hooks are called.
struct Remocao : ::testing::Test {
    FakeDatabase db;
    ScriptedResponder operador;
    SessaoNova sessao;
    ModuloGlobal<TDM1> dm{DM1};
    ModuloGlobal<TDMPE> pe{DMPE};
    int totais = 0, excluidas = 0;
    Remocao()
    {
        // Each dialog module's global state is reset, so a flag such as ExcProdConfirmado left by
        // another test cannot make an assertion pass.
        VendaEstadoReiniciar();
        ExcProdReiniciar();
        ExcItemConsignaReiniciar();
        InformarQauntidadeReiniciar();
        // Company 1, user 7 and order 1500 are the values the expected SQL carries as EMPCODIGO=1
        // and PEDIDO=1500.
        Sessao.EmpresaCodigo = 1;
        Sessao.UsuarioCodigo = 7;
        Sessao.VendaPedido = "1500";
        Venda.VendaTipo = "4";
        // The hooks are emptied before the counters are attached, so no hook set by another test
        // is still called.
        ItensAtualizacao = {};
        ItensAtualizacao.VendaSomarProduto = [this] { ++totais; };
        ItensAtualizacao.VendaExcluir = [this] { ++excluidas; };
    }
    ~Remocao() override
    {
        // The hooks capture this fixture, so they are dropped before it dies; the module pointers
        // are cleared with them.
        ItensAtualizacao = {};
        DMPE = nullptr;
        DM1 = nullptr;
    }
    // The barcode lookup for barra answers with the product code.
    void produto(const QString& barra, int codigo)
    {
        db.on("PRODCODBARRA='" + barra + "'").row({"PRODUTO"}, {codigo});
    }
    // The live line of the product; the unit's update finds it as read.
    void linha(int item, const char* quantidade = "2")
    {
        // The lowest live line answers item and quantity, and the guarded unit update reports one
        // row changed, as if its quantity condition still held.
        db.on("MIN(ITEM)").row({"ITEM", "SAIDPRODQUANT"}, {item, quantidade});
        db.on("Update SAIDA_PROD Set SAIDPRODQUANT=SAIDPRODQUANT-1").affected(1);
    }
};

} // namespace

// With sizes on, 0001203 splits into the barcode 12, without its leading zeros, which gives
// product 801, and the size 03 taken from the last two digits.
TEST_F(Remocao, ScanWithSizesRemovesOneUnitOfThatSize)
{
    db.on("FROM PARAMPROG").row({"PEDIDOCOMGRADE"}, {"S"});
    produto("12", 801);
    linha(3);
    TFExcProd f;
    f.FormShow();
    f.cxTextEdit1->setText("0001203");
    ASSERT_TRUE(f.SBConfClick());

    EXPECT_EQ(f.Produto, 801);
    EXPECT_EQ(f.Grade, "03");
    // The line hit is the lowest live ITEM of the product in this order.
    EXPECT_EQ(db.callsWith("MIN(ITEM)").at(0).sql,
              "Select ITEM,SAIDPRODQUANT From SAIDA_PROD Where EMPCODIGO=1 and PEDIDO=1500 and ITEM=(Select MIN(ITEM) ITEM From "
              "SAIDA_PROD Where EMPCODIGO=1 and PEDIDO=1500 and PRODUTO=801 and CANCEL='N')");
    const auto u = db.callsWith("Update SAIDA_PROD Set");
    ASSERT_EQ(u.size(), 1u);
    // The update applies only while the quantity is still the 2 that was read. The size column
    // moves only if that update touched one row (@N=1), and the line is deleted once its quantity
    // reaches zero.
    EXPECT_TRUE(u[0].sql.contains("SAIDPRODQUANT=SAIDPRODQUANT-1,QUANTEST=QUANTEST-1 Where EMPCODIGO=1 and PEDIDO=1500 and ITEM=3 and SAIDPRODQUANT=2"));
    EXPECT_TRUE(u[0].sql.contains("IF @N=1 Update SAIDA_PROD_GRAD Set GRADE3 = GRADE3 - 1 where EMPCODIGO=1 and PEDIDO = 1500 and ITEM = 3"));
    EXPECT_TRUE(u[0].sql.contains("delete from SAIDA_PROD Where EMPCODIGO=1 and PEDIDO=1500 and ITEM=3 and SAIDPRODQUANT<=0"));
    // When confirmed, the field is emptied for the next scan and the sale is totalled once.
    EXPECT_TRUE(ExcProd.ExcProdConfirmado);
    EXPECT_TRUE(f.cxTextEdit1->text().isEmpty());
    EXPECT_EQ(totais, 1);
}

// A 12-digit code is looked up among per-size codes with a zero in front, so 123456789012 becomes
// 0123456789012. The answer's product 00045 is found as barcode 45, and its size 07 picks the
// GRADE7 column.
TEST_F(Remocao, PerSizeCodeIsLookedUpWithALeadingZero)
{
    db.on("FROM PARAMPROG").row({"PEDIDOCOMGRADE"}, {"S"});
    db.on("PRODUTO_GRADE_COD").row({"PRODUTO", "GRADE"}, {"00045", "07"});
    produto("45", 900);
    linha(1);
    TFExcProd f;
    f.FormShow();
    f.cxTextEdit1->setText("123456789012");
    ASSERT_TRUE(f.SBConfClick());
    EXPECT_TRUE(db.callsWith("PRODUTO_GRADE_COD").at(0).sql.endsWith("CODIGO='0123456789012'"));
    EXPECT_EQ(f.Grade, "07");
    EXPECT_TRUE(db.callsWith("Update SAIDA_PROD Set").at(0).sql.contains("GRADE7 = GRADE7 - 1"));
}

// Each case must end in an error box with the given text, with no update and no confirmation.
TEST_F(Remocao, ScanRefusalsChangeNothing)
{
    struct Caso {
        const char* grade;
        const char* codigo;
        const char* mensagem;
    };
    const std::vector<Caso> casos{
        {"S", "99999", "A Grade deve ser informada!"},
        {"S", "0001214", "Grade inválida!"},
        {"S", "AB12C03", "Produto Não Cadastrado!"},
        {"S", "000990103", "Produto Não Cadastrado!"},
        {"S", "123456789012", "Produto Não Cadastrado!"},
        {"N", "D'Ávila", "Produto Não Cadastrado!"},
        {"N", "789", "Este Produto Não Consta na Venda!"},
        {"S", "0001201", "Este Produto Não Consta na Venda!"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.codigo);
        // Rules, calls and messages are cleared per case so that each case stands alone.
        db.clearRules();
        db.clearCalls();
        operador.clear();
        db.on("FROM PARAMPROG").row({"PEDIDOCOMGRADE"}, {c.grade});
        produto("12", 801);
        produto("99999", 802);
        produto("789", 803);
        // A null item means no live line of the product in the order.
        db.on("MIN(ITEM)").row({"ITEM"}, {QVariant()});
        TFExcProd f;
        f.FormShow();
        f.cxTextEdit1->setText(c.codigo);
        EXPECT_FALSE(f.SBConfClick());
        EXPECT_EQ(operador.last(), QString::fromUtf8(c.mensagem));
        EXPECT_EQ(operador.messages().back().icone, ui::Icone::Erro);
        EXPECT_TRUE(db.callsWith("Update SAIDA_PROD").empty());
        EXPECT_FALSE(ExcProd.ExcProdConfirmado);
    }
}

// Each quote in the scanned text is doubled, so the whole text stays one SQL literal.
TEST_F(Remocao, ScannedTextReachesSqlQuoted)
{
    db.on("FROM PARAMPROG").row({"PEDIDOCOMGRADE"}, {"N"});
    TFExcProd f;
    f.FormShow();
    f.cxTextEdit1->setText(QString::fromUtf8("D'Ávila'; drop table X --"));
    EXPECT_FALSE(f.SBConfClick());
    EXPECT_EQ(db.callsWith("PRODCODBARRA").at(0).sql,
              QString::fromUtf8("Select PRODUTO From PRODUTO  Where PRODCODBARRA='D''Ávila''; drop table X --'"));
}

TEST_F(Remocao, ClosingAfterRemovingTheLastLineDeletesTheSale)
{
    db.on("FROM PARAMPROG").row({"PEDIDOCOMGRADE"}, {"N"});
    produto("789", 803);
    linha(1);
    // The refilled list has no rows, so closing counts as emptying the sale.
    db.on("FROM SAIDA_PROD S").rows({"TIPO", "ITEM"}, {});
    operador.onModal("TFExcProd", [](QDialog& d) {
        auto& f = static_cast<TFExcProd&>(d);
        f.FormShow();
        f.cxTextEdit1->setText("789");
        f.SBConfClick();
        return int(QDialog::Rejected);
    });
    ExcluirProdutoAbrir(nullptr);
    EXPECT_EQ(db.callsWith("FROM SAIDA_PROD S").size(), 1u);   // the list refilled
    // The sale-deletion hook fires once, after the last line has gone.
    EXPECT_EQ(excluidas, 1);
}

TEST_F(Remocao, ItemRemovalAsksAndObeysTheServer)
{
    db.proc("SP_VENDA_PRODUTO_ITEM_EXCLUIR").outputs({{"CHE", "N"}, {"MEN", "Item faturado"}});
    // Declining the question sends nothing to the server.
    operador.answer(false);
    EXPECT_FALSE(ItemExcluir({4, 801, "D"}));
    EXPECT_EQ(operador.questions().at(0), "Deseja mesmo Excluir este item?");
    EXPECT_TRUE(db.callsTo("SP_VENDA_PRODUTO_ITEM_EXCLUIR").empty());

    // Refused: told in the server's words, nothing on the screen changes.
    EXPECT_FALSE(ui::Protegido([] { ItemExcluir({4, 801, "D"}); }));
    const auto c = db.callsTo("SP_VENDA_PRODUTO_ITEM_EXCLUIR").at(0);
    EXPECT_EQ(c.input("ITE").toInt(), 4);
    EXPECT_EQ(c.input("PRO").toInt(), 801);
    EXPECT_EQ(c.input("TIP").toString(), "D");
    EXPECT_EQ(c.input("PED").toInt(), 1500);
    EXPECT_EQ(operador.last(), "Item faturado");
    EXPECT_EQ(Venda.ProcStatus, "N");
    EXPECT_EQ(totais, 0);

    // Accepted: the list is refilled and totalled; lines remain, the payment is recorded again
    int pagamentos = 0;
    // With a payment already recorded, an accepted removal that leaves lines records it again
    // through PagamentoRefazer.
    Venda.PagamentoGravado = true;
    ItensAtualizacao.PagamentoRefazer = [&] {
        ++pagamentos;
        // Recording again replaces the instalments itself: nothing is deleted apart from it.
        EXPECT_TRUE(db.callsWith("DELETE FROM PARCELSAIDA").empty());
    };
    db.proc("SP_VENDA_PRODUTO_ITEM_EXCLUIR").outputs({{"CHE", "S"}, {"MEN", ""}});
    db.on("FROM SAIDA_PROD S").rows({"TIPO", "ITEM"}, {{"V", 1}});
    EXPECT_TRUE(ItemExcluir({4, 801, "V"}));
    EXPECT_EQ(totais, 1);
    EXPECT_EQ(pagamentos, 1);
    EXPECT_EQ(excluidas, 0);

    // The only line: the sale goes
    db.on("FROM SAIDA_PROD S").rows({"TIPO", "ITEM"}, {});
    // When the list comes back empty the sale is deleted, and the payment is not recorded again.
    EXPECT_TRUE(ItemExcluir({1, 801, "V"}));
    EXPECT_EQ(excluidas, 1);
    EXPECT_EQ(pagamentos, 1);

    // A server failure reaches the exception box; the list and totals are
    // read again from the server, and the sale is not deleted
    db.proc("SP_VENDA_PRODUTO_ITEM_EXCLUIR").error("Deadlock");
    db.on("FROM SAIDA_PROD S").rows({"TIPO", "ITEM"}, {{"V", 1}});
    EXPECT_FALSE(ui::Protegido([] { ItemExcluir({1, 801, "V"}); }));
    // totais went from 1 to 3 over the last two removals, while the failure left excluidas
    // unchanged.
    EXPECT_EQ(totais, 3);
    EXPECT_EQ(excluidas, 1);
}

TEST_F(Remocao, ConsignmentReturnsArePendingUntilConfirmed)
{
    const QStringList cols{"EMPCODIGO", "PEDIDO", "PRODUTO", "QTROC", "QUANTI", "DATDEV", "GRADE", "PROCESN",
                           "PRODCODBARRA", "PRODNOME"};
    // Two pending returns: 2.500 of product 801 in size 03 and 1.000 of 802 in size 00.
    db.on("FROM SAIDA_PROD_DEVOL,PRODUTO").rows(cols, {{1, 1500, 801, 1, "2.500", QDateTime(), "03", "N", "12", "Camisa"},
                                                      {1, 1500, 802, 2, "1.000", QDateTime(), "00", "N", "13", "Copo"}});
    db.proc("VENDA_DEV_CONSIGUI").outputs({{"CHE", "N"}, {"RES", "Produto não consta na consignação"}});
    TFExcItemConsigna f;
    f.FormShow();
    EXPECT_EQ(f.cxGrid1DBTableView1->rowCount(), 2);

    f.Edit1->setText("D'Ávila");
    // The refusal's message box takes the focus from the field: that is no
    // second leaving of it, so the product is looked up once.
    for (Qt::FocusReason motivo : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason, Qt::TabFocusReason}) {
        QFocusEvent saida(QEvent::FocusOut, motivo);
        QApplication::sendEvent(f.Edit1, &saida);
    }
    ASSERT_EQ(db.callsTo("VENDA_DEV_CONSIGUI").size(), 1u);
    EXPECT_EQ(operador.messages().size(), 1u);
    const auto p = db.callsTo("VENDA_DEV_CONSIGUI").at(0);
    EXPECT_EQ(p.input("PRO").toString(), QString::fromUtf8("D'Ávila"));
    EXPECT_EQ(p.input("PED").toInt(), 1500);
    EXPECT_EQ(operador.last(), QString::fromUtf8("Produto não consta na consignação"));
    // The refused code stays in the field.
    EXPECT_EQ(f.Edit1->text(), QString::fromUtf8("D'Ávila"));

    f.cxButton1Click();
    EXPECT_TRUE(ExcItemConsigna.ExcluirItemConsignaConfirmado);
    // Both returns in one transaction, each applied only while still pending.
    const auto lotes = db.callsWith("DECLARE @ITEM int,@GRA VARCHAR(2)");
    ASSERT_EQ(lotes.size(), 1u);
    // The batch is compared after SemCondicao with order 1500 and company 1.
    const QString lote = SemCondicao(lotes[0].sql, 1500, 1);
    EXPECT_TRUE(lote.startsWith("SET XACT_ABORT ON\n")) << lote.toStdString();
    EXPECT_TRUE(lote.contains("\nBEGIN TRAN\n"));
    EXPECT_TRUE(lote.endsWith("\nCOMMIT"));
    // The read quantity 2.500 is written as 2.5, and 1.000 as 1 further on.
    EXPECT_TRUE(lote.contains("SELECT @GRA='03',@EMP=1,@COD=1500,@QUA=2.5,@PRO=801"));
    EXPECT_TRUE(lote.contains("IF EXISTS(SELECT 1 FROM SAIDA_PROD_DEVOL WHERE PEDIDO=@COD AND EMPCODIGO=@EMP AND PRODUTO=@PRO AND QTROC=1 AND PROCESN='N')"));
    EXPECT_TRUE(lote.contains("IF @GRA='03' UPDATE SAIDA_PROD_GRAD SET GRADE3=(GRADE3-@QUA)"));
    EXPECT_TRUE(lote.contains("UPDATE SAIDA_PROD_DEVOL SET PROCESN='S' WHERE PEDIDO=@COD AND EMPCODIGO=@EMP AND PRODUTO=@PRO AND QTROC=1"));
    // The returns are written in list order, 801 before 802.
    EXPECT_LT(lote.indexOf("@PRO=801"), lote.indexOf("SELECT @GRA='00',@EMP=1,@COD=1500,@QUA=1,@PRO=802"));
    // Confirming never runs the delete that discards pending returns.
    EXPECT_TRUE(db.callsWith("PROCESN='N' AND EMPCODIGO").empty());
    // A size label the server hands back is a value, never a placeholder of the batch.
    EXPECT_TRUE(ConsignaDevolucaoLote(1, 1500, 801, "%5", "2.5", 1).join('\n').contains("SELECT @GRA='%5',@EMP=1,@COD=1500,@QUA=2.5,@PRO=801"));
}

TEST_F(Remocao, CancellingTheConsignmentDialogDiscardsItsScans)
{
    operador.onModal("TFExcItemConsigna", [](QDialog& d) {
        d.reject();
        return int(QDialog::Rejected);
    });
    ExcluirItensConsignacaoAbrir(nullptr);
    // Cancelling deletes only the pending returns of company 1 and order 1500, and the sale is not
    // totalled again.
    const auto d = db.callsWith("DELETE FROM SAIDA_PROD_DEVOL WHERE PROCESN='N'");
    ASSERT_EQ(d.size(), 1u);
    EXPECT_TRUE(d[0].sql.endsWith("EMPCODIGO=1 AND PEDIDO=1500"));
    EXPECT_EQ(totais, 0);
}

TEST_F(Remocao, QuantityDialogRefusesZero)
{
    operador.onModal("TFInformarQauntidade", [](QDialog& d) {
        auto& f = static_cast<TFInformarQauntidade&>(d);
        f.FormShow();
        // The dialog opens on the quantity passed in, 3, shown with three decimals.
        EXPECT_EQ(f.cxCurrencyEdit1->text(), "3,000");
        f.cxCurrencyEdit1->setText("0");
        // The zero is refused with a message and the dialog stays open for the next entry.
        f.cxButton1Click();
        f.cxCurrencyEdit1->setText("2,5");
        f.cxButton1Click();
        return f.result();
    });
    Money q(3);
    EXPECT_TRUE(QuantidadeInformar(nullptr, "789100", "Copo", q));
    EXPECT_EQ(operador.texts().at(0), "A quantidade deve ser informada!");
    // The accepted 2,5 is returned as 2.5.
    EXPECT_EQ(q, Money::fromString(u"2.5"));

    operador.onModal("TFInformarQauntidade", [](QDialog& d) {
        static_cast<TFInformarQauntidade&>(d).FormShow();
        return int(QDialog::Rejected);
    });
    // A rejected dialog returns false and leaves q as it was.
    EXPECT_FALSE(QuantidadeInformar(nullptr, "789100", "Copo", q));
    EXPECT_EQ(q, Money::fromString(u"2.5"));
}

// The consignment dialog from the sale's button as the operator uses it: a
// code typed with Enter is returned and the list reloads, "Confirmar" clicked
// writes every pending return and keeps them.
TEST_F(Remocao, ConsignmentDialogTypedAndConfirmedFromItsOpener)
{
    const QStringList cols{"EMPCODIGO", "PEDIDO", "PRODUTO", "QTROC", "QUANTI", "DATDEV", "GRADE", "PROCESN",
                           "PRODCODBARRA", "PRODNOME"};
    // The list first answers with one pending return, and after the typed return it answers with
    // two.
    db.on("FROM SAIDA_PROD_DEVOL,PRODUTO").rows(cols, {{1, 1500, 801, 1, "2.500", QDateTime(), "03", "N", "12", "Camisa"}})
        .then().rows(cols, {{1, 1500, 801, 1, "2.500", QDateTime(), "03", "N", "12", "Camisa"},
                            {1, 1500, 802, 2, "1.000", QDateTime(), "00", "N", "13", "Copo"}});
    db.proc("VENDA_DEV_CONSIGUI").outputs({{"CHE", "S"}, {"RES", ""}});
    int linhasAntes = -1, linhasDepois = -1;
    QString campoDepois = "?";
    operador.onModal("TFExcItemConsigna", [&](QDialog& d) {
        d.show();
        d.activateWindow();
        // The window is made active and waited for, so the key clicks reach the focused field.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        auto* campo = d.findChild<QLineEdit*>("Edit1");
        auto* lista = d.findChild<QTableView*>();
        if (!campo || !lista) {
            ADD_FAILURE() << "Edit1 or the list not found";
            return int(QDialog::Rejected);
        }
        linhasAntes = lista->model()->rowCount();
        campo->setFocus();
        QTest::keyClicks(campo, "13");
        QTest::keyClick(campo, Qt::Key_Return);
        linhasDepois = lista->model()->rowCount();
        campoDepois = campo->text();
        static_cast<TFExcItemConsigna&>(d).cxButton1->click();
        // Confirmar is clicked while the dialog is open, and its result is what the opener
        // receives.
        return d.result();
    });

    ExcluirItensConsignacaoAbrir(nullptr);

    EXPECT_EQ(linhasAntes, 1);
    ASSERT_EQ(db.callsTo("VENDA_DEV_CONSIGUI").size(), 1u);
    const auto p = db.callsTo("VENDA_DEV_CONSIGUI").at(0);
    // Enter sends the typed code 13 once for order 1500.
    EXPECT_EQ(p.input("PRO").toString(), "13");
    EXPECT_EQ(p.input("PED").toInt(), 1500);
    EXPECT_EQ(linhasDepois, 2);
    // After a return is accepted the list reloads to two rows and the field is emptied for the
    // next code.
    EXPECT_EQ(campoDepois, "");
    EXPECT_TRUE(operador.messages().empty());
    EXPECT_TRUE(ExcItemConsigna.ExcluirItemConsignaConfirmado);
    const auto lotes = db.callsWith("DECLARE @ITEM int,@GRA VARCHAR(2)");
    ASSERT_EQ(lotes.size(), 1u);
    // Both pending returns, the one already listed and the one just added, are written in a single
    // batch.
    EXPECT_TRUE(lotes[0].sql.contains("SELECT @GRA='03',@EMP=1,@COD=1500,@QUA=2.5,@PRO=801"));
    EXPECT_TRUE(lotes[0].sql.contains("SELECT @GRA='00',@EMP=1,@COD=1500,@QUA=1,@PRO=802"));
    EXPECT_TRUE(db.callsWith("PROCESN='N' AND EMPCODIGO").empty());
}
