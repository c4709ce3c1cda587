#include "kandro/KandroApp.h"

#include "kandro/Dialogs.h"
#include "kandro/KandroTexts.h"
#include "kandro/MainFrame.h"
#include "platform/framework/Prompt.h"
#include "sorn/Sorn.h"

#include <QMetaObject>

namespace kandro {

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

CKandroApp::CKandroApp(int& argc, char** argv) : QApplication(argc, argv) {}

CKandroApp::~CKandroApp() = default;

bool CKandroApp::InitInstance()
{
    setOrganizationName(QStringLiteral("Brevan"));
    setApplicationName(QStringLiteral("Kandro"));
    VANTSetMessageHandler(showLibraryMessage);
    CSplashWnd::EnableSplashScreen(true);
    m_frame = std::make_unique<CKandroFrame>();
    m_frame->setWindowTitle(kandro::kCaption);
    m_frame->show();
    CSplashWnd::ShowSplashScreen(m_frame.get());
    return true;
}

bool CKandroApp::notify(QObject* receiver, QEvent* event)
{
    if (CSplashWnd::PreTranslateAppMessage(receiver, event))
        return true;
    return QApplication::notify(receiver, event);
}

}  // namespace kandro
