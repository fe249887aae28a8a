// A step a write makes owed, carried by that write: on the workstation before
// its batch goes, gone when the write ends known not written (whatever says
// so: an error, its verdict, the procedure's own rollback, its token's check
// after a lost answer), left with its token while the outcome is unknown, and
// the caller's once written. Two steps carried by one write go together.
// One kept before the number its write makes is known is moved under that
// number once it is, at the next opening.
#include "core/PassosDevidos.h"
#include "core/UDM1.h"
#include "platform/db/DbError.h"
#include "platform/db/Pendencia.h"
#include "platform/db/StoredProc.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ScriptedResponder.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kLevarComprovante = QStringLiteral("teste.comprovante");
const QString kLevarRelatorio = QStringLiteral("teste.relatorio");
const QString kLevarChave = QStringLiteral("TOKEN");

class PassoLevado : public ::testing::Test {
protected:
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;
    QTemporaryDir pasta;

    void SetUp() override
    {
        DM1 = &dm;
        Db::DiarioAbrir(pasta.filePath(QStringLiteral("Pendencias.json")));
    }
    void TearDown() override
    {
        db.intercept({});
        Db::PendentesLimpar();
        Db::DiarioFechar();
        DM1 = nullptr;
    }
};

// How the write ends.
enum class LevarFim {
    Respondida,              // answered, written
    Erro,                    // the server's error
    Veredito,                // its declared verdict ('N')
    PropriaVolta,            // the procedure rolled back its own transaction
    DerrubadaConferida,      // the link dropped before its commit; the check says not written
    VereditoPerdido,         // refused by its verdict, the answer lost; the check says refused
    PerdidaGravada,          // committed, the answer lost; the check says written
    PerdidaSemConferir,      // committed, the answer lost; the check fails too
    DerrubadaSemConferir,    // dropped before its commit; the check fails too
};

TEST_F(PassoLevado, KeptBeforeTheBatchGoneWhenNotWrittenLeftWhenUnknown)
{
    struct Caso {
        const char* nome;
        LevarFim fim;
        bool lancada;   // Db::Gravar threw
        bool incerta;   // ...an unknown outcome
        bool fica;      // the steps are on the workstation after it
    };
    const Caso casos[] = {
        {"answered", LevarFim::Respondida, false, false, true},
        {"the server's error", LevarFim::Erro, true, false, false},
        {"its verdict", LevarFim::Veredito, true, false, false},
        {"the procedure's own rollback", LevarFim::PropriaVolta, true, false, false},
        {"dropped, the check says not written", LevarFim::DerrubadaConferida, true, false, false},
        {"refused, the answer lost, the check says refused", LevarFim::VereditoPerdido, true, false, false},
        {"the answer lost, the check says written", LevarFim::PerdidaGravada, false, false, true},
        {"the answer lost, the check fails", LevarFim::PerdidaSemConferir, true, true, true},
        {"dropped, the check fails", LevarFim::DerrubadaSemConferir, true, true, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Db::PendentesLimpar();
        for (const QString& tipo : {kLevarComprovante, kLevarRelatorio})
            for (const PassosDevidos::Passo& p : PassosDevidos::Listar(tipo)) PassosDevidos::Remover(p.tipo, p.registro);
        db.clearRules();
        db.clearCalls();
        operador.clear();
        FakeRule& r = db.proc(QStringLiteral("SP_LEVAR")).outputs({{"CHE", "S"}, {"MEN", ""}});
        switch (c.fim) {
        case LevarFim::Respondida: break;
        case LevarFim::Erro: r.error(QStringLiteral("Documento repetido")); break;
        case LevarFim::Veredito: r.outputs({{"CHE", "N"}, {"MEN", "Caixa fechado"}}); break;
        case LevarFim::PropriaVolta: r.ownRollback(); break;
        case LevarFim::DerrubadaConferida: r.dropped(QStringLiteral("HYT00")); break;
        case LevarFim::VereditoPerdido: r.outputs({{"CHE", "N"}, {"MEN", "Caixa fechado"}}).lost(); break;
        case LevarFim::PerdidaGravada: r.lost(); break;
        case LevarFim::PerdidaSemConferir:
        case LevarFim::DerrubadaSemConferir:
            if (c.fim == LevarFim::PerdidaSemConferir) r.lost();
            else r.dropped(QStringLiteral("HYT00"));
            db.on(kChecagemToken).dropped().once();
            break;
        }
        r.once();
        // What the workstation held when the batch reached the server.
        size_t noEnvio = 0;
        db.intercept([&](const FakeCall& chamada, FakeAnswer&) {
            if (chamada.sql.contains(QLatin1String("SP_LEVAR")))
                noEnvio = PassosDevidos::Listar(kLevarComprovante).size() + PassosDevidos::Listar(kLevarRelatorio).size();
        });

        StoredProc sp(&DM1->ADOCExecut, QStringLiteral("SP_LEVAR"));
        sp.entrada(QStringLiteral("DOC"), ParamTipo::Integer).resposta();
        sp.set(QStringLiteral("DOC"), 12);
        Db::Envio envio{{{QStringLiteral("DOC"), 12}}, QStringLiteral("documento 12"), {}};
        envio.veredito = Db::Veredito{QStringLiteral("@CHE='N'"), QStringLiteral("@MEN")};
        QString token, tokenRelatorio;
        PassosDevidos::Levar(envio, kLevarComprovante, {{QStringLiteral("DOC"), 12}}, kLevarChave, &token);
        PassosDevidos::Levar(
            envio, [](const QString& t) { return PassosDevidos::PassoDoToken(kLevarRelatorio, {{QStringLiteral("CAIXA"), 1}}, kLevarChave, t); },
            &tokenRelatorio);
        bool lancada = false, incerta = false;
        try {
            Db::Gravar(QStringLiteral("teste.lancamento|1"), QStringLiteral("o lançamento"), envio,
                       [&] {
                           sp.executar();
                           return QVariant();
                       },
                       Db::Leitura{});
        } catch (const DbError& e) {
            lancada = true;
            incerta = e.incerto();
        }
        db.intercept({});

        EXPECT_EQ(lancada, c.lancada);
        EXPECT_EQ(incerta, c.incerta);
        EXPECT_EQ(db.callsTo(QStringLiteral("SP_LEVAR")).size(), 1u);
        EXPECT_EQ(noEnvio, 2u) << "both steps kept before the batch went";
        ASSERT_FALSE(token.isEmpty());
        EXPECT_EQ(tokenRelatorio, token) << "one write, one token";
        for (const QString& tipo : {kLevarComprovante, kLevarRelatorio}) {
            SCOPED_TRACE(tipo.toStdString());
            const std::optional<PassosDevidos::Passo> p = PassosDevidos::Ler(tipo, Db::Registro(tipo, {token}));
            EXPECT_EQ(p.has_value(), c.fica);
            EXPECT_EQ(PassosDevidos::Listar(tipo).size(), c.fica ? 1u : 0u);
            // Left, it holds the token that tells its write's outcome at the next opening.
            if (p) EXPECT_EQ(p->dados.value(kLevarChave).toString(), token);
        }
    }
}

// How the write that numbers a record ended, before the program stopped.
enum class NumeroEscrita {
    Respondida,          // answered (the stop came before the step was moved)
    PerdidaSemConferir,  // committed, the answer lost, the check failed: the journal holds it
    DerrubadaSemConferir,// dropped before its commit, the check failed: the journal holds it
};

TEST_F(PassoLevado, AtTheNextOpeningTheStepGoesUnderTheNumberItsWriteMade)
{
    using E = PassosDevidos::Desfecho::Estado;
    struct Caso {
        const char* nome;
        NumeroEscrita escrita;
        int numero;          // what the write made
        bool servidorCai;    // the check asked at the next opening fails
        int dias;            // how long ago the token was made
        E estado;
        bool enviadoFica;    // the step kept as the write went is still there
        bool numerado;       // the step is kept under the number
    };
    const Caso casos[] = {
        {"answered with its number", NumeroEscrita::Respondida, 981, false, 0, E::Gravada, false, true},
        {"answered without a number", NumeroEscrita::Respondida, 0, false, 0, E::Gravada, false, false},
        {"committed, unknown until now", NumeroEscrita::PerdidaSemConferir, 981, false, 0, E::Gravada, false, true},
        {"dropped, unknown until now", NumeroEscrita::DerrubadaSemConferir, 981, false, 0, E::NaoGravada, false, false},
        {"still unknown", NumeroEscrita::PerdidaSemConferir, 981, true, 0, E::Desconhecida, true, false},
        {"answered, its token older than the server keeps", NumeroEscrita::Respondida, 981, false, Db::kGravacaoDias,
         E::Velha, false, false},
    };
    const QString enviadoRegistro = QStringLiteral("teste.abertura|1");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Db::PendentesLimpar();
        for (const PassosDevidos::Passo& p : PassosDevidos::Listar(kLevarComprovante)) PassosDevidos::Remover(p.tipo, p.registro);
        db.clearRules();
        FakeRule& r = db.proc(QStringLiteral("SP_NUMERAR")).valor(c.numero);
        if (c.escrita == NumeroEscrita::PerdidaSemConferir) r.lost();
        if (c.escrita == NumeroEscrita::DerrubadaSemConferir) r.dropped(QStringLiteral("HYT00"));
        r.once();
        if (c.escrita != NumeroEscrita::Respondida) db.on(kChecagemToken).dropped().once();
        StoredProc sp(&DM1->ADOCExecut, QStringLiteral("SP_NUMERAR"));
        sp.entradaSaida(QStringLiteral("COD"), ParamTipo::Integer);
        sp.set(QStringLiteral("COD"), 0);
        Db::Envio envio{{{QStringLiteral("CLI"), 5}}, {}, {}};
        envio.valor = QStringLiteral("@COD");
        const int dias = c.dias;
        PassosDevidos::Levar(envio, [&](const QString& t) {
            PassosDevidos::Passo p{kLevarComprovante, enviadoRegistro, {{QStringLiteral("CLI"), 5}}};
            PassosDevidos::TokenAnotar(p.dados, kLevarChave, t, QDateTime::currentDateTime().addDays(-dias));
            return p;
        });
        try {
            Db::Gravar(QStringLiteral("teste.novo|1"), QStringLiteral("o cadastro novo"), envio,
                       [&] {
                           sp.executar();
                           return QVariant(sp.get(QStringLiteral("COD")).asInt());
                       },
                       Db::Leitura{});
        } catch (const DbError&) {
        }
        const std::optional<PassosDevidos::Passo> enviado = PassosDevidos::Ler(kLevarComprovante, enviadoRegistro);
        ASSERT_TRUE(enviado.has_value());

        // The program starts again.
        Db::DiarioRecarregar();
        if (c.servidorCai) db.on(kChecagemToken).dropped().once();
        const PassosDevidos::Desfecho d =
            PassosDevidos::NumeroLer(*enviado, kLevarChave, QStringLiteral("teste.novo|1"), QStringLiteral("O cadastro novo"));
        EXPECT_EQ(d.estado, c.estado);
        if (d.estado == E::Gravada && d.valor.toLongLong() > 0) {
            const PassosDevidos::Passo n = PassosDevidos::Numerado(*enviado, QStringLiteral("teste|") + d.valor.toString(),
                                                                   {{QStringLiteral("NUMERO"), d.valor}}, kLevarChave);
            EXPECT_TRUE(PassosDevidos::Numerar(*enviado, n));
        }
        EXPECT_EQ(PassosDevidos::Ler(kLevarComprovante, enviadoRegistro).has_value(), c.enviadoFica);
        const std::optional<PassosDevidos::Passo> numerado = PassosDevidos::Ler(kLevarComprovante, QStringLiteral("teste|981"));
        ASSERT_EQ(numerado.has_value(), c.numerado);
        EXPECT_EQ(PassosDevidos::Listar(kLevarComprovante).size(), (c.enviadoFica ? 1u : 0u) + (c.numerado ? 1u : 0u));
        if (numerado) {
            // What it held goes with it, the number added; the token, which found it, does not.
            EXPECT_EQ(numerado->dados.value(QStringLiteral("NUMERO")).toInt(), 981);
            EXPECT_EQ(numerado->dados.value(QStringLiteral("CLI")).toInt(), 5);
            EXPECT_FALSE(numerado->dados.contains(kLevarChave));
        }
    }
}

} // namespace
