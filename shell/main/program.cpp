// The program in full, loaded by the launcher (main.cpp) once no running copy took the file.
#include "platform/framework/DisplayCheck.h"
#include "shell/ProgramWiring.h"
#include "shell/TavroApp.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>

#include <thread>

extern "C" __attribute__((visibility("default"))) int tavro_run(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const CTavroApp::StartOptions options = CTavroApp::ParseCommandLine(arguments);

    if (!fw::checkDisplay(argc, argv))
        return 1;
    QApplication app(argc, argv);
    // The system's font list is first read by the window's first text, half-way through building
    // it, and reading it takes several milliseconds. Read on a thread of its own beside the build,
    // it is there when the window asks (the asking thread waits on the font database's lock if it
    // is not). The application font is made here first, so the thread only reads the list.
    QGuiApplication::font();
    const std::jthread fontList([] { QFontDatabase::families(); });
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
