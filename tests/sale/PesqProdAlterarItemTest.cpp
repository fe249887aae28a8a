// F4 in the product search on a product the sale already holds, "Alterar
// Quantidde" chosen in the real item entry dialog: the change of that line is
// read back, after a lost answer, by the values it set on that line, as the
// server model holds them.
#include "PrincipalSupport.h"

#include "products/UPesqProd.h"
#include "sale/UInfoQuantVenda.h"
#include "platform/db/Pendencia.h"
#include "platform/widgets/Grade.h"
#include "tests/support/ServidorModelo.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QStringList kAltPesquisaColunas = {"PRODUTO", "PRODCODBARRA", "PRODNOME", "QESTOQUE", "QESTOQ", "VALVENP", "QUANT", "STAT", "PRODFOTO"};
const QStringList kAltChaves = {"INCMAS", "INFQTD", "CAMPOSET", "TIPPESQ", "ESTCOR", "DEPOSITO", "QUANTDEP", "INFOVEND", "RELACPRO", "FOTOPROD"};
const QStringList kAltLinhaColunas = {"EMPCODIGO", "PEDIDO", "ITEM", "PRODUTO", "SAIDPRODQUANT", "SAIDPRODVALUN", "SAIDPRODVALDESC", "DESCRICAO"};
const char* kAltEscrita = "exec sp_venda_produto_pesq_json";

// One value of the item document as the statement carries it.
QString AltDocumentoCampo(const QString& sql, const QString& chave)
{
    const auto m = QRegularExpression(QStringLiteral("\"%1\": ([^,\r]*),").arg(chave)).match(sql);
    return m.hasMatch() ? m.captured(1).remove(QLatin1Char('"')) : QString();
}

// The sale 15 holding two lines of the product 55 (3 and 2 units at 10,50),
// the search listing it, the entry dialog's prices: table 1 at 10,50, table 3
// at 8,00 with 0,25 of table discount (sent in the price and, per unit, in
// the discount).
struct AlterarItem {
    TelaVenda t;
    ServidorModelo servidor{t.db};

    AlterarItem()
    {
        Db::PendentesLimpar();
        Venda.VendaAberta = true;
        Venda.VendaTipo = "5";
        Sessao.VendaPedido = "15";
        Sessao.ClienteCodigo = "1";
        const int emp = Sessao.EmpresaCodigo;
        servidor.tabela("SAIDA_PROD", kAltLinhaColunas, {},
                        {{{"EMPCODIGO", emp}, {"PEDIDO", 15}, {"ITEM", 1}, {"PRODUTO", 55}, {"SAIDPRODQUANT", "3"},
                          {"SAIDPRODVALUN", "10.5"}, {"SAIDPRODVALDESC", "0"}, {"DESCRICAO", ""}},
                         {{"EMPCODIGO", emp}, {"PEDIDO", 15}, {"ITEM", 2}, {"PRODUTO", 55}, {"SAIDPRODQUANT", "2"},
                          {"SAIDPRODVALUN", "10.5"}, {"SAIDPRODVALDESC", "0"}, {"DESCRICAO", ""}}});
        // The procedure changes the line the document names, or adds one.
        servidor.escrita(kAltEscrita, [](ServidorModelo::Tabelas& tab, const FakeCall& c) {
            const qint64 item = AltDocumentoCampo(c.sql, "item").toLongLong();
            const QVariantMap valores{{"SAIDPRODQUANT", AltDocumentoCampo(c.sql, "quat")},
                                      {"SAIDPRODVALUN", AltDocumentoCampo(c.sql, "val_unit")},
                                      {"SAIDPRODVALDESC", AltDocumentoCampo(c.sql, "val_desc")}};
            ServidorModelo::Tabela& linhas = tab["SAIDA_PROD"];
            if (item > 0) {
                linhas.alterar([item](const QVariantMap& l) { return l["ITEM"].toLongLong() == item; }, valores);
                return;
            }
            QVariantMap nova = valores;
            nova["ITEM"] = qint64(linhas.linhas.size() + 1);
            linhas.inserir(nova);
        });
        t.db.on("QTDAtacado").row({"QTDAtacado"}, {0});
        t.db.on("from PARAM_SISTEM where EMP=@EMP").row(kAltChaves, {"S", "N", "S", "S", "N", 1, 2, "N", "N", "N"});
        t.db.on("FROM PARAMPROG_PRODUTO").rows({"TAB1NOME", "TAB2NOME", "TAB3NOME", "TAB4NOME", "APLICA"});
        t.db.on("FROM PARAMETRO_GRIDS").rows({"COLUMA", "POSICAO", "TAMANHO", "TITULO", "VISIVEL"});
        t.db.on("From PRODUTO_GRADE").rows({"GRADE1"});
        t.db.proc("SP_PESQUISAS_CADASTROS").rows(kAltPesquisaColunas, {{55, "7890055", "LIXA 120", "8", "3", "10.5", "0", "N", ""}});
        t.db.proc("SP_API_VENDAS_PRODUTO_VALORES_TAB")
            .rows({"VDCT1", "VDCT2", "VDCT3", "VDCT4", "CUSMED", "ULTCUS", "VENDEDOR_DV"}, {{"0", "0", "0.25", "0", "4", "4.5", "0"}})
            .outputs({{"TB1", "Varejo"}, {"TB2", ""}, {"TB3", "Atacado"}, {"TB4", ""}, {"VAL1", "10.50"}, {"VAL2", "0"},
                      {"VAL3", "8.00"}, {"VAL4", "0"}, {"VALP", "0"}, {"PRSN", "N"}, {"OPT", "V"}, {"ITEM", 2},
                      {"ESTQL", "100"}, {"ESTQR", "0"}, {"PEDDEV", 0}, {"PEDCOD", "N"}, {"VERQTD", "S"}, {"DEVCLI", "N"},
                      {"DEVVEN", "S"}, {"DESCSN", "N"}, {"DESCRV", ""}, {"CHE", "S"}, {"MEN", ""}, {"SAL", "0"}});
        // The dialog lists the product's lines the server holds.
        t.db.on("SELECT ITEM,SAIDPRODQUANT QTD,DESCRICAO DESCR").reply([this](const FakeCall&) {
            FakeAnswer a;
            a.columns = {"ITEM", "QTD", "DESCR", "SAIDPRODVALUN", "SAIDPRODVALDESC"};
            const ServidorModelo::Tabelas agora = servidor.estado();
            for (const QVariantMap& l : agora.at("SAIDA_PROD").linhas)
                a.rows.push_back({l["ITEM"], l["SAIDPRODQUANT"], l["DESCRICAO"], l["SAIDPRODVALUN"], l["SAIDPRODVALDESC"]});
            return a;
        });
        TotaisResponder(t.db, 17);
        t.db.on(kAltEscrita).row({"che", "men", "item"}, {"S", "", 2});
        PesqProdVenda.Atualizar();
    }
    ~AlterarItem() { PesqProdLiberar(); }

    QVariantMap linha(int item)
    {
        const ServidorModelo::Tabelas agora = servidor.estado();
        for (const QVariantMap& l : agora.at("SAIDA_PROD").linhas)
            if (l["ITEM"].toInt() == item) return l;
        return {};
    }
    // F4 on the product in the search; `dialogo` works the entry dialog.
    void f4(const std::function<void(TFInfoQuantVenda&)>& dialogo)
    {
        t.operador.onModal("TFInfoQuantVenda", [dialogo](QDialog& d) {
            auto& e = static_cast<TFInfoQuantVenda&>(d);
            e.show();
            dialogo(e);
            if (e.isVisible()) e.reject();
            return e.result();
        });
        t.operador.onModal("TFPesqProd", [](QDialog& d) {
            auto& p = static_cast<TFPesqProd&>(d);
            p.show();
            p.Timer1.stop();
            QTest::keyClicks(p.EditQ, "lixa");
            QTest::keyClick(p.EditQ, Qt::Key_Return);
            QTest::keyClick(p.EditQ, Qt::Key_Down);
            QTest::keyClick(p.cxGrid1->tabela(), Qt::Key_F4);
            p.reject();
            return int(QDialog::Rejected);
        });
        t.f().acaoExecutar(AcaoTecla::ProdutoPesquisar);
    }
};

// The line shown (the last, item 2) with a quantity typed, then F10.
void AltQuantidadeDigitar(TFInfoQuantVenda& e, const char* quantidade)
{
    EXPECT_EQ(e.cxImageComboBox1->currentIndex(), 1);   // two lines: "Alterar Quantidde"
    e.cxCurrencyEdit1->setFocus();
    e.cxCurrencyEdit1->selectAll();
    QTest::keyClicks(e.cxCurrencyEdit1, quantidade);
    QTest::keyClick(e.cxCurrencyEdit1, Qt::Key_F10);
}

// The wholesale card clicked: table 3's price.
void AltTabelaAtacado(TFInfoQuantVenda& e)
{
    QTableView* cartoes = e.findChild<QTableView*>("cxGrid1");
    const QModelIndex i = cartoes->model()->index(1, 1);
    QTest::mouseClick(cartoes->viewport(), Qt::LeftButton, {}, cartoes->visualRect(i).center());
    QTest::keyClick(e.cxCurrencyEdit1, Qt::Key_F10);
}

}  // namespace

// A change that lowers the quantity or changes the price, its answer lost:
// committed, it reads as written, the line holds what was sent and nothing
// goes to support; dropped before its commit, it reads as not written and the
// line stands as it was.
TEST(PesqProdAlterarItem, AChangedLineIsReadBackByTheValuesItSetOnThatLine)
{
    struct Caso {
        const char* nome;
        std::function<void(TFInfoQuantVenda&)> dialogo;
        bool commitou;
        const char *quantidade, *unitario, *desconto;   // item 2 afterwards
    };
    const Caso casos[] = {
        {"quantity lowered, committed", [](TFInfoQuantVenda& e) { AltQuantidadeDigitar(e, "1"); }, true, "1", "10.5", "0"},
        {"wholesale price, committed", AltTabelaAtacado, true, "2", "8.25", "0.5"},
        {"quantity lowered, dropped", [](TFInfoQuantVenda& e) { AltQuantidadeDigitar(e, "1"); }, false, "2", "10.5", "0"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        AlterarItem a;
        FakeRule& r = a.t.db.on(kAltEscrita).row({"che", "men", "item"}, {"S", "", 2});
        (c.commitou ? r.lost() : r.dropped()).once();
        a.f4(c.dialogo);
        const auto enviados = a.t.db.callsWith(kAltEscrita);
        ASSERT_EQ(enviados.size(), 1u);
        EXPECT_EQ(AltDocumentoCampo(enviados[0].sql, "item"), "2");
        const QString dito = a.t.operador.texts().join('|');
        EXPECT_EQ(dito.contains("A resposta do servidor se perdeu"), c.commitou) << dito.toStdString();
        EXPECT_EQ(dito.contains(QString::fromUtf8("não foi gravado")), !c.commitou) << dito.toStdString();
        EXPECT_FALSE(dito.contains("enviado para o suporte")) << dito.toStdString();
        const QVariantMap l = a.linha(2);
        EXPECT_EQ(Money::fromVariant(l["SAIDPRODQUANT"]), Money::fromString(QString::fromLatin1(c.quantidade)));
        EXPECT_EQ(Money::fromVariant(l["SAIDPRODVALUN"]), Money::fromString(QString::fromLatin1(c.unitario)));
        EXPECT_EQ(Money::fromVariant(l["SAIDPRODVALDESC"]), Money::fromString(QString::fromLatin1(c.desconto)));
        EXPECT_EQ(Money::fromVariant(a.linha(1)["SAIDPRODQUANT"]), Money(3));   // the other line untouched
        EXPECT_FALSE(Db::HaPendente(Db::VendaRegistro(Sessao.EmpresaCodigo, 15)));
    }
}

// A change whose read-back failed stays unknown. At the next F4 the line shows
// what the server holds; confirmed as it stands, nothing changes and nothing
// is sent; a real change then settles the earlier one first, from the line.
TEST(PesqProdAlterarItem, AnUnknownChangeIsSettledFromTheLineAndAnUnchangedOneIsNotSent)
{
    AlterarItem a;
    a.t.db.on(kAltEscrita).row({"che", "men", "item"}, {"S", "", 2}).lost().once();
    a.t.db.on("SELECT /*conferencia*/").error("Communication link failure").once();
    a.f4([](TFInfoQuantVenda& e) { AltQuantidadeDigitar(e, "1"); });
    EXPECT_TRUE(a.t.operador.texts().join('|').contains(QString::fromUtf8("não foi possível saber")))
        << a.t.operador.texts().join('|').toStdString();
    EXPECT_TRUE(Db::HaPendente(Db::VendaRegistro(Sessao.EmpresaCodigo, 15)));

    a.t.operador.clear();
    QString inalterado;
    a.f4([&](TFInfoQuantVenda& e) {
        EXPECT_EQ(e.cxCurrencyEdit1->text(), "1,000");
        QTest::keyClick(e.cxCurrencyEdit1, Qt::Key_F10);
        EXPECT_TRUE(e.isVisible());
        EXPECT_EQ(a.t.db.callsWith(kAltEscrita).size(), 1u);
        inalterado = a.t.operador.texts().join('|');
        AltQuantidadeDigitar(e, "4");
    });
    EXPECT_EQ(inalterado, "Nada foi alterado no item.");
    const QString dito = a.t.operador.texts().join('|');
    EXPECT_TRUE(dito.contains("anterior foi gravado(a)")) << dito.toStdString();
    EXPECT_EQ(a.t.db.callsWith(kAltEscrita).size(), 2u);
    EXPECT_EQ(Money::fromVariant(a.linha(2)["SAIDPRODQUANT"]), Money(4));
    EXPECT_FALSE(Db::HaPendente(Db::VendaRegistro(Sessao.EmpresaCodigo, 15)));
}
