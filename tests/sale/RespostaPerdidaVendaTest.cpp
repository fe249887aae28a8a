// Writes of the sale counter whose answer is lost or refused, on the real
// forms: the server holds each write once, the screen shows what the server
// holds, and the operator is told what happened.
#include "PrincipalSupport.h"
#include "VendaServidorTeste.h"

#include "platform/db/DbError.h"
#include "platform/db/Pendencia.h"
#include "platform/widgets/TabelaModelo.h"
#include "printing/UDMPrint.h"
#include "platform/widgets/Grade.h"
#include "sale/UAlterarParcela.h"
#include "sale/UBarraFerramentas.h"
#include "sale/UDescJusrusTot.h"
#include "sale/UVendaTotais.h"
#include "sale/UPagamento.h"
#include "sale/UCaixaMenu.h"
#include "sale/UCondPagtoCliente.h"
#include "sale/USolicitLiberaV.h"
#include "core/USolicitLiberacao.h"
#include "sale/UClienVend.h"
#include "sale/UExcItemConsigna.h"
#include "sale/UExcProd.h"
#include "sale/UItemEdicao.h"
#include "sale/UTransferencias.h"
#include "sale/UVendaCliente.h"
#include "core/UAltenticarUsu.h"
#include "sale/ULiberarDevolucao.h"
#include "tests/sale/LiberacaoServidor.h"
#include "tests/sale/RecusaServidor.h"
#include "tests/support/ModulosTeste.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ServidorModelo.h"

#include <QComboBox>
#include <memory>
#include <QDateEdit>
#include <QStackedWidget>
#include <QTableView>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <memory>

namespace {

// How the write goes wrong the first time.
enum class Falha { RespostaPerdida, TempoEsgotado, QuedaAntes, Recusada, ConferenciaFalha };

// The write's rule fails the first time as the case says.
void falhar(FakeRule& r, Falha f)
{
    switch (f) {
    case Falha::RespostaPerdida: r.lost(); break;
    case Falha::TempoEsgotado: r.lost("HYT00"); break;
    case Falha::QuedaAntes: r.dropped(); break;
    case Falha::Recusada: r.error(QString::fromUtf8("Deadlock na transação")); break;
    case Falha::ConferenciaFalha: r.lost(); break;
    }
}

bool gravaNaPrimeira(Falha f) { return f == Falha::RespostaPerdida || f == Falha::TempoEsgotado || f == Falha::ConferenciaFalha; }

QString dito(const ScriptedResponder& o) { return o.texts().join('|'); }

// The sale 15 of one item ("789") for customer 42, open on the items page.
void VendaUmItem(TelaVenda& t)
{
    t.vendaUmItem();
    EXPECT_TRUE(Venda.VendaAberta) << dito(t.operador).toStdString();
}

// The sale 1500 of company 1 without the sale screen, for its dialogs.
struct VendaAberta {
    FakeDatabase db;
    ScriptedResponder operador;
    SessaoNova sessao;
    ModuloGlobal<TDM1> dm{DM1};
    ModuloGlobal<TDMPE> pe{DMPE};
    VendaAberta()
    {
        VendaEstadoReiniciar();
        Sessao.EmpresaCodigo = 1;
        Sessao.UsuarioCodigo = 7;
        Sessao.VendaPedido = "1500";
        Venda.VendaTipo = "4";
    }
    ~VendaAberta()
    {
        DMPE = nullptr;
        DM1 = nullptr;
    }
};

// An answer of one value that the server holds.
FakeAnswer valor(const QString& coluna, const QVariant& v)
{
    FakeAnswer a;
    a.columns = QStringList{coluna};
    a.rows = {{v}};
    return a;
}

void ListaResponder(FakeDatabase& db, const QString& tipo, std::function<int()> linhas);

// The sale's lines as the server holds them: one per item call it committed,
// less the removals it committed; the read-back statement that fails once,
// when asked, right after the lost answer.
void linhasResponder(FakeDatabase& db, const QString& tipo, int* leituras = nullptr, int falhaNa = 0)
{
    auto linhas = [&db] { return db.committed("[SP_VENDA_PRODUTO]") - db.committed("[SP_VENDA_PRODUTO_ITEM_EXCLUIR]"); };
    db.on("Select S.TIPO,S.ITEM,S.PRODUTO,S.SAIDPRODQUANT From").reply([=](const FakeCall&) {
        FakeAnswer a;
        if (leituras && ++*leituras == falhaNa) {
            a.error = "Login failed";
            return a;
        }
        a.columns = QStringList{"TIPO", "ITEM", "PRODUTO", "SAIDPRODQUANT"};
        for (int i = 1; i <= linhas(); ++i) a.rows.push_back({tipo, i, 77, "1"});
        return a;
    });
    ListaResponder(db, tipo, linhas);
}

// The list of the sale and the line just added: `linhas` lines of the product 77.
void ListaResponder(FakeDatabase& db, const QString& tipo, std::function<int()> linhas)
{
    auto lista = [=](const FakeCall&) {
        FakeAnswer a;
        a.columns = QStringList{"TIPO", "PRODUTO", "ITEM", "PRODCODBARRA", "DESCRICAO", "SAIDPRODUNID", "SAIDPRODQUANT",
                                "SAIDPRODVALUN", "VALJURP", "SAIDPRODVALDESC", "VLRTOTAL", "DESCRVARISN", "TABPRECO", "INFOQTDV"};
        for (int i = 1; i <= linhas(); ++i)
            a.rows.push_back({tipo, 77, i, "789", "TINTA BRANCA", "UN", "1", "100", "0", "0", "100", "N", 1, "N"});
        return a;
    };
    db.on("TABPRECO,INFOQTDV").reply(lista);
    db.on("SELECT 'V' TIPO, S.ITEM").reply(lista);
}

// An instalment the server holds: its form and amount.
using ParcelaServidor = std::pair<QString, QString>;

Money ParcelasSoma(const std::vector<ParcelaServidor>& parcelas)
{
    Money soma;
    for (const auto& [forma, quanto] : parcelas) soma += Money::fromString(quanto);
    return soma;
}

// The payment page's read of the sale's instalments, from what the server holds.
void ParcelasResponder(FakeDatabase& db, std::function<std::vector<ParcelaServidor>()> parcelas)
{
    db.on("From PARCELSAIDA WITH (NOLOCK) LEFT JOIN").reply([parcelas](const FakeCall&) {
        FakeAnswer a;
        a.columns = {"PARCEL", "FORMPAGTIPO", "PARCVAL", "PARCVENC", "STATUS", "DIA", "VALJUR", "VALDES", "TOTAL", "FROMPAG"};
        int i = 0;
        for (const auto& [forma, quanto] : parcelas()) {
            ++i;
            a.rows.push_back({i, forma, quanto, QDate::currentDate().addDays(30 * i), "A", 2, "0", "0", quanto, forma == "DINHEIRO" ? 1 : 3});
        }
        return a;
    });
}

// The same lines in the server model, for the frame's read-back of a
// removal: each item call committed adds the next item, each removal
// committed takes the item it names away.
void LinhasModelar(ServidorModelo& s)
{
    s.tabela("SAIDA_PROD", {"EMPCODIGO", "PEDIDO", "ITEM", "CANCEL"});
    s.escrita("[SP_VENDA_PRODUTO]", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
        int item = 0;
        for (const QVariantMap& l : t["SAIDA_PROD"].linhas) item = std::max(item, l["ITEM"].toInt());
        t["SAIDA_PROD"].inserir({{"EMPCODIGO", c.input("EMP")}, {"PEDIDO", c.input("PED")}, {"ITEM", item + 1}, {"CANCEL", "N"}});
    });
    s.escrita("[SP_VENDA_PRODUTO_ITEM_EXCLUIR]", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
        t["SAIDA_PROD"].excluir([&c](const QVariantMap& l) { return l["ITEM"].toInt() == c.input("ITE").toInt(); });
    });
}

// The outcome check of the write's token fails `vezes` times: the link drops.
void ConferenciaFalhar(FakeDatabase& db, int vezes = 1)
{
    FakeRule& r = db.on(kChecagemToken).dropped();
    for (int i = 1; i < vezes; ++i) r.then().dropped();
    r.once();
}

// Whether the unit removal's batch finds its line as it read it (its item
// and quantity): only then it takes a unit off.
bool UnidadeLinhaComoLida(const QVariantMap& l, const FakeCall& c)
{
    const auto m = QRegularExpression("ITEM=(\\d+) and SAIDPRODQUANT=([\\d.]+)").match(c.sql);
    return l["ITEM"].toInt() == m.captured(1).toInt() && Money::fromVariant(l["SAIDPRODQUANT"]) == Money::fromString(m.captured(2));
}

// A line of the sale as the server model holds it, with its quantity: each
// unit removal committed takes one off, and its batch counts the line it
// changed as the server does. The count is answered while the value returned lives.
[[nodiscard]] std::unique_ptr<ContagemAntes> QuantidadeModelar(FakeDatabase& db, ServidorModelo& s, int empresa, qint64 pedido,
                                                               int item, int quantidade)
{
    const QString remocao = QStringLiteral("Update SAIDA_PROD Set SAIDPRODQUANT=SAIDPRODQUANT-1");
    s.tabela("SAIDA_PROD", {"EMPCODIGO", "PEDIDO", "ITEM", "SAIDPRODQUANT"}, {},
             {{{"EMPCODIGO", empresa}, {"PEDIDO", pedido}, {"ITEM", item}, {"SAIDPRODQUANT", QString::number(quantidade)}}});
    s.escrita(remocao, [](ServidorModelo::Tabelas& t, const FakeCall& c) {
        for (QVariantMap& l : t["SAIDA_PROD"].linhas)
            if (UnidadeLinhaComoLida(l, c)) l["SAIDPRODQUANT"] = (Money::fromVariant(l["SAIDPRODQUANT"]) - Money(1)).toFixed(2);
    });
    return ContagemResponder(db, s, remocao, "SAIDA_PROD", UnidadeLinhaComoLida);
}

// The screen started, customer 42 chosen, the sale's lines (of kind `tipo`)
// answered from what the server holds.
TFPrincipal& VendaComLinhas(TelaVenda& t, const QString& tipo)
{
    t.iniciar();
    t.vendaResponder();
    t.clienteEscolher("42", "MARIA");
    linhasResponder(t.db, tipo);
    return t.f();
}

} // namespace

// A code typed and Enter: the item procedure's answer is lost or refused, then
// the operator presses Enter again or leaves the field.
TEST(RespostaPerdidaVenda, AnItemIsAddedOnceWhateverHappenedToTheAnswer)
{
    struct Caso {
        const char* nome;
        Falha falha;
        bool devolucao;      // a return line under switch 372
        bool sairDoCampo;    // the next move leaves the field instead of Enter
        const char* contado; // a piece of what the operator is told at once
    };
    const std::vector<Caso> casos{
        {"lost after commit, Enter again", Falha::RespostaPerdida, false, false, "foi gravado"},
        {"wait ran out after commit, field left", Falha::TempoEsgotado, false, true, "foi gravado"},
        {"dropped before commit, Enter again", Falha::QuedaAntes, false, false, "não foi gravado"},
        {"refused, field left", Falha::Recusada, false, true, "Deadlock na transação"},
        {"lost and the read-back fails, Enter again", Falha::ConferenciaFalha, false, false, "não foi possível saber"},
        {"lost and the read-back fails, field left", Falha::ConferenciaFalha, false, true, "não foi possível saber"},
        {"return line lost after commit", Falha::RespostaPerdida, true, false, "foi gravado"},
        {"return line refused", Falha::Recusada, true, false, "Deadlock na transação"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TelaVenda t;
        TFPrincipal& f = t.f();
        t.iniciar();
        t.vendaResponder();
        t.clienteEscolher("42", "MARIA");
        FakeDatabase& db = t.db;
        int leituras = 0;
        linhasResponder(db, c.devolucao ? "D" : "V", &leituras);
        if (c.falha == Falha::ConferenciaFalha) ConferenciaFalhar(db);
        auto gravadas = [&] { return db.committed("[SP_VENDA_PRODUTO]"); };
        int liberacoes = 0;
        if (c.devolucao) {
            db.on("CODIGO=372)").row({"ABILIT", "VALOR"}, {"S", ""});
            db.proc("SP_VENDA_PRODUTO").outputs({{"CHE", "S"}, {"MEN", ""}, {"ITE", 1}, {"PRO", 77}, {"IDI", 0}});
            f.cxImageComboBox1->setCurrentIndex(f.cxImageComboBox1->findData("D"));
            t.operador.onModal("TFLiberarDevolucao", [&liberacoes](QDialog&) {
                ++liberacoes;
                EXPECT_EQ(LiberarDev.LiberarDevProduto, "77");
                LiberarDev.LiberarDevConfirmado = true;
                return 1;
            });
        }
        // What the procedure made is the server's even when its answer is lost.
        FakeRule& escrita = db.proc("SP_VENDA_PRODUTO");
        if (c.devolucao) escrita.outputs({{"CHE", "S"}, {"MEN", ""}, {"ITE", 1}, {"PRO", 77}, {"IDI", 0}});
        falhar(escrita.once(), c.falha);

        t.produtoDigitar("789");
        const QString primeiro = dito(t.operador);
        EXPECT_TRUE(primeiro.contains(QString::fromUtf8(c.contado))) << primeiro.toStdString();
        EXPECT_EQ(gravadas(), gravaNaPrimeira(c.falha) ? 1 : 0);
        EXPECT_EQ(f.cxGrid2TableView1->rowCount(), gravaNaPrimeira(c.falha) && c.falha != Falha::ConferenciaFalha ? 1 : 0);
        if (c.devolucao) {
            EXPECT_EQ(liberacoes, gravaNaPrimeira(c.falha) ? 1 : 0);
        }

        // The next move: the code still in the field is sent again or found written.
        t.operador.clear();
        if (c.sairDoCampo) {
            QFocusEvent saida(QEvent::FocusOut, Qt::TabFocusReason);
            QApplication::sendEvent(f.Edit1, &saida);
        } else {
            emit f.Edit1->returnPressed();
        }
        EXPECT_EQ(gravadas(), 1);
        // A write the server holds is never sent again; one it refused is sent once more.
        EXPECT_EQ(db.callsTo("SP_VENDA_PRODUTO").size(), gravaNaPrimeira(c.falha) ? 1u : 2u);
        EXPECT_EQ(f.cxGrid2TableView1->rowCount(), 1);
        EXPECT_TRUE(f.Edit1->text().isEmpty());
        if (c.falha == Falha::ConferenciaFalha) {
            EXPECT_TRUE(dito(t.operador).contains("foi gravado")) << dito(t.operador).toStdString();
        }
        if (c.devolucao) {
            EXPECT_EQ(liberacoes, 1);
        }
        EXPECT_TRUE(Venda.VendaAberta);
    }
}

// A scanned unit removed from the sale: the answer is lost or refused, then
// the operator scans the same code again (Enter in the field).
TEST(RespostaPerdidaVenda, AScannedUnitIsRemovedOnce)
{
    for (Falha falha : {Falha::RespostaPerdida, Falha::TempoEsgotado, Falha::QuedaAntes, Falha::Recusada, Falha::ConferenciaFalha})
    for (bool outroDialogo : {false, true}) {
        SCOPED_TRACE(std::to_string(int(falha)) + (outroDialogo ? " / dialog closed and opened again" : " / same dialog"));
        Db::PendentesLimpar();
        VendaAberta v;
        FakeDatabase& db = v.db;
        ExcProdReiniciar();
        db.on("FROM PARAMPROG").row({"PEDIDOCOMGRADE"}, {"N"});
        db.on("PRODCODBARRA='789'").row({"PRODUTO"}, {801});
        // The line holds 3 units less those the server removed.
        auto quantidade = [&db] { return 3 - db.committed("Update SAIDA_PROD Set"); };
        db.on("MIN(ITEM)").reply([&](const FakeCall&) {
            FakeAnswer a = valor("ITEM", 4);
            a.columns << "SAIDPRODQUANT";
            a.rows[0] << QString::number(quantidade());
            return a;
        });
        ServidorModelo modelo(db);
        const auto contagem = QuantidadeModelar(db, modelo, 1, 1500, 4, 3);
        if (falha == Falha::ConferenciaFalha) ConferenciaFalhar(db);
        // The first scan finds the line as read: one unit taken.
        falhar(db.on("Update SAIDA_PROD Set").affected(1).once(), falha);

        auto primeira = std::make_unique<TFExcProd>();
        primeira->FormShow();
        primeira->cxTextEdit1->setText("789");
        emit primeira->cxTextEdit1->returnPressed();
        const QString primeiro = dito(v.operador);
        EXPECT_EQ(db.committed("Update SAIDA_PROD Set"), gravaNaPrimeira(falha) ? 1 : 0);
        // Written: told so, the field is free for the next scan; else the code stays.
        const bool escrito = primeira->cxTextEdit1->text().isEmpty();
        EXPECT_EQ(escrito, gravaNaPrimeira(falha) && falha != Falha::ConferenciaFalha) << primeiro.toStdString();
        EXPECT_EQ(ExcProd.ExcProdConfirmado, gravaNaPrimeira(falha) && falha != Falha::ConferenciaFalha);
        if (falha == Falha::QuedaAntes) EXPECT_TRUE(primeiro.contains(QString::fromUtf8("não foi gravado"))) << primeiro.toStdString();
        if (falha == Falha::ConferenciaFalha) EXPECT_TRUE(primeiro.contains(QString::fromUtf8("não foi possível saber"))) << primeiro.toStdString();
        if (escrito) EXPECT_TRUE(primeiro.contains("foi gravado")) << primeiro.toStdString();

        // The same code again, as the operator does when the screen showed a
        // failure: in the same dialog, or in the dialog closed and opened again.
        std::unique_ptr<TFExcProd> segunda;
        if (outroDialogo) {
            primeira.reset();
            segunda = std::make_unique<TFExcProd>();
            segunda->FormShow();
            if (!escrito) segunda->cxTextEdit1->setText("789");
        }
        TFExcProd& f = outroDialogo ? *segunda : *primeira;
        v.operador.clear();
        emit f.cxTextEdit1->returnPressed();
        EXPECT_EQ(db.committed("Update SAIDA_PROD Set"), 1);
        EXPECT_EQ(quantidade(), 2);
        EXPECT_TRUE(f.cxTextEdit1->text().isEmpty());
        // A dialog opened after a removal that was written has removed nothing itself.
        EXPECT_EQ(ExcProd.ExcProdConfirmado, !(outroDialogo && escrito));
        if (falha == Falha::ConferenciaFalha) {
            EXPECT_TRUE(dito(v.operador).contains("foi gravado")) << dito(v.operador).toStdString();
            EXPECT_EQ(db.callsWith("Update SAIDA_PROD Set").size(), 1u);
        }
    }
}

// F3 on the sale screen, "789" scanned in the real removal dialog: the
// removal commits, its answer is lost and the read-back fails (once, or again
// at the next scan). The operator closes the dialog, presses F3 and scans the
// same code again until the server can tell: one unit off on the server (each
// F3 is a new opening, so the removal found done only then is told and stands
// for no scan), and the screen's line shows the quantity the server holds.
TEST(RespostaPerdidaVenda, AScanRemovalFromTheScreenIsOneUnitAcrossDialogs)
{
    for (const int falhas : {1, 2}) {
        SCOPED_TRACE(falhas == 1 ? "read-back failing once" : "read-back failing twice");
        TelaVenda t;
        VendaUmItem(t);
        TFPrincipal& f = t.f();
        FakeDatabase& db = t.db;
        const QString remocao = QStringLiteral("Update SAIDA_PROD Set SAIDPRODQUANT=SAIDPRODQUANT-1");
        auto quantidade = [&db, remocao] { return 3 - db.committed(remocao); };
        db.on("SELECT PEDIDOCOMGRADE FROM PARAMPROG").row({"PEDIDOCOMGRADE"}, {"N"});
        db.on("PRODCODBARRA='789'").row({"PRODUTO"}, {77});
        db.on("MIN(ITEM)").reply([&](const FakeCall&) {
            FakeAnswer a;
            a.columns = QStringList{"ITEM", "SAIDPRODQUANT"};
            a.rows = {{1, QString::number(quantidade())}};
            return a;
        });
        // The sale's list, as the screen reads it again.
        auto lista = [&](const FakeCall&) {
            FakeAnswer a;
            a.columns = QStringList{"TIPO", "PRODUTO", "ITEM", "PRODCODBARRA", "DESCRICAO", "SAIDPRODUNID", "SAIDPRODQUANT", "SAIDPRODVALUN",
                                    "VALJURP", "SAIDPRODVALDESC", "VLRTOTAL", "DESCRVARISN", "TABPRECO", "INFOQTDV"};
            a.rows = {{"V", 77, 1, "789", "TINTA BRANCA", "UN", QString::number(quantidade()), "100", "0", "0",
                       QString::number(100 * quantidade()), "N", 1, "N"}};
            return a;
        };
        db.on("TABPRECO,INFOQTDV").reply(lista);
        db.on("SELECT 'V' TIPO, S.ITEM").reply(lista);
        ServidorModelo modelo(db);
        const auto contagem = QuantidadeModelar(db, modelo, Sessao.EmpresaCodigo, 15, 1, 3);
        ConferenciaFalhar(db, falhas);
        db.on(remocao).affected(1).lost().once();
        ASSERT_EQ(f.cxGrid2TableView1->rowCount(), 1);
        ASSERT_EQ(Money::fromVariant(f.cxGrid2TableView1->valor(0, ItemColuna::Quantidade)), Money(3));

        // The operator scans in the real dialog and closes it with Esc.
        QStringList ditoNoDialogo;
        t.operador.onModal("TFExcProd", [&](QDialog& d) {
            auto& dialogo = static_cast<TFExcProd&>(d);
            dialogo.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialogo));
            t.operador.clear();
            QTest::keyClicks(dialogo.cxTextEdit1, "789");
            QTest::keyClick(dialogo.cxTextEdit1, Qt::Key_Return);
            ditoNoDialogo << dito(t.operador);
            QTest::keyClick(&dialogo, Qt::Key_Escape);
            return int(dialogo.result());
        });
        if (falhas == 1) {
            // Esc, then F10 on the items page: the finishing settles the removal
            // first, tells it and has the operator look at the sale again.
            f.teclaTratar(Qt::Key_F3, Qt::NoModifier);
            t.operador.clear();
            f.teclaTratar(Qt::Key_F10, Qt::NoModifier);
            const QString contado = dito(t.operador);
            EXPECT_TRUE(contado.contains(QString::fromUtf8("A exclusão da unidade anterior, código 789, foi gravado(a)."))) << contado.toStdString();
            EXPECT_TRUE(contado.endsWith(QStringLiteral("Confira a venda e tecle F10 de novo."))) << contado.toStdString();
            EXPECT_TRUE(t.operador.questions().empty()) << "no payment before the sale is checked";
            EXPECT_EQ(Money::fromVariant(f.cxGrid2TableView1->valor(0, ItemColuna::Quantidade)), Money(2));
            EXPECT_EQ(db.callsWith(remocao).size(), 1u);
        }
        for (int f3 = 0; f3 <= falhas; ++f3) f.teclaTratar(Qt::Key_F3, Qt::NoModifier);
        if (falhas == 1) {
            // Settled by F10, the same code scanned again is another unit.
            EXPECT_EQ(db.committed(remocao), 3);
            continue;
        }

        ASSERT_EQ(ditoNoDialogo.size(), falhas + 1);
        EXPECT_TRUE(ditoNoDialogo[0].contains(QString::fromUtf8("não foi possível saber"))) << ditoNoDialogo[0].toStdString();
        if (falhas == 2) EXPECT_TRUE(ditoNoDialogo[1].contains(QString::fromUtf8("ainda não é conhecido"))) << ditoNoDialogo[1].toStdString();
        EXPECT_TRUE(ditoNoDialogo.back().contains("foi gravado(a), com os mesmos valores: nada foi enviado agora"))
            << ditoNoDialogo.back().toStdString();
        EXPECT_EQ(db.callsWith(remocao).size(), 1u) << "nothing sent again while the server could not tell, nor after";
        EXPECT_EQ(db.committed(remocao), 1);
        ASSERT_EQ(f.cxGrid2TableView1->rowCount(), 1);
        EXPECT_EQ(Money::fromVariant(f.cxGrid2TableView1->valor(0, ItemColuna::Quantidade)), Money(2));
        EXPECT_TRUE(Venda.VendaAberta);
    }
}

// F3 on the sale screen, "789" scanned in the real removal dialog, while
// another workstation takes a unit of the line between this scan's read and
// its batch: the batch changes no line, and that is its refusal, told in its
// words whether its answer came or was lost. Nothing is taken as removed:
// the code stays in the field, the dialog reports no removal, the totals are
// not recomputed and the line shows what the server holds.
TEST(RespostaPerdidaVenda, AScanWhoseLineChangedMeanwhileRemovesNothingAndIsToldSo)
{
    const QString remocao = QStringLiteral("Update SAIDA_PROD Set SAIDPRODQUANT=SAIDPRODQUANT-1");
    const QString palavras = QString::fromUtf8("A quantidade do item 1 mudou desde que foi lida: nenhuma unidade foi excluída. "
                                               "Leia o código de novo.");
    for (const bool perdida : {false, true}) {
        SCOPED_TRACE(perdida ? "answer lost" : "answered");
        TelaVenda t;
        VendaUmItem(t);
        TFPrincipal& f = t.f();
        FakeDatabase& db = t.db;
        ServidorModelo modelo(db);
        const auto contagem = QuantidadeModelar(db, modelo, Sessao.EmpresaCodigo, 15, 1, 3);
        db.on("SELECT PEDIDOCOMGRADE FROM PARAMPROG").row({"PEDIDOCOMGRADE"}, {"N"});
        db.on("PRODCODBARRA='789'").row({"PRODUTO"}, {77});
        // The line as this scan reads it; right after, the other workstation takes a unit.
        db.on("MIN(ITEM)").reply([&](const FakeCall&) {
            const ServidorModelo::Tabelas agora = modelo.estado();
            FakeAnswer a;
            a.columns = QStringList{"ITEM", "SAIDPRODQUANT"};
            a.rows = {{1, agora.at("SAIDA_PROD").linhas.at(0).value("SAIDPRODQUANT")}};
            modelo.outraEstacao(0, [](ServidorModelo::Tabelas& tab, const FakeCall&) {
                QVariantMap& l = tab["SAIDA_PROD"].linhas.at(0);
                l["SAIDPRODQUANT"] = (Money::fromVariant(l["SAIDPRODQUANT"]) - Money(1)).toFixed(2);
            });
            return a;
        });
        if (perdida) db.on(remocao).reply([](const FakeCall&) { return RespostaPerdidaSe(FakeAnswer{}, true); }).once();
        auto lista = [&](const FakeCall&) {
            const ServidorModelo::Tabelas agora = modelo.estado();
            FakeAnswer a;
            a.columns = QStringList{"TIPO", "PRODUTO", "ITEM", "PRODCODBARRA", "DESCRICAO", "SAIDPRODUNID", "SAIDPRODQUANT", "SAIDPRODVALUN",
                                    "VALJURP", "SAIDPRODVALDESC", "VLRTOTAL", "DESCRVARISN", "TABPRECO", "INFOQTDV"};
            const QVariant q = agora.at("SAIDA_PROD").linhas.at(0).value("SAIDPRODQUANT");
            a.rows = {{"V", 77, 1, "789", "TINTA BRANCA", "UN", q, "100", "0", "0", "100", "N", 1, "N"}};
            return a;
        };
        db.on("TABPRECO,INFOQTDV").reply(lista);
        db.on("SELECT 'V' TIPO, S.ITEM").reply(lista);
        const size_t totais = db.callsWith("SP_VENDA_SOMA_PRODUTO_SERVICO_JSON").size();
        bool removeu = true;
        QString campo;
        t.operador.onModal("TFExcProd", [&](QDialog& d) {
            auto& dialogo = static_cast<TFExcProd&>(d);
            dialogo.show();
            t.operador.clear();
            QTest::keyClicks(dialogo.cxTextEdit1, "789");
            QTest::keyClick(dialogo.cxTextEdit1, Qt::Key_Return);
            removeu = ExcProd.ExcProdConfirmado;
            campo = dialogo.cxTextEdit1->text();
            QTest::keyClick(&dialogo, Qt::Key_Escape);
            return int(dialogo.result());
        });
        f.teclaTratar(Qt::Key_F3, Qt::NoModifier);
        EXPECT_EQ(t.operador.last(), perdida ? Db::MensagemRecusa(QString::fromUtf8("a exclusão da unidade"), palavras, true) : palavras);
        EXPECT_FALSE(removeu);
        EXPECT_EQ(campo, "789");
        EXPECT_EQ(db.callsWith("SP_VENDA_SOMA_PRODUTO_SERVICO_JSON").size(), totais);
        EXPECT_EQ(db.callsWith(remocao).size(), 1u);
        EXPECT_EQ(Money::fromVariant(modelo.estado().at("SAIDA_PROD").linhas.at(0).value("SAIDPRODQUANT")), Money(2));
        EXPECT_FALSE(Db::HaPendente(Db::VendaRegistro(Sessao.EmpresaCodigo, 15)));
        EXPECT_TRUE(Venda.VendaAberta);
    }
}

// A return under the release switch whose release cannot be asked: the
// switch's read refused (the release is asked all the same), the line's read
// refused, or the dialog's removal of the unreleased line refused on close.
// A line left unreleased shows in the list, F10 stops at it, told which, and
// once the operator removes it F10 goes on.
TEST(RespostaPerdidaVenda, AReturnWhoseReleaseCannotBeAskedStopsTheSaleUntilRemoved)
{
    enum class Falha372 { ChaveRecusada, LinhaRecusada, ExclusaoRecusada };
    const std::pair<Falha372, const char*> casos[] = {
        {Falha372::ChaveRecusada, "switch read refused"},
        {Falha372::LinhaRecusada, "line read refused"},
        {Falha372::ExclusaoRecusada, "removal on close refused"},
    };
    for (const auto& [falha, nome] : casos) {
        SCOPED_TRACE(nome);
        Db::PendentesLimpar();
        TelaVenda t;
        TFPrincipal& f = VendaComLinhas(t, "D");
        FakeDatabase& db = t.db;
        db.on("CODIGO=372)").row({"ABILIT", "VALOR"}, {"S", ""});
        db.proc("SP_VENDA_PRODUTO").outputs({{"CHE", "S"}, {"MEN", ""}, {"ITE", 1}, {"PRO", 77}, {"IDI", 0}});
        db.proc("SP_VENDA_PRODUTO_ITEM_EXCLUIR").outputs({{"CHE", "S"}, {"MEN", ""}});
        auto linhas = [&db] {
            return db.committed("[SP_VENDA_PRODUTO]") - db.committed("[SP_VENDA_PRODUTO_ITEM_EXCLUIR]")
                   - db.committed("DELETE FROM SAIDA_PROD_ENT");
        };
        // No line of the sale is ever released here.
        db.on("USUDEVLIB IS NULL").reply([linhas](const FakeCall&) {
            FakeAnswer a;
            a.columns = QStringList{"PRODUTO", "PRODNOME"};
            if (linhas() > 0) a.rows.push_back({77, "TINTA BRANCA"});
            return a;
        });
        int liberacoes = 0;
        t.operador.onModal("TFLiberarDevolucao", [&liberacoes](QDialog& d) {
            ++liberacoes;
            d.reject();
            return int(QDialog::Rejected);
        });
        switch (falha) {
        case Falha372::ChaveRecusada: db.on("CODIGO=372)").error("Login failed").once(); break;
        case Falha372::LinhaRecusada: db.on("left join PRODUTO P on P.PRODUTO=S.PRODUTO Where EMPCODIGO=").error("Login failed").once(); break;
        case Falha372::ExclusaoRecusada: db.on("DELETE FROM SAIDA_PROD_ENT").error("Lock request time out period exceeded").once(); break;
        }
        f.cxImageComboBox1->setCurrentIndex(f.cxImageComboBox1->findData("D"));
        t.operador.clear();
        t.produtoDigitar("789");
        ASSERT_EQ(db.committed("[SP_VENDA_PRODUTO]"), 1) << dito(t.operador).toStdString();
        EXPECT_EQ(liberacoes, falha == Falha372::LinhaRecusada ? 0 : 1) << dito(t.operador).toStdString();
        if (falha == Falha372::ChaveRecusada) {
            // Asked and not released: the dialog removed the line.
            EXPECT_EQ(linhas(), 0);
            continue;
        }
        ASSERT_EQ(linhas(), 1);
        EXPECT_EQ(f.cxGrid2TableView1->rowCount(), 1) << "the unreleased line shows";

        t.operador.clear();
        f.teclaTratar(Qt::Key_F10, Qt::NoModifier);
        EXPECT_TRUE(dito(t.operador).contains(QString::fromUtf8("não foi liberada"))) << dito(t.operador).toStdString();
        // Told the road that releases it: no key releases a line already in the sale.
        EXPECT_TRUE(dito(t.operador).contains(QString::fromUtf8("Remova-a e inclua-a de novo"))) << dito(t.operador).toStdString();
        EXPECT_FALSE(dito(t.operador).contains(QString::fromUtf8("Libere-a"))) << dito(t.operador).toStdString();
        EXPECT_TRUE(t.operador.questions().empty());
        EXPECT_EQ(f.cxPageControl2->currentWidget(), f.cxTabSheet3);

        t.operador.clear();
        t.operador.setDefaultAnswer(true);
        f.cxGrid2->selectRow(0);
        f.teclaTratar(Qt::Key_U, Qt::AltModifier);
        ASSERT_EQ(linhas(), 0) << dito(t.operador).toStdString();
        // Added again, as told, the line is offered its release.
        const int antes = liberacoes;
        f.cxImageComboBox1->setCurrentIndex(f.cxImageComboBox1->findData("D"));
        t.produtoDigitar("789");
        EXPECT_EQ(liberacoes, antes + 1) << dito(t.operador).toStdString();
        ASSERT_EQ(linhas(), 0) << "refused again, the dialog removed it";
        t.operador.clear();
        t.operador.answer(false);
        f.teclaTratar(Qt::Key_F10, Qt::NoModifier);
        EXPECT_FALSE(dito(t.operador).contains(QString::fromUtf8("não foi liberada"))) << dito(t.operador).toStdString();
    }
}

// A return scanned under switch 372 that the item procedure refuses ('N'),
// its answer come or lost: the operator reads its words (kept with the
// write's token when the answer was lost), the sale gets no line, no
// supervisor release is asked for it, the totals are not recomputed and the
// code stays in the field for correction.
TEST(RespostaPerdidaVenda, AnAddTheServerRefusesAddsNothingAndAsksNoRelease)
{
    const QString palavras = QString::fromUtf8("Quantidade devolvida maior que a vendida");
    for (const bool perdida : {false, true}) {
        SCOPED_TRACE(perdida ? "answer lost" : "answered");
        TelaVenda t;
        TFPrincipal& f = VendaComLinhas(t, "D");
        FakeDatabase& db = t.db;
        db.on("CODIGO=372)").row({"ABILIT", "VALOR"}, {"S", ""});
        int liberacoes = 0;
        t.operador.onModal("TFLiberarDevolucao", [&liberacoes](QDialog&) {
            ++liberacoes;
            LiberarDev.LiberarDevConfirmado = true;
            return 1;
        });
        // The procedure refuses the return: the sale holds no line of it.
        int recusadas = 0;
        db.proc("SP_VENDA_PRODUTO").reply([&](const FakeCall&) {
            ++recusadas;
            return RecusaSaidas({{"CHE", "N"}, {"MEN", palavras}, {"ITE", 0}, {"PRO", 77}, {"IDI", 0}}, perdida);
        });
        ListaResponder(db, "D", [&] { return db.committed("[SP_VENDA_PRODUTO]") - recusadas; });
        f.cxImageComboBox1->setCurrentIndex(f.cxImageComboBox1->findData("D"));
        const size_t totais = db.callsTo("SP_VENDA_SOMA_PRODUTO_SERVICO_JSON").size() + db.callsWith("SP_VENDA_SOMA_PRODUTO_SERVICO_JSON").size();
        t.operador.clear();
        t.produtoDigitar("789");
        EXPECT_EQ(t.operador.last(), perdida ? Db::MensagemRecusa("o item 789", palavras, true) : palavras);
        EXPECT_EQ(t.operador.texts().size(), 1) << dito(t.operador).toStdString();
        EXPECT_EQ(liberacoes, 0);
        EXPECT_EQ(f.cxGrid2TableView1->rowCount(), 0);
        EXPECT_EQ(f.Edit1->text(), "789");
        EXPECT_EQ(db.callsTo("SP_VENDA_SOMA_PRODUTO_SERVICO_JSON").size() + db.callsWith("SP_VENDA_SOMA_PRODUTO_SERVICO_JSON").size(), totais);
        EXPECT_FALSE(Db::HaPendente(Db::VendaRegistro(Sessao.EmpresaCodigo, 15)));
        // Leaving the field does not send the refused code again.
        QFocusEvent saida(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(f.Edit1, &saida);
        EXPECT_EQ(db.callsTo("SP_VENDA_PRODUTO").size(), 1u);
    }
}

// Alt+U on the focused line of a sale of two lines: the removal's answer is
// lost or refused; the list shows the lines the server holds.
TEST(RespostaPerdidaVenda, ARemovedLineLeavesTheListAsTheServerHoldsIt)
{
    for (Falha falha : {Falha::RespostaPerdida, Falha::QuedaAntes, Falha::Recusada, Falha::ConferenciaFalha}) {
        SCOPED_TRACE(int(falha));
        TelaVenda t;
        TFPrincipal& f = VendaComLinhas(t, "V");
        FakeDatabase& db = t.db;
        auto removidas = [&] { return db.committed("[SP_VENDA_PRODUTO_ITEM_EXCLUIR]"); };
        t.produtoDigitar("789");
        t.produtoDigitar("789");
        ASSERT_EQ(f.cxGrid2TableView1->rowCount(), 2) << dito(t.operador).toStdString();
        ServidorModelo modelo(db);
        LinhasModelar(modelo);
        if (falha == Falha::ConferenciaFalha) ConferenciaFalhar(db);
        falhar(db.proc("SP_VENDA_PRODUTO_ITEM_EXCLUIR").once(), falha);
        t.operador.clear();
        t.operador.setDefaultAnswer(true);
        f.teclaTratar(Qt::Key_U, Qt::AltModifier);
        const QString contado = dito(t.operador);
        EXPECT_TRUE(contado.contains(falha == Falha::RespostaPerdida ? "foi gravado"
                                     : falha == Falha::QuedaAntes  ? "não foi gravado"
                                     : falha == Falha::Recusada    ? "Deadlock"
                                                                   : "não foi possível saber"))
            << contado.toStdString();
        const int servidor = 2 - removidas();
        EXPECT_EQ(servidor, gravaNaPrimeira(falha) ? 1 : 2);
        EXPECT_EQ(f.cxGrid2TableView1->rowCount(), servidor);
        EXPECT_TRUE(Venda.VendaAberta);
    }
}

// Alt+U: the removal's answer is lost, its read-back and the list's reload
// fail, so the line still shows. Alt+U on it again is that same removal: the
// server is asked first and, found written, the operator is told so; nothing
// is asked or sent a second time, and the list shows the one line left.
TEST(RespostaPerdidaVenda, ARemovalFoundWrittenIsNotSentAgain)
{
    TelaVenda t;
    TFPrincipal& f = VendaComLinhas(t, "V");
    FakeDatabase& db = t.db;
    const QString remocao = QStringLiteral("[SP_VENDA_PRODUTO_ITEM_EXCLUIR]");
    t.produtoDigitar("789");
    t.produtoDigitar("789");
    ASSERT_EQ(f.cxGrid2TableView1->rowCount(), 2) << dito(t.operador).toStdString();
    ServidorModelo modelo(db);
    LinhasModelar(modelo);
    ConferenciaFalhar(db);
    db.proc("SP_VENDA_PRODUTO_ITEM_EXCLUIR").lost().once();
    for (const char* lista : {"TABPRECO,INFOQTDV", "SELECT 'V' TIPO, S.ITEM"}) db.on(lista).error("Login failed").once();
    t.operador.clear();
    t.operador.setDefaultAnswer(true);
    f.cxGrid2->selectRow(1);
    f.teclaTratar(Qt::Key_U, Qt::AltModifier);
    ASSERT_TRUE(dito(t.operador).contains(QString::fromUtf8("não foi possível saber"))) << dito(t.operador).toStdString();
    ASSERT_EQ(f.cxGrid2TableView1->rowCount(), 2) << "the reload failed: the line still shows";
    ASSERT_EQ(db.committed(remocao), 1);

    t.operador.clear();
    f.cxGrid2->selectRow(1);
    f.teclaTratar(Qt::Key_U, Qt::AltModifier);
    EXPECT_TRUE(dito(t.operador).contains("foi gravado")) << dito(t.operador).toStdString();
    EXPECT_TRUE(t.operador.questions().empty()) << dito(t.operador).toStdString();
    EXPECT_EQ(db.callsWith(remocao).size(), 1u);
    EXPECT_EQ(db.committed(remocao), 1);
    EXPECT_EQ(f.cxGrid2TableView1->rowCount(), 1);
    EXPECT_TRUE(Venda.VendaAberta);
}

// Alt+U on the second of two lines, the removal written (answered, or its
// answer lost and its token found written) while the list's reload that
// follows fails: the removed line leaves the list all the same, and the next
// Alt+U removes the line that is left, never the removed one a second time.
TEST(RespostaPerdidaVenda, ARemovalWrittenLeavesTheListEvenWhenItsReloadFails)
{
    for (const bool perdida : {false, true}) {
        SCOPED_TRACE(perdida ? "answer lost" : "answered");
        TelaVenda t;
        TFPrincipal& f = VendaComLinhas(t, "V");
        FakeDatabase& db = t.db;
        const QString remocao = QStringLiteral("[SP_VENDA_PRODUTO_ITEM_EXCLUIR]");
        // Each add makes the next line.
        db.proc("SP_VENDA_PRODUTO").reply([&db](const FakeCall&) {
            FakeAnswer a;
            a.outputs = {{"CHE", "S"}, {"MEN", ""}, {"ITE", db.committed("[SP_VENDA_PRODUTO]") + 1}, {"PRO", 77}};
            return a;
        });
        // The line just added is read by its number.
        db.on("TABPRECO,INFOQTDV").reply([](const FakeCall& c) {
            FakeAnswer a;
            a.columns = QStringList{"TIPO", "PRODUTO", "ITEM", "PRODCODBARRA", "DESCRICAO", "SAIDPRODUNID", "SAIDPRODQUANT",
                                    "SAIDPRODVALUN", "VALJURP", "SAIDPRODVALDESC", "VLRTOTAL", "DESCRVARISN", "TABPRECO", "INFOQTDV"};
            const int item = QRegularExpression("and ITEM=(\\d+)").match(c.sql).captured(1).toInt();
            a.rows.push_back({"V", 77, item, "789", "TINTA BRANCA", "UN", "1", "100", "0", "0", "100", "N", 1, "N"});
            return a;
        });
        t.produtoDigitar("789");
        t.produtoDigitar("789");
        ASSERT_EQ(f.cxGrid2TableView1->rowCount(), 2) << dito(t.operador).toStdString();
        const int fica = f.cxGrid2TableView1->valor(0, ItemColuna::Item).toInt();
        const int sai = f.cxGrid2TableView1->valor(1, ItemColuna::Item).toInt();
        ASSERT_NE(fica, sai);
        ServidorModelo modelo(db);
        LinhasModelar(modelo);
        FakeRule& r = db.proc("SP_VENDA_PRODUTO_ITEM_EXCLUIR").outputs({{"CHE", "S"}, {"MEN", ""}});
        if (perdida) r.lost();
        r.once();
        db.on("SELECT 'V' TIPO, S.ITEM").error("Login failed").once();
        t.operador.clear();
        t.operador.setDefaultAnswer(true);
        f.cxGrid2->selectRow(1);
        f.teclaTratar(Qt::Key_U, Qt::AltModifier);
        ASSERT_EQ(db.committed(remocao), 1) << dito(t.operador).toStdString();
        EXPECT_TRUE(dito(t.operador).contains(QString::fromUtf8("não pôde ser lida de novo"))) << dito(t.operador).toStdString();
        ASSERT_EQ(f.cxGrid2TableView1->rowCount(), 1) << "the removed line left the list";
        EXPECT_EQ(f.cxGrid2TableView1->valor(0, ItemColuna::Item).toInt(), fica);

        db.proc("SP_VENDA_PRODUTO_ITEM_EXCLUIR").outputs({{"CHE", "S"}, {"MEN", ""}});
        t.operador.clear();
        f.cxGrid2->selectRow(0);
        f.teclaTratar(Qt::Key_U, Qt::AltModifier);
        const auto enviadas = db.callsTo("SP_VENDA_PRODUTO_ITEM_EXCLUIR");
        ASSERT_EQ(enviadas.size(), 2u) << dito(t.operador).toStdString();
        EXPECT_EQ(enviadas[0].input("ITE").toInt(), sai);
        EXPECT_EQ(enviadas[1].input("ITE").toInt(), fica);
    }
}

// Alt+U on a line of a sale whose payment was recorded, the removal refused by
// the server ('N'), its answer come or lost: the operator reads its words
// (kept with the write's token when the answer was lost), the line stays in
// the list and the payment is not recorded again.
TEST(RespostaPerdidaVenda, ARemovalTheServerRefusesLeavesTheLineAndThePayment)
{
    const QString palavras = QString::fromUtf8("Item já faturado, não pode ser excluído");
    for (const bool perdida : {false, true}) {
        SCOPED_TRACE(perdida ? "answer lost" : "answered");
        TelaVenda t;
        TFPrincipal& f = VendaComLinhas(t, "V");
        FakeDatabase& db = t.db;
        int recusadas = 0;
        ListaResponder(db, "V", [&] { return db.committed("[SP_VENDA_PRODUTO]") - (db.committed("[SP_VENDA_PRODUTO_ITEM_EXCLUIR]") - recusadas); });
        t.produtoDigitar("789");
        t.produtoDigitar("789");
        ASSERT_EQ(f.cxGrid2TableView1->rowCount(), 2) << dito(t.operador).toStdString();
        Venda.PagamentoGravado = true;
        const size_t pagamentos = db.callsWith("sp_venda_pagamento_json").size();
        db.proc("SP_VENDA_PRODUTO_ITEM_EXCLUIR").reply([&](const FakeCall&) {
            ++recusadas;
            return RecusaSaidas({{"CHE", "N"}, {"MEN", palavras}}, perdida);
        });
        t.operador.clear();
        t.operador.setDefaultAnswer(true);
        f.cxGrid2->selectRow(1);
        const QString oQue = QString::fromUtf8("a exclusão do item %1").arg(f.cxGrid2TableView1->valor(1, ItemColuna::Item).toInt());
        f.teclaTratar(Qt::Key_U, Qt::AltModifier);
        ASSERT_EQ(db.callsTo("SP_VENDA_PRODUTO_ITEM_EXCLUIR").size(), 1u);
        EXPECT_EQ(t.operador.last(), perdida ? Db::MensagemRecusa(oQue, palavras, true) : palavras)
            << t.operador.last().toStdString();
        EXPECT_EQ(t.operador.texts().size(), 1) << dito(t.operador).toStdString();
        EXPECT_EQ(f.cxGrid2TableView1->rowCount(), 2);
        EXPECT_EQ(db.callsWith("sp_venda_pagamento_json").size(), pagamentos);
        EXPECT_TRUE(Venda.PagamentoGravado);
        EXPECT_FALSE(Db::HaPendente(Db::VendaRegistro(Sessao.EmpresaCodigo, 15)));
    }
}

// "Fechar Caixa" of the sale screen's till menu, without the blind count: the
// closing's answer is lost or refused, then the operator chooses it again.
TEST(RespostaPerdidaVenda, TheTillIsClosedOnce)
{
    for (Falha falha : {Falha::RespostaPerdida, Falha::TempoEsgotado, Falha::QuedaAntes, Falha::Recusada, Falha::ConferenciaFalha}) {
        SCOPED_TRACE(int(falha));
        Db::PendentesLimpar();
        ImpParamReiniciar();
        TelaVenda t;
        t.chaves({{"CAIXA", "S"}});
        t.iniciar();
        Venda.TelaPronta = true;
        std::vector<QString> impressos;
        ImpressaoExecutar = [&impressos](ImpressaoMetodo) { impressos.push_back(ImpParam.ImpFechamentoCodigo); };
        FakeDatabase& db = t.db;
        // The closing's batch numbers it 41; its token keeps that code. Which
        // closing it is: the till's highest movement and the server's day.
        db.on("CAIMAX,CONVERT").row({"CAIMAX", "DIA"}, {800, "20260511"});
        db.on("INSERT INTO CAIXA_FECHAMENTO").row({"COD"}, {41});
        falhar(db.on("INSERT INTO CAIXA_FECHAMENTO").row({"COD"}, {41}).once(), falha);
        // The read-back right after the lost answer fails too.
        if (falha == Falha::ConferenciaFalha) db.on("/*conferencia*/").error("Login failed").once();
        auto escolher = [&t] {
            t.operador.answer(true);
            TFPrincipal& f = t.f();
            f.SBCaixa->click();
            QMenu* menu = f.barra->PopupMenu6;
            ASSERT_TRUE(menu->isVisible());
            QAction* a = f.findChild<QAction*>("FecharCaixa1");
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
        };
        escolher();
        const QString primeiro = dito(t.operador);
        EXPECT_EQ(db.committed("INSERT INTO CAIXA_FECHAMENTO"), gravaNaPrimeira(falha) ? 1 : 0);
        const bool sabido = gravaNaPrimeira(falha) && falha != Falha::ConferenciaFalha;
        // A closing the server holds is printed under its code, once.
        EXPECT_EQ(impressos, sabido ? std::vector<QString>{"41"} : std::vector<QString>{}) << primeiro.toStdString();
        EXPECT_TRUE(primeiro.contains(QString::fromUtf8(sabido                        ? "foi gravado"
                                                        : falha == Falha::QuedaAntes ? "não foi gravado"
                                                        : falha == Falha::Recusada   ? "Deadlock"
                                                                                     : "não foi possível saber")))
            << primeiro.toStdString();
        if (sabido) continue;

        // Chosen again: the closing that went through is found, not made twice.
        // The choice is a move of its own: the earlier closing, found written
        // only now, is told and is not this one's (its report is not printed
        // for it); nothing is sent.
        const bool achada = falha == Falha::ConferenciaFalha;
        const std::vector<QString> daSegunda = achada ? std::vector<QString>{} : std::vector<QString>{"41"};
        t.operador.clear();
        escolher();
        EXPECT_EQ(db.committed("INSERT INTO CAIXA_FECHAMENTO"), 1);
        EXPECT_EQ(db.callsWith("INSERT INTO CAIXA_FECHAMENTO").size(), achada ? 1u : 2u);
        EXPECT_EQ(impressos, daSegunda);
        if (achada)
            EXPECT_TRUE(dito(t.operador).contains(Db::MensagemAnteriorIgual("o fechamento do caixa", {})))
                << dito(t.operador).toStdString();

        // Chosen once more: the till holds nothing open now, and no second, empty closing is written.
        db.on("THEN 'N' ELSE 'S' END VAZIO").row({"VAZIO"}, {"S"});
        t.operador.clear();
        escolher();
        EXPECT_EQ(db.callsWith("INSERT INTO CAIXA_FECHAMENTO").size(), falha == Falha::ConferenciaFalha ? 1u : 2u);
        EXPECT_TRUE(dito(t.operador).contains(QString::fromUtf8("Não há lançamentos abertos neste caixa: nada foi fechado."))) << dito(t.operador).toStdString();
        EXPECT_EQ(impressos, daSegunda);
        ImpressaoExecutarReiniciar();
    }
    ImpressaoExecutarReiniciar();
}

// The customer typed into a sale that is open: the header's answer is lost or
// refused; the screen shows the customer the header holds, and Enter again
// sets it once.
TEST(RespostaPerdidaVenda, TheScreenShowsTheCustomerTheSaleHolds)
{
    for (Falha falha : {Falha::RespostaPerdida, Falha::TempoEsgotado, Falha::QuedaAntes, Falha::Recusada, Falha::ConferenciaFalha}) {
        SCOPED_TRACE(int(falha));
        TelaVenda t;
        VendaUmItem(t);
        TFPrincipal& f = t.f();
        FakeDatabase& db = t.db;
        db.proc("SP_PESQUISAS_CADASTROS").rows({"CLIECODIGO", "CLIENOME", "DOC"}, {{43, "JOSE", ""}});
        db.on("CLIESITUACAO NOT IN('E') and CLIECODIGO=43").row({"CLIENOME"}, {"JOSE"});
        db.on("WHERE CLIECODIGO=43 AND CLIESITUACAO<>'E'")
            .row({"nome", "fone", "nascimento", "CLIEOBS", "classif", "limit", "CLIESITUACAO", "lib", "DOC", "NDOC", "cred"},
                 {"JOSE", "", QDate(1970, 3, 1), "", "", "0", "A", "N", "", "C.P.F.", "0"});
        // The sale's header as the server holds it: the update sets its customer.
        ServidorModelo servidor(db);
        servidor.tabela("SAIDA", {"EMPCODIGO", "PEDIDO", "CLIECODIGO"}, {}, {{{"EMPCODIGO", 2}, {"PEDIDO", 15}, {"CLIECODIGO", 42}}});
        servidor.escrita("Update SAIDA set CLIECODIGO=", [](ServidorModelo::Tabelas& tabelas, const FakeCall& c) {
            const auto m = QRegularExpression("CLIECODIGO=(\\d+)").match(c.sql);
            tabelas["SAIDA"].alterar([](const QVariantMap& l) { return l["PEDIDO"].toInt() == 15; }, {{"CLIECODIGO", m.captured(1).toInt()}});
        });
        if (falha == Falha::ConferenciaFalha) ConferenciaFalhar(db);
        falhar(db.on("Update SAIDA set CLIECODIGO=43").once(), falha);
        t.operador.clear();
        f.ComboBox2->setEditText("jose");
        QTest::keyClick(f.ComboBox2->lineEdit(), Qt::Key_Return);
        const bool sabido = gravaNaPrimeira(falha) && falha != Falha::ConferenciaFalha;
        EXPECT_EQ(Sessao.ClienteCodigo, sabido ? "43" : "42") << dito(t.operador).toStdString();
        EXPECT_EQ(f.cxCurrencyEdit1->text(), sabido ? "43" : "42");
        if (sabido) EXPECT_TRUE(dito(t.operador).contains("foi gravado")) << dito(t.operador).toStdString();
        // Unknown is told as unknown, never as "not changed".
        else if (falha == Falha::ConferenciaFalha)
            EXPECT_TRUE(dito(t.operador).contains(QString::fromUtf8("não foi possível saber se o cliente da venda foi gravado"))) << dito(t.operador).toStdString();
        else EXPECT_TRUE(dito(t.operador).contains(QString::fromUtf8("O cliente da venda não foi alterado"))) << dito(t.operador).toStdString();

        // Enter again: the header takes the customer, once, and the screen follows.
        if (!sabido) {
            f.ComboBox2->setEditText("jos");
            QTest::keyClick(f.ComboBox2->lineEdit(), Qt::Key_Return);
        }
        EXPECT_EQ(Sessao.ClienteCodigo, "43") << dito(t.operador).toStdString();
        EXPECT_EQ(db.committed("Update SAIDA set CLIECODIGO=43"), 1);
        EXPECT_EQ(f.cxCurrencyEdit1->text(), "43");
    }
}

// "Confirmar" of the consignment returns: both pending returns go in one
// transaction; after a lost or refused answer the list shows what is still
// pending and Confirmar again applies each return once.
TEST(RespostaPerdidaVenda, ConsignmentReturnsAreAppliedOnce)
{
    for (Falha falha : {Falha::RespostaPerdida, Falha::TempoEsgotado, Falha::QuedaAntes, Falha::Recusada, Falha::ConferenciaFalha}) {
        SCOPED_TRACE(int(falha));
        VendaAberta v;
        FakeDatabase& db = v.db;
        ExcItemConsignaReiniciar();
        const char* lote = "DECLARE @ITEM int,@GRA VARCHAR(2)";
        db.on("FROM SAIDA_PROD_DEVOL,PRODUTO").reply([&db, lote](const FakeCall&) {
            FakeAnswer a;
            a.columns = QStringList{"EMPCODIGO", "PEDIDO", "PRODUTO", "QTROC", "QUANTI", "DATDEV", "GRADE", "PROCESN", "PRODCODBARRA", "PRODNOME"};
            if (db.committed(lote) == 0)
                a.rows = {{1, 1500, 801, 1, "2.500", QDateTime(), "03", "N", "12", "Camisa"},
                          {1, 1500, 802, 2, "1.000", QDateTime(), "00", "N", "13", "Copo"}};
            return a;
        });
        // The same two returns in the server model: the batch applies those it names.
        ServidorModelo modelo(db);
        modelo.tabela("SAIDA_PROD_DEVOL", {"EMPCODIGO", "PEDIDO", "QTROC", "PROCESN"}, {},
                      {{{"EMPCODIGO", 1}, {"PEDIDO", 1500}, {"QTROC", 1}, {"PROCESN", "N"}},
                       {{"EMPCODIGO", 1}, {"PEDIDO", 1500}, {"QTROC", 2}, {"PROCESN", "N"}}});
        modelo.escrita(lote, [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            static const QRegularExpression aplica("SET PROCESN='S' WHERE .* QTROC=(\\d+)");
            for (auto it = aplica.globalMatch(c.sql); it.hasNext();) {
                const int qtroc = it.next().captured(1).toInt();
                t["SAIDA_PROD_DEVOL"].alterar([qtroc](const QVariantMap& l) { return l["QTROC"].toInt() == qtroc; }, {{"PROCESN", "S"}});
            }
        });
        if (falha == Falha::ConferenciaFalha) ConferenciaFalhar(db);
        falhar(db.on(lote).once(), falha);

        TFExcItemConsigna f;
        f.FormShow();
        ASSERT_EQ(f.cxGrid1DBTableView1->rowCount(), 2);
        f.cxButton1->click();
        const QString primeiro = dito(v.operador);
        const bool sabido = gravaNaPrimeira(falha) && falha != Falha::ConferenciaFalha;
        EXPECT_EQ(db.committed(lote), gravaNaPrimeira(falha) ? 1 : 0);
        EXPECT_EQ(ExcItemConsigna.ExcluirItemConsignaConfirmado, sabido) << primeiro.toStdString();
        if (sabido) {
            EXPECT_TRUE(primeiro.contains("foi gravado")) << primeiro.toStdString();
            continue;
        }
        // The list shows the returns the server still holds as pending.
        EXPECT_EQ(f.cxGrid1DBTableView1->rowCount(), falha == Falha::ConferenciaFalha ? 0 : 2);
        EXPECT_TRUE(f.cxGrid1->isEnabled());

        v.operador.clear();
        f.cxButton1->click();
        EXPECT_EQ(db.committed(lote), 1);
        EXPECT_TRUE(ExcItemConsigna.ExcluirItemConsignaConfirmado) << dito(v.operador).toStdString();
    }
}

// "Enviar Transferencia" of the transfer panel: the send's answer is lost or
// refused; the list shows the transfer as the server holds it and the menu
// chosen again sends it once. (The panel's routines, as the screen's menu
// calls them, with the list the panel shows.)
TEST(RespostaPerdidaVenda, ATransferIsSentOnce)
{
    for (Falha falha : {Falha::RespostaPerdida, Falha::TempoEsgotado, Falha::QuedaAntes, Falha::Recusada, Falha::ConferenciaFalha}) {
        SCOPED_TRACE(int(falha));
        VendaAberta v;
        TransferenciaReiniciar();
        ImpParamReiniciar();
        Sessao.EmpresaCodigo = 2;
        Venda.TelaPronta = true;
        FakeDatabase& db = v.db;
        std::vector<ImpressaoMetodo> impressos;
        ImpressaoExecutar = [&impressos](ImpressaoMetodo m) { impressos.push_back(m); };
        v.operador.setDefaultAnswer(false);
        db.on("CODIGO=131)").row({"ABILIT", "VALOR"}, {"S", ""});
        db.on("USUARIO_EMPRESA").row({"LOC"}, {"S"});
        v.operador.onModal("TFAltenticarUsu", [](QDialog&) {
            Autenticar.AutenticarOk = true;
            Autenticar.AutenticarUsuario = 9;
            return int(QDialog::Accepted);
        });
        const char* envio = "[SP_MOV_ESTOQ_ENVREC]";
        auto enviadas = [&] { return db.committed(envio); };
        db.proc("SP_MOV_ESTOQ_ENVREC").outputs({{"CHE", "S"}, {"MEN", ""}});
        falhar(db.proc("SP_MOV_ESTOQ_ENVREC").once(), falha);
        if (falha == Falha::ConferenciaFalha) ConferenciaFalhar(db);
        db.on("select CODMOV,CODPRO").reply([&](const FakeCall&) {
            FakeAnswer a;
            a.columns = QStringList{"CODMOV", "CODPRO", "QUAMOV", "DATMOV", "PRODNOME", "PRODCODBARRA", "DEPONOME",
                                    "DATENV", "USUCON", "EMPCOD", "USUENV"};
            a.rows = {{15, 77, "2", "2024-05-02", "TINTA", "789", "LOJA D'OESTE", QVariant(), 0, 3, enviadas() > 0 ? "S" : "N"}};
            return a;
        });
        db.on("Select M.USUREC").reply([&](const FakeCall&) {
            FakeAnswer a;
            a.columns = QStringList{"USUREC", "PRODUTOS", "ENVIADOS"};
            a.rows = {{0, 1, enviadas() > 0 ? 1 : 0}};
            return a;
        });
        int leituras = 0;
        db.on("SUM(CASE WHEN USUENV=9").reply([&](const FakeCall& c) {
            EXPECT_TRUE(c.sql.contains("CODMOV=15 and EMPCOD=3")) << c.sql.toStdString();
            FakeAnswer a;
            ++leituras;
            a.columns = QStringList{"N", "FEITOS"};
            a.rows = {{1, enviadas() > 0 ? 1 : 0}};
            return a;
        });
        TabelaModelo lista(TransferenciaColunas("E"));
        TransferenciaContexto ctx;
        ctx.ListaMostrar = [&lista] { TransferenciasGradePreencher(lista); };
        TransferenciasMostrar("E", ctx);
        ASSERT_EQ(lista.rowCount(), 1);
        auto enviar = [&] {
            v.operador.answer(true);    // send; the print question is answered No
            TransferenciaMenu m;
            TransferenciaMenuPreparar(m, 0);
            ASSERT_TRUE(m.habilitado && m.enviar);
            ui::Protegido([&ctx] { TransferenciaEnviarReceber(true, ctx); });
        };
        enviar();
        const QString primeiro = dito(v.operador);
        EXPECT_EQ(enviadas(), gravaNaPrimeira(falha) ? 1 : 0);
        const bool sabido = gravaNaPrimeira(falha) && falha != Falha::ConferenciaFalha;
        EXPECT_TRUE(primeiro.contains(QString::fromUtf8(sabido                        ? "foi gravado"
                                                        : falha == Falha::QuedaAntes ? "não foi gravado"
                                                        : falha == Falha::Recusada   ? "Deadlock"
                                                                                     : "não foi possível saber")))
            << primeiro.toStdString();
        // The list shows the transfer as the server holds it.
        EXPECT_EQ(lista.valor(0, 0).toString(), enviadas() > 0 ? "S" : "N");

        v.operador.clear();
        if (!sabido) enviar();
        EXPECT_EQ(enviadas(), 1);
        EXPECT_EQ(db.callsTo("SP_MOV_ESTOQ_ENVREC").size(), falha == Falha::ConferenciaFalha || sabido ? 1u : 2u);
        if (falha == Falha::ConferenciaFalha) EXPECT_TRUE(dito(v.operador).contains("foi gravado")) << dito(v.operador).toStdString();
        EXPECT_EQ(lista.valor(0, 0).toString(), "S");
        ImpressaoExecutarReiniciar();
    }
    TransferenciaReiniciar();
}

// A new delivery address of a registered customer: its answer is lost or
// refused; Confirmar again stores it once.
TEST(RespostaPerdidaVenda, ANewAddressIsStoredOnce)
{
    const QStringList dados{"ENDERECO", "CEP", "BAIRRO", "CIDADE", "UF", "FONE1", "CEL", "EMAIL", "NUMERO", "PONT_REF", "COMP",
                            "IBGE", "ENDTIP", "ENDDES"};
    for (Falha falha : {Falha::RespostaPerdida, Falha::TempoEsgotado, Falha::QuedaAntes, Falha::Recusada, Falha::ConferenciaFalha}) {
        SCOPED_TRACE(int(falha));
        VendaAberta v;
        FakeDatabase& db = v.db;
        ClienVendReiniciar();
        ClienVend.ClienVendCliente = 42;
        ClienVend.ClienVendEndereco = 2;
        ClienVend.ClienVendPrimeiro = 1;
        ClienVend.ClienVendUltimo = 3;
        db.on("SELECT CLIENT FROM PARAMPROG").row({"CLIENT"}, {1});
        db.on("SELECT ENDDES FROM TIPO_ENDERECO").rows({"ENDDES"}, {{"Entrega"}});
        db.on("FROM CLIENTE_ENDERECO E").row(dados, {"Rua A", "13000-000", "Centro", "Campinas", "SP", "1933334444", "", "", "10",
                                                   "", "", 3509502, 1, "Residencial"});
        const char* insercao = "INSERT INTO CLIENTE_ENDERECO";
        db.on("SELECT @SEG SEG").row({"SEG"}, {4});
        db.on("select CODIGO from MUNICIPIOS").row({"CODIGO"}, {3509502});
        // The customer's addresses as the server holds them: three, then the
        // one each committed batch adds with what its statement sets.
        ServidorModelo servidor(db);
        const auto endereco = [](int seg) { return QVariantMap{{"CLIECODIGO", 42}, {"SEGEND", seg}, {"ENDERE", "Rua A"}, {"NUMERO", "10"}, {"CEP", "13000-000"}}; };
        servidor.tabela("CLIENTE_ENDERECO", {"CLIECODIGO", "SEGEND", "ENDERE", "NUMERO", "CEP"}, {}, {endereco(1), endereco(2), endereco(3)});
        servidor.escrita(insercao, [](ServidorModelo::Tabelas& tabelas, const FakeCall& c) {
            const auto texto = [&c](const char* nome) {
                return QRegularExpression(QStringLiteral(",@%1='((?:[^']|'')*)'").arg(QLatin1String(nome))).match(c.sql).captured(1).replace("''", "'");
            };
            const int cliente = QRegularExpression(",@CLI=(\\d+)").match(c.sql).captured(1).toInt();
            int seg = 0;
            for (const QVariantMap& l : tabelas["CLIENTE_ENDERECO"].linhas)
                if (l["CLIECODIGO"].toInt() == cliente) seg = std::max(seg, l["SEGEND"].toInt());
            tabelas["CLIENTE_ENDERECO"].inserir(
                {{"CLIECODIGO", cliente}, {"SEGEND", seg + 1}, {"ENDERE", texto("END")}, {"NUMERO", texto("NUM")}, {"CEP", texto("CEP")}});
        });
        falhar(db.on(insercao).row({"SEG"}, {4}).once(), falha);   // the number the server gives it, kept by its token
        auto gravados = [&] { return db.committed(insercao); };
        db.on("SELECT ISNULL(MAX(SEGEND),0) SEG FROM CLIENTE_ENDERECO WHERE CLIECODIGO=42").reply([](const FakeCall&) { return valor("SEG", 3); });
        // The read-back right after the lost answer fails too.
        if (falha == Falha::ConferenciaFalha) db.on("/*conferencia*/").error("Login failed").once();
        TFClienVend f;
        f.FormShow();
        f.dxBarLargeButton3Click();
        f.cxTextEdit1->setText(QString::fromUtf8("Rua D'Ávila"));
        f.cxMaskEdit1->setText("1933334444");
        f.cxComboBox1->setEditText("Campinas");
        f.cxTextEdit4->setText("SP");
        auto* confirmar = f.findChild<QPushButton*>("BBConfirmar");
        ASSERT_NE(confirmar, nullptr);
        confirmar->click();
        const QString primeiro = dito(v.operador);
        const bool sabido = gravaNaPrimeira(falha) && falha != Falha::ConferenciaFalha;
        EXPECT_EQ(gravados(), gravaNaPrimeira(falha) ? 1 : 0);
        EXPECT_EQ(ClienVend.ClienVendConfirmado, sabido) << primeiro.toStdString();
        if (!sabido) {
            v.operador.clear();
            confirmar->click();
        }
        EXPECT_EQ(gravados(), 1);
        EXPECT_TRUE(ClienVend.ClienVendConfirmado) << dito(v.operador).toStdString();
        EXPECT_EQ(ClienVend.ClienVendUltimo, 4);
        if (falha == Falha::ConferenciaFalha || sabido) {
            EXPECT_TRUE((primeiro + dito(v.operador)).contains("foi gravado"));
        }
    }
    ClienVendReiniciar();
}

// The first code of a sale opens it: the opening's answer is lost or refused,
// then Enter again. The server holds one sale, and the item goes into it.
TEST(RespostaPerdidaVenda, ASaleIsOpenedOnce)
{
    for (Falha falha : {Falha::RespostaPerdida, Falha::TempoEsgotado, Falha::QuedaAntes, Falha::Recusada, Falha::ConferenciaFalha}) {
        SCOPED_TRACE(int(falha));
        TelaVenda t;
        t.iniciar();
        t.vendaResponder();
        t.clienteEscolher("42", "MARIA");
        TFPrincipal& f = t.f();
        FakeDatabase& db = t.db;
        // The opening makes sale 15 whatever becomes of its answer.
        falhar(db.proc("VENDA_INICIO").outputs({{"PED", 15}}).once(), falha);
        if (falha == Falha::ConferenciaFalha) ConferenciaFalhar(db);
        auto abertas = [&] { return db.committed("VENDA_INICIO"); };
        t.produtoDigitar("789");
        const QString primeiro = dito(t.operador);
        const bool sabido = gravaNaPrimeira(falha) && falha != Falha::ConferenciaFalha;
        EXPECT_EQ(abertas(), gravaNaPrimeira(falha) ? 1 : 0);
        EXPECT_EQ(Venda.VendaAberta, sabido) << primeiro.toStdString();
        EXPECT_EQ(db.callsTo("SP_VENDA_PRODUTO").size(), sabido ? 1u : 0u);
        if (!sabido) {
            t.operador.clear();
            emit f.Edit1->returnPressed();
        }
        EXPECT_EQ(abertas(), 1) << dito(t.operador).toStdString();
        EXPECT_TRUE(Venda.VendaAberta);
        EXPECT_EQ(Sessao.VendaPedido, "15");
        ASSERT_EQ(db.callsTo("SP_VENDA_PRODUTO").size(), 1u);
        EXPECT_EQ(db.callsTo("SP_VENDA_PRODUTO").at(0).input("PED").toInt(), 15);
        if (gravaNaPrimeira(falha)) EXPECT_TRUE((primeiro + dito(t.operador)).contains("foi gravado"));
    }
}

// The second of three card instalments edited to R$ 80 from the payment page:
// the edit's answer is lost or refused. The page shows the instalments the
// server holds (so the payment sums the server's list), and the edit made
// again is written once.
TEST(RespostaPerdidaVenda, TheInstalmentsShownAreTheServers)
{
    for (Falha falha : {Falha::RespostaPerdida, Falha::TempoEsgotado, Falha::QuedaAntes, Falha::Recusada, Falha::ConferenciaFalha}) {
        SCOPED_TRACE(int(falha));
        TelaVenda t;
        VendaUmItem(t);
        TFPrincipal& f = t.f();
        FakeDatabase& db = t.db;
        const QDate hoje = QDate::currentDate();
        const char* edicao = "UPDATE PARCELSAIDA SET FROMPAG=3";
        auto gravadas = [&] { return db.committed(edicao); };
        const QStringList colunas{"PARCEL", "FORMPAGTIPO", "PARCVAL", "PARCVENC", "STATUS", "DIA", "VALJUR", "VALDES", "TOTAL", "FROMPAG"};
        db.on("From PARCELSAIDA WITH (NOLOCK) LEFT JOIN").reply([&](const FakeCall&) {
            FakeAnswer a;
            a.columns = colunas;
            const QString segunda = gravadas() > 0 ? "80" : "100";
            a.rows = {{1, "CARTAO", "100", hoje.addDays(30), "A", 2, "0", "0", "100", 3},
                      {2, "CARTAO", segunda, hoje.addDays(60), "A", 2, "0", "0", segunda, 3},
                      {3, "CARTAO", "100", hoje.addDays(90), "A", 2, "0", "0", "100", 3}};
            return a;
        });
        db.on("Select FORMPAGTIPO from FORMA_PAGTO WHERE imp_reg").rows({"FORMPAGTIPO"}, {{"CARTAO"}});
        db.on("Select FORMPAG,TITINT from FORMA_PAGTO WHERE imp_reg").row({"FORMPAG", "TITINT"}, {3, "E"});
        // The instalments as the server holds them; the edit sets the one it names.
        ServidorModelo servidor(db);
        const auto parcela = [&](int n) {
            return QVariantMap{{"EMPCODIGO", 2}, {"PEDIDO", 15}, {"PARCEL", n}, {"FROMPAG", 3}, {"PARCVENC", hoje.addDays(30 * n)}, {"PARCVAL", "100"}};
        };
        servidor.tabela("PARCELSAIDA", {"EMPCODIGO", "PEDIDO", "PARCEL", "FROMPAG", "PARCVENC", "PARCVAL"}, {}, {parcela(1), parcela(2), parcela(3)});
        ParcelaEdicaoModelar(servidor);
        // The first outcome check of the edit fails.
        if (falha == Falha::ConferenciaFalha) ConferenciaFalhar(db);
        falhar(db.on(edicao).once(), falha);

        t.operador.answer(false);   // "A Vista ?"
        f.teclaTratar(Qt::Key_F10, Qt::NoModifier);
        ASSERT_EQ(f.cxPageControl2->currentWidget(), f.cxTabSheet4) << dito(t.operador).toStdString();
        f.cxComboBox3->setCurrentText("CARTAO");
        f.cxButtonEdit1->setText("3X");
        emit f.cxButtonEdit1->returnPressed();
        ASSERT_EQ(f.cxGrid1TableView2->rowCount(), 3);

        // The edit dialog as the operator fills it: 80, Confirmar, and
        // Cancelar when it stays open after a failure; the others are kept.
        auto editar = [&] {
            t.operador.onModal("TFAlterarParcela", [](QDialog& d) {
                auto& p = static_cast<TFAlterarParcela&>(d);
                p.FormShow();
                p.cxCurrencyEdit1->setText("80,00");
                p.cxBConfirnar->click();
                if (p.result() != QDialog::Accepted) p.cxBCancelar->click();
                return p.result();
            });
            t.operador.answer(false);   // "Deseja corrigir o valor das demais parcelas?"
            QTest::mouseClick(f.cxGrid1->viewport(), Qt::LeftButton, {}, f.cxGrid1Grade->botaoRetangulo(1, ColParcela, 1).center());
        };
        t.operador.clear();
        editar();
        const QString primeiro = dito(t.operador);
        EXPECT_EQ(gravadas(), gravaNaPrimeira(falha) ? 1 : 0);
        // The page holds the server's instalments and sums them.
        const Money segunda = gravadas() > 0 ? Money(80) : Money(100);
        EXPECT_EQ(Money::fromVariant(f.cxGrid1TableView2->valor(1, ColValor)), segunda) << primeiro.toStdString();
        EXPECT_EQ(Pagamento.VendaValorPago, Money(200) + segunda);
        const bool sabido = gravaNaPrimeira(falha) && falha != Falha::ConferenciaFalha;
        EXPECT_TRUE(primeiro.contains(QString::fromUtf8(sabido                        ? "foi gravado"
                                                        : falha == Falha::QuedaAntes ? "não foi gravado"
                                                        : falha == Falha::Recusada   ? "Deadlock"
                                                                                     : "não foi possível saber")))
            << primeiro.toStdString();

        // The same edit again: the value is absolute, the server holds 80 once.
        if (!sabido) {
            t.operador.clear();
            editar();
        }
        EXPECT_EQ(Money::fromVariant(f.cxGrid1TableView2->valor(1, ColValor)), Money(80));
        EXPECT_EQ(Pagamento.VendaValorPago, Money(280));
    }
}

// A discount of R$ 30 on the total of a sale whose card payment is recorded:
// the change's answer is lost or refused. The totals are the server's, a
// change that was made spreads the recorded payment again over the server's
// total, and the change made again leaves the server holding it once.
TEST(RespostaPerdidaVenda, TheTotalAndThePaymentFollowTheServer)
{
    for (Falha falha : {Falha::RespostaPerdida, Falha::TempoEsgotado, Falha::QuedaAntes, Falha::Recusada, Falha::ConferenciaFalha}) {
        SCOPED_TRACE(int(falha));
        TelaVenda t;
        t.chaves({{"ValorTotal", "S"}});
        VendaUmItem(t);
        TFPrincipal& f = t.f();
        FakeDatabase& db = t.db;
        const char* ajuste = "[SP_VENDA_DESC_JURO]";
        auto feitos = [&] { return db.committed(ajuste); };
        db.proc("SP_VENDA_DESC_JURO").outputs({{"CHE", "S"}, {"RES", ""}, {"TOT", "270"}});
        falhar(db.proc("SP_VENDA_DESC_JURO").once(), falha);
        // The sale's totals as the server holds them.
        db.on("SP_VENDA_SOMA_PRODUTO_SERVICO_JSON").reply([&](const FakeCall&) {
            FakeAnswer a;
            a.columns = QStringList{"tot", "sub", "vfe", "dst", "tcc", "cuv", "cud", "cus", "cut", "vdp", "vdd", "vds", "vdt",
                                    "vda", "pdt", "pda", "vjp", "vjd", "vjs", "vjt", "vja", "pjt", "pja", "tpd", "vpr", "vdv",
                                    "vsr", "vmin", "cfe", "vpm", "dmx", "mar", "icms_bct", "icms_vlrt", "icms_st_bct",
                                    "icms_st_vlrt", "ipi_bct", "ipi_vlrt"};
            QVariantList linha;
            for (int i = 0; i < a.columns.size(); ++i) linha << 0;
            linha[0] = feitos() > 0 ? 270 : 300;
            linha[3] = "G";
            linha[13] = feitos() > 0 ? 30 : 0;   // vda, the sale's discount
            a.rows = {linha};
            return a;
        });
        // The sale's discount as the server holds it: the change sets it.
        ServidorModelo servidor(db);
        servidor.tabela("SAIDA", {"EMPCODIGO", "PEDIDO", "VALDESCADI"}, {}, {{{"EMPCODIGO", 2}, {"PEDIDO", 15}, {"VALDESCADI", "0.00"}}});
        servidor.escrita("SP_VENDA_DESC_JURO", [](ServidorModelo::Tabelas& tabelas, const FakeCall& c) {
            tabelas["SAIDA"].alterar([&c](const QVariantMap& l) { return l["PEDIDO"].toInt() == c.input("PED").toInt(); },
                                     {{"VALDESCADI", Money::fromVariant(c.input("DES")).toFixed(2)}});
        });
        if (falha == Falha::ConferenciaFalha) db.on("/*conferencia*/").error("Login failed").once();

        t.operador.answer(false);   // "A Vista ?"
        f.teclaTratar(Qt::Key_F10, Qt::NoModifier);
        ASSERT_EQ(f.cxPageControl2->currentWidget(), f.cxTabSheet4) << dito(t.operador).toStdString();
        f.cxComboBox3->setCurrentText("CARTAO");
        f.cxButtonEdit1->setText("3X");
        emit f.cxButtonEdit1->returnPressed();
        ASSERT_TRUE(Venda.PagamentoGravado);

        auto descontar = [&] {
            t.operador.onModal("TFDescJusrusTot", [](QDialog& d) {
                auto& j = static_cast<TFDescJusrusTot&>(d);
                d.show();
                j.cxCurrencyEdit1->setFocus(Qt::TabFocusReason);
                j.cxCurrencyEdit1->selectAll();
                QTest::keyClicks(j.cxCurrencyEdit1, "30");
                QTest::keyClick(j.cxCurrencyEdit1, Qt::Key_Tab);
                j.cxButton1->click();
                return d.result();
            });
            const QRect r = f.cxVerticalGrid2->botaoRetangulo("cxVerticalGrid2EditorRow4", 0);
            ASSERT_TRUE(r.isValid());
            QTest::mouseClick(f.cxVerticalGrid2->viewport(), Qt::LeftButton, {}, r.center());
        };
        const size_t pagamentos = db.callsWith("sp_venda_pagamento_json").size();
        t.operador.clear();
        descontar();
        const QString primeiro = dito(t.operador);
        EXPECT_EQ(feitos(), gravaNaPrimeira(falha) ? 1 : 0);
        EXPECT_EQ(Totais.VendaValorTotal, feitos() > 0 ? Money(270) : Money(300)) << primeiro.toStdString();
        const bool sabido = gravaNaPrimeira(falha) && falha != Falha::ConferenciaFalha;
        EXPECT_TRUE(primeiro.contains(QString::fromUtf8(sabido                        ? "foi gravado"
                                                        : falha == Falha::QuedaAntes ? "não foi gravado"
                                                        : falha == Falha::Recusada   ? "Deadlock"
                                                                                     : "não foi possível saber")))
            << primeiro.toStdString();
        // A change known to be made records the payment again over the server's total.
        EXPECT_EQ(db.callsWith("sp_venda_pagamento_json").size(), pagamentos + (sabido ? 1 : 0));

        if (falha == Falha::ConferenciaFalha) {
            // F10 on the payment page settles the discount first: told, the
            // instalments and totals read again, the operator looks again.
            t.operador.clear();
            f.teclaTratar(Qt::Key_F10, Qt::NoModifier);
            const QString f10 = dito(t.operador);
            EXPECT_TRUE(f10.contains(QString::fromUtf8("O ajuste do total da venda anterior foi gravado(a)."))) << f10.toStdString();
            EXPECT_TRUE(f10.contains("confira o pagamento")) << f10.toStdString();
            EXPECT_EQ(f.cxPageControl2->currentWidget(), f.cxTabSheet4);
            EXPECT_EQ(Totais.VendaValorTotal, Money(270));
        }
        if (!sabido) {
            t.operador.clear();
            descontar();
        }
        EXPECT_GE(feitos(), 1);
        EXPECT_EQ(Totais.VendaValorTotal, Money(270));
        EXPECT_EQ(db.callsWith("sp_venda_pagamento_json").size(), pagamentos + 1);
    }
}

// A change of the customer's monthly terms that needs a release: the request's
// answer is lost or refused, then Confirmar again. The server holds one
// request, and the supervisor is asked about that one.
TEST(RespostaPerdidaVenda, AReleaseRequestIsFiledOnce)
{
    const QStringList pagto{"CLIECODIGO", "CODPAG", "DIAPAG", "PRASOP", "FORPAG", "TIPFAT", "CONDPAG", "NFSN", "CONDPAGDESC", "DATLAN"};
    for (Falha falha : {Falha::RespostaPerdida, Falha::TempoEsgotado, Falha::QuedaAntes, Falha::Recusada, Falha::ConferenciaFalha}) {
        SCOPED_TRACE(int(falha));
        VendaAberta v;
        FakeDatabase& db = v.db;
        Sessao.EmpresaCodigo = 2;
        CondPagtoClienteReiniciar();
        CondPagtoCliente.CondPagtoClienteCliente = QStringLiteral("42");
        db.on("from CONDPAG where LIBERADO").rows({"CONDPAG", "CONDPAGDESC"}, {{4, "30/60"}, {5, "30/60/90"}});
        db.on("from PARAM_DIA_VENCIMENTO").rows({"DIAVEN", "DIAFEC"}, {{10, 25}, {20, 5}});
        db.on("from CLIENTE_PAG").rows(pagto, {{42, 1, 20, 0, 0, 2, 5, "N", "30/60/90", QVariant()}});
        db.on("Select ALTERAR").row({"STAT"}, {"S"});
        db.on("CODIGO=211)").row({"ABILIT", "VALOR"}, {"S", ""});
        const char* pedido = "INSERT INTO LIBERACAO_PROCESSOS";
        db.on("SELECT @CODIGO AS CODIGO").row({"CODIGO"}, {31});
        falhar(db.on(pedido).row({"CODIGO"}, {31}).once(), falha);   // the code the server gives it, kept by its token
        // This user's requests of customer 42 above it, as the server holds them: 31 once filed.
        LiberacaoPedidosResponder(db);
        if (falha == Falha::ConferenciaFalha) ConferenciaFalhar(db);
        std::vector<int> perguntados;
        v.operador.onModal("TFSolicitLiberacao", [&](QDialog&) {
            perguntados.push_back(SolicitLiberacao.SolicitLibCodigo);
            SolicitLiberacao.SolicitLibStatus = "S";
            return 1;
        });
        TFCondPagtoCliente f;
        f.FormShow();
        f.Alterar();
        f.cxLookupComboBox2->setCurrentText("10");
        f.cxLookupComboBox13->setCurrentIndex(0);
        ui::Protegido([&f] { f.SalvarMensal(); });
        const QString primeiro = dito(v.operador);
        const bool sabido = gravaNaPrimeira(falha) && falha != Falha::ConferenciaFalha;
        EXPECT_EQ(perguntados, sabido ? std::vector<int>{31} : std::vector<int>{}) << primeiro.toStdString();
        if (!sabido) {
            v.operador.clear();
            ui::Protegido([&f] { f.SalvarMensal(); });
        }
        // One request on the server (a refused one left nothing: one transaction), asked about once.
        EXPECT_EQ(db.committed(pedido), 1) << dito(v.operador).toStdString();
        EXPECT_TRUE(db.callsWith(pedido).front().sql.startsWith("SET XACT_ABORT ON\n"));
        EXPECT_EQ(perguntados, std::vector<int>{31});
        EXPECT_EQ(db.callsWith("UPDATE CLIENTE_PAG SET DIAPAG=10,CONDPAG=4").size(), 1u);
        if (gravaNaPrimeira(falha)) EXPECT_TRUE((primeiro + dito(v.operador)).contains("foi gravado"));
    }
    CondPagtoClienteReiniciar();
}

// A message to the supervisor about the sale's release: its answer is lost or
// refused; the requests' list is read back and Enviar again sends it once.
// When that read fails too, the next Enviar reads the list first and finds it.
TEST(RespostaPerdidaVenda, AReleaseMessageIsSentOnce)
{
    for (Falha falha : {Falha::RespostaPerdida, Falha::QuedaAntes, Falha::Recusada, Falha::ConferenciaFalha}) {
        SCOPED_TRACE(int(falha));
        VendaAberta v;
        FakeDatabase& db = v.db;
        SolicitLiberaVReiniciar();
        const QString texto = "Cliente antigo, pode liberar";
        // The request's messages as the server holds them.
        auto enviadas = [&] {
            int n = 0;
            for (const FakeCall& c : db.callsTo("SP_LIBERCAO_ACOMPANHAMENTO"))
                n += c.input("MEN").toString() == texto;
            return n;
        };
        int recusadas = 0;
        // The outcome check right after the lost send drops too.
        if (falha == Falha::ConferenciaFalha) ConferenciaFalhar(db);
        db.proc("SP_LIBERCAO_ACOMPANHAMENTO").reply([&](const FakeCall& c) {
            FakeAnswer a;
            const bool mensagem = c.input("MEN").toString() == texto;
            if (mensagem && enviadas() == 1 && falha != Falha::RespostaPerdida) {
                // The first send never reaches the server.
                if (falha == Falha::Recusada) a.error = QString::fromUtf8("Deadlock na transação");
                else a.linkState = "08S01";
                ++recusadas;
                return a;
            }
            if (mensagem && enviadas() == 1) {
                a.linkState = "08S01";
                a.lostAfterCommit = true;
                return a;
            }
            a.columns = QStringList{"MEN", "STATUS", "COD"};
            a.rows = {{"Pedido", "A", 1}};
            for (int i = 0; i < enviadas() - recusadas; ++i) a.rows.push_back({texto, "A", 2 + i});
            a.outputs = {{"CHE", "A"}};
            return a;
        });
        TFSolicitLiberaV f;
        f.FormShow();
        f.Timer1->stop();
        f.cxMemo1->setPlainText(texto);
        f.cxButton1->click();
        const QString primeiro = dito(v.operador);
        if (falha == Falha::RespostaPerdida) {
            EXPECT_TRUE(primeiro.contains("foi gravado")) << primeiro.toStdString();
            EXPECT_TRUE(f.cxMemo1->toPlainText().isEmpty());
        } else if (falha == Falha::ConferenciaFalha) {
            EXPECT_TRUE(primeiro.contains("não foi possível saber")) << primeiro.toStdString();
            EXPECT_EQ(f.cxMemo1->toPlainText(), texto);
            v.operador.clear();
            f.cxButton1->click();
            EXPECT_TRUE(dito(v.operador).contains("foi gravado")) << dito(v.operador).toStdString();
            EXPECT_TRUE(f.cxMemo1->toPlainText().isEmpty());
            EXPECT_EQ(f.cxGrid1->model()->rowCount(), 2);
        } else {
            EXPECT_EQ(f.cxMemo1->toPlainText(), texto) << primeiro.toStdString();
            v.operador.clear();
            f.cxButton1->click();
            EXPECT_TRUE(f.cxMemo1->toPlainText().isEmpty()) << dito(v.operador).toStdString();
        }
        EXPECT_EQ(enviadas() - recusadas, 1);
        f.reject();
    }
}

// "3X" on card and Enter on the payment page: the payment document's answer
// is lost or refused, then the operator records it again on the same page or
// after leaving it (F9) and coming back (F10). The server holds one set of
// instalments; while it cannot tell, nothing is sent.
TEST(RespostaPerdidaVenda, APaymentIsRecordedOnce)
{
    for (const PerdaCaso& c : PerdaTabela()) {
        if (c.seguinte == PerdaSeguinte::OutroDialogo) continue;   // the page is the screen's only way to it
        SCOPED_TRACE(PerdaCasoNome(c));
        Db::PendentesLimpar();
        TelaVenda t;
        VendaUmItem(t);
        TFPrincipal& f = t.f();
        FakeDatabase& db = t.db;
        const QString escrita = QStringLiteral("sp_venda_pagamento_json");
        // The instalments the server holds: each payment adds three, one
        // recorded again replaces them (its batch deletes them first).
        auto parcelas = [&db, escrita] {
            int n = 0;
            for (const FakeCall& h : db.held())
                if (h.sql.contains(escrita)) n = h.sql.contains("DELETE FROM PARCELSAIDA") ? 3 : n + 3;
            return n;
        };
        // The list shows the instalments the server holds, of R$ 100,00 each on card.
        ParcelasResponder(db, [parcelas] { return std::vector<ParcelaServidor>(size_t(parcelas()), {"CARTAO", "100"}); });
        c.armar(db, db.on(escrita), QStringLiteral("nenhuma leitura"));

        // F10 to the payment page ("A Vista ?" No), "3X" on card.
        auto paginaAbrir = [&] {
            t.operador.answer(false);
            f.teclaTratar(Qt::Key_F10, Qt::NoModifier);
            // A payment settled by F10 is told and the sale checked first.
            if (dito(t.operador).endsWith(QStringLiteral("Confira a venda e tecle F10 de novo."))) {
                t.operador.answer(false);
                f.teclaTratar(Qt::Key_F10, Qt::NoModifier);
            }
            f.cxComboBox3->setCurrentText("CARTAO");
            f.cxButtonEdit1->setText("3X");
            return f.cxPageControl2->currentWidget() == f.cxTabSheet4;
        };
        ASSERT_TRUE(paginaAbrir()) << dito(t.operador).toStdString();
        t.operador.clear();
        emit f.cxButtonEdit1->returnPressed();
        const QString primeiro = dito(t.operador);
        EXPECT_EQ(db.committed(escrita), c.commitou ? 1 : 0);
        if (c.desfecho == PerdaDesfecho::Gravada) {
            EXPECT_TRUE(primeiro.contains("foi gravado")) << primeiro.toStdString();
            EXPECT_TRUE(Venda.PagamentoGravado);
            continue;
        }
        EXPECT_TRUE(primeiro.contains(QString::fromUtf8("Não foi possível gravar o pagamento!"))) << primeiro.toStdString();

        if (c.seguinte == PerdaSeguinte::Reaberto) {
            f.BBAnterior->click();
            ASSERT_EQ(f.cxPageControl2->currentWidget(), f.cxTabSheet3) << dito(t.operador).toStdString();
            t.operador.clear();
            const bool aberta = paginaAbrir();
            if (c.conferenciaFalhaDeNovo) {
                // F10 settles the sale's writes first: while the server cannot tell, the sale stays on the items.
                EXPECT_FALSE(aberta);
                EXPECT_TRUE(dito(t.operador).contains(QString::fromUtf8("ainda não é conhecido"))) << dito(t.operador).toStdString();
                EXPECT_EQ(db.callsWith(escrita).size(), 1u);
                continue;
            }
            ASSERT_TRUE(aberta) << dito(t.operador).toStdString();
            // Told how the payment went, the page proposes what is left to pay.
            EXPECT_EQ(Venda.PagamentoGravado, c.commitou) << dito(t.operador).toStdString();
        }
        t.operador.clear();
        // Back from the items with the payment found recorded, the page shows it
        // recorded: the operator records nothing more.
        if (c.seguinte != PerdaSeguinte::Reaberto || !Venda.PagamentoGravado) emit f.cxButtonEdit1->returnPressed();
        // Instalments read again after the settling: the operator looks and records again.
        if (dito(t.operador).contains("grave outra vez")) emit f.cxButtonEdit1->returnPressed();
        // Back on the items, F10 records a payment found recorded again over
        // the total, replacing its instalments: the server holds one payment.
        if (c.seguinte != PerdaSeguinte::Reaberto) {
            EXPECT_EQ(db.callsWith(escrita).size(), c.escritas()) << dito(t.operador).toStdString();
            EXPECT_EQ(db.committed(escrita), c.gravadas());
        }
        EXPECT_EQ(parcelas(), 3 * c.gravadas()) << dito(t.operador).toStdString();
        if (c.conferenciaFalhaDeNovo)
            EXPECT_TRUE(dito(t.operador).contains(QString::fromUtf8("ainda não é conhecido"))) << dito(t.operador).toStdString();
        else
            EXPECT_TRUE(Venda.PagamentoGravado) << dito(t.operador).toStdString();
    }
}

// The sale's payment is one card instalment of R$ 100,00 on the server; the
// operator picks cash on the payment page, goes back to the items and F10
// records the payment again, replacing the card. That batch is dropped before
// its commit, or would commit after its outcome is checked, and its answer is lost. A card instalment of the same count and
// sum is already there, so nothing on the rows tells the card from the cash:
// the operator is told the cash was not written, the server keeps the card,
// and F10 again writes the cash once.
TEST(RespostaPerdidaVenda, ACashPaymentReplacingTheCardThatDidNotCommitIsToldNotWritten)
{
    // Dropped before its commit, or still running when the outcome is checked
    // (then refused at its commit).
    for (const bool tarde : {false, true}) {
        SCOPED_TRACE(tarde ? "would commit late" : "dropped before its commit");
        Db::PendentesLimpar();
        TelaVenda t;
        VendaUmItem(t);
        TFPrincipal& f = t.f();
        FakeDatabase& db = t.db;
        const QString escrita = QStringLiteral("sp_venda_pagamento_json");
        db.on("From FORMA_PAGTO where").rows({"FORMPAG", "FORMPAGTIPO", "TITINT", "MAX_PARCELA"}, {{1, "DINHEIRO", "E", 1}, {3, "CARTAO", "E", 12}});
        db.on("FORMPAGTIPO='DINHEIRO'").row({"FORMPAG", "MAX_PARCELA", "TITINT"}, {1, 1, "E"});
        db.on("FORMPAGTIPO='CARTAO'").row({"FORMPAG", "MAX_PARCELA", "TITINT"}, {3, 12, "E"});
        // The instalments the server holds: each document recorded adds one for
        // its amount in its form; one recorded again deletes them first.
        auto recebidas = [&db, escrita] {
            static const QRegularExpression forma(QStringLiteral("forpag\\W+(\\d+)"));
            static const QRegularExpression quanto(QStringLiteral("\"valor\"\\W+([\\d.]+)"));
            std::vector<ParcelaServidor> p;
            for (const FakeCall& h : db.held())
                if (h.sql.contains(escrita)) {
                    if (h.sql.contains("DELETE FROM PARCELSAIDA")) p.clear();
                    p.emplace_back(forma.match(h.sql).captured(1) == "1" ? "DINHEIRO" : "CARTAO", quanto.match(h.sql).captured(1));
                }
            return p;
        };
        auto parcelas = [&] {
            QStringList l;
            for (const auto& [forma, quanto] : recebidas()) l << forma;
            return l;
        };
        auto soma = [&] { return ParcelasSoma(recebidas()); };
        ParcelasResponder(db, recebidas);
        auto formas = [&f] {
            QStringList l;
            for (int i = 0; i < f.cxGrid1TableView2->rowCount(); ++i) l << f.cxGrid1TableView2->valor(i, ColForma).toString();
            return l;
        };

        // The card recorded from the payment page: "1X" and Enter.
        t.operador.answer(false);   // "A Vista ?"
        f.teclaTratar(Qt::Key_F10, Qt::NoModifier);
        ASSERT_EQ(f.cxPageControl2->currentWidget(), f.cxTabSheet4) << dito(t.operador).toStdString();
        f.cxComboBox3->setCurrentText("CARTAO");
        f.cxButtonEdit1->setText("1X");
        emit f.cxButtonEdit1->returnPressed();
        ASSERT_EQ(parcelas(), QStringList{"CARTAO"}) << dito(t.operador).toStdString();
        ASSERT_TRUE(Venda.PagamentoGravado);
        const Money total = soma();

        // Cash chosen, back to the items, F10: the replacing batch is dropped before its commit.
        f.cxComboBox3->setCurrentText("DINHEIRO");
        f.BBAnterior->click();
        ASSERT_EQ(f.cxPageControl2->currentWidget(), f.cxTabSheet3) << dito(t.operador).toStdString();
        if (tarde) db.on(escrita).commitsLate().once();
        else db.on(escrita).dropped(QStringLiteral("HYT00")).once();
        t.operador.clear();
        f.teclaTratar(Qt::Key_F10, Qt::NoModifier);
        const QString primeiro = dito(t.operador);
        ASSERT_EQ(db.callsWith(escrita).size(), 2u) << primeiro.toStdString();
        EXPECT_TRUE(db.callsWith(escrita).back().sql.contains("DELETE FROM PARCELSAIDA"));
        EXPECT_EQ(db.callsWith(kChecagemToken).size(), 1u);
        EXPECT_TRUE(primeiro.contains(QString::fromUtf8("Não foi possível gravar o pagamento!"))) << primeiro.toStdString();
        EXPECT_TRUE(primeiro.contains(QString::fromUtf8("o pagamento da venda 15 não foi gravado"))) << primeiro.toStdString();
        EXPECT_FALSE(primeiro.contains(QString::fromUtf8("mostra que o pagamento da venda 15 foi gravado"))) << primeiro.toStdString();
        EXPECT_EQ(parcelas(), QStringList{"CARTAO"});
        EXPECT_EQ(formas(), QStringList{"CARTAO"}) << "the page shows the card the server kept";

        // F10 again from the items: the cash is written once.
        if (f.cxPageControl2->currentWidget() != f.cxTabSheet3) f.BBAnterior->click();
        ASSERT_EQ(f.cxPageControl2->currentWidget(), f.cxTabSheet3) << dito(t.operador).toStdString();
        t.operador.clear();
        f.cxComboBox3->setCurrentText("DINHEIRO");
        f.teclaTratar(Qt::Key_F10, Qt::NoModifier);
        EXPECT_EQ(db.callsWith(escrita).size(), 3u) << dito(t.operador).toStdString();
        EXPECT_EQ(db.committed(escrita), 2);
        EXPECT_EQ(parcelas(), QStringList{"DINHEIRO"}) << dito(t.operador).toStdString();
        EXPECT_EQ(soma(), total);
        EXPECT_EQ(formas(), QStringList{"DINHEIRO"});
        EXPECT_TRUE(Venda.PagamentoGravado);
    }
}
