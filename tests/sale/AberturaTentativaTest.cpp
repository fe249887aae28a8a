// The first code of a sale opens it (VENDA_INICIO); the opening's answer is
// lost and its token's check fails, so the screen shows no sale. What the
// operator's next code does with the sale that opening made depends on the
// attempt, never on equal values: the retry in the same run and the same day
// takes it; the night passed or the program stopped and started again, the
// code is a new move and its item goes into a sale of its own, opened then.
// On the real sale screen, with the sales and their lines as the server holds
// them.
#include "PrincipalSupport.h"

#include "platform/db/Escrita.h"
#include "platform/db/Pendencia.h"
#include "sale/UVendaItens.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ServidorModelo.h"
#include "tests/support/Varredura.h"

#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace {

const QString kAtOQue = QStringLiteral("a abertura da venda");
const QString kAtDeixada = QStringLiteral("ficou aberta quando o programa foi fechado");

// The server of the sale screen's first codes: VENDA_INICIO numbers a sale
// after those there (14 is another user's), dated the server's day when it
// ran; a code adds a line of its product to the sale it names.
struct AtServidor {
    FakeDatabase& db;
    ServidorModelo modelo{db};
    int dia = 0;                          // days after the test's first
    std::map<quint64, QDate> datas;       // the day each opening ran (by call)
    bool perderAbertura = false;          // the next opening commits and its answer is lost

    explicit AtServidor(FakeDatabase& d) : db(d)
    {
        modelo.tabela("SAIDA", {"EMPCODIGO", "PEDIDO", "USUCODSAID", "CLIECODIGO", "VENDSTAT", "CANCELADO", "DATA"}, "PEDIDO",
                      {{{"EMPCODIGO", 2}, {"PEDIDO", 14}, {"USUCODSAID", 9}, {"CLIECODIGO", 1}, {"VENDSTAT", "S"}, {"CANCELADO", "N"},
                        {"DATA", QDate::currentDate()}}});
        modelo.tabela("SAIDA_PROD", {"EMPCODIGO", "PEDIDO", "ITEM", "PRODUTO", "SAIDPRODQUANT", "CANCEL"}, "ITEM");
        modelo.escrita("VENDA_INICIO", [this](ServidorModelo::Tabelas& t, const FakeCall& c) {
            t["SAIDA"].inserir({{"EMPCODIGO", c.input("EMP")}, {"USUCODSAID", c.input("USU")}, {"CLIECODIGO", c.input("CLI")},
                                {"VENDSTAT", "A"}, {"CANCELADO", "N"}, {"DATA", dataDe(c)}});
        });
        modelo.escrita("[SP_VENDA_PRODUTO]", [](ServidorModelo::Tabelas& t, const FakeCall& c) {
            t["SAIDA_PROD"].inserir({{"EMPCODIGO", c.input("EMP")}, {"PEDIDO", c.input("PED")}, {"PRODUTO", 77},
                                     {"SAIDPRODQUANT", "1.000"}, {"CANCEL", "N"}});
        });
        // The open-sale signal: the server's own record, in none of these tables.
        modelo.escrita("VENDA_ALTERAR", [](ServidorModelo::Tabelas&, const FakeCall&) {});
    }

    QVariant dataDe(const FakeCall& c) const
    {
        const auto d = datas.find(c.serie);
        return d == datas.end() ? QVariant() : QVariant(d->second);
    }

    // The reads of the road answered from the rows (after the screen's own answers).
    void responder()
    {
        db.proc("VENDA_INICIO").reply([this](const FakeCall& c) {
            datas[c.serie] = QDate::currentDate().addDays(dia);
            FakeAnswer a;
            a.outputs = {{"PED", ultima()}};
            if (std::exchange(perderAbertura, false)) {
                a.linkState = QStringLiteral("08S01");
                a.lostAfterCommit = true;
            }
            return a;
        });
        db.proc("SP_VENDA_PRODUTO").reply([this](const FakeCall& c) {
            FakeAnswer a;
            int item = 0;
            for (const QVariantMap& l : linhas(c.input("PED").toInt())) item = std::max(item, l.value("ITEM").toInt());
            a.outputs = {{"CHE", "S"}, {"MEN", ""}, {"ITE", item}, {"PRO", 77}, {"IDI", 0}, {"TAB", 1}};
            return a;
        });
        const QStringList colunas{"TIPO", "PRODUTO", "ITEM", "PRODCODBARRA", "DESCRICAO", "SAIDPRODUNID", "SAIDPRODQUANT",
                                  "SAIDPRODVALUN", "VALJURP", "SAIDPRODVALDESC", "VLRTOTAL", "DESCRVARISN", "TABPRECO", "INFOQTDV"};
        const auto linha = [](const QVariantMap& l) {
            return QVariantList{"V", 77, l.value("ITEM"), "789", "TINTA BRANCA", "UN", l.value("SAIDPRODQUANT"), "100", "0", "0", "100", "N", 1, "N"};
        };
        db.on("TABPRECO,INFOQTDV").reply([this, colunas, linha](const FakeCall& c) {
            FakeAnswer a;
            a.columns = colunas;
            const int item = QRegularExpression("and ITEM=(\\d+)").match(c.sql).captured(1).toInt();
            for (const QVariantMap& l : linhas(QRegularExpression("PEDIDO=(\\d+)").match(c.sql).captured(1).toInt()))
                if (l.value("ITEM").toInt() == item) a.rows.push_back(linha(l));
            return a;
        });
        db.on("SELECT 'V' TIPO, S.ITEM").reply([this, colunas, linha](const FakeCall& c) {
            FakeAnswer a;
            a.columns = colunas;
            for (const QVariantMap& l : linhas(c.binds.value(1).toInt())) a.rows.push_back(linha(l));
            return a;
        });
    }

    qint64 ultima() const
    {
        qint64 maior = 0;
        const ServidorModelo::Tabelas t = modelo.estado();
        for (const QVariantMap& v : t.at("SAIDA").linhas) maior = std::max(maior, v.value("PEDIDO").toLongLong());
        return maior;
    }
    std::vector<QVariantMap> linhas(int pedido) const
    {
        std::vector<QVariantMap> r;
        const ServidorModelo::Tabelas t = modelo.estado();
        for (const QVariantMap& l : t.at("SAIDA_PROD").linhas)
            if (l.value("PEDIDO").toInt() == pedido && l.value("CANCEL") == "N") r.push_back(l);
        return r;
    }
    std::optional<QVariantMap> venda(int pedido) const
    {
        const ServidorModelo::Tabelas t = modelo.estado();
        for (const QVariantMap& v : t.at("SAIDA").linhas)
            if (v.value("PEDIDO").toInt() == pedido) return v;
        return std::nullopt;
    }
};

// After the lost opening, where the operator types the code again.
enum class AtDepois {
    MesmaExecucao,   // the screen still open
    Reiniciado,      // the program stopped and started again
};
// What the start made of the kept opening, when there was one.
enum class AtPartida {
    Contou,          // told it written
    NaoPode,         // could not ask the server
};
// What the next move does.
enum class AtDesfecho {
    Adota,           // the sale the opening made becomes the screen's, and takes the item
    Nova,            // a new opening goes, its sale takes the item; nothing told of the earlier one
    DitaSemEnviar,   // the earlier opening told written, nothing sent; the following code opens a new sale
    Incerta,         // the server still cannot tell: told so, nothing sent, nothing taken
    Fechada,         // the screen closed: the earlier opening told written, its sale neither taken nor cancelled
};

TEST(AberturaTentativa, TheFirstCodeTakesTheLostOpeningsSaleOnlyAsItsRetry)
{
    struct Caso {
        const char* nome;
        AtDepois depois;
        bool diaSeguinte;
        AtPartida partida;
        bool conferenciaFalhaDeNovo;   // the next move's check of the kept opening fails too
        AtDesfecho desfecho;           // the next move is the code typed again, or the screen closed (Fechada)
    };
    const std::vector<Caso> casos{
        {"the same run and day: the retry", AtDepois::MesmaExecucao, false, AtPartida::Contou, false, AtDesfecho::Adota},
        {"the screen left open overnight", AtDepois::MesmaExecucao, true, AtPartida::Contou, false, AtDesfecho::DitaSemEnviar},
        {"started again the same day, the start told it", AtDepois::Reiniciado, false, AtPartida::Contou, false, AtDesfecho::Nova},
        {"started again the next day, the start told it", AtDepois::Reiniciado, true, AtPartida::Contou, false, AtDesfecho::Nova},
        {"started again the same day, the start could not ask", AtDepois::Reiniciado, false, AtPartida::NaoPode, false, AtDesfecho::DitaSemEnviar},
        {"started again the next day, the start could not ask", AtDepois::Reiniciado, true, AtPartida::NaoPode, false, AtDesfecho::DitaSemEnviar},
        {"started again, neither the start nor the code could ask", AtDepois::Reiniciado, false, AtPartida::NaoPode, true, AtDesfecho::Incerta},
        {"started again, the start could not ask, the screen closed", AtDepois::Reiniciado, false, AtPartida::NaoPode, false, AtDesfecho::Fechada},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const Varredura::Diario diario;
        TelaVenda t;
        AtServidor servidor(t.db);
        FakeDatabase& db = t.db;
        const auto abrir = [&] {
            t.iniciar();
            t.vendaResponder();
            servidor.responder();
            t.clienteEscolher("42", "MARIA");
        };
        const auto codigo = [&] {
            t.f().Edit1->clear();
            QTest::keyClicks(t.f().Edit1, "789");
            QTest::keyClick(t.f().Edit1, Qt::Key_Return);
        };
        const auto falas = [&] { return t.operador.texts().join('|'); };
        abrir();

        // 1. The first code: the sale 15 is opened, its answer lost, its check dropped.
        servidor.perderAbertura = true;
        db.on(kChecagemToken).dropped().once();
        codigo();
        ASSERT_TRUE(Db::HaPendente(VendaInicioRegistro(2, 7))) << falas().toStdString();
        ASSERT_TRUE(servidor.venda(15).has_value());
        ASSERT_FALSE(Venda.VendaAberta);
        const QDate primeiroDia = servidor.venda(15)->value("DATA").toDate();

        std::optional<DiaSeguinte> noite;
        if (c.diaSeguinte) {
            noite.emplace();
            servidor.dia = 1;
        }
        if (c.depois == AtDepois::Reiniciado) {
            t.reiniciar();
            Db::DiarioRecarregar();
            // (The start asks twice: its settling, and the sale left open.)
            if (c.partida == AtPartida::NaoPode) db.on(kChecagemToken).dropped().then().dropped().once();
            t.operador.clear();
            // The start tells the sale the stopped program left open, when it
            // can; the operator does not continue it, and it is cancelled as the close would.
            t.operador.answerTo(kAtDeixada, false);
            abrir();
            const int deixada = c.partida == AtPartida::Contou ? 1 : 0;
            EXPECT_EQ(std::count_if(t.operador.questions().begin(), t.operador.questions().end(),
                                    [](const QString& q) { return q.startsWith(QString::fromUtf8("A venda nº 15 ") + kAtDeixada); }),
                      deixada);
            EXPECT_EQ(int(db.callsWith("VENDA_CANCELAR 15,2").size()), deixada);
            const QString partida = falas();
            if (c.partida == AtPartida::Contou)
                EXPECT_TRUE(partida.contains(Db::MensagemAnterior(kAtOQue, {}, true))) << partida.toStdString();
            else {
                // Not told written; the sale it may have opened is said to be checked again later.
                EXPECT_FALSE(partida.contains(Db::MensagemAnterior(kAtOQue, {}, true))) << partida.toStdString();
                EXPECT_TRUE(partida.contains(Db::MensagemAindaDesconhecido(kAtOQue))) << partida.toStdString();
            }
        }

        // 2. The code again, or the screen closed (a question would be answered No).
        t.operador.clear();
        if (c.conferenciaFalhaDeNovo) db.on(kChecagemToken).dropped().once();
        if (c.desfecho == AtDesfecho::Fechada) {
            t.operador.answer(false);
            EXPECT_TRUE(t.f().close()) << falas().toStdString();
            EXPECT_TRUE(t.operador.questions().empty()) << t.operador.questions().front().toStdString();
            EXPECT_TRUE(falas().contains(Db::MensagemAnterior(kAtOQue, {}, true))) << falas().toStdString();
            EXPECT_TRUE(db.callsWith("VENDA_CANCELAR").empty());
            EXPECT_EQ(servidor.venda(15).value_or(QVariantMap()).value("VENDSTAT"), "A");
            EXPECT_EQ(db.callsTo("VENDA_INICIO").size(), 1u);
            EXPECT_FALSE(Db::HaPendente(VendaInicioRegistro(2, 7)));
            continue;
        }
        codigo();
        const QString dito = falas();
        const size_t aberturas = db.callsTo("VENDA_INICIO").size();
        switch (c.desfecho) {
        case AtDesfecho::Adota:
            EXPECT_TRUE(dito.contains(Db::MensagemGravadaAposQueda(kAtOQue))) << dito.toStdString();
            EXPECT_EQ(aberturas, 1u);
            break;
        case AtDesfecho::Nova:
            EXPECT_FALSE(dito.contains(kAtOQue, Qt::CaseInsensitive)) << "told at the start, never again: " << dito.toStdString();
            EXPECT_EQ(aberturas, 2u);
            break;
        case AtDesfecho::DitaSemEnviar:
            EXPECT_TRUE(dito.contains(Db::MensagemAnteriorIgual(kAtOQue, {}))) << dito.toStdString();
            EXPECT_EQ(aberturas, 1u);
            EXPECT_FALSE(Venda.VendaAberta);
            EXPECT_TRUE(servidor.linhas(15).empty());
            EXPECT_FALSE(Db::HaPendente(VendaInicioRegistro(2, 7)));
            // The operator's next code is the new sale.
            t.operador.clear();
            codigo();
            EXPECT_EQ(db.callsTo("VENDA_INICIO").size(), 2u) << falas().toStdString();
            break;
        case AtDesfecho::Incerta:
            EXPECT_TRUE(dito.contains(Db::MensagemAindaDesconhecido(kAtOQue))) << dito.toStdString();
            EXPECT_EQ(aberturas, 1u);
            EXPECT_FALSE(Venda.VendaAberta);
            EXPECT_EQ(t.f().LPedido->text(), "0");
            EXPECT_TRUE(db.callsTo("SP_VENDA_PRODUTO").empty());
            EXPECT_TRUE(Db::HaPendente(VendaInicioRegistro(2, 7)));
            continue;
        case AtDesfecho::Fechada: break;
        }

        // The item went into one sale, the one on the screen, opened the day it is typed.
        const int esperada = c.desfecho == AtDesfecho::Adota ? 15 : 16;
        EXPECT_TRUE(Venda.VendaAberta) << falas().toStdString();
        EXPECT_EQ(Sessao.VendaPedido, QString::number(esperada));
        EXPECT_EQ(t.f().LPedido->text(), QString::number(esperada));
        std::vector<int> itens;
        for (const FakeCall& i : db.callsTo("SP_VENDA_PRODUTO")) itens.push_back(i.input("PED").toInt());
        EXPECT_EQ(itens, std::vector<int>{esperada}) << falas().toStdString();
        EXPECT_EQ(servidor.linhas(esperada).size(), 1u);
        EXPECT_EQ(servidor.venda(esperada).value_or(QVariantMap()).value("DATA").toDate(),
                  primeiroDia.addDays(esperada == 15 ? 0 : servidor.dia));
        // The earlier sale, when not taken, stays empty: open as the server holds it, or, after a
        // restart whose start could tell it, cancelled once by the operator's No there.
        if (esperada == 16) {
            const bool cancelada = c.depois == AtDepois::Reiniciado && c.partida == AtPartida::Contou;
            EXPECT_TRUE(servidor.linhas(15).empty());
            EXPECT_EQ(db.callsWith("VENDA_CANCELAR").size(), cancelada ? 1u : 0u);
            if (!cancelada) EXPECT_EQ(servidor.venda(15)->value("VENDSTAT"), "A");
        }
        EXPECT_FALSE(Db::HaPendente(VendaInicioRegistro(2, 7)));
    }
}

} // namespace
