// The owed steps of a copy of the program that ended go with its journal:
// the copy that takes the journal over at its start takes them too, so a
// charge the bank already made (a kept PIX charge) is found and never asked
// for again. A copy still running keeps its own.
#include "core/PassosDevidos.h"
#include "core/UDM1.h"
#include "platform/db/Pendencia.h"
#include "tests/support/FakeDatabase.h"
#include "tests/support/ScriptedResponder.h"

#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

class PassosDasCopias : public ::testing::Test {
protected:
    FakeDatabase db;
    ScriptedResponder operador;
    TDM1 dm;
    QTemporaryDir pasta;

    void SetUp() override
    {
        DM1 = &dm;
        ConnectionSpec d = dm.ADOConnection1.destino();
        d.server = QStringLiteral("loja");
        d.database = QStringLiteral("balcao");
        dm.ADOConnection1.definirDestino(d);
    }
    void TearDown() override
    {
        Db::DiarioFechar();
        DM1 = nullptr;
    }
    QString diario(const char* nome = "Pendencias.json") const { return pasta.filePath(QString::fromLatin1(nome)); }
    // The journal of a running copy: its lock held, as that copy holds it.
    std::unique_ptr<QLockFile> emUso(const char* nome) const
    {
        auto l = std::make_unique<QLockFile>(diario(nome) + QStringLiteral(".trava"));
        EXPECT_TRUE(l->tryLock(0));
        return l;
    }
    static PassosDevidos::Passo cobranca(const char* txid, int baixa)
    {
        return {QStringLiteral("pix.cobranca"), QString::fromLatin1(txid), {{QStringLiteral("BAIXA"), baixa}}};
    }
    static QStringList registros()
    {
        QStringList r;
        for (const PassosDevidos::Passo& p : PassosDevidos::Listar(QStringLiteral("pix.cobranca"))) r << p.registro;
        return r;
    }
};

TEST_F(PassosDasCopias, AnEndedCopysStepsGoWithItsJournalARunningCopysStay)
{
    // The second copy keeps a charge; the third keeps another and a step of
    // the same record as one the first holds.
    auto primeira = emUso("Pendencias.json");
    Db::DiarioAbrir(diario());
    ASSERT_EQ(Db::DiarioArquivo(), diario("Pendencias-2.json"));
    PassosDevidos::Guardar(cobranca("TX2", 55));
    Db::DiarioFechar();
    auto segunda = emUso("Pendencias-2.json");
    Db::DiarioAbrir(diario());
    ASSERT_EQ(Db::DiarioArquivo(), diario("Pendencias-3.json"));
    PassosDevidos::Guardar(cobranca("TX3", 56));
    Db::DiarioFechar();
    auto terceira = emUso("Pendencias-3.json");
    primeira.reset();
    Db::DiarioAbrir(diario());
    PassosDevidos::Guardar(cobranca("TX1", 54));
    PassosDevidos::Guardar(cobranca("TX2", 99));   // this copy's own of the same record stands
    Db::DiarioFechar();

    // The second ends; the first starts again while the third runs.
    segunda.reset();
    Db::DiarioAbrir(diario());
    PassosDevidos::Acolher();
    ASSERT_EQ(Db::DiarioArquivo(), diario());
    EXPECT_EQ(registros(), (QStringList{"TX1", "TX2"}));
    EXPECT_EQ(PassosDevidos::Ler(QStringLiteral("pix.cobranca"), QStringLiteral("TX2"))->dados.value("BAIXA").toInt(), 99);
    EXPECT_FALSE(QFile::exists(pasta.filePath("Pendencias-2.passos.json")));
    EXPECT_TRUE(QFile::exists(pasta.filePath("Pendencias-3.passos.json")));
    EXPECT_TRUE(operador.texts().isEmpty()) << operador.texts().join('|').toStdString();

    // The third ends: the next start takes its charge too.
    terceira.reset();
    Db::DiarioFechar();
    Db::DiarioAbrir(diario());
    PassosDevidos::Acolher();
    EXPECT_EQ(registros(), (QStringList{"TX1", "TX2", "TX3"}));
    EXPECT_FALSE(QFile::exists(pasta.filePath("Pendencias-3.passos.json")));
}

} // namespace
