// What the program loads at start: the address map's browser (Qt WebEngine),
// the customer's charts (QtCharts) and webcam (QtMultimedia) and the fiscal
// layer's XML and crypto libraries are plugins beside the executable, never
// linked into it.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

TEST(Inicio, TheBrowserIsAPluginBesideTheProgramNotLinkedIntoIt)
{
    QProcess readelf;
    readelf.start("readelf", {"-d", BALCAO_EXECUTAVEL});
    ASSERT_TRUE(readelf.waitForFinished(30000));
    const QString dinamica = QString::fromLocal8Bit(readelf.readAllStandardOutput());
    ASSERT_TRUE(dinamica.contains("libQt6Widgets")) << dinamica.toStdString();
    for (const char* pesada : {"WebEngine", "Qt6Quick", "Qt6Charts", "Qt6Multimedia", "Qt6SerialPort", "libxml2", "libxmlsec1",
                               "libcrypto", "libssl"})
        EXPECT_FALSE(dinamica.contains(pesada)) << pesada;
    for (const char* plugin : {"balcao_mapa.so", "balcao_graficos.so", "balcao_camera.so", "balcao_nfe.so", "balcao_serial.so"})
        EXPECT_TRUE(QFileInfo(QFileInfo(BALCAO_EXECUTAVEL).dir().filePath(plugin)).isFile()) << plugin;
}
