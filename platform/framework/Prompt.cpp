/*
 * Holds the process-wide prompt in an atomic pointer and falls back to one static
 * QMessageBoxPrompt. Each button set maps to a fixed array of answers in button order. The static
 * queries read those arrays, so a button index and its Answer agree wherever they are used. The
 * convenience calls all funnel into show, which keeps a BoxHold while the subclass's present runs.
 */
#include "platform/framework/Prompt.h"

#include "platform/framework/QMessageBoxPrompt.h"
#include "platform/framework/WindowLifetime.h"
#include "platform/text/Cp1252.h"

#include <atomic>

namespace fw {

namespace {
// Null means nothing is installed; prompt() then answers the message-box prompt.
std::atomic<Prompt*> g_prompt{nullptr};

constexpr Answer kOk[] = {Answer::Ok};
constexpr Answer kOkCancel[] = {Answer::Ok, Answer::Cancel};
constexpr Answer kYesNo[] = {Answer::Yes, Answer::No};
constexpr Answer kYesNoCancel[] = {Answer::Yes, Answer::No, Answer::Cancel};
constexpr Answer kRetryCancel[] = {Answer::Retry, Answer::Cancel};
constexpr Answer kAbortRetryIgnore[] = {Answer::Abort, Answer::Retry, Answer::Ignore};

template <size_t N>
constexpr std::pair<const Answer*, int> span(const Answer (&a)[N]) { return {a, int(N)}; }

// Returns the set's array and its length; a value outside the enum gets the lone OK set.
std::pair<const Answer*, int> answersOf(Prompt::Buttons b)
{
    switch (b) {
    case Prompt::Buttons::Ok: return span(kOk);
    case Prompt::Buttons::OkCancel: return span(kOkCancel);
    case Prompt::Buttons::YesNo: return span(kYesNo);
    case Prompt::Buttons::YesNoCancel: return span(kYesNoCancel);
    case Prompt::Buttons::RetryCancel: return span(kRetryCancel);
    case Prompt::Buttons::AbortRetryIgnore: return span(kAbortRetryIgnore);
    }
    return span(kOk);
}
} // namespace

int Prompt::buttonCount(Buttons buttons) { return answersOf(buttons).second; }

Answer Prompt::buttonAnswer(Buttons buttons, int index)
{
    const auto [answers, n] = answersOf(buttons);
    // An index outside the set falls back to the first button: YesNo with index 5 answers Yes.
    return answers[(index >= 0 && index < n) ? index : 0];
}

bool Prompt::offers(Buttons buttons, Answer answer)
{
    const auto [answers, n] = answersOf(buttons);
    for (int i = 0; i < n; ++i)
        if (answers[i] == answer)
            return true;
    return false;
}

Answer Prompt::show(const QString& text, const QString& caption, Buttons buttons, Icon icon, int defaultButton)
{
    // The hold lives until present returns, which covers the whole time the box waits.
    const BoxHold hold;
    return present(text, caption, buttons, icon, defaultButton);
}

void Prompt::message(const QString& text, const QString& caption)
{
    show(text, caption, Buttons::Ok, Icon::None);
}

void Prompt::info(const QString& text, const QString& caption)
{
    show(text, caption, Buttons::Ok, Icon::Information);
}

void Prompt::warn(const QString& text, const QString& caption)
{
    show(text, caption, Buttons::Ok, Icon::Warning);
}

void Prompt::error(const QString& text, const QString& caption)
{
    show(text, caption, Buttons::Ok, Icon::Error);
}

bool Prompt::askYesNo(const QString& text, const QString& caption, int defaultButton)
{
    return show(text, caption, Buttons::YesNo, Icon::Question, defaultButton) == Answer::Yes;
}

Answer Prompt::askYesNoCancel(const QString& text, const QString& caption, int defaultButton)
{
    return show(text, caption, Buttons::YesNoCancel, Icon::Question, defaultButton);
}

bool Prompt::askOkCancel(const QString& text, const QString& caption, int defaultButton)
{
    return show(text, caption, Buttons::OkCancel, Icon::Question, defaultButton) == Answer::Ok;
}

void sayTextLoss(const cp1252::LossRecorder& lost, const QString& path)
{
    if (const QString text = cp1252::lossMessage(lost, path); !text.isEmpty())
        prompt().warn(text, QStringLiteral("Characters Not Saved"));
}

Prompt& prompt()
{
    // An installed prompt wins; the static QMessageBoxPrompt is built only on the first call that
    // finds none installed.
    if (Prompt* p = g_prompt.load())
        return *p;
    static QMessageBoxPrompt boxes;
    return boxes;
}

// exchange answers the previous pointer, which ScopedPrompt keeps so it can restore it.
Prompt* setPrompt(Prompt* p) { return g_prompt.exchange(p); }

} // namespace fw
