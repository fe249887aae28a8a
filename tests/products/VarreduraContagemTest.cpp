// The daily stock count swept on the real dialog: two quantities typed (one
// of them miscounted) and the first attempt, then the miscounted one typed
// again and the second attempt, which closes the count. Each write is lost,
// dropped or refused in turn, followed by "Finalizar" again or by the program
// stopped and started again; and another workstation finishes the same count
// while this one is counting.
#include "core/Sessao.h"
#include "core/UDM1.h"
#include "platform/db/Pendencia.h"
#include "platform/widgets/Grade.h"
#include "platform/widgets/TabelaModelo.h"
#include "products/UContagemDiariaEstoque.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/Varredura.h"
#include "tests/support/VarreduraParada.h"
#include "core/PassosDevidos.h"

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>

namespace {

using Tabelas = ServidorModelo::Tabelas;
const QString kContagem = QStringLiteral("PRODUTO_GETAO_ESTOQUE");
const QString kLog = QStringLiteral("PRODUTO_GETAO_ESTOQUE_LOG");
// The stock the movements give each product of deposit 4.
const std::map<qint64, int> kEstoque = {{101, 5}, {102, 3}};

QVariant Quantidade(const QVariant& v)
{
    return v.isNull() || !v.isValid() ? QVariant() : QVariant(Money::fromVariant(v).toFixed(3));
}
int Numero(const QString& sql, const char* padrao)
{
    // Each pattern compiled once: the model rebuilds the tables from every
    // write at every read, and compiling is most of a match's cost.
    static QMutex mutex;
    static std::map<const char*, QRegularExpression> compilados;
    QMutexLocker l(&mutex);
    auto it = compilados.find(padrao);
    if (it == compilados.end()) it = compilados.emplace(padrao, QRegularExpression(QString::fromLatin1(padrao))).first;
    return it->second.match(sql).captured(1).toInt();
}

struct MundoContagem : Varredura::Mundo {
    TDM1 dm;
    std::unique_ptr<TFContagemDiariaEstoque> f;

    MundoContagem()
    {
        DM1 = &dm;
        SessaoReiniciar();
        Sessao.EmpresaCodigo = 2;
        Sessao.UsuarioCodigo = 12;
        ContagemAgendar = [](QObject*, int, std::function<void()>) {};
        modelar();
        // The count is on screen before the road starts: another
        // workstation's move lands while this one is counting.
        abrir();
    }
    ~MundoContagem() override
    {
        f.reset();
        ContagemAgendar = nullptr;
        DM1 = nullptr;
    }

    // A product of a count as the server's day makes it: open, nothing counted.
    static QVariantMap linha(int contagem, qint64 produto, const QString& data)
    {
        return QVariantMap{{"CODDEP", 4}, {"CODPGE", contagem}, {"CODPRO", produto}, {"DATLAN", data}, {"QUACON", QVariant()},
                           {"QUADIV", 0}, {"QUAEXC", 0}, {"STACON", "N"}};
    }
    // The server makes the next count of deposit 4, of the same products,
    // numbered after the last one: it is there from now on.
    void contagemNova(const QString& data)
    {
        int escritas = 0;
        for (const auto& [c, mantida] : banco.callsHeld()) escritas += modelo.escreve(c) ? 1 : 0;
        modelo.outraEstacao(escritas, [data](Tabelas& t, const FakeCall&) {
            int ultima = 0;
            for (const QVariantMap& l : t[kContagem].linhas)
                if (l["CODDEP"].toInt() == 4) ultima = std::max(ultima, l["CODPGE"].toInt());
            for (const auto& produto : kEstoque) t[kContagem].inserir(linha(ultima + 1, produto.first, data));
        });
    }

    void modelar()
    {
        modelo.tabela(kContagem, {"CODDEP", "CODPGE", "CODPRO", "DATLAN", "QUACON", "QUADIV", "QUAEXC", "STACON", "DATBAI"}, {},
                      {linha(7, 101, "2026-12-10"), linha(7, 102, "2026-12-10")});
        modelo.tabela(kLog, {"CODDEP", "CODPGE", "CODPRO", "USUCOM", "QUAEXC", "QUACOM", "QUADIV"});
        modelo.escrita("UPDATE PRODUTO_GETAO_ESTOQUE SET QUACON=", [](Tabelas& t, const FakeCall& c) {
            const QVariantList& b = c.binds;
            t[kContagem].alterar(
                [&b](const QVariantMap& l) {
                    return l["CODPGE"].toInt() == b.value(1).toInt() && l["CODDEP"].toInt() == b.value(2).toInt() &&
                           l["CODPRO"].toInt() == b.value(3).toInt();
                },
                {{"QUACON", Quantidade(b.value(0))}});
        });
        // An attempt: every open row logged with its divergence; the third
        // closes every row, an earlier one only those that match.
        modelo.escrita("INSERT INTO PRODUTO_GETAO_ESTOQUE_LOG", [](Tabelas& t, const FakeCall& c) {
            const int cde = Numero(c.sql, R"(@CDE INT =(\d+))"), dep = Numero(c.sql, R"(@DEP INT =(\d+))");
            const int usuario = Numero(c.sql, R"(SELECT CODDEP,CODPGE,CODPRO,(\d+),@seg)");
            int seg = 0;
            for (const QVariantMap& l : t[kLog].linhas)
                if (l["CODPGE"].toInt() == cde && l["CODDEP"].toInt() == dep) seg = std::max(seg, l["QUAEXC"].toInt());
            ++seg;
            for (QVariantMap& l : t[kContagem].linhas) {
                if (l["CODPGE"].toInt() != cde || l["CODDEP"].toInt() != dep || l["STACON"].toString() != "N") continue;
                const QVariant div = l["QUACON"].isNull()
                                         ? QVariant()
                                         : QVariant((Money::fromVariant(l["QUACON"]) - Money(kEstoque.at(l["CODPRO"].toLongLong()))).toFixed(3));
                t[kLog].inserir({{"CODDEP", dep}, {"CODPGE", cde}, {"CODPRO", l["CODPRO"]}, {"USUCOM", usuario}, {"QUAEXC", seg},
                                 {"QUACOM", l["QUACON"]}, {"QUADIV", div}});
                l["QUADIV"] = div;
                l["QUAEXC"] = seg;
                if (seg > 2 || (!div.isNull() && Money::fromVariant(div) == Money())) {
                    l["STACON"] = "S";
                    l["DATBAI"] = "hoje";
                }
            }
        });
        banco.on("SELECT @DEP DEP").reply([this](const FakeCall&) {
            int cod = 0;
            std::set<int> abertas;
            QVariant data;
            const Tabelas t = modelo.estado();
            for (const QVariantMap& l : t.at(kContagem).linhas)
                if (l["CODDEP"].toInt() == 4 && l["STACON"].toString() == "N") abertas.insert(l["CODPGE"].toInt());
            if (!abertas.empty()) cod = *abertas.begin();
            for (const QVariantMap& l : t.at(kContagem).linhas)
                if (l["CODDEP"].toInt() == 4 && l["CODPGE"].toInt() == cod)
                    data = QDate::fromString(l["DATLAN"].toString(), Qt::ISODate).toString(QStringLiteral("dd/MM/yyyy"));
            FakeAnswer a;
            a.columns = QStringList{"DEP", "COD", "QTD", "DAT"};
            a.rows = {{4, cod, int(abertas.size()), data}};
            return a;
        });
        banco.on("LEFT JOIN PRODUTO ON PRODUTO=CODPRO").reply([this](const FakeCall& c) {
            FakeAnswer a;
            a.columns = QStringList{"CODDEP", "CODPGE", "CODPRO", "DATLAN", "QUACON", "QUADIV", "PRODCODBARRA", "PRODNOME", "QUAEXC", "STACON"};
            const Tabelas t = modelo.estado();
            for (const QVariantMap& l : t.at(kContagem).linhas) {
                if (l["CODPGE"].toInt() != c.binds.value(0).toInt() || l["CODDEP"].toInt() != c.binds.value(1).toInt()) continue;
                const bool diverge = !l["QUADIV"].isNull() && Money::fromVariant(l["QUADIV"]) != Money();
                a.rows.push_back({l["CODDEP"], l["CODPGE"], l["CODPRO"], l["DATLAN"], l["QUACON"], l["QUADIV"],
                                  "789" + l["CODPRO"].toString(), "PRODUTO " + l["CODPRO"].toString(), l["QUAEXC"],
                                  diverge ? "N" : "S"});
            }
            return a;
        });
        banco.on("select @SEG qtd_cont").reply([this](const FakeCall& c) {
            const int cde = Numero(c.sql, R"(where CODPGE=(\d+))"), dep = Numero(c.sql, R"(AND CODDEP=(\d+))");
            int seg = 0, div = 0;
            bool aberta = false;
            const Tabelas t = modelo.estado();
            for (const QVariantMap& l : t.at(kContagem).linhas) {
                if (l["CODPGE"].toInt() != cde || l["CODDEP"].toInt() != dep) continue;
                seg = std::max(seg, l["QUAEXC"].toInt());
                div += !l["QUADIV"].isNull() && Money::fromVariant(l["QUADIV"]) != Money();
                aberta = aberta || l["STACON"].toString() == "N";
            }
            FakeAnswer a;
            a.columns = QStringList{"qtd_cont", "qtd_div", "sta"};
            a.rows = {{seg, div, aberta ? "N" : "S"}};
            return a;
        });
    }

    void abrir()
    {
        f = std::make_unique<TFContagemDiariaEstoque>();
        f->show();
        f->activateWindow();
        static_cast<void>(QTest::qWaitForWindowActive(f.get()));
    }
    // The operator types the quantity into the product's cell, unless it shows it already.
    void digitar(qint64 produto, const char* texto)
    {
        Grade* g = f->cxGrid1;
        TabelaModelo* m = g->modelo();
        for (int l = 0; l < m->rowCount(); ++l) {
            if (m->origemValor(l, 5).toLongLong() != produto) continue;
            if (m->valor(l, 2).toString() == ContagemQuantidadeMostrar(*ContagemQuantidadeLer(QString::fromLatin1(texto)))) return;
            QTableView* t = g->tabela();
            t->setFocus();
            t->setCurrentIndex(m->index(l, 2));
            const QString s = QString::fromLatin1(texto);
            QTest::keyClicks(t, s.left(1));
            auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            if (!editor) return;
            QTest::keyClicks(editor, s.mid(1));
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents();
            return;
        }
    }
    // What the screen invites, from the attempts it shows: the first count,
    // then the miscounted product again; each attempt the screen took.
    void continuar()
    {
        for (int passo = 0; passo < 2 && f && f->isVisible() && f->BBFinalizar->isVisible(); ++passo) {
            const int tentativas = f->Tentativas;
            const qsizetype ditos = op.texts().size();
            if (tentativas == 0) {
                digitar(101, "5");
                digitar(102, "2");
            } else if (tentativas == 1) {
                digitar(102, "3");
            } else {
                return;
            }
            // A quantity refused while typing (saved as the row is left), changed
            // elsewhere: the operator reads the count shown again first.
            if (op.texts().mid(ditos).join('\n').contains(QString::fromUtf8("outra estação"))) return;
            QTest::mouseClick(f->BBFinalizar, Qt::LeftButton);
            if (f->Tentativas == tentativas) return;   // the operator reads what was said first
        }
    }
    void percorrer() override { continuar(); }
    // The next count of the same products, made by the server on `data`, and
    // the dialog opened on it and counted as the road counts.
    void contarDeNovo(const QString& data)
    {
        contagemNova(data);
        f.reset();
        abrir();
        continuar();
    }
};

TEST(VarreduraContagem, AContagemTerminaComoAEstradaRetaOuOOperadorSabe)
{
    Varredura v{QStringLiteral("contagem diária"), [] { return std::make_unique<MundoContagem>(); }};
    v.proximo(QStringLiteral("Finalizar de novo"), [](Varredura::Execucao& e) { static_cast<MundoContagem&>(e).continuar(); });
    // The program stopped with the count open: the dialog goes without its
    // close handlers, the start settles the journal, and the count is opened again.
    v.reinicio(QStringLiteral("diálogo destruído e aberto de novo"), [](Varredura::Execucao& e) {
        auto& m = static_cast<MundoContagem&>(e);
        m.f.reset();
        Db::DiarioAcertar();
        m.abrir();
        m.continuar();
    });
    v.avisoAceito(kContagemEncerrada);
    v.avisoAceito(kContagemProdutoEncerrado);
    // Another workstation makes the count's last attempt: every open product
    // closed with the quantity it held then (kept aside to compare).
    v.outraEstacao(
        QString::fromUtf8("outra estação finaliza a mesma contagem"),
        [](Tabelas& t, const FakeCall&) {
            for (QVariantMap& l : t[kContagem].linhas)
                if (l["CODPGE"].toInt() == 7 && l["STACON"].toString() == "N")
                    l.insert({{"STACON", "S"}, {"QUAEXC", 3}, {"DATBAI", "outra"}, {"FECHADA", l["QUACON"]}});
        },
        [](Varredura::Execucao& e, int) {
            const Tabelas t = e.servidor().estado();
            for (const QVariantMap& l : t.at(kContagem).linhas)
                if (l["DATBAI"].toString() == "outra" && l["QUACON"].toString() != l["FECHADA"].toString())
                    return QString::fromUtf8("a quantidade do produto %1, encerrado pela outra estação, foi mudada").arg(l["CODPRO"].toInt());
            return QString();
        });
    // The count's step writes each open line's difference, attempt, state and date as the server
    // computes them in its own batch from the count's log and the stock (the date from the server's
    // clock); the generated move changes them with no log row and reopens a closed line, which no
    // workstation does: another's real attempt is a log row, told after the step. Named, not mended.
    v.aindaSobrescreve({"PRODUTO_GETAO_ESTOQUE.QUADIV", "PRODUTO_GETAO_ESTOQUE.QUAEXC", "PRODUTO_GETAO_ESTOQUE.STACON",
                          "PRODUTO_GETAO_ESTOQUE.DATBAI"});
    const Varredura::Relatorio r = v.rodar();
    EXPECT_EQ(r.escritas, 5) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
}

}  // namespace

namespace {

// Another workstation finishes the count while this one counts: before this
// one's second quantity is saved, or before its attempt. What lands after is
// refused in its own batch and told; the list shows the server's count.
TEST(VarreduraContagem, UmaContagemFinalizadaEmOutraEstacaoRecusaAQuantidadeEATentativa)
{
    struct Caso {
        const char* nome;
        int antesDaEscrita;   // the other's move lands before this write of the road
        const QString& aviso;
        const char* quantidade102;   // what the server holds for product 102 at the end
    };
    const Caso casos[] = {
        {"antes da segunda quantidade", 1, kContagemProdutoEncerrado, ""},
        {"antes da tentativa", 2, kContagemEncerrada, "2.000"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        const Varredura::Diario diario;
        MundoContagem m;
        m.modelo.outraEstacao(k.antesDaEscrita, [](Tabelas& t, const FakeCall&) {
            for (QVariantMap& l : t[kContagem].linhas) l.insert({{"STACON", "S"}, {"QUAEXC", 3}, {"DATBAI", "outra"}});
        });
        m.digitar(101, "5");
        m.digitar(102, "2");
        QTest::mouseClick(m.f->BBFinalizar, Qt::LeftButton);
        EXPECT_TRUE(m.op.texts().join('\n').contains(k.aviso)) << m.op.texts().join('\n').toStdString();
        EXPECT_EQ(m.banco.callsWith("INSERT INTO PRODUTO_GETAO_ESTOQUE_LOG").size(), k.antesDaEscrita == 2 ? 1u : 0u);
        const Tabelas t = m.modelo.estado();
        EXPECT_TRUE(t.at(kLog).linhas.empty());
        for (const QVariantMap& l : t.at(kContagem).linhas)
            if (l["CODPRO"].toInt() == 102) EXPECT_EQ(l["QUACON"].toString(), QString::fromLatin1(k.quantidade102));
        // The screen shows the count as the server has it: finished, nothing left to try.
        EXPECT_FALSE(m.f->BBFinalizar->isVisible());
        EXPECT_TRUE(m.f->PSituacao->text().startsWith(QString::fromUtf8("CDE finalizada"))) << m.f->PSituacao->text().toStdString();
    }
}

// Another workstation counts the same product while this one types it: the
// quantity typed is refused, not written over the other's, the operator is
// told and sees the other's count; typed again, it goes over the one shown.
TEST(VarreduraContagem, UmaQuantidadeContadaEmOutraEstacaoNaoESobrescrita)
{
    const Varredura::Diario diario;
    MundoContagem m;
    m.modelo.outraEstacao(0, [](Tabelas& t, const FakeCall&) {
        t[kContagem].alterar([](const QVariantMap& l) { return l["CODPRO"].toInt() == 101; }, {{"QUACON", "6.000"}});
    });
    auto quantidade = [&m](int produto) {
        const Tabelas t = m.modelo.estado();
        for (const QVariantMap& l : t.at(kContagem).linhas)
            if (l["CODPRO"].toInt() == produto) return l["QUACON"].toString();
        return QString();
    };
    auto mostrada = [&m](int produto) {
        const TabelaModelo* g = m.f->cxGrid1->modelo();
        for (int l = 0; l < g->rowCount(); ++l)
            if (g->origemValor(l, 5).toInt() == produto) return g->valor(l, 2).toString();
        return QString();
    };
    m.digitar(101, "5");
    m.digitar(102, "2");   // leaving 101's row saves it (the message comes before 102 is typed)
    EXPECT_TRUE(m.op.texts().join('\n').contains(QString::fromUtf8("O produto 789101 desta contagem foi alterado em outra estação")))
        << m.op.texts().join('\n').toStdString();
    EXPECT_EQ(quantidade(101), "6.000");
    EXPECT_EQ(mostrada(101), ContagemQuantidadeMostrar(Money(6)));
    m.op.clear();
    m.digitar(101, "5");
    m.digitar(102, "2");
    QTest::mouseClick(m.f->BBFinalizar, Qt::LeftButton);
    EXPECT_FALSE(m.op.texts().join('\n').contains(QString::fromUtf8("outra estação"))) << m.op.texts().join('\n').toStdString();
    EXPECT_EQ(quantidade(101), "5.000");
    EXPECT_EQ(quantidade(102), "2.000");
    EXPECT_EQ(m.f->Tentativas, 1);
}

// The screen left open overnight after a quantity's answer was lost and its
// check failed: "Finalizar" the next day finds that quantity written (a new
// attempt: told, nothing sent), and what the screen read is what it set.
// "Finalizar" again goes over it, never told "outra estação"; another
// workstation's count of the product in between is still refused and shown.
TEST(VarreduraContagem, AQuantidadeAchadaNoDiaSeguinteEOQueATelaLeu)
{
    for (const bool outra : {false, true}) {
        SCOPED_TRACE(outra ? "counted elsewhere after the morning's Finalizar" : "no other workstation");
        const Varredura::Diario diario;
        MundoContagem m;
        m.banco.on("UPDATE PRODUTO_GETAO_ESTOQUE SET QUACON=").lost().once();
        m.banco.on(kChecagemToken).dropped().once();
        m.digitar(101, "5");
        m.digitar(102, "2");   // leaving 101's row saves it: its answer lost, its check failing
        ASSERT_TRUE(m.op.texts().join('\n').contains("Nada será repetido antes de conferir")) << m.op.texts().join('\n').toStdString();

        const DiaSeguinte dia;
        m.op.clear();
        QTest::mouseClick(m.f->BBFinalizar, Qt::LeftButton);
        ASSERT_TRUE(m.op.texts().join('\n').contains("nada foi enviado agora")) << m.op.texts().join('\n').toStdString();
        ASSERT_EQ(m.banco.callsWith("UPDATE PRODUTO_GETAO_ESTOQUE SET QUACON=").size(), 1u);
        ASSERT_TRUE(m.banco.callsWith("INSERT INTO PRODUTO_GETAO_ESTOQUE_LOG").empty());
        if (outra)
            m.modelo.outraEstacao(1, [](Tabelas& t, const FakeCall&) {
                t[kContagem].alterar([](const QVariantMap& l) { return l["CODPRO"].toInt() == 101; }, {{"QUACON", "6.000"}});
            });

        m.op.clear();
        QTest::mouseClick(m.f->BBFinalizar, Qt::LeftButton);
        const QString dito = m.op.texts().join('\n');
        EXPECT_EQ(dito.contains(QString::fromUtf8("alterado em outra estação")), outra) << dito.toStdString();
        const Tabelas t = m.modelo.estado();
        for (const QVariantMap& l : t.at(kContagem).linhas)
            if (l["CODPRO"].toInt() == 101) EXPECT_EQ(l["QUACON"].toString(), outra ? "6.000" : "5.000");
        EXPECT_EQ(t.at(kLog).linhas.empty(), outra);
        EXPECT_EQ(m.f->Tentativas, outra ? 0 : 1);
        if (outra) {
            const TabelaModelo* g = m.f->cxGrid1->modelo();
            for (int l = 0; l < g->rowCount(); ++l)
                if (g->origemValor(l, 5).toInt() == 101) EXPECT_EQ(g->valor(l, 2).toString(), ContagemQuantidadeMostrar(Money(6)));
        }
    }
}

// "Finalizar" whose answer was lost and whose check failed, the attempt on
// the server: the operator's next press in the same opening that day is its
// retry (shown, nothing sent); the same opening the next day, or the dialog
// opened again, finds it written only then (told, nothing sent); after a
// restart the start told it, so the press is the next attempt. Each press
// after that is an attempt of its own.
TEST(VarreduraContagem, UmaTentativaSoEstaNoLugarDaSeguinteNaMesmaAberturaEDia)
{
    struct Caso {
        const char* nome;
        bool diaSeguinte;      // the night passes with the dialog open
        std::function<void(MundoContagem&)> depois;
        int tentativas;        // the count's attempts on the server after the next press
        bool nadaEnviado;      // that press told the earlier one found only now
    };
    const Caso casos[] = {
        {"the same opening", false, [](MundoContagem&) {}, 1, false},
        {"the same opening the next day", true, [](MundoContagem&) {}, 1, true},
        {"the dialog opened again", false, [](MundoContagem& m) { m.f.reset(); m.abrir(); }, 1, true},
        {"the program started again", false,
         [](MundoContagem& m) {
             m.f.reset();
             Db::DiarioRecarregar();
             Db::DiarioAcertar();
             m.abrir();
         },
         2, false},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        const Varredura::Diario diario;
        MundoContagem m;
        m.digitar(101, "5");
        m.digitar(102, "2");
        m.banco.on("INSERT INTO PRODUTO_GETAO_ESTOQUE_LOG").lost().once();
        m.banco.on(kChecagemToken).dropped().once();
        QTest::mouseClick(m.f->BBFinalizar, Qt::LeftButton);
        ASSERT_TRUE(m.op.texts().join('\n').contains("Nada será repetido antes de conferir")) << m.op.texts().join('\n').toStdString();
        std::optional<DiaSeguinte> dia;
        if (k.diaSeguinte) dia.emplace();
        k.depois(m);
        const auto tentativas = [&m] {
            std::set<int> n;
            const Tabelas t = m.modelo.estado();
            for (const QVariantMap& l : t.at(kLog).linhas) n.insert(l["QUAEXC"].toInt());
            return int(n.size());
        };
        m.op.clear();
        QTest::mouseClick(m.f->BBFinalizar, Qt::LeftButton);
        const QString dito = m.op.texts().join('\n');
        EXPECT_EQ(tentativas(), k.tentativas) << dito.toStdString();
        EXPECT_EQ(dito.contains("nada foi enviado agora"), k.nadaEnviado) << dito.toStdString();
        EXPECT_EQ(m.f->Tentativas, k.tentativas);
        QTest::mouseClick(m.f->BBFinalizar, Qt::LeftButton);
        EXPECT_EQ(tentativas(), k.tentativas + 1);
    }
}

// The program stopped between any two writes of the count (the quantities and
// the attempts), and the count opened fresh: the operator goes on from what
// the screen shows, and later counts the same products again in the server's
// next count. Nothing counted twice, no attempt made twice.
TEST(VarreduraContagem, AContagemParadaEntreDuasEscritasTerminaNaAberturaSeguinte)
{
    Varredura v{QStringLiteral("contagem diária, programa parado"), [] { return std::make_unique<MundoContagem>(); }};
    v.avisoAceito(kContagemEncerrada);
    v.avisoAceito(kContagemProdutoEncerrado);
    VarreduraParada p{v, PassosDevidos::Acolher};
    p.reabertura([](Varredura::Execucao& e) {
        auto& m = static_cast<MundoContagem&>(e);
        m.f.reset();
        m.abrir();
    });
    p.proximo(QStringLiteral("a contagem continuada na tela aberta"), [](Varredura::Execucao& e) { static_cast<MundoContagem&>(e).continuar(); });
    // Later the same products are counted again, in the next count the server
    // makes that day or the next: the count opened and counted as before, a
    // count and attempts of their own, never taken for the earlier ones.
    p.depois(QStringLiteral("os mesmos produtos contados de novo mais tarde no mesmo dia"), [](Varredura::Execucao& e) {
        static_cast<MundoContagem&>(e).contarDeNovo(QStringLiteral("2026-12-10"));
    });
    p.depois(QStringLiteral("os mesmos produtos contados de novo no dia seguinte"), [](Varredura::Execucao& e) {
        const DiaSeguinte dia;
        static_cast<MundoContagem&>(e).contarDeNovo(QStringLiteral("2026-12-11"));
    });
    const Varredura::Relatorio r = p.rodar();
    EXPECT_EQ(r.escritas, 5) << r.escritasVistas.join('\n').toStdString();
    EXPECT_TRUE(r.quebras.empty()) << r.tabela();
}

}  // namespace
