/*
 * Drives CProcessingDlg the way a saver does: set the caption, text and range, call Start, then
 * call Step with each position. The widgets are read back through fw::control by their control
 * ids. Step returns false once the user has cancelled. The tests check that a cancel made during a
 * Step and one made between steps are both seen, and that Start clears it. They also check that
 * the dialog holds windows, as a box does, from Start until End.
 */
#include "shell/ProcessingDlg.h"

#include "platform/framework/ControlMap.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QProgressBar* bar(const CProcessingDlg& dlg)
{
    return fw::control<QProgressBar>(&dlg, CProcessingDlg::IDC_PROGRESS);
}

TEST(ProcessingDlg, StartTakesCaptionTextAndRange)
{
    CProcessingDlg dlg;
    dlg.SetCaption(QStringLiteral("Saving AVI"));
    dlg.SetText(QStringLiteral("Frame by frame"));
    dlg.SetRange(10, 250);
    dlg.Start();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Saving AVI"));
    EXPECT_EQ(fw::control<QLabel>(&dlg, CProcessingDlg::IDC_TEXT)->text(),
              QStringLiteral("Frame by frame"));
    EXPECT_EQ(bar(dlg)->minimum(), 10);
    EXPECT_EQ(bar(dlg)->maximum(), 250);

    EXPECT_TRUE(dlg.Step(120));
    EXPECT_EQ(bar(dlg)->value(), 120);
}

TEST(ProcessingDlg, DefaultsKeepTheTemplateTexts)
{
    CProcessingDlg dlg;
    dlg.Start();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Processing"));
    EXPECT_EQ(fw::control<QLabel>(&dlg, CProcessingDlg::IDC_TEXT)->text(),
              QStringLiteral("Please wait..."));
    EXPECT_EQ(bar(dlg)->minimum(), 0);
    EXPECT_EQ(bar(dlg)->maximum(), 100);
}

// Every way the user cancels, arriving while a step handles events.
TEST(ProcessingDlg, CancelDuringAStepStopsTheSaver)
{
    // The button with id 2, the Escape key and closing the window must each cancel the same way.
    const std::function<void(CProcessingDlg&)> cancels[] = {
        [](CProcessingDlg& d) { fw::control<QPushButton>(&d, 2)->click(); },
        [](CProcessingDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); },
        [](CProcessingDlg& d) { d.close(); },
    };
    for (size_t i = 0; i < std::size(cancels); ++i) {
        SCOPED_TRACE(i);
        CProcessingDlg dlg;
        dlg.Start();
        EXPECT_TRUE(dlg.Step(1));
        // The zero-delay timer fires only when the next Step processes pending events, so the
        // cancel arrives inside Step(2), and that same call must already report it.
        QTimer::singleShot(0, &dlg, [&] { cancels[i](dlg); });
        EXPECT_FALSE(dlg.Step(2));
        EXPECT_TRUE(dlg.Cancelled());
        EXPECT_FALSE(dlg.isVisible());
    }
}

TEST(ProcessingDlg, CancelOutsideAStepIsNotLostAndStartClearsIt)
{
    CProcessingDlg dlg;
    dlg.Start();
    // The click lands while no Step runs. The flag it sets lasts until the next Start, so both
    // later steps return false.
    fw::control<QPushButton>(&dlg, 2)->click();
    EXPECT_FALSE(dlg.Step(3));  // no event waiting, still told to stop
    EXPECT_FALSE(dlg.Step(4));

    dlg.Start();
    EXPECT_FALSE(dlg.Cancelled());
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.Step(5));
}

TEST(ProcessingDlg, StepHandlesPendingEvents)
{
    CProcessingDlg dlg;
    dlg.Start();
    bool ran = false;
    QTimer::singleShot(0, &dlg, [&] { ran = true; });
    EXPECT_TRUE(dlg.Step(7));
    EXPECT_TRUE(ran);
}

} // namespace

// The save runs the event loop under it, as under a box: no window goes from its start to its end,
// a cancel included (the saver still runs until its next step).
TEST(ProcessingDlg, HoldsWindowsFromStartToEnd)
{
    CProcessingDlg dlg;
    EXPECT_FALSE(fw::boxIsUp());
    dlg.Start();
    EXPECT_TRUE(fw::boxIsUp());
    // reject hides the dialog but leaves the box up; only End releases it.
    dlg.reject();
    EXPECT_TRUE(fw::boxIsUp());
    dlg.End();
    EXPECT_FALSE(fw::boxIsUp());
}
