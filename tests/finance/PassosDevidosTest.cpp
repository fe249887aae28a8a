// The workstation's store of owed steps: beside the journal, owner-only, tied
// to its server and database, a damaged file set aside and told.
#include "core/UDM1.h"
#include "finance/PassosDevidos.h"
#include "platform/db/DbError.h"
#include "platform/db/Pendencia.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/PassosEspera.h"
#include "tests/support/ScriptedResponder.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {

class PassosDevidosArquivo : public ::testing::Test {
protected:
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;
    QTemporaryDir pasta;

    void SetUp() override
    {
        DM1 = &dm;
        banco("loja", "balcao");
        Db::DiarioAbrir(pasta.filePath("Pendencias.json"));
    }
    void TearDown() override
    {
        Db::DiarioFechar();
        DM1 = nullptr;
    }
    void banco(const char* servidor, const char* base)
    {
        ConnectionSpec d = dm.ADOConnection1.destino();
        d.server = QString::fromLatin1(servidor);
        d.database = QString::fromLatin1(base);
        dm.ADOConnection1.definirDestino(d);
    }
    static PassosDevidos::Passo passo(const char* registro, int valor)
    {
        return {QStringLiteral("baixa"), QString::fromLatin1(registro), {{QStringLiteral("VALOR"), valor}}};
    }
};

TEST_F(PassosDevidosArquivo, KeptOwnerOnlyBesideTheJournalAndReplacedPerRecord)
{
    PassosDevidos::Guardar(passo("baixa|3|55", 1));
    PassosDevidos::Guardar(passo("baixa|3|56", 2));
    PassosDevidos::Guardar(passo("baixa|3|55", 3));
    EXPECT_EQ(PassosDevidos::Arquivo(), pasta.filePath("Pendencias.passos.json"));
    QFile f(PassosDevidos::Arquivo());
    ASSERT_TRUE(f.exists());
    EXPECT_EQ(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    const auto passos = PassosDevidos::Listar("baixa");
    ASSERT_EQ(passos.size(), 2u);
    EXPECT_EQ(passos[0].registro, "baixa|3|55");
    EXPECT_EQ(passos[0].dados.value("VALOR").toInt(), 3);
    PassosDevidos::Remover("baixa", "baixa|3|55");
    ASSERT_EQ(PassosDevidos::Listar("baixa").size(), 1u);
    EXPECT_TRUE(operador.texts().isEmpty());
}

// Pointed at another database (a training copy), the steps of the first one
// are neither offered nor removed; they are there again on the way back.
TEST_F(PassosDevidosArquivo, AnotherDatabasesStepsAreLeftAlone)
{
    PassosDevidos::Guardar(passo("baixa|3|55", 1));
    banco("loja", "treinamento");
    EXPECT_TRUE(PassosDevidos::Listar("baixa").empty());
    PassosDevidos::Remover("baixa", "baixa|3|55");
    banco("loja", "balcao");
    EXPECT_EQ(PassosDevidos::Listar("baixa").size(), 1u);
}

// A damaged file is set aside under another name, told, and never overwritten.
TEST_F(PassosDevidosArquivo, ADamagedFileIsSetAsideAndTold)
{
    {
        QFile f(pasta.filePath("Pendencias.passos.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[{\"tipo\": \"baixa\", \"regis");
    }
    EXPECT_TRUE(PassosDevidos::Listar("baixa").empty());
    ASSERT_FALSE(operador.texts().isEmpty());
    EXPECT_TRUE(operador.last().startsWith(QString::fromUtf8("O arquivo dos passos pendentes desta estação estava danificado e foi guardado como ")))
        << operador.last().toStdString();
    const QStringList aparte = QDir(pasta.path()).entryList({"Pendencias.passos.json.danificado-*"});
    ASSERT_EQ(aparte.size(), 1);
    QFile guardado(pasta.filePath(aparte.front()));
    ASSERT_TRUE(guardado.open(QIODevice::ReadOnly));
    EXPECT_EQ(guardado.readAll(), QByteArray("[{\"tipo\": \"baixa\", \"regis"));
    PassosDevidos::Guardar(passo("baixa|3|57", 1));
    EXPECT_EQ(PassosDevidos::Listar("baixa").size(), 1u);
}

// A step that a write makes owed is kept before its batch goes, from the
// write's aoEnviar. A store that cannot keep it (its lock held by another
// copy, the file unreadable) stops that write: nothing is sent, nothing is
// left of it in the journal, and the caller gets why to tell. Elsewhere the
// same failure is told and the form goes on. Once the store can be written,
// the same write goes, once, its step kept.
TEST_F(PassosDevidosArquivo, AStepThatCannotBeKeptStopsTheWriteThatOwesIt)
{
    struct Caso {
        const char* nome;
        const char* porque;
        std::function<void(const QString& arquivo)> quebrar, consertar;
    };
    std::unique_ptr<QLockFile> outra;
    const Caso casos[] = {
        {"em uso por outra cópia", "Os passos pendentes desta estação estão em uso por outra cópia do programa",
         [&](const QString& a) {
             outra = std::make_unique<QLockFile>(a + ".lock");
             ASSERT_TRUE(outra->tryLock(0));
         },
         [&](const QString&) { outra.reset(); }},
        // Nothing can be read in its place, not even by root.
        {"ilegível", "Os passos pendentes desta estação (",
         [](const QString& a) {
             QFile::remove(a);
             ASSERT_TRUE(QDir().mkdir(a));
         },
         [](const QString& a) { ASSERT_TRUE(QDir().rmdir(a)); }},
    };
    const PassosEsperaCurta espera;
    const QString registro = QStringLiteral("baixa.pagamento|3|55");
    const auto pagar = [&] {
        Db::Envio envio{{{QStringLiteral("VALOR"), 10}}, {}, {}};
        envio.aoEnviar = [](const QString& token) { PassosDevidos::Guardar({"baixa", "baixa|3|55", {{"TOKEN", token}}}); };
        Db::Gravar(registro, QStringLiteral("o pagamento"), envio,
                   [] {
                       DM1->Executar(QStringLiteral("UPDATE PAGAMENTO SET VALOR=10"));
                       return QVariant();
                   },
                   Db::Leitura{});
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const QString arquivo = PassosDevidos::Arquivo();
        caso.quebrar(arquivo);
        db.clearCalls();
        operador.clear();
        try {
            pagar();
            ADD_FAILURE() << "the write went with its owed step not kept";
        } catch (const DbError& e) {
            EXPECT_FALSE(e.incerto());
            EXPECT_FALSE(e.recusada());
            EXPECT_TRUE(e.mensagem().startsWith(QString::fromUtf8("Nada foi enviado: ") + QString::fromUtf8(caso.porque))
                        && e.mensagem().contains(QString::fromUtf8("não seria oferecido na próxima abertura")))
                << e.mensagem().toStdString();
        }
        EXPECT_TRUE(db.callsWith("UPDATE PAGAMENTO").empty());
        EXPECT_TRUE(operador.texts().isEmpty()) << "the caller tells it";
        EXPECT_FALSE(Db::HaPendente(registro));
        QFile diario(pasta.filePath("Pendencias.json"));
        ASSERT_TRUE(diario.open(QIODevice::ReadOnly));
        EXPECT_FALSE(diario.readAll().contains(registro.toUtf8())) << "the write stopped is still in the journal";
        diario.close();
        // Outside a write the same failure is told and the form goes on.
        EXPECT_FALSE(PassosDevidos::Guardar(passo("baixa|3|56", 1)));
        ASSERT_EQ(operador.texts().size(), 1);
        EXPECT_TRUE(operador.last().startsWith(QString::fromUtf8(caso.porque))) << operador.last().toStdString();

        caso.consertar(arquivo);
        operador.clear();
        pagar();
        EXPECT_EQ(db.callsWith("UPDATE PAGAMENTO").size(), 1u);
        const std::optional<PassosDevidos::Passo> kept = PassosDevidos::Ler("baixa", "baixa|3|55");
        ASSERT_TRUE(kept.has_value());
        EXPECT_EQ(kept->dados.value("TOKEN").toString(), db.callsWith("UPDATE PAGAMENTO").front().token);
        EXPECT_TRUE(operador.texts().isEmpty());
        PassosDevidos::Remover("baixa", "baixa|3|55");
    }
}

} // namespace
