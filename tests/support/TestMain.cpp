// Every test program runs with a QApplication on the offscreen platform.
#include "LojaTeste.h"
#include "Relogio.h"
#include "platform/db/Pendencia.h"
#include "platform/nfe/BibliotecaFiscal.h"
#include "platform/paths/Paths.h"
#include "platform/ui/EstiloIconesTardios.h"
#include "platform/ui/TextoSimples.h"

#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

namespace {
// Each test starts with the program folder beside the test program, where its
// ConfigDB.ini is, whatever folder the test before pointed it at, and with no
// write of an earlier test pending.
class PastasReiniciar : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        Paths::definirPastaPrograma(QString());
        Paths::definirRaizWindows(QString());
        // An unknown outcome a test left is that test's, never the next one's.
        Db::PendentesLimpar();
    }
};
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Tests run as root in CI, where the web engine's sandbox cannot start.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    QApplication app(argc, argv);
    ui::TextoSimplesPadraoInstalar();   // as the program does
    // The program's style, as it runs: its standard icons are read when drawn,
    // not decoded at every size each time a form is built (most of a sweep's run).
    QApplication::setStyle(new EstiloIconesTardios);
    // No program timer fires by real time while a test runs: the test fires it.
    RelogioInstalar(app);
    nfe::BibliotecaFiscalDefinir(QStringLiteral(BALCAO_NFE_PLUGIN));
    // The data modules find the shop's database as a shop's program does.
    LojaTeste::ConfigDBGravar(QCoreApplication::applicationDirPath());
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new PastasReiniciar);
    return RUN_ALL_TESTS();
}
