#include "platform/framework/MainFrame.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Brevan");
    QApplication::setApplicationName("Tavro");
    fw::MainFrame frame;
    frame.setWindowTitle("Tavro Player");
    frame.showMaximized();
    return app.exec();
}
