// The program in full, loaded by the launcher (main.cpp) once no running copy took the file.
#include "platform/framework/DisplayCheck.h"
#include "platform/framework/StartWarmUp.h"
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
    // Beside the application object and the main window, which need its work only later.
    fw::StartWarmUp warmUp;
    QApplication app(argc, argv);
    const fw::StartWarmUp::WithApplication warmingUp(warmUp);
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
