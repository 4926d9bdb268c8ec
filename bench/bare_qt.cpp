// The floor for any Qt Widgets program: one empty window of the main
// window's size, shown.

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(545, 335);
    window.show();
    return app.exec();
}
