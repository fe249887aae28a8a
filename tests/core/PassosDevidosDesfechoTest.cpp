// What became of the write an owed step waits on, after the program stopped:
// one answer for every place that offers such a step. The journal still
// holding that very write settles it there, told once, as the record's next
// move would; otherwise the write's token is asked; a token the server may no
// longer keep, or a server that cannot answer, is said as such and nothing
// is done. Against a real journal file, reloaded as a start reloads it.
#include "core/PassosDevidos.h"
#include "core/UDM1.h"
#include "platform/db/DbError.h"
#include "platform/db/Gravacao.h"
#include "platform/db/Pendencia.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/RespostaPerdida.h"
#include "tests/support/ScriptedResponder.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kDesfechoRegistro = QStringLiteral("caixa.lancamento|3|7");
const QString kDesfechoTipo = QStringLiteral("caixa.comprovante");
const QString kDesfechoChave = QStringLiteral("TOKEN");
const QString kDesfechoOQue = QStringLiteral("O lançamento de caixa do documento 12");

class DesfechoDoPasso : public ::testing::Test {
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
        Db::PendentesLimpar();
        Db::DiarioFechar();
        DM1 = nullptr;
    }
    // A cash movement whose voucher is owed from before its batch goes, the
    // step keeping the write's token (made `dias` ago).
    void lancar(bool guardaPasso, int dias = 0)
    {
        Db::Envio envio{{{QStringLiteral("DOC"), 12}, {QStringLiteral("SERIE"), QStringLiteral("x") + QString::number(serie++)}},
                        QStringLiteral("documento 12"), {}};
        if (guardaPasso)
            envio.aoEnviar = [dias](const QString& token) {
                PassosDevidos::Passo p{kDesfechoTipo, kDesfechoRegistro, {{QStringLiteral("DOC"), 12}}};
                PassosDevidos::TokenAnotar(p.dados, kDesfechoChave, token, QDateTime::currentDateTime().addDays(-dias));
                PassosDevidos::Guardar(p);
            };
        try {
            Db::Gravar(kDesfechoRegistro, QStringLiteral("o lançamento de caixa"), envio,
                       [] {
                           DM1->Executar(QStringLiteral("exec SP_LANCAMENTO 12"));
                           return QVariant();
                       },
                       Db::Leitura{});
        } catch (const DbError&) {
        }
    }
    int serie = 0;
};

// How the write ended, the program stopped right after it.
enum class Escrita {
    Respondida,            // answered (the stop came before the step was done)
    Derrubada,             // the link dropped before its commit; the check said so
    PerdidaSemConferir,    // committed, answer lost, check failed: the journal holds it
    DerrubadaSemConferir,  // dropped before its commit, check failed: the journal holds it
    JornalVelho,           // the journal holds it, made longer ago than the server keeps tokens
    OutraNoJornal,         // answered; a later write of the record is in the journal, unknown
};
// What the start did with the journal.
enum class Partida { Nenhuma, Conferiu, NaoConferiu };

TEST_F(DesfechoDoPasso, EachAnswerOfTheWriteAStepWaitsOn)
{
    using E = PassosDevidos::Desfecho::Estado;
    struct Caso {
        const char* nome;
        Escrita escrita;
        Partida partida;
        bool servidorCai;   // the check asked now fails
        int dias;           // how long ago the step's token was made
        E estado;
        bool dito;          // told now, in the frame's words
        QString texto;      // what the operator was told now (contained; empty: nothing)
        bool perguntado;    // the server was asked now, by the step's token
        bool ficaNoJornal;  // the record still holds an unknown write after it
    };
    const QString aindaNao = Db::MensagemAindaDesconhecido(QStringLiteral("o lançamento de caixa"));
    const QString velhaNoJornal = Db::MensagemVelha(QStringLiteral("o lançamento de caixa"), QStringLiteral("documento 12"));
    const Caso casos[] = {
        {"answered, stopped before the step", Escrita::Respondida, Partida::Conferiu, false, 0, E::Gravada, false, {}, true, false},
        {"dropped before commit, told then", Escrita::Derrubada, Partida::Conferiu, false, 0, E::NaoGravada, false, {}, true, false},
        // The start could not settle it: the step does, and the record no longer waits for a move.
        {"committed, unknown, the start could not tell", Escrita::PerdidaSemConferir, Partida::NaoConferiu, false, 0, E::Gravada, true,
         "foi gravado(a)", true, false},
        {"dropped, unknown, the start could not tell", Escrita::DerrubadaSemConferir, Partida::NaoConferiu, false, 0, E::NaoGravada, true,
         "não foi gravado(a)", true, false},
        // The start told it: taken as settled, nothing asked or told again.
        {"committed, unknown, the start told it", Escrita::PerdidaSemConferir, Partida::Conferiu, false, 0, E::Gravada, false, {}, false,
         false},
        {"committed, unknown, the server still cannot tell", Escrita::PerdidaSemConferir, Partida::NaoConferiu, true, 0, E::Desconhecida,
         false, {}, true, true},
        {"answered, the server cannot answer its check", Escrita::Respondida, Partida::Conferiu, true, 0, E::Desconhecida, false, {}, true,
         false},
        {"answered, its token older than the server keeps", Escrita::Respondida, Partida::Conferiu, false, Db::kGravacaoDias, E::Velha,
         false, {}, false, false},
        {"unknown in the journal longer than the server keeps", Escrita::JornalVelho, Partida::Nenhuma, false, Db::kGravacaoDias, E::Velha,
         true, velhaNoJornal, false, false},
        // Another write of the record is that record's move's to settle.
        {"answered, a later write of the record unknown", Escrita::OutraNoJornal, Partida::NaoConferiu, false, 0, E::Gravada, false, {},
         true, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Db::PendentesLimpar();
        PassosDevidos::Remover(kDesfechoTipo, kDesfechoRegistro);
        db.clearRules();
        db.on("exec SP_LANCAMENTO").valor(981);
        switch (c.escrita) {
        case Escrita::Respondida: lancar(true, c.dias); break;
        case Escrita::Derrubada:
            db.on("exec SP_LANCAMENTO").dropped(QStringLiteral("HYT00")).once();
            lancar(true);
            break;
        case Escrita::PerdidaSemConferir:
        case Escrita::DerrubadaSemConferir:
            if (c.escrita == Escrita::PerdidaSemConferir) db.on("exec SP_LANCAMENTO").valor(981).lost().once();
            else db.on("exec SP_LANCAMENTO").dropped(QStringLiteral("HYT00")).once();
            db.on(kChecagemToken).dropped().once();
            lancar(true);
            break;
        case Escrita::JornalVelho: {
            lancar(true, c.dias);
            Db::Pendente p{QStringLiteral("o lançamento de caixa"), {{"DOC", 12}}, {}, {}, QStringLiteral("documento 12"), {}, false, {}};
            p.token = PassosDevidos::Ler(kDesfechoTipo, kDesfechoRegistro)->dados.value(kDesfechoChave).toString();
            p.momento = QDateTime::currentDateTime().addDays(-c.dias);
            Db::PendenteGuardar(kDesfechoRegistro, p);
            break;
        }
        case Escrita::OutraNoJornal:
            lancar(true);
            db.on("exec SP_LANCAMENTO").lost().once();
            db.on(kChecagemToken).dropped().once();
            lancar(false);
            break;
        }
        const std::optional<PassosDevidos::Passo> passo = PassosDevidos::Ler(kDesfechoTipo, kDesfechoRegistro);
        ASSERT_TRUE(passo.has_value());
        const QString token = passo->dados.value(kDesfechoChave).toString();
        ASSERT_FALSE(token.isEmpty());

        // The program starts again: the journal read from its file.
        Db::DiarioRecarregar();
        if (c.partida != Partida::Nenhuma) {
            if (c.partida == Partida::NaoConferiu) db.on(kChecagemToken).dropped().once();
            Db::DiarioAcertar();
        }
        if (c.servidorCai) db.on(kChecagemToken).dropped().once();
        operador.clear();
        db.clearCalls();
        const PassosDevidos::Desfecho d = PassosDevidos::DesfechoLer(*passo, kDesfechoChave, kDesfechoRegistro, kDesfechoOQue);

        EXPECT_EQ(d.estado, c.estado);
        EXPECT_EQ(d.dito, c.dito);
        EXPECT_EQ(d.valor.toString(), c.estado == E::Gravada ? "981" : "");
        const QString dito = operador.texts().join('\n');
        if (c.texto.isEmpty()) EXPECT_TRUE(dito.isEmpty()) << dito.toStdString();
        else EXPECT_EQ(dito.count(c.texto), 1) << dito.toStdString();
        bool perguntado = false;
        for (const FakeCall& chamada : db.callsWith(kChecagemToken)) perguntado = perguntado || chamada.contains(token);
        EXPECT_EQ(perguntado, c.perguntado);
        EXPECT_EQ(db.callsWith(kChecagemToken).size(), c.perguntado ? 1u : 0u) << "asked once, of that write only";
        EXPECT_TRUE(db.callsWith("SP_LANCAMENTO").empty()) << "nothing sent again";
        // What it leaves is in the journal's file: a start reads it back so.
        Db::DiarioRecarregar();
        EXPECT_EQ(Db::HaPendente(kDesfechoRegistro), c.ficaNoJornal);
        // The step is the caller's to keep or drop.
        EXPECT_TRUE(PassosDevidos::Ler(kDesfechoTipo, kDesfechoRegistro).has_value());
        switch (c.estado) {
        case E::Velha:
            EXPECT_EQ(d.mensagem, PassosDevidos::MensagemTokenVelho(kDesfechoOQue, passo->dados, kDesfechoChave));
            EXPECT_EQ(d.texto(QStringLiteral("Confira.")), c.dito ? QStringLiteral("Confira.") : d.mensagem + QStringLiteral("\nConfira."));
            break;
        case E::Desconhecida:
            // Why, from the journal's words while it holds the write, else the server's.
            if (c.ficaNoJornal) EXPECT_EQ(d.mensagem, aindaNao);
            else EXPECT_FALSE(d.mensagem.isEmpty());
            EXPECT_EQ(d.texto(QStringLiteral("Será oferecido de novo.")), d.mensagem + QStringLiteral("\nSerá oferecido de novo."));
            break;
        default: EXPECT_TRUE(d.mensagem.isEmpty()) << d.mensagem.toStdString();
        }
    }
}

} // namespace
