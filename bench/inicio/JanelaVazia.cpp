// The yardstick of the start-up measure: a bare Qt main window with one label
// (a window showing text needs the font database, as every program's does).
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow janela;
    janela.resize(1366, 768);
    janela.setCentralWidget(new QLabel(QStringLiteral("Balcão")));
    janela.show();
    return app.exec();
}
