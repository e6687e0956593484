// The baseline of bench_startup: an empty QMainWindow, shown, and nothing else.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1020, 700);
    window.show();
    return app.exec();
}
