// Two counters on one sale: counter A has sale 15 open, counter B finishes,
// cancels or deletes it on the server. Every move at A that writes to the sale
// carries "still open" in its own batch: the server model refuses it, nothing
// of it is held, A is told in plain words and its screen is reset.
#include "PesqProdF4.h"
#include "PrincipalSupport.h"
#include "VendaServidorTeste.h"

#include "core/VendaAberta.h"
#include "platform/db/Pendencia.h"
#include "platform/money/Money.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "products/UPesqProd.h"
#include "products/UTintometria.h"
#include "sale/UEstoqInfo.h"
#include "sale/UInfoQuantVenda.h"
#include "sale/ULiberarDevolucao.h"
#include "sale/UVendaEscritas.h"
#include "sale/UVendaVida.h"
#include "tests/support/RespostaPerdida.h"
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
            // A read taken before counter B's move, answered after it.
            if (leiturasAntigas > 0) {
                --leiturasAntigas;
                l.vendstat = "A";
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
        PesqProdF4Regras(t.db);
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
    int leiturasAntigas = 0;  // reads of the sale that still see it open, as before B moved

    TFPrincipal& f() { return t.f(); }
    QString falas() const { return t.operador.texts().join('|'); }

    // Counter B, through the same server.
    // Counter B's move lands in the server model now, after this counter's
    // writes so far: B's own statement is no write of this program.
    void outra(ForaOutra o)
    {
        int feitas = 0;
        for (const FakeCall& c : t.db.calls()) feitas += servidor.escreve(c) ? 1 : 0;
        servidor.outraEstacao(feitas, [o](ServidorModelo::Tabelas& tabs, const FakeCall&) {
            auto da15 = [](const QVariantMap& l) { return l["PEDIDO"].toInt() == 15; };
            ServidorModelo::Tabela& s = tabs["SAIDA"];
            switch (o) {
            case ForaOutra::Finalizou: s.alterar(da15, {{"VENDSTAT", "S"}}); break;
            case ForaOutra::Cancelou: s.alterar(da15, {{"VENDSTAT", "S"}, {"CANCELADO", "S"}}); break;
            case ForaOutra::Excluiu: s.excluir(da15); break;
            }
        });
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
            ObservacaoResponder(t.operador, "Entregar de tarde");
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
        case ForaMovimento::Pesquisa: PesqProdF4Clicar(t.operador, tela); break;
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
    EXPECT_TRUE(chamadas[0].sql.startsWith("SET XACT_ABORT ON;\nBEGIN TRY\nBEGIN TRANSACTION;\nIF NOT EXISTS(SELECT 1 FROM SAIDA WITH (UPDLOCK,HOLDLOCK)"))
        << chamadas[0].sql.toStdString();
    EXPECT_TRUE(chamadas[0].sql.endsWith(VendaAbertaFim())) << chamadas[0].sql.toStdString();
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
            a.t.db.on(kChecagemToken).dropped().once();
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
// too, and the server raises 266 when the procedure returns. The sale's
// condition lets it through like any error, and the write's frame tells it as
// the server's refusal (in the procedure's words where the write declares
// them), though its outputs are selected after it: nothing of the batch
// stays, no outcome is left unknown and the next scan goes out once, on a
// session with no transaction left open.
TEST(VendaFora, AProcedureThatRollsBackItsOwnTransactionIsARefusal)
{
    Db::PendentesLimpar();
    ForaBalcao a;
    ASSERT_EQ(a.t.db.committed("[SP_VENDA_PRODUTO]"), 1);
    a.t.db.proc("SP_VENDA_PRODUTO")
        .outputs({{"CHE", "N"}, {"MEN", "Produto sem estoque no depósito."}})
        .ownRollback()
        .once();
    a.t.operador.clear();
    a.mover(ForaMovimento::Leitura);
    const auto chamadas = a.t.db.callsWith("[SP_VENDA_PRODUTO]");
    ASSERT_EQ(chamadas.size(), 2u) << a.falas().toStdString();
    EXPECT_TRUE(chamadas.back().contains("END CATCH;\nSELECT @")) << chamadas.back().sql.toStdString();
    EXPECT_EQ(a.t.db.committed("[SP_VENDA_PRODUTO]"), 1);
    EXPECT_TRUE(a.falas().contains(QString::fromUtf8("Produto sem estoque no depósito.")) || a.falas().contains("O servidor recusou o item 789"))
        << a.falas().toStdString();
    EXPECT_FALSE(a.falas().contains("Transaction count after EXECUTE")) << a.falas().toStdString();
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

// "Atualizar" reads the sale, then marks it open again with its lines' costs;
// counter B finishes or cancels it in between. The reload's batch carries the
// condition: the server refuses it whole, the sale stays as B left it, A is
// told and its screen reset.
TEST(VendaFora, TheRefreshDoesNotReopenASaleFinishedElsewhereAfterItsRead)
{
    const std::pair<ForaOutra, const char*> outras[] = {
        {ForaOutra::Finalizou, "A venda 15 foi finalizada em outra estação."},
        {ForaOutra::Cancelou, "A venda 15 foi cancelada em outra estação."},
    };
    for (const auto& [outra, texto] : outras) {
        SCOPED_TRACE(texto);
        Db::PendentesLimpar();
        ForaBalcao a;
        a.outra(outra);
        const auto antes = a.servidor.estado().at("SAIDA").linhas;
        // Every read of the refresh was taken before B's move.
        a.leiturasAntigas = 1000;
        a.t.operador.clear();
        a.f().sSpeedButton2->click();
        a.leiturasAntigas = 0;
        const auto recarga = a.t.db.callsWith("UPDATE SAIDA SET VENDSTAT='A'");
        ASSERT_EQ(recarga.size(), 1u) << a.falas().toStdString();
        EXPECT_TRUE(recarga[0].contains("WITH (UPDLOCK,HOLDLOCK) WHERE EMPCODIGO=2 AND PEDIDO=15")) << recarga[0].sql.toStdString();
        EXPECT_EQ(a.t.db.committed("UPDATE SAIDA SET VENDSTAT='A'"), 0);
        EXPECT_EQ(a.servidor.estado().at("SAIDA").linhas, antes);
        EXPECT_TRUE(a.falas().contains(QString::fromUtf8(texto))) << a.falas().toStdString();
        EXPECT_FALSE(Venda.VendaAberta);
        EXPECT_EQ(Sessao.VendaPedido, "0");
    }
}

// F11 and Yes: the cancel is refused or its link drops before the commit.
// The sale stays open on the screen, the operator is told, and the same key
// does not go on to the product search; the next F11 cancels it once.
TEST(VendaFora, ACancelThatDidNotGoThroughEndsF11)
{
    const std::pair<bool, const char*> casos[] = {{true, "Lock request time out period exceeded"}, {false, "Nada foi gravado"}};
    for (const auto& [recusado, texto] : casos) {
        SCOPED_TRACE(texto);
        Db::PendentesLimpar();
        ForaBalcao a;
        const QString lote = QStringLiteral("EXEC VENDA_CANCELAR 15,2");
        if (recusado) a.t.db.on(lote).error("Lock request time out period exceeded").once();
        else a.t.db.on(lote).dropped().once();
        a.t.operador.clear();
        a.f().teclaTratar(Qt::Key_F11, Qt::NoModifier);
        EXPECT_TRUE(a.falas().contains(QString::fromUtf8(texto))) << a.falas().toStdString();
        EXPECT_EQ(std::count(a.t.operador.dialogs().begin(), a.t.operador.dialogs().end(), QString("TFPesqProd")), 0);
        ASSERT_TRUE(Venda.VendaAberta);
        EXPECT_EQ(Sessao.VendaPedido, "15");
        EXPECT_EQ(a.t.db.committed(lote), 0);
        EXPECT_FALSE(Db::HaPendente(Db::VendaRegistro(2, 15)));

        a.t.operador.clear();
        a.f().teclaTratar(Qt::Key_F11, Qt::NoModifier);
        EXPECT_EQ(a.t.db.committed(lote), 1) << a.falas().toStdString();
        EXPECT_FALSE(Venda.VendaAberta);
    }
}

// Switch 372 on: A scans a return of product 77 and its supervisor is in the
// release dialog when counter B finishes the sale. A's confirm (the release
// batch) or its cancel (the unreleased line's removal) carries the condition:
// the server refuses it, nothing of it lands on the finished sale, A is told
// once and its screen reset.
TEST(VendaFora, TheReturnReleaseWritesNothingOnASaleFinishedElsewhere)
{
    for (bool confirmar : {true, false}) {
        SCOPED_TRACE(confirmar ? "Confirmar" : "Cancelar");
        Db::PendentesLimpar();
        ForaBalcao a;
        a.t.db.on("CODIGO=372)").row({"ABILIT", "VALOR"}, {"S", ""});
        a.t.db.proc("SP_VENDA_PRODUTO").outputs({{"CHE", "S"}, {"MEN", ""}, {"ITE", 2}, {"PRO", 77}, {"IDI", 0}});
        a.t.db.on("left join PRODUTO P on P.PRODUTO=S.PRODUTO Where EMPCODIGO=")
            .row({"PRODUTO", "SAIDPRODVALUN", "PRODCODBARRA", "SAIDPRODQUANT", "PRODNOME"}, {77, "10", "789", "1", "TINTA"});
        a.t.db.on("QUANTDEV").row({"SAIDPRODQUANT", "INDICADOR", "VLR_UNIT", "QUANTDEV"}, {"5.000", 8, "11.50", "0"});
        a.t.db.on("from ACESSO where USUCOD=@USU").row({"che", "men"}, {"S", ""});
        std::vector<QVariantMap> antes;
        a.t.operador.onModal("TFLiberarDevolucao", [&a, &antes, confirmar](QDialog& d) {
            auto& f = static_cast<TFLiberarDevolucao&>(d);
            f.show();
            a.outra(ForaOutra::Finalizou);
            antes = a.servidor.estado().at("SAIDA").linhas;
            if (!confirmar) {
                f.cxButton2->click();
                return f.result();
            }
            f.cxButtonEdit1->setText("1200");
            f.DevolucaoVerificar();
            QTest::keyClicks(f.cxTextEdit3, "chefe");
            QTest::keyClicks(f.cxTextEdit4, "123");
            f.cxButton1->click();
            return f.result();
        });
        a.f().cxImageComboBox1->setCurrentIndex(a.f().cxImageComboBox1->findData("D"));
        a.t.operador.clear();
        a.t.produtoDigitar("789");
        ASSERT_EQ(std::count(a.t.operador.dialogs().begin(), a.t.operador.dialogs().end(), QString("TFLiberarDevolucao")), 1)
            << a.falas().toStdString();
        const QString escrita = confirmar ? QStringLiteral("from ACESSO where USUCOD=@USU") : QStringLiteral("DELETE FROM SAIDA_PROD_ENT");
        const auto chamadas = a.t.db.callsWith(escrita);
        ASSERT_EQ(chamadas.size(), 1u) << a.falas().toStdString();
        EXPECT_TRUE(chamadas[0].contains("WITH (UPDLOCK,HOLDLOCK) WHERE EMPCODIGO=2 AND PEDIDO=15")) << chamadas[0].sql.toStdString();
        EXPECT_EQ(a.t.db.committed(escrita), 0);
        EXPECT_TRUE(a.t.db.callsWith(confirmar ? "DELETE FROM SAIDA_PROD_ENT" : "from ACESSO where USUCOD=@USU").empty());
        EXPECT_EQ(a.servidor.estado().at("SAIDA").linhas, antes);
        EXPECT_EQ(a.t.operador.texts().filter(QString::fromUtf8("A venda 15 foi finalizada em outra estação.")).size(), 1) << a.falas().toStdString();
        EXPECT_FALSE(Venda.VendaAberta);
        EXPECT_EQ(Sessao.VendaPedido, "0");
        EXPECT_FALSE(Db::HaPendente(Db::VendaRegistro(2, 15)));
    }
}

// The transfers' check of the finishing is open ("Confirmar F10" closes the
// sale's stock) when counter B finishes the sale: VENDA_CONFERI_ESTOQ_FECHA
// carries the condition, the server refuses it, the dialog closes with the
// screen and A is told once.
TEST(VendaFora, TheStockClosingOfTheTransfersCheckWritesNothingOnASaleFinishedElsewhere)
{
    Db::PendentesLimpar();
    ForaBalcao a;
    a.t.db.proc("VENDA_CONFERI_ESTOQ_FECHA").outputs({{"CHE", "S"}, {"MEN", ""}});
    bool aberto = true;
    a.t.operador.onModal("TFConfVenda", [&a, &aberto](QDialog& d) {
        d.show();
        a.outra(ForaOutra::Finalizou);
        d.findChild<QPushButton*>("BBConfirmar")->click();
        aberto = d.isVisible();
        return d.result();
    });
    a.t.operador.clear();
    a.f().TransferenciaVisualizar();
    const auto chamadas = a.t.db.callsTo("VENDA_CONFERI_ESTOQ_FECHA");
    ASSERT_EQ(chamadas.size(), 1u) << a.falas().toStdString();
    EXPECT_TRUE(chamadas[0].contains("WITH (UPDLOCK,HOLDLOCK) WHERE EMPCODIGO=2 AND PEDIDO=15")) << chamadas[0].sql.toStdString();
    EXPECT_EQ(a.t.db.committed("VENDA_CONFERI_ESTOQ_FECHA"), 0);
    EXPECT_FALSE(aberto);
    EXPECT_EQ(a.t.operador.texts().filter(QString::fromUtf8("A venda 15 foi finalizada em outra estação.")).size(), 1) << a.falas().toStdString();
    EXPECT_FALSE(Venda.VendaAberta);
    EXPECT_EQ(Sessao.VendaPedido, "0");
}

// One unit typed in "Qtd. p/ Retirar" of the second shop of the line's stock dialog.
void RetiradaDigitar(QDialog& d)
{
    auto* grade = d.findChild<QTableView*>("cxGrid1");
    const QModelIndex i = grade->model()->index(1, EstoqInfoModelo::Retirar);
    QTest::mouseClick(grade->viewport(), Qt::LeftButton, {}, grade->visualRect(i).center());
    QWidget* editor = grade->indexWidget(i) ? grade->indexWidget(i) : grade->viewport()->findChild<QLineEdit*>();
    EXPECT_TRUE(editor) << "the cell did not open for typing";
    if (!editor) return;
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "1");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
}

// The line of three units, two in this shop: the stock dialog offers another shop's.
void RetiradaEstoqueResponder(ForaBalcao& a)
{
    ASSERT_EQ(Money::fromString(a.f().Edit2->text()), Money(3)) << a.f().Edit2->text().toStdString();
    a.t.db.on("WITH PLOC AS")
        .rows({"DEPOSITO", "DEPONOME", "QESTOQ", "TRANSF", "TIPTRANS", "RETIRAR", "TOTRETIRADO", "STATUS_RET"},
              {{1, "LOJA CENTRO", "2", 0, "N", 0, 0, "N"}, {4, "LOJA D'OESTE", "10", 0, "E", 0, 0, "N"}});
}

// "Estoque" of the line: another shop's stock is withdrawn for it while
// counter B finishes the sale. The withdrawals' batch carries the condition:
// refused, nothing of it stays, the dialog closes with the screen.
TEST(VendaFora, TheStockWithdrawalsWriteNothingOnASaleFinishedElsewhere)
{
    Db::PendentesLimpar();
    ForaBalcao a;
    // One unit comes from another shop.
    RetiradaEstoqueResponder(a);
    ASSERT_FALSE(HasFatalFailure());
    bool aberto = true;
    a.t.operador.onModal("TFEstoqInfo", [&a, &aberto](QDialog& d) {
        d.show();
        a.outra(ForaOutra::Finalizou);
        RetiradaDigitar(d);
        d.findChild<QPushButton*>("cxButton1")->click();
        aberto = d.isVisible();
        return d.result();
    });
    a.t.operador.clear();
    a.f().BBVisuEstoque->click();
    const auto chamadas = a.t.db.callsWith("INSERT INTO SAIDA_PROD_RETIRADA");
    ASSERT_EQ(chamadas.size(), 1u) << a.falas().toStdString();
    EXPECT_TRUE(chamadas[0].contains("WITH (UPDLOCK,HOLDLOCK) WHERE EMPCODIGO=2 AND PEDIDO=15")) << chamadas[0].sql.toStdString();
    EXPECT_EQ(a.t.db.committed("INSERT INTO SAIDA_PROD_RETIRADA"), 0);
    EXPECT_FALSE(aberto);
    EXPECT_FALSE(EstoqInfo.EstoqInfoGerou);
    EXPECT_EQ(a.t.operador.texts().filter(QString::fromUtf8("A venda 15 foi finalizada em outra estação.")).size(), 1) << a.falas().toStdString();
    EXPECT_FALSE(Venda.VendaAberta);
}

// The verification's stock closing ("Confirmar F10" of the transfers' check)
// and a line's withdrawals from another shop ("Estoque"), their answers lost:
// committed, the operator is told it was written and the dialog closes;
// dropped before the commit, told it was not, the dialog stays and the
// operator's confirm again writes it. The server holds each once.
TEST(VendaFora, TheStockClosingAndTheWithdrawalsWhoseAnswerIsLostLandOnce)
{
    struct Caso {
        const char* nome;
        const char* dialogo;
        const char* botao;
        const char* escrita;
        const char* oQue;
    };
    const Caso casos[] = {
        {"stock closing", "TFConfVenda", "BBConfirmar", "VENDA_CONFERI_ESTOQ_FECHA", "o fechamento do estoque da venda 15"},
        {"withdrawals", "TFEstoqInfo", "cxButton1", "INSERT INTO SAIDA_PROD_RETIRADA", "a retirada do item 1"},
    };
    for (const Caso& c : casos)
        for (bool commitou : {true, false}) {
            SCOPED_TRACE(std::string(c.nome) + (commitou ? ", committed, answer lost" : ", dropped before the commit"));
            Db::PendentesLimpar();
            ForaBalcao a;
            const bool retirada = std::string_view(c.dialogo) == "TFEstoqInfo";
            if (retirada) RetiradaEstoqueResponder(a);
            ASSERT_FALSE(HasFatalFailure());
            a.t.db.proc("VENDA_CONFERI_ESTOQ_FECHA").outputs({{"CHE", "S"}, {"MEN", ""}});
            FakeRule& escrita = retirada ? a.t.db.on(c.escrita) : a.t.db.proc(c.escrita);
            if (commitou) escrita.lost().once();
            else escrita.dropped(QStringLiteral("HYT00")).once();
            bool aberto = true;
            QString primeiro;
            a.t.operador.onModal(c.dialogo, [&](QDialog& d) {
                d.show();
                if (retirada) RetiradaDigitar(d);
                auto* confirmar = d.findChild<QPushButton*>(c.botao);
                confirmar->click();
                primeiro = a.falas();
                // Told not written, the operator confirms again.
                if (d.isVisible()) confirmar->click();
                aberto = d.isVisible();
                return d.result();
            });
            a.t.operador.clear();
            if (retirada) a.f().BBVisuEstoque->click();
            else a.f().TransferenciaVisualizar();
            const QString dito = commitou ? QStringLiteral("mostra que %1 foi gravado").arg(QString::fromUtf8(c.oQue))
                                          : QStringLiteral("%1 não foi gravado").arg(QString::fromUtf8(c.oQue));
            EXPECT_TRUE(primeiro.contains(dito)) << primeiro.toStdString();
            EXPECT_EQ(a.t.db.callsWith(kChecagemToken).size(), 1u);
            EXPECT_EQ(a.t.db.callsWith(c.escrita).size(), commitou ? 1u : 2u) << a.falas().toStdString();
            EXPECT_EQ(a.t.db.committed(c.escrita), 1);
            for (const FakeCall& chamada : a.t.db.callsWith(c.escrita))
                EXPECT_TRUE(chamada.contains("WITH (UPDLOCK,HOLDLOCK) WHERE EMPCODIGO=2 AND PEDIDO=15")) << chamada.sql.toStdString();
            EXPECT_FALSE(aberto);
            if (retirada) EXPECT_TRUE(EstoqInfo.EstoqInfoGerou);
            EXPECT_TRUE(Venda.VendaAberta);
            EXPECT_FALSE(Db::HaPendente(Db::VendaRegistro(2, 15)));
        }
}

// The stock closing refused by its procedure (@CHE 'N') and its answer lost:
// the token kept the verdict, so the operator is told it was refused (its
// message went with the answer) and the dialog stays; nothing is sent again.
TEST(VendaFora, AStockClosingRefusedWithItsAnswerLostIsToldRefused)
{
    Db::PendentesLimpar();
    ForaBalcao a;
    a.t.db.proc("VENDA_CONFERI_ESTOQ_FECHA").outputs({{"CHE", "N"}, {"MEN", "Sem estoque do item 1"}}).lost().once();
    bool aberto = false;
    a.t.operador.onModal("TFConfVenda", [&aberto](QDialog& d) {
        d.show();
        d.findChild<QPushButton*>("BBConfirmar")->click();
        aberto = d.isVisible();
        return d.result();
    });
    a.t.operador.clear();
    a.f().TransferenciaVisualizar();
    EXPECT_EQ(a.t.db.callsTo("VENDA_CONFERI_ESTOQ_FECHA").size(), 1u);
    EXPECT_EQ(a.t.db.callsWith(kChecagemToken).size(), 1u);
    EXPECT_TRUE(a.falas().contains(QString::fromUtf8("O servidor recusou o fechamento do estoque da venda 15"))) << a.falas().toStdString();
    EXPECT_TRUE(aberto);
    EXPECT_TRUE(Venda.VendaAberta);
}

// An instalment removed on the payment page, its answer lost after the
// commit; before the screen reads the instalments again, counter B deletes,
// cancels or finishes the sale. The removal is found written, and the list
// read again would show the sale without instalments and no word: the
// operator is told what happened to the sale and the screen is reset.
TEST(VendaFora, AnInstalmentRemovalFoundWrittenTellsWhatBecameOfTheSaleMeanwhile)
{
    struct Caso {
        const char* nome;
        std::optional<QVariantMap> saida;   // the header B leaves (none: deleted)
        const char* dito;
    };
    const Caso casos[] = {
        {"deleted", std::nullopt, "A venda 15 foi excluída em outra estação."},
        {"cancelled", QVariantMap{{"VENDSTAT", "S"}, {"CANCELADO", "S"}}, "A venda 15 foi cancelada em outra estação."},
        {"finished", QVariantMap{{"VENDSTAT", "S"}}, "A venda 15 foi finalizada em outra estação."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Db::PendentesLimpar();
        ForaBalcao a;
        const QString remocao = QStringLiteral("DELETE FROM PARCELSAIDA WHERE PEDIDO=@COD and EMPCODIGO=@EMP AND PARCEL=@PAR");
        a.servidor.escrita(remocao, [](ServidorModelo::Tabelas&, const FakeCall&) {});
        // Counter B's move lands right after the removal.
        a.servidor.outraEstacao(1, [&c](ServidorModelo::Tabelas& tabs, const FakeCall&) {
            auto da15 = [](const QVariantMap& l) { return l["PEDIDO"].toInt() == 15; };
            if (c.saida) tabs["SAIDA"].alterar(da15, *c.saida);
            else tabs["SAIDA"].excluir(da15);
        });
        // Three card instalments while the sale is there, the third once removed.
        a.t.db.on("From PARCELSAIDA WITH (NOLOCK) LEFT JOIN").reply([&a, remocao](const FakeCall&) {
            FakeAnswer r;
            r.columns = {"PARCEL", "FORMPAGTIPO", "PARCVAL", "PARCVENC", "STATUS", "DIA", "VALJUR", "VALDES", "TOTAL", "FROMPAG"};
            const auto saida = a.servidor.estado().at("SAIDA").linhas;
            const int n = saida.empty() || saida.front()["VENDSTAT"] != "A" ? 0 : a.t.db.committed(remocao) > 0 ? 2 : 3;
            for (int i = 1; i <= n; ++i)
                r.rows.push_back({i, "CARTAO", "100", QDate::currentDate().addDays(30 * i), "A", 2, "0", "0", "100", 3});
            return r;
        });
        a.t.operador.answer(false);   // "A Vista ?"
        a.f().teclaTratar(Qt::Key_F10, Qt::NoModifier);
        ASSERT_EQ(a.f().cxPageControl2->currentWidget(), a.f().cxTabSheet4) << a.falas().toStdString();
        ASSERT_EQ(a.f().cxGrid1TableView2->rowCount(), 3);
        a.t.db.on(remocao).lost().once();
        a.t.operador.clear();
        a.f().cxGrid1->setCurrentIndex(a.f().cxGrid1TableView2->index(2, 0));
        QTest::keyClick(a.f().cxGrid1, Qt::Key_Delete);
        EXPECT_EQ(a.t.db.callsWith(remocao).size(), 1u) << a.falas().toStdString();
        EXPECT_EQ(a.t.db.committed(remocao), 1);
        EXPECT_TRUE(a.falas().contains(QString::fromUtf8("mostra que a exclusão da parcela 3-3 foi gravado"))) << a.falas().toStdString();
        EXPECT_EQ(a.t.operador.texts().filter(QString::fromUtf8(c.dito)).size(), 1) << a.falas().toStdString();
        EXPECT_FALSE(Venda.VendaAberta);
        EXPECT_EQ(Sessao.VendaPedido, "0");
    }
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
