// tavro: a second start with a file hands it to the running copy and ends at once; otherwise the
// program starts in full.
#include "platform/framework/DisplayCheck.h"
#include "platform/handover/Sender.h"
#include "shell/ProgramWiring.h"
#include "shell/TavroApp.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const CTavroApp::StartOptions options = CTavroApp::ParseCommandLine(arguments);

    // Before anything heavy: a running copy takes the file and this one is done.
    if (!options.file.isEmpty() &&
        handover::sendFiles({QFileInfo(options.file).absoluteFilePath()}, QStringLiteral("quarvel")))
        return 0;

    if (!fw::checkDisplay(argc, argv))
        return 1;
    QApplication app(argc, argv);
    CTavroApp::SetApplicationIdentity();

    CTavroApp theApp;
    RegisterSubsystems(theApp);
    if (!theApp.InitInstance(options))
        return 1;
    const int result = QApplication::exec();
    theApp.ExitInstance();
    return result;
}
