#pragma once
// The diagnostic console: a log window that takes the program's Qt messages while it exists.
// Closing it with its close box ends the console, never the program.
#include <QPlainTextEdit>
#include <functional>

class CConsoleWindow : public QPlainTextEdit {
    Q_OBJECT
public:
    // Installs the message handler; the previous one comes back when the window goes.
    explicit CConsoleWindow(QWidget* parent = nullptr);
    ~CConsoleWindow() override;

    // Called when the user closed the window; the owner lets it go then.
    std::function<void()> onClosed;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    static void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& text);
    void detach();
};
