// The sale road swept on the real sale screen: each write of the road lost,
// lost with its read-back failing once, dropped before its commit and
// refused, then the operator's next move as the screen invites it. The server
// holds the sale's header, its lines and its instalments, changed by the
// procedures the road calls as the rows they set.
#include "PrincipalSupport.h"

#include "platform/db/Pendencia.h"
#include "platform/widgets/TabelaModelo.h"
#include "sale/UItemEdicao.h"
#include "tests/support/Varredura.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct VvProduto {
    int codigo;
    QString barra, nome, valor;
};
const std::vector<VvProduto> kVvProdutos{{77, "789", "TINTA BRANCA", "100"}, {88, "555", "ROLO DE LA", "20"}};

const VvProduto* vvProduto(const QString& codigo)
{
    for (const VvProduto& p : kVvProdutos)
        if (p.barra == codigo || QString::number(p.codigo) == codigo) return &p;
    return nullptr;
}
const VvProduto* vvProduto(int codigo) { return vvProduto(QString::number(codigo)); }

int vvNumero(const FakeCall& c, const QString& padrao)
{
    return QRegularExpression(padrao).match(c.sql).captured(1).toInt();
}

bool vvDaVenda(const QVariantMap& l, const QVariant& empresa, const QVariant& pedido)
{
    return l.value("EMPCODIGO").toInt() == empresa.toInt() && l.value("PEDIDO").toLongLong() == pedido.toLongLong();
}

// The sale's rows on the server and the procedures of the road as the rows they change.
void VvServidorModelar(ServidorModelo& s)
{
    // Sale 14 is another user's: the road's sale is numbered 15.
    s.tabela("SAIDA", {"EMPCODIGO", "PEDIDO", "USUCODSAID", "SAIDTIP", "CLIECODIGO", "CANCELADO", "VENDSTAT"}, "PEDIDO",
             {{{"EMPCODIGO", 2}, {"PEDIDO", 14}, {"USUCODSAID", 9}, {"SAIDTIP", 1}, {"CLIECODIGO", 1}, {"CANCELADO", "N"}, {"VENDSTAT", "S"}}});
    // Lines are numbered by the server (the sweep compares them without their numbers).
    s.tabela("SAIDA_PROD", {"EMPCODIGO", "PEDIDO", "ITEM", "PRODUTO", "SAIDPRODQUANT", "SAIDPRODVALUN", "CANCEL"}, "ITEM");
    s.escrita("VENDA_INICIO", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
        t["SAIDA"].inserir({{"EMPCODIGO", c.input("EMP")}, {"USUCODSAID", c.input("USU")}, {"SAIDTIP", c.input("TIP")},
                            {"CLIECODIGO", c.input("CLI")}, {"CANCELADO", "N"}, {"VENDSTAT", "A"}});
    });
    // A code the sale holds already raises its line; another makes a new one.
    s.escrita("[SP_VENDA_PRODUTO]", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
        const VvProduto* p = vvProduto(c.input("CBP").toString());
        if (!p) return;
        for (QVariantMap& l : t["SAIDA_PROD"].linhas) {
            if (!vvDaVenda(l, c.input("EMP"), c.input("PED"))) continue;
            if (l.value("PRODUTO").toInt() == p->codigo && l.value("CANCEL") == "N") {
                l["SAIDPRODQUANT"] = (Money::fromString(l.value("SAIDPRODQUANT").toString()) + Money(1)).toSql();
                return;
            }
        }
        t["SAIDA_PROD"].inserir({{"EMPCODIGO", c.input("EMP")}, {"PEDIDO", c.input("PED")}, {"PRODUTO", p->codigo},
                                 {"SAIDPRODQUANT", Money(1).toSql()}, {"SAIDPRODVALUN", p->valor}, {"CANCEL", "N"}});
    });
    s.escrita("VENDA_PRODUTO_ALTERAR_TAB", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
        t["SAIDA_PROD"].alterar(
            [&c](const QVariantMap& l) { return vvDaVenda(l, c.input("EMP"), c.input("PED")) && l.value("ITEM") == c.input("ITE"); },
            {{"SAIDPRODQUANT", Money::fromVariant(c.input("QUA")).toSql()}});
    });
    s.escrita("SP_VENDA_PRODUTO_ITEM_EXCLUIR", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
        t["SAIDA_PROD"].alterar(
            [&c](const QVariantMap& l) { return vvDaVenda(l, c.input("EMP"), c.input("PED")) && l.value("ITEM") == c.input("ITE"); },
            {{"CANCEL", "S"}});
    });
}

// The sale's live lines as the screen's reads see them.
std::vector<QVariantMap> vvLinhas(const ServidorModelo& s, int pedido)
{
    std::vector<QVariantMap> r;
    const auto t = s.estado();
    for (const QVariantMap& l : t.at("SAIDA_PROD").linhas)
        if (l.value("PEDIDO").toInt() == pedido && l.value("CANCEL") == "N") r.push_back(l);
    return r;
}

Money vvTotal(const QVariantMap& l)
{
    return Money::fromString(l.value("SAIDPRODQUANT").toString()) * Money::fromString(l.value("SAIDPRODVALUN").toString());
}

// The reads of the road answered from the server's rows.
void VvLeiturasResponder(FakeDatabase& db, ServidorModelo& s)
{
    db.proc("VENDA_INICIO").reply([&s](const FakeCall&) {
        FakeAnswer a;
        qint64 maior = 0;
        const auto t = s.estado();
        for (const QVariantMap& l : t.at("SAIDA").linhas) maior = std::max(maior, l.value("PEDIDO").toLongLong());
        a.outputs = {{"PED", maior}};
        return a;
    });
    db.proc("SP_VENDA_PRODUTO").reply([&s](const FakeCall& c) {
        FakeAnswer a;
        const VvProduto* p = vvProduto(c.input("CBP").toString());
        if (!p) {
            a.outputs = {{"CHE", "N"}, {"MEN", QString::fromUtf8("Produto não cadastrado")}};
            return a;
        }
        int item = 0;
        Money quantidade;
        for (const QVariantMap& l : vvLinhas(s, c.input("PED").toInt()))
            if (l.value("PRODUTO").toInt() == p->codigo) {
                item = l.value("ITEM").toInt();
                quantidade = Money::fromString(l.value("SAIDPRODQUANT").toString());
            }
        a.outputs = {{"CHE", quantidade > Money(1) ? "A" : "S"}, {"MEN", ""}, {"ITE", item}, {"PRO", p->codigo}, {"IDI", 0}, {"TAB", 1}};
        return a;
    });
    db.proc("VENDA_PRODUTO_ALTERAR_TAB").outputs({{"CHE", "S"}, {"RES", ""}});
    db.proc("SP_VENDA_PRODUTO_ITEM_EXCLUIR").outputs({{"CHE", "S"}, {"MEN", ""}});
    s.maximo("Select ISNULL(MAX(PEDIDO),0) PEDIDO From SAIDA Where EMPCODIGO=", "SAIDA", "PEDIDO", "PEDIDO");
    // The opening this user left above the mark, still without lines.
    db.on("Select ISNULL(MIN(PEDIDO),0) PEDIDO From SAIDA S").reply([&s](const FakeCall& c) {
        const auto t = s.estado();
        const qint64 acima = vvNumero(c, "PEDIDO>(\\d+)");
        const int usuario = vvNumero(c, "USUCODSAID=(\\d+)");
        qint64 achado = 0;
        for (const QVariantMap& v : t.at("SAIDA").linhas) {
            const qint64 p = v.value("PEDIDO").toLongLong();
            if (p <= acima || v.value("USUCODSAID").toInt() != usuario || v.value("CANCELADO") != "N") continue;
            bool temLinha = false;
            for (const QVariantMap& l : t.at("SAIDA_PROD").linhas) temLinha = temLinha || l.value("PEDIDO").toLongLong() == p;
            if (!temLinha && (achado == 0 || p < achado)) achado = p;
        }
        FakeAnswer a;
        a.columns = QStringList{"PEDIDO"};
        a.rows = {{achado}};
        return a;
    });
    // The product's lines, cancelled ones too, by the code bound.
    db.on("Select S.TIPO,S.ITEM,S.PRODUTO,S.SAIDPRODQUANT From").reply([&s](const FakeCall& c) {
        FakeAnswer a;
        a.columns = QStringList{"TIPO", "ITEM", "PRODUTO", "SAIDPRODQUANT"};
        const VvProduto* p = vvProduto(c.binds.value(0).toString());
        const int pedido = vvNumero(c, "PEDIDO=(\\d+)");
        const auto t = s.estado();
        for (const QVariantMap& l : t.at("SAIDA_PROD").linhas)
            if (p && l.value("PEDIDO").toInt() == pedido && l.value("PRODUTO").toInt() == p->codigo)
                a.rows.push_back({"V", l.value("ITEM"), l.value("PRODUTO"), l.value("SAIDPRODQUANT")});
        return a;
    });
    auto linha = [](const QVariantMap& l) {
        const VvProduto* p = vvProduto(l.value("PRODUTO").toInt());
        return QVariantList{"V", l.value("PRODUTO"), l.value("ITEM"), p->barra, p->nome, "UN", l.value("SAIDPRODQUANT"),
                            l.value("SAIDPRODVALUN"), "0", "0", vvTotal(l).toSql(), "N", 1, "N"};
    };
    const QStringList colunas{"TIPO", "PRODUTO", "ITEM", "PRODCODBARRA", "DESCRICAO", "SAIDPRODUNID", "SAIDPRODQUANT",
                              "SAIDPRODVALUN", "VALJURP", "SAIDPRODVALDESC", "VLRTOTAL", "DESCRVARISN", "TABPRECO", "INFOQTDV"};
    // One line, as the add, the line's fields and a change's read-back read it.
    db.on("TABPRECO,INFOQTDV").reply([&s, linha, colunas](const FakeCall& c) {
        FakeAnswer a;
        a.columns = colunas;
        const int item = vvNumero(c, "and ITEM=(\\d+)");
        const int pedido = vvNumero(c, "PEDIDO=(\\d+)");
        for (const QVariantMap& l : vvLinhas(s, pedido))
            if (l.value("ITEM").toInt() == item) a.rows.push_back(linha(l));
        return a;
    });
    // The sale's list.
    db.on("SELECT 'V' TIPO, S.ITEM").reply([&s, linha, colunas](const FakeCall& c) {
        FakeAnswer a;
        a.columns = colunas;
        for (const QVariantMap& l : vvLinhas(s, c.binds.value(1).toInt())) a.rows.push_back(linha(l));
        return a;
    });
    // A removal's read-back: whether the line is still live.
    db.on("Select count(*) N From SAIDA_PROD Where").reply([&s](const FakeCall& c) {
        int n = 0;
        for (const QVariantMap& l : vvLinhas(s, vvNumero(c, "PEDIDO=(\\d+)")))
            n += l.value("ITEM").toInt() == vvNumero(c, "ITEM=(\\d+)");
        FakeAnswer a;
        a.columns = QStringList{"N"};
        a.rows = {{n}};
        return a;
    });
    // The totals from the sale's live lines.
    db.on("SP_VENDA_SOMA_PRODUTO_SERVICO_JSON").reply([&s](const FakeCall& c) {
        static const QRegularExpression ped(QStringLiteral("\"codigo\":(\\d+)"));
        const int pedido = ped.match(c.binds.value(0).toString()).captured(1).toInt();
        Money total;
        for (const QVariantMap& l : vvLinhas(s, pedido)) total += vvTotal(l);
        FakeAnswer a;
        a.columns = {"tot", "sub", "vfe", "dst", "tcc", "cuv", "cud", "cus", "cut", "vdp", "vdd", "vds", "vdt", "vda", "pdt", "pda",
                     "vjp", "vjd", "vjs", "vjt", "vja", "pjt", "pja", "tpd", "vpr", "vdv", "vsr", "vmin", "cfe", "vpm", "dmx", "mar",
                     "icms_bct", "icms_vlrt", "icms_st_bct", "icms_st_vlrt", "ipi_bct", "ipi_vlrt"};
        QVariantList r;
        for (int i = 0; i < a.columns.size(); ++i) r << 0;
        r[0] = total.toSql();
        r[1] = total.toSql();
        r[3] = "G";
        r[24] = total.toSql();
        a.rows = {r};
        return a;
    });
}

// One run: a fresh server and the sale screen started, the customer chosen.
struct MundoVenda : Varredura::Execucao {
    TelaVenda t;
    ServidorModelo modelo{t.db};

    MundoVenda()
    {
        Db::PendentesLimpar();
        VvServidorModelar(modelo);
        t.iniciar();
        t.vendaResponder();
        VvLeiturasResponder(t.db, modelo);
        t.operador.setDefaultAnswer(true);
        t.clienteEscolher("42", "MARIA");
        t.f().cxTextEdit2->setText("Maria");
    }
    FakeDatabase& db() override { return t.db; }
    ServidorModelo& servidor() override { return modelo; }
    ScriptedResponder& operador() override { return t.operador; }
    TFPrincipal& f() { return t.f(); }

    // The code typed in the product field and Enter.
    void codigo(const QString& c)
    {
        f().Edit1->clear();
        QTest::keyClicks(f().Edit1, c);
        QTest::keyClick(f().Edit1, Qt::Key_Return);
    }
    // The screen's row of the product, -1 when it shows none.
    int linhaDe(int produto)
    {
        TabelaModelo* m = f().cxGrid2TableView1;
        for (int i = 0; i < m->rowCount(); ++i)
            if (m->valor(i, ItemColuna::Produto).toInt() == produto) return i;
        return -1;
    }
    bool focar(int produto)
    {
        const int r = linhaDe(produto);
        if (r < 0) return false;
        f().cxGrid2->setCurrentIndex(f().cxGrid2TableView1->index(r, ItemColuna::Tipo));
        return true;
    }
    void quantidade(int produto, const QString& q)
    {
        if (!focar(produto)) return;
        f().Edit2->selectAll();
        QTest::keyClicks(f().Edit2, q);
        // The operator leaves the field (the screen is not shown: no focus moves by itself).
        QFocusEvent saida(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(f().Edit2, &saida);
    }
    void remover(int produto)
    {
        if (!focar(produto)) return;
        QTest::keyClick(f().cxGrid2, Qt::Key_U, Qt::AltModifier);
    }
};

// The items: the sale opened by the barcode, a product by its code, the
// barcode scanned again, the second line's quantity changed, then that line
// removed with Alt+U.
struct MundoItens : MundoVenda {
    void percorrer() override
    {
        codigo("789");
        codigo("88");
        codigo("789");
        quantidade(77, "5");
        remover(88);
    }
};

TEST(VarreduraVenda, OsItensTerminamComoAEstradaRetaOuOOperadorSabe)
{
    Varredura v{QStringLiteral("itens da venda"), [] { return std::make_unique<MundoItens>(); }};
    v.leitura(QStringLiteral("SP_VENDA_SOMA_PRODUTO_SERVICO_JSON"));
    // The open-sale signal of the screen's timer changes no row of the sale.
    v.leitura(QStringLiteral("VENDA_ALTERAR"));
    // Enter again while the code stays in the field.
    v.proximo(QStringLiteral("Enter de novo"), [](Varredura::Execucao& e) {
        auto& m = static_cast<MundoItens&>(e);
        for (int i = 0; i < 2 && !m.f().Edit1->text().isEmpty(); ++i) QTest::keyClick(m.f().Edit1, Qt::Key_Return);
    });
    // The operator reads the list and does again what it does not show: the
    // product scanned, its quantity typed, the other line removed.
    v.proximo(QStringLiteral("a lista conferida, o que falta de novo"), [](Varredura::Execucao& e) {
        auto& m = static_cast<MundoItens&>(e);
        if (m.linhaDe(77) < 0) m.codigo("789");
        if (m.linhaDe(77) >= 0 && Money::fromVariant(m.f().cxGrid2TableView1->valor(m.linhaDe(77), ItemColuna::Quantidade)) != Money(5))
            m.quantidade(77, "5");
        if (m.linhaDe(88) >= 0) m.remover(88);
    });
    const Varredura::Relatorio r = v.rodar();
    EXPECT_GE(r.escritas, 6) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
    std::cout << "itens: " << r.escritas << " escritas, " << r.execucoes << " execuções, " << r.quebras.size() << " quebras\n";
}

} // namespace
