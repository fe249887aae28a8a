// The yardstick of the start-up measure: a bare Qt main window.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow janela;
    janela.resize(1366, 768);
    janela.show();
    return app.exec();
}
