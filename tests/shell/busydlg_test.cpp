/*
 * Tests the busy notice. No window exists until the first Show. The text is red, stays on top, and
 * is blinked by the IDT_BUSY timer every 500 ms. Hide stops that timer and empties the text. The
 * window is reused across Shows, or made again after a parent has deleted it. The tests call
 * OnTimer directly to step the blink one tick at a time, then let the real timer run to check that
 * it gives the same result.
 */
#include "shell/BusyDlg.h"

#include "platform/framework/ControlMap.h"
#include "platform/framework/TimerSet.h"

#include <QDialog>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The label is looked up again on each call, because the window can be replaced after a parent
// deletes it.
QLabel* busyText(const CBusyDlg& busy)
{
    return fw::control<QLabel>(busy.window(), CBusyDlg::IDC_BUSY_TEXT);
}

TEST(BusyDlg, HideBeforeAnyShowMakesNoWindow)
{
    CBusyDlg busy;
    busy.Hide();
    // A tick or a Hide that comes before any Show must not create a window.
    busy.OnTimer(CBusyDlg::IDT_BUSY);
    EXPECT_EQ(busy.window(), nullptr);
}

TEST(BusyDlg, ShowPutsRedTextOnTopAndBlinksEveryHalfSecond)
{
    CBusyDlg busy;
    busy.Show(QStringLiteral("Saving..."));
    ASSERT_NE(busy.window(), nullptr);
    QLabel* text = busyText(busy);
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(busy.window()->isVisible());
    EXPECT_TRUE(busy.window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(busy.window()->windowTitle(), QStringLiteral("Tavro Busy"));
    EXPECT_EQ(text->text(), QStringLiteral("Saving..."));
    EXPECT_EQ(text->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(busy.timers()->period(CBusyDlg::IDT_BUSY), 500);

    EXPECT_TRUE(text->isVisible());
    // Each IDT_BUSY tick flips the text's visibility, so two ticks bring it back to visible.
    busy.OnTimer(CBusyDlg::IDT_BUSY);
    EXPECT_FALSE(text->isVisible());
    busy.OnTimer(CBusyDlg::IDT_BUSY);
    EXPECT_TRUE(text->isVisible());
    busy.OnTimer(999);  // another timer's tick leaves the blink alone
    EXPECT_TRUE(text->isVisible());

    // The real timer drives the same blink.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !text->isVisible(); }, 2000));
    // The size is taken while the text is hidden, so that the comparison after it reappears covers
    // both halves of the blink.
    const QSize size = busy.window()->size();
    EXPECT_TRUE(QTest::qWaitFor([&] { return text->isVisible(); }, 2000));
    EXPECT_EQ(busy.window()->size(), size);  // blinking does not resize the notice
}

TEST(BusyDlg, HideStopsTheBlinkAndTheNextShowIsSeenAtOnce)
{
    CBusyDlg busy;
    busy.Show(QStringLiteral("One"));
    busy.OnTimer(CBusyDlg::IDT_BUSY);  // hidden half of the blink
    busy.Hide();
    EXPECT_FALSE(busy.window()->isVisible());
    // Hide must stop the blink timer, not just hide the window, or the text would keep toggling
    // while nothing is shown.
    EXPECT_FALSE(busy.timers()->isActive(CBusyDlg::IDT_BUSY));
    EXPECT_TRUE(busyText(busy)->text().isEmpty());

    QDialog* first = busy.window();
    busy.Show(QStringLiteral("Two"));
    EXPECT_EQ(busy.window(), first);  // the window is made once
    // The Show after a Hide that came during the hidden half of the blink must show the text at
    // once, not one tick later.
    EXPECT_TRUE(busyText(busy)->isVisible());
    EXPECT_EQ(busyText(busy)->text(), QStringLiteral("Two"));
    EXPECT_TRUE(busy.timers()->isActive(CBusyDlg::IDT_BUSY));
}

TEST(BusyDlg, ParentTakingTheWindowDownIsSurvived)
{
    auto* parent = new QWidget;
    CBusyDlg busy(parent);
    busy.Show(QStringLiteral("x"));
    // Deleting the parent takes its child dialog down with it, and window() must then report null.
    delete parent;
    EXPECT_EQ(busy.window(), nullptr);
    // Hide with no window must do nothing, and the next Show builds a fresh window that has no
    // parent.
    busy.Hide();
    busy.Show(QStringLiteral("again"));  // made anew, without a parent
    ASSERT_NE(busy.window(), nullptr);
    EXPECT_EQ(busyText(busy)->text(), QStringLiteral("again"));
}

} // namespace
