#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Brevan");
    QApplication::setApplicationName("Kandro");
    QMainWindow frame;
    frame.setWindowTitle("Kandro");
    frame.show();
    return app.exec();
}
