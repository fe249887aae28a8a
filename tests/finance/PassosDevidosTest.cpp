// The workstation's store of owed steps: beside the journal, owner-only, tied
// to its server and database, a damaged file set aside and told.
#include "core/UDM1.h"
#include "finance/PassosDevidos.h"
#include "platform/db/Pendencia.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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

} // namespace
