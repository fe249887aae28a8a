// Every test program runs with a QApplication on the offscreen platform.
#include "platform/nfe/BibliotecaFiscal.h"
#include "platform/ui/TextoSimples.h"

#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Tests run as root in CI, where the web engine's sandbox cannot start.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    QApplication app(argc, argv);
    ui::TextoSimplesPadraoInstalar();   // as the program does
    nfe::BibliotecaFiscalDefinir(QStringLiteral(BALCAO_NFE_PLUGIN));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
