/*
 * Starts the program after the display check; a failed check or failed start-up exits with 1.
 */
#include "kandro/KandroApp.h"
#include "platform/framework/DisplayCheck.h"

int main(int argc, char** argv)
{
    if (!fw::checkDisplay(argc, argv))
        return 1;
    kandro::CKandroApp app(argc, argv);
    if (!app.InitInstance())
        return 1;
    return app.exec();
}
