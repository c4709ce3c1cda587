#include "shell/ConsoleWindow.h"

#include "platform/widgets/OnScreen.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMetaObject>
#include <QMutex>
#include <QThread>

namespace {

// Messages come from any thread; the window is reached only under the lock, and a post made under
// it is removed with the window if the window goes first.
QRecursiveMutex g_lock;
CConsoleWindow* g_window = nullptr;
QtMessageHandler g_previous = nullptr;

} // namespace

CConsoleWindow::CConsoleWindow(QWidget* parent) : QPlainTextEdit(parent)
{
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Console"));
    setReadOnly(true);
    setMaximumBlockCount(10000);
    resize(640, 300);
    fw::keepOnScreen(this);
    QMutexLocker lock(&g_lock);
    g_window = this;
    g_previous = qInstallMessageHandler(&CConsoleWindow::handleMessage);
}

CConsoleWindow::~CConsoleWindow() { detach(); }

void CConsoleWindow::detach()
{
    QMutexLocker lock(&g_lock);
    if (g_window != this)
        return;
    g_window = nullptr;
    // A handler installed after the console's stays: it may pass messages on to the console's,
    // which then hands them to the one before it (g_previous is kept for that).
    if (const QtMessageHandler current = qInstallMessageHandler(g_previous); current != &CConsoleWindow::handleMessage)
        qInstallMessageHandler(current);
}

void CConsoleWindow::handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    QMutexLocker lock(&g_lock);
    // A fatal message ends the program: it also goes where messages went before the console, so
    // it is not lost with the window.
    if (!g_window || type == QtFatalMsg) {
        // Never round in a circle of handlers that pass messages on to each other.
        static thread_local bool passing = false;
        if (g_previous && !passing) {
            passing = true;
            g_previous(type, context, text);
            passing = false;
        }
        if (!g_window)
            return;
    }
    const QString line = qFormatLogMessage(type, context, text);
    CConsoleWindow* window = g_window;
    if (QThread::currentThread() == window->thread())
        window->appendPlainText(line);
    else
        QMetaObject::invokeMethod(window, [window, line] { window->appendPlainText(line); }, Qt::QueuedConnection);
}

void CConsoleWindow::closeEvent(QCloseEvent* event)
{
    detach();
    event->accept();
    if (onClosed)
        onClosed();
}
