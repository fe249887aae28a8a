// The product search opened from the real sale screen: a pick comes back as
// a typed barcode, and an item sent from the search refreshes the sale.
#include "PrincipalSupport.h"
#include "RecusaServidor.h"
#include "VendaServidorTeste.h"

#include "products/UPesqProd.h"
#include "sale/UExcItemConsigna.h"
#include "sale/UInfoQuantVenda.h"
#include "sale/UVendaTotais.h"
#include "sale/UListaLeitura.h"
#include "platform/widgets/Grade.h"
#include "platform/db/Pendencia.h"
#include "tests/support/RespostaPerdida.h"

#include <QAction>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

const QStringList kColunasEstrada = {"PRODUTO", "PRODCODBARRA", "PRODNOME", "QESTOQUE", "QESTOQ", "VALVENP", "QUANT", "STAT", "PRODFOTO"};
const QStringList kChavesEstrada = {"INCMAS", "INFQTD", "CAMPOSET", "TIPPESQ", "ESTCOR", "DEPOSITO", "QUANTDEP", "INFOVEND", "RELACPRO", "FOTOPROD"};

void SaidaAberta()
{
    Venda.VendaAberta = true;
    Venda.VendaTipo = "5";
    Sessao.VendaPedido = "15";
    Sessao.ClienteCodigo = "1";
}

void PesquisaResponder(FakeDatabase& db, const QString& infqtd = "N")
{
    db.on("from PARAM_SISTEM where EMP=@EMP").row(kChavesEstrada, {"S", infqtd, "S", "S", "N", 1, 2, "N", "N", "N"});
    db.on("FROM PARAMPROG_PRODUTO").rows({"TAB1NOME", "TAB2NOME", "TAB3NOME", "TAB4NOME", "APLICA"});
    db.on("FROM PARAMETRO_GRIDS").rows({"COLUMA", "POSICAO", "TAMANHO", "TITULO", "VISIVEL"});
    db.on("From PRODUTO_GRADE").rows({"GRADE1"});
    db.proc("SP_PESQUISAS_CADASTROS").rows(kColunasEstrada, {{55, "7890055", "LIXA 120", "8", "3", "2.5", "0", "N", ""},
                                                      {56, "7890056", "LIXA 220", "6", "2", "2.7", "0", "N", ""}});
}

// An open sale and the search answering; the item procedure answers 'S'.
// Returns the item procedure's statement.
QString EnvioPreparar(FakeDatabase& db)
{
    SaidaAberta();
    PesquisaResponder(db);
    TotaisResponder(db, 17);
    const QString escrita = QStringLiteral("exec sp_venda_produto_pesq_json");
    db.on(escrita).row({"che", "men", "item"}, {"S", "", 1});
    return escrita;
}

// The outcome check of the item's token fails `falhas` times: the item's
// outcome stays unknown until it answers.
void ChecagemFalhar(FakeDatabase& db, int falhas)
{
    if (falhas == 0) return;
    FakeRule& r = db.on(kChecagemToken).dropped();
    for (int i = 1; i < falhas; ++i) r.then().dropped();
    r.once();
}

// The item entry dialog confirms the product 55.
void EntradaConfirmar(ScriptedResponder& operador)
{
    operador.onModal("TFInfoQuantVenda", [](QDialog&) {
        InfoQuant.InfoQuantConfirmado = true;
        InfoQuant.InfoQuantItemJson = "{\"produto\": 55}";
        return int(QDialog::Accepted);
    });
}

// Types the name in the real search, goes to the grid and runs keys there.
int PesquisarEDigitar(QDialog& d, const std::vector<Qt::Key>& teclas)
{
    auto& f = static_cast<TFPesqProd&>(d);
    f.show();
    f.Timer1.stop();
    QTest::keyClicks(f.EditQ, "lixa");
    QTest::keyClick(f.EditQ, Qt::Key_Return);
    QTest::keyClick(f.EditQ, Qt::Key_Down);
    for (Qt::Key k : teclas) QTest::keyClick(f.cxGrid1->tabela(), k);
    return f.result();
}

}  // namespace

TEST(PesqProdEstrada, EnterInTheSearchAddsTheProductByItsBarcode)
{
    TelaVenda t;
    TFPrincipal& f = t.f();
    SaidaAberta();
    PesquisaResponder(t.db);
    t.db.proc("SP_VENDA_PRODUTO").outputs({{"CHE", "N"}, {"MEN", ""}});
    t.operador.onModal("TFPesqProd", [](QDialog& d) { return PesquisarEDigitar(d, {Qt::Key_Down, Qt::Key_Return}); });
    f.findChild<QToolButton*>("Edit1Botao0")->click();
    EXPECT_TRUE(PesqProd.PesqProdSelecionou);
    EXPECT_EQ(f.Edit1->text(), "7890056");
    const auto adicionou = t.db.callsTo("SP_VENDA_PRODUTO");
    ASSERT_EQ(adicionou.size(), 1u);
    EXPECT_EQ(adicionou[0].input("CBP").toString(), "7890056");
    // The same instance serves the next caller.
    TFPesqProd* primeira = FPesqProd;
    f.findChild<QToolButton*>("Edit1Botao0")->click();
    EXPECT_EQ(FPesqProd, primeira);
    PesqProdLiberar();
}

TEST(PesqProdEstrada, F4SendsTheItemThroughTheEntryDialogAndTheSaleFollows)
{
    TelaVenda t;
    TFPrincipal& f = t.f();
    SaidaAberta();
    PesquisaResponder(t.db);
    TotaisResponder(t.db, 17);
    t.db.proc("sp_venda_produto_pesq_json").row({"che", "men", "item"}, {"S", "Item incluido", 1});
    PesqProdVenda.Atualizar();
    QString vistoProduto;
    t.operador.onModal("TFInfoQuantVenda", [&](QDialog& d) {
        EXPECT_EQ(d.parent(), FPesqProd.data());
        vistoProduto = InfoQuant.InfoQuantProduto;
        EXPECT_EQ(InfoQuant.InfoQuantQuantidade, Money(1));
        EXPECT_EQ(InfoQuant.InfoQuantOperacao, "V");
        EXPECT_TRUE(InfoQuant.InfoQuantOpcaoExtra);   // switch 31
        InfoQuant.InfoQuantConfirmado = true;
        InfoQuant.InfoQuantItemJson = "{\"produto\": 55}";
        return int(QDialog::Accepted);
    });
    t.operador.onModal("TFPesqProd", [](QDialog& d) {
        PesquisarEDigitar(d, {Qt::Key_F4});
        static_cast<TFPesqProd&>(d).reject();
        return int(QDialog::Rejected);
    });
    t.db.clearCalls();
    f.acaoExecutar(AcaoTecla::ProdutoPesquisar);
    EXPECT_EQ(vistoProduto, "55");
    ASSERT_EQ(t.db.callsWith("exec sp_venda_produto_pesq_json").size(), 1u);
    EXPECT_TRUE(SemCondicao(t.db.callsWith("exec sp_venda_produto_pesq_json")[0].sql, 15, Sessao.EmpresaCodigo)
                    .contains("INSERT INTO @R exec sp_venda_produto_pesq_json '{\"produto\": 55}';"));
    EXPECT_TRUE(t.operador.texts().contains("Item incluido"));
    // The totals were asked again, and the sale screen reloaded its items.
    EXPECT_FALSE(t.db.callsWith("SP_VENDA_SOMA_PRODUTO_SERVICO_JSON").empty());
    EXPECT_EQ(Totais.VendaValorTotal, Money(17));
    EXPECT_TRUE(PesqProd.PesqProdItemIncluido);
    EXPECT_FALSE(PesqProd.PesqProdSelecionou);
    EXPECT_TRUE(t.db.callsTo("SP_VENDA_PRODUTO").empty());
    PesqProdLiberar();
}

TEST(PesqProdEstrada, TheConsignmentReturnsCodeFieldSearchesToo)
{
    TelaVenda t;
    SaidaAberta();
    PesquisaResponder(t.db);
    t.db.on("FROM SAIDA_PROD_DEVOL").rows({"EMPCODIGO", "PEDIDO", "PRODUTO", "QTROC", "QUANTI", "DATDEV", "GRADE", "PROCESN",
                                           "PRODCODBARRA", "PRODNOME"});
    t.db.proc("VENDA_DEV_CONSIGUI").outputs({{"CHE", "S"}, {"RES", ""}});
    t.operador.onModal("TFPesqProd", [](QDialog& d) {
        EXPECT_FALSE(PesqProd.PesqProdFlagA);
        EXPECT_TRUE(PesqProd.PesqProdFlagB);
        return PesquisarEDigitar(d, {Qt::Key_Return});
    });
    TFExcItemConsigna c;
    c.show();
    c.findChild<QAction*>("Edit1Pesquisa")->trigger();
    const auto dev = t.db.callsTo("VENDA_DEV_CONSIGUI");
    ASSERT_EQ(dev.size(), 1u);
    EXPECT_EQ(dev[0].input("PRO").toString(), "7890055");
    EXPECT_TRUE(c.Edit1->text().isEmpty());
    PesqProdLiberar();
}

// F5 in the search sends a return its supervisor vouched for; the procedure
// refuses it ('N' in its row), its answer come or lost: the operator reads
// its words (kept with the write's token when the answer was lost) and
// nothing goes on in the search as if the item were in the sale: no release
// of the return, no totals, no search run again.
TEST(PesqProdEstrada, AnItemTheServerRefusesIsToldAndNothingFollowsIt)
{
    const QString palavras = QString::fromUtf8("Devolução acima do saldo vendido");
    for (const bool perdida : {false, true}) {
        SCOPED_TRACE(perdida ? "answer lost" : "answered");
        TelaVenda t;
        TFPrincipal& f = t.f();
        SaidaAberta();
        PesquisaResponder(t.db);
        TotaisResponder(t.db, 17);
        t.db.proc("sp_venda_produto_pesq_json")
            .reply([perdida, palavras](const FakeCall&) {
                FakeAnswer a;
                a.columns = QStringList{"che", "men", "item"};
                a.rows = {{"N", palavras, 0}};
                return RespostaPerdidaSe(a, perdida);
            })
            .once();
        PesqProdVenda.Atualizar();
        t.operador.onModal("TFInfoQuantVenda", [](QDialog&) {
            InfoQuant.InfoQuantConfirmado = true;
            InfoQuant.InfoQuantOperacao = "I";
            InfoQuant.InfoQuantItemJson = "{\"produto\": 55, \"operacao\": \"D\"}";
            InfoQuant.InfoQuantLiberadorUsuario = "SUPERVISOR";
            InfoQuant.InfoQuantLiberadorSenha = "123";
            return int(QDialog::Accepted);
        });
        size_t pesquisas = 0;
        t.operador.onModal("TFPesqProd", [&](QDialog& d) {
            PesquisarEDigitar(d, {});
            pesquisas = t.db.callsTo("SP_PESQUISAS_CADASTROS").size();
            QTest::keyClick(static_cast<TFPesqProd&>(d).cxGrid1->tabela(), Qt::Key_F5);
            EXPECT_EQ(t.db.callsTo("SP_PESQUISAS_CADASTROS").size(), pesquisas);
            EXPECT_TRUE(t.db.callsWith("SP_VENDA_SOMA_PRODUTO_SERVICO_JSON").empty());
            static_cast<TFPesqProd&>(d).reject();
            return int(QDialog::Rejected);
        });
        t.db.clearCalls();
        t.operador.clear();
        f.acaoExecutar(AcaoTecla::ProdutoPesquisar);
        ASSERT_EQ(t.db.callsWith("exec sp_venda_produto_pesq_json").size(), 1u);
        EXPECT_EQ(t.operador.last(), perdida ? Db::MensagemRecusa("o item 7890055 da venda", palavras, true) : palavras);
        EXPECT_EQ(t.operador.texts().size(), 1) << t.operador.texts().join('|').toStdString();
        EXPECT_TRUE(t.db.callsWith("USUDEVLIB").empty());
        EXPECT_FALSE(Db::HaPendente(Db::VendaRegistro(Sessao.EmpresaCodigo, 15)));
        PesqProdLiberar();
    }
}

// F4 in the search sends an item whose answer is lost or refused; the
// operator presses F4 again in the same search. The sale holds the item
// once; while the server cannot tell, nothing is sent.
TEST(PesqProdEstrada, AnItemSentFromTheSearchIsAddedOnce)
{
    for (const PerdaCaso& c : PerdaTabela()) {
        if (c.seguinte != PerdaSeguinte::MesmoDialogo) continue;   // the search is one instance for the whole screen
        SCOPED_TRACE(PerdaCasoNome(c));
        Db::PendentesLimpar();
        TelaVenda t;
        TFPrincipal& f = t.f();
        const QString escrita = EnvioPreparar(t.db);
        c.armar(t.db, t.db.on(escrita), QStringLiteral("nenhuma leitura"));
        PesqProdVenda.Atualizar();
        EntradaConfirmar(t.operador);
        QString primeiro;
        t.operador.onModal("TFPesqProd", [&](QDialog& d) {
            PesquisarEDigitar(d, {Qt::Key_F4});
            primeiro = t.operador.texts().join('|');
            if (c.desfecho != PerdaDesfecho::Gravada) QTest::keyClick(static_cast<TFPesqProd&>(d).cxGrid1->tabela(), Qt::Key_F4);
            static_cast<TFPesqProd&>(d).reject();
            return int(QDialog::Rejected);
        });
        f.acaoExecutar(AcaoTecla::ProdutoPesquisar);
        if (c.desfecho == PerdaDesfecho::Gravada) {
            EXPECT_TRUE(primeiro.contains("foi gravado")) << primeiro.toStdString();
            EXPECT_EQ(t.db.callsWith(escrita).size(), 1u);
        } else {
            EXPECT_EQ(t.db.callsWith(escrita).size(), c.escritas()) << t.operador.texts().join('|').toStdString();
        }
        EXPECT_EQ(t.db.committed(escrita), c.desfecho == PerdaDesfecho::Gravada ? 1 : c.gravadas());
        if (c.conferenciaFalhaDeNovo)
            EXPECT_TRUE(t.operador.texts().join('|').contains(QString::fromUtf8("ainda não é conhecido"))) << t.operador.texts().join('|').toStdString();
        PesqProdLiberar();
    }
}

// F4 in the search commits the item, its answer is lost and the read-back
// fails (once, or again at the next F4): the operator presses F4 until the
// server can tell, then closes the search. The server holds the item once
// and the sale screen lists the line the server holds.
TEST(PesqProdEstrada, AnItemFromTheSearchWhoseReadBackFailedIsListedAsTheServerHoldsIt)
{
    for (const int falhasIniciais : {1, 2}) {
        SCOPED_TRACE(falhasIniciais == 1 ? "read-back failing once" : "read-back failing twice");
        Db::PendentesLimpar();
        TelaVenda t;
        TFPrincipal& f = t.f();
        const QString escrita = EnvioPreparar(t.db);
        t.db.on(escrita).lost().once();
        ChecagemFalhar(t.db, falhasIniciais);
        // The sale's list as the server holds it: one line per item committed.
        auto lista = [&](const FakeCall&) {
            FakeAnswer a;
            a.columns = QStringList{"TIPO", "PRODUTO", "ITEM", "PRODCODBARRA", "DESCRICAO", "SAIDPRODUNID", "SAIDPRODQUANT", "SAIDPRODVALUN",
                                    "VALJURP", "SAIDPRODVALDESC", "VLRTOTAL", "DESCRVARISN", "TABPRECO", "INFOQTDV"};
            for (int i = 1; i <= t.db.committed(escrita); ++i)
                a.rows.push_back({"V", 55, i, "7890055", "LIXA 120", "UN", "1", "2.5", "0", "0", "2.5", "N", 1, "N"});
            return a;
        };
        t.db.on("TABPRECO,INFOQTDV").reply(lista);
        t.db.on("SELECT 'V' TIPO, S.ITEM").reply(lista);
        PesqProdVenda.Atualizar();
        EntradaConfirmar(t.operador);
        QStringList ditos;
        t.operador.onModal("TFPesqProd", [&](QDialog& d) {
            auto& pesquisa = static_cast<TFPesqProd&>(d);
            t.operador.clear();
            PesquisarEDigitar(d, {Qt::Key_F4});
            ditos << t.operador.texts().join('|');
            for (int vez = 0; vez < falhasIniciais; ++vez) {
                t.operador.clear();
                QTest::keyClick(pesquisa.cxGrid1->tabela(), Qt::Key_F4);
                ditos << t.operador.texts().join('|');
            }
            pesquisa.reject();
            return int(QDialog::Rejected);
        });
        f.acaoExecutar(AcaoTecla::ProdutoPesquisar);

        ASSERT_EQ(ditos.size(), falhasIniciais + 1);
        EXPECT_TRUE(ditos[0].contains(QString::fromUtf8("não foi possível saber"))) << ditos[0].toStdString();
        if (falhasIniciais == 2) EXPECT_TRUE(ditos[1].contains(QString::fromUtf8("ainda não é conhecido"))) << ditos[1].toStdString();
        EXPECT_TRUE(ditos.back().contains("foi gravado")) << ditos.back().toStdString();
        EXPECT_EQ(t.db.callsWith(escrita).size(), 1u);
        EXPECT_EQ(t.db.committed(escrita), 1);
        EXPECT_EQ(f.cxGrid2TableView1->rowCount(), 1) << t.operador.texts().join('|').toStdString();
        PesqProdLiberar();
    }
}

// F4 in the search commits the item, its answer is lost and the read-back
// fails; the operator closes the search and scans a code on the sale screen.
// The item from the search belongs to the sale: the scan settles it first and
// tells it, then adds its own line; nothing is sent twice.
TEST(PesqProdEstrada, AScanAfterAnUnknownItemFromTheSearchSettlesItFirst)
{
    Db::PendentesLimpar();
    TelaVenda t;
    TFPrincipal& f = t.f();
    const QString escrita = EnvioPreparar(t.db);
    t.db.on(escrita).lost().once();
    ChecagemFalhar(t.db, 1);
    t.db.proc("SP_VENDA_PRODUTO").outputs({{"CHE", "S"}, {"MEN", ""}, {"ITE", 2}, {"PRO", 77}});
    t.db.on("Select S.TIPO,S.ITEM,S.PRODUTO,S.SAIDPRODQUANT From").rows({"TIPO", "ITEM", "PRODUTO", "SAIDPRODQUANT"}, {});
    PesqProdVenda.Atualizar();
    EntradaConfirmar(t.operador);
    t.operador.onModal("TFPesqProd", [&](QDialog& d) {
        PesquisarEDigitar(d, {Qt::Key_F4});
        static_cast<TFPesqProd&>(d).reject();
        return int(QDialog::Rejected);
    });
    f.acaoExecutar(AcaoTecla::ProdutoPesquisar);
    ASSERT_TRUE(t.operador.texts().join('|').contains(QString::fromUtf8("não foi possível saber"))) << t.operador.texts().join('|').toStdString();

    t.operador.clear();
    f.Edit1->setText("789");
    emit f.Edit1->returnPressed();
    const QString dito = t.operador.texts().join('|');
    EXPECT_TRUE(dito.contains("anterior foi gravado(a)")) << dito.toStdString();
    EXPECT_EQ(t.db.callsWith(escrita).size(), 1u);
    EXPECT_EQ(t.db.committed(escrita), 1);
    EXPECT_EQ(t.db.callsTo("SP_VENDA_PRODUTO").size(), 1u) << dito.toStdString();
    PesqProdLiberar();
}

// The search is opened again while the sale holds an item from it whose
// outcome stayed unknown; F4 of another product there settles that earlier
// item (told in the search). Back on the sale screen the instalment list is
// marked as not current, so that the finishing reads it again; the item
// list is read again by the search's own add. A search that settles nothing
// marks nothing.
TEST(PesqProdEstrada, AnEarlierWriteSettledInTheSearchMarksTheSaleLists)
{
    Db::PendentesLimpar();
    TelaVenda t;
    TFPrincipal& f = t.f();
    const QString escrita = EnvioPreparar(t.db);
    t.db.on(escrita).lost().once();
    ChecagemFalhar(t.db, 1);
    PesqProdVenda.Atualizar();
    QString produto = "{\"produto\": 55}";
    t.operador.onModal("TFInfoQuantVenda", [&](QDialog&) {
        InfoQuant.InfoQuantConfirmado = true;
        InfoQuant.InfoQuantItemJson = produto;
        return int(QDialog::Accepted);
    });
    bool f4 = true;
    t.operador.onModal("TFPesqProd", [&](QDialog& d) {
        PesquisarEDigitar(d, f4 ? std::vector<Qt::Key>{Qt::Key_F4} : std::vector<Qt::Key>{});
        static_cast<TFPesqProd&>(d).reject();
        return int(QDialog::Rejected);
    });
    f.acaoExecutar(AcaoTecla::ProdutoPesquisar);
    ASSERT_TRUE(t.operador.texts().join('|').contains(QString::fromUtf8("não foi possível saber"))) << t.operador.texts().join('|').toStdString();
    EXPECT_FALSE(ListaDesatualizada(f.cxGrid1));

    // Looking in the search without sending: the earlier item is still pending, nothing marked.
    f4 = false;
    f.acaoExecutar(AcaoTecla::ProdutoPesquisar);
    EXPECT_FALSE(ListaDesatualizada(f.cxGrid1));

    t.operador.clear();
    f4 = true;
    produto = "{\"produto\": 56}";
    f.acaoExecutar(AcaoTecla::ProdutoPesquisar);
    const QString dito = t.operador.texts().join('|');
    EXPECT_TRUE(dito.contains("anterior foi gravado(a)")) << dito.toStdString();
    EXPECT_EQ(t.db.callsWith(escrita).size(), 2u);
    EXPECT_EQ(t.db.committed(escrita), 2);
    EXPECT_TRUE(ListaDesatualizada(f.cxGrid1));
    PesqProdLiberar();
}

// F4 in the search sends the item, its answer is lost and its outcome check
// fails; another workstation then adds a line of the same product to the
// sale, so the product's lines and quantity grow. The next F4 settles the
// item from its own token: written only when this item committed, sent again
// only when it did not.
TEST(PesqProdEstrada, AnotherWorkstationsLineOfTheProductIsNeverTakenForTheItem)
{
    for (const bool commitou : {true, false}) {
        SCOPED_TRACE(commitou ? "committed" : "dropped before its commit");
        Db::PendentesLimpar();
        TelaVenda t;
        TFPrincipal& f = t.f();
        const QString escrita = EnvioPreparar(t.db);
        (commitou ? t.db.on(escrita).lost() : t.db.on(escrita).dropped(QStringLiteral("HYT00"))).once();
        ChecagemFalhar(t.db, 1);
        int outraEstacao = 0;
        // The product's lines in the sale, as any read of them would find them.
        t.db.on("From SAIDA_PROD_ENT Where EMPCODIGO=").reply([&](const FakeCall&) {
            FakeAnswer a;
            a.columns = {"QTD", "SOMA"};
            const int n = t.db.committed(escrita) + outraEstacao;
            a.rows = {{n, QString::number(n)}};
            return a;
        });
        PesqProdVenda.Atualizar();
        EntradaConfirmar(t.operador);
        QStringList ditos;
        t.operador.onModal("TFPesqProd", [&](QDialog& d) {
            auto& pesquisa = static_cast<TFPesqProd&>(d);
            PesquisarEDigitar(d, {Qt::Key_F4});
            ditos << t.operador.texts().join('|');
            outraEstacao = 1;
            t.operador.clear();
            QTest::keyClick(pesquisa.cxGrid1->tabela(), Qt::Key_F4);
            ditos << t.operador.texts().join('|');
            pesquisa.reject();
            return int(QDialog::Rejected);
        });
        f.acaoExecutar(AcaoTecla::ProdutoPesquisar);

        ASSERT_EQ(ditos.size(), 2);
        EXPECT_TRUE(ditos[0].contains(QString::fromUtf8("não foi possível saber"))) << ditos[0].toStdString();
        EXPECT_EQ(ditos[1].contains(QString::fromUtf8("não foi gravado")), !commitou) << ditos[1].toStdString();
        EXPECT_EQ(ditos[1].contains(QRegularExpression(QString::fromUtf8("(?<!não )foi gravado"))), commitou) << ditos[1].toStdString();
        EXPECT_EQ(t.db.callsWith(escrita).size(), commitou ? 1u : 2u);
        EXPECT_EQ(t.db.committed(escrita), 1);
        PesqProdLiberar();
    }
}
