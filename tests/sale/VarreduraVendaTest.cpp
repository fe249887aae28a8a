// The sale road swept on the real sale screen: each write of the road lost,
// lost with its read-back failing once, dropped before its commit and
// refused, then the operator's next move as the screen invites it. The server
// holds the sale's header, its lines and its instalments, changed by the
// procedures the road calls as the rows they set.
#include "PesqProdF4.h"
#include "PrincipalSupport.h"
#include "RecusaServidor.h"
#include "VendaServidorTeste.h"

#include "history/UPesqV.h"
#include "platform/db/Pendencia.h"
#include "platform/widgets/TabelaModelo.h"
#include "sale/UDescJusrusTot.h"
#include "products/UPesqProd.h"
#include "products/UTintometria.h"
#include "platform/widgets/Grade.h"
#include "fiscal/UCupomSATC.h"
#include "sale/UInfoQuantVenda.h"
#include "sale/UItemEdicao.h"
#include "sale/UVendaItemJson.h"
#include "sale/UPagamento.h"
#include "sale/UVendaTotais.h"
#include "core/PassosDevidos.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/Varredura.h"
#include "tests/support/VarreduraParada.h"
#include "tests/support/RespostaPerdida.h"

#include <QFocusEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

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
// F3's removal of one unit, and whether it finds its line as it read it.
const QString kVvUnidade = QStringLiteral("Update SAIDA_PROD Set SAIDPRODQUANT=SAIDPRODQUANT-1");
bool vvUnidadeComoLida(const QVariantMap& l, const FakeCall& c)
{
    const auto m = QRegularExpression("Where EMPCODIGO=(\\d+) and PEDIDO=(\\d+) and ITEM=(\\d+) and SAIDPRODQUANT=([0-9.]+)").match(c.sql);
    return vvDaVenda(l, m.captured(1), m.captured(2)) && l.value("ITEM").toInt() == m.captured(3).toInt()
           && Money::fromString(l.value("SAIDPRODQUANT").toString()) == Money::fromString(m.captured(4));
}

void VvServidorModelar(ServidorModelo& s)
{
    // Sale 14 is another user's: the road's sale is numbered 15.
    s.tabela("SAIDA",
             {"EMPCODIGO", "PEDIDO", "USUCODSAID", "SAIDTIP", "CLIECODIGO", "CANCELADO", "VENDSTAT", "VALDESCADI", "DATPROG", "SAIDOBS",
              "ENDENTREGA", "ENVFIN", "FATSN"},
             "PEDIDO",
             {{{"EMPCODIGO", 2}, {"PEDIDO", 14}, {"USUCODSAID", 9}, {"SAIDTIP", 1}, {"CLIECODIGO", 1}, {"CANCELADO", "N"}, {"VENDSTAT", "S"},
               {"VALDESCADI", "0.00"}, {"ENVFIN", "S"}, {"FATSN", "S"}}});
    // The receivables each call of the procedure writes (one row per call: a second call doubles them).
    s.tabela("RECEBER", {"EMPCODIGO", "PEDIDO"}, {}, {{{"EMPCODIGO", 2}, {"PEDIDO", 14}}});
    // Instalments and cash receipts are numbered by the server too.
    s.tabela("PARCELSAIDA", {"EMPCODIGO", "PEDIDO", "PARCEL", "PARCVAL", "VALDES", "VALJUR", "FROMPAG"}, "PARCEL");
    s.tabela("CAIXA_RECEB_PEDIDO", {"CODIGO", "EMPCOD", "CODVEN", "EMPVEN", "CANCELADO"}, "CODIGO",
             {{{"CODIGO", 87}, {"EMPCOD", 2}, {"CODVEN", 14}, {"EMPVEN", 2}, {"CANCELADO", "N"}}});
    // Lines are numbered by the server (the sweep compares them without their numbers).
    s.tabela("SAIDA_PROD", {"EMPCODIGO", "PEDIDO", "ITEM", "PRODUTO", "SAIDPRODQUANT", "SAIDPRODVALUN", "SAIDPRODVALDESC", "CANCEL", "COR", "NOME_COR", "PERCOR"}, "ITEM");
    s.escrita("VENDA_INICIO", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
        t["SAIDA"].inserir({{"EMPCODIGO", c.input("EMP")}, {"USUCODSAID", c.input("USU")}, {"SAIDTIP", c.input("TIP")},
                            {"CLIECODIGO", c.input("CLI")}, {"CANCELADO", "N"}, {"VENDSTAT", "A"}, {"VALDESCADI", "0.00"},
                            {"DATPROG", QVariant()}, {"SAIDOBS", QVariant()}, {"ENDENTREGA", QVariant()}, {"ENVFIN", "N"}, {"FATSN", "N"}});
    });
    // The open-sale signal tells the server which sale this terminal keeps
    // open: the server's own record, in none of the sale's tables.
    s.escrita("VENDA_ALTERAR", [](ServidorModelo::Tabelas&, const FakeCall&) {});
    auto venda = [](ServidorModelo::Tabelas& t, const QVariant& pedido, const QVariantMap& valores) {
        t["SAIDA"].alterar([&pedido](const QVariantMap& l) { return l.value("PEDIDO").toLongLong() == pedido.toLongLong(); }, valores);
    };
    s.escrita("SP_VENDA_DESC_JURO", [venda](ServidorModelo::Tabelas& t, const FakeCall& c) {
        venda(t, c.input("PED"), {{"VALDESCADI", Money::fromVariant(c.input("DES")).toFixed(2)}});
    });
    // The payment document makes its instalments, the value spread over them.
    s.escrita("exec sp_venda_pagamento_json", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
        const int pedido = vvNumero(c, "\"codven\": (\\d+)");
        const int qtd = std::max(1, vvNumero(c, "\"qtdpar\": (\\d+)"));
        const Money valor = Money::fromString(QRegularExpression("\"valor\": ([0-9.]+)").match(c.sql).captured(1));
        // In cents, the last one taking what is left, as the procedure spreads it.
        const Money parcela = (valor / Money(qtd)).rounded(2);
        for (int i = 0; i < qtd; ++i)
            t["PARCELSAIDA"].inserir({{"EMPCODIGO", 2}, {"PEDIDO", pedido}, {"PARCVAL", (i + 1 < qtd ? parcela : valor - parcela * Money(qtd - 1)).toSql()},
                                      {"VALDES", "0.00"}, {"VALJUR", "0.00"}, {"FROMPAG", vvNumero(c, "\"forpag\": (\\d+)")}});
    });
    // One instalment (@PAR) or all of them removed.
    s.escrita("DELETE FROM PARCELSAIDA", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
        const int pedido = std::max(vvNumero(c, "@COD INT=(\\d+)"), vvNumero(c, "PEDIDO=(\\d+)"));
        const bool uma = c.contains("@PAR INT=");
        const int parcela = vvNumero(c, "@PAR INT=(\\d+)");
        t["PARCELSAIDA"].excluir([&](const QVariantMap& l) {
            return l.value("PEDIDO").toInt() == pedido && (!uma || l.value("PARCEL").toInt() == parcela);
        });
    });
    s.escrita("UPDATE SAIDA SET DATPROG=", [venda](ServidorModelo::Tabelas& t, const FakeCall& c) {
        const QString data = QRegularExpression("DATPROG=(\\S+)").match(c.sql).captured(1);
        venda(t, vvNumero(c, "PEDIDO=(\\d+)"), {{"DATPROG", data == "null" ? QVariant() : QVariant(data)}});
    });
    s.escrita("Update SAIDA set SAIDOBS=", [venda](ServidorModelo::Tabelas& t, const FakeCall& c) {
        venda(t, vvNumero(c, "Where PEDIDO=(\\d+)"),
              {{"SAIDOBS", QRegularExpression("SAIDOBS='([^']*)'").match(c.sql).captured(1)}, {"ENDENTREGA", vvNumero(c, "ENDENTREGA=(\\d+)")}});
    });
    // The cancel batch of a sale created here: its status and its cancel together.
    s.escrita("EXEC VENDA_CANCELAR", [venda](ServidorModelo::Tabelas& t, const FakeCall& c) {
        venda(t, vvNumero(c, "EXEC VENDA_CANCELAR (\\d+),"), {{"VENDSTAT", "S"}, {"CANCELADO", "S"}});
    });
    // A sale loaded again is marked open (not a write of the straight roads).
    s.escrita("UPDATE SAIDA SET VENDSTAT='A'", [venda](ServidorModelo::Tabelas& t, const FakeCall& c) {
        venda(t, vvNumero(c, "SET VENDSTAT='A' WHERE EMPCODIGO=\\d+ AND PEDIDO=(\\d+)"), {{"VENDSTAT", "A"}});
    });
    s.escrita("VENDA_FINAL", [venda](ServidorModelo::Tabelas& t, const FakeCall& c) { venda(t, c.input("PED"), {{"VENDSTAT", "S"}}); });
    s.escrita("SP_CAIXA_RECEB_VENDAS_TITUTOS", [venda](ServidorModelo::Tabelas& t, const FakeCall& c) {
        venda(t, c.input("PED"), {{"ENVFIN", "S"}});
        t["RECEBER"].inserir({{"EMPCODIGO", c.input("EMP")}, {"PEDIDO", c.input("PED")}});
    });
    s.escrita("EXEC CAIXA_RECEB_INICIO_VENDA_JSON", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
        t["CAIXA_RECEB_PEDIDO"].inserir({{"EMPCOD", 2}, {"CODVEN", vvNumero(c, "\"codven\": (\\d+)")}, {"EMPVEN", 2}, {"CANCELADO", "N"}});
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
    // An item sent from the product search: the change of its line (item),
    // more of a live line of the product, or a new line; at the unit price and
    // discount it sends.
    s.escrita("exec sp_venda_produto_pesq_json", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
        const int pedido = vvNumero(c, "\"codigo\": (\\d+)");
        const int item = vvNumero(c, "\"item\": (\\d+)");
        const VvProduto* p = vvProduto(vvNumero(c, "\"produto\": (\\d+)"));
        const auto valor = [&c](const char* chave) {
            return Money::fromString(QRegularExpression(QStringLiteral("\"%1\": ([0-9.]+)").arg(QLatin1String(chave))).match(c.sql).captured(1));
        };
        const Money quantidade = valor("quat");
        if (!p) return;
        for (QVariantMap& l : t["SAIDA_PROD"].linhas) {
            if (l.value("PEDIDO").toInt() != pedido || l.value("CANCEL") != "N") continue;
            if (item > 0 && l.value("ITEM").toInt() == item) {
                l["SAIDPRODQUANT"] = quantidade.toSql();
                l["SAIDPRODVALUN"] = valor("val_unit").toSql();
                l["SAIDPRODVALDESC"] = valor("val_desc").toSql();
                return;
            }
            if (item <= 0 && l.value("PRODUTO").toInt() == p->codigo) {
                l["SAIDPRODQUANT"] = (Money::fromString(l.value("SAIDPRODQUANT").toString()) + quantidade).toSql();
                return;
            }
        }
        if (item > 0) return;
        t["SAIDA_PROD"].inserir({{"EMPCODIGO", 2}, {"PEDIDO", pedido}, {"PRODUTO", p->codigo}, {"SAIDPRODQUANT", quantidade.toSql()},
                                 {"SAIDPRODVALUN", valor("val_unit").toSql()}, {"SAIDPRODVALDESC", valor("val_desc").toSql()}, {"CANCEL", "N"}});
    });
    // A tinted item from the tinting form: a new line of its base, or the
    // change of its line (ITE): the quantity, the unit value and the colour,
    // which the line keeps for the item's own procedure.
    s.escrita("VENDA_TINTOMETRIA_INCLUI_ALTERA_DADOS_PER", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
        const QVariantMap valores{{"SAIDPRODQUANT", Money::fromVariant(c.input("QUA")).toSql()},
                                  {"SAIDPRODVALUN", Money::fromVariant(c.input("VAL")).toSql()},
                                  {"COR", c.input("COR")}, {"NOME_COR", c.input("NOM")}, {"PERCOR", c.input("PER")}};
        if (c.input("ITE").toInt() > 0) {
            t["SAIDA_PROD"].alterar(
                [&c](const QVariantMap& l) { return vvDaVenda(l, c.input("EMP"), c.input("PED")) && l.value("ITEM") == c.input("ITE"); }, valores);
            return;
        }
        QVariantMap linha{{"EMPCODIGO", c.input("EMP")}, {"PEDIDO", c.input("PED")}, {"PRODUTO", c.input("CODPRO")}, {"CANCEL", "N"}};
        linha.insert(valores);
        t["SAIDA_PROD"].inserir(linha);
    });
    s.escrita("VENDA_PRODUTO_ALTERAR_TAB", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
        t["SAIDA_PROD"].alterar(
            [&c](const QVariantMap& l) { return vvDaVenda(l, c.input("EMP"), c.input("PED")) && l.value("ITEM") == c.input("ITE"); },
            {{"SAIDPRODQUANT", Money::fromVariant(c.input("QUA")).toSql()}});
    });
    // F3's removal of one unit: the line's quantity as it was read, less one;
    // a line left at none is deleted.
    s.escrita(kVvUnidade, [](ServidorModelo::Tabelas& t, const FakeCall& c) {
        const auto m = QRegularExpression("Where EMPCODIGO=(\\d+) and PEDIDO=(\\d+) and ITEM=(\\d+) and SAIDPRODQUANT=([0-9.]+)").match(c.sql);
        auto& linhas = t["SAIDA_PROD"].linhas;
        for (QVariantMap& l : linhas)
            if (vvUnidadeComoLida(l, c)) l["SAIDPRODQUANT"] = (Money::fromString(l.value("SAIDPRODQUANT").toString()) - Money(1)).toSql();
        std::erase_if(linhas, [&](const QVariantMap& l) {
            return vvDaVenda(l, m.captured(1), m.captured(2)) && l.value("ITEM").toInt() == m.captured(3).toInt()
                   && Money::fromString(l.value("SAIDPRODQUANT").toString()) <= Money();
        });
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
    return Money::fromString(l.value("SAIDPRODQUANT").toString()) * Money::fromString(l.value("SAIDPRODVALUN").toString())
           - Money::fromString(l.value("SAIDPRODVALDESC").toString());
}

QVariantMap vvVenda(const ServidorModelo& s, int pedido)
{
    const auto t = s.estado();
    for (const QVariantMap& v : t.at("SAIDA").linhas)
        if (v.value("PEDIDO").toInt() == pedido) return v;
    return {};
}
Money vvDesconto(const ServidorModelo& s, int pedido) { return Money::fromString(vvVenda(s, pedido).value("VALDESCADI").toString()); }
// The sale's total: its live lines less the discount.
Money vvVendaTotal(const ServidorModelo& s, int pedido)
{
    Money total;
    for (const QVariantMap& l : vvLinhas(s, pedido)) total += vvTotal(l);
    return total - vvDesconto(s, pedido);
}
std::vector<QVariantMap> vvParcelas(const ServidorModelo& s, int pedido)
{
    std::vector<QVariantMap> r;
    const auto t = s.estado();
    for (const QVariantMap& p : t.at("PARCELSAIDA").linhas)
        if (p.value("PEDIDO").toInt() == pedido) r.push_back(p);
    return r;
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
    db.proc("SP_VENDA_DESC_JURO").reply([&s](const FakeCall& c) {
        FakeAnswer a;
        a.outputs = {{"CHE", "S"}, {"RES", ""}, {"TOT", vvVendaTotal(s, c.input("PED").toInt()).toSql()}};
        return a;
    });
    db.on("exec sp_venda_pagamento_json").reply([&s](const FakeCall& c) {
        const int pedido = vvNumero(c, "\"codven\": (\\d+)");
        Money pago;
        for (const QVariantMap& p : vvParcelas(s, pedido)) pago += Money::fromString(p.value("PARCVAL").toString());
        FakeAnswer a;
        a.columns = QStringList{"che", "men", "VLRTOT_LIQ", "DES_PAGTO", "PAGTO_TOT", "VLRJUR_TOT_INF"};
        a.rows = {{"S", "", vvVendaTotal(s, pedido).toSql(), "0", pago.toSql(), "0"}};
        return a;
    });
    db.on("Select PARCEL,FORMPAGTIPO,PARCVAL,PARCVENC").reply([&s](const FakeCall& c) {
        FakeAnswer a;
        a.columns = QStringList{"PARCEL", "FORMPAGTIPO", "PARCVAL", "PARCVENC", "STATUS", "DIA", "VALJUR", "VALDES", "TOTAL", "FROMPAG"};
        int n = 0;
        for (const QVariantMap& p : vvParcelas(s, vvNumero(c, "PEDIDO=(\\d+)")))
            a.rows.push_back({p.value("PARCEL"), "CARTAO", p.value("PARCVAL"), QDate::currentDate().addDays(30 * ++n), "A", 2, "0", "0",
                              p.value("PARCVAL"), p.value("FROMPAG")});
        return a;
    });
    // Whether an instalment is there.
    db.on("Select COUNT(*) N From PARCELSAIDA").reply([&s](const FakeCall& c) {
        int n = 0;
        for (const QVariantMap& p : vvParcelas(s, vvNumero(c, "PEDIDO=(\\d+)")))
            n += !c.contains("PARCEL=") || p.value("PARCEL").toInt() == vvNumero(c, "PARCEL=(\\d+)");
        FakeAnswer a;
        a.columns = QStringList{"N"};
        a.rows = {{n}};
        return a;
    });
    db.on("exec sp_venda_produto_pesq_json").row({"che", "men", "item"}, {"S", "", 0});
    // The product's lines in the sale, their number and quantity (an item from the search's mark).
    db.on("Select (Select COUNT(*) From SAIDA_PROD Where").reply([&s](const FakeCall& c) {
        const int pedido = vvNumero(c, "PEDIDO=(\\d+)");
        const int produto = vvNumero(c, "PRODUTO=(\\d+)");
        int n = 0;
        Money soma;
        const auto t = s.estado();
        for (const QVariantMap& l : t.at("SAIDA_PROD").linhas)
            if (l.value("PEDIDO").toInt() == pedido && l.value("PRODUTO").toInt() == produto) {
                ++n;
                soma += Money::fromString(l.value("SAIDPRODQUANT").toString());
            }
        FakeAnswer a;
        a.columns = QStringList{"QTD", "SOMA"};
        a.rows = {{n, soma.toSql()}};
        return a;
    });
    // The header a sale picked again is loaded from, and its seller (the user's) by the name it shows.
    db.on("SELECT VENDEDOR FROM VENDEDOR WHERE VENDENOME='JOANA'").row({"VENDEDOR"}, {5});
    db.on("WHERE SAIDA.EMPCODIGO=").reply([&s](const FakeCall& c) {
        FakeAnswer a;
        a.columns = {"CLIECODIGO", "VENDEDOR", "CONDPAG", "VALDESCADI", "VENDENOME", "SAIDVALPROD", "TIPSAIDNOME", "TOTAL", "ACRESCI",
                     "VALJURO", "CLIENOME", "RETIRADPOR", "VENDEXTR", "SAIDTIP", "SAIDOBS", "ENDENTREGA", "DATPROG"};
        const int pedido = c.input("PEDIDO").isValid() ? c.input("PEDIDO").toInt() : c.binds.value(1).toInt();
        const QVariantMap v = vvVenda(s, pedido);
        if (v.isEmpty()) return a;
        const Money total = vvVendaTotal(s, pedido);
        a.rows = {{v.value("CLIECODIGO"), "5", "", v.value("VALDESCADI"), "JOANA", (total + vvDesconto(s, pedido)).toSql(), "VENDA",
                   total.toSql(), "0", "0", "MARIA", "Maria", "0", v.value("SAIDTIP"), v.value("SAIDOBS"), v.value("ENDENTREGA").toInt(),
                   v.value("DATPROG")}};
        return a;
    });
    // The header's observation and delivery address, read again after a finishing refused them as changed elsewhere.
    db.on("Select SAIDOBS,ISNULL(ENDENTREGA,0) ENDENTREGA From SAIDA").reply([&s](const FakeCall& c) {
        FakeAnswer a;
        a.columns = {"SAIDOBS", "ENDENTREGA"};
        const QVariantMap v = vvVenda(s, vvNumero(c, "PEDIDO=(\\d+)"));
        if (!v.isEmpty()) a.rows = {{v.value("SAIDOBS"), v.value("ENDENTREGA").toInt()}};
        return a;
    });
    db.on("CLIESITUACAO NOT IN('E') and CLIECODIGO=42").row({"CLIENOME"}, {"MARIA"});
    db.on("WHERE CLIECODIGO=42 AND CLIESITUACAO<>'E'")
        .row({"nome", "fone", "nascimento", "CLIEOBS", "classif", "limit", "CLIESITUACAO", "lib", "DOC", "NDOC", "cred"},
             {"MARIA", "", QDate(1980, 1, 5), "", "", "1000", "A", "N", "123.456.789-09", "C.P.F.", "0"});
    db.on("From PARCEL_TITREC").row({"QUANT", "DIAS", "LIBERADO"}, {0, 0, "S"});
    db.on("declare @CLI INT=").row({"saldo"}, {"0"});
    db.on("CLIENTE_ALERT_VENDA").rows({"TIPALV", "MENALV", "CONTATO", "TIPVIS", "USUARIO"});
    // What the finishing reads of the sale before each step.
    db.on(kVendaServidorLeitura).reply([&s](const FakeCall& c) {
        const int pedido = vvNumero(c, "S.PEDIDO=(\\d+)");
        const QVariantMap v = vvVenda(s, pedido);
        FakeAnswer a;
        a.columns = {"VENDSTAT", "CANCELADO", "ENVFIN", "FATSN", "CLIECODIGO", "VALJURO", "VALDESCADI", "GERVEND", "CAIXA", "CAIXAEMP",
                     "TOTAL", "PARCELAS", "PARCVAL"};
        if (v.isEmpty()) return a;
        QVariant caixa, caixaEmpresa;
        const auto t = s.estado();
        for (const QVariantMap& r : t.at("CAIXA_RECEB_PEDIDO").linhas)
            if (r.value("CODVEN").toInt() == pedido && r.value("CANCELADO") == "N") {
                caixa = r.value("CODIGO");
                caixaEmpresa = r.value("EMPCOD");
            }
        Money pago;
        const auto ps = vvParcelas(s, pedido);
        for (const QVariantMap& p : ps) pago += Money::fromString(p.value("PARCVAL").toString());
        a.rows = {{v.value("VENDSTAT"), v.value("CANCELADO"), v.value("ENVFIN"), v.value("FATSN"), v.value("CLIECODIGO"), "0", v.value("VALDESCADI"), "S",
                   caixa, caixaEmpresa, vvVendaTotal(s, pedido).toSql(), int(ps.size()), pago.toSql()}};
        return a;
    });
    db.on("EXEC CAIXA_RECEB_INICIO_VENDA_JSON").reply([&s](const FakeCall&) {
        QVariantMap nova;
        const auto t = s.estado();
        for (const QVariantMap& r : t.at("CAIXA_RECEB_PEDIDO").linhas)
            if (r.value("CODIGO").toLongLong() > nova.value("CODIGO").toLongLong()) nova = r;
        FakeAnswer a;
        a.columns = QStringList{"cod", "che", "men"};
        a.rows = {{nova.value("CODIGO"), "S", ""}};
        // What the start's token keeps: the receipt it made.
        a.valor = nova.value("CODIGO");
        return a;
    });
    db.proc("SP_VENDA_PRODUTO_ITEM_EXCLUIR").outputs({{"CHE", "S"}, {"MEN", ""}});
    // F3: the products by barcode, the first live line of the product and a line's quantity.
    db.on("SELECT PEDIDOCOMGRADE FROM PARAMPROG").row({"PEDIDOCOMGRADE"}, {"N"});
    db.on("Select PRODUTO From PRODUTO  Where PRODCODBARRA=").reply([](const FakeCall& c) {
        FakeAnswer a;
        a.columns = QStringList{"PRODUTO"};
        if (const VvProduto* p = vvProduto(QRegularExpression("PRODCODBARRA='([^']*)'").match(c.sql).captured(1))) a.rows = {{p->codigo}};
        return a;
    });
    db.on("Select ITEM,SAIDPRODQUANT From SAIDA_PROD Where").reply([&s](const FakeCall& c) {
        FakeAnswer a;
        a.columns = QStringList{"ITEM", "SAIDPRODQUANT"};
        QVariantMap primeira;
        for (const QVariantMap& l : vvLinhas(s, vvNumero(c, "PEDIDO=(\\d+)")))
            if (l.value("PRODUTO").toInt() == vvNumero(c, "PRODUTO=(\\d+)") && (primeira.isEmpty() || l.value("ITEM").toInt() < primeira.value("ITEM").toInt()))
                primeira = l;
        if (!primeira.isEmpty()) a.rows = {{primeira.value("ITEM"), primeira.value("SAIDPRODQUANT")}};
        return a;
    });
    db.on("Select SAIDPRODQUANT From SAIDA_PROD Where").reply([&s](const FakeCall& c) {
        FakeAnswer a;
        a.columns = QStringList{"SAIDPRODQUANT"};
        for (const QVariantMap& l : vvLinhas(s, vvNumero(c, "PEDIDO=(\\d+)")))
            if (l.value("ITEM").toInt() == vvNumero(c, "ITEM=(\\d+)")) a.rows = {{l.value("SAIDPRODQUANT")}};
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
                            l.value("SAIDPRODVALUN"), "0", Money::fromString(l.value("SAIDPRODVALDESC").toString()).toSql(), vvTotal(l).toSql(), "N", 1, "N"};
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
        const Money total = vvVendaTotal(s, pedido);
        FakeAnswer a;
        a.columns = {"tot", "sub", "vfe", "dst", "tcc", "cuv", "cud", "cus", "cut", "vdp", "vdd", "vds", "vdt", "vda", "pdt", "pda",
                     "vjp", "vjd", "vjs", "vjt", "vja", "pjt", "pja", "tpd", "vpr", "vdv", "vsr", "vmin", "cfe", "vpm", "dmx", "mar",
                     "icms_bct", "icms_vlrt", "icms_st_bct", "icms_st_vlrt", "ipi_bct", "ipi_vlrt"};
        QVariantList r;
        for (int i = 0; i < a.columns.size(); ++i) r << 0;
        r[0] = total.toSql();
        r[1] = (total + vvDesconto(s, pedido)).toSql();
        r[3] = "G";
        r[13] = vvDesconto(s, pedido).toSql();   // vda
        r[24] = total.toSql();
        a.rows = {r};
        return a;
    });
}

// One run: a fresh server and the sale screen started, the customer chosen.
struct MundoVenda : Varredura::Execucao {
    TelaVenda t;
    ServidorModelo modelo{t.db};
    // F3's batch counts the line it changed as the server does (its verdict requires one).
    std::unique_ptr<ContagemAntes> unidades;

    MundoVenda()
    {
        Db::PendentesLimpar();
        VvServidorModelar(modelo);
        t.iniciar();
        t.vendaResponder();
        VvLeiturasResponder(t.db, modelo);
        unidades = ContagemResponder(t.db, modelo, kVvUnidade, "SAIDA_PROD", vvUnidadeComoLida);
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
    Money quantidadeNaTela(int produto)
    {
        const int r = linhaDe(produto);
        return r < 0 ? Money() : Money::fromVariant(f().cxGrid2TableView1->valor(r, ItemColuna::Quantidade));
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
    void tecla(int k) { f().teclaTratar(k, Qt::NoModifier); }
    // The screen destroyed and opened again, the customer chosen.
    void telaNova()
    {
        t.reiniciar();
        PesqVReiniciar();
        t.iniciar();
        t.clienteEscolher("42", "MARIA");
        t.f().cxTextEdit2->setText("Maria");
    }
    // The program stopped and started again (the screen destroyed, its start
    // settling the journal), the sale picked in the sales search (when the
    // server has it and the start's question did not put it back on the screen).
    void escolherDeNovo(int pedido)
    {
        telaNova();
        // Continued at the start (the sale the stopped program left open), it is on the screen already.
        if (vvVenda(modelo, pedido).isEmpty() || (Venda.VendaAberta && Sessao.VendaPedido == QString::number(pedido))) return;
        t.operador.onModal("TFPesqV", [pedido](QDialog&) {
            PesqV.PesqVSelecionou = true;
            PesqV.PesqVPedido = pedido;
            return 0;
        });
        f().SBPesqVend->click();
    }

    // Each step of a road and what the screen shows when it was done. The
    // operator does not go on past a step the screen does not show done.
    struct Passo {
        std::function<void()> fazer;
        std::function<bool()> feito;   // what the screen shows when it was done
    };
    virtual std::vector<Passo> passos() { return {}; }
    size_t parado = 0;   // the first step the screen did not show done
    size_t paradoNaParada = 0;   // the same, when the program stopped
    QString depoisNaoFeito;    // a later move whose change the server does not hold, unsaid
    // The road on from the step the screen did not show done; a step the
    // screen shows done already (a sale picked again) is not done twice.
    void seguir()
    {
        const auto p = passos();
        for (; parado < p.size(); ++parado) {
            if (p[parado].feito()) continue;
            p[parado].fazer();
            if (!p[parado].feito()) break;
        }
    }
    void percorrer() override { seguir(); }
    // The screen showed every step done: the operator has nothing left to do.
    bool concluida() { return parado >= passos().size(); }
    // After a new start: sale 15 picked in the sales search and the road on
    // from the step the screen did not show done.
    virtual void retomar()
    {
        if (concluida()) return;
        escolherDeNovo(15);
        seguir();
    }
};

// The items: the sale opened by the barcode, a product by its code, the
// barcode scanned again, the second line's quantity changed, then that line
// removed with Alt+U.
struct MundoItens : MundoVenda {
    // Every step is made whatever the screen showed of the one before (the
    // lost-answer sweep's next move does again what the list does not show);
    // `parado` still marks the first step the screen did not show done.
    void percorrer() override
    {
        const auto p = passos();
        for (size_t i = 0; i < p.size(); ++i) {
            p[i].fazer();
            if (parado == i && p[i].feito()) ++parado;
        }
    }
    std::vector<Passo> passos() override
    {
        return {
            {[this] { codigo("789"); }, [this] { return linhaDe(77) >= 0; }},
            {[this] { codigo("88"); }, [this] { return linhaDe(88) >= 0; }},
            {[this] { codigo("789"); }, [this] { return quantidadeNaTela(77) == Money(2); }},
            {[this] { quantidade(77, "5"); }, [this] { return quantidadeNaTela(77) == Money(5); }},
            {[this] { remover(88); }, [this] { return linhaDe(88) < 0; }},
        };
    }
};

// The payment and the finishing: one item, F10 to the payment page (not at
// sight), a discount of 10 from the summary's button, "3X" on card and Enter,
// the third instalment removed with DEL and the rest paid "1X", then F10 to
// the verification and F10 to finish: the receivables and the coupon's start.
struct MundoPagamento : MundoVenda {
    MundoPagamento()
    {
        t.operador.answerTo(QStringLiteral("A Vista ?"), false);
        t.operador.onModal("TFDescJusrusTot", [](QDialog& d) {
            auto& j = static_cast<TFDescJusrusTot&>(d);
            j.cxCurrencyEdit1->selectAll();
            QTest::keyClicks(j.cxCurrencyEdit1, "10");
            QTest::keyClick(j.cxCurrencyEdit1, Qt::Key_Tab);
            j.cxButton1->click();
            return d.result();
        });
    }
    bool naPagina(QWidget* w) { return f().cxPageControl2->currentWidget() == w; }
    void paraOPagamento()
    {
        if (!naPagina(f().cxTabSheet3) && !naPagina(f().cxTabSheet2)) return;
        tecla(Qt::Key_F10);
    }
    void descontar()
    {
        const QRect r = f().cxVerticalGrid2->botaoRetangulo("cxVerticalGrid2EditorRow4", 0);
        QTest::mouseClick(f().cxVerticalGrid2->viewport(), Qt::LeftButton, {}, r.center());
    }
    void pagar(const QString& condicao, const QString& valor = {})
    {
        f().cxComboBox3->setCurrentText("CARTAO");
        if (!valor.isEmpty()) {
            f().cxCurrencyEdit3->selectAll();
            QTest::keyClicks(f().cxCurrencyEdit3, valor);
        }
        f().cxButtonEdit1->clear();
        QTest::keyClicks(f().cxButtonEdit1, condicao);
        QTest::keyClick(f().cxButtonEdit1, Qt::Key_Return);
    }
    void parcelaExcluir(int linha)
    {
        if (f().cxGrid1TableView2->rowCount() <= linha) return;
        f().cxGrid1->setCurrentIndex(f().cxGrid1TableView2->index(linha, 0));
        QTest::keyClick(f().cxGrid1, Qt::Key_Delete);
    }
    Money parcelasNaTela()
    {
        Money soma;
        for (int i = 0; i < f().cxGrid1TableView2->rowCount(); ++i)
            soma += Money::fromVariant(f().cxGrid1TableView2->valor(i, ColValor));
        return soma;
    }
    void retomar() override
    {
        if (concluida()) return;
        escolherDeNovo(15);
        // A sale picked again opens on its items: past them, the operator goes
        // to the payment first, and the pages' F10s are pressed again.
        if (parado >= 2) {
            paraOPagamento();
            parado = std::min<size_t>(parado, 6);
        }
        seguir();
    }
    std::vector<Passo> passos() override
    {
        return {
            {[this] { codigo("789"); }, [this] { return linhaDe(77) >= 0 && f().Edit1->text().isEmpty(); }},
            {[this] { paraOPagamento(); }, [this] { return naPagina(f().cxTabSheet4); }},
            {[this] { descontar(); }, [this] { return Totais.VendaDescontoTotal == Money(10); }},
            {[this] { pagar("3X"); }, [this] { return f().cxGrid1TableView2->rowCount() == 3; }},
            {[this] { parcelaExcluir(2); }, [this] { return f().cxGrid1TableView2->rowCount() == 2; }},
            {[this] { pagar("1X", "30"); }, [this] { return f().cxGrid1TableView2->rowCount() == 3 && parcelasNaTela() == Money(90); }},
            {[this] { tecla(Qt::Key_F10); }, [this] { return naPagina(f().cxTabSheet5); }},
            {[this] { tecla(Qt::Key_F10); }, [this] { return !Venda.VendaAberta; }},
        };
    }
};

// A sweep of a road on the sale screen: the totals only read, and the operator's first next move is the step the screen did
// not show done, again, and the road on from it.
Varredura VarreduraDaVenda(const QString& caminho, Varredura::Fabrica fabrica)
{
    Varredura v{caminho, std::move(fabrica)};
    v.leitura(QStringLiteral("SP_VENDA_SOMA_PRODUTO_SERVICO_JSON"));
    v.proximo(QStringLiteral("o passo de novo e o resto"), [](Varredura::Execucao& e) { static_cast<MundoVenda&>(e).seguir(); });
    return v;
}

// The next move after a restart: the program started again, the sale picked
// in the sales search and the road on from the step the screen did not show done.
void RetomadaPelaPesquisa(Varredura& v)
{
    v.reinicio(QStringLiteral("tela nova, a venda escolhida de novo e o resto"),
               [](Varredura::Execucao& e) { static_cast<MundoVenda&>(e).retomar(); });
}

// The sweep run: at least `escritas` writes swept, none breaking; its figures printed.
void VarreduraConferir(Varredura& v, const char* nome, int escritas)
{
    const Varredura::Relatorio r = v.rodar();
    EXPECT_GE(r.escritas, escritas) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
    std::cout << nome << ": " << r.escritas << " escritas, " << r.execucoes << " execuções, " << r.quebras.size() << " quebras\n";
}

Varredura VarreduraPagamento(Varredura::Fabrica fabrica = [] { return std::make_unique<MundoPagamento>(); })
{
    Varredura v{QStringLiteral("pagamento e finalização"), std::move(fabrica)};
    for (const char* leitura : {"SP_VENDA_SOMA_PRODUTO_SERVICO_JSON", "VENDA_VERIF_PAGTO", "VENDA_VERIF_CLIE",
                                "VENDA_CONFERI_ESTOQ", "sp_venda_verificacao_descontos_json"})
        v.leitura(QString::fromLatin1(leitura));
    return v;
}

// The road's writes from `primeira` up to before `fim`, each followed by the
// step the screen did not show done, again, and the road on from it; or
// (`retomada`) by the program closed and started again, the sale picked in the
// sales search and the road on from that step (the runs with no next move are
// the first kind's). Split so that CI runs the parts side by side.
void PagamentoVarrer(int primeira, int fim, bool retomada)
{
    Varredura v = VarreduraPagamento();
    v.trecho(primeira, fim);
    if (!retomada) {
        v.proximo(QStringLiteral("o passo de novo e o resto"), [](Varredura::Execucao& e) { static_cast<MundoVenda&>(e).seguir(); });
    } else {
        v.semProximoNenhum();
        RetomadaPelaPesquisa(v);
    }
    // The opening, the item, the delivery date, the discount, three payment
    // writes, the finishing with its observation, the receivables and the coupon start.
    VarreduraConferir(v, retomada ? "pagamento retomado" : "pagamento", 11);
}

// Up to the payment: the opening, the item, the page's F10, the discount, 3X, the removal.
TEST(VarreduraVenda, OPagamentoTerminaComoAEstradaRetaOuOOperadorSabe) { PagamentoVarrer(0, 6, false); }
TEST(VarreduraVenda, OPagamentoRetomadoPelaPesquisaDeVendasTerminaComoAEstradaRetaOuOOperadorSabe) { PagamentoVarrer(0, 6, true); }
// From the rest paid 1X on: the finishing, the receivables and the coupon start.
TEST(VarreduraVenda, AFinalizacaoTerminaComoAEstradaRetaOuOOperadorSabe) { PagamentoVarrer(6, -1, false); }
TEST(VarreduraVenda, AFinalizacaoRetomadaPelaPesquisaDeVendasTerminaComoAEstradaRetaOuOOperadorSabe) { PagamentoVarrer(6, -1, true); }

// F4 from the product search: the sale opened by the code, the search opened
// from the product field's button, "rolo" searched, F4 on its line and two
// units typed in the entry dialog, F10; then the same again on the line the
// sale now holds, changed to five units at a total of 90.
struct MundoPesquisa : MundoVenda {
    MundoPesquisa()
    {
        // The product search's settings and its one answer.
        t.db.on("SELECT COUNT(DEPOSITO) QUANT FROM DEPOSITO").row({"INCMAS", "INFQTD", "CAMPOSET", "TIPPESQ", "ESTCOR", "DEPOSITO", "QUANTDEP", "INFOVEND", "RELACPRO", "FOTOPROD"},
                                                        {"S", "N", "S", "S", "N", 1, 2, "N", "N", "N"});
        t.db.on("FROM PARAMPROG_PRODUTO").rows({"TAB1NOME", "TAB2NOME", "TAB3NOME", "TAB4NOME", "APLICA"});
        t.db.on("FROM PARAMETRO_GRIDS").rows({"COLUMA", "POSICAO", "TAMANHO", "TITULO", "VISIVEL"});
        t.db.on("From PRODUTO_GRADE").rows({"GRADE1"});
        t.db.proc("SP_PESQUISAS_CADASTROS").rows({"PRODUTO", "PRODCODBARRA", "PRODNOME", "QESTOQUE", "QESTOQ", "VALVENP", "QUANT", "STAT", "PRODFOTO"},
                                               {{88, "555", "ROLO DE LA", "8", "3", "20", "0", "N", ""}});
        // The entry dialog's figures for the product: table 1 at its price, the stock.
        // (The line it was asked about comes back as the line to change.)
        t.db.proc("SP_API_VENDAS_PRODUTO_VALORES_TAB").reply([](const FakeCall& c) {
            FakeAnswer a;
            a.outputs = {{"TB1", "VAREJO"}, {"VAL1", "20"}, {"OPT", "V"},   {"ESTQL", "8"},  {"ESTQR", "3"}, {"CHE", "S"},
                         {"MEN", ""},       {"VERQTD", "N"}, {"DESCSN", "N"}, {"PRSN", "N"}, {"ITEM", c.input("ITEM")}};
            return a;
        });
        // The product's lines in the sale, as the dialog lists them.
        t.db.on("SELECT ITEM,SAIDPRODQUANT QTD,DESCRICAO DESCR,SAIDPRODVALUN,SAIDPRODVALDESC FROM SAIDA_PROD").reply([this](const FakeCall& c) {
            FakeAnswer a;
            a.columns = {"ITEM", "QTD", "DESCR", "SAIDPRODVALUN", "SAIDPRODVALDESC"};
            for (const QVariantMap& l : vvLinhas(modelo, vvNumero(c, "PEDIDO=(\\d+)")))
                if (l.value("PRODUTO").toInt() == vvNumero(c, "PRODUTO=(\\d+)"))
                    a.rows.push_back({l.value("ITEM"), l.value("SAIDPRODQUANT"), "", l.value("SAIDPRODVALUN"), l.value("SAIDPRODVALDESC")});
            return a;
        });
        // The operator on the real entry dialog: a new line of two units; on a
        // product the sale holds, "Alterar Quantidde", five units and the total
        // typed as 90 (a discount of 10), then F10.
        t.operador.onModal("TFInfoQuantVenda", [this](QDialog& d) {
            d.show();
            auto* alterar = d.findChild<QComboBox*>("cxImageComboBox1");
            auto* quantidade = d.findChild<QLineEdit*>("cxCurrencyEdit1");
            const bool linhaExiste = !alterar->isHidden() && !maisDuas;
            if (linhaExiste) QTest::keyClick(alterar, Qt::Key_Down);
            quantidade->selectAll();
            QTest::keyClicks(quantidade, linhaExiste ? "5" : "2");
            if (linhaExiste) {
                auto* total = d.findChild<QLineEdit*>("cxCurrencyEdit5");
                total->selectAll();
                QTest::keyClicks(total, "90");
                QFocusEvent saida(QEvent::FocusOut, Qt::TabFocusReason);
                QApplication::sendEvent(total, &saida);
            }
            QTest::keyClick(&d, Qt::Key_F10);
            if (d.isVisible()) d.reject();
            return d.result();
        });
        PesqProdF4Responder(t.operador, "rolo");
    }
    ~MundoPesquisa() override { PesqProdLiberar(); }
    // A later move: two more units added as a new item ("Adicionar um Novo
    // Item", the dialog's first choice) on a sale that holds the product.
    bool maisDuas = false;
    std::vector<Passo> passos() override
    {
        return {
            {[this] { codigo("789"); }, [this] { return linhaDe(77) >= 0; }},
            {[this] { f().findChild<QToolButton*>("Edit1Botao0")->click(); }, [this] { return quantidadeNaTela(88) == Money(2); }},
            {[this] { f().findChild<QToolButton*>("Edit1Botao0")->click(); }, [this] { return quantidadeNaTela(88) == Money(5); }},
        };
    }
};

Varredura VarreduraPesquisa()
{
    Varredura v = VarreduraDaVenda(QStringLiteral("F4 da pesquisa de produtos"), [] { return std::make_unique<MundoPesquisa>(); });
    v.leitura(QStringLiteral("SP_PESQUISAS_CADASTROS"));
    v.leitura(QStringLiteral("SP_API_VENDAS_PRODUTO_VALORES_TAB"));
    // The search keeps its grid's layout when it closes: no row of the sale.
    v.leitura(QStringLiteral("PARAMETRO_GRIDS"));
    // The search's own words for an item the server refused or did not get.
    v.avisoAceito(QStringLiteral("Erro ao adicionar o item na venda"));
    return v;
}

TEST(VarreduraVenda, OItemDaPesquisaTerminaComoAEstradaRetaOuOOperadorSabe)
{
    Varredura v = VarreduraPesquisa();
    RetomadaPelaPesquisa(v);
    const Varredura::Relatorio r = v.rodar();
    EXPECT_TRUE(r.escritasVistas.contains("sp_venda_produto_pesq_json")) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
    std::cout << "pesquisa: " << r.escritas << " escritas, " << r.execucoes << " execuções, " << r.quebras.size() << " quebras\n";
}

// A tinted item: "Escolher cor" on the product field with tinting on, the
// colour "a12b" typed and two cans, Confirmar; the form opens the sale.
struct MundoTinta : MundoVenda {
    MundoTinta()
    {
        TintometriaReiniciar();
        t.chaves({{"TINTOMET", "S"}});
        f().ParametrosEmpresaCarregar();
        t.db.proc("SP_API_VENDAS_TINTOMETRIA_01_COR").rows({"NOME_COR"}, {{"AZUL CEU"}});
        t.db.proc("SP_API_VENDAS_TINTOMETRIA_03_CAD_BASE")
            .rows({"CODIGO", "COD_BARRAS", "DESCRICAO", "PRODTNOME", "BASE", "MEDIDA"}, {{77, "789", "BASE B1 3,6L", "SUVINIL", "B1", "3,6L"}});
        t.db.proc("SP_API_VENDAS_TINTOMETRIA_06_CONSUMO_PERC")
            .rows({"PRODCODBARRA", "DESCRICAO", "UNID", "QUANT", "TOTAL", "CUSTO"}, {{"789", "BASE B1 3,6L", "GL", "1", "300", "0"}});
        t.db.proc("VENDA_TINTOMETRIA_INCLUI_ALTERA_DADOS_PER").reply([this](const FakeCall& c) {
            FakeAnswer a;
            // A change answers its own line; a new item the highest.
            qint64 item = c.input("ITE").toLongLong();
            if (item <= 0)
                for (const QVariantMap& l : vvLinhas(modelo, c.input("PED").toInt())) item = std::max(item, l.value("ITEM").toLongLong());
            a.outputs = {{"CHE", "S"}, {"MEN", ""}, {"ITE", item}};
            return a;
        });
        // The base's highest line in the sale (the tinted item's mark).
        modelo.maximo("SELECT ISNULL(MAX(ITEM),0) ITEM FROM SAIDA_PROD WHERE", "SAIDA_PROD", "ITEM", "ITEM",
                      [](const QVariantMap& l, const FakeCall& c) {
                          return l.value("PEDIDO").toInt() == c.binds.value(1).toInt()
                                 && (c.binds.size() < 3 || l.value("PRODUTO").toInt() == c.binds.value(2).toInt());
                      });
        t.operador.onModal("TFTintometria", [this](QDialog& d) {
            d.show();
            QFocusEvent saida(QEvent::FocusOut, Qt::TabFocusReason);
            // A new item: the colour typed and two cans; the item's change: three cans.
            const bool alteracao = Tintometria.TintometriaModo == QLatin1String("A");
            if (!alteracao) {
                auto* cor = d.findChild<QLineEdit*>("cxCodCor");
                QTest::keyClicks(cor, "a12b");
                QApplication::sendEvent(cor, &saida);
            }
            auto* q = d.findChild<QSpinBox*>("cxQuantidade");
            q->setValue(alteracao ? latasNaAlteracao : 2);
            QApplication::sendEvent(q, &saida);
            d.findChild<QPushButton*>("BConfirmar")->click();
            if (d.isVisible()) d.reject();
            return d.result();
        });
    }
    int latasNaAlteracao = 3;   // the cans typed when the item is changed
    std::vector<Passo> passos() override
    {
        return {{[this] { f().Edit1Cor->click(); }, [this] { return linhaDe(77) >= 0; }}};
    }
};

Varredura VarreduraTinta()
{
    Varredura v = VarreduraDaVenda(QStringLiteral("item tingido"), [] { return std::make_unique<MundoTinta>(); });
    for (const char* leitura : {"SP_API_VENDAS_TINTOMETRIA_01_COR", "SP_API_VENDAS_TINTOMETRIA_03_CAD_BASE", "SP_API_VENDAS_TINTOMETRIA_06_CONSUMO_PERC"})
        v.leitura(QString::fromLatin1(leitura));
    return v;
}

TEST(VarreduraVenda, OItemTingidoTerminaComoAEstradaRetaOuOOperadorSabe)
{
    Varredura v = VarreduraTinta();
    // (The restart after each of these writes is swept by the change's road below, which starts with them.)
    const Varredura::Relatorio r = v.rodar();
    EXPECT_TRUE(r.escritasVistas.contains("VENDA_TINTOMETRIA_INCLUI_ALTERA_DADOS_PER")) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
    std::cout << "tingido: " << r.escritas << " escritas, " << r.execucoes << " execuções, " << r.quebras.size() << " quebras\n";
}

// The item's own procedure captured in a change's batch (INSERT INTO @t EXEC)
// answers as it answers alone, from the line: the batch is refused with its
// THROW when no row it captured holds the colour, name and percentage compared.
void vvTintaCapturaVerificar(FakeDatabase& db, const ServidorModelo& s, std::shared_ptr<bool> vivo)
{
    FakeDatabaseVerificar(db, [&s, vivo](const FakeCall& c) -> QString {
        static const QRegularExpression captura(
            R"(INSERT INTO @(\w+) EXEC SP_API_VENDAS_TINTOMETRIA_04_CAD_BASE @PRO=\d+,@EMP=\d+,@PED=(\d+),@ITE=(\d+))");
        static const QRegularExpression compara(
            R"(IF NOT EXISTS\(SELECT 1 FROM @(\w+) WHERE ISNULL\(COR,''\)='((?:[^']|'')*)' AND ISNULL\(NOME_COR,''\)='((?:[^']|'')*)' AND ISNULL\(PERCOR,0\)=(-?\d+)\) THROW \d+,'([^']*)',1;)");
        if (!*vivo || !c.contains("INSERT INTO @")) return {};
        const auto m = captura.match(c.sql);
        const auto k = compara.match(c.sql);
        if (!m.hasMatch() || !k.hasMatch() || k.captured(1) != m.captured(1)) return {};
        const auto texto = [](const QVariant& v) { return v.toString().trimmed(); };
        for (const QVariantMap& l : vvLinhas(s, m.captured(2).toInt()))
            if (l.value("ITEM").toInt() == m.captured(3).toInt() && texto(l.value("COR")) == k.captured(2).replace("''", "'")
                && texto(l.value("NOME_COR")) == k.captured(3).replace("''", "'") && l.value("PERCOR").toInt() == k.captured(4).toInt())
                return {};
        return k.captured(5);
    });
}

// A tinted item changed: the tinted item of two cans made, then its line
// focused and its description clicked, the cans typed as three and
// Confirmar. The item's own procedure gives the colour the line keeps.
struct MundoTintaAlterar : MundoTinta {
    std::shared_ptr<bool> vivo = std::make_shared<bool>(true);
    ~MundoTintaAlterar() override { *vivo = false; }
    MundoTintaAlterar()
    {
        vvTintaCapturaVerificar(t.db, modelo, vivo);
        t.db.proc("SP_API_VENDAS_TINTOMETRIA_04_CAD_BASE").reply([this](const FakeCall& c) {
            FakeAnswer a;
            a.columns = {"CODIGO", "COD_BARRAS", "DESCRICAO", "PRODTNOME", "BASE", "MEDIDA", "COR", "NOME_COR", "PERCOR"};
            for (const QVariantMap& l : vvLinhas(modelo, c.input("PED").toInt()))
                if (l.value("ITEM").toInt() == c.input("ITE").toInt())
                    a.rows = {{l.value("PRODUTO"), "789", "BASE B1 3,6L", "SUVINIL", "B1", "3,6L", l.value("COR"), l.value("NOME_COR"), l.value("PERCOR")}};
            return a;
        });
    }
    std::vector<Passo> passos() override
    {
        return {
            {[this] { f().Edit1Cor->click(); }, [this] { return linhaDe(77) >= 0; }},
            {[this] {
                 if (focar(77)) f().Label1Descricao->click();
             },
             [this] { return quantidadeNaTela(77) == Money(3); }},
        };
    }
};

Varredura VarreduraTintaAlterar()
{
    Varredura v = VarreduraDaVenda(QStringLiteral("item tingido alterado"), [] { return std::make_unique<MundoTintaAlterar>(); });
    for (const char* leitura : {"SP_API_VENDAS_TINTOMETRIA_01_COR", "SP_API_VENDAS_TINTOMETRIA_03_CAD_BASE", "SP_API_VENDAS_TINTOMETRIA_04_CAD_BASE",
                                "SP_API_VENDAS_TINTOMETRIA_06_CONSUMO_PERC"})
        v.leitura(QString::fromLatin1(leitura));
    return v;
}

TEST(VarreduraVenda, OItemTingidoAlteradoTerminaComoAEstradaRetaOuOOperadorSabe)
{
    Varredura v = VarreduraTintaAlterar();
    RetomadaPelaPesquisa(v);
    // The opening, the tinted item and its change.
    VarreduraConferir(v, "tingido alterado", 3);
}

// The tinted item's change while another workstation changed the same line
// (its quantity, price, colour, the colour's name or percentage) after the
// form read it: the operator types three cans and Confirmar; nothing is
// written over the other's change, the form stays open telling what the
// other left, and Confirmar again writes this change over what it told.
// Closed instead, the form leaves the other's line, which the list shows.
TEST(VarreduraVenda, OItemTingidoMudadoEmOutraEstacaoNaoEGravadoPorCimaSemAviso)
{
    struct Caso {
        const char* nome;
        QVariantMap outra;   // what the other workstation set on the line
        const char* dito;    // what the operator reads of it
        bool confirmaDeNovo = true;
    };
    const Caso casos[] = {
        {"quantity", {{"SAIDPRODQUANT", "5.000"}}, "quantidade 5,000"},
        {"unit price", {{"SAIDPRODVALUN", "120.00"}}, "preço R$ 120,00"},
        {"colour", {{"COR", "R7"}}, "cor R7 (AZUL CEU)"},
        {"colour's name", {{"NOME_COR", "AZUL MAR"}}, "cor A12B (AZUL MAR)"},
        {"percentage", {{"PERCOR", 80}}, "percentual 80%"},
        {"quantity, the form closed after", {{"SAIDPRODQUANT", "5.000"}}, "quantidade 5,000", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        MundoTintaAlterar m;
        m.f().Edit1Cor->click();
        ASSERT_GE(m.linhaDe(77), 0);
        const auto linha = [&m] { return vvLinhas(m.modelo, 15).at(0); };
        m.t.operador.clear();
        QString dito;
        bool abertaDepois = false;
        m.t.operador.onModal("TFTintometria", [&](QDialog& d) {
            d.show();
            auto* q = d.findChild<QSpinBox*>("cxQuantidade");
            q->selectAll();
            QTest::keyClicks(q, "3");
            QFocusEvent saida(QEvent::FocusOut, Qt::TabFocusReason);
            QApplication::sendEvent(q, &saida);
            // The other workstation's change lands before this one's write.
            int escritas = 0;
            for (const auto& [chamada, mantida] : m.t.db.callsHeld()) escritas += m.modelo.escreve(chamada);
            m.modelo.outraEstacao(escritas, [&c](ServidorModelo::Tabelas& t, const FakeCall&) {
                t["SAIDA_PROD"].alterar([](const QVariantMap& l) { return l.value("PRODUTO").toInt() == 77; }, c.outra);
            });
            auto* confirmar = d.findChild<QPushButton*>("BConfirmar");
            confirmar->click();
            dito = m.t.operador.texts().join('|');
            abertaDepois = d.isVisible();
            // What the other left stands until the operator confirms again.
            for (auto it = c.outra.cbegin(); it != c.outra.cend(); ++it)
                EXPECT_EQ(linha().value(it.key()).toString(), it.value().toString()) << it.key().toStdString();
            if (d.isVisible() && c.confirmaDeNovo) confirmar->click();
            if (d.isVisible()) d.reject();
            return d.result();
        });
        ASSERT_TRUE(m.focar(77));
        m.f().Label1Descricao->click();
        EXPECT_TRUE(dito.contains(QString::fromUtf8("O item 1 foi alterado em outra estação depois de lido aqui: nada foi gravado."))) << dito.toStdString();
        EXPECT_TRUE(dito.contains(QString::fromUtf8(c.dito))) << dito.toStdString();
        EXPECT_TRUE(abertaDepois);
        if (!c.confirmaDeNovo) {
            EXPECT_EQ(Money::fromString(linha().value("SAIDPRODVALUN").toString()), Money(150));
            EXPECT_EQ(m.quantidadeNaTela(77), Money(5));
            continue;
        }
        // Confirmed again: this change over what was told, and the list shows it.
        EXPECT_EQ(Money::fromString(linha().value("SAIDPRODQUANT").toString()), Money(3));
        EXPECT_EQ(Money::fromString(linha().value("SAIDPRODVALUN").toString()), Money(100));
        EXPECT_EQ(linha().value("COR").toString(), "A12B");
        EXPECT_EQ(linha().value("NOME_COR").toString(), "AZUL CEU");
        EXPECT_EQ(linha().value("PERCOR").toInt(), 100);
        EXPECT_EQ(m.quantidadeNaTela(77), Money(3));
    }
}

// F11: the sale opened with one item, then cancelled (confirmed); the
// product search F11 also opens is closed.
struct MundoCancelamento : MundoVenda {
    MundoCancelamento()
    {
        t.operador.onModal("TFPesqProd", [](QDialog&) { return int(QDialog::Rejected); });
    }
    std::vector<Passo> passos() override
    {
        return {
            {[this] { codigo("789"); }, [this] { return linhaDe(77) >= 0; }},
            {[this] { tecla(Qt::Key_F11); }, [this] { return !Venda.VendaAberta && Sessao.VendaPedido == "0"; }},
        };
    }
    // A sale the program cancelled at its opening (the operator, told it was
    // left open, did not continue it), or whose cancel the start found
    // written, leaves nothing to do: the sales search shows it cancelled.
    void retomar() override
    {
        if (vvVenda(modelo, 15).value("CANCELADO").toString() == u"S") return;
        MundoVenda::retomar();
    }
};

TEST(VarreduraVenda, OCancelamentoTerminaComoAEstradaRetaOuOOperadorSabe)
{
    Varredura v = VarreduraDaVenda(QStringLiteral("cancelamento (F11)"), [] { return std::make_unique<MundoCancelamento>(); });
    // The program closed and started again, the sale picked in the sales search, F11.
    v.reinicio(QStringLiteral("tela nova, a venda escolhida de novo, F11"), [](Varredura::Execucao& e) {
        auto& m = static_cast<MundoCancelamento&>(e);
        if (m.parado < 1 || m.concluida()) return;
        m.escolherDeNovo(15);
        if (Venda.VendaAberta) m.tecla(Qt::Key_F11);
    });
    const Varredura::Relatorio r = v.rodar();
    EXPECT_GE(r.escritas, 3) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
    std::cout << "cancelamento: " << r.escritas << " escritas, " << r.execucoes << " execuções, " << r.quebras.size() << " quebras\n";
}

// The writes the road sent so far, as the server model counts them: another
// workstation's move registered at that number lands now, before the next one.
int vvEscritasEnviadas(MundoVenda& m)
{
    int n = 0;
    for (const FakeCall& c : m.t.db.calls()) n += m.modelo.escreve(c) ? 1 : 0;
    return n;
}

// The start's question on a sale a stopped program left open.
const QString kVvDeixada = QStringLiteral("ficou aberta quando o programa foi fechado");

// A new move later (the next day, or later the same day), after the stopped road was taken up again.
struct VendaDepois {
    QString nome;
    Varredura::Passo passo;
};

// The program stopped between any two writes of a sale's road, and the sale
// screen opened fresh as the operator opens it (no sale picked): a finished
// sale's receivables and coupon start are done at that opening, without the
// screen that finished it, once; nothing of the items or the cancel is doubled.
// With a later move: the sale picked in the sales search and the road on from
// the step the stopped screen did not show done, then each later move.
//
// A sale the stopped program left open is told at that opening: the operator
// continues it (`continuarDeixada`, the operator's usual Yes) or has it
// cancelled as the close would.
void VendaParadaVarrer(Varredura v, int escritas, const std::vector<VendaDepois>& depois = {}, bool continuarDeixada = true)
{
    VarreduraParada p{v, PassosDevidos::Acolher};
    p.reabertura([continuarDeixada](Varredura::Execucao& e) {
        auto& m = static_cast<MundoVenda&>(e);
        if (!continuarDeixada) m.t.operador.answerTo(kVvDeixada, false);
        m.t.reiniciar();
        PesqVReiniciar();
        m.t.iniciar();
    });
    p.devida(QStringLiteral("SP_CAIXA_RECEB_VENDAS_TITUTOS"));
    p.devida(QStringLiteral("CAIXA_RECEB_INICIO_VENDA_JSON"));
    if (!depois.empty()) {
        // The step the stopped screen was in when the program stopped: what the
        // dead program did after it was never shown.
        p.vistoNaParada([](Varredura::Execucao& e) {
            auto& m = static_cast<MundoVenda&>(e);
            m.paradoNaParada = m.parado;
        });
        p.proximo(QStringLiteral("a venda escolhida na pesquisa de vendas e o que falta"), [](Varredura::Execucao& e) {
            auto& m = static_cast<MundoVenda&>(e);
            m.parado = m.paradoNaParada;
            m.retomar();
        });
        for (const VendaDepois& d : depois) p.depois(d.nome, d.passo);
        v.condicao([](Varredura::Execucao& e) { return static_cast<MundoVenda&>(e).depoisNaoFeito; });
    }
    const Varredura::Relatorio r = p.rodar();
    EXPECT_GE(r.escritas, escritas) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
    std::cout << "programa parado: " << r.escritas << " escritas, " << r.execucoes << " execuções, " << r.quebras.size() << " quebras\n";
}

// A later move on a sale the road made: on sale 15 as the sales search
// picks it, or on a new sale, made the next day (the attempt's day moved) or
// later the same day. It ends with its own change on the server (`medida`
// grown by `mais`: a new sale, so many more units or lines), whatever the
// start told of an earlier write: the operator's reading of the start
// excuses a server unlike the straight road's, never a later move taken for
// an earlier one. Only the move's own "nada foi enviado" excuses it.
using VvMedida = int (*)(const ServidorModelo&);
int vvVendas(const ServidorModelo& s) { return int(s.estado().at("SAIDA").linhas.size()); }
int vvLinhasDa15(const ServidorModelo& s) { return int(vvLinhas(s, 15).size()); }
template <int produto>
int vvUnidadesDa15(const ServidorModelo& s)
{
    Money n;
    for (const QVariantMap& l : vvLinhas(s, 15))
        if (l.value("PRODUTO").toInt() == produto) n += Money::fromString(l.value("SAIDPRODQUANT").toString());
    return int(n.toDouble());
}

template <class Mundo>
VendaDepois vvDepois(const char* nome, bool diaSeguinte, void (*mover)(Mundo&), VvMedida medida, int mais)
{
    return {QString::fromUtf8(nome), [nome, diaSeguinte, mover, medida, mais](Varredura::Execucao& e) {
                auto& m = static_cast<Mundo&>(e);
                std::optional<DiaSeguinte> dia;
                if (diaSeguinte) dia.emplace();
                const int antes = medida(m.modelo);
                const qsizetype dito = m.t.operador.texts().size();
                mover(m);
                const QStringList falas = m.t.operador.texts().mid(dito);
                if (medida(m.modelo) != antes + mais && falas.filter(QStringLiteral("nada foi enviado")).isEmpty())
                    m.depoisNaoFeito = QStringLiteral("o movimento de depois (%1) mudou o servidor em %2, não em %3, e não o disse (leu: %4)")
                                             .arg(QString::fromUtf8(nome))
                                             .arg(medida(m.modelo) - antes)
                                             .arg(mais)
                                             .arg(falas.join(QStringLiteral(" / ")));
            }};
}

// The same sale again the next day: the same item, discount and payment.
const VendaDepois kVendaIgualNoDiaSeguinte = vvDepois<MundoVenda>("a mesma venda de novo no dia seguinte", true, [](MundoVenda& m) {
    m.telaNova();
    m.parado = 0;
    m.seguir();
}, vvVendas, 1);
// Sale 15 picked the next day and the same code scanned once more.
const VendaDepois kMaisUmaUnidadeNoDiaSeguinte =
    vvDepois<MundoVenda>("a venda escolhida no dia seguinte e o mesmo código de novo", true, [](MundoVenda& m) {
        m.escolherDeNovo(15);
        m.codigo("789");
    }, vvUnidadesDa15<77>, 1);

TEST(VarreduraVenda, AVendaParadaEntreDuasEscritasTemOsPassosDevidosFeitosNaAbertura) { VendaParadaVarrer(VarreduraPagamento(), 11); }
// Taken up again and the same sale the next day, split as the lost-answer sweep
// splits the road (up to the payment; the finishing and its owed steps).
void PagamentoParadoVarrer(int primeira, int fim)
{
    Varredura v = VarreduraPagamento();
    v.trecho(primeira, fim);
    VendaParadaVarrer(std::move(v), 11, {kVendaIgualNoDiaSeguinte});
}
TEST(VarreduraVenda, OPagamentoParadoETomadoDeNovoNaoFazAVendaIgualDoDiaSeguintePassarPorEle) { PagamentoParadoVarrer(0, 6); }
TEST(VarreduraVenda, AFinalizacaoParadaETomadaDeNovoNaoFazAVendaIgualDoDiaSeguintePassarPorEla) { PagamentoParadoVarrer(6, -1); }
TEST(VarreduraVenda, OItemDaPesquisaParadoEntreDuasEscritasNaoSeDobraNemTomaOMesmoProdutoDoDiaSeguinte)
{
    // Two more units of the same product from the search, added to sale 15's line.
    VendaParadaVarrer(VarreduraPesquisa(), 3,
                      {vvDepois<MundoPesquisa>("a venda escolhida no dia seguinte e mais duas unidades do mesmo produto pela pesquisa", true,
                                               [](MundoPesquisa& m) {
                                                   m.escolherDeNovo(15);
                                                   m.maisDuas = true;
                                                   m.f().findChild<QToolButton*>("Edit1Botao0")->click();
                                               },
                                               vvUnidadesDa15<88>, 2)});
}
TEST(VarreduraVenda, OItemTingidoParadoEntreDuasEscritasNaoSeDobraNemTomaOMesmoItemDoDiaSeguinte)
{
    // The same colour and cans once more: the very values of the first item, a new line.
    VendaParadaVarrer(VarreduraTinta(), 2,
                      {vvDepois<MundoTinta>("a venda escolhida no dia seguinte e o mesmo item tingido de novo", true, [](MundoTinta& m) {
                          m.escolherDeNovo(15);
                          m.f().Edit1Cor->click();
                      }, vvLinhasDa15, 1)});
}
TEST(VarreduraVenda, OsItensParadosEntreDuasEscritasNaoSeDobramNemTomamOMesmoProdutoDepois)
{
    VendaParadaVarrer(VarreduraDaVenda(QStringLiteral("itens da venda"), [] { return std::make_unique<MundoItens>(); }), 5,
                      {vvDepois<MundoItens>("a venda escolhida mais tarde e o mesmo produto de novo", false,
                                            [](MundoItens& m) {
                                                m.escolherDeNovo(15);
                                                m.codigo("789");
                                            },
                                            vvUnidadesDa15<77>, 1),
                       // A new sale of the same customer and product: the opening sends what sale 15's sent.
                       // Yesterday's sale 15, left open, is not continued when the start tells it: it is cancelled.
                       vvDepois<MundoItens>("uma venda nova no dia seguinte com o mesmo produto", true, [](MundoItens& m) {
                           m.t.operador.answerTo(kVvDeixada, false);
                           m.telaNova();
                           m.codigo("789");
                       }, vvVendas, 1)});
}
TEST(VarreduraVenda, OItemTingidoAlteradoParadoEntreDuasEscritasNaoSeDobraNemTomaAAlteracaoDoDiaSeguinte)
{
    // One more can on the tinted line.
    VendaParadaVarrer(VarreduraTintaAlterar(), 4,
                      {vvDepois<MundoTintaAlterar>("a venda escolhida no dia seguinte e o item tingido com quatro latas", true,
                                                   [](MundoTintaAlterar& m) {
                                                       m.escolherDeNovo(15);
                                                       m.latasNaAlteracao = 4;
                                                       if (m.focar(77)) m.f().Label1Descricao->click();
                                                   },
                                                   vvUnidadesDa15<77>, 1)});
}
// Sales the server holds cancelled.
int vvCanceladas(const ServidorModelo& s)
{
    int n = 0;
    const ServidorModelo::Tabelas t = s.estado();
    for (const QVariantMap& l : t.at("SAIDA").linhas) n += l.value("CANCELADO").toString() == u"S" ? 1 : 0;
    return n;
}

// The operator who was cancelling, told at the opening that the sale was left
// open, does not continue it: the close's cancel is done then, with whatever
// the stopped program had put in it (told: "A venda nº 15 foi cancelada.").
// The next day a new sale is opened and cancelled with F11, as its own cancel.
TEST(VarreduraVenda, OCancelamentoParadoEntreDuasEscritasNaoSeDobraNaAbertura)
{
    Varredura v = VarreduraDaVenda(QStringLiteral("cancelamento (F11)"), [] { return std::make_unique<MundoCancelamento>(); });
    v.avisoAceito(QString::fromUtf8("A venda nº 15 foi cancelada."));
    VendaParadaVarrer(std::move(v), 3,
                      {vvDepois<MundoCancelamento>("uma venda nova no dia seguinte cancelada com F11", true,
                                                   [](MundoCancelamento& m) {
                                                       m.telaNova();
                                                       m.codigo("789");
                                                       m.tecla(Qt::Key_F11);
                                                   },
                                                   vvCanceladas, 1)},
                      false);
}


// F3: the barcode scanned twice, then F3 and the same code scanned in the
// removal dialog, which the operator then closes with F9.
struct MundoUnidade : MundoVenda {
    MundoUnidade()
    {
        t.operador.onModal("TFExcProd", [](QDialog& d) {
            d.show();
            auto* codigo = d.findChild<QLineEdit*>("cxTextEdit1");
            QTest::keyClicks(codigo, "789");
            QTest::keyClick(codigo, Qt::Key_Return);
            QTest::keyClick(&d, Qt::Key_F9);
            return d.result();
        });
    }
    std::vector<Passo> passos() override
    {
        return {
            {[this] { codigo("789"); }, [this] { return linhaDe(77) >= 0 && f().Edit1->text().isEmpty(); }},
            {[this] { codigo("789"); }, [this] { return quantidadeNaTela(77) == Money(2); }},
            {[this] { tecla(Qt::Key_F3); }, [this] { return quantidadeNaTela(77) == Money(1); }},
        };
    }
};

TEST(VarreduraVenda, AUnidadeRemovidaPorF3TerminaComoAEstradaRetaOuOOperadorSabe)
{
    Varredura v = VarreduraDaVenda(QStringLiteral("unidade removida (F3)"), [] { return std::make_unique<MundoUnidade>(); });
    RetomadaPelaPesquisa(v);
    // The opening, the two scans and the unit's removal.
    VarreduraConferir(v, "unidade", 4);
}

TEST(VarreduraVenda, AUnidadeRemovidaParadaEntreDuasEscritasNaoSeDobraNemTomaOMesmoCodigoDoDiaSeguinte)
{
    VendaParadaVarrer(VarreduraDaVenda(QStringLiteral("unidade removida (F3)"), [] { return std::make_unique<MundoUnidade>(); }), 4,
                      {kMaisUmaUnidadeNoDiaSeguinte});
}

TEST(VarreduraVenda, OsItensTerminamComoAEstradaRetaOuOOperadorSabe)
{
    Varredura v{QStringLiteral("itens da venda"), [] { return std::make_unique<MundoItens>(); }};
    v.leitura(QStringLiteral("SP_VENDA_SOMA_PRODUTO_SERVICO_JSON"));
    // The operator reads the list and does again what it does not show: the
    // product scanned, its quantity typed, the other line removed.
    auto refazer = [](MundoItens& m) {
        if (m.linhaDe(77) < 0) m.codigo("789");
        if (m.linhaDe(77) >= 0 && Money::fromVariant(m.f().cxGrid2TableView1->valor(m.linhaDe(77), ItemColuna::Quantidade)) != Money(5))
            m.quantidade(77, "5");
        if (m.linhaDe(88) >= 0) m.remover(88);
    };
    v.proximo(QStringLiteral("a lista conferida, o que falta de novo"), [refazer](Varredura::Execucao& e) { refazer(static_cast<MundoItens&>(e)); });
    v.reinicio(QStringLiteral("tela nova, a venda escolhida de novo, o que falta de novo"), [refazer](Varredura::Execucao& e) {
        auto& m = static_cast<MundoItens&>(e);
        m.escolherDeNovo(15);
        refazer(m);
    });
    const Varredura::Relatorio r = v.rodar();
    EXPECT_GE(r.escritas, 6) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
    std::cout << "itens: " << r.escritas << " escritas, " << r.execucoes << " execuções, " << r.quebras.size() << " quebras\n";
}

// Another workstation finishes, cancels or deletes sale 15 between the
// writes of the items road, or between a failed write and the next move.
// What sale 15 held when it was closed is kept beside the tables (RETRATO, a
// table of the test's own): nothing of this counter may change it after that.
// The operator told the sale was closed at another workstation stops there.
struct MundoItensOutra : MundoItens {
    bool avisadoDeOutra()
    {
        for (const QString& texto : t.operador.texts())
            if (texto.contains(QStringLiteral("em outra estação"))) return true;
        return false;
    }
    void percorrer() override
    {
        const std::vector<std::function<void()>> passos{
            [this] { codigo("789"); }, [this] { codigo("88"); }, [this] { codigo("789"); },
            [this] { quantidade(77, "5"); }, [this] { remover(88); }};
        for (const auto& p : passos) {
            if (avisadoDeOutra()) return;
            p();
        }
    }
};

// Sale 15's header, lines, instalments and cash receipts, as RETRATO rows named by their table.
std::vector<QVariantMap> vvVendaRetrato(const ServidorModelo::Tabelas& t)
{
    std::vector<QVariantMap> r;
    for (const char* tabela : {"SAIDA", "SAIDA_PROD", "PARCELSAIDA", "CAIXA_RECEB_PEDIDO", "RECEBER"})
        if (const auto it = t.find(QLatin1String(tabela)); it != t.end())
            for (QVariantMap l : it->second.linhas)
                if (l.value("PEDIDO").toInt() == 15 || l.value("CODVEN").toInt() == 15) {
                    l.insert("TABELA", QLatin1String(tabela));
                    r.push_back(l);
                }
    return r;
}

// The other workstation's move on sale 15 while it is open (or, with
// `finalizadaTambem`, finished and not cancelled: a cancel from the sales
// search): its header set to `valores`, or the sale deleted with its lines;
// with `recibo`, the coupon's cash receipt its finishing starts. What the sale
// held then is kept.
ServidorModelo::Aplicar vvOutraFecha(std::optional<QVariantMap> valores, bool finalizadaTambem = false, bool recibo = false)
{
    return [valores, finalizadaTambem, recibo](ServidorModelo::Tabelas& t, const FakeCall&) {
        const auto aberta = [finalizadaTambem](const QVariantMap& l) {
            return l.value("PEDIDO").toInt() == 15 && l.value("CANCELADO") == "N" && (finalizadaTambem || l.value("VENDSTAT") == "A");
        };
        if (std::none_of(t["SAIDA"].linhas.begin(), t["SAIDA"].linhas.end(), aberta)) return;
        if (valores) {
            t["SAIDA"].alterar(aberta, *valores);
            if (valores->value("ENVFIN") == "S") t["RECEBER"].inserir({{"EMPCODIGO", 2}, {"PEDIDO", 15}});
            if (recibo) t["CAIXA_RECEB_PEDIDO"].inserir({{"EMPCOD", 2}, {"CODVEN", 15}, {"EMPVEN", 2}, {"CANCELADO", "N"}});
        } else {
            t["SAIDA"].excluir(aberta);
            t["SAIDA_PROD"].excluir([](const QVariantMap& l) { return l.value("PEDIDO").toInt() == 15; });
            t["PARCELSAIDA"].excluir([](const QVariantMap& l) { return l.value("PEDIDO").toInt() == 15; });
        }
        ServidorModelo::Tabela& retrato = t["RETRATO"];
        retrato.linhas = vvVendaRetrato(t);
        retrato.linhas.push_back({{"TABELA", "fechada"}});
    };
}

// Sale 15 changed after the other workstation closed it.
QString vvOutraProibido(Varredura::Execucao& e, int)
{
    const ServidorModelo::Tabelas t = e.servidor().estado();
    const auto retrato = t.find("RETRATO");
    if (retrato == t.end() || retrato->second.linhas.empty()) return {};
    std::vector<QVariantMap> antes = retrato->second.linhas;
    std::erase_if(antes, [](const QVariantMap& l) { return l.value("TABELA") == "fechada"; });
    const std::vector<QVariantMap> agora = vvVendaRetrato(t);
    if (agora == antes) return {};
    QStringList dif;
    for (const QVariantMap& l : agora)
        if (std::find(antes.begin(), antes.end(), l) == antes.end()) {
            QStringList c;
            for (auto it = l.cbegin(); it != l.cend(); ++it) c << it.key() + "=" + it.value().toString();
            dif << c.join(';');
        }
    return QStringLiteral("a venda 15, fechada em outra estação, mudou depois: ") + dif.join(QStringLiteral(" / "));
}

void vvItensOutraVarrer(const QString& nome, ServidorModelo::Aplicar aplicar)
{
    Varredura v{QStringLiteral("itens da venda, ") + nome, [] { return std::make_unique<MundoItensOutra>(); }};
    v.leitura(QStringLiteral("SP_VENDA_SOMA_PRODUTO_SERVICO_JSON"));
    v.rascunho(QStringLiteral("RETRATO"), [](const QVariantMap&) { return true; });
    // An item that went to a new sale after 15 was closed is compared as the
    // same line: a line held twice across the two sales still breaks the run.
    v.numeroDeOutra(QStringLiteral("SAIDA_PROD"), QStringLiteral("PEDIDO"));
    // The road's own sweep runs it alone; the runs with no next move only repeat what the lost answer tells.
    v.soComOutraEstacao();
    v.semProximoNenhum();
    v.proximo(QStringLiteral("a lista conferida, o que falta de novo"), [](Varredura::Execucao& e) {
        auto& m = static_cast<MundoItensOutra&>(e);
        const std::vector<std::function<void()>> passos{
            [&m] {
                if (m.linhaDe(77) < 0) m.codigo("789");
            },
            [&m] {
                if (m.linhaDe(77) >= 0 && m.quantidadeNaTela(77) != Money(5)) m.quantidade(77, "5");
            },
            [&m] {
                if (m.linhaDe(88) >= 0) m.remover(88);
            }};
        for (const auto& p : passos) {
            if (m.avisadoDeOutra()) return;
            p();
        }
    });
    v.outraEstacao(nome, std::move(aplicar), vvOutraProibido);
    VarreduraConferir(v, "itens, outra estação", 6);
}

TEST(VarreduraVenda, AVendaFinalizadaEmOutraEstacaoEntreOsItensNaoRecebeNadaDestaEstacao)
{
    vvItensOutraVarrer(QStringLiteral("outra estação finaliza a venda"), vvOutraFecha(QVariantMap{{"VENDSTAT", "S"}}));
}
TEST(VarreduraVenda, AVendaCanceladaEmOutraEstacaoEntreOsItensNaoRecebeNadaDestaEstacao)
{
    vvItensOutraVarrer(QStringLiteral("outra estação cancela a venda"), vvOutraFecha(QVariantMap{{"VENDSTAT", "S"}, {"CANCELADO", "S"}}));
}
TEST(VarreduraVenda, AVendaExcluidaEmOutraEstacaoEntreOsItensNaoRecebeNadaDestaEstacao)
{
    vvItensOutraVarrer(QStringLiteral("outra estação exclui a venda"), vvOutraFecha(std::nullopt));
}

// Another workstation finishes or cancels sale 15 between the writes of the
// payment and finishing road, or between a failed write and the next move.
// The operator told the sale was closed elsewhere stops there.
// With `deNovo`, a step the screen does not show done (a list read after
// the write came back empty) is done once more, as the operator would.
struct MundoPagamentoOutra : MundoPagamento {
    bool deNovo = false;
    explicit MundoPagamentoOutra(bool outraVez = false) : deNovo(outraVez) {}
    bool avisadoDeOutra()
    {
        for (const QString& texto : t.operador.texts())
            if (texto.contains(QStringLiteral("em outra estação")) || texto.contains(QStringLiteral("não existe mais no servidor"))) return true;
        return false;
    }
    std::vector<Passo> passos() override
    {
        std::vector<Passo> r = MundoPagamento::passos();
        for (Passo& p : r)
            p.fazer = [this, fazer = p.fazer, feito = p.feito] {
                if (avisadoDeOutra()) return;
                fazer();
                if (deNovo && !feito() && !avisadoDeOutra()) fazer();
            };
        return r;
    }
};

void vvPagamentoOutraVarrer(const QString& nome, ServidorModelo::Aplicar aplicar, bool deNovo = false)
{
    Varredura v = VarreduraPagamento([deNovo] { return std::make_unique<MundoPagamentoOutra>(deNovo); });
    v.rascunho(QStringLiteral("RETRATO"), [](const QVariantMap&) { return true; });
    // A sale closed elsewhere before this counter learnt its number: the
    // operator sells on a new one, compared as the same rows (sale 15 is kept
    // by the rule below).
    v.numeroDeOutra(QStringLiteral("SAIDA_PROD"), QStringLiteral("PEDIDO"));
    v.numeroDeOutra(QStringLiteral("PARCELSAIDA"), QStringLiteral("PEDIDO"));
    v.numeroDeOutra(QStringLiteral("CAIXA_RECEB_PEDIDO"), QStringLiteral("CODVEN"));
    v.numeroDeOutra(QStringLiteral("RECEBER"), QStringLiteral("PEDIDO"));
    // A sale deleted elsewhere is told as gone from the server.
    v.avisoAceito(QStringLiteral("não existe mais no servidor"));
    // The road's own sweep runs it alone; the runs with no next move only repeat what the lost answer tells.
    v.soComOutraEstacao();
    v.semProximoNenhum();
    v.proximo(QStringLiteral("o passo de novo e o resto"), [](Varredura::Execucao& e) { static_cast<MundoVenda&>(e).seguir(); });
    v.outraEstacao(nome, std::move(aplicar), vvOutraProibido);
    VarreduraConferir(v, "pagamento, outra estação", 11);
}

// What another workstation's run of a finished sale's owed step leaves on sale 15.
void vvOutraRecibo(ServidorModelo::Tabelas& t, const FakeCall&)
{
    t["CAIXA_RECEB_PEDIDO"].inserir({{"EMPCOD", 2}, {"CODVEN", 15}, {"EMPVEN", 2}, {"CANCELADO", "N"}});
}
void vvOutraEmite(ServidorModelo::Tabelas& t, const FakeCall& c)
{
    vvOutraRecibo(t, c);
    t["SAIDA"].alterar([](const QVariantMap& l) { return l.value("PEDIDO").toInt() == 15; }, {{"FATSN", "S"}});
}
void vvOutraTitulos(ServidorModelo::Tabelas& t, const FakeCall&)
{
    t["SAIDA"].alterar([](const QVariantMap& l) { return l.value("PEDIDO").toInt() == 15; }, {{"ENVFIN", "S"}});
    t["RECEBER"].inserir({{"EMPCODIGO", 2}, {"PEDIDO", 15}});
}

int vvDaVenda15(const ServidorModelo& s, const char* tabela, const char* coluna)
{
    int n = 0;
    const auto t = s.estado();
    for (const QVariantMap& l : t.at(QLatin1String(tabela)).linhas)
        n += l.value(QLatin1String(coluna)).toInt() == 15 && l.value("CANCELADO", "N") == "N" ? 1 : 0;
    return n;
}

// This counter finished sale 15 and read what it still owes; another
// workstation (or the sales search) runs one of those steps before this
// counter's reaches the server: the coupon started or issued while the coupon
// question is open, the receivables generated right after this counter read
// its switch. The step's own batch is refused under the sale's lock: the
// server holds one receipt and one set of receivables, the operator is told it
// was done elsewhere, and the coupon dialog opens on the receipt that exists
// (none when it was issued); the sale leaves the screen for its print.
TEST(VarreduraVenda, AStepAnotherWorkstationRanWhileThisCounterAskedIsRefusedAndNotRunTwice)
{
    struct Caso {
        const char* nome;
        const char* quando;   // the question open, or the read right before the receivables
        ServidorModelo::Aplicar outra;
        const char* aviso;
        std::vector<QString> dialogos;
    };
    const Caso casos[] = {
        {"coupon started elsewhere during the question", "emitir cupom fiscal", vvOutraRecibo,
         "O cupom fiscal de VENDA Nº 15 já foi iniciado em outra estação ou na pesquisa de vendas.", {"TFCupomSATC", "TFContImpVendas"}},
        {"coupon issued elsewhere during the question", "emitir cupom fiscal", vvOutraEmite,
         "O cupom fiscal de VENDA Nº 15 já foi emitido em outra estação ou na pesquisa de vendas.", {"TFContImpVendas"}},
        {"receivables generated elsewhere before this counter's", "CODIGO=278", vvOutraTitulos,
         "Os títulos a receber de VENDA Nº 15 já foram gerados em outra estação ou na pesquisa de vendas.", {"TFCupomSATC", "TFContImpVendas"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const Varredura::Diario diario;
        MundoPagamento m;
        bool moveu = false;
        auto mover = [&m, &moveu, &c] {
            if (moveu || m.t.db.committed("VENDA_FINAL") == 0) return;
            moveu = true;
            m.modelo.outraEstacao(vvEscritasEnviadas(m), c.outra);
        };
        if (QString::fromLatin1(c.quando) == "CODIGO=278") {
            m.t.db.on("CODIGO=278").reply([mover](const FakeCall&) {
                mover();
                FakeAnswer a;
                a.columns = QStringList{"ABILIT", "VALOR"};
                a.rows = {{"S", ""}};
                return a;
            });
        } else {
            m.t.operador.whileAsked(QString::fromLatin1(c.quando), mover);
        }
        int caixaNoDialogo = 0;
        m.t.operador.onModal("TFCupomSATC", [&caixaNoDialogo](QDialog&) {
            caixaNoDialogo = CupomSATC.CupomCodFat;
            return int(QDialog::Accepted);
        });
        m.percorrer();
        const QString falas = m.t.operador.texts().join('|');
        ASSERT_TRUE(moveu) << falas.toStdString();
        EXPECT_FALSE(Venda.VendaAberta) << falas.toStdString();
        EXPECT_EQ(vvDaVenda15(m.modelo, "CAIXA_RECEB_PEDIDO", "CODVEN"), 1);
        EXPECT_EQ(vvDaVenda15(m.modelo, "RECEBER", "PEDIDO"), 1);
        EXPECT_TRUE(falas.contains(QString::fromUtf8(c.aviso))) << falas.toStdString();
        std::vector<QString> depois = m.t.operador.dialogs();   // the finishing's dialogs
        std::erase_if(depois, [](const QString& d) { return d != "TFCupomSATC" && d != "TFContImpVendas"; });
        EXPECT_EQ(depois, c.dialogos) << falas.toStdString();
        if (c.dialogos.size() == 2) EXPECT_EQ(caixaNoDialogo, 88) << "the dialog opens on the one receipt of the sale";
    }
}

// The other workstation's finishing is its whole road: the status, the
// receivables and the coupon's receipt. A finish of this counter whose answer
// was lost cannot be told from it (no column says which workstation finished
// a sale): the road then takes it as its own and does only what the server
// does not hold yet, so nothing is done twice.
TEST(VarreduraVenda, AVendaFinalizadaEmOutraEstacaoNoPagamentoNaoRecebeNadaDestaEstacao)
{
    vvPagamentoOutraVarrer(QStringLiteral("outra estação finaliza a venda"),
                           vvOutraFecha(QVariantMap{{"VENDSTAT", "S"}, {"ENVFIN", "S"}}, false, true));
}
TEST(VarreduraVenda, AVendaCanceladaEmOutraEstacaoNoPagamentoOuDepoisDaFinalizacaoNaoRecebeNadaDestaEstacao)
{
    vvPagamentoOutraVarrer(QStringLiteral("outra estação cancela a venda"), vvOutraFecha(QVariantMap{{"VENDSTAT", "S"}, {"CANCELADO", "S"}}, true));
}
TEST(VarreduraVenda, AVendaExcluidaEmOutraEstacaoNoPagamentoNaoRecebeNadaDestaEstacao)
{
    // The lists read after a write come back empty: the operator does the step again and is told.
    vvPagamentoOutraVarrer(QStringLiteral("outra estação exclui a venda"), vvOutraFecha(std::nullopt), true);
}

// Another workstation (or the sales search) runs a step the sale owes once
// finished, and only then: the coupon's start (its receipt), or the
// receivables. A move before this counter's finishing changes nothing. No
// receipt or receivables may end held twice.
ServidorModelo::Aplicar vvOutraPasso(ServidorModelo::Aplicar passo, bool cupom)
{
    return [passo, cupom](ServidorModelo::Tabelas& t, const FakeCall& c) {
        bool devido = false;
        for (const QVariantMap& l : t["SAIDA"].linhas)
            if (l.value("PEDIDO").toInt() == 15 && l.value("VENDSTAT") == "S" && l.value("CANCELADO") == "N")
                devido = cupom ? l.value("FATSN") != "S" : l.value("ENVFIN") != "S";
        if (cupom)
            for (const QVariantMap& r : t["CAIXA_RECEB_PEDIDO"].linhas)
                devido = devido && !(r.value("CODVEN").toInt() == 15 && r.value("CANCELADO") == "N");
        if (devido) passo(t, c);
    };
}
TEST(VarreduraVenda, OCupomIniciadoEmOutraEstacaoDepoisDaFinalizacaoNaoEIniciadoDuasVezes)
{
    vvPagamentoOutraVarrer(QStringLiteral("outra estação inicia o cupom da venda finalizada"), vvOutraPasso(vvOutraRecibo, true));
}
TEST(VarreduraVenda, OsTitulosGeradosEmOutraEstacaoDepoisDaFinalizacaoNaoSaoGeradosDuasVezes)
{
    vvPagamentoOutraVarrer(QStringLiteral("outra estação gera os títulos da venda finalizada"), vvOutraPasso(vvOutraTitulos, false));
}

} // namespace

namespace {

// Sale 15, open with one line, is picked again in the sales search after a
// restart; between the load's read of the sale (open) and its batch (the
// lines' costs and the status set open), another workstation finishes,
// cancels or deletes it. The batch carries the status as read: the server
// refuses it whole, the sale keeps what the other workstation left (a
// finished sale is not opened again), and the operator is told which.
TEST(VarreduraVenda, APickedSaleClosedElsewhereAfterItsReadIsNotOpenedAgain)
{
    struct Caso {
        const char* nome;
        ServidorModelo::Aplicar outra;
        const char* aviso;
    };
    const Caso casos[] = {
        {"finished", vvOutraFecha(QVariantMap{{"VENDSTAT", "S"}, {"ENVFIN", "S"}}, false, true), "A venda 15 foi finalizada em outra estação."},
        {"cancelled", vvOutraFecha(QVariantMap{{"VENDSTAT", "S"}, {"CANCELADO", "S"}}), "A venda 15 foi cancelada em outra estação."},
        {"deleted", vvOutraFecha(std::nullopt), "A venda 15 foi excluída em outra estação."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const Varredura::Diario diario;
        MundoVenda m;
        m.codigo("789");
        ASSERT_EQ(m.linhaDe(77), 0) << m.t.operador.texts().join('|').toStdString();
        m.t.telaNova();
        m.t.iniciar();
        m.t.clienteEscolher("42", "MARIA");
        // The first read of the sale after this is the load's.
        const int escritas = vvEscritasEnviadas(m);
        bool moveu = false;
        m.t.db.intercept([&](const FakeCall& call, FakeAnswer&) {
            if (moveu || !call.contains(kVendaServidorLeitura)) return;
            moveu = true;
            m.modelo.outraEstacao(escritas, c.outra);
        });
        m.t.operador.clear();
        m.t.operador.onModal("TFPesqV", [](QDialog&) {
            PesqV.PesqVSelecionou = true;
            PesqV.PesqVPedido = 15;
            return 0;
        });
        m.f().SBPesqVend->click();
        m.t.db.intercept({});
        const QString falas = m.t.operador.texts().join('|');
        ASSERT_TRUE(moveu);
        ASSERT_FALSE(m.t.db.callsWith("SET VENDSTAT='A'").empty()) << "the load's batch went out after its read";
        EXPECT_TRUE(falas.contains(QString::fromUtf8(c.aviso))) << falas.toStdString();
        EXPECT_FALSE(Venda.VendaAberta) << falas.toStdString();
        EXPECT_EQ(Sessao.VendaPedido.trimmed(), "0");
        EXPECT_EQ(vvOutraProibido(m, escritas), "");
    }
}

} // namespace

namespace {

// The payment "1X" whose answer was lost and whose check failed, then the
// program stopped and started again, the start settling the journal, and the
// sale it left open continued from the start's question (picked as the sales
// search picks it). What the start told stops nothing: F10 of
// the items and F10 of the payment each go on at the first press, nothing is
// told again and the payment counts as recorded. One the start could not ask
// is settled by the pick: found, told, and the lists it loads are the
// server's; still unknown, the sale is not loaded and nothing goes.
TEST(VarreduraVenda, APaymentTheStartToldHoldsBackNoKeyOfTheSalePickedAgain)
{
    enum class Partida { Contou, NaoPode };
    struct Caso {
        const char* nome;
        Partida partida;
        bool conferenciaFalhaDeNovo;   // the pick's check fails too
    };
    const Caso casos[] = {
        {"the start told it written", Partida::Contou, false},
        {"the start could not ask, the pick finds it", Partida::NaoPode, false},
        {"neither the start nor the pick could ask", Partida::NaoPode, true},
    };
    const QString oQue = QStringLiteral("o pagamento da venda 15");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const Varredura::Diario diario;
        MundoPagamento m;
        FakeDatabase& db = m.t.db;
        m.codigo("789");
        m.paraOPagamento();
        ASSERT_TRUE(m.naPagina(m.f().cxTabSheet4)) << m.t.operador.texts().join('|').toStdString();
        db.on("exec sp_venda_pagamento_json").lost().once();
        db.on(kChecagemToken).dropped().once();
        m.pagar("1X");
        ASSERT_TRUE(Db::HaPendente(Db::VendaRegistro(2, 15))) << m.t.operador.texts().join('|').toStdString();
        ASSERT_EQ(vvParcelas(m.modelo, 15).size(), 1u);

        // The program stopped and started again.
        m.t.reiniciar();
        Db::DiarioRecarregar();
        PesqVReiniciar();
        m.t.operador.clear();
        if (c.partida == Partida::NaoPode) {
            FakeRule& checagem = db.on(kChecagemToken).dropped();
            if (c.conferenciaFalhaDeNovo) checagem.then().dropped();
            checagem.once();
        }
        // The sale left open is continued: picked at the start as the sales search picks it.
        const auto falas = [&m] { return m.t.operador.texts().join('|'); };
        const auto contado = [&](const QString& f) { return f.contains(oQue, Qt::CaseInsensitive) && f.contains(QStringLiteral("foi gravado")); };
        m.t.operador.answerTo(QStringLiteral("ficou aberta quando o programa foi fechado"), true);
        bool perguntada = false;
        m.t.operador.whileAsked(QStringLiteral("ficou aberta quando o programa foi fechado"), [&] {
            EXPECT_EQ(contado(falas()), c.partida == Partida::Contou) << falas().toStdString();
            m.t.operador.clear();
            perguntada = true;
        });
        m.t.iniciar();
        ASSERT_TRUE(perguntada) << falas().toStdString();
        if (c.conferenciaFalhaDeNovo) {
            EXPECT_TRUE(falas().contains(Db::MensagemAindaDesconhecido(oQue))) << falas().toStdString();
            EXPECT_FALSE(Venda.VendaAberta);
            EXPECT_TRUE(Db::HaPendente(Db::VendaRegistro(2, 15)));
            EXPECT_EQ(vvParcelas(m.modelo, 15).size(), 1u);
            continue;
        }
        EXPECT_EQ(contado(falas()), c.partida == Partida::NaoPode) << falas().toStdString();
        ASSERT_TRUE(Venda.VendaAberta) << falas().toStdString();
        EXPECT_FALSE(Db::HaPendente(Db::VendaRegistro(2, 15)));
        EXPECT_TRUE(Venda.PagamentoGravado) << "a payment found recorded is recorded";

        // F10 of the items, then F10 of the payment: each at the first press.
        m.t.operador.clear();
        m.paraOPagamento();
        EXPECT_TRUE(m.naPagina(m.f().cxTabSheet4)) << falas().toStdString();
        EXPECT_EQ(m.f().cxGrid1TableView2->rowCount(), 1);
        m.tecla(Qt::Key_F10);
        EXPECT_TRUE(m.naPagina(m.f().cxTabSheet5)) << falas().toStdString();
        EXPECT_FALSE(contado(falas())) << "told once: " << falas().toStdString();
        EXPECT_FALSE(falas().contains(QStringLiteral("lida de novo"))) << falas().toStdString();
        EXPECT_EQ(db.callsWith("exec sp_venda_pagamento_json").size(), 1u) << "the payment is never sent again";
        EXPECT_EQ(vvParcelas(m.modelo, 15).size(), 1u);
    }
}

} // namespace
