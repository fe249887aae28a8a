// A line's removal whose outcome stayed unknown, found written by a later
// attempt (the next day) that sends nothing: the line leaves the list even
// when the list cannot be read again, and no key offers it for a second removal.
#include "PrincipalSupport.h"

#include "platform/db/Pendencia.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "sale/UItemEdicao.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ServidorModelo.h"

#include <QRegularExpression>
#include <QTableView>
#include <gtest/gtest.h>

namespace {

const QString kRaRemocao = QStringLiteral("[SP_VENDA_PRODUTO_ITEM_EXCLUIR]");

// Sale 15 of two lines of the product 77, as the server model holds them:
// each add makes the next line, each removal takes the line it names away.
struct RaVenda {
    TelaVenda t;
    ServidorModelo modelo{t.db};

    RaVenda()
    {
        modelo.tabela("SAIDA_PROD", {"EMPCODIGO", "PEDIDO", "ITEM", "CANCEL"});
        modelo.escrita("[SP_VENDA_PRODUTO]", [](ServidorModelo::Tabelas& tabs, const FakeCall& c) {
            int item = 0;
            for (const QVariantMap& l : tabs["SAIDA_PROD"].linhas) item = std::max(item, l["ITEM"].toInt());
            tabs["SAIDA_PROD"].inserir({{"EMPCODIGO", c.input("EMP")}, {"PEDIDO", c.input("PED")}, {"ITEM", item + 1}, {"CANCEL", "N"}});
        });
        modelo.escrita(kRaRemocao, [](ServidorModelo::Tabelas& tabs, const FakeCall& c) {
            tabs["SAIDA_PROD"].excluir([&c](const QVariantMap& l) { return l["ITEM"].toInt() == c.input("ITE").toInt(); });
        });
        t.iniciar();
        t.vendaResponder();
        t.clienteEscolher("42", "MARIA");
        // The add answers the line it made (the server holds it as it answers).
        t.db.proc("SP_VENDA_PRODUTO").reply([this](const FakeCall&) {
            int item = 0;
            for (const QVariantMap& l : linhas()) item = std::max(item, l["ITEM"].toInt());
            FakeAnswer a;
            a.outputs = {{"CHE", "S"}, {"MEN", ""}, {"ITE", item}, {"PRO", 77}};
            return a;
        });
        t.db.proc("SP_VENDA_PRODUTO_ITEM_EXCLUIR").outputs({{"CHE", "S"}, {"MEN", ""}});
        // The line just added by its number, and the sale's list.
        const auto lista = [this](const FakeCall& c) {
            FakeAnswer a;
            a.columns = QStringList{"TIPO", "PRODUTO", "ITEM", "PRODCODBARRA", "DESCRICAO", "SAIDPRODUNID", "SAIDPRODQUANT",
                                    "SAIDPRODVALUN", "VALJURP", "SAIDPRODVALDESC", "VLRTOTAL", "DESCRVARISN", "TABPRECO", "INFOQTDV"};
            const auto um = QRegularExpression("and ITEM=(\\d+)").match(c.sql);
            for (const QVariantMap& l : linhas())
                if (!um.hasMatch() || l["ITEM"].toInt() == um.captured(1).toInt())
                    a.rows.push_back({"V", 77, l["ITEM"], "789", "TINTA BRANCA", "UN", "1", "100", "0", "0", "100", "N", 1, "N"});
            return a;
        };
        t.db.on("TABPRECO,INFOQTDV").reply(lista);
        t.db.on("SELECT 'V' TIPO, S.ITEM").reply(lista);
        t.operador.setDefaultAnswer(true);
        t.produtoDigitar("789");
        t.produtoDigitar("789");
    }
    std::vector<QVariantMap> linhas() const { return modelo.estado().at("SAIDA_PROD").linhas; }
    TFPrincipal& f() { return t.f(); }
    QString dito() const { return t.operador.texts().join('|'); }
    // The list's next reads fail (the link drops).
    void listaFalhar()
    {
        for (const char* l : {"TABPRECO,INFOQTDV", "SELECT 'V' TIPO, S.ITEM"}) t.db.on(l).error("Communication link failure").once();
    }
    int itemNaLinha(int r) { return f().cxGrid2TableView1->valor(r, ItemColuna::Item).toInt(); }
    void altU(int r)
    {
        f().cxGrid2->selectRow(r);
        f().teclaTratar(Qt::Key_U, Qt::AltModifier);
    }
};

} // namespace

// Alt+U on the second line: the removal's answer lost, its check and the
// list's reload failing. The next day Alt+U on the line still shown finds
// that removal written: nothing is sent, the operator reads so, and the line
// leaves the list though the list's reload fails again. Alt+U on what the
// list shows then never removes that line a second time.
TEST(RemocaoAnterior, ARemovalFoundWrittenByALaterAttemptLeavesTheListWhateverItsReload)
{
    RaVenda v;
    ASSERT_EQ(v.f().cxGrid2TableView1->rowCount(), 2) << v.dito().toStdString();
    const int fica = v.itemNaLinha(0);
    const int sai = v.itemNaLinha(1);
    ASSERT_NE(fica, sai);
    v.t.db.on(kChecagemToken).dropped().once();
    v.t.db.proc("SP_VENDA_PRODUTO_ITEM_EXCLUIR").lost().once();
    v.listaFalhar();
    v.t.operador.clear();
    v.altU(1);
    ASSERT_TRUE(v.dito().contains(QString::fromUtf8("não foi possível saber"))) << v.dito().toStdString();
    ASSERT_EQ(v.f().cxGrid2TableView1->rowCount(), 2) << "the reload failed: the line still shows";
    ASSERT_EQ(v.t.db.committed(kRaRemocao), 1);

    DiaSeguinte amanha;
    v.listaFalhar();
    v.t.operador.clear();
    v.altU(1);
    EXPECT_TRUE(v.dito().contains(QString::fromUtf8("com os mesmos valores: nada foi enviado agora"))) << v.dito().toStdString();
    EXPECT_EQ(v.t.db.callsWith(kRaRemocao).size(), 1u);
    EXPECT_EQ(v.f().cxGrid2TableView1->rowCount(), 1) << "the removed line left the list";
    EXPECT_EQ(v.itemNaLinha(0), fica);

    // Alt+U on the last line the list shows.
    v.t.operador.clear();
    v.altU(v.f().cxGrid2TableView1->rowCount() - 1);
    const auto enviadas = v.t.db.callsTo("SP_VENDA_PRODUTO_ITEM_EXCLUIR");
    ASSERT_EQ(enviadas.size(), 2u) << v.dito().toStdString();
    EXPECT_EQ(enviadas[0].input("ITE").toInt(), sai);
    EXPECT_EQ(enviadas[1].input("ITE").toInt(), fica);
    EXPECT_TRUE(v.linhas().empty());
}
