/*
 * Tests the prompt layer in two ways. A RecordingPrompt installed through ScopedPrompt stands in
 * for the dialogs: it logs each call with its text, caption, buttons, icon, default button and
 * answer, and hands out scripted answers in order. QMessageBoxPrompt is driven for real, with a
 * polling timer that finds the modal box and clicks one of its buttons. fw::prompt() returns
 * whatever the innermost live ScopedPrompt installed, and the built-in prompt again once every
 * scope has ended.
 */
#include "platform/framework/QMessageBoxPrompt.h"
#include "platform/framework/RecordingPrompt.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using fw::Answer;
using fw::Prompt;
using fw::RecordingPrompt;

TEST(RecordingPrompt, RecordsExactCallsAndAnswersFromScript)
{
    RecordingPrompt rec;
    fw::ScopedPrompt scope(rec);
    // The three answers go, in order, to the three calls that offer a choice: No to askYesNo,
    // Cancel to askYesNoCancel and Ok to askOkCancel. warn and info show only OK, so they take
    // none.
    rec.script({Answer::No, Answer::Cancel, Answer::Ok});

    fw::prompt().warn("Unable to open file", "Tavro");
    EXPECT_FALSE(fw::prompt().askYesNo("Save analysis before closing?"));
    fw::prompt().info("Done.");  // an OK box consumes no scripted answer
    EXPECT_EQ(fw::prompt().askYesNoCancel("Save changes to a.avi?"), Answer::Cancel);
    EXPECT_TRUE(fw::prompt().askOkCancel("Overwrite?", {}, 1));
    fw::prompt().beep();

    // There are five calls because the beep is not logged as a call; beeps() counts it separately.
    ASSERT_EQ(rec.calls().size(), 5u);
    EXPECT_EQ(rec.texts(), QStringList({"Unable to open file", "Save analysis before closing?",
                                        "Done.", "Save changes to a.avi?", "Overwrite?"}));
    const auto& warn = rec.calls()[0];
    EXPECT_EQ(warn.caption, "Tavro");
    EXPECT_EQ(warn.buttons, Prompt::Buttons::Ok);
    EXPECT_EQ(warn.icon, Prompt::Icon::Warning);
    EXPECT_EQ(rec.calls()[1].buttons, Prompt::Buttons::YesNo);
    EXPECT_EQ(rec.calls()[1].icon, Prompt::Icon::Question);
    EXPECT_EQ(rec.calls()[2].icon, Prompt::Icon::Information);
    // The third argument of askOkCancel is the default button index, and it is recorded as given.
    EXPECT_EQ(rec.calls()[4].defaultButton, 1);
    EXPECT_EQ(rec.calls()[3].answer, Answer::Cancel);
    EXPECT_EQ(rec.beeps(), 1);
    // All three scripted answers were used, and none is left over.
    EXPECT_EQ(rec.scriptedLeft(), 0);
}

TEST(RecordingPrompt, UnscriptedQuestionsTakeConfiguredOrDefaultButton)
{
    RecordingPrompt rec;
    // No script, no default answer: the box's default button, as pressing Enter.
    EXPECT_EQ(rec.show("q", {}, Prompt::Buttons::YesNo, Prompt::Icon::Question, 0), Answer::Yes);
    // Index 1 of a YesNo box gives No, and index 2 of AbortRetryIgnore gives Ignore, so the index
    // counts buttons in the order the button set lists them.
    EXPECT_EQ(rec.show("q", {}, Prompt::Buttons::YesNo, Prompt::Icon::Question, 1), Answer::No);
    EXPECT_EQ(rec.show("q", {}, Prompt::Buttons::AbortRetryIgnore, Prompt::Icon::Error, 2),
              Answer::Ignore);
    // Once set, the default answer is returned for questions whose box offers it, ahead of the
    // box's default button.
    rec.setDefaultAnswer(Answer::No);
    EXPECT_FALSE(rec.askYesNo("q"));
    EXPECT_EQ(rec.askYesNoCancel("q"), Answer::No);
    // Not offered by an OK/Cancel box: falls back to its default button.
    EXPECT_TRUE(rec.askOkCancel("q"));
    // A scripted answer the box cannot give is the test's mistake and says so.
    rec.script(Answer::Retry);
    EXPECT_THROW(rec.askYesNo("q"), std::logic_error);
}

// Each scope restores the prompt that was active when it began. Nested scopes therefore send each
// call to the innermost recorder, and the built-in prompt is back after both scopes end.
TEST(Prompt, SetPromptRestoresAndScopesNest)
{
    Prompt* const builtIn = &fw::prompt();
    RecordingPrompt outer, inner;
    {
        fw::ScopedPrompt a(outer);
        {
            fw::ScopedPrompt b(inner);
            fw::prompt().warn("inner");
        }
        fw::prompt().warn("outer");
    }
    EXPECT_EQ(inner.texts(), QStringList{"inner"});
    EXPECT_EQ(outer.texts(), QStringList{"outer"});
    EXPECT_EQ(&fw::prompt(), builtIn);
}

namespace {
// Runs act on the message box once it is up (the prompt is blocked in its modal loop by then).
void whenBoxShown(std::function<void(QMessageBox*)> act)
{
    // The timer lives on the heap and deletes itself later, because this function returns before
    // the box appears; its 5 ms timeouts are served by the modal loop that show() runs.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        // Until the box is up, activeModalWidget is null or some other widget, and the poll simply
        // waits for the next timeout.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            poll->deleteLater();
            // The timer is stopped before act runs, so it cannot fire again while the click is
            // handled inside the still-running loop.
            poll->stop();
            act(box);
        }
    });
    poll->start(5);
}
} // namespace

// The real boxes: the buttons, default and answer mapping, driven by clicking in the offscreen
// platform.
TEST(QMessageBoxPrompt, ShowsTextAndMapsTheClickedButton)
{
    // Each case gives the button set, the default index passed to show, the standard button the
    // box must mark as default, the button to click, and the answer that click must map to.
    struct Case {
        Prompt::Buttons buttons;
        int defaultButton;
        QMessageBox::StandardButton shownDefault;
        QMessageBox::StandardButton click;
        Answer expected;
    };
    // In the YesNo case, index 1 must show No as the default. Clicking Yes, which is not the
    // default, checks that the answer comes from the click rather than from the default.
    const Case cases[] = {
        {Prompt::Buttons::YesNo, 1, QMessageBox::No, QMessageBox::Yes, Answer::Yes},
        {Prompt::Buttons::YesNoCancel, 0, QMessageBox::Yes, QMessageBox::Cancel, Answer::Cancel},
        {Prompt::Buttons::RetryCancel, 0, QMessageBox::Retry, QMessageBox::Retry, Answer::Retry},
        {Prompt::Buttons::Ok, 0, QMessageBox::Ok, QMessageBox::Ok, Answer::Ok},
    };
    fw::QMessageBoxPrompt boxes;
    for (const Case& c : cases) {
        QString seenText, seenTitle;
        int seenButtons = 0;
        QMessageBox::StandardButton seenDefault = QMessageBox::NoButton;
        // The lambda captures this iteration's locals by reference; it runs inside show's modal
        // wait, before they go out of scope.
        whenBoxShown([&](QMessageBox* box) {
            seenText = box->text();
            seenTitle = box->windowTitle();
            seenButtons = int(box->buttons().size());
            seenDefault = box->standardButton(box->defaultButton());
            // The click closes the box, so show returns the answer mapped from that button.
            box->button(c.click)->click();
        });
        EXPECT_EQ(boxes.show("Feature requires installation of MS Excel", "Caption", c.buttons,
                             Prompt::Icon::Warning, c.defaultButton),
                  c.expected);
        EXPECT_EQ(seenText, "Feature requires installation of MS Excel");
        EXPECT_EQ(seenTitle, "Caption");
        // The box shows as many buttons as Prompt::buttonCount reports for the set.
        EXPECT_EQ(seenButtons, Prompt::buttonCount(c.buttons));
        EXPECT_EQ(seenDefault, c.shownDefault);
    }
}
