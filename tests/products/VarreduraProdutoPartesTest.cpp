// The product record's tabs swept on the real form of a stored product: a raw
// material added to its composition, changed and the template's removed; an
// outsourced service added, changed and removed; its sizes generated, one
// typed, a size code added and removed; a deposit's row confirmed, changed,
// its store price typed in the grid and the row deleted.
// Each write is lost, dropped or refused in turn; then the operator does
// nothing, presses the same key again, opens the record again after the
// program was closed and started again, or does the step anew.
#include "VarreduraProdutoMundo.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/VarreduraParada.h"
#include "core/PassosDevidos.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "products/UCadProdComposicao.h"
#include "products/UCadProdEstoque.h"
#include "products/UCadProdGrade.h"

#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using PtTabelas = ServidorModelo::Tabelas;

enum class Parte { Composicao, Servicos, Tamanhos, Depositos };

// The next move after a road stopped at a step that was not done.
enum class Retomar { MesmaTecla, Reaberto, DeNovo };

QString PtTexto(QString v) { return v.replace(QStringLiteral("''"), QStringLiteral("'")); }

bool PtProduto(const QVariantMap& l, const QVariant& p) { return l.value("PRODUTO").toLongLong() == p.toLongLong(); }

// A bound statement's values by column: an insert's in the order of its
// column list, the others' as "COLUMN=?" in the order they are written.
QVariantMap PtBinds(const FakeCall& c)
{
    QStringList nomes;
    if (c.contains("Insert into")) {
        // Past a condition the batch may carry in front of it.
        const int i = c.sql.indexOf('(', c.sql.indexOf(QStringLiteral("Insert into"), 0, Qt::CaseInsensitive));
        nomes = c.sql.mid(i + 1, c.sql.indexOf(')', i) - i - 1).split(',');
    } else {
        static const QRegularExpression nome(R"((\w+)=\?)");
        for (auto it = nome.globalMatch(c.sql); it.hasNext();) nomes << it.next().captured(1);
    }
    QVariantMap v;
    for (int i = 0; i < nomes.size(); ++i) v[nomes[i].trimmed()] = c.binds.value(i);
    return v;
}

struct MundoPartes : MundoProduto {
    Parte parte;
    int feitos = 0;   // the road's steps done
    int parado = 0;   // the step the road was in when the program stopped

    MundoPartes(Parte p, const QString& pasta) : MundoProduto(false, pasta), parte(p)
    {
        // The composition's tab shows.
        banco.on("left join PARAMPROG_PRODUTO")
            .row({"DEPOSITO", "PIMPOST", "GERACODBARRA", "TRIBUT", "COR", "COMISS", "COMPOS", "APLICA", "DESRED", "SIMILSN", "FABRSN",
                  "FATORC", "MARGVEND", "FVVMEDCUT", "TABMONTSN", "COLECAOSN", "TAB1NOME", "TAB2NOME", "TAB3NOME", "TAB4NOME",
                  "PRECENTPERCA", "DESCCAMPCOR", "COLECAO", "CASDEC", "LANCESTOQ"},
                 {2, 0, "N", "S", "N", "N", "S", "N", "N", "N", "S", "N", "P", "M", "N", "N", "Vlr. Venda", "", "", "", "N", "Cor",
                  QString::fromUtf8("Coleção"), 2, "S"});
        // Product 101 and two raw materials: a pigment, and the subgroup template's solvent.
        QVariantMap pigmento{{"PRODUTO", 55}, {"PRODCODBARRA", "7895555"}, {"PRODNOME", "PIGMENTO AZUL"}, {"PRODUNDVEND", "KG"},
                             {"PRODCUSTMEDIO", "4.00"}, {"SETOR", 0}, {"PERCENT_PERCA", "0"}, {"PRODATIV", "A"}};
        QVariantMap solvente{{"PRODUTO", 56}, {"PRODCODBARRA", "7895656"}, {"PRODNOME", "SOLVENTE"}, {"PRODUNDVEND", "LT"},
                             {"PRODCUSTMEDIO", "2.00"}, {"SETOR", 1}, {"PERCENT_PERCA", "0"}, {"PRODATIV", "A"}};
        modelo.tabela("PRODUTO", kVpCarga + QStringList{"PRODUTO", "USUALT", "SETOR"}, {}, {guardado(), pigmento, solvente});
        composicao();
        servicos();
        tamanhos();
        depositos();
    }

    // --- The composition ---------------------------------------------------------------
    void composicao()
    {
        banco.on("From SETOR Order by SETORNOME").rows({"SETOR", "SETORNOME"}, {{1, "MARCENARIA"}, {3, "PINTURA"}});
        banco.on("From PRODUTO_APLICACAO Where ATIVSN").rows({"CODAPL", "DESAPL", "ATIVSN"}, {{7, "TAMPO", "S"}});
        modelo.tabela("MATPRIM_PROD", {"PRODUTO", "PRODMAT", "PRODMATQUANT", "UNIDADE", "SETOR", "APLMAT", "PERCENT_PERCAMAT"});
        // The subgroup's template: the solvent, one litre.
        modelo.escrita("from SUBGRUPO_MATPRIM", [](PtTabelas& t, const FakeCall& c) {
            const qint64 p = VpNumero(c, R"(Select (\d+),PRODMAT)");
            for (const QVariantMap& l : t["MATPRIM_PROD"].linhas)
                if (PtProduto(l, p) && l["PRODMAT"].toLongLong() == 56) return;
            t["MATPRIM_PROD"].inserir({{"PRODUTO", p}, {"PRODMAT", 56}, {"PRODMATQUANT", "1"}, {"UNIDADE", "LT"}, {"SETOR", 1},
                                       {"APLMAT", QVariant()}, {"PERCENT_PERCAMAT", QVariant()}});
        });
        modelo.escrita("Insert Into MatPrim_Prod(PRODMAT", [](PtTabelas& t, const FakeCall& c) {
            static const QRegularExpression v(R"(Values\((\d+),(\d+),'((?:[^']|'')*)',([-\d.]+),(\d+),(null|\d+),([-\d.]+)\))");
            const auto m = v.match(c.sql);
            ASSERT_TRUE(m.hasMatch()) << c.sql.toStdString();
            t["MATPRIM_PROD"].inserir({{"PRODMAT", m.captured(1).toLongLong()}, {"PRODUTO", m.captured(2).toLongLong()},
                                       {"UNIDADE", PtTexto(m.captured(3))}, {"PRODMATQUANT", m.captured(4)},
                                       {"SETOR", m.captured(5).toLongLong()},
                                       {"APLMAT", m.captured(6) == "null" ? QVariant() : QVariant(m.captured(6).toLongLong())},
                                       {"PERCENT_PERCAMAT", m.captured(7)}});
        });
        modelo.escrita("Update MatPrim_Prod Set", [](PtTabelas& t, const FakeCall& c) {
            static const QRegularExpression v(R"(PRODMATQUANT=([-\d.]+),UNIDADE='((?:[^']|'')*)',SETOR=(\d+),APLMAT=(null|\d+),)"
                                              R"(PERCENT_PERCAMAT=([-\d.]+) Where PRODMAT=(\d+) and PRODUTO=(\d+))");
            const auto m = v.match(c.sql);
            ASSERT_TRUE(m.hasMatch()) << c.sql.toStdString();
            const qint64 mat = m.captured(6).toLongLong(), p = m.captured(7).toLongLong();
            t["MATPRIM_PROD"].alterar([&](const QVariantMap& l) { return PtProduto(l, p) && l["PRODMAT"].toLongLong() == mat; },
                                      {{"PRODMATQUANT", m.captured(1)}, {"UNIDADE", PtTexto(m.captured(2))},
                                       {"SETOR", m.captured(3).toLongLong()},
                                       {"APLMAT", m.captured(4) == "null" ? QVariant() : QVariant(m.captured(4).toLongLong())},
                                       {"PERCENT_PERCAMAT", m.captured(5)}});
        });
        modelo.escrita("UPDATE PRODUTO SET SETOR", [](PtTabelas& t, const FakeCall& c) {
            const qint64 mat = VpNumero(c, R"(Where PRODUTO= ?(\d+))");
            t["PRODUTO"].alterar([mat](const QVariantMap& l) { return PtProduto(l, mat); }, {{"SETOR", VpNumero(c, R"(SETOR ?=(\d+))")}});
        });
        modelo.escrita("Delete From MATPRIM_PROD Where", [](PtTabelas& t, const FakeCall& c) {
            const qint64 mat = VpNumero(c, R"(PRODMAT = (\d+))"), p = VpNumero(c, R"(PRODUTO = (\d+))");
            t["MATPRIM_PROD"].excluir([&](const QVariantMap& l) { return PtProduto(l, p) && l["PRODMAT"].toLongLong() == mat; });
        });
        // The list: each line with its material's name, barcode, cost and sector, by sector and name.
        banco.on("DECLARE @TOTAL NUMERIC(12,2)").reply([this](const FakeCall& c) {
            const PtTabelas t = modelo.estado();
            const std::map<qint64, QString> setores{{1, "MARCENARIA"}, {3, "PINTURA"}};
            std::vector<QVariantMap> linhas;
            for (const QVariantMap& l : t.at("MATPRIM_PROD").linhas) {
                if (!PtProduto(l, c.binds.value(0))) continue;
                QVariantMap r = l;
                for (const QVariantMap& p : t.at("PRODUTO").linhas)
                    if (PtProduto(p, l["PRODMAT"]))
                        r.insert({{"PRODNOME", p["PRODNOME"]}, {"PRODCODBARRA", p["PRODCODBARRA"]}, {"PRODCUSTMEDIO", p["PRODCUSTMEDIO"]},
                                  {"SETORMAT", p["SETOR"].toLongLong()}});
                const auto s = setores.find(l["SETOR"].toLongLong());
                r["SETORNOME"] = s == setores.end() ? QString() : s->second;
                r["TOTAL"] = (Money::fromVariant(r["PRODMATQUANT"]) * Money::fromVariant(r["PRODCUSTMEDIO"])).toSql();
                linhas.push_back(r);
            }
            std::sort(linhas.begin(), linhas.end(), [](const QVariantMap& a, const QVariantMap& b) {
                return std::pair(a["SETORNOME"].toString(), a["PRODNOME"].toString()) < std::pair(b["SETORNOME"].toString(), b["PRODNOME"].toString());
            });
            FakeAnswer a;
            a.columns = QStringList{"PRODMAT", "PRODMATQUANT", "UNIDADE", "PRODNOME", "PRODCODBARRA", "SETORNOME", "PRODCUSTMEDIO",
                                    "TOTAL", "participacao", "DESAPL", "APLMAT", "PERCENT_PERCAMAT", "SETOR", "SETORMAT"};
            for (const QVariantMap& l : linhas) {
                QVariantList r;
                for (const QString& k : a.columns) r << l.value(k);
                a.rows.push_back(r);
            }
            return a;
        });
        banco.on("From PRODUTO Where PRODCODBARRA=").reply([this](const FakeCall& c) {
            const QString barra = QRegularExpression(R"(PRODCODBARRA='([^']*)')").match(c.sql).captured(1);
            FakeAnswer a;
            a.columns = QStringList{"PRODUTO", "PRODNOME", "PRODCODBARRA", "PRODCUSTMEDIO", "PRODUNDVEND", "SETOR", "PERCENT_PERCA"};
            const PtTabelas t = modelo.estado();
            for (const QVariantMap& l : t.at("PRODUTO").linhas)
                if (l["PRODCODBARRA"].toString() == barra && l["PRODATIV"] == "A") {
                    QVariantList r;
                    for (const QString& k : a.columns) r << l.value(k);
                    a.rows.push_back(r);
                }
            return a;
        });
    }

    // --- The outsourced services ---------------------------------------------------------
    void servicos()
    {
        const QStringList colunas{"PROCOD", "SERCOD", "DESCRI", "TITD01", "TITD02", "DESC01", "DESC02"};
        modelo.tabela("PRODUTO_SERV_EXT", colunas);
        auto deste = [](const QVariantMap& v) {
            return [v](const QVariantMap& l) {
                return l["PROCOD"].toLongLong() == v["PROCOD"].toLongLong() && l["SERCOD"].toLongLong() == v["SERCOD"].toLongLong();
            };
        };
        // The batch numbers a new service: one more than the product's last.
        const auto maior = [](const PtTabelas& t, const QVariant& produto) {
            qint64 m = 0;
            for (const QVariantMap& l : t.at("PRODUTO_SERV_EXT").linhas)
                if (l["PROCOD"].toLongLong() == produto.toLongLong()) m = std::max(m, l["SERCOD"].toLongLong());
            return m;
        };
        modelo.escrita("Insert into PRODUTO_SERV_EXT(", [maior](PtTabelas& t, const FakeCall& c) {
            QVariantMap v{{"PROCOD", c.binds.value(0)}, {"SERCOD", maior(t, c.binds.value(0)) + 1}};
            const QStringList textos{"DESCRI", "TITD01", "TITD02", "DESC01", "DESC02"};
            for (int i = 0; i < textos.size(); ++i) v[textos[i]] = c.binds.value(i + 1);
            t["PRODUTO_SERV_EXT"].inserir(v);
        });
        modelo.escrita("Update PRODUTO_SERV_EXT set", [deste](PtTabelas& t, const FakeCall& c) {
            const QVariantMap v = PtBinds(c);
            t["PRODUTO_SERV_EXT"].alterar(deste(v), v);
        });
        modelo.escrita("Delete from PRODUTO_SERV_EXT Where", [deste](PtTabelas& t, const FakeCall& c) {
            t["PRODUTO_SERV_EXT"].excluir(deste(PtBinds(c)));
        });
        banco.on("From PRODUTO_SERV_EXT Where PROCOD = ?").reply([this, colunas](const FakeCall& c) {
            FakeAnswer a;
            a.columns = colunas;
            const PtTabelas t = modelo.estado();
            for (const QVariantMap& l : t.at("PRODUTO_SERV_EXT").linhas)
                if (l["PROCOD"].toLongLong() == c.binds.value(0).toLongLong()) {
                    QVariantList r;
                    for (const QString& k : colunas) r << l.value(k);
                    a.rows.push_back(r);
                }
            return a;
        });
        // The insert answers the number it took (the tables already hold it).
        banco.on("SELECT @SER SER").reply([this, maior](const FakeCall& c) {
            FakeAnswer a;
            a.columns = QStringList{"SER"};
            a.rows = {{maior(modelo.estado(), c.binds.value(0))}};
            return a;
        });
    }

    // --- The sizes ---------------------------------------------------------------------
    void tamanhos()
    {
        QStringList grade{"PRODUTO"};
        for (int i = 1; i <= 13; ++i) grade << QStringLiteral("GRADE%1").arg(i);
        modelo.tabela("PRODUTO_GRADE", grade);
        modelo.tabela("PRODUTO_GRADE_COD", {"PRODUTO", "GRADE", "CODIGO", "DESGRADE", "CODCOR"});
        banco.on("From MAQCOR Order by CORDES").rows({"MAQCOR", "CORDES"}, {{5, "AZUL"}});
        // Labels as sent, every one of the thirteen (an empty one is empty text).
        modelo.escrita("Insert InTo PRODUTO_GRADE(", [](PtTabelas& t, const FakeCall& c) {
            const QString valores = c.sql.mid(c.sql.indexOf("Values", 0, Qt::CaseInsensitive));
            static const QRegularExpression texto(R"('((?:[^']|'')*)')");
            QVariantMap l{{"PRODUTO", VpNumero(c, R"(Values ?\((\d+))")}};
            int i = 0;
            for (auto it = texto.globalMatch(valores); it.hasNext();) l[QStringLiteral("GRADE%1").arg(++i)] = PtTexto(it.next().captured(1));
            t["PRODUTO_GRADE"].inserir(l);
        });
        modelo.escrita("Delete from PRODUTO_GRADE Where", [](PtTabelas& t, const FakeCall& c) {
            const qint64 p = VpNumero(c, R"(PRODUTO = (\d+))");
            t["PRODUTO_GRADE"].excluir([p](const QVariantMap& l) { return PtProduto(l, p); });
        });
        // A label left: its column, and the codes of its position renamed.
        modelo.escrita("Update PRODUTO_GRADE Set GRADE", [](PtTabelas& t, const FakeCall& c) {
            const auto m = QRegularExpression(R"(Set GRADE(\d+)='((?:[^']|'')*)' Where PRODUTO=(\d+))").match(c.sql);
            const qint64 p = m.captured(3).toLongLong();
            t["PRODUTO_GRADE"].alterar([p](const QVariantMap& l) { return PtProduto(l, p); },
                                       {{"GRADE" + m.captured(1), PtTexto(m.captured(2))}});
            const QString pos = QStringLiteral("%1").arg(m.captured(1).toInt(), 2, 10, QLatin1Char('0'));
            t["PRODUTO_GRADE_COD"].alterar([&](const QVariantMap& l) { return PtProduto(l, p) && l["GRADE"] == pos; },
                                           {{"DESGRADE", PtTexto(m.captured(2))}});
        });
        // A label's read-back counts the codes of its size holding another description.
        banco.on("SELECT COUNT(*) N FROM PRODUTO_GRADE_COD").reply([this](const FakeCall& c) {
            int n = 0;
            const PtTabelas t = modelo.estado();
            for (const QVariantMap& l : t.at("PRODUTO_GRADE_COD").linhas)
                n += PtProduto(l, c.binds.value(0)) && l["GRADE"] == c.binds.value(1) && l["DESGRADE"] != c.binds.value(2);
            FakeAnswer a;
            a.columns = QStringList{"N"};
            a.rows = {{n}};
            return a;
        });
        // A code of the product: made in its size and colour, or moved there when the product has it.
        modelo.escrita("EXEC SP_PRODUTO_GRADE_CODIGO", [](PtTabelas& t, const FakeCall& c) {
            const auto m = QRegularExpression(R"(CODIGO '((?:[^']|'')*)','(\d+)',(\d+),'',(\d+))").match(c.sql);
            const QString codigo = PtTexto(m.captured(1)), pos = m.captured(2);
            const qint64 p = m.captured(3).toLongLong();
            QString rotulo;
            for (const QVariantMap& g : t["PRODUTO_GRADE"].linhas)
                if (PtProduto(g, p)) rotulo = g.value("GRADE" + QString::number(pos.toInt())).toString();
            const QVariantMap l{{"PRODUTO", p}, {"GRADE", pos}, {"CODIGO", codigo}, {"DESGRADE", rotulo}, {"CODCOR", m.captured(4).toLongLong()}};
            if (!t["PRODUTO_GRADE_COD"].alterar([&](const QVariantMap& x) { return PtProduto(x, p) && x["CODIGO"] == codigo; }, l))
                t["PRODUTO_GRADE_COD"].inserir(l);
        });
        banco.on("EXEC SP_PRODUTO_GRADE_CODIGO").reply([this](const FakeCall& c) {
            const auto m = QRegularExpression(R"(CODIGO '((?:[^']|'')*)','(\d+)',(\d+),)").match(c.sql);
            bool existe = false;
            QString rotulo;
            const PtTabelas t = modelo.estado();
            for (const QVariantMap& x : t.at("PRODUTO_GRADE_COD").linhas)
                existe = existe || (PtProduto(x, m.captured(3)) && x["CODIGO"] == PtTexto(m.captured(1)));
            for (const QVariantMap& g : t.at("PRODUTO_GRADE").linhas)
                if (PtProduto(g, m.captured(3))) rotulo = g.value("GRADE" + QString::number(m.captured(2).toInt())).toString();
            FakeAnswer a;
            a.columns = QStringList{"OPERACAO", "DESCRICAO"};
            a.rows = {{existe ? "A" : "I", rotulo}};
            return a;
        });
        modelo.escrita("delete from PRODUTO_GRADE_COD where", [](PtTabelas& t, const FakeCall& c) {
            const auto m = QRegularExpression(R"(PRODUTO=(\d+) and GRADE='(\d+)' and CODIGO='((?:[^']|'')*)')").match(c.sql);
            t["PRODUTO_GRADE_COD"].excluir([&](const QVariantMap& l) {
                return PtProduto(l, m.captured(1)) && l["GRADE"] == m.captured(2) && l["CODIGO"] == PtTexto(m.captured(3));
            });
        });
        banco.on("From PRODUTO_GRADE Where PRODUTO = ").reply([this, grade](const FakeCall& c) {
            FakeAnswer a;
            a.columns = grade.mid(1);
            const PtTabelas t = modelo.estado();
            for (const QVariantMap& l : t.at("PRODUTO_GRADE").linhas)
                if (PtProduto(l, c.binds.value(0))) {
                    QVariantList r;
                    for (const QString& k : a.columns) r << l.value(k);
                    a.rows.push_back(r);
                }
            return a;
        });
        banco.on("From PRODUTO_GRADE_COD left join MAQCOR").reply([this](const FakeCall& c) {
            FakeAnswer a;
            a.columns = QStringList{"GRADE", "CODIGO", "DESGRADE", "CORDES"};
            const PtTabelas t = modelo.estado();
            for (const QVariantMap& l : t.at("PRODUTO_GRADE_COD").linhas)
                if (PtProduto(l, c.binds.value(0)))
                    a.rows.push_back({l["GRADE"], l["CODIGO"], l["DESGRADE"], l["CODCOR"].toLongLong() == 5 ? "AZUL" : QVariant()});
            return a;
        });
    }

    // --- The deposits ------------------------------------------------------------------
    void depositos()
    {
        const QStringList colunas{"PRODUTO", "DEPOSITO", "QESTOQ", "LOCALIZ", "ESTMIN", "ESTMAX", "TEMENT", "MOSTSN",
                                  "VALVENP", "VALVENA", "VLRTAB3", "VLRTAB4"};
        modelo.tabela("PRODUTO_LOCAL", colunas, {},
                      {{{"PRODUTO", 101}, {"DEPOSITO", 2}, {"QESTOQ", "10"}, {"LOCALIZ", "A1"}, {"ESTMIN", "1"}, {"ESTMAX", "20"},
                        {"TEMENT", ""}, {"MOSTSN", "N"}, {"VALVENP", "10.00"}}});
        banco.on("from DEPOSITO Where DEPOSITO <> 0").rows({"DEPOSITO", "DEPONOME"}, {{5, "GALPAO"}, {2, "LOJA"}});
        const auto binds = PtBinds;
        auto valor = [](const QVariant& v) { return v.isNull() ? QVariant() : QVariant(Money::fromVariant(v).toSql()); };
        auto linha = [valor](QVariantMap v) {
            QVariantMap l{{"PRODUTO", v.take("PRODUTO").toLongLong()}, {"DEPOSITO", v.take("DEPOSITO").toLongLong()}};
            for (auto i = v.begin(); i != v.end(); ++i)
                l[i.key()] = i.key() == "LOCALIZ" || i.key() == "TEMENT" || i.key() == "MOSTSN" ? i.value().toString() : valor(i.value());
            return l;
        };
        modelo.escrita("Insert into PRODUTO_LOCAL(", [binds, linha](PtTabelas& t, const FakeCall& c) {
            t["PRODUTO_LOCAL"].inserir(linha(binds(c)));
        });
        modelo.escrita("Update PRODUTO_LOCAL set", [binds, linha](PtTabelas& t, const FakeCall& c) {
            if (!c.contains("Where PRODUTO=?")) return;   // the save's clean-up of zero prices, not a deposit's row
            QVariantMap v = binds(c);
            QVariantMap l = linha(v);
            const QVariant p = l.take("PRODUTO"), d = l.take("DEPOSITO");
            t["PRODUTO_LOCAL"].alterar([&](const QVariantMap& x) { return PtProduto(x, p) && x["DEPOSITO"].toLongLong() == d.toLongLong(); }, l);
        });
        modelo.escrita("Delete from PRODUTO_LOCAL Where", [binds](PtTabelas& t, const FakeCall& c) {
            const QVariantMap v = binds(c);
            t["PRODUTO_LOCAL"].excluir(
                [&](const QVariantMap& x) { return PtProduto(x, v["PRODUTO"]) && x["DEPOSITO"].toLongLong() == v["DEPOSITO"].toLongLong(); });
        });
        banco.on("From PRODUTO_LOCAL PL left join DEPOSITO").reply([this](const FakeCall& c) {
            FakeAnswer a;
            a.columns = QStringList{"DEPOSITO", "PRODUTO", "LOCALIZ", "ESTMIN", "ESTMAX", "TEMENT", "DEPONOME", "MOSTSN", "QESTOQ",
                                    "VALVENP", "VALVENA", "VLRTAB3", "VLRTAB4"};
            std::vector<QVariantMap> linhas;
            const PtTabelas t = modelo.estado();
            for (QVariantMap l : t.at("PRODUTO_LOCAL").linhas)
                if (PtProduto(l, c.binds.value(0))) {
                    l["DEPONOME"] = l["DEPOSITO"].toLongLong() == 5 ? "GALPAO" : "LOJA";
                    linhas.push_back(l);
                }
            std::sort(linhas.begin(), linhas.end(), [](const QVariantMap& x, const QVariantMap& y) { return x["DEPONOME"].toString() < y["DEPONOME"].toString(); });
            for (const QVariantMap& l : linhas) {
                QVariantList r;
                for (const QString& k : a.columns) r << l.value(k);
                a.rows.push_back(r);
            }
            return a;
        });
        banco.on("Select LOCALIZ from PRODUTO_LOCAL Where").reply([this](const FakeCall& c) {
            FakeAnswer a;
            a.columns = QStringList{"LOCALIZ"};
            const PtTabelas t = modelo.estado();
            for (const QVariantMap& l : t.at("PRODUTO_LOCAL").linhas)
                if (PtProduto(l, c.binds.value(0)) && l["DEPOSITO"].toLongLong() == c.binds.value(1).toLongLong()) a.rows.push_back({l["LOCALIZ"]});
            return a;
        });
    }

    // --- The road ----------------------------------------------------------------------
    QWidget* aba() const
    {
        switch (parte) {
        case Parte::Composicao: return f->cxTabSheet7;
        case Parte::Servicos: return f->cxTabSheet13;
        case Parte::Tamanhos: return f->cxTabSheet21;
        case Parte::Depositos: return f->cxTabSheet2;
        }
        return nullptr;
    }
    int passos() const { return parte == Parte::Composicao || parte == Parte::Servicos ? 3 : 4; }
    bool erroNovo(qsizetype antes) const
    {
        for (size_t i = size_t(antes); i < op.messages().size(); ++i)
            if (op.messages()[i].icone == ui::Icone::Erro || op.messages()[i].icone == ui::Icone::Aviso) return true;
        return false;
    }
    void digitarTexto(QLineEdit* e, const QString& t)
    {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, t);
    }
    // The row of the composition's list whose code is this; -1 when none.
    int materia(const char* codigo) const
    {
        const TabelaModelo* m = f->Composicao->IBQMatPrim;
        for (int i = 0; i < m->rowCount(); ++i)
            if (m->valor(i, 0).toString().trimmed() == codigo) return i;
        return -1;
    }
    int deposito(const char* nome) const
    {
        const TabelaModelo* m = f->Estoque->ADOQEstocagem;
        for (int i = 0; i < m->rowCount(); ++i)
            if (m->valor(i, 2).toString().trimmed() == nome) return i;
        return -1;
    }
    void clicarLinha(Grade* g, int linha)
    {
        QTableView* t = g->tabela();
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(t->model()->index(linha, 1)).center());
    }

    // Step i of the road, its keys from the first unless `mesma` (the same key
    // again on the screen as it stands); whether it ended done.
    bool passo(int i, bool mesma)
    {
        switch (parte) {
        case Parte::Composicao: return passoComposicao(i, mesma);
        case Parte::Servicos: return passoServicos(i, mesma);
        case Parte::Tamanhos: return passoTamanhos(i, mesma);
        case Parte::Depositos: return passoDepositos(i, mesma);
        }
        return false;
    }
    bool passoComposicao(int i, bool mesma)
    {
        CadProdComposicao& c = *f->Composicao;
        QLineEdit* setor = c.ComboBox9->lineEdit();
        const bool editando = c.Editores->isEnabled();
        if (!mesma && editando) QTest::mouseClick(c.SBCancMatPri, Qt::LeftButton);
        switch (i) {
        case 0:   // the pigment added, two kilos in painting
            if (!mesma || !editando || !c.NovaLinha) {
                if (editando) QTest::mouseClick(c.SBCancMatPri, Qt::LeftButton);
                QTest::mouseClick(c.SBIncMatPri, Qt::LeftButton);
                digitarTexto(c.Edit32, "7895555");
                digitarTexto(c.Edit34, "2");
                digitarTexto(setor, "PINTURA");
            }
            QTest::keyClick(setor, Qt::Key_Return);
            return materia("7895555") >= 0 && Money::fromVariant(c.IBQMatPrim->valor(materia("7895555"), 3)) == Money(2);
        case 1:   // changed to three
            if (!mesma || !editando || c.NovaLinha) {
                if (editando) QTest::mouseClick(c.SBCancMatPri, Qt::LeftButton);
                if (materia("7895555") < 0) return false;
                clicarLinha(c.cxGrid13, materia("7895555"));
                QTest::mouseClick(c.SBAltMatPri, Qt::LeftButton);
                digitarTexto(c.Edit34, "3");
            }
            QTest::keyClick(setor, Qt::Key_Return);
            // A changed row stays in the editors until Cancelar.
            return materia("7895555") >= 0 && Money::fromVariant(c.IBQMatPrim->valor(materia("7895555"), 3)) == Money(3);
        default:   // the template's solvent removed
            if (editando && mesma) QTest::mouseClick(c.SBCancMatPri, Qt::LeftButton);
            if (materia("7895656") < 0) return true;
            clicarLinha(c.cxGrid13, materia("7895656"));
            QTest::mouseClick(c.SBExcMatPri, Qt::LeftButton);
            return materia("7895656") < 0;
        }
    }
    // The service's row on the list whose description is this; -1 when none.
    int servico(const char* descricao) const
    {
        const TabelaModelo* m = f->Composicao->ADOQServExtr;
        for (int l = 0; l < m->rowCount(); ++l)
            if (m->valor(l, 0).toString().trimmed() == descricao) return l;
        return -1;
    }
    bool passoServicos(int i, bool mesma)
    {
        CadProdComposicao& c = *f->Composicao;
        const bool editando = c.cxBConfirmar->isVisible();
        if (editando && !mesma) QTest::mouseClick(c.cxBCancelar, Qt::LeftButton);
        switch (i) {
        case 0:   // a new one
            if (!mesma || !editando) {
                QTest::mouseClick(c.dxBarButton1, Qt::LeftButton);
                if (!c.cxBConfirmar->isVisible()) return servico("PINTURA ESPECIAL") >= 0;   // the list shows it written
                digitarTexto(c.ServDESCRI, "PINTURA ESPECIAL");
                digitarTexto(c.ServTITD01, "COR");
            }
            QTest::mouseClick(c.cxBConfirmar, Qt::LeftButton);
            return servico("PINTURA ESPECIAL") >= 0 && !c.cxBConfirmar->isVisible();
        case 1:   // its first description
            if (!mesma || !editando) {
                if (servico("PINTURA ESPECIAL") < 0) return false;
                clicarLinha(c.cxGrid1, servico("PINTURA ESPECIAL"));
                QTest::mouseClick(c.dxBarButton2, Qt::LeftButton);
                digitarTexto(c.ServDESC01, "AZUL");
            }
            QTest::mouseClick(c.cxBConfirmar, Qt::LeftButton);
            return servico("PINTURA ESPECIAL") >= 0 && c.ADOQServExtr->valor(servico("PINTURA ESPECIAL"), 3) == "AZUL" &&
                   !c.cxBConfirmar->isVisible();
        default:   // removed
            if (editando) QTest::mouseClick(c.cxBCancelar, Qt::LeftButton);
            if (servico("PINTURA ESPECIAL") < 0) return true;
            clicarLinha(c.cxGrid1, servico("PINTURA ESPECIAL"));
            QTest::mouseClick(c.dxBarButton3, Qt::LeftButton);
            return servico("PINTURA ESPECIAL") < 0;
        }
    }
    bool passoTamanhos(int i, bool mesma)
    {
        CadProdGrade& g = *f->Tamanhos;
        const qsizetype antes = qsizetype(op.messages().size());
        switch (i) {
        case 0:   // 34 to 40, two by two
            if (!mesma) {
                digitarTexto(g.cxCurrencyEdit9, "34");
                digitarTexto(g.cxCurrencyEdit10, "40");
                digitarTexto(g.cxCurrencyEdit11, "2");
            }
            QTest::mouseClick(g.BBGeraG, Qt::LeftButton);
            return g.EG[0]->text() == "34" && !erroNovo(antes);
        case 1:   // a fifth size typed, 42, and left
            if (!mesma) digitarTexto(g.EG[4], "42");
            else g.EG[4]->setFocus();
            g.EG[5]->setFocus();
            return !erroNovo(antes);
        case 2:   // a code for size 36
            if (!mesma) {
                g.cxImageComboBox3->setCurrentIndex(1);
                digitarTexto(g.cxButtonEdit1, "CX36");
            }
            QTest::keyClick(g.cxButtonEdit1, Qt::Key_Return);
            return g.cxButtonEdit1->text().isEmpty() && !erroNovo(antes);
        default: {   // that code removed
            int linha = -1;
            for (int l = 0; l < g.Codigos->rowCount(); ++l)
                if (g.Codigos->valor(l, 3).toString().trimmed() == "CX36") linha = l;
            if (linha < 0) return true;
            QTest::mouseClick(g.cxGrid2->tabela()->viewport(), Qt::LeftButton, {}, g.cxGrid2->botaoRetangulo(linha, 0, 0).center());
            return !erroNovo(antes);
        }
        }
    }
    bool passoDepositos(int i, bool mesma)
    {
        CadProdEstoque& e = *f->Estoque;
        const qsizetype antes = qsizetype(op.messages().size());
        switch (i) {
        case 0:   // the warehouse's row
            if (!mesma) {
                escolher(e.cxLookupComboBox7, "GALPAO");
                digitarTexto(e.Edit15, "B2");
                digitar(e.Edit17, "5");
                digitar(e.Edit19, "50");
            }
            QTest::mouseClick(e.BBConf, Qt::LeftButton);
            return deposito("GALPAO") >= 0 && !erroNovo(antes);
        case 1:   // its maximum changed
            if (!mesma) {
                if (deposito("GALPAO") < 0) return false;
                clicarLinha(e.cxGrid7, deposito("GALPAO"));
                digitar(e.Edit19, "60");
            }
            QTest::mouseClick(e.BBConf, Qt::LeftButton);
            return !erroNovo(antes);
        case 2: {   // its store price typed in the grid
            if (deposito("GALPAO") < 0) return false;
            QTableView* t = e.cxGrid7->tabela();
            t->setFocus();
            t->setCurrentIndex(e.ADOQEstocagem->index(deposito("GALPAO"), 3));
            QTest::keyClick(t, Qt::Key_F2);
            auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            if (!editor) return false;
            editor->selectAll();
            QTest::keyClicks(editor, "12,50");
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            return !erroNovo(antes);
        }
        default:   // the row deleted
            if (deposito("GALPAO") < 0) return true;
            clicarLinha(e.cxGrid7, deposito("GALPAO"));
            QTest::keyClick(e.cxGrid7->tabela(), Qt::Key_Delete);
            return deposito("GALPAO") < 0 && !erroNovo(antes);
        }
    }
    // The steps left, each while the one before ended done; the first from where it stopped.
    void seguir(bool mesma)
    {
        while (feitos < passos() && passo(feitos, mesma)) {
            ++feitos;
            mesma = false;
        }
        // The deposits' road ends as the operator leaves the record: its close
        // recomputes the product's limits from the deposits the road left.
        if (parte == Parte::Depositos && feitos == passos() && f && f->isVisible()) f->reject();
    }
    bool entrar()
    {
        if (!carregar()) return false;
        f->cxPageControl1->setCurrentWidget(aba());
        return true;
    }
    void percorrer() override
    {
        if (entrar()) seguir(false);
    }
    // Whether the screen shows step i done: the operator then goes on to the next.
    bool mostrado(int i) const
    {
        switch (parte) {
        case Parte::Composicao: {
            const int l = materia("7895555");
            if (i == 2) return materia("7895656") < 0;
            return l >= 0 && (i == 0 || Money::fromVariant(f->Composicao->IBQMatPrim->valor(l, 3)) == Money(3));
        }
        case Parte::Servicos: {
            const int l = servico("PINTURA ESPECIAL");
            if (i == 2) return l < 0;
            return l >= 0 && (i == 0 || f->Composicao->ADOQServExtr->valor(l, 3) == "AZUL");
        }
        case Parte::Tamanhos: {
            const CadProdGrade& g = *f->Tamanhos;
            if (i == 0) return g.EG[0]->text() == "34";
            if (i == 1) return g.EG[4]->text() == "42";
            bool codigo = false;
            for (int l = 0; l < g.Codigos->rowCount(); ++l) codigo = codigo || g.Codigos->valor(l, 3).toString().trimmed() == "CX36";
            return i == 2 ? codigo : !codigo;
        }
        case Parte::Depositos: {
            const int l = deposito("GALPAO");
            const TabelaModelo* m = f->Estoque->ADOQEstocagem;
            if (i == 3) return l < 0;
            if (l < 0) return false;
            if (i == 0) return true;
            if (i == 1) return Money::fromVariant(m->valor(l, 10)) == Money(60);
            return Money::fromVariant(m->valor(l, 3)) == Money::fromVariant(QStringLiteral("12.50"));
        }
        }
        return false;
    }
    // The program started again (its start settled the journal): the record
    // opened fresh on the tab, as from the search.
    void reabrir()
    {
        f.reset();
        CadProdReiniciar();
        PesqProdReiniciar();
        CadGeralReiniciar();
        entrar();
    }
    // After the fresh opening the operator goes on from the step the stopped
    // screen was in, past it when the screen shows it done.
    void continuar()
    {
        if (!f || !f->isVisible()) return;
        feitos = parado;
        if (feitos < passos() && mostrado(feitos)) ++feitos;
        seguir(false);
    }
    // A new move on the same record later, its screen opened by itself.
    void maisTarde()
    {
        reabrir();
        if (!f || !f->isVisible()) return;
        switch (parte) {
        case Parte::Composicao: {   // the pigment changed to four
            CadProdComposicao& c = *f->Composicao;
            if (materia("7895555") < 0) return;
            clicarLinha(c.cxGrid13, materia("7895555"));
            QTest::mouseClick(c.SBAltMatPri, Qt::LeftButton);
            digitarTexto(c.Edit34, "4");
            QTest::keyClick(c.ComboBox9->lineEdit(), Qt::Key_Return);
            break;
        }
        case Parte::Servicos: {   // another service
            CadProdComposicao& c = *f->Composicao;
            QTest::mouseClick(c.dxBarButton1, Qt::LeftButton);
            digitarTexto(c.ServDESCRI, "VERNIZ");
            QTest::mouseClick(c.cxBConfirmar, Qt::LeftButton);
            break;
        }
        case Parte::Tamanhos:   // a sixth size, 44
            digitarTexto(f->Tamanhos->EG[5], "44");
            f->Tamanhos->EG[6]->setFocus();
            break;
        case Parte::Depositos:   // the store's maximum, and the record closed
            if (deposito("LOJA") < 0) return;
            clicarLinha(f->Estoque->cxGrid7, deposito("LOJA"));
            digitar(f->Estoque->Edit19, "30");
            QTest::mouseClick(f->Estoque->BBConf, Qt::LeftButton);
            f->reject();
            break;
        }
    }
    void retomar(Retomar r)
    {
        if (feitos >= passos() || !f) return;
        if (r == Retomar::Reaberto) {
            reiniciar();
            if (!entrar()) return;
        }
        seguir(r == Retomar::MesmaTecla);
    }
};

// `ainda`: columns still written over another workstation's change without a word (not mended yet).
void PartesVarrer(Parte parte, const QString& caminho, int escritas, std::initializer_list<const char*> ainda = {})
{
    QTemporaryDir pasta;
    Varredura v{caminho, [parte, &pasta] { return std::make_unique<MundoPartes>(parte, pasta.path()); }};
    v.derivadas(QStringLiteral("PRODUTO"), {QStringLiteral("TIPSTA"), QStringLiteral("QMINIMA"), QStringLiteral("QMAXIMA")});
    v.proximo(QStringLiteral("a mesma tecla de novo"), [](Varredura::Execucao& e) { static_cast<MundoPartes&>(e).retomar(Retomar::MesmaTecla); });
    v.reinicio(QStringLiteral("cadastro destruído e aberto de novo"), [](Varredura::Execucao& e) { static_cast<MundoPartes&>(e).retomar(Retomar::Reaberto); });
    // Typing the same values again before the same key sends what the key alone
    // sends, except in the composition and the services, where the step anew starts a new row.
    if (parte == Parte::Composicao || parte == Parte::Servicos)
        v.proximo(QStringLiteral("o passo feito de novo"), [](Varredura::Execucao& e) { static_cast<MundoPartes&>(e).retomar(Retomar::DeNovo); });
    // The load's two repairs of the stored product are swept by its price change road.
    v.trecho(2);
    for (const char* c : ainda) v.aindaSobrescreve(QString::fromLatin1(c));
    const Varredura::Relatorio r = v.rodar();
    EXPECT_GE(r.escritas, escritas) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
}

// The program stopped between any two writes of a tab's road and the record
// opened fresh on that tab: the operator goes on from the step the stopped
// screen was in unless the fresh screen shows it done; later, the record
// opened again for one more change. Nothing held twice, nothing left half made.
void PartesParadoVarrer(Parte parte, const QString& caminho, int escritas)
{
    QTemporaryDir pasta;
    Varredura v{caminho + QStringLiteral(", programa parado"), [parte, &pasta] { return std::make_unique<MundoPartes>(parte, pasta.path()); }};
    v.derivadas(QStringLiteral("PRODUTO"), {QStringLiteral("TIPSTA"), QStringLiteral("QMINIMA"), QStringLiteral("QMAXIMA")});
    VarreduraParada p{v, PassosDevidos::Acolher};
    p.vistoNaParada([](Varredura::Execucao& e) {
        auto& m = static_cast<MundoPartes&>(e);
        m.parado = m.feitos;
    });
    p.reabertura([](Varredura::Execucao& e) { static_cast<MundoPartes&>(e).reabrir(); });
    p.proximo(QStringLiteral("o que faltava, da tela aberta de novo"), [](Varredura::Execucao& e) { static_cast<MundoPartes&>(e).continuar(); });
    p.depois(QStringLiteral("mais uma mudança no mesmo produto"), [](Varredura::Execucao& e) { static_cast<MundoPartes&>(e).maisTarde(); });
    // The load's two repairs are swept stopped by the price change road.
    v.trecho(2);
    const Varredura::Relatorio r = p.rodar();
    EXPECT_GE(r.escritas, escritas) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
}

TEST(VarreduraProdutoPartes, AComposicaoTerminaComoAEstradaRetaOuOOperadorSabe)
{
    PartesVarrer(Parte::Composicao, QString::fromUtf8("composição: modelo, matéria prima incluída, alterada, a do modelo excluída"), 5);
}

// A line's save also sets its raw material's sector, only over the sector
// the tab read: another workstation's change of it meanwhile refuses the line
// and the sector whole, is told, and the material's sector now on the server
// is shown for the line; Confirmar again saves the line with it.
TEST(VarreduraProdutoPartes, OSetorDaMateriaPrimaMudadoEmOutraEstacaoNaoESobrescrito)
{
    QTemporaryDir pasta;
    const Varredura::Diario diario;
    MundoPartes m(Parte::Composicao, pasta.path());
    ASSERT_TRUE(m.entrar());
    ASSERT_TRUE(m.passo(0, false));   // the template's solvent and the pigment in painting
    auto setor = [&m](qint64 produto) {
        const PtTabelas t = m.modelo.estado();
        for (const QVariantMap& l : t.at("PRODUTO").linhas)
            if (l["PRODUTO"].toLongLong() == produto) return l["SETOR"].toLongLong();
        return qint64(-1);
    };
    ASSERT_EQ(setor(55), 3);
    // The pigment changed to three: before its save lands, another workstation moves it to joinery.
    m.outraAntesDaProxima([](PtTabelas& t, const FakeCall&) {
        t["PRODUTO"].alterar([](const QVariantMap& l) { return PtProduto(l, 55); }, {{"SETOR", 1}});
    });
    m.op.clear();
    m.passo(1, false);
    CadProdComposicao& c = *m.f->Composicao;
    EXPECT_TRUE(m.op.last().contains(QString::fromUtf8("O setor da matéria prima foi alterado em outra estação"))) << m.op.texts().join('\n').toStdString();
    EXPECT_EQ(setor(55), 1);
    EXPECT_EQ(Money::fromVariant(c.IBQMatPrim->valor(m.materia("7895555"), 3)), Money(2));
    EXPECT_EQ(c.ComboBox9->currentText(), "MARCENARIA");
    // Confirmar again: the line saved in the sector now shown, over the sector as read again.
    m.op.clear();
    ASSERT_TRUE(m.passo(1, true)) << m.op.texts().join('\n').toStdString();
    EXPECT_FALSE(m.op.texts().join('\n').contains(QString::fromUtf8("outra estação"))) << m.op.texts().join('\n').toStdString();
    EXPECT_EQ(setor(55), 1);
    const PtTabelas t = m.modelo.estado();
    for (const QVariantMap& l : t.at("MATPRIM_PROD").linhas)
        if (l["PRODMAT"].toLongLong() == 55) EXPECT_EQ(l["SETOR"].toLongLong(), 1);
}

TEST(VarreduraProdutoPartes, OsServicosTerminamComoAEstradaRetaOuOOperadorSabe)
{
    PartesVarrer(Parte::Servicos, QString::fromUtf8("serviços tercerizados: incluído, alterado, excluído"), 5);
}

TEST(VarreduraProdutoPartes, OsTamanhosTerminamComoAEstradaRetaOuOOperadorSabe)
{
    PartesVarrer(Parte::Tamanhos, QString::fromUtf8("tamanhos: gerados, um digitado, um código incluído e excluído"), 4);
}

// A size's label goes only over the label the tab read: another
// workstation's label there meanwhile is not written over; the operator is
// told and sees it, and the label typed again goes over the one now shown.
TEST(VarreduraProdutoPartes, UmRotuloDeTamanhoMudadoEmOutraEstacaoNaoESobrescrito)
{
    QTemporaryDir pasta;
    const Varredura::Diario diario;
    MundoPartes m(Parte::Tamanhos, pasta.path());
    ASSERT_TRUE(m.entrar());
    ASSERT_TRUE(m.passo(0, false));   // 34 to 40 generated
    auto rotulo = [&m] {
        const PtTabelas t = m.modelo.estado();
        return t.at("PRODUTO_GRADE").linhas.empty() ? QString() : t.at("PRODUTO_GRADE").linhas.front().value("GRADE5").toString();
    };
    m.outraAntesDaProxima([](PtTabelas& t, const FakeCall&) {
        t["PRODUTO_GRADE"].alterar([](const QVariantMap& l) { return PtProduto(l, 101); }, {{"GRADE5", "44"}});
    });
    m.op.clear();
    m.passo(1, false);   // 42 typed in the fifth and left
    CadProdGrade& g = *m.f->Tamanhos;
    EXPECT_TRUE(m.op.last().contains(QString::fromUtf8("O rótulo da grade 5 foi alterado em outra estação"))) << m.op.texts().join('\n').toStdString();
    EXPECT_EQ(rotulo(), "44");
    EXPECT_EQ(g.EG[4]->text(), "44");
    m.op.clear();
    ASSERT_TRUE(m.passo(1, false)) << m.op.texts().join('\n').toStdString();   // 42 typed again over the 44 shown
    EXPECT_FALSE(m.op.texts().join('\n').contains(QString::fromUtf8("outra estação"))) << m.op.texts().join('\n').toStdString();
    EXPECT_EQ(rotulo(), "42");
}

// A size typed and left whose answer was lost after its commit: read back
// right at once and told; or, its read-back failing, still known after the
// program closed and started again (the workstation's journal keeps it), so
// the label left again in the form opened anew (a new write) finds the earlier
// one written only then: told, and not sent twice.
TEST(VarreduraProdutoPartes, UmTamanhoDeRespostaPerdidaEConferidoTambemDepoisDeReiniciar)
{
    for (const bool reinicia : {false, true}) {
        SCOPED_TRACE(reinicia ? "conferência falha, programa reiniciado" : "conferência responde");
        QTemporaryDir pasta;
        const Varredura::Diario diario;
        MundoPartes m(Parte::Tamanhos, pasta.path());
        ASSERT_TRUE(m.entrar());
        ASSERT_TRUE(m.passo(0, false));   // 34 to 40 generated
        const QString escrita = "Update PRODUTO_GRADE Set GRADE5=";
        bool perdeu = false;
        m.banco.intercept(PerdaAposCommit(&perdeu, escrita, reinicia));
        auto rotulo = [&m] {
            const PtTabelas t = m.modelo.estado();
            return t.at("PRODUTO_GRADE").linhas.empty() ? QString() : t.at("PRODUTO_GRADE").linhas.front().value("GRADE5").toString();
        };
        m.passo(1, false);   // 42 typed in the fifth and left
        ASSERT_TRUE(perdeu);
        EXPECT_EQ(rotulo(), "42");
        const QString gravado = QString::fromUtf8("a conferência no servidor mostra que a grade 5 foi gravado(a)");
        if (reinicia) {
            EXPECT_TRUE(m.op.last().contains(QString::fromUtf8("não foi possível saber se a grade 5 foi gravado(a)"))) << m.op.last().toStdString();
            Db::DiarioRecarregar();
            ASSERT_TRUE(Db::HaPendente(Db::Registro(QStringLiteral("produto.grade"), {101})));
            ASSERT_TRUE(m.entrar());
            EXPECT_EQ(m.f->Tamanhos->EG[4]->text(), "42");
            m.passo(1, true);   // the fifth left again
        }
        EXPECT_TRUE(m.op.last().contains(reinicia ? QString::fromUtf8("A grade 5 anterior, produto 101, foi gravado(a), com os mesmos "
                                                                      "valores: nada foi enviado agora.")
                                                  : gravado))
            << m.op.texts().join('\n').toStdString();
        EXPECT_EQ(m.banco.callsWith(escrita).size(), 1u);
        EXPECT_FALSE(Db::HaPendente(Db::Registro(QStringLiteral("produto.grade"), {101})));
        m.banco.intercept({});
    }
}

TEST(VarreduraProdutoPartes, OsDepositosTerminamComoAEstradaRetaOuOOperadorSabe)
{
    PartesVarrer(Parte::Depositos, QString::fromUtf8("depósitos: a linha confirmada, alterada, o preço da loja na grade, excluída"), 4);
}

TEST(VarreduraProdutoPartes, AComposicaoParadaEntreDuasEscritasTerminaNaAberturaSeguinte)
{
    PartesParadoVarrer(Parte::Composicao, QString::fromUtf8("composição"), 5);
}

TEST(VarreduraProdutoPartes, OsServicosParadosEntreDuasEscritasTerminamNaAberturaSeguinte)
{
    PartesParadoVarrer(Parte::Servicos, QString::fromUtf8("serviços tercerizados"), 5);
}

TEST(VarreduraProdutoPartes, OsTamanhosParadosEntreDuasEscritasTerminamNaAberturaSeguinte)
{
    PartesParadoVarrer(Parte::Tamanhos, QString::fromUtf8("tamanhos"), 4);
}

TEST(VarreduraProdutoPartes, OsDepositosParadosEntreDuasEscritasTerminamNaAberturaSeguinte)
{
    PartesParadoVarrer(Parte::Depositos, QString::fromUtf8("depósitos"), 4);
}

} // namespace
