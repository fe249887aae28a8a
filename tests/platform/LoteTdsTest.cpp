// Every result of a batch is read, through QODBC and the real FreeTDS driver,
// against a peer that answers the batch with a scripted token stream: an error
// after a row count, rows or a commit followed by a dropped link. What the
// channel raises says whether anything of the batch may stand. A statement
// with bound parameters goes out as a remote procedure call and raises on a
// refusal after a count inside the procedure just as a batch does.
#include "platform/db/DbError.h"
#include "platform/db/Escrita.h"
#include "platform/db/Escritas.h"
#include "platform/db/Gravacao.h"
#include "platform/db/Pendencia.h"
#include "platform/db/SqlConnection.h"
#include "platform/db/SqlQuery.h"
#include "tests/support/ConexaoTeste.h"
#include "tests/support/ScriptedResponder.h"
#include "tests/support/TdsTlsPar.h"

#include <gtest/gtest.h>

namespace {

enum class Fim { Ok, Recusa, Incerto };

const char* fimTexto(Fim f) { return f == Fim::Ok ? "ok" : f == Fim::Recusa ? "recusa" : "incerto"; }

// The peer answers the batch with the token stream its "/*par:...*/" names.
const QString kDuasEscritas = QStringLiteral("UPDATE A SET X=1 /*par:%1*/\nUPDATE B SET Y=2 WHERE Z=1");
const QString kChamada = QStringLiteral("UPDATE B SET Y=:Y WHERE Z=1 /*par=%1*/");
const QString kTransacao = QStringLiteral("SET XACT_ABORT ON\nBEGIN TRAN\nUPDATE A SET X=1 /*par:%1*/\n"
                                          "UPDATE B SET Y=2 WHERE Z=1\nINSERT INTO C (K) VALUES (1)\nCOMMIT TRAN");

// Runs the statement on a connection of its own, its parameters bound, and
// says how it ended (the error's text and code in `erro`).
Fim executar(const ConnectionSpec& destino, const QString& texto, const QVariantMap& parametros, bool abrir, QString& erro)
{
    Fim fim = Fim::Ok;
    const Db::EscopoGravar canal;   // the channel itself: its writes run as inside the frame, with no token
    SqlConnection c(QStringLiteral("ADOCExecut"), destino);
    SqlQuery q(&c);
    q.setText(texto);
    for (auto it = parametros.cbegin(); it != parametros.cend(); ++it) q.setParam(it.key(), it.value());
    try {
        if (abrir) {
            q.open();
            EXPECT_EQ(q.recordCount(), 1);
            EXPECT_EQ(q.field("N").asInt(), 7);
        } else {
            q.execSql();
        }
    } catch (const DbError& e) {
        fim = e.incerto() ? Fim::Incerto : Fim::Recusa;
        erro = e.mensagem() + QStringLiteral(" [") + e.codigo() + QLatin1Char(']');
    }
    c.fechar();
    return fim;
}

struct CasoLote {
    const char* nome;
    const char* roteiro;
    QString texto;
    bool abrir;     // open() rather than execSql()
    Fim fim;
    // A parameter bound: the driver sends a remote procedure call, not a
    // batch, and the text names its scenario as "/*par=...*/".
    bool chamada = false;
};

} // namespace

TEST(LoteTds, EveryResultIsReadAndAnErrorInAnyOfThemRaises)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC"))) GTEST_SKIP() << "no QODBC driver";
    const CasoLote casos[] = {
        {"two counts: done", "contagens", kDuasEscritas, false, Fim::Ok},
        {"rows, then further counts: done", "linhas-contagem", QStringLiteral("SELECT N FROM A /*par:%1*/\nUPDATE B SET Y=2"),
         true, Fim::Ok},
        {"one statement refused", "recusa", QStringLiteral("UPDATE B SET Y=2 WHERE Z=1 /*par:%1*/"), false, Fim::Recusa},
        {"a count, then the second statement refused: the first stands", "contagem-erro", kDuasEscritas, false,
         Fim::Incerto},
        {"a count, then a refusal inside one transaction: nothing stands", "contagem-erro", kTransacao, false,
         Fim::Recusa},
        {"no counts, then the third statement refused inside one transaction", "semcontagem-erro", kTransacao, false,
         Fim::Recusa},
        {"no count, then the second statement refused: the first stands", "semcontagem-erro", kDuasEscritas, false,
         Fim::Incerto},
        {"rows, then the write after them refused", "linhas-erro",
         QStringLiteral("SELECT N FROM A /*par:%1*/\nUPDATE B SET Y=2 WHERE Z=1"), true, Fim::Recusa},
        {"rows, then the link drops", "linhas-queda", QStringLiteral("SELECT N FROM A /*par:%1*/"), true, Fim::Incerto},
        {"rows of a transaction, then the link drops", "linhas-queda",
         kTransacao + QStringLiteral("\nSELECT N FROM A"), false, Fim::Incerto},
        {"the commit's answer, then the link closed", "commit-queda", kTransacao, false, Fim::Incerto},
        {"a call: a count inside the procedure, done", "rpc-contagem", kChamada, false, Fim::Ok, true},
        {"a call: a count inside the procedure, then refused", "rpc-contagem-erro", kChamada, false, Fim::Recusa, true},
    };
    tdstls::ParLotes par;
    const ConnectionSpec destino = par.iniciar();
    ASSERT_FALSE(destino.server.isEmpty()) << "python3";
    for (const CasoLote& k : casos) {
        SCOPED_TRACE(k.nome);
        QString erro;
        const QVariantMap parametros = k.chamada ? QVariantMap{{QStringLiteral("Y"), 2}} : QVariantMap{};
        const Fim fim = executar(destino, k.texto.arg(QString::fromUtf8(k.roteiro)), parametros, k.abrir, erro);
        const QStringList lotes = par.lotes();
        EXPECT_FALSE(lotes.join("\n").contains("PAR: ")) << lotes.join("\n").toStdString();
        EXPECT_STREQ(fimTexto(fim), fimTexto(k.fim)) << erro.toStdString() << "\n" << lotes.join("\n---\n").toStdString();
        if (fim == Fim::Recusa) EXPECT_TRUE(erro.contains(QLatin1String("FOREIGN KEY"))) << erro.toStdString();
        if (k.chamada) {
            // It went as a call, and the call named the scenario.
            EXPECT_TRUE(lotes.contains(QStringLiteral("RPC ") + QString::fromUtf8(k.roteiro))) << lotes.join("\n---\n").toStdString();
            continue;
        }
        // The batch as sent: counts off whatever the session had before.
        int i = 0;
        while (i < lotes.size() && !lotes[i].contains(QLatin1String("/*par:"))) ++i;
        ASSERT_LT(i, lotes.size()) << lotes.join("\n---\n").toStdString();
        EXPECT_TRUE(lotes[i].startsWith(QLatin1String("SET NOCOUNT ON;"))) << lotes[i].toStdString();
        // A refusal puts the session back; a dropped link never sends another batch.
        const bool restaurou = i + 1 < lotes.size() && lotes[i + 1].startsWith(Db::RestauroInicio);
        if (k.fim == Fim::Recusa || (k.fim == Fim::Incerto && QString::fromUtf8(k.roteiro).endsWith("erro")))
            EXPECT_TRUE(restaurou) << lotes.join("\n---\n").toStdString();
        if (QString::fromUtf8(k.roteiro).endsWith("queda")) EXPECT_EQ(i + 1, lotes.size());
    }
}


// A write's token over the real driver: the batch goes inside the token's
// transaction; after the lost answer the check's blocked insert meets the
// server's key violation (written, its value read from the token's row) or
// goes in (not written).
TEST(LoteTds, TheWriteTokenAndItsCheckOverTheRealDriver)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC"))) GTEST_SKIP() << "no QODBC driver";
    tdstls::ParLotes par;
    const ConnectionSpec destino = par.iniciar();
    ASSERT_FALSE(destino.server.isEmpty()) << "python3";
    ScriptedResponder operador;
    SqlConnection c(QStringLiteral("ADOCExecut"), destino);
    LeitorDaConexao(&c);
    struct Caso {
        const char* roteiro;
        bool gravada;
    };
    for (const Caso k : {Caso{"queda-depois", true}, Caso{"queda-antes", false}}) {
        SCOPED_TRACE(k.roteiro);
        Db::Envio envio{{{QStringLiteral("Y"), 2}}, {}, {}};
        envio.valor = QStringLiteral("42");
        QString erro;
        Db::Gravacao g;
        try {
            g = Db::Gravar(QStringLiteral("tds|1"), QStringLiteral("o teste"), envio,
                           [&] {
                               SqlQuery q(&c);
                               q.setText(QStringLiteral("UPDATE B SET Y=2 WHERE Z=1 /*par:%1*/").arg(QString::fromUtf8(k.roteiro)));
                               q.execSql();
                               return QVariant();
                           },
                           Db::Leitura{});
        } catch (const DbError& e) {
            erro = e.mensagem();
        }
        c.fechar();
        QStringList lotes = par.lotes();
        lotes += par.lotes();
        const QString todos = lotes.join(QStringLiteral("\n---\n"));
        EXPECT_FALSE(todos.contains(QStringLiteral("PAR: "))) << todos.toStdString();
        EXPECT_TRUE(todos.contains(QStringLiteral("'G'); /*gravacao*/"))) << todos.toStdString();
        EXPECT_TRUE(todos.contains(QStringLiteral("'B') /*conferencia*/"))) << todos.toStdString();
        if (k.gravada) {
            EXPECT_TRUE(erro.isEmpty()) << erro.toStdString();
            EXPECT_TRUE(g.respostaPerdida);
            EXPECT_EQ(g.valor.toString(), QStringLiteral("42"));
            EXPECT_EQ(operador.last(), Db::MensagemGravadaAposQueda(QStringLiteral("o teste")));
            // The key violation came through the driver, and the value was read after it.
            EXPECT_TRUE(todos.contains(QStringLiteral("SELECT /*conferencia*/ SITUACAO,VALOR"))) << todos.toStdString();
        } else {
            EXPECT_EQ(erro, Db::MensagemNadaGravado(QStringLiteral("o teste")));
        }
    }
    Db::LeitorDefinir({});
}
