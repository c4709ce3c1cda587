/*
 * Tests the text description dialog: typed text is cut to MaxChars on OK, while Cancel or an OK
 * with no edit keeps the stored comment, even one too long for the edit.
 */
#include "shell/TextDescriptionDlg.h"

#include "platform/framework/ControlMap.h"

#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QLineEdit* edit(const CTextDescriptionDlg& dlg)
{
    // Looks up the dialog's text edit by its control id.
    return fw::control<QLineEdit>(&dlg, CTextDescriptionDlg::IDC_TEXT);
}

TEST(TextDescriptionDlg, OkTakesTheTypedTextUpTo128Characters)
{
    CTextDescriptionDlg dlg;
    dlg.SetText(QStringLiteral("crash test 12"));
    // A zero-delay timer runs once DoModal's loop has started, so the edit is already filled and
    // shown.
    QTimer::singleShot(0, &dlg, [&] {
        EXPECT_EQ(edit(dlg)->text(), QStringLiteral("crash test 12"));
        edit(dlg)->selectAll();
        // 200 characters are typed over the selection, but only MaxChars of them are kept.
        QTest::keyClicks(edit(dlg), QString(200, QLatin1Char('x')));
        dlg.accept();
    });
    EXPECT_EQ(dlg.DoModal(), QDialog::Accepted);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Text Description"));
    EXPECT_EQ(dlg.Text(), QString(CTextDescriptionDlg::MaxChars, QLatin1Char('x')));
}

TEST(TextDescriptionDlg, CancelAndAnUntouchedOkKeepTheComment)
{
    // Longer than the edit takes, with a line break: only an edit by the user may change it.
    const QString comment = QString(150, QLatin1Char('c')) + QStringLiteral("\nsecond line");
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        CTextDescriptionDlg dlg;
        dlg.SetText(comment);
        dlg.Start();
        if (ok)
            dlg.accept();
        else
            dlg.reject();
        EXPECT_EQ(dlg.Text(), comment);
    }
    CTextDescriptionDlg dlg;
    dlg.SetText(comment);
    // An edit that is then cancelled still leaves the comment as it was.
    QTimer::singleShot(0, &dlg, [&] {
        edit(dlg)->selectAll();
        QTest::keyClicks(edit(dlg), QStringLiteral("new"));
        dlg.reject();
    });
    EXPECT_EQ(dlg.DoModal(), QDialog::Rejected);
    EXPECT_EQ(dlg.Text(), comment);
}

} // namespace
