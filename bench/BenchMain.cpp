// Benchmarks run with a QApplication on the offscreen platform, like the tests.
#include "platform/nfe/BibliotecaFiscal.h"
#include "tests/support/LojaTeste.h"

#include <QApplication>
#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    nfe::BibliotecaFiscalDefinir(QStringLiteral(BALCAO_NFE_PLUGIN));
    // The data modules find the shop's database as in the tests.
    LojaTeste::ConfigDBGravar(QCoreApplication::applicationDirPath());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
