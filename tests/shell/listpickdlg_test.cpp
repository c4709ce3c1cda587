/*
 * Tests CListPickDlg by calling Run and answering the dialog from a zero-delay timer, which fires
 * only once Run's modal loop is running. The first test checks how the initial index is clamped
 * and shown. The second test checks the change callback, and shows that Cancel restores the
 * starting index.
 */
#include "shell/ListPickDlg.h"

#include "platform/framework/ControlMap.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Five entries, "1", "2", "4", "8" and "16", so the valid indices are 0 to 4.
QStringList frameCounts()
{
    QStringList items;
    for (int n : {1, 2, 4, 8, 16})
        items << QString::asprintf("%d", n);
    return items;
}

QComboBox* list(const CListPickDlg& dlg)
{
    return fw::control<QComboBox>(&dlg, CListPickDlg::IDC_LIST);
}

TEST(ListPickDlg, RunShowsTheChoiceAndAnswersThePick)
{
    struct Case {
        int initial;
        int shown;
    } const cases[] = {{-1, 0}, {-40, 0}, {0, 0}, {3, 3}, {4, 4}, {9, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.initial);
        CListPickDlg dlg;
        // -2 is not a value the combo box reports, so a timer that never fired would fail the
        // check.
        int shown = -2;
        QString prompt;
        // This fires inside Run's modal loop, so it reads the list while the dialog is up, then
        // ends Run with Accepted.
        QTimer::singleShot(0, &dlg, [&] {
            shown = list(dlg)->currentIndex();
            prompt = fw::control<QLineEdit>(&dlg, CListPickDlg::IDC_PROMPT)->text();
            dlg.accept();
        });
        EXPECT_EQ(dlg.Run(QStringLiteral("BROC Configuration"),
                          QStringLiteral("Frames to record on each trigger"), frameCounts(),
                          c.initial),
                  QDialog::Accepted);
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("BROC Configuration"));
        EXPECT_EQ(prompt, QStringLiteral("Frames to record on each trigger"));
        EXPECT_EQ(list(dlg)->count(), 5);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(dlg.Selection(), c.shown);
    }
}

TEST(ListPickDlg, UserChangesReachTheCallbackAndCancelKeepsTheStart)
{
    CListPickDlg dlg;
    QStringList heard;
    auto callback = [&](QComboBox* box) { heard << box->currentText(); };
    QTimer::singleShot(0, &dlg, [&] {
        // Index 2 is "4", the only text the callback should hear.
        list(dlg)->setCurrentIndex(2);
        dlg.accept();
    });
    EXPECT_EQ(dlg.Run(QStringLiteral("T"), QStringLiteral("P"), frameCounts(), 1, callback),
              QDialog::Accepted);
    EXPECT_EQ(heard, QStringList{QStringLiteral("4")});  // filling the list is not a change
    EXPECT_EQ(dlg.Selection(), 2);

    // No callback given: the earlier one stays. Cancel leaves the selection as it started.
    heard.clear();
    QTimer::singleShot(0, &dlg, [&] {
        list(dlg)->setCurrentIndex(4);
        dlg.reject();
    });
    // Index 0 is the start here; the later change to index 4 ("16") still reaches the first
    // callback, but reject puts the selection back to 0.
    EXPECT_EQ(dlg.Run(QStringLiteral("T"), QStringLiteral("P"), frameCounts(), 0),
              QDialog::Rejected);
    EXPECT_EQ(heard, QStringList{QStringLiteral("16")});
    EXPECT_EQ(dlg.Selection(), 0);
}

} // namespace
