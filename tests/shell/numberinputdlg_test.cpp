/*
 * Tests for CNumberInputDlg, a dialog that asks for one integer within a minimum..maximum range
 * through a line edit and a slider. SetUp stores the title, prompt, bounds and starting value, and
 * Start copies them into the controls. While the dialog is open, the edit and the slider rewrite
 * each other. Leaving the edit tidies its text. accept either closes the dialog or raises one
 * message through the installed prompt. The tests reach the controls by their IDs through
 * fw::control and capture the messages with a RecordingPrompt.
 */
#include "shell/NumberInputDlg.h"

#include "platform/framework/ControlMap.h"
#include "platform/framework/RecordingPrompt.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <climits>
#include <gtest/gtest.h>

namespace {

// The dialog's edit and slider, returned together so a test can bind both in one line.
struct Controls {
    QLineEdit* edit;
    QSlider* slide;
};

// Looks both controls up by ID on every call without caching them, so it can also be used from
// inside the modal run.
Controls controls(const CNumberInputDlg& dlg)
{
    return {fw::control<QLineEdit>(&dlg, CNumberInputDlg::IDC_VALUE),
            fw::control<QSlider>(&dlg, CNumberInputDlg::IDC_SLIDE)};
}

// Sends a synthetic FocusOut with a tab reason straight to the edit. This triggers the edit's
// tidy-up without needing real window focus, which an offscreen run may not give.
void leave(QLineEdit* edit)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &out);
}

TEST(NumberInputDlg, SetUpStartsOutOfRangeValuesHalfway)
{
    struct Case {
        int minimum, maximum, value, expected;
    } const cases[] = {
        {1, 10, 50, 5},
        {1, 10, 0, 5},
        {1, 10, 10, 10},
        {1, 10, 1, 1},
        {-7, 0, 3, -3},  // truncated toward zero
        {10, 1, 50, 5},  // reversed bounds are taken the right way round
        {INT_MAX - 6, INT_MAX, 0, INT_MAX - 3},  // no overflow in the sum
        {INT_MIN, INT_MAX, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << " " << c.value);
        CNumberInputDlg dlg;
        dlg.SetUp(QStringLiteral("T"), QStringLiteral("P"), c.minimum, c.maximum, c.value);
        EXPECT_EQ(dlg.GetValue(), c.expected);
        // Holds for the reversed case too, so SetUp swaps the bounds rather than keeping them as
        // given.
        EXPECT_LE(dlg.Minimum(), dlg.Maximum());
    }
}

TEST(NumberInputDlg, StartFillsTheControls)
{
    CNumberInputDlg dlg;
    // Start without SetUp shows the dialog's default title and prompt. A second Start after SetUp
    // must refill every control from the new setup.
    dlg.Start();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("This is the Title"));
    EXPECT_EQ(fw::control<QLabel>(&dlg, CNumberInputDlg::IDC_PROMPT)->text(),
              QStringLiteral("What is the number?"));

    dlg.SetUp(QStringLiteral("Frames"), QStringLiteral("How many?"), -20, 40, -12);
    dlg.Start();
    auto [edit, slide] = controls(dlg);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Frames"));
    EXPECT_EQ(fw::control<QLabel>(&dlg, CNumberInputDlg::IDC_PROMPT)->text(),
              QStringLiteral("How many?"));
    EXPECT_EQ(slide->minimum(), -20);
    EXPECT_EQ(slide->maximum(), 40);
    EXPECT_EQ(slide->value(), -12);
    // The edit shows the value in decimal, with its minus sign.
    EXPECT_EQ(edit->text(), QStringLiteral("-12"));
    EXPECT_EQ(dlg.GetValue(), -12);
}

// The slide follows the typing within its range; leaving the edit tidies a number of the range and
// leaves anything else as typed, for OK to tell.
TEST(NumberInputDlg, TypingMovesTheSlideWithinItsRange)
{
    CNumberInputDlg dlg;
    dlg.SetUp(QStringLiteral("T"), QStringLiteral("P"), 1, 10, 50);
    dlg.Start();
    auto [edit, slide] = controls(dlg);
    EXPECT_EQ(slide->value(), 5);

    // The slider clamps to 1..10: "20" and "99999999999" give 10, and "-3" gives 1. Text that is
    // no number, including empty text, also leaves the value at 1 here. Only " 4 " changes when
    // the edit is left, because it is a number of the range.
    struct Case {
        const char* typed;
        int value;
        const char* left;  // the edit once left
    } const cases[] = {{"20", 10, "20"}, {"7", 7, "7"},   {"-3", 1, "-3"},
                       {"abc", 1, "abc"}, {"", 1, ""},     {" 4 ", 4, "4"},
                       {"99999999999", 10, "99999999999"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        edit->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(dlg.GetValue(), c.value);
        EXPECT_EQ(slide->value(), c.value);
        // Typing alone never rewrites the edit; only leaving it may.
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.typed));
        leave(edit);
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.left));
    }
}

// The slide moved while the edit has the focus (the wheel over it) still shows in the edit: OK
// takes the value both show, not the number typed before.
TEST(NumberInputDlg, TheSlideRewritesTheEditEvenWithTheFocusAndOkTakesIt)
{
    // The slider must rewrite the edit even while the edit holds the focus, and OK must then take
    // that shown value.
    CNumberInputDlg dlg;
    dlg.SetUp(QStringLiteral("T"), QStringLiteral("P"), 0, 100, 30);
    dlg.show();
    dlg.Start();
    auto [edit, slide] = controls(dlg);
    dlg.activateWindow();
    edit->setFocus();
    // Skipped rather than failed where the platform gives no keyboard focus, because the focus is
    // the point of this case.
    if (!QTest::qWaitFor([&] { return edit->hasFocus(); }, 1000))
        GTEST_SKIP() << "no keyboard focus on this platform";
    edit->setText(QStringLiteral("12"));
    EXPECT_EQ(slide->value(), 12);
    // 80 replaces the 12 typed earlier, both in the edit and in the value that OK takes.
    slide->setValue(80);
    EXPECT_EQ(edit->text(), QStringLiteral("80"));
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.GetValue(), 80);
}

// SetValue after SetUp puts a value outside the range without SetUp's halfway rule, so accept
// meets 11 and -5 unchanged. Both ends, 10 and 1, are accepted.
TEST(NumberInputDlg, OkRefusesAValueOutsideTheRange)
{
    // Installed for the test's scope, so each message that accept raises is recorded and can be
    // compared.
    fw::RecordingPrompt prompt;
    fw::ScopedPrompt scoped(prompt);
    struct Case {
        int value;
        const char* message;  // nullptr: closes with OK
    } const cases[] = {{11, "The Maximum is 10"}, {-5, "The Minimum is 1"}, {10, nullptr},
                       {1, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // One prompt serves every case, so it is cleared to keep each case's messages apart.
        prompt.clear();
        CNumberInputDlg dlg;
        dlg.SetUp(QStringLiteral("T"), QStringLiteral("P"), 1, 10, 5);
        dlg.SetValue(c.value);
        dlg.Start();
        bool accepted = false;
        // A refused accept must not emit accepted, which this flag observes directly.
        QObject::connect(&dlg, &QDialog::accepted, [&] { accepted = true; });
        dlg.accept();
        if (c.message) {
            EXPECT_FALSE(accepted);
            EXPECT_EQ(prompt.texts(), QStringList{QString::fromLatin1(c.message)});
        } else {
            EXPECT_TRUE(accepted);
            EXPECT_TRUE(prompt.calls().empty());
        }
    }
}

// What was typed is what OK checks: leaving the edit (as a click on OK does) keeps text that is
// no number of the range, so OK tells the limit instead of taking the nearest end of it.
TEST(NumberInputDlg, OkTellsTheLimitsOfWhatWasTyped)
{
    fw::RecordingPrompt prompt;
    fw::ScopedPrompt scoped(prompt);
    struct Case {
        const char* typed;
        const char* message;  // nullptr: closes with OK
        int value;            // the value after OK
    } const cases[] = {
        {"abc", "Please enter an integer.", 0},
        {"", "Please enter an integer.", 0},
        {"12x", "Please enter an integer.", 0},
        {"0", "The Minimum is 1", 0},
        {"-100", "The Minimum is 1", 0},
        {"1000001", "The Maximum is 1000000", 0},
        {"99999999999", "The Maximum is 1000000", 0},
        {" 250 ", nullptr, 250},
        {"1", nullptr, 1},
        {"1000000", nullptr, 1000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        prompt.clear();
        CNumberInputDlg dlg;
        // The range is 1..1000000. A number that does not fit an int, such as 99999999999, is
        // still reported against the maximum, while "12x" and empty text are not integers at all.
        dlg.SetUp(QStringLiteral("T"), QStringLiteral("P"), 1, 1000000, 60);
        dlg.Start();
        auto [edit, slide] = controls(dlg);
        edit->setText(QString::fromLatin1(c.typed));
        // Leaving the edit before accept mirrors a click on OK, which takes the focus away from
        // the edit first.
        leave(edit);
        bool accepted = false;
        QObject::connect(&dlg, &QDialog::accepted, [&] { accepted = true; });
        dlg.accept();
        if (c.message) {
            EXPECT_FALSE(accepted);
            EXPECT_EQ(prompt.texts(), QStringList{QString::fromLatin1(c.message)});
            EXPECT_EQ(edit->text(), QString::fromLatin1(c.typed));  // left for the user to correct
        } else {
            EXPECT_TRUE(accepted);
            EXPECT_TRUE(prompt.calls().empty());
            EXPECT_EQ(dlg.GetValue(), c.value);
            // On success the edit is rewritten to the plain number, so " 250 " becomes "250".
            EXPECT_EQ(edit->text(), QString::number(c.value));
        }
    }
}

// The first accept, with 20, is refused and the dialog stays open. The second, with 7, closes it,
// so DoModal returns Accepted and exactly one message is recorded.
TEST(NumberInputDlg, ModalRunAnswersOnlyAValueOfTheRange)
{
    fw::RecordingPrompt prompt;
    fw::ScopedPrompt scoped(prompt);
    CNumberInputDlg dlg;
    dlg.SetUp(QStringLiteral("T"), QStringLiteral("P"), 1, 10, 3);
    // The zero-delay timer fires once the modal loop is running. Using &dlg as the context means
    // the lambda is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, &dlg, [&] {
        controls(dlg).edit->setText(QStringLiteral("20"));
        dlg.accept();
        EXPECT_TRUE(dlg.isVisible());
        controls(dlg).edit->setText(QStringLiteral("7"));
        dlg.accept();
    });
    EXPECT_EQ(dlg.DoModal(), QDialog::Accepted);
    EXPECT_EQ(dlg.GetValue(), 7);
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral("The Maximum is 10")});
}

} // namespace
