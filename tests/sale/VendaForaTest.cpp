// Two counters on one sale: counter A has sale 15 open, counter B finishes,
// cancels or deletes it on the server. Every move at A that writes to the sale
// carries "still open" in its own batch: the server model refuses it, nothing
// of it is held, A is told in plain words and its screen is reset.
#include "PesqProdF4.h"
#include "PrincipalSupport.h"
#include "VendaServidorTeste.h"

#include "core/VendaAberta.h"
#include "platform/db/Pendencia.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "products/UPesqProd.h"
#include "products/UTintometria.h"
#include "sale/UInfoQuantVenda.h"
#include "sale/UVendaEscritas.h"
#include "sale/UVendaVida.h"
#include "tests/support/ServidorModelo.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

enum class ForaMovimento { Leitura, Cliente, Vendedor, Observacao, ItensF10, Remocao, Pagamento, Pesquisa, Tinta, Desconto };
const ForaMovimento kForaMovimentos[] = {ForaMovimento::Leitura,  ForaMovimento::Cliente,  ForaMovimento::Vendedor,
                                         ForaMovimento::Observacao, ForaMovimento::ItensF10, ForaMovimento::Remocao,
                                         ForaMovimento::Pagamento, ForaMovimento::Pesquisa, ForaMovimento::Tinta,
                                         ForaMovimento::Desconto};
enum class ForaOutra { Finalizou, Cancelou, Excluiu };

const char* foraNome(ForaMovimento m)
{
    switch (m) {
    case ForaMovimento::Leitura: return "scan";
    case ForaMovimento::Cliente: return "customer code";
    case ForaMovimento::Vendedor: return "seller";
    case ForaMovimento::Observacao: return "observation";
    case ForaMovimento::ItensF10: return "F10 on the items page";
    case ForaMovimento::Remocao: return "removal";
    case ForaMovimento::Pagamento: return "payment";
    case ForaMovimento::Pesquisa: return "F4 from the product search";
    case ForaMovimento::Tinta: return "tinted item";
    case ForaMovimento::Desconto: return "discount";
    }
    return "";
}

// The write each move sends (a fragment of its batch).
const char* foraEscrita(ForaMovimento m)
{
    switch (m) {
    case ForaMovimento::Leitura: return "[SP_VENDA_PRODUTO]";
    case ForaMovimento::Cliente: return "Update SAIDA set CLIECODIGO=43";
    case ForaMovimento::Vendedor: return "Update SAIDA set VENDEDOR=13";
    case ForaMovimento::Observacao: return "update SAIDA Set SAIDOBS=";
    case ForaMovimento::ItensF10: return "UPDATE SAIDA SET DATPROG=";
    case ForaMovimento::Remocao: return "SP_VENDA_PRODUTO_ITEM_EXCLUIR";
    case ForaMovimento::Pagamento: return "sp_venda_pagamento_json";
    case ForaMovimento::Pesquisa: return "exec sp_venda_produto_pesq_json";
    case ForaMovimento::Tinta: return "[VENDA_TINTOMETRIA_INCLUI_ALTERA_DADOS_PER]";
    case ForaMovimento::Desconto: return "[SP_VENDA_DESC_JURO]";
    }
    return "";
}

// Counter A with sale 15 and its one line; the sale's header as the server
// model holds it, which the finishing's read follows too.
struct ForaBalcao {
    TelaVenda t;
    ServidorModelo servidor{t.db};

    ForaBalcao()
    {
        servidor.tabela("SAIDA", {"EMPCODIGO", "PEDIDO", "VENDSTAT", "CANCELADO", "CLIECODIGO", "VENDEDOR", "SAIDOBS", "DATPROG"}, {},
                        {{{"EMPCODIGO", 2}, {"PEDIDO", 15}, {"VENDSTAT", "A"}, {"CANCELADO", "N"}, {"CLIECODIGO", 42}, {"VENDEDOR", 12}}});
        // Counter B's moves, as the server holds them.
        servidor.escrita("/*estacao B*/", [](ServidorModelo::Tabelas& tabs, const FakeCall& c) {
            auto da15 = [](const QVariantMap& l) { return l["PEDIDO"].toInt() == 15; };
            ServidorModelo::Tabela& s = tabs["SAIDA"];
            if (c.contains("DELETE")) s.excluir(da15);
            else if (c.contains("CANCELADO='S'")) s.alterar(da15, {{"VENDSTAT", "S"}, {"CANCELADO", "S"}});
            else s.alterar(da15, {{"VENDSTAT", "S"}});
        });
        TintometriaReiniciar();
        t.chaves({{"TINTOMET", "S"}});
        t.iniciar();
        t.vendaResponder();
        // This counter's cancel, as the server holds it.
        servidor.escrita("VENDA_CANCELAR 15,", [](ServidorModelo::Tabelas& tabs, const FakeCall&) {
            tabs["SAIDA"].alterar([](const QVariantMap& l) { return l["PEDIDO"].toInt() == 15; }, {{"VENDSTAT", "S"}, {"CANCELADO", "S"}});
        });
        VendaServidorResponder(t.db, 15, [this](VendaServidorLinha& l) {
            if (leiturasFalham > 0 && !t.db.callsWith("VENDA_CANCELAR 15,").empty()) {
                --leiturasFalham;
                l.falha = true;
                return;
            }
            const auto saida = servidor.estado().at("SAIDA").linhas;
            l.existe = !saida.empty();
            if (!saida.empty()) {
                l.vendstat = saida.front()["VENDSTAT"].toString();
                l.cancelado = saida.front()["CANCELADO"].toString();
            }
        });
        t.operador.setDefaultAnswer(true);
        t.clienteEscolher("42", "MARIA");
        t.f().cxTextEdit2->setText("Maria");
        t.produtoDigitar("789");
        EXPECT_TRUE(Venda.VendaAberta) << falas().toStdString();
        EXPECT_EQ(Sessao.VendaPedido, "15");
        t.db.on("CLIESITUACAO NOT IN('E') and CLIECODIGO=43").row({"CLIENOME"}, {"JOSE"});
        t.db.on("SELECT VENDEDOR FROM VENDEDOR WHERE VENDENOME=").row({"VENDEDOR"}, {13});
        t.db.on("SELECT VENDENOME FROM VENDEDOR WHERE VENDEDOR=").row({"VENDENOME"}, {"BIA"});
        t.db.proc("SP_VENDA_PRODUTO_ITEM_EXCLUIR").outputs({{"CHE", "S"}, {"MEN", ""}});
        // The product search finding one product, the tinting form one base.
        t.db.on("from PARAM_SISTEM where EMP=@EMP")
            .row({"INCMAS", "INFQTD", "CAMPOSET", "TIPPESQ", "ESTCOR", "DEPOSITO", "QUANTDEP", "INFOVEND", "RELACPRO", "FOTOPROD"},
                 {"S", "N", "S", "S", "N", 1, 2, "N", "N", "N"});
        t.db.on("FROM PARAMPROG_PRODUTO").rows({"TAB1NOME", "TAB2NOME", "TAB3NOME", "TAB4NOME", "APLICA"});
        t.db.on("FROM PARAMETRO_GRIDS").rows({"COLUMA", "POSICAO", "TAMANHO", "TITULO", "VISIVEL"});
        t.db.on("From PRODUTO_GRADE").rows({"GRADE1"});
        t.db.proc("SP_PESQUISAS_CADASTROS")
            .rows({"PRODUTO", "PRODCODBARRA", "PRODNOME", "QESTOQUE", "QESTOQ", "VALVENP", "QUANT", "STAT", "PRODFOTO"},
                  {{55, "7890055", "LIXA 120", "8", "3", "2.5", "0", "N", ""}});
        t.db.on("exec sp_venda_produto_pesq_json").row({"che", "men", "item"}, {"S", "", 2});
        t.db.proc("SP_API_VENDAS_TINTOMETRIA_01_COR").rows({"NOME_COR"}, {{"AZUL CEU"}});
        t.db.proc("SP_API_VENDAS_TINTOMETRIA_03_CAD_BASE")
            .rows({"CODIGO", "COD_BARRAS", "DESCRICAO", "PRODTNOME", "BASE", "MEDIDA"}, {{77, "789", "BASE B1 3,6L", "SUVINIL", "B1", "3,6L"}});
        t.db.proc("SP_API_VENDAS_TINTOMETRIA_06_CONSUMO_PERC")
            .rows({"PRODCODBARRA", "DESCRICAO", "UNID", "QUANT", "TOTAL", "CUSTO"}, {{"789", "BASE B1 3,6L", "GL", "1", "300", "0"}});
        t.db.proc("VENDA_TINTOMETRIA_INCLUI_ALTERA_DADOS_PER").outputs({{"CHE", "S"}, {"MEN", ""}, {"ITE", 2}});
        t.db.proc("SP_VENDA_DESC_JURO").outputs({{"CHE", "S"}, {"RES", ""}, {"TOT", "270.00"}});
    }
    ~ForaBalcao() { PesqProdLiberar(); }
    int leiturasFalham = 0;   // reads of the sale that fail once this counter's cancel went out

    TFPrincipal& f() { return t.f(); }
    QString falas() const { return t.operador.texts().join('|'); }

    // Counter B, through the same server.
    void outra(ForaOutra o)
    {
        const QString onde = QStringLiteral(" WHERE EMPCODIGO=2 AND PEDIDO=15");
        switch (o) {
        case ForaOutra::Finalizou: DM1->Executar("/*estacao B*/ UPDATE SAIDA SET VENDSTAT='S'" + onde); break;
        case ForaOutra::Cancelou: DM1->Executar("/*estacao B*/ UPDATE SAIDA SET VENDSTAT='S',CANCELADO='S'" + onde); break;
        case ForaOutra::Excluiu: DM1->Executar("/*estacao B*/ DELETE FROM SAIDA" + onde); break;
        }
    }

    void mover(ForaMovimento m)
    {
        TFPrincipal& tela = f();
        switch (m) {
        case ForaMovimento::Leitura: t.produtoDigitar("789"); break;
        case ForaMovimento::Cliente:
            tela.cxCurrencyEdit1->setText("43");
            QTest::keyClick(tela.cxCurrencyEdit1, Qt::Key_Return);
            break;
        case ForaMovimento::Vendedor: {
            tela.cxComboBox1->setFocus();
            tela.cxComboBox1->lineEdit()->selectAll();
            QTest::keyClicks(tela.cxComboBox1, "BIA");
            QFocusEvent saida(QEvent::FocusOut, Qt::TabFocusReason);
            QApplication::sendEvent(tela.cxComboBox1, &saida);
            break;
        }
        case ForaMovimento::Observacao:
            t.operador.onModal("TFObserv", [](QDialog& d) {
                auto* memo = d.findChild<QPlainTextEdit*>("cxMemo1");
                memo->setFocus();
                QTest::keyClicks(memo, "Entregar de tarde");
                for (QToolButton* b : d.findChildren<QToolButton*>())
                    if (b->text() == "Confirmar") b->click();
                return d.result();
            });
            tela.teclaTratar(Qt::Key_F1, Qt::NoModifier);
            break;
        case ForaMovimento::ItensF10:
            t.operador.answer(false);
            tela.teclaTratar(Qt::Key_F10, Qt::NoModifier);
            break;
        case ForaMovimento::Remocao:
            tela.cxGrid2->selectRow(0);
            tela.teclaTratar(Qt::Key_U, Qt::AltModifier);
            break;
        case ForaMovimento::Pagamento:
            tela.cxComboBox3->setCurrentText("CARTAO");
            tela.cxButtonEdit1->setText("3X");
            QTest::keyClick(tela.cxButtonEdit1, Qt::Key_Return);
            break;
        case ForaMovimento::Pesquisa:
            PesqProdVenda.Atualizar();
            t.operador.onModal("TFInfoQuantVenda", [](QDialog&) {
                InfoQuant.InfoQuantConfirmado = true;
                InfoQuant.InfoQuantItemJson = "{\"produto\": 55}";
                return int(QDialog::Accepted);
            });
            PesqProdF4Responder(t.operador, "lixa");
            tela.findChild<QToolButton*>("Edit1Botao0")->click();
            break;
        case ForaMovimento::Tinta:
            t.operador.onModal("TFTintometria", [](QDialog& d) {
                d.show();
                auto* cor = d.findChild<QLineEdit*>("cxCodCor");
                QTest::keyClicks(cor, "a12b");
                QFocusEvent saida(QEvent::FocusOut, Qt::TabFocusReason);
                QApplication::sendEvent(cor, &saida);
                d.findChild<QPushButton*>("BConfirmar")->click();
                if (d.isVisible()) d.reject();
                return d.result();
            });
            tela.Edit1Cor->click();
            break;
        case ForaMovimento::Desconto: {
            t.operador.onModal("TFDescJusrusTot", [](QDialog& d) {
                d.show();
                auto* valor = d.findChild<QLineEdit*>("cxCurrencyEdit1");
                valor->setFocus();
                valor->selectAll();
                QTest::keyClicks(valor, "30");
                d.findChild<QPushButton*>("cxButton1")->click();
                return d.result();
            });
            GradeVertical* resumo = tela.cxVerticalGrid2;
            const QRect botao = resumo->botaoRetangulo("cxVerticalGrid2EditorRow4", 0);
            EXPECT_TRUE(botao.isValid());
            QTest::mouseClick(resumo->viewport(), Qt::LeftButton, {}, botao.center());
            break;
        }
        }
    }
};

} // namespace

// After B finished, cancelled or deleted sale 15, no move at A writes to it:
// the move's batch goes out with the condition and the server refuses it
// whole, so nothing of it is held; A is told which, in the operator's words,
// and its screen is reset for the next sale.
TEST(VendaFora, NoMoveWritesToASaleAnotherCounterFinishedCancelledOrDeleted)
{
    const std::pair<ForaOutra, const char*> outras[] = {
        {ForaOutra::Finalizou, "A venda 15 foi finalizada em outra estação."},
        {ForaOutra::Cancelou, "A venda 15 foi cancelada em outra estação."},
        {ForaOutra::Excluiu, "A venda 15 foi excluída em outra estação."},
    };
    for (ForaMovimento m : kForaMovimentos)
        for (const auto& [outra, texto] : outras) {
            SCOPED_TRACE(std::string(foraNome(m)) + " / " + texto);
            Db::PendentesLimpar();
            ForaBalcao a;
            if (m == ForaMovimento::Pagamento || m == ForaMovimento::Desconto) {
                // A is on the payment page when B moves.
                a.t.operador.answer(false);
                a.f().teclaTratar(Qt::Key_F10, Qt::NoModifier);
                ASSERT_EQ(a.f().cxPageControl2->currentWidget(), a.f().cxTabSheet4) << a.falas().toStdString();
            }
            a.outra(outra);
            const auto antes = a.servidor.estado().at("SAIDA").linhas;
            const size_t enviadas = a.t.db.callsWith(foraEscrita(m)).size();
            a.t.operador.clear();
            a.mover(m);
            // Sent once with its condition, refused whole: the server holds nothing of it.
            const auto chamadas = a.t.db.callsWith(foraEscrita(m));
            ASSERT_EQ(chamadas.size(), enviadas + 1) << a.falas().toStdString();
            EXPECT_TRUE(chamadas.back().contains("WITH (UPDLOCK,HOLDLOCK) WHERE EMPCODIGO=2 AND PEDIDO=15")) << chamadas.back().sql.toStdString();
            EXPECT_EQ(a.t.db.committed(foraEscrita(m)), m == ForaMovimento::Leitura ? 1 : 0);
            EXPECT_EQ(a.servidor.estado().at("SAIDA").linhas, antes);
            // Told which, and the screen is free for the next sale.
            EXPECT_TRUE(a.falas().contains(QString::fromUtf8(texto))) << a.falas().toStdString();
            EXPECT_FALSE(a.falas().contains("Operação abortada")) << a.falas().toStdString();
            EXPECT_FALSE(Venda.VendaAberta);
            EXPECT_EQ(Sessao.VendaPedido, "0");
            EXPECT_EQ(a.f().cxGrid2->model()->rowCount(), 0);
            EXPECT_FALSE(a.f().TimerAterar.isActive());
            EXPECT_FALSE(Db::HaPendente(Db::VendaRegistro(2, 15)));
        }
}

// The same batch with the sale still open goes through: the condition is no
// refusal of its own.
TEST(VendaFora, AWriteOnAnOpenSaleCarriesTheConditionAndIsHeld)
{
    Db::PendentesLimpar();
    ForaBalcao a;
    a.t.operador.clear();
    a.mover(ForaMovimento::Cliente);
    const auto chamadas = a.t.db.callsWith("Update SAIDA set CLIECODIGO=43");
    ASSERT_EQ(chamadas.size(), 1u) << a.falas().toStdString();
    EXPECT_TRUE(chamadas[0].sql.startsWith("SET XACT_ABORT ON;\nBEGIN TRANSACTION;\nIF NOT EXISTS(SELECT 1 FROM SAIDA WITH (UPDLOCK,HOLDLOCK)"))
        << chamadas[0].sql.toStdString();
    EXPECT_TRUE(chamadas[0].sql.endsWith("IF @@TRANCOUNT>0 COMMIT TRANSACTION;"));
    EXPECT_EQ(a.t.db.committed("Update SAIDA set CLIECODIGO=43"), 1);
    EXPECT_TRUE(Venda.VendaAberta);
    EXPECT_EQ(Sessao.ClienteCodigo, "43");
}

// F11 and Yes: the cancel's answer is lost and its read-back fails, so the
// sale may be cancelled. The same F11 does not go on to the product search.
// The next write settles the cancel first: found written, the screen is reset
// and nothing is sent to the sale; found not written, the sale is open again
// (its open-sale signal restarts) and the write goes out.
TEST(VendaFora, AnUnknownCancelIsSettledByTheNextWriteBeforeAnythingIsSent)
{
    for (ForaMovimento m : {ForaMovimento::Leitura, ForaMovimento::Pesquisa, ForaMovimento::Cliente, ForaMovimento::Remocao,
                            ForaMovimento::Pagamento})
        for (bool gravado : {true, false}) {
            SCOPED_TRACE(std::string(foraNome(m)) + (gravado ? ", the cancel committed" : ", the cancel dropped"));
            Db::PendentesLimpar();
            ForaBalcao a;
            if (m == ForaMovimento::Pagamento) {
                a.t.operador.answer(false);
                a.f().teclaTratar(Qt::Key_F10, Qt::NoModifier);
                ASSERT_EQ(a.f().cxPageControl2->currentWidget(), a.f().cxTabSheet4) << a.falas().toStdString();
            }
            const QString lote = QStringLiteral("EXEC VENDA_CANCELAR 15,2");
            if (gravado) a.t.db.on(lote).lost().once();
            else a.t.db.on(lote).dropped().once();
            a.leiturasFalham = 1;
            a.t.operador.clear();
            a.f().teclaTratar(Qt::Key_F11, Qt::NoModifier);
            ASSERT_EQ(a.t.db.callsWith(lote).size(), 1u) << a.falas().toStdString();
            EXPECT_TRUE(a.falas().contains("Tecle F11 para consultar o servidor.")) << a.falas().toStdString();
            ASSERT_TRUE(Venda.VendaAberta);
            EXPECT_FALSE(a.f().TimerAterar.isActive());
            EXPECT_EQ(std::count(a.t.operador.dialogs().begin(), a.t.operador.dialogs().end(), QString("TFPesqProd")), 0);

            const size_t enviadas = a.t.db.callsWith(foraEscrita(m)).size();
            const int gravadas = a.t.db.committed(foraEscrita(m));
            a.t.operador.clear();
            a.mover(m);
            const QString anterior = QString::fromUtf8("O cancelamento da VENDA Nº 15 anterior %1 gravado(a).").arg(gravado ? "foi" : "não foi");
            EXPECT_TRUE(a.falas().contains(anterior)) << a.falas().toStdString();
            EXPECT_EQ(a.t.db.callsWith(lote).size(), 1u);
            EXPECT_FALSE(Db::HaPendente(Db::VendaRegistro(2, 15)));
            if (gravado) {
                // Nothing of the move reaches the cancelled sale; the screen is free.
                EXPECT_EQ(a.t.db.callsWith(foraEscrita(m)).size(), enviadas) << a.falas().toStdString();
                EXPECT_FALSE(Venda.VendaAberta);
                EXPECT_EQ(Sessao.VendaPedido, "0");
                EXPECT_EQ(a.f().cxGrid2->model()->rowCount(), 0);
                EXPECT_FALSE(a.f().TimerAterar.isActive());
            } else {
                EXPECT_EQ(a.t.db.committed(foraEscrita(m)), gravadas + 1) << a.falas().toStdString();
                EXPECT_TRUE(Venda.VendaAberta);
                EXPECT_EQ(Sessao.VendaPedido, "15");
                EXPECT_TRUE(a.f().TimerAterar.isActive());
            }
        }
}

// The procedure a write of the sale calls may end a refusal of its own with a
// ROLLBACK: inside the sale's batch that rolls back the batch's transaction
// too, and the server answers error 266 when the procedure returns. The
// batch's COMMIT runs only while a transaction is left, so no second error
// follows; nothing of the batch stays, the operator is told, no outcome is
// left unknown and the next scan goes out once, on a session with no
// transaction left open.
TEST(VendaFora, AProcedureThatRollsBackItsOwnTransactionLeavesNothingAndNothingPending)
{
    Db::PendentesLimpar();
    ForaBalcao a;
    ASSERT_EQ(a.t.db.committed("[SP_VENDA_PRODUTO]"), 1);
    a.t.db.proc("SP_VENDA_PRODUTO")
        .errorAfter(0, "Transaction count after EXECUTE indicates a mismatching number of BEGIN and COMMIT statements. "
                       "Previous count = 1, current count = 0.")
        .once();
    a.t.operador.clear();
    a.mover(ForaMovimento::Leitura);
    const auto chamadas = a.t.db.callsWith("[SP_VENDA_PRODUTO]");
    ASSERT_EQ(chamadas.size(), 2u) << a.falas().toStdString();
    EXPECT_TRUE(chamadas.back().sql.endsWith("IF @@TRANCOUNT>0 COMMIT TRANSACTION;")) << chamadas.back().sql.toStdString();
    EXPECT_EQ(a.t.db.committed("[SP_VENDA_PRODUTO]"), 1);
    EXPECT_TRUE(a.falas().contains("Transaction count after EXECUTE")) << a.falas().toStdString();
    EXPECT_FALSE(a.falas().contains(QString::fromUtf8("não foi possível saber"))) << a.falas().toStdString();
    EXPECT_FALSE(Db::HaPendente(Db::VendaRegistro(2, 15)));
    EXPECT_TRUE(Venda.VendaAberta);
    EXPECT_EQ(Sessao.VendaPedido, "15");

    a.t.operador.clear();
    a.mover(ForaMovimento::Leitura);
    const auto depois = a.t.db.callsWith("[SP_VENDA_PRODUTO]");
    ASSERT_EQ(depois.size(), 3u) << a.falas().toStdString();
    EXPECT_FALSE(depois.back().inTransaction);
    EXPECT_EQ(a.t.db.committed("[SP_VENDA_PRODUTO]"), 2) << a.falas().toStdString();
}

// The sale's observation confirmed as the server already holds it: nothing
// is sent (a lost answer could never tell whether it went), the operator is
// told, and the move ends as done. Changed, the write goes out once and, its
// answer lost after the commit, is read back from the header's row.
TEST(VendaFora, AnObservationConfirmedAsTheServerHoldsItSendsNothing)
{
    const ForaMovimento m = ForaMovimento::Observacao;
    for (bool igual : {true, false}) {
        SCOPED_TRACE(igual ? "unchanged" : "changed, answer lost");
        Db::PendentesLimpar();
        ForaBalcao a;
        a.servidor.tabela("SAIDA", {"EMPCODIGO", "PEDIDO", "VENDSTAT", "CANCELADO", "CLIECODIGO", "VENDEDOR", "SAIDOBS", "DATPROG"}, {},
                          {{{"EMPCODIGO", 2}, {"PEDIDO", 15}, {"VENDSTAT", "A"}, {"CANCELADO", "N"}, {"CLIECODIGO", 42}, {"VENDEDOR", 12},
                            {"SAIDOBS", igual ? "Entregar de tarde" : ""}}});
        a.servidor.escrita("update SAIDA Set SAIDOBS='Entregar de tarde'", [](ServidorModelo::Tabelas& t, const FakeCall&) {
            t["SAIDA"].alterar([](const QVariantMap& l) { return l["PEDIDO"].toInt() == 15; }, {{"SAIDOBS", "Entregar de tarde"}});
        });
        if (!igual) a.t.db.on(foraEscrita(m)).lost();
        a.t.operador.clear();
        a.mover(m);
        if (igual) {
            EXPECT_TRUE(a.t.db.callsWith(foraEscrita(m)).empty()) << a.falas().toStdString();
            EXPECT_TRUE(a.falas().contains(QString::fromUtf8("A observação da venda já está assim no servidor: nada foi alterado.")))
                << a.falas().toStdString();
        } else {
            EXPECT_EQ(a.t.db.callsWith(foraEscrita(m)).size(), 1u) << a.falas().toStdString();
            EXPECT_EQ(a.t.db.committed(foraEscrita(m)), 1);
            EXPECT_FALSE(a.falas().contains("nada foi")) << a.falas().toStdString();
        }
        EXPECT_FALSE(Db::HaPendente(Db::VendaRegistro(2, 15)));
        EXPECT_TRUE(Venda.VendaAberta);
    }
}
