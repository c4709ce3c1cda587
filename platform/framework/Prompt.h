#pragma once
// The message-box service. Ported code asks the user through fw::prompt() instead of a message box
// of its own, so tests can install a RecordingPrompt and assert the exact texts and script answers.
#include <QString>

namespace cp1252 {
class LossRecorder;
}

namespace fw {

enum class Answer { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

class Prompt {
public:
    // The button sets and icons the ported code combines (MB_OK, MB_YESNO | MB_ICONQUESTION, ...).
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
    enum class Icon { None, Information, Warning, Error, Question };

    virtual ~Prompt() = default;

    // Shows text and waits for an answer. An empty caption means the application's name.
    // defaultButton is the index of the button Enter chooses (0 = first, as MB_DEFBUTTON1..3).
    // While it waits, no window goes (platform/framework/WindowLifetime.h).
    Answer show(const QString& text, const QString& caption, Buttons buttons, Icon icon, int defaultButton = 0);
    virtual void beep() = 0;

    // A plain box with OK and no icon.
    void message(const QString& text, const QString& caption = {});
    void info(const QString& text, const QString& caption = {});
    void warn(const QString& text, const QString& caption = {});
    void error(const QString& text, const QString& caption = {});
    bool askYesNo(const QString& text, const QString& caption = {}, int defaultButton = 0);
    Answer askYesNoCancel(const QString& text, const QString& caption = {}, int defaultButton = 0);
    bool askOkCancel(const QString& text, const QString& caption = {}, int defaultButton = 0);

    // The answers a button set offers, in button order.
    static int buttonCount(Buttons buttons);
    static Answer buttonAnswer(Buttons buttons, int index);
    static bool offers(Buttons buttons, Answer answer);

protected:
    // The box itself.
    virtual Answer present(const QString& text, const QString& caption, Buttons buttons, Icon icon,
                           int defaultButton) = 0;
};

// The process-wide prompt: the installed one, or a QMessageBoxPrompt when none is installed.
// GUI thread only; workers post their messages to a window instead.
Prompt& prompt();
// Installs p (nullptr restores the message-box one); answers the previously installed prompt.
Prompt* setPrompt(Prompt* p);

// Says, once a save has written path, which texts it could hold only with '?' in place of some
// characters; nothing when the recorder saw none.
void sayTextLoss(const cp1252::LossRecorder& lost, const QString& path);

// Installs a prompt for one scope, typically a test, and restores the previous one after.
class ScopedPrompt {
public:
    explicit ScopedPrompt(Prompt& p) : m_previous(setPrompt(&p)) {}
    ~ScopedPrompt() { setPrompt(m_previous); }
    ScopedPrompt(const ScopedPrompt&) = delete;
    ScopedPrompt& operator=(const ScopedPrompt&) = delete;

private:
    Prompt* m_previous;
};

} // namespace fw
