#include "shell/ConsoleWindow.h"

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
    qInstallMessageHandler(g_previous);
    g_window = nullptr;
    g_previous = nullptr;
}

void CConsoleWindow::handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    QMutexLocker lock(&g_lock);
    if (!g_window)
        return;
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
