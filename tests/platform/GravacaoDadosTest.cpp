// A write that says what it sets: the frame reads the rows before the write,
// sends nothing when they already hold it, never takes a row as it stood for
// the write, and keeps an unknown outcome in the workstation's journal so it
// outlives the program.
#include "platform/db/Escritas.h"
#include "platform/db/Conferencia.h"
#include "platform/db/DbError.h"
#include "platform/db/Escrita.h"
#include "platform/db/Pendencia.h"
#include "platform/db/SqlConnection.h"
#include "platform/db/SqlQuery.h"
#include "tests/support/ConexaoTeste.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/ServidorModelo.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A step only another peer tells (here, for the test, a count of rows).
DB_PASSO_DEVIDO("teste.obs.devida", "o teste conta as linhas de uma observação",
                [](const QVariantMap& p) {
                    const ResultSet r = Db::LeituraExecutar(QStringLiteral("SELECT COUNT(*) N FROM PARCELA WHERE OBS=:O"),
                                                            {{QStringLiteral("O"), p.value(QStringLiteral("OBS"))}});
                    return Db::Conferencia{!r.linhas.empty() && r.linhas.front().value(0).toInt() > 0, {}};
                });

struct GravacaoDados : ::testing::Test {
    FakeDatabase db;
    ScriptedResponder operador;
    ServidorModelo servidor{db};
    SqlConnection c{"ADOCExecut", specTeste()};
    QTemporaryDir pasta;
    bool conferenciaFalha = false;   // the read-back after the write fails once

    void SetUp() override
    {
        Db::DiarioFechar();
        Db::PendentesLimpar();
        LeitorDaConexao(&c);
        servidor.tabela("PARCELA", {"NUM", "EMPRESA", "VALOR", "OBS"}, "NUM",
                        {{{"NUM", 1}, {"EMPRESA", 3}, {"VALOR", QStringLiteral("10.00")}, {"OBS", QStringLiteral("a")}}});
        servidor.escrita("update PARCELA", [](ServidorModelo::Tabelas& t, const FakeCall& call) {
            t["PARCELA"].alterar([&](const QVariantMap& l) { return l.value("NUM") == call.binds.value(1); },
                                 {{"OBS", call.binds.value(0)}});
        });
        servidor.escrita("insert into PARCELA", [](ServidorModelo::Tabelas& t, const FakeCall& call) {
            t["PARCELA"].inserir({{"EMPRESA", 3}, {"VALOR", QStringLiteral("1.00")}, {"OBS", call.binds.value(0)}});
        });
    }
    void TearDown() override
    {
        Db::DiarioFechar();
        Db::PendentesLimpar();
        Db::LeitorDefinir({});
    }

    void alterar(int num, const QString& obs)
    {
        SqlQuery q(&c);
        q.setText("update PARCELA set OBS=:O where NUM=:N");
        q.setParam("O", obs);
        q.setParam("N", num);
        q.execSql();
    }
    Db::Gravacao gravarObs(const QString& obs, Db::Leitura leitura = {})
    {
        const Db::Linha l{"PARCELA", {{"NUM", 1}}, {{"OBS", obs}}};
        if (leitura.vazia()) leitura = l;
        leitura.lerAntes = true;
        return Db::Gravar("parcela|1", "a observação", Db::Envio{l.enviado, {}, {}},
                          [&] {
                              if (conferenciaFalha) db.on("/*conferencia*/").error("deadlock").once();
                              alterar(1, obs);
                              return QVariant();
                          },
                          leitura);
    }
    QString ultimaMensagem() const { return operador.texts().isEmpty() ? QString() : operador.texts().constLast(); }
};

TEST_F(GravacaoDados, RowsAlreadyHoldingWhatIsSentSendNothingAndSaySo)
{
    const Db::Gravacao g = gravarObs("a");
    EXPECT_TRUE(g.nadaMudou);
    EXPECT_TRUE(db.callsWith("update PARCELA").empty());
    EXPECT_EQ(ultimaMensagem(), QString::fromUtf8("A observação já está assim no servidor: nada foi alterado."));

    // Another value is sent, and read before it as it stood.
    EXPECT_FALSE(gravarObs("b").nadaMudou);
    EXPECT_EQ(db.committed("update PARCELA"), 1);
}

// A write that does more than its rows show is sent even when they hold the
// values; its lost answer is told by its own token, never taken from the row
// as it stood: dropped, it is not written; committed, it is.
TEST_F(GravacaoDados, ARowAsItStoodIsNeverTakenForTheWrite)
{
    Db::Leitura mais{Db::Linha{"PARCELA", {{"NUM", 1}}, {{"OBS", "a"}}}};
    mais.alemDasLinhas = QStringLiteral("o procedimento também refaz os totais");
    db.on("update PARCELA").dropped().once();
    try {
        gravarObs("a", mais);
        FAIL() << "uma gravação que não chegou foi dada como feita";
    } catch (const DbError& e) {
        EXPECT_FALSE(e.incerto());
        EXPECT_EQ(e.mensagem(), Db::MensagemNadaGravado("a observação"));
    }
    EXPECT_EQ(db.committed("update PARCELA"), 0);

    db.on("update PARCELA").lost().once();
    EXPECT_NO_THROW(gravarObs("a", mais));
    EXPECT_EQ(db.committed("update PARCELA"), 1);
    EXPECT_EQ(ultimaMensagem(), Db::MensagemGravadaAposQueda("a observação"));
    Db::DiarioFechar();
}

// The server still cannot tell at start: the outcome stays, nothing is sent,
// and the record's next move settles it.
TEST_F(GravacaoDados, AnOutcomeTheServerCannotTellAtStartStays)
{
    Db::DiarioAbrir(pasta.filePath("Pendencias.json"));
    db.on("update PARCELA").lost().once();
    conferenciaFalha = true;
    EXPECT_THROW(gravarObs("x"), DbError);
    conferenciaFalha = false;
    Db::DiarioRecarregar();
    db.on("/*conferencia*/").error("deadlock").once();
    EXPECT_EQ(Db::DiarioAcertar(), 1);
    EXPECT_TRUE(Db::HaPendente("parcela|1"));
    EXPECT_FALSE(Db::PendenteLer("parcela|1")->achada.has_value());
    const int antes = db.committed("update PARCELA");
    const Db::Gravacao g = gravarObs("x");
    EXPECT_TRUE(g.jaGravada);
    EXPECT_EQ(db.committed("update PARCELA"), antes);
}

// A record whose next move does more than tell (offers to remove a half-made
// customer) still gets the outcome the start settled, to act on it; one whose
// read-back asks more than the database is left whole to that move.
TEST_F(GravacaoDados, TheStartLeavesTheOutcomeToItsRecordsFollowUp)
{
    for (const bool soNoProximo : {false, true}) {
        SCOPED_TRACE(soNoProximo);
        Db::DiarioAbrir(pasta.filePath("Pendencias.json"));
        const QString obs = soNoProximo ? QStringLiteral("z") : QStringLiteral("y");
        const Db::Linha l{"PARCELA", {{"NUM", 1}}, {{"OBS", obs}}};
        Db::Envio envio{l.enviado, {}, {}};
        envio.acertarNoProximo = soNoProximo;
        EXPECT_THROW(Db::Gravar("parcela|1", "a observação", envio,
                                [&] {
                                    db.on("/*conferencia*/").error("deadlock").once();
                                    db.on("update PARCELA").lost().once();
                                    alterar(1, obs);
                                    return QVariant();
                                },
                                l),
                     DbError);
        Db::DiarioRecarregar();
        const int checagens = int(db.callsWith(kChecagemToken).size());
        EXPECT_EQ(Db::DiarioAcertar(), soNoProximo ? 1 : 0);
        EXPECT_EQ(int(db.callsWith(kChecagemToken).size()), checagens + (soNoProximo ? 0 : 1));
        EXPECT_TRUE(Db::HaPendente("parcela|1"));
        // Its record's move gets what the server held.
        const std::optional<Db::Anterior> a = Db::Acertar("parcela|1");
        ASSERT_TRUE(a.has_value());
        EXPECT_TRUE(a->gravada);
        EXPECT_EQ(a->enviado.value("OBS").toString(), obs);
        EXPECT_FALSE(Db::HaPendente("parcela|1"));
        Db::DiarioFechar();
    }
}

// An owed step is data: its parameters go to the journal, and after a
// restart its declared settling tells it at the record's move, never at the start.
TEST_F(GravacaoDados, AnOwedStepIsKeptAsDataAndSettledAtItsRecordsMove)
{
    Db::DiarioAbrir(pasta.filePath("Pendencias.json"));
    servidor.contagem("COUNT(*) N FROM PARCELA", "PARCELA", "N",
                      [](const QVariantMap& l, const FakeCall& c) { return l.value("OBS") == c.binds.value(0); });
    Db::DevidoGuardar("parcela|a", "a parcela", {{"OBS", "a"}}, "parcela 1", Db::Devido{"teste.obs.devida", {{"OBS", "a"}}});
    Db::DevidoGuardar("nota|123|1", QStringLiteral("o cancelamento da nota fiscal"), {{"OBS", "b"}},
                      QString::fromUtf8("nota 123 série 1"), Db::Devido{"teste.obs.devida", {{"OBS", "b"}}});
    Db::DiarioRecarregar();
    db.clearCalls();
    EXPECT_EQ(Db::DiarioAcertar(), 2);
    EXPECT_TRUE(db.callsWith("FROM PARCELA").empty());
    // The start names each step left to its record, as the entry holds it,
    // not only how many there are.
    const QString dito = operador.texts().join('\n');
    EXPECT_TRUE(dito.contains(QString::fromUtf8("\n- A parcela, parcela 1\n- O cancelamento da nota fiscal, nota 123 série 1")))
        << qPrintable(dito);
    EXPECT_FALSE(dito.contains(Db::MensagemAindaDesconhecidasNaPartida(2))) << qPrintable(dito);
    Db::Acertar("nota|123|1");
    EXPECT_EQ(Db::PendenteLer("parcela|a")->devido.nome, "teste.obs.devida");
    const std::optional<Db::Anterior> a = Db::Acertar("parcela|a");
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->gravada);
    EXPECT_FALSE(Db::HaPendente("parcela|a"));

    // A step nobody declared is a fault of the code.
    EXPECT_THROW(Db::DevidoGuardar("x", "x", {{"A", 1}}, {}, Db::Devido{"ninguem", {}}), std::logic_error);
}

// What an older program kept under a named read-back this one no longer has:
// with its token, the token tells it; without, nothing can, so the start
// says so once and it no longer holds its record.
TEST_F(GravacaoDados, AnOlderProgramsNamedReadBackIsSettledByItsTokenOrToldOnce)
{
    const QString arquivo = pasta.filePath("Pendencias.json");
    Db::DiarioAbrir(arquivo);
    db.on("update PARCELA").lost().once();
    db.on(kChecagemToken).error("deadlock").once();
    EXPECT_THROW(gravarObs("b"), DbError);
    Db::DiarioFechar();
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QJsonArray itens = QJsonDocument::fromJson(f.readAll()).array();
    f.close();
    ASSERT_EQ(itens.size(), 1);
    QJsonObject comToken = itens.at(0).toObject();
    comToken["tipo"] = "venda.antiga";
    comToken["linhas"] = QJsonArray();
    itens[0] = comToken;
    itens.append(QJsonObject{{"registro", "parcela|velha"}, {"oQue", "a parcela"}, {"documento", "documento 9"},
                             {"enviado", QJsonObject{{"OBS", "velha"}}}, {"tipo", "venda.antiga"}, {"parametros", QJsonObject()}});
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QJsonDocument(itens).toJson());
    f.close();

    Db::DiarioAbrir(arquivo);
    Db::DiarioRecarregar();
    operador.clear();
    EXPECT_EQ(Db::DiarioAcertar(), 0);
    const QString dito = operador.texts().join('\n');
    EXPECT_TRUE(dito.contains(Db::MensagemAnterior("a observação", {}, true))) << dito.toStdString();
    EXPECT_TRUE(dito.contains(Db::MensagemSemConferencia("a parcela", "documento 9"))) << dito.toStdString();
    EXPECT_FALSE(Db::HaPendente("parcela|velha"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("parcela|velha"));
}

TEST(CasasColuna, OneTableForTheColumnsPlaces)
{
    EXPECT_EQ(Db::CasasColuna("SAIDPRODVALDESC"), 4);
    EXPECT_EQ(Db::CasasColuna("saidprodquant"), 3);
    EXPECT_EQ(Db::CasasColuna("NAOEXISTE"), -1);
    // A row's read-back takes the table's places when it names none.
    EXPECT_TRUE(Db::ValorConfere(QVariant::fromValue(Money::fromString(u"1.23456")), QStringLiteral("1.2346"),
                                 Db::CasasColuna("SAIDPRODVALDESC")));
}

} // namespace

namespace {

// A text the column cannot keep as typed is compared as the server stored it,
// so a committed note with an emoji is not read back as "não foi gravado".
TEST(TextoComoServidor, ComparesTextAsTheColumnKeepsIt)
{
    struct Caso {
        const char* nome;
        QString enviado, lido;
        int tamanho;
        bool confere;
    } casos[] = {
        {"acentos cabem", QString::fromUtf8("Conceição ç ã €"), QString::fromUtf8("Conceição ç ã €"), -1, true},
        {"emoji vira ?", QString::fromUtf8("ok 😀"), QStringLiteral("ok ??"), -1, true},
        {"emoji não é o texto como digitado", QString::fromUtf8("ok 😀"), QString::fromUtf8("ok 😀"), -1, false},
        {"cortado no tamanho", QStringLiteral("abcdef"), QStringLiteral("abcd"), 4, true},
        {"o corte não esconde outro texto", QStringLiteral("abcdef"), QStringLiteral("abce"), 4, false},
    };
    for (const Caso& c : casos) EXPECT_EQ(Db::ValorConfere(c.enviado, c.lido, -1, c.tamanho), c.confere) << c.nome;
}

// The tests' server model keeps a row as its columns do, by the same table.
TEST(TextoComoServidor, TheServerModelStoresWhatAColumnStores)
{
    const Db::EscopoGravar canal;   // the channel itself: its writes run as inside the frame, with no token
    FakeDatabase db;
    ServidorModelo servidor{db};
    ServidorModelo::Tabela& t = servidor.tabela("NOTA", {"NUM", "OBS", "NFVALTOT"}, "NUM");
    t.tamanhos.insert("OBS", 5);
    servidor.escrita("insert into NOTA", [](ServidorModelo::Tabelas& tabs, const FakeCall& c) {
        tabs["NOTA"].inserir({{"OBS", c.binds.value(0)}, {"NFVALTOT", c.binds.value(1)}});
    });
    SqlConnection conexao{"ADOCExecut", specTeste()};
    SqlQuery q(&conexao);
    q.setText("insert into NOTA (OBS, NFVALTOT) values (:O, :V)");
    q.setParam("O", QString::fromUtf8("ok 😀 e mais"));
    q.setParam("V", QStringLiteral("100.005"));
    q.execSql();
    const std::vector<QVariantMap> linhas = servidor.estado()["NOTA"].linhas;
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_EQ(linhas.front().value("OBS").toString(), QStringLiteral("ok ??"));
    // Ties away from zero, as the server rounds a decimal.
    EXPECT_EQ(linhas.front().value("NFVALTOT").toString(), QStringLiteral("100.01"));
}

} // namespace
