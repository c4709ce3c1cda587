#include "platform/framework/DisplayCheck.h"
#include "platform/framework/MainFrame.h"

#include <QApplication>

int main(int argc, char** argv)
{
    if (!fw::checkDisplay(argc, argv))
        return 1;
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Brevan");
    QApplication::setApplicationName("Kandro");
    fw::MainFrame frame;
    frame.setWindowTitle("Kandro");
    frame.show();
    return app.exec();
}
