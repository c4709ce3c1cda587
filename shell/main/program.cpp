// The program in full, loaded by the launcher (main.cpp) once no running copy took the file.
#include "platform/avi/PackedDib.h"
#include "platform/framework/DisplayCheck.h"
#include "shell/ProgramWiring.h"
#include "shell/TavroApp.h"

#include <QApplication>
#include <QFont>

extern "C" __attribute__((visibility("default"))) int tavro_run(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const CTavroApp::StartOptions options = CTavroApp::ParseCommandLine(arguments);

    if (!fw::checkDisplay(argc, argv))
        return 1;
    // While the windows are made: the block the first frame is read into.
    avi::PackedDib::prepareBigBlock();
    QApplication app(argc, argv);
    CTavroApp::SetApplicationIdentity();
    // Text in scripts that need no shaping is laid out from the font's character map and its kern
    // table, without OpenType shaping: the first shaped text loads and checks the font's layout
    // tables, a few milliseconds before the first frame can be painted. Scripts that need shaping
    // are shaped as before.
    QFont font = QApplication::font();
    font.setStyleStrategy(QFont::PreferNoShaping);
    QApplication::setFont(font);

    ProgramDevices devices;
    CTavroApp theApp(devices);
    RegisterSubsystems(theApp, devices);
    if (!theApp.InitInstance(options))
        return 1;
    const int result = QApplication::exec();
    theApp.ExitInstance();
    return result;
}
