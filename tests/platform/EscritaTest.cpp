// A write whose answer is lost: the channel tells it from a refused one, the
// fake database can commit a batch and then drop its answer, and the frame's
// rule reads the server back before it reports anything.
#include "platform/db/Escritas.h"
#include "platform/db/DbError.h"
#include "platform/db/Conferencia.h"
#include "platform/db/Escrita.h"
#include "platform/db/Pendencia.h"
#include "platform/db/SqlConnection.h"
#include "platform/db/SqlQuery.h"
#include "tests/support/ConexaoTeste.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ScriptedResponder.h"

#include <gtest/gtest.h>

namespace {
void gravar(SqlConnection& c)
{
    SqlQuery q(&c);
    q.add("BEGIN TRAN; insert into CAIXA_FECHAMENTO (CAIXA) values (3); COMMIT;");
    q.execSql();
}
}

TEST(Escrita, TheChannelTellsARefusalFromALostAnswer)
{
    const Db::EscopoGravar canal;   // the channel itself: its writes run as inside the frame, with no token
    struct Caso {
        const char* nome;
        std::function<void(FakeRule&)> regra;
        bool incerto;
        int fica;   // calls the server holds afterwards
    };
    const std::vector<Caso> casos{
        {"refused", [](FakeRule& r) { r.error("Deadlock victim"); }, false, 0},
        {"lost after commit", [](FakeRule& r) { r.lost(); }, true, 1},
        {"dropped before commit", [](FakeRule& r) { r.dropped(); }, true, 0},
        {"wait ran out after commit", [](FakeRule& r) { r.lost("HYT00"); }, true, 1},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        FakeDatabase db;
        caso.regra(db.on("insert into CAIXA_FECHAMENTO").once());
        SqlConnection c("ADOCExecut", specTeste());
        try {
            gravar(c);
            ADD_FAILURE() << "no failure";
        } catch (const DbError& e) {
            EXPECT_EQ(e.incerto(), caso.incerto) << e.mensagem().toStdString();
        }
        EXPECT_EQ(db.committed("insert into CAIXA_FECHAMENTO"), caso.fica);
        // The connection works again for the read-back.
        gravar(c);
        EXPECT_EQ(db.committed("insert into CAIXA_FECHAMENTO"), caso.fica + 1);
    }
}

TEST(Escrita, TheRuleReadsTheServerBackBeforeItReportsAnything)
{
    struct Caso {
        const char* nome;
        std::function<void(FakeDatabase&)> montar;
        bool retorna;              // returns normally (the server holds the write)
        bool incerto;              // the error thrown leaves the outcome unknown
        const char* mensagem;      // a piece of what the operator is told
    };
    const std::vector<Caso> casos{
        {"answered", [](FakeDatabase&) {}, true, false, nullptr},
        {"refused", [](FakeDatabase& db) { db.on("insert into CAIXA_FECHAMENTO").once().error("Deadlock victim"); },
         false, false, "Deadlock victim"},
        {"lost after commit", [](FakeDatabase& db) { db.on("insert into CAIXA_FECHAMENTO").once().lost(); }, true,
         false, "foi gravado"},
        {"dropped before commit", [](FakeDatabase& db) { db.on("insert into CAIXA_FECHAMENTO").once().dropped(); },
         false, false, "não foi gravado"},
        {"lost, and the outcome check fails",
         [](FakeDatabase& db) {
             db.on("insert into CAIXA_FECHAMENTO").once().lost();
             db.on(kChecagemToken).error("Login failed");
         },
         false, true, "não foi possível saber"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        FakeDatabase db;
        ScriptedResponder operador;
        // The read-back sees what the server holds.
        db.on("select count(*) N from CAIXA_FECHAMENTO").reply([&db](const FakeCall&) {
            FakeAnswer a;
            a.columns = QStringList{"N"};
            a.rows = {{db.committed("insert into CAIXA_FECHAMENTO")}};
            return a;
        });
        caso.montar(db);
        SqlConnection c("ADOCExecut", specTeste());
        LeitorDaConexao(&c);
        Db::PendentesLimpar();
        bool retornou = false;
        QString erro;
        bool incerto = false;
        try {
            Db::Gravar("caixa|3", "o fechamento", Db::Envio{{{"CAIXA", 3}}, {}, {}},
                       [&] {
                           gravar(c);
                           return QVariant();
                       },
                       Db::Leitura{});
            retornou = true;
        } catch (const DbError& e) {
            erro = e.mensagem();
            incerto = e.incerto();
        }
        EXPECT_EQ(retornou, caso.retorna);
        EXPECT_EQ(incerto, caso.incerto);
        const QString dito = retornou ? operador.texts().join('\n') : erro;
        if (caso.mensagem) EXPECT_TRUE(dito.contains(QString::fromUtf8(caso.mensagem), Qt::CaseInsensitive)) << dito.toStdString();
        else EXPECT_TRUE(operador.messages().empty());
        // Never a second write from the rule itself.
        EXPECT_LE(db.committed("insert into CAIXA_FECHAMENTO"), 1);
        EXPECT_EQ(db.callsWith("insert into CAIXA_FECHAMENTO").size(), 1u);
        Db::PendentesLimpar();
        Db::LeitorDefinir({});
    }
}
