// The read-back built from what a write sent: the row it names is read from
// what the server holds and every column sent is compared as stored.
#include "platform/db/Conferencia.h"
#include "platform/db/DbError.h"
#include "platform/db/Pendencia.h"
#include "platform/db/SqlConnection.h"
#include "platform/db/SqlQuery.h"
#include "tests/support/ConexaoTeste.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/ServidorModelo.h"

#include <gtest/gtest.h>

namespace {

// Fixture with a model server whose PARCELA table starts with row NUM 1 (EMPRESA 3, VALOR 10.00,
// OBS NULL), so the read-back tests have a row that already holds the same values as their
// inserts.
struct ConferenciaServidor : ::testing::Test {
    FakeDatabase db;
    ScriptedResponder operador;
    // Members are built in declaration order, so db exists before servidor takes it by reference;
    // moving this line above db would hand it an unbuilt object.
    ServidorModelo servidor{db};
    SqlConnection c{"ADOCExecut", specTeste()};

    void SetUp() override
    {
        // Pending writes outlive a test (one is left at HaPendente below), so each test starts
        // with none or HaPendente would see the previous test's key.
        Db::PendentesLimpar();
        // Paired with TearDown, which sets an empty reader, so no reader is left pointing at this
        // fixture's connection once it is destroyed.
        LeitorDaConexao(&c);
        servidor.tabela("PARCELA", {"NUM", "EMPRESA", "VALOR", "OBS"}, "NUM",
                        {{{"NUM", 1}, {"EMPRESA", 3}, {"VALOR", QStringLiteral("10.00")}, {"OBS", QVariant()}}});
        // Binds are taken by position: 0 EMPRESA, 1 VALOR, 2 OBS, the order of :E, :V, :O in
        // inserir's text; reordering those placeholders would store values under the wrong
        // columns.
        servidor.escrita("insert into PARCELA", [](ServidorModelo::Tabelas& t, const FakeCall& call) {
            t["PARCELA"].inserir({{"EMPRESA", call.binds.value(0)}, {"VALOR", call.binds.value(1)}, {"OBS", call.binds.value(2)}});
        });
    }
    void TearDown() override { Db::LeitorDefinir({}); }

    // Sends the insert with every value bound and returns execSql's result, which gravar wraps in
    // a QVariant as the write's answer.
    int inserir(const QVariant& empresa, const Money& valor, const QString& obs)
    {
        SqlQuery q(&c);
        q.setText("insert into PARCELA (EMPRESA, VALOR, OBS) values (:E, :V, :O)");
        q.setParam("E", empresa);
        q.setParam("V", QVariant::fromValue(valor));
        q.setParam("O", obs);
        return q.execSql();
    }
    // Line for an insert: key EMPRESA 3, sends VALOR and OBS, VALOR compared at 2 places, and NUM
    // as the fifth field, the numbered column that MarcaNumero and ConferirLinhaAcima work from.
    Db::Linha nova(const Money& valor, const QString& obs)
    {
        return Db::Linha{"PARCELA", {{"EMPRESA", 3}}, {{"VALOR", QVariant::fromValue(valor)}, {"OBS", obs}}, {{"VALOR", 2}}, "NUM"};
    }
};

// casas -1 compares exactly; a scale rounds the sent value first, so 12.505 matches 12.51 at 2
// places but not at -1. Trailing blanks are ignored, case is not, empty text equals NULL while
// Money does not, and a date equals the same day's midnight.
TEST(ValorConfere, ComparaComoOServidorGuarda)
{
    struct Caso {
        const char* nome;
        QVariant enviado, lido;
        int casas;
        bool confere;
    } casos[] = {
        {"texto vazio e NULL", QString(), QVariant(), -1, true},
        {"texto em branco e NULL", QStringLiteral(""), QVariant(QMetaType::fromType<QString>()), -1, true},
        {"brancos à direita", QStringLiteral("ABC"), QStringLiteral("ABC   "), -1, true},
        {"outro texto", QStringLiteral("ABC"), QStringLiteral("ABD"), -1, false},
        {"maiúsculas contam", QStringLiteral("abc"), QStringLiteral("ABC"), -1, false},
        {"valor na escala da coluna", QVariant::fromValue(Money::fromString(u"12.50")), QStringLiteral("12.5000"), 2, true},
        {"valor arredondado pela coluna", QVariant::fromValue(Money::fromString(u"12.505")), QStringLiteral("12.51"), 2, true},
        {"valor sem escala é exato", QVariant::fromValue(Money::fromString(u"12.505")), QStringLiteral("12.51"), -1, false},
        {"outro valor", QVariant::fromValue(Money::fromString(u"12.50")), QStringLiteral("12.49"), 2, false},
        {"valor e NULL", QVariant::fromValue(Money()), QVariant(), 2, false},
        {"inteiro e decimal", 7, QStringLiteral("7.00"), -1, true},
        {"data e data e hora", QDate(2026, 12, 14), QDateTime(QDate(2026, 12, 14), QTime(0, 0)), -1, true},
        {"outra data", QDate(2026, 12, 14), QDate(2026, 12, 15), -1, false},
        {"hora do datetime", QDateTime(QDate(2026, 12, 14), QTime(10, 0, 0, 1)), QDateTime(QDate(2026, 12, 14), QTime(10, 0, 0, 3)), -1, true},
    };
    for (const Caso& c : casos) EXPECT_EQ(Db::ValorConfere(c.enviado, c.lido, c.casas), c.confere) << c.nome;
}

TEST(ConferenciaSql, SoAceitaIdentificadores)
{
    QVariantMap p;
    EXPECT_THROW(Db::ConferenciaSql(Db::Linha{"PARCELA; drop table X", {{"NUM", 1}}, {{"OBS", "x"}}}, {}, &p), std::logic_error);
    EXPECT_THROW(Db::ConferenciaSql(Db::Linha{"PARCELA", {{"NUM", 1}}, {{"OBS=1 or 1", "x"}}}, {}, &p), std::logic_error);
    // What it reads back is never empty: a write sets something.
    EXPECT_THROW(Db::ConferenciaSql(Db::Linha{"PARCELA", {{"NUM", 1}}, {}}, {}, &p), std::logic_error);
    const QString sql = Db::ConferenciaSql(Db::Linha{"PARCELA", {{"NUM", 1}, {"EMPRESA", QVariant()}}, {{"OBS", "x"}}}, {}, &p);
    EXPECT_EQ(sql, "SELECT /*conferencia*/ OBS FROM PARCELA WHERE EMPRESA IS NULL AND NUM=:C0");
    EXPECT_EQ(p.value("C0"), 1);
}

TEST_F(ConferenciaServidor, UmaLinhaExistenteConfereCadaColunaEnviada)
{
    const Db::Linha l{"PARCELA", {{"NUM", 1}}, {{"VALOR", QVariant::fromValue(Money(10))}, {"OBS", QString()}}, {{"VALOR", 2}}};
    EXPECT_TRUE(Db::ConferirLinha(l).gravada);
    Db::Linha outra = l;
    outra.enviado["OBS"] = QStringLiteral("troca");
    EXPECT_FALSE(Db::ConferirLinha(outra).gravada);
    Db::Linha ausente = l;
    ausente.chave["NUM"] = 9;
    EXPECT_FALSE(Db::ConferirLinha(ausente).gravada);
    // The sixth field marks a deletion: it counts as written only when no row has the key, so NUM
    // 9 passes and NUM 1, which exists, fails.
    Db::Linha exclusao{"PARCELA", {{"NUM", 9}}, {}, {}, {}, true};
    EXPECT_TRUE(Db::ConferirLinha(exclusao).gravada);
    exclusao.chave["NUM"] = 1;
    EXPECT_FALSE(Db::ConferirLinha(exclusao).gravada);
}

// A lost insert's number is the one its token kept, never a like row read
// above a mark: row 1 holds the same values and is not this write.
TEST_F(ConferenciaServidor, UmaInsercaoPerdidaTemONumeroQueOTokenGuardou)
{
    const Money valor = Money::fromString(u"10.00");
    auto gravar = [&](const QString& obs) {
        const Db::Linha l = nova(valor, obs);
        // The envio carries what was sent and the mark from MarcaNumero; valor names
        // SCOPE_IDENTITY() as the number the insert answers with.
        Db::Envio envio{l.enviado, {}, Db::MarcaNumero(l)};
        envio.valor = QStringLiteral("SCOPE_IDENTITY()");
        return Db::Gravar("parcela|3", "a parcela", envio, [&] { return QVariant(inserir(3, valor, obs)); },
                          Db::ConferirLinhaAcima(l));
    };

    // Dropped before its commit: row 1 holds the same values, but below the mark.
    db.on("insert into PARCELA").dropped().once();
    // Row 1 matches the values but sits at or below the mark, so nothing is found and the error is
    // certain, not incerto.
    try {
        gravar(QString());
        FAIL() << "uma inserção que não ficou foi dada como gravada";
    } catch (const DbError& e) {
        EXPECT_FALSE(e.incerto()) << e.mensagem().toStdString();
    }

    // Committed, its answer lost: the token kept the number the server gave it, 2.
    db.on("insert into PARCELA").lost().valor(2).once();
    // The lost answer is reported through respostaPerdida, while valor still comes out as 2, the
    // number the server gave.
    const Db::Gravacao g = gravar(QString());
    EXPECT_TRUE(g.respostaPerdida);
    EXPECT_EQ(g.valor.toLongLong(), 2);

    // Committed, its answer lost and the read-back failing: kept unknown; the
    // same write pressed again is found and not sent again.
    db.on("insert into PARCELA").lost().valor(3).once();
    // The read-back itself fails once, so the outcome is unknown: Gravar throws and keeps
    // parcela|3 pending. The next call with the same key reports jaGravada with 3 and sends no
    // second insert.
    db.on("/*conferencia*/").error("deadlock").once();
    EXPECT_THROW(gravar("x"), DbError);
    EXPECT_TRUE(Db::HaPendente("parcela|3"));
    const int antes = db.committed("insert into PARCELA");
    const Db::Gravacao de_novo = gravar("x");
    EXPECT_TRUE(de_novo.jaGravada);
    EXPECT_EQ(de_novo.valor.toLongLong(), 3);
    EXPECT_EQ(db.committed("insert into PARCELA"), antes);
}

// A mark that cannot be read is a refusal: nothing was sent, whatever cut it short.
TEST_F(ConferenciaServidor, UmaMarcaQueNaoPodeSerLidaEUmaRecusa)
{
    // Whether the mark read is refused or cut short, the error is certain, no insert is sent and
    // no pending key is left.
    for (const bool cortada : {false, true}) {
        db.clearCalls();
        if (cortada)
            db.on("/*marca*/").lost().once();
        else
            db.on("/*marca*/").error("deadlock").once();
        try {
            const Db::Linha l = nova(Money(5), "y");
            Db::Envio envio{l.enviado, {}, Db::MarcaNumero(l)};
            envio.valor = QStringLiteral("SCOPE_IDENTITY()");
            Db::Gravar("parcela|3", "a parcela", envio,
                       [&] { return QVariant(inserir(3, Money(5), "y")); }, Db::ConferirLinhaAcima(l));
            FAIL() << "gravou sem a marca";
        } catch (const DbError& e) {
            EXPECT_FALSE(e.incerto()) << cortada;
        }
        EXPECT_TRUE(db.callsWith("insert into PARCELA").empty()) << cortada;
        EXPECT_FALSE(Db::HaPendente("parcela|3"));
    }
}

} // namespace
