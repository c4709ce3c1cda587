// The program in full, loaded by the launcher (main.cpp) once no running copy took the file.
#include "platform/framework/DisplayCheck.h"
#include "shell/ProgramWiring.h"
#include "shell/TavroApp.h"

#include <QApplication>

extern "C" __attribute__((visibility("default"))) int tavro_run(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const CTavroApp::StartOptions options = CTavroApp::ParseCommandLine(arguments);

    if (!fw::checkDisplay(argc, argv))
        return 1;
    QApplication app(argc, argv);
    CTavroApp::SetApplicationIdentity();

    ProgramDevices devices;
    CTavroApp theApp(devices);
    RegisterSubsystems(theApp, devices);
    if (!theApp.InitInstance(options))
        return 1;
    const int result = QApplication::exec();
    theApp.ExitInstance();
    return result;
}
