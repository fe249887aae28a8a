// A write's outcome after a lost answer comes from its token: the batch
// commits the token in its own transaction, and the check's blocked insert
// of the same token tells written (a key violation) from not written, for good.
#include "platform/db/Conferencia.h"
#include "platform/db/DbError.h"
#include "platform/db/Escrita.h"
#include "platform/db/Escritas.h"
#include "platform/db/Gravacao.h"
#include "platform/db/Pendencia.h"
#include "platform/db/SqlConnection.h"
#include "platform/db/SqlQuery.h"
#include "platform/db/StoredProc.h"
#include "tests/support/ConexaoTeste.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kOQue = QStringLiteral("o lançamento");

struct GravacaoToken : ::testing::Test {
    FakeDatabase db;
    ScriptedResponder operador;
    SqlConnection c{"ADOCExecut", specTeste()};
    QTemporaryDir pasta;

    void SetUp() override
    {
        Db::DiarioFechar();
        Db::PendentesLimpar();
        LeitorDaConexao(&c);
    }
    void TearDown() override
    {
        Db::DiarioFechar();
        Db::PendentesLimpar();
        Db::LeitorDefinir({});
        Db::GravacaoTabelaDefinir(true);
    }
    // One write of a till entry: one statement, as a screen sends it.
    Db::Gravacao lancar(int doc, const QString& valorSql = {})
    {
        Db::Envio envio{{{QStringLiteral("DOC"), doc}}, QStringLiteral("documento %1").arg(doc), {}};
        envio.valor = valorSql;
        return Db::Gravar(QStringLiteral("caixa|1"), kOQue, envio,
                          [&] {
                              SqlQuery q(&c);
                              q.setText(QStringLiteral("DECLARE @COD int = %1;\nINSERT INTO CAIXA_LANC(DOC) VALUES(@COD);").arg(doc));
                              q.execSql();
                              return QVariant(doc);
                          },
                          Db::Leitura{});
    }
    QString mensagemDe(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const DbError& e) {
            return e.mensagem();
        }
        return {};
    }
};

TEST_F(GravacaoToken, OInvolucroVaiInteiroEOFalsoComoOServidorGuarda)
{
    const QString token = Db::GravacaoNovoToken();
    const QString lote = QStringLiteral("DECLARE @CHE char(1) = ?;\nEXEC @RETURN_VALUE = [VENDA_FINAL] @CHE = @CHE OUTPUT;");
    const QString envolvido = Db::GravacaoEnvolver(lote, QStringLiteral("SELECT @CHE AS [CHE];"), true, token, QStringLiteral("@CHE"));
    Db::GravacaoEnvolvida g;
    QString erro;
    ASSERT_TRUE(Db::GravacaoDesembrulhar(envolvido, &g, &erro)) << qPrintable(erro);
    EXPECT_EQ(g.lote, lote + QStringLiteral("\nSELECT @CHE AS [CHE];"));
    EXPECT_EQ(g.token, token);
    EXPECT_EQ(g.valorSql, QStringLiteral("@CHE"));
    // The answer after the mark goes after the transaction's end.
    EXPECT_GT(envolvido.indexOf(QStringLiteral("SELECT @CHE AS [CHE];")), envolvido.indexOf(QStringLiteral("END CATCH; /*gravacao*/")));
    EXPECT_LT(envolvido.indexOf(QStringLiteral("INSERT INTO BALCAO_GRAVACAO")), envolvido.indexOf(lote));

    // Malformed wrappers are errors, never taken for a plain batch.
    struct Caso {
        const char* nome;
        QString texto;
    };
    QString semFim = envolvido;
    semFim.replace(QStringLiteral("END CATCH; /*gravacao*/"), QStringLiteral("END CATCH;"));
    QString outroToken = envolvido;
    outroToken.replace(QStringLiteral("WHERE TOKEN='") + token, QStringLiteral("WHERE TOKEN='") + Db::GravacaoNovoToken());
    QString duasVezes = envolvido + QStringLiteral("\n") + envolvido.section(QLatin1Char('\n'), -8);
    const Caso casos[] = {
        {"sem o fim", semFim},
        {"valor de outro token", outroToken},
        {"token malformado", QString(envolvido).replace(token, QStringLiteral("X"))},
        {"fim repetido", duasVezes},
        {"marca solta", QStringLiteral("UPDATE A SET B=1 /*gravacao*/")},
    };
    for (const Caso& k : casos) {
        erro.clear();
        EXPECT_FALSE(Db::GravacaoDesembrulhar(k.texto, &g, &erro)) << k.nome;
        EXPECT_FALSE(erro.isEmpty()) << k.nome;
    }
    erro.clear();
    EXPECT_FALSE(Db::GravacaoDesembrulhar(QStringLiteral("UPDATE A SET B=1"), &g, &erro));
    EXPECT_TRUE(erro.isEmpty());
    // With an answer or without, a procedure's own rollback (266) is never
    // let through: it is the refusal the frame tells.
    const QString semResposta = Db::GravacaoEnvolver(QStringLiteral("UPDATE A SET B=1"), {}, false, token, {});
    EXPECT_TRUE(semResposta.endsWith(QStringLiteral("THROW 59266, @BALCAO_RECUSA, 1;\nEND CATCH; /*gravacao*/\nIF @BALCAO_XA = 0 SET XACT_ABORT OFF; /*gravacao*/")))
        << qPrintable(semResposta);
    EXPECT_TRUE(envolvido.contains(QStringLiteral(
        "THROW 59266, @BALCAO_RECUSA, 1;\nEND CATCH; /*gravacao*/\nIF @BALCAO_XA = 0 SET XACT_ABORT OFF; /*gravacao*/\nSELECT @CHE AS [CHE];")));
    ASSERT_TRUE(Db::GravacaoDesembrulhar(semResposta, &g, &erro)) << qPrintable(erro);
    EXPECT_EQ(g.lote, QStringLiteral("UPDATE A SET B=1"));
    EXPECT_TRUE(g.valorSql.isEmpty());
    EXPECT_TRUE(g.recusaSql.isEmpty());

    // A verdict: kept in the token's row inside the transaction, told after the commit, before the answer.
    const QString comVeredito = Db::GravacaoEnvolver(lote, QStringLiteral("SELECT @CHE AS [CHE];"), true, token, QStringLiteral("@COD"),
                                                     QStringLiteral("@CHE='N'"), QStringLiteral("@MEN"));
    ASSERT_TRUE(Db::GravacaoDesembrulhar(comVeredito, &g, &erro)) << qPrintable(erro);
    EXPECT_EQ(g.lote, lote + QStringLiteral("\nSELECT @CHE AS [CHE];"));
    EXPECT_EQ(g.valorSql, QStringLiteral("@COD"));
    EXPECT_EQ(g.recusaSql, QStringLiteral("@CHE='N'"));
    EXPECT_EQ(g.mensagemSql, QStringLiteral("@MEN"));
    const auto antes = [&](const QString& a, const QString& b) { return comVeredito.indexOf(a) < comVeredito.indexOf(b); };
    EXPECT_TRUE(antes(QStringLiteral("SET SITUACAO='R'"), QStringLiteral("COMMIT TRANSACTION")));
    EXPECT_TRUE(antes(QStringLiteral("END CATCH; /*gravacao*/"), QStringLiteral("THROW 59001")));
    EXPECT_TRUE(antes(QStringLiteral("THROW 59001"), QStringLiteral("SELECT @CHE AS [CHE];")));
    QString outraRecusa = comVeredito;
    outraRecusa.replace(QStringLiteral("VALOR=LEFT(@BALCAO_RECUSA,400) WHERE TOKEN='") + token,
                        QStringLiteral("VALOR=LEFT(@BALCAO_RECUSA,400) WHERE TOKEN='") + Db::GravacaoNovoToken());
    QString semAviso = comVeredito;
    semAviso.remove(QStringLiteral("\nIF @BALCAO_RECUSA IS NOT NULL THROW 59001, @BALCAO_RECUSA, 1; /*gravacao*/"));
    for (const QString& t : {outraRecusa, semAviso}) {
        erro.clear();
        EXPECT_FALSE(Db::GravacaoDesembrulhar(t, &g, &erro));
        EXPECT_FALSE(erro.isEmpty());
    }
    // A batch that names the wrapper's own variable is refused, never wrapped as the caller's.
    erro.clear();
    EXPECT_FALSE(Db::GravacaoDesembrulhar(Db::GravacaoEnvolver(QStringLiteral("SET @BALCAO_RECUSA=NULL"), {}, false, token, {}), &g, &erro));
    EXPECT_THROW(Db::GravacaoEnvolver(lote, {}, false, token, {}, {}, QStringLiteral("@MEN")), std::logic_error);
}

// A refusal is part of the write's outcome: told in the server's words, the
// answer come or lost, never "gravado"; what the procedure did before
// refusing stays, as the shop's database expects.
TEST_F(GravacaoToken, ARecusaEParteDoDesfecho)
{
    struct Caso {
        const char* nome;
        std::map<QString, QVariant> saidas;
        bool perdida;        // the answer is lost after the commit
        bool propriaVolta;   // the procedure rolls back its own transaction
        QString esperado;    // what the operator reads ("": accepted)
    };
    const QString oQue = QStringLiteral("a inclusão do item");
    const QString faturado = QString::fromUtf8("Item já faturado");
    const Caso casos[] = {
        {"aceita", {{"CHE", "S"}, {"MEN", ""}}, false, false, {}},
        {"aceita, resposta perdida", {{"CHE", "S"}, {"MEN", ""}}, true, false, Db::MensagemGravadaAposQueda(oQue)},
        {"recusada com palavras", {{"CHE", "N"}, {"MEN", faturado}}, false, false, faturado},
        {"recusada em minúscula e com brancos", {{"CHE", "n "}, {"MEN", faturado}}, false, false, faturado},
        {"recusada sem palavras", {{"CHE", "N"}, {"MEN", ""}}, false, false, Db::MensagemRecusa(oQue, {}, false)},
        {"recusada, resposta perdida: as palavras vêm do token", {{"CHE", "N"}, {"MEN", faturado}}, true, false,
         Db::MensagemRecusa(oQue, faturado, true)},
        {"recusada sem palavras, resposta perdida", {{"CHE", "N"}}, true, false, Db::MensagemRecusa(oQue, {}, true)},
        {"desfez a própria transação", {{"CHE", "N"}, {"MEN", faturado}}, false, true, faturado},
        {"desfez a própria transação, resposta perdida", {{"CHE", "N"}, {"MEN", faturado}}, true, true,
         Db::MensagemNadaGravado(oQue)},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        db.clearCalls();
        db.clearRules();
        operador.clear();
        FakeRule& r = db.proc(QStringLiteral("SP_VENDA_PRODUTO")).outputs(k.saidas).affected(1);
        if (k.propriaVolta) r.ownRollback();
        if (k.perdida) r.lost();
        r.once();
        StoredProc sp(&c, QStringLiteral("SP_VENDA_PRODUTO"));
        sp.entrada(QStringLiteral("PRO"), ParamTipo::Integer).resposta();
        sp.set(QStringLiteral("PRO"), 3);
        Db::Envio envio{{{QStringLiteral("PRO"), 3}}, {}, {}};
        envio.veredito = Db::Veredito{QStringLiteral("@CHE='N'"), QStringLiteral("@MEN")};
        bool recusada = false, incerta = false;
        const QString msg = mensagemDe([&] {
            try {
                Db::Gravar(QStringLiteral("venda|1"), oQue, envio,
                           [&] {
                               sp.executar();
                               return QVariant();
                           },
                           Db::Leitura{});
            } catch (const DbError& e) {
                recusada = e.recusada();
                incerta = e.incerto();
                throw;
            }
        });
        const QString dito = msg.isEmpty() ? operador.texts().join('|') : msg;
        EXPECT_EQ(dito, k.esperado);
        // Nothing says "gravado" before a refusal.
        if (!msg.isEmpty()) {
            EXPECT_TRUE(operador.texts().isEmpty()) << qPrintable(operador.texts().join('|'));
            EXPECT_FALSE(incerta);
        }
        EXPECT_EQ(recusada, !msg.isEmpty() && !(k.propriaVolta && k.perdida));
        // A verdict's refusal keeps what the procedure did; its own rollback keeps nothing.
        const bool mantida = !k.propriaVolta;
        EXPECT_EQ(db.committed(QStringLiteral("SP_VENDA_PRODUTO")), mantida ? 1 : 0);
        const FakeCall chamada = db.callsTo(QStringLiteral("SP_VENDA_PRODUTO")).at(0);
        const bool refusedByVerdict = !msg.isEmpty() && !k.propriaVolta;
        // Its own rollback takes the token with it (the check then blocks it: 'B').
        const QString situacao = db.tokenSituacao(chamada.token);
        if (k.propriaVolta) EXPECT_TRUE(situacao.isEmpty() || situacao == u"B") << qPrintable(situacao);
        else EXPECT_EQ(situacao, refusedByVerdict ? QStringLiteral("R") : QStringLiteral("G"));
    }
}

TEST_F(GravacaoToken, CadaDesfechoVemDoToken)
{
    struct Caso {
        const char* nome;
        std::function<void(FakeRule&)> falha;
        bool gravada;   // the server holds the write at the end of the first move
    };
    const Caso casos[] = {
        {"gravada, resposta perdida", [](FakeRule& r) { r.lost().once(); }, true},
        {"caiu antes de confirmar", [](FakeRule& r) { r.dropped().once(); }, false},
        {"tempo esgotado antes de confirmar", [](FakeRule& r) { r.dropped(QStringLiteral("HYT00")).once(); }, false},
        {"confirmaria tarde: a conferência ganha", [](FakeRule& r) { r.commitsLate().once(); }, false},
    };
    int doc = 10;
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        db.clearCalls();
        operador.clear();
        ++doc;
        k.falha(db.on(QStringLiteral("INSERT INTO CAIXA_LANC")));
        const QString msg = mensagemDe([&] {
            const Db::Gravacao g = lancar(doc, QStringLiteral("@COD"));
            EXPECT_TRUE(g.respostaPerdida);
            EXPECT_EQ(g.valor.toInt(), doc);   // from the token's row, written in the same transaction
        });
        const std::vector<FakeCall> escritas = db.callsWith(QStringLiteral("INSERT INTO CAIXA_LANC"));
        ASSERT_EQ(escritas.size(), 1u);
        EXPECT_EQ(escritas[0].sql, QStringLiteral("DECLARE @COD int = %1;\nINSERT INTO CAIXA_LANC(DOC) VALUES(@COD);").arg(doc));
        const QString token = escritas[0].token;
        ASSERT_FALSE(token.isEmpty());
        // One check: the token inserted as blocked.
        const std::vector<FakeCall> checagens = db.callsWith(QStringLiteral("/*conferencia*/"));
        ASSERT_FALSE(checagens.empty());
        EXPECT_EQ(checagens[0].sql, Db::GravacaoConferenciaSql(token));
        EXPECT_EQ(db.committed(QStringLiteral("INSERT INTO CAIXA_LANC")), k.gravada ? 1 : 0);
        EXPECT_EQ(db.tokenSituacao(token), k.gravada ? QStringLiteral("G") : QStringLiteral("B"));
        if (k.gravada) {
            EXPECT_TRUE(msg.isEmpty()) << qPrintable(msg);
            EXPECT_EQ(operador.last(), Db::MensagemGravadaAposQueda(kOQue));
            continue;
        }
        EXPECT_EQ(msg, Db::MensagemNadaGravado(kOQue));
        EXPECT_FALSE(Db::HaPendente(QStringLiteral("caixa|1")));
        // The operator's retry is a new attempt with a new token, and it goes.
        EXPECT_EQ(lancar(doc).valor.toInt(), doc);
        const std::vector<FakeCall> depois = db.callsWith(QStringLiteral("INSERT INTO CAIXA_LANC"));
        ASSERT_EQ(depois.size(), 2u);
        EXPECT_NE(depois[1].token, token);
        EXPECT_EQ(db.committed(QStringLiteral("INSERT INTO CAIXA_LANC")), 1);
    }
}

// The blocked token can never be written: a write that still carried it
// (its batch arriving after the check) is refused whole.
TEST_F(GravacaoToken, OTokenBloqueadoRecusaAEscritaQueChegaDepois)
{
    const QString token = Db::GravacaoNovoToken();
    Db::LeituraExecutar(Db::GravacaoConferenciaSql(token), {});   // the check, first
    SqlQuery q(&c);
    q.setText(QStringLiteral("UPDATE CAIXA SET SALDO=1"));
    try {
        const Db::EscopoGravar escopo(token);
        q.execSql();
        FAIL() << "a write whose token was blocked went through";
    } catch (const DbError& e) {
        EXPECT_TRUE(Db::ChaveDuplicada(e)) << qPrintable(e.codigo());
        EXPECT_FALSE(e.incerto());
    }
    EXPECT_EQ(db.committed(QStringLiteral("UPDATE CAIXA")), 0);
    EXPECT_FALSE(Db::GravacaoConferir(token).gravada);
}

// The batch shapes the program sends keep working inside the token's
// transaction, and the token shares their fate.
TEST_F(GravacaoToken, OsLotesDoProgramaDentroDaTransacaoDoToken)
{
    // A batch with its own transaction: nested BEGIN/COMMIT only count down.
    {
        db.on(QStringLiteral("UPDATE SAIDA")).lost().once();
        const QString msg = mensagemDe([&] {
            Db::Gravar(QStringLiteral("venda|1"), QStringLiteral("a venda"), Db::Envio{{{QStringLiteral("X"), 1}}, {}, {}},
                       [&] {
                           SqlQuery q(&c);
                           q.setText(QStringLiteral("SET XACT_ABORT ON;\nBEGIN TRANSACTION;\nUPDATE SAIDA SET X=1;\nUPDATE PARCSAIDA SET Y=1;\nCOMMIT TRANSACTION;"));
                           q.execSql();
                           return QVariant();
                       },
                       Db::Leitura{});
        });
        EXPECT_TRUE(msg.isEmpty()) << qPrintable(msg);
        EXPECT_EQ(db.committed(QStringLiteral("UPDATE SAIDA")), 1);
    }
    // A procedure with no answer of its own that rolls back: the server's 266
    // is a refusal the operator sees, never a silent success.
    {
        db.clearCalls();
        db.proc(QStringLiteral("VENDA_CANCELAR")).ownRollback().once();
        StoredProc sp(&c, QStringLiteral("VENDA_CANCELAR"));
        sp.entrada(QStringLiteral("PED"), ParamTipo::Integer);
        sp.set(QStringLiteral("PED"), 9);
        try {
            Db::Gravar(QStringLiteral("venda|9"), QStringLiteral("o cancelamento"), Db::Envio{{{QStringLiteral("PED"), 9}}, {}, {}},
                       [&] {
                           sp.executar();
                           return QVariant();
                       },
                       Db::Leitura{});
            ADD_FAILURE() << "a rolled back procedure was taken for done";
        } catch (const DbError& e) {
            EXPECT_FALSE(e.incerto());
            EXPECT_TRUE(e.recusada());
            EXPECT_EQ(e.mensagem(), Db::MensagemRecusa(QStringLiteral("o cancelamento"), {}, false));
        }
        EXPECT_EQ(db.committed(QStringLiteral("VENDA_CANCELAR")), 0);
    }
}

// The check failing leaves the outcome unknown, with its token in the
// journal: nothing is sent again while the server cannot tell, and the
// program started again settles it from the same token.
TEST_F(GravacaoToken, AConferenciaQueFalhaGuardaOTokenNoDiario)
{
    const QString arquivo = pasta.filePath(QStringLiteral("Pendencias.json"));
    Db::DiarioAbrir(arquivo);
    db.on(QStringLiteral("INSERT INTO CAIXA_LANC")).lost().once();
    db.on(QStringLiteral("/*conferencia*/")).dropped().then().dropped().once();
    const QString msg = mensagemDe([&] { lancar(7); });
    EXPECT_EQ(msg, Db::MensagemDesfechoDesconhecido(kOQue));
    const QString token = db.callsWith(QStringLiteral("INSERT INTO CAIXA_LANC")).at(0).token;
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains(token.toUtf8()));

    // The next move: the check fails again, nothing is sent.
    EXPECT_EQ(mensagemDe([&] { lancar(7); }), Db::MensagemAindaDesconhecido(kOQue));
    EXPECT_EQ(db.callsWith(QStringLiteral("INSERT INTO CAIXA_LANC")).size(), 1u);

    // Started again: the journal's token settles it, written, told once. What
    // the operator does after is a new move: told nothing more, it goes.
    Db::DiarioRecarregar();
    EXPECT_EQ(Db::DiarioAcertar(), 0);
    EXPECT_TRUE(operador.last().contains(QStringLiteral("foi gravado"))) << qPrintable(operador.last());
    const qsizetype ditos = operador.texts().size();
    const Db::Gravacao g = lancar(7);
    EXPECT_FALSE(g.jaGravada);
    EXPECT_EQ(operador.texts().size(), ditos);
    EXPECT_EQ(db.callsWith(QStringLiteral("INSERT INTO CAIXA_LANC")).size(), 2u);
    EXPECT_EQ(db.committed(QStringLiteral("INSERT INTO CAIXA_LANC")), 2);
}

// A refusal whose answer was lost and whose check failed is settled later
// as a refusal, in the server's words: at the program's start, or at the
// record's next move; never "foi gravado".
TEST_F(GravacaoToken, UmaRecusaAcertadaDepoisEDitaRecusada)
{
    const QString faturado = QString::fromUtf8("Item já faturado");
    for (const bool naPartida : {true, false}) {
        SCOPED_TRACE(naPartida ? "na partida" : "no próximo passo");
        db.clearCalls();
        db.clearRules();
        operador.clear();
        Db::DiarioAbrir(pasta.filePath(QStringLiteral("Pendencias-%1.json").arg(naPartida)));
        db.proc(QStringLiteral("SP_VENDA_PRODUTO")).outputs({{"CHE", "N"}, {"MEN", faturado}}).lost().once();
        db.on(QStringLiteral("/*conferencia*/")).dropped().once();
        StoredProc sp(&c, QStringLiteral("SP_VENDA_PRODUTO"));
        sp.entrada(QStringLiteral("PRO"), ParamTipo::Integer).resposta();
        sp.set(QStringLiteral("PRO"), 3);
        Db::Envio envio{{{QStringLiteral("PRO"), 3}}, QStringLiteral("produto 3"), {}};
        envio.veredito = Db::Veredito{QStringLiteral("@CHE='N'"), QStringLiteral("@MEN")};
        const auto gravar = [&] {
            return mensagemDe([&] {
                Db::Gravar(QStringLiteral("venda|1"), QStringLiteral("a inclusão do item"), envio,
                           [&] {
                               sp.executar();
                               return QVariant();
                           },
                           Db::Leitura{});
            });
        };
        EXPECT_EQ(gravar(), Db::MensagemDesfechoDesconhecido(QStringLiteral("a inclusão do item")));
        Db::DiarioRecarregar();
        const QString recusada = QString::fromUtf8("A inclusão do item anterior, produto 3, foi recusado(a) pelo servidor: ") + faturado;
        if (naPartida) {
            EXPECT_EQ(Db::DiarioAcertar(), 0);
            EXPECT_TRUE(operador.last().contains(recusada)) << qPrintable(operador.last());
            EXPECT_FALSE(Db::HaPendente(QStringLiteral("venda|1")));
        } else {
            // The next move tells it, and the new attempt goes out as its own write.
            gravar();
            EXPECT_EQ(operador.texts().value(0), recusada);
            EXPECT_EQ(db.callsTo(QStringLiteral("SP_VENDA_PRODUTO")).size(), 2u);
        }
        EXPECT_FALSE(operador.texts().join('|').contains(QStringLiteral("foi gravado")));
        Db::DiarioFechar();
        Db::PendentesLimpar();
    }
}

TEST_F(GravacaoToken, SemATabelaNadaEEnviado)
{
    Db::GravacaoTabelaDefinir(false);
    EXPECT_EQ(mensagemDe([&] { lancar(1); }), Db::MensagemGravacaoSemTabela());
    EXPECT_TRUE(db.callsWith(QStringLiteral("CAIXA_LANC")).empty());
}

TEST_F(GravacaoToken, UmGravarEnviaUmLoteDeEscrita)
{
    const QByteArray ambiente = qgetenv("BALCAO_ESCRITAS_FORA");
    qputenv("BALCAO_ESCRITAS_FORA", "lista");
    Db::Gravar(QStringLiteral("caixa|1"), kOQue, Db::Envio{{{QStringLiteral("DOC"), 1}}, {}, {}},
               [&] {
                   SqlQuery q(&c);
                   q.setText(QStringLiteral("INSERT INTO CAIXA_LANC(DOC) VALUES(1)"));
                   q.execSql();
                   q.setText(QStringLiteral("UPDATE CAIXA SET SALDO=SALDO+1"));
                   q.execSql();
                   return QVariant();
               },
               Db::Leitura{});
    if (ambiente.isNull()) qunsetenv("BALCAO_ESCRITAS_FORA");
    else qputenv("BALCAO_ESCRITAS_FORA", ambiente);
    ASSERT_FALSE(db.escritasFora().isEmpty());
    EXPECT_TRUE(db.escritasFora().last().startsWith(QStringLiteral("Segunda escrita no mesmo Db::Gravar (UPDATE CAIXA)")))
        << qPrintable(db.escritasFora().last());
    EXPECT_FALSE(db.callsWith(QStringLiteral("INSERT INTO CAIXA_LANC")).at(0).token.isEmpty());
    EXPECT_TRUE(db.callsWith(QStringLiteral("UPDATE CAIXA")).at(0).token.isEmpty());
}

// The token table is in the shop's database: a write inside Db::Gravar to
// another database cannot carry it, so its lost answer is unknown, never
// "not written"; one the allowed list does not name is also a write outside
// the frame, and an allowed one (a relay to the central database) is not.
TEST_F(GravacaoToken, OutroBancoNaoLevaToken)
{
    const QByteArray ambiente = qgetenv("BALCAO_ESCRITAS_FORA");
    qputenv("BALCAO_ESCRITAS_FORA", "lista");
    ConnectionSpec outro = specTeste();
    outro.database = QStringLiteral("central");
    Db::GravacaoBancoDefinir(specTeste().server, specTeste().database);
    SqlConnection central{"ADOCentral", outro};
    struct Caso {
        const char* sql;
        bool fora;   // told as a write outside the frame
    };
    for (const Caso& c : {Caso{"exec sp_central_gravar 1,'{}'", true}, Caso{"exec sp_import_cliente_json 1,'{}'", false}}) {
        SCOPED_TRACE(c.sql);
        Db::EscritasForaLimpar();
        db.clearCalls();
        const auto importar = [&] {
            return Db::Gravar(QStringLiteral("cliente|1"), QStringLiteral("o cliente"), Db::Envio{{{QStringLiteral("C"), 1}}, {}, {}},
                              [&] {
                                  SqlQuery q(&central);
                                  q.setText(QString::fromUtf8(c.sql));
                                  q.execSql();
                                  return QVariant();
                              },
                              Db::Leitura{});
        };
        const QString proc = QString::fromUtf8(c.sql).section(QLatin1Char(' '), 1, 1);
        importar();
        // Its answer lost: no token can tell it, so it is unknown, never "not written".
        db.on(proc).lost().once();
        try {
            importar();
            ADD_FAILURE() << "a lost write without its token was told done";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.incerto());
            EXPECT_EQ(e.mensagem(), Db::MensagemDesfechoSemConferencia(QStringLiteral("o cliente")));
        }
        EXPECT_TRUE(db.callsWith(QStringLiteral("'B') /*conferencia*/")).empty());
        // Nothing is held back for it, as the message says: the next press sends.
        db.clearCalls();
        importar();
        EXPECT_EQ(db.callsWith(proc).size(), 1u);
        EXPECT_TRUE(db.callsWith(proc).at(0).token.isEmpty());
        EXPECT_EQ(!db.escritasFora().isEmpty(), c.fora);
        if (c.fora && !db.escritasFora().isEmpty())
            EXPECT_TRUE(db.escritasFora().last().startsWith(QStringLiteral("Escrita em outro banco dentro de Db::Gravar")))
                << qPrintable(db.escritasFora().last());
    }
    if (ambiente.isNull()) qunsetenv("BALCAO_ESCRITAS_FORA");
    else qputenv("BALCAO_ESCRITAS_FORA", ambiente);
    Db::GravacaoBancoDefinir({}, {});
}

// The journal holds a write before its batch goes: a program stopped while
// the batch is on its way (the journal as it was then) is settled by that
// write's token at the next start, told once; an answered write leaves
// nothing in the journal.
TEST_F(GravacaoToken, OProgramaParadoNoMeioDaEscritaDeixaOTokenNoDiario)
{
    const QString arquivo = pasta.filePath(QStringLiteral("Pendencias.json"));
    for (const bool chegou : {true, false}) {
        SCOPED_TRACE(chegou ? "o lote chegou ao servidor" : "o lote não chegou");
        db.clearCalls();
        operador.clear();
        Db::DiarioAbrir(arquivo);
        QByteArray noMeio;
        Db::Gravar(QStringLiteral("caixa|9"), kOQue, Db::Envio{{{QStringLiteral("DOC"), 9}}, QStringLiteral("documento 9"), {}},
                   [&] {
                       QFile f(arquivo);
                       if (f.open(QIODevice::ReadOnly)) noMeio = f.readAll();
                       if (chegou) {
                           SqlQuery q(&c);
                           q.setText(QStringLiteral("INSERT INTO CAIXA_LANC(DOC) VALUES(9);"));
                           q.execSql();
                       }
                       return QVariant();
                   },
                   Db::Leitura{});
        ASSERT_FALSE(noMeio.isEmpty()) << qPrintable(Db::DiarioArquivo());
        EXPECT_FALSE(Db::HaPendente(QStringLiteral("caixa|9")));
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_FALSE(f.readAll().contains("caixa|9"));
        f.close();
        // Stopped then: the journal as it stood mid-write.
        Db::DiarioFechar();
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(noMeio);
        f.close();
        Db::DiarioAbrir(arquivo);
        EXPECT_EQ(Db::DiarioAcertar(), 0);
        EXPECT_TRUE(operador.last().contains(Db::MensagemAnterior(kOQue, QStringLiteral("documento 9"), chegou)))
            << qPrintable(operador.last());
        EXPECT_EQ(db.committed(QStringLiteral("INSERT INTO CAIXA_LANC")), chegou ? 1 : 0);
        Db::PendentesLimpar();
        Db::DiarioFechar();
    }
}

// A write whose repeat is harmless (the open-sale signal, sent again every
// few seconds) is still one batch, but carries no token and no journal entry:
// stopped mid-write or its answer lost, nothing is left to settle and the
// start tells nothing of it; the next repeat goes out at once.
TEST_F(GravacaoToken, UmaEscritaRepetivelNaoDeixaNadaParaAcertar)
{
    const QString arquivo = pasta.filePath(QStringLiteral("Pendencias.json"));
    Db::DiarioAbrir(arquivo);
    const QString reg = QStringLiteral("venda.sinal|1|15");
    StoredProc sp(&c, QStringLiteral("VENDA_ALTERAR"));
    sp.entrada(QStringLiteral("COD"), ParamTipo::Integer);
    sp.entrada(QStringLiteral("TIP"), ParamTipo::Char);
    sp.set(QStringLiteral("COD"), 15);
    sp.set(QStringLiteral("TIP"), QStringLiteral("R"));
    QByteArray noMeio;
    const auto sinal = [&] {
        Db::Envio envio{{{QStringLiteral("COD"), 15}, {QStringLiteral("TIP"), QStringLiteral("R")}}, {}, {}};
        envio.repetivel = true;
        Db::Gravar(reg, QStringLiteral("o sinal da venda aberta"), envio,
                   [&] {
                       QFile f(arquivo);
                       if (f.open(QIODevice::ReadOnly)) noMeio = f.readAll();
                       sp.executar();
                       return QVariant();
                   },
                   Db::Leitura{});
    };
    db.proc(QStringLiteral("VENDA_ALTERAR")).lost().once();
    try {
        sinal();
        ADD_FAILURE() << "a lost answer taken as an answer";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.incerto());
    }
    ASSERT_EQ(db.callsTo(QStringLiteral("VENDA_ALTERAR")).size(), 1u);
    EXPECT_TRUE(db.callsTo(QStringLiteral("VENDA_ALTERAR")).at(0).token.isEmpty());
    EXPECT_TRUE(db.callsWith(QStringLiteral("/*conferencia*/")).empty());
    EXPECT_FALSE(noMeio.contains("venda.sinal")) << noMeio.toStdString();
    EXPECT_FALSE(Db::HaPendente(reg));
    QFile f(arquivo);
    if (f.open(QIODevice::ReadOnly)) EXPECT_FALSE(f.readAll().contains("venda.sinal"));
    f.close();
    // Started again: nothing of it to tell.
    Db::DiarioRecarregar();
    operador.clear();
    EXPECT_EQ(Db::DiarioAcertar(), 0);
    EXPECT_TRUE(operador.texts().isEmpty()) << qPrintable(operador.texts().join('\n'));
    // The next repeat goes out at once, one batch again.
    sinal();
    EXPECT_EQ(db.callsTo(QStringLiteral("VENDA_ALTERAR")).size(), 2u);
}

// A repeat settles nothing before it: an unknown outcome its record holds
// (even of the same values) is neither read back, nor told, nor taken for
// the repeat, which goes out; it stays for the move that waits on it.
TEST_F(GravacaoToken, UmaEscritaRepetivelNaoAcertaOQueORegistroTemPendente)
{
    const QString reg = QStringLiteral("venda.sinal|1|15");
    const QVariantMap enviado{{QStringLiteral("COD"), 15}, {QStringLiteral("TIP"), QStringLiteral("R")}};
    int conferencias = 0;
    Db::PendenteGuardar(reg, Db::Pendente{QStringLiteral("o sinal da venda aberta"), enviado, {}, [&] {
                                              ++conferencias;
                                              return Db::Conferencia{true, {}};
                                          }, {}});
    StoredProc sp(&c, QStringLiteral("VENDA_ALTERAR"));
    sp.entrada(QStringLiteral("COD"), ParamTipo::Integer);
    sp.set(QStringLiteral("COD"), 15);
    Db::Envio envio{enviado, {}, {}};
    envio.repetivel = true;
    const Db::Gravacao g = Db::Gravar(reg, QStringLiteral("o sinal da venda aberta"), envio,
                                      [&] {
                                          sp.executar();
                                          return QVariant();
                                      },
                                      Db::Leitura{});
    EXPECT_FALSE(g.jaGravada);
    EXPECT_EQ(db.callsTo(QStringLiteral("VENDA_ALTERAR")).size(), 1u);
    EXPECT_EQ(conferencias, 0);
    EXPECT_TRUE(operador.texts().isEmpty()) << qPrintable(operador.texts().join('\n'));
    EXPECT_TRUE(Db::HaPendente(reg));
    Db::PendentesLimpar();
}

// The check waits a stated time for a lost write's transaction the server
// still holds; when the wait runs out the outcome is unknown, kept, and the
// screen is free again.
TEST_F(GravacaoToken, AConferenciaEsperaUmTempoDitoEDepoisDizDesconhecido)
{
    Db::DiarioAbrir(pasta.filePath(QStringLiteral("Pendencias.json")));
    db.on(QStringLiteral("INSERT INTO CAIXA_LANC")).lost().once();
    db.on(QStringLiteral("/*conferencia*/")).reply([](const FakeCall&) {
        FakeAnswer a;
        a.error = QStringLiteral("Lock request time out period exceeded.");
        a.errorCode = QStringLiteral("1222");
        return a;
    });
    EXPECT_EQ(mensagemDe([&] { lancar(12); }), Db::MensagemDesfechoDesconhecido(kOQue));
    const auto checagens = db.callsWith(QStringLiteral("/*conferencia*/"));
    ASSERT_FALSE(checagens.empty());
    EXPECT_TRUE(checagens.front().sql.startsWith(QStringLiteral("SET LOCK_TIMEOUT %1; ").arg(Db::kConferenciaEsperaMs)));
    EXPECT_TRUE(Db::HaPendente(QStringLiteral("caixa|1")));
}

// A write is one round trip: the wrapper puts the session's XACT_ABORT back
// in its own batch, so nothing is sent after it; a batch that changes the
// session beyond the wrapper's own (a language, a transaction left open) is
// still put back after it.
TEST_F(GravacaoToken, UmaEscritaEUmaIdaAoServidor)
{
    struct Caso {
        const char* nome;
        QString lote;
        bool restaura;
    };
    const Caso casos[] = {
        {"um comando", QStringLiteral("UPDATE CAIXA SET SALDO=1"), false},
        {"sua própria transação e XACT_ABORT", QStringLiteral("SET XACT_ABORT ON;\nBEGIN TRANSACTION;\nUPDATE CAIXA SET SALDO=1;\nCOMMIT TRANSACTION;"), false},
        {"a palavra num texto", QStringLiteral("UPDATE CAIXA SET OBS='SET LANGUAGE' WHERE 1=1"), false},
        {"outro idioma", QStringLiteral("SET LANGUAGE Portuguese;\nUPDATE CAIXA SET SALDO=1"), true},
        {"uma transação deixada aberta", QStringLiteral("BEGIN TRANSACTION;\nUPDATE CAIXA SET SALDO=1"), true},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        db.clearCalls();
        const int antes = int(db.sessionStatements().size());
        Db::Gravar(QStringLiteral("caixa|2"), kOQue, Db::Envio{{{QStringLiteral("SALDO"), 1}}, {}, {}},
                   [&] {
                       SqlQuery q(&c);
                       q.setText(k.lote);
                       q.execSql();
                       return QVariant();
                   },
                   Db::Leitura{});
        const QStringList depois = db.sessionStatements().mid(antes);
        EXPECT_EQ(!depois.isEmpty() && depois.last().startsWith(Db::RestauroInicio), k.restaura) << qPrintable(depois.join('|'));
        // The next batch finds XACT_ABORT as the login left it.
        SqlQuery l(&c);
        l.setText(QStringLiteral("SELECT 1 AS UM"));
        l.open();
        EXPECT_FALSE(db.calls().back().xactAbort);
        EXPECT_FALSE(db.calls().back().inTransaction);
    }
}

// A log line sent to the maker's database while a write runs (an error the
// screen logged) is harmless to repeat: the write's own token still tells
// its lost answer, and the journal keeps it when the check fails.
TEST_F(GravacaoToken, UmaLinhaDeLogNaoDesligaOToken)
{
    ConnectionSpec suporte = specTeste();
    suporte.database = QStringLiteral("suporte");
    Db::GravacaoBancoDefinir(specTeste().server, specTeste().database);
    SqlConnection log{"ADOCSuporte", suporte};
    Db::DiarioAbrir(pasta.filePath(QStringLiteral("Pendencias.json")));
    db.on(QStringLiteral("INSERT INTO CAIXA_LANC")).lost().once();
    db.on(QStringLiteral("/*conferencia*/")).dropped().once();
    const QString msg = mensagemDe([&] {
        Db::Envio envio{{{QStringLiteral("DOC"), 5}}, QStringLiteral("documento 5"), {}};
        Db::Gravar(QStringLiteral("caixa|1"), kOQue, envio,
                   [&] {
                       SqlQuery l(&log);
                       l.setText(QStringLiteral("INSERT INTO erro_sql(texto) VALUES('x')"));
                       l.execSql();
                       SqlQuery q(&c);
                       q.setText(QStringLiteral("INSERT INTO CAIXA_LANC(DOC) VALUES(5);"));
                       q.execSql();
                       return QVariant();
                   },
                   Db::Leitura{});
    });
    EXPECT_EQ(msg, Db::MensagemDesfechoDesconhecido(kOQue));
    EXPECT_FALSE(db.callsWith(QStringLiteral("INSERT INTO CAIXA_LANC")).at(0).token.isEmpty());
    EXPECT_FALSE(db.callsWith(QStringLiteral("'B') /*conferencia*/")).empty());
    EXPECT_TRUE(Db::HaPendente(QStringLiteral("caixa|1")));
    Db::GravacaoBancoDefinir({}, {});
}

} // namespace
