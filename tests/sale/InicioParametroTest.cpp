// The counter started with the start parameter instead of the login: the
// write token's table is made ready as the login makes it, the writes carry
// the parameter's user and the shop's database, and an administrator is told
// what to run when the table or a right on it is missing.
#include "PrincipalSupport.h"

#include "platform/db/Escrita.h"
#include "platform/db/Escritas.h"
#include "platform/db/Gravacao.h"
#include "platform/db/Pendencia.h"
#include "tests/support/ServidorModelo.h"

#include <QStackedWidget>
#include <gtest/gtest.h>

namespace {

// What the server answers a statement on the token table for a database user
// without the table, or without one of the rights the statement needs
// (empty: it runs). A write inserts its token and, keeping a value or a
// verdict, updates it; the outcome check inserts a blocked token or reads one.
QString InicioTokenRecusa(const FakeCall& c, bool semTabela, const QStringList& direitos)
{
    QStringList usa;
    if (!c.token.isEmpty()) {
        usa << QStringLiteral("INSERT");
        if (!c.valorSql.trimmed().isEmpty() || !c.recusaSql.trimmed().isEmpty()) usa << QStringLiteral("UPDATE");
    } else if (c.sql.contains(QStringLiteral("/*conferencia*/"))) {
        usa << (c.sql.contains(QStringLiteral("INSERT INTO BALCAO_GRAVACAO")) ? QStringLiteral("INSERT") : QStringLiteral("SELECT"));
    }
    if (usa.isEmpty()) return {};
    if (semTabela) return QStringLiteral("Invalid object name 'BALCAO_GRAVACAO'.");
    for (const QString& d : usa)
        if (!direitos.contains(d))
            return QStringLiteral("The %1 permission was denied on the object 'BALCAO_GRAVACAO', database 'lojateste', schema 'dbo'.").arg(d);
    return {};
}

const QString kInicioUsuarioLote = QStringLiteral("from USUARIO where USUCOD=");

} // namespace

// The start's one batch makes the table ready (created when missing, tokens
// older than their age removed) and tells whether this database user may use
// it, by every right a write and its check use. With them, the session's
// writes go, each token naming the parameter's user; without the table or any
// one right, the administrator reads what to run, the session still opens for
// what only reads, and a write the operator starts is refused before it goes,
// in words the program chose, never the server's.
TEST(InicioPorParametro, TheTokenTableIsMadeReadyAndEveryRightItsWritesUseIsChecked)
{
    struct Caso {
        const char* nome;
        bool semTabela;
        QStringList direitos;   // the database user's rights on the table
        bool grava;
    };
    const QStringList todos = {"INSERT", "UPDATE", "SELECT", "DELETE"};
    const Caso casos[] = {
        {"the table and every right", false, todos, true},
        {"no table and no right to create it", true, todos, false},
        {"no INSERT", false, {"UPDATE", "SELECT", "DELETE"}, false},
        {"no UPDATE", false, {"INSERT", "SELECT", "DELETE"}, false},
        {"no SELECT", false, {"INSERT", "UPDATE", "DELETE"}, false},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        QStringList recusadas;
        TelaVenda t;
        // A new program: no user named for the writes yet.
        Db::GravacaoIdentidadeDefinir(QString(), 0);
        t.db.semTabelaDeGravacao(caso.semTabela);
        t.db.direitosDeGravacao(caso.direitos);
        FakeDatabaseVerificar(t.db, [&recusadas, caso](const FakeCall& c) {
            const QString r = InicioTokenRecusa(c, caso.semTabela, caso.direitos);
            if (!r.isEmpty()) recusadas << r;
            return r;
        });

        t.iniciar();
        const std::vector<FakeCall> lote = t.db.callsWith(kInicioUsuarioLote);
        ASSERT_EQ(lote.size(), 1u);
        EXPECT_TRUE(lote[0].sql.startsWith(Db::GravacaoPreparoSql())) << lote[0].sql.toStdString();
        EXPECT_TRUE(lote[0].sql.contains("DELETE FROM dbo.BALCAO_GRAVACAO WHERE MOMENTO < DATEADD(DAY,-30,GETDATE())"));
        EXPECT_TRUE(lote[0].sql.endsWith(Db::GravacaoSituacaoSql()));
        EXPECT_EQ(t.db.callsWith("BALCAO_GRAVACAO").size(), 1u);   // no round trip of its own
        EXPECT_TRUE(Sessao.LoginEfetuado);
        EXPECT_EQ(Sessao.UsuarioCodigo, 7);
        EXPECT_TRUE(t.f().cxPageControl2->isEnabled());
        EXPECT_EQ(Db::GravacaoTabelaDisponivel(), caso.grava);
        // Told once, and only then.
        const QString dita = caso.grava ? QString() : Db::MensagemGravacaoTabelaAdministrador();
        EXPECT_EQ(t.operador.texts().join('|').toStdString(), dita.toStdString());

        // The first code of a sale opens it: a write.
        t.operador.clear();
        t.vendaResponder();
        t.clienteEscolher("42", "MARIA");
        t.produtoDigitar("789");
        const std::vector<FakeCall> abertura = t.db.callsTo("VENDA_INICIO");
        EXPECT_TRUE(recusadas.isEmpty()) << recusadas.join('|').toStdString();
        if (caso.grava) {
            ASSERT_EQ(abertura.size(), 1u) << t.operador.texts().join('|').toStdString();
            EXPECT_FALSE(abertura[0].token.isEmpty());
            EXPECT_EQ(abertura[0].usuario, 7);
            EXPECT_TRUE(Venda.VendaAberta);
            EXPECT_TRUE(t.operador.texts().isEmpty()) << t.operador.texts().join('|').toStdString();
        } else {
            EXPECT_TRUE(abertura.empty());
            EXPECT_FALSE(Venda.VendaAberta);
            EXPECT_TRUE(t.operador.texts().contains(Db::MensagemGravacaoSemTabela())) << t.operador.texts().join('|').toStdString();
            for (const QString& texto : t.operador.texts()) EXPECT_FALSE(texto.contains("BALCAO_GRAVACAO'")) << texto.toStdString();
        }
    }
    Db::GravacaoTabelaDefinir(true);
}

// Started by parameter, the frame knows which database is the shop's: a
// write inside the frame sent to another database (the maker's central one)
// cannot carry its token there, so its lost answer is told unknown and never
// checked against the shop's tokens, whose absence would read as "not
// written"; a write to the shop's database is checked by its token.
TEST(InicioPorParametro, ALostWriteToAnotherDatabaseIsNotCheckedByTheShopsTokens)
{
    const QByteArray ambiente = qgetenv("BALCAO_ESCRITAS_FORA");
    qputenv("BALCAO_ESCRITAS_FORA", "lista");
    TelaVenda t;
    t.iniciar();
    ConnectionSpec outro = Sessao.ConexaoPrincipal;
    outro.database = QStringLiteral("central");
    SqlConnection central{"ADOCCentral", outro};
    const QString oQue = QStringLiteral("o lançamento");
    struct Caso {
        const char* nome;
        SqlConnection* conexao;
        bool daLoja;
    };
    for (const Caso& caso : {Caso{"the shop's database", &DM1->ADOCExecut, true}, Caso{"the central database", &central, false}}) {
        SCOPED_TRACE(caso.nome);
        t.db.clearCalls();
        Db::EscritasForaLimpar();
        t.db.on("INSERT INTO CAIXA_LANC").lost().once();
        QString mensagem;
        try {
            Db::Gravar(Db::Registro(QStringLiteral("lancamento"), {QString::fromUtf8(caso.nome)}), oQue,
                       Db::Envio{{{QStringLiteral("DOC"), 5}}, {}, {}},
                       [&] {
                           SqlQuery q(caso.conexao);
                           q.setText(QStringLiteral("INSERT INTO CAIXA_LANC(DOC) VALUES(5);"));
                           q.execSql();
                           return QVariant();
                       },
                       Db::Leitura{});
        } catch (const DbError& e) {
            mensagem = e.mensagem();
        }
        const std::vector<FakeCall> escrita = t.db.callsWith("INSERT INTO CAIXA_LANC");
        ASSERT_EQ(escrita.size(), 1u);
        const std::vector<FakeCall> checagem = t.db.callsWith("/*conferencia*/");
        if (caso.daLoja) {
            EXPECT_FALSE(escrita[0].token.isEmpty());
            ASSERT_FALSE(checagem.empty());
            EXPECT_TRUE(checagem[0].sql.contains(escrita[0].token));
            EXPECT_TRUE(mensagem.isEmpty()) << mensagem.toStdString();   // found written by its token
        } else {
            EXPECT_TRUE(escrita[0].token.isEmpty());
            EXPECT_TRUE(checagem.empty());
            EXPECT_EQ(mensagem.toStdString(), Db::MensagemDesfechoSemConferencia(oQue).toStdString());
            ASSERT_FALSE(t.db.escritasFora().isEmpty());
            EXPECT_TRUE(t.db.escritasFora().last().startsWith("Escrita em outro banco dentro de Db::Gravar"))
                << t.db.escritasFora().last().toStdString();
        }
    }
    if (ambiente.isNull()) qunsetenv("BALCAO_ESCRITAS_FORA");
    else qputenv("BALCAO_ESCRITAS_FORA", ambiente);
}
