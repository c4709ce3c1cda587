/*
 * Shows a prompt as a modal QMessageBox parented to the active window, with one standard button
 * per answer of the set in button order. The clicked button is then mapped back to its Answer. A
 * call off the GUI thread shows no box and gets the default button's answer.
 */
#include "platform/framework/QMessageBoxPrompt.h"

#include "platform/widgets/OnScreen.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

namespace fw {

namespace {
// Maps each Answer to its QMessageBox standard button; the fallback return is reached only by a
// value outside the enum.
QMessageBox::StandardButton standardButton(Answer a)
{
    switch (a) {
    case Answer::Ok: return QMessageBox::Ok;
    case Answer::Cancel: return QMessageBox::Cancel;
    case Answer::Yes: return QMessageBox::Yes;
    case Answer::No: return QMessageBox::No;
    case Answer::Retry: return QMessageBox::Retry;
    case Answer::Abort: return QMessageBox::Abort;
    case Answer::Ignore: return QMessageBox::Ignore;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon boxIcon(Prompt::Icon icon)
{
    switch (icon) {
    case Prompt::Icon::None: return QMessageBox::NoIcon;
    case Prompt::Icon::Information: return QMessageBox::Information;
    case Prompt::Icon::Warning: return QMessageBox::Warning;
    case Prompt::Icon::Error: return QMessageBox::Critical;
    case Prompt::Icon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}
} // namespace

Answer QMessageBoxPrompt::present(const QString& text, const QString& caption, Buttons buttons,
                               Icon icon, int defaultButton)
{
    // Computed first so that both the off-thread path and a box closed without a button can answer
    // it.
    const Answer byDefault = buttonAnswer(buttons, defaultButton);
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread()) {
        // Widgets live on the GUI thread only; a worker must post instead of asking.
        qWarning("prompt outside the GUI thread, answered by default: %s", qPrintable(text));
        return byDefault;
    }

    QMessageBox box(boxIcon(icon),
                    caption.isEmpty() ? QGuiApplication::applicationDisplayName() : caption, text,
                    QMessageBox::NoButton, QApplication::activeWindow());
    const int n = buttonCount(buttons);
    for (int i = 0; i < n; ++i)
        box.addButton(standardButton(buttonAnswer(buttons, i)));
    // byDefault came through buttonAnswer, so an out-of-range defaultButton makes the first button
    // the default.
    box.setDefaultButton(standardButton(byDefault));
    fw::keepOnScreen(&box);
    // As on Windows, Escape answers Cancel when there is one and OK on a lone OK box.
    if (offers(buttons, Answer::Cancel))
        box.setEscapeButton(standardButton(Answer::Cancel));
    else if (n == 1)
        box.setEscapeButton(standardButton(Answer::Ok));
    box.exec();

    // The clicked button is matched against the set's buttons in order; a box closed without a
    // click matches none of them.
    const auto clicked = box.standardButton(box.clickedButton());
    for (int i = 0; i < n; ++i)
        if (standardButton(buttonAnswer(buttons, i)) == clicked)
            return buttonAnswer(buttons, i);
    // Closed without a button (window closed, application quitting): the most cautious answer.
    if (offers(buttons, Answer::Cancel))
        return Answer::Cancel;
    if (offers(buttons, Answer::No))
        return Answer::No;
    // Only the sets without Cancel or No reach here (Ok and AbortRetryIgnore), and they answer
    // their default button.
    return byDefault;
}

void QMessageBoxPrompt::beep() { QApplication::beep(); }

} // namespace fw
