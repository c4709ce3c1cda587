#include "kandro/Dialogs.h"
#include "kandro/KandroTexts.h"
#include "kandro/MainFrame.h"
#include "platform/framework/DisplayCheck.h"
#include "platform/framework/Prompt.h"
#include "sorn/Sorn.h"

#include <QApplication>
#include <QMetaObject>

using namespace kandro;

namespace {

// The library's messages come from any thread: they are shown on the GUI thread, and the
// calling thread does not wait for an answer.
int showLibraryMessage(void*, const wchar_t* text, const wchar_t* caption, unsigned int)
{
    const QString t = QString::fromWCharArray(text);
    const QString c = caption ? QString::fromWCharArray(caption) : kandro::kCaption;
    QMetaObject::invokeMethod(qApp, [t, c] { fw::prompt().info(t, c); }, Qt::QueuedConnection);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (!fw::checkDisplay(argc, argv))
        return 1;
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Brevan");
    QApplication::setApplicationName("Kandro");
    VANTSetMessageHandler(showLibraryMessage);
    CSplashWnd::EnableSplashScreen(true);
    CKandroFrame frame;
    frame.show();
    CSplashWnd::ShowSplashScreen(&frame);
    return app.exec();
}
