#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Brevan");
    QApplication::setApplicationName("Tavro");
    QMainWindow frame;
    frame.setWindowTitle("Tavro Player");
    frame.showMaximized();
    return app.exec();
}
