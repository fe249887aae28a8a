// The owner of an unknown outcome: a write whose answer was lost and whose
// read-back failed is kept with its record, not with the dialog, and nothing is
// sent to that record until the server can tell what it holds.
#include "platform/db/DbError.h"
#include "platform/db/Pendencia.h"
#include "platform/db/SqlConnection.h"
#include "platform/db/SqlQuery.h"
#include "tests/support/ConexaoTeste.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ScriptedResponder.h"

#include <gtest/gtest.h>
#include <memory>
#include <set>

namespace {
// Codes are numbered 1, 2, ... so the highest code is the count of rows held.
const QString kMarca = QStringLiteral("select max(COD) COD from CAIXA_FECHAMENTO");
const QString kLeitura = QStringLiteral("select count(*) N from CAIXA_FECHAMENTO");

void servidorResponder(FakeDatabase& db)
{
    db.on(kMarca).reply([&db](const FakeCall&) {
        FakeAnswer a;
        a.columns = QStringList{"COD"};
        a.rows = {{db.committed("insert into CAIXA_FECHAMENTO")}};
        return a;
    });
    db.on(kLeitura).reply([&db](const FakeCall& c) {
        FakeAnswer a;
        a.columns = QStringList{"N"};
        a.rows = {{db.committed("insert into CAIXA_FECHAMENTO") > c.binds.value(0).toInt() ? 1 : 0}};
        return a;
    });
}

// A dialog that closes a till: its own state dies with it; what it sends and
// the mark it reads before are captured by the read-back.
struct DialogoFechamento {
    SqlConnection& c;
    int empresa;
    QString mensagem;

    qint64 maior()
    {
        SqlQuery q(&c);
        q.add(kMarca + " where EMPRESA = " + QString::number(empresa));
        q.open();
        return q.field("COD").asInt();
    }

    bool confirmar()
    {
        mensagem.clear();
        const QString reg = Db::Registro("caixa.fechamento", {empresa, 7});
        try {
            const qint64 acima = Db::HaPendente(reg) ? 0 : maior();
            SqlConnection* con = &c;
            const int emp = empresa;
            const Db::Gravacao g = Db::Gravar(
                reg, QStringLiteral("o fechamento do caixa"),
                [&] {
                    SqlQuery q(&c);
                    q.add("BEGIN TRAN; insert into CAIXA_FECHAMENTO (EMPRESA) values (" + QString::number(empresa) +
                          "); COMMIT;");
                    q.execSql();
                    return QVariant();
                },
                [con, emp, acima] {
                    SqlQuery q(con);
                    q.add(kLeitura + " where EMPRESA = " + QString::number(emp) + " and COD > :ACIMA");
                    q.setParam("ACIMA", acima);
                    q.open();
                    return Db::Conferencia{q.field("N").asInt() > 0, {}};
                },
                {{"EMPRESA", emp}}, {{"COD", acima}});
            (void)g;
            return true;
        } catch (const DbError& e) {
            mensagem = e.mensagem();
            return false;
        }
    }
};
}

TEST(Pendencia, AnUnknownOutcomeOutlivesItsDialogAndIsNeverWrittenBlind)
{
    for (const PerdaCaso& caso : PerdaTabela()) {
        SCOPED_TRACE(PerdaCasoNome(caso));
        Db::PendentesLimpar();
        FakeDatabase db;
        ScriptedResponder operador;
        servidorResponder(db);
        SqlConnection c("ADOCExecut", specTeste());
        auto primeiro = std::make_unique<DialogoFechamento>(DialogoFechamento{c, 1, {}});
        caso.armar(db, db.on("insert into CAIXA_FECHAMENTO"), kLeitura);
        const bool feito = primeiro->confirmar();
        EXPECT_EQ(feito, caso.desfecho == PerdaDesfecho::Gravada) << primeiro->mensagem.toStdString();
        const QString reg = Db::Registro("caixa.fechamento", {1, 7});
        EXPECT_EQ(Db::HaPendente(reg), caso.desfecho == PerdaDesfecho::Incerta);
        if (caso.desfecho == PerdaDesfecho::Incerta)
            EXPECT_TRUE(primeiro->mensagem.contains("não foi possível saber")) << primeiro->mensagem.toStdString();
        if (caso.desfecho == PerdaDesfecho::Recusada)
            EXPECT_TRUE(primeiro->mensagem.contains("PRIMARY KEY")) << primeiro->mensagem.toStdString();

        if (caso.desfecho != PerdaDesfecho::Gravada) {
            // The operator's next move, wherever it happens.
            std::unique_ptr<DialogoFechamento> proximo;
            if (caso.seguinte == PerdaSeguinte::MesmoDialogo) proximo = std::move(primeiro);
            else {
                primeiro.reset();   // closed
                proximo = std::make_unique<DialogoFechamento>(DialogoFechamento{c, 1, {}});
            }
            const bool segundo = proximo->confirmar();
            EXPECT_EQ(segundo, !caso.conferenciaFalhaDeNovo) << proximo->mensagem.toStdString();
            if (caso.conferenciaFalhaDeNovo) {
                EXPECT_TRUE(proximo->mensagem.contains("ainda não é conhecido")) << proximo->mensagem.toStdString();
                EXPECT_TRUE(Db::HaPendente(reg));
            }
        }
        EXPECT_EQ(db.committed("insert into CAIXA_FECHAMENTO"), caso.gravadas());
        EXPECT_EQ(db.callsWith("insert into CAIXA_FECHAMENTO").size(), caso.recusada ? 2u : caso.escritas());
    }
}

TEST(Pendencia, OneRecordPendingLeavesAnotherFreeAndIsSettledWhenTheServerAnswers)
{
    FakeDatabase db;
    ScriptedResponder operador;
    servidorResponder(db);
    SqlConnection c("ADOCExecut", specTeste());
    // Company 1's closing loses its answer and cannot be read back.
    DialogoFechamento um{c, 1, {}};
    db.on("insert into CAIXA_FECHAMENTO").lost().once();
    db.on(kLeitura).dropped().once();
    EXPECT_FALSE(um.confirmar());
    EXPECT_TRUE(Db::HaPendente(Db::Registro("caixa.fechamento", {1, 7})));
    // Company 2 is another record: it writes at once.
    DialogoFechamento dois{c, 2, {}};
    EXPECT_TRUE(dois.confirmar());
    EXPECT_TRUE(Db::HaPendente(Db::Registro("caixa.fechamento", {1, 7})));
    // Company 1 again: its read-back finds its closing above the mark it took
    // before it; nothing is sent again.
    DialogoFechamento denovo{c, 1, {}};
    EXPECT_TRUE(denovo.confirmar());
    EXPECT_FALSE(Db::HaPendente(Db::Registro("caixa.fechamento", {1, 7})));
    EXPECT_EQ(db.callsWith("insert into CAIXA_FECHAMENTO").size(), 2u);
    EXPECT_TRUE(operador.texts().join('\n').contains("foi gravado"));
}

TEST(Pendencia, AWriteFoundOnTheServerIsReturnedAndNotSentAgain)
{
    ScriptedResponder operador;
    const QString reg = Db::Registro("cliente.novo", {1, QStringLiteral("Ana")});
    int conferencias = 0;
    Db::PendenteGuardar(reg, Db::Pendente{QStringLiteral("o cliente"), {{"NOME", "Ana"}}, {{"COD", 40}}, [&] {
                                              ++conferencias;
                                              return Db::Conferencia{true, 41};
                                          }});
    int escritas = 0;
    const Db::Gravacao g = Db::Gravar(
        reg, QStringLiteral("o cliente"), [&] { ++escritas; return QVariant(99); }, [] { return Db::Conferencia{}; });
    EXPECT_TRUE(g.jaGravada);
    EXPECT_EQ(g.valor.toInt(), 41);
    EXPECT_EQ(escritas, 0);
    EXPECT_EQ(conferencias, 1);
    EXPECT_FALSE(Db::HaPendente(reg));
    ASSERT_EQ(operador.texts().size(), 1);
    EXPECT_TRUE(operador.texts().at(0).contains("foi gravado"));
    // A write of another kind asks first and learns the same.
    EXPECT_FALSE(Db::PendenteAcertar(reg).has_value());
}

TEST(Pendencia, ParameterisedCasesHaveReadableNames)
{
    std::set<std::string> nomes;
    for (const PerdaCaso& c : PerdaTabela()) {
        const std::string n = PerdaCasoIdentificador(c);
        EXPECT_FALSE(n.empty());
        EXPECT_EQ(n.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"), std::string::npos);
        EXPECT_TRUE(nomes.insert(n).second) << n;
    }
}
